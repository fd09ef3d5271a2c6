/*
 * Relays push notifications between server instances through PostgreSQL LISTEN/NOTIFY. PushRelay
 * owns a QThread, and one RelayWorker lives on it. start() creates the worker, opens its
 * connection and a reconnect timer on that thread, and blocks until that succeeds or fails.
 * publish() serializes the value as {"value":...} and queues it to the worker, which sends it with
 * pg_notify. Notifications from other connections on the channel arrive through the driver's
 * notification signal and are handed to PushHub::notifyAll.
 */
#include "server/net/pushrelay.h"

#include "server/base/log.h"
#include "server/net/push.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>

namespace tarsel::server {

namespace {

// Interval of the worker's check() timer, so a lost connection is reopened within about five
// seconds.
constexpr int kReconnectMs = 5000;

// The channel of a schema: "tarsel_push_" and the schema's name in lower
// case, letters, digits and '_' only.
QString ChannelOf(const QString &schema)
{
    QString name = QStringLiteral("tarsel_push_");
    // Every character of the lower-cased schema outside ASCII letters and digits becomes '_':
    // "Sales-EU" gives "tarsel_push_sales_eu", and a non-ASCII letter such as 'ş' becomes '_' too.
    for (const QChar c : schema.toLower())
        name += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    // PostgreSQL identifiers keep at most 63 bytes; after the 12-character prefix that leaves the
    // first 51 characters of the schema name.
    return name.left(63);
}

}  // namespace

// Lives on the relay's thread; owns the connection.
class RelayWorker : public QObject {
public:
    RelayWorker(DbSettings settings, PushHub &hub) : settings_(std::move(settings)), hub_(hub) {}

    // On the relay's thread. Throws DbError.
    void open()
    {
        // Any earlier connection is released first, so check() can call open() again on a worker
        // that already listens; the channel follows the new connection's current schema.
        close();
        db_ = std::make_unique<Db>(settings_, QStringLiteral("tarsel-push-relay"));
        channel_ = ChannelOf(db_->scalar(QStringLiteral("SELECT current_schema()")).toString());
        // The backend pid lets check() notice that Db has reconnected to a new server process,
        // which would no longer be listening.
        backendPid_ = db_->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        QSqlDriver *driver = db_->database().driver();
        // When LISTEN fails the exception leaves open_ false, so publish() drops messages and the
        // next check() tries again.
        if (!driver->subscribeToNotification(channel_))
            throw DbError("LISTEN " + channel_.toStdString() + ": " + driver->lastError().text().toStdString(), true);
        // Connected anew on each open(), because each open() creates a new Db and with it a new
        // driver.
        connect(driver, &QSqlDriver::notification, this,
                [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                    received(name, source, payload);
                });
        open_ = true;
    }

    void close()
    {
        // UNLISTEN is sent only on a connection that is still open; db_ is released afterwards
        // either way.
        if (db_ && db_->database().isOpen()) db_->database().driver()->unsubscribeFromNotification(channel_);
        db_.reset();
        open_ = false;
    }

    void publish(const QByteArray &payload)
    {
        // Messages published while the connection is down are logged and lost; they are never
        // queued.
        if (!open_) {
            LogWarning("Bildirim diğer sunuculara iletilemedi: veritabanı bağlantısı yok");
            return;
        }
        try {
            // The channel and the payload go to pg_notify as bound parameters, so neither needs
            // quoting.
            db_->exec(QStringLiteral("SELECT pg_notify(?, ?)"), {channel_, QString::fromUtf8(payload)});
        } catch (const DbError &e) {
            LogWarning(std::string("Bildirim diğer sunuculara iletilemedi: ") + e.what());
            open_ = false;  // checked again by the timer
        }
    }

    // Every few seconds: a lost connection is opened again.
    void check()
    {
        if (open_) {
            // Db opens a lost connection again by itself, without the LISTEN:
            // another server process behind the connection means listening
            // again.
            try {
                // The same pid means the listening connection is intact and nothing is done. A
                // different pid, or a query that throws, falls through to open(), which subscribes
                // again.
                if (db_->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt() == backendPid_) return;
                LogWarning("Bildirim aktarımının veritabanı bağlantısı yenilendi");
            } catch (const DbError &e) {
                LogWarning(std::string("Bildirim aktarımının veritabanı bağlantısı koptu: ") + e.what());
            }
        }
        // Reached when open_ is false, the pid changed, or the query threw. A failure here leaves
        // open_ false for the next tick.
        try {
            open();
            LogInfo("Bildirim aktarımı yeniden dinliyor: " + channel_.toStdString());
        } catch (const DbError &e) {
            LogWarning(std::string("Bildirim aktarımı bağlanamadı: ") + e.what());
        }
    }

private:
    void received(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload)
    {
        if (name != channel_ || source == QSqlDriver::SelfSource) return;  // this instance sent it
        // The payload is the {"value":...} text written by PushRelay::publish; anything that is
        // not a JSON object is ignored with a warning.
        const QJsonDocument doc = QJsonDocument::fromJson(payload.toString().toUtf8());
        if (!doc.isObject()) {
            LogWarning("Bildirim aktarımı: okunamayan bildirim yok sayıldı");
            return;
        }
        const QJsonValue value = doc.object().value(QStringLiteral("value"));
        // A missing "value" becomes JSON null. The hub sends it only to this instance's clients;
        // nothing is published back from here, so a relayed notification goes no further.
        hub_.notifyAll(value.isUndefined() ? QJsonValue() : value, [](NotifyResult r) {
            LogInfo("Başka sunucudan gelen bildirim gönderildi: " + std::to_string(r.clients) + " istemci, " +
                    std::to_string(r.replied) + " true yanıtladı, " + std::to_string(r.dropped) + " düşürüldü");
        });
    }

