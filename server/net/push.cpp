/*
 * Runs a WebSocket push channel and an admin HTTP endpoint that broadcasts a JSON value to every
 * registered client, plus a command-line sender for that endpoint. PushHub::install routes
 * upgrades, after an optional admission check, to AcceptOn, which builds a plain or TLS
 * BasicPushSession and records it in the hub's shared Impl. A session accepts the handshake, waits
 * for a register message, and then takes notifications posted by NotifyOn. Each notification is
 * tracked by a Round that counts deliveries, true replies and drops, and reports once every target
 * has finished. Impl's maps are shared under one mutex. stop() marks the hub stopped, asks each
 * session to close, and waits for them to leave.
 */
#include "server/net/push.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "server/base/log.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace tarsel::server {

namespace {

// How long a closing connection may take to answer our close frame before
// its socket is closed outright.
constexpr std::chrono::milliseconds kCloseGrace{2000};
// Malformed messages tolerated on one connection before it is closed.
constexpr int kMaxBadMessages = 20;
// Longest client id, manager id or callback name.
constexpr qsizetype kMaxNameLength = 128;

// Routes served by adminHandler: the notify path takes a POST and fans a value out to every
// registered client; the push path answers a GET with the channel name and the registered-client
// count.
const char *kAdminNotifyPath = "/admin/notify";
const char *kAdminPushPath = "/admin/push";

// Single-line UTF-8 JSON; every frame a session sends and the notify command's request body go
// through it.
std::string Compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// The {"type":"error","message":...} frame sent on refusals and malformed messages.
std::string ErrorMessage(const QString &text)
{
    return Compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                               {QStringLiteral("message"), text}});
}

std::string FormatPeer(const tcp::endpoint &ep)
{
    auto addr = ep.address();
    if (addr.is_v6() && addr.to_v6().is_v4_mapped())
        addr = net::ip::make_address_v4(net::ip::v4_mapped, addr.to_v6());
    if (addr.is_v6())
        return '[' + addr.to_string() + "]:" + std::to_string(ep.port());
    return addr.to_string() + ':' + std::to_string(ep.port());
}

// A client id, manager id or callback name: 1..128 characters, no control
// characters.
bool ValidName(const QString &s)
{
    // The length limit counts UTF-16 code units, so a character outside the Basic Multilingual
    // Plane uses two of the 128.
    if (s.isEmpty() || s.size() > kMaxNameLength)
        return false;
    // Rejects C0 controls and DEL; every other code unit, including non-ASCII ones, passes.
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Built by hand so the counts stay integers; clients 3, delivered 3, replied 2, dropped 1 gives
// {"clients":3,"delivered":3,"replied":2,"dropped":1}.
std::string ResultJson(const NotifyResult &r)
{
    return "{\"clients\":" + std::to_string(r.clients) + ",\"delivered\":" + std::to_string(r.delivered) +
           ",\"replied\":" + std::to_string(r.replied) + ",\"dropped\":" + std::to_string(r.dropped) + "}";
}

// One notification sent to several clients; answers once every client has
// replied or been dropped.
class Round {
public:
    // NotifyOn builds a round only when it has at least one target, so pending_ starts positive
    // and reaches zero on the last finish.
    Round(int clients, std::function<void(NotifyResult)> done) : pending_(clients), done_(std::move(done))
    {
        result_.clients = clients;
    }

    // Sessions call this at most once per client: Pending::delivered guards against counting both
    // the completed write and the reply.
    void delivered()
    {
        std::lock_guard<std::mutex> lock(m_);
        ++result_.delivered;
    }

    // Called exactly once per client of the round.
    void finish(bool repliedTrue, bool dropped)
    {
        // done_ is moved out under the lock and invoked after releasing it, so the callback runs
        // at most once, without m_ held, on the strand of whichever session finished last. Example
        // with 3 clients: A replies true, B replies false, and C times out. That gives replied 1
        // and dropped 1, and pending_ goes 3→2→1→0, so the third finish calls done.
        std::function<void(NotifyResult)> call;
        NotifyResult r;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (repliedTrue)
                ++result_.replied;
            if (dropped)
                ++result_.dropped;
            if (--pending_ == 0) {
                call = std::move(done_);
                r = result_;
            }
        }
        if (call)
            call(r);
    }

private:
    std::mutex m_;
    // clients is fixed at construction; delivered, replied and dropped only grow, under m_.
    NotifyResult result_;
    int pending_;
    std::function<void(NotifyResult)> done_;
};

} // namespace

// A connection of the push channel as the hub sees it.
class PushSession : public std::enable_shared_from_this<PushSession> {
public:
    virtual ~PushSession() = default;
    // Called once by AcceptOn after the session is in the hub's live map; it begins the WebSocket
    // handshake.
    virtual void start(WebSocketRequest &&request) = 0;
    // From any thread.
    virtual void postNotify(std::uint64_t id, std::shared_ptr<const std::string> text,
                            std::shared_ptr<Round> round) = 0;
    // From any thread: the server is stopping.
    virtual void postShutdown() = 0;
    // From any thread: a newer connection registered with the same client id.
    virtual void postReplaced() = 0;
};

// State shared by the hub, its installed handlers and every session, each holding it through
// shared_ptr.
struct PushHub::Impl {
    explicit Impl(PushOptions o) : options(o) {}

    // Outcome of registerSession: accepted, refused because maxClients registrations exist, or
    // refused because stop() has begun.
    enum class Registration { Ok, Full, Stopped };

