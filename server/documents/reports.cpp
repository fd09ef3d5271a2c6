/*
 * Builds the staff-only report PDFs requested by number. Report 6 is either a single account's
 * summary or a receivables ageing list across accounts, and report 7 is a monthly sales table by
 * salesperson. MakeReportPdf validates the request, checks the caller, and dispatches to one
 * builder. Each builder fills a PdfReport through StartDocument and finishes with Render, which
 * converts a PdfError into a MethodError. The history part ages open debt first-in-first-out with
 * DebtAger, either for one account (AgeAccount) or for all accounts from one sorted query
 * (AgeAccounts). Money is summed in integer cents and converted to TL only for display.
 */
#include "server/documents/reports.h"

#include "remote/baglantiu.h"
#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/auth/caller.h"
#include "server/base/values.h"
#include "server/documents/pdfwriter.h"
#include "server/documents/sellerprofile.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace tarsel::server {

using namespace history;

namespace {

// Movement kinds (account_movements.tur).
constexpr int kKindSale = 1;
constexpr int kKindReturn = 2;
constexpr int kKindCollection = 3;

// Days of movements the account summary lists.
constexpr int kSummaryDays = 90;

double FromCents(qint64 c) { return double(c) / 100.0; }
QString Money(qint64 cents) { return FormatMoneyTr(FromCents(cents)); }
// An invalid date becomes an empty string, so missing due or order dates leave blank cells instead
// of text.
QString Day(const QDate &d) { return d.isValid() ? FormatDateTr(d) : QString(); }
std::string Num(qint64 v) { return std::to_string(v); }

// The asking user; only sales staff get reports.
const Caller &ReportUser(const ReportRequest &request)
{
    // MakeReportPdf calls this after its input checks and before any database work, so non-staff
    // callers are refused without running a query.
    if (!request.caller.isStaff()) throw MethodError("Raporlar yalnız satış personeline açıktır");
    return request.caller;
}

// One customers row plus the salesperson's name. balanceCents is the balance stored on the account
// card, which AccountSummary compares with the balance computed from movements.
struct Account {
    int carino = 0;
    QString code, name, salesperson, contact, address1, address2, district, city, phone, gsm, mail, taxOffice,
        taxNo;
    double discount = 0;
    int term = 0;
    qint64 balanceCents = 0;  // customers.bakiye
};

Account LoadAccount(Db &db, int carino)
{
    // The LEFT JOIN keeps accounts that have no salesperson; COALESCE gives them an empty
    // salesperson name.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT c.carino, c.carikod, c.cariadi, COALESCE(s.adi, '') AS satici_adi, c.yetkili, "
                               "c.adres1, c.adres2, c.ilce, c.sehir, c.tel1, c.gsm, c.email, "
                               "c.vergi_dairesi, c.vergi_no, c.iskonto_orani, c.vade_gun, c.bakiye "
                               "FROM customers c LEFT JOIN salespeople s ON s.satici_no = c.satici_no "
                               "WHERE c.carino = ?"),
                {carino});
    const auto [colCarino, colCarikod, colCariadi, colSaticiAdi, colYetkili, colAdres1, colAdres2, colIlce,
                colSehir, colTel1, colGsm, colEmail, colVergiDairesi, colVergiNo, colIskontoOrani, colVadeGun,
                colBakiye] =
        ColumnIndexes(q, "carino", "carikod", "cariadi", "satici_adi", "yetkili", "adres1", "adres2", "ilce",
                      "sehir", "tel1", "gsm", "email", "vergi_dairesi", "vergi_no", "iskonto_orani", "vade_gun",
                      "bakiye");
    // An unknown number fails with a message that carries it, e.g. "cari no 17".
    if (!q.next()) throw MethodError("Cari hesap bulunamadı (cari no " + Num(carino) + ")");
    Account a;
    a.carino = q.value(colCarino).toInt();
    a.code = q.value(colCarikod).toString();
    a.name = q.value(colCariadi).toString();
    a.salesperson = q.value(colSaticiAdi).toString();
    a.contact = q.value(colYetkili).toString();
    a.address1 = q.value(colAdres1).toString();
    a.address2 = q.value(colAdres2).toString();
    a.district = q.value(colIlce).toString();
    a.city = q.value(colSehir).toString();
    a.phone = q.value(colTel1).toString();
    a.gsm = q.value(colGsm).toString();
    a.mail = q.value(colEmail).toString();
    a.taxOffice = q.value(colVergiDairesi).toString();
    a.taxNo = q.value(colVergiNo).toString();
    a.discount = q.value(colIskontoOrani).toDouble();
    a.term = q.value(colVadeGun).toInt();
    a.balanceCents = ToCents(q.value(colBakiye));
    return a;
}

