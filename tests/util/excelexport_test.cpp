// Excel export, checked by reading the written workbook back.

#include "util/excelexport.h"

#include "tests/support/xlsxreader.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tarsel;
using tarsel::test::ReadXlsxSheet;
using tarsel::test::XlsxCell;
using tarsel::test::XlsxSheet;

namespace {

// Each case checks how ExcelExportFileName turns a chosen path into the saved one. Only the last
// suffix of the file-name part is swapped for .xlsx. A dot inside a directory name is not a
// suffix, whether the separators are slashes or backslashes. A trailing dot is replaced, and a
// name that starts with a dot gets .xlsx appended. An existing .xlsx is kept, and an empty path
// stays empty.
TEST(ExcelExportFileName, Table)
{
    const struct {
        const char *chosen;
        const char *expected;
    } cases[] = {
        {"rapor.txt", "rapor.xlsx"},
        {"rapor", "rapor.xlsx"},
        {"/a.b/rapor", "/a.b/rapor.xlsx"},
        {"rapor.xls", "rapor.xlsx"},
        {"rapor.xlsx", "rapor.xlsx"},
        {"/home/ali/Belgeler/sipariş 12.05.2024.txt", "/home/ali/Belgeler/sipariş 12.05.2024.xlsx"},
        {"rapor.", "rapor.xlsx"},
        {"/tmp/.gizli", "/tmp/.gizli.xlsx"},
        {"C:\\Belgeler\\a.b\\rapor", "C:\\Belgeler\\a.b\\rapor.xlsx"},
        {"", ""},
    };
    // The chosen path is streamed into the failure message, so a failing case names its input.
    for (const auto &c : cases)
        EXPECT_EQ(ExcelExportFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.expected)) << c.chosen;
}

// Builds one row of items for QStandardItemModel::appendRow, which takes ownership of them. An
// invalid QVariant leaves its item with no data set at all, and the export must then write no cell
// (see B3 below).
QList<QStandardItem *> row(const QVariantList &values)
{
    QList<QStandardItem *> items;
    for (const QVariant &v : values) {
        auto *item = new QStandardItem;
        if (v.isValid()) item->setData(v, Qt::EditRole);
        items << item;
    }
    return items;
}

// Each test gets its own temporary directory, which is removed together with the fixture.
class ExcelExportTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Lists every file in the directory, hidden ones included, whose name contains ".part". The
    // tests expect this list to be empty after both successful and failed exports, so any such
    // file left behind fails them.
    QStringList leftovers() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part"));
    }
    QTemporaryDir dir;
};

