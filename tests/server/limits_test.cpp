// The server's limits against a real tarsel-server: connection caps (in
// total and per address; Linux's loopback takes the whole 127/8, so each
// test connection picks its own 127.x address), the whole-request deadline,
// the body limit of the method calls, the memory of bodies still arriving,
// and the descriptor limit raised at start-up.

#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace tarsel::test;
using namespace std::chrono_literals;

namespace {

// Starts a real server process with the flags under test and checks that it refuses work beyond
// each configured limit, then serves again once the load is gone. Connections come from chosen
// 127.x addresses through the Held and Health helpers, and WaitForLog confirms that the refusal
// was written to the server's log. A refused connection must get status 503, with kBusy as the
// JSON "error" member, or 413 for an oversized body. Each test ends by stopping the server and
// expecting exit code 0. The descriptor test lowers this process's own soft limit before start, so
// the child inherits it.
constexpr const char *kBusy = "Sunucu meşgul, lütfen tekrar deneyin";

// Polls the log every 50 ms until it holds needle or the timeout has passed, and returns the last
// log read in both cases. Callers run find() on the result, so a missing line fails as an
// expectation that prints the log rather than hanging.
std::string WaitForLog(ServerProcess &srv, const std::string &needle, std::chrono::milliseconds timeout = 10s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string log = srv.log();
        if (log.find(needle) != std::string::npos || std::chrono::steady_clock::now() > end)
            return log;
        std::this_thread::sleep_for(50ms);
    }
}