    PushOptions options;
    PushHub::Admission admission;  // set before the server starts
    std::function<void(const QJsonValue &)> relay;  // likewise
    // Guards stopped, both counters and the three maps. The cv is signalled by remove so that
    // stop() can wait for live to empty.
    mutable std::mutex m;
    std::condition_variable cv;
    bool stopped = false;
    // Pre-incremented, so session ids start at 1.
    std::uint64_t nextSessionId = 0;
    // Pre-incremented, so notification ids start at 1. onReply rejects ids below 1, and Outgoing
    // uses 0 for frames that are not notifications.
    std::uint64_t nextNotificationId = 0;
    // Every connection handed to the hub and not gone yet.
    std::unordered_map<std::uint64_t, std::weak_ptr<PushSession>> live;
    // Registered connections, and the connection of each client id.
    std::unordered_map<std::uint64_t, std::weak_ptr<PushSession>> registered;
    // At most one registered session per client id; the value is the session id.
    std::unordered_map<std::string, std::uint64_t> byClientId;

    // A session taking over a client id held by another session does not count against maxClients.
    // For example, session 7 registers "A" while session 3 holds "A": session 3 leaves registered
    // and byClientId and is handed back in replaced, so the caller can close it outside this lock.
    // Session 3 stays in live until its own gone runs.
    Registration registerSession(std::uint64_t id, const std::string &clientId, std::weak_ptr<PushSession> session,
                                 std::shared_ptr<PushSession> &replaced)
    {
        std::lock_guard<std::mutex> lock(m);
        if (stopped)
            return Registration::Stopped;
        const auto old = byClientId.find(clientId);
        if (old != byClientId.end() && old->second != id) {
            const auto it = registered.find(old->second);
            if (it != registered.end()) {
                replaced = it->second.lock();
                registered.erase(it);
            }
            byClientId.erase(old);
        } else if (registered.size() >= options.maxClients) {
            return Registration::Full;
        }
        registered[id] = std::move(session);
        byClientId[clientId] = id;
        return Registration::Ok;
    }

    // Leaves the session in live, so stop() still waits for it. The client-id entry is erased only
    // if it still names this session, which keeps a newer session's mapping intact when a replaced
    // session closes afterwards.
    void unregister(std::uint64_t id, const std::string &clientId)
    {
        std::lock_guard<std::mutex> lock(m);
        registered.erase(id);
        const auto it = byClientId.find(clientId);
        if (it != byClientId.end() && it->second == id)
            byClientId.erase(it);
    }

    // Same as unregister, but also drops the session from live and wakes stop(); only gone calls
    // it, once the connection is over.
    void remove(std::uint64_t id, const std::string &clientId)
    {
        std::lock_guard<std::mutex> lock(m);
        registered.erase(id);
        const auto it = byClientId.find(clientId);
        if (it != byClientId.end() && it->second == id)
            byClientId.erase(it);
        live.erase(id);
        cv.notify_all();
    }
};

// One WebSocket connection of the push channel, over a plain or a TLS
// connection (NextLayer: PlainStream or TlsStream). Everything runs on the
// connection's strand; other threads reach it through post().
template <class NextLayer>
class BasicPushSession : public PushSession {
public:
    // hold_ is kept for the session's whole life. Both timers use the stream's executor, so their
    // handlers run on the session's strand.
    BasicPushSession(std::shared_ptr<PushHub::Impl> hub, std::uint64_t id, NextLayer &&next, std::shared_ptr<void> hold,
                     std::string peer)
        : hub_(std::move(hub)), id_(id), ws_(std::move(next)), registerTimer_(ws_.get_executor()),
          closeTimer_(ws_.get_executor()), hold_(std::move(hold)), peer_(std::move(peer))
    {
    }

    net::any_io_executor executor() { return ws_.get_executor(); }

    // The request is stored before dispatch; dispatch may run doAccept inline when already on the
    // strand.
    void start(WebSocketRequest &&request) override
    {
        request_ = std::move(request);
        net::dispatch(ws_.get_executor(), [self = self()] { self->doAccept(); });
    }

    // From any thread.
    void postNotify(std::uint64_t id, std::shared_ptr<const std::string> text, std::shared_ptr<Round> round) override
    {
        // One text buffer is shared by every target of a notification. The lambda holds self,
        // which keeps the session alive until notify runs.
        net::post(ws_.get_executor(), [self = self(), id, text = std::move(text),
                                       round = std::move(round)]() mutable {
            self->notify(id, *text, std::move(round));
        });
    }

    // From any thread: the server is stopping.
    void postShutdown() override
    {
        // On a session still in its handshake, closeWith ends the connection at once through gone.
        net::post(ws_.get_executor(), [self = self()] {
            self->closeWith(websocket::close_code::going_away, "Sunucu kapanıyor");
        });
    }

    // From any thread: a newer connection registered with the same client id.
    void postReplaced() override
    {
        net::post(ws_.get_executor(), [self = self()] {
            self->closeWith(websocket::close_code::normal, "Aynı istemci yeniden bağlandı");
        });
    }

private:
    // Downcast of the base's shared_from_this. Every completion handler captures it, so the
    // session lives until its last handler has run.
    std::shared_ptr<BasicPushSession> self()
    {
        return std::static_pointer_cast<BasicPushSession>(shared_from_this());
    }

    // Moves forward only: Handshake → Open after accept → Registered after register → Closing
    // after closeWith → Closed after gone. Closed is final, and every handler checks it first.
    enum class State { Handshake, Open, Registered, Closing, Closed };

    struct Outgoing {
        std::string text;
        std::uint64_t notificationId = 0;  // 0 = not a notification
    };

    // One notification this session is waiting on. delivered turns true once its frame is written
    // or its reply arrives, so the round counts delivery once.
    struct Pending {
        std::shared_ptr<Round> round;
        std::unique_ptr<net::steady_timer> timer;
        bool delivered = false;
    };

    const PushOptions &options() const { return hub_->options; }

