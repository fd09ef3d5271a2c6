#pragma once
// The tab page control of the main window: tabs of a fixed size (120 by 45
// pixels), 32-pixel icons, white 13-pixel Tahoma on dark tabs. The badge
// captions are drawn by the program's style (badgetabstyle.h), as for every
// other tab control.
//
// Screens follow their pages through pageHidden and pageShown: when another
// page becomes current, the page that was current is reported hidden first,
// then the new one shown.

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

namespace tarsel {

class FixedTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit FixedTabBar(QSize tabSize, QWidget *parent = nullptr);
    QSize fixedTabSize() const { return size_; }

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    QSize size_;
};

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr, QSize tabSize = QSize(120, 45));
    FixedTabBar *fixedTabBar() const { return bar_; }

Q_SIGNALS:
    void pageHidden(QWidget *page);
    void pageShown(QWidget *page);

private:
    void onCurrentChanged(int index);

    FixedTabBar *bar_;
    QPointer<QWidget> current_;
};

}  // namespace tarsel