// Shared by all three reports. The footer always joins the seller's name, the title, the
// requesting user's name and the creation time with " · ".
void StartDocument(Db &db, PdfReport &doc, const QString &title, const QString &subtitle, const Caller &user)
{
    const SellerProfile seller = LoadSellerProfile(db);
    doc.setIssuer(seller.unvan, seller.issuerLines());
    doc.setTitle(title);
    doc.setSubtitle(subtitle);
    doc.setFooter(seller.unvan + QStringLiteral(" · ") + title + QStringLiteral(" · Hazırlayan: ") + user.name +
                  QStringLiteral(" · ") + FormatDateTimeTr(QDateTime::currentDateTime()));
}

QByteArray Render(const PdfReport &doc)
{
    try {
        return doc.render();
    } catch (const PdfError &e) {
        // Same conversion as on the receipt, but with a "Rapor oluşturulamadı" prefix before the
        // PdfError text.
        throw MethodError(std::string("Rapor oluşturulamadı: ") + e.what());
    }
}

// The salesperson a receivables report is limited to: nullopt for every
// account ("." or blank), else the salesperson's number.
struct SalespersonChoice {
    // With all left true, no salesperson filter applies. Otherwise number filters
    // customers.satici_no, and name goes into the subtitle.
    bool all = true;
    qint64 number = 0;
    QString name;
};

// Blank text or "." selects every account. Otherwise the text is first matched against user names,
// which map to that user's salesperson. Only when no user matches is it tried as a salesperson's
// own name. Both lookups fail with a MethodError instead of falling back to all accounts.
SalespersonChoice ChooseSalesperson(Db &db, const QString &text)
{
    SalespersonChoice c;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QStringLiteral(".")) return c;
    c.all = false;
    // A user's name (a type 1 user asks for their own accounts by name) ...
    QSqlQuery u = db.exec(QStringLiteral("SELECT u.satici_no, s.adi FROM users u "
                                         "LEFT JOIN salespeople s ON s.satici_no = u.satici_no WHERE u.adi = ?"),
                          {t});
    const auto [colSaticiNo, colAdi] = ColumnIndexes(u, "satici_no", "adi");
    if (u.next()) {
        // A matching user without a salesperson is an error; the name is not retried against the
        // salespeople table.
        if (u.value(colSaticiNo).isNull())
            throw MethodError("Kullanıcının temsilcisi tanımlı değil: " + t.toStdString());
        c.number = u.value(colSaticiNo).toLongLong();
        c.name = u.value(colAdi).toString();
        return c;
    }
    // Releases the first query's result set before the second query runs on the same connection.
    u.finish();
    // ... or a salesperson's name.
    QSqlQuery s = db.exec(QStringLiteral("SELECT satici_no, adi FROM salespeople WHERE adi = ?"), {t});
    const auto [sSaticiNo, sAdi] = ColumnIndexes(s, "satici_no", "adi");
    if (!s.next()) throw MethodError("Temsilci bulunamadı: " + t.toStdString());
    c.number = s.value(sSaticiNo).toLongLong();
    c.name = s.value(sAdi).toString();
    return c;
}

// ---- report 6 with an account: the account summary ---------------------------

