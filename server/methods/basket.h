#pragma once
// Basket and order: the server-side basket, delivery and carrier choices,
// the order and the overdue-debt warning (section Basket of wire/methods.txt).

#include "generated/servermethods_gen.h"
#include "server/methods/support.h"

namespace tarsel::server {

class Db;

class BasketMethods final : public BasketSection {
public:
    explicit BasketMethods(const CallContext &call) : db_(call.db), call_(call) {}

    DataTable SepetVer2(qint32 carino) override;
    void SepetSecimGuncelle(qint32 sirano, qint32 secim) override;
    qint32 SepetEkle2(const TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod,
                      const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid,
                      qint32 k, double ind2, double ind3, double ind4) override;
    qint32 SepetGuncelle2(const TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod,
                          const QString &stokadi, double miktar, double kdv, double fiyat, double ind1,
                          qint32 verenid, qint32 _sepetsirano, double ind2, double ind3, double ind4) override;
    qint32 SepetSatirSil(const TSonucBilgisi *bilgi, qint32 satirno, const QString &aciklamam) override;
    qint32 SepetHepsiniSil(const TSonucBilgisi *bilgi) override;

    DataTable TeslimVer() override;
    DataTable KargoVer() override;
    DataTable KargolarVer(qint32 gn) override;
    bool SiparisKaydet(const TSonucBilgisi *BB, qint32 _carino, qint32 _teslim, qint32 _kargo,
                       const QString &_aciklama, qint32 _verenid, qint32 _kargoyeni) override;
    QString CariVadeGunGecmismiBul(qint32 carino) override;

private:
    // Throws MethodError when the account does not exist.
    void RequireAccount(int carino);
    // Creates the account's basket header if needed and locks it for the
    // rest of the transaction.
    void LockBasket(int carino);

    Db &db_;
    const CallContext &call_;
};

}  // namespace tarsel::server
