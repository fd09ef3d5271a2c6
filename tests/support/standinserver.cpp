/*
 * A small HTTP/1.1 server on loopback that tests put in place of the real server. start() opens
 * the listening socket and an acceptor thread; each accepted connection gets a worker thread
 * running serve(), which reads keep-alive requests one after another. It answers the handshake,
 * POSTs to TServerMethods1 methods through handlers registered with on(), and other GETs through
 * onGet(). Calls, GET counts and answer times are recorded under m_ for the test to inspect, and
 * the static *Answer helpers build the bodies that handlers return. stop() closes the listening
 * socket and the client sockets and joins every thread.
 */
#include "tests/support/standinserver.h"

#include "tests/support/loopback.h"
#include "wire/json.h"
#include "wire/tablecodec.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tarsel::test {

namespace {

// JsonOut keeps its writer as an untyped pointer; this cast restores it and is valid only for the
// JsonWriter that Answer hands to JsonOut.
wire::JsonWriter &W(void *w) { return *static_cast<wire::JsonWriter *>(w); }

bool SendAll(int fd, const std::string &data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may write only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed peer into a failed send rather than a SIGPIPE that would end
        // the test binary.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += std::size_t(n);
    }
    return true;
}

// A status missing from the list still gets the phrase "Status", so the status line stays well
// formed.
const char *Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

}  // namespace

void JsonOut::table(const DataTable &t) { wire::WriteTable(W(w_), t); }
void JsonOut::integer(qint64 v) { W(w_).int64(v); }
void JsonOut::boolean(bool v) { W(w_).boolean(v); }
void JsonOut::text(const QString &v) { W(w_).string(v); }
void JsonOut::null() { W(w_).null(); }

StandInServer::StandInServer() = default;

StandInServer::~StandInServer() { stop(); }

// A later registration for the same method replaces the earlier one. The handler is copied out
// under m_ on each request, so a replacement during a test affects the next call.
void StandInServer::on(const QString &method, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_);
    handlers_[method] = std::move(handler);
}

void StandInServer::onGet(const std::string &path, std::function<Response()> handler)
{
    std::lock_guard<std::mutex> lock(m_);
    getHandlers_[path] = std::move(handler);
}

// Counts only the requests of the general GET branch, so handshake requests are not included; a
// path never requested gives 0.
int StandInServer::getCount(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(m_);
    auto it = getCounts_.find(path);
    return it == getCounts_.end() ? 0 : it->second;
}

void StandInServer::start()
{
    listenFd_ = ListenOnLoopback(64, &port_, "stand-in server");
    // The acceptor starts only after the listening socket exists.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void StandInServer::stop()
{
    // exchange lets the body run once, so the destructor's call after an explicit stop() returns
    // at once.
    if (stopping_.exchange(true)) return;
    // Shutting the listening socket down makes a blocked accept() fail; acceptLoop then sees
    // stopping_ and returns.
    if (listenFd_ >= 0) {
        ::shutdown(listenFd_, SHUT_RDWR);
        ::close(listenFd_);
    }
    if (acceptor_.joinable()) acceptor_.join();
    // workers_ is swapped out under m_ so the threads are joined without holding the lock, which
    // each worker's Closer needs as it ends.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_);
        // Shutting the client sockets down wakes workers blocked in recv; each worker closes its
        // own descriptor.
        for (int fd : clientFds_) ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (std::thread &t : workers)
        if (t.joinable()) t.join();
}

void StandInServer::acceptLoop()
{
    // A failed accept is retried unless the server is stopping.
    while (!stopping_) {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) {
            if (stopping_) return;
            continue;
        }
        // TCP_NODELAY sends each small answer at once rather than holding it back to merge with
        // later writes.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(m_);
        clientFds_.push_back(fd);
        // stop() joins this thread before it takes workers_, so every worker started here gets
        // joined.
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void StandInServer::serve(int fd)
{
    // Closer removes fd from clientFds_ and closes it on every way out of serve(), so stop() never
    // shuts down a descriptor number that has been closed and reused.
    struct Closer {
        StandInServer *self;
        int fd;
        ~Closer()
        {
            std::lock_guard<std::mutex> lock(self->m_);
            std::erase(self->clientFds_, fd);
            ::close(fd);
        }
    } closer{this, fd};
    std::string buffer;
    char chunk[65536];
    for (;;) {
        std::size_t headerEnd;
        // Bytes after the blank line stay in buffer; they are the start of the body or of the next
        // request on the same connection.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            buffer.append(chunk, std::size_t(n));
        }
        const std::string head = buffer.substr(0, headerEnd);
        buffer.erase(0, headerEnd + 4);
        // The request line is split at its first two spaces: "POST /x HTTP/1.1" gives verb POST
        // and path /x.
        const std::size_t sp1 = head.find(' ');
        const std::size_t sp2 = head.find(' ', sp1 + 1);
        const std::string verb = head.substr(0, sp1);
        const std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        std::size_t contentLength = 0;
        {
            // Header names are matched regardless of case by lowering a copy; the first
            // content-length found is used, and a request without one has an empty body.
            std::string lower = head;
            for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            const std::size_t at = lower.find("content-length:");
            if (at != std::string::npos) contentLength = std::stoul(lower.substr(at + 15));
        }
        while (buffer.size() < contentLength) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            buffer.append(chunk, std::size_t(n));
        }
        const std::string body = buffer.substr(0, contentLength);
        buffer.erase(0, contentLength);

        Response r;
        QString method;
        // Three kinds of request are told apart: the handshake, a method call named after the
        // TServerMethods1 prefix, and any other GET; everything else gets 404.
        if (verb == "GET" && path == "/datasnap/handshake") {
            r.body = R"({"server":"stand-in","protocol":1})";
        } else if (verb == "POST" && path.rfind("/datasnap/TServerMethods1.", 0) == 0) {
            // Example: POST /datasnap/TServerMethods1.Foo gives method Foo. params is the "params"
            // array of the JSON body, empty when the body holds no such array.
            method = QString::fromStdString(path.substr(std::strlen("/datasnap/TServerMethods1.")));
            const QJsonArray params =
                QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value(QStringLiteral("params")).toArray();
            Handler h;
            {
                std::lock_guard<std::mutex> lock(m_);
                // The call is recorded before it is answered and even when no handler exists, so
                // tests also see calls that got 501.
                calls_.push_back({method, params});
                auto it = handlers_.find(method);
                // The handler is copied out and run without the lock, so it may itself call on(),
                // calls() and the other members that lock m_.
                if (it != handlers_.end()) h = it->second;
            }
            if (h) {
                try {
                    r = h(params);
                } catch (const std::exception &e) {
                    // A handler that throws gets a 500 whose JSON error object holds the
                    // exception's text.
                    r.status = 500;
                    r.body = std::string(R"({"error":")") + e.what() + "\"}";
                }
            } else {
                r.status = 501;
                r.body = R"({"error":"not offered"})";
            }
        } else if (verb == "GET") {
            std::function<Response()> h;
            {
                std::lock_guard<std::mutex> lock(m_);
                // Counted before the handler lookup, so paths with no handler are counted too.
                ++getCounts_[path];
                auto it = getHandlers_.find(path);
                if (it != getHandlers_.end()) h = it->second;
            }
            if (h) {
                r = h();
            } else {
                r.status = 404;
                r.contentType = "text/plain";
                r.body = "not found";
            }
        } else {
            r.status = 404;
            r.body = R"({"error":"not found"})";
        }
        // Every response carries Content-Length and keep-alive, so the client can send its next
        // request on the same connection, and the loop reads it.
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
        out += "Content-Type: " + r.contentType + "\r\n";
        out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        for (const auto &[k, v] : r.headers) out += k + ": " + v + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += r.body;
        if (!SendAll(fd, out)) return;
        // Stamped only for method calls, and only after the whole answer has been sent;
        // lastAnswerWritten gives tests that moment.
        if (!method.isEmpty()) {
            std::lock_guard<std::mutex> lock(m_);
            answered_[method] = std::chrono::steady_clock::now();
        }
    }
}

