#include "server/net/httpserver.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "server/base/log.h"
#include "server/net/httproute.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>
#include <stdexcept>
#include <unordered_map>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace tarsel::server {

namespace {

constexpr std::string_view kBusyText = "Sunucu meşgul, lütfen tekrar deneyin";
// Connections refused at once (503 written, then closed) at most; beyond
// them a refused connection is closed without an answer.
constexpr int kMaxRefusing = 64;
// After an error answer the client may still be sending its body; reading it
// away for a while before closing keeps the kernel from resetting the
// connection before the client has read our answer.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = 16 * 1024 * 1024;

} // namespace

// --------------------------------------------------------------------------
// Shared state

class SessionBase;

struct HttpServer::State {
    HttpServerOptions options;
    RequestHandler rpc;
    RequestHandler health;
    RequestHandler fallback;
    WebSocketHandler ws;
    std::shared_ptr<ConnectionLimiter> limiter;

    std::atomic<bool> draining{false};
    // Connections being refused (the 503 written, then closed).
    std::atomic<int> refusing{0};

    mutable std::mutex m;
    std::condition_variable cv;
    bool stopped = false;       // answers arriving now are dropped
    std::uint64_t nextId = 0;
    std::size_t active = 0;     // requests between "header read" and "answer written"
    int runningThreads = 0;
    // Connections whose request is with a handler, by request id.
    std::unordered_map<std::uint64_t, std::shared_ptr<SessionBase>> waiting;
    // Every live connection (for closing idle ones at shutdown).
    std::unordered_map<SessionBase *, std::weak_ptr<SessionBase>> sessions;
};

using State = HttpServer::State;

// Delivers one handler answer to its connection. Shared by every copy of the
// `done` callback; the first call wins, and if no copy ever calls it the
// client gets a 500 answer instead of a hanging connection.
class ReplySlot {
public:
    ReplySlot(std::shared_ptr<State> st, std::uint64_t id) : st_(std::move(st)), id_(id) {}
    ~ReplySlot()
    {
        if (!used_.load()) {
            try {
                deliver(Response::Error(500, "Sunucu bu isteğe yanıt üretmedi"));
            } catch (...) {
            }
        }
    }
    void deliver(Response r);

private:
    std::shared_ptr<State> st_;
    std::uint64_t id_;
    std::atomic<bool> used_{false};
};

// What the rest of the server needs of a connection, whatever its stream.
class SessionBase : public std::enable_shared_from_this<SessionBase> {
public:
    virtual ~SessionBase() = default;
    virtual net::any_io_executor executor() = 0;
    // Shutdown: a connection waiting for its next request is closed now; one
    // in the middle of a request finishes it and closes after the answer.
    virtual void drain() = 0;
    // Called on the strand with the handler's answer.
    virtual void sendResponse(Response r) = 0;
};

template <class Stream>
constexpr bool kIsTls = !std::is_same_v<Stream, PlainStream>;

// --------------------------------------------------------------------------
// One connection, plain (PlainStream) or TLS (TlsStream): the same code
// reads, routes and answers on both; only the start (the TLS handshake) and
// the hand-over of a WebSocket differ.

template <class Stream>
class Session : public SessionBase {
public:
    Session(std::shared_ptr<State> st, Stream &&stream, std::shared_ptr<void> slot, std::string peer)
        : st_(std::move(st)), stream_(std::move(stream)), executor_(beast::get_lowest_layer(stream_).get_executor()),
          slot_(std::move(slot)), peer_(std::move(peer))
    {
    }

    ~Session() override
    {
        setActive(false);
        releaseBody();
        std::lock_guard<std::mutex> lock(st_->m);
        st_->sessions.erase(this);
    }

    // Kept apart from the stream, which leaves with a WebSocket hand-over.
    net::any_io_executor executor() override { return executor_; }

