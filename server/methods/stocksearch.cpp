/*
 * Keeps and queries the stock search index. An item's code, names and OEM numbers are normalized
 * into sorted, unique tokens, stored twice: as a space-bounded text in stock.arama and as one
 * stock_tokens row per token. A search request becomes SQL that picks item numbers by intersecting
 * token prefix ranges, checks the remaining words against arama with LIKE, and applies the
 * filters, taking at most limit + 1 numbers. Those rows are then read with the account's own
 * prices. StockRowsToTable prices the rows, cuts them to the limit and sorts them into the answer
 * table. RunStockQuery runs both steps and counts every match only when the answer was cut.
 */
#include "server/methods/stocksearch.h"

#include "server/methods/pricing.h"
#include "server/db/columns.h"
#include "server/db/cursor.h"
#include "server/db/pool.h"
#include "server/methods/support.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace tarsel::server {

// A filter field that is empty after normalization, or reads HEPSI, places no restriction on the
// search.
bool IsNoRestriction(const QString &entry)
{
    const QString n = NormalizeSearchText(entry);
    return n.isEmpty() || n == QLatin1String("HEPSI");
}

// Gives the smallest string above every string that begins with prefix, for the ranges token >=
// prefix AND token < bound. Trailing 'Z's are dropped, then the last character is raised by one,
// with '9' jumping to 'A'. For example, "AB" gives "AC", "A9" gives "AA", and "AZ" gives "B". An
// all-'Z' prefix gives an empty string, which callers read as no upper bound.
QString PrefixUpperBound(const QString &prefix)
{
    QString s = prefix;
    while (!s.isEmpty()) {
        const char16_t c = s.back().unicode();
        if (c == u'Z') {
            s.chop(1);
            continue;
        }
        s.back() = QChar(c == u'9' ? u'A' : char16_t(c + 1));
        return s;
    }
    return {};
}

// Codes add their parts and, when they have several, the parts joined together. For example, a
// code normalized to "AB 12" adds "AB", "12" and "AB12", so a search for either form finds it.
// Descriptions add only their words. Sorting and then std::unique removes duplicates.
QStringList StockTokens(const StockSearchFields &f)
{
    QStringList tokens;
    auto addText = [&](const QString &text) { tokens << SplitSearchWords(NormalizeSearchText(text)); };
    auto addCode = [&](const QString &code) {
        const QStringList parts = SplitSearchWords(NormalizeSearchText(code));
        tokens << parts;
        if (parts.size() > 1) tokens << parts.join(QString());
    };
    addCode(f.code);
    addText(f.description);
    addText(f.otherName);
    for (const QString &o : f.oem) addCode(o);
    addCode(f.oemNo);
    addCode(f.makerCode);
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

// Spaces at both ends bound every token, so the LIKE pattern "% word%" in BuildStockSearchQuery
// matches only at the start of a token. For example, {"AB", "CD"} becomes " AB CD ". No tokens
// give a single space.
QString StockSearchText(const QStringList &tokens)
{
    if (tokens.isEmpty()) return QStringLiteral(" ");
    return QLatin1Char(' ') + tokens.join(QLatin1Char(' ')) + QLatin1Char(' ');
}

// ---------------------------------------------------------------------------

struct StockSearchWriter::Impl {
    // The four statements are prepared once per writer and reused for every item. A failed prepare
    // throws DbError.
    explicit Impl(Db &db)
        : db(db), update(db.database()), remove(db.database()), insert(db.database()), read(db.database())
    {
        prepare(update, QStringLiteral("UPDATE stock SET arama = ? WHERE stokno = ?"));
        prepare(remove, QStringLiteral("DELETE FROM stock_tokens WHERE stokno = ?"));
        prepare(insert, QStringLiteral("INSERT INTO stock_tokens (token, stokno) VALUES (?, ?)"));
        prepare(read, QStringLiteral("SELECT barkod, adi, diger_adi, oem1, oem2, oem3, oem4, oemno, uretici_kodu "
                                     "FROM stock WHERE stokno = ?"));
        // Only one row per item is read, so a forward-only result is enough.
        read.setForwardOnly(true);
    }
    void prepare(QSqlQuery &q, const QString &sql)
    {
        if (!q.prepare(sql)) fail(q, sql);
    }
    [[noreturn]] void fail(const QSqlQuery &q, const QString &sql)
    {
        throw DbError(q.lastError().text().toStdString(), false, sql.toStdString());
    }
    // Values are bound by position. A failed exec throws DbError carrying the statement text.
    void run(QSqlQuery &q, const QVariantList &binds)
    {
        for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds[i]);
        if (!q.exec()) fail(q, q.lastQuery());
    }

    Db &db;
    QSqlQuery update, remove, insert, read;
};

