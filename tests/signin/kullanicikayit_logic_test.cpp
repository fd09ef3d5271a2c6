// The checks of the account request window, in their order.

#include "signin/kullanicikayitlogic.h"

#include <gtest/gtest.h>

using namespace tarsel;

namespace {

AccountRequestFields Filled()
{
    AccountRequestFields f;
    f.firmaadi = "Firma";
    f.adres1 = "Adres";
    f.ilce = "Kadıköy";
    f.sehir = "İstanbul";
    f.telefon = "0216";
    f.yetkili = "Ali";
    f.kullaniciadi = "BAYI";
    f.sifre = "9876";
    f.mail = "a@b.c";
    return f;
}

}  // namespace

TEST(RequestChecks, FirstEmptyRequiredFieldInOrder)
{
    struct Case {
        QString AccountRequestFields::*field;
        RequestField expected;
        const char *message;
    } cases[] = {
        {&AccountRequestFields::firmaadi, RequestField::Firmaadi, "Firma Adı boş olamaz !"},
        {&AccountRequestFields::adres1, RequestField::Adres1, "Adres boş olamaz !"},
        {&AccountRequestFields::ilce, RequestField::Ilce, "İlçe Adı boş olamaz !"},
        {&AccountRequestFields::sehir, RequestField::Sehir, "Şehir Adı boş olamaz !"},
        {&AccountRequestFields::telefon, RequestField::Telefon, "Telefon  boş olamaz !"},
        {&AccountRequestFields::yetkili, RequestField::Yetkili, "Yetkili  boş olamaz !"},
        {&AccountRequestFields::kullaniciadi, RequestField::Kullaniciadi, "Kullanıcı  boş olamaz !"},
        {&AccountRequestFields::sifre, RequestField::Sifre, "Şifre  boş olamaz !"},
        {&AccountRequestFields::mail, RequestField::Mail, "Mail  boş olamaz !"},
    };
    for (const Case &c : cases) {
        AccountRequestFields f = Filled();
        f.*c.field = QStringLiteral("   ");  // only blanks counts as empty
        const auto miss = FirstMissingRequestField(f);
        ASSERT_TRUE(miss.has_value()) << c.message;
        EXPECT_EQ(miss->field, c.expected);
        EXPECT_EQ(miss->message, QString::fromUtf8(c.message));
    }
}

TEST(RequestChecks, EarlierFieldWinsAndOptionalFieldsMayBeEmpty)
{
    AccountRequestFields f = Filled();
    f.mail.clear();
    f.ilce.clear();
    EXPECT_EQ(FirstMissingRequestField(f)->field, RequestField::Ilce);

    AccountRequestFields g = Filled();  // adres2, fax, vd, vn, kargoambar empty
    EXPECT_FALSE(FirstMissingRequestField(g).has_value());

    EXPECT_EQ(FirstMissingRequestField(AccountRequestFields{})->field, RequestField::Firmaadi);
}