    void run()
    {
        if constexpr (kIsTls<Stream>) {
            net::dispatch(executor_, [self = self()] {
                self->lowest().expires_after(self->st_->options.handshakeTimeout);
                self->stream_.async_handshake(net::ssl::stream_base::server,
                                              beast::bind_front_handler(&Session::onHandshake, self));
            });
        } else {
            net::dispatch(executor_, beast::bind_front_handler(&Session::readHeader, self()));
        }
    }

    void drain() override
    {
        if (phase_ == Phase::Header || phase_ == Phase::Idle) {
            beast::error_code ec;
            lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
            lowest().socket().close(ec);
        }
    }

    void sendResponse(Response r) override
    {
        if (phase_ != Phase::Handler)
            return;
        startWrite(std::move(r), /*closeAfter=*/false, /*linger=*/false);
    }

private:
    enum class Phase { Idle, Header, Body, Handler, Writing, Closing, HandedOver };

    std::shared_ptr<Session> self() { return std::static_pointer_cast<Session>(shared_from_this()); }
    beast::tcp_stream &lowest() { return beast::get_lowest_layer(stream_); }

    void setActive(bool on)
    {
        if (on == active_)
            return;
        active_ = on;
        std::lock_guard<std::mutex> lock(st_->m);
        if (on) {
            ++st_->active;
        } else {
            --st_->active;
            st_->cv.notify_all();
        }
    }

    void onHandshake(beast::error_code ec)
    {
        if (ec) {
            // Also what a plain HTTP request on a TLS port ends in.
            RequestLogEntry e;
            e.peer = peer_;
            e.verb = "-";
            e.what = "TLS";
            e.status = 0;
            e.outcome = ec == beast::error::timeout ? std::string("TLS el sıkışması süresinde bitmedi")
                                                    : "TLS el sıkışması başarısız: " + ec.message();
            LogRequest(e);
            closeNow();
            return;
        }
        readHeader();
    }

