/*
 * Sign-in dialog that reads the machine's outside address, looks the computer up on the server,
 * checks the typed credentials there and then acts on the outcome. Button1Click runs the address
 * query in the background and its continuation calls Devamet, which stores the address and starts
 * lookup; lookup's background step works on a private connection copy and record copy, and its
 * continuation hands the outcome to decide. The shared abandon_ flag, set by Button2Click and the
 * destructor, makes every pending continuation skip its work. attemptRunning_ allows one attempt
 * at a time and is cleared by endAttempt or just before acceptance.
 */
#include "signin/girisform.h"

#include "controls/appicons.h"
#include "controls/uppercaseedit.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "signin/accessrequestpage.h"
#include "signin/dosyaindir.h"
#include "signin/outsideaddress.h"
#include "signin/signindecision.h"
#include "signin/signinsettings.h"
#include "util/deployment.h"
#include "util/gifresim.h"
#include "util/machineid.h"
#include "util/messagebox.h"
#include "util/processexit.h"
#include "util/text.h"
#include "util/usertype.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace tarsel {

namespace {

// Used for the warnings logged when the outside address query retries.
Q_LOGGING_CATEGORY(lcSignIn, "tarsel.signin")

// The seller's contact block at the bottom of the window.
const char *const kContactBlock =
    "Tarsel Otomotiv San. ve Tic. A.Ş.\n"
    "Oto Sanayi Sitesi 14. Blok No: 7 Bursa\n"
    "Tel: 0 (224) 555 42 42\n"
    "E-posta: b2b@tarselotomotiv.com.tr";

}  // namespace

Tgirisform::Tgirisform(QWidget *owner, DSConnection &bagim, TSonucBilgisi &Bilgim)
    : QDialog(owner), bagim_(bagim), Bilgim_(Bilgim), abandon_(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("girisform"));
    setWindowTitle(kSignInCaption);
    setModal(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    setFixedSize(368, 550);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 368, 550);
    // Created first, so the later children are drawn above the background picture.
    Image1->setPixmap(AppPixmap(QStringLiteral("giris-arka-plan"), QSize(368, 550), devicePixelRatioF()));

    Label1 = new QLabel(QStringLiteral(" Kullanıcı Adı:"), this);
    Label1->setGeometry(44, 206, 280, 20);
    adi = new QLineEdit(this);
    adi->setObjectName(QStringLiteral("adi"));
    adi->setGeometry(44, 228, 280, 30);
    MakeUpperCase(adi);

    Label2 = new QLabel(QStringLiteral(" Şifre:"), this);
    Label2->setGeometry(44, 268, 280, 20);
    sifre = new QLineEdit(this);
    sifre->setObjectName(QStringLiteral("sifre"));
    sifre->setGeometry(44, 290, 280, 30);
    sifre->setEchoMode(QLineEdit::Password);
    // MakeUpperCase is applied to the password field as well as the name field.
    MakeUpperCase(sifre);

    benihatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    benihatirla->setObjectName(QStringLiteral("benihatirla"));
    benihatirla->setGeometry(44, 330, 280, 22);
    // Checked by default; loadSettings overrides this only when a settings file exists.
    benihatirla->setChecked(true);

    Button1 = new QPushButton(kSignInButton, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(44, 364, 118, 36);
    RxGIFAnimator1 = TGifResim::busyIndicator(this);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setGeometry(168, 366, 32, 32);
    RxGIFAnimator1->hide();
    retryLabel = new QLabel(kRetryingText, this);
    retryLabel->setObjectName(QStringLiteral("retryLabel"));
    retryLabel->setGeometry(44, 404, 280, 20);
    retryLabel->setAlignment(Qt::AlignCenter);
    retryLabel->hide();
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(206, 364, 118, 36);
    // With no default button, Return in the fields is handled only by eventFilter and never
    // presses a button on its own.
    for (QPushButton *b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    RxLabel1 = new QLabel(QString::fromUtf8(kContactBlock), this);
    RxLabel1->setObjectName(QStringLiteral("RxLabel1"));
    RxLabel1->setGeometry(8, 430, 352, 112);
    RxLabel1->setAlignment(Qt::AlignCenter);
    RxLabel1->setWordWrap(true);
    QFont cf(QStringLiteral("Arial"));
    cf.setPixelSize(15);
    cf.setBold(true);
    RxLabel1->setFont(cf);
    QPalette cp = RxLabel1->palette();
    cp.setColor(QPalette::WindowText, Qt::black);
    RxLabel1->setPalette(cp);
    auto *shadow = new QGraphicsDropShadowEffect(RxLabel1);
    shadow->setColor(Qt::white);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    RxLabel1->setGraphicsEffect(shadow);

    // Tab order runs from the buttons to the check box, then name, then password.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, benihatirla);
    setTabOrder(benihatirla, adi);
    setTabOrder(adi, sifre);

    adi->installEventFilter(this);
    sifre->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    if (QScreen *s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    // Reads the computer id and the remembered values before focus goes to the name field.
    FormCreate();
    adi->setFocus();
}

Tgirisform::~Tgirisform()
{
    // A query or lookup still running is abandoned; its continuation is skipped.
    *abandon_ = true;
}

void Tgirisform::FormCreate()
{
    idsi = GetComputerId();
    loadSettings();
}

void Tgirisform::loadSettings()
{
    const RememberedSignIn r = LoadSignInSettings(SignInSettingsPath());
    // Without a settings file the defaults stay: remember checked and both fields empty.
    if (!r.fileFound) return;
    benihatirla->setChecked(r.remember);
    // When remember was off, the stored name and password are not filled in.
    if (r.remember) {
        adi->setText(r.name);
        sifre->setText(r.password);
    }
}

void Tgirisform::warnEmpty(QLineEdit *field, const QString &text)
{
    PlayKindSound(MsgKind::Error);
    QMessageBox::warning(this, QString(), text);
    field->selectAll();
    field->setFocus();
}

bool Tgirisform::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == adi || watched == sifre) && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == adi) {
                // Return in the name field warns on a blank name, otherwise moves to the password
                // field with its text selected.
                if (TrimBlanks(adi->text()).isEmpty()) warnEmpty(adi, kMsgEnterUserName);
                else {
                    sifre->selectAll();
                    sifre->setFocus();
                }
            } else {
                // Return in the password field starts sign-in only while the button is enabled, so
                // it does nothing during an attempt.
                if (TrimBlanks(sifre->text()).isEmpty()) warnEmpty(sifre, kMsgEnterPassword);
                else if (Button1->isEnabled()) Button1Click();
            }
            return true;  // the key is swallowed either way
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tgirisform::Button1Click()
{
    // A second click or Return during an attempt is ignored.
    if (attemptRunning_) return;
    attemptRunning_ = true;
    Button1->setText(kSignInButtonBusy);
    Button1->setEnabled(false);
    RxGIFAnimator1->GosterAnim();

    struct State {
        QString address;
    };
    auto state = std::make_shared<State>();
    auto abandon = abandon_;
    OutsideAddressQuery query;
    // outsideAddressUrl, when set, replaces the query's own address.
    if (!outsideAddressUrl.isEmpty()) query.url = outsideAddressUrl;
    query.cancelled = [abandon] { return abandon->load(); };
    // The query tries again without end; the window says so, the log says why.
    QPointer<Tgirisform> self(this);
    // Called from the background query: it checks abandon, then queues the label update on the
    // application's thread, where the QPointer skips it if the dialog is already gone.
    query.onRetry = [self, abandon](const QString &error) {
        qCWarning(lcSignIn) << "outside address not read, trying again:" << error;
        if (abandon->load()) return;
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (!self) return;
                ++self->retriesSeen_;
                self->retryLabel->show();
            },
            Qt::QueuedConnection);
    };
    // The continuation runs on the dialog's thread; Button1 stays disabled until endAttempt or
    // acceptance.
    RunInBackground([state, query] { state->address = query.run(); },
                    [this, state, abandon] {
                        if (*abandon) return;
                        retryLabel->hide();
                        Button1->setText(kSignInButtonAfterQuery);
                        RxGIFAnimator1->GizleDurdur();
                        Devamet(state->address);
                    },
                    this);
}

