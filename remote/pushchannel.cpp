/*
 * Runs the push channel's WebSocket on a thread of its own. PushChannelClient::start copies its
 * settings into a PushChannelWorker, moves the worker to a new QThread and begins it there. The
 * worker then connects, registers, answers notifications and reconnects after a doubling, jittered
 * delay. It reports back only through queued signals that carry a generation number. The client
 * bumps that number on each start and stop and drops any signal carrying an old one. stop() runs
 * the worker's finish() on the channel thread and then waits for that thread to end.
 */
#include "remote/pushchannel.h"

#include "remote/clienttls.h"
#include "util/deployment.h"

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <QtDebug>

#include <algorithm>

namespace tarsel {

namespace {

// A connection attempt, and the wait for the registration's answer, may take
// this long before the attempt counts as failed.
constexpr int kConnectTimeoutMs = 15000;

} // namespace

// Runs on the channel's thread: owns the socket and the timers, answers
// notifications, reconnects. Talks to PushChannelClient only through queued
// signals that carry the client's generation number.
class PushChannelWorker : public QObject {
    Q_OBJECT
public:
    // A copy of the client's settings taken at start(); setters called later affect only the next
    // start().
    struct Settings {
        QUrl url;
        QString channel, managerId, callbackId, clientId;
        QByteArray sessionToken;  // sent with the upgrade request when set
        bool tls = false;
        QString caFile;
        int firstDelayMs = 500, maxDelayMs = 30000;
        int pingIntervalMs = 30000, pongTimeoutMs = 15000;
        int generation = 0;
    };

    // The reconnect delay begins at firstDelayMs and is reset to it after each registration.
    explicit PushChannelWorker(Settings s) : s_(std::move(s)), delayMs_(s_.firstDelayMs) {}

public Q_SLOTS:
    void begin()
    {
        // begin() runs on the channel's thread, so the socket and timers created here, all
        // parented to the worker, belong to that thread.
        ws_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(ws_, &QWebSocket::connected, this, &PushChannelWorker::onConnected);
        // A closed connection schedules a reconnect through lost(), with the close code and reason
        // as the text.
        connect(ws_, &QWebSocket::disconnected, this, [this] { lost(closeText()); });
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        connect(ws_, &QWebSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { onError(e); });
#else
        connect(ws_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError e) { onError(e); });
#endif
        connect(ws_, &QWebSocket::textMessageReceived, this, &PushChannelWorker::onText);
        // SSL errors are not ignored, so the handshake fails. The reason recorded here replaces
        // the socket's own error text when lost() runs.
        if (s_.tls) {
            ws_->setSslConfiguration(ClientSslConfiguration(s_.caFile));
            connect(ws_, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
                qWarning().noquote() << "TLS: bildirim kanalının sertifikası doğrulanamadı:" << s_.url.toString()
                                     << "-" << DescribeSslErrors(errors);
                // The socket gives up on its own now; the error or the
                // disconnection that follows reports this reason.
                failReason_ = QString::fromUtf8(kCertificateNotVerifiedText);
            });
        }
        // Any pong clears the deadline; the payload is not checked.
        connect(ws_, &QWebSocket::pong, this, [this](quint64, const QByteArray &) { pongDeadline_->stop(); });

        // Timers are created in this thread. The reconnect timer calls connectNow(), and the two
        // deadlines call fail() with their own text.
        reconnectTimer_ = singleShot(&PushChannelWorker::connectNow);
        attemptDeadline_ = singleShot([this] { fail(QStringLiteral("Sunucu süresinde yanıt vermedi")); });
        pongDeadline_ = singleShot([this] { fail(QStringLiteral("Sunucu ping'e yanıt vermedi")); });
        pingTimer_ = new QTimer(this);
        pingTimer_->setInterval(s_.pingIntervalMs);
        connect(pingTimer_, &QTimer::timeout, this, [this] {
            // The deadline is started only when not already running, so an unanswered ping is
            // measured from the first one. With a 30000 ms interval and a 15000 ms timeout, a
            // silent server fails 15 s after the ping.
            if (!pongDeadline_->isActive())
                pongDeadline_->start(s_.pongTimeoutMs);
            ws_->ping();
        });
        connectNow();
    }

    // Closes everything in this thread; the thread ends after it.
    void finish()
    {
        // Set first, so connectNow() and lost() do nothing when signals arrive during teardown.
        finished_ = true;
        for (QTimer *t : {reconnectTimer_, attemptDeadline_, pongDeadline_, pingTimer_})
            if (t)
                t->stop();
        if (ws_) {
            // Disconnected from this worker first, so the close and abort below cannot call lost()
            // or onError().
            ws_->disconnect(this);
            if (ws_->state() == QAbstractSocket::ConnectedState)
                ws_->close(QWebSocketProtocol::CloseCodeGoingAway);
            ws_->abort();
            delete ws_;
            ws_ = nullptr;
        }
        delete reconnectTimer_;
        delete attemptDeadline_;
        delete pongDeadline_;
        delete pingTimer_;
        reconnectTimer_ = attemptDeadline_ = pongDeadline_ = pingTimer_ = nullptr;
    }

