/*
 * Wraps a QTableView into a data grid. A GridModel holds the columns, filters and sort over the
 * shown table, and while grouping is on a GridGroupModel layered on it becomes the view's model;
 * viewModel() returns whichever is in front, and view lines are translated to source rows through
 * it. Column visibility and the last known widths live in visible_ and widths_, indexed by model
 * column, and applyColumnState pushes them into the view after every change of columns or model.
 * The header, row indicator, delegate and footer share one theme and options object. Focus is
 * remembered as a source row across resets and regroupings, and typed keys drive an incremental
 * prefix search.
 */
#include "grid/datagrid.h"

#include "grid/columnweights.h"
#include "wire/datatable.h"
#include "grid/gridchooser.h"
#include "grid/griddelegate.h"
#include "grid/gridexportmodel.h"
#include "grid/gridfilterpopup.h"
#include "grid/gridgrouping.h"
#include "grid/gridheader.h"
#include "grid/gridmodel.h"
#include "util/excelexport.h"

#include "util/folders.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace tarsel {

// The order matters: the model exists before the header and footer that query it, and
// attachViewModel runs only after every signal is wired, so its first applyColumnState and
// restoreFocus act on a complete grid. setOptions at the end applies all options through the same
// path later calls use.
DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    model_ = new GridModel(this);

    view_ = new QTableView(this);
    header_ = new GridHeaderView(view_);
    // Theme and options are handed over by address, so header, indicator, delegate and footer read
    // later changes to theme_ and options_ directly; setTheme and setOptions only assign and
    // repaint.
    header_->setTheme(&theme_);
    header_->setGridModel(model_);
    view_->setHorizontalHeader(header_);
    indicator_ = new GridRowIndicator(view_);
    indicator_->setTheme(&theme_);
    view_->setVerticalHeader(indicator_);
    indicator_->setDefaultSectionSize(options_.rowHeight);
    indicator_->setSectionResizeMode(QHeaderView::Fixed);
    indicator_->setVisible(options_.rowIndicator);

    delegate_ = new GridDelegate(view_);
    delegate_->setTheme(&theme_);
    delegate_->setOptions(&options_);
    view_->setItemDelegate(delegate_);

    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->setSortingEnabled(false);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setFocusPolicy(Qt::StrongFocus);
    // Both the view and its viewport are filtered, because key presses arrive at the view while
    // mouse double clicks arrive at the viewport (see eventFilter).
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    header_->setFixedHeight(options_.headerHeight);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusProxy(view_);

    footer_ = new GridFooterBar(view_, this);
    footer_->setTheme(&theme_);
    footer_->setFixedHeight(options_.footerHeight);
    // Footer boxes take the column's horizontal alignment; a column whose alignment carries no
    // horizontal flag gets its footer text right-aligned.
    footer_->setAlignmentOf([this](int c) {
        if (c < 0 || c >= model_->columnCount()) return Qt::Alignment(Qt::AlignLeft);
        const GridColumn &gc = model_->column(c);
        if (gc.alignment & Qt::AlignHorizontal_Mask) return gc.alignment & Qt::AlignHorizontal_Mask;
        return Qt::Alignment(Qt::AlignRight);  // sums and counts read best right-aligned
    });
    footer_->hide();

    filterBar_ = new QWidget(this);
    auto *fl = new QHBoxLayout(filterBar_);
    fl->setContentsMargins(6, 2, 6, 2);
    filterLabel_ = new QLabel(filterBar_);
    filterLabel_->setTextFormat(Qt::PlainText);
    clearFilterButton_ = new QToolButton(filterBar_);
    clearFilterButton_->setText(QStringLiteral("Filtreyi Temizle"));
    clearFilterButton_->setAutoRaise(true);
    fl->addWidget(filterLabel_, 1);
    fl->addWidget(clearFilterButton_);
    filterBar_->hide();
    connect(clearFilterButton_, &QToolButton::clicked, this, &DataGrid::clearFilters);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(view_, 1);
    lay->addWidget(footer_);
    lay->addWidget(filterBar_);

    overlay_ = new GridBusyOverlay(this);

    // Footer boxes follow the columns.
    auto repaintFooter = [this] { footer_->update(); };
    connect(header_, &QHeaderView::sectionResized, this, [this, repaintFooter](int c, int, int size) {
        // User resizes are recorded in widths_, so a column hidden and shown again comes back at
        // its last width; the zero size reported when a section is hidden is ignored.
        if (c >= 0 && c < int(widths_.size()) && size > 0) widths_[std::size_t(c)] = size;
        repaintFooter();
    });
    connect(header_, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(header_, &QHeaderView::geometriesChanged, this, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);

    connect(header_, &GridHeaderView::sortClicked, this, &DataGrid::onSortClicked);
    connect(header_, &GridHeaderView::filterButtonClicked, this, &DataGrid::openFilterPopupAt);
    connect(header_, &QWidget::customContextMenuRequested, this, &DataGrid::showHeaderMenu);

    connect(model_, &GridModel::contentChanged, this, [this] {
        // Cached pictures belong to the old content, so they are dropped whenever the model's
        // content changes, and footer sums are recomputed at the same time.
        delegate_->clearPictureCache();
        updateFooter();
    });
    connect(model_, &GridModel::filtersChanged, this, [this] {
        updateFilterBar();
        header_->viewport()->update();
    });
    connect(model_, &GridModel::sortChanged, this,
            [this] { header_->setSortState(model_->sortColumn(), model_->sortOrder()); });

    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex idx = view_->indexAt(pos);
        if (idx.isValid()) view_->setCurrentIndex(idx);
        // -1 when the click hits no cell; the signal is emitted either way and the optional menu
        // pops up at the same global point.
        const int src = idx.isValid() ? viewModel()->sourceRowAt(idx.row()) : -1;
        const QPoint global = view_->viewport()->mapToGlobal(pos);
        Q_EMIT contextMenuRequested(src, global);
        if (contextMenu_) contextMenu_->popup(global);
    });
    connect(delegate_, &GridDelegate::checkBoxClicked, this, [this](const QModelIndex &idx) {
        const int src = viewModel()->sourceRowAt(idx.row());
        // Clicks on lines that map to no source row (sourceRowAt below 0) are not reported.
        if (src >= 0) Q_EMIT checkBoxClicked(src, model_->column(idx.column()).key());
    });
    connect(delegate_, &GridDelegate::buttonClicked, this, [this](const QModelIndex &idx) {
        const int src = viewModel()->sourceRowAt(idx.row());
        if (src >= 0) Q_EMIT buttonClicked(src, model_->column(idx.column()).key());
    });
    connect(delegate_, &GridDelegate::expanderClicked, this, [this](const QModelIndex &idx) {
        if (!groupModel_) return;
        // An expander click toggles the group of that line; it is ignored when no grouping is
        // active.
        const int g = groupModel_->groupAt(idx.row());
        groupModel_->setGroupExpanded(g, !groupModel_->isGroupExpanded(g));
    });

    attachViewModel();
    setOptions(options_);
}

