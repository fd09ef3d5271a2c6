// Account statement, invoices, collections, card payment receipts, the
// account card and the request outbox, through the client proxy against a
// real tarsel-server with demo data (SQLite; PostgreSQL too when
// TARSEL_TEST_PG is set).

#include "tests/server/promo_support.h"
#include "tests/support/testhttp.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <set>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// Converts an amount to whole cents, rounded by llround, so money compares as integers rather than
// as floating point; for example 18450.75 gives 1845075 and -1250.00 gives -125000.
qint64 Cents(double v) { return qint64(std::llround(v * 100.0)); }

// One demo account, paired with the user whose proxy may read it, so each call below is made as
// someone allowed to see that account.
struct DemoAccount {
    // The account number that the statement, invoice and card calls take.
    int carino;
    double balance;  // the balance the demo account card shows (customers.bakiye)
    // The machine the dealer signs in on. It is nullptr for an account with no dealer, and the
    // account-card test skips such accounts.
    const char *machine;
    // Who reads the account here: its own dealer (signed in on `machine`),
    // sales staff for 1203, which has none.
    QString user;
};
// Two dealer accounts and one staff-read account with a negative closing balance, so the statement
// checks cover both a debit and a credit closing balance.
const DemoAccount kAccounts[] = {{1201, 18450.75, "DEMO-BAYI", "BAYI"},
                                 {1202, 42310.10, "DEMO-BAYI4", "BAYI4"},
                                 {1203, -1250.00, nullptr, "SATIS"}};

// Who reads an account here: as in kAccounts, sales staff for any other.
QString ReaderOf(int carino)
{
    // Linear search over the three entries; the first match wins.
    for (const DemoAccount &a : kAccounts)
        if (a.carino == carino) return a.user;
    // Any other number, including 0, is read as sales staff, who may name any account.
    return QStringLiteral("SATIS");
}

// One statement row as the tests need it.
struct Movement {
    // The date as the server sends it, a number compared exactly against the same date in invoice
    // and collection rows.
    double date;
    QString kind, evrak;
    // Debit and credit in cents, already passed through Cents.
    qint64 borc, alacak;
    // The document id that the invoice, collection and receipt-number calls take.
    int idno;
};

// Fetches an account's statement through the given proxy and keeps only the fields the tests use,
// in the server's row order. The proxy fixes the signed-in user, so callers pass the account's
// reader.
std::vector<Movement> Statement(TServerMethods1Client &p, int carino)
{
    const DataTable t = p.CariEkstreVer(carino);
    std::vector<Movement> rows;
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        rows.push_back({t.number(r, "TARIH"), t.text(r, "TURADI"), t.text(r, "EVRAK"), Cents(t.number(r, "BORC")),
                        Cents(t.number(r, "ALACAK")), t.int32(r, "IDNO")});
    return rows;
}

// Parameterised by database backend through the instantiation at the end; As, p, srv_ and conn_
// come from DemoServerTest.
class PromoStatement : public DemoServerTest {};

}  // namespace