    void doAccept()
    {
        if (state_ != State::Handshake)
            return;
        // The tcp_stream's own timeout is switched off because the WebSocket timeouts set below
        // take over; both active together would interfere.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeouts;
        // The handshake timeout reuses registerTimeout. With keep_alive_pings the stream pings an
        // idle peer and fails the read with a timeout if nothing arrives within idleTimeout.
        timeouts.handshake_timeout = options().registerTimeout;
        timeouts.idle_timeout = options().idleTimeout;
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type &res) { res.set(http::field::server, "tarsel-server"); }));
        // A larger message fails the read with message_too_big, which onRead reports before
        // dropping the connection.
        ws_.read_message_max(options().maxMessage);
        ws_.async_accept(request_, [self = self()](beast::error_code ec) { self->onAccept(ec); });
    }

    // request_ is freed here. The state check covers a closeWith during the handshake, which has
    // already ended the session through gone.
    void onAccept(beast::error_code ec)
    {
        request_ = {};
        if (state_ != State::Handshake)
            return;
        if (ec) {
            gone("WebSocket açılamadı: " + ec.message());
            return;
        }
        state_ = State::Open;
        // The client must register within registerTimeout of the handshake. The handler checks for
        // Open, so a registration or close that came first makes a late expiry harmless; cancel
        // completes with an error and is ignored.
        registerTimer_.expires_after(options().registerTimeout);
        registerTimer_.async_wait([self = self()](beast::error_code tec) {
            if (!tec && self->state_ == State::Open) {
                self->send(ErrorMessage(QStringLiteral("Kayıt süresi doldu")));
                self->closeWith(websocket::close_code::policy_error, "Kayıt süresi doldu");
            }
        });
        doRead();
    }

    void doRead()
    {
        // Exactly one read is outstanding at a time, into the reused buffer_.
        ws_.async_read(buffer_, [self = self()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    // Each read error ends the connection through gone and issues no further read; only the log
    // reason differs.
    void onRead(beast::error_code ec)
    {
        if (state_ == State::Closed)
            return;
        if (ec) {
            if (ec == websocket::error::closed)
                gone("istemci bağlantıyı kapattı");
            else if (ec == beast::error::timeout)
                gone("zaman aşımı");
            else if (ec == websocket::error::message_too_big)
                gone("ileti çok büyük");
            else
                gone("bağlantı koptu: " + ec.message());
            return;
        }
        const bool text = ws_.got_text();
        // The message is copied out and the buffer emptied before the next read, so each read
        // starts with an empty buffer.
        std::string message = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        // A binary frame closes the connection. In Closing, text messages are still read but
        // ignored.
        if (!text)
            closeWith(websocket::close_code::unknown_data, "Yalnızca JSON metin iletileri kabul edilir");
        else if (state_ == State::Open || state_ == State::Registered)
            handleMessage(message);
        // No read is issued after an error or once Closed, which lets the session be freed when
        // the last handler returns.
        doRead();  // also receives the answer to our own close frame
    }

    // The count covers the whole connection and is never reset: the 20th malformed message still
    // gets its error frame, and then the close starts.
    void badMessage(const QString &text)
    {
        send(ErrorMessage(text));
        if (++badMessages_ >= kMaxBadMessages)
            closeWith(websocket::close_code::policy_error, "Çok fazla geçersiz ileti");
    }

    // A missing or non-string "type" reads as an empty string and gets the no-type error. An
    // unknown type is echoed back cut to 64 characters.
    void handleMessage(const std::string &message)
    {
        QJsonParseError perr;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(message.data(), qsizetype(message.size())), &perr);
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            badMessage(QStringLiteral("Geçersiz ileti: bir JSON nesnesi bekleniyor"));
            return;
        }
        const QJsonObject o = doc.object();
        const QString type = o.value(QStringLiteral("type")).toString();
        if (type == u"register")
            onRegister(o);
        else if (type == u"reply")
            onReply(o);
        else if (type == u"ping")
            send(Compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("pong")}}));
        else if (type == u"unregister")
            onUnregister();
        else if (type.isEmpty())
            badMessage(QStringLiteral("Geçersiz ileti: \"type\" alanı yok"));
        else
            badMessage(QStringLiteral("Bilinmeyen ileti türü: %1").arg(type.left(64)));
    }

    // Order matters: the error frame is queued first and is written before the close frame. Once
    // closeWith sets closeRequested_, send drops further frames.
    void refuse(const QString &text, websocket::close_code code = websocket::close_code::policy_error)
    {
        send(ErrorMessage(text));
        closeWith(code, text.toStdString());
    }

    // A second register on a registered connection is only a bad message. A wrong channel or an
    // invalid name refuses and closes.
    void onRegister(const QJsonObject &o)
    {
        if (state_ == State::Registered) {
            badMessage(QStringLiteral("Bu bağlantı zaten kayıtlı"));
            return;
        }
        const QString channel = o.value(QStringLiteral("channel")).toString();
        const QString managerId = o.value(QStringLiteral("managerId")).toString();
        const QString clientId = o.value(QStringLiteral("clientId")).toString();
        const QString callback = o.value(QStringLiteral("callback")).toString();
        if (channel != QLatin1String(kPushChannel.data(), qsizetype(kPushChannel.size()))) {
            refuse(QStringLiteral("Bilinmeyen kanal: %1").arg(channel.left(64)));
            return;
        }
        if (!ValidName(managerId)) {
            refuse(QStringLiteral("Geçersiz yönetici kimliği (managerId)"));
            return;
        }
        if (!ValidName(clientId)) {
            refuse(QStringLiteral("Geçersiz istemci kimliği (clientId)"));
            return;
        }
        if (!ValidName(callback)) {
            refuse(QStringLiteral("Geçersiz geri çağırma adı (callback)"));
            return;
        }
        // Stored before registerSession because the hub is keyed by clientId_. gone also uses
        // them, so a session refused as Full still logs its client id and calls remove with it,
        // which the id check makes harmless.
        clientId_ = clientId.toStdString();
        managerId_ = managerId.toStdString();
        callback_ = callback.toStdString();

        // The replaced session is told only after this one is registered and outside the hub lock.
        // It closes with a normal code, and its unregister leaves this session's mapping intact.
        std::shared_ptr<PushSession> replaced;
        switch (hub_->registerSession(id_, clientId_, weak_from_this(), replaced)) {
        case PushHub::Impl::Registration::Ok:
            break;
        case PushHub::Impl::Registration::Full:
            LogWarning("Bildirim istemcisi sınırına ulaşıldı, " + peer_ + " reddedildi");
            refuse(QStringLiteral("Sunucu şu anda daha fazla bildirim istemcisi kabul edemiyor"),
                   websocket::close_code::try_again_later);
            return;
        case PushHub::Impl::Registration::Stopped:
            closeWith(websocket::close_code::going_away, "Sunucu kapanıyor");
            return;
        }
        state_ = State::Registered;
        registerTimer_.cancel();
        // Confirms the registration and tells the client how long it has to answer a notification.
        // The value is sent as a double because JSON numbers in QJsonValue are doubles.
        send(Compact(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("registered")},
            {QStringLiteral("channel"), channel},
            {QStringLiteral("clientId"), clientId},
            {QStringLiteral("callback"), callback},
            {QStringLiteral("replyTimeoutMs"), double(options().replyTimeout.count())},
        }));
        if (replaced)
            replaced->postReplaced();
        LogInfo("Bildirim istemcisi kaydoldu: " + peer_ + " istemci " + clientId_ + " (" + callback_ + ")");
    }

    // A reply is accepted only on a registered connection. The id must be a JSON number, integral
    // and at least 1: 5 passes, while 5.5, 0 and "5" are rejected.
    void onReply(const QJsonObject &o)
    {
        if (state_ != State::Registered) {
            badMessage(QStringLiteral("Yanıttan önce kayıt olunmalı"));
            return;
        }
        const QJsonValue idValue = o.value(QStringLiteral("id"));
        const double idNumber = idValue.toDouble(-1);
        if (!idValue.isDouble() || idNumber < 1 || idNumber != double(qint64(idNumber))) {
            badMessage(QStringLiteral("Geçersiz yanıt: \"id\" bir bildirim numarası olmalı"));
            return;
        }
        // Looked up among this session's own pending notifications, so a reply to an id already
        // answered, timed out or sent to another client is an unexpected reply.
        const auto it = pending_.find(std::uint64_t(idNumber));
        if (it == pending_.end()) {
            badMessage(QStringLiteral("Beklenmeyen yanıt: %1 numaralı bildirim yanıt beklemiyor")
                           .arg(qint64(idNumber)));
            return;
        }
        // The entry is removed before the round is finished, so a timer expiry already queued
        // finds nothing in onReplyTimeout.
        Pending p = std::move(it->second);
        pending_.erase(it);
        p.timer->cancel();
        // A reply can be handled before the write completion marks delivery; counting it here
        // keeps delivered at least equal to replied.
        if (!p.delivered)
            p.round->delivered();
        // Only a "result" of exactly JSON true counts as replied. false or any other value counts
        // neither replied nor dropped.
        p.round->finish(o.value(QStringLiteral("result")) == QJsonValue(true), false);
    }

    // Acknowledges and closes even when not registered. When registered, its pending rounds end as
    // dropped before the close.
    void onUnregister()
    {
        if (state_ == State::Registered) {
            LogInfo("Bildirim istemcisi kaydını sildi: " + peer_ + " istemci " + clientId_);
            hub_->unregister(id_, clientId_);
            failPending();
        }
        send(Compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("unregistered")}}));
        closeWith(websocket::close_code::normal, "Kayıt silindi");
    }

    // The hub's snapshot in NotifyOn can be stale: a session no longer Registered ends its share
    // of the round as dropped at once, so the round still completes.
    void notify(std::uint64_t id, const std::string &text, std::shared_ptr<Round> round)
    {
        if (state_ != State::Registered) {
            round->finish(false, true);
            return;
        }
        // Each notification has its own timer. An expiry drops the whole connection, not just the
        // one notification, because closeWith fails every pending round.
        auto timer = std::make_unique<net::steady_timer>(ws_.get_executor());
        timer->expires_after(options().replyTimeout);
        timer->async_wait([self = self(), id](beast::error_code ec) {
            if (!ec)
                self->onReplyTimeout(id);
        });
        pending_.emplace(id, Pending{std::move(round), std::move(timer), false});
        send(text, id);
    }

    // The check covers a reply that arrived after the expiry was already queued, when cancel can
    // no longer stop the handler.
    void onReplyTimeout(std::uint64_t id)
    {
        if (pending_.find(id) == pending_.end())
            return;
        LogWarning("Bildirim istemcisi " + peer_ + " (" + clientId_ + ") " + std::to_string(id) +
                   " numaralı bildirime süresinde yanıt vermedi, düşürülüyor");
        closeWith(websocket::close_code::policy_error, "Bildirime süresinde yanıt verilmedi");
    }

    // Rounds waiting for this client end for it (as dropped).
    void failPending()
    {
        // Moved out first, so pending_ is already empty while the round callbacks run. clear()
        // puts the moved-from map in a known empty state.
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto &[id, p] : pending) {
            p.timer->cancel();
            p.round->finish(false, true);
        }
    }

    // After a close is requested, frames are dropped. queuedBytes_ includes the frame being
    // written, and exceeding maxQueuedBytes ends the connection through gone with no close frame.
    void send(std::string text, std::uint64_t notificationId = 0)
    {
        if (state_ == State::Closed || closeRequested_)
            return;
        queuedBytes_ += text.size();
        queue_.push_back(Outgoing{std::move(text), notificationId});
        if (queuedBytes_ > options().maxQueuedBytes) {
            LogWarning("Bildirim istemcisi " + peer_ + " (" + clientId_ +
                       ") iletileri okumuyor, gönderilmeyi bekleyen veri sınırı aşıldı; düşürülüyor");
            gone("gönderilmeyi bekleyen veri sınırı aşıldı");
            return;
        }
        if (!writing_)
            doWrite();
    }

    // Only one write runs at a time. The frame stays at queue_ front until onWrite, because the
    // write references its bytes.
    void doWrite()
    {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(net::buffer(queue_.front().text),
                        [self = self()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
    }

    // A completed notification write counts as delivered unless a reply already counted it. Once
    // the queue is drained and a close was requested, the close frame goes out.
    void onWrite(beast::error_code ec)
    {
        writing_ = false;
        if (state_ == State::Closed)
            return;
        if (ec) {
            gone("yazılamadı: " + ec.message());
            return;
        }
        Outgoing sent = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= sent.text.size();
        if (sent.notificationId) {
            const auto it = pending_.find(sent.notificationId);
            if (it != pending_.end() && !it->second.delivered) {
                it->second.delivered = true;
                it->second.round->delivered();
            }
        }
        if (!queue_.empty())
            doWrite();
        else if (closeRequested_ && !closeStarted_)
            startClose();
    }

    // Leaves the channel at once and closes politely: messages already
    // queued are written, then the close frame; the socket is closed
    // outright if the client does not answer within kCloseGrace.
    void closeWith(websocket::close_code code, std::string reason)
    {
        if (state_ == State::Closed || closeRequested_)
            return;
        // Before the handshake completes there is no WebSocket to close, so the connection ends at
        // once.
        if (state_ == State::Handshake) {
            gone(reason);
            return;
        }
        // Leaving the registration right away means new notifications skip this session and a
        // reconnecting client can take its id. The session stays in live until gone.
        if (state_ == State::Registered)
            hub_->unregister(id_, clientId_);
        state_ = State::Closing;
        registerTimer_.cancel();
        failPending();
        // A close reason is at most 123 bytes; cut at a character boundary.
        if (reason.size() > 120) {
            // If the byte at 120 is a UTF-8 continuation byte, cut moves back to the character's
            // lead byte, which resize then drops too. For a two-byte character at 119–120, cut
            // ends at 119 and the reason keeps 119 bytes.
            std::size_t cut = 120;
            while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80)
                --cut;
            reason.resize(cut);
        }
        closeReason_ = websocket::close_reason(code, reason);
        closeRequested_ = true;
        // The grace period starts now and covers both draining the queue and the close handshake;
        // if it expires, gone ends the connection.
        closeTimer_.expires_after(kCloseGrace);
        closeTimer_.async_wait([self = self(), reason](beast::error_code ec) {
            if (!ec)
                self->gone(reason);
        });
        // With a write in flight, onWrite starts the close once the queue is empty.
        if (!writing_)
            startClose();
    }

    void startClose()
    {
        // Set first so onWrite never starts a second close.
        closeStarted_ = true;
        ws_.async_close(closeReason_, [self = self()](beast::error_code) {
            // The read still pending ends now and reports the close.
            self->closeSocket();
        });
    }

    // Errors are ignored; on TLS this reaches the TCP socket directly, with no TLS shutdown.
    void closeSocket()
    {
        beast::error_code ec;
        auto &socket = beast::get_lowest_layer(ws_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
    }

    // The connection is over: it leaves the hub and its rounds. Operations
    // still pending end with an error and find the session closed. Buffers
    // they may still use (queue_ front) stay until the session is freed.
    void gone(const std::string &reason)
    {
        if (state_ == State::Closed)
            return;
        // Also true after a refused registration, since clientId_ was already set.
        const bool wasRegistered = state_ == State::Registered || !clientId_.empty();
        state_ = State::Closed;
        registerTimer_.cancel();
        closeTimer_.cancel();
        closeSocket();
        failPending();
        hub_->remove(id_, clientId_);
        if (wasRegistered)
            LogInfo("Bildirim istemcisi ayrıldı: " + peer_ + " istemci " + clientId_ + " (" + reason + ")");
    }

    // Keeps Impl alive for as long as the session exists.
    std::shared_ptr<PushHub::Impl> hub_;
    const std::uint64_t id_;
    websocket::stream<NextLayer> ws_;
    net::steady_timer registerTimer_;
    net::steady_timer closeTimer_;
    std::shared_ptr<void> hold_;  // the connection's place in the server's limits
    WebSocketRequest request_;
    beast::flat_buffer buffer_;
    std::string peer_;
    std::string clientId_, managerId_, callback_;
    State state_ = State::Handshake;
    // While writing_ is true, the front entry is the frame on the wire.
    std::deque<Outgoing> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closeRequested_ = false;
    bool closeStarted_ = false;
    websocket::close_reason closeReason_;
    int badMessages_ = 0;
    // Keyed by notification id; an entry lives from notify until a reply, a timeout close or gone.
    std::map<std::uint64_t, Pending> pending_;
};

// --------------------------------------------------------------------------

PushHub::PushHub(PushOptions options) : impl_(std::make_shared<Impl>(options)) {}

// May block in stop() for up to the close grace plus 500 ms.
PushHub::~PushHub()
{
    stop();
}

namespace {

// The session is created and added to live under the hub lock, so stop() either sees it or
// AcceptOn sees stopped. If stopped, or if neither stream is present, the sockets are closed and
// nothing starts. start runs outside the lock.
void AcceptOn(const std::shared_ptr<PushHub::Impl> &impl, UpgradedConnection &&connection,
              WebSocketRequest &&request)
{
    std::shared_ptr<PushSession> session;
    {
        std::lock_guard<std::mutex> lock(impl->m);
        if (!impl->stopped) {
            const std::uint64_t id = ++impl->nextSessionId;
            if (connection.tls)
                session = std::make_shared<BasicPushSession<TlsStream>>(
                    impl, id, std::move(*connection.tls), std::move(connection.hold), connection.peer);
            else if (connection.plain)
                session = std::make_shared<BasicPushSession<PlainStream>>(
                    impl, id, std::move(*connection.plain), std::move(connection.hold), connection.peer);
            if (session)
                impl->live.emplace(id, session);
        }
    }
    if (!session) {
        beast::error_code ec;
        if (connection.tls)
            beast::get_lowest_layer(*connection.tls).socket().close(ec);
        if (connection.plain)
            connection.plain->socket().close(ec);
        return;
    }
    session->start(std::move(request));
}

// Snapshots the registered sessions under the lock, allocating a notification id even when there
// are none. With no targets, done runs at once on the caller's thread with all counts zero.
// Otherwise every target gets the same frame and round, and done runs when the last target
// finishes.
void NotifyOn(PushHub::Impl &impl, const QJsonValue &value, std::function<void(NotifyResult)> done)
{
    std::vector<std::shared_ptr<PushSession>> targets;
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(impl.m);
        id = ++impl.nextNotificationId;
        targets.reserve(impl.registered.size());
        for (const auto &[sid, weak] : impl.registered)
            if (auto s = weak.lock())
                targets.push_back(std::move(s));
    }
    if (targets.empty()) {
        done(NotifyResult{});
        return;
    }
    // The callback field carries the channel name.
    const QString channel = QString::fromLatin1(kPushChannel.data(), qsizetype(kPushChannel.size()));
    auto text = std::make_shared<const std::string>(Compact(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("notify")},
        {QStringLiteral("id"), double(id)},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("callback"), channel},
        {QStringLiteral("arg"), value},
        {QStringLiteral("spreadMs"), PushSpreadMs(targets.size())},
    }));
    auto round = std::make_shared<Round>(int(targets.size()), std::move(done));
    for (auto &s : targets)
        s->postNotify(id, text, round);
}

} // namespace

