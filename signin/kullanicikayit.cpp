/*
 * Builds and drives the account request window. The constructor lays out the fields and buttons.
 * Ac must run before a send, because it stores the copied connection description that Button2Click
 * uses. It also fills the identifier label and the user and company names from the copied session
 * record, and asks the server for the account card to prefill the address and tax fields.
 * Button2Click checks the required fields through FirstMissingRequestField, then sends every field
 * over a freshly opened connection and shows the server's verdict.
 */
#include "signin/kullanicikayit.h"

#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/machineid.h"
#include "util/messagebox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsel {

Q_LOGGING_CATEGORY(lcRequest, "tarsel.signin.request")

Tkullanicikayit::Tkullanicikayit(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("kullanicikayit"));
    setFixedSize(705, 514);
    auto *v = new QVBoxLayout(this);
    lblid = new QLabel(this);
    lblid->setObjectName(QStringLiteral("lblid"));
    v->addWidget(lblid);

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    firmaadi = edit("firmaadi");
    adres1 = edit("adres1");
    adres2 = edit("adres2");
    ilce = edit("ilce");
    sehir = edit("sehir");
    telefon = edit("telefon");
    fax = edit("fax");
    vd = edit("vd");
    vn = edit("vn");
    kullaniciadi = edit("kullaniciadi");
    sifre = edit("sifre");
    mail = edit("mail");
    kargoambar = edit("kargoambar");
    yetkili = edit("yetkili");

    auto *g = new QGridLayout;
    int row = 0;
    auto heading = [&](const QString &text) {
        auto *l = new QLabel(text, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        g->addWidget(l, row++, 0, 1, 3);
        return l;
    };
    auto line = [&](const QString &caption, QLineEdit *a, QLineEdit *b = nullptr) {
        g->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        if (b) {
            g->addWidget(a, row, 1);
            g->addWidget(b, row, 2);
        } else {
            g->addWidget(a, row, 1, 1, 2);
        }
        ++row;
    };
    Label1 = heading(QStringLiteral("Firma Bilgileri"));
    line(QStringLiteral("Firma Adı:"), firmaadi);
    line(QStringLiteral("Adres:"), adres1);
    line(QStringLiteral("Adres2:"), adres2);
    line(QStringLiteral("İlçe/Şehir:"), ilce, sehir);
    line(QStringLiteral("Telefon/Fax:"), telefon, fax);
    line(QStringLiteral("Vergi Dairesi / No:"), vd, vn);
    line(QStringLiteral("Yetkili:"), yetkili);
    Label8 = heading(QStringLiteral("Kullanıcı Bilgileri"));
    line(QStringLiteral("Kullanıcı Adı:"), kullaniciadi);
    line(QStringLiteral("Şifre:"), sifre);
    line(QStringLiteral("Mail:"), mail);
    line(QStringLiteral("Kargo Ambar:"), kargoambar);
    v->addLayout(g);
    v->addStretch(1);

    auto *bar = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("Gönder"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // With autoDefault off on both buttons, Enter in a field presses neither, so a request goes
    // out only when Gönder is clicked.
    for (QPushButton *b : {Button1, Button2}) b->setAutoDefault(false);
    bar->addWidget(Button2);
    bar->addStretch(1);
    bar->addWidget(Button1);
    v->addLayout(bar);

    // Tab moves through the fields in form order and then reaches Kapat before Gönder, although
    // Gönder is laid out first.
    QWidget *order[] = {firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili,
                        kullaniciadi, sifre, mail, kargoambar, Button1, Button2};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

Tkullanicikayit::~Tkullanicikayit() = default;

void Tkullanicikayit::Ac(QWidget *owner, const TSonucBilgisi &b, const DSConnection &c)
{
    // Centres the window on the owner: for an owner whose centre is at (800, 450) in global
    // coordinates, the 705×514 window's top-left goes to (448, 193).
    if (owner) move(owner->mapToGlobal(owner->rect().center()) - QPoint(width() / 2, height() / 2));
    con_ = c.CloneDescription();
    Bilgim_ = std::make_unique<TSonucBilgisi>();
    Bilgim_->Kopyala(b);
    _idsi = GetComputerId();
    lblid->setText(kComputerIdPrefix + _idsi);
    kullaniciadi->setText(Bilgim_->ADI());
    firmaadi->setText(Bilgim_->CariAdi());

    ReportingErrors([this] {
        // Starts from a closed connection; if opening fails, the lambda returns and only the
        // fields from the session record are filled.
        con_->Close();
        if (!OpenConnectionWithRetry(*con_, true)) return;
        struct Closer {
            DSConnection &c;
            // The destructor closes the connection on every exit from the lambda, including the
            // early return for a missing card and a thrown error.
            ~Closer() { c.Close(); }
        } closer{*con_};
        TServerMethods1Client proxy(*con_);
        const TMobilCariBilgisi *card = proxy.MobilCariBilgisiGetir(0, _idsi);
        // Without a card, the address and tax fields keep their empty text.
        if (!card) return;
        adres1->setText(card->ADRES1());
        adres2->setText(card->ADRES2());
        ilce->setText(card->ILCE());
        sehir->setText(card->SEHIR());
        telefon->setText(card->TEL1());
        fax->setText(card->FAX1());
        vd->setText(card->VERGIDAIRESI());
        vn->setText(card->VERGINO());
    });
    setWindowTitle(kRequestTitle);
}

AccountRequestFields Tkullanicikayit::fields() const
{
    AccountRequestFields f;
    f.firmaadi = firmaadi->text();
    f.adres1 = adres1->text();
    f.adres2 = adres2->text();
    f.ilce = ilce->text();
    f.sehir = sehir->text();
    f.telefon = telefon->text();
    f.fax = fax->text();
    f.vd = vd->text();
    f.vn = vn->text();
    f.yetkili = yetkili->text();
    f.kullaniciadi = kullaniciadi->text();
    f.sifre = sifre->text();
    f.mail = mail->text();
    f.kargoambar = kargoambar->text();
    return f;
}

QLineEdit *Tkullanicikayit::editFor(RequestField field) const
{
    switch (field) {
    case RequestField::Firmaadi: return firmaadi;
    case RequestField::Adres1: return adres1;
    case RequestField::Ilce: return ilce;
    case RequestField::Sehir: return sehir;
    case RequestField::Telefon: return telefon;
    case RequestField::Yetkili: return yetkili;
    case RequestField::Kullaniciadi: return kullaniciadi;
    case RequestField::Sifre: return sifre;
    case RequestField::Mail: return mail;
    }
    // Reached only for a value outside the enumeration; the first field is the fallback.
    return firmaadi;
}

void Tkullanicikayit::Button2Click()
{
    const AccountRequestFields f = fields();
    // The first empty required field is selected and focused before the warning, so the user lands
    // on it once the box closes; nothing is sent.
    if (const auto missing = FirstMissingRequestField(f)) {
        QLineEdit *e = editFor(missing->field);
        e->selectAll();
        e->setFocus();
        ShowMessageBox(missing->message, MsgKind::Warning, MsgButton::Ok, 0, MsgButton::Ok, this);
        return;
    }
    // Only Ac sets con_, so before Ac a send does nothing.
    if (!con_) return;
    con_->Close();
    if (!OpenConnectionWithRetry(*con_, true)) return;
    qint32 result = 0;
    bool answered = false;
    ReportingErrors([&] {
        struct Closer {
            DSConnection &c;
            ~Closer() { c.Close(); }
        } closer{*con_};
        TServerMethods1Client proxy(*con_);
        result = proxy.MailGonserCari(_idsi, kRequestTitle, f.firmaadi, f.adres1, f.adres2, f.ilce, f.sehir, f.telefon,
                                      f.fax, f.vd, f.vn, f.yetkili, f.kullaniciadi, f.sifre, f.mail, f.kargoambar);
        answered = true;
    });
    // Counts every attempt whose connection opened, whether the call answered or failed; an
    // attempt whose connection failed to open is not counted.
    ++sendsDone_;
    if (!answered) return;  // the error was reported
    // Only an answer of 1 counts as accepted; any other value is logged with its number and shown
    // as a failure.
    if (result == 1) {
        ShowMessageBox(kRequestSent, MsgKind::Information, MsgButton::Ok, 0, MsgButton::Ok, this);
    } else {
        qCWarning(lcRequest) << "the server answered" << result << "to the request";
        ShowMessageBox(kRequestFailed, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, this);
    }
}

void Tkullanicikayit::Button1Click() { reject(); }

}  // namespace tarsel
