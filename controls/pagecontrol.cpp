/*
 * Lays out fixed-size tabs in wrapped rows and makes a QTabBar paint, hit-test and hover by that
 * layout instead of its own single row. TabRowLayout is a pure function from visibility, tab size
 * and width to rectangles. WrappingTabBar rebuilds the layout on every query from QTabBar's model
 * and from the width it has, or will have, in its page control, and asks the parent to lay out
 * again when tabs change. PageControl installs and styles the bar, asks for new geometry when the
 * row count changes with the width, and turns currentChanged into paired hidden and shown signals.
 */
#include "controls/pagecontrol.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace tarsel {

QSize TabRows::size() const
{
    // The bounding size of the non-empty rects, so hidden tabs do not count: five visible 120×45
    // tabs at three a row give 360×90.
    if (rects.empty() || rows == 0) return {0, 0};
    int right = 0, bottom = 0;
    for (const QRect &r : rects) {
        if (r.isEmpty()) continue;
        right = std::max(right, r.right() + 1);
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return {right, bottom};
}

TabRows TabRowLayout(const std::vector<bool> &visible, QSize tabSize, int width)
{
    TabRows out;
    // Tabs per row is the width divided by the tab width, at least 1, so a bar narrower than one
    // tab (or a zero tab width) still gets one column: 400 / 120 gives 3.
    out.perRow = std::max(1, tabSize.width() > 0 ? width / tabSize.width() : 1);
    out.rects.resize(visible.size());
    int k = 0;  // visible tabs so far
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (!visible[i]) continue;
        // Positions count visible tabs only (k), so a hidden tab leaves no hole: with perRow 3,
        // the fifth visible tab (k 4) lands in row 1, column 1.
        const int row = k / out.perRow, column = k % out.perRow;
        out.rects[i] = QRect(QPoint(column * tabSize.width(), row * tabSize.height()), tabSize);
        ++k;
    }
    // Ceiling division: five visible tabs at three a row give 2 rows, and no visible tab gives 0.
    out.rows = (k + out.perRow - 1) / out.perRow;
    return out;
}

// ---------------------------------------------------------------- WrappingTabBar

WrappingTabBar::WrappingTabBar(QSize tabSize, QWidget *parent) : QTabBar(parent), size_(tabSize)
{
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setDrawBase(false);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

// Every tab reports the one fixed size, whatever its text or icon.
QSize WrappingTabBar::tabSizeHint(int index) const
{
    Q_UNUSED(index);
    return size_;
}

QSize WrappingTabBar::minimumTabSizeHint(int index) const
{
    Q_UNUSED(index);
    return size_;
}

int WrappingTabBar::layoutWidth() const
{
    // Inside a tab control the bar is as wide as its rows; the room it has
    // is the control's width.
    if (qobject_cast<QTabWidget *>(parentWidget())) return parentWidget()->contentsRect().width();
    return width();
}

TabRows WrappingTabBar::layout() const
{
    // Built afresh from the live visibility flags on each call, so adding, hiding or resizing
    // needs no cached layout to be refreshed.
    std::vector<bool> visible(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i) visible[static_cast<std::size_t>(i)] = isTabVisible(i);
    return TabRowLayout(visible, size_, layoutWidth());
}

QRect WrappingTabBar::rowTabRect(int index) const
{
    if (index < 0 || index >= count()) return {};
    // The rect in the wrapped rows; QTabBar::tabRect() would give the base class's single-row
    // place.
    return layout().rects[static_cast<std::size_t>(index)];
}

int WrappingTabBar::rowTabAt(const QPoint &pos) const
{
    const TabRows l = layout();
    // Hidden tabs have empty rects, which contain no point, so they are never hit; a point between
    // or below the rows gives -1.
    for (std::size_t i = 0; i < l.rects.size(); ++i)
        if (l.rects[i].contains(pos)) return static_cast<int>(i);
    return -1;
}

QSize WrappingTabBar::sizeHint() const
{
    const QSize s = layout().size();
    // With no visible tab the layout is 0×0, so the hint falls back to one tab's size and the bar
    // keeps a height.
    return s.isEmpty() ? size_ : s;
}

QSize WrappingTabBar::minimumSizeHint() const
{
    // One tab wide; as high as the rows need at the width there is (one row
    // before the control has been laid out at all).
    const QWidget *room = qobject_cast<QTabWidget *>(parentWidget()) ? parentWidget() : this;
    // Before the first show the pending resize has not arrived, so layoutWidth would measure a
    // width the widget does not have yet; one tab's size is reported until then.
    if (!room->testAttribute(Qt::WA_WState_Visible) && room->testAttribute(Qt::WA_PendingResizeEvent))
        return size_;
    // The width stays at one tab so the window can narrow, and the height grows with the rows the
    // current width needs.
    return {size_.width(), std::max(size_.height(), layout().size().height())};
}

void WrappingTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    const TabRows l = layout();
    const int current = currentIndex();
    auto draw = [&](int i) {
        const QRect r = l.rects[static_cast<std::size_t>(i)];
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        opt.rect = r;
        // The tab's place in its own row, and whether a neighbour in that row is selected.
        auto sameRowVisible = [&](int j) {
            return j >= 0 && j < count() && !l.rects[static_cast<std::size_t>(j)].isEmpty() &&
                   l.rects[static_cast<std::size_t>(j)].top() == r.top();
        };
        // Neighbours are the nearest visible tabs by index, and they count only when they lie in
        // the same row, so the first tab of a wrapped row is drawn as Beginning, not Middle.
        int prev = i - 1, next = i + 1;
        while (prev >= 0 && !isTabVisible(prev)) --prev;
        while (next < count() && !isTabVisible(next)) ++next;
        const bool hasPrev = sameRowVisible(prev), hasNext = sameRowVisible(next);
        opt.position = !hasPrev && !hasNext ? QStyleOptionTab::OnlyOneTab
                       : !hasPrev           ? QStyleOptionTab::Beginning
                       : !hasNext           ? QStyleOptionTab::End
                                            : QStyleOptionTab::Middle;
        opt.selectedPosition = hasPrev && prev == current   ? QStyleOptionTab::PreviousIsSelected
                               : hasNext && next == current ? QStyleOptionTab::NextIsSelected
                                                            : QStyleOptionTab::NotAdjacent;
        // Hover comes from hovered_, which uses the row layout's hit test, instead of the state
        // QTabBar derives from its own single-row rects.
        opt.state &= ~QStyle::State_MouseOver;
        if (i == hovered_ && isEnabled()) opt.state |= QStyle::State_MouseOver;
        // The style draws a selected tab down to the bar's bottom edge (to
        // join the page); in an upper row that would cover the tab below.
        p.save();
        p.setClipRect(r);
        p.drawControl(QStyle::CE_TabBarTab, opt);
        p.restore();
    };
    // The current tab is drawn after every other visible tab.
    for (int i = 0; i < count(); ++i)
        if (i != current && !l.rects[static_cast<std::size_t>(i)].isEmpty()) draw(i);
    // The current tab last: its shape reaches over its neighbours'.
    if (current >= 0 && !l.rects[static_cast<std::size_t>(current)].isEmpty()) draw(current);
}

