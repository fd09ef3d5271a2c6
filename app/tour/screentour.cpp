/*
 * Implements ScreenTour's step queue and the posted-input helpers. Steps passed to add wait in
 * pending_ until run hands them, in order, to a fresh TourSteps named after the tour, which then
 * drives them. The helpers post mouse and key events to a widget's queue, so the event loop
 * delivers them later, as it would real input.
 */
#include "app/tour/screentour.h"

#include "app/mainwindow.h"
#include "controls/pagecontrol.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

namespace tarsel {

// A negative x picks the widget's centre; `twice` adds a double-click event and its release after
// the first press and release.
void PostClick(QWidget *w, QPoint p, bool twice)
{
    if (!w) return;
    const QPointF at = p.x() < 0 ? QPointF(w->rect().center()) : QPointF(p);
    const QPointF global = w->mapToGlobal(at);
    auto post = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(w, new QMouseEvent(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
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
    // Letters are posted with the key code of their capital and the character itself as text: 'a'
    // posts key 'A' with text "a".
    for (const QChar ch : text) PostKey(w, ch.isLetter() ? int(ch.toUpper().unicode()) : int(ch.unicode()), QString(ch));
}

void ClickTab(TForm1 *f, QWidget *page)
{
    WrappingTabBar *bar = f->sPageControl1->wrappingTabBar();
    PostClick(bar, bar->rowTabRect(f->sPageControl1->indexOf(page)).center());
}

ScreenTour::ScreenTour(TForm1 &form, Save save, QObject *parent)
    : QObject(parent), form_(&form), save_(std::move(save))
{
}

void ScreenTour::add(const QString &what, std::function<bool()> ready, std::function<void()> action)
{
    pending_.push_back({what, std::move(ready), std::move(action)});
}

void ScreenTour::run(const QString &tourName, Done done)
{
    // Deleting the previous TourSteps lets run be called again; pending steps are moved out, so a
    // later run holds only the steps added after this one.
    delete steps_;
    steps_ = new TourSteps(tourName, form_.data(), this);
    for (Pending &p : pending_) steps_->add(p.what, std::move(p.ready), std::move(p.action));
    pending_.clear();
    steps_->run(std::move(done));
}

}  // namespace tarsel