    // Waits for the first byte of the next request; the whole-request
    // deadline starts with it, so the time a keep-alive connection sits idle
    // is bounded by the read time-out only.
    void readHeader()
    {
        if (st_->draining.load()) {
            closeNow();
            return;
        }
        phase_ = Phase::Idle;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(st_->options.headerLimit));
        // The body limit is armed once the header is known (onHeader), so a
        // refused body still leaves the request line for the answer and log.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        verb_.clear();
        what_.clear();
        if (buffer_.size() > 0) {  // pipelined: the next request is here already
            beginRequest();
            return;
        }
        lowest().expires_after(st_->options.readTimeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = self()](beast::error_code ec, std::size_t n) {
            self->buffer_.commit(n);
            if (ec) {
                self->onReadError(ec);
                return;
            }
            self->beginRequest();
        });
    }

    void beginRequest()
    {
        phase_ = Phase::Header;
        started_ = std::chrono::steady_clock::now();
        deadline_ = started_ + st_->options.requestTimeout;
        readHeaderPart();
    }

    // Each read may wait for the read time-out, but never past the deadline.
    void armRead()
    {
        const auto idle = std::chrono::steady_clock::now() + st_->options.readTimeout;
        lowest().expires_at(std::min(idle, deadline_));
    }

    bool pastDeadline() const { return std::chrono::steady_clock::now() + std::chrono::milliseconds(5) >= deadline_; }

    void readHeaderPart()
    {
        armRead();
        http::async_read_some(stream_, buffer_, *parser_, [self = self()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->onReadError(ec);
                return;
            }
            if (!self->parser_->is_header_done()) {
                self->readHeaderPart();
                return;
            }
            self->onHeader();
        });
    }

    // Errors while reading: a protocol fault is answered; anything else (end
    // of stream, time-out, reset, shutdown) closes the connection, with a log
    // line when it cut a request short.
    void onReadError(beast::error_code ec)
    {
        if (ec.category() == http::make_error_code(http::error::body_limit).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message) {
            if (ec == http::error::body_limit)
                answerDirect(TooLarge());
            else if (ec == http::error::header_limit)
                answerDirect(Response::Error(431, "İstek başlıkları çok büyük"));
            else
                answerDirect(Response::Error(400, "Geçersiz HTTP isteği: " + ec.message()));
            return;
        }
        const bool timeout = ec == beast::error::timeout;
        if (phase_ == Phase::Header || phase_ == Phase::Body) {
            if (timeout && pastDeadline())
                logRequest(408, "istek süresinde tamamlanmadı (sınır " +
                                    std::to_string(st_->options.requestTimeout.count() / 1000) + " sn)");
            else if (timeout)
                logRequest(408, phase_ == Phase::Body ? "gövde okunurken zaman aşımı"
                                                      : "başlık okunurken zaman aşımı");
            else if (phase_ == Phase::Body)
                logRequest(0, "bağlantı gövde okunurken koptu: " + ec.message());
        }
        closeNow();
    }

    Response TooLarge() const
    {
        return Response::Error(413, "İstek gövdesi çok büyük (sınır " + std::to_string(bodyLimit_) + " bayt)");
    }

    void onHeader()
    {
        setActive(true);
        phase_ = Phase::Body;
        auto &req = parser_->get();
        version_ = req.version();
        keepAlive_ = req.keep_alive();
        verb_ = std::string(req.method_string());
        const std::string_view target(req.target().data(), req.target().size());
        const auto q = target.find('?');
        path_ = std::string(target.substr(0, q));
        query_ = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
        what_ = path_;

        route_ = Classify(req.method(), path_);
        if (route_.route == Route::Rpc)
            what_ = route_.rpcMethod;

        // Method calls and the sign-in carry small JSON texts; other routes
        // (the web side's forms, administration) keep the general limit.
        const bool call = route_.call;
        bodyLimit_ = call ? std::min(st_->options.callBodyLimit, st_->options.bodyLimit) : st_->options.bodyLimit;
        const auto declared = parser_->content_length();
        if (declared && *declared > bodyLimit_) {
            answerDirect(TooLarge());
            return;
        }
        parser_->body_limit(bodyLimit_);  // also bounds chunked bodies

        if (route_.route == Route::NotFound && st_->fallback)
            route_.route = Route::Fallback;
        switch (route_.route) {
        case Route::NotFound:
            answerDirect(Response::Error(404, "Bulunamadı: " + path_));
            return;
        case Route::WrongVerb: {
            auto r = Response::Error(405, "Bu adres için izin verilmeyen yöntem: " + verb_);
            r.headers.emplace_back("Allow", route_.allow);
            answerDirect(std::move(r));
            return;
        }
        case Route::Push:
            if (!st_->ws) {
                answerDirect(Response::Error(404, "Bulunamadı: " + path_));
                return;
            }
            if (!beast::websocket::is_upgrade(req)) {
                auto r = Response::Error(426, "Bu adres yalnızca WebSocket bağlantısı kabul eder");
                r.headers.emplace_back("Upgrade", "websocket");
                answerDirect(std::move(r));
                return;
            }
            if (!parser_->is_done()) {
                answerDirect(Response::Error(400, "WebSocket isteği gövde taşıyamaz"));
                return;
            }
            handOverWebSocket();
            return;
        default:
            break;
        }

        // The memory of the body is promised before it is read: all of it
        // when its length is announced (the parser reserves it at once),
        // piece by piece for a chunked body.
        if (declared && *declared > 0 && !reserveBody(std::size_t(*declared)))
            return;

        const auto expect = req[http::field::expect];
        if (!expect.empty()) {
            if (!IEquals(std::string_view(expect.data(), expect.size()), "100-continue")) {
                answerDirect(Response::Error(417, "Desteklenmeyen Expect başlığı"));
                return;
            }
            if (!parser_->is_done() && version_ >= 11) {
                continue_.emplace(http::status::continue_, version_);
                armRead();
                http::async_write(stream_, *continue_,
                                  beast::bind_front_handler(&Session::onContinueWritten, self()));
                return;
            }
        }
        readBody();
    }

    // Reserves bytes more of the shared body memory; answers 503 and closes
    // when there is not enough left.
    bool reserveBody(std::size_t bytes)
    {
        if (st_->limiter->reserveBody(bytes)) {
            reserved_ += bytes;
            return true;
        }
        Response busy = Response::Error(503, kBusyText);
        busy.headers.emplace_back("Retry-After", "1");
        busy.logNote = std::string(kBusyText) + " (bekleyen istek gövdeleri bellek sınırı " +
                       std::to_string(st_->limiter->limits().pendingBodyMemory) + " bayt)";
        answerDirect(std::move(busy));
        return false;
    }

    void releaseBody()
    {
        if (reserved_) {
            st_->limiter->releaseBody(reserved_);
            reserved_ = 0;
        }
    }

    void onContinueWritten(beast::error_code ec, std::size_t)
    {
        continue_.reset();
        if (ec) {
            logRequest(0, "100-continue yazılamadı: " + ec.message());
            closeNow();
            return;
        }
        readBody();
    }

    void readBody()
    {
        if (parser_->is_done()) {
            onRequest();
            return;
        }
        // Re-armed for every piece: the read time-out bounds idleness, the
        // deadline the whole request.
        armRead();
        http::async_read_some(stream_, buffer_, *parser_,
                              beast::bind_front_handler(&Session::onBodyPart, self()));
    }

    void onBodyPart(beast::error_code ec, std::size_t)
    {
        if (ec) {
            onReadError(ec);
            return;
        }
        const std::size_t have = parser_->get().body().size();
        if (have > reserved_ && !reserveBody(have - reserved_))
            return;
        readBody();
    }

    void onRequest()
    {
        lowest().expires_never();
        phase_ = Phase::Handler;
        auto msg = parser_->release();
        parser_.reset();
        releaseBody();  // complete now: the database queue bounds it from here
        keepAlive_ = msg.keep_alive();

        Request r;
        r.method = verb_;
        r.target = path_;
        r.query = query_;
        r.rpcMethod = route_.rpcMethod;
        r.peer = peer_;
        r.tls = kIsTls<Stream>;
        r.version = msg.version();
        r.headers.reserve(8);
        for (const auto &f : msg) {
            r.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        }
        r.contentType = std::string(r.header("Content-Type"));
        r.expect = std::string(r.header("Expect"));
        // Behind a trusted proxy the caller is the one it names.
        r.peer = ForwardedPeer(peer_, r.header("X-Forwarded-For"), st_->limiter->limits().trustedProxies);
        r.body = std::move(msg.body());

        const RequestHandler &handler = route_.route == Route::Health     ? st_->health
                                        : route_.route == Route::Fallback ? st_->fallback
                                                                          : st_->rpc;
        if (!handler) {
            if (route_.route == Route::Health)
                startWrite(Response::Json(200, "{\"status\":\"ok\"}"), false, false);
            else
                startWrite(Response::Error(404, "Bulunamadı: " + path_), false, false);
            return;
        }

        std::uint64_t id;
        {
            std::lock_guard<std::mutex> lock(st_->m);
            id = ++st_->nextId;
            st_->waiting.emplace(id, shared_from_this());
        }
        auto slot = std::make_shared<ReplySlot>(st_, id);
        try {
            handler(std::move(r), [slot](Response resp) { slot->deliver(std::move(resp)); });
        } catch (const std::exception &e) {
            slot->deliver(Response::Error(500, std::string("Sunucu iç hatası: ") + e.what()));
        } catch (...) {
            slot->deliver(Response::Error(500, "Sunucu iç hatası"));
        }
    }

    void handOverWebSocket()
    {
        lowest().expires_never();
        phase_ = Phase::HandedOver;
        logRequest(101, "websocket");
        setActive(false);
        auto req = parser_->release();
        parser_.reset();
        UpgradedConnection up;
        up.peer = peer_;
        up.hold = std::move(slot_);  // the WebSocket still counts against the limits
        if constexpr (kIsTls<Stream>)
            up.tls = std::make_unique<TlsStream>(std::move(stream_));
        else
            up.plain = std::make_unique<PlainStream>(std::move(stream_));
        try {
            st_->ws(std::move(up), std::move(req));
        } catch (const std::exception &e) {
            LogError(std::string("WebSocket işleyicisi hata verdi: ") + e.what());
        }
    }

    // Answers without involving a handler (routing and protocol errors). The
    // request body, if any, has not been read, so the connection is closed.
    void answerDirect(Response r)
    {
        const bool bodyPending = !parser_ || !parser_->is_header_done() || !parser_->is_done();
        if (!parser_ || !parser_->is_header_done())
            version_ = 11;
        releaseBody();
        startWrite(std::move(r), /*closeAfter=*/bodyPending, /*linger=*/bodyPending);
    }

    void startWrite(Response r, bool closeAfter, bool linger)
    {
        if (!active_) {
            started_ = std::chrono::steady_clock::now();
            setActive(true);
        }
        phase_ = Phase::Writing;
        int status = r.status;
        if (status < 200 || status > 999) {
            LogError("İşleyici geçersiz HTTP durum kodu verdi: " + std::to_string(status));
            r = Response::Error(500, "Sunucu geçersiz bir yanıt üretti");
            status = 500;
        }
        outcome_ = OutcomeFor(r, status);
        status_ = status;

        auto res = std::make_unique<http::response<http::string_body>>();
        res->version(version_ == 10 ? 10 : 11);
        res->result(static_cast<unsigned>(status));
        res->set(http::field::server, "tarsel-server");
        if (!r.contentType.empty() && HeaderTokenSafe(r.contentType))
            res->set(http::field::content_type, r.contentType);
        for (auto &[name, value] : r.headers) {
            if (name.empty() || !HeaderTokenSafe(name) || !HeaderTokenSafe(value) ||
                IEquals(name, "Content-Length") || IEquals(name, "Transfer-Encoding") ||
                IEquals(name, "Connection"))
                continue;
            res->insert(name, value);
        }
        if (status != 204 && status != 304)
            res->body() = std::move(r.body);
        keepAlive_ = keepAlive_ && !closeAfter && !st_->draining.load();
        res->keep_alive(keepAlive_);
        res->prepare_payload();
        linger_ = linger;
        res_ = std::move(res);
        sr_.emplace(*res_);
        writeSome();
    }

    void writeSome()
    {
        lowest().expires_after(st_->options.readTimeout);
        http::async_write_some(stream_, *sr_, beast::bind_front_handler(&Session::onWritePart, self()));
    }

    void onWritePart(beast::error_code ec, std::size_t)
    {
        if (ec) {
            logRequest(status_, "yanıt yazılamadı: " + ec.message());
            sr_.reset();
            res_.reset();
            closeNow();
            return;
        }
        if (!sr_->is_done()) {
            writeSome();
            return;
        }
        lowest().expires_never();
        logRequest(status_, outcome_);
        sr_.reset();
        res_.reset();
        if (!keepAlive_) {
            closeAfterAnswer();
            return;
        }
        readHeader();
    }

    void logRequest(int status, std::string outcome)
    {
        RequestLogEntry e;
        e.peer = peer_;
        e.verb = verb_.empty() ? std::string("-") : verb_;
        e.what = what_.empty() ? std::string("-") : what_;
        e.status = status;
        e.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started_)
                           .count();
        e.outcome = std::move(outcome);
        LogRequest(e);
        setActive(false);
    }

    // After the last answer. On a TLS connection no close_notify is sent:
    // every answer carries its length, so the client needs none.
    void closeAfterAnswer()
    {
        phase_ = Phase::Closing;
        beast::error_code ec;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
        if (!linger_ || ec) {
            closeNow();
            return;
        }
        lowest().expires_after(kLingerTime);  // one deadline for the whole drain
        lingerBytes_ = 0;
        lingerRead();
    }

    // Reads the rest of a refused request away (raw bytes, also under TLS).
    void lingerRead()
    {
        buffer_.consume(buffer_.size());
        lowest().async_read_some(buffer_.prepare(64 * 1024), [self = self()](beast::error_code ec, std::size_t n) {
            self->lingerBytes_ += n;
            if (ec || self->lingerBytes_ > kLingerBytes) {
                self->closeNow();
                return;
            }
            self->lingerRead();
        });
    }

    void closeNow()
    {
        phase_ = Phase::Closing;
        setActive(false);
        releaseBody();
        beast::error_code ec;
        lowest().socket().close(ec);
    }

    std::shared_ptr<State> st_;
    Stream stream_;
    net::any_io_executor executor_;
    std::shared_ptr<void> slot_;  // this connection's place in the limits
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::empty_body>> continue_;
    std::unique_ptr<http::response<http::string_body>> res_;
    std::optional<http::response_serializer<http::string_body>> sr_;
    std::string peer_;
    std::string verb_, path_, query_, what_;
    RouteMatch route_;
    unsigned version_ = 11;
    bool keepAlive_ = true;
    bool linger_ = false;
    bool active_ = false;
    Phase phase_ = Phase::Idle;
    int status_ = 0;
    std::string outcome_;
    std::size_t lingerBytes_ = 0;
    std::size_t bodyLimit_ = 0;
    std::size_t reserved_ = 0;  // bytes of the shared body memory this request holds
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