// Below kPushSpreadFromClients clients there is no spread. From there it grows by
// kPushSpreadMsPerClient per client and is capped at kPushSpreadMaxMs.
int PushSpreadMs(std::size_t clients)
{
    if (clients < kPushSpreadFromClients) return 0;
    return int(std::min<std::size_t>(clients * kPushSpreadMsPerClient, kPushSpreadMaxMs));
}

namespace {

// Answers an upgrade without a valid session as every other call is
// answered (401, reason "session"), then closes the connection. A proxy in
// front (nginx) then sees an answer, not a broken connection that it would
// count against this instance.
void RefuseUpgrade(UpgradedConnection &&connection)
{
    namespace http = boost::beast::http;
    // Shared state keeps the connection and the response alive until the write handler, which
    // holds the last copy, returns; the streams close with it.
    struct Refusal {
        UpgradedConnection connection;
        http::response<http::string_body> answer;
    };
    auto r = std::make_shared<Refusal>();
    r->connection = std::move(connection);
    r->answer.result(http::status::unauthorized);
    r->answer.version(11);
    r->answer.set(http::field::content_type, "application/json; charset=utf-8");
    r->answer.keep_alive(false);
    r->answer.body() = R"({"error":"Oturumunuz sona erdi; lütfen programı yeniden başlatıp giriş yapınız","reason":"session"})";
    r->answer.prepare_payload();
    auto done = [r](boost::beast::error_code, std::size_t) {
        boost::beast::error_code ignored;
        // Only the sending side is shut down after the answer. On TLS this is the TCP socket,
        // without a TLS close.
        if (r->connection.tls) r->connection.tls->next_layer().socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
        if (r->connection.plain) r->connection.plain->socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    };
    if (r->connection.tls) {
        // The write is bounded to five seconds, so a client that stops reading cannot hold the
        // connection open.
        r->connection.tls->next_layer().expires_after(std::chrono::seconds(5));
        http::async_write(*r->connection.tls, r->answer, done);
    } else if (r->connection.plain) {
        r->connection.plain->expires_after(std::chrono::seconds(5));
        http::async_write(*r->connection.plain, r->answer, done);
    }
}

}  // namespace

