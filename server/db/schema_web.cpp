#include "server/db/schema.h"

namespace tarsel::server {

// Account requests filled in on the web side's form (the form of a machine
// the server does not know). Older servers created the table at start-up:
// IF NOT EXISTS keeps their databases as they are.
QStringList WebSchema()
{
    return {
        QStringLiteral(R"(CREATE TABLE IF NOT EXISTS access_requests (
    id             {{ID}},
    bilgisayar_id  {{TEXT}} NOT NULL,
    carino         {{BIGINT}} NOT NULL DEFAULT 0,
    kullanici      {{TEXT}} NOT NULL DEFAULT '',
    firmaadi       {{TEXT}} NOT NULL,
    adres          {{TEXT}} NOT NULL DEFAULT '',
    ilce           {{TEXT}} NOT NULL DEFAULT '',
    sehir          {{TEXT}} NOT NULL DEFAULT '',
    telefon        {{TEXT}} NOT NULL DEFAULT '',
    fax            {{TEXT}} NOT NULL DEFAULT '',
    vergi_dairesi  {{TEXT}} NOT NULL DEFAULT '',
    vergi_no       {{TEXT}} NOT NULL DEFAULT '',
    yetkili        {{TEXT}} NOT NULL DEFAULT '',
    kullaniciadi   {{TEXT}} NOT NULL DEFAULT '',
    email          {{TEXT}} NOT NULL DEFAULT '',
    kargoambar     {{TEXT}} NOT NULL DEFAULT '',
    aciklama       {{TEXT}} NOT NULL DEFAULT '',
    ip_adresi      {{TEXT}} NOT NULL DEFAULT '',
    kayit_tarihi   {{TEXT}} NOT NULL DEFAULT {{NOW}},
    gonderildi     {{BOOL}} NOT NULL DEFAULT 0
))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS access_requests_bilgisayar_id ON access_requests(bilgisayar_id)"),
    };
}

}  // namespace tarsel::server
