// Export of a grid read back from the written workbook.
#include "grid/datagrid.h"
#include "util/folders.h"
#include "grid/gridmodel.h"

#include "gridtestutil.h"
#include "tests/support/xlsxreader.h"
#include "util/money.h"

#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarsel;
using test::MakeTable;
using test::ReadXlsxSheet;
using test::XlsxSheet;

namespace {

// Each test gets a fresh temporary folder, grid and four-row table. The rows are in date order,
// and the NOT field holds the same text in every row but is bound to a hidden grid column.
struct ExportTest : ::testing::Test {
    // Removed with the fixture, together with the files the test wrote.
    QTemporaryDir dir;
    DataGrid grid;
    std::shared_ptr<DataTable> table = MakeTable(
        {{"SATICIADI", FieldType::String}, {"TARIH", FieldType::DateTime}, {"IDNO", FieldType::Int32},
         {"DURUM", FieldType::Int32}, {"TUTAR", FieldType::Float64}, {"NOT", FieldType::String}},
        {
            {QStringLiteral("Zeki"), QDateTime(QDate(2024, 2, 1), QTime(0, 0)), 11, 1, 1234.5, QStringLiteral("gizli")},
            {QStringLiteral("Ayşe"), QDateTime(QDate(2024, 2, 2), QTime(9, 30)), 12, 2, 10.25, QStringLiteral("gizli")},
            {QStringLiteral("Zeki"), QDateTime(QDate(2024, 2, 3), QTime(0, 0)), 13, 0, 0.75, QStringLiteral("gizli")},
            {QStringLiteral("Ayşe"), QDateTime(QDate(2024, 2, 4), QTime(0, 0)), 14, 5, 100.0, QStringLiteral("gizli")},
        });

