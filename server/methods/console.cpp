#include "server/methods/console.h"

#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/documents/reports.h"
#include "server/methods/searchtext.h"
#include "server/methods/support.h"
#include "util/money.h"

#include <QHash>

#include <array>
#include <cmath>

namespace tarsel::server {

using history::Ageing;
using history::AgeAccounts;

namespace {

std::string Num(qint64 v) { return std::to_string(v); }

// Counters of one account: basket lines and orders per state.
struct AccountCounts {
    int basket = 0;
    std::array<int, 8> states{};  // indexed by state code 2..7
};

// Which accounts a console list shows.
struct AccountFilter {
    int onlyCarino = 0;     // a customer user sees their own account only
    QStringList words;      // every word in the code, name, city, district or contact
    int list = 0;           // 1 with basket lines, 2..7 with orders in that state; 0 all
};

// The console's account rows. TLBAKIYE is the size of the balance and DURUM
// its side ("Borçlu" the account owes, "Alacaklı" it is owed);
// VADEKONTROLGUN and VADEKONTROLAY how many days (started months) the
// oldest overdue debt is late; SEPET the basket lines; ALINDI ... SEVKEDILDI
// the orders in each state. The seller keeps no extra codes KOD1..KOD5:
// they are empty.
DataTable NewAccountTable()
{
    DataTable t;
    t.addColumns({
                      {"CARINO", FieldType::Int32, 0},         {"CARIKOD", FieldType::String, 30},
                      {"CARIADI", FieldType::String, 100},     {"SATICISI", FieldType::String, 50},
                      {"TLBAKIYE", FieldType::Float64, 0},     {"DURUM", FieldType::String, 10},
                      {"OZELKOD", FieldType::String, 30},      {"KOD1", FieldType::String, 30},
                      {"KOD2", FieldType::String, 30},         {"KOD3", FieldType::String, 30},
                      {"KOD4", FieldType::String, 30},         {"KOD5", FieldType::String, 30},
                      {"TEL1", FieldType::String, 30},         {"TEL2", FieldType::String, 30},
                      {"ILCE", FieldType::String, 50},         {"IL", FieldType::String, 50},
                      {"GSM", FieldType::String, 30},          {"SEPET", FieldType::Int32, 0},
                      {"YETKILI", FieldType::String, 60},      {"INDIRIM", FieldType::Float64, 0},
                      {"VADE", FieldType::Int32, 0},           {"VADEKONTROLGUN", FieldType::Int32, 0},
                      {"VADEKONTROLAY", FieldType::Int32, 0},  {"VERGIDAIRESI", FieldType::String, 50},
                      {"VERGINO", FieldType::String, 20},      {"ADRES1", FieldType::String, 120},
                      {"ADRES2", FieldType::String, 120},      {"ANAGRUP", FieldType::String, 50},
                      {"ALTGRUP", FieldType::String, 50},      {"FAX1", FieldType::String, 30},
                      {"FAX2", FieldType::String, 30},         {"EMAIL", FieldType::String, 80},
                      {"ALINDI", FieldType::Int32, 0},         {"ONAYLANDI", FieldType::Int32, 0},
                      {"GORULDU", FieldType::Int32, 0},        {"HAZIRLANDI", FieldType::Int32, 0},
                      {"PARCALIHAZIRLANDI", FieldType::Int32, 0}, {"SEVKEDILDI", FieldType::Int32, 0},
                      {"ULKE", FieldType::String, 30},
                  });
    return t;
}

QHash<int, AccountCounts> LoadAccountCounts(Db &db, int onlyCarino)
{
    QHash<int, AccountCounts> counts;
    const QString where = onlyCarino > 0 ? QStringLiteral(" WHERE carino = ?") : QString();
    const QVariantList binds = onlyCarino > 0 ? QVariantList{onlyCarino} : QVariantList{};
    QSqlQuery b = db.exec(QStringLiteral("SELECT carino, COUNT(*) AS satir FROM basket_lines") + where +
                              QStringLiteral(" GROUP BY carino"),
                          binds);
    const auto [colCarino, colSatir] = ColumnIndexes(b, "carino", "satir");
    while (b.next()) counts[b.value(colCarino).toInt()].basket = b.value(colSatir).toInt();
    b.finish();
    QSqlQuery o = db.exec(QStringLiteral("SELECT carino, durum, COUNT(*) AS siparis FROM orders") + where +
                              QStringLiteral(" GROUP BY carino, durum"),
                          binds);
    const auto [oCarino, oDurum, oSiparis] = ColumnIndexes(o, "carino", "durum", "siparis");
    while (o.next()) {
        const int state = o.value(oDurum).toInt();
        if (state >= kStateReceived && state <= kStateShipped)
            counts[o.value(oCarino).toInt()].states[std::size_t(state)] += o.value(oSiparis).toInt();
    }
    return counts;
}

DataTable AccountList(Db &db, const AccountFilter &filter)
{
    const QHash<int, AccountCounts> counts = LoadAccountCounts(db, filter.onlyCarino);
    DataTable t = NewAccountTable();
    QString sql = QStringLiteral(
        "SELECT c.carino, c.carikod, c.cariadi, s.adi, c.bakiye, c.ozel_kod, c.tel1, c.tel2, c.ilce, c.sehir, c.gsm, "
        "c.yetkili, c.iskonto_orani, c.vade_gun, c.vergi_dairesi, c.vergi_no, c.adres1, c.adres2, c.ana_grup, "
        "c.alt_grup, c.fax1, c.fax2, c.email, c.ulke "
        "FROM customers c LEFT JOIN salespeople s ON s.satici_no = c.satici_no");
    QVariantList binds;
    if (filter.onlyCarino > 0) {
        sql += QStringLiteral(" WHERE c.carino = ?");
        binds << filter.onlyCarino;
    }
    sql += QStringLiteral(" ORDER BY c.carikod, c.carino");
    const QDate today = QDate::currentDate();
    const QHash<int, Ageing> ages = AgeAccounts(db, today, filter.onlyCarino);
    QSqlQuery q = db.exec(sql, binds);
    const auto [colCarino, colCarikod, colCariadi, colAdi, colBakiye, colOzelKod, colTel1, colTel2, colIlce,
                colSehir, colGsm, colYetkili, colIskontoOrani, colVadeGun, colVergiDairesi, colVergiNo, colAdres1,
                colAdres2, colAnaGrup, colAltGrup, colFax1, colFax2, colEmail, colUlke] =
        ColumnIndexes(q, "carino", "carikod", "cariadi", "adi", "bakiye", "ozel_kod", "tel1", "tel2", "ilce",
                      "sehir", "gsm", "yetkili", "iskonto_orani", "vade_gun", "vergi_dairesi", "vergi_no", "adres1",
                      "adres2", "ana_grup", "alt_grup", "fax1", "fax2", "email", "ulke");
    bool numeric = false;
    const int wanted = filter.words.size() == 1 ? filter.words.front().toInt(&numeric) : 0;
    while (q.next()) {
        const int carino = q.value(colCarino).toInt();
        const AccountCounts c = counts.value(carino);
        if (filter.list == 1 && c.basket == 0) continue;
        if (filter.list >= kStateReceived && c.states[std::size_t(filter.list)] == 0) continue;
        if (!filter.words.isEmpty() && !(numeric && wanted == carino)) {
            const QString hay =
                FoldForSearch(q.value(colCarikod).toString() + QLatin1Char(' ') + q.value(colCariadi).toString() +
                              QLatin1Char(' ') + q.value(colSehir).toString() + QLatin1Char(' ') +
                              q.value(colIlce).toString() + QLatin1Char(' ') + q.value(colYetkili).toString());
            bool all = true;
            for (const QString &w : filter.words)
                if (!hay.contains(w)) {
                    all = false;
                    break;
                }
            if (!all) continue;
        }
        const double balance = RoundTo2Decimals(q.value(colBakiye).toDouble());
        const int term = q.value(colVadeGun).toInt();
        // Days (and started months) the account's oldest overdue debt is late.
        const auto age = ages.constFind(carino);
        const int lateDays = age != ages.constEnd() && age->oldestDue.isValid() ? int(age->oldestDue.daysTo(today)) : 0;
        const QString side = balance > 0 ? QStringLiteral("Borçlu") : balance < 0 ? QStringLiteral("Alacaklı") : QString();
        t.appendRow({
            carino,
            q.value(colCarikod).toString(),
            q.value(colCariadi).toString(),
            q.value(colAdi).toString(),  // CARINO..SATICISI
            std::fabs(balance),
            side,  // TLBAKIYE, DURUM
            q.value(colOzelKod).toString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),  // OZELKOD, KOD1..5
            q.value(colTel1).toString(),
            q.value(colTel2).toString(),  // TEL1, TEL2
            q.value(colIlce).toString(),
            q.value(colSehir).toString(),  // ILCE, IL
            q.value(colGsm).toString(),
            c.basket,
            q.value(colYetkili).toString(),  // GSM, SEPET, YETKILI
            q.value(colIskontoOrani).toDouble(),
            term,  // INDIRIM, VADE
            lateDays,
            (lateDays + 29) / 30,  // VADEKONTROLGUN/AY
            q.value(colVergiDairesi).toString(),
            q.value(colVergiNo).toString(),  // VERGIDAIRESI, VERGINO
            q.value(colAdres1).toString(),
            q.value(colAdres2).toString(),  // ADRES1, ADRES2
            q.value(colAnaGrup).toString(),
            q.value(colAltGrup).toString(),  // ANAGRUP, ALTGRUP
            q.value(colFax1).toString(),
            q.value(colFax2).toString(),
            q.value(colEmail).toString(),  // FAX1, FAX2, EMAIL
            c.states[kStateReceived],
            c.states[kStateApproved],
            c.states[kStateSeen],  // ALINDI..GORULDU
            c.states[kStateReady],
            c.states[kStatePartlyReady],
            c.states[kStateShipped],      // HAZIRLANDI..SEVKEDILDI
            q.value(colUlke).toString(),  // ULKE
        });
    }
    return t;
}

}  // namespace