// The Impl is created here and deleted in the destructor below.
StockSearchWriter::StockSearchWriter(Db &db) : d_(new Impl(db)) {}
StockSearchWriter::~StockSearchWriter() { delete d_; }

// The search text is rewritten first. Then every old token row of the item is deleted before the
// new ones are inserted, so stock_tokens ends up holding exactly the current tokens.
void StockSearchWriter::store(int stokno, const StockSearchFields &fields)
{
    const QStringList tokens = StockTokens(fields);
    d_->run(d_->update, {StockSearchText(tokens), stokno});
    d_->run(d_->remove, {stokno});
    for (const QString &t : tokens) d_->run(d_->insert, {t, stokno});
}

// Rebuilds an item's index from its stored fields. It returns false, writing nothing, when no
// stock row has this number.
bool StockSearchWriter::refresh(int stokno)
{
    d_->run(d_->read, {stokno});
    if (!d_->read.next()) return false;
    const QSqlQuery &q = d_->read;
    const auto [barkod, adi, digerAdi, oem1, oem2, oem3, oem4, oemno, ureticiKodu] =
        ColumnIndexes(q, "barkod", "adi", "diger_adi", "oem1", "oem2", "oem3", "oem4", "oemno", "uretici_kodu");
    StockSearchFields f;
    f.code = q.value(barkod).toString();
    f.description = q.value(adi).toString();
    f.otherName = q.value(digerAdi).toString();
    f.oem[0] = q.value(oem1).toString();
    f.oem[1] = q.value(oem2).toString();
    f.oem[2] = q.value(oem3).toString();
    f.oem[3] = q.value(oem4).toString();
    f.oemNo = q.value(oemno).toString();
    f.makerCode = q.value(ureticiKodu).toString();
    // The read is finished before store runs, so the reused statement holds no open result.
    d_->read.finish();
    store(stokno, f);
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// The columns of StockSelectSql() that StockRowsToTable reads, by name.
enum StockField {
    // The order must match kStockColumns; kStockFieldCount sizes the arrays that are indexed by
    // these values.
    sStokno, sBarkod, sBarkodNo, sAdi, sDigerAdi, sMarka, sUreticiKodu, sFinishKod, sModel, sBirim, sOem1, sOem2,
    sOem3, sOem4, sOemno, sAnaGrup, sAltGrup, sOzelKod, sDpKod, sPKod, sKdv, sListeFiyat, sKampFiyat, sKampanya,
    sYeni, sDurum, sKalan, sAlinanSiparis, sVerilenSiparis, sResim, sOzelFiyat, sOzelInd1, sOzelInd2, sOzelInd3,
    sOzelInd4, kStockFieldCount
};
// Each name must match a column or alias in kStockSelectColumns. StockRowsToTable looks every one
// up and throws when one is missing.
constexpr std::array<const char *, kStockFieldCount> kStockColumns = {
    "stokno", "barkod", "barkod_no", "adi", "diger_adi", "marka", "uretici_kodu", "finish_kod", "model", "birim",
    "oem1", "oem2", "oem3", "oem4", "oemno", "ana_grup", "alt_grup", "ozel_kod", "dp_kod", "p_kod", "kdv",
    "liste_fiyat", "kamp_fiyat", "kampanya", "yeni", "durum", "kalan", "alinan_siparis", "verilen_siparis",
    "resim", "ozel_fiyat", "ozel_ind1", "ozel_ind2", "ozel_ind3", "ozel_ind4"
};

}  // namespace