DataGrid::~DataGrid()
{
    // Popups and the chooser are closed first, while the model and header they refer to still
    // exist.
    if (popup_) popup_->close();
    if (chooser_) chooser_->close();
    // Children emit signals while they are torn down; nothing of this grid
    // may answer them then.
    disconnect(model_, nullptr, this, nullptr);
    if (groupModel_) disconnect(groupModel_, nullptr, this, nullptr);
    // The stored connections tie the view model and its selection model to this grid; they are cut
    // too, since the group model is a child of this grid and lives on until QObject's destructor.
    for (const auto &c : viewModelConnections_) disconnect(c);
    view_->removeEventFilter(this);
    view_->viewport()->removeEventFilter(this);
    delete view_;  // with its header, row indicator and delegate, while this object is whole
    view_ = nullptr;
}

GridModelBase *DataGrid::viewModel() const
{
    // With grouping the group model wraps model_ and is what the view shows; without it the view
    // shows model_ directly.
    return groupModel_ ? static_cast<GridModelBase *>(groupModel_) : static_cast<GridModelBase *>(model_);
}

// ------------------------------------------------------------ set-up

void DataGrid::setOptions(const GridOptions &options)
{
    options_ = options;
    indicator_->setDefaultSectionSize(options_.rowHeight);
    // Keeps the minimum section size at or below the row height: rowHeight 6 gives minimum 6,
    // anything from 8 up gives 8, so the default size is never below the minimum.
    indicator_->setMinimumSectionSize(std::min(options_.rowHeight, 8));
    indicator_->setVisible(options_.rowIndicator);
    header_->setFixedHeight(options_.headerHeight);
    header_->setFilterButtonsEnabled(options_.headerFilters);
    header_->setFilterButtonsAlwaysShown(options_.filterButtonsAlways);
    footer_->setFixedHeight(options_.footerHeight);
    // The footer shows when asked for or when there are summaries to show; setFooterSummaries
    // applies the same rule.
    footer_->setVisible(options_.showFooter || !footerSummaries_.empty());
    model_->setSortingAllowed(options_.sorting);
    // Only the header's sort mark is reset here; onSortClicked and the header menu both check
    // options_.sorting before sorting.
    if (!options_.sorting) header_->setSortState(-1, Qt::AscendingOrder);
    if (options_.fontPixelSize > 0) {
        QFont f = font();
        f.setPixelSize(options_.fontPixelSize);
        setFont(f);
    }
    // Turning incremental search off drops any search in progress together with its highlight.
    if (!options_.incrementalSearch) clearSearch();
    view_->viewport()->update();
}

void DataGrid::setTheme(const GridTheme &theme)
{
    theme_ = theme;
    view_->viewport()->update();
    header_->viewport()->update();
    footer_->update();
}

void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    if (popup_) popup_->close();
    visible_.clear();
    widths_.clear();
    for (const GridColumn &c : columns) {
        visible_.push_back(c.visible ? 1 : 0);
        // Initial width: the column's own width when set, else 60 pixels per weight unit with
        // weights below 1 counting as 1; weight 3 gives 180, weight 0 or negative gives 60.
        widths_.push_back(c.width > 0 ? c.width : std::max(40, 60 * std::max(c.weight, 1)));
    }
    // visible_ and widths_ are filled before the columns are moved into the model, because the
    // vector is moved from here on.
    model_->setColumns(std::move(columns));
    applyColumnState();
    updateFooter();
    updateChooser();
}

void DataGrid::setFooterSummaries(std::vector<GridSummary> summaries)
{
    footerSummaries_ = std::move(summaries);
    footer_->setVisible(options_.showFooter || !footerSummaries_.empty());
    updateFooter();
}

