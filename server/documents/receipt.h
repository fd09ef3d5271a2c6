#pragma once
// The receipt of a card payment as a PDF (SAnalPosPdfVer), and amounts in
// Turkish words as the receipt prints them.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tarsel::server {

class Db;

struct CardReceipt {
    qint64 sirano = 0;
    QDateTime zaman;
    double tutar = 0;
    int taksit = 1;
    QString kartSahibi, kartNo, kartTipi, banka, onayKodu, referansNo, siparisNo, islemTipi;
    QString evrakNo, cariKod, cariAdi;
};

// The receipt with the seller's header and the installment plan. Throws
// MethodError when the PDF cannot be written.
QByteArray MakeCardReceiptPdf(Db &db, const CardReceipt &receipt);

// "on sekiz bin dört yüz elli Türk lirası yetmiş beş kuruş"
QString AmountInTurkishWords(double amount);

}  // namespace tarsel::server
