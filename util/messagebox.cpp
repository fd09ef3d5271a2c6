/*
 * Implements the program's one modal message dialog and the desktop event sound that goes with it.
 * ShowMessageBox needs a QApplication and runs showOnUiThread on the UI thread. That builds a
 * TarselMessageBox from the kButtons table (captions, results, roles, in table order), picks the
 * default and escape buttons, plays the kind's sound and runs the dialog. It then maps the clicked
 * button back to its result. EscapeButtonFor holds the escape rule, which the box's Escape key and
 * close box share through its escape pointer. Sounds use one libcanberra context, created at the
 * first PlayKindSound and configured from the GTK settings file ReadEventSoundSettings parses.
 */
#include "util/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <canberra.h>

namespace tarsel {

namespace {

// One row per button: its flag, its UTF-8 caption, the value returned when it is clicked, and the
// QMessageBox role it is added with.
struct ButtonInfo {
    MsgButton button;
    const char *caption;  // UTF-8
    int result;
    QMessageBox::ButtonRole role;
};

// Also the order in which the buttons are added to the dialog.
const ButtonInfo kButtons[] = {
    {MsgButton::Yes, "Evet", kResultYes, QMessageBox::YesRole},
    {MsgButton::No, "Hayır", kResultNo, QMessageBox::NoRole},
    {MsgButton::Ok, "Tamam", kResultOk, QMessageBox::AcceptRole},
    {MsgButton::Cancel, "Vazgeç", kResultCancel, QMessageBox::RejectRole},
    {MsgButton::Abort, "İptal", kResultAbort, QMessageBox::RejectRole},
    {MsgButton::Retry, "Tekrar", kResultRetry, QMessageBox::AcceptRole},
    {MsgButton::Ignore, "Atla", kResultIgnore, QMessageBox::AcceptRole},
    {MsgButton::YesToAll, "Tümüne Evet", kResultYesToAll, QMessageBox::YesRole},
    {MsgButton::NoToAll, "Tümüne Hayır", kResultNoToAll, QMessageBox::NoRole},
    {MsgButton::Help, "Yardım", kResultNone, QMessageBox::HelpRole},
};

// Linear search of kButtons; None matches no row and gives null.
const ButtonInfo *infoFor(MsgButton b)
{
    for (const ButtonInfo &i : kButtons)
        if (i.button == b) return &i;
    return nullptr;
}

// QMessageBox that opens centred on the screen and whose Escape key and
// close box follow our own escape-button rule.
class TarselMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // Button that Escape and the close box act through; null makes both do nothing. QPointer reads
    // null if the button is destroyed.
    QPointer<QAbstractButton> escape;
    // Given focus again after the base showEvent has run.
    QPointer<QPushButton> focusFirst;

protected:
    void showEvent(QShowEvent *e) override
    {
        QMessageBox::showEvent(e);
        QScreen *screen = nullptr;
        // Screen preference: the parent's, then the active window's, then the primary one; with
        // none, the box stays where Qt placed it.
        if (parentWidget()) screen = parentWidget()->screen();
        if (!screen && QApplication::activeWindow()) screen = QApplication::activeWindow()->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const QSize size = frameGeometry().size();
            // With an available area of 0,0 1920x1040 and a 400x200 frame, the centre is (959,519)
            // and the box moves to (759,419).
            move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
        if (focusFirst) focusFirst->setFocus(Qt::TabFocusReason);
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        // Escape clicks the escape button, so the dialog ends with that button's result; with
        // none, the key is swallowed and the base class never sees it.
        if (e->matches(QKeySequence::Cancel)) {
            if (escape) escape->click();
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

    void closeEvent(QCloseEvent *e) override
    {
        // Without an escape button the close box is refused; with one, the base class handles the
        // close.
        if (!escape) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

QMessageBox::Icon iconFor(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Confirmation: return QMessageBox::Question;
    case MsgKind::Custom: return QMessageBox::NoIcon;
    }
    // Reached only for values outside the enum.
    return QMessageBox::NoIcon;
}

int showOnUiThread(const QString &text, MsgKind kind, MsgButtons buttons, MsgButton defaultButton,
                   QWidget *parent)
{
    // An empty set or Help alone gets Tamam added, e.g. {Help} shows Tamam and Yardım, because
    // Help never closes the dialog.
    if (!(buttons & ~MsgButtons(MsgButton::Help))) buttons |= MsgButton::Ok;  // something must close it

    TarselMessageBox box(parent);
    box.setIcon(iconFor(kind));
    box.setWindowTitle(MessageKindTitle(kind));
    box.setText(text);
    // Plain text, so a message containing < or & is shown exactly as given.
    box.setTextFormat(Qt::PlainText);
    // ApplicationModal blocks every window of the application, not only the parent.
    box.setWindowModality(Qt::ApplicationModal);

    // Maps each created button to its result, for the lookup after exec.
    QHash<QAbstractButton *, int> results;
    QList<QPushButton *> order;
    QPushButton *defaultBtn = nullptr;
    const MsgButton esc = EscapeButtonFor(buttons);
    for (const ButtonInfo &info : kButtons) {
        if (!(buttons & info.button)) continue;
        auto *btn = new QPushButton(QString::fromUtf8(info.caption), &box);
        // The object name carries the flag value, e.g. "msgbutton_4" for Ok.
        btn->setObjectName(QLatin1String("msgbutton_") + QString::number(unsigned(info.button)));
        box.addButton(btn, info.role);
        results.insert(btn, info.result);
        order << btn;
        if (info.button == defaultButton) defaultBtn = btn;
        if (info.button == MsgButton::Help) {
            // The dialog closes on every button of its button box; "Yardım"
            // has nothing to show, so its click must not reach the box.
            if (auto *bb = box.findChild<QDialogButtonBox *>())
                QObject::disconnect(btn, &QAbstractButton::clicked, bb, nullptr);
        }
        // escape stays null when the rule gives None.
        if (info.button == esc) box.escape = btn;
    }
    // A default outside the set falls back to the first button in table order; order cannot be
    // empty because of the Tamam added above.
    if (!defaultBtn) defaultBtn = order.first();
    box.setDefaultButton(defaultBtn);
    if (box.escape) box.setEscapeButton(box.escape);

    // The default button first in the tab order, the others after it.
    const qsizetype at = order.indexOf(defaultBtn);
    // With order [Evet, Hayır, Vazgeç] and Hayır as default, the tab chain is Hayır, Vazgeç, Evet.
    QList<QPushButton *> tabOrder = order.mid(at) + order.mid(0, at);
    for (qsizetype i = 1; i < tabOrder.size(); ++i) QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    box.focusFirst = defaultBtn;
    defaultBtn->setFocus(Qt::TabFocusReason);

    PlayKindSound(kind);
    // A wait cursor of a call under way is no answer to a question.
    const bool waiting = QGuiApplication::overrideCursor() != nullptr;
    // An active override cursor is covered by an arrow while the dialog is open and comes back
    // after exec.
    if (waiting) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (waiting) QGuiApplication::restoreOverrideCursor();

    QAbstractButton *clicked = box.clickedButton();
    if (clicked && results.contains(clicked)) return results.value(clicked);
    // When no recorded button was clicked, the escape button's result stands in, or kResultNone
    // without one.
    return box.escape ? results.value(box.escape.data(), kResultNone) : kResultNone;
}

}  // namespace

QString MessageKindTitle(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QStringLiteral("Uyarı");
    case MsgKind::Error: return QStringLiteral("Hata");
    case MsgKind::Information: return QStringLiteral("Bilgi");
    case MsgKind::Confirmation: return QStringLiteral("Soru");
    case MsgKind::Custom: return QGuiApplication::applicationDisplayName();
    }
    return {};
}

QString ButtonCaption(MsgButton button)
{
    const ButtonInfo *i = infoFor(button);
    // Buttons without a table row, including None, give an empty caption.
    return i ? QString::fromUtf8(i->caption) : QString();
}

int ButtonResult(MsgButton button)
{
    const ButtonInfo *i = infoFor(button);
    // Help's row holds kResultNone, so it gives the same answer as None.
    return i ? i->result : kResultNone;
}

QString KindSoundName(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QStringLiteral("dialog-warning");
    case MsgKind::Error: return QStringLiteral("dialog-error");
    case MsgKind::Information: return QStringLiteral("dialog-information");
    case MsgKind::Confirmation: return QStringLiteral("message");
    case MsgKind::Custom: return {};
    }
    return {};
}

MsgButton EscapeButtonFor(MsgButtons buttons)
{
    // Cancel outranks No: for {Yes, No, Cancel}, Escape answers with Vazgeç.
    if (buttons & MsgButton::Cancel) return MsgButton::Cancel;
    if (buttons & MsgButton::No) return MsgButton::No;
    MsgButton only = MsgButton::None;
    int closing = 0;
    for (const ButtonInfo &i : kButtons) {
        if (i.button == MsgButton::Help || !(buttons & i.button)) continue;
        only = i.button;
        ++closing;
    }
    if (closing == 0) return MsgButton::Ok;  // the dialog then shows "Tamam" alone
    // A single closing button becomes the escape button, e.g. {Ok, Help} gives Ok. Two or more
    // without Cancel or No, such as {Abort, Retry, Ignore}, give None.
    return closing == 1 ? only : MsgButton::None;
}

EventSoundSettings ReadEventSoundSettings(const QString &gtkSettingsFile)
{
    EventSoundSettings out;
    // A missing path leaves the defaults: sounds stay on with the default theme.
    if (gtkSettingsFile.isEmpty() || !QFileInfo::exists(gtkSettingsFile)) return out;
    QSettings ini(gtkSettingsFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Settings"));
    const QString theme = ini.value(QStringLiteral("gtk-sound-theme-name")).toString().trimmed();
    if (!theme.isEmpty()) out.themeName = theme;
    // Only "0" or "false", in any letter case, turn sounds off; any other value or an absent key
    // keeps them on.
    const QString enable = ini.value(QStringLiteral("gtk-enable-event-sounds")).toString().trimmed().toLower();
    if (enable == QLatin1String("0") || enable == QLatin1String("false")) out.enabled = false;
    return out;
}

namespace {

Q_LOGGING_CATEGORY(lcSound, "tarsel.sound")

// One sound context for the process, opened at the first sound; null when
// there is no sound system (a headless machine): the sounds then stay silent.
ca_context *soundContext()
{
    // The language runs this initialiser once, even with concurrent first calls; a null result is
    // kept too, so creation is never retried.
    static ca_context *const context = []() -> ca_context * {
        const EventSoundSettings settings = ReadEventSoundSettings(
            QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("gtk-3.0/settings.ini")));
        ca_context *c = nullptr;
        int rc = ca_context_create(&c);
        if (rc < 0) {
            qCDebug(lcSound) << "no sound context:" << ca_strerror(rc);
            return nullptr;
        }
        // theme must outlive the call below, which receives only its raw pointer.
        const QByteArray theme = settings.themeName.toUtf8();
        // The nullptr-terminated property list is set before open; disabled settings set the
        // enable property to "0", which mutes events while the context still exists.
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Tarsel Otomotiv B2B", CA_PROP_APPLICATION_ID,
                                "tr.com.tarsel.b2b", CA_PROP_CANBERRA_XDG_THEME_NAME, theme.constData(),
                                CA_PROP_CANBERRA_ENABLE, settings.enabled ? "1" : "0", nullptr);
        rc = ca_context_open(c);
        if (rc < 0) {
            qCDebug(lcSound) << "no sound output, message sounds stay silent:" << ca_strerror(rc);
            // A context that cannot be opened is destroyed, so only an opened context or null is
            // kept.
            ca_context_destroy(c);
            return nullptr;
        }
        return c;
    }();
    return context;
}

}  // namespace