    DbSettings settings_;
    std::unique_ptr<Db> db_;
    int backendPid_ = 0;  // of the connection that listens
    PushHub &hub_;
    QString channel_;
    bool open_ = false;
};

struct PushRelay::Impl {
    Impl(DbSettings s, PushHub &h) : settings(std::move(s)), hub(h) {}
    DbSettings settings;
    PushHub &hub;
    QThread thread;
    // Atomic because publish() loads it on any thread while stop() swaps it to null.
    std::atomic<RelayWorker *> worker{nullptr};  // lives on thread
    QTimer *timer = nullptr;        // likewise
};

PushRelay::PushRelay(DbSettings settings, PushHub &hub) : impl_(new Impl{std::move(settings), hub})
{
    impl_->thread.setObjectName(QStringLiteral("push-relay"));
    // The relay's connection under a name of its own in pg_stat_activity.
    QStringList options = impl_->settings.connectOptions.split(u';', Qt::SkipEmptyParts);
    // Any application_name in the settings is replaced: "sslmode=require;application_name=x"
    // becomes "sslmode=require;application_name=tarsel-push-relay".
    options.removeIf([](const QString &o) { return o.startsWith(QLatin1String("application_name=")); });
    options << QStringLiteral("application_name=tarsel-push-relay");
    impl_->settings.connectOptions = options.join(u';');
}

PushRelay::~PushRelay()
{
    stop();
}

void PushRelay::start()
{
    // A second start() while the thread runs does nothing.
    if (impl_->thread.isRunning()) return;
    impl_->thread.start();
    // The worker is built on the calling thread and then moved, so its slots and the queued
    // lambdas below run on the relay thread.
    auto *worker = new RelayWorker(impl_->settings, impl_->hub);
    worker->moveToThread(&impl_->thread);
    impl_->worker = worker;
    std::promise<std::string> opened;
    // The lambda runs on the relay thread. Capturing opened by reference holds because start()
    // waits on its future before returning. The timer is created there as well, which gives it the
    // relay thread's affinity.
    QMetaObject::invokeMethod(worker, [this, worker, &opened] {
        try {
            worker->open();
            impl_->timer = new QTimer;
            QObject::connect(impl_->timer, &QTimer::timeout, worker, [worker] { worker->check(); });
            impl_->timer->start(kReconnectMs);
            opened.set_value({});
        } catch (const DbError &e) {
            opened.set_value(e.what());
        }
    });
    // Blocks until open() has finished. The text is empty on success and otherwise carries the
    // DbError message.
    const std::string failure = opened.get_future().get();
    if (!failure.empty()) {
        // stop() tears down the half-started worker and thread before the error is rethrown to the
        // caller.
        stop();
        throw DbError(failure, true);
    }
}

void PushRelay::stop()
{
    if (!impl_->thread.isRunning()) return;
    // Clearing the pointer first makes later publish() calls return without queuing anything.
    RelayWorker *worker = impl_->worker.exchange(nullptr);
    // BlockingQueuedConnection runs the teardown on the relay thread, where the timer and worker
    // live, and waits for it before the thread is quit.
    if (worker) QMetaObject::invokeMethod(worker, [this, worker] {
        delete impl_->timer;
        impl_->timer = nullptr;
        worker->close();
        delete worker;
    }, Qt::BlockingQueuedConnection);
    impl_->thread.quit();
    impl_->thread.wait();
}

void PushRelay::publish(const QJsonValue &value)
{
    const QByteArray payload =
        QJsonDocument(QJsonObject{{QStringLiteral("value"), value}}).toJson(QJsonDocument::Compact);
    // An oversized payload is only logged and not relayed.
    if (payload.size() > kMaxPayload) {
        LogWarning("Bildirim diğer sunuculara iletilmedi: " + std::to_string(payload.size()) + " bayt (sınır " +
                   std::to_string(kMaxPayload) + ")");
        return;
    }
    RelayWorker *worker = impl_->worker.load();
    // The pointer is null before start() and after stop(), and then the value is silently not
    // relayed.
    if (!worker) return;
    // Queued to the relay thread with the payload captured by value, so the caller returns at
    // once.
    QMetaObject::invokeMethod(worker, [worker, payload] { worker->publish(payload); });
}

}  // namespace tarsel::server
