#pragma once
// The tab page control of the main window: tabs of a fixed size (120 by 45
// pixels), 32-pixel icons, white 13-pixel Tahoma on dark tabs. The badge
// captions are drawn by the program's style (badgetabstyle.h), as for every
// other tab control.
//
// When the tabs do not fit in one row they wrap into several rows (never
// scroll arrows). The rows keep the tab order, the first tabs in the top
// row; clicking a tab never moves it to another row (see TabRowLayout).
//
// Screens follow their pages through pageHidden and pageShown: when another
// page becomes current, the page that was current is reported hidden first,
// then the new one shown.

#include <QPointer>
#include <QRect>
#include <QTabBar>
#include <QTabWidget>

#include <vector>

namespace tarsel {

// Where each tab goes for a bar `width` pixels wide: tabs of `tabSize` laid
// left to right, as many to a row as fit (at least one), rows top to bottom
// in tab order. A hidden tab gets an empty rectangle and takes no place.
struct TabRows {
    std::vector<QRect> rects;  // one per tab, in the bar's coordinates
    int rows = 0;              // rows in use (0 without a visible tab)
    int perRow = 1;            // tabs a full row holds
    QSize size() const;        // the bar's size: the rows' height, the widest row's width
};
TabRows TabRowLayout(const std::vector<bool> &visible, QSize tabSize, int width);

// The tab bar that wraps. It keeps QTabBar's model (texts, icons, visibility,
// the current tab) so that QTabWidget drives it as usual, but lays out,
// paints and hit-tests its tabs itself. QTabBar::tabRect() and tabAt() are
// not virtual and still answer for the base class's single row: use
// rowTabRect() and rowTabAt().
class WrappingTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit WrappingTabBar(QSize tabSize, QWidget *parent = nullptr);
    QSize fixedTabSize() const { return size_; }

    QRect rowTabRect(int index) const;
    int rowTabAt(const QPoint &pos) const;
    int rowCount() const { return layout().rows; }
    // The layout for the width the bar has (or will have in its page control).
    TabRows layout() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void tabLayoutChange() override;

private:
    int layoutWidth() const;
    void setHovered(int index);

    QSize size_;
    int hovered_ = -1;
};

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr, QSize tabSize = QSize(120, 45));
    WrappingTabBar *wrappingTabBar() const { return bar_; }

Q_SIGNALS:
    void pageHidden(QWidget *page);
    void pageShown(QWidget *page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onCurrentChanged(int index);

    WrappingTabBar *bar_;
    QPointer<QWidget> current_;
    int rows_ = -1;  // the tab rows the window last laid out for
};

}  // namespace tarsel
