// The parts of the catalogue group that need no server: the stored search
// words, key ranges, the search query and
// the price arithmetic of basket lines.

#include "server/methods/pricing.h"
#include "server/methods/stocksearch.h"
#include "server/methods/support.h"
#include "util/money.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace tarsel::server;

namespace {

// Unit tests for the catalogue code that runs without a server. The search text is split into
// normalised words, each word becomes a key range over the sorted token table, and
// BuildStockSearchQuery turns those ranges into an SQL INTERSECT with the text passed only as
// binds. An optional word counter decides which words are ranges and which are checked with LIKE
// on the rows found. The pricing tests check that ComputeLineAmounts yields the quantity dialog's
// figures and basket columns that add up to them, and that PriceItem applies a campaign price,
// then a special price, then the best matching account rule.
TEST(CatalogueSearchText, WordsSplitAtEverythingButLettersAndDigits)
{
    const struct {
        const char *in;
        QStringList words;
    } cases[] = {
        {"fren-balatası 1K0 615", {"FREN", "BALATASI", "1K0", "615"}},
        {"O'NEIL", {"O", "NEIL"}},
        {"%_'\";-- /*", {}},
        {"Ärger éte", {"ARGER", "ETE"}},
        {"abc ABC abc", {"ABC"}},
        {"77.01-208/174", {"77", "01", "208", "174"}},
        {"' OR '1'='1", {"OR", "1"}},
    };
    // Words come back upper-cased, with diacritics folded ("Ärger" gives ARGER), dotless ı
    // becoming I, duplicates dropped, and pure punctuation giving an empty list.
    for (const auto &c : cases) EXPECT_EQ(SearchWords(QString::fromUtf8(c.in)), c.words) << c.in;
}

TEST(CatalogueSearchText, AllEntryMeansNoRestriction)
{
    for (const char *t : {"", "  ", " HEPSİ", "HEPSİ", "hepsi", " HEPSI "})
        EXPECT_TRUE(IsNoRestriction(QString::fromUtf8(t))) << t;
    // Any extra word after the entry, or any other text, makes it a real restriction.
    for (const char *t : {"HEPSİ X", "NOVA", "FREN SİSTEMİ"}) EXPECT_FALSE(IsNoRestriction(QString::fromUtf8(t))) << t;
}

TEST(CatalogueSearchText, PrefixBoundIsTheNextTextOverTheAlphabet)
{
    const struct {
        const char *prefix, *bound;
    } cases[] = {{"ABC", "ABD"}, {"AZ", "B"}, {"A9", "AA"}, {"Z", ""}, {"ZZ", ""}, {"9", "A"}, {"1Z", "2"}, {"0", "1"}};
    // The last character steps to the next one in 0-9A-Z, so "A9" becomes "AA". A 'Z' carries into
    // the character before it and is dropped ("1Z" gives "2"), and an all-'Z' prefix gives an
    // empty bound, meaning there is no upper limit.
    for (const auto &c : cases) EXPECT_EQ(PrefixUpperBound(QString::fromLatin1(c.prefix)), QString::fromLatin1(c.bound));

    // Over random texts of the alphabet: inside [prefix, bound) exactly when
    // the text begins with the prefix.
    const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The fixed seed makes any failure repeat with the same texts.
    std::mt19937 rng(7);
    auto randomText = [&](int maxLen) {
        QString s;
        const int len = 1 + int(rng() % unsigned(maxLen));
        for (int i = 0; i < len; ++i) s += alphabet.at(int(rng() % 36));
        return s;
    };
    for (int i = 0; i < 3000; ++i) {
        // Every seventh prefix is "ZZ" so the empty-bound case is covered. Every third text is
        // built to start with the prefix, so matches are not left to chance.
        const QString prefix = i % 7 == 0 ? QStringLiteral("ZZ") : randomText(3);
        const QString bound = PrefixUpperBound(prefix);
        QString text = randomText(6);
        if (i % 3 == 0) text = prefix + text;
        // An empty bound stands for no upper limit. QString compares by code unit, where digits
        // sort before letters, just as in the alphabet above.
        const bool inRange = text >= prefix && (bound.isEmpty() || text < bound);
        EXPECT_EQ(inRange, text.startsWith(prefix)) << prefix.toStdString() << " " << text.toStdString();
    }
}

TEST(CatalogueSearchText, ItemWordsIncludeCodesWithoutSeparators)
{
    StockSearchFields f;
    f.code = QStringLiteral("NVA-FB1204");
    f.description = QString::fromUtf8("Ön Fren Balatası CLIO IV");
    f.otherName = QString::fromUtf8("disk balata");
    f.oem[0] = QStringLiteral("1K0 615 301 AA");
    f.oemNo = QStringLiteral("1K0 615 301 AA");
    f.makerCode = QStringLiteral("NV 204.118");
    // Each code field gives its separate words and also one token with the separators removed, so
    // "NV 204.118" is found both as NV and as NV204118.
    const QStringList tokens = StockTokens(f);
    for (const char *t : {"NVA", "FB1204", "NVAFB1204", "ON", "FREN", "BALATASI", "CLIO", "IV", "DISK", "BALATA", "1K0",
                          "615", "301", "AA", "1K0615301AA", "NV", "204", "118", "NV204118"})
        EXPECT_TRUE(tokens.contains(QString::fromLatin1(t))) << t;
    // Descriptions are not joined; every word once, sorted.
    EXPECT_FALSE(tokens.contains(QStringLiteral("ONFRENBALATASICLIOIV")));
    QStringList sorted = tokens;
    sorted.sort();
    sorted.removeDuplicates();
    EXPECT_EQ(tokens, sorted);
    // The stored text has a space before every word and one at the end, so a LIKE pattern such as
    // "% A%" can match at the start of any word, the first one included.
    EXPECT_EQ(StockSearchText({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral(" A B "));
}

TEST(CatalogueSearchQuery, InputTextNeverReachesTheSql)
{
    const char *texts[] = {"BALATA'; DROP TABLE stock; --", "' OR '1'='1", "FREN%", "a_b", "x\\y", "\"quoted\""};
    for (const char *t : texts) {
        StockSearchRequest r;
        r.text = QString::fromUtf8(t);
        r.manufacturer = QStringLiteral("NOVA' OR 1=1 --");
        // The manufacturer carries quotes and an always-true comparison. The test expects none of
        // it in the SQL text and the raw value among the binds.
        const StockQuery q = BuildStockSearchQuery(r, 1201);
        EXPECT_FALSE(q.matchesNothing) << t;
        EXPECT_FALSE(q.sql.contains(QLatin1Char('\''))) << q.sql.toStdString();
        EXPECT_FALSE(q.sql.contains(QStringLiteral("DROP"))) << t;
        EXPECT_FALSE(q.sql.contains(QStringLiteral("1=1")));
        EXPECT_TRUE(q.binds.contains(QStringLiteral("NOVA' OR 1=1 --")));
    }
}

TEST(CatalogueSearchQuery, PunctuationOnlyMatchesNothingAndEmptyTextRestrictsNothing)
{
    StockSearchRequest r;
    r.text = QStringLiteral("%%% '' ;");
    // The text has no letters or digits, so there are no words, and the query is marked as
    // matching nothing instead of returning every item.
    EXPECT_TRUE(BuildStockSearchQuery(r, 0).matchesNothing);
    r.text = QStringLiteral("   ");
    r.manufacturer = QStringLiteral("NOVA");
    const StockQuery q = BuildStockSearchQuery(r, 0);
    EXPECT_FALSE(q.matchesNothing);
    // Blank text adds no token join, while the manufacturer still becomes a bound condition.
    EXPECT_FALSE(q.sql.contains(QStringLiteral("stock_tokens")));
    EXPECT_TRUE(q.sql.contains(QStringLiteral("s0.marka = ?")));
}

TEST(CatalogueSearchQuery, WithoutCountsTheLongestWordsIntersect)
{
    StockSearchRequest r;
    r.text = QStringLiteral("fre balatasi fren");
    // Without counts the longest words become ranges first. FRE is dropped because every FREN
    // token also starts with FRE. Each range binds its prefix and its PrefixUpperBound, and carino
    // is the last bind.
    StockQuery q = BuildStockSearchQuery(r, 5);
    // the ranges of BALATASI and FREN (FRE is implied by FREN), then carino
    EXPECT_EQ(q.binds, (QVariantList{"BALATASI", "BALATASJ", "FREN", "FREO", 5}));
    EXPECT_EQ(q.sql.count(QStringLiteral("INTERSECT")), 1);
    EXPECT_FALSE(q.sql.contains(QStringLiteral("LIKE")));

    // At most three ranges; one-character words are checked on the candidates.
    r.text = QStringLiteral("a fren balatası clio 1.5");
    q = BuildStockSearchQuery(r, 5);
    // The words are A, FREN, BALATASI, CLIO, 1 and 5. BALATASI, FREN and CLIO take the three
    // ranges (two INTERSECTs), and the one-character words become LIKE patterns in their text
    // order.
    EXPECT_EQ(q.binds, (QVariantList{"BALATASI", "BALATASJ", "FREN", "FREO", "CLIO", "CLIP", "% A%", "% 1%", "% 5%", 5}));
    EXPECT_EQ(q.sql.count(QStringLiteral("INTERSECT")), 2);

    // Only one-character words: the first is a range all the same.
    r.text = QStringLiteral("z 9");
    q = BuildStockSearchQuery(r, 5);
    // The upper bound of "Z" is empty, so its range binds only the lower value "Z".
    EXPECT_EQ(q.binds, (QVariantList{"Z", "% 9%", 5}));
}

TEST(CatalogueSearchQuery, RareWordsPickTheCandidatesAndCommonOnesAreChecked)
{
    const int common = kCommonWordCount;
    const std::map<QString, int> counts = {
        {"TRS", common}, {"FB4346", 1},      {"TR", common},       {"123", 900}, {"456", 700},  {"NOVA", 0},
        {"FREN", common}, {"BALATASI", common}, {"SPRINTER", 1500}, {"BALATA", common}, {"H7", 40}, {"W1", 1},
        {"W2", 2},        {"W3", 3},         {"W4", 4},
    };
    // A count of kCommonWordCount marks a word as common, and a count of 0 means no item has that
    // word.
    const WordCounter counter = [&](const QString &w) { return counts.at(w); };
    const struct {
        const char *text;
        QVariantList binds;  // before carino
        bool nothing;
    } cases[] = {
        {"TRS-FB4346", {"FB4346", "FB4347", "% TRS%"}, false},
        {"TR 123 456", {"456", "457", "123", "124", "% TR%"}, false},
        {"FREN BALATASI", {"BALATASI", "BALATASJ", "FREN", "FREO"}, false},
        {"BALATA SPRINTER", {"SPRINTER", "SPRINTES", "% BALATA%"}, false},
        {"W4 W3 W2 W1", {"W1", "W2", "W2", "W3", "W3", "W4", "% W4%"}, false},
        {"FREN NOVA", {}, true},
    };
    for (const auto &c : cases) {
        StockSearchRequest r;
        r.text = QString::fromLatin1(c.text);
        // The rarest words become ranges: 456 (700) comes before 123 (900), and W1, W2 and W3 are
        // taken while W4 is checked with LIKE. A common word goes to LIKE when a rarer one exists,
        // but FREN BALATASI, where both are common, still uses ranges. NOVA's zero count makes the
        // whole query match nothing.
        const StockQuery q = BuildStockSearchQuery(r, 7, counter);
        EXPECT_EQ(q.matchesNothing, c.nothing) << c.text;
        if (c.nothing) continue;
        EXPECT_EQ(q.binds, c.binds + QVariantList{7}) << c.text;
        // Every range adds one "t.token >= ?" condition, and n ranges are joined by n-1
        // INTERSECTs.
        EXPECT_EQ(q.sql.count(QStringLiteral("INTERSECT")), std::max<qsizetype>(0, q.sql.count(QStringLiteral("t.token >= ?")) - 1));
    }
}

TEST(CatalogueSearchQuery, OverlongTextsAreRefusedWithAMessage)
{
    StockSearchRequest r;
    // One character over the length limit throws before any words are looked at.
    r.text = QString(kMaxSearchTextLength + 1, QLatin1Char('A'));
    EXPECT_THROW(BuildStockSearchQuery(r, 0), MethodError);
    QStringList many;
    // The words W0..Wn are all different, so removing duplicates cannot bring the count back under
    // kMaxSearchWords.
    for (int i = 0; i <= kMaxSearchWords; ++i) many << QStringLiteral("W%1").arg(i);
    r.text = many.join(QLatin1Char(' '));
    try {
        BuildStockSearchQuery(r, 0);
        FAIL() << "accepted";
    } catch (const MethodError &e) {
        // The error must carry a readable message for the user, not just the exception type.
        EXPECT_NE(std::string(e.what()).find("kelime"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------

TEST(CataloguePricing, LineAmountsFollowTheQuantityDialog)
{
    const struct {
        double price, quantity;
        Rates rates;
        double vat;
        double net, unit, vatUnit, total;       // as the dialog shows them
        double amount, discount, netAmount, tax;  // basket columns
    } cases[] = {
        {100, 3, {10, 5, 0, 0}, 20, 256.50, 85.50, 102.60, 307.80, 300, 43.50, 256.50, 51.30},
        {10, 1, {0.5, 0.5, 0, 0}, 20, 9.90, 9.90, 11.88, 11.88, 10, 0.10, 9.90, 1.98},
        {100, 1, {-10, 0, 0, 0}, 0, 100, 100, 100, 100, 100, 0, 100, 0},  // a negative rate is skipped
        // The per-unit rounding of "Tutar" lands in the tax, never in the discount.
        {0.333, 3, {0, 0, 0, 0}, 0, 1.00, 0.33, 0.33, 0.99, 1.00, 0, 1.00, -0.01},
        {120, 0, {10, 0, 0, 0}, 20, 0, 0, 0, 0, 0, 0, 0, 0},
        {874.9, 2, {15, 5, 3, 0}, 20, 1370.57, 685.29, 822.35, 1644.70, 1749.80, 379.23, 1370.57, 274.13},
        // The dialog shows "İndirim" 172,10 (172.1025 unrounded); the unit
        // price rounded first would give 707.53 x 3 = 2122.59 and 172,11.
        {764.90, 3, {7.5, 0, 0, 0}, 20, 2122.60, 707.53, 849.04, 2547.12, 2294.70, 172.10, 2122.60, 424.52},
        {764.90, 3, {7.5, 0, 0, 0}, 0, 2122.60, 707.53, 707.53, 2122.59, 2294.70, 172.10, 2122.60, -0.01},
    };
    for (const auto &c : cases) {
        // For price 100, quantity 3 and rates 10+5: unit 100*0.90*0.95 = 85.50, net 256.50, amount
        // 300, discount 300-256.50 = 43.50, VAT unit 102.60, total 102.60*3 = 307.80, tax
        // 307.80-256.50 = 51.30.
        const LineAmounts a = ComputeLineAmounts(c.price, c.quantity, c.rates, c.vat);
        SCOPED_TRACE(testing::Message() << c.price << " x " << c.quantity);
        EXPECT_DOUBLE_EQ(a.net, c.net);
        EXPECT_DOUBLE_EQ(a.netUnitPrice, c.unit);
        EXPECT_DOUBLE_EQ(a.vatIncludedUnit, c.vatUnit);
        // The line total is the rounded VAT-included unit price times the quantity. The tax is
        // that total minus the net, so rounding shows up there, as the -0.01 in the 0.333 case
        // shows.
        EXPECT_DOUBLE_EQ(a.lineTotal, c.total);
        EXPECT_DOUBLE_EQ(a.amount, c.amount);
        EXPECT_DOUBLE_EQ(a.discountAmount, c.discount);
        EXPECT_DOUBLE_EQ(a.netAmount, c.netAmount);
        EXPECT_DOUBLE_EQ(a.taxAmount, c.tax);
    }
}

TEST(CataloguePricing, BasketColumnsAddUpToTheDialogAmount)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        // Prices are whole cents from 0 to 4999.99, and quantities run from 1 to 250.
        const double price = tarsel::RoundTo2Decimals(double(rng() % 500000) / 100.0);
        const double quantity = double(1 + rng() % 250);
        const Rates rates{double(rng() % 40), double(rng() % 3) * 2.5, double(rng() % 2), 0};
        const double vat = (rng() % 2) ? 20 : 10;
        const LineAmounts a = ComputeLineAmounts(price, quantity, rates, vat);
        // What the basket tab adds up for this one line is the dialog's Tutar.
        const double t = tarsel::RoundTo2Decimals(a.amount);
        const double d = tarsel::RoundTo2Decimals(a.discountAmount);
        const double n = tarsel::RoundTo2Decimals(t - d);
        // The columns are rounded the way the basket shows them, then rebuilt as amount minus
        // discount plus tax, and this must equal the dialog's line total to the cent.
        const double g = tarsel::RoundTo2Decimals(tarsel::RoundTo2Decimals(a.taxAmount) + n);
        ASSERT_DOUBLE_EQ(g, a.lineTotal) << price << " x " << quantity;
        ASSERT_DOUBLE_EQ(n, a.netAmount);
        // A discount column below zero would show a rounding remainder as a negative discount.
        ASSERT_GE(a.discountAmount, 0);
    }
}

TEST(CataloguePricing, RatesAsText)
{
    const struct {
        Rates r;
        const char *text;
        double effective;
    } cases[] = {
        {{10, 5, 0, 0}, "10+5", 14.5},
        {{7.5, 0, 0, 0}, "7,5", 7.5},
        {{0, 0, 0, 0}, "", 0},
        {{-3, 2, 0, 0}, "2", 2},
        {{12.25, 0, 0, 1}, "12,25+1", 13.13},
        {{100, 0, 0, 0}, "100", 100},
    };
    for (const auto &c : cases) {
        // Zero and negative rates are left out, decimals use a comma, and the rates are joined
        // with '+'.
        EXPECT_EQ(RatesText(c.r), QString::fromLatin1(c.text));
        // Rates compound: 10+5 gives 1-0.90*0.95 = 14.5. 12.25+1 gives 1-0.8775*0.99 = 0.131275,
        // shown as 13.13.
        EXPECT_DOUBLE_EQ(EffectiveDiscount(c.r), c.effective) << c.text;
    }
}

TEST(CataloguePricing, AnItemIsPricedByCampaignSpecialPriceThenTheMostSpecificRule)
{
    AccountPricing account;
    account.carino = 1201;
    account.generalDiscount = 5;
    account.rules = {
        {QStringLiteral("TOROS"), QStringLiteral("FREN"), {15, 5, 3, 0}},
        {QStringLiteral("NOVA"), QString(), {15, 5, 0, 0}},
        {QString(), QStringLiteral("FİLTRE"), {20, 0, 0, 0}},
        {QString(), QString(), {10, 5, 0, 0}},
    };
    auto item = [](const char *maker, const char *group) {
        StockPriceInput in;
        in.manufacturer = QString::fromUtf8(maker);
        in.mainGroup = QString::fromUtf8(group);
        in.listPrice = 100;
        in.vatRate = 20;
        return in;
    };
    const struct {
        const char *maker, *group;
        Rates rates;
    } cases[] = {
        {"TOROS", "FREN", {15, 5, 3, 0}},
        {"TOROS", "FİLTRE", {20, 0, 0, 0}},
        {"NOVA", "FİLTRE", {15, 5, 0, 0}},
        {"EFE", "MOTOR", {10, 5, 0, 0}},
    };
    for (const auto &c : cases) {
        // TOROS/FİLTRE falls to the group-only rule. NOVA/FİLTRE matches both the
        // manufacturer-only and the group-only rule and gets the manufacturer one. EFE/MOTOR gets
        // only the catch-all rule, whose 10+5 replaces the general discount of 5.
        const ItemPrice p = PriceItem(account, item(c.maker, c.group));
        EXPECT_EQ(p.rates, c.rates) << c.maker << " " << c.group;
        EXPECT_DOUBLE_EQ(p.price, 100);
        EXPECT_EQ(p.k, 0);
    }
    // Without rules the account's card discount is the first rate.
    AccountPricing plain;
    plain.generalDiscount = 3;
    EXPECT_EQ(PriceItem(plain, item("EFE", "MOTOR")).rates, (Rates{3, 0, 0, 0}));
    const ItemPrice p = PriceItem(plain, item("EFE", "MOTOR"));
    // 100 less 3% gives a net of 97, and 97 plus 20% VAT gives 116.4.
    EXPECT_DOUBLE_EQ(p.netPrice, 97);
    EXPECT_DOUBLE_EQ(p.vatIncluded, 116.4);

    StockPriceInput special = item("NOVA", "FREN");
    special.specialPrice = 80;
    special.specialRates = {2, 0, 0, 0};
    // The special price and its own rates replace both the list price and the NOVA rule's 15+5.
    EXPECT_DOUBLE_EQ(PriceItem(account, special).price, 80);
    EXPECT_EQ(PriceItem(account, special).rates, (Rates{2, 0, 0, 0}));

    // A campaign price is final and wins over everything else.
    StockPriceInput campaign = special;
    campaign.campaign = true;
    campaign.campaignPrice = 70;
    const ItemPrice c = PriceItem(account, campaign);
    EXPECT_EQ(c.k, 1);
    EXPECT_DOUBLE_EQ(c.price, 70);
    EXPECT_EQ(c.rates, (Rates{0, 0, 0, 0}));
    // A campaign price gets no discount rates, so VAT is applied directly: 70 plus 20% gives 84.
    EXPECT_DOUBLE_EQ(c.vatIncluded, 84);
}

}  // namespace
