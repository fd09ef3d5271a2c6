// RowCursor: rows read straight through the database library, on SQLite
// (always) and PostgreSQL (when TARSEL_TEST_PG is set), against what the
// same rows give through Db::exec.

#include "server/db/cursor.h"
#include "server/base/log.h"
#include "tests/support/pgtest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

using namespace tarsel::server;
using namespace tarsel::test;

namespace {

TEST(RowCursor, PlaceholdersAreNumberedOutsideQuotes)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"SELECT 1", "SELECT 1"},
        {"a = ? AND b = ?", "a = $1 AND b = $2"},
        {"x LIKE '%?%' AND y = ?", "x LIKE '%?%' AND y = $1"},
        {"\"ne?\" = ? OR z IN (?, ?)", "\"ne?\" = $1 OR z IN ($2, $3)"},
        {"'it''s?' = ?", "'it''s?' = $1"},
    };
    for (const auto &c : cases) EXPECT_EQ(NumberedPlaceholders(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The same checks on either database.
void ReadsWhatWasWritten(Db &db)
{
    db.exec("CREATE TABLE c (id INTEGER PRIMARY KEY, ad VARCHAR(40), tutar NUMERIC(18,4), adet INTEGER, not_ VARCHAR(10))");
    db.exec("INSERT INTO c (id, ad, tutar, adet, not_) VALUES (?, ?, ?, ?, ?)", {1, QStringLiteral("Şişli ğüç"), 10.25, 7, QVariant()});
    db.exec("INSERT INTO c (id, ad, tutar, adet, not_) VALUES (?, ?, ?, ?, ?)", {2, QString(), -0.5, -3, QStringLiteral("a?b")});
    db.exec("INSERT INTO c (id, ad, tutar, adet, not_) VALUES (?, ?, ?, ?, ?)", {3, QStringLiteral("x"), 1e6, 0, QStringLiteral("")});

    RowCursor r(db, "SELECT id, ad, tutar, adet, not_, 'a?b' AS sabit FROM c WHERE id >= ? AND tutar > ? ORDER BY id",
                {1, -1.0});
    ASSERT_EQ(r.columnCount(), 6);
    EXPECT_EQ(r.columnIndex("TUTAR"), 2);
    EXPECT_EQ(r.columnIndex("yok"), -1);
    const int id = 0, ad = 1, tutar = 2, adet = 3, not_ = 4, sabit = 5;

    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.integer(id), 1);
    EXPECT_EQ(r.text(ad), "Şişli ğüç");
    EXPECT_DOUBLE_EQ(r.real(tutar), 10.25);
    EXPECT_EQ(r.integer(adet), 7);
    EXPECT_TRUE(r.isNull(not_));
    EXPECT_EQ(r.text(not_), "");
    EXPECT_DOUBLE_EQ(r.real(not_), 0);
    EXPECT_EQ(r.text(sabit), "a?b");

    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.integer(id), 2);
    EXPECT_DOUBLE_EQ(r.real(tutar), -0.5);
    EXPECT_EQ(r.integer(tutar), 0);  // cut towards zero
    EXPECT_EQ(r.integer(adet), -3);
    EXPECT_FALSE(r.isNull(not_));
    EXPECT_EQ(r.text(not_), "a?b");

    ASSERT_TRUE(r.next());
    EXPECT_DOUBLE_EQ(r.real(tutar), 1e6);
    EXPECT_FALSE(r.isNull(not_));
    EXPECT_FALSE(r.next());

    // Text binds with Turkish letters and a null bind that matches nothing.
    RowCursor byName(db, "SELECT COUNT(*) AS n FROM c WHERE ad = ? OR not_ = ?", {QStringLiteral("Şişli ğüç"), QVariant()});
    ASSERT_TRUE(byName.next());
    EXPECT_EQ(byName.integer(0), 1);

    try {
        RowCursor bad(db, "SELECT * FROM yok_boyle_tablo WHERE a = ?", {1});
        while (bad.next()) {
        }
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_NE(std::string(e.what()).find("yok_boyle_tablo"), std::string::npos) << e.what();
        EXPECT_FALSE(e.connectionLost());
    }
}

TEST(RowCursor, SqliteReadsWhatWasWritten)
{
    QTemporaryDir dir;
    Db db(ParseConnectionString("sqlite:" + dir.filePath("c.db")), "cursor-sqlite");
    ReadsWhatWasWritten(db);
}

TEST(RowCursor, PostgresReadsWhatWasWrittenAndReopensALostConnection)
{
    if (!PgTestAvailable()) GTEST_SKIP() << "TARSEL_TEST_PG not set";
    PgTestSchema schema;
    std::vector<std::string> log;
    SetLogSink([&](std::string_view line) { log.emplace_back(line); });
    Db db(schema.settings(), "cursor-pg");
    ReadsWhatWasWritten(db);

    // The connection dies between two jobs: the next cursor reopens it once.
    const qint64 pid = db.scalar("SELECT pg_backend_pid()").toLongLong();
    {
        Db admin(schema.settings(), "cursor-pg-admin");
        admin.exec("SELECT pg_terminate_backend(?)", {pid});
    }
    db.beginJob();
    RowCursor r(db, "SELECT pg_backend_pid() AS p, ? AS x", {QStringLiteral("sonra")});
    ASSERT_TRUE(r.next());
    EXPECT_NE(r.integer(0), pid);
    EXPECT_EQ(r.text(1), "sonra");
    SetLogSink({});
    bool logged = false;
    for (const auto &l : log) logged = logged || l.find("yeniden bağlanılıyor") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