// --------------------------------------------------------------------------
// A connection beyond the limits: the 503 answer is written at once (the
// request is not read), then the connection is closed after reading away a
// little of what the client sends, so that it sees the answer rather than a
// reset. On a TLS port, or when many are being refused already, the
// connection is closed at once.

class Refusal : public std::enable_shared_from_this<Refusal> {
public:
    Refusal(std::shared_ptr<State> st, tcp::socket &&socket) : st_(std::move(st)), stream_(std::move(socket)) {}
    ~Refusal() { st_->refusing.fetch_sub(1); }

    void run()
    {
        stream_.expires_after(kRefusalTime);
        net::async_write(stream_, net::buffer(Answer()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            beast::error_code ignored;
            if (ec) {
                self->stream_.socket().close(ignored);
                return;
            }
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->drain();
        });
    }

private:
    void drain()
    {
        stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->read_ += n;
            if (ec || self->read_ > 64 * 1024) {
                beast::error_code ignored;
                self->stream_.socket().close(ignored);
                return;
            }
            self->drain();
        });
    }

    static constexpr std::chrono::seconds kRefusalTime{2};
    static const std::string &Answer()
    {
        static const std::string answer = [] {
            const std::string body = "{\"error\":\"" + std::string(kBusyText) + "\"}";
            return "HTTP/1.1 503 Service Unavailable\r\nServer: tarsel-server\r\n"
                   "Content-Type: application/json; charset=utf-8\r\nRetry-After: 1\r\nConnection: close\r\n"
                   "Content-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body;
        }();
        return answer;
    }

    std::shared_ptr<State> st_;
    beast::tcp_stream stream_;
    std::array<char, 4096> scratch_{};
    std::size_t read_ = 0;
};

