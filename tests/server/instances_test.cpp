// Several tarsel-server processes on one database: starting at the same
// moment on an empty database, each must come up, the schema must be
// created once and the demo data seeded once; on PostgreSQL a notification
// sent to one reaches the push clients of both.

#include "tests/support/pgtest.h"
#include "tests/support/qtcoreapp.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"
#include "tests/server/push_testclient.h"

#include "server/db/pool.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <future>
#include <thread>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// Owns whatever keeps the empty database alive: a PostgreSQL test schema or a temporary directory
// holding the SQLite file. EmptyDatabase sets only one of the two.
struct Database {
    QString url;
    server::DbSettings settings;
    std::unique_ptr<PgTestSchema> schema;  // PostgreSQL
    std::unique_ptr<QTemporaryDir> dir;     // SQLite
};

// Returns a fresh empty database of the requested kind. The URL is for the server processes, and
// the parsed settings are for direct checks.
Database EmptyDatabase(bool postgres)
{
    Database d;
    if (postgres) {
        d.schema = std::make_unique<PgTestSchema>();
        d.url = d.schema->url();
        d.settings = d.schema->settings();
    } else {
        d.dir = std::make_unique<QTemporaryDir>();
        d.url = QStringLiteral("sqlite:") + d.dir->filePath(QStringLiteral("tarsel.db"));
        d.settings = server::ParseConnectionString(d.url, d.dir->path());
    }
    return d;
}

// The parameter is true for PostgreSQL; those cases are skipped unless the test database is
// configured.
class Instances : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam() && !PgTestAvailable()) GTEST_SKIP() << "TARSEL_TEST_PG is not set";
    }
};

TEST_P(Instances, TwoServersStartingAtOnceOnAnEmptyDatabaseBothComeUpAndSeedOnce)
{
    // Repeats the race ten times, each on a new empty database, so an ordering that appears only
    // sometimes gets more chances to show.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Database db = EmptyDatabase(GetParam());
        ServerProcess a, b;
        std::string failureA, failureB;
        const QStringList args{"--demo"};
        // The two processes start from separate threads so their startups overlap. Each thread
        // writes only its own failure string, which is read after the joins.
        std::thread ta([&] {
            try {
                a.startOn(db.url, args);
            } catch (const std::exception &e) {
                failureA = e.what();
            }
        });
        std::thread tb([&] {
            try {
                b.startOn(db.url, args);
            } catch (const std::exception &e) {
                failureB = e.what();
            }
        });
        ta.join();
        tb.join();
        EXPECT_EQ(failureA, "");
        EXPECT_EQ(failureB, "");
        // After a failed start, the remaining rounds are skipped.
        if (!failureA.empty() || !failureB.empty()) break;
        EXPECT_EQ(a.stop(), 0) << a.log();
        EXPECT_EQ(b.stop(), 0) << b.log();

        server::Db check(db.settings, QStringLiteral("instances-check"));
        // No schema version may be recorded twice, which would mean both processes ran the same
        // migration.
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT version) FROM schema_version")).toInt(),
                  0);
        // The demo seed ran once: four users and a single customer 1201.
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 4);
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE carino = 1201")).toInt(), 1);
    }
}

// What one instance is told to send reaches the push clients of the other
// (through the database), each exactly once; a session opened on one
// serves on the other.
TEST(InstancesOnPostgreSQL, ANotificationToOneReachesThePushClientsOfBoth)
{
    if (!PgTestAvailable()) GTEST_SKIP() << "TARSEL_TEST_PG is not set";
    // a runs on the database named by the environment, and b is started on a's database URL.
    ServerProcess a(ServerProcess::Database::FromEnvironment), b;
    a.start({"--demo", "--push-timeout", "3"});
    b.startOn(a.databaseUrl(), {"--demo", "--push-timeout", "3"});
    HttpClient http;
    // The session is opened on a only; b's push client uses the same token.
    const std::string token = OpenSession(http, a.url(""), "DEMO-BAYI", "BAYI");
    ASSERT_FALSE(token.empty());
    PushTestClient onA(a.port(), token), onB(b.port(), token);
    ASSERT_TRUE(onA.open() && onB.open());
    ASSERT_TRUE(onA.registerAs("istemci-a"));
    ASSERT_TRUE(onB.registerAs("istemci-b"));

    // Sends the admin notify on a separate thread, so the test can read both push clients while
    // the post is still pending.
    const auto notifyThrough = [&](ServerProcess &srv, const char *text) {
        return std::async(std::launch::async, [&srv, text] {
            HttpClient h;
            return h.post(srv.url("/admin/notify"), std::string(R"({"value":")") + text + "\"}",
                          {"Content-Type: application/json"});
        });
    };
    // Reads the next message from a push client, acknowledges a notify by its id with true and
    // returns its argument; anything else gives <nothing>.
    const auto answered = [](PushTestClient &c) -> QString {
        const auto msg = c.readJson();
        if (!msg || msg->value("type").toString() != "notify") return QStringLiteral("<nothing>");
        c.reply(msg->value("id").toInteger(), QJsonValue(true));
        return msg->value("arg").toString();
    };
    // Each instance sends once, and both clients must receive each text.
    for (ServerProcess *sender : {&a, &b}) {
        const char *text = sender == &a ? "A'dan" : "B'den";
        auto sent = notifyThrough(*sender, text);
        EXPECT_EQ(answered(onA), text);
        EXPECT_EQ(answered(onB), text);
        const HttpResult r = sent.get();
        EXPECT_EQ(r.status, 200) << r.body;
    }
    // Nothing twice: the next notification is the next one read.
    auto third = notifyThrough(a, "son");
    // Reads B before A here; a duplicate left from an earlier round would be read instead of son
    // and fail the check.
    EXPECT_EQ(answered(onB), "son");
    EXPECT_EQ(answered(onA), "son");
    third.get();

    // The relays' connections cut by the database: they listen again within
    // seconds, and a notification through A reaches B's client again.
    {
        server::Db admin(server::ParseConnectionString(a.databaseUrl()), QStringLiteral("instances-admin"));
        // Terminates every database connection whose application name matches the relay's, cutting
        // the relay's database connections on both instances.
        admin.scalar(QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                    "WHERE application_name = 'tarsel-push-relay'"));
    }
    // Polls b's log up to 200 times, 100 ms apart, for the expected line, about 20 seconds in all.
    for (int i = 0; i < 200 && b.log().find("Bildirim aktarımı yeniden dinliyor") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(b.log().find("Bildirim aktarımı yeniden dinliyor"), std::string::npos) << b.log();
    auto again = notifyThrough(a, "yeniden");
    EXPECT_EQ(answered(onA), "yeniden");
    EXPECT_EQ(answered(onB), "yeniden");
    again.get();
    // Stops b first and then a; each must exit with 0.
    EXPECT_EQ(b.stop(), 0) << b.log();
    EXPECT_EQ(a.stop(), 0) << a.log();
}

