/*
 * Exports a snapshot of a GridModel's visible rows, in a chosen subset and order of its columns,
 * as a flat table for a spreadsheet writer. Grouping, when given, is rebuilt over the model with
 * every group expanded, so group header and group footer lines are interleaved with the data
 * lines. An optional grand-total footer becomes one extra last row. Both the row list and the
 * summaries are computed once in the constructor. data() stops answering once the source model's
 * generation moves on.
 */
#include "grid/gridexportmodel.h"

#include "grid/cellformat.h"
#include "grid/gridmodel.h"
#include "wire/datatable.h"

#include <cmath>

namespace tarsel {

// columns lists source column indices in export order. The visible rows are taken once here, so
// later sorting or filtering of the grid does not reorder the export.
GridExportModel::GridExportModel(const GridModel *model, std::vector<int> columns, const GroupLayout *grouping,
                                 std::vector<GridSummary> footer, QObject *parent)
    : QAbstractTableModel(parent), model_(model), columns_(std::move(columns)), rows_(model->visibleRows()),
      generation_(model->generation())
{
    // A layout with no group column (negative index) exports ungrouped; otherwise the copy is
    // rebuilt on this model and fully expanded so collapsed groups still export all their rows.
    if (grouping && grouping->groupColumn() >= 0) {
        grouping_ = *grouping;
        grouping_->rebuild(*model_);
        grouping_->setAllExpanded(true);
    }
    if (!footer.empty()) {
        hasFooter_ = true;
        // Footer summaries are computed once over the model here, not on each data() call.
        footer_ = ComputeSummaries(*model_, footer);
    }
}

int GridExportModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    // With grouping the body is the group layout's lines (headers, data and footers), otherwise
    // one row per visible source row.
    const int body = grouping_ ? int(grouping_->lines().size()) : int(rows_.size());
    return body + (hasFooter_ ? 1 : 0);
}

int GridExportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant GridExportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    if (role != Qt::DisplayRole) return {};
    return model_->column(columns_[std::size_t(section)]).headerText();
}

// DisplayRole yields the grid's formatted text; EditRole yields the typed value. Icon cells export
// their description text in both roles, and button and picture cells export nothing.
QVariant GridExportModel::cellValue(int sourceRow, int column, int role) const
{
    const GridColumn &gc = model_->column(column);
    switch (gc.kind) {
    case CellKind::Icon: {
        const QString d = model_->displayText(sourceRow, column);
        return d.isEmpty() ? QVariant() : QVariant(d);
    }
    case CellKind::Button:
    case CellKind::Picture: return {};
    default: break;
    }
    if (role == Qt::DisplayRole) return model_->displayText(sourceRow, column);
    QVariant v = model_->value(sourceRow, column);
    if (!v.isValid() || v.isNull()) return {};
    // Byte-array values are left empty rather than written as cell content.
    if (v.typeId() == QMetaType::QByteArray) return {};
    // A floating-point column the grid shows without decimals (counts), or a
    // quantity column, exports its whole numbers as whole numbers, not in the
    // money format of the spreadsheet's floating-point cells.
    if (v.typeId() == QMetaType::Double) {
        const DataColumn *dc = model_->boundColumn(column);
        const double d = v.toDouble();
        const bool whole = gc.quantity || (dc && (dc->displayFormat.isEmpty() || PatternDecimals(dc->displayFormat) == 0));
        // Only bound table columns take this path, so computed columns keep their doubles. For
        // example 12.0 in a count column exports as 12, while 12.5 stays a double; larger
        // magnitudes than the bound also stay doubles.
        if (dc && whole && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
            return QVariant(qint64(d));
    }
    return v;
}

QVariant GridExportModel::summaryValue(const std::vector<SummaryCell> &cells, int column, int role) const
{
    // A summary whose column is negative belongs to the first exported column, which with no
    // exported columns (-1) matches nothing.
    const int firstExported = columns_.empty() ? -1 : columns_.front();
    for (const SummaryCell &s : cells) {
        const int at = s.column < 0 ? firstExported : s.column;
        if (at != column) continue;
        if (role == Qt::DisplayRole) return s.text;
        if (s.text.isEmpty()) return {};
        // An empty summary text makes the typed cell empty too. An integral summary is truncated
        // to qint64, so 42.0 exports as 42.
        return s.integral ? QVariant(qint64(s.value)) : QVariant(s.value);
    }
    return {};
}

QVariant GridExportModel::data(const QModelIndex &index, int role) const
{
    // Every other role and every index from another model yield an empty value.
    if (!index.isValid() || index.model() != this) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The table was detached or replaced meanwhile: its rows are no longer ours to read.
    if (model_->generation() != generation_) return {};
    const int column = columns_[std::size_t(index.column())];
    const int body = rowCount() - (hasFooter_ ? 1 : 0);
    // Rows past the body hold the grand-total footer.
    if (index.row() >= body) return summaryValue(footer_, column, role);
    if (!grouping_) return cellValue(rows_[std::size_t(index.row())], column, role);

    const GroupLayout::Line &line = grouping_->lines()[std::size_t(index.row())];
    switch (line.kind) {
    case GridModelBase::RowKind::Data: return cellValue(line.sourceRow, column, role);
    case GridModelBase::RowKind::GroupHeader:
        // A group header carries the group caption in the first exported column only.
        return index.column() == 0 ? QVariant(grouping_->caption(line.group)) : QVariant();
    case GridModelBase::RowKind::GroupFooter:
        return summaryValue(grouping_->groups()[std::size_t(line.group)].summaries, column, role);
    }
    return {};
}

}  // namespace tarsel
