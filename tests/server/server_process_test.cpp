// The real tarsel-server executable over HTTP: routes, keep-alive, limits,
// Expect: 100-continue, malformed input, the request log, shutdown, and the
// migrate command.

#include "tests/support/qtcoreapp.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>

using namespace tarsel::test;
using namespace std::chrono_literals;

namespace {

// The log line of a request is written after its answer: wait for it.
std::string WaitForLog(ServerProcess &srv, const std::string &text)
{
    // Polls the log every 10 ms, up to 500 times or about 5 s. It returns the last text read
    // whether or not the line was found, so the caller's check prints it.
    std::string log;
    for (int i = 0; i < 500; ++i) {
        log = srv.log();
        if (log.find(text) != std::string::npos)
            break;
        std::this_thread::sleep_for(10ms);
    }
    return log;
}

// One server for the tests that do not need special options.
class ServerTest : public ::testing::Test {
protected:
    // One server process, with its database chosen from the environment, is shared by every
    // ServerTest and must exit with code 0 when the suite ends.
    static void SetUpTestSuite()
    {
        server_ = new ServerProcess(ServerProcess::Database::FromEnvironment);
        server_->start();
    }
    static void TearDownTestSuite()
    {
        const int code = server_->stop();
        EXPECT_EQ(code, 0) << server_->log();
        delete server_;
        server_ = nullptr;
    }
    static ServerProcess &srv() { return *server_; }

    static inline ServerProcess *server_ = nullptr;
};

TEST_F(ServerTest, HealthReportsServerAndDatabase)
{
    HttpClient http;
    const HttpResult r = http.get(srv().url("/health"));
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(JsonMember(r.body, "status"), "ok") << r.body;
    EXPECT_EQ(JsonMember(r.body, "db"), "ok") << r.body;
    // Besides the status, the answer must carry the server name, a JSON content type and a
    // Content-Length equal to the bytes received.
    EXPECT_EQ(r.header("server"), "tarsel-server");
    EXPECT_NE(r.header("content-type").find("application/json"), std::string::npos);
    EXPECT_EQ(r.header("content-length"), std::to_string(r.body.size()));
}

TEST_F(ServerTest, HandshakeNamesServerAndProtocol)
{
    HttpClient http;
    const HttpResult r = http.get(srv().url("/datasnap/handshake"));
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(JsonMember(r.body, "server"), "tarsel-server") << r.body;
    EXPECT_EQ(JsonMember(r.body, "protocol"), "1") << r.body;
}

// A verb and path, with the status the server must give.
struct RouteCase {
    const char *verb;
    const char *path;
    long status;
    const char *allow;  // expected Allow header for 405, else nullptr
};

TEST_F(ServerTest, RoutesAnswerWithStatusAndJsonError)
{
    // Routes match exactly, so trailing slashes, an empty or hyphenated method name and another
    // class all get 404. The push path without a WebSocket upgrade gets 426, and a known path with
    // the wrong verb gets 405 naming the one verb allowed.
    const RouteCase cases[] = {
        {"GET", "/", 404, nullptr},
        {"GET", "/nope", 404, nullptr},
        {"GET", "/health/", 404, nullptr},
        {"GET", "/datasnap/", 404, nullptr},
        {"POST", "/datasnap/TServerMethods1.", 404, nullptr},
        {"POST", "/datasnap/TServerMethods1.Sepet-Ver", 404, nullptr},
        {"POST", "/datasnap/TServerMethods2.SepetVer2", 404, nullptr},
        {"GET", "/datasnap/push", 426, nullptr},  // the push channel takes WebSocket upgrades only
        {"POST", "/health", 405, "GET"},
        {"POST", "/datasnap/handshake", 405, "GET"},
        {"GET", "/datasnap/TServerMethods1.SepetVer2", 405, "POST"},
        {"DELETE", "/datasnap/TServerMethods1.SepetVer2", 405, "POST"},
        {"POST", "/datasnap/TServerMethods1.SepetVer2", 400, nullptr},  // no body: not JSON
    };
    HttpClient http;
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.path);
        // Every POST carries "{}", an object without a "params" array, which is why the known
        // method SepetVer2 answers 400; other verbs send no body.
        const HttpResult r = http.request(c.verb, srv().url(c.path), c.verb == std::string("POST") ? "{}" : "");
        ASSERT_EQ(r.curlCode, 0) << r.curlError;
        EXPECT_EQ(r.status, c.status);
        const auto error = JsonMember(r.body, "error");
        // Whatever the status, the body must be JSON with a non-empty "error" member.
        ASSERT_TRUE(error.has_value()) << r.body;
        EXPECT_FALSE(error->empty());
        // An absent header reads as an empty string, so answers other than 405 must have no Allow
        // header.
        EXPECT_EQ(r.header("allow"), c.allow ? c.allow : "");
        EXPECT_EQ(r.header("server"), "tarsel-server");
    }
}