void WrappingTabBar::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored so they propagate to the parent widget.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = rowTabAt(event->position().toPoint());
    if (index >= 0 && isTabEnabled(index)) setCurrentIndex(index);
    // The event is accepted without reaching QTabBar, so the base class never acts on its
    // single-row rects.
    event->accept();
}

void WrappingTabBar::mouseMoveEvent(QMouseEvent *event)
{
    // Hover follows the wrapped layout while the mouse moves over the bar.
    setHovered(rowTabAt(event->position().toPoint()));
    event->accept();
}

// Swallowed, because the press has already changed the tab.
void WrappingTabBar::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

void WrappingTabBar::setHovered(int index)
{
    // The bar repaints only when the hovered tab actually changes, not on every pixel of mouse
    // movement.
    if (index == hovered_) return;
    hovered_ = index;
    update();
}

bool WrappingTabBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Hover events are taken here so QTabBar's single-row hover tracking never sees them.
        setHovered(rowTabAt(static_cast<QHoverEvent *>(event)->position().toPoint()));
        return true;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHovered(-1);
        return true;
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        // Tooltips are looked up by the row layout; over a gap or a tab without a tooltip any
        // shown tip is hidden.
        const int index = rowTabAt(help->pos());
        if (index >= 0 && !tabToolTip(index).isEmpty()) QToolTip::showText(help->globalPos(), tabToolTip(index), this);
        else QToolTip::hideText();
        return true;
    }
    default:
        return QTabBar::event(event);
    }
}

void WrappingTabBar::tabLayoutChange()
{
    // After tabs are added, removed, hidden or renamed, the bar repaints and the parent re-reads
    // its size hints, so the tab area grows or shrinks with the row count.
    QTabBar::tabLayoutChange();
    update();
    if (parentWidget()) parentWidget()->updateGeometry();
}

// ---------------------------------------------------------------- PageControl

PageControl::PageControl(QWidget *parent, QSize tabSize) : QTabWidget(parent), bar_(new WrappingTabBar(tabSize))
{
    // The bar is installed before any tab is added, so QTabWidget drives this bar from the first
    // page on.
    setTabBar(bar_);
    setIconSize(QSize(32, 32));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    bar_->setFont(f);
    QPalette p = bar_->palette();
    p.setColor(QPalette::Window, QColor(0x2a, 0x4d, 0x78));
    p.setColor(QPalette::Button, QColor(0x35, 0x60, 0x8f));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xc8, 0xd2, 0xde));
    bar_->setPalette(p);
    bar_->setAutoFillBackground(false);
    // current_ tracks the page last reported shown, which is what pageHidden later names.
    connect(this, &QTabWidget::currentChanged, this, &PageControl::onCurrentChanged);
}

void PageControl::resizeEvent(QResizeEvent *event)
{
    QTabWidget::resizeEvent(event);  // places the bar at its rows' height for the new width
    // The minimum size hint changes only when the row count does, so updateGeometry is called only
    // then and not on every resize.
    const int rows = bar_->rowCount();
    if (rows != rows_) {
        rows_ = rows;
        updateGeometry();  // the window's minimum height follows the rows
    }
}

void PageControl::onCurrentChanged(int index)
{
    QWidget *page = widget(index);
    // A repeated signal for the page already current reports nothing.
    if (page == current_) return;
    // Held as a QPointer: a page deleted while it was current reads as null, so no pageHidden is
    // sent for it.
    QPointer<QWidget> previous = current_;
    current_ = page;
    if (previous) Q_EMIT pageHidden(previous);
    // The check is repeated after pageHidden: if a slot changed the current tab in the meantime,
    // the nested call has already reported the newer page, so this one is not shown.
    if (page && page == current_) Q_EMIT pageShown(page);
}

}  // namespace tarsel
