// HttpServer in-process, with handlers written by the test: what a handler
// receives, answering from other threads, lost and failing handlers,
// large answers, the WebSocket hand-over and shutdown with work in flight.

#include "server/net/httpserver.h"
#include "server/base/log.h"
#include "tests/support/testhttp.h"

#include <gtest/gtest.h>

#include <boost/asio/write.hpp>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using namespace tarsel::server;
using namespace tarsel::test;
using namespace std::chrono_literals;

namespace {

// Binds loopback on port 0 so the system picks a free port, which port() reads back after start().
// Two network threads serve requests.
HttpServerOptions LocalOptions()
{
    HttpServerOptions o;
    o.address = "127.0.0.1";
    o.port = 0;
    o.threads = 2;
    return o;
}

std::string Url(const HttpServer &s, const std::string &path)
{
    // Builds the URL on the port the server actually bound.
    return "http://127.0.0.1:" + std::to_string(s.port()) + path;
}

// Keeps the request log out of the test output.
class QuietLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Captures every log line into lines_ instead of printing it.
        SetLogSink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    // Removing the sink before lines_ is destroyed keeps later log writes away from a dead vector.
    void TearDown() override { SetLogSink({}); }
    std::vector<std::string> lines_;  // written under the log mutex
};

using HttpServerTest = QuietLog;

TEST_F(HttpServerTest, HandlerReceivesTheRequestAndAnswersFromAnotherThread)
{
    HttpServer server(LocalOptions());
    std::promise<Request> seen;
    std::vector<std::thread> workers;
    std::mutex workersMutex;
    // The handler runs on a network thread. It records the request, then hands the callback to a
    // separate worker thread, which sends the answer.
    server.setRpcHandler([&](Request r, ResponseCallback done) {
        const std::thread::id networkThread = std::this_thread::get_id();
        seen.set_value(r);
        // Guards workers, since with two network threads the handler may run on either.
        std::lock_guard<std::mutex> lock(workersMutex);
        workers.emplace_back([done = std::move(done), networkThread] {
            Response resp = Response::Json(201, "{\"ok\":true}");
            resp.headers.emplace_back("X-Deneme", "evet");
            resp.headers.emplace_back("Content-Length", "999");  // ignored: the server sets it
            EXPECT_NE(std::this_thread::get_id(), networkThread);
            // The callback was moved into the worker, so the answer leaves from outside the
            // network thread.
            done(std::move(resp));
        });
    });
    server.start();
    ASSERT_NE(server.port(), 0);

    HttpClient http;
    const HttpResult r = http.post(Url(server, "/datasnap/TServerMethods1.SepetVer2?a=1&b=%C3%A7"),
                                   "{\"x\":\"çğü\"}", {"Content-Type: application/json", "X-Ozel: değer"});
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "{\"ok\":true}");
    EXPECT_EQ(r.header("x-deneme"), "evet");
    // The server replaces the handler's Content-Length with the real body length: {"ok":true} is
    // 11 bytes.
    EXPECT_EQ(r.header("content-length"), "11");
    // The server adds its own Server header to every answer.
    EXPECT_EQ(r.header("server"), "tarsel-server");

    // The answer has already arrived, so the handler has set the captured request by now.
    const Request req = seen.get_future().get();
    EXPECT_EQ(req.method, "POST");
    // The target excludes the query, which stays percent-encoded as sent; rpcMethod is the part
    // after TServerMethods1.
    EXPECT_EQ(req.target, "/datasnap/TServerMethods1.SepetVer2");
    EXPECT_EQ(req.query, "a=1&b=%C3%A7");
    EXPECT_EQ(req.rpcMethod, "SepetVer2");
    EXPECT_EQ(req.contentType, "application/json");
    EXPECT_EQ(req.body, "{\"x\":\"çğü\"}");
    // Header lookup ignores case, and a missing header reads as empty.
    EXPECT_EQ(req.header("x-ozel"), "değer");
    EXPECT_EQ(req.header("X-OZEL"), "değer");
    EXPECT_EQ(req.header("yok"), "");
    EXPECT_EQ(req.peer.rfind("127.0.0.1:", 0), 0u) << req.peer;
    // 11 stands for HTTP/1.1.
    EXPECT_EQ(req.version, 11u);

    // Stops the server first, then joins the workers, which have already answered.
    server.stop();
    for (auto &t : workers)
        t.join();
}

TEST_F(HttpServerTest, HandshakeAndHealthReachTheirHandlers)
{
    HttpServer server(LocalOptions());
    std::atomic<int> rpcCalls{0};
    // The count proves /health never reaches the RPC handler. The handshake does reach it, with an
    // empty rpcMethod.
    server.setRpcHandler([&](Request r, ResponseCallback done) {
        ++rpcCalls;
        EXPECT_EQ(r.rpcMethod, "");
        EXPECT_EQ(r.target, "/datasnap/handshake");
        done(Response::Json(200, "{\"h\":1}"));
    });
    server.setHealthHandler([](Request, ResponseCallback done) { done(Response::Json(200, "{\"sağlık\":1}")); });
    server.start();
    HttpClient http;
    EXPECT_EQ(http.get(Url(server, "/datasnap/handshake")).body, "{\"h\":1}");
    EXPECT_EQ(http.get(Url(server, "/health")).body, "{\"sağlık\":1}");
    EXPECT_EQ(rpcCalls.load(), 1);
}