// With no admission set, upgrades are accepted directly. Otherwise the connection and request wait
// in Pending until admission answers, possibly on another thread. A refusal is logged as a 401 on
// the push path and answered by RefuseUpgrade. All other requests go to the admin handler.
void PushHub::install(HttpServer &server)
{
    server.setWebSocketHandler([impl = impl_](UpgradedConnection &&connection, WebSocketRequest &&request) {
        if (!impl->admission) {
            AcceptOn(impl, std::move(connection), std::move(request));
            return;
        }
        struct Pending {
            UpgradedConnection connection;
            WebSocketRequest request;
        };
        auto pending = std::make_shared<Pending>(Pending{std::move(connection), std::move(request)});
        impl->admission(pending->request, [impl, pending](bool allowed) {
            if (allowed) {
                AcceptOn(impl, std::move(pending->connection), std::move(pending->request));
                return;
            }
            LogRequest({pending->connection.peer, "GET", "/datasnap/push", 401, 0,
                        "oturum yok; bildirim bağlantısı kapatıldı"});
            RefuseUpgrade(std::move(pending->connection));
        });
    });
    server.setFallbackHandler(adminHandler());
}

// Writes impl_->admission without taking m while the upgrade handler reads it, so this belongs
// before the server starts.
void PushHub::setAdmission(Admission admission) { impl_->admission = std::move(admission); }

