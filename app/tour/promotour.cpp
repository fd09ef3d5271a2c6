/*
 * Registers the promotion part of the screenshot tour with a TourDriver: a modal handler for the
 * opening advert window, and a screens callback that builds a PromoTourRun. The run keeps an
 * ordered list of steps, each a wait condition paired with an action. It polls the condition every
 * 50 ms, runs the action, then pauses half a second before the next step. It calls the driver's
 * Done callback once, either when all steps have run or when one step waited past 30 seconds. The
 * steps switch the main window's tabs, answer modal windows with posted clicks, and save pictures
 * under fixed names through the driver's Save callback.
 */
#include "app/tour/promotour.h"

#include "app/mainwindow.h"
#include "app/tour/tourdriver.h"
#include "controls/pagecontrol.h"
#include "controls/realtimemarquee.h"
#include "controls/webpage/webpage.h"
#include "grid/datagrid.h"
#include "promo/acilisreklam.h"
#include "promo/announcementspage.h"
#include "promo/documentspage.h"
#include "promo/mailform.h"
#include "promo/promoscreens.h"
#include "signin/kullanicikayit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <memory>
#include <vector>

namespace tarsel {

namespace {

// Delay before the first step and after each action; posted clicks and queued calls are delivered
// by the event loop within this time.
constexpr int kPauseMs = 500;
// How long one step's ready condition may stay false before the whole run fails, naming that step.
constexpr int kStepTimeoutMs = 30000;

// Steps run one after another, each once its condition holds.
class PromoTourRun : public QObject {
public:
    // `what` only names the step in the failure message; an empty `ready` counts as met at the
    // first check.
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> action;
    };
    // Parented to the main window; the run deletes itself after calling `done`, on success and on
    // timeout alike.
    PromoTourRun(TourDriver::Done done, QObject *parent) : QObject(parent), done_(std::move(done)) {}
    void add(const QString &what, std::function<bool()> ready, std::function<void()> action)
    {
        steps_.push_back({what, std::move(ready), std::move(action)});
    }
    // Only schedules the first step; next() reads steps_ by the index at_, so steps are added
    // before this call.
    void start() { QTimer::singleShot(kPauseMs, this, [this] { next(); }); }

private:
    // Each step gets a fresh 30-second deadline; after its action at_ advances and the next step
    // is scheduled kPauseMs later, so with N steps `done` is called when at_ reaches N.
    void next()
    {
        // Also true at once when no step was added.
        if (at_ == steps_.size()) {
            done_(true, QString());
            deleteLater();
            return;
        }
        auto deadline = std::make_shared<QDeadlineTimer>(kStepTimeoutMs);
        // The closure holds a shared pointer to itself, so every 50 ms retry can schedule a copy
        // of the same closure.
        auto wait = std::make_shared<std::function<void()>>();
        *wait = [this, deadline, wait] {
            const Step &s = steps_[at_];
            // An empty ready function counts as met.
            if (s.ready && !s.ready()) {
                if (deadline->hasExpired()) {
                    done_(false, QStringLiteral("promotion tour: waited too long for ") + s.what);
                    deleteLater();
                    return;
                }
                QTimer::singleShot(50, this, *wait);
                return;
            }
            s.action();
            ++at_;
            QTimer::singleShot(kPauseMs, this, [this] { next(); });
        };
        (*wait)();
    }

    TourDriver::Done done_;
    std::vector<Step> steps_;
    std::size_t at_ = 0;
};

// Null when no window is modal or the modal one is of another type.
template <class T> T *Modal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }

// Clicks the centre of the page's tab in the wrapping tab bar with posted events, so the tab
// changes the way a user's click would.
void ClickTab(TForm1 &f, QWidget *page)
{
    WrappingTabBar *bar = f.sPageControl1->wrappingTabBar();
    TourDriver::Click(bar, bar->rowTabRect(f.sPageControl1->indexOf(page)).center());
}

}  // namespace