Q_SIGNALS:
    void notified(int generation, const QJsonValue &arg, int spreadMs);
    void registered(int generation);
    void disconnected(int generation, const QString &reason);
    void stateChanged(int generation, int state);

private:
    template <class F>
    QTimer *singleShot(F f)
    {
        auto *t = new QTimer(this);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, f);
        return t;
    }

    void onError(QAbstractSocket::SocketError e)
    {
        // A TLS handshake failure is reported with a fixed text; the socket's detail goes only to
        // the log.
        if (s_.tls && (e == QAbstractSocket::SslHandshakeFailedError || e == QAbstractSocket::SslInternalError ||
                       e == QAbstractSocket::SslInvalidUserDataError)) {
            qWarning().noquote() << "TLS: bildirim kanalına güvenli bağlantı kurulamadı:" << s_.url.toString() << "-"
                                 << ws_->errorString();
            lost(QString::fromUtf8(kSecureConnectionFailedText));
            return;
        }
        lost(ws_->errorString());
    }

    void setState(PushChannelClient::State st)
    {
        // Only real changes are emitted, so the client sees each transition once.
        if (st == state_)
            return;
        state_ = st;
        Q_EMIT stateChanged(s_.generation, int(st));
    }

    QString closeText() const
    {
        // A normal close without a reason gives the short text; any other code or a reason adds
        // both.
        if (ws_->closeCode() != QWebSocketProtocol::CloseCodeNormal || !ws_->closeReason().isEmpty())
            return QStringLiteral("Bağlantı kapandı (%1 %2)").arg(int(ws_->closeCode())).arg(ws_->closeReason());
        return QStringLiteral("Bağlantı kapandı");
    }

    void connectNow()
    {
        if (finished_)
            return;
        setState(PushChannelClient::State::Connecting);
        // Armed before opening: if "registered" has not arrived within kConnectTimeoutMs, fail()
        // ends the attempt.
        attemptDeadline_->start(kConnectTimeoutMs);
        QNetworkRequest request(s_.url);
        // The session token, when set, goes in the upgrade request as a bearer header.
        if (!s_.sessionToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + s_.sessionToken);
        ws_->open(request);
    }

    void onConnected()
    {
        // The state stays Registering until the server's "registered" message arrives.
        setState(PushChannelClient::State::Registering);
        send(QJsonObject{{QStringLiteral("type"), QStringLiteral("register")},
                         {QStringLiteral("channel"), s_.channel},
                         {QStringLiteral("managerId"), s_.managerId},
                         {QStringLiteral("clientId"), s_.clientId},
                         {QStringLiteral("callback"), s_.callbackId}});
    }

    void onText(const QString &text)
    {
        // Text that is not a JSON object gives an empty object, an empty type, and so no action.
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = o.value(QStringLiteral("type")).toString();
        if (type == u"notify") {
            // Answer first: the server counts on the reply, whatever the
            // receiver of notified() does with it.
            send(QJsonObject{{QStringLiteral("type"), QStringLiteral("reply")},
                             {QStringLiteral("id"), o.value(QStringLiteral("id"))},
                             {QStringLiteral("result"), true}});
            // The spread is clamped to 0..kMaxPushSpreadMs. For example, 90000 becomes 60000, a
            // negative value becomes 0, and a missing one reads as 0.
            Q_EMIT notified(s_.generation, o.value(QStringLiteral("arg")),
                            std::clamp(o.value(QStringLiteral("spreadMs")).toInt(), 0, kMaxPushSpreadMs));
        } else if (type == u"registered") {
            // A successful registration ends the attempt deadline, restores the first delay and
            // starts the keep-alive pings.
            attemptDeadline_->stop();
            delayMs_ = s_.firstDelayMs;
            pingTimer_->start();
            setState(PushChannelClient::State::Registered);
            Q_EMIT registered(s_.generation);
        }
        // "pong", "error" (the server closes after a refusal) and anything
        // unknown need nothing.
    }

    void send(const QJsonObject &o)
    {
        ws_->sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }

    // The connection is not usable: close it; lost() follows.
    void fail(const QString &reason)
    {
        // The reason is stored, then read and cleared by lost() at once. The abort that lost()
        // performs then finds the reconnect already armed.
        failReason_ = reason;
        lost(reason);
    }

    // The connection ended or could not be made: one reconnect is scheduled
    // however many signals report it.
    void lost(const QString &reasonIn)
    {
        // An error and a disconnection for the same loss arrive separately. A reconnect already
        // pending means this loss was reported, so the later ones are dropped.
        if (finished_ || reconnectTimer_->isActive())
            return;
        const QString reason = failReason_.isEmpty() ? reasonIn : failReason_;
        failReason_.clear();
        // The jitter is ±20% of the current delay. For example, 500 gives a wait between 400 and
        // 600 ms. The next base delay is 1000, then 2000, and so on, capped at maxDelayMs.
        const int jitter = delayMs_ / 5;
        const int delay = delayMs_ + (jitter > 0 ? QRandomGenerator::global()->bounded(-jitter, jitter + 1) : 0);
        delayMs_ = std::min(delayMs_ * 2, s_.maxDelayMs);
        // Armed before the abort below, whose own signals then find it.
        reconnectTimer_->start(std::max(0, delay));
        attemptDeadline_->stop();
        pingTimer_->stop();
        pongDeadline_->stop();
        // Abort is needed only when the socket is not already unconnected; its signals return
        // early in the guard above.
        if (ws_->state() != QAbstractSocket::UnconnectedState)
            ws_->abort();
        setState(PushChannelClient::State::WaitingToReconnect);
        Q_EMIT disconnected(s_.generation, reason);
    }

    Settings s_;
    int delayMs_;
    bool finished_ = false;
    // A reason recorded ahead of the socket's own report, which takes its place in lost().
    QString failReason_;
    PushChannelClient::State state_ = PushChannelClient::State::Stopped;
    QWebSocket *ws_ = nullptr;
    QTimer *reconnectTimer_ = nullptr;
    QTimer *attemptDeadline_ = nullptr;
    QTimer *pongDeadline_ = nullptr;
    QTimer *pingTimer_ = nullptr;
};