// An order placed through one instance is in the other's answers at once.
TEST(InstancesOnPostgreSQL, AnOrderPlacedThroughOneShowsThroughTheOther)
{
    if (!PgTestAvailable()) GTEST_SKIP() << "TARSEL_TEST_PG is not set";
    ServerProcess a(ServerProcess::Database::FromEnvironment), b;
    a.start({"--demo"});
    b.startOn(a.databaseUrl(), {"--demo"});
    HttpClient http;
    const std::string token = OpenSession(http, a.url(""), "DEMO-BAYI", "BAYI");
    ASSERT_FALSE(token.empty());
    // Posts an RPC to the given instance with a JSON params array and the session's bearer token.
    const auto call = [&](ServerProcess &srv, const std::string &method, const std::string &params) {
        return http.post(srv.url("/datasnap/TServerMethods1." + method), "{\"params\":" + params + "}",
                         {"Content-Type: application/json", BearerHeader(token)});
    };
    // Returns the whole body of the earlier-orders answer for account 1201; callers compare it as
    // text, not as a count.
    const auto orderCount = [&](ServerProcess &srv) {
        const HttpResult r = call(srv, "OncekiSiparisler", "[1201]");
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    };
    const std::string before = orderCount(b);

    // Reads the user's sirano, an active stock item, an active carrier and that carrier's type
    // straight from the database to fill the order.
    server::Db db(server::ParseConnectionString(a.databaseUrl()), QStringLiteral("instances-order"));
    const std::string sirano = db.scalar(QStringLiteral("SELECT sirano FROM users WHERE adi = 'BAYI'")).toString().toStdString();
    const std::string stokno =
        db.scalar(QStringLiteral("SELECT MIN(stokno) FROM stock WHERE aktif = 1 AND durum <> 0")).toString().toStdString();
    const std::string carrier =
        db.scalar(QStringLiteral("SELECT MIN(sirano) FROM carriers WHERE aktif = 1")).toString().toStdString();
    const std::string carrierType =
        db.scalar(QStringLiteral("SELECT kargo_turu FROM carriers WHERE sirano = ?"), {QString::fromStdString(carrier)})
            .toString()
            .toStdString();
    // The record passed as the first parameter of both calls, carrying the user's sirano and
    // account 1201.
    const std::string record = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":)" + sirano +
                               R"(,"FCARINO":1201,"FMusteriTipi":3}})";
    // Adds the item to the basket through a; the order is then saved through a with the note iki
    // sunucu.
    const HttpResult added = call(a, "SepetEkle2", "[" + record + ",1201," + stokno + R"(,"","",2,20,10,0,)" + sirano +
                                                       ",0,0,0,0]");
    ASSERT_EQ(added.status, 200) << added.body;
    const HttpResult ordered =
        call(a, "SiparisKaydet", "[" + record + ",1201,1," + carrierType + R"(,"iki sunucu",)" + sirano + "," + carrier + "]");
    ASSERT_EQ(ordered.status, 200) << ordered.body;

    // b's answer must differ from before and contain the note.
    const std::string after = orderCount(b);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("iki sunucu"), std::string::npos) << after;
    EXPECT_EQ(b.stop(), 0) << b.log();
    EXPECT_EQ(a.stop(), 0) << a.log();
}

// Runs the Instances suite on SQLite and on PostgreSQL, naming each case after its database.
INSTANTIATE_TEST_SUITE_P(Databases, Instances, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