TEST_P(PromoStatement, RowsComeInDateOrderAndTheirDebitsAndCreditsGiveTheBalance)
{
    // Shared across the three accounts: at least one statement must put two rows on one date, so
    // the same-day ordering rule is really exercised.
    bool sameDaySeen = false;
    for (const DemoAccount &a : kAccounts) {
        SCOPED_TRACE(a.carino);
        const DataTable t = As(a.user).CariEkstreVer(a.carino);
        // The column schema the statement tab binds, by name and field type; column order is not
        // checked here.
        const struct {
            const char *name;
            FieldType type;
        } columns[] = {{"CARINO", FieldType::Int32},  {"TARIH", FieldType::DateTime}, {"TURADI", FieldType::String},
                       {"EVRAK", FieldType::String},  {"BORC", FieldType::Float64},   {"ALACAK", FieldType::Float64},
                       {"KUR", FieldType::String},    {"BAKIYE", FieldType::Float64}, {"D", FieldType::String},
                       {"IDNO", FieldType::Int32},    {"ACIKLAMA", FieldType::String}};
        // indexOf returns a negative value for a missing column; the ASSERT stops this account
        // before that value is used as an index.
        for (const auto &c : columns) {
            const int i = t.indexOf(c.name);
            ASSERT_GE(i, 0) << c.name;
            EXPECT_EQ(t.columns[std::size_t(i)].type, c.type) << c.name;
        }
        // Each demo account needs at least eight rows, and the first must be the carried-over
        // opening row.
        ASSERT_GE(t.rowCount(), 8u);
        EXPECT_EQ(t.text(0, "TURADI"), "Devir");

        // The running balance as the statement tab computes it, in row order.
        qint64 balance = 0;
        // -1 is below any real date, so the first row always passes the order check and never
        // counts as a same-day row.
        double lastDate = -1;
        int lastId = 0;
        std::set<QString> kinds;
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            const double date = t.number(r, "TARIH");
            const int id = t.int32(r, "IDNO");
            ASSERT_GE(date, lastDate) << "row " << r << " is out of date order";
            // On a shared date, IDNO must rise: rows with IDNO 40 then 41 pass, but 41 then 40
            // fail.
            if (date == lastDate) {
                EXPECT_GT(id, lastId) << "same-day rows must keep their entry order";
                sameDaySeen = true;
            }
            lastDate = date;
            lastId = id;
            const qint64 borc = Cents(t.number(r, "BORC"));
            const qint64 alacak = Cents(t.number(r, "ALACAK"));
            EXPECT_GE(borc, 0);
            EXPECT_GE(alacak, 0);
            // Exactly one side must be nonzero; a row with both zero or both set fails.
            EXPECT_TRUE((borc == 0) != (alacak == 0)) << "row " << r << " must be either a debit or a credit";
            // A positive balance is owed by the account: a 1000.00 debit followed by a 250.00
            // credit gives 75000 cents.
            balance += borc - alacak;
            // The server's own balance columns agree with the client's pass.
            EXPECT_EQ(Cents(t.number(r, "BAKIYE")), balance) << "row " << r;
            // D reads "B" while the running balance is positive, "A" while it is negative, and a
            // single space at zero.
            EXPECT_EQ(t.text(r, "D"), balance > 0 ? "B" : balance < 0 ? "A" : " ");
            EXPECT_EQ(t.int32(r, "CARINO"), a.carino);
            EXPECT_FALSE(t.text(r, "EVRAK").isEmpty());
            EXPECT_EQ(t.text(r, "KUR"), "TL");
            EXPECT_GT(id, 0);
            kinds.insert(t.text(r, "TURADI"));
        }
        // The closing balance must equal the card balance in kAccounts; for 1203 that is -125000
        // cents.
        EXPECT_EQ(balance, Cents(a.balance));
        // Later tests rely on each account having at least one sales invoice and one collection.
        EXPECT_TRUE(kinds.count("Satış Faturası"));
        EXPECT_TRUE(kinds.count("Tahsilat"));
    }
    // Checked once, after all accounts, because only one statement needs a same-day pair.
    EXPECT_TRUE(sameDaySeen) << "the demo statement should show two movements on one day";
}

TEST_P(PromoStatement, NoAccountGivesAnEmptyStatementAndAnUnknownAccountAnError)
{
    // Sales staff, who work without an account until they choose one.
    TServerMethods1Client &staff = As("SATIS");
    // Account 0 means no account has been chosen yet. The result has no rows but still has the
    // BAKIYE and D columns, so the grid can bind them.
    const DataTable none = staff.CariEkstreVer(0);
    EXPECT_EQ(none.rowCount(), 0u);
    EXPECT_GE(none.indexOf("BAKIYE"), 0);
    EXPECT_GE(none.indexOf("D"), 0);
    // The error text quotes the unknown account number.
    EXPECT_EQ(ErrorOf([&] { staff.CariEkstreVer(999999); }), "Cari hesap bulunamadı (999999)");
}