// Customer accounts whose code, name, city, district or contact contain
// every word of `aranan` (letter case, Turkish dotted/dotless i and letter
// marks ignored), or whose number is `aranan`; all accounts for an empty
// text. A customer user finds their own account only.
DataTable ConsoleMethods::CariAra(const TSonucBilgisi *bil, const QString &aranan)
{
    RequireRecord(bil);
    const Caller &caller = call_.caller();
    AccountFilter filter;
    filter.onlyCarino = caller.isStaff() ? 0 : caller.carino;
    filter.words = AccountSearchWords(aranan);
    return AccountList(db_, filter);
}

// The number of accounts with lines in their basket (the console's basket
// list); a customer user's own account counts alone.
qint32 ConsoleMethods::SepetSayisi(const TSonucBilgisi *bil)
{
    RequireRecord(bil);
    const Caller &caller = call_.caller();
    if (!caller.isStaff())
        return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM basket_lines WHERE carino = ?"), {caller.carino}).toInt() > 0
                   ? 1
                   : 0;
    return db_.scalar(QStringLiteral("SELECT COUNT(DISTINCT carino) FROM basket_lines")).toInt();
}

// Orders in each state, over every account (a customer user: their own).
std::unique_ptr<TTusSonuclari> ConsoleMethods::TusSonuclariVer(const TSonucBilgisi *bil)
{
    RequireRecord(bil);
    const Caller &caller = call_.caller();
    QSqlQuery q =
        caller.isStaff()
            ? db_.exec(QStringLiteral("SELECT durum, COUNT(*) AS siparis FROM orders GROUP BY durum"))
            : db_.exec(QStringLiteral("SELECT durum, COUNT(*) AS siparis FROM orders WHERE carino = ? GROUP BY durum"),
                       {caller.carino});
    const auto [colDurum, colSiparis] = ColumnIndexes(q, "durum", "siparis");
    auto r = std::make_unique<TTusSonuclari>();
    while (q.next()) {
        const int n = q.value(colSiparis).toInt();
        switch (q.value(colDurum).toInt()) {
        case kStateReceived: r->setAlindi(n); break;
        case kStateApproved: r->setOnaylandi(n); break;
        case kStateSeen: r->setGoruldu(n); break;
        case kStatePartlyReady: r->setParcaliHazirlandi(n); break;
        case kStateReady: r->setHazirlandi(n); break;
        case kStateShipped: r->setSevkEdildi(n); break;
        default: break;
        }
    }
    return r;
}