void Tgirisform::Button2Click()
{
    *abandon_ = true;
    EndProcess(0);
    reject();  // only reached when the end is intercepted (tests)
}

void Tgirisform::endAttempt(bool selectUserName)
{
    attemptRunning_ = false;
    Button1->setEnabled(true);
    if (selectUserName) {
        adi->selectAll();
        adi->setFocus();
    }
}

void Tgirisform::Devamet(const QString &address)
{
    // A blank address ends the attempt with a message and no server lookup; the name field is not
    // selected.
    if (TrimBlanks(address).isEmpty()) {
        ShowMessageBox(kMsgNoOutsideAddress, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, this);
        endAttempt(false);
        return;
    }
    // The host is set on bagim_ before lookup clones the description, so the clone connects to the
    // deployment's server.
    Bilgim_.setDisip(address);
    bagim_.HostName = Deployment().serverHost;
    lookup();
}

void Tgirisform::lookup()
{
    struct State {
        bool failed = false;
        // The background step fills its own record and never touches Bilgim_, which is updated on
        // the user-interface thread only when the lookup succeeded.
        std::shared_ptr<TSonucBilgisi> record = std::make_shared<TSonucBilgisi>();
        SignInOutcome outcome;
    };
    auto state = std::make_shared<State>();
    auto abandon = abandon_;
    // The private copy is made here, on the user-interface thread, from the
    // description the main window owns.
    std::shared_ptr<DSConnection> conn(bagim_.CloneDescription().release());
    const QString id = idsi;
    // The typed texts are read here, since the widgets must not be read from the background step.
    const QString typedName = adi->text(), typedPassword = sifre->text();
    state->record->Kopyala(Bilgim_);

    RunInBackground(
        [state, conn, id, typedName, typedPassword, abandon] {
            // A connection that cannot be opened counts as a failed lookup.
            if (!OpenConnectionWithRetry(*conn, false)) {
                state->failed = true;
                return;
            }
            try {
                TServerMethods1Client proxy(*conn);
                TSonucBilgisi *rec = proxy.BuyukGetir(id);
                // A null record from the server is also a failed lookup.
                if (!rec) {
                    state->failed = true;
                } else {
                    state->record->Kopyala(*rec);
                    // The server checks the typed credentials; the password
                    // is never in the record.
                    if (rec->Varmi()) {
                        const SignInAnswer answer = conn->SignIn(id, typedName, typedPassword);
                        state->outcome.credentials = answer.verdict;
                        state->outcome.token = answer.token;
                    }
                }
            } catch (const std::exception &e) {
                const QString text = QString::fromUtf8(e.what());
                // The error message is shown on the user-interface thread, then the lookup counts
                // as failed.
                RunOnUserInterfaceThread(
                    [&] { ShowMessageBox(text, MsgKind::Custom, MsgButton::Ok, 0, MsgButton::Ok); });
                state->failed = true;
            }
            // Closed after both success and a caught error; a failure to open returned earlier
            // without reaching here.
            conn->Close();
            if (state->failed) return;
            // This machine's identity, whatever the server's record says.
            TSonucBilgisi &r = *state->record;
            // These fields are overwritten from this machine after copying the server's record,
            // and the outside address is read once more, stopping when the dialog is abandoned.
            r.setBilgiSayarAdi(GetMachineName());
            r.setBilgisayarKullanici(GetOsUserName());
            r.setIcip(GetLocalIPv4());
            r.setBILGISAYARID(GetComputerId());
            OutsideAddressQuery again;
            again.cancelled = [abandon] { return abandon->load(); };
            r.setDisip(again.run());
        },
        [this, state, abandon] {
            if (*abandon) return;
            // Only a successful lookup replaces Bilgim_; lookupFailed carries the failure to
            // DecideSignIn.
            if (!state->failed) Bilgim_.Kopyala(*state->record);
            state->outcome.lookupFailed = state->failed;
            try {
                // An exception from decide re-enables the attempt and selects the name field
                // before reporting.
                decide(state->outcome, false);
            } catch (const std::exception &e) {
                endAttempt(true);
                ReportUnhandledError(QString::fromUtf8(e.what()));
            }
        },
        this);
}