std::vector<StandInServer::Call> StandInServer::calls() const
{
    std::lock_guard<std::mutex> lock(m_);
    return calls_;
}

std::vector<StandInServer::Call> StandInServer::callsOf(const QString &method) const
{
    // Filters a copy taken through calls(), so m_ is not held while filtering.
    std::vector<Call> out;
    for (const Call &c : calls())
        if (c.method == method) out.push_back(c);
    return out;
}

void StandInServer::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_);
    calls_.clear();
}

std::chrono::steady_clock::time_point StandInServer::lastAnswerWritten(const QString &method) const
{
    std::lock_guard<std::mutex> lock(m_);
    auto it = answered_.find(method);
    // A method never answered gives a default time_point, the clock's epoch.
    return it == answered_.end() ? std::chrono::steady_clock::time_point() : it->second;
}

// The result array holds paramCount nulls followed by what result writes. Example: IntAnswer(2, 7)
// gives a result array of null, null, 7.
StandInServer::Response StandInServer::Answer(int paramCount, const std::function<void(JsonOut &)> &result)
{
    wire::JsonWriter w;
    w.beginObject();
    w.key("result");
    w.beginArray();
    for (int i = 0; i < paramCount; ++i) w.null();
    JsonOut out(&w);
    result(out);
    w.endArray();
    w.endObject();
    Response r;
    r.body = w.take();
    return r;
}

StandInServer::Response StandInServer::TableAnswer(int paramCount, const DataTable &table)
{
    return Answer(paramCount, [&](JsonOut &o) { o.table(table); });
}

StandInServer::Response StandInServer::IntAnswer(int paramCount, qint64 value)
{
    return Answer(paramCount, [&](JsonOut &o) { o.integer(value); });
}

StandInServer::Response StandInServer::BoolAnswer(int paramCount, bool value)
{
    return Answer(paramCount, [&](JsonOut &o) { o.boolean(value); });
}

StandInServer::Response StandInServer::TextAnswer(int paramCount, const QString &value)
{
    return Answer(paramCount, [&](JsonOut &o) { o.text(value); });
}

StandInServer::Response StandInServer::NullAnswer(int paramCount)
{
    return Answer(paramCount, [&](JsonOut &o) { o.null(); });
}

// The body is the raw bytes; the X-Tarsel-Result header holds a JSON array of the given position
// texts followed by a stream object with the byte count. Example: positions {"null"} and 5 bytes
// give [null,{"stream":5}].
StandInServer::Response StandInServer::StreamAnswer(const std::vector<std::string> &positions, const QByteArray &bytes)
{
    std::string header = "[";
    for (const std::string &p : positions) header += p + ",";
    header += "{\"stream\":" + std::to_string(bytes.size()) + "}]";
    Response r;
    r.contentType = "application/octet-stream";
    r.body.assign(bytes.constData(), std::size_t(bytes.size()));
    r.headers.emplace_back("X-Tarsel-Result", header);
    return r;
}

}  // namespace tarsel::test
