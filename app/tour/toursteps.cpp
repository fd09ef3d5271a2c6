#include "app/tour/toursteps.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace tarsel {

namespace {

constexpr int kStepPauseMs = 400;
constexpr int kStepTimeoutMs = 30000;
constexpr int kPollMs = 100;

}  // namespace

TourSteps::TourSteps(QString tour, QWidget *window, QObject *parent)
    : QObject(parent), tour_(std::move(tour)), window_(window)
{
}

void TourSteps::add(const QString &what, std::function<bool()> ready, std::function<void()> action)
{
    steps_.push_back({what, std::move(ready), std::move(action)});
}

void TourSteps::run(Done done)
{
    done_ = std::move(done);
    running_ = true;
    at_ = 0;
    next();
}

void TourSteps::next()
{
    if (at_ >= steps_.size()) {
        finish(true, QString());
        return;
    }
    auto deadline = std::make_shared<QDeadlineTimer>(kStepTimeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, deadline, poll] {
        if (!window_) {
            finish(false, QStringLiteral("the main window is gone"));
            return;
        }
        const Step &s = steps_[at_];
        if (s.ready && !s.ready()) {
            if (deadline->hasExpired()) {
                finish(false, tour_ + QStringLiteral(": waited too long for: ") + s.what);
                return;
            }
            QTimer::singleShot(kPollMs, this, *poll);
            return;
        }
        ++at_;
        s.action();
        QTimer::singleShot(kStepPauseMs, this, [this] { next(); });
    };
    QTimer::singleShot(kStepPauseMs, this, *poll);
}

void TourSteps::finish(bool ok, const QString &why)
{
    running_ = false;
    steps_.clear();
    if (done_) done_(ok, why);
}

}  // namespace tarsel