TEST_P(PromoStatement, InvoiceLinesAndTotalsAgreeWithTheStatement)
{
    // Columns the invoice window binds: shown, offered, and carried along.
    const char *const columns[] = {
        "OEMNO", "STOKADI", "FINISHKOD", "MARKA", "MODEL", "ANAGRUP", "BIRIM", "STOKHAR_MIKTAR",
        "STOKHAR_TLBIRIMFIYATI", "STOKHAR_TLTUTAR", "STOKHAR_INDIRIM1", "STOKHAR_INDIRIM2", "KDV",
        "STOKHAR_TOPLAMINDIRIM", "STOKHAR_TOPLAMMASRAF", "STOKHAR_NETTLBIRIMFIYATI", "STOKHAR_NETTLTUTAR", "OZELKOD",
        "BARKOD", "STOKHAR_HAREKETTARIHI", "STOKHAR_HAREKETTIPI2", "EVRAKNO", "STOKHAR_TLVERGI", "IRSALIYEEVRAKNO",
        "STOKHAR_IRSTARIHI", "SATIRACIKLMASI", "STOKHAR_SAAT", "STOKHAR_VADE", "SIPARISEVRAKNO", "SIPARISTARIHI",
        "IRSALIYETIP2", "STOKHAR_INDIRIM3", "STOKHAR_INDIRIM4", "STOKHAR_INDIRIM5", "STOKHAR_INDIRIM6",
        "STOKHAR_INDIRIM7", "STOKHAR_INDIRIM8", "STOKHAR_DOVIZBIRIMFIYATI", "STOKHAR_DOVIZVERGI", "STOKHAR_DOVIZTUTAR",
        "STOKHAR_PARTI", "STOKHAR_BEDEN", "STOKHAR_RENK", "STOKHAR_MASRAF1", "STOKHAR_MASRAF2",
        "STOKHAR_DOVIZTOPLAMINDIRIM", "STOKHAR_DOVIZTOPLAMMASRAF", "STOKHAR_NETDOVIZBIRIMFIYATI",
        "STOKHAR_NETDOVIZTUTAR", "STOKHAR_KURTL", "SIPARISTIPI", "IRSALIYETIPINO", "STOKCARIKOD", "SUBE_NO",
        "STOKHAR_CARINO", "KUR_KURSIMGE", "SATICIADI", "URETICIKODU", "DPKOD", "ENADI", "PKOD", "BELGENO", "IDNO"};
    // Counted across all three accounts, against the minimum at the end.
    int invoices = 0;
    for (const DemoAccount &a : kAccounts) {
        TServerMethods1Client &reader = As(a.user);
        for (const Movement &m : Statement(reader, a.carino)) {
            // Any kind whose name contains "Fatura" is treated as an invoice, and that includes
            // returns.
            if (!m.kind.contains("Fatura")) continue;
            SCOPED_TRACE(m.evrak.toStdString());
            ++invoices;
            const DataTable lines = reader.FaturaGetir(a.carino, m.idno);
            // Every column the invoice window binds must be present, even when the tests below
            // never read it.
            for (const char *c : columns) EXPECT_GE(lines.indexOf(c), 0) << c;
            ASSERT_GE(lines.rowCount(), 1u);
            qint64 gross = 0, discount = 0, expense = 0, tax = 0;
            for (std::size_t r = 0; r < lines.rowCount(); ++r) {
                const double qty = lines.number(r, "STOKHAR_MIKTAR");
                const double price = lines.number(r, "STOKHAR_TLBIRIMFIYATI");
                const qint64 lineGross = Cents(lines.number(r, "STOKHAR_TLTUTAR"));
                const qint64 lineDiscount = Cents(lines.number(r, "STOKHAR_TOPLAMINDIRIM"));
                const qint64 lineNet = Cents(lines.number(r, "STOKHAR_NETTLTUTAR"));
                const qint64 lineTax = Cents(lines.number(r, "STOKHAR_TLVERGI"));
                const double d1 = lines.number(r, "STOKHAR_INDIRIM1"), d2 = lines.number(r, "STOKHAR_INDIRIM2");
                EXPECT_GT(qty, 0);
                // Gross is quantity times unit price, rounded to cents: 3 × 125.40 gives 37620.
                EXPECT_EQ(lineGross, Cents(qty * price));
                EXPECT_EQ(lineNet, lineGross - lineDiscount);
                // The two discounts compound. A gross of 1000.00 with 10% and 5% gives 1000 × 0.90
                // × 0.95 = 855.00, and one cent of slack allows for rounding.
                EXPECT_LE(std::llabs(lineNet - qint64(std::llround(double(lineGross) * (1 - d1 / 100) * (1 - d2 / 100)))), 1);
                // Every demo line carries a 20% VAT rate. Tax is 20% of the net, rounded, so a net
                // of 85500 cents gives 17100.
                EXPECT_EQ(lines.number(r, "KDV"), 20.0);
                EXPECT_EQ(lineTax, qint64(std::llround(double(lineNet) * 0.20)));
                // The net unit price is rounded, so its product with the quantity may drift; the
                // slack is one cent per unit plus one, which is 4 cents for a quantity of 3.
                EXPECT_LE(std::llabs(Cents(lines.number(r, "STOKHAR_NETTLBIRIMFIYATI") * qty) - lineNet), qint64(qty) + 1);
                // Header fields are the invoice's, on every line.
                EXPECT_EQ(lines.text(r, "EVRAKNO"), m.evrak);
                EXPECT_EQ(lines.number(r, "STOKHAR_HAREKETTARIHI"), m.date);
                EXPECT_EQ(lines.text(r, "STOKHAR_HAREKETTIPI2"), m.kind);
                EXPECT_EQ(lines.int32(r, "IDNO"), m.idno);
                EXPECT_EQ(lines.int32(r, "STOKHAR_CARINO"), a.carino);
                EXPECT_FALSE(lines.text(r, "STOKADI").isEmpty());
                gross += lineGross;
                discount += lineDiscount;
                // Expenses are summed apart from the line net. They enter the tax base in the
                // footer.
                expense += Cents(lines.number(r, "STOKHAR_TOPLAMMASRAF"));
                tax += lineTax;
            }
            // The footer is looked up by document id alone and must be exactly one row.
            const DataTable alt = reader.FaturaAltGetir(m.idno);
            ASSERT_EQ(alt.rowCount(), 1u);
            EXPECT_EQ(Cents(alt.number(0, "TOPLAM")), gross);
            EXPECT_EQ(Cents(alt.number(0, "TOPLAMINDIRIM")), discount);
            // Tax base is gross minus discount plus expense, and KDVDAHIL adds the summed line tax
            // to it.
            EXPECT_EQ(Cents(alt.number(0, "MATRAH")), gross - discount + expense);
            EXPECT_EQ(Cents(alt.number(0, "KDVTUTAR")), tax);
            EXPECT_EQ(Cents(alt.number(0, "KDVDAHIL")), gross - discount + expense + tax);
            // The statement carries the grand total: a debit, or a credit for a return.
            EXPECT_EQ(m.kind.contains("İade") ? m.alacak : m.borc, gross - discount + expense + tax);
        }
    }
    // There must be at least ten invoices over the three demo accounts.
    EXPECT_GE(invoices, 10);
}