    void SetUp() override
    {
        // Without the folder every written path would fail, so the test stops here.
        ASSERT_TRUE(dir.isValid());
        SetFloatDisplayFormats(*table);
        // Of these seven columns, the hidden NOT column and the INDIR button column, which has no
        // table field, are expected to stay out of the file, leaving Satıcı, Tarih, Sipariş No,
        // Durum and Tutar at indices 0 to 4.
        grid.setColumns({
            GridColumn::text(QStringLiteral("SATICIADI"), QStringLiteral("Satıcı")),
            GridColumn::text(QStringLiteral("TARIH"), QStringLiteral("Tarih")),
            GridColumn::text(QStringLiteral("IDNO"), QStringLiteral("Sipariş No")),
            GridColumn::icon(QStringLiteral("DURUM"), QStringLiteral("Durum"), 1, IconSet::stockStates()),
            GridColumn::text(QStringLiteral("TUTAR"), QStringLiteral("Tutar")),
            GridColumn::text(QStringLiteral("NOT"), QStringLiteral("Not")).hidden(),
            GridColumn::button(QStringLiteral("INDIR"), QStringLiteral("İndir"), QStringLiteral("download")),
        });
        grid.setTable(table);
        grid.resize(900, 300);
    }
    // Builds a file name inside the temporary folder.
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Returns an empty string for a cell that is absent, so text checks need no null test; checks
    // on type or number fetch the cell and test it first.
    static QString text(const XlsxSheet &s, int r, int c)
    {
        const auto *cell = s.cell(r, c);
        return cell ? cell->text : QString();
    }
};

TEST_F(ExportTest, FlatGridWritesVisibleColumnsRowsInViewOrderAndNativeTypes)
{
    // Descending amount gives 1234.5 (Zeki), 100.0 (Ayşe), 10.25 (Ayşe), 0.75 (Zeki).
    grid.model()->sort(grid.columnIndex(QStringLiteral("TUTAR")), Qt::DescendingOrder);
    // These texts match DURUM 1, 2 and 0 but not 5, so the 100.0 order drops out and three rows
    // remain.
    grid.model()->setColumnFilterTexts(grid.columnIndex(QStringLiteral("DURUM")),
                                       {QStringLiteral("Var"), QStringLiteral("Telefon Açınız"), QStringLiteral("Yok")});
    grid.setFooterSummaries({GridSummary::count(QStringLiteral("TARIH")), GridSummary::sum(QStringLiteral("TUTAR"))});
    const QString file = path("liste.xlsx");
    grid.exportToExcel(file);

    const XlsxSheet s = ReadXlsxSheet(file);
    // Header: the shown columns only (no hidden "Not", no button column).
    EXPECT_EQ(text(s, 0, 0), QStringLiteral("Satıcı"));
    EXPECT_EQ(text(s, 0, 4), QStringLiteral("Tutar"));
    // Column 5 lies past the last shown column, so no cell may exist there.
    EXPECT_EQ(s.cell(0, 5), nullptr);
    // Rows: 1234,5 / 10,25 / 0,75, then the footer.
    ASSERT_EQ(s.rowCount(), 5);
    EXPECT_EQ(text(s, 1, 0), QStringLiteral("Zeki"));
    EXPECT_EQ(text(s, 2, 0), QStringLiteral("Ayşe"));
    // The third data row is the 0.75 order, whose IDNO is 13.
    EXPECT_EQ(text(s, 3, 2), QStringLiteral("13"));
    const auto *money = s.cell(1, 4);
    ASSERT_NE(money, nullptr);
    EXPECT_TRUE(money->isNumber());
    EXPECT_DOUBLE_EQ(money->number(), 1234.5);
    // The money column carries its two-decimal number format into the cell.
    EXPECT_EQ(money->numberFormat, QStringLiteral("#,##0.00"));
    const auto *id = s.cell(1, 2);
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->isNumber());
    const auto *date = s.cell(2, 1);
    ASSERT_NE(date, nullptr);
    EXPECT_TRUE(date->isNumber()) << "dates are spreadsheet dates";
    // Day serial 45324 plus 9.5 hours / 24 = 0.395833 of a day.
    EXPECT_NEAR(date->number(), 45324.395833, 1e-5);  // 2024-02-02 09:30
    const auto *state = s.cell(2, 3);
    ASSERT_NE(state, nullptr);
    // An icon column is written as the text of its state, here DURUM 2 of the 10.25 order.
    EXPECT_TRUE(state->isString());
    EXPECT_EQ(state->text, QStringLiteral("Telefon Açınız"));
    // Footer: count under Tarih, sum under Tutar.
    EXPECT_EQ(text(s, 4, 1), QStringLiteral("3"));
    // 1234.5 + 10.25 + 0.75 = 1245.5, with the filtered-out 100.0 order left out.
    EXPECT_NEAR(s.cell(4, 4)->number(), 1245.5, 1e-9);
}

TEST_F(ExportTest, GroupedGridIsWrittenWithEveryGroupExpanded)
{
    // The grouped column is hidden, so Tarih becomes the first written column and holds the group
    // captions.
    grid.setColumnVisible(QStringLiteral("SATICIADI"), false);
    grid.setGrouping(QStringLiteral("SATICIADI"), {GridSummary::sum(QStringLiteral("TUTAR"))});
    // Collapsing on screen must not shorten the file.
    grid.collapseAllGroups();
    const QString file = path("gruplu.xlsx");
    grid.exportToExcel(file);

    const XlsxSheet s = ReadXlsxSheet(file);
    EXPECT_EQ(text(s, 0, 0), QStringLiteral("Tarih"));
    // Per group: caption line, two orders, footer; captions only in column 0.
    const char *firstColumn[] = {"Ayşe (2)", nullptr, nullptr, nullptr, "Zeki (2)", nullptr, nullptr, nullptr};
    // Header row plus eight group lines; no grid footer is set in this test.
    ASSERT_EQ(s.rowCount(), 9);
    for (int r = 0; r < 8; ++r) {
        if (!firstColumn[r]) continue;
        EXPECT_EQ(text(s, r + 1, 0), QString::fromUtf8(firstColumn[r])) << "row " << r + 1;
    }
    // Column 3 is Tutar; Ayşe's orders are 10.25 and 100.0 in table order.
    EXPECT_NEAR(s.cell(2, 3)->number(), 10.25, 1e-9);   // Ayşe's first order
    // 10.25 + 100.0 = 110.25.
    EXPECT_NEAR(s.cell(4, 3)->number(), 110.25, 1e-9);  // Ayşe's group footer
    // 1234.5 + 0.75 = 1235.25.
    EXPECT_NEAR(s.cell(8, 3)->number(), 1235.25, 1e-9); // Zeki's group footer
}