void PlayKindSound(MsgKind kind)
{
    const QString name = KindSoundName(kind);
    // Custom has no sound name and returns before the context is ever created.
    if (name.isEmpty()) return;
    ca_context *c = soundContext();
    if (!c) return;
    // Played by the sound server; the call returns at once.
    const int rc = ca_context_play(c, 0, CA_PROP_EVENT_ID, name.toUtf8().constData(), CA_PROP_MEDIA_ROLE, "event",
                                   nullptr);
    // A failed play only reaches the debug log; the caller is not told.
    if (rc < 0) qCDebug(lcSound) << "sound" << name << "not played:" << ca_strerror(rc);
}

int ShowMessageBox(const QString &text, MsgKind kind, MsgButtons buttons, int helpContext,
                   MsgButton defaultButton, QWidget *parent)
{
    Q_UNUSED(helpContext);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    Q_ASSERT_X(app, "ShowMessageBox", "needs a QApplication");
    // Without a QApplication no widget can be shown, so kResultNone is returned.
    if (!app) return kResultNone;
    const bool onUiThread = QThread::currentThread() == app->thread();
    Q_ASSERT_X(onUiThread, "ShowMessageBox", "must be called on the UI thread");
    if (onUiThread) return showOnUiThread(text, kind, buttons, defaultButton, parent);

    // Release builds: hand the dialog over rather than touching widgets here.
    int result = kResultNone;
    // The lambda runs in the UI thread's event loop while this thread waits, so capturing locals
    // by reference holds until it returns; the UI thread must be processing events.
    QMetaObject::invokeMethod(
        app, [&] { result = showOnUiThread(text, kind, buttons, defaultButton, parent); },
        Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace tarsel