// --------------------------------------------------------------------------

PushChannelClient::PushChannelClient(QObject *parent)
    : QObject(parent), channel_(QStringLiteral("KelvasOto")), managerId_(QStringLiteral("KelvasOtoId")),
      clientId_(QUuid::createUuid().toString(QUuid::WithoutBraces)), tls_(Deployment().serverTls),
      caFile_(Deployment().caFile)
{
}

// Stopping here ends the thread and deletes the worker before the client is gone.
PushChannelClient::~PushChannelClient()
{
    stop();
}

void PushChannelClient::setChannel(const QString &channel) { channel_ = channel; }
void PushChannelClient::setManagerId(const QString &managerId) { managerId_ = managerId; }
void PushChannelClient::setCallbackId(const QString &callbackId) { callbackId_ = callbackId; }
void PushChannelClient::setClientId(const QString &clientId)
{
    // An empty id is replaced by a new UUID, so the registration always carries one.
    clientId_ = clientId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : clientId;
}

void PushChannelClient::setReconnectDelays(int firstMs, int maxMs)
{
    // The first delay is at least 1 ms and the largest is at least the first. For example, (0, 0)
    // becomes (1, 1), so doubling always makes progress.
    firstDelayMs_ = std::max(1, firstMs);
    maxDelayMs_ = std::max(firstDelayMs_, maxMs);
}

