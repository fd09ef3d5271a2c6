#pragma once
// The steps of a module's screens in the screenshot tour: each step waits
// until it is ready (checked every 100 ms, at most 30 s), then acts; 400 ms
// pass between two steps. The run ends with `done` (false, and why, when a
// step waited too long or the main window went away).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tarsel {

class TourSteps : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString &why)>;

    // `tour` names the tour in a failure report; `window` is the main window.
    TourSteps(QString tour, QWidget *window, QObject *parent = nullptr);

    void add(const QString &what, std::function<bool()> ready, std::function<void()> action);
    // Runs the steps added since the last run, in order.
    void run(Done done);
    bool running() const { return running_; }

private:
    struct Step {
        QString what;                 // for the failure report
        std::function<bool()> ready;  // wait until true (empty: at once)
        std::function<void()> action;
    };
    void next();
    void finish(bool ok, const QString &why);

    QString tour_;
    QPointer<QWidget> window_;
    Done done_;
    std::vector<Step> steps_;
    std::size_t at_ = 0;
    bool running_ = false;
};

}  // namespace tarsel
