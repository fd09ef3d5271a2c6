// Slow connections against a real tarsel-server: many connections from one
// address (127.0.0.1) that send their request a byte at a time, while a
// normal call from another address (127.0.0.2; Linux's loopback takes the
// whole 127/8) must still be answered. Prints the descriptor limits, what
// became of the slow connections and the time of each normal call.
//
// usage: bench-slowloris [--connections N] [--seconds S] [-- server options...]
//        (defaults: 1100 connections, 20 s; e.g. "-- --request-timeout 10")
// Needs no root: the soft descriptor limit is raised to the hard one.

#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace tarsel::test;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Slow {
    int fd = -1;
    bool refused = false;  // a 503 arrived
    bool closed = false;   // the server ended it
    double closedAfter = 0;
};

int Connect(quint16 port, const char *from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

std::string ServerFileLimits(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Max open files", 0) == 0) {
            line = line.substr(14);
            line.erase(0, line.find_first_not_of(' '));
            return line;
        }
    return "?";
}

// One remote call from `from`: its status and time in milliseconds.
std::pair<int, double> Call(quint16 port, const char *from)
{
    const auto t0 = Clock::now();
    RawConnection c(port, from);
    const std::string body = R"({"params":["1"]})";
    if (!c.connected() ||
        !c.send("POST /datasnap/TServerMethods1.BuyukGetir HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body))
        return {0, 0};
    const auto r = c.readResponse(30s);
    return {r ? r->status : 0, std::chrono::duration<double, std::milli>(Clock::now() - t0).count()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int connections = 1100;
    int seconds = 20;
    QStringList serverArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--connections" && i + 1 < argc)
            connections = std::atoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (a == "--")
            for (++i; i < argc; ++i)
                serverArgs << QString::fromLocal8Bit(argv[i]);
        else {
            std::fprintf(stderr, "usage: bench-slowloris [--connections N] [--seconds S] [-- server options...]\n");
            return 2;
        }
    }

    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    const rlim_t softBefore = rl.rlim_cur;
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    getrlimit(RLIMIT_NOFILE, &rl);
    std::printf("descriptors of this program: soft %llu -> %llu, hard %llu\n", (unsigned long long)softBefore,
                (unsigned long long)rl.rlim_cur, (unsigned long long)rl.rlim_max);
    if (rl.rlim_cur < rlim_t(connections) + 64) {
        connections = int(rl.rlim_cur) - 64;
        std::printf("  fewer slow connections than asked: %d\n", connections);
    }

    ServerProcess server;
    server.start(serverArgs);
    std::printf("server descriptors (soft hard unit): %s\n", ServerFileLimits(server.pid()).c_str());
    for (const std::string &needle : {std::string("Bağlantı sınırları"), std::string("Dosya tanıtıcı")}) {
        const std::string log = server.log();
        const auto at = log.find(needle);
        if (at != std::string::npos)
            std::printf("server log: %s\n", log.substr(at, log.find('\n', at) - at).c_str());
    }

    const auto [warmStatus, warmMs] = Call(server.port(), "127.0.0.2");
    std::printf("normal call before, from 127.0.0.2: HTTP %d in %.1f ms\n", warmStatus, warmMs);

    const auto t0 = Clock::now();
    std::vector<Slow> slow(std::size_t(std::max(0, connections)));
    int opened = 0;
    for (Slow &s : slow) {
        s.fd = Connect(server.port(), "127.0.0.1");
        if (s.fd < 0)
            continue;
        ++opened;
        const char start[] = "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        if (::send(s.fd, start, sizeof start - 1, MSG_NOSIGNAL) < 0) {
            s.closed = true;
        }
    }
    std::printf("slow connections from 127.0.0.1: %d opened in %.0f ms\n", opened,
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

    std::vector<double> callMs;
    int callsFailed = 0;
    auto nextByte = Clock::now();
    auto nextCall = Clock::now() + 1s;
    const auto end = t0 + std::chrono::seconds(seconds);
    char buf[4096];
    while (Clock::now() < end) {
        const bool sendNow = Clock::now() >= nextByte;
        if (sendNow)
            nextByte += 1s;
        for (Slow &s : slow) {
            if (s.fd < 0 || s.closed)
                continue;
            for (;;) {
                const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    if (std::string_view(buf, std::size_t(n)).find(" 503 ") != std::string_view::npos)
                        s.refused = true;
                    continue;
                }
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    s.closed = true;
                    s.closedAfter = std::chrono::duration<double>(Clock::now() - t0).count();
                }
                break;
            }
            if (sendNow && !s.closed && ::send(s.fd, "a", 1, MSG_NOSIGNAL) < 0) {
                s.closed = true;
                s.closedAfter = std::chrono::duration<double>(Clock::now() - t0).count();
            }
        }
        if (Clock::now() >= nextCall) {
            nextCall += 2s;
            const auto [status, ms] = Call(server.port(), "127.0.0.2");
            const double at = std::chrono::duration<double>(Clock::now() - t0).count();
            std::printf("  t=%5.1f s  normal call from 127.0.0.2: HTTP %d in %.1f ms\n", at, status, ms);
            if (status == 0 || status == 503)
                ++callsFailed;
            else
                callMs.push_back(ms);
        }
        std::this_thread::sleep_for(50ms);
    }

    int refused = 0, closed = 0, open = 0;
    double lastClose = 0;
    for (const Slow &s : slow) {
        if (s.fd < 0)
            continue;
        if (s.refused)
            ++refused;
        if (s.closed) {
            ++closed;
            lastClose = std::max(lastClose, s.closedAfter);
        } else {
            ++open;
        }
    }
    const auto [sameStatus, sameMs] = Call(server.port(), "127.0.0.1");
    std::printf("slow connections after %d s: %d answered 503, %d closed by the server (last at %.1f s), %d still open\n",
                seconds, refused, closed, lastClose, open);
    std::printf("a normal call from 127.0.0.1 (the slow address) now: HTTP %d in %.1f ms\n", sameStatus, sameMs);
    std::sort(callMs.begin(), callMs.end());
    if (!callMs.empty())
        std::printf("normal calls from 127.0.0.2 during the run: %zu answered, median %.1f ms, max %.1f ms; %d failed\n",
                    callMs.size(), callMs[callMs.size() / 2], callMs.back(), callsFailed);
    else
        std::printf("normal calls from 127.0.0.2 during the run: none answered, %d failed\n", callsFailed);
    for (Slow &s : slow)
        if (s.fd >= 0)
            ::close(s.fd);
    server.stop();
    return callsFailed == 0 && !callMs.empty() ? 0 : 1;
}