void DataGrid::setGrouping(const QString &columnKey, std::vector<GridSummary> groupSummaries)
{
    const int c = model_->columnIndex(columnKey);
    // An unknown key turns grouping off rather than grouping by nothing.
    if (c < 0) {
        clearGrouping();
        return;
    }
    // Focus is remembered before the view model changes; attachViewModel ends with restoreFocus,
    // which puts it back on the same source row when that row still has a line.
    rememberFocus();
    if (!groupModel_) {
        // Created once and reused by later setGrouping calls; spans follow every regrouping
        // through groupsChanged.
        groupModel_ = new GridGroupModel(model_, this);
        connect(groupModel_, &GridGroupModel::groupsChanged, this, &DataGrid::updateSpans);
    }
    groupModel_->setSummaries(std::move(groupSummaries));
    groupModel_->setGroupColumn(c);
    // Same fallback column as the footer's, so both follow the first visible column.
    groupModel_->setFallbackSummaryColumn(firstVisibleColumn());
    attachViewModel();
}

void DataGrid::clearGrouping()
{
    if (!groupModel_) return;
    rememberFocus();
    // The group model is taken out of the view before it goes, and deleteLater lets any of its
    // signals still being delivered finish first.
    GridGroupModel *old = groupModel_;
    groupModel_ = nullptr;
    attachViewModel();
    old->deleteLater();
}

void DataGrid::expandAllGroups()
{
    if (groupModel_) groupModel_->expandAll();
}

void DataGrid::collapseAllGroups()
{
    if (groupModel_) groupModel_->collapseAll();
}

void DataGrid::attachViewModel()
{
    // Rebinds everything that follows the front model; old connections are cut first so a dropped
    // group model no longer drives focus.
    GridModelBase *vm = viewModel();
    for (const auto &c : viewModelConnections_) disconnect(c);
    viewModelConnections_.clear();
    QItemSelectionModel *oldSelection = view_->selectionModel();
    view_->setModel(vm);
    // setModel gives the view a new selection model and leaves the old one alive, so the old one
    // is deleted here.
    if (oldSelection && oldSelection != view_->selectionModel()) oldSelection->deleteLater();
    // A reset is bracketed by rememberFocus and restoreFocus, so focus stays on the same source
    // row across reloads and regroupings.
    viewModelConnections_.push_back(connect(vm, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::rememberFocus));
    viewModelConnections_.push_back(connect(vm, &QAbstractItemModel::modelReset, this, &DataGrid::restoreFocus));
    // After a re-sort or refilter the current line is kept in view and onCurrentChanged
    // re-announces focus, since the source row under it may have changed.
    viewModelConnections_.push_back(connect(vm, &QAbstractItemModel::layoutChanged, this, [this] {
        const QModelIndex cur = view_->currentIndex();
        if (cur.isValid()) view_->scrollTo(cur);
        onCurrentChanged();
    }));
    viewModelConnections_.push_back(
        connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::onCurrentChanged));
    applyColumnState();
    updateSpans();
    restoreFocus();
}

void DataGrid::applyColumnState()
{
    const int n = model_->columnCount();
    // Bounded by both counts, so columns beyond visible_ are left as the view has them.
    for (int c = 0; c < n && c < int(visible_.size()); ++c) {
        view_->setColumnHidden(c, !visible_[std::size_t(c)]);
        // Hidden columns keep their stored width; shown ones get it back from widths_.
        if (visible_[std::size_t(c)]) view_->setColumnWidth(c, widths_[std::size_t(c)]);
    }
    if (groupModel_) groupModel_->setFallbackSummaryColumn(firstVisibleColumn());
    footer_->setFallbackColumn(firstVisibleColumn());
    updateSpans();
}

// ------------------------------------------------------------ data

void DataGrid::setTable(const DataTable *table)
{
    model_->setTable(table);
}

void DataGrid::setTable(std::shared_ptr<const DataTable> table)
{
    model_->setTable(std::move(table));
}

void DataGrid::beginReload()
{
    if (popup_) popup_->close();
    clearSearch();
    model_->beginReload();
}

void DataGrid::endReload()
{
    // A remembered source row refers to the old rows, so it is dropped before the model ends the
    // reload; focus then falls back to the first data line.
    pendingFocus_ = -1;
    model_->endReload();
    // Widths that follow the content follow the new rows.
    if (fit_ == Fit::Weights && options_.weightsKeepContent) reapplyFit();
}

void DataGrid::refresh()
{
    model_->refresh();
}

void DataGrid::notifyRowChanged(int sourceRow)
{
    model_->notifyRowChanged(sourceRow);
}

// ------------------------------------------------------------ columns

int DataGrid::columnIndex(const QString &key) const
{
    return model_->columnIndex(key);
}

void DataGrid::setColumnVisible(const QString &key, bool visible)
{
    const int c = model_->columnIndex(key);
    if (c < 0 || c >= int(visible_.size())) return;
    // A call that changes nothing returns early, so no refit and no columnVisibilityChanged signal
    // follow.
    if (bool(visible_[std::size_t(c)]) == visible) return;
    visible_[std::size_t(c)] = visible ? 1 : 0;
    view_->setColumnHidden(c, !visible);
    if (visible) view_->setColumnWidth(c, widths_[std::size_t(c)]);
    if (groupModel_) groupModel_->setFallbackSummaryColumn(firstVisibleColumn());
    footer_->setFallbackColumn(firstVisibleColumn());
    updateSpans();
    updateChooser();
    // The remaining columns re-share the width under whichever fit was last applied; with neither
    // fit applied nothing changes.
    reapplyFit();
    Q_EMIT columnVisibilityChanged(model_->column(c).key(), visible);
}

