// The message dialog: captions, results, default button, Escape rule.

#include "util/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace tarsel;

namespace {

// Each button maps to a caption and a numeric result. Help maps to 0, and None has no caption.
TEST(MessageBoxTables, CaptionsAndResults)
{
    const struct {
        MsgButton button;
        const char *caption;
        int result;
    } cases[] = {
        {MsgButton::Yes, "Evet", 6},          {MsgButton::No, "Hayır", 7},
        {MsgButton::Ok, "Tamam", 1},          {MsgButton::Cancel, "Vazgeç", 2},
        {MsgButton::Abort, "İptal", 3},       {MsgButton::Retry, "Tekrar", 4},
        {MsgButton::Ignore, "Atla", 5},       {MsgButton::YesToAll, "Tümüne Evet", 10},
        {MsgButton::NoToAll, "Tümüne Hayır", 9}, {MsgButton::Help, "Yardım", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ButtonCaption(c.button), QString::fromUtf8(c.caption));
        EXPECT_EQ(ButtonResult(c.button), c.result) << c.caption;
    }
    EXPECT_EQ(ButtonCaption(MsgButton::None), QString());
}

// Custom gets the application title and an empty sound name.
TEST(MessageBoxTables, TitlesAndSounds)
{
    const struct {
        MsgKind kind;
        const char *title;
        const char *sound;
    } cases[] = {
        {MsgKind::Warning, "Uyarı", "dialog-warning"},
        {MsgKind::Error, "Hata", "dialog-error"},
        {MsgKind::Information, "Bilgi", "dialog-information"},
        {MsgKind::Confirmation, "Soru", "message"},
        {MsgKind::Custom, "Tarsel Otomotiv B2B Programı", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MessageKindTitle(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(KindSoundName(c.kind), QString::fromLatin1(c.sound));
    }
}

TEST(MessageBoxTables, EventSoundSettingsFromTheGtkSettingsFile)
{
    // With no file or an empty file, the theme is "freedesktop" and sounds are on. Only keys in
    // the [Settings] group count, "0" and "false" both turn sounds off, and a blank theme name
    // falls back to the default.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *name;
        const char *contents;  // nullptr: no file
        const char *theme;
        bool enabled;
    } cases[] = {
        {"no file", nullptr, "freedesktop", true},
        {"empty file", "", "freedesktop", true},
        {"theme and sounds off", "[Settings]\ngtk-sound-theme-name=ubuntu\ngtk-enable-event-sounds=0\n", "ubuntu", false},
        {"false as a word", "[Settings]\ngtk-enable-event-sounds=false\n", "freedesktop", false},
        {"sounds on", "[Settings]\ngtk-enable-event-sounds=1\ngtk-sound-theme-name= \n", "freedesktop", true},
        {"keys of another group", "[Other]\ngtk-enable-event-sounds=0\n", "freedesktop", true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own file name, so a file written for one case is never read by a
        // later one, and the "no file" case really has none.
        const QString path = dir.filePath(QStringLiteral("settings%1.ini").arg(n++));
        if (c.contents) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contents);
        }
        const EventSoundSettings s = ReadEventSoundSettings(path);
        EXPECT_EQ(s.themeName, QString::fromLatin1(c.theme));
        EXPECT_EQ(s.enabled, c.enabled);
    }
}

// The cases show Cancel chosen when present, otherwise No. A lone Ok or Yes is its own escape, and
// Help beside Ok is ignored. Abort/Retry/Ignore, and Yes with YesToAll, have no escape button.
TEST(MessageBoxTables, EscapeRule)
{
    using B = MsgButton;
    const struct {
        MsgButtons buttons;
        MsgButton escape;
    } cases[] = {
        {B::Yes | B::No | B::Cancel, B::Cancel},
        {B::Ok | B::Cancel, B::Cancel},
        {B::Yes | B::No, B::No},
        {B::Yes | B::No | B::NoToAll | B::YesToAll, B::No},
        {MsgButtons(B::Ok), B::Ok},
        {B::Ok | B::Help, B::Ok},
        {MsgButtons(B::Yes), B::Yes},
        {B::Abort | B::Retry | B::Ignore, B::None},
        {B::Yes | B::YesToAll, B::None},
        {MsgButtons(), B::Ok},  // an empty set shows "Tamam"
    };
    for (const auto &c : cases) EXPECT_EQ(EscapeButtonFor(c.buttons), c.escape) << c.buttons.toInt();
}

// Returns nullptr when no button has that caption or the button found is not a QPushButton.
QPushButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text) return qobject_cast<QPushButton *>(b);
    return nullptr;
}

