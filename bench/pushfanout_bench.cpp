// One notification to many push clients of one tarsel-server: N WebSocket
// clients (default 2000) sign in as the demo dealer, register on the push
// channel and answer every notification with true; the benchmark sends one
// notification through POST /admin/notify and prints the time until the
// last client has its message and until the server has every answer, and
// that the server still answers a call meanwhile. Then it shows the burst
// the clients' push refreshes make: each client starts its refresh when the
// notification arrives, or (as the program does) at a random moment within
// the spread window the server sent; the peak of refreshes starting in any
// one second is printed for both, with the calls that makes (a refresh is
// about 8 calls).
//
// usage: bench-pushfanout [clients]

#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace tarsel::test;

namespace {

struct Counters {
    std::atomic<int> registered{0};
    std::atomic<int> notified{0};
    std::atomic<int> failed{0};
    std::atomic<std::int64_t> lastNotifiedUs{0};  // since the notification was sent
    std::atomic<int> spreadMs{-1};                 // the window the server sent
    Clock::time_point sentAt;
    std::mutex m;
    std::vector<std::int64_t> arrivalsUs;  // since sentAt
};

constexpr int kCallsPerRefresh = 8;

// The most refreshes that start within any one second, when refresh i
// starts at startsUs[i] (microseconds).
int PeakPerSecond(std::vector<std::int64_t> startsUs)
{
    std::sort(startsUs.begin(), startsUs.end());
    int peak = 0;
    std::size_t from = 0;
    for (std::size_t to = 0; to < startsUs.size(); ++to) {
        while (startsUs[to] - startsUs[from] >= 1000000) ++from;
        peak = std::max(peak, int(to - from + 1));
    }
    return peak;
}

// One push client: connect, upgrade with the session, register, then answer
// every notification with true.
class Client : public std::enable_shared_from_this<Client> {
public:
    Client(net::io_context &ioc, Counters &c, std::string token, int index)
        : ws_(ioc), counters_(c), token_(std::move(token)), index_(index)
    {
    }

    void start(const tcp::endpoint &server)
    {
        beast::get_lowest_layer(ws_).async_connect(server, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->fail();
            self->ws_.set_option(beast::websocket::stream_base::decorator([t = self->token_](auto &req) {
                req.set(beast::http::field::authorization, "Bearer " + t);
            }));
            self->ws_.async_handshake("127.0.0.1", "/datasnap/push", [self](beast::error_code hec) {
                if (hec) return self->fail();
                const QJsonObject reg{{"type", "register"},
                                      {"channel", "KelvasOto"},
                                      {"managerId", "KelvasOtoId"},
                                      {"clientId", QStringLiteral("bench-%1").arg(self->index_)},
                                      {"callback", "KelvasOto"}};
                self->send(QJsonDocument(reg).toJson(QJsonDocument::Compact).toStdString());
                self->read();
            });
        });
    }

private:
    void fail() { ++counters_.failed; }

    void send(std::string text)
    {
        auto message = std::make_shared<std::string>(std::move(text));
        ws_.text(true);
        ws_.async_write(net::buffer(*message), [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
            if (ec) self->fail();
        });
    }

    void read()
    {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;  // closed at the end
            const QJsonObject msg =
                QJsonDocument::fromJson(QByteArray::fromStdString(beast::buffers_to_string(self->buffer_.data())))
                    .object();
            self->buffer_.consume(self->buffer_.size());
            const QString type = msg.value("type").toString();
            if (type == "registered") {
                ++self->counters_.registered;
            } else if (type == "notify") {
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() -
                                                                                      self->counters_.sentAt)
                                    .count();
                std::int64_t seen = self->counters_.lastNotifiedUs.load();
                while (us > seen && !self->counters_.lastNotifiedUs.compare_exchange_weak(seen, us)) {
                }
                self->counters_.spreadMs = msg.value("spreadMs").toInt();
                {
                    std::lock_guard<std::mutex> lock(self->counters_.m);
                    self->counters_.arrivalsUs.push_back(us);
                }
                ++self->counters_.notified;
                const QJsonObject reply{{"type", "reply"}, {"id", msg.value("id")}, {"result", true}};
                self->send(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString());
            }
            self->read();
        });
    }

    beast::websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    Counters &counters_;
    std::string token_;
    int index_;
};

void RaiseDescriptorLimit()
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    RaiseDescriptorLimit();
    ServerProcess server;
    server.start({"--demo", "--max-connections-per-address", std::to_string(clients + 100).c_str(), "--push-timeout",
                  "30"});
    HttpClient http;
    const std::string token = OpenSession(http, server.url(""), "DEMO-BAYI", "BAYI");
    if (token.empty()) {
        std::fprintf(stderr, "bench-pushfanout: the sign-in was refused\n");
        return 1;
    }

    net::io_context ioc;
    Counters counters;
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), server.port());
    std::vector<std::shared_ptr<Client>> all;
    const auto connectStart = Clock::now();
    for (int i = 0; i < clients; ++i) {
        all.push_back(std::make_shared<Client>(ioc, counters, token, i));
        all.back()->start(endpoint);
    }
    std::thread io([&] {
        auto guard = net::make_work_guard(ioc);
        ioc.run();
    });
    while (counters.registered + counters.failed < clients && Clock::now() - connectStart < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double connectS = std::chrono::duration<double>(Clock::now() - connectStart).count();
    std::printf("bench-pushfanout: %d push clients of one tarsel-server (SQLite, loopback, 2 network threads)\n",
                clients);
    std::printf("  connected and registered: %d in %.2f s (%d failed)\n", counters.registered.load(), connectS,
                counters.failed.load());

    // A call while they are connected.
    const auto callStart = Clock::now();
    const HttpResult handshake = http.get(server.url("/datasnap/handshake"));
    std::printf("  a handshake meanwhile: %d in %.1f ms\n", int(handshake.status),
                std::chrono::duration<double, std::milli>(Clock::now() - callStart).count());

    counters.sentAt = Clock::now();
    const HttpResult notify =
        http.post(server.url("/admin/notify"), R"({"value":"yenile"})", {"Content-Type: application/json"});
    const double allRepliedMs = std::chrono::duration<double, std::milli>(Clock::now() - counters.sentAt).count();
    std::printf("  notify -> last client has it: %.1f ms (%d of %d clients)\n", counters.lastNotifiedUs / 1000.0,
                counters.notified.load(), counters.registered.load());
    std::printf("  notify -> server has every answer: %.1f ms: %s\n", allRepliedMs, notify.body.c_str());

    // The burst of refreshes, without and with the spread window.
    const int spread = counters.spreadMs;
    std::vector<std::int64_t> instant, spreadOut;
    {
        std::lock_guard<std::mutex> lock(counters.m);
        instant = counters.arrivalsUs;
    }
    std::mt19937 random(20261213);
    for (std::int64_t at : instant)
        spreadOut.push_back(at + std::int64_t(std::uniform_int_distribution<int>(0, std::max(0, spread))(random)) * 1000);
    const int peakInstant = PeakPerSecond(instant), peakSpread = PeakPerSecond(spreadOut);
    std::printf("  spread window sent: %d ms\n", spread);
    std::printf("  refreshes starting in the busiest second: at once %d (about %d calls/s); spread %d (about %d calls/s), "
                "%.1fx lower\n",
                peakInstant, peakInstant * kCallsPerRefresh, peakSpread, peakSpread * kCallsPerRefresh,
                peakSpread ? double(peakInstant) / peakSpread : 0.0);

    ioc.stop();
    io.join();
    all.clear();
    server.stop();
    return counters.notified == counters.registered && notify.status == 200 ? 0 : 1;
}
