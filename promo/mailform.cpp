/*
 * Implements the mail dialog. The constructor builds a fixed-size form with a subject line, a body
 * editor and two buttons. Ac must run before a send, since the task dereferences the connection it
 * stores. Button2Click checks the input, copies the fields and the shared connection into a
 * background task that opens the connection, fetches the account card, builds the request and
 * calls the server. The second callback reports the outcome and clears sending_, which until then
 * blocks the Kapat button, Escape, reject() and the window's close.
 */
#include "promo/mailform.h"

#include "promo/promologic.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/machineid.h"
#include "util/messagebox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsel {

Q_LOGGING_CATEGORY(lcMail, "tarsel.promo.mail")

MailRequest BuildMailRequest(const QString &computerId, const QString &subject, const QString &body,
                             const TMobilCariBilgisi &card)
{
    MailRequest r;
    r.idsi = computerId;
    r.baslik = subject;
    r.firmaadi = card.CARIADI();
    r.adres1 = card.ADRES1();
    r.adres2 = card.ADRES2();
    r.ilce = card.ILCE();
    r.sehir = card.SEHIR();
    r.telefon = card.TEL1();
    r.fax = card.FAX1();
    r.vd = card.VERGIDAIRESI();
    r.vn = card.VERGINO();
    r.yetkili = card.YETKILI();
    r.kullaniciadi = card.KULLANICIADI();
    r.sifre = QString();  // the seller needs no password to answer a mail
    r.mail = card.MAIL();
    r.kargoambar = QString();
    // The body goes as delimited text: "a b\nc" becomes "\"a b\",c", since a line holding a blank
    // is quoted.
    r.konu = MailBodyDelimited(body);
    return r;
}

Tmailform::Tmailform(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("mailform"));
    setWindowTitle(QStringLiteral("Mail Gönder"));
    setFixedSize(671, 451);
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Konu:"), this);
    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    baslik->setFixedWidth(560);
    Label2 = new QLabel(QStringLiteral("Mail:"), this);
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    konu->setFixedSize(560, 324);
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g->addWidget(Label1, 0, 0, Qt::AlignRight);
    g->addWidget(baslik, 0, 1);
    g->addWidget(Label2, 1, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(konu, 1, 1);
    v->addLayout(g);
    auto *bar = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("Gönder"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // With autoDefault off, pressing Enter in the subject line doesn't press Gönder or Kapat by
    // itself.
    for (QPushButton *b : {Button1, Button2}) b->setAutoDefault(false);
    bar->addWidget(Button2);
    bar->addStretch(1);
    bar->addWidget(Button1);
    v->addLayout(bar);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

Tmailform::~Tmailform() = default;

void Tmailform::Ac(QWidget *owner, const DSConnection &c, const TSonucBilgisi &b)
{
    // Centres the dialog on the owner in global coordinates: an owner centred at (800,500) puts
    // the 671x451 dialog's top-left at (800-335, 500-225) = (465,275).
    if (owner) move(owner->mapToGlobal(owner->rect().center()) - QPoint(width() / 2, height() / 2));
    // The task shares this pointer, so the connection stays alive while a send runs even if Ac is
    // called again.
    con_ = std::shared_ptr<DSConnection>(c.CloneDescription());
    Bilgim_ = std::make_shared<TSonucBilgisi>();
    Bilgim_->Kopyala(b);
    baslik->setFocus();
}

bool Tmailform::ValidateMailInput()
{
    // The subject is checked first, so when both fields are blank only the subject is selected and
    // reported.
    switch (CheckMailInput(baslik->text(), konu->toPlainText())) {
    case MailInputProblem::Subject:
        baslik->selectAll();
        baslik->setFocus();
        ShowMessageBox(kMailSubjectMissing, MsgKind::Warning, MsgButton::Ok, 0, MsgButton::Ok, this);
        return false;
    case MailInputProblem::Body:
        konu->selectAll();
        konu->setFocus();
        ShowMessageBox(kMailBodyMissing, MsgKind::Warning, MsgButton::Ok, 0, MsgButton::Ok, this);
        return false;
    case MailInputProblem::None: break;
    }
    return true;
}

void Tmailform::Button2Click()
{
    // Button2Click is public, so this guard stops a second send even though the button is disabled
    // during a send.
    if (sending_ || !ValidateMailInput()) return;
    sending_ = true;
    Button2->setEnabled(false);
    // The fields are read here; the task works on its own copies.
    const QString subject = baslik->text();
    const QString body = konu->toPlainText();
    std::shared_ptr<DSConnection> con = con_;
    // Shared by both callbacks. It stays false unless the server answers 1, so a failed open or an
    // exception reports failure.
    auto ok = std::make_shared<bool>(false);
    RunInBackground(
        [con, subject, body, ok] {
            // Closer exists only after a successful open, and its destructor closes the connection
            // on every exit from the try block, exceptions included.
            if (!OpenConnectionWithRetry(*con, true)) return;
            struct Closer {
                DSConnection &c;
                ~Closer() { c.Close(); }
            } closer{*con};
            try {
                const QString id = GetComputerId();
                TMobilCariBilgisi card;
                {
                    // The first proxy is scoped so it is gone before the second is made. When no
                    // card comes back, the default-constructed card fills the request.
                    TServerMethods1Client proxy(*con);
                    if (const TMobilCariBilgisi *c = proxy.MobilCariBilgisiGetir(0, id)) card = *c;
                }
                const MailRequest r = BuildMailRequest(id, subject, body, card);
                TServerMethods1Client proxy(*con);
                const qint32 result =
                    proxy.MailGonserCariNormal(r.idsi, r.baslik, r.firmaadi, r.adres1, r.adres2, r.ilce, r.sehir,
                                               r.telefon, r.fax, r.vd, r.vn, r.yetkili, r.kullaniciadi, r.sifre,
                                               r.mail, r.kargoambar, r.konu);
                *ok = result == 1;
                if (!*ok) qCWarning(lcMail) << "the server answered" << result << "to the mail";
            } catch (const std::exception &e) {
                qCWarning(lcMail) << "mail not sent:" << e.what();
            }
        },
        [this, ok] {
            if (*ok) ShowMessageBox(kMailSent, MsgKind::Information, MsgButton::Ok, 0, MsgButton::Ok, this);
            else ShowMessageBox(kMailFailed, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, this);
            // sending_ is cleared and the counter raised before the signal, so handlers of
            // sendFinished already see sending() false.
            sending_ = false;
            ++sendsDone_;
            Button2->setEnabled(true);
            Q_EMIT sendFinished(*ok);
        },
        this);
}

void Tmailform::Button1Click()
{
    // While a send runs, Kapat does nothing.
    if (!sending_) accept();
}

void Tmailform::reject()
{
    if (!sending_) QDialog::reject();
}

void Tmailform::closeEvent(QCloseEvent *event)
{
    if (sending_) event->ignore();
    else QDialog::closeEvent(event);
}

void Tmailform::keyPressEvent(QKeyEvent *event)
{
    // While sending, Escape is consumed here instead of reaching QDialog's handler, which would
    // call reject().
    if (sending_ && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tarsel