TEST_F(ServerTest, RequestWithoutParamsNamesTheMethod)
{
    HttpClient http;
    // The body uses "_parameters" instead of "params"; the error must name the method SepetEkle2
    // and state the rule.
    const HttpResult r = http.post(srv().url("/datasnap/TServerMethods1.SepetEkle2"), "{\"_parameters\":[]}",
                                   {"Content-Type: application/json"});
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(JsonMember(r.body, "error"),
              "Geçersiz istek (SepetEkle2): the request must be an object with a \"params\" array");
}

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection)
{
    HttpClient http;
    const HttpResult first = http.get(srv().url("/health"));
    const HttpResult second = http.post(srv().url("/datasnap/TServerMethods1.X"), "{}");
    const HttpResult third = http.get(srv().url("/nope"));
    ASSERT_EQ(first.curlCode, 0) << first.curlError;
    ASSERT_EQ(second.curlCode, 0) << second.curlError;
    ASSERT_EQ(third.curlCode, 0) << third.curlError;
    // newConnections counts the connections curl opened for one request. 1 for the first and 0 for
    // the rest shows one connection was reused, even after two 404 answers.
    EXPECT_EQ(first.newConnections, 1);
    EXPECT_EQ(second.newConnections, 0) << "second request needed a new connection";
    EXPECT_EQ(third.newConnections, 0) << "a 404 closed the connection";
}

TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder)
{
    RawConnection c(srv().port());
    ASSERT_TRUE(c.connected());
    // Three requests go in one write, and Content-Length: 2 marks where the POST's "{}" ends and
    // the next request begins.
    ASSERT_TRUE(c.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /datasnap/TServerMethods1.Bir HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"
                       "GET /datasnap/handshake HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Answers are read in the order sent: health, then the unknown method Bir, then the handshake.
    const auto a = c.readResponse();
    const auto b = c.readResponse();
    const auto h = c.readResponse();
    ASSERT_TRUE(a && b && h);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(b->status, 404);
    EXPECT_EQ(JsonMember(b->body, "error"), "Bilinmeyen metot: TServerMethods1.Bir");
    EXPECT_EQ(h->status, 200);
    EXPECT_EQ(JsonMember(h->body, "server"), "tarsel-server");
}

TEST_F(ServerTest, ConnectionCloseIsHonoured)
{
    RawConnection c(srv().port());
    ASSERT_TRUE(c.send("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const auto r = c.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // The answer echoes Connection: close, and the server then closes its side within 10 s.
    EXPECT_EQ(r->headers.at("connection"), "close");
    EXPECT_TRUE(c.waitClosed(10s));
}

TEST_F(ServerTest, ExpectContinueUploadIsAnsweredWithoutStall)
{
    // curl waits up to the whole transfer time-out for "100 Continue": a
    // server that does not send it makes this request time out.
    HttpClient http;
    // The 60 s wait for 100 is longer than the whole 15 s transfer. Without a 100 the request
    // would fail on the 15 s time-out instead of curl sending the body anyway.
    http.setTimeout(15s);
    http.setExpectContinueTimeout(60s);
    // Within the 256 KB limit of method calls (a larger body is refused
    // before any 100 Continue, see BodyOverLimitIsRefusedWith413).
    const std::string body(200 * 1024, 'x');
    const HttpResult r = http.post(srv().url("/datasnap/TServerMethods1.BuyukYukle"), body,
                                   {"Expect: 100-continue", "Content-Type: application/octet-stream"});
    ASSERT_EQ(r.curlCode, 0) << r.curlError;
    // A 404 for the unknown method shows the 200 KB body was read whole, and the first status line
    // must be the interim 100.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(JsonMember(r.body, "error"), "Bilinmeyen metot: TServerMethods1.BuyukYukle");
    ASSERT_FALSE(r.statusLines.empty());
    EXPECT_NE(r.statusLines.front().find("100"), std::string::npos) << r.statusLines.front();
}

TEST_F(ServerTest, MalformedRequestsAreRefusedAndServerGoesOn)
{
    const std::string bigHeader = "GET /health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n";
    // The inputs are: no valid request line, a header without a colon, a non-numeric
    // Content-Length, a doubled Content-Length, a bad chunk size, a TLS client hello and a
    // 20000-byte header.
    const std::string inputs[] = {
        "GARBAGE\r\n\r\n",
        "GET /health HTTP/1.1\r\nBadHeaderWithoutColon\r\n\r\n",
        "POST /datasnap/TServerMethods1.X HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n",
        "POST /datasnap/TServerMethods1.X HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
        "GET /health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),  // a TLS hello
        bigHeader,
    };
    for (const std::string &input : inputs) {
        SCOPED_TRACE(input.substr(0, 60));
        // Each input gets a fresh connection, because the server must close it after the error.
        RawConnection c(srv().port());
        ASSERT_TRUE(c.connected());
        c.send(input);
        const auto r = c.readResponse(10s);
        // An answer is not required; when one comes it must be 400 or 431, with a JSON error.
        if (r) {
            EXPECT_TRUE(r->status == 400 || r->status == 431) << r->status;
            EXPECT_TRUE(JsonMember(r->body, "error").has_value()) << r->body;
        }
        EXPECT_TRUE(c.waitClosed(10s)) << "connection left open after a malformed request";
    }
    // After all of them, the server must still answer /health.
    HttpClient http;
    const HttpResult after = http.get(srv().url("/health"));
    ASSERT_EQ(after.curlCode, 0) << after.curlError;
    EXPECT_EQ(after.status, 200);
}

TEST_F(ServerTest, EveryRequestGetsOneLogLine)
{
    HttpClient http;
    http.post(srv().url("/datasnap/TServerMethods1.LogDenemesi"), "{}");
    http.get(srv().url("/nereye/gitti"));
    // Waits for the second request's path. The log must show the peer address, the call by its
    // method name with status and error text, and the other request by its path.
    const std::string log = WaitForLog(srv(), "/nereye/gitti");
    EXPECT_NE(log.find(" 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find(" POST LogDenemesi 404 "), std::string::npos) << log;
    EXPECT_NE(log.find("Bilinmeyen metot: TServerMethods1.LogDenemesi"), std::string::npos) << log;
    EXPECT_NE(log.find(" GET /nereye/gitti 404 "), std::string::npos) << log;
}

// ---------------------------------------------------------------------------
// Servers with their own options.

TEST(ServerLimits, BodyOverLimitIsRefusedWith413)
{
    ServerProcess srv(ServerProcess::Database::FromEnvironment);
    // With a 1K limit, the 4096-byte body is over it whether sent with Content-Length, with
    // Expect: 100-continue or chunked.
    srv.start({"--body-limit", "1K"});

    HttpClient http;
    const std::string body(4096, 'x');
    struct Case {
        const char *name;
        std::vector<std::string> headers;
    } cases[] = {
        {"plain", {}},
        {"expect", {"Expect: 100-continue"}},
        {"chunked", {"Transfer-Encoding: chunked"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // curl would wait 60 s for a 100, so a 413 with no 100 status line shows the refusal came
        // before the body was asked for.
        http.setExpectContinueTimeout(60s);
        const HttpResult r = http.post(srv.url("/datasnap/TServerMethods1.Buyuk"), body, c.headers);
        ASSERT_EQ(r.curlCode, 0) << r.curlError;
        EXPECT_EQ(r.status, 413);
        EXPECT_TRUE(JsonMember(r.body, "error").has_value()) << r.body;
        for (const auto &line : r.statusLines)
            EXPECT_EQ(line.find(" 100 "), std::string::npos) << "100 Continue sent for a body over the limit";
    }
    // The refusal is also logged, by method name, with status 413.
    EXPECT_NE(WaitForLog(srv, " POST Buyuk 413 ").find(" POST Buyuk 413 "), std::string::npos) << srv.log();
    // A body within the limit still goes through.
    const HttpResult ok = http.post(srv.url("/datasnap/TServerMethods1.Kucuk"), std::string(1024, 'y'));
    EXPECT_EQ(ok.status, 404);  // read whole and answered: an unknown method
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

TEST(ServerLimits, IdleConnectionsAreClosedAfterReadTimeout)
{
    ServerProcess srv(ServerProcess::Database::FromEnvironment);
    // With a read time-out of 1, three connections must each be closed by the server: one silent,
    // one idle after a full answer and one stopped inside a header line.
    srv.start({"--read-timeout", "1"});

    RawConnection idle(srv.port());
    RawConnection afterRequest(srv.port());
    RawConnection halfHeader(srv.port());
    ASSERT_TRUE(afterRequest.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    const auto r = afterRequest.readResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    ASSERT_TRUE(halfHeader.send("GET /health HTTP/1.1\r\nHo"));

    EXPECT_TRUE(idle.waitClosed(15s));
    EXPECT_TRUE(afterRequest.waitClosed(15s));
    EXPECT_TRUE(halfHeader.waitClosed(15s));
    EXPECT_EQ(srv.stop(), 0) << srv.log();
}

TEST(ServerLifecycle, SigtermAndSigintEndWithExitCodeZero)
{
    // The same check runs for SIGTERM and SIGINT, each with its own server.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ServerProcess srv(ServerProcess::Database::FromEnvironment);
        srv.start();
        // A connection held open must not keep the server from ending.
        RawConnection idle(srv.port());
        ASSERT_TRUE(idle.connected());
        HttpClient http;
        ASSERT_EQ(http.get(srv.url("/health")).status, 200);
        srv.signal(sig);
        // The server must exit with code 0 within 20 s, close the idle connection and write its
        // stop message to the log.
        EXPECT_EQ(srv.waitForExit(20s), 0) << srv.log();
        EXPECT_TRUE(idle.waitClosed(5s));
        EXPECT_NE(srv.log().find("Sunucu durdu"), std::string::npos) << srv.log();
    }
}

TEST(ServerLifecycle, PortInUseFailsWithMessage)
{
    ServerProcess first(ServerProcess::Database::FromEnvironment);
    first.start();
    // A second server is started on the first one's port, with an empty config file and its own
    // database file, so only the port clashes. It must exit with 1, name the port and never report
    // listening.
    const auto r = ServerProcess::run({"serve", "--listen", "127.0.0.1", "--port", QString::number(first.port()),
                                       "--config", "/dev/null", "--db",
                                       "sqlite:" + first.dataDir() + "/other.db"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(std::to_string(first.port())), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("listening"), std::string::npos);
}

TEST(ServerCommandLine, BadOptionsExitWithCode2AndAMessage)
{
    // Each case is a usage error: a port that is no number or is above 65535, zero threads, an
    // unknown size suffix, an unknown option, an unsupported database scheme, a bad listen
    // address, a missing config file, two commands, an unknown command and an option without its
    // value.
    const QStringList cases[] = {
        {"--port", "abc"},
        {"--port", "70000"},
        {"--threads", "0"},
        {"--body-limit", "5X"},
        {"--bogus", "1"},
        {"--db", "mysql://localhost/x"},
        {"--listen", "not-an-address"},
        {"--config", "/nonexistent/tarsel.conf"},
        {"serve", "migrate"},
        {"frobnicate"},
        {"--port"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto r = ServerProcess::run(args);
        // Usage errors end with code 2 and a message prefixed by the program name, and no server
        // starts.
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("tarsel-server: "), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("listening"), std::string::npos);
    }
}

TEST(ServerCommandLine, UnusableDatabaseExitsWithCode1)
{
    // A database path under /proc, where no folder can be created. This is a failure at run time,
    // so it exits with 1 rather than the usage code 2, and the message names the path.
    const auto r = ServerProcess::run({"serve", "--config", "/dev/null", "--port", "0", "--listen", "127.0.0.1",
                                       "--db", "sqlite:/proc/tarsel-yok/tarsel.db"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("/proc/tarsel-yok"), std::string::npos) << r.err;
}

TEST(ServerMigrate, RunningTwiceAppliesEachMigrationOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dbPath = dir.filePath("m.db");
    // Both runs use the same database file and no config file.
    const QStringList args{"migrate", "--config", "/dev/null", "--data-dir", dir.path(), "--db", "sqlite:" + dbPath};

    const auto first = ServerProcess::run(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto second = ServerProcess::run(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The second run's report must contain "(0 ", matching nothing applied the second time.
    EXPECT_NE(second.out.find("(0 "), std::string::npos) << second.out;

    int rows = 0, distinct = 0, maxVersion = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "migrate-check");
        db.setDatabaseName(dbPath);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT COUNT(*), COUNT(DISTINCT version), MAX(version) FROM schema_version"));
        ASSERT_TRUE(q.next());
        rows = q.value(0).toInt();
        distinct = q.value(1).toInt();
        maxVersion = q.value(2).toInt();
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                           "('machines','salespeople','customers','users')"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 4);
    }
    QSqlDatabase::removeDatabase("migrate-check");
    // There must be at least one version. A count equal to the distinct count means no version was
    // recorded twice, and a count equal to the highest means no gap, given that versions start at
    // 1.
    EXPECT_GE(rows, 1);
    EXPECT_EQ(rows, distinct);
    EXPECT_EQ(rows, maxVersion);
}

TEST(ServerConfigFile, SettingsComeFromTheFileAndCommandLineWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString conf = dir.filePath("tarsel-server.conf");
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file sets port 1 and a 1K body limit. The command line's --port 0 overrides the
        // port, while the body limit must still come from the file.
        f.write("[server]\nlisten=127.0.0.1\nport=1\nbody_limit=1K\n"
                "[database]\nconnection=sqlite:dosyadan.db\nthreads=2\n"
                "[paths]\ndata_dir=veri\n");
    }
    ServerProcess srv;
    // ServerProcess passes its own --config/--db first; these come after.
    srv.start({"--config", conf, "--db", "sqlite:dosyadan.db", "--port", "0"});
    HttpClient http;
    // 2048 bytes is over the 1K limit set in the file, so a 413 shows the file was read.
    const HttpResult big = http.post(srv.url("/datasnap/TServerMethods1.X"), std::string(2048, 'x'));
    EXPECT_EQ(big.status, 413) << "body_limit from the file not applied";
    EXPECT_EQ(srv.stop(), 0) << srv.log();
    // --data-dir from ServerProcess wins over data_dir; the relative SQLite
    // path is taken from the data folder.
    EXPECT_TRUE(QFile::exists(srv.dataDir() + "/dosyadan.db"));
}

} // namespace