bool DataGrid::isColumnVisible(const QString &key) const
{
    const int c = model_->columnIndex(key);
    return c >= 0 && c < int(visible_.size()) && visible_[std::size_t(c)];
}

void DataGrid::setColumnInChooser(const QString &key, bool offered)
{
    const int c = model_->columnIndex(key);
    if (c < 0) return;
    model_->setColumnInChooser(c, offered);
    updateChooser();
}

void DataGrid::setColumnCaption(const QString &key, const QString &caption)
{
    const int c = model_->columnIndex(key);
    if (c < 0) return;
    model_->setColumnCaption(c, caption);
    updateChooser();
}

void DataGrid::setColumnWidth(const QString &key, int width)
{
    const int c = model_->columnIndex(key);
    if (c < 0 || width <= 0) return;
    // widths_ is updated even for a hidden column, so the width takes effect when the column is
    // shown.
    widths_[std::size_t(c)] = width;
    if (visible_[std::size_t(c)]) view_->setColumnWidth(c, width);
}

int DataGrid::columnWidth(const QString &key) const
{
    const int c = model_->columnIndex(key);
    if (c < 0) return -1;
    // A hidden column reports its remembered width rather than the view's width for it.
    return visible_[std::size_t(c)] ? view_->columnWidth(c) : widths_[std::size_t(c)];
}

void DataGrid::fitColumnsByWeight()
{
    fitColumnsByWeight(0);
}

void DataGrid::fitColumnsByWeight(int gridWidth)
{
    // Mode and width are stored so reapplyFit repeats exactly this fit; gridWidth 0 stands for
    // this widget's width at the time of each fit.
    fit_ = Fit::Weights;
    fitWidth_ = gridWidth;
    std::vector<int> weights;
    weights.reserve(model_->columns().size());
    for (const GridColumn &c : model_->columns()) weights.push_back(c.weight);
    const int shared = gridWidth > 0 ? gridWidth : width();
    // When content is to be kept, each visible column's minimum is its content width as a minimum,
    // capped at kContentMinimumCap; hidden columns keep minimum 0.
    if (options_.weightsKeepContent) {
        std::vector<bool> visible(visible_.begin(), visible_.end());
        std::vector<int> minimums(weights.size(), 0);
        for (int c = 0; c < model_->columnCount(); ++c)
            if (visible_[std::size_t(c)])
                minimums[std::size_t(c)] = std::min(contentWidth(c, /*asMinimum=*/true), kContentMinimumCap);
        // Hidden columns come back as -1 and are skipped below, as is every column when the
        // visible weights add up to 0.
        const std::vector<int> w = ComputeWeightedWidthsWithMinimums(weights, visible, minimums, shared);
        // Updates go off for the change only when they are on: off because of
        // an ancestor (a page switch), switching them back on here would
        // leave the view frozen.
        const bool updates = view_->updatesEnabled();
        if (updates) view_->setUpdatesEnabled(false);
        for (int c = 0; c < model_->columnCount(); ++c)
            if (w[std::size_t(c)] >= 0) view_->setColumnWidth(c, w[std::size_t(c)]);
        if (updates) view_->setUpdatesEnabled(true);
    } else {
        FitColumnsByWeight(view_, weights, shared);
    }
    // Widths are read back from the view, because FitColumnsByWeight may raise them to the
    // header's minimum; widths_ then holds what is shown.
    for (int c = 0; c < model_->columnCount(); ++c)
        if (visible_[std::size_t(c)]) widths_[std::size_t(c)] = view_->columnWidth(c);
    footer_->update();
}

