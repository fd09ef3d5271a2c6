#pragma once
// What the user-interface benchmarks measure on the user-interface thread:
// when a grid has painted its first rows after a load (FirstPaint), and the
// longest gap between two ticks of a 2 ms timer (StallMeter).

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tarsel::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Paint of the grid's rows, noted once armed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QTableView *view) : view_(view) { view->viewport()->installEventFilter(this); }
    void arm() { armed_ = true; seen_ = false; }
    bool seen() const { return seen_; }
    Clock::time_point at() const { return at_; }

    bool eventFilter(QObject *, QEvent *e) override
    {
        if (armed_ && e->type() == QEvent::Paint && view_->model()->rowCount() > 0) {
            armed_ = false;
            // The paint itself runs after this filter; its end is the next turn of the event loop.
            QTimer::singleShot(0, this, [this] {
                at_ = Clock::now();
                seen_ = true;
            });
        }
        return false;
    }

private:
    QTableView *view_;
    bool armed_ = false;
    bool seen_ = false;
    Clock::time_point at_;
};

// The longest gap between two ticks of a fast timer on this thread.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            if (running_) worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        timer_.start(kTickMs);
    }
    void begin()
    {
        running_ = true;
        worst_ = {};
        last_ = Clock::now();
    }
    double end()
    {
        running_ = false;
        return std::max(0.0, Ms(worst_) - kTickMs);
    }
    static constexpr int kTickMs = 2;

private:
    QTimer timer_;
    bool running_ = false;
    Clock::time_point last_;
    Clock::duration worst_{};
};

inline int IntArg(const QStringList &args, const QString &name, int fallback)
{
    const int at = int(args.indexOf(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}


}  // namespace tarsel::bench