TEST_F(ExcelExportTest, WritesEveryRowWithTypedCells)
{
    // Seven columns, one per kind of value: integer, double, string, bool, date, date-time and a
    // 64-bit integer.
    QStandardItemModel model(0, 7);
    const QStringList headers{QStringLiteral("No"),    QStringLiteral("Fiyat"), QStringLiteral("Adı"),
                              QStringLiteral("Seç"),   QStringLiteral("Tarih"), QStringLiteral("Zaman"),
                              QStringLiteral("Barkod")};
    model.setHorizontalHeaderLabels(headers);
    const QDate day(2024, 3, 15);
    const QDateTime moment(QDate(2024, 3, 15), QTime(18, 0, 0));
    // The name holds the XML special characters <, >, & and double quotes, which must read back
    // unchanged.
    model.appendRow(row({1, 1234.5, QStringLiteral("Fren balatası <ön> & \"arka\""), true, day, moment,
                         QVariant::fromValue(qlonglong(8690000000000123LL))}));
    // The group row has only a number and a name. Its invalid variants give empty cells, and its
    // children are written right after it.
    QList<QStandardItem *> group = row({2, QVariant(), QStringLiteral("Grup"), QVariant(), QVariant(), QVariant(), QVariant()});
    group.first()->appendRow(row({21, 0.125, QStringLiteral("Çocuk 1"), false, QVariant(), QVariant(), QVariant()}));
    group.first()->appendRow(row({22, -7.0, QStringLiteral("Çocuk 2"), QVariant(), QVariant(), QVariant(), QVariant()}));
    // child(1) is the "Çocuk 2" item, so 221 becomes a grandchild one level below it and must
    // follow it in the sheet.
    group.first()->child(1)->appendRow(row({221, 3.0, QStringLiteral("Torun"), QVariant(), QVariant(), QVariant(), QVariant()}));
    model.appendRow(group);
    // This row carries three values the sheet cannot type: a NaN price, a multi-line name and a
    // date before the day-count epoch used below. Each is expected back as text.
    model.appendRow(row({3, std::numeric_limits<double>::quiet_NaN(), QStringLiteral("çok\nsatırlı"), QVariant(),
                         QDate(1850, 1, 1), QVariant(), QVariant()}));

    const QString file = path(QStringLiteral("rapor.xlsx"));
    ExportGridToExcel(file, &model);
    // Checked before the workbook is read, so a leftover temporary file is reported with its name.
    ASSERT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(',')).toStdString();

    // In cell(row, column) both indexes count from zero: row 0 is the header and model rows start
    // at row 1.
    const XlsxSheet sheet = ReadXlsxSheet(file);
    EXPECT_EQ(sheet.sheetName, QStringLiteral("Sayfa1"));
    ASSERT_EQ(sheet.rowCount(), 7);  // header + 6 rows (tree expanded)

    for (int c = 0; c < headers.size(); ++c) {
        const XlsxCell *h = sheet.cell(0, c);
        ASSERT_TRUE(h) << c;
        EXPECT_TRUE(h->isString());
        EXPECT_EQ(h->text, headers[c]);
    }

    // Depth-first order: parent, its children, a grandchild after its parent.
    const int order[] = {1, 2, 21, 22, 221, 3};
    // Whole numbers are expected with the General format, unlike the double price below, which
    // gets a thousands-separated two-decimal format.
    for (int r = 0; r < 6; ++r) {
        const XlsxCell *no = sheet.cell(r + 1, 0);
        ASSERT_TRUE(no) << r;
        EXPECT_TRUE(no->isNumber()) << r;
        EXPECT_EQ(no->number(), order[r]);
        EXPECT_EQ(no->numberFormat, QStringLiteral("General"));
    }

    // Addresses follow spreadsheet notation: B2 is the price of the first data row, B3 the group
    // row, and B4 and B5 its two children.
    const XlsxCell *price = sheet.cell(QStringLiteral("B2"));
    ASSERT_TRUE(price);
    EXPECT_TRUE(price->isNumber()) << price->type.toStdString();
    EXPECT_EQ(price->number(), 1234.5);
    EXPECT_EQ(price->numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(sheet.cell(QStringLiteral("B4"))->number(), 0.125);
    EXPECT_EQ(sheet.cell(QStringLiteral("B5"))->number(), -7.0);
    EXPECT_EQ(sheet.cell(QStringLiteral("B3")), nullptr);  // empty cell stays empty

    const XlsxCell *name = sheet.cell(QStringLiteral("C2"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type, QStringLiteral("inlineStr"));  // constant memory mode: inline strings
    EXPECT_EQ(name->text, QStringLiteral("Fren balatası <ön> & \"arka\""));
    EXPECT_EQ(sheet.cell(QStringLiteral("C7"))->text, QStringLiteral("çok\nsatırlı"));

    // Booleans are written with type "b" and text 1 or 0. D4 is child 21, whose value is false.
    EXPECT_EQ(sheet.cell(QStringLiteral("D2"))->type, QStringLiteral("b"));
    EXPECT_EQ(sheet.cell(QStringLiteral("D2"))->text, QStringLiteral("1"));
    EXPECT_EQ(sheet.cell(QStringLiteral("D4"))->type, QStringLiteral("b"));
    EXPECT_EQ(sheet.cell(QStringLiteral("D4"))->text, QStringLiteral("0"));

    // A date becomes a count of days from the epoch date the test passes to daysTo, with
    // kExcelDateFormat as its number format.
    const XlsxCell *date = sheet.cell(QStringLiteral("E2"));
    ASSERT_TRUE(date);
    EXPECT_TRUE(date->isNumber());
    EXPECT_EQ(date->number(), QDate(1899, 12, 30).daysTo(day));
    EXPECT_EQ(date->numberFormat, QString::fromLatin1(kExcelDateFormat));
    const XlsxCell *when = sheet.cell(QStringLiteral("F2"));
    ASSERT_TRUE(when);
    // The time of day is added as a fraction: 18:00 is 18/24 = 0.75 on top of the same day count.
    // The comparison allows for double rounding.
    EXPECT_DOUBLE_EQ(when->number(), QDate(1899, 12, 30).daysTo(day) + 0.75);
    EXPECT_EQ(when->numberFormat, QString::fromLatin1(kExcelDateTimeFormat));

    // What a spreadsheet cannot hold as a number or date keeps its text.
    EXPECT_TRUE(sheet.cell(QStringLiteral("G2"))->isString());
    // The 16-digit qlonglong must come back as its decimal text, not as a number cell.
    EXPECT_EQ(sheet.cell(QStringLiteral("G2"))->text, QStringLiteral("8690000000000123"));
    // B7 holds the NaN and E7 the date before the epoch; both must be string cells, the date in
    // year-month-day form.
    EXPECT_TRUE(sheet.cell(QStringLiteral("B7"))->isString());
    EXPECT_TRUE(sheet.cell(QStringLiteral("E7"))->isString());
    EXPECT_EQ(sheet.cell(QStringLiteral("E7"))->text, QStringLiteral("1850-01-01"));

    // Widths estimated from the contents: the long text column is wider.
    ASSERT_TRUE(sheet.columnWidths.contains(2));
    // Column 2 holds the long name texts, while column 0 holds short numbers, so its estimated
    // width must be larger.
    EXPECT_GT(sheet.columnWidths.value(2), sheet.columnWidths.value(0));
}

// A model whose edit values differ from what it displays.
class DisplayModel : public QAbstractTableModel {
public:
    // A flat two-by-two table: any valid parent has no rows or columns, so the export finds no
    // children to expand.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 0 answers both roles. The edit role gives 12.5 times the row number counted from
        // 1, and the display role gives that same value followed by " TL". Column 1 answers only
        // the display role.
        if (index.column() == 0) {
            if (role == Qt::EditRole) return 12.5 * (index.row() + 1);
            if (role == Qt::DisplayRole) return QStringLiteral("%1 TL").arg(12.5 * (index.row() + 1));
        } else if (role == Qt::DisplayRole) {
            return QStringLiteral("yalnız görünen %1").arg(index.row());
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Section 1 gets an empty string rather than an invalid variant, yet the test below
        // expects no B1 cell for it.
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return section == 0 ? QStringLiteral("Tutar") : QString();
        return {};
    }
};

TEST_F(ExcelExportTest, EditRoleFirstThenDisplayRole)
{
    DisplayModel model;
    const QString file = path(QStringLiteral("r.xlsx"));
    ExportGridToExcel(file, &model);
    const XlsxSheet sheet = ReadXlsxSheet(file);
    EXPECT_EQ(sheet.cell(QStringLiteral("A1"))->text, QStringLiteral("Tutar"));
    EXPECT_EQ(sheet.cell(QStringLiteral("B1")), nullptr);  // empty header
    EXPECT_TRUE(sheet.cell(QStringLiteral("A2"))->isNumber());
    // A3 is model row 1, whose edit value is 12.5 * 2 = 25.0. Getting the number 25.0 rather than
    // the text "25 TL" shows that the edit role is read first.
    EXPECT_EQ(sheet.cell(QStringLiteral("A3"))->number(), 25.0);
    // Column 1 has no edit value, so its display text is what is written.
    EXPECT_EQ(sheet.cell(QStringLiteral("B3"))->text, QStringLiteral("yalnız görünen 1"));
}

TEST_F(ExcelExportTest, ManyRowsWithProgress)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Sıra"), QStringLiteral("Stok")});
    for (int i = 0; i < 2500; ++i) model.appendRow(row({i, QStringLiteral("STK-%1").arg(i)}));

    std::vector<std::pair<qint64, qint64>> calls;
    const QString file = path(QStringLiteral("buyuk.xlsx"));
    // The callback receives the rows written so far and the total row count.
    ExportGridToExcel(file, &model, [&](qint64 done, qint64 total) { calls.emplace_back(done, total); });

    // One call comes before any row, one after each full 1000 rows, and a last one at the end. For
    // 2500 rows that gives 0, 1000 and 2000, then 2500 for the final 500 rows.
    const std::vector<std::pair<qint64, qint64>> expected{{0, 2500}, {1000, 2500}, {2000, 2500}, {2500, 2500}};
    EXPECT_EQ(calls, expected);
    const XlsxSheet sheet = ReadXlsxSheet(file);
    EXPECT_EQ(sheet.rowCount(), 2501);
    // Sheet row 2500 holds model row 2499, because sheet row 0 is the header.
    EXPECT_EQ(sheet.cell(2500, 0)->number(), 2499);
    EXPECT_EQ(sheet.cell(2500, 1)->text, QStringLiteral("STK-2499"));
}