TEST_P(PromoStatement, CollectionLinesAddUpAndOnlyCardPaymentsHaveAReceipt)
{
    // Both the names and their order must match exactly.
    const QStringList expectedColumns = {"Tarih", "Türü", "Cins", "Vade", "Tutar", "EvrakNo",
                                         "Ref", "Saat", "Kur", "KurTL", "Açıklama", "Döviz Tutar"};
    std::set<QString> kinds;
    for (const DemoAccount &a : kAccounts) {
        TServerMethods1Client &reader = As(a.user);
        int receipts = 0;
        for (const Movement &m : Statement(reader, a.carino)) {
            SCOPED_TRACE(m.evrak.toStdString());
            // The receipt number is asked for every movement; any kind other than collection or
            // payment must answer 0.
            const qint32 receipt = reader.SanalposSiranoVer(m.idno);
            // Only collections (Tahsilat) and payments (Tediye) have collection lines.
            if (m.kind != "Tahsilat" && m.kind != "Tediye") {
                EXPECT_EQ(receipt, 0);
                continue;
            }
            const DataTable t = reader.Tahsilat(m.idno);
            QStringList names;
            for (const DataColumn &c : t.columns) names << c.name;
            EXPECT_EQ(names, expectedColumns);
            ASSERT_GE(t.rowCount(), 1u);
            qint64 sum = 0;
            bool card = false;
            for (std::size_t r = 0; r < t.rowCount(); ++r) {
                sum += Cents(t.number(r, "Tutar"));
                // Every line repeats the kind and the date of its movement.
                EXPECT_EQ(t.text(r, "Türü"), m.kind);
                EXPECT_EQ(t.number(r, "Tarih"), m.date);
                const QString cins = t.text(r, "Cins");
                kinds.insert(cins);
                if (cins == "Kredi Kartı") {
                    card = true;
                    // A card line shows its number masked in Ref.
                    EXPECT_TRUE(t.text(r, "Ref").contains("**")) << "the card number is shown masked";
                }
                // A cheque's due date must fall after the document date.
                if (cins == "Çek") EXPECT_GT(t.number(r, "Vade"), m.date) << "a cheque falls due later";
            }
            // A collection credits the account, so its lines sum to the credit; a payment sums to
            // the debit.
            EXPECT_EQ(sum, m.kind == "Tediye" ? m.borc : m.alacak);
            // A receipt number exists exactly when the document has a card line.
            EXPECT_EQ(receipt > 0, card);
            receipts += receipt > 0;
        }
        // Counted per account, so each account's statement must show one.
        EXPECT_GE(receipts, 1) << "every demo account has a card payment";
    }
    // Across all accounts, all four payment kinds must appear.
    for (const char *k : {"Nakit", "Çek", "Kredi Kartı", "Havale/EFT"}) EXPECT_TRUE(kinds.count(k)) << k;
}

