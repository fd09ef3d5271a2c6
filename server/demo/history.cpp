// Demo order history: for each demo account, orders of the last five months
// placed by its dealer user and by the two sales staff users, in every
// state, priced from the demo catalogue as the account sees it. Older
// orders are shipped, some with a line delivered only in part (an
// outstanding balance of an item on its way); the orders in preparation
// are partly delivered; the newest are not yet delivered at all.

#include "server/demo/seed.h"

#include "server/methods/pricing.h"
#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/methods/support.h"
#include "util/money.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <cmath>
#include <vector>

namespace tarsel::server {

namespace {

// A small deterministic generator, so that the demo data is the same on
// every set-up.
class Numbers {
public:
    // The same seed always gives the same sequence; each account passes its own seed.
    explicit Numbers(quint32 seed) : state_(seed) {}
    // Advances a linear congruential state modulo 2^32, where unsigned overflow wraps. It drops
    // the low eight bits and maps the rest into 0 .. n-1. n must be positive; callers pass fixed
    // counts or sizes checked to be non-empty.
    int below(int n)
    {
        state_ = state_ * 1103515245u + 12345u;
        return int((state_ >> 8) % quint32(n));
    }

private:
    quint32 state_;
};

// A stock item as read from the database, with the inputs PriceItem needs kept in price.
struct StockItem {
    int stokno = 0;
    QString code, name;
    // Status 1 counts as in stock when shipped quantities are worked out below.
    int status = 1;
    double vat = 20;
    StockPriceInput price;
};

struct DemoUserRow {
    qint64 sirano = 0;
    QString name, machine;
    int type = 0;
    // Null when the user has no salesperson number.
    QVariant salesperson;  // the user's own (sales staff)
};

// One planned order: how many days ago, its state, which user places it.
struct Plan {
    // Counted back from today's date; 0 means today.
    int daysAgo;
    // Stored in orders.durum; states 7 and 5 decide the delivered quantities below.
    int state;
    int placer;  // index into the account's placers
    const char *customerNote;
    const char *takerNote;
    const char *salespersonNote;
};

// Every account gets every state; the newer an order, the earlier its state.
const Plan kPlans[] = {
    {148, 7, 0, "Haftalık stok siparişimizdir.", "Sevkiyat tamamlandı.", ""},
    {121, 7, 1, "", "Eksik kalem tedarikçiden bekleniyor, gelince gönderilecek.", "Müşteriye bilgi verildi."},
    {96, 7, 0, "Faturayı e-posta ile gönderiniz.", "", ""},
    {71, 7, 2, "", "Kampanya fiyatları uygulandı.", "Vade 60 gün olarak görüşüldü."},
    {52, 5, 0, "Acil olanları önce gönderebilirsiniz.", "Mevcut kalemler hazırlandı, kalanlar yolda.", ""},
    {33, 6, 1, "", "Sevke hazır, kargo bekleniyor.", ""},
    {19, 5, 2, "Kısmi sevkiyat olabilir.", "Bir kısmı hazırlandı.", "Kalanlar için tedarikçiye sipariş geçildi."},
    {11, 4, 0, "", "", ""},
    {6, 3, 1, "Cuma gününe kadar ulaşması gerekiyor.", "Sipariş onaylandı.", ""},
    {2, 2, 0, "Lütfen aynı koliye koyunuz.", "", ""},
    {0, 2, 2, "", "", ""},
};

// Turns a local moment into the UTC text written to the date columns below.
QString UtcText(const QDateTime &local) { return UtcTextFromLocal(local); }

}  // namespace

// Reads the catalogue, users, delivery types and carriers once, then writes one order per plan,
// with its lines, for each demo account. Nothing is written when the catalogue has fewer than ten
// items or when no delivery type or carrier exists. An account missing from customers is skipped.
// Lines are priced through the account's own pricing, so the amounts match what that account sees.
void SeedHistoryDemo(Db &db)
{
    // The catalogue the orders are made of: items on sale, by number.
    std::vector<StockItem> stock;
    {
        // Only active items, ordered by number, so the same draw picks the same item whenever the
        // catalogue is the same.
        QSqlQuery q = db.exec(QStringLiteral("SELECT stokno, barkod, adi, durum, kdv, marka, ana_grup, liste_fiyat, "
                                             "kamp_fiyat, kampanya FROM stock WHERE aktif = 1 ORDER BY stokno"));
        // Each column index is looked up once by name, so the reads in the loop go by index.
        const auto [colStokno, colBarkod, colAdi, colDurum, colKdv, colMarka, colAnaGrup, colListeFiyat,
                    colKampFiyat, colKampanya] =
            ColumnIndexes(q, "stokno", "barkod", "adi", "durum", "kdv", "marka", "ana_grup", "liste_fiyat",
                          "kamp_fiyat", "kampanya");
        while (q.next()) {
            StockItem s;
            s.stokno = q.value(colStokno).toInt();
            s.code = q.value(colBarkod).toString();
            s.name = q.value(colAdi).toString();
            s.status = q.value(colDurum).toInt();
            s.vat = q.value(colKdv).toDouble();
            s.price.manufacturer = q.value(colMarka).toString();
            s.price.mainGroup = q.value(colAnaGrup).toString();
            s.price.listPrice = q.value(colListeFiyat).toDouble();
            s.price.campaignPrice = q.value(colKampFiyat).toDouble();
            s.price.campaign = q.value(colKampanya).toInt() == 1;
            // The item's KDV rate is also copied into the pricing input, so PriceItem and the line
            // amounts use the same rate.
            s.price.vatRate = s.vat;
            stock.push_back(s);
        }
    }
    // Besides leaving nothing to order from, this bound keeps the draw loop below finite: an order
    // has at most five distinct items.
    if (stock.size() < 10) return;  // no catalogue to order from

    // Users by name, and the first delivery type, carrier types and carriers.
    QHash<QString, DemoUserRow> users;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, adi, musteri_tipi, satici_no FROM users"));
        const auto [qSirano, qAdi, qMusteriTipi, qSaticiNo] =
            ColumnIndexes(q, "sirano", "adi", "musteri_tipi", "satici_no");
        // Keyed by user name; a repeated name keeps the last row read.
        while (q.next())
            users.insert(q.value(qAdi).toString(),
                         {q.value(qSirano).toLongLong(), q.value(qAdi).toString(), QString(),
                          q.value(qMusteriTipi).toInt(), q.value(qSaticiNo)});
        // Only users listed in kDemoUsers get a machine; the others keep an empty one, which is
        // written into bilgisayar_id.
        for (const DemoUser &u : kDemoUsers)
            if (users.contains(QString::fromUtf8(u.name)))
                users[QString::fromUtf8(u.name)].machine = QString::fromUtf8(u.demoMachine);
    }
    struct Delivery {
        int no;
        QString name;
    };
    std::vector<Delivery> deliveries;
    {
        // Ordered by sira, then sirano, so a drawn index means the same row on every set-up.
        QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, adi FROM delivery_types ORDER BY sira, sirano"));
        const auto [qSirano, qAdi] = ColumnIndexes(q, "sirano", "adi");
        while (q.next()) deliveries.push_back({q.value(qSirano).toInt(), q.value(qAdi).toString()});
    }
    struct Carrier {
        qint64 no;
        QString name;
        int type;
        QString typeName;
    };
    std::vector<Carrier> carriers;
    {
        // Only active carriers, each with its type name, since orders store both the numbers and
        // the names.
        QSqlQuery q = db.exec(QStringLiteral("SELECT c.sirano, c.adi, c.kargo_turu, t.adi AS tur_adi FROM carriers c "
                                             "JOIN carrier_types t ON t.sirano = c.kargo_turu "
                                             "WHERE c.aktif = 1 ORDER BY t.sira, c.sira, c.sirano"));
        const auto [qSirano, qAdi, qKargoTuru, qTurAdi] =
            ColumnIndexes(q, "sirano", "adi", "kargo_turu", "tur_adi");
        while (q.next())
            carriers.push_back({q.value(qSirano).toLongLong(), q.value(qAdi).toString(),
                                q.value(qKargoTuru).toInt(), q.value(qTurAdi).toString()});
    }
    // The draws below index these vectors, so both must hold at least one row.
    if (deliveries.empty() || carriers.empty()) return;

    // Accounts with the users who order for them: the dealer user first
    // (1203 has none: its orders come through the sales staff).
    const struct {
        int carino;
        const char *placers[3];
        quint32 seed;
    } accounts[] = {
        {1201, {"BAYI", "SATIS", "TEMSILCI"}, 1201},
        {1202, {"BAYI4", "TEMSILCI", "SATIS"}, 1202},
        {1203, {"SATIS", "TEMSILCI", "SATIS"}, 1203},
    };

    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &acc : accounts) {
        // An invalid result is taken to mean the account is absent. Otherwise this salesperson is
        // the fallback for the account's orders.
        const QVariant accountSalesperson =
            db.scalar(QStringLiteral("SELECT satici_no FROM customers WHERE carino = ?"), {acc.carino});
        if (!accountSalesperson.isValid()) continue;  // account not there
        // Loaded once per account and reused for every line priced below.
        const AccountPricing pricing = LoadAccountPricing(db, acc.carino);
        // Maps an item number to the account's special price and its four discount rates; a
        // repeated item keeps the last row.
        QHash<int, std::pair<double, Rates>> special;  // the account's own prices
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT stokno, fiyat, ind1, ind2, ind3, ind4 FROM customer_prices "
                                                 "WHERE carino = ?"),
                                  {acc.carino});
            const auto [qStokno, qFiyat, qInd1, qInd2, qInd3, qInd4] =
                ColumnIndexes(q, "stokno", "fiyat", "ind1", "ind2", "ind3", "ind4");
            while (q.next())
                special.insert(
                    q.value(qStokno).toInt(),
                    {q.value(qFiyat).toDouble(), Rates{q.value(qInd1).toDouble(), q.value(qInd2).toDouble(),
                                                         q.value(qInd3).toDouble(), q.value(qInd4).toDouble()}});
        }
        // A fresh generator per account, so accounts do not shift each other's draws. Changing the
        // order or number of below calls in this loop changes every later order of that account.
        Numbers n(acc.seed);
        for (const Plan &plan : kPlans) {
            const QString placerName = QString::fromUtf8(acc.placers[plan.placer]);
            // Plans whose placer user is missing are skipped.
            if (!users.contains(placerName)) continue;
            const DemoUserRow &placer = users[placerName];
            // Types 1 and 2 count as sales staff. A staff placer with a salesperson number of
            // their own puts it on the order; every other case uses the account's salesperson.
            const bool staff = placer.type == 1 || placer.type == 2;
            const QVariant salesperson =
                staff && !placer.salesperson.isNull() ? placer.salesperson : accountSalesperson;
            // A working-hours moment of that day; today's order an hour ago.
            QDateTime placed = plan.daysAgo == 0
                                   ? now.addSecs(-3600)
                                   : QDateTime(now.date().addDays(-plan.daysAgo), QTime(9 + n.below(8), n.below(60)));
            // The hour drawn above lies in 9 to 16 and the minute in 0 to 59; the delivery type
            // and carrier are drawn from the rows read earlier.
            const Delivery &delivery = deliveries[std::size_t(n.below(int(deliveries.size())))];
            const Carrier &carrier = carriers[std::size_t(n.below(int(carriers.size())))];

            // The lines: two to five different items.
            struct Line {
                // Points into stock, which does not change after loading, so the pointer stays
                // valid.
                const StockItem *item;
                double quantity, delivered, price;
                Rates rates;
                // The k value returned by PriceItem, written unchanged to order_lines.
                int k;
                LineAmounts amounts;
            };
            std::vector<Line> lines;
            // 2 + below(4) gives two to five lines.
            const int count = 2 + n.below(4);
            while (int(lines.size()) < count) {
                const StockItem &item = stock[std::size_t(n.below(int(stock.size())))];
                bool twice = false;
                for (const Line &l : lines) twice = twice || l.item->stokno == item.stokno;
                // An item already on the order is drawn again; with at least ten items in the
                // catalogue, the loop always ends.
                if (twice) continue;
                StockPriceInput in = item.price;
                // The account's special price and rates, when it has any, are handed to PriceItem.
                if (special.contains(item.stokno)) {
                    in.specialPrice = special[item.stokno].first;
                    in.specialRates = special[item.stokno].second;
                }
                const ItemPrice price = PriceItem(pricing, in);
                // The quantity is 1 to 12; the unit price and rates come from PriceItem; delivered
                // stays zero until it is set by state below.
                Line l{&item, double(1 + n.below(12)), 0, price.price, price.rates, price.k, {}};
                l.amounts = ComputeLineAmounts(l.price, l.quantity, l.rates, item.vat);
                lines.push_back(l);
            }
            // Deliveries by state: shipped orders are delivered except an
            // item that is not in stock, which stays partly outstanding;
            // orders in preparation have some lines partly delivered.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                Line &l = lines[i];
                switch (plan.state) {
                case 7:
                    // Shipped: in-stock items and single pieces are delivered in full; other lines
                    // get half, rounded down, so 7 ordered gives 3 delivered and 4 outstanding.
                    l.delivered = l.item->status == 1 || l.quantity < 2 ? l.quantity : std::floor(l.quantity / 2);
                    // In shipped orders younger than 130 days, the first line ends up one short if
                    // it has two or more: 7 ordered, 6 delivered, 1 outstanding. The 121, 96 and
                    // 71 day plans get this; the 148 day plan does not.
                    if (i == 0 && plan.daysAgo < 130 && l.quantity >= 2) l.delivered = l.quantity - 1;
                    break;
                case 5:
                    // In preparation: lines at even positions get half, rounded down (5 gives 2),
                    // and the others get nothing yet.
                    l.delivered = i % 2 == 0 ? std::floor(l.quantity / 2) : 0;
                    break;
                default:
                    // States 6, 4, 3 and 2 have nothing delivered.
                    l.delivered = 0;
                    break;
                }
            }

            // Each running sum is rounded to cents after every addition.
            double total = 0, discount = 0, tax = 0;
            for (const Line &l : lines) {
                total = RoundTo2Decimals(total + l.amounts.amount);
                discount = RoundTo2Decimals(discount + l.amounts.discountAmount);
                tax = RoundTo2Decimals(tax + l.amounts.taxAmount);
            }
            // For example, total 250.00, discount 25.00 and tax 45.00 give net 225.00 and a grand
            // total of 270.00.
            const double net = RoundTo2Decimals(total - discount);
            QSqlQuery ins = db.exec(
                QStringLiteral("INSERT INTO orders (carino, tarih, durum, veren_id, veren, satici_no, teslim_id, "
                               "teslim, kargo_turu_id, kargo_turu, kargo_id, kargo_adi, aciklama, alan_notu, "
                               "satici_notu, tutar, indirim_tutar, net_tutar, vergi, genel_tutar, bilgisayar_id) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING idno"),
                {acc.carino, UtcText(placed), plan.state, placer.sirano, placer.name, salesperson, delivery.no,
                 delivery.name, carrier.type, carrier.typeName, carrier.no, carrier.name,
                 QString::fromUtf8(plan.customerNote), QString::fromUtf8(plan.takerNote),
                 QString::fromUtf8(plan.salespersonNote), total, discount, net, tax, RoundTo2Decimals(net + tax),
                 placer.machine});
            // RETURNING yields the new order's number as a one-row result.
            const int colIdno = ColumnIndex(ins.record(), "idno");
            if (!ins.next()) throw DbError("demo: no number for the new order");
            const qint64 idno = ins.value(colIdno).toLongLong();
            // The insert's result is released before the line inserts run.
            ins.finish();
            // Line times count back from the order time in 3-minute steps. With three lines they
            // are 9, 6 and 3 minutes before placing, so the lines precede the order in the order
            // they were added.
            int minute = int(lines.size()) * 3;
            for (const Line &l : lines) {
                // kalan is the quantity less delivered; ilk_fiyat repeats the unit price; veren_id
                // is the order's placer.
                db.exec(QStringLiteral("INSERT INTO order_lines (idno, sepet_sirano, carino, stokno, barkod, stokadi, "
                                       "miktar, teslim_edilen, kalan, birimfiyat, ilk_fiyat, ind1, ind2, ind3, ind4, "
                                       "kdv, k, tutar, indirim_tutar, net_birimfiyat, net_tutar, vergi_tutari, "
                                       "veren_id, verilis_tarihi) "  // sepet_sirano 0: made without a basket
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {idno, 0, acc.carino, l.item->stokno, l.item->code, l.item->name, l.quantity,
                         l.delivered, l.quantity - l.delivered, l.price, l.price, l.rates[0], l.rates[1], l.rates[2],
                         l.rates[3], l.item->vat, l.k, l.amounts.amount, l.amounts.discountAmount,
                         l.amounts.netUnitPrice, l.amounts.netAmount, l.amounts.taxAmount, placer.sirano,
                         UtcText(placed.addSecs(-60 * minute))});
                minute -= 3;
            }
        }
    }
}

}  // namespace tarsel::server