namespace {

// resim is 1 when the item has any picture row. The ozel_* columns are null when the account has
// no own price for the item, because of the LEFT JOIN below.
const char kStockSelectColumns[] =
    "SELECT s.stokno, s.barkod, s.barkod_no, s.adi, s.diger_adi, s.marka, s.uretici_kodu, s.finish_kod, "
    "s.model, s.birim, s.oem1, s.oem2, s.oem3, s.oem4, s.oemno, s.ana_grup, s.alt_grup, s.ozel_kod, "
    "s.dp_kod, s.p_kod, s.kdv, s.liste_fiyat, s.kamp_fiyat, s.kampanya, s.yeni, s.durum, s.kalan, "
    "s.alinan_siparis, s.verilen_siparis, "
    "CASE WHEN EXISTS (SELECT 1 FROM stock_pictures p WHERE p.stokno = s.stokno) THEN 1 ELSE 0 END AS resim, "
    "cp.fiyat AS ozel_fiyat, cp.ind1 AS ozel_ind1, cp.ind2 AS ozel_ind2, cp.ind3 AS ozel_ind3, "
    "cp.ind4 AS ozel_ind4 ";
// Its placeholder takes the account number and always comes last in the SQL, so carino is bound
// after all the other values.
const char kAccountPriceJoin[] = "LEFT JOIN customer_prices cp ON cp.carino = ? AND cp.stokno = s.stokno";

}  // namespace

QString StockSelectSql()
{
    return QLatin1String(kStockSelectColumns) + QStringLiteral("FROM stock s ") + QLatin1String(kAccountPriceJoin);
}

// Counts the token rows that begin with word, stopping at kCommonWordCount through the LIMIT, so a
// very common prefix costs no more than that. Rows are counted, not distinct items. The lambda
// holds db by reference, so the Db must outlive the counter.
WordCounter TokenCounter(Db &db)
{
    return [&db](const QString &word) {
        const QString bound = PrefixUpperBound(word);
        // With no upper bound (for example, the word "ZZ"), the range runs to the end of the token
        // order.
        const QString range = bound.isEmpty() ? QStringLiteral("token >= ?") : QStringLiteral("token >= ? AND token < ?");
        QVariantList binds{word};
        if (!bound.isEmpty()) binds << bound;
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM stock_tokens WHERE %1 LIMIT %2) x")
                             .arg(range)
                             .arg(kCommonWordCount),
                         binds)
            .toInt();
    };
}