TEST_P(PromoStatement, CardReceiptIsARealPdfOfTheAnnouncedSize)
{
    // Receipts are listed straight from the database, not through the proxy.
    auto db = OpenDatabase(*srv_);
    std::vector<std::pair<int, int>> receipts;  // receipt, its account
    // The LEFT JOIN keeps a receipt even without a matching movement; its account then reads as 0,
    // and ReaderOf gives sales staff.
    QSqlQuery q = db->exec("SELECT p.sirano, p.kart_no, m.carino FROM pos_receipts p "
                           "LEFT JOIN account_movements m ON m.idno = p.idno ORDER BY p.sirano");
    // The masked form is four digits, a space, two digits and two asterisks, a space, four
    // asterisks, a space and four digits.
    const QRegularExpression masked("^\\d{4} \\d{2}\\*\\* \\*{4} \\d{4}$");
    while (q.next()) {
        receipts.emplace_back(q.value(0).toInt(), q.value(2).toInt());
        EXPECT_TRUE(masked.match(q.value(1).toString()).hasMatch()) << "stored card number must be masked: "
                                                                     << q.value(1).toString().toStdString();
    }
    // There must be at least three receipts, one per demo account.
    ASSERT_GE(receipts.size(), 3u);
    for (const auto &[sirano, carino] : receipts) {
        SCOPED_TRACE(sirano);
        // The call fills boy with the size it announces. Starting at -1 makes an unset value fail
        // the size comparison.
        qint64 boy = -1;
        // Each receipt is fetched as a reader of its account, and ReadAll drains the returned
        // stream.
        const QByteArray pdf = ReadAll(As(ReaderOf(carino)).SAnalPosPdfVer(sirano, boy));
        EXPECT_EQ(boy, pdf.size());
        EXPECT_GT(pdf.size(), 2000);
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        // Trimming allows a trailing newline after the end marker.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        EXPECT_TRUE(pdf.contains("DejaVu")) << "set in the DejaVu fonts, which carry the Turkish letters";
    }
    qint64 boy = -1;
    // An unknown receipt number must give an error that quotes it.
    EXPECT_EQ(ErrorOf([&] { p().SAnalPosPdfVer(987654, boy); }), "Sanal POS dekontu bulunamadı (sıra no 987654)");
}

