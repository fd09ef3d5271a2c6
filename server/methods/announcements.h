#pragma once
// Announcements, banners, documents, mail (section Announcements of
// wire/methods.txt): the badge counts, opening adverts, banners, the ticker
// text, the documents tab and the mail form. Storage: db/schema_promo.cpp.

#include "generated/servermethods_gen.h"
#include "server/methods/support.h"

namespace tarsel::server {

class Db;

class AnnouncementMethods final : public AnnouncementsSection {
public:
    explicit AnnouncementMethods(const CallContext &call) : db_(call.db), call_(call) {}

    // Badge counts.
    DataTable BalonGetir(const TSonucBilgisi *bil) override;

    qint32 AcilisReklamAdet() override;
    // sira counts from 0 over the adverts shown today.
    std::unique_ptr<TAcilisEkran> AcilisREklamVer(qint32 sira) override;
    std::unique_ptr<TAcilisEkranlariki> AcilisEkranlarVer2() override;

    QString KayanYaziGetir() override;
    // No banner at a place: an empty stream and size 0.
    QByteArray BannerResimVer(qint64 &size) override;
    QByteArray BannerResimVer2(qint64 &size) override;
    QByteArray BannerResimVer3(qint64 &size) override;

    DataTable DosyaListesi2() override;
    QByteArray BelgeIndir(qint32 sirano, qint64 &size, QString &adi) override;

    // Mail form: stored in the outbox; 1.
    qint32 MailGonserCariNormal(const QString &idsi, const QString &baslik, const QString &firmaadi,
                                const QString &adres1, const QString &adres2, const QString &ilce,
                                const QString &sehir, const QString &telefon, const QString &fax, const QString &vd,
                                const QString &vn, const QString &yetkili, const QString &kullaniciadi,
                                const QString &sifre, const QString &mail, const QString &kargoambar,
                                const QString &konu) override;

private:
    QByteArray banner(int place, qint64 &size);

    Db &db_;
    const CallContext &call_;
};

// Icon of a document in the documents grid, from the extension of its file
// name (last '.', any case): 4 PDF, 6 spreadsheet, 2 picture, 3 word
// processor, 5 presentation, 1 database, 0 anything else.
int DocumentIconIndex(const QString &fileName);

// A file name that is safe to save under on the client: the last path
// component, without characters Windows refuses, never empty.
QString SafeDocumentFileName(const QString &name);

// Separator between ticker items (simple HTML the ticker understands).
inline constexpr const char *kTickerSeparator = "&nbsp;&nbsp;&nbsp;&bull;&nbsp;&nbsp;&nbsp;";

}  // namespace tarsel::server
