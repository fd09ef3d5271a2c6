// The quick order's pasted list: separators, quantities, headers, limits.

#include "basket/quickorderlist.h"

#include <gtest/gtest.h>

using namespace tarsel;

namespace {

// One expected entry of the parsed list. wholeLine stays empty when a tab or semicolon split the
// cells. When blanks split them, it holds the trimmed line, so "  TRS-FB4346   3  " keeps
// "TRS-FB4346   3". A refused quantity reads as 0 with ok false.
struct Expect {
    QString code, wholeLine;
    int quantity;
    bool ok;
};

// Parses the text and compares every entry field by field, in order. The size check is an ASSERT
// so a short result stops the test before indexing past its end. The trace and the index printed
// with each failure show which text and entry broke.
void ExpectLines(const QString &text, const std::vector<Expect> &expected, bool header = false)
{
    SCOPED_TRACE(text.toStdString());
    const QuickOrderList list = ParseQuickOrderList(text);
    EXPECT_EQ(list.headerSkipped, header);
    ASSERT_EQ(list.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.lines[i].code, expected[i].code) << i;
        EXPECT_EQ(list.lines[i].wholeLine, expected[i].wholeLine) << i;
        EXPECT_EQ(list.lines[i].quantity, expected[i].quantity) << i;
        EXPECT_EQ(list.lines[i].quantityOk, expected[i].ok) << i;
    }
}

// Tabs and semicolons split cells, and empty cells are skipped. With blanks the last token is
// taken as the quantity: "7263 2196 49" gives code "7263 2196" and 49 pieces, while wholeLine
// keeps the full text. A dot groups thousands only by three: "12.500" is 12500, but "1.0000" is
// refused. 99999 is accepted and 100000 is not.
TEST(QuickOrderList, SeparatorsAsTheyComeFromSpreadsheetsMailsAndFiles)
{
    const struct {
        const char *text;
        Expect line;
    } cases[] = {
        {"TRS-FB4346\t3", {"TRS-FB4346", "", 3, true}},
        {"TRS-FB4346;3", {"TRS-FB4346", "", 3, true}},
        {"  TRS-FB4346   3  ", {"TRS-FB4346", "TRS-FB4346   3", 3, true}},
        {"TRS-FB4346", {"TRS-FB4346", "", 1, true}},             // no quantity: one piece
        {"7263 2196 49\t2", {"7263 2196 49", "", 2, true}},      // an OEM number with blanks in its cell
        {"7263 2196 49", {"7263 2196", "7263 2196 49", 49, true}},  // the server tries the whole line too
        {"\tTRS-FB4346\t\t5", {"TRS-FB4346", "", 5, true}},      // empty cells are skipped
        {"TRS-FB4346;;", {"TRS-FB4346", "", 1, true}},
        {"A;1.000", {"A", "", 1000, true}},                       // thousands dot
        {"A 12.500", {"A", "A 12.500", 12500, true}},
        {"A\t2,5", {"A", "", 0, false}},                          // pieces are whole
        {"A 2.5", {"A", "A 2.5", 0, false}},
        {"A\t0", {"A", "", 0, false}},
        {"A\t-3", {"A", "", 0, false}},
        {"A\tiki", {"A", "", 0, false}},
        {"A\t100000", {"A", "", 0, false}},                       // above the most a line may order
        {"A\t99999", {"A", "", 99999, true}},
        {"A\t1.0000", {"A", "", 0, false}},
    };
    for (const auto &c : cases) ExpectLines(QString::fromUtf8(c.text), {c.line});
}

TEST(QuickOrderList, EmptyLinesAndLineEndsAndTheSpreadsheetHeader)
{
    // A lone CR ends a line just as LF and CRLF do; it is what splits "B;2" from "C 3". Empty and
    // whitespace-only lines give no entry.
    ExpectLines(QStringLiteral("\r\nA\t1\r\n\r\n   \nB;2\rC 3\n\n"),
                {{"A", "", 1, true}, {"B", "", 2, true}, {"C", "C 3", 3, true}});
    EXPECT_EQ(ParseQuickOrderList(QStringLiteral("\n\nA\t1")).lines[0].lineNo, 3);

    // Each of these first lines is taken as a header, whether its words are split by tab,
    // semicolon or blank.
    for (const char *header : {"Kod\tMiktar", "Stok Kodu;Adet", "Ürün Kodu Miktar", "OEM No.\tQty", "Parça No;Adedi"})
        ExpectLines(QString::fromUtf8(header) + QStringLiteral("\nA\t1"), {{"A", "", 1, true}}, true);
    // Only the first line can be a header, and a code is never one.
    ExpectLines(QStringLiteral("A\t1\nKod\tMiktar"), {{"A", "", 1, true}, {"Kod", "", 0, false}});
    // A first line with no header words is read as a code; since its last token is no number, the
    // whole line is the code and it orders one piece.
    ExpectLines(QStringLiteral("NOVA STOK\nA\t1"), {{"NOVA STOK", "", 1, true}, {"A", "", 1, true}});
}

TEST(QuickOrderList, AThousandLinesAreReadAndTheRestCounted)
{
    QString text;
    for (int i = 1; i <= 1003; ++i) text += QStringLiteral("KOD%1\t%2\n").arg(i).arg(i % 7 + 1);
    const QuickOrderList list = ParseQuickOrderList(text);
    ASSERT_EQ(int(list.lines.size()), kMaxQuickOrderLines);
    EXPECT_EQ(list.linesOverLimit, 3);
    EXPECT_EQ(list.lines.back().code, QStringLiteral("KOD1000"));
    EXPECT_EQ(list.lines.back().quantity, 1000 % 7 + 1);
    EXPECT_EQ(list.lines.back().lineNo, 1000);
}

}  // namespace