TEST_P(PromoStatement, AccountCardCarriesTheUserAndTheStatementTotals)
{
    for (const DemoAccount &a : kAccounts) {
        // Only accounts with their own dealer machine are checked, so 1203 is skipped.
        if (!a.machine) continue;
        SCOPED_TRACE(a.carino);
        TServerMethods1Client &user = As(a.user);  // signed in on a.machine
        // Expected card totals, summed in cents from the statement the same user sees.
        qint64 borc = 0, alacak = 0;
        for (const Movement &m : Statement(user, a.carino)) {
            borc += m.borc;
            alacak += m.alacak;
        }
        // A user number of 0 with a machine name asks for the signed-in user's own card.
        const TMobilCariBilgisi *card = user.MobilCariBilgisiGetir(0, a.machine);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->CARINO(), a.carino);
        EXPECT_EQ(card->BILGISAYARID(), a.machine);
        EXPECT_FALSE(card->CARIADI().isEmpty());
        EXPECT_FALSE(card->ADRES1().isEmpty());
        EXPECT_FALSE(card->TEL1().isEmpty());
        EXPECT_FALSE(card->VERGINO().isEmpty());
        EXPECT_FALSE(card->SATICIADI().isEmpty());
        // The password field must come back empty.
        EXPECT_EQ(card->SIFRE(), "") << "a password is never answered";
        EXPECT_EQ(Cents(card->TLBORC()), borc);
        EXPECT_EQ(Cents(card->TLALACAK()), alacak);
        EXPECT_EQ(Cents(card->TLBAKIYE()), Cents(a.balance));
    }
    // By user number: the same card as by machine.
    auto db = OpenDatabase(*srv_);
    // BAYI4's user number, read straight from the users table.
    const int bayi4 = db->scalar("SELECT sirano FROM users WHERE adi = 'BAYI4'").toInt();
    // Asking by user number with an empty machine must give the same card as asking by machine.
    const TMobilCariBilgisi *bySirano = As("BAYI4").MobilCariBilgisiGetir(bayi4, QString());
    ASSERT_NE(bySirano, nullptr);
    EXPECT_EQ(bySirano->CARINO(), 1202);
    EXPECT_EQ(bySirano->KULLANICIADI(), "BAYI4");
    EXPECT_EQ(bySirano->BILGISAYARID(), "DEMO-BAYI4");

    // Sales staff work for no account of their own: user fields only.
    const TMobilCariBilgisi *staff = As("SATIS").MobilCariBilgisiGetir(0, "DEMO-SATIS");
    // Sales staff get a card with no account, meaning CARINO 0 and no account name, but the seller
    // name is still filled.
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->KULLANICIADI(), "SATIS");
    EXPECT_EQ(staff->CARINO(), 0);
    EXPECT_TRUE(staff->CARIADI().isEmpty());
    EXPECT_FALSE(staff->SATICIADI().isEmpty());

    // The card is the signed-in user's alone: the machine named does not
    // choose it (the card shows the machine of the sign-in), and another
    // user's number, known or not, is refused.
    for (const char *machine : {"BILINMEYEN-MAKINE", "", "   ", "DEMO-BAYI4"}) {
        SCOPED_TRACE(machine);
        // p() is BAYI, signed in on kTestMachine. Whatever machine string is passed, whether
        // unknown, blank or another dealer's, the answer is BAYI's own card showing the sign-in
        // machine.
        const TMobilCariBilgisi *own = p().MobilCariBilgisiGetir(0, machine);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->KULLANICIADI(), "BAYI");
        EXPECT_EQ(own->CARINO(), 1201);
        EXPECT_EQ(own->BILGISAYARID(), kTestMachine);
    }
    // An unknown number, a negative one, and another real user's number must each be refused with
    // 403.
    for (qint32 other : {999999, -5, bayi4}) {
        SCOPED_TRACE(other);
        const CallError e = CallErrorOf([&] { p().MobilCariBilgisiGetir(other, QString()); });
        EXPECT_EQ(e.status, 403);
        EXPECT_EQ(e.text, kForbidden);
    }
}

TEST_P(PromoStatement, UnknownDocumentsGiveClearErrorsAndTheServerGoesOn)
{
    // An invoice and a collection of account 1201, to ask for them the wrong
    // way: as its dealer, and as sales staff, who may name any account.
    TServerMethods1Client &staff = As("SATIS");
    int invoice = 0, collection = 0;
    // Takes the first sales invoice and the first collection of account 1201, as its dealer sees
    // them.
    for (const Movement &m : Statement(p(), 1201)) {
        if (!invoice && m.kind == "Satış Faturası") invoice = m.idno;
        if (!collection && m.kind == "Tahsilat") collection = m.idno;
    }
    ASSERT_GT(invoice, 0);
    ASSERT_GT(collection, 0);
    // The ids as text, for building the expected error messages.
    const QString inv = QString::number(invoice), col = QString::number(collection);
    // Out-parameters for BelgeIndir; only the error matters here.
    qint64 size = 0;
    QString name;
    const struct {
        std::function<void()> call;
        QString error;
    } cases[] = {
        {[&] { p().FaturaGetir(1201, 999999); }, "Fatura bulunamadı (evrak 999999)"},
        {[&] { staff.FaturaGetir(1202, invoice); }, "Fatura bulunamadı (evrak " + inv + ", cari 1202)"},
        {[&] { p().FaturaGetir(1201, collection); }, "Fatura bulunamadı (evrak " + col + ")"},
        {[&] { p().FaturaAltGetir(-3); }, "Fatura bulunamadı (evrak -3)"},
        {[&] { p().Tahsilat(invoice); }, "Tahsilat veya tediye evrakı bulunamadı (" + inv + ")"},
        {[&] { p().Tahsilat(999999); }, "Tahsilat veya tediye evrakı bulunamadı (999999)"},
        {[&] { p().BelgeIndir(987654, size, name); }, "Belge bulunamadı (sıra no 987654)"},
    };
    // Each call must fail, and its error text must match exactly.
    for (const auto &c : cases) EXPECT_EQ(QString::fromStdString(ErrorOf(c.call)), c.error);
    // An unknown movement asks for no error here and simply gives receipt number 0.
    EXPECT_EQ(p().SanalposSiranoVer(999999), 0);

    // Wrong types and counts are refused by the protocol check, naming the
    // method (a signed-in call: without a session nothing is read at all).
    HttpClient http;
    // The proxy's own session token, so these raw requests pass sign-in and reach the parameter
    // check.
    const std::string session = BearerHeader(conn_->SessionToken.toStdString());
    const struct {
        const char *method, *body;
    } bad[] = {{"FaturaGetir", R"({"params":["1201", 5]})"},
               {"Tahsilat", R"({"params":[1.5]})"},
               {"SAnalPosPdfVer", R"({"params":[1]})"},
               {"MailGonserCari", R"({"params":[1,2,3]})"},
               {"CariEkstreVer", R"({"params":[4294967296]})"}};
    for (const auto &b : bad) {
        const auto r = http.post(srv_->url(std::string("/datasnap/TServerMethods1.") + b.method), b.body,
                                 {"Content-Type: application/json", session});
        // The check must answer 400 and name the method in the body.
        EXPECT_EQ(r.status, 400) << b.method << " " << r.body;
        EXPECT_NE(r.body.find(b.method), std::string::npos) << r.body;
    }
    // After the bad calls, the server must still answer its health check and a normal call.
    EXPECT_EQ(http.get(srv_->url("/health")).status, 200);
    EXPECT_EQ(p().CariEkstreVer(1201).rowCount() > 0, true);
}