TEST_F(ExcelExportTest, OverwritesAnExistingFile)
{
    const QString file = path(QStringLiteral("eski.xlsx"));
    {
        // The target holds bytes that are not a workbook, so the export must replace the file
        // rather than read or extend it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    QStandardItemModel model(0, 1);
    model.appendRow(row({42}));
    ExportGridToExcel(file, &model);
    EXPECT_EQ(ReadXlsxSheet(file).cell(QStringLiteral("A2"))->number(), 42);
    // Replacing an existing file must leave no temporary file behind either.
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ExcelExportTest, FailedExportLeavesTheOldFileAlone)
{
    const QString file = path(QStringLiteral("korunan.xlsx"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QStandardItemModel model(0, 1);
    // 3000 rows guarantee a callback with done = 1000 before the export ends, and that call throws
    // from inside the export.
    for (int i = 0; i < 3000; ++i) model.appendRow(row({i}));
    // Cancelling from the progress callback aborts like any other error.
    EXPECT_THROW(ExportGridToExcel(file, &model,
                                   [](qint64 done, qint64) {
                                       // The exception passes out of ExportGridToExcel with its
                                       // own type, which EXPECT_THROW checks.
                                       if (done >= 1000) throw std::runtime_error("cancelled");
                                   }),
                 std::runtime_error);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old bytes being intact shows the target was not touched before the failure; the empty
    // leftover list shows the partial output was removed.
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(',')).toStdString();
}

// The whole message is compared, with the path filled in by arg. The first case has a missing
// parent folder; the second targets the temporary directory itself, which exists as a folder.
TEST_F(ExcelExportTest, ErrorsNameTheFile)
{
    QStandardItemModel model(0, 1);
    const struct {
        QString file;
        const char *fragment;
    } cases[] = {
        {path(QStringLiteral("yok/klasor/rapor.xlsx")), "Excel dosyası kaydedilemedi: %1 (klasör yok)"},
        {dir.path(), "Excel dosyası kaydedilemedi: %1 (bu adda bir klasör var)"},
    };
    for (const auto &c : cases) {
        try {
            ExportGridToExcel(c.file, &model);
            ADD_FAILURE() << "no error for " << c.file.toStdString();
        } catch (const std::runtime_error &e) {
            const std::string msg = e.what();
            EXPECT_EQ(QString::fromStdString(msg), QString::fromUtf8(c.fragment).arg(c.file));
        }
    }
    // A null model is refused with the same exception type.
    EXPECT_THROW(ExportGridToExcel(path(QStringLiteral("a.xlsx")), nullptr), std::runtime_error);
}

TEST_F(ExcelExportTest, TooManyColumnsIsAnError)
{
    QStandardItemModel model(0, 16385);
    // 16385 is one more than the 16384 columns an xlsx sheet can hold. The failure must come
    // before any file appears at the target path.
    EXPECT_THROW(ExportGridToExcel(path(QStringLiteral("genis.xlsx")), &model), std::runtime_error);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("genis.xlsx"))));
}