// Skips the admission check.
void PushHub::accept(UpgradedConnection &&connection, WebSocketRequest &&request)
{
    AcceptOn(impl_, std::move(connection), std::move(request));
}

// Same rule as setAdmission: relay is read without the lock by the admin handler.
void PushHub::setRelay(std::function<void(const QJsonValue &value)> relay)
{
    impl_->relay = std::move(relay);
}

// done runs synchronously when no client is registered; otherwise it runs later on a session's
// strand.
void PushHub::notifyAll(const QJsonValue &value, std::function<void(NotifyResult)> done)
{
    NotifyOn(*impl_, value, std::move(done));
}

// Counts registered sessions only, not connections still in handshake or awaiting registration.
std::size_t PushHub::clientCount() const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->registered.size();
}

// Setting stopped first blocks new sessions and registrations. Sessions are collected under the
// lock and told to close outside it. Clearing the strong references lets them be freed. The wait
// lasts kCloseGrace plus 500 ms, 2500 ms in all, for live to empty. A later call finds live empty
// and returns at once.
void PushHub::stop()
{
    std::vector<std::shared_ptr<PushSession>> live;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->stopped = true;
        for (const auto &[id, weak] : impl_->live)
            if (auto s = weak.lock())
                live.push_back(std::move(s));
    }
    if (live.empty())
        return;
    LogInfo("Bildirim kanalı kapanıyor: " + std::to_string(live.size()) + " bağlantı kapatılıyor");
    for (auto &s : live)
        s->postShutdown();
    live.clear();
    std::unique_lock<std::mutex> lock(impl_->m);
    if (!impl_->cv.wait_for(lock, kCloseGrace + std::chrono::milliseconds(500), [this] { return impl_->live.empty(); }))
        LogWarning("Bildirim kanalı: " + std::to_string(impl_->live.size()) + " bağlantı süresinde kapanmadı");
}

