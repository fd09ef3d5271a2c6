// The search query and the catalogue generator on a real database in this
// process (SQLite; also PostgreSQL when TARSEL_TEST_PG is set): the row
// limit, the word counts and the large catalogue.

#include "server/methods/pricing.h"
#include "server/methods/stocksearch.h"
#include "server/db/pool.h"
#include "server/demo/catalogue.h"
#include "server/demo/seed.h"
#include "server/db/migrations.h"
#include "tests/support/pgtest.h"
#include "tests/support/qtcoreapp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace tarsel;
using namespace tarsel::server;

namespace {

// Runs the stock search and the large-catalogue generator against a freshly migrated and seeded
// database, once per backend, through a parameterised fixture. SetUp builds a Db on a temporary
// SQLite file, or on a test schema when the PostgreSQL helper reports one available, then migrates
// and seeds it before any test body runs. Searches take the same three steps the method takes:
// BuildStockSearchQuery with a word counter over the stored tokens, an empty answer when the query
// can match nothing, and RunStockQuery with account 1201's pricing. The tests check the row cap
// and its matched count, ordering by code, word counts, refreshing stored search words, and that
// generated items can be found.
enum class Backend { SQLite, PostgreSQL };

// Each test gets its own database: SQLite in a temporary directory that lives as long as the
// fixture, or a PostgreSQL schema owned by pg_.
class CatalogueDb : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) {
            // The skip happens before any member is built, so TearDown then resets two empty
            // pointers.
            if (!test::PgTestAvailable()) GTEST_SKIP() << "TARSEL_TEST_PG is not set";
            pg_ = std::make_unique<test::PgTestSchema>();
            db_ = std::make_unique<Db>(pg_->settings(), QStringLiteral("catalogue-db-test"));
        } else {
            // The SQLite file sits in dir_, so it is removed together with the fixture.
            db_ = std::make_unique<Db>(ParseConnectionString(QStringLiteral("sqlite:") + dir_.path() + "/t.db"),
                                       QStringLiteral("catalogue-db-test"));
        }
        // Migrations must run before seeding, because the seed writes into the tables they create.
        RunMigrations(*db_);
        SeedDemoData(*db_, QStringLiteral("CAT-DB-TEST"));
    }
    void TearDown() override
    {
        // The Db goes first, before the schema object it was opened on.
        db_.reset();
        pg_.reset();
    }

    // The search's answer, as the method gives it (cut to `limit`, with the
    // number of matches when cut).
    DataTable Answer(const StockSearchRequest &r, int limit)
    {
        // Account 1201 is used both for the word-based query and for the prices attached to the
        // rows.
        const StockQuery q = BuildStockSearchQuery(r, 1201, TokenCounter(*db_), limit);
        // A query that can match nothing answers an empty table without touching the database.
        if (q.matchesNothing) return {};
        return RunStockQuery(*db_, q, LoadAccountPricing(*db_, 1201));
    }
    std::vector<int> Run(const StockSearchRequest &r, int limit, qint64 *matched = nullptr)
    {
        // Run reduces the answer to item numbers in row order and reports matchedRows through the
        // optional pointer.
        const DataTable t = Answer(r, limit);
        if (matched) *matched = t.matchedRows;
        std::vector<int> out;
        // STOK_STOKNO is the answer's item number column.
        for (std::size_t i = 0; i < t.rowCount(); ++i) out.push_back(t.int32(i, "STOK_STOKNO"));
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<test::PgTestSchema> pg_;
    std::unique_ptr<Db> db_;
};

// Cutting an answer keeps the lowest item numbers among the matches, but the rows still come back
// ordered by code.
TEST_P(CatalogueDb, RowLimitKeepsTheFirstMatchesByNumberSortedByCode)
{
    StockSearchRequest r;
    r.text = QStringLiteral("A");  // very common: most items have a word beginning with A
    qint64 matched = 0;
    const std::vector<int> all = Run(r, 1000, &matched);
    ASSERT_GT(all.size(), 40u);
    // matchedRows is -1 when nothing was cut, and the total count of matches when the answer was
    // cut.
    EXPECT_EQ(matched, -1) << "a whole answer is not marked as cut";
    const std::vector<int> limited = Run(r, 25, &matched);
    ASSERT_EQ(limited.size(), 25u);
    EXPECT_EQ(matched, qint64(all.size())) << "a cut answer counts every match";
    // The 25 lowest item numbers among all matches...
    std::set<int> lowest(all.begin(), all.end());
    // std::set iterates in ascending order, so the first 25 it yields are the 25 lowest item
    // numbers.
    std::set<int> first25;
    for (int n : lowest) {
        if (first25.size() == 25) break;
        first25.insert(n);
    }
    EXPECT_EQ(std::set<int>(limited.begin(), limited.end()), first25);
    // ...in code order.
    QSqlQuery codes = db_->exec(QStringLiteral("SELECT stokno FROM stock WHERE stokno IN (%1) ORDER BY barkod, stokno")
                                    .arg([&] {
                                        QStringList l;
                                        for (int n : limited) l << QString::number(n);
                                        return l.join(u',');
                                    }()));
    // The same numbers, read back ordered by barkod with stokno breaking ties; the search's row
    // order must equal this.
    std::vector<int> byCode;
    while (codes.next()) byCode.push_back(codes.value(0).toInt());
    EXPECT_EQ(limited, byCode);
}

