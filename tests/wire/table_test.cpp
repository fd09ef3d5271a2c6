/*
 * Tests the table codec and DataTable. A table with one column of each FieldType is written with
 * WriteTable, read back with ReadTable and compared by name, type and cell. The default and
 * ASCII-only writers must decode to the same table, even for long texts full of escapes. Other
 * cases cover an empty table, the optional total member that marks a cut answer, and the messages
 * of refused tables. The rest covers DataTable's rules for appending rows, changing cells in place
 * and reading an int32 out of columns of other types.
 */
#include "wire/tablecodec.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>
#include <stdexcept>

using namespace tarsel;

namespace {

// Row 0 holds ordinary values, row 1 only nulls, and row 2 empty or extreme ones such as an empty
// string, INT32_MIN and an empty blob, so an empty value must stay distinct from a null after the
// round trip.
DataTable everyType()
{
    DataTable t;
    t.addColumn("ADI", FieldType::String, 60);
    t.addColumn("STOK_STOKNO", FieldType::Int32);
    t.addColumn("BUYUK", FieldType::Int64);
    t.addColumn("FIYAT", FieldType::Float64);
    t.addColumn("TUTAR", FieldType::Currency);
    t.addColumn("SEC", FieldType::Bool);
    t.addColumn("TARIH", FieldType::DateTime);
    t.addColumn("RESIM", FieldType::Blob);
    const QByteArray binary("\x00\xff\x01\"\\\n", 6);
    t.appendRow({QString("FREN BALATASI \"ön\" ğüşiöç"), 1234, qint64(1) << 40, 307.8, 12.5, true,
                 QDateTime(QDate(2026, 12, 11), QTime(14, 30)), binary});
    t.appendRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    t.appendRow({QString(""), INT32_MIN, qint64(-1), -0.1, 0.0, false, 0.0, QByteArray()});
    return t;
}

std::string encode(const DataTable &t)
{
    wire::JsonWriter w;
    wire::WriteTable(w, t);
    return w.take();
}

DataTable decode(const std::string &json)
{
    simdjson::dom::parser p;
    DataTable t;
    wire::ReadTable(wire::ParseDocument(p, json), t);
    return t;
}

}  // namespace

TEST(TableCodec, EveryColumnTypeRoundTrips)
{
    const DataTable src = everyType();
    const DataTable back = decode(encode(src));
    ASSERT_EQ(back.columnCount(), src.columnCount());
    ASSERT_EQ(back.rowCount(), 3u);
    for (int c = 0; c < src.columnCount(); ++c) {
        EXPECT_EQ(back.columns[c].name, src.columns[c].name);
        EXPECT_EQ(back.columns[c].type, src.columns[c].type);
        // size carries the declared width, such as 60 for ADI, through the round trip.
        EXPECT_EQ(back.columns[c].size, src.columns[c].size);
        for (std::size_t r = 0; r < 3; ++r) {
            // The null state is checked apart from the value, so that the null row and the empty
            // third row cannot pass for each other.
            EXPECT_EQ(back.columns[c].isNull(r), src.columns[c].isNull(r)) << c << "," << r;
            EXPECT_EQ(back.value(r, c), src.value(r, c)) << src.columns[c].name.toStdString() << " row " << r;
        }
    }
    // bytesAt gives the raw bytes, so the blob must come back byte for byte, not merely as an
    // equal QVariant.
    EXPECT_EQ(back.columns[7].bytesAt(0), std::string_view("\x00\xff\x01\"\\\n", 6));
    // text() finds the column ADI under the lower-case name adi.
    EXPECT_EQ(back.text(0, "adi"), QString("FREN BALATASI \"ön\" ğüşiöç"));
    EXPECT_DOUBLE_EQ(back.number(0, "FIYAT"), 307.8);
    // Column 6 is TARIH: its cell comes back from value() as a QDateTime equal to the one
    // appended.
    EXPECT_EQ(back.value(0, 6).toDateTime(), QDateTime(QDate(2026, 12, 11), QTime(14, 30)));
}

