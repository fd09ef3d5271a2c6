// DbPool and Db on SQLite (always) and PostgreSQL (when TARSEL_TEST_PG holds
// a connection string, e.g. postgres://tarsel:secret@localhost/tarsel_test).

#include "server/db/pool.h"
#include "server/net/handlers.h"
#include "server/base/log.h"
#include "tests/support/pgtest.h"
#include "tests/support/qtcoreapp.h"

#include <gtest/gtest.h>

#include <QSqlRecord>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <latch>
#include <set>

using namespace tarsel::server;
using namespace tarsel::test;

namespace {

// ---------------------------------------------------------------------------
// Connection strings

struct PgCase {
    const char *text;
    const char *host;
    int port;
    const char *user;
    const char *password;
    const char *database;
    const char *optionPart;  // must appear in connectOptions
};

TEST(ConnectionString, PostgresUrlsAreParsed)
{
    const PgCase cases[] = {
        {"postgres://tarsel:gizli@db.example:6543/b2b", "db.example", 6543, "tarsel", "gizli", "b2b", "connect_timeout=10"},
        {"postgresql://tarsel:gizli@db.example/b2b", "db.example", -1, "tarsel", "gizli", "b2b", "application_name=tarsel-server"},
        {"POSTGRES://u@h/d", "h", -1, "u", "", "d", ""},
        {"postgres://us%40er:p%40ss%3Aw%2Ford@10.0.0.5:5432/st%C3%B6k", "10.0.0.5", 5432, "us@er", "p@ss:w/ord", "stök", ""},
        {"postgres://u:p@[::1]:5433/d", "::1", 5433, "u", "p", "d", ""},
        {"postgres:///tarsel?host=/run/postgresql", "/run/postgresql", -1, "", "", "tarsel", ""},
        {"postgres://u@h/d?sslmode=require&connect_timeout=3", "h", -1, "u", "", "d", "sslmode=require;connect_timeout=3"},
        {"postgres://u@h/d?options=-csearch_path%3Dx", "h", -1, "u", "", "d", "options=-csearch_path=x"},
    };
    for (const PgCase &c : cases) {
        SCOPED_TRACE(c.text);
        const DbSettings s = ParseConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(s.dialect, Dialect::PostgreSQL);
        EXPECT_EQ(s.driverName(), "QPSQL");
        EXPECT_EQ(s.host, QString::fromUtf8(c.host));
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.user, QString::fromUtf8(c.user));
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        EXPECT_EQ(s.databaseName, QString::fromUtf8(c.database));
        EXPECT_TRUE(s.connectOptions.contains(QString::fromUtf8(c.optionPart))) << s.connectOptions.toStdString();
        EXPECT_FALSE(s.describe().contains(QStringLiteral("gizli"))) << "password leaked into describe()";
    }
    // A connect_timeout given explicitly replaces the default one.
    EXPECT_EQ(ParseConnectionString("postgres://h/d?connect_timeout=3").connectOptions.count("connect_timeout"), 1);
}

TEST(ConnectionString, SqlitePathsAreResolved)
{
    const struct {
        const char *text;
        const char *dataDir;
        const char *path;
    } cases[] = {
        {"sqlite:/var/lib/tarsel/t.db", "/ignored", "/var/lib/tarsel/t.db"},
        {"sqlite:///var/lib/tarsel/t.db", "", "/var/lib/tarsel/t.db"},
        {"sqlite:t.db", "/srv/veri", "/srv/veri/t.db"},
        {"sqlite:alt/../t.db", "/srv/veri", "/srv/veri/t.db"},
        {"  SQLITE:/a/b.db  ", "", "/a/b.db"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const DbSettings s = ParseConnectionString(c.text, c.dataDir);
        EXPECT_EQ(s.dialect, Dialect::SQLite);
        EXPECT_EQ(s.databaseName, c.path);
    }
    EXPECT_EQ(DefaultConnectionString("/srv/veri"), "sqlite:/srv/veri/tarsel.db");
}

TEST(ConnectionString, InvalidTextsAreRefusedWithAMessage)
{
    const char *cases[] = {
        "",
        "   ",
        "mysql://u@h/d",
        "/just/a/path.db",
        "sqlite:",
        "sqlite::memory:",
        "postgres://u@h:99999/d",
        "postgres://u@h:0/d",
        "postgres://u@h/a/b",
        "postgres://u@h/d?sslmode=require disable",
        "postgres://u@h/d?password=x",
        "postgres://u@h/d?host=/tmp",
        "postgres://u@h/d#frag",
        "postgres://u@h/d?bad-key=1",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        try {
            ParseConnectionString(QString::fromUtf8(text), "/tmp");
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_GT(std::strlen(e.what()), 10u);
        }
    }
}

// ---------------------------------------------------------------------------
// SQLite

class SqlitePoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = ParseConnectionString("sqlite:" + dir_.filePath("pool.db"));
        SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override { SetLogSink({}); }

    QTemporaryDir dir_;
    DbSettings settings_;
    std::vector<std::string> log_;
};