TEST_F(ExcelExportTest, ControlCharactersAndLongTextSurvive)
{
    QStandardItemModel model(0, 2);
    // U+0001 cannot appear literally in XML 1.0 text, yet the cell must read back with it, next to
    // a tab.
    const QString control = QStringLiteral("a") + QChar(0x01) + QStringLiteral("b\tc");
    // 40000 characters exceed the per-cell limit checked below, so the export must cut the text
    // instead of failing.
    const QString longText(40000, QLatin1Char('x'));
    model.appendRow(row({control, longText}));
    const QString file = path(QStringLiteral("metin.xlsx"));
    ExportGridToExcel(file, &model);
    const XlsxSheet sheet = ReadXlsxSheet(file);
    EXPECT_EQ(sheet.cell(QStringLiteral("A2"))->text, control);
    EXPECT_EQ(sheet.cell(QStringLiteral("B2"))->text.size(), 32767);  // a cell's limit
}

TEST_F(ExcelExportTest, EmptyModelGivesAHeaderOnlySheet)
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    const QString file = path(QStringLiteral("bos.xlsx"));
    // With zero rows, the export still writes the header row and nothing else.
    ExportGridToExcel(file, &model);
    const XlsxSheet sheet = ReadXlsxSheet(file);
    EXPECT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(sheet.cell(QStringLiteral("B1"))->text, QStringLiteral("B"));
}

}  // namespace
