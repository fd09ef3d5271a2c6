/*
 * Holds the fixed list of required request fields with their warnings and finds the first one left
 * empty. The checks run in array order, so when both the company name and the phone are empty,
 * only the company name is reported. adres2, fax, vd, vn and kargoambar are never checked.
 */
#include "signin/kullanicikayitlogic.h"

#include "util/text.h"

namespace tarsel {

const std::array<RequestCheck, 9> &RequestChecks()
{
    // Built once on the first call and shared by every caller.
    static const std::array<RequestCheck, 9> checks = {{
        {RequestField::Firmaadi, QStringLiteral("Firma Adı boş olamaz !")},
        {RequestField::Adres1, QStringLiteral("Adres boş olamaz !")},
        {RequestField::Ilce, QStringLiteral("İlçe Adı boş olamaz !")},
        {RequestField::Sehir, QStringLiteral("Şehir Adı boş olamaz !")},
        {RequestField::Telefon, QStringLiteral("Telefon  boş olamaz !")},
        {RequestField::Yetkili, QStringLiteral("Yetkili  boş olamaz !")},
        {RequestField::Kullaniciadi, QStringLiteral("Kullanıcı  boş olamaz !")},
        {RequestField::Sifre, QStringLiteral("Şifre  boş olamaz !")},
        {RequestField::Mail, QStringLiteral("Mail  boş olamaz !")},
    }};
    return checks;
}

namespace {

const QString &FieldText(const AccountRequestFields &f, RequestField field)
{
    switch (field) {
    case RequestField::Firmaadi: return f.firmaadi;
    case RequestField::Adres1: return f.adres1;
    case RequestField::Ilce: return f.ilce;
    case RequestField::Sehir: return f.sehir;
    case RequestField::Telefon: return f.telefon;
    case RequestField::Yetkili: return f.yetkili;
    case RequestField::Kullaniciadi: return f.kullaniciadi;
    case RequestField::Sifre: return f.sifre;
    case RequestField::Mail: return f.mail;
    }
    // Reached only for a value outside the enumeration.
    return f.firmaadi;
}

}  // namespace

std::optional<RequestCheck> FirstMissingRequestField(const AccountRequestFields &f)
{
    for (const RequestCheck &c : RequestChecks())
        if (TrimBlanks(FieldText(f, c.field)).isEmpty()) return c;
    return std::nullopt;
}

}  // namespace tarsel