// Rows are written by a direct path, the ASCII-only writer goes cell by cell:
// both give the same table, also for texts longer than a row's scratch room
// and full of characters that need escaping.
TEST(TableCodec, DirectAndCellByCellWritersAgree)
{
    DataTable src = everyType();
    std::string longText;
    // Every seventh piece needs escapes and holds a non-ASCII letter, and the rest is plain. The
    // result is a text longer than a row's scratch room.
    for (int i = 0; i < 3000; ++i) longText += (i % 7 == 0) ? "\"\\\n\x01ğ" : "a";
    const QVariantList row{QString::fromStdString(longText), 7, qint64(7), 0.29, -1234.05, true, 46000.5,
                           QByteArray(5000, '\x7f')};
    // 300 copies follow the three rows of everyType, so row 3 onwards holds the long text and a
    // 5000-byte blob.
    for (int i = 0; i < 300; ++i) src.appendRow(row);

    wire::JsonWriter ascii(true);
    wire::WriteTable(ascii, src);
    const std::string direct = encode(src);
    const DataTable a = decode(direct), b = decode(ascii.take());
    ASSERT_EQ(a.rowCount(), src.rowCount());
    ASSERT_EQ(b.rowCount(), src.rowCount());
    for (int c = 0; c < src.columnCount(); ++c) {
        for (std::size_t r = 0; r < src.rowCount(); ++r) {
            ASSERT_EQ(a.value(r, c), src.value(r, c)) << c << "," << r;
            ASSERT_EQ(b.value(r, c), src.value(r, c)) << c << "," << r;
        }
    }
    // Row 5 is one of the appended rows; its text must survive the direct writer byte for byte.
    EXPECT_EQ(a.columns[0].bytesAt(5), longText);
}

TEST(TableCodec, EmptyTableKeepsItsColumns)
{
    DataTable t;
    t.addColumn("SIRANO", FieldType::Int32);
    const DataTable back = decode(encode(t));
    // A table with no rows still writes its column list, so the decoded table has one column.
    EXPECT_EQ(back.columnCount(), 1);
    EXPECT_EQ(back.rowCount(), 0u);
}

TEST(TableCodec, ACutAnswerCarriesItsMatchCountAndUnknownMembersAreIgnored)
{
    DataTable t;
    t.addColumn("SIRANO", FieldType::Int32);
    t.appendRow({1});
    t.appendRow({2});
    const std::string whole = encode(t);
    // With matchedRows unset, the writer adds no total member and the decoded table is not cut.
    EXPECT_EQ(whole.find("total"), std::string::npos) << "a whole answer names no total: " << whole;
    EXPECT_FALSE(decode(whole).isCut());

    // A match count above the two rows sent marks the answer as cut, and the decoder carries 12345
    // into matchedRows.
    t.matchedRows = 12345;
    const DataTable back = decode(encode(t));
    EXPECT_EQ(back.rowCount(), 2u);
    EXPECT_EQ(back.matchedRows, 12345);

    const struct {
        const char *json;
        qint64 matched;
    } cases[] = {
        // What an older reader met: a member it does not know, before or after the rows.
        {R"({"columns":[{"name":"A","type":"int32"}],"rows":[[1]],"total":7,"later":{"x":[1,2]}})", 7},
        {R"({"total":3,"note":"x","columns":[{"name":"A","type":"int32"}],"rows":[[1]]})", 3},
        // A total that is not a count of at least the rows is no cut.
        {R"({"columns":[{"name":"A","type":"int32"}],"rows":[[1],[2]],"total":1})", -1},
        {R"({"columns":[{"name":"A","type":"int32"}],"rows":[[1]],"total":"many"})", -1},
    };
    // A total smaller than the row count, or one that is not a number, leaves matchedRows at -1.
    // Members the decoder does not know are skipped wherever they stand.
    for (const auto &c : cases) {
        const DataTable d = decode(c.json);
        // Only the third case holds a row [2], so it expects two rows and the others one.
        EXPECT_EQ(d.rowCount(), std::string_view(c.json).find("[2]") != std::string_view::npos ? 2u : 1u) << c.json;
        EXPECT_EQ(d.matchedRows, c.matched) << c.json;
    }
    DataTable cleared = back;
    cleared.clearRows();
    // clearRows drops the cut state together with the rows.
    EXPECT_FALSE(cleared.isCut());
}

TEST(TableCodec, BadTablesNameTheProblem)
{
    struct Case {
        const char *json;
        const char *mentions;
    } cases[] = {
        {R"({"columns":[{"name":"A","type":"int32"}],"rows":[["x"]]})", "row 0, column A"},
        {R"({"columns":[{"name":"A","type":"int32"}],"rows":[[1],[3000000000]]})", "row 1, column A"},
        {R"({"columns":[{"name":"A","type":"int32"}],"rows":[[1,2]]})", "2 cells"},
        {R"({"columns":[{"name":"A","type":"decimal"}],"rows":[]})", "unknown type"},
        {R"({"columns":[{"type":"int32"}],"rows":[]})", "no name"},
        {R"({"columns":[{"name":"B","type":"blob"}],"rows":[["***"]]})", "base64"},
        {R"({"rows":[]})", "columns"},
        {R"([])", "object"},
    };
    // Each bad table must raise ProtocolError whose message contains the listed phrase, such as
    // the row and column of a cell 3000000000 that no int32 holds. ADD_FAILURE is reached only if
    // decode accepts the document.
    for (const auto &c : cases) {
        try {
            decode(c.json);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const wire::ProtocolError &e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.json << " -> " << e.what();
        }
    }
}

