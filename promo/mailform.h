#pragma once
// The mail form `Tmailform` ("Mail Gönder"): a subject and a message sent to
// the seller with the account's card details. The send runs on a background
// task; while it runs the window can't be closed in any way.

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarsel {

class DSConnection;
class TMobilCariBilgisi;
class TSonucBilgisi;

// What MailGonserCariNormal receives, in order.
struct MailRequest {
    QString idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre,
        mail, kargoambar, konu;
};
// The request from the typed fields and the account card. The password is
// never sent (the field stays empty).
MailRequest BuildMailRequest(const QString &computerId, const QString &subject, const QString &body,
                             const TMobilCariBilgisi &card);

class Tmailform : public QDialog {
    Q_OBJECT
public:
    explicit Tmailform(QWidget *owner);
    ~Tmailform() override;

    void Ac(QWidget *owner, const DSConnection &c, const TSonucBilgisi &b);
    bool ValidateMailInput();
    void Button2Click();  // "Gönder"
    void Button1Click();  // "Kapat"
    bool sending() const { return sending_; }
    int sendsDone() const { return sendsDone_; }

    QLabel *Label1 = nullptr;
    QLineEdit *baslik = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *konu = nullptr;
    QPushButton *Button2 = nullptr;  // "Gönder"
    QPushButton *Button1 = nullptr;  // "Kapat"

Q_SIGNALS:
    void sendFinished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    std::shared_ptr<DSConnection> con_;
    std::shared_ptr<TSonucBilgisi> Bilgim_;
    bool sending_ = false;
    int sendsDone_ = 0;
};

}  // namespace tarsel
