/*
 * Drives the whole screenshot tour of the running program from a 100 ms timer. Each tick first
 * fails the run after 60 s without progress. It then answers the active modal window with the
 * built-in handlers or a registered one; with no modal window, once the main window shows and its
 * start-up batch is done, it starts the main-window tour. Timed actions go through after, which
 * sets busy_ so ticks wait, and module screens set screensRunning_ for the same reason. Each
 * picture is numbered and written as PNG into outDir_; tour.txt is rewritten after each one, and
 * every failure ends the process with exit code 3.
 */
#include "app/tour/tourdriver.h"

#include "app/mainwindow.h"
#include "controls/pagecontrol.h"
#include "controls/webpage/webpage.h"
#include "grid/datagrid.h"
#include "history/seccari.h"
#include "signin/accessrequestpage.h"
#include "signin/dosyaindir.h"
#include "signin/girisform.h"
#include "util/processexit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTextStream>
#include <QToolButton>

#include <cstdio>

namespace tarsel {

namespace {

// Exact text match among visible buttons at any depth; null when none matches, which Click
// ignores.
QAbstractButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (auto *b : parent->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

}  // namespace

TourDriver::TourDriver(QString outDir, QString user, QString password, QObject *parent)
    : QObject(parent), outDir_(std::move(outDir)), user_(std::move(user)), password_(std::move(password))
{
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void TourDriver::start()
{
    // Creates the output folder and removes an old log, so tour.txt lists only this run; the
    // application-wide event filter lets the driver see every widget's Show event.
    QDir().mkpath(outDir_);
    QFile::remove(outDir_ + QStringLiteral("/tour.txt"));
    sinceProgress_.start();
    timer_.start(100);
    qApp->installEventFilter(this);
}

bool TourDriver::eventFilter(QObject *watched, QEvent *event)
{
    // The self-update starts its download as soon as it is shown and ends
    // the program when done: its picture is taken right when it shows.
    if (event->type() == QEvent::Show)
        if (auto *update = qobject_cast<Tdosyaindir *>(watched)) {
            // Marking it at Show keeps tick from failing on it as an unknown window; the picture
            // is taken from a zero timer, after the Show event has been processed.
            markHandled(update);
            QTimer::singleShot(0, this, [this, p = QPointer<Tdosyaindir>(update)] {
                if (p) save(p, QStringLiteral("guncelleme"));
            });
        }
    return QObject::eventFilter(watched, event);
}

// Only a press and a release are posted, so the click takes effect after this returns; a negative
// x clicks the centre.
void TourDriver::Click(QWidget *w, QPoint pos)
{
    if (!w) return;
    const QPoint p = pos.x() < 0 ? w->rect().center() : pos;
    const QPointF global = w->mapToGlobal(QPointF(p));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(p), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(p), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void TourDriver::PressKey(QWidget *w, int key, Qt::KeyboardModifiers mods)
{
    if (!w) return;
    QString text;
    // Return carries "\r" as its text, as a key press of Return does in Qt; other keys carry no
    // text.
    if (key == Qt::Key_Return) text = QStringLiteral("\r");
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

void TourDriver::TypeText(QWidget *w, const QString &text)
{
    if (!w) return;
    for (const QChar ch : text) {
        const int key = ch.isLetter() ? int(ch.toUpper().unicode()) : int(ch.unicode());
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(ch)));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch)));
    }
}

// busy_ stays true until the action runs, and the progress clock restarts then; an after called
// inside the action sets busy_ again, so a nested chain keeps ticks paused throughout.
void TourDriver::after(int ms, std::function<void()> action)
{
    busy_ = true;
    QTimer::singleShot(ms, this, [this, action = std::move(action)] {
        busy_ = false;
        sinceProgress_.restart();
        action();
    });
}

void TourDriver::save(QWidget *w, const QString &name)
{
    if (!w) return;
    // Pictures are numbered from 01, padded to two digits: the third save named giris gives
    // "03-giris.png".
    const QString file = QStringLiteral("%1-%2.png").arg(++counter_, 2, 10, QLatin1Char('0')).arg(name);
    const bool ok = w->grab().save(outDir_ + QLatin1Char('/') + file);
    // A failed write is still listed, marked NOT SAVED, and the run goes on.
    files_ << (ok ? file : QStringLiteral("NOT SAVED: ") + file);
    std::printf("tour: %s\n", file.toUtf8().constData());
    std::fflush(stdout);
    // The log is rewritten after each picture, so it is complete up to the last one even if the
    // process ends at once.
    finishLog();
    sinceProgress_.restart();
}