// ------------------------------------------------------------------ outbox

namespace {

// The sixteen request fields, then the mail body.
struct Request {
    // v[0] to v[15] are the request fields and v[16] is the body, in the same order as
    // kOutboxColumns.
    QString v[17];
};

// Uses Turkish letters, padding spaces and both quote kinds in the password and body, to check
// that each value is stored exactly as sent.
Request SampleRequest(const QString &machine)
{
    return {{machine, "Şifre Değiştirme İsteği", "ÖZKAN OTO YEDEK PARÇA LTD. ŞTİ.", " Hasanpaşa Mah. No:14 ",
             "Kat 2", "Kadıköy", "İstanbul", "0216 345 12 12", "0216 345 12 13", "Kadıköy", "6930412257",
             "Hakan Özkan", "BAYİ-YENİ", "Çok\"Gizli'1", "hakan@ozkanoto.com.tr", "Aras Kargo Kadıköy",
             "Merhaba,\"İyi çalışmalar\""}};
}

// Outbox column names in the order of Request::v, used to name a failing field.
const char *const kOutboxColumns[] = {"bilgisayar_id", "baslik", "firmaadi", "adres1", "adres2", "ilce",
                                      "sehir",         "telefon", "fax",     "vd",     "vn",     "yetkili",
                                      "kullaniciadi",  "sifre",   "mail",    "kargoambar", "konu"};

// Counts outbox rows straight from the database, to see whether a call stored anything.
int OutboxCount(server::Db &db) { return db.scalar("SELECT COUNT(*) FROM outbox").toInt(); }

}  // namespace

TEST_P(PromoStatement, RequestsAndMailsAreStoredWholeWithTimeAndMachine)
{
    auto db = OpenDatabase(*srv_);
    // BAYI's user number, which must appear as the sender.
    const qint64 bayi = db->scalar("SELECT sirano FROM users WHERE adi = 'BAYI'").toLongLong();
    const Request req = SampleRequest(kTestMachine);
    const struct {
        const char *kind;
        bool mail;
    } cases[] = {{"SIFRE_ISTEGI", false}, {"MAIL", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const int before = OutboxCount(*db);
        // The time is taken before the call; the stored time must be within 120 seconds of it.
        const QDateTime sent = QDateTime::currentDateTimeUtc();
        const auto &v = req.v;
        // A password request takes the sixteen fields, and a mail takes the body as well.
        const qint32 result =
            c.mail ? p().MailGonserCariNormal(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                              v[12], v[13], v[14], v[15], v[16])
                   : p().MailGonserCari(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                        v[13], v[14], v[15]);
        // A success returns 1 and adds exactly one row.
        EXPECT_EQ(result, 1);
        ASSERT_EQ(OutboxCount(*db), before + 1);
        // The newest row, by sirano, is the one just stored.
        QSqlQuery q = db->exec(
            "SELECT tur, zaman, kullanici_sirano, carino, durum, bilgisayar_id, baslik, firmaadi, adres1, adres2, "
            "ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu "
            "FROM outbox ORDER BY sirano DESC LIMIT 1");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), c.kind);
        // The time is stored as text in "yyyy-MM-dd HH:mm:ss" and compared as UTC.
        const QDateTime at = QDateTime::fromString(q.value(1).toString(), "yyyy-MM-dd HH:mm:ss");
        ASSERT_TRUE(at.isValid()) << q.value(1).toString().toStdString();
        EXPECT_LE(std::llabs(QDateTime(at.date(), at.time(), Qt::UTC).secsTo(sent)), 120) << "time is UTC";
        EXPECT_EQ(q.value(2).toLongLong(), bayi);
        EXPECT_EQ(q.value(3).toInt(), 1201);
        EXPECT_EQ(q.value(4).toInt(), 0) << "waiting for the mail relay";
        // A request carries no body; a mail to the seller no password.
        for (int i = 0; i < 17; ++i) {
            // For a request, the body column stays empty; for a mail, the password column stays
            // empty. Every other field must be exactly what was sent, including the padding spaces
            // in the address.
            const QString expected = (i == 16 && !c.mail) || (i == 13 && c.mail) ? QString() : v[i];
            // Request fields start at result column 5, after the five fields checked above.
            EXPECT_EQ(q.value(5 + i).toString(), expected) << kOutboxColumns[i];
        }
    }
}