void AddPromoTour(TourDriver &tour, TForm1 &form, PromoScreens &promo)
{
    // The tour opens nothing outside the program.
    promo.documents->openWithShell = [](const QString &) {};
    // With these hooks as no-ops, no document or link is opened; openUrl returns true as for a
    // link that opened.
    promo.openUrl = [](const QUrl &) { return true; };

    // The opening advert window after the start-up: once its advert is
    // shown, saved, then closed with Escape.
    auto advertsSeen = std::make_shared<int>(0);
    // Returns false for any window that is not the advert, leaving it to other handlers; for the
    // advert it returns true at once, and the picture and Escape follow later from timers.
    tour.addModalHandler([advertsSeen](QWidget *modal, TourDriver::Save save) {
        auto *a = qobject_cast<Tacilisreklam *>(modal);
        if (!a) return false;
        QPointer<Tacilisreklam> w(a);
        auto wait = std::make_shared<std::function<void()>>();
        *wait = [w, save, wait, advertsSeen] {
            if (!w) return;
            // Polls every 100 ms until at least one fetch has finished and none is running, then
            // waits 300 ms more.
            if (w->fetching() || w->fetchesDone() == 0) {
                QTimer::singleShot(100, w, *wait);
                return;
            }
            QTimer::singleShot(300, w, [w, save, advertsSeen] {
                if (!w) return;
                // advertsSeen is shared by every call of the handler: the first advert reads 0 and
                // is saved, and any later one is closed with Escape without a picture.
                if ((*advertsSeen)++ == 0) save(w, QStringLiteral("acilis-reklam"));
                TourDriver::PressKey(w, Qt::Key_Escape);
            });
        };
        (*wait)();
        return true;
    });

    tour.addScreens([&form, &promo](TourDriver::Save save, TourDriver::Done done) {
        TForm1 *f = &form;
        PromoScreens *p = &promo;
        auto *run = new PromoTourRun(std::move(done), f);
        // True while no window is modal, so a step with it waits for earlier dialogs to close.
        auto idle = [] { return QApplication::activeModalWidget() == nullptr; };

        // The banners and two frames of the moving bottom strip, 1.5 s apart.
        run->add(QStringLiteral("banners and ticker"),
                 [f, idle] { return idle() && f->kayanyazi->Items().Count() > 0 && f->RealTimeMarquee1->isVisible(); },
                 [f, save] {
                     f->sPageControl1->setCurrentWidget(f->sstoklistesi);
                     save(f, QStringLiteral("bannerlar"));
                     save(f->Panel5, QStringLiteral("kayan-yazi-1"));
                 });
        // A default-constructed QDeadlineTimer never expires; the next step arms it for 1.5 s, and
        // the step after waits for it, giving the second ticker frame.
        auto strip = std::make_shared<QDeadlineTimer>();
        run->add(QStringLiteral("ticker moved"), {}, [strip] { *strip = QDeadlineTimer(1500); });
        run->add(QStringLiteral("ticker frame"), [strip] { return strip->hasExpired(); },
                 [f, save] { save(f->Panel5, QStringLiteral("kayan-yazi-2")); });
        run->add(QStringLiteral("badges"), idle, [f, save] {
            f->sPageControl1->setCurrentWidget(f->sstoklistesi);
            save(f, QStringLiteral("rozetler"));
            ClickTab(*f, f->sTabSheetduyuru);
        });
        run->add(QStringLiteral("announcements"), [p] { return p->announcements->loadsDone() > 0; },
                 [f, save] { save(f, QStringLiteral("duyurular")); });
        run->add(QStringLiteral("documents tab"), {}, [f] { ClickTab(*f, f->tabdosyalar); });
        // With an empty table only the list is pictured; the later download steps also accept zero
        // rows, so the run goes on.
        run->add(QStringLiteral("document list"), [p] { return p->documents->tableOpen; }, [f, p, save] {
            save(f, QStringLiteral("dosyalar"));
            if (p->documents->dosyatable.rowCount() == 0) return;
            p->documents->cxGridDBTableViewdosyalar->setFocusedSourceRow(0);
            // The "İndir" button asks first; the question is answered below.
            QMetaObject::invokeMethod(
                p->documents, [p] { p->documents->DownloadButtonClick(0); }, Qt::QueuedConnection);
        });
        // The picture of a download under way is taken as the progress
        // first shows a part of the document (the tour's server holds a
        // large one first in the list); a download too quick for that is
        // pictured by the next step.
        auto underWay = std::make_shared<bool>(false);
        // Saves once only, at the first percentage strictly between 0 and 100: 0 and 100 are
        // ignored, and 37 is pictured.
        QObject::connect(p->documents, &DocumentsPage::progressChanged, f, [f, save, underWay](qint32, int percent) {
            if (*underWay || percent <= 0 || percent >= 100) return;
            *underWay = true;
            save(f, QStringLiteral("dosya-indiriliyor"));
        });
        // Clicks any button with the text "Evet"; with an empty table no question is open and the
        // action does nothing.
        run->add(QStringLiteral("download question"),
                 [p] { return Modal<QMessageBox>() || p->documents->dosyatable.rowCount() == 0; }, [save] {
                     if (auto *box = Modal<QMessageBox>()) {
                         save(box, QStringLiteral("dosya-indirme-sorusu"));
                         for (QAbstractButton *b : box->buttons())
                             if (b->text() == QStringLiteral("Evet")) TourDriver::Click(b);
                     }
                 });
        // Falls back to a picture here when no progress between 0 and 100 was reported; setting
        // the flag keeps a late progress signal from saving a second one.
        run->add(QStringLiteral("download under way"), idle, [f, save, underWay] {
            if (!*underWay) save(f, QStringLiteral("dosya-indiriliyor"));
            *underWay = true;
        });
        run->add(QStringLiteral("download done"), [p] { return p->documents->downloadsDone() > 0 || p->documents->dosyatable.rowCount() == 0; },
                 [f, save] { save(f, QStringLiteral("dosya-indirildi")); });
        run->add(QStringLiteral("contact tab"), idle, [f] { ClickTab(*f, f->iletisim); });
        // The browser pointer is checked for null before its load state is read.
        run->add(QStringLiteral("contact page"), [p] { return p->WebBrowser1 && p->WebBrowser1->loadDone(); }, [] {});
        // A separate step with no condition adds one more pause after the load before the picture.
        run->add(QStringLiteral("contact page drawn"), {}, [f, save] { save(f, QStringLiteral("iletisim")); });
        run->add(QStringLiteral("mail form"), idle, [f] {
            f->sPageControl1->setCurrentWidget(f->sstoklistesi);
            // Triggered through a queued call so the modal mail form does not block this step's
            // action; the next step waits for the form.
            QMetaObject::invokeMethod(f, [f] { f->M1->trigger(); }, Qt::QueuedConnection);
        });
        run->add(QStringLiteral("mail form open"), [] { return Modal<Tmailform>() != nullptr; }, [] {
            Tmailform *m = Modal<Tmailform>();
            // Fills subject and body so the picture shows a filled form.
            m->baslik->setText(QStringLiteral("Fiyat listesi hakkında"));
            m->konu->setPlainText(QStringLiteral("Merhaba,\nEkim fiyat listesinin Excel dosyasını rica ederiz.\n\nİyi çalışmalar"));
        });
        run->add(QStringLiteral("mail form filled"), {}, [save] {
            if (Tmailform *m = Modal<Tmailform>()) {
                save(m, QStringLiteral("mail-formu"));
                TourDriver::Click(m->Button1);  // "Kapat": nothing is sent
            }
        });
        // Queued for the same reason as the mail form; the next step waits for the request window.
        run->add(QStringLiteral("request window"), idle,
                 [f] { QMetaObject::invokeMethod(f, [f] { f->N4->trigger(); }, Qt::QueuedConnection); });
        run->add(QStringLiteral("request window open"), [] { return Modal<Tkullanicikayit>() != nullptr; }, [save] {
            Tkullanicikayit *k = Modal<Tkullanicikayit>();
            save(k, QStringLiteral("sifre-istegi"));
            TourDriver::Click(k->Button1);  // "Kapat"
        });
        // Leaves the main window on the stock list for the steps that follow.
        run->add(QStringLiteral("back to the stock list"), idle,
                 [f] { f->sPageControl1->setCurrentWidget(f->sstoklistesi); });
        run->start();
    });
}

}  // namespace tarsel
