/*
 * Checks how a sorted, filtered GridModel over a five-order table becomes grouped and exported
 * views. GroupLayout builds header, data and footer lines for each distinct value, and
 * GridGroupModel shows those lines as a list model that removes and inserts rows as groups close
 * and open. ComputeSummaries and SumColumn total the visible rows, and GridExportModel copies rows
 * and typed values for writing. GroupLayout is rebuilt by hand after each sort, whereas
 * GridGroupModel follows a filter change on its own. The fixture's model uses the Turkish locale,
 * so expected totals read like 1.300,65.
 */
#include "grid/gridexportmodel.h"
#include "grid/gridgrouping.h"
#include "grid/gridsummary.h"

#include "gridtestutil.h"
#include "util/money.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tarsel;
using test::MakeTable;

namespace {

// The Turkish locale gives the '.' thousands separator and ',' decimal separator seen in every
// expected text below.
const QLocale kTr(QLocale::Turkish, QLocale::Turkey);

// Received orders of a report: salesperson, date, amount.
struct GroupingTest : ::testing::Test {
    GridModel model;
    // Source rows by name: Zeki is rows 0 and 2, Ayşe rows 1 and 4, Çetin row 3, so the three
    // groups hold 2, 2 and 1 rows.
    std::shared_ptr<DataTable> table = MakeTable(
        {{"SATICIADI", FieldType::String}, {"TARIH", FieldType::DateTime}, {"TUTAR", FieldType::Float64}, {"ADET", FieldType::Int32}},
        {
            {QStringLiteral("Zeki"), QDateTime(QDate(2024, 2, 1), QTime(0, 0)), 100.10, 1},
            {QStringLiteral("Ayşe"), QDateTime(QDate(2024, 2, 2), QTime(0, 0)), 200.20, 2},
            {QStringLiteral("Zeki"), QDateTime(QDate(2024, 2, 3), QTime(0, 0)), 0.30, 3},
            {QStringLiteral("Çetin"), QDateTime(QDate(2024, 2, 4), QTime(0, 0)), 1000.0, 4},
            {QStringLiteral("Ayşe"), QDateTime(QDate(2024, 2, 5), QTime(0, 0)), 0.05, 5},
        });
    // A count under TARIH and a sum under TUTAR, used as group footers in most tests.
    std::vector<GridSummary> sums{GridSummary::count(QStringLiteral("TARIH")), GridSummary::sum(QStringLiteral("TUTAR"))};