TEST_P(CatalogueDb, AManufacturerWithAThousandItemsAnswersAllOfThem)
{
    StockSearchWriter writer(*db_);
    std::set<int> added;
    // The new items take numbers just above the seeded ones, so they run contiguously from first
    // to first + 999.
    const int first = db_->scalar(QStringLiteral("SELECT MAX(stokno) FROM stock")).toInt() + 1;
    for (int i = 0; i < 1000; ++i) {
        const int stokno = first + i;
        // Codes fall as numbers rise: i = 0 gives BNL-0999 on the lowest number and i = 999 gives
        // BNL-0000 on the highest, so a sort by number and a sort by code disagree.
        const QString code = QStringLiteral("BNL-%1").arg(999 - i, 4, 10, QLatin1Char('0'));  // codes run against numbers
        // Even i get TAKOZ ON and odd i get TAKOZ ARKA, so exactly 500 items contain a word
        // beginning with ARKA.
        const QString name = i % 2 ? QStringLiteral("TAKOZ ARKA") : QStringLiteral("TAKOZ ON");
        db_->exec(QStringLiteral("INSERT INTO stock (stokno, barkod, adi, marka, liste_fiyat) VALUES (?, ?, ?, ?, ?)"),
                  {stokno, code, name, QStringLiteral("BINLIK"), 10.0 + i});
        StockSearchFields f;
        f.code = code;
        f.description = name;
        // The stock row alone has no search words; store writes them for the new item.
        writer.store(stokno, f);
        added.insert(stokno);
    }
    StockSearchRequest maker;
    maker.manufacturer = QStringLiteral("BINLIK");
    StockSearchRequest words = maker;
    words.text = QStringLiteral("takoz arka");
    // The first two cases expect the full answer under kMaxStockRows, so that ceiling has to be at
    // least 1000.
    const struct {
        const char *what;
        StockSearchRequest request;
        int limit;
        std::size_t rows;
        qint64 matched;
    } cases[] = {
        {"the manufacturer alone", maker, kMaxStockRows, 1000, -1},
        {"two of its words", words, kMaxStockRows, 500, -1},
        {"over a lower ceiling", maker, 300, 300, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DataTable t = Answer(c.request, c.limit);
        ASSERT_EQ(t.rowCount(), c.rows);
        EXPECT_EQ(t.matchedRows, c.matched);
        std::set<int> got;
        for (std::size_t i = 0; i < t.rowCount(); ++i) got.insert(t.int32(i, "STOK_STOKNO"));
        EXPECT_EQ(got.size(), c.rows) << "no item twice";
        EXPECT_TRUE(std::includes(added.begin(), added.end(), got.begin(), got.end()));
        if (c.matched >= 0) {  // the lowest item numbers
            // A cut to 300 keeps first to first + 299, so the highest number returned is first +
            // limit - 1.
            EXPECT_EQ(*got.rbegin(), first + c.limit - 1);
        }
        // A strict comparison: the codes are all different, and they must rise down the rows even
        // though the numbers fall.
        for (std::size_t i = 1; i < t.rowCount(); ++i)
            ASSERT_LT(t.text(i - 1, "BARKOD"), t.text(i, "BARKOD")) << "sorted by code at row " << i;
    }
}

TEST_P(CatalogueDb, WordCountsAreBoundedAndZeroForUnknownWords)
{
    // The counter maps a word to the number of stored tokens that begin with it, capped at
    // kCommonWordCount.
    const WordCounter count = TokenCounter(*db_);
    EXPECT_EQ(count(QStringLiteral("QXQXQX")), 0);
    EXPECT_GT(count(QStringLiteral("FREN")), 0);
    // Tokens from BALATA up to, but not including, BALATB are exactly those that begin with
    // BALATA.
    const int stored = db_->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_tokens WHERE token >= 'BALATA' AND token < 'BALATB'")).toInt();
    EXPECT_EQ(count(QStringLiteral("BALATA")), std::min(stored, kCommonWordCount));
    StockSearchRequest r;
    r.text = QStringLiteral("FREN QXQXQX");
    // A single word with no stored token is enough to make the whole query match nothing.
    EXPECT_TRUE(BuildStockSearchQuery(r, 1201, count).matchesNothing);
}

TEST_P(CatalogueDb, StoredSearchWordsCanBeRefreshedFromTheStockRow)
{
    QSqlQuery q = db_->exec(QStringLiteral("SELECT stokno FROM stock ORDER BY stokno"));
    ASSERT_TRUE(q.next());
    const int stokno = q.value(0).toInt();
    // Releases the result before the update runs on the same database.
    q.finish();
    db_->exec(QStringLiteral("UPDATE stock SET adi = ? WHERE stokno = ?"), {QString::fromUtf8("Özel Şanzıman Takozu"), stokno});
    StockSearchRequest r;
    r.text = QString::fromUtf8("şanzıman");
    // Changing adi does not change the stored search words, so the new name cannot be found yet.
    EXPECT_TRUE(Run(r, 10).empty());  // not yet in the search words
    StockSearchWriter writer(*db_);
    // refresh rebuilds the words from the stock row and reports false for an item number that does
    // not exist.
    EXPECT_TRUE(writer.refresh(stokno));
    EXPECT_FALSE(writer.refresh(424242));
    EXPECT_EQ(Run(r, 10), std::vector<int>{stokno});
    // The arama column keeps the folded words with a space on each side; ş and ı come out as S and
    // I.
    EXPECT_TRUE(db_->scalar(QStringLiteral("SELECT arama FROM stock WHERE stokno = ?"), {stokno})
                    .toString()
                    .contains(QStringLiteral(" SANZIMAN ")));
}

TEST_P(CatalogueDb, LargeCatalogueGeneratorWritesSearchableItems)
{
    int reported = 0;
    // The callback keeps only the last progress figure, which must equal the number of items asked
    // for.
    SeedLargeCatalogue(*db_, 6000, 500000, 3, [&](int done) { reported = done; });
    EXPECT_EQ(reported, 6000);
    // The generated items are numbered from 500000 upwards, above the seeded demo items.
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM stock WHERE stokno >= 500000")).toInt(), 6000);
    QSqlQuery q = db_->exec(QStringLiteral("SELECT COUNT(DISTINCT durum), SUM(kampanya), SUM(yeni) FROM stock WHERE stokno >= 500000"));
    ASSERT_TRUE(q.next());
    // All six status values occur among the generated items.
    EXPECT_EQ(q.value(0).toInt(), 6);
    EXPECT_GT(q.value(1).toInt(), 100);
    EXPECT_GT(q.value(2).toInt(), 50);
    q.finish();
    const int pictures = db_->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_pictures WHERE stokno >= 500000")).toInt();
    EXPECT_GT(pictures, 300);
    EXPECT_LT(pictures, 1200);
    // Every generated item is found by its code and by its first OEM number.
    QSqlQuery sample = db_->exec(QStringLiteral("SELECT stokno, barkod, oem1 FROM stock WHERE stokno >= 500000 AND stokno % 500 = 7"));
    // The sample keeps items whose number ends 7 modulo 500, which is 12 of the 6000, each giving
    // its code and first OEM number.
    std::vector<std::pair<int, QStringList>> items;
    while (sample.next())
        items.push_back({sample.value(0).toInt(), {sample.value(1).toString(), sample.value(2).toString()}});
    sample.finish();
    int checked = 0;
    for (const auto &[stokno, texts] : items) {
        for (const QString &text : texts) {
            StockSearchRequest r;
            r.text = text;
            // Items without a first OEM number are skipped, so the count below allows for some
            // gaps.
            if (r.text.isEmpty()) continue;
            const std::vector<int> found = Run(r, 500);
            EXPECT_NE(std::find(found.begin(), found.end(), stokno), found.end()) << r.text.toStdString();
            ++checked;
        }
    }
    // More than 15 of the up to 24 texts must actually have been searched.
    EXPECT_GT(checked, 15);
}

// The name generator gives each backend a readable test name in place of an index.
INSTANTIATE_TEST_SUITE_P(Databases, CatalogueDb, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto &info) { return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL"; });

}  // namespace