template <class Stream>
void StartSession(const std::shared_ptr<State> &st, Stream &&stream, std::shared_ptr<void> slot, std::string peer)
{
    auto session = std::make_shared<Session<Stream>>(st, std::move(stream), std::move(slot), std::move(peer));
    {
        std::lock_guard<std::mutex> lock(st->m);
        st->sessions.emplace(session.get(), session);
    }
    session->run();
}

void RefuseConnection(const std::shared_ptr<State> &st, tcp::socket &&socket, const std::string &peer,
                      ConnectionLimiter::Refusal why)
{
    const ConnectionLimits &limits = st->limiter->limits();
    RequestLogEntry e;
    e.peer = peer;
    e.verb = "-";
    e.what = "-";
    e.status = 503;
    e.outcome = why == ConnectionLimiter::Refusal::Total
                    ? "bağlantı reddedildi: toplam bağlantı sınırı (" + std::to_string(limits.maxConnections) + ")"
                    : "bağlantı reddedildi: adres başına bağlantı sınırı (" +
                          std::to_string(limits.maxConnectionsPerAddress) + ")";
    const bool answer = !st->options.tls && st->refusing.fetch_add(1) < kMaxRefusing;
    if (!st->options.tls && !answer)
        st->refusing.fetch_sub(1);
    if (!answer) {
        e.outcome += ", yanıtsız kapatıldı";
        LogRequest(e);
        beast::error_code ec;
        socket.close(ec);
        return;
    }
    LogRequest(e);
    std::make_shared<Refusal>(st, std::move(socket))->run();
}

