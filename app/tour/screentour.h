#pragma once
// A base for the tour of one module's screens that drives the main window
// with posted input: its steps run on TourSteps (app/tour/toursteps.h), and
// the input helpers post events as the window system would deliver them.

#include "app/tour/toursteps.h"

#include <QApplication>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace tarsel {

class TForm1;

class ScreenTour : public QObject {
    Q_OBJECT
public:
    using Save = std::function<void(QWidget *window, const QString &name)>;
    using Done = TourSteps::Done;

    bool running() const { return steps_ && steps_->running(); }

protected:
    ScreenTour(TForm1 &form, Save save, QObject *parent);

    // A step: wait for `ready` (empty: at once), then run `action`.
    void add(const QString &what, std::function<bool()> ready, std::function<void()> action);
    // Runs the steps added so far; `done` at the end, or when a step waited
    // too long (named after `tourName`).
    void run(const QString &tourName, Done done);

    QPointer<TForm1> form_;
    Save save_;

private:
    struct Pending {
        QString what;
        std::function<bool()> ready;
        std::function<void()> action;
    };
    std::vector<Pending> pending_;
    TourSteps *steps_ = nullptr;
};

// Posted input, as the window system delivers it.
void PostClick(QWidget *w, QPoint p = QPoint(-1, -1), bool twice = false);
void PostKey(QWidget *w, int key, const QString &text = QString());
void PostText(QWidget *w, const QString &text);
// A click on the tab of `page` in the main window's page control.
void ClickTab(TForm1 *f, QWidget *page);

template <class T> T *Modal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }

}  // namespace tarsel