void TourDriver::finishLog()
{
    QFile f(outDir_ + QStringLiteral("/tour.txt"));
    // Truncates and rewrites the whole file; if it cannot be opened, nothing is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&f);
    out << "user " << user_ << "\n";
    for (const QString &file : files_) out << file << "\n";
}

void TourDriver::fail(const QString &why)
{
    files_ << QStringLiteral("FAILED: ") + why;
    finishLog();
    std::fprintf(stderr, "tour: %s\n", why.toUtf8().constData());
    std::fflush(stderr);
    ::_exit(3);
}

bool TourDriver::isHandled(QWidget *w) const
{
    // A destroyed widget's QPointer becomes null, so a stale entry never matches a live window.
    for (const QPointer<QWidget> &p : handled_)
        if (p == w) return true;
    return false;
}

void TourDriver::tick()
{
    // Checked before the busy test, so a step that never ends still fails the run.
    if (sinceProgress_.elapsed() > 60000) fail(QStringLiteral("60 s without progress"));
    if (busy_ || screensRunning_) return;
    QWidget *modal = QApplication::activeModalWidget();
    // A handled window is left alone while it stays modal; the delayed actions of its handler
    // close it.
    if (modal && !isHandled(modal)) {
        // Built-in handlers are tried before the registered ones; a window none of them takes
        // fails the run with its class name.
        if (handleSignIn(modal) || handleConsole(modal) || handleOtherModal(modal)) return;
        for (const ModalHandler &handler : modalHandlers_)
            if (handler(modal, [this](QWidget *w, const QString &name) { save(w, name); })) {
                markHandled(modal);
                return;
            }
        fail(QStringLiteral("unknown window: ") + modal->metaObject()->className());
        return;
    }
    if (!modal && form_ && form_->isVisible() && form_->startupBatchDone()) runMainWindowTour();
}

bool TourDriver::handleSignIn(QWidget *modal)
{
    auto *signIn = qobject_cast<Tgirisform *>(modal);
    if (!signIn) return false;
    markHandled(signIn);
    QPointer<Tgirisform> g(signIn);
    after(500, [this, g] {
        if (!g) return;
        save(g, QStringLiteral("giris"));
        // Typed in small letters: the window shows them as capitals.
        g->adi->setFocus();
        // Ctrl+A then Backspace clears what the field already holds before typing.
        PressKey(g->adi, Qt::Key_A, Qt::ControlModifier);
        PressKey(g->adi, Qt::Key_Backspace);
        TypeText(g->adi, user_.toLower());
        PressKey(g->adi, Qt::Key_Return);  // on to the password field
        after(300, [this, g] {
            if (!g) return;
            PressKey(g->sifre, Qt::Key_A, Qt::ControlModifier);
            PressKey(g->sifre, Qt::Key_Backspace);
            TypeText(g->sifre, password_);
            after(300, [this, g] {
                if (!g) return;
                save(g, QStringLiteral("giris-dolu"));
                signInTyped_ = true;
                Click(g->Button1);
            });
        });
    });
    return true;
}

bool TourDriver::handleConsole(QWidget *modal)
{
    auto *console = qobject_cast<Tseccari *>(modal);
    if (!console) return false;
    markHandled(console);
    ++consoleVisits_;
    // The first console visit is pictured under one prefix and every later visit under another.
    const QString prefix = consoleVisits_ == 1 ? QStringLiteral("cari-secimi") : QStringLiteral("baska-cari-sec");
    QPointer<Tseccari> c(console);
    after(600, [this, c, prefix] {
        if (!c) return;
        save(c, prefix);
        Click(c->sBitBtn2);  // "Tüm Carileri Listeler"
        after(800, [this, c, prefix] {
            if (!c) return;
            save(c, prefix + QStringLiteral("-liste"));
            // An empty list fails the run; otherwise row 1 is focused only on a later visit with
            // at least 2 accounts, and row 0 in all other cases.
            if (c->cariler().rowCount() == 0) {
                fail(QStringLiteral("the customer console listed no account"));
                return;
            }
            // The second account, so that a switch shows a change.
            c->cxGrid1->setFocusedSourceRow(c->cariler().rowCount() > 1 && consoleVisits_ > 1 ? 1 : 0);
            after(300, [this, c, prefix] {
                if (!c) return;
                save(c, prefix + QStringLiteral("-kart"));
                // Nothing of the tour runs until the console is gone: it
                // hides before its opener has taken the chosen account, and
                // a step that ran in between would see the window unchanged.
                busy_ = true;
                // busy_ is cleared only when the console is destroyed, so ticks and idle steps
                // wait for it.
                connect(c.data(), &QObject::destroyed, this, [this] { busy_ = false; });
                Click(c->Button1);  // "Seç"
            });
        });
    });
    return true;
}