// The accounts of one console list: n = 1 those with basket lines, 2 to 7
// those with orders in state n (2 received, 3 approved, 4 seen, 5 partly
// prepared, 6 prepared, 7 shipped). Same columns as CariAra.
DataTable ConsoleMethods::CariSepetVer(const TSonucBilgisi *bil, qint32 n)
{
    RequireRecord(bil);
    const Caller &caller = call_.caller();
    if (n < 1 || n > kStateShipped) throw MethodError("Geçersiz liste türü (" + Num(n) + "); 1 ile 7 arasında olmalı");
    AccountFilter filter;
    filter.onlyCarino = caller.isStaff() ? 0 : caller.carino;
    filter.list = n;
    return AccountList(db_, filter);
}

// The report PDF (historyreports.h): raporno 6 with an account is the
// account summary on tarih1, raporno 6 without one the receivables due of
// every account (or of one salesperson) on tarih1, raporno 7 the account's
// sales table by salesperson from tarih1 to tarih2. bolum is the section:
// the client asks for the whole report (bolum = raporno; 0 is the same).
// idno names the asking user (the session checks it); sales staff only.
QByteArray ConsoleMethods::RaporGetir(qint32 raporno, qint32 bolum, qint32, qint32 carino,
                                      const QString &saticiadi, double tarih1, double tarih2, qint64 &size)
{
    size = 0;
    ReportRequest r;
    r.report = raporno;
    r.section = bolum;
    r.caller = call_.caller();
    r.carino = carino;
    r.salesperson = saticiadi;
    r.tarih1 = tarih1;
    r.tarih2 = tarih2;
    QByteArray pdf = MakeReportPdf(db_, r);
    size = pdf.size();
    return pdf;
}

}  // namespace tarsel::server