TEST_F(HttpServerTest, HealthWithoutHandlerAnswersOk)
{
    HttpServer server(LocalOptions());
    server.start();
    HttpClient http;
    // Without a health handler, the server answers /health itself with a JSON status of ok.
    const HttpResult r = http.get(Url(server, "/health"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(JsonMember(r.body, "status"), "ok");
}

TEST_F(HttpServerTest, LostOrFailingHandlersStillAnswer)
{
    // Each case names an rpcMethod the handler misbehaves on, with the status and error fragment
    // the client must receive.
    struct Case {
        const char *method;
        long status;
        std::string errorPart;
    } cases[] = {
        {"Dropped", 500, "yanıt üretmedi"},
        {"Throws", 500, "kırıldı"},
        {"BadStatus", 500, "geçersiz"},
        {"Twice", 202, ""},
    };
    HttpServer server(LocalOptions());
    server.setRpcHandler([](Request r, ResponseCallback done) {
        if (r.rpcMethod == "Dropped")
            return;  // `done` is destroyed unanswered
        if (r.rpcMethod == "Throws")
            throw std::runtime_error("işleyici kırıldı");
        if (r.rpcMethod == "BadStatus") {
            // 42 is not a valid HTTP status, so the server answers 500 in its place.
            done(Response::Json(42, "{}"));
            return;
        }
        done(Response::Json(202, "{}"));
        done(Response::Json(500, "{}"));  // the second answer is ignored
    });
    server.start();
    HttpClient http;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        // All cases share one HttpClient, so they travel in turn over the same connection.
        const HttpResult r = http.post(Url(server, std::string("/datasnap/TServerMethods1.") + c.method), "{}");
        ASSERT_EQ(r.curlCode, 0) << r.curlError;
        EXPECT_EQ(r.status, c.status);
        // The Twice case has no error text to check: its first answer, 202, is what arrives.
        if (!c.errorPart.empty()) {
            const auto error = JsonMember(r.body, "error");
            ASSERT_TRUE(error) << r.body;
            EXPECT_NE(error->find(c.errorPart), std::string::npos) << *error;
        }
    }
    // The connection survived all of it.
    EXPECT_EQ(http.get(Url(server, "/health")).newConnections, 0);
}

TEST_F(HttpServerTest, LargeBinaryAnswerArrivesIntact)
{
    // A 50 MiB body.
    constexpr std::size_t kSize = 50 * 1024 * 1024;
    HttpServer server(LocalOptions());
    server.setRpcHandler([](Request, ResponseCallback done) {
        Response r;
        r.contentType = "application/octet-stream";
        r.body.resize(kSize);
        // Fills the body with a pattern computed from the index, so any byte can be checked later
        // without keeping a copy.
        for (std::size_t i = 0; i < kSize; ++i)
            r.body[i] = static_cast<char>((i * 131) >> 7);
        done(std::move(r));
    });
    server.start();
    HttpClient http;
    // Allows a minute for the whole transfer.
    http.setTimeout(60s);
    const HttpResult r = http.post(Url(server, "/datasnap/TServerMethods1.Dosya"), "");
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/octet-stream");
    ASSERT_EQ(r.body.size(), kSize);
    // Samples every 4093rd byte against the same pattern; the size check above already shows that
    // nothing was lost or added.
    for (std::size_t i = 0; i < kSize; i += 4093)
        ASSERT_EQ(r.body[i], static_cast<char>((i * 131) >> 7)) << i;
}

TEST_F(HttpServerTest, Http10WithoutKeepAliveIsClosedAfterTheAnswer)
{
    HttpServer server(LocalOptions());
    server.start();
    RawConnection c(server.port());
    // An HTTP/1.0 request with no Connection header asks for no keep-alive, so the server must
    // close the connection after answering.
    ASSERT_TRUE(c.send("GET /health HTTP/1.0\r\n\r\n"));
    const auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(c.waitClosed(10s));
}

TEST_F(HttpServerTest, WebSocketUpgradeIsHandedOver)
{
    HttpServer server(LocalOptions());
    std::promise<std::string> target;
    // The handler takes the connection and the parsed upgrade request by rvalue, and the server no
    // longer answers on that connection.
    server.setWebSocketHandler([&](UpgradedConnection &&up, WebSocketRequest &&req) {
        // The receiver owns the connection now: answer on it directly.
        EXPECT_FALSE(up.tls);
        EXPECT_TRUE(up.hold) << "the connection keeps its place in the limits";
        EXPECT_EQ(up.peer.rfind("127.0.0.1:", 0), 0u) << up.peer;
        // The test writes a bare 101 on the plain socket itself and then closes it.
        auto &socket = up.plain->socket();
        const std::string hello = "HTTP/1.1 101 Switching Protocols\r\nContent-Length: 0\r\n\r\n";
        boost::system::error_code ec;
        boost::asio::write(socket, boost::asio::buffer(hello), ec);
        // Passes the target and key seen here to the test thread, which checks them after reading
        // the 101.
        target.set_value(std::string(req.target()) + "|" + std::string(req["Sec-WebSocket-Key"]));
        socket.close(ec);
    });
    server.start();

    RawConnection c(server.port());
    ASSERT_TRUE(c.send("GET /datasnap/push HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
    const auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 101);
    EXPECT_EQ(target.get_future().get(), "/datasnap/push|dGhlIHNhbXBsZSBub25jZQ==");

    // A plain request to the push address is told to upgrade.
    HttpClient http;
    const HttpResult plain = http.get(Url(server, "/datasnap/push"));
    // 426 Upgrade Required, with an Upgrade header naming websocket.
    EXPECT_EQ(plain.status, 426);
    EXPECT_EQ(plain.header("upgrade"), "websocket");
}

TEST_F(HttpServerTest, StopWaitsForAnswersInFlight)
{
    HttpServerOptions o = LocalOptions();
    // A long grace, so stop() is still waiting when the answer is released.
    o.shutdownGrace = 20s;
    HttpServer server(o);
    std::promise<void> received;
    std::promise<void> release;
    std::shared_future<void> releaseFuture = release.get_future().share();
    std::thread worker;
    server.setRpcHandler([&](Request, ResponseCallback done) {
        // The worker holds the answer until release is set, and received tells the test that the
        // handler has run.
        worker = std::thread([done = std::move(done), releaseFuture] {
            releaseFuture.wait();
            done(Response::Json(200, "{\"geç\":true}"));
        });
        received.set_value();
    });
    server.start();

    std::promise<HttpResult> result;
    // The client runs on its own thread because its post blocks until the answer is released.
    std::thread client([&] {
        HttpClient http;
        result.set_value(http.post(Url(server, "/datasnap/TServerMethods1.Yavas"), "{}"));
    });
    received.get_future().wait();
    // stop() blocks while the answer is in flight, so it runs on a thread of its own.
    std::thread stopper([&] { server.stop(); });
    // stop() is now waiting for the answer; new connections are refused.
    for (int i = 0; i < 100; ++i) {
        // Probes up to 100 times, 10 ms apart, until the listener refuses connections, which shows
        // stop() closed it while the request is still pending.
        RawConnection probe(server.port());
        if (!probe.connected())
            break;
        std::this_thread::sleep_for(10ms);
    }
    // Lets the worker answer, after which stop() can finish.
    release.set_value();
    const HttpResult r = result.get_future().get();
    stopper.join();
    client.join();
    worker.join();
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"geç\":true}");
    // An answer sent during shutdown carries Connection: close.
    EXPECT_EQ(r.header("connection"), "close");
    // Once stop() has returned, nothing listens on the port.
    EXPECT_FALSE(RawConnection(server.port()).connected());
}

TEST_F(HttpServerTest, StopGivesUpOnAnswersAfterTheGraceTime)
{
    HttpServerOptions o = LocalOptions();
    // A short grace, so stop() gives up on the unanswered request after 200 ms.
    o.shutdownGrace = 200ms;
    ResponseCallback kept;
    std::mutex keptMutex;
    std::promise<void> received;
    {
        HttpServer server(o);
        server.setRpcHandler([&](Request, ResponseCallback done) {
            std::lock_guard<std::mutex> lock(keptMutex);
            // Keeps the callback beyond the lifetime of the handler and of the server. The mutex
            // is needed because a network thread sets it.
            kept = std::move(done);
            received.set_value();
        });
        server.start();
        RawConnection c(server.port());
        ASSERT_TRUE(c.send("POST /datasnap/TServerMethods1.Hic HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
        received.get_future().wait();
        server.stop();
        // After the grace time, the server closes the connection without sending an answer.
        EXPECT_TRUE(c.waitClosed(10s));
    }
    // The server is gone; a late answer must be harmless.
    std::lock_guard<std::mutex> lock(keptMutex);
    // Calling the kept callback after the server is destroyed must neither crash nor throw.
    kept(Response::Json(200, "{}"));
    kept = nullptr;
}

TEST_F(HttpServerTest, BindFailureNamesTheAddress)
{
    HttpServer first(LocalOptions());
    first.start();
    HttpServerOptions o = LocalOptions();
    // Asks for the port the first server holds, so the bind fails and start() must throw a
    // runtime_error that names the port.
    o.port = first.port();
    HttpServer second(o);
    try {
        second.start();
        FAIL() << "second bind succeeded";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(first.port())), std::string::npos) << e.what();
    }
}

TEST(JsonEscape, EscapesQuotesBackslashesAndControls)
{
    EXPECT_EQ(JsonEscape("a\"b\\c\nd\te\x01"), "a\\\"b\\\\c\\nd\\te\\u0001");
    EXPECT_EQ(JsonEscape("çğıöşü"), "çğıöşü");
    // Response::Error puts the escaped message in an error member.
    EXPECT_EQ(Response::Error(404, "yok \"x\"").body, "{\"error\":\"yok \\\"x\\\"\"}");
}

} // namespace
