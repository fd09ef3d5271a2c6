#pragma once
// A sequence of tour steps for the screens of one module: each step waits
// until its condition holds (at most 30 s), then acts; 400 ms pass between
// steps so that the window has painted what the step did. The events it
// sends are posted, as the window system would deliver them.

#include <QApplication>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tarsel {

class TForm1;

class TourSteps : public QObject {
    Q_OBJECT
public:
    using Save = std::function<void(QWidget *window, const QString &name)>;
    using Done = std::function<void(bool ok, const QString &why)>;

    bool running() const { return running_; }

protected:
    TourSteps(TForm1 &form, Save save, QObject *parent);

    // A step: wait for `ready` (empty: at once), then run `action`.
    void add(const QString &what, std::function<bool()> ready, std::function<void()> action);
    // Runs the steps added so far; `done` at the end, or when a step waited
    // too long (`what` names the step).
    void run(const QString &tourName, Done done);

    QPointer<TForm1> form_;
    Save save_;

private:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> action;
    };
    void next();
    void finish(bool ok, const QString &why);

    std::vector<Step> steps_;
    std::size_t at_ = 0;
    bool running_ = false;
    QString name_;
    Done done_;
};

// Posted input, as the window system delivers it.
void PostClick(QWidget *w, QPoint p = QPoint(-1, -1), bool twice = false);
void PostKey(QWidget *w, int key, const QString &text = QString());
void PostText(QWidget *w, const QString &text);
// A click on the tab of `page` in the main window's page control.
void ClickTab(TForm1 *f, QWidget *page);

template <class T> T *Modal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }

}  // namespace tarsel
