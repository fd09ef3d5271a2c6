// Remote calls at the HTTP level against the real server: bad input of every
// kind gets a clear error answer, changes nothing and leaves the server
// serving.

#include "tests/support/qtcoreapp.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"

#include "server/base/log.h"
#include "server/db/pool.h"
#include "server/net/handlers.h"
#include "server/net/httpserver.h"
#include "server/net/rpc.h"
#include "wire/methodtable.h"

#include <gtest/gtest.h>

#include <simdjson.h>

#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <thread>

using namespace tarsel::test;

namespace {

// Returns the "error" string of an answer, or a marker holding the whole body when it is not JSON
// or has no such member, so a failed check shows what came back.
std::string errorOf(const std::string &body)
{
    simdjson::dom::parser p;
    simdjson::dom::element doc;
    if (p.parse(body).get(doc)) return "<not JSON: " + body + ">";
    std::string_view sv;
    if (doc["error"].get_string().get(sv)) return "<no error member: " + body + ">";
    return std::string(sv);
}

class RpcTest : public ::testing::Test {
protected:
    // One demo server serves the whole suite, and a session is opened as BAYI on machine RPC-PC
    // for the cases that send a token.
    static void SetUpTestSuite()
    {
        server = new ServerProcess;
        server->start({"--demo", "--machine", "RPC-PC"});
        HttpClient http;
        token = OpenSession(http, server->url(""), "RPC-PC", "BAYI");
        ASSERT_FALSE(token.empty());
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(server->stop(), 0);
        delete server;
    }
    static std::string call(const std::string &method) { return server->url("/datasnap/TServerMethods1." + method); }
    static ServerProcess *server;
    static std::string token;  // BAYI's session: the decoding is checked past the sign-in
};
ServerProcess *RpcTest::server = nullptr;
std::string RpcTest::token;

const std::string kSession =
    R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":1201,"FMusteriTipi":3}})";

}  // namespace

TEST_F(RpcTest, GoodCallAnswersByPosition)
{
    HttpClient http;
    // Sent without a session, and still answered 200. The result array holds a slot for the
    // parameter position, then the returned object.
    const HttpResult r = http.post(call("BuyukGetir"), R"({"params":["RPC-PC"]})");
    ASSERT_EQ(r.status, 200) << r.body;
    simdjson::dom::parser p;
    auto doc = p.parse(r.body).value();
    auto result = doc["result"].get_array().value();
    ASSERT_EQ(result.size(), 2u);
    EXPECT_TRUE(result.at(0).is_null());  // the input's position
    EXPECT_EQ(std::string_view(result.at(1)["type"].get_string().value()), "baglantiu.TSonucBilgisi");
    // The demo machine RPC-PC resolves to a record whose FADI is BAYI, the name the suite signed
    // in as.
    EXPECT_EQ(std::string_view(result.at(1)["fields"]["FADI"].get_string().value()), "BAYI");
}

TEST_F(RpcTest, BadInputGetsAClearErrorAndTheServerGoesOn)
{
    // Each row holds a method, a raw body, the expected status and a text the error must contain;
    // a null text checks the status only. 4294967296 is 2^32, just outside 32 bits, and 1.5 is not
    // whole, so both fail as integers. The last two rows are ordinary strings and must get 200.
    const struct {
        const char *method;
        std::string body;
        long status;
        const char *mentions;
    } cases[] = {
        {"BuyukGetir", R"({"params":["RPC-PC")", 400, "malformed JSON"},
        {"BuyukGetir", "", 400, "malformed JSON"},
        {"BuyukGetir", R"(["RPC-PC"])", 400, "\"params\""},
        {"BuyukGetir", R"({"params":"RPC-PC"})", 400, "must be an array"},
        {"BuyukGetir", R"({"params":[]})", 400, "takes 1 parameters, got 0"},
        {"BuyukGetir", R"({"params":["A","B"]})", 400, "takes 1 parameters, got 2"},
        {"BuyukGetir", R"({"params":[12]})", 400, "parameter 0 (idsi): expected a string, got an integer"},
        {"AltGrupVer", R"({"params":[null]})", 400, "parameter 0 (anagrup): expected a string, got null"},
        {"YenilerVer2", R"({"params":["1201"]})", 400, "parameter 0 (carino): expected an integer"},
        {"YenilerVer2", R"({"params":[4294967296]})", 400, "does not fit a 32-bit integer"},
        {"YenilerVer2", R"({"params":[1.5]})", 400, "expected an integer"},
        {"StokAraGetirEFS", R"({"params":["FREN","","","","evet",false,false,false,null]})", 400,
         "parameter 4 (_kampanya): expected a boolean"},
        {"SepetHepsiniSil", R"({"params":[{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})", 400,
         "expected an object of type baglantiu.TSonucBilgisi"},
        {"SepetHepsiniSil", R"({"params":[{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"x"}}]})",
         400, "FCARINO"},
        {"SepetHepsiniSil", R"({"params":[7]})", 400, "expected an object"},
        {"YokBoyleBirMetot", R"({"params":[]})", 404, "Bilinmeyen metot: TServerMethods1.YokBoyleBirMetot"},
        {"BuyukGetir", std::string(R"({"params":[")") + std::string(100000, '\'') + "\"]}", 200, nullptr},
        {"BuyukGetir", R"({"params":["x' OR '1'='1"]})", 200, nullptr},
    };
    HttpClient http;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.body.substr(0, 80));
        const HttpResult r = http.post(call(c.method), c.body, {"Content-Type: application/json", BearerHeader(token)});
        // ASSERT rather than EXPECT, because without an answer there is no status or body to
        // check.
        ASSERT_EQ(r.curlCode, 0) << r.curlError;
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.mentions) {
            EXPECT_NE(errorOf(r.body).find(c.mentions), std::string::npos) << errorOf(r.body);
        }
    }
    // SQL metacharacters are data: the injected machine id finds nobody.
    const HttpResult inj = http.post(call("BuyukGetir"), R"({"params":["x' OR '1'='1"]})");
    EXPECT_NE(inj.body.find("\"FVarmi\":false"), std::string::npos) << inj.body;
    // Still serving, and the demo data is intact.
    const HttpResult ok = http.post(call("BuyukGetir"), R"({"params":["RPC-PC"]})");
    EXPECT_EQ(ok.status, 200);
    EXPECT_NE(ok.body.find("\"FADI\":\"BAYI\""), std::string::npos) << ok.body;
}

