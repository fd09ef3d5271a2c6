/*
 * Runs column fitting now, or defers it one event-loop turn while the view's updates are off, and
 * picks weighted or content fitting by the screen's width.
 */
#include "grid/gridlayout.h"

#include "grid/datagrid.h"

#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QTimer>

namespace tarsel {

void ApplyColumnLayout(DataGrid *grid, QObject *context, const std::function<void()> &layout)
{
    if (!grid) return;
    if (grid->view()->updatesEnabled()) {
        layout();
        return;
    }
    // The guard turns null if the grid is destroyed before the deferred call runs, which then does
    // nothing.
    QPointer<DataGrid> guard(grid);
    QTimer::singleShot(0, context, [guard, layout] {
        if (guard && guard->view()->updatesEnabled()) layout();
    });
}

void FitColumnsForScreen(DataGrid *grid)
{
    const QScreen *s = grid->screen();
    // With no screen the width counts as 0, so the columns are fitted to content.
    if (IsWideWindow(s ? s->geometry().width() : 0)) grid->fitColumnsByWeight();
    else grid->fitColumnsToContent();
}

}  // namespace tarsel