void ReplySlot::deliver(Response r)
{
    if (used_.exchange(true))
        return;
    std::lock_guard<std::mutex> lock(st_->m);
    if (st_->stopped)
        return;
    auto it = st_->waiting.find(id_);
    if (it == st_->waiting.end())
        return;
    std::shared_ptr<SessionBase> s = std::move(it->second);
    st_->waiting.erase(it);
    st_->cv.notify_all();
    // Posted while holding the lock: stop() marks the state stopped under the
    // same lock before the io_context can go away.
    auto ex = s->executor();
    net::post(ex, [s = std::move(s), r = std::move(r)]() mutable { s->sendResponse(std::move(r)); });
}

// --------------------------------------------------------------------------
// HttpServer

HttpServer::HttpServer(HttpServerOptions options)
    : options_(std::move(options)), ioc_(std::make_unique<net::io_context>(std::max(1, options_.threads))),
      state_(std::make_shared<State>())
{
    if (options_.threads < 1)
        options_.threads = 1;
    if (!options_.limiter)
        options_.limiter = std::make_shared<ConnectionLimiter>();
    state_->options = options_;
    state_->limiter = options_.limiter;
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::setRpcHandler(RequestHandler handler) { state_->rpc = std::move(handler); }
void HttpServer::setHealthHandler(RequestHandler handler) { state_->health = std::move(handler); }
void HttpServer::setWebSocketHandler(WebSocketHandler handler) { state_->ws = std::move(handler); }
void HttpServer::setFallbackHandler(RequestHandler handler) { state_->fallback = std::move(handler); }

quint16 HttpServer::port() const { return boundPort_; }
std::string HttpServer::address() const { return options_.address; }
const HttpServerOptions &HttpServer::options() const { return options_; }
net::io_context &HttpServer::ioContext() { return *ioc_; }

std::size_t HttpServer::pendingRequests() const
{
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->waiting.size();
}

void HttpServer::start()
{
    if (started_)
        throw std::logic_error("HttpServer::start called twice");

    beast::error_code ec;
    const auto addr = net::ip::make_address(options_.address, ec);
    if (ec)
        throw std::runtime_error("Geçersiz dinleme adresi \"" + options_.address + "\": " + ec.message());
    const tcp::endpoint endpoint(addr, options_.port);

    acceptor_ = std::make_unique<tcp::acceptor>(net::make_strand(*ioc_));
    auto fail = [&](const char *what) {
        const std::string text = std::string(what) + " (" + options_.address + ":" +
                                 std::to_string(options_.port) + "): " + ec.message();
        acceptor_.reset();
        throw std::runtime_error(text);
    };
    acceptor_->open(endpoint.protocol(), ec);
    if (ec)
        fail("Soket açılamadı");
    acceptor_->set_option(net::socket_base::reuse_address(true), ec);
    if (ec)
        fail("Soket ayarlanamadı");
    acceptor_->bind(endpoint, ec);
    if (ec)
        fail("Adres dinlenemiyor");
    acceptor_->listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        fail("Dinleme başlatılamadı");
    boundPort_ = acceptor_->local_endpoint().port();
    acceptRetry_ = std::make_unique<net::steady_timer>(acceptor_->get_executor());

    started_ = true;
    work_ = std::make_unique<net::executor_work_guard<net::io_context::executor_type>>(ioc_->get_executor());
    doAccept();

    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->runningThreads = options_.threads;
    }
    threads_.reserve(static_cast<std::size_t>(options_.threads));
    for (int i = 0; i < options_.threads; ++i) {
        threads_.emplace_back([ioc = ioc_.get(), st = state_] {
            for (;;) {
                try {
                    ioc->run();
                    break;
                } catch (const std::exception &e) {
                    LogError(std::string("Ağ iş parçacığında yakalanmamış hata: ") + e.what());
                }
            }
            std::lock_guard<std::mutex> lock(st->m);
            --st->runningThreads;
            st->cv.notify_all();
        });
    }
}

