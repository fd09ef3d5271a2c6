/*
 * Serves a scripted HTTP answer on a loopback port from one background thread, one connection at a
 * time: serve() reads to the end of the headers, parses them into an HttpdRequest, records it
 * under m_, asks the handler for an HttpdAnswer, waits its delay, writes it with Connection: close
 * and shuts the socket. Request bodies are never read.
 */
#include "tests/support/testhttpd.h"

#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tarsel::test {

QByteArray HttpdRequest::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// The listening socket and port exist before the thread starts, so url() is usable as soon as
// construction returns.
TestHttpd::TestHttpd(Handler handler) : handler_(std::move(handler))
{
    listenFd_ = ListenOnLoopback(16, &port_, "test httpd");
    thread_ = std::thread([this] { serve(); });
}

TestHttpd::~TestHttpd()
{
    // serve() checks stop_ between connections and during the delay wait; joining before the close
    // keeps the thread off a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

QString TestHttpd::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

std::vector<HttpdRequest> TestHttpd::requests() const
{
    std::lock_guard lock(m_);
    return requests_;
}

void TestHttpd::serve()
{
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        QByteArray in;
        char buf[4096];
        // Each wait for more header bytes lasts at most two seconds; on time-out or end of stream
        // the request is parsed from whatever arrived.
        while (!in.contains("\r\n\r\n")) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 2000) <= 0) break;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            in.append(buf, n);
        }
        HttpdRequest req;
        // Splitting on '\n' and trimming removes the '\r'; 'GET /a?b=1 HTTP/1.1' gives method
        // 'GET' and path '/a?b=1'.
        const QList<QByteArray> lines = in.left(in.indexOf("\r\n\r\n")).split('\n');
        if (!lines.isEmpty()) {
            const QList<QByteArray> first = lines[0].trimmed().split(' ');
            if (first.size() >= 2) {
                req.method = first[0];
                req.path = first[1];
            }
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray l = lines[i].trimmed();
                const int colon = l.indexOf(':');
                if (colon > 0) req.headers.push_back({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
            }
        }
        {
            // Recorded before the handler runs, so delayed answers and hang-ups show in requests()
            // at once.
            std::lock_guard lock(m_);
            requests_.push_back(req);
        }
        const HttpdAnswer a = handler_(req);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(a.delayMs);
        while (!stop_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // With hangUp nothing is written and the connection is just shut, so the client sees it
        // closed without an answer.
        if (!a.hangUp) {
            QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.contentType +
                             "\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n";
            for (const auto &[n, v] : a.headers) out += n + ": " + v + "\r\n";
            out += "\r\n" + a.body;
            qsizetype sent = 0;
            while (sent < out.size()) {
                const ssize_t n = ::write(fd, out.constData() + sent, size_t(out.size() - sent));
                if (n <= 0) break;
                sent += n;
            }
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

}  // namespace tarsel::test
