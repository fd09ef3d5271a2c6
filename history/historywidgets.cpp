/*
 * Helpers shared by the history windows: a factory that gives every history grid the same row,
 * header and font sizes and binds it to a table, placement of a detail window over the owner's
 * main window, a builder for caption and value label pairs in a grid layout, and an Excel export
 * that turns a thrown error into a message box. The functions keep no state and can be called in
 * any order; the shorter PlaceDetailWindow only supplies the window's parent as owner.
 */
#include "history/historywidgets.h"

#include "grid/datagrid.h"
#include "history/historylogic.h"
#include "util/messagebox.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace tarsel {

DataGrid *MakeHistoryGrid(QWidget *parent, const QString &objectName, std::vector<GridColumn> columns,
                          std::vector<GridSummary> footer, const DataTable *table, GridWidth width)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(objectName);
    GridOptions o;
    o.rowHeight = 40;
    o.headerHeight = 40;
    o.fontPixelSize = 12;
    // The footer row is switched on only when summaries were passed, and the summaries are set
    // only in that case too.
    o.showFooter = !footer.empty();
    o.weightsKeepContent = true;  // weighted widths never cut a number or a date
    // Only GridWidth::Fill turns on fitting by weight; AsLaidOut keeps the widths the columns were
    // given.
    o.autoFitByWeight = width == GridWidth::Fill;
    grid->setOptions(o);
    GridTheme theme;
    theme.gridLineColor = Qt::white;
    grid->setTheme(theme);
    grid->setColumns(std::move(columns));
    if (!footer.empty()) grid->setFooterSummaries(std::move(footer));
    grid->setTable(table);
    return grid;
}

void PlaceDetailWindow(QWidget *window, QWidget *owner, int lessWidth, int lessHeight)
{
    QWidget *main = owner ? owner->window() : nullptr;
    // The screen is the main window's when there is one, else the detail window's own, else the
    // primary one; with no screen at all the window is left unsized and unmoved.
    QScreen *screen = main && main->screen() ? main->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // An empty rectangle tells DetailWindowGeometry that there is no visible main window to centre
    // over.
    const QRect over = main && main->isVisible() ? main->frameGeometry() : QRect();
    const QRect r = DetailWindowGeometry(screen->availableGeometry(), over, lessWidth, lessHeight);
    window->resize(r.size());
    window->move(r.topLeft());
}

void PlaceDetailWindow(QWidget *window, int lessWidth, int lessHeight)
{
    PlaceDetailWindow(window, window->parentWidget(), lessWidth, lessHeight);
}

std::vector<QLabel *> AddLabelPairs(QGridLayout *grid, QWidget *parent, std::initializer_list<LabelPair> pairs,
                                    int perRow)
{
    std::vector<QLabel *> captions;
    int i = 0;
    for (const LabelPair &p : pairs) {
        auto *caption = new QLabel(QString::fromUtf8(p.caption), parent);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *value = new QLabel(parent);
        value->setObjectName(QLatin1String(p.name));
        *p.value = value;
        // Pairs fill rows left to right, two grid columns per pair: with perRow 2, pair 3 lands in
        // row 1, caption in column 2 and value in column 3.
        grid->addWidget(caption, i / perRow, (i % perRow) * 2);
        grid->addWidget(value, i / perRow, (i % perRow) * 2 + 1);
        captions.push_back(caption);
        ++i;
    }
    return captions;
}

void ExportGridWithDialog(DataGrid *grid)
{
    try {
        grid->exportToExcelWithDialog();
    } catch (const std::exception &e) {
        // The exception stops here; its text goes to an error box owned by the grid's top-level
        // window.
        ShowMessageBox(QString::fromUtf8(e.what()), MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, grid->window());
    }
}

}  // namespace tarsel