QByteArray AccountSummary(Db &db, const Caller &user, int carino, const QDate &day)
{
    const Account a = LoadAccount(db, carino);
    // Ages movements up to and including the report day, with the account's own term as the
    // default for sale debits.
    const Ageing age = AgeAccount(db, carino, day, a.term);
    // The exclusive upper bound for day-text comparisons, so movements dated on the report day
    // itself are included.
    const QString nextDay = DayText(day.addDays(1));

    PdfReport doc;
    StartDocument(db, doc, QStringLiteral("Cari Özeti"), Day(day) + QStringLiteral(" tarihi itibarıyla"), user);
    doc.addField(QStringLiteral("Cari Kod"), a.code);
    doc.addField(QStringLiteral("Cari Adı"), a.name);
    doc.addField(QStringLiteral("Yetkili"), a.contact);
    doc.addField(QStringLiteral("Temsilci"), a.salesperson);
    doc.addField(QStringLiteral("Adres"), QStringList{a.address1, a.address2}.join(QLatin1Char(' ')).trimmed());
    doc.addField(QStringLiteral("İlçe / İl"), a.district + QStringLiteral(" / ") + a.city);
    doc.addField(QStringLiteral("Telefon"), QStringList{a.phone, a.gsm}.join(QStringLiteral(" · ")));
    doc.addField(QStringLiteral("E-posta"), a.mail);
    doc.addField(QStringLiteral("Vergi D. / No"), a.taxOffice + QStringLiteral(" / ") + a.taxNo);
    doc.addField(QStringLiteral("İndirim % / Vade"),
                 FormatQuantityTr(a.discount) + QStringLiteral(" / ") + QString::number(a.term) + QStringLiteral(" gün"));

    // Movements of the last days up to the report day, after the balance
    // carried into them.
    doc.setColumns({{QStringLiteral("Tarih"), 1.1},
                    {QStringLiteral("Tür"), 1.6},
                    {QStringLiteral("Evrak No"), 1.4},
                    {QStringLiteral("Vade"), 1.1},
                    {QStringLiteral("Borç"), 1.2, Qt::AlignRight},
                    {QStringLiteral("Alacak"), 1.2, Qt::AlignRight},
                    {QStringLiteral("Bakiye"), 1.3, Qt::AlignRight}});
    // The window covers kSummaryDays days ending on the report day inclusive: with 90 days, day D
    // gives D-89 through D.
    const QDate windowStart = day.addDays(-(kSummaryDays - 1));
    // Debits minus credits strictly before the window. This is the opening value of the running
    // Bakiye column, so the last row's balance covers all movements up to the report day.
    const qint64 carried =
        ToCents(db.scalar(QStringLiteral("SELECT COALESCE(SUM(borc), 0) - COALESCE(SUM(alacak), 0) "
                                         "FROM account_movements WHERE carino = ? AND tarih < ?"),
                          {carino, DayText(windowStart)}));
    qint64 running = carried;
    doc.addSectionRow(QStringLiteral("Son %1 günün hareketleri").arg(kSummaryDays));
    // The carried balance is dated the day before the window, so it reads as preceding the first
    // listed movement.
    doc.addRow({Day(windowStart.addDays(-1)), QStringLiteral("Devreden bakiye"), QString(), QString(), QString(),
                QString(), Money(running)});
    // Ordering by date and then idno fixes the order within a day, so the running balance is the
    // same on every run.
    QSqlQuery m = db.exec(QStringLiteral("SELECT m.tarih, m.turadi, m.evrakno, m.vade_tarihi, m.borc, m.alacak, "
                                         "i.vade_gun "
                                         "FROM account_movements m LEFT JOIN invoices i ON i.idno = m.idno "
                                         "WHERE m.carino = ? AND m.tarih >= ? AND m.tarih < ? "
                                         "ORDER BY m.tarih, m.idno"),
                          {carino, DayText(windowStart), nextDay});
    const auto [colTarih, colTuradi, colEvrakno, colVadeTarihi, colBorc, colAlacak, colVadeGun] =
        ColumnIndexes(m, "tarih", "turadi", "evrakno", "vade_tarihi", "borc", "alacak", "vade_gun");
    int movements = 0;
    while (m.next()) {
        const qint64 debit = ToCents(m.value(colBorc));
        const qint64 credit = ToCents(m.value(colAlacak));
        running += debit - credit;
        QDate due = DateFromDayText(m.value(colVadeTarihi).toString());
        // The due date is the movement's own date when present. For debits that have an invoice,
        // it falls back to the movement date plus the invoice term. Other rows leave the Vade cell
        // blank, unlike DebtAger, which always assigns a due date for ageing.
        if (!due.isValid() && debit > 0 && !m.value(colVadeGun).isNull())
            due = DateFromDayText(m.value(colTarih).toString()).addDays(m.value(colVadeGun).toInt());
        doc.addRow({Day(DateFromDayText(m.value(colTarih).toString())), m.value(colTuradi).toString(),
                    m.value(colEvrakno).toString(), Day(due), debit ? Money(debit) : QString(),
                    credit ? Money(credit) : QString(), Money(running)});
        ++movements;
    }
    m.finish();
    // A placeholder row keeps the section from looking cut off when the window has no movements.
    if (movements == 0)
        doc.addRow({QString(), QStringLiteral("Bu dönemde hareket yok"), QString(), QString(), QString(), QString(),
                    QString()});

    // Orders up to the report day, by state.
    doc.addSectionRow(QStringLiteral("Siparişler (durumlarına göre)"));
    // orders.tarih is UTC text. The bound is local midnight after the report day converted to UTC,
    // so the whole local report day counts. Groups come out in state-code order.
    QSqlQuery o = db.exec(
        QStringLiteral("SELECT st.adi, COUNT(*) AS siparis, SUM(o.genel_tutar) AS tutar, MAX(o.tarih) AS son_tarih "
                       "FROM orders o JOIN order_states st ON st.durum = o.durum "
                       "WHERE o.carino = ? AND o.tarih < ? GROUP BY st.durum, st.adi ORDER BY st.durum"),
        {carino, UtcTextFromLocal(QDateTime(day.addDays(1), QTime(0, 0)))});
    const auto [colAdi, colSiparis, colTutar, colSonTarih] =
        ColumnIndexes(o, "adi", "siparis", "tutar", "son_tarih");
    int states = 0;
    while (o.next()) {
        // The last order time is converted back to local time before taking its date, so the shown
        // day matches the day used in the filter.
        const QDateTime last = LocalFromUtcText(o.value(colSonTarih).toString());
        doc.addRow(
            {QString(), o.value(colAdi).toString(), QStringLiteral("%1 sipariş").arg(o.value(colSiparis).toInt()),
             QStringLiteral("son: ") + Day(last.date()), Money(ToCents(o.value(colTutar))), QString(), QString()});
        ++states;
    }
    o.finish();
    if (states == 0)
        doc.addRow({QString(), QStringLiteral("Sipariş yok"), QString(), QString(), QString(), QString(), QString()});

    // Outstanding order lines now (they have no history of their own).
    QSqlQuery b = db.exec(QStringLiteral("SELECT COUNT(*) AS satir, COALESCE(SUM(kalan), 0) AS miktar, "
                                         "COALESCE(SUM(kalan * net_birimfiyat), 0) AS net, "
                                         "COALESCE(SUM(kalan * net_birimfiyat * kdv / 100), 0) AS vergi "
                                         "FROM order_lines WHERE carino = ? AND kalan > 0"),
                          {carino});
    const auto [colSatir, colMiktar, colNet, colVergi] = ColumnIndexes(b, "satir", "miktar", "net", "vergi");
    // An aggregate without GROUP BY yields exactly one row, and COALESCE turns an account with no
    // open lines into zeros, so the unchecked next() reads valid values.
    b.next();
    const int openLines = b.value(colSatir).toInt();
    const double openQuantity = b.value(colMiktar).toDouble();
    const qint64 openNet = ToCents(b.value(colNet));
    const qint64 openTax = ToCents(b.value(colVergi));
    b.finish();

    // The balance is shown unsigned, with " B" when positive (debtor) and " A" when negative
    // (creditor). Example: -250.00 prints "250,00 A", and zero gets no suffix.
    doc.addTotal(QStringLiteral("Bakiye (%1)").arg(Day(day)),
                 Money(std::llabs(ToCents(age.balance))) +
                     (age.balance > 0 ? QStringLiteral(" B") : age.balance < 0 ? QStringLiteral(" A") : QString()),
                 true);
    doc.addTotal(QStringLiteral("Vadesi gelmemiş"), FormatMoneyTr(age.notDue));
    doc.addTotal(QStringLiteral("Vadesi geçmiş"), FormatMoneyTr(age.overdueTotal()));
    doc.addTotal(QStringLiteral("Açık sipariş bakiyesi (KDV dahil)"), Money(openNet + openTax));
    // Lists the four overdue buckets that DebtAger fills. The oldest due date is added only when
    // some debt is overdue.
    doc.addNote(QStringLiteral("Vadesi geçmiş borç: 1-30 gün %1 TL, 31-60 gün %2 TL, 61-90 gün %3 TL, 90 günden fazla %4 TL.")
                    .arg(FormatMoneyTr(age.overdue[0]), FormatMoneyTr(age.overdue[1]), FormatMoneyTr(age.overdue[2]),
                         FormatMoneyTr(age.overdue[3])) +
                (age.oldestDue.isValid() ? QStringLiteral(" En eski vade: %1.").arg(Day(age.oldestDue)) : QString()));
    doc.addNote(QStringLiteral("Teslim bekleyen %1 sipariş satırında %2 adet ürün var (bugünkü durum).")
                    .arg(openLines)
                    .arg(FormatQuantityTr(openQuantity)));
    // Shown only when the computed balance differs from the card value and the report day is today
    // or later. For an earlier day, a past balance would be set against the card's current figure.
    if (age.balance != FromCents(a.balanceCents) && day >= QDate::currentDate())
        doc.addNote(QStringLiteral("Cari kartındaki bakiye: %1 TL.").arg(Money(a.balanceCents)));
    return Render(doc);
}

// ---- report 6 without an account: receivables by due date --------------------

QByteArray Receivables(Db &db, const Caller &user, const QDate &day, const QString &salespersonText)
{
    // Resolved before anything else, so an unknown salesperson fails before the seller profile is
    // loaded.
    const SalespersonChoice who = ChooseSalesperson(db, salespersonText);
    PdfReport doc;
    doc.setOrientation(PdfReport::Orientation::Landscape);
    StartDocument(db, doc, QStringLiteral("Cari Toplu Alacak Vadeleri"),
                  Day(day) + QStringLiteral(" tarihi itibarıyla") +
                      (who.all ? QStringLiteral(" · tüm temsilciler") : QStringLiteral(" · temsilci: ") + who.name),
                  user);
    doc.setColumns({{QStringLiteral("Cari Kod"), 1.2},
                    {QStringLiteral("Cari Adı"), 2.6},
                    {QStringLiteral("Temsilci"), 1.3},
                    {QStringLiteral("Bakiye"), 1.2, Qt::AlignRight},
                    {QStringLiteral("Vadesi Gelmemiş"), 1.2, Qt::AlignRight},
                    {QStringLiteral("1-30 Gün"), 1.1, Qt::AlignRight},
                    {QStringLiteral("31-60 Gün"), 1.1, Qt::AlignRight},
                    {QStringLiteral("61-90 Gün"), 1.1, Qt::AlignRight},
                    {QStringLiteral("90+ Gün"), 1.1, Qt::AlignRight},
                    {QStringLiteral("En Eski Vade"), 1.0, Qt::AlignHCenter}});
    doc.setEmptyTableText(QStringLiteral("Listelenecek cari hesap yok"));

    // Every account (or every account of the chosen salesperson) is listed, including accounts
    // with no movements.
    QString sql = QStringLiteral("SELECT c.carino, c.carikod, c.cariadi, COALESCE(s.adi, '') AS satici_adi, c.vade_gun "
                                 "FROM customers c LEFT JOIN salespeople s ON s.satici_no = c.satici_no");
    QVariantList binds;
    if (!who.all) {
        sql += QStringLiteral(" WHERE c.satici_no = ?");
        binds << who.number;
    }
    sql += QStringLiteral(" ORDER BY c.carikod, c.carino");
    struct Row {
        int carino, term;
        QString code, name, salesperson;
    };
    std::vector<Row> accounts;
    QSqlQuery q = db.exec(sql, binds);
    const auto [colCarino, colCarikod, colCariadi, colSaticiAdi, colVadeGun] =
        ColumnIndexes(q, "carino", "carikod", "cariadi", "satici_adi", "vade_gun");
    while (q.next())
        accounts.push_back({q.value(colCarino).toInt(), q.value(colVadeGun).toInt(), q.value(colCarikod).toString(),
                            q.value(colCariadi).toString(), q.value(colSaticiAdi).toString()});
    q.finish();

    // One query ages every account at once. Accounts absent from the hash (no movements up to the
    // day) get a default-constructed Ageing from value().
    const QHash<int, Ageing> ages = AgeAccounts(db, day);
    qint64 sumBalance = 0, sumNotDue = 0, sumOverdue[4] = {0, 0, 0, 0};
    for (const Row &r : accounts) {
        const Ageing age = ages.value(r.carino);
        // Row values and sums are kept in cents, so the column totals are sums of the same rounded
        // figures printed in the rows.
        const qint64 balance = ToCents(age.balance);
        sumBalance += balance;
        sumNotDue += ToCents(age.notDue);
        QStringList cells{r.code, r.name, r.salesperson,
                          Money(std::llabs(balance)) + (balance > 0   ? QStringLiteral(" B")
                                                        : balance < 0 ? QStringLiteral(" A")
                                                                      : QString()),
                          Money(ToCents(age.notDue))};
        // Each of the four buckets is printed in its row and added to its own column sum.
        for (int i = 0; i < 4; ++i) {
            sumOverdue[i] += ToCents(age.overdue[i]);
            cells << Money(ToCents(age.overdue[i]));
        }
        cells << Day(age.oldestDue);
        doc.addRow(cells);
    }
    doc.addTotal(QStringLiteral("Cari sayısı"), QString::number(accounts.size()));
    doc.addTotal(QStringLiteral("Vadesi gelmemiş"), Money(sumNotDue));
    // The overdue total is the sum of the four bucket sums, matching the printed columns.
    doc.addTotal(QStringLiteral("Vadesi geçmiş"), Money(sumOverdue[0] + sumOverdue[1] + sumOverdue[2] + sumOverdue[3]));
    doc.addTotal(QStringLiteral("Toplam bakiye"), Money(sumBalance), true);
    doc.addNote(QStringLiteral("Borç ilk giren ilk çıkar esasına göre yaşlandırılmıştır: her tahsilat en eski açık "
                               "borcu kapatır. Vade, hareketin vade tarihi, yoksa fatura tarihi ile fatura vadesinin "
                               "toplamı, o da yoksa hareket tarihidir. B: borçlu, A: alacaklı."));
    return Render(doc);
}

// ---- report 7: sales table by salesperson -------------------------------------

QByteArray SalesTable(Db &db, const Caller &user, int carino, const DayRange &range, const QString &salespersonText)
{
    // A carino of 0 means all accounts; account then stays default-constructed and is not read.
    Account account;
    if (carino > 0) account = LoadAccount(db, carino);
    PdfReport doc;
    doc.setOrientation(PdfReport::Orientation::Landscape);
    StartDocument(db, doc, QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"),
                  Day(range.first) + QStringLiteral(" - ") + Day(range.last), user);
    if (carino > 0) {
        doc.addField(QStringLiteral("Cari Kod"), account.code);
        doc.addField(QStringLiteral("Cari Adı"), account.name);
        // The salesperson text is shown only in this header field and does not filter the figures.
        // When it is blank, the account's own salesperson is shown.
        doc.addField(QStringLiteral("Cari temsilcisi"),
                     salespersonText.trimmed().isEmpty() ? account.salesperson : salespersonText.trimmed());
        doc.addField(QStringLiteral("Vade"), QString::number(account.term) + QStringLiteral(" gün"));
    } else {
        doc.addField(QStringLiteral("Cari"), QStringLiteral("Tüm cari hesaplar"));
    }

    // Per salesperson and month: orders (count, net, tax-included), sales
    // invoices, return invoices, collections.
    struct Cell {
        int orders = 0;
        qint64 orderNet = 0, orderTotal = 0, sales = 0, returns = 0, collections = 0;
    };
    // QMap keeps keys sorted, so salespeople appear in name order and "yyyy-MM" month keys sort
    // chronologically.
    QMap<QString, QMap<QString, Cell>> table;  // salesperson -> "yyyy-MM" -> figures
    const QString noSalesperson = QStringLiteral("(Temsilci atanmamış)");
    // A null or blank salesperson name is collected under one placeholder group instead of an
    // empty key.
    auto name = [&](const QVariant &v) { return v.toString().trimmed().isEmpty() ? noSalesperson : v.toString(); };

    const QString accountFilter = carino > 0 ? QStringLiteral(" AND o.carino = ?") : QString();
    // Orders are filtered by the range's UTC bounds, while movements below use its day-text
    // bounds; the account number is appended only when filtering.
    QVariantList binds{range.fromUtc, range.toUtc};
    if (carino > 0) binds << carino;
    QSqlQuery o = db.exec(QStringLiteral("SELECT sp.adi, o.tarih, o.net_tutar, o.genel_tutar FROM orders o "
                                         "LEFT JOIN salespeople sp ON sp.satici_no = o.satici_no "
                                         "WHERE o.tarih >= ? AND o.tarih < ?") +
                              accountFilter,
                          binds);
    const auto [colAdi, colTarih, colNetTutar, colGenelTutar] =
        ColumnIndexes(o, "adi", "tarih", "net_tutar", "genel_tutar");
    while (o.next()) {
        const QDateTime when = LocalFromUtcText(o.value(colTarih).toString());
        // The month key comes from local time, so an order placed late in the local evening of a
        // month's last day counts in that month.
        Cell &c = table[name(o.value(colAdi))][when.toString(QStringLiteral("yyyy-MM"))];
        ++c.orders;
        c.orderNet += ToCents(o.value(colNetTutar));
        c.orderTotal += ToCents(o.value(colGenelTutar));
    }
    o.finish();

    QVariantList mbinds{range.fromDay, range.toDay};
    if (carino > 0) mbinds << carino;
    QSqlQuery m = db.exec(
        QStringLiteral("SELECT COALESCE(NULLIF(i.satici_adi, ''), sp.adi) AS satici_adi, m.tarih, m.tur, m.borc, "
                       "m.alacak FROM account_movements m "
                       "JOIN customers c ON c.carino = m.carino "
                       "LEFT JOIN salespeople sp ON sp.satici_no = c.satici_no "
                       "LEFT JOIN invoices i ON i.idno = m.idno "
                       "WHERE m.tarih >= ? AND m.tarih < ? AND m.tur IN (1, 2, 3)") +
            (carino > 0 ? QStringLiteral(" AND m.carino = ?") : QString()),
        mbinds);
    const auto [mSaticiAdi, mTarih, mTur, mBorc, mAlacak] =
        ColumnIndexes(m, "satici_adi", "tarih", "tur", "borc", "alacak");
    while (m.next()) {
        const QDate when = DateFromDayText(m.value(mTarih).toString());
        Cell &c = table[name(m.value(mSaticiAdi))][when.toString(QStringLiteral("yyyy-MM"))];
        // Sales add debits, while returns and collections add credits.
        switch (m.value(mTur).toInt()) {
        case kKindSale: c.sales += ToCents(m.value(mBorc)); break;
        case kKindReturn: c.returns += ToCents(m.value(mAlacak)); break;
        case kKindCollection: c.collections += ToCents(m.value(mAlacak)); break;
        default: break;
        }
    }
    m.finish();

    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    doc.setColumns({{QStringLiteral("Ay"), 1.4},
                    {QStringLiteral("Sipariş"), 0.8, Qt::AlignRight},
                    {QStringLiteral("Sipariş Net"), 1.3, Qt::AlignRight},
                    {QStringLiteral("Sipariş KDV Dahil"), 1.4, Qt::AlignRight},
                    {QStringLiteral("Satış Faturası"), 1.3, Qt::AlignRight},
                    {QStringLiteral("İade Faturası"), 1.3, Qt::AlignRight},
                    {QStringLiteral("Net Satış"), 1.3, Qt::AlignRight},
                    {QStringLiteral("Tahsilat"), 1.3, Qt::AlignRight}});
    doc.setEmptyTableText(QStringLiteral("Bu tarih aralığında sipariş, fatura ya da tahsilat yok"));
    Cell grand;
    for (auto s = table.cbegin(); s != table.cend(); ++s) {
        doc.addSectionRow(QStringLiteral("Temsilci: ") + s.key());
        Cell sub;
        for (auto mo = s.value().cbegin(); mo != s.value().cend(); ++mo) {
            const Cell &c = mo.value();
            // Rebuilds the first day of the month from the key so the Turkish locale can print the
            // month name and year.
            const QDate first = QDate::fromString(mo.key() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
            doc.addRow({turkish.toString(first, QStringLiteral("MMMM yyyy")), QString::number(c.orders),
                        Money(c.orderNet), Money(c.orderTotal), Money(c.sales), Money(c.returns),
                        Money(c.sales - c.returns), Money(c.collections)});
            sub.orders += c.orders;
            sub.orderNet += c.orderNet;
            sub.orderTotal += c.orderTotal;
            sub.sales += c.sales;
            sub.returns += c.returns;
            sub.collections += c.collections;
        }
        // A subtotal row closes each salesperson's months before the next section row starts.
        doc.addRow({QStringLiteral("Toplam"), QString::number(sub.orders), Money(sub.orderNet), Money(sub.orderTotal),
                    Money(sub.sales), Money(sub.returns), Money(sub.sales - sub.returns), Money(sub.collections)});
        grand.orders += sub.orders;
        grand.orderNet += sub.orderNet;
        grand.orderTotal += sub.orderTotal;
        grand.sales += sub.sales;
        grand.returns += sub.returns;
        grand.collections += sub.collections;
    }
    // The grand totals go in the totals block. The emphasised line is net invoiced sales (sales
    // minus returns).
    doc.addTotal(QStringLiteral("Sipariş sayısı"), QString::number(grand.orders));
    doc.addTotal(QStringLiteral("Sipariş tutarı (KDV dahil)"), Money(grand.orderTotal));
    doc.addTotal(QStringLiteral("Tahsilat"), Money(grand.collections));
    doc.addTotal(QStringLiteral("Net satış (faturalı)"), Money(grand.sales - grand.returns), true);
    doc.addNote(QStringLiteral("Siparişler siparişin kaydedildiği temsilciye, faturalar faturadaki temsilciye, "
                               "tahsilatlar cari hesabın temsilcisine yazılır. Tutarlar TL'dir."));
    return Render(doc);
}

}  // namespace

namespace history {

namespace {

// Ages the movements of one account, fed in date order.
class DebtAger {
public:
    // day_ is the report day that lateness is measured against. term_ is the account's term, used
    // for sale debits that have neither their own due date nor an invoice term.
    DebtAger(const QDate &day, int defaultTerm) : day_(day), term_(defaultTerm) {}

    // date, kind, debit, credit, own due date (may be empty), invoice term (null without an invoice)
    void add(const QString &date, int kind, const QVariant &debitValue, const QVariant &creditValue,
             const QString &dueText, const QVariant &invoiceTerm)
    {
        const QDate when = DateFromDayText(date);
        const qint64 debit = ToCents(debitValue);
        const qint64 credit = ToCents(creditValue);
        // The balance is the plain signed sum of all movements, independent of the FIFO matching
        // below.
        balance_ += debit - credit;
        if (debit > 0) {
            QDate due = DateFromDayText(dueText);
            // Due date order: the movement's own date, then the movement date plus the invoice
            // term, then for sales the movement date plus the account term, and otherwise the
            // movement date itself.
            if (!due.isValid()) {
                if (!invoiceTerm.isNull()) due = when.addDays(invoiceTerm.toInt());
                else if (kind == kKindSale) due = when.addDays(term_);
                else due = when;
            }
            qint64 rest = debit;
            // Example: a credit of 150,00 against no open debt leaves advance_ at 15000. A later
            // debit of 80,00 then takes 8000 from it and opens nothing, leaving 7000 in advance.
            const qint64 used = std::min(rest, advance_);  // an earlier overpayment pays it at once
            advance_ -= used;
            rest -= used;
            if (rest > 0) open_.push_back({due, rest});
        }
        qint64 pay = credit;
        // Credits close the oldest open debts first, fully emptying each before touching the next.
        while (pay > 0 && !open_.empty()) {
            const qint64 used = std::min(pay, open_.front().open);
            open_.front().open -= used;
            pay -= used;
            if (open_.front().open == 0) open_.pop_front();
        }
        // Credit left over after every open debt is paid becomes an advance for later debits.
        advance_ += pay;
    }

    Ageing result() const
    {
        Ageing a;
        a.balance = FromCents(balance_);
        qint64 notDue = 0, overdue[4] = {0, 0, 0, 0};
        for (const Debt &d : open_) {
            // Lateness is the number of days from the due date to the report day. A due date on or
            // after the report day counts as not yet due.
            const qint64 late = d.due.daysTo(day_);
            if (late <= 0) {
                notDue += d.open;
                continue;
            }
            // Buckets are 1–30, 31–60, 61–90 and over 90 days late; for example, 45 days late
            // lands in bucket 1. oldestDue is tracked only among overdue debts.
            overdue[late <= 30 ? 0 : late <= 60 ? 1 : late <= 90 ? 2 : 3] += d.open;
            if (!a.oldestDue.isValid() || d.due < a.oldestDue) a.oldestDue = d.due;
        }
        a.notDue = FromCents(notDue);
        for (int i = 0; i < 4; ++i) a.overdue[i] = FromCents(overdue[i]);
        return a;
    }

private:
    struct Debt {
        QDate due;
        qint64 open;
    };
    QDate day_;
    int term_;
    std::deque<Debt> open_;  // in movement order: credits pay the front first
    qint64 balance_ = 0;
    qint64 advance_ = 0;     // credit beyond every debit so far
};

}  // namespace

// Feeds one account's movements up to and including the day, in date and idno order, into a fresh
// DebtAger.
Ageing AgeAccount(Db &db, int carino, const QDate &day, int defaultTerm)
{
    DebtAger ager(day, defaultTerm);
    QSqlQuery q = db.exec(QStringLiteral("SELECT m.tarih, m.tur, m.borc, m.alacak, m.vade_tarihi, i.vade_gun "
                                         "FROM account_movements m LEFT JOIN invoices i ON i.idno = m.idno "
                                         "WHERE m.carino = ? AND m.tarih < ? ORDER BY m.tarih, m.idno"),
                          {carino, DayText(day.addDays(1))});
    const auto [colTarih, colTur, colBorc, colAlacak, colVadeTarihi, colVadeGun] =
        ColumnIndexes(q, "tarih", "tur", "borc", "alacak", "vade_tarihi", "vade_gun");
    while (q.next())
        ager.add(q.value(colTarih).toString(), q.value(colTur).toInt(), q.value(colBorc), q.value(colAlacak),
                 q.value(colVadeTarihi).toString(), q.value(colVadeGun));
    return ager.result();
}

// One query sorted by carino keeps each account's movements together. A new DebtAger starts with
// that account's term whenever the number changes. Accounts with no movements up to the day get no
// entry, and onlyCarino > 0 limits the query to one account.
QHash<int, Ageing> AgeAccounts(Db &db, const QDate &day, int onlyCarino)
{
    QHash<int, Ageing> out;
    QString sql = QStringLiteral(
        "SELECT m.carino, c.vade_gun AS cari_vade_gun, m.tarih, m.tur, m.borc, m.alacak, m.vade_tarihi, "
        "i.vade_gun FROM account_movements m "
        "JOIN customers c ON c.carino = m.carino "
        "LEFT JOIN invoices i ON i.idno = m.idno WHERE m.tarih < ?");
    QVariantList binds{DayText(day.addDays(1))};
    if (onlyCarino > 0) {
        sql += QStringLiteral(" AND m.carino = ?");
        binds << onlyCarino;
    }
    sql += QStringLiteral(" ORDER BY m.carino, m.tarih, m.idno");
    QSqlQuery q = db.exec(sql, binds);
    const auto [colCarino, colCariVadeGun, colTarih, colTur, colBorc, colAlacak, colVadeTarihi, colVadeGun] =
        ColumnIndexes(q, "carino", "cari_vade_gun", "tarih", "tur", "borc", "alacak", "vade_tarihi", "vade_gun");
    std::optional<DebtAger> ager;
    int current = 0;
    while (q.next()) {
        const int carino = q.value(colCarino).toInt();
        if (!ager || carino != current) {
            // The previous account's result is stored before its ager is replaced.
            if (ager) out.insert(current, ager->result());
            ager.emplace(day, q.value(colCariVadeGun).toInt());
            current = carino;
        }
        ager->add(q.value(colTarih).toString(), q.value(colTur).toInt(), q.value(colBorc), q.value(colAlacak),
                  q.value(colVadeTarihi).toString(), q.value(colVadeGun));
    }
    // Stores the last account, which no later number change would flush.
    if (ager) out.insert(current, ager->result());
    return out;
}

}  // namespace history