TEST_F(RpcTest, HugeBodyIsRefusedBeforeItIsRead)
{
    HttpClient http;
    // About 20 MiB of body, far over the limit for method calls. The good call after it must still
    // get 200, so the refusal left the server working.
    const std::string huge = R"({"params":[")" + std::string(20 * 1024 * 1024, 'A') + "\"]}";
    const HttpResult r = http.post(call("BuyukGetir"), huge);
    EXPECT_EQ(r.status, 413) << r.curlError;
    const HttpResult ok = http.post(call("BuyukGetir"), R"({"params":["RPC-PC"]})");
    EXPECT_EQ(ok.status, 200);
}

// The handshake begins every client call and needs no database, and a load
// balancer asks /health most when the server is busy: both are answered
// while every database worker is busy, a method call is not.
TEST(RpcHandshake, HandshakeAndHealthAreAnsweredWhileEveryDatabaseWorkerIsBusy)
{
    using namespace tarsel::server;
    // Log output is thrown away during the test, and the default sink is restored at its end.
    SetLogSink([](std::string_view) {});
    QTemporaryDir dir;
    // A pool on a fresh SQLite file in a temporary folder. The job posted next holds a worker,
    // blocked on the shared future until the releaser thread sets the promise.
    DbPool pool(ParseConnectionString(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("t.db")), dir.path()),
                DbPoolOptions{1, 100});
    pool.start();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // tryPost must take the job, or the timings below measure nothing.
    ASSERT_TRUE(pool.tryPost([released](Db &) { released.wait(); }));
    {
        RpcService rpc(pool);
        HttpServerOptions options;
        options.address = "127.0.0.1";
        // Port 0 lets the system choose a free port, read back through server.port().
        options.port = 0;
        HttpServer server(options);
        rpc.install(server);
        InstallHealthCheck(server, pool);
        server.start();
        const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
        // The block is lifted 3 s after this point, which gives the checks below a window of about
        // 3 s in which no database job can run.
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            release.set_value();
        });
        HttpClient http;
        const auto t0 = std::chrono::steady_clock::now();
        const HttpResult handshake = http.get(base + std::string(tarsel::wire::kHandshakePath));
        const auto waited = std::chrono::steady_clock::now() - t0;
        EXPECT_EQ(handshake.status, 200) << handshake.body;
        // 2 s is under the 3 s block: a handshake that queued behind the database job would take
        // about 3 s.
        EXPECT_LT(waited, std::chrono::seconds(2)) << "the handshake waited for the database";
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the start-up's check is a second old
        // Three /health calls must report the database as ok, and all must finish within 2.5 s of
        // t0, still before the release at 3 s.
        for (int i = 0; i < 3; ++i) {
            const HttpResult health = http.get(base + "/health");
            EXPECT_EQ(health.status, 200) << health.body;
            EXPECT_EQ(JsonMember(health.body, "db"), "ok") << health.body;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500)) << "/health waited";
        // A method call needs a database worker, so it can only finish after the release; taking
        // at least 2 s since t0 shows that it waited.
        const HttpResult call = http.post(base + "/datasnap/TServerMethods1.BuyukGetir", R"({"params":["X"]})",
                                          {"Content-Type: application/json"});
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << "the call did not queue";
        // The releaser must be joined before it leaves scope, or the std::thread destructor ends
        // the program.
        releaser.join();
        server.stop();
    }
    // The pool is stopped only after the server and the RpcService have left their scope.
    pool.stop();
    SetLogSink({});
}

// Behind a trusted proxy the per-address limits count the caller its
// X-Forwarded-For names; from anyone else the header changes nothing.
TEST(RpcProxy, OnlyATrustedProxyMakesTheForwardedCallerTheOneCounted)
{
    for (const bool trusted : {true, false}) {
        ServerProcess server;
        // A public burst of 2 lets two calls from one caller through and refuses the third with
        // 429.
        QStringList args{"--demo", "--machine", "PROXY-PC", "--public-burst", "2", "--public-rate", "1"};
        if (trusted) args << "--trusted-proxies" << "127.0.0.1, ::1";
        server.start(args);
        HttpClient http;
        auto lookUp = [&](const char *caller) {
            return http
                .post(server.url("/datasnap/TServerMethods1.BuyukGetir"), R"({"params":["PROXY-PC"]})",
                      {std::string("X-Forwarded-For: ") + caller})
                .status;
        };
        EXPECT_EQ(lookUp("203.0.113.7"), 200);
        EXPECT_EQ(lookUp("203.0.113.7"), 200);
        EXPECT_EQ(lookUp("203.0.113.7"), 429);  // its burst is used up
        // A new forwarded address gets its own bucket only behind a trusted proxy. Otherwise every
        // call counts under the loopback peer, whose burst is already spent.
        EXPECT_EQ(lookUp("198.51.100.1"), trusted ? 200 : 429) << (trusted ? "trusted" : "not trusted");
        EXPECT_EQ(server.stop(), 0);
    }
}
