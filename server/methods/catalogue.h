#pragma once
// Catalogue: stock search and its filter lists, new and campaign items,
// pictures (section Catalogue of wire/methods.txt). The search itself is in
// stocksearch.*, the prices in pricing.*.

#include "generated/servermethods_gen.h"
#include "server/methods/support.h"

namespace tarsel::server {

class Db;

class CatalogueMethods final : public CatalogueSection {
public:
    explicit CatalogueMethods(const CallContext &call) : db_(call.db), call_(call) {}

    DataTable StokAraGetirEFS(const QString &kod, const QString &_deparman, const QString &_anagrup,
                              const QString &_altgrup, bool _kampanya, bool _yeni, bool _var, bool _resim,
                              const TSonucBilgisi *bilgi) override;
    QString DepartmanlariVer() override;
    QString AnaGrupVer() override;
    QString AltGrupVer(const QString &anagrup) override;
    DataTable YenilerVer2(qint32 carino) override;
    DataTable KampanyaliVer2(qint32 cario, qint32 satici) override;
    QByteArray ResimVer5(qint32 stokno, qint64 &boy) override;

private:
    Db &db_;
    const CallContext &call_;
};

}  // namespace tarsel::server