// Estimates the width column c needs from its header, at most 1000 view lines, every group footer
// and the grid footer, never more than 600 pixels. As a minimum the header counts only by its
// longest word, and text columns stop growing at the larger of that and 90 pixels; otherwise the
// whole header plus room for its filter button counts.
int DataGrid::contentWidth(int c, bool asMinimum) const
{
    constexpr int kSampleRows = 1000;
    constexpr int kMaxWidth = 600;
    GridModelBase *vm = viewModel();
    const QFontMetrics fm(view_->font());
    const QFontMetrics hfm(header_->font());
    // Only the first 1000 lines are sampled, so very long lists are not measured in full.
    const int rows = std::min(vm->rowCount(), kSampleRows);
    const GridColumn &gc = model_->column(c);
    const bool wraps = gc.wordWrap == 1 || (gc.wordWrap == -1 && options_.wordWrap);
    const DataColumn *bound = model_->boundColumn(c);
    const bool text = !bound || bound->type == FieldType::String || bound->type == FieldType::Blob;
    int w = 0;
    if (asMinimum) {
        // Example: header "Unit Price" as a minimum needs the wider of the two words plus 16, not
        // the whole caption.
        for (const QString &word : gc.headerText().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            w = std::max(w, hfm.horizontalAdvance(word) + 16);
    } else {
        w = hfm.horizontalAdvance(gc.headerText()) + 16 + (options_.headerFilters && gc.filterable ? 18 : 0) + 12;
    }
    // As a minimum, text asks for at most kTextMinimum pixels: a short text
    // (a name, a code) shows whole, a longer one is elided.
    constexpr int kTextMinimum = 90;
    // Non-text columns and full-width measuring both stop at 600, the same cap as the final
    // result.
    const int limit = asMinimum && text ? std::max(w, kTextMinimum) : kMaxWidth;
    switch (gc.kind) {
    case CellKind::Text:
        // The loop ends once w reaches limit, so wide columns do not scan every sampled line.
        for (int r = 0; r < rows && w < limit; ++r) {
            // Group header and footer lines are skipped; group footer sums are measured separately
            // below.
            if (vm->rowKind(r) != GridModelBase::RowKind::Data) continue;
            const QString t = vm->index(r, c).data(Qt::DisplayRole).toString();
            if (t.isEmpty()) continue;
            int tw = 0;
            // When the column wraps and a minimum is asked, text splits at spaces so the longest
            // word counts; otherwise it splits at line breaks so the longest line counts.
            const QChar split = asMinimum && wraps ? QLatin1Char(' ') : QLatin1Char('\n');
            for (const QStringView part : QStringView(t).split(split)) tw = std::max(tw, fm.horizontalAdvance(part.toString()));
            // Each cell's need includes 14 pixels of padding and is clamped to limit.
            w = std::min(std::max(w, tw + 14), limit);
        }
        break;
    // Icon, check box, progress bar, button and picture cells have a fixed need, or one from the
    // button caption or row height, instead of sampled text.
    case CellKind::Icon: w = std::max(w, 44); break;
    case CellKind::CheckBox: w = std::max(w, 32); break;
    case CellKind::ProgressBar: w = std::max(w, 120); break;
    case CellKind::Button: w = std::max(w, fm.horizontalAdvance(gc.buttonText) + 56); break;
    case CellKind::Picture: w = std::max(w, options_.rowHeight + 8); break;
    case CellKind::Custom:
        if (gc.width > 0) w = std::max(w, gc.width);
        else w = std::max(w, 150);
        break;
    }
    // Group footers show sums under their columns: leave room for them.
    if (groupModel_)
        for (int r = 0; r < vm->rowCount(); ++r)
            if (vm->rowKind(r) == GridModelBase::RowKind::GroupFooter) {
                // Every group footer line is measured, not only those among the first 1000 lines.
                const QString t = vm->index(r, c).data(Qt::DisplayRole).toString();
                if (!t.isEmpty()) w = std::max(w, fm.horizontalAdvance(t) + 20);
            }
    const QString ft = footer_->textUnder(c);
    if (!ft.isEmpty()) w = std::max(w, fm.horizontalAdvance(ft) + 24);
    // Footer text can also push w past 600, so the cap is applied once more at the end.
    return std::min(w, kMaxWidth);
}

void DataGrid::fitColumnsToContent()
{
    fit_ = Fit::Content;
    // Updates are paused only when they were on, for the same reason as in fitColumnsByWeight.
    const bool updates = view_->updatesEnabled();
    if (updates) view_->setUpdatesEnabled(false);
    for (int c = 0; c < model_->columnCount(); ++c) {
        // Hidden columns keep their stored widths untouched.
        if (!visible_[std::size_t(c)]) continue;
        const int w = contentWidth(c, /*asMinimum=*/false);
        widths_[std::size_t(c)] = w;
        view_->setColumnWidth(c, w);
    }
    if (updates) view_->setUpdatesEnabled(true);
    footer_->update();
}

void DataGrid::reapplyFit()
{
    if (fit_ == Fit::Weights) fitColumnsByWeight(fitWidth_);
    else if (fit_ == Fit::Content) fitColumnsToContent();
}

void DataGrid::updateChooser()
{
    if (!chooser_) return;
    std::vector<GridColumnChooser::Entry> entries;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const GridColumn &gc = model_->column(c);
        // Columns left out of the chooser keep their visibility but cannot be toggled from it.
        if (!gc.inChooser) continue;
        entries.push_back({c, gc.headerText(), bool(visible_[std::size_t(c)])});
    }
    chooser_->setEntries(entries);
}

void DataGrid::showColumnChooser()
{
    if (!options_.columnChooser) return;
    if (!chooser_) {
        chooser_ = new GridColumnChooser(this);
        // Toggles go through setColumnVisible, so spans, footer fallback, refit and
        // columnVisibilityChanged follow just as for a call from code.
        connect(chooser_, &GridColumnChooser::visibilityToggled, this,
                [this](int c, bool on) { setColumnVisible(model_->column(c).key(), on); });
    }
    updateChooser();
    chooser_->show();
    chooser_->raise();
}

// Walks the header in visual order, so after the user drags columns the leftmost shown column
// wins; returns 0 when no column is visible.
int DataGrid::firstVisibleColumn() const
{
    const QHeaderView *h = view_->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical >= 0 && logical < int(visible_.size()) && visible_[std::size_t(logical)]) return logical;
    }
    return 0;
}

// ------------------------------------------------------------ footer, filter bar, spans

void DataGrid::updateFooter()
{
    // An empty cell set clears the footer texts when summaries are removed.
    if (footerSummaries_.empty()) {
        footer_->setCells({});
        return;
    }
    // Summaries are computed over model_, not the group model in front of it.
    footer_->setCells(ComputeSummaries(*model_, footerSummaries_));
}

QString DataGrid::footerText(const QString &columnKey) const
{
    const int c = model_->columnIndex(columnKey);
    return c < 0 ? QString() : footer_->textUnder(c);
}