void PushChannelClient::setKeepAlive(int intervalMs, int timeoutMs)
{
    // Both values are raised to at least 100 ms.
    pingIntervalMs_ = std::max(100, intervalMs);
    pongTimeoutMs_ = std::max(100, timeoutMs);
}

QUrl PushChannelClient::pushUrl(const QString &host, quint16 port, bool tls)
{
    QUrl url;
    url.setScheme(tls ? QStringLiteral("wss") : QStringLiteral("ws"));
    // The host is trimmed and the path is always /datasnap/push.
    url.setHost(host.trimmed());
    url.setPort(port);
    url.setPath(QStringLiteral("/datasnap/push"));
    return url;
}

void PushChannelClient::start(const QString &host, quint16 port)
{
    // A running channel is stopped first, so a restart never leaves two workers.
    stop();
    url_ = pushUrl(host, port, tls_);
    running_ = true;
    ++generation_;

    PushChannelWorker::Settings s;
    s.url = url_;
    s.channel = channel_;
    s.managerId = managerId_;
    // callbackId() falls back to the channel name when no callback id was set.
    s.callbackId = callbackId();
    s.clientId = clientId_;
    s.sessionToken = sessionToken_;
    s.tls = tls_;
    s.caFile = caFile_;
    s.firstDelayMs = firstDelayMs_;
    s.maxDelayMs = maxDelayMs_;
    s.pingIntervalMs = pingIntervalMs_;
    s.pongTimeoutMs = pongTimeoutMs_;
    s.generation = generation_;

    // The thread and worker have no parent; stop() deletes both.
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("tarsel-push"));
    worker_ = new PushChannelWorker(s);
    // The worker is moved before the thread starts, so begin(), connected to started, runs on the
    // channel's thread.
    worker_->moveToThread(thread_);
    connect(worker_, &PushChannelWorker::notified, this, &PushChannelClient::onWorkerNotified, Qt::QueuedConnection);
    connect(worker_, &PushChannelWorker::registered, this, &PushChannelClient::onWorkerRegistered,
            Qt::QueuedConnection);
    connect(worker_, &PushChannelWorker::disconnected, this, &PushChannelClient::onWorkerDisconnected,
            Qt::QueuedConnection);
    connect(worker_, &PushChannelWorker::stateChanged, this, &PushChannelClient::onWorkerState,
            Qt::QueuedConnection);
    connect(thread_, &QThread::started, worker_, &PushChannelWorker::begin);
    thread_->start();
}

void PushChannelClient::stop()
{
    if (!thread_)
        return;
    running_ = false;
    // The new number also makes the worker's stateChanged signals stale, which is why the state is
    // set here directly.
    ++generation_;  // whatever the old worker still has queued is dropped
    // Runs on the channel's thread (timers and socket belong to it); takes
    // as long as closing a socket.
    QMetaObject::invokeMethod(worker_, &PushChannelWorker::finish, Qt::BlockingQueuedConnection);
    thread_->quit();
    // Waiting for the thread ensures no worker code still runs when the objects are deleted.
    thread_->wait();
    delete worker_;
    delete thread_;
    worker_ = nullptr;
    thread_ = nullptr;
    setState(State::Stopped);
}

void PushChannelClient::setState(State s)
{
    if (s == state_)
        return;
    state_ = s;
    Q_EMIT stateChanged(s);
}

void PushChannelClient::onWorkerNotified(int generation, const QJsonValue &arg, int spreadMs)
{
    // Signals from an older worker, still queued after a stop or restart, carry an old number and
    // are dropped here, as in the handlers below.
    if (generation == generation_)
        Q_EMIT notified(arg, spreadMs);
}

void PushChannelClient::onWorkerRegistered(int generation)
{
    if (generation == generation_)
        Q_EMIT registered();
}

void PushChannelClient::onWorkerDisconnected(int generation, const QString &reason)
{
    if (generation == generation_)
        Q_EMIT disconnected(reason);
}

void PushChannelClient::onWorkerState(int generation, int state)
{
    if (generation == generation_)
        setState(State(state));
}

} // namespace tarsel

#include "pushchannel.moc"