// Checks run in a fixed order: unknown path gives 404, a non-local caller gives 403, and a wrong
// method gives 405 with an Allow header.
RequestHandler PushHub::adminHandler()
{
    return [impl = impl_](Request request, ResponseCallback done) {
        const std::string &path = request.target;
        if (path != kAdminNotifyPath && path != kAdminPushPath) {
            done(Response::Error(404, "Bulunamadı: " + path));
            return;
        }
        if (!AdminRequestAllowed(request)) {
            LogWarning("Yönetim çağrısı reddedildi: " + request.peer + " " + path);
            done(Response::Error(403, "Yönetim çağrıları yalnızca sunucunun kendi bilgisayarından kabul edilir"));
            return;
        }
        auto wrongVerb = [&](const char *allow) {
            Response r = Response::Error(405, "Bu adres için izin verilmeyen yöntem: " + request.method);
            r.headers.emplace_back("Allow", allow);
            done(std::move(r));
        };
        if (path == kAdminPushPath) {
            if (request.method != "GET")
                return wrongVerb("GET");
            std::size_t clients;
            {
                std::lock_guard<std::mutex> lock(impl->m);
                clients = impl->registered.size();
            }
            done(Response::Json(200, "{\"channel\":\"" + std::string(kPushChannel) +
                                         "\",\"clients\":" + std::to_string(clients) + "}"));
            return;
        }
        if (request.method != "POST")
            return wrongVerb("POST");
        QJsonValue value;  // null when the body has no "value"
        // An empty body notifies with null; a body that is not a JSON object gets 400.
        if (!request.body.empty()) {
            QJsonParseError perr;
            const QJsonDocument doc = QJsonDocument::fromJson(
                QByteArray::fromRawData(request.body.data(), qsizetype(request.body.size())), &perr);
            if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
                done(Response::Error(400, "Geçersiz istek: {\"value\": <JSON>} biçiminde bir nesne bekleniyor"));
                return;
            }
            value = doc.object().value(QStringLiteral("value"));
            // A body of {} also notifies with null.
            if (value.isUndefined())
                value = QJsonValue();
        }
        // The value's size is measured inside an array so scalars serialize too. It must leave 256
        // bytes for the rest of the notify frame: with maxMessage 65536, values up to 65280 bytes
        // pass.
        const std::size_t size =
            QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).size();
        if (size + 256 > impl->options.maxMessage) {
            done(Response::Error(413, "Bildirim değeri çok büyük (sınır " +
                                          std::to_string(impl->options.maxMessage - 256) + " bayt)"));
            return;
        }
        // The relay receives the value before the local clients are notified, whether or not any
        // are registered.
        if (impl->relay) impl->relay(value);
        // The HTTP answer waits until every targeted client has replied or been dropped.
        NotifyOn(*impl, value, [done](NotifyResult r) {
            LogInfo("Bildirim gönderildi: " + std::to_string(r.clients) + " istemci, " +
                    std::to_string(r.delivered) + " ulaştı, " + std::to_string(r.replied) + " true yanıtladı, " +
                    std::to_string(r.dropped) + " düşürüldü");
            done(Response::Json(200, ResultJson(r)));
        });
    };
}

// --------------------------------------------------------------------------