void DataGrid::updateFilterBar()
{
    const std::vector<int> cols = model_->filteredColumns();
    if (cols.empty()) {
        filterBar_->hide();
        return;
    }
    QStringList names;
    for (int c : cols) names << model_->column(c).headerText();
    filterLabel_->setText(QStringLiteral("Filtre: ") + names.join(QStringLiteral(", ")));
    filterBar_->show();
}

void DataGrid::updateSpans()
{
    view_->clearSpans();
    if (!groupModel_) return;
    const int first = firstVisibleColumn();
    // Group header lines span from the first visible column to the last model column: 6 columns
    // with first visible column 1 give span 5; with a span of 1 or less no span is set.
    const int span = model_->columnCount() - first;
    if (span <= 1) return;
    const auto &lines = groupModel_->layout().lines();
    for (int r = 0; r < int(lines.size()); ++r)
        if (lines[std::size_t(r)].kind == GridModelBase::RowKind::GroupHeader) view_->setSpan(r, first, 1, span);
}

// ------------------------------------------------------------ filters and search

void DataGrid::clearFilters()
{
    model_->clearFilters();
}

GridFilterPopup *DataGrid::openFilterPopup(const QString &key)
{
    const int c = model_->columnIndex(key);
    if (c < 0) return nullptr;
    // The header cell of column c in global coordinates, so the popup opens just under it.
    const QRect section(header_->viewport()->mapToGlobal(QPoint(header_->sectionViewportPosition(c), 0)),
                        QSize(header_->sectionSize(c), header_->height()));
    openFilterPopupAt(c, section);
    return popup_;
}

void DataGrid::openFilterPopupAt(int column, const QRect &globalRect)
{
    // Only one filter popup is open at a time; a new request closes the previous one even when the
    // column turns out not to be filterable.
    if (popup_) popup_->close();
    if (column < 0 || column >= model_->columnCount() || !model_->column(column).filterable) return;
    auto *popup = new GridFilterPopup(model_->filterValues(column), this);
    // An empty optional clears the column's filter; a key set replaces it.
    connect(popup, &GridFilterPopup::filterChosen, this, [this, column](const std::optional<FilterKeySet> &keys) {
        if (!keys)
            model_->clearColumnFilter(column);
        else
            model_->setColumnFilter(column, *keys);
    });
    // The header is the connection's context, and the popup mark on the header is cleared whenever
    // the popup closes.
    connect(popup, &GridFilterPopup::closed, header_, [this] { header_->setPopupSection(-1); });
    popup_ = popup;
    header_->setPopupSection(column);
    popup->showUnder(globalRect);
}

int DataGrid::searchColumn() const
{
    const QModelIndex cur = view_->currentIndex();
    // The current cell's column is searched when it is shown; otherwise the first visible column
    // is.
    if (cur.isValid() && !view_->isColumnHidden(cur.column())) return cur.column();
    return firstVisibleColumn();
}

bool DataGrid::searchFor(const QString &text)
{
    if (text.isEmpty()) {
        clearSearch();
        return true;
    }
    GridModelBase *vm = viewModel();
    const int col = searchColumn();
    const int row = vm->findRowStartingWith(col, text, 0);
    // On no match search_ keeps the previous text and the last match stays highlighted, so the
    // caller can beep.
    if (row < 0) return false;
    search_ = text;
    // searching_ keeps onCurrentChanged from clearing the search that this very move of the
    // current cell belongs to.
    searching_ = true;
    const QModelIndex idx = vm->index(row, col);
    view_->setCurrentIndex(idx);
    view_->scrollTo(idx);
    searching_ = false;
    // The highlight covers the matched prefix: typing "ab" marks the first two characters of the
    // found cell.
    delegate_->setSearchHighlight(QPersistentModelIndex(idx), int(text.size()));
    view_->viewport()->update();
    return true;
}

void DataGrid::clearSearch()
{
    // Nothing to clear means no repaint.
    if (search_.isEmpty()) return;
    search_.clear();
    delegate_->setSearchHighlight(QPersistentModelIndex(), 0);
    view_->viewport()->update();
}

bool DataGrid::handleKey(QKeyEvent *ke)
{
    // Group lines open and close with the arrow and +/- keys.
    const QModelIndex cur = view_->currentIndex();
    // Group keys are handled before the search, so arrows and +/- on a group header open or close
    // it instead of becoming search text.
    if (groupModel_ && cur.isValid() && groupModel_->rowKind(cur.row()) == GridModelBase::RowKind::GroupHeader) {
        const int g = groupModel_->groupAt(cur.row());
        if (ke->key() == Qt::Key_Left || ke->key() == Qt::Key_Minus) {
            groupModel_->setGroupExpanded(g, false);
            return true;
        }
        if (ke->key() == Qt::Key_Right || ke->key() == Qt::Key_Plus) {
            groupModel_->setGroupExpanded(g, true);
            return true;
        }
    }
    if (!options_.incrementalSearch) return false;
    // Shortcuts with Ctrl, Alt or Meta end the search and still reach the view.
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        clearSearch();
        return false;
    }
    // Escape is taken only while a search is going; otherwise it reaches the view.
    if (ke->key() == Qt::Key_Escape && !search_.isEmpty()) {
        clearSearch();
        return true;
    }
    if (ke->key() == Qt::Key_Backspace) {
        if (search_.isEmpty()) return false;
        // Backspace drops the last character and searches again from the top; removing the only
        // character clears the search.
        const QString shorter = search_.left(search_.size() - 1);
        if (shorter.isEmpty())
            clearSearch();
        else
            searchFor(shorter);
        return true;
    }
    const QString text = ke->text();
    // A space does not start a search, so it still reaches the view; inside a search it is part of
    // the text.
    if (!text.isEmpty() && text.at(0).isPrint() && !(text == QLatin1String(" ") && search_.isEmpty())) {
        // An unmatched keystroke beeps and is still taken, leaving the search text as it was.
        if (!searchFor(search_ + text)) QApplication::beep();
        return true;
    }
    // Any other key, such as an arrow, ends the search and passes on; Shift alone does not, so
    // capitals can be typed.
    if (ke->key() != Qt::Key_Shift) clearSearch();
    return false;
}