// Turns a request into the pick-and-read SQL of a StockQuery, or into a query marked
// matchesNothing. It throws MethodError when the text is too long or has too many words.
StockQuery BuildStockSearchQuery(const StockSearchRequest &r, int carino, const WordCounter &count, int limit)
{
    StockQuery out;
    // The length is checked before the text is split, so oversized input is never split.
    if (r.text.size() > kMaxSearchTextLength)
        throw MethodError("Arama metni en fazla " + std::to_string(kMaxSearchTextLength) + " karakter olabilir");
    QStringList words = SearchWords(r.text);
    if (words.size() > kMaxSearchWords)
        throw MethodError("Arama metni en fazla " + std::to_string(kMaxSearchWords) + " kelime olabilir");
    // The text has characters, but none survive as words, so nothing is searched.
    if (words.isEmpty() && !NormalizeSearchText(r.text).isEmpty()) {
        // Only separators (quotes, punctuation): nothing can match.
        out.matchesNothing = true;
        return out;
    }
    // A word that begins another word adds nothing: the longer one implies it.
    QStringList needed;
    // For example, with "FIL" and "FILTRE", only "FILTRE" is kept, because every token starting
    // with "FILTRE" also starts with "FIL".
    for (const QString &w : words) {
        const bool implied = std::any_of(words.begin(), words.end(),
                                         [&](const QString &o) { return o != w && o.startsWith(w); });
        if (!implied) needed << w;
    }
    // How common each word is (up to kCommonWordCount); without a counter
    // every word counts as common.
    struct Word {
        QString text;
        int count;
    };
    std::vector<Word> ranked;
    for (const QString &w : needed) {
        // Without a counter every word ranks as common, so the ranged and checked words are chosen
        // by length alone.
        const int n = count ? std::min(count(w), kCommonWordCount) : kCommonWordCount;
        if (n == 0) {
            // No item has a word beginning with it.
            out.matchesNothing = true;
            return out;
        }
        ranked.push_back({w, n});
    }
    // Rarest first; among equally common words the longer first.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Word &a, const Word &b) {
        return a.count != b.count ? a.count < b.count : a.text.size() > b.text.size();
    });

    // The items are picked by number (the first `limit` matches in item
    // number order, which the key ranges give without sorting every match),
    // then the picked rows are read and sorted by code.
    QString pick = QStringLiteral("SELECT s0.stokno FROM stock s0 WHERE s0.aktif = 1");
    QVariantList pickBinds;
    if (!ranked.empty()) {
        // The rarest word picks the candidates. When it is rare, other rare
        // words narrow them as key ranges too (intersecting short lists
        // costs little) and common words are checked on the few candidates'
        // search text. When even the rarest word is common, the next words of
        // two characters or more intersect with it: checking a common word
        // on thousands of candidates costs more than intersecting the
        // lists. Up to kMaxRangedWords ranges; the remaining words are
        // checked on the candidates' search text.
        const bool rareFirst = ranked.front().count < kCommonWordCount;
        QStringList ranged{ranked.front().text}, checked;
        for (std::size_t i = 1; i < ranked.size(); ++i) {
            const Word &w = ranked[i];
            const bool narrows = rareFirst ? w.count < kCommonWordCount : w.text.size() >= 2;
            if (narrows && ranged.size() < kMaxRangedWords) ranged << w.text;
            else checked << w.text;
        }
        QStringList parts;
        for (const QString &w : ranged) {
            const QString bound = PrefixUpperBound(w);
            // Each ranged word becomes the set of item numbers having a token with that prefix.
            // INTERSECT keeps the numbers present in every set.
            parts << (bound.isEmpty() ? QStringLiteral("SELECT t.stokno FROM stock_tokens t WHERE t.token >= ?")
                                      : QStringLiteral("SELECT t.stokno FROM stock_tokens t WHERE t.token >= ? AND t.token < ?"));
            pickBinds << w;
            if (!bound.isEmpty()) pickBinds << bound;
        }
        pick += QStringLiteral(" AND s0.stokno IN (") + parts.join(QStringLiteral(" INTERSECT ")) + QLatin1Char(')');
        for (const QString &w : checked) {
            pick += QStringLiteral(" AND s0.arama LIKE ?");
            // Thanks to the spaces in arama, the pattern "% w%" matches items that have a token
            // beginning with w.
            pickBinds << QStringLiteral("% ") + w + QLatin1Char('%');
        }
    }
    if (!IsNoRestriction(r.manufacturer)) {
        pick += QStringLiteral(" AND s0.marka = ?");
        // The filter value is trimmed and compared exactly with the stored column.
        pickBinds << r.manufacturer.trimmed();
    }
    if (!IsNoRestriction(r.mainGroup)) {
        pick += QStringLiteral(" AND s0.ana_grup = ?");
        pickBinds << r.mainGroup.trimmed();
    }
    if (!IsNoRestriction(r.subGroup)) {
        pick += QStringLiteral(" AND s0.alt_grup = ?");
        pickBinds << r.subGroup.trimmed();
    }
    if (r.campaign) pick += QStringLiteral(" AND s0.kampanya = 1");
    if (r.isNew) pick += QStringLiteral(" AND s0.yeni = 1");
    if (r.inStock) pick += QStringLiteral(" AND s0.durum = 1");
    if (r.withPicture)
        pick += QStringLiteral(" AND EXISTS (SELECT 1 FROM stock_pictures p0 WHERE p0.stokno = s0.stokno)");
    // The matches are counted only when the answer is cut.
    out.limit = limit;
    // The count is built before ORDER BY and LIMIT are added, so it covers every match. Its binds
    // lack carino because it has no price join.
    out.countSql = QStringLiteral("SELECT COUNT(*) FROM (") + pick + QStringLiteral(") m");
    out.countBinds = pickBinds;
    // One row more than the limit lets StockRowsToTable detect that the answer was cut. The qint64
    // keeps limit + 1 from overflowing.
    pick += QStringLiteral(" ORDER BY s0.stokno LIMIT %1").arg(qint64(limit) + 1);

    // The rows are read from the picked numbers: each picked item is found by
    // its key (with "s.stokno IN (pick)" a database may instead scan the
    // whole catalogue and keep the picked ones).
    out.sql = QLatin1String(kStockSelectColumns) + QStringLiteral("FROM (") + pick +
              QStringLiteral(") picked JOIN stock s ON s.stokno = picked.stokno ") + QLatin1String(kAccountPriceJoin);
    // The picked rows arrive in item number order, so sorting by code is left to StockRowsToTable.
    out.sortByCode = true;
    // The pick's values come first and carino last, matching the order of placeholders in out.sql.
    out.binds << pickBinds << carino;
    return out;
}