bool TourDriver::handleOtherModal(QWidget *modal)
{
    if (auto *page = qobject_cast<AccessRequestPage *>(modal)) {
        markHandled(page);
        // Holds ticks back while the load is awaited, until after takes over.
        busy_ = true;
        // The page is drawn only some time after it has loaded.
        auto wait = std::make_shared<std::function<void()>>();
        *wait = [this, page, wait] {
            if (!page->WebBrowser1->loadDone()) {
                QTimer::singleShot(200, this, *wait);
                return;
            }
            after(1500, [this, page] {
                save(page, QStringLiteral("istek-formu"));
                Click(page->Kapat);  // the program ends
            });
        };
        (*wait)();
        return true;
    }
    if (auto *update = qobject_cast<Tdosyaindir *>(modal)) {
        markHandled(update);  // taken when it was shown
        return true;
    }
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        markHandled(box);
        const QString text = box->text();
        files_ << QStringLiteral("message: ") + text;
        // first stays true until a picture named cikis-sorusu has been listed: the first exit
        // question is answered "Hayır" and any later one "Evet".
        if (text == kExitQuestion) {
            const bool first = !files_.join(QLatin1Char('\n')).contains(QStringLiteral("cikis-sorusu"));
            after(400, [this, box, first] {
                save(box, QStringLiteral("cikis-sorusu"));
                save(form_, QStringLiteral("cikis-sorusu-pencere"));
                Click(buttonWithText(box, first ? QStringLiteral("Hayır") : QStringLiteral("Evet")));
            });
            return true;
        }
        // Other boxes are pictured, together with the update window when that window owns the box,
        // and then answered with one click.
        after(400, [this, box, text] {
            save(box, QStringLiteral("mesaj"));
            if (auto *owner = qobject_cast<Tdosyaindir *>(box->parentWidget()))
                save(owner, QStringLiteral("guncelleme-hata"));
            // Default button, else the escape button, else the first button; a box with no buttons
            // gets a null Click, which does nothing.
            QAbstractButton *b = box->defaultButton() ? static_cast<QAbstractButton *>(box->defaultButton())
                                                      : box->escapeButton();
            if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
            Click(b);
            // The failure follows 500 ms later, after the posted click has been delivered.
            if (text.startsWith(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı")))
                after(500, [this] { fail(QStringLiteral("sign-in refused")); });
        });
        return true;
    }
    return false;
}

void TourDriver::runMainWindowTour()
{
    // tick calls this on every idle tick, so the flag lets the tour start only once.
    if (mainTourStarted_) return;
    mainTourStarted_ = true;
    TForm1 *f = form_;
    // A chain of steps, each started half a second after the previous one
    // has called its `done`.
    using Done = std::function<void()>;
    using Step = std::function<void(Done)>;
    // Steps are taken from the front of the list. Each starts 500 ms after the previous one called
    // done, through after, so ticks wait in between. A step that never calls done stops the chain,
    // and the 60 s check then fails the run.
    auto steps = std::make_shared<std::vector<Step>>();
    auto next = std::make_shared<std::function<void()>>();
    *next = [this, steps, next] {
        if (steps->empty()) return;
        Step step = steps->front();
        steps->erase(steps->begin());
        after(500, [step, next] { step([next] { (*next)(); }); });
    };
    auto simple = [](std::function<void()> action) {
        return Step([action](Done done) {
            action();
            done();
        });
    };
    // A step that starts once no window is modal and no step of the driver
    // runs; it calls `done` itself.
    auto onceIdle = [this](Step step) {
        // Polls every 200 ms; busy_ covers the driver's own delayed actions and a closing console.
        return Step([this, step](Done done) {
            auto wait = std::make_shared<std::function<void()>>();
            *wait = [this, step, done, wait] {
                if (QApplication::activeModalWidget() || busy_) {
                    QTimer::singleShot(200, this, *wait);
                    return;
                }
                step(done);
            };
            (*wait)();
        });
    };
    auto whenIdle = [onceIdle](std::function<void()> action) {
        return onceIdle([action](Done done) {
            action();
            done();
        });
    };
    // An added module's screens; the next step follows when they have ended.
    auto runScreens = [this, onceIdle](Screens screens) {
        // screensRunning_ stops tick from answering modal windows while a module's own steps
        // handle them; a failed module ends the whole run.
        return onceIdle([this, screens](Done done) {
            screensRunning_ = true;
            screens([this](QWidget *w, const QString &name) { save(w, name); },
                    [this, done](bool ok, const QString &why) {
                        screensRunning_ = false;
                        sinceProgress_.restart();
                        if (!ok) fail(why);
                        else done();
                    });
        });
    };

    steps->push_back(simple([this, f] { save(f, QStringLiteral("ana-pencere")); }));
    WrappingTabBar *bar = f->sPageControl1->wrappingTabBar();
    // One click and one picture per visible tab, named after the page's object name; hidden tabs
    // are skipped.
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        steps->push_back(simple([bar, i] { Click(bar, bar->rowTabRect(i).center()); }));
        steps->push_back(simple([this, f, i] {
            save(f, QStringLiteral("sekme-") + f->sPageControl1->widget(i)->objectName());
        }));
    }
    steps->push_back(simple([bar] { Click(bar, bar->rowTabRect(0).center()); }));
    // The main menu of the header's split button.
    steps->push_back(simple([f] { Click(f->Button3, QPoint(f->Button3->width() / 3, f->Button3->height() / 2)); }));
    steps->push_back(simple([this] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            save(popup, QStringLiteral("ana-menu"));
            PressKey(popup, Qt::Key_Escape);
        } else {
            fail(QStringLiteral("the main menu did not open"));
        }
    }));
    // Qt's own save dialog and an edit box's menu: Qt's texts must be Turkish.
    steps->push_back(simple([this, f] {
        // A non-native dialog is made of Qt widgets, so its button and label texts can be read and
        // checked.
        auto *d = new QFileDialog(f, QStringLiteral("Kaydet"),
                                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                  QStringLiteral("Excel (*.xlsx)"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setOption(QFileDialog::DontUseNativeDialog);
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->selectFile(QStringLiteral("Stok Listesi.xlsx"));
        d->show();
        // Kept so the next step can find the dialog; that step fails the run when the pointer is
        // null.
        qtWindow_ = d;
    }));
    steps->push_back(simple([this] {
        QWidget *d = qtWindow_;
        if (!d) return fail(QStringLiteral("the save dialog did not open"));
        save(d, QStringLiteral("kaydet-penceresi"));
        // Ampersands are removed before comparing because they mark mnemonics; any English text
        // found fails the run after the dialog closes.
        QStringList english;
        if (auto *box = d->findChild<QDialogButtonBox *>())
            for (QAbstractButton *b : box->buttons())
                if (b->text().remove(QLatin1Char('&')) == QLatin1String("Save")) english << b->text();
        for (QLabel *l : d->findChildren<QLabel *>())
            if (l->text().remove(QLatin1Char('&')).startsWith(QLatin1String("File name"))) english << l->text();
        d->close();
        if (!english.isEmpty()) fail(QStringLiteral("Qt's texts are English in the save dialog: ") + english.join(", "));
    }));
    steps->push_back(simple([this, f] {
        QMenu *m = f->araedit->createStandardContextMenu();
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(f->araedit->mapToGlobal(QPoint(20, f->araedit->height())));
        qtWindow_ = m;
    }));
    steps->push_back(simple([this] {
        auto *m = qobject_cast<QMenu *>(qtWindow_.data());
        if (!m) return fail(QStringLiteral("the edit box's menu did not open"));
        save(m, QStringLiteral("duzenleme-menusu"));
        QStringList english;
        for (QAction *a : m->actions())
            if (a->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Undo")) ||
                a->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Paste")))
                english << a->text();
        m->close();
        if (!english.isEmpty()) fail(QStringLiteral("Qt's texts are English in the edit menu: ") + english.join(", "));
    }));
    // A short run skips the module screens and the account switch.
    if (!shortRun_)
        for (const Screens &screens : screens_)
            steps->push_back(runScreens(screens));
    // The console opened by this click is answered by tick; the picture waits until no window is
    // modal and busy_ is clear.
    if (!shortRun_ && f->musteritus->isVisible()) {
        steps->push_back(simple([f] { Click(f->musteritus); }));  // the console is taken by tick()
        steps->push_back(whenIdle([this, f] { save(f, QStringLiteral("cari-degisti")); }));
    }
    // The exit question: "Hayır" first (nothing changes), then "Evet".
    steps->push_back(simple([f] { QMetaObject::invokeMethod(f, "close", Qt::QueuedConnection); }));
    // The queued close raises the exit question, which tick answers "Hayır" the first time; this
    // step pictures the unchanged window and closes again, and the second question is answered
    // "Evet".
    steps->push_back(whenIdle([this, f] {
        save(f, QStringLiteral("hayir-sonrasi"));
        QMetaObject::invokeMethod(f, "close", Qt::QueuedConnection);
    }));
    (*next)();
}

}  // namespace tarsel