// Runs `step` on the dialog once it is open. If the dialog is still open after
// the step, it is closed by force so that a broken test cannot hang.
void WhenOpen(std::function<void(QMessageBox *)> step, int attempt = 0)
{
    // The first try runs as soon as the event loop turns, then every 20 ms, up to 200 retries
    // (about 4 seconds) before the test fails. It must be armed before ShowMessageBox is called,
    // because the step runs while that call is still showing the dialog.
    QTimer::singleShot(attempt == 0 ? 0 : 20, [step, attempt] {
        // Until the dialog is shown modally, the active modal widget is missing, hidden or not a
        // QMessageBox, and each of these counts as not yet open.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (attempt < 200) WhenOpen(step, attempt + 1);
            else ADD_FAILURE() << "the dialog did not open";
            return;
        }
        step(box);
    });
}

// Safety net: `box` must be gone once the events queued so far are handled.
void ForceCloseLater(QMessageBox *box)
{
    // The QPointer turns null if the dialog is deleted first, so a freed object is never touched.
    // done(-1) ends the dialog so the test can report rather than hang.
    QTimer::singleShot(0, [guard = QPointer<QMessageBox>(box)] {
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "the dialog was still open";
            guard->done(-1);
        }
    });
}

TEST(ShowMessageBox, QuestionWithDefaultNoOpensFocusedOnNoAndYesReturns6)
{
    QString focused, title, defaultText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList captions;
    QPoint centreOffset;
    // Values are copied into locals inside the step and checked only after ShowMessageBox returns.
    WhenOpen([&](QMessageBox *box) {
        title = box->windowTitle();
        icon = box->icon();
        for (QAbstractButton *b : box->buttons()) captions << b->text();
        if (auto *w = qobject_cast<QPushButton *>(box->focusWidget())) focused = w->text();
        if (box->defaultButton()) defaultText = box->defaultButton()->text();
        // The frame's centre must lie within 2 pixels of the centre of the screen's available
        // area.
        centreOffset = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        QPushButton *yes = buttonWithText(box, QStringLiteral("Evet"));
        ASSERT_TRUE(yes);
        // Yes is clicked rather than Enter pressed, so the result comes from the clicked button
        // even though No is the default.
        QTest::mouseClick(yes, Qt::LeftButton);
        ForceCloseLater(box);
    });
    const int result = ShowMessageBox(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), MsgKind::Confirmation,
                                      MsgButton::Yes | MsgButton::No, 0, MsgButton::No);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(focused, QStringLiteral("Hayır"));
    EXPECT_EQ(defaultText, QStringLiteral("Hayır"));
    EXPECT_EQ(title, QStringLiteral("Soru"));
    EXPECT_EQ(icon, QMessageBox::Question);
    // Sorted because this test does not check the dialog's button order.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Evet"), QStringLiteral("Hayır")}));
    EXPECT_LE(std::abs(centreOffset.x()), 2);
    EXPECT_LE(std::abs(centreOffset.y()), 2);
}

TEST(ShowMessageBox, EnterPressesTheDefaultButton)
{
    const struct {
        MsgButtons buttons;
        MsgButton def;
        int expected;
    } cases[] = {
        {MsgButton::Yes | MsgButton::No, MsgButton::No, 7},
        {MsgButton::Yes | MsgButton::No, MsgButton::Yes, 6},
        {MsgButton::Ok | MsgButton::Cancel, MsgButton::Cancel, 2},
        {MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore, MsgButton::Retry, 4},
        {MsgButton::Yes | MsgButton::No, MsgButton::Ok, 6},  // default not present: the first button
    };
    for (const auto &c : cases) {
        WhenOpen([](QMessageBox *box) {
            // Return goes to the focused widget when there is one, which is where a real key press
            // would land.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            ForceCloseLater(box);
        });
        EXPECT_EQ(ShowMessageBox(QStringLiteral("?"), MsgKind::Warning, c.buttons, 0, c.def), c.expected);
    }
}

