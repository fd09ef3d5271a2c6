#pragma once
// The account request window `Tkullanicikayit` ("Şifre Değiştirme İsteği"):
// shows this machine's identifier, fills the company fields from the
// account card, checks the required fields and sends the request to the
// seller. The confirmation shows only when the server took the request.

#include "signin/kullanicikayitlogic.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarsel {

class DSConnection;
class TSonucBilgisi;

class Tkullanicikayit : public QDialog {
    Q_OBJECT
public:
    explicit Tkullanicikayit(QWidget *owner);
    ~Tkullanicikayit() override;

    // Copies the session record and the connection description and
    // prefills the window (the account card is fetched here).
    void Ac(QWidget *owner, const TSonucBilgisi &b, const DSConnection &c);
    AccountRequestFields fields() const;
    void Button2Click();  // "Gönder"
    void Button1Click();  // "Kapat"
    int sendsDone() const { return sendsDone_; }

    QLabel *lblid = nullptr;
    QLabel *Label1 = nullptr, *Label8 = nullptr;
    QLineEdit *firmaadi = nullptr, *adres1 = nullptr, *adres2 = nullptr, *ilce = nullptr, *sehir = nullptr,
              *telefon = nullptr, *fax = nullptr, *vd = nullptr, *vn = nullptr, *yetkili = nullptr,
              *kullaniciadi = nullptr, *sifre = nullptr, *mail = nullptr, *kargoambar = nullptr;
    QPushButton *Button2 = nullptr;  // "Gönder"
    QPushButton *Button1 = nullptr;  // "Kapat"

private:
    QLineEdit *editFor(RequestField field) const;

    std::unique_ptr<DSConnection> con_;
    std::unique_ptr<TSonucBilgisi> Bilgim_;
    QString _idsi;
    int sendsDone_ = 0;
};

}  // namespace tarsel
