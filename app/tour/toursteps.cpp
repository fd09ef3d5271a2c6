/*
 * Runs one module's tour steps in order on the Qt event loop, and supplies the posted-input
 * helpers those steps use. run resets the cursor and calls next. next polls the current step's
 * ready condition every 100 ms until a 30 s deadline, runs its action, then schedules itself again
 * after a 400 ms pause. finish clears running_ and reports to done_. The helpers post their events
 * instead of sending them, so each event is handled later, in queue order, as window-system input
 * would be.
 */
#include "app/tour/toursteps.h"

#include "app/mainwindow.h"
#include "controls/pagecontrol.h"

#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

namespace tarsel {

namespace {

constexpr int kStepPauseMs = 400;
constexpr int kStepTimeoutMs = 30000;

}  // namespace

void PostClick(QWidget *w, QPoint p, bool twice)
{
    if (!w) return;
    // A negative x means "no point given", so the click lands on the centre of the widget's rect;
    // the default QPoint(-1, -1) on a 100x30 widget clicks at its centre.
    const QPointF at = p.x() < 0 ? QPointF(w->rect().center()) : QPointF(p);
    const QPointF global = w->mapToGlobal(at);
    // The lambda captures w and the two points by reference; this is sound because it is called
    // only inside this function.
    auto post = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(w, new QMouseEvent(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        // A double click is posted as press, release, double-click, release, the same sequence the
        // window system delivers.
        post(QEvent::MouseButtonDblClick, Qt::LeftButton);
        post(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

void PostKey(QWidget *w, int key, const QString &text)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void PostText(QWidget *w, const QString &text)
{
    // Letters post their upper-case code as the key, which is the Qt::Key_A..Z range, while the
    // text keeps the typed case: 'a' posts key 0x41 with text "a".
    for (const QChar ch : text) PostKey(w, ch.isLetter() ? int(ch.toUpper().unicode()) : int(ch.unicode()), QString(ch));
}

void ClickTab(TForm1 *f, QWidget *page)
{
    QTabBar *bar = f->sPageControl1->tabBar();
    PostClick(bar, bar->tabRect(f->sPageControl1->indexOf(page)).center());
}

TourSteps::TourSteps(TForm1 &form, Save save, QObject *parent) : QObject(parent), form_(&form), save_(std::move(save))
{
}

void TourSteps::add(const QString &what, std::function<bool()> ready, std::function<void()> action)
{
    steps_.push_back({what, std::move(ready), std::move(action)});
}

void TourSteps::run(const QString &tourName, Done done)
{
    name_ = tourName;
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
    // The deadline is taken once per step. poll holds a pointer to itself, so each 100 ms retry
    // can queue a copy of the same check.
    auto deadline = std::make_shared<QDeadlineTimer>(kStepTimeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, deadline, poll] {
        if (!form_) {
            finish(false, QStringLiteral("the main window is gone"));
            return;
        }
        const Step &s = steps_[at_];
        if (s.ready && !s.ready()) {
            if (deadline->hasExpired()) {
                finish(false, name_ + QStringLiteral(": waited too long for: ") + s.what);
                return;
            }
            QTimer::singleShot(100, this, *poll);
            return;
        }
        // at_ advances before the action runs, so the next call to next() looks at the following
        // step.
        ++at_;
        s.action();
        // The pause gives the window time to paint what the action did before the next step's
        // condition is checked.
        QTimer::singleShot(kStepPauseMs, this, [this] { next(); });
    };
    QTimer::singleShot(kStepPauseMs, this, *poll);
}

void TourSteps::finish(bool ok, const QString &why)
{
    running_ = false;
    if (done_) done_(ok, why);
}

}  // namespace tarsel