// ------------------------------------------------------------ focus

int DataGrid::focusedSourceRow() const
{
    const QModelIndex cur = view_->currentIndex();
    return cur.isValid() ? viewModel()->sourceRowAt(cur.row()) : -1;
}

GridRow DataGrid::focusedRow() const
{
    const QModelIndex cur = view_->currentIndex();
    const int src = focusedSourceRow();
    // The result carries both the source row and the view line.
    return src < 0 ? GridRow() : GridRow(model_, src, cur.row());
}

void DataGrid::setFocusedSourceRow(int sourceRow)
{
    const int row = viewModel()->rowOfSourceRow(sourceRow);
    // Nothing happens when the source row has no line in the current view.
    if (row < 0) return;
    const QModelIndex cur = view_->currentIndex();
    // The current column is kept; with no current cell the first visible column is used.
    const int col = cur.isValid() ? cur.column() : firstVisibleColumn();
    const QModelIndex idx = viewModel()->index(row, col);
    view_->setCurrentIndex(idx);
    view_->scrollTo(idx);
}

void DataGrid::rememberFocus()
{
    const QModelIndex cur = view_->currentIndex();
    // When model_ reports isDetached, no source row is remembered and restoreFocus falls back to
    // the first data line.
    pendingFocus_ = model_->isDetached() ? -1 : focusedSourceRow();
    pendingColumn_ = cur.isValid() ? cur.column() : -1;
}

void DataGrid::restoreFocus()
{
    GridModelBase *vm = viewModel();
    int row = pendingFocus_ >= 0 ? vm->rowOfSourceRow(pendingFocus_) : -1;
    if (row < 0)
        for (int r = 0; r < vm->rowCount(); ++r)
            if (vm->rowKind(r) == GridModelBase::RowKind::Data) {
                row = r;
                break;
            }
    if (row < 0 && vm->rowCount() > 0) row = 0;
    if (row >= 0) {
        // The remembered column is reused only when it is still in range and shown.
        int col = pendingColumn_ >= 0 && pendingColumn_ < vm->columnCount() && !view_->isColumnHidden(pendingColumn_)
                      ? pendingColumn_
                      : firstVisibleColumn();
        const QModelIndex idx = vm->index(row, col);
        // ClearAndSelect with Rows selects the whole line, matching the view's row selection.
        view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(idx);
    }
    // Cleared after use, so a later reset that remembered nothing does not jump back to an old
    // row.
    pendingFocus_ = -1;
    // Called directly, because setting the same index again emits no currentChanged.
    onCurrentChanged();
}

void DataGrid::onCurrentChanged()
{
    if (!searching_) clearSearch();
    const QModelIndex cur = view_->currentIndex();
    indicator_->setCurrentRow(cur.isValid() ? cur.row() : -1);
    const int src = focusedSourceRow();
    // focusedRowChanged is emitted only when the source row changes; moving between columns of a
    // line emits nothing.
    if (src != lastFocused_) {
        lastFocused_ = src;
        Q_EMIT focusedRowChanged(src);
    }
}

// ------------------------------------------------------------ sorting and header menu