// Reads the cursor into staged typed columns, cuts to maxRows (a negative value means no cut),
// optionally sorts by code, then prices each kept row into the answer table. cut, when given,
// reports whether rows were dropped.
DataTable StockRowsToTable(RowCursor &q, const AccountPricing &account, bool sortByCode, int maxRows, bool *cut)
{
    DataTable t;
    t.addColumns({
        {"OEM1", FieldType::String, 30},           {"OEM2", FieldType::String, 30},
        {"OEM3", FieldType::String, 30},           {"BARKOD", FieldType::String, 30},
        {"ADI", FieldType::String, 100},           {"MARKA", FieldType::String, 40},
        {"URETICIKODU", FieldType::String, 30},    {"BIRIM", FieldType::String, 10},
        {"OEM4", FieldType::String, 30},           {"STOK_STOKNO", FieldType::Int32, 0},
        {"FINISHKOD", FieldType::String, 30},      {"RESIM", FieldType::Int32, 0},
        {"BARKOD_BARKODNO", FieldType::String, 20}, {"DIGERADI", FieldType::String, 100},
        {"DPKOD", FieldType::String, 20},          {"OEMNO", FieldType::String, 30},
        {"MODEL", FieldType::String, 60},          {"ANAGRUP", FieldType::String, 40},
        {"ALTGRUP", FieldType::String, 40},        {"OZELKOD", FieldType::String, 20},
        {"KALAN", FieldType::Float64, 0},          {"PKOD", FieldType::String, 20},
        {"KDV", FieldType::Float64, 0},            {"ALINANSIPARIS", FieldType::Float64, 0},
        {"VERILENSIPARIS", FieldType::Float64, 0}, {"LISTEFIYAT1", FieldType::Float64, 0},
        {"KAMPFIYAT", FieldType::Float64, 0},      {"ESKIFIYAT", FieldType::Float64, 0},
        {"FIYAT", FieldType::Float64, 0},          {"Y", FieldType::Int32, 0},
        {"K", FieldType::Int32, 0},                {"IND1", FieldType::Float64, 0},
        {"IND2", FieldType::Float64, 0},           {"IND3", FieldType::Float64, 0},
        {"IND4", FieldType::Float64, 0},           {"INDIRIM", FieldType::Float64, 0},
        {"INDIRIMYAZI", FieldType::String, 30},    {"NETFIYAT", FieldType::Float64, 0},
        {"KDVDAHIL", FieldType::Float64, 0},       {"DURUM", FieldType::Int32, 0},
    });
    // Indexes the answer columns by the enum below, whose order must follow the addColumns list.
    auto col = [&](int i) -> DataColumn & { return t.columns[std::size_t(i)]; };
    enum {
        cOEM1, cOEM2, cOEM3, cBARKOD, cADI, cMARKA, cURETICIKODU, cBIRIM, cOEM4, cSTOKNO, cFINISHKOD, cRESIM,
        cBARKODNO, cDIGERADI, cDPKOD, cOEMNO, cMODEL, cANAGRUP, cALTGRUP, cOZELKOD, cKALAN, cPKOD, cKDV,
        cALINAN, cVERILEN, cLISTE, cKAMP, cESKI, cFIYAT, cY, cK, cIND1, cIND2, cIND3, cIND4, cINDIRIM,
        cINDIRIMYAZI, cNET, cKDVDAHIL, cDURUM
    };
    // The rows are read first, straight into typed columns in the order the
    // database gives them: the search sorts them by code here rather than in
    // SQL (cheaper than a sorter carrying every column).
    enum Kind { Text, Integer, Real };
    // Flags, counts and the picture mark are read as integers, prices and rates as doubles, and
    // everything else as text.
    static constexpr std::array<Kind, kStockFieldCount> kKinds = [] {
        std::array<Kind, kStockFieldCount> k{};
        k.fill(Text);
        for (StockField f : {sStokno, sKampanya, sYeni, sDurum, sResim}) k[f] = Integer;
        for (StockField f : {sKdv, sListeFiyat, sKampFiyat, sKalan, sAlinanSiparis, sVerilenSiparis, sOzelFiyat,
                             sOzelInd1, sOzelInd2, sOzelInd3, sOzelInd4})
            k[f] = Real;
        return k;
    }();
    // Column positions are resolved once by name before any row is read.
    std::array<int, kStockFieldCount> at{};
    for (std::size_t i = 0; i < kStockFieldCount; ++i) {
        at[i] = q.columnIndex(kStockColumns[i]);
        if (at[i] < 0) throw DbError(std::string("stok sorgusunda sütun yok: ") + kStockColumns[i]);
    }
    std::array<DataColumn, kStockFieldCount> in;
    for (std::size_t i = 0; i < kStockFieldCount; ++i)
        in[i] = DataColumn(QString(), kKinds[i] == Text ? FieldType::String : kKinds[i] == Integer ? FieldType::Int64
                                                                                                   : FieldType::Float64);
    while (q.next()) {
        for (std::size_t i = 0; i < kStockFieldCount; ++i) {
            const int c = at[i];
            switch (kKinds[i]) {
            case Text: in[i].appendBytes(q.text(c)); break;  // a null text is empty
            case Integer: in[i].appendInt64(q.integer(c)); break;
            case Real:
                if (i == sOzelFiyat && q.isNull(c)) in[i].appendNull();  // no price of the account's own
                else in[i].appendDouble(q.real(c));
                break;
            }
        }
    }
    // Every staging column receives one value per row, so the stokno column's size is the row
    // count.
    const std::size_t count = in[sStokno].rowCount();
    auto stokno = [&](std::size_t row) { return in[sStokno].int64At(row); };
    auto textOf = [&](StockField f, std::size_t row) { return in[f].bytesAt(row); };

    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    if (cut) *cut = false;
    // For example, with maxRows 50 and 51 rows read, cut becomes true and 50 rows are kept.
    if (maxRows >= 0 && count > std::size_t(maxRows)) {
        if (cut) *cut = true;
        if (sortByCode)  // unordered rows: keep the lowest item numbers, as the query picked them
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return stokno(a) < stokno(b); });
        order.resize(std::size_t(maxRows));
    }
    // Runs after the cut, so only the kept rows are ordered by code.
    if (sortByCode) {
        // By code, then item number. UTF-8 bytes compare in character order.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = textOf(sBarkod, a).compare(textOf(sBarkod, b));
            return c != 0 ? c < 0 : stokno(a) < stokno(b);
        });
    }
    for (DataColumn &c : t.columns) c.reserve(order.size());
    // An account has few distinct rate sets and a list few manufacturer and
    // category pairs: both are looked up once.
    std::map<Rates, std::pair<double, QByteArray>> rateTexts;
    std::map<std::string, Rates, std::less<>> accountRates;
    std::string pairKey;
    for (std::size_t row : order) {
        auto text = [&](int to, StockField from) { col(to).appendBytes(textOf(from, row)); };
        auto real = [&](StockField f) { return in[f].doubleAt(row); };
        StockPriceInput item;
        item.vatRate = real(sKdv);
        item.listPrice = real(sListeFiyat);
        item.campaignPrice = real(sKampFiyat);
        item.campaign = in[sKampanya].int64At(row) != 0;
        // Only an item with its own account price carries the special price and its four rates.
        if (!in[sOzelFiyat].isNull(row)) {
            item.specialPrice = real(sOzelFiyat);
            for (int i = 0; i < 4; ++i) item.specialRates[std::size_t(i)] = real(StockField(sOzelInd1 + i));
        }
        Rates rates{};
        // The account's rates for the item's maker and main group are looked up only when
        // ListPriced accepts the item; otherwise the rates stay value-initialized.
        if (ListPriced(item)) {
            // The 0x1f separator keeps a pair such as "AB" + "C" from colliding with "A" + "BC".
            pairKey.assign(textOf(sMarka, row));
            pairKey += '\x1f';
            pairKey.append(textOf(sAnaGrup, row));
            auto found = accountRates.find(pairKey);
            if (found == accountRates.end()) {
                const std::string_view maker = textOf(sMarka, row), group = textOf(sAnaGrup, row);
                found = accountRates
                            .emplace(pairKey, account.ratesFor(QString::fromUtf8(maker.data(), qsizetype(maker.size())),
                                                               QString::fromUtf8(group.data(), qsizetype(group.size()))))
                            .first;
            }
            rates = found->second;
        }
        const ItemPrice price = PriceItem(rates, item);

        text(cOEM1, sOem1);
        text(cOEM2, sOem2);
        text(cOEM3, sOem3);
        text(cBARKOD, sBarkod);
        text(cADI, sAdi);
        text(cMARKA, sMarka);
        text(cURETICIKODU, sUreticiKodu);
        text(cBIRIM, sBirim);
        text(cOEM4, sOem4);
        // The number was staged as 64-bit and is narrowed back to Int32 for the column.
        col(cSTOKNO).appendInt32(std::int32_t(stokno(row)));
        text(cFINISHKOD, sFinishKod);
        col(cRESIM).appendInt32(std::int32_t(in[sResim].int64At(row)));
        text(cBARKODNO, sBarkodNo);
        text(cDIGERADI, sDigerAdi);
        text(cDPKOD, sDpKod);
        text(cOEMNO, sOemno);
        text(cMODEL, sModel);
        text(cANAGRUP, sAnaGrup);
        text(cALTGRUP, sAltGrup);
        text(cOZELKOD, sOzelKod);
        col(cKALAN).appendDouble(real(sKalan));
        text(cPKOD, sPKod);
        col(cKDV).appendDouble(item.vatRate);
        col(cALINAN).appendDouble(real(sAlinanSiparis));
        col(cVERILEN).appendDouble(real(sVerilenSiparis));
        col(cLISTE).appendDouble(item.listPrice);
        // The campaign price is shown only when the campaign flag is set, otherwise 0.
        col(cKAMP).appendDouble(item.campaign ? item.campaignPrice : 0.0);
        // ESKIFIYAT repeats the list price.
        col(cESKI).appendDouble(item.listPrice);
        col(cFIYAT).appendDouble(price.price);
        col(cY).appendInt32(in[sYeni].int64At(row) != 0 ? 1 : 0);
        col(cK).appendInt32(price.k);
        for (int i = 0; i < 4; ++i) col(cIND1 + i).appendDouble(price.rates[std::size_t(i)]);
        // The discount and its text are built once per distinct set of rates, then reused for
        // every row with the same rates.
        auto shown = rateTexts.find(price.rates);
        if (shown == rateTexts.end())
            shown = rateTexts
                        .emplace(price.rates, std::make_pair(EffectiveDiscount(price.rates), RatesText(price.rates).toUtf8()))
                        .first;
        const QByteArray &ratesText = shown->second.second;
        col(cINDIRIM).appendDouble(shown->second.first);
        col(cINDIRIMYAZI).appendBytes(std::string_view(ratesText.constData(), std::size_t(ratesText.size())));
        col(cNET).appendDouble(price.netPrice);
        col(cKDVDAHIL).appendDouble(price.vatIncluded);
        col(cDURUM).appendInt32(std::int32_t(in[sDurum].int64At(row)));
    }
    return t;
}

// Reads the rows and, when the answer was cut, sets matchedRows to the full count of matches.
DataTable RunStockQuery(Db &db, const StockQuery &query, const AccountPricing &account)
{
    bool cut = false;
    DataTable t;
    {
        // The cursor is scoped so it is closed before the count query runs on the same Db.
        RowCursor q(db, query.sql, query.binds);
        t = StockRowsToTable(q, account, query.sortByCode, query.limit, &cut);
    }
    if (cut) t.matchedRows = db.scalar(query.countSql, query.countBinds).toLongLong();
    return t;
}

}  // namespace tarsel::server