TEST_F(ExportTest, EmptyGridWritesItsHeader)
{
    // An empty filter list leaves no row visible.
    grid.model()->setColumnFilter(0, {});
    const QString file = path("bos.xlsx");
    grid.exportToExcel(file);
    const XlsxSheet s = ReadXlsxSheet(file);
    EXPECT_EQ(s.rowCount(), 1);
    EXPECT_EQ(text(s, 0, 2), QStringLiteral("Sipariş No"));
}

TEST_F(ExportTest, ReloadDuringTheExportStopsItAndWritesNothing)
{
    // The progress display lets queued work run; a load starting then ends the export.
    QTimer::singleShot(0, &grid, [this] { grid.beginReload(); });
    const QString file = path("yarim.xlsx");
    grid.show();
    // The zero-delay timer fires while the export is running and starts a reload, which must end
    // the export with an exception.
    EXPECT_THROW(grid.exportToExcel(file), std::runtime_error);
    // A stopped export leaves no partly written file behind.
    EXPECT_FALSE(QFileInfo::exists(file));
    // Balances the reload begun by the timer, so the grid is not left mid-reload when the fixture
    // is destroyed.
    grid.endReload();
}

TEST_F(ExportTest, TheSaveDialogSpeaksTurkish)
{
    QStringList texts;
    QString startFolder;
    bool seen = false;
    int tries = 0;
    // Parented to the grid, so it is deleted with the fixture.
    auto *poll = new QTimer(&grid);
    // The name is typed and the dialog accepted at every tick until it
    // closes. After ten seconds it is closed without a file, so
    // the test fails instead of waiting for ever.
    QObject::connect(poll, &QTimer::timeout, &grid, [&, poll] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Ticks before the dialog is visible do nothing.
        if (!dialog || !dialog->isVisible()) return;
        // Texts and the start folder are captured only once, before setDirectory below moves the
        // dialog.
        if (!seen) {
            seen = true;
            startFolder = dialog->directory().absolutePath();
            texts << dialog->windowTitle();
            for (auto *l : dialog->findChildren<QLabel *>())
                if (l->isVisible()) texts << l->text();
            for (auto *b : dialog->findChildren<QPushButton *>())
                if (b->isVisible()) texts << b->text();
        }
        // selectFile() leaves the name box alone while it has the focus
        // (as it has once the dialog is shown): the name is typed instead.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name && name->text() != QLatin1String("rapor.txt")) {
            // Points the dialog at the temporary folder so the file lands inside it.
            dialog->setDirectory(QFileInfo(path("rapor.txt")).absolutePath());
            name->setText(QStringLiteral("rapor.txt"));
        }
        // 400 ticks of 25 ms give the ten-second limit.
        if (++tries > 400) {
            poll->stop();
            dialog->reject();
            return;
        }
        // Queued, so accept runs after this slot returns, from the dialog's own event loop.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    poll->start(25);
    // Blocks in the dialog until the timer accepts or rejects it.
    const QString written = grid.exportToExcelWithDialog();
    ASSERT_TRUE(seen);
    for (const char *t : {"Excel Kaydet", "Konum:", "Dosya adı:", "Dosya türü:", "Kaydet", "Vazgeç"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << " in " << texts.join('|').toStdString();
    // The English default button texts must not appear.
    EXPECT_FALSE(texts.contains(QStringLiteral("Save"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join('|').toStdString();
    // The typed name ends in .txt, yet the result ends in .xlsx, so the suffix is replaced.
    EXPECT_EQ(written, path("rapor.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(written));
    // It opened in the documents folder, not where the program was started.
    EXPECT_EQ(startFolder, QDir(GetDocumentsFolder()).absolutePath());
}

}  // namespace