    void SetUp() override
    {
        SetFloatDisplayFormats(*table);
        model.setLocale(kTr);
        model.setColumns({GridColumn::text(QStringLiteral("SATICIADI"), QStringLiteral("SATICIADI")),
                          GridColumn::text(QStringLiteral("TARIH"), QStringLiteral("TARIH")),
                          GridColumn::text(QStringLiteral("TUTAR"), QStringLiteral("TUTAR")),
                          GridColumn::text(QStringLiteral("ADET"), QStringLiteral("ADET"))});
        model.setTable(table);
    }
};

// Spells the layout as one letter per line, H for a group header, F for a group footer and d for a
// data line, so a whole layout fits in one string comparison.
QString Kinds(const GroupLayout &g)
{
    QString out;
    for (const auto &l : g.lines())
        out += l.kind == GridModelBase::RowKind::GroupHeader ? QLatin1Char('H')
               : l.kind == GridModelBase::RowKind::GroupFooter ? QLatin1Char('F')
                                                                : QLatin1Char('d');
    return out;
}

TEST_F(GroupingTest, GroupsInValueOrderWithCaptionsAndFooterSums)
{
    GroupLayout g;
    g.setGroupColumn(0);
    g.setSummaries(sums);
    g.rebuild(model);
    // Çetin lands between Ayşe and Zeki, which a plain code-point comparison of the names would
    // not give, since Ç sorts after Z there.
    ASSERT_EQ(g.groups().size(), 3u);
    EXPECT_EQ(g.caption(0), QStringLiteral("Ayşe (2)"));
    EXPECT_EQ(g.caption(1), QStringLiteral("Çetin (1)"));
    EXPECT_EQ(g.caption(2), QStringLiteral("Zeki (2)"));
    EXPECT_EQ(g.groups()[0].rows, (std::vector<int>{1, 4}));
    // Ayşe: header, two data lines, footer; Çetin: header, one line, footer; Zeki: header, two
    // lines, footer.
    EXPECT_EQ(Kinds(g), QStringLiteral("HddFHdFHddF"));
    const auto &ayse = g.groups()[0].summaries;
    ASSERT_EQ(ayse.size(), 2u);
    EXPECT_EQ(ayse[0].text, QStringLiteral("2"));
    // 200.20 + 0.05 = 200.25, written with the Turkish decimal comma.
    EXPECT_EQ(ayse[1].text, QStringLiteral("200,25"));
    // Zeki's orders 100.10 + 0.30 = 100.40.
    EXPECT_EQ(g.groups()[2].summaries[1].text, QStringLiteral("100,40"));
}

TEST_F(GroupingTest, CollapsedGroupsKeepTheirFootersAndStateSurvivesRebuilds)
{
    GroupLayout g;
    g.setGroupColumn(0);
    g.setSummaries(sums);
    g.rebuild(model);
    g.setAllExpanded(false);
    // A collapsed group still shows its header and footer, so three groups give six lines.
    EXPECT_EQ(Kinds(g), QStringLiteral("HFHFHF"));
    g.setExpanded(2, true);
    EXPECT_EQ(Kinds(g), QStringLiteral("HFHFHddF"));
    // The user sorts: groups rebuild, Zeki stays open, the others closed.
    model.sort(2, Qt::DescendingOrder);
    g.rebuild(model);
    EXPECT_EQ(Kinds(g), QStringLiteral("HFHFHddF"));
    // Rows hold source indices in view order: Zeki's 100.10 (row 0) now comes before 0.30 (row 2).
    EXPECT_EQ(g.groups()[2].rows, (std::vector<int>{0, 2}));
    // Sorting by the grouped column itself turns the group order round.
    model.sort(0, Qt::DescendingOrder);
    g.rebuild(model);
    EXPECT_EQ(g.caption(0), QStringLiteral("Zeki (2)"));
}

TEST_F(GroupingTest, GroupModelPassesTheTesterWhileGroupsOpenAndClose)
{
    GridGroupModel gm(&model);
    // The Fatal mode aborts the test on the first breach of the item model rules while the signals
    // below are emitted.
    QAbstractItemModelTester tester(&gm, QAbstractItemModelTester::FailureReportingMode::Fatal);
    gm.setSummaries(sums);
    gm.setGroupColumn(0);
    // Three headers, five data lines and three footers.
    EXPECT_EQ(gm.rowCount(), 11);
    QSignalSpy removed(&gm, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&gm, &QAbstractItemModel::rowsInserted);
    gm.setGroupExpanded(0, false);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    // Rows 1 to 2 are Ayşe's two data lines, between her header at 0 and her footer, which stays.
    EXPECT_EQ(removed[0][2].toInt(), 2);
    gm.setGroupExpanded(0, true);
    EXPECT_EQ(inserted.count(), 1);
    gm.collapseAll();
    // Every group collapsed: a header and a footer for each of three groups.
    EXPECT_EQ(gm.rowCount(), 6);
    model.setColumnFilterTexts(0, {QStringLiteral("Zeki")});
    // With only Zeki left after the filter, his group keeps its collapsed state: header and footer
    // only.
    EXPECT_EQ(gm.rowCount(), 2);
    gm.expandAll();
    // Expanded: header, 100.10, 0.30, footer.
    EXPECT_EQ(gm.rowCount(), 4);
    // Line roles: caption, data, footer.
    EXPECT_EQ(gm.index(0, 0).data().toString(), QStringLiteral("Zeki (2)"));
    EXPECT_EQ(gm.index(0, 0).data(GridModelBase::RowKindRole).toInt(), int(GridModelBase::RowKind::GroupHeader));
    EXPECT_EQ(gm.sourceRowAt(1), 0);
    EXPECT_EQ(gm.index(1, 2).data().toString(), QStringLiteral("100,10"));
    EXPECT_EQ(gm.index(3, 1).data().toString(), QStringLiteral("2"));       // count under TARIH
    EXPECT_EQ(gm.index(3, 2).data().toString(), QStringLiteral("100,40"));  // sum under TUTAR
    EXPECT_DOUBLE_EQ(gm.index(3, 2).data(Qt::EditRole).toDouble(), 100.4);
    EXPECT_EQ(gm.index(3, 0).data().toString(), QString());
    EXPECT_EQ(gm.rowOfSourceRow(2), 2);
    EXPECT_EQ(gm.findRowStartingWith(0, QStringLiteral("zek")), 1);  // data rows only
}

TEST_F(GroupingTest, FooterSummariesFollowTheFilter)
{
    // YOK is not a model column, so its sum is expected to vanish from the result.
    auto all = ComputeSummaries(model, {GridSummary::count(), GridSummary::sum(QStringLiteral("TUTAR")),
                                        GridSummary::sum(QStringLiteral("ADET")), GridSummary::sum(QStringLiteral("YOK"))});
    ASSERT_EQ(all.size(), 3u) << "a summary under a column the grid lacks is dropped";
    // A count with no column carries -1 as its column.
    EXPECT_EQ(all[0].column, -1);
    EXPECT_EQ(all[0].text, QStringLiteral("5"));
    // 100.10 + 200.20 + 0.30 + 1000 + 0.05 = 1300.65.
    EXPECT_EQ(all[1].text, QStringLiteral("1.300,65"));
    EXPECT_FALSE(all[1].integral);
    EXPECT_EQ(all[2].text, QStringLiteral("15"));
    // ADET is an Int32 column, so its sum 1+2+3+4+5 = 15 is flagged as integral and shown without
    // decimals.
    EXPECT_TRUE(all[2].integral);
    model.setColumnFilterTexts(0, {QStringLiteral("Ayşe"), QStringLiteral("Çetin")});
    auto some = ComputeSummaries(model, {GridSummary::count(), GridSummary::sum(QStringLiteral("TUTAR"))});
    EXPECT_EQ(some[0].text, QStringLiteral("3"));
    // The remaining orders: 200.20 + 1000 + 0.05 = 1200.25, counted as 3.
    EXPECT_EQ(some[1].text, QStringLiteral("1.200,25"));
}

TEST(SumColumn, ManySmallAmountsDoNotDrift)
{
    auto t = std::make_shared<DataTable>();
    t->addColumn(QStringLiteral("T"), FieldType::Float64);
    // 0.1 has no exact binary value, so adding it 100000 times one after another does not land
    // exactly on 10000.
    for (int i = 0; i < 100000; ++i) t->columns[0].appendDouble(0.1);
    GridModel m;
    m.setColumns({GridColumn::text(QStringLiteral("T"), QStringLiteral("T"))});
    m.setTable(t);
    const auto &rows = m.visibleRows();
    // Exact equality is required, so the sum must correct for the rounding of each addition.
    EXPECT_EQ(SumColumn(m, 0, rows.data(), rows.size()), 10000.0);
}

TEST_F(GroupingTest, ExportModelExpandsGroupsAndKeepsTypes)
{
    GroupLayout g;
    g.setGroupColumn(0);
    g.setSummaries(sums);
    g.rebuild(model);
    // Collapsed in the layout, yet the export still lists every data line.
    g.setAllExpanded(false);  // collapsed on screen, expanded in the file
    // Exports TARIH, TUTAR and ADET; the grouped column 0 is left out and each group caption goes
    // into the first exported column.
    GridExportModel em(&model, {1, 2, 3}, &g, {GridSummary::count(QStringLiteral("TARIH")), GridSummary::sum(QStringLiteral("TUTAR"))});
    QAbstractItemModelTester tester(&em, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(em.columnCount(), 3);
    // Eleven lines of the expanded layout plus one grid footer line.
    ASSERT_EQ(em.rowCount(), 12);  // 11 group lines and the grid footer
    EXPECT_EQ(em.headerData(0, Qt::Horizontal).toString(), QStringLiteral("TARIH"));
    EXPECT_EQ(em.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("Ayşe (2)"));
    // A caption line has no value in the other columns.
    EXPECT_FALSE(em.index(0, 1).data(Qt::EditRole).isValid());
    EXPECT_EQ(em.index(1, 0).data(Qt::EditRole).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(em.index(1, 1).data(Qt::EditRole).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(em.index(1, 1).data(Qt::EditRole).toDouble(), 200.20);
    EXPECT_EQ(em.index(1, 1).data(Qt::DisplayRole).toString(), QStringLiteral("200,20"));
    EXPECT_EQ(em.index(1, 2).data(Qt::EditRole).typeId(), QMetaType::Int);
    // Row 3 is Ayşe's footer: count 2 under TARIH, sum 200.25 under TUTAR.
    EXPECT_EQ(em.index(3, 0).data(Qt::EditRole).toLongLong(), 2);            // group count
    EXPECT_DOUBLE_EQ(em.index(3, 1).data(Qt::EditRole).toDouble(), 200.25);  // group sum
    EXPECT_EQ(em.index(11, 0).data(Qt::EditRole).toLongLong(), 5);           // grid footer
    EXPECT_DOUBLE_EQ(em.index(11, 1).data(Qt::EditRole).toDouble(), 1300.65);
    // A reload meanwhile: the export reads nothing more from the table.
    model.beginReload();
    // Once a reload has begun, cell reads return an invalid value instead of touching the table.
    EXPECT_FALSE(em.index(1, 1).data(Qt::EditRole).isValid());
}

TEST_F(GroupingTest, FlatExportFollowsTheFilterAndSortOfTheMomentItStarts)
{
    model.sort(2, Qt::AscendingOrder);
    // Ascending TUTAR with Çetin filtered out: 0.05 Ayşe, 0.30 Zeki, 100.10 Zeki, 200.20 Ayşe.
    model.setColumnFilterTexts(0, {QStringLiteral("Zeki"), QStringLiteral("Ayşe")});
    GridExportModel em(&model, {0, 2}, nullptr, {});
    ASSERT_EQ(em.rowCount(), 4);
    const char *names[] = {"Ayşe", "Zeki", "Zeki", "Ayşe"};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(em.index(r, 0).data(Qt::EditRole).toString(), QString::fromUtf8(names[r]));
    // The export keeps the row list taken when it was built, so clearing the filter does not bring
    // Çetin back.
    model.clearFilters();  // later changes do not move rows under the export
    EXPECT_EQ(em.rowCount(), 4);
}

TEST(ExportModel, IconCellsExportTheirDescription)
{
    // DURUM values 2, 0 and 9; K values 1, 0 and 1.
    auto t = MakeTable({{"DURUM", FieldType::Int32}, {"K", FieldType::Int32}}, {{2, 1}, {0, 0}, {9, 1}});
    GridModel m;
    m.setColumns({GridColumn::icon(QStringLiteral("DURUM"), QStringLiteral("Durum"), 1, IconSet::stockStates()),
                  GridColumn::icon(QStringLiteral("K"), QStringLiteral("Kampanyalı"), 1, IconSet::yesNo(false)),
                  GridColumn::button(QStringLiteral("INDIR"), QStringLiteral("İndir"), QStringLiteral("download"))});
    m.setTable(t);
    // The INDIR button column, index 2, is not passed, so only the two icon columns are exported.
    GridExportModel em(&m, {0, 1}, nullptr, {});
    EXPECT_EQ(em.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("Telefon Açınız"));
    EXPECT_EQ(em.index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("Hayır"));
    // A DURUM of 9 is not in the stock-state set and exports as an invalid value, an empty cell.
    EXPECT_FALSE(em.index(2, 0).data(Qt::EditRole).isValid());  // unknown state: empty
}

// Quantities (a floating-point column shown without decimals, or a column
// marked as a quantity although it shows the money format, as the order
// lines do) export as whole numbers; money columns stay floating-point and
// keep the money format.
TEST(ExportModel, QuantitiesExportAsWholeNumbers)
{
    auto t = MakeTable({{"MIKTAR", FieldType::Float64}, {"TUTAR", FieldType::Float64}, {"ADET", FieldType::Float64},
                        {"KALAN", FieldType::Float64}},
                       {{3.0, 100.0, 4.0, 1.0}, {2.5, 250.5, 12.0, 0.5}, {1000.0, 0.0, 0.0, 20.0}});
    // MIKTAR gets no display format; TUTAR and KALAN get the money format and ADET a format
    // without decimals.
    t->columns[1].displayFormat = QStringLiteral("#,###,##0.00");
    t->columns[2].displayFormat = QStringLiteral("#,##0");
    t->columns[3].displayFormat = QStringLiteral("#,###,##0.00");
    GridModel m;
    m.setColumns({GridColumn::text(QStringLiteral("MIKTAR"), QStringLiteral("Miktar")),
                  GridColumn::text(QStringLiteral("TUTAR"), QStringLiteral("Tutar")),
                  GridColumn::text(QStringLiteral("ADET"), QStringLiteral("Adet")),
                  GridColumn::text(QStringLiteral("KALAN"), QStringLiteral("Kalan")).asQuantity()});
    m.setTable(t);
    GridExportModel em(&m, {0, 1, 2, 3}, nullptr, {});
    // Expected value type and value for each checked cell: whole values of quantity columns become
    // LongLong, fractional ones stay Double, and money stays Double even when whole.
    const struct {
        int row, column;
        QMetaType::Type type;
        double value;
    } cases[] = {
        {0, 0, QMetaType::LongLong, 3}, {1, 0, QMetaType::Double, 2.5}, {2, 0, QMetaType::LongLong, 1000},
        {0, 1, QMetaType::Double, 100}, {1, 1, QMetaType::Double, 250.5}, {0, 2, QMetaType::LongLong, 4},
        {1, 2, QMetaType::LongLong, 12}, {0, 3, QMetaType::LongLong, 1}, {1, 3, QMetaType::Double, 0.5},
        {2, 3, QMetaType::LongLong, 20},
    };
    for (const auto &c : cases) {
        const QVariant v = em.index(c.row, c.column).data(Qt::EditRole);
        // A Double where LongLong is expected would mean the value was treated as money.
        EXPECT_EQ(v.typeId(), int(c.type)) << c.row << "," << c.column;
        EXPECT_DOUBLE_EQ(v.toDouble(), c.value) << c.row << "," << c.column;
    }
}

}  // namespace