TEST(ShowMessageBox, EscapeAndCloseBoxFollowTheRule)
{
    using B = MsgButton;
    const struct {
        MsgButtons buttons;
        bool useCloseBox;
        int expected;
    } cases[] = {
        {B::Yes | B::No | B::Cancel, false, 2}, {B::Yes | B::No | B::Cancel, true, 2},
        {B::Yes | B::No, false, 7},             {B::Yes | B::No, true, 7},
        {MsgButtons(B::Ok), false, 1},          {B::Ok | B::Help, true, 1},
    };
    for (const auto &c : cases) {
        // Escape and the close box must both give the escape button's result from the rule above:
        // 2 for Cancel, 7 for No, 1 for Ok.
        WhenOpen([useCloseBox = c.useCloseBox](QMessageBox *box) {
            if (useCloseBox)
                box->close();
            else
                QTest::keyClick(box, Qt::Key_Escape);
            ForceCloseLater(box);
        });
        // None is passed as the default so that the result depends on the escape rule alone.
        EXPECT_EQ(ShowMessageBox(QStringLiteral("?"), MsgKind::Information, c.buttons, 0, B::None), c.expected);
    }
}

TEST(ShowMessageBox, WithoutAnEscapeButtonEscapeAndCloseDoNothing)
{
    bool stillOpen = false;
    // Abort/Retry/Ignore has no escape button, so neither Escape nor close ends the dialog.
    // Clicking Atla then ends it with Ignore's result 5.
    WhenOpen([&](QMessageBox *box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // This is read after both attempts and before the click that really closes the dialog.
        stillOpen = box->isVisible();
        QTest::mouseClick(buttonWithText(box, QStringLiteral("Atla")), Qt::LeftButton);
        ForceCloseLater(box);
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("?"), MsgKind::Error,
                             MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore, 0, MsgButton::Retry),
              5);
    EXPECT_TRUE(stillOpen);
}

TEST(ShowMessageBox, HelpDoesNotClose)
{
    bool stillOpen = false;
    // Clicking Help must leave the dialog open; Tamam then ends it with Ok's result 1.
    WhenOpen([&](QMessageBox *box) {
        QPushButton *help = buttonWithText(box, QStringLiteral("Yardım"));
        ASSERT_TRUE(help);
        QTest::mouseClick(help, Qt::LeftButton);
        stillOpen = box->isVisible();
        QTest::mouseClick(buttonWithText(box, QStringLiteral("Tamam")), Qt::LeftButton);
        ForceCloseLater(box);
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("?"), MsgKind::Information, MsgButton::Ok | MsgButton::Help, 0,
                             MsgButton::Ok),
              1);
    EXPECT_TRUE(stillOpen);
}

TEST(ShowMessageBox, EveryButtonReturnsItsResult)
{
    // Every button except Help is shown at once. Each round clicks one of them by caption and
    // expects its ButtonResult, tying both tables to the real dialog.
    const MsgButtons all = MsgButton::Yes | MsgButton::No | MsgButton::Ok | MsgButton::Cancel | MsgButton::Abort |
                           MsgButton::Retry | MsgButton::Ignore | MsgButton::YesToAll | MsgButton::NoToAll;
    for (MsgButton b : {MsgButton::Yes, MsgButton::No, MsgButton::Ok, MsgButton::Cancel, MsgButton::Abort,
                        MsgButton::Retry, MsgButton::Ignore, MsgButton::YesToAll, MsgButton::NoToAll}) {
        WhenOpen([b](QMessageBox *box) {
            QPushButton *btn = buttonWithText(box, ButtonCaption(b));
            ASSERT_TRUE(btn) << ButtonCaption(b).toStdString();
            QTest::mouseClick(btn, Qt::LeftButton);
            ForceCloseLater(box);
        });
        EXPECT_EQ(ShowMessageBox(QStringLiteral("?"), MsgKind::Warning, all, 0, MsgButton::Ok), ButtonResult(b));
    }
}

TEST(ShowMessageBox, CustomKindHasApplicationTitleAndNoIcon)
{
    QString title;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString text;
    // Escape on an empty button set yields 1, Ok's result, in line with the empty case of the
    // escape rule.
    WhenOpen([&](QMessageBox *box) {
        title = box->windowTitle();
        icon = box->icon();
        text = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
        ForceCloseLater(box);
    });
    // No buttons asked for: the dialog still offers "Tamam".
    EXPECT_EQ(ShowMessageBox(QStringLiteral("<b>düz metin</b>"), MsgKind::Custom, {}, 0, MsgButton::None), 1);
    EXPECT_EQ(title, QApplication::applicationDisplayName());
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    // The text must come back exactly as passed, tags included.
    EXPECT_EQ(text, QStringLiteral("<b>düz metin</b>"));
}

}  // namespace
