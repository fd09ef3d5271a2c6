#pragma once
// Customer console of the sales staff (section Console of wire/methods.txt):
// account search, the basket and order-state lists with their counts, and
// the report PDFs (written by documents/reports.*).

#include "generated/servermethods_gen.h"
#include "server/methods/support.h"

namespace tarsel::server {

class Db;

class ConsoleMethods final : public ConsoleSection {
public:
    explicit ConsoleMethods(const CallContext &call) : db_(call.db), call_(call) {}

    DataTable CariAra(const TSonucBilgisi *bil, const QString &aranan) override;
    qint32 SepetSayisi(const TSonucBilgisi *bil) override;
    std::unique_ptr<TTusSonuclari> TusSonuclariVer(const TSonucBilgisi *bil) override;
    DataTable CariSepetVer(const TSonucBilgisi *bil, qint32 n) override;
    QByteArray RaporGetir(qint32 raporno, qint32 bolum, qint32 idno, qint32 carino, const QString &saticiadi,
                          double tarih1, double tarih2, qint64 &size) override;

private:
    Db &db_;
    const CallContext &call_;
};

}  // namespace tarsel::server