// A connection from `from` that the server has taken (answered once).
std::unique_ptr<RawConnection> Held(quint16 port, const char *from)
{
    auto c = std::make_unique<RawConnection>(port, from);
    // EXPECT rather than ASSERT is used because ASSERT cannot return from a function that returns
    // a value. Failures are recorded and the connection is still handed back.
    EXPECT_TRUE(c->connected()) << from;
    EXPECT_TRUE(c->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The connection stays open after its 200 answer, so it keeps its place in the cap for as long
    // as the caller holds it.
    const auto r = c->readResponse(10s);
    EXPECT_TRUE(r && r->status == 200) << "a connection within the limits from " << from;
    return c;
}

std::optional<RawResponse> Health(quint16 port, const char *from)
{
    // One-shot request. It returns nullopt if connecting or sending fails, and the connection
    // closes when c leaves scope, which gives its place back.
    RawConnection c(port, from);
    if (!c.connected() || !c.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"))
        return std::nullopt;
    return c.readResponse(10s);
}

} // namespace

TEST(ConnectionLimits, BeyondTheCapA503ClosesTheConnectionWhileOthersAreServed)
{
    struct Case {
        const char *name;
        QStringList args;
        std::vector<const char *> held;  // connections that fill the cap
        const char *refused;             // the next one, refused
        const char *served;              // another address still served (nullptr: none)
        // logText is the fragment of the server log that names the limit which refused the
        // connection, with its configured value of 2.
        const char *logText;
    } cases[] = {
        {"per address", {"--max-connections-per-address", "2"}, {"127.0.0.1", "127.0.0.1"}, "127.0.0.1",
         "127.0.0.2", "adres başına bağlantı sınırı (2)"},
        {"in total", {"--max-connections", "2"}, {"127.0.0.1", "127.0.0.2"}, "127.0.0.3", nullptr,
         "toplam bağlantı sınırı (2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts its own server, so connections held in one case never count against the
        // next.
        ServerProcess srv;
        srv.start(c.args);
        std::vector<std::unique_ptr<RawConnection>> held;
        for (const char *from : c.held)
            held.push_back(Held(srv.port(), from));

        RawConnection refused(srv.port(), c.refused);
        ASSERT_TRUE(refused.connected());
        refused.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        const auto r = refused.readResponse(10s);
        ASSERT_TRUE(r) << srv.log();
        EXPECT_EQ(r->status, 503);
        EXPECT_EQ(JsonMember(r->body, "error").value_or(""), kBusy);
        // A missing Connection header compares as the empty string and fails the check.
        EXPECT_EQ(r->headers.count("connection") ? r->headers.at("connection") : "", "close");
        // The server must really close the socket after the 503, not only announce that it will.
        EXPECT_TRUE(refused.waitClosed(10s));
        EXPECT_NE(WaitForLog(srv, c.logText).find(c.logText), std::string::npos) << srv.log();

        if (c.served) {
            const auto other = Health(srv.port(), c.served);
            ASSERT_TRUE(other);
            EXPECT_EQ(other->status, 200);
        }
        // A place given back is taken again.
        held.front().reset();
        std::optional<RawResponse> again;
        for (int i = 0; i < 50 && !(again && again->status == 200); ++i) {
            std::this_thread::sleep_for(100ms);
            again = Health(srv.port(), c.refused);
        }
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200);
        EXPECT_EQ(srv.stop(), 0) << srv.log();
    }
}

// With a cap of one connection per address, an upgraded push connection must keep holding its
// place: a plain request from the same address gets 503 while the push connection is open.
TEST(ConnectionLimits, APushChannelConnectionKeepsItsPlace)
{
    ServerProcess srv;
    srv.start({"--demo", "--max-connections-per-address", "1"});
    std::string token;  // a push connection needs a session
    {
        // The client is destroyed at the end of this block, which closes the sign-in connection
        // before the upgrade attempts.
        HttpClient http;
        token = OpenSession(http, srv.url(""), "DEMO-BAYI", "BAYI");
    }
    ASSERT_FALSE(token.empty());
    // The sign-in's connection counts until the server has seen it close:
    // the upgrade is tried until its place is free.
    std::unique_ptr<RawConnection> ws;
    std::optional<RawResponse> upgraded;
    for (int i = 0; i < 50 && !(upgraded && upgraded->status == 101); ++i) {
        if (i) std::this_thread::sleep_for(100ms);
        // Assigning to ws destroys the previous attempt's connection, so only one attempt holds
        // the address at a time.
        ws = std::make_unique<RawConnection>(srv.port(), "127.0.0.1");
        // A fixed Sec-WebSocket-Key is enough for the handshake. The bearer token from the session
        // authorises the push channel.
        ASSERT_TRUE(ws->send("GET /datasnap/push HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                             "Sec-WebSocket-Version: 13\r\nAuthorization: Bearer " +
                             token + "\r\n\r\n"));
        upgraded = ws->readResponse(10s);
    }
    ASSERT_TRUE(upgraded);
    ASSERT_EQ(upgraded->status, 101);
    // The same address is now at its cap of 1 because ws is still open.
    const auto second = Health(srv.port(), "127.0.0.1");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 503);
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

// A client that sends its request a byte at a time never trips the idle
// time-out; the deadline of the whole request ends it.
TEST(RequestDeadline, ADribblingRequestIsClosedAtTheDeadline)
{
    // The header case leaves a header value unfinished. The body case declares 1000 bytes and
    // sends only "{", so the server is left waiting for the rest of the body.
    struct Case {
        const char *name;
        std::string start;  // sent at once; then one byte every 200 ms
    } cases[] = {
        {"header", "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: "},
        {"body", "POST /datasnap/TServerMethods1.BuyukGetir HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                 "Content-Length: 1000\r\n\r\n{"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess srv;
        // A byte arrives every 200 ms, far inside the read timeout of 30, so only the
        // whole-request deadline of 2 can end the request. The 1.5 s to 6 s window checked below
        // brackets that deadline.
        srv.start({"--request-timeout", "2", "--read-timeout", "30"});
        RawConnection slow(srv.port(), "127.0.0.1");
        ASSERT_TRUE(slow.send(c.start));
        const auto began = std::chrono::steady_clock::now();
        bool closed = false;
        // A failed send means the server has already closed. Otherwise waitClosed both checks for
        // the close and paces the bytes 200 ms apart. The loop gives up after 10 s.
        while (!closed && std::chrono::steady_clock::now() - began < 10s) {
            if (!slow.send("a"))
                closed = true;
            else
                closed = slow.waitClosed(200ms);
        }
        const auto after = std::chrono::steady_clock::now() - began;
        EXPECT_TRUE(closed) << "the connection was still open after 10 s";
        // Ending below 1.5 s would mean something other than the deadline closed the connection.
        // Ending above 6 s would mean the deadline did not fire near 2.
        EXPECT_GE(after, 1500ms);
        EXPECT_LE(after, 6s);
        const std::string line = "istek süresinde tamamlanmadı";
        EXPECT_NE(WaitForLog(srv, line).find(line), std::string::npos) << srv.log();
        // The server goes on.
        const auto ok = Health(srv.port(), "127.0.0.2");
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->status, 200);
        EXPECT_EQ(srv.stop(), 0) << srv.log();
    }
}

// 256 KiB is 262144 bytes. A 300 KiB (307200-byte) body is refused for a method call and for the
// sign-in, a body of exactly 262144 bytes passes, and the web form on the web port takes 300 KiB.
TEST(BodyLimits, MethodCallsAndTheSignInTakeAtMost256K)
{
    ServerProcess srv;
    srv.start();
    HttpClient http;
    struct Case {
        const char *name;
        std::string url;
        std::size_t size;
        bool refused;
    } cases[] = {
        {"call over", srv.url("/datasnap/TServerMethods1.BuyukGetir"), 300 * 1024, true},
        {"call at", srv.url("/datasnap/TServerMethods1.BuyukGetir"), 256 * 1024, false},
        {"sign-in over", srv.url("/datasnap/session"), 300 * 1024, true},
        {"web form", srv.webUrl("/formmailgonder.aspx"), 300 * 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The body is all spaces. Only whether the server answers 413 is checked, not what an
        // accepted call returns.
        const HttpResult r = http.post(c.url, std::string(c.size, ' '), {"Content-Type: application/json"});
        // curlCode 0 means the exchange completed, so a 413 is a real answer and not a dropped
        // connection.
        ASSERT_EQ(r.curlCode, 0) << r.curlError;
        if (c.refused) {
            EXPECT_EQ(r.status, 413);
            // The error text must name the limit in bytes.
            EXPECT_NE(JsonMember(r.body, "error").value_or("").find("262144"), std::string::npos) << r.body;
        } else {
            EXPECT_NE(r.status, 413);
        }
    }
    const HttpResult health = http.get(srv.url("/health"));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

TEST(BodyLimits, BodiesStillArrivingShareOneMemoryBudget)
{
    ServerProcess srv;
    // Two promised bodies of 700000 bytes add up to 1400000, which exceeds the budget of 1M, so
    // the second body cannot be taken while the first is still arriving.
    srv.start({"--pending-body-memory", "1M"});
    const std::string head =
        "POST /formmailgonder.aspx HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 700000\r\n\r\n";
    RawConnection first(srv.webPort(), "127.0.0.1");
    // The first request sends its header and a few body bytes, then stalls, so its body stays
    // pending and keeps its share of the budget.
    ASSERT_TRUE(first.send(head + "firmaadi="));
    std::this_thread::sleep_for(300ms);  // its header is read and its memory promised

    RawConnection second(srv.webPort(), "127.0.0.2");
    // The second request sends only its header. The refusal comes from its declared Content-Length
    // alone.
    ASSERT_TRUE(second.send(head));
    const auto refused = second.readResponse(10s);
    ASSERT_TRUE(refused) << srv.log();
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(JsonMember(refused->body, "error").value_or(""), kBusy);
    EXPECT_TRUE(second.waitClosed(10s));
    EXPECT_NE(WaitForLog(srv, "bekleyen istek gövdeleri").find("bekleyen istek gövdeleri"), std::string::npos);

    // The first body is given back when its connection goes.
    first.close();
    std::optional<RawResponse> answered;
    // The budget is freed only once the server sees the first connection close, so a full third
    // request is retried until it is answered with anything but 503.
    for (int i = 0; i < 50 && !(answered && answered->status != 503); ++i) {
        std::this_thread::sleep_for(100ms);
        RawConnection third(srv.webPort(), "127.0.0.3");
        third.send(head + std::string(700000, 'a'));
        answered = third.readResponse(10s);
    }
    ASSERT_TRUE(answered);
    EXPECT_NE(answered->status, 503);
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

TEST(DescriptorLimit, TheSoftLimitIsRaisedToTheHardLimitAtStart)
{
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    // The soft limit can be raised no higher than the hard limit, so a hard limit at or below 512
    // leaves nothing to observe.
    if (mine.rlim_max <= 512)
        GTEST_SKIP() << "the hard limit is too low to see a change";
    // The server inherits a low soft limit from this process.
    rlimit low = mine;
    low.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    ServerProcess srv;
    srv.start();
    // The limit is restored right after start, so only the child process keeps the lowered value.
    setrlimit(RLIMIT_NOFILE, &mine);

    std::ifstream limits("/proc/" + std::to_string(srv.pid()) + "/limits");
    std::string line, soft, hard;
    while (std::getline(limits, line))
        if (line.rfind("Max open files", 0) == 0) {
            std::istringstream in(line.substr(14));
            in >> soft >> hard;
        }
    // Both values are compared as text, so two equal "unlimited" entries also pass.
    EXPECT_EQ(soft, hard);
    EXPECT_NE(soft, "512");
    // The start-up log line must report the old soft limit of 512 it raised from.
    EXPECT_NE(srv.log().find("Dosya tanıtıcı sınırı yükseltildi: yumuşak 512 -> "), std::string::npos) << srv.log();
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}