TEST_P(PromoStatement, BadRequestsAreRefusedWithTheirReasonAndStoreNothing)
{
    auto db = OpenDatabase(*srv_);
    // The result is ignored; failures reach the test as the text from ErrorOf.
    const auto send = [&](bool mail, Request r) {
        const auto &v = r.v;
        if (mail)
            p().MailGonserCariNormal(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                     v[13], v[14], v[15], v[16]);
        else
            p().MailGonserCari(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                               v[14], v[15]);
    };
    // Builds the sample request with one field replaced.
    const auto with = [](int field, const QString &value) {
        Request r = SampleRequest(kTestMachine);
        r.v[field] = value;
        return r;
    };
    // Blank checks treat spaces, tabs and CR/LF as empty. Limits are 500 characters per field and
    // 20000 for the body, and a NUL is refused. Messages must match to the character, including
    // the double space.
    const struct {
        const char *what;
        bool mail;
        Request request;
        QString error;
    } cases[] = {
        {"unregistered machine", false, SampleRequest("YABANCI-PC"),
         "Bu bilgisayar (YABANCI-PC) sistemde kayıtlı değil; istek kaydedilmedi"},
        {"blank machine", true, with(0, " \t"), "Bilgisayar kimliği boş; istek kaydedilmedi"},
        {"blank password", false, with(13, "   "), "Şifre  boş olamaz !"},
        {"blank company", false, with(2, ""), "Firma Adı boş olamaz !"},
        {"blank mail address", false, with(14, "\r\n"), "Mail  boş olamaz !"},
        {"blank subject", true, with(1, "   "), "Lütfen Başlık Giriniz !"},
        {"blank body", true, with(16, "\n\n"), "Lütfen Konu Giriniz !"},
        {"long field", false, with(3, QString(501, 'x')), "Adres alanı çok uzun (en çok 500 karakter)"},
        {"long body", true, with(16, QString(20001, 'y')), "Mesaj alanı çok uzun (en çok 20000 karakter)"},
        {"NUL in a field", true, with(1, QString("a") + QChar(0) + "b"), "Başlık alanında geçersiz karakter var"},
    };
    for (const auto &c : cases) {
        const int before = OutboxCount(*db);
        // Each case must fail with its reason and leave the outbox row count unchanged.
        EXPECT_EQ(QString::fromStdString(ErrorOf([&] { send(c.mail, c.request); })), c.error) << c.what;
        EXPECT_EQ(OutboxCount(*db), before) << c.what;
    }
    // A mail whose optional fields are empty is fine (the card may lack them).
    Request sparse = SampleRequest(kTestMachine);
    // Clears the company through the cargo fields, and keeps the machine, the subject and the
    // body.
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) sparse.v[i] = QString();
    const int before = OutboxCount(*db);
    // ErrorOf gives an empty string when the call does not fail.
    EXPECT_EQ(ErrorOf([&] { send(true, sparse); }), "");
    EXPECT_EQ(OutboxCount(*db), before + 1);
}

// Every test in the suite runs once per backend, and BackendName names each instance.
INSTANTIATE_TEST_SUITE_P(Databases, PromoStatement, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendName);
