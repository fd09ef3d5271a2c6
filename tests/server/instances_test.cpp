// Several tarsel-server processes on one database: starting at the same
// moment on an empty database, each must come up, the schema must be
// created once and the demo data seeded once.

#include "tests/support/pgtest.h"
#include "tests/support/qtcoreapp.h"
#include "tests/support/serverprocess.h"

#include "server/db/pool.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <thread>

using namespace tarsel;
using namespace tarsel::test;

namespace {

struct Database {
    QString url;
    server::DbSettings settings;
    std::unique_ptr<PgTestSchema> schema;  // PostgreSQL
    std::unique_ptr<QTemporaryDir> dir;     // SQLite
};

Database EmptyDatabase(bool postgres)
{
    Database d;
    if (postgres) {
        d.schema = std::make_unique<PgTestSchema>();
        const QString base = PgTestConnectionString();
        d.url = base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("options=-csearch_path%3D") +
                d.schema->name();
        d.settings = d.schema->settings();
    } else {
        d.dir = std::make_unique<QTemporaryDir>();
        d.url = QStringLiteral("sqlite:") + d.dir->filePath(QStringLiteral("tarsel.db"));
        d.settings = server::ParseConnectionString(d.url, d.dir->path());
    }
    return d;
}

class Instances : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam() && !PgTestAvailable()) GTEST_SKIP() << "TARSEL_TEST_PG is not set";
    }
};

TEST_P(Instances, TwoServersStartingAtOnceOnAnEmptyDatabaseBothComeUpAndSeedOnce)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Database db = EmptyDatabase(GetParam());
        ServerProcess a, b;
        std::string failureA, failureB;
        const QStringList args{"--demo"};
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
        if (!failureA.empty() || !failureB.empty()) break;
        EXPECT_EQ(a.stop(), 0) << a.log();
        EXPECT_EQ(b.stop(), 0) << b.log();

        server::Db check(db.settings, QStringLiteral("instances-check"));
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT version) FROM schema_version")).toInt(),
                  0);
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 4);
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE carino = 1201")).toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, Instances, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