TEST_F(SqlitePoolTest, JobsStartInArrivalOrder)
{
    DbPool pool(settings_, {1, 1000});
    pool.start();
    std::vector<int> order;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(pool.tryPost([&order, i](Db &) { order.push_back(i); }));
    pool.run([](Db &) {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(SqlitePoolTest, EachWorkerHasItsOwnOpenConnection)
{
    DbPool pool(settings_, {4, 1000});
    pool.start();
    EXPECT_EQ(pool.threadCount(), 4);
    std::mutex m;
    std::set<QString> names;
    std::set<std::thread::id> threads;
    std::atomic<int> waiting{0};
    std::promise<void> allIn;
    auto allInFuture = allIn.get_future().share();
    // Four jobs that wait for each other must run on four workers at once.
    for (int i = 0; i < 4; ++i)
        pool.post([&](Db &db) {
            {
                std::lock_guard<std::mutex> lock(m);
                names.insert(db.connectionName());
                threads.insert(std::this_thread::get_id());
                EXPECT_TRUE(db.database().isOpen());
                EXPECT_EQ(db.dialect(), Dialect::SQLite);
            }
            if (++waiting == 4)
                allIn.set_value();
            allInFuture.wait();
        });
    allInFuture.wait();
    pool.stop();
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(threads.size(), 4u);
}

TEST_F(SqlitePoolTest, DefaultThreadCountIsAtLeastTwo)
{
    DbPool pool(settings_);
    EXPECT_GE(pool.threadCount(), 2);
    EXPECT_GE(pool.threadCount(), static_cast<int>(std::thread::hardware_concurrency()));
    EXPECT_EQ(pool.maxQueue(), 10000u);
}

TEST_F(SqlitePoolTest, FullQueueRefusesWork)
{
    DbPool pool(settings_, {1, 3});
    pool.start();
    std::promise<void> started, release;
    auto releaseFuture = release.get_future().share();
    ASSERT_TRUE(pool.tryPost([&](Db &) {
        started.set_value();
        releaseFuture.wait();
    }));
    started.get_future().wait();  // the worker is busy; the queue is empty
    std::atomic<int> ran{0};
    std::latch queuedRan(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pool.tryPost([&](Db &) {
            ++ran;
            queuedRan.count_down();
        }));
    EXPECT_EQ(pool.queueLength(), 3u);
    EXPECT_FALSE(pool.tryPost([&](Db &) { ++ran; }));
    EXPECT_THROW(pool.post([&](Db &) { ++ran; }), DbPoolBusy);

    // Through the request glue, a refused job becomes a 503 answer.
    std::promise<Response> answer;
    RequestHandler handler = MakePoolHandler(pool, [](Db &, Request &) { return Response::Json(200, "{}"); });
    handler(Request{}, [&](Response r) { answer.set_value(std::move(r)); });
    const Response busy = answer.get_future().get();
    EXPECT_EQ(busy.status, 503);
    EXPECT_NE(busy.body.find("meşgul"), std::string::npos);

    release.set_value();
    queuedRan.wait();  // the worker has taken all three: the queue is empty again
    EXPECT_TRUE(pool.tryPost([](Db &) {}));
    pool.stop();
    EXPECT_EQ(ran.load(), 3);  // refused jobs never ran
}

TEST_F(SqlitePoolTest, StopRunsQueuedJobsAndThenRefuses)
{
    DbPool pool(settings_, {1, 1000});
    pool.start();
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(pool.tryPost([&](Db &) { ++ran; }));
    pool.stop();
    EXPECT_EQ(ran.load(), 100);
    EXPECT_FALSE(pool.tryPost([](Db &) {}));
    pool.stop();  // twice is fine
}

TEST_F(SqlitePoolTest, FailingJobDoesNotStopTheWorker)
{
    DbPool pool(settings_, {1, 10});
    pool.start();
    ASSERT_TRUE(pool.tryPost([](Db &) { throw std::runtime_error("iş patladı"); }));
    EXPECT_EQ(pool.run([](Db &db) { return db.scalar("SELECT 41 + 1").toInt(); }), 42);
    EXPECT_THROW(pool.run([](Db &) -> int { throw DbError("sonuç hatası"); }), DbError);
    bool logged = false;
    pool.stop();
    for (const auto &l : log_)
        logged |= l.find("iş patladı") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(SqlitePoolTest, ExecBindsValuesAndReportsDriverErrors)
{
    Db db(settings_, "exec-test");
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, ad TEXT, tutar REAL, veri BLOB)");
    db.exec("INSERT INTO t (id, ad, tutar, veri) VALUES (?, ?, ?, ?)",
            {1, QStringLiteral("Çağrı Öztürk"), 12.5, QByteArray("\0\1\2", 3)});
    db.exec("INSERT INTO t (id, ad, tutar, veri) VALUES (?, ?, ?, ?)", {2, QVariant(), QVariant(), QVariant()});
    QSqlQuery q = db.exec("SELECT ad, tutar, veri FROM t WHERE id = ?", {1});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Çağrı Öztürk"));
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 12.5);
    EXPECT_EQ(q.value(2).toByteArray(), QByteArray("\0\1\2", 3));
    EXPECT_TRUE(db.scalar("SELECT ad FROM t WHERE id = 2").isNull());
    EXPECT_FALSE(db.scalar("SELECT ad FROM t WHERE id = 99").isValid());

    try {
        db.exec("SELECT * FROM yok_tablo");
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_NE(std::string(e.what()).find("yok_tablo"), std::string::npos) << e.what();
        EXPECT_EQ(e.sql(), "SELECT * FROM yok_tablo");
        EXPECT_FALSE(e.connectionLost());
    }
    try {
        db.exec("INSERT INTO t (id) VALUES (?)", {1});
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_NE(std::string(e.what()).find("UNIQUE"), std::string::npos) << e.what();
    }
}

TEST_F(SqlitePoolTest, ConnectionSettingsAreApplied)
{
    Db db(settings_, "pragma-test");
    EXPECT_EQ(db.scalar("PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(db.scalar("PRAGMA foreign_keys").toInt(), 1);
    EXPECT_EQ(db.scalar("PRAGMA busy_timeout").toInt(), 5000);
    EXPECT_EQ(db.scalar("PRAGMA synchronous").toInt(), 1);  // NORMAL
}

TEST_F(SqlitePoolTest, ManyConnectionsOpeningANewFileAtOnceAllSucceed)
{
    // Several server processes (or a server and "migrate") starting on a
    // new database file at the same moment all switch it to WAL.
    constexpr int kRounds = 20, kThreads = 8;
    int failures = 0;
    std::string firstError;
    for (int round = 0; round < kRounds; ++round) {
        const DbSettings settings = ParseConnectionString(dir_.filePath(QStringLiteral("yeni%1.db").arg(round)).prepend("sqlite:"));
        std::latch start(kThreads);
        std::mutex m;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                try {
                    Db db(settings, QStringLiteral("yeni-%1-%2").arg(round).arg(t));
                    EXPECT_EQ(db.scalar("PRAGMA journal_mode").toString(), "wal");
                } catch (const DbError &e) {
                    std::lock_guard<std::mutex> lock(m);
                    if (failures++ == 0)
                        firstError = e.what();
                }
            });
        for (auto &t : threads)
            t.join();
    }
    EXPECT_EQ(failures, 0) << firstError;
}

TEST_F(SqlitePoolTest, TransactionCommitsRollsBackAndNests)
{
    Db db(settings_, "tx-test");
    db.exec("CREATE TABLE t (v INTEGER)");
    db.transaction([&] { db.exec("INSERT INTO t VALUES (1)"); });
    EXPECT_THROW(db.transaction([&] {
        db.exec("INSERT INTO t VALUES (2)");
        throw std::runtime_error("vazgeç");
    }),
                 std::runtime_error);
    EXPECT_FALSE(db.inTransaction());
    db.transaction([&] {
        db.exec("INSERT INTO t VALUES (3)");
        EXPECT_THROW(db.transaction([&] {
            db.exec("INSERT INTO t VALUES (4)");
            db.exec("INSERT INTO yok VALUES (4)");
        }),
                     DbError);
        EXPECT_TRUE(db.inTransaction());
        db.transaction([&] { db.exec("INSERT INTO t VALUES (5)"); });
    });
    QSqlQuery q = db.exec("SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v)");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "1,3,5");
}

TEST_F(SqlitePoolTest, ConcurrentWritersWaitForEachOther)
{
    // Read-modify-write in transactions on four connections: with a plain
    // (deferred) BEGIN two readers upgrading to writers fail with "database
    // is locked"; BEGIN IMMEDIATE makes them queue instead.
    {
        Db setup(settings_, "setup");
        setup.exec("CREATE TABLE sayac (n INTEGER NOT NULL)");
        setup.exec("INSERT INTO sayac VALUES (0)");
    }
    constexpr int kJobs = 400;
    DbPool pool(settings_, {4, 1000});
    pool.start();
    std::atomic<int> failures{0};
    std::string firstError;
    std::mutex m;
    for (int i = 0; i < kJobs; ++i)
        ASSERT_TRUE(pool.tryPost([&](Db &db) {
            try {
                db.transaction([&] {
                    const int n = db.scalar("SELECT n FROM sayac").toInt();
                    db.exec("UPDATE sayac SET n = ?", {n + 1});
                });
            } catch (const DbError &e) {
                std::lock_guard<std::mutex> lock(m);
                if (failures++ == 0)
                    firstError = e.what();
            }
        }));
    pool.stop();
    EXPECT_EQ(failures.load(), 0) << firstError;
    Db check(settings_, "check");
    EXPECT_EQ(check.scalar("SELECT n FROM sayac").toInt(), kJobs);
}

TEST_F(SqlitePoolTest, StartFailsWhenTheDatabaseCannotBeOpened)
{
    DbPool pool(ParseConnectionString("sqlite:/proc/tarsel-yok/x.db"), {3, 10});
    try {
        pool.start();
        FAIL() << "started";
    } catch (const DbError &e) {
        EXPECT_NE(std::string(e.what()).find("/proc/tarsel-yok"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(pool.tryPost([](Db &) {}));
}

TEST(PostgresPool, UnreachableServerFailsStartWithTheDriverText)
{
    // Nothing listens on port 1: the driver must load and report the refusal.
    DbPool pool(ParseConnectionString("postgres://tarsel@127.0.0.1:1/tarsel?connect_timeout=5"), {2, 10});
    try {
        pool.start();
        FAIL() << "started";
    } catch (const DbError &e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Veritabanına bağlanılamadı"), std::string::npos) << what;
        EXPECT_NE(what.find("127.0.0.1"), std::string::npos) << what;
        EXPECT_TRUE(e.connectionLost());
    }
}

TEST_F(SqlitePoolTest, PoolHandlerAnswersWithTheWorkResultOrAnError)
{
    DbPool pool(settings_, {2, 10});
    pool.start();
    auto call = [](const RequestHandler &handler) {
        std::promise<Response> p;
        handler(Request{}, [&](Response r) { p.set_value(std::move(r)); });
        return p.get_future().get();
    };
    const Response ok = call(MakePoolHandler(pool, [](Db &db, Request &) {
        return Response::Json(200, db.scalar("SELECT 'tamam'").toString().toStdString());
    }));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "tamam");

    // A failing statement becomes a 500 answer with the driver text.
    const Response failed = call(MakePoolHandler(pool, [](Db &db, Request &) {
        db.exec("SELECT * FROM olmayan");
        return Response{};
    }));
    EXPECT_EQ(failed.status, 500);
    EXPECT_NE(failed.body.find("olmayan"), std::string::npos) << failed.body;

    const Response thrown = call(MakePoolHandler(pool, [](Db &, Request &) -> Response {
        throw std::runtime_error("hesap tutmadı");
    }));
    EXPECT_EQ(thrown.status, 500);
    EXPECT_NE(thrown.body.find("hesap tutmadı"), std::string::npos) << thrown.body;
}

// ---------------------------------------------------------------------------
// PostgreSQL (optional)

class PgPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PgTestAvailable())
            GTEST_SKIP() << "TARSEL_TEST_PG not set";
        schema_ = std::make_unique<PgTestSchema>();
        SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override
    {
        SetLogSink({});
        schema_.reset();
    }
    std::unique_ptr<PgTestSchema> schema_;
    std::vector<std::string> log_;
};

TEST_F(PgPoolTest, ExecAndTransactionsWork)
{
    Db db(schema_->settings(), "pg-exec");
    EXPECT_EQ(db.dialect(), Dialect::PostgreSQL);
    db.exec("CREATE TABLE t (id BIGSERIAL PRIMARY KEY, ad TEXT, tutar NUMERIC(18,4))");
    db.transaction([&] { db.exec("INSERT INTO t (ad, tutar) VALUES (?, ?)", {QStringLiteral("Şişli"), 10.25}); });
    EXPECT_THROW(db.transaction([&] {
        db.exec("INSERT INTO t (ad) VALUES ('geri')");
        db.exec("SELECT * FROM yok");
    }),
                 DbError);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
    const QVariant amount = db.scalar("SELECT tutar FROM t");
    EXPECT_EQ(amount.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(amount.toDouble(), 10.25);
    EXPECT_EQ(db.scalar("SELECT ad FROM t").toString(), QStringLiteral("Şişli"));
}

TEST_F(PgPoolTest, DroppedConnectionIsReopenedOnce)
{
    DbPool pool(schema_->settings(), {1, 10});
    pool.start();
    const qint64 firstPid = pool.run([](Db &db) { return db.scalar("SELECT pg_backend_pid()").toLongLong(); });
    {
        Db admin(schema_->settings(), "pg-admin");
        admin.exec("SELECT pg_terminate_backend(?)", {firstPid});
    }
    // The next job's first statement meets the dead connection and goes on
    // on a new one.
    const qint64 secondPid = pool.run([](Db &db) { return db.scalar("SELECT pg_backend_pid()").toLongLong(); });
    EXPECT_NE(secondPid, firstPid);

    // A connection lost inside a transaction takes the transaction with it;
    // the whole transaction runs again on a new connection.
    const DbSettings settings = schema_->settings();
    int runs = 0;
    pool.run([&](Db &db) {
        db.transaction([&] {
            ++runs;
            db.exec("CREATE TABLE IF NOT EXISTS r (v INTEGER)");
            db.exec("INSERT INTO r VALUES (1)");
            if (runs == 1) {
                const qint64 pid = db.scalar("SELECT pg_backend_pid()").toLongLong();
                Db admin(settings, "pg-admin2");
                admin.exec("SELECT pg_terminate_backend(?)", {pid});
            }
            db.exec("INSERT INTO r VALUES (2)");
        });
    });
    EXPECT_EQ(runs, 2);
    auto logged = [this](const char *text) {
        for (const auto &l : log_)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(logged("yeniden bağlanılıyor"));
    EXPECT_TRUE(logged("yeniden çalıştırılıyor"));
    EXPECT_EQ(pool.run([](Db &db) { return db.scalar("SELECT COUNT(*) FROM r").toInt(); }), 2);
}

} // namespace
