#pragma once
// The account and password request: its fields, the checks before a send
// (in their order) and the texts of the request window, free of the window.

#include <QString>

#include <array>
#include <optional>

namespace tarsel {

inline const QString kRequestTitle = QStringLiteral("Şifre Değiştirme İsteği");
inline const QString kRequestSent = QStringLiteral("İsteğiniz Gönderildi!");
inline const QString kRequestFailed = QStringLiteral("İsteğiniz Gönderilemedi !\r\nLütfen Tekrar Deneyin.");
inline const QString kComputerIdPrefix = QStringLiteral("Bilgisayar ID: ");

// The typed fields of a request, sent as typed (untrimmed).
struct AccountRequestFields {
    QString firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail,
        kargoambar;
};

// A required field, in the order of the checks.
enum class RequestField { Firmaadi, Adres1, Ilce, Sehir, Telefon, Yetkili, Kullaniciadi, Sifre, Mail };

struct RequestCheck {
    RequestField field;
    QString message;
};

// The nine checks in order.
const std::array<RequestCheck, 9> &RequestChecks();

// The first required field that is empty after trimming blanks, with its
// message; none when the request may be sent.
std::optional<RequestCheck> FirstMissingRequestField(const AccountRequestFields &f);

}  // namespace tarsel
