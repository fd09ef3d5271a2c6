#pragma once
// Account history (section History of wire/methods.txt): previous orders and
// their lines, outstanding order balances and their edits, the order history
// of an item, the two sales reports (history.cpp); the account statement and
// the documents behind it: invoices, collections, card payment receipts
// (statement.cpp).

#include "generated/servermethods_gen.h"
#include "server/methods/support.h"

namespace tarsel::server {

class Db;

class HistoryMethods final : public HistorySection {
public:
    explicit HistoryMethods(const CallContext &call) : db_(call.db), call_(call) {}

    // Previous orders and order detail.
    DataTable OncekiSiparisler(qint32 carino) override;
    DataTable SiparisAyrintisi2(qint32 carino, qint32 idnosu) override;
    std::unique_ptr<TSiparisDipAyrinti> SiparisAytintisiDip(qint32 carino, qint32 siranosu) override;

    // Statement of an account in date order (entry order within a day), with
    // the running balance already filled in BAKIYE/D. carino <= 0 (no
    // account chosen yet) gives the empty statement; an unknown account is
    // an error.
    DataTable CariEkstreVer(qint32 carino) override;
    // Lines of invoice idnosu, which must belong to account carino.
    DataTable FaturaGetir(qint32 carino, qint32 idnosu) override;
    // One row of totals of invoice idnosu, summed from its lines.
    DataTable FaturaAltGetir(qint32 idnosu) override;
    // Lines of collection or payment idnosu.
    DataTable Tahsilat(qint32 idnosu) override;
    // Card payment receipt number of movement idnosu, 0 when there is none.
    qint32 SanalposSiranoVer(qint32 idnosu) override;
    // The receipt as a PDF document.
    QByteArray SAnalPosPdfVer(qint32 sirano, qint64 &boy) override;

    // Outstanding order balances.
    DataTable BakiyelerVer2(qint32 carino) override;
    qint32 BakiyeDuzenle(const TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano,
                         double Adet, double Bakiye, const QString &barkod) override;
    qint32 BakiyeDegistir(const TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano,
                          double Adet, double Bakiye, const QString &barkod) override;
    qint32 BakiyeFiyatDegistir(const TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano,
                               double Adet, double Bakiye, const QString &barkod, double fiyat,
                               double ind) override;

    // Item order history and the two sales reports.
    DataTable TumSiparislerVer(qint32 carino, qint32 stokno) override;
    DataTable RaporAlinanSiparisler(const TSonucBilgisi *bilgi, double tarih1, double tarih2) override;
    DataTable RaporEnCokSatilanStoklar(const TSonucBilgisi *bilgi, double tarih1, double tarih2) override;

private:
    Db &db_;
    const CallContext &call_;
};

}  // namespace tarsel::server