void Tgirisform::decide(const SignInOutcome &outcome, bool updateRefused)
{
    const SignInDecision d = DecideSignIn(outcome.lookupFailed, Bilgim_, outcome.credentials, updateRefused);
    switch (d) {
    case SignInDecision::LookupFailed:
        ShowMessageBox(kMsgLookupFailed, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, this);
        endAttempt(true);
        return;
    case SignInDecision::SelfUpdate: {
        // The download window normally ends the process; when that end is intercepted the dialog
        // is rejected, otherwise the decision is made again with updateRefused set.
        Tdosyaindir update(this, Bilgim_.Version());
        update.exec();
        if (EndProcessRequested()) {
            reject();
            return;
        }
        decide(outcome, true);  // it never returns in a real run; if it does, go on
        return;
    }
    case SignInDecision::UnknownMachine: {
        auto *page = new AccessRequestPage(this, idsi);
        page->exec();
        // The page is deleted before the process end is requested.
        delete page;  // the web page goes before anything else
        EndProcess(0);
        reject();
        return;
    }
    case SignInDecision::Accepted:
    case SignInDecision::Inactive: {
        QString error;
        // Settings are saved for both Accepted and Inactive, before the Inactive message; a save
        // failure is reported but does not stop the sign-in.
        if (!SaveSignInSettings(SignInSettingsPath(), adi->text(), sifre->text(), benihatirla->isChecked(), &error))
            ReportUnhandledError(error);
        if (d == SignInDecision::Inactive) {
            ShowMessageBox(kMsgWrongCredentials, MsgKind::Warning, MsgButton::Ok, 0, MsgButton::Ok, this);
            endAttempt(true);
            return;
        }
        // Every later call of the program carries the session (the customer
        // console's calls already do).
        bagim_.SessionToken = outcome.token;
        // A sales staff user must pick a customer through customerChoice; with no callback or a
        // false answer the program ends.
        if (IsSalesStaff(Bilgim_.MusteriTipi()) && !(customerChoice && customerChoice())) {
            EndProcess(0);
            reject();
            return;
        }
        // Cleared before accept; Button1 is left disabled.
        attemptRunning_ = false;
        accept();
        return;
    }
    case SignInDecision::WrongCredentials:
        ShowMessageBox(kMsgWrongCredentials, MsgKind::Warning, MsgButton::Ok, 0, MsgButton::Ok, this);
        endAttempt(true);
        return;
    }
}

}  // namespace tarsel