void HttpServer::doAccept()
{
    acceptor_->async_accept(net::make_strand(*ioc_), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor_->is_open())
            return;
        if (ec) {
            // Usually out of file descriptors: wait a little instead of spinning.
            LogWarning("Bağlantı kabul edilemedi: " + ec.message());
            acceptRetry_->expires_after(std::chrono::milliseconds(100));
            acceptRetry_->async_wait([this](beast::error_code tec) {
                if (!tec && acceptor_->is_open())
                    doAccept();
            });
            return;
        }
        beast::error_code rec;
        const tcp::endpoint remote = socket.remote_endpoint(rec);
        const std::string peer = rec ? std::string("?") : FormatEndpoint(remote);
        ConnectionLimiter::Refusal why = ConnectionLimiter::Refusal::None;
        auto slot = state_->limiter->admit(rec ? peer : AddressKey(remote.address()), &why);
        if (!slot)
            RefuseConnection(state_, std::move(socket), peer, why);
        else if (options_.tls)
            StartSession(state_, TlsStream(std::move(socket), *options_.tls), std::move(slot), peer);
        else
            StartSession(state_, PlainStream(std::move(socket)), std::move(slot), peer);
        doAccept();
    });
}

void HttpServer::stop()
{
    if (!started_ || stopped_) {
        stopped_ = true;
        return;
    }
    stopped_ = true;
    const auto deadline = std::chrono::steady_clock::now() + options_.shutdownGrace;

    state_->draining.store(true);
    net::post(acceptor_->get_executor(), [this] {
        beast::error_code ec;
        acceptor_->close(ec);
        acceptRetry_->cancel();
    });

    std::vector<std::shared_ptr<SessionBase>> live;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        live.reserve(state_->sessions.size());
        for (auto &[ptr, weak] : state_->sessions)
            if (auto s = weak.lock())
                live.push_back(std::move(s));
    }
    for (auto &s : live) {
        auto ex = s->executor();
        net::post(ex, [s] { s->drain(); });
    }
    live.clear();

    // Requests already received are answered and written.
    {
        std::unique_lock<std::mutex> lock(state_->m);
        if (!state_->cv.wait_until(lock, deadline, [this] { return state_->active == 0; }))
            LogWarning("Kapanış: " + std::to_string(state_->active) +
                       " istek süre sınırında bitmedi, yanıtları gönderilmeyecek");
    }
    // Then the network threads run out of work (closing connections) and end.
    work_.reset();
    {
        std::unique_lock<std::mutex> lock(state_->m);
        state_->cv.wait_until(lock, deadline, [this] { return state_->runningThreads == 0; });
    }
    ioc_->stop();
    for (auto &t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();

    std::unordered_map<std::uint64_t, std::shared_ptr<SessionBase>> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->stopped = true;
        dropped.swap(state_->waiting);
    }
    dropped.clear();  // outside the lock: a session's destructor takes it
}

} // namespace tarsel::server