bool IsLoopbackPeer(std::string_view peer)
{
    std::string_view host = peer;
    if (!host.empty() && host.front() == '[') {
        const auto end = host.find(']');
        if (end == std::string_view::npos)
            return false;
        host = host.substr(1, end - 1);
    } else if (host.find(':') != std::string_view::npos && host.find(':') == host.rfind(':')) {
        host = host.substr(0, host.find(':'));  // "a.b.c.d:port"
    }
    beast::error_code ec;
    const auto addr = net::ip::make_address(std::string(host), ec);
    if (ec)
        return false;
    if (addr.is_v4())
        return addr.to_v4().is_loopback();
    const auto v6 = addr.to_v6();
    if (v6.is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, v6).is_loopback();
    return v6.is_loopback();
}

bool AdminRequestAllowed(const Request &request)
{
    if (!IsLoopbackPeer(request.peer))
        return false;
    // A loopback peer carrying any forwarding header is refused, since the request was relayed by
    // a local proxy and may come from elsewhere. Header names compare case-insensitively.
    for (const char *proxied : {"Forwarded", "X-Forwarded-For", "X-Real-IP"})
        for (const auto &[name, value] : request.headers)
            if (beast::iequals(name, proxied))
                return false;
    return true;
}

int RunNotifyCommand(const NotifyTarget &config)
{
    // Exit code 2 for bad arguments, 1 for a failed or refused call, and 0 on success.
    if (config.port == 0) {
        std::fprintf(stderr, "tarsel-server: notify için sunucunun portu verilmeli (--port N)\n");
        return 2;
    }
    beast::error_code ec;
    auto address = net::ip::make_address(config.listenAddress.toStdString(), ec);
    if (ec) {
        std::fprintf(stderr, "tarsel-server: geçersiz dinleme adresi: %s\n", config.listenAddress.toUtf8().constData());
        return 2;
    }
    if (address.is_unspecified())
        address = address.is_v4() ? net::ip::address(net::ip::address_v4::loopback())
                                  : net::ip::address(net::ip::address_v6::loopback());
    const tcp::endpoint endpoint(address, config.port);
    const std::string where = FormatPeer(endpoint);

    http::request<http::string_body> req{http::verb::post, kAdminNotifyPath, 11};
    req.set(http::field::host, where);
    req.set(http::field::user_agent, "tarsel-server notify");
    req.set(http::field::content_type, "application/json; charset=utf-8");
    req.body() = Compact(QJsonObject{{QStringLiteral("value"), config.message}});
    req.prepare_payload();

    net::io_context ioc;
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    beast::error_code result;
    // Names the phase that was running, for the failure message.
    std::string step = "bağlanılamadı";
    // The server answers when every client has replied or been dropped.
    const auto answerWithin = config.replyTimeout + std::chrono::seconds(60);
    // The same exchange over a plain or a TLS connection. On TLS the
    // server's own certificate is not checked: the call never leaves this
    // machine (loopback), and the certificate's names need not cover it.
    auto exchange = [&](auto &stream, auto &&afterConnect) {
        // Runs connect (10 s limit), afterConnect (TLS handshake or nothing), write, then read.
        // Each failure stores its code in result and ends the chain. The handlers capture locals
        // by reference, which holds because ioc.run() returns inside this function.
        auto &tcp = beast::get_lowest_layer(stream);
        tcp.expires_after(std::chrono::seconds(10));
        tcp.async_connect(endpoint, [&, afterConnect](beast::error_code cec) {
            if (cec) {
                result = cec;
                return;
            }
            afterConnect([&](beast::error_code hec) {
                if (hec) {
                    result = hec;
                    return;
                }
                step = "istek gönderilemedi";
                // The server answers only after its clients reply or are dropped, so the write and
                // read get the reply timeout plus a minute.
                tcp.expires_after(answerWithin);
                http::async_write(stream, req, [&](beast::error_code wec, std::size_t) {
                    if (wec) {
                        result = wec;
                        return;
                    }
                    step = "yanıt alınamadı";
                    http::async_read(stream, buffer, res, [&](beast::error_code rec, std::size_t) { result = rec; });
                });
            });
        });
    };
    net::ssl::context client(net::ssl::context::tls_client);
    client.set_verify_mode(net::ssl::verify_none);
    beast::tcp_stream plain(ioc);
    beast::ssl_stream<beast::tcp_stream> secure(ioc, client);
    if (config.tls)
        exchange(secure, [&](auto next) {
            step = "TLS el sıkışması yapılamadı";
            secure.async_handshake(net::ssl::stream_base::client, next);
        });
    else
        exchange(plain, [](auto next) { next(beast::error_code{}); });
    // Returns when the chain ends, either on success or at the first error.
    ioc.run();
    if (result) {
        std::fprintf(stderr, "tarsel-server: Sunucuya bildirim gönderilemedi (%s, %s): %s\n", where.c_str(),
                     step.c_str(), result.message().c_str());
        return 1;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(res.body()));
    const QJsonObject o = doc.object();
    // A refusal prints the server's "error" text, or the first 200 characters of the body when
    // there is none.
    if (res.result_int() != 200) {
        QString text = o.value(QStringLiteral("error")).toString();
        if (text.isEmpty())
            text = QString::fromStdString(res.body()).left(200);
        std::fprintf(stderr, "tarsel-server: Sunucu bildirimi reddetti (%d): %s\n", res.result_int(),
                     text.toUtf8().constData());
        return 1;
    }
    // Prints the four counts from ResultJson; missing fields print as 0.
    std::printf("Bildirim: %d kayıtlı istemci, %d istemciye ulaştı, %d istemci true yanıtladı, %d istemci düşürüldü\n",
                o.value(QStringLiteral("clients")).toInt(), o.value(QStringLiteral("delivered")).toInt(),
                o.value(QStringLiteral("replied")).toInt(), o.value(QStringLiteral("dropped")).toInt());
    std::fflush(stdout);
    return 0;
}

} // namespace tarsel::server