void DataGrid::onSortClicked(int column, Qt::KeyboardModifiers modifiers)
{
    if (!options_.sorting || !model_->sortingAllowed()) return;
    // Ctrl-click removes the sort instead of sorting.
    if (modifiers & Qt::ControlModifier) {
        model_->clearSort();
        return;
    }
    // Clicking the sorted column flips its order; any other column starts ascending.
    if (model_->sortColumn() == column)
        model_->sort(column, model_->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        model_->sort(column, Qt::AscendingOrder);
}

void DataGrid::showHeaderMenu(const QPoint &pos)
{
    const int c = header_->logicalIndexAt(pos);
    QMenu menu(this);
    // Sort entries appear only for a sortable column under the pointer while sorting is on in both
    // the options and the model.
    if (options_.sorting && model_->sortingAllowed() && c >= 0 && model_->column(c).sortable) {
        menu.addAction(QStringLiteral("Artan Sırala"), this, [this, c] { model_->sort(c, Qt::AscendingOrder); });
        menu.addAction(QStringLiteral("Azalan Sırala"), this, [this, c] { model_->sort(c, Qt::DescendingOrder); });
        if (model_->sortColumn() >= 0) menu.addAction(QStringLiteral("Sıralamayı Kaldır"), this, [this] { model_->clearSort(); });
        menu.addSeparator();
    }
    if (model_->hasFilters()) menu.addAction(QStringLiteral("Filtreyi Temizle"), this, &DataGrid::clearFilters);
    if (options_.columnChooser) menu.addAction(QStringLiteral("Sütun Seçici"), this, &DataGrid::showColumnChooser);
    // exec blocks until the menu closes, so the menu can live on the stack; an empty menu is not
    // shown.
    if (!menu.isEmpty()) menu.exec(header_->viewport()->mapToGlobal(pos));
}

// ------------------------------------------------------------ busy

void DataGrid::setBusy(bool busy)
{
    if (busy) {
        // The overlay covers only the table, leaving the footer and filter bar visible.
        overlay_->setGeometry(view_->geometry());
        overlay_->start();
        // Disabling the view blocks input to the table while the overlay runs.
        view_->setEnabled(false);
    } else {
        overlay_->stop();
        view_->setEnabled(true);
    }
}

bool DataGrid::isBusy() const
{
    return overlay_->isRunning();
}

// ------------------------------------------------------------ export

std::unique_ptr<GridExportModel> DataGrid::createExportModel() const
{
    std::vector<int> columns;
    const QHeaderView *h = view_->horizontalHeader();
    // Columns follow the visual order; hidden and non-exportable columns are left out.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= model_->columnCount() || !visible_[std::size_t(c)]) continue;
        if (!model_->column(c).exportable) continue;
        columns.push_back(c);
    }
    // The group layout is passed when grouping is on, so the export can follow the grouping;
    // footer summaries go with it.
    return std::make_unique<GridExportModel>(model_, std::move(columns), groupModel_ ? &groupModel_->layout() : nullptr,
                                             footerSummaries_);
}

void DataGrid::exportToExcel(const QString &fileName)
{
    const auto exportModel = createExportModel();
    QProgressDialog progress(QStringLiteral("Excel dosyası yazılıyor..."), QString(), 0, 100, this);
    progress.setWindowTitle(QStringLiteral("Excel Kaydet"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setCancelButton(nullptr);
    progress.setAutoClose(true);
    // The model's generation before the export starts; a change means the model changed while rows
    // were being written.
    const quint64 generation = model_->generation();
    ExportGridToExcel(fileName, exportModel.get(), [&](qint64 done, qint64 total) {
        // The total is clamped to 1 up to the int maximum, so an empty export and very large
        // counts both fit the dialog's int range.
        progress.setMaximum(int(std::clamp<qint64>(total, 1, std::numeric_limits<int>::max())));
        progress.setValue(int(std::min<qint64>(done, progress.maximum())));
        // Keep the window painted; queued work runs too, and a reload that
        // starts meanwhile ends the export before another row is read.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (model_->generation() != generation)
            throw std::runtime_error(
                QStringLiteral("Liste Excel'e aktarılırken yenilendi; %1 yazılmadı.").arg(fileName).toStdString());
    });
}

QString DataGrid::exportToExcelWithDialog()
{
    // Opens in the user's documents folder (made when the user has none yet),
    // not wherever the program was started from.
    const QString documents = GetDocumentsFolder();
    QDir().mkpath(documents);
    QFileDialog dialog(this, QStringLiteral("Excel Kaydet"), documents, QStringLiteral("Excel (*.xls*)"));
    dialog.setObjectName(QStringLiteral("ExcelSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog's own texts in Turkish, whatever translations the system has.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Konum:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Dosya adı:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Dosya türü:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Kaydet"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Vazgeç"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    // Only the first selected file is used.
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty()) return QString();
    // The name passes through ExcelExportFileName first; that name, not the one picked, is written
    // and returned.
    const QString file = ExcelExportFileName(chosen);
    exportToExcel(file);
    return file;
}

// ------------------------------------------------------------ events

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The busy overlay follows the view's geometry on every resize.
    overlay_->setGeometry(view_->geometry());
    // Refits with width 0, which also makes 0 the width that reapplyFit repeats.
    if (options_.autoFitByWeight) fitColumnsByWeight(0);
    Q_EMIT resized(size());
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        // Keys handleKey did not take still reach the view.
        if (handleKey(static_cast<QKeyEvent *>(event))) return true;
    } else if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            const QPoint pos = me->position().toPoint();
            const QModelIndex idx = view_->indexAt(pos);
            if (idx.isValid()) {
                GridModelBase *vm = viewModel();
                const auto kind = vm->rowKind(idx.row());
                // A double click on a group header toggles it and is not passed on.
                if (kind == GridModelBase::RowKind::GroupHeader && groupModel_) {
                    const int g = groupModel_->groupAt(idx.row());
                    groupModel_->setGroupExpanded(g, !groupModel_->isGroupExpanded(g));
                    return true;
                }
                if (kind == GridModelBase::RowKind::Data) {
                    const GridColumn &gc = model_->column(idx.column());
                    const QRect cell = view_->visualRect(idx);
                    // A double click on a button or on a check box, with 3 pixels of slack around
                    // the box, does not also count as a row double click.
                    const bool onControl =
                        (gc.kind == CellKind::Button && GridDelegate::buttonRect(cell).contains(pos)) ||
                        (gc.kind == CellKind::CheckBox && GridDelegate::checkBoxRect(cell).adjusted(-3, -3, 3, 3).contains(pos));
                    if (!onControl) Q_EMIT rowDoubleClicked(vm->sourceRowAt(idx.row()));
                }
            }
        }
    } else if (watched == view_ && event->type() == QEvent::FocusOut) {
        // Leaving the view ends the search and removes its highlight.
        clearSearch();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarsel
