#include "server/methods/catalogue.h"

#include "server/db/columns.h"
#include "server/db/pool.h"
#include "server/methods/pricing.h"
#include "server/methods/stocksearch.h"
#include "server/db/cursor.h"
#include "server/methods/support.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace tarsel::server {

namespace {

// Entries joined for a filter list: " HEPSİ" first (no restriction), then the
// values in Turkish alphabetical order.
QString FilterList(QStringList values)
{
    QCollator collator{QLocale(QLocale::Turkish, QLocale::Turkey)};
    std::sort(values.begin(), values.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    values.prepend(QStringLiteral(" HEPSİ"));
    return values.join(QLatin1Char('|'));
}

// The non-blank values of one column of a query's rows.
QStringList Column(QSqlQuery q, const char *name)
{
    const int at = ColumnIndex(q.record(), name);
    QStringList out;
    while (q.next()) {
        const QString v = q.value(at).toString();
        if (!v.trimmed().isEmpty()) out << v;
    }
    return out;
}

}  // namespace

DataTable CatalogueMethods::StokAraGetirEFS(const QString &kod, const QString &_deparman, const QString &_anagrup,
                                            const QString &_altgrup, bool _kampanya, bool _yeni, bool _var,
                                            bool _resim, const TSonucBilgisi *bilgi)
{
    StockSearchRequest r;
    r.text = kod;
    r.manufacturer = _deparman;
    r.mainGroup = _anagrup;
    r.subGroup = _altgrup;
    r.campaign = _kampanya;
    r.isNew = _yeni;
    r.inStock = _var;
    r.withPicture = _resim;
    const int carino = bilgi ? bilgi->CARINO() : 0;
    const StockQuery query = BuildStockSearchQuery(r, carino, TokenCounter(db_));
    const AccountPricing account = LoadAccountPricing(db_, carino);
    if (query.matchesNothing) {
        RowCursor none(db_, StockSelectSql() + QStringLiteral(" WHERE 1 = 0"), {carino});
        return StockRowsToTable(none, account);
    }
    return RunStockQuery(db_, query, account);
}

QString CatalogueMethods::DepartmanlariVer()
{
    return FilterList(Column(db_.exec(QStringLiteral("SELECT DISTINCT marka FROM stock WHERE aktif = 1")), "marka"));
}

QString CatalogueMethods::AnaGrupVer()
{
    return FilterList(Column(db_.exec(QStringLiteral("SELECT DISTINCT ana_grup FROM stock WHERE aktif = 1")), "ana_grup"));
}

QString CatalogueMethods::AltGrupVer(const QString &anagrup)
{
    if (IsNoRestriction(anagrup)) return FilterList({});
    return FilterList(Column(db_.exec(
        QStringLiteral("SELECT DISTINCT alt_grup FROM stock WHERE aktif = 1 AND ana_grup = ?"), {anagrup.trimmed()}),
        "alt_grup"));
}

namespace {

// One of the seller's curated lists (its condition and its order), priced for
// the account; a list over kMaxPromotedRows is cut and says how many items it has.
DataTable PromotedList(Db &db, int carino, const char *where, const char *order)
{
    const AccountPricing account = LoadAccountPricing(db, carino);
    StockQuery query;
    query.sql = StockSelectSql() + QStringLiteral(" WHERE ") + QLatin1String(where) + QStringLiteral(" ORDER BY ") +
                QLatin1String(order) + QStringLiteral(" LIMIT %1").arg(kMaxPromotedRows + 1);
    query.binds = {carino};
    query.limit = kMaxPromotedRows;
    query.countSql = QStringLiteral("SELECT COUNT(*) FROM stock s WHERE ") + QLatin1String(where);
    return RunStockQuery(db, query, account);
}

}  // namespace

DataTable CatalogueMethods::YenilerVer2(qint32 carino)
{
    return PromotedList(db_, carino, "s.aktif = 1 AND s.yeni = 1", "s.yeni_tarih DESC, s.stokno DESC");
}

// satici is the user type; every type gets the same list (the client hides
// the campaign tab from type 4).
DataTable CatalogueMethods::KampanyaliVer2(qint32 cario, qint32 satici)
{
    return PromotedList(db_, cario, "s.aktif = 1 AND s.kampanya = 1", "s.ana_grup, s.barkod, s.stokno");
}

QByteArray CatalogueMethods::ResimVer5(qint32 stokno, qint64 &boy)
{
    const QVariant v = db_.scalar(QStringLiteral("SELECT resim FROM stock_pictures WHERE stokno = ?"), {stokno});
    const QByteArray data = v.isValid() ? v.toByteArray() : QByteArray();
    boy = data.size();
    return data;
}

}  // namespace tarsel::server