QByteArray MakeReportPdf(Db &db, const ReportRequest &r)
{
    // Checks run in order: the report number, then the section (0 or the report's own number),
    // then a non-negative account number, and only then the staff check.
    if (r.report != 6 && r.report != 7) throw MethodError("Bilinmeyen rapor numarası: " + Num(r.report));
    if (r.section != 0 && r.section != r.report)
        throw MethodError("Raporun istenen bölümü yok (rapor " + Num(r.report) + ", bölüm " + Num(r.section) + ")");
    if (r.carino < 0) throw MethodError("Geçersiz cari numarası (" + Num(r.carino) + ")");
    const Caller &user = ReportUser(r);
    if (r.report == 7) {
        // Report 7 is the only one that uses a date range; it handles both one account and all
        // accounts.
        const DayRange range = CalendarDays(r.tarih1, r.tarih2);
        return SalesTable(db, user, r.carino, range, r.salesperson);
    }
    const QDate day = CalendarDay(r.tarih1);
    // The second date is validated and must parse as a day, even though report 6 uses only the
    // first.
    CalendarDay(r.tarih2);  // sent as the same day; still a day
    // A positive account number selects the summary. Zero lists receivables for all accounts,
    // filtered by the salesperson text.
    if (r.carino > 0) return AccountSummary(db, user, r.carino, day);
    return Receivables(db, user, day, r.salesperson);
}

}  // namespace tarsel::server
