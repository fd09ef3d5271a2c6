#pragma once
// Pieces the account history windows share: their grids' common settings,
// the placement of a detail window, and the "Excel Kaydet" action.

#include "grid/gridcolumn.h"

#include <QString>

#include <initializer_list>
#include <vector>

class QGridLayout;
class QLabel;
class QWidget;

namespace tarsel {

class DataGrid;
class DataTable;

// A read-only grid with rows and header 40 pixels high, incremental search,
// header filters, a column chooser, white grid lines and, when summaries are
// given, a footer with them; bound to `table`. Fitted by weight, no column
// gets narrower than its content needs; with `fillWidth` the columns share
// the grid's width again on every resize.
enum class GridWidth { AsLaidOut, Fill };
DataGrid *MakeHistoryGrid(QWidget *parent, const QString &objectName, std::vector<GridColumn> columns,
                          std::vector<GridSummary> footer, const DataTable *table,
                          GridWidth width = GridWidth::AsLaidOut);

// Sizes `window` to the screen less `lessWidth` and `lessHeight` pixels and
// centres it over the main window (the top-level window of `owner`, by
// default of its parent), keeping it on the screen.
void PlaceDetailWindow(QWidget *window, QWidget *owner, int lessWidth, int lessHeight);
void PlaceDetailWindow(QWidget *window, int lessWidth, int lessHeight);

// A caption and the value label beside it (created into `*value`, named `name`).
struct LabelPair {
    const char *caption;
    QLabel **value;
    const char *name;
};
// Adds the pairs to `grid`, `perRow` pairs to a row, each caption
// right-aligned before its value; returns the captions in order.
std::vector<QLabel *> AddLabelPairs(QGridLayout *grid, QWidget *parent, std::initializer_list<LabelPair> pairs,
                                    int perRow = 1);

// "Excel Kaydet": the save dialog, then the grid written to the chosen
// file; a file that cannot be written is reported in an error box.
void ExportGridWithDialog(DataGrid *grid);

}  // namespace tarsel