TEST(DataTable, AppendRowOfWrongTypeLeavesTableRectangular)
{
    DataTable t;
    t.addColumn("A", FieldType::String);
    t.addColumn("B", FieldType::Int32);
    t.appendRow({"x", 1});
    // The text cannot fill the Int32 column B, so appendRow throws; checkShape then shows that
    // column A did not keep half of the rejected row.
    EXPECT_THROW(t.appendRow({"y", "not a number"}), std::invalid_argument);
    EXPECT_NO_THROW(t.checkShape());
    EXPECT_EQ(t.rowCount(), 1u);
}

TEST(DataTable, CellsChangeInPlace)
{
    DataTable t;
    t.addColumn("ADI", FieldType::String);
    t.addColumn("SEC", FieldType::Bool);
    t.addColumn("BAKIYE", FieldType::Float64);
    t.appendRow({"bir", false, 1.0});
    t.appendRow({"iki", true, QVariant()});
    t.appendRow({"üç", false, 3.0});
    t.columns[0].setString(0, "birinci satır");  // longer: later rows must move
    t.columns[0].setString(2, "3");               // shorter
    t.columns[1].setBool(0, true);
    t.columns[2].setDouble(1, 42.5);  // a null becomes a value
    t.columns[2].setNull(2);
    EXPECT_EQ(t.text(0, "ADI"), "birinci satır");
    EXPECT_EQ(t.text(1, "ADI"), "iki");
    EXPECT_EQ(t.text(2, "ADI"), "3");
    EXPECT_TRUE(t.columns[1].boolAt(0));
    EXPECT_FALSE(t.columns[2].isNull(1));
    EXPECT_DOUBLE_EQ(t.number(1, "BAKIYE"), 42.5);
    EXPECT_TRUE(t.columns[2].isNull(2));
    // A comma decimal is refused with invalid_argument and the next line shows the cell kept its
    // null; only the dot form 7.5 is accepted.
    EXPECT_THROW(t.columns[2].setVariant(2, "7,5"), std::invalid_argument);  // not a number
    EXPECT_TRUE(t.columns[2].isNull(2));  // and the cell kept what it held
    t.columns[2].setVariant(2, "7.5");
    EXPECT_DOUBLE_EQ(t.number(2, "BAKIYE"), 7.5);
}

// Reading a whole number out of a column of another type: fractions are cut,
// anything a 32-bit integer cannot hold is refused instead of wrapped.
TEST(DataTable, Int32ReadOfAnotherTypeChecksTheRange)
{
    // Each row holds the same number in a Float64, an Int64 and a String column. Fractions are cut
    // toward zero and the exact int32 limits pass. 2147483648, 1e10, -1e300 and NaN, with their
    // Int64 and text counterparts, must throw out_of_range.
    DataTable t;
    t.addColumn("F", FieldType::Float64);
    t.addColumn("L", FieldType::Int64);
    t.addColumn("S", FieldType::String);
    const struct {
        QVariant f, l, s;
        bool fits;
        std::int32_t expected;
    } rows[] = {
        {7.9, qint64(7), "7", true, 7},
        {-7.9, qint64(-7), "-7.9", true, -7},
        {2147483647.0, qint64(2147483647), "2147483647", true, 2147483647},
        {-2147483648.0, qint64(-2147483648LL), "-2147483648", true, INT32_MIN},
        {2147483648.0, qint64(2147483648LL), "2147483648", false, 0},
        {1e10, qint64(10000000000LL), "1e10", false, 0},
        {-1e300, qint64(INT64_MIN), "-1e300", false, 0},
        {std::numeric_limits<double>::quiet_NaN(), qint64(INT64_MAX), "nan", false, 0},
    };
    for (const auto &r : rows) t.appendRow({r.f, r.l, r.s});
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        for (const char *col : {"F", "L", "S"}) {
            // SCOPED_TRACE names the column and row in any failure inside this loop body.
            SCOPED_TRACE(std::string(col) + " row " + std::to_string(i));
            if (rows[i].fits) EXPECT_EQ(t.int32(i, col), rows[i].expected);
            else EXPECT_THROW(t.int32(i, col), std::out_of_range);
        }
    }
}
