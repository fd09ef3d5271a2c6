/*
 * Implements the window-free rules of the history screens as free functions over DataTable,
 * QString and plain structs. Totals and the running balance round to cents after every addition,
 * and NumberAt reads missing columns and null cells as 0. The quantity helpers share
 * TypedWholeNumber, so Enter and focus-out agree on the clamped value. The report specs are built
 * once and handed to CopyIntoFixedColumns, which lays a result onto those typed columns.
 */
#include "history/historylogic.h"

#include "util/money.h"
#include "util/text.h"
#include "util/usertype.h"

#include <QtDebug>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tarsel {

namespace {

// Values of a number column, 0 for a missing column or a null cell.
double NumberAt(const DataColumn *c, std::size_t row) { return c ? c->numberAt(row) : 0.0; }

}  // namespace

// ---------------------------------------------------------------- totals

OrderTotals ComputeOrderTotals(const DataTable &lines)
{
    // A missing column gives a null pointer that NumberAt reads as 0, and an empty table gives all
    // zeros. Example: TUTAR 100 and 50.50, INDIRIMTUTAR 10 and 0.50, and VERGITUTARI 18 and 9 give
    // toplam 150.50, indirim 10.50, ara 140, vergi 27 and genel 167.
    const DataColumn *tutar = lines.column(QStringLiteral("TUTAR"));
    const DataColumn *indirim = lines.column(QStringLiteral("INDIRIMTUTAR"));
    const DataColumn *vergi = lines.column(QStringLiteral("VERGITUTARI"));
    OrderTotals t;
    for (std::size_t r = 0; r < lines.rowCount(); ++r) {
        t.toplam = RoundTo2Decimals(t.toplam + NumberAt(tutar, r));
        t.indirim = RoundTo2Decimals(t.indirim + NumberAt(indirim, r));
        t.vergi = RoundTo2Decimals(t.vergi + NumberAt(vergi, r));
    }
    t.ara = RoundTo2Decimals(t.toplam - t.indirim);
    t.genel = RoundTo2Decimals(t.ara + t.vergi);
    return t;
}

OrderTotalTexts FormatOrderTotals(const OrderTotals &t, const QLocale &locale)
{
    // The values are positional, so their order must follow the fields of OrderTotalTexts. Only
    // genel uses the two-integer-digit format.
    return {FormatMoney(t.toplam, locale), FormatMoney(t.indirim, locale), FormatMoney(t.ara, locale),
            FormatMoney(t.vergi, locale), FormatMoneyTwoIntegerDigits(t.genel, locale)};
}

QString TakerNoteText(const QString &bizimMesaj, const QString &saticiNotu)
{
    // A blank seller note returns the taker's note unchanged. The newline is added only when the
    // taker's note is not empty, so an empty taker note gives a memo that starts at the hyphen
    // rule.
    if (IsBlank(saticiNotu)) return bizimMesaj;
    QString text = bizimMesaj;
    if (!text.isEmpty()) text += QLatin1Char('\n');
    return text + kSellerNoteRule + QLatin1Char('\n') + kSellerNoteCaption + QLatin1Char('\n') + saticiNotu;
}

// ---------------------------------------------------------------- statement

void ComputeRunningBalance(DataTable &ekstre)
{
    const std::size_t rows = ekstre.rowCount();
    const DataColumn *borc = ekstre.column(QStringLiteral("BORC"));
    const DataColumn *alacak = ekstre.column(QStringLiteral("ALACAK"));

    // Both columns are written whole: one pass, no row-by-row rewriting of
    // a text column.
    DataColumn bakiye(QStringLiteral("BAKIYE"), FieldType::Float64);
    DataColumn side(QStringLiteral("D"), FieldType::String, 1);
    bakiye.reserve(rows);
    side.reserve(rows, rows);
    double balance = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        // Example: BORC 100, then ALACAK 150, then BORC 50 give BAKIYE 100, -50 and 0, with D set
        // to "B", "A" and " ". These letters are the same as kDebitSide, kCreditSide and kNoSide.
        balance = RoundTo2Decimals(balance + (NumberAt(borc, r) - NumberAt(alacak, r)));
        bakiye.appendDouble(balance);
        side.appendBytes(balance > 0 ? "B" : balance < 0 ? "A" : " ");
    }
    for (DataColumn *column : {&bakiye, &side}) {
        // An existing column is replaced in place, keeping its stored name and display format, so
        // it keeps its position and formatting. A missing column is appended at the end.
        if (DataColumn *old = ekstre.column(column->name)) {
            column->name = old->name;
            column->displayFormat = old->displayFormat;
            *old = std::move(*column);
        } else {
            ekstre.columns.push_back(std::move(*column));
        }
    }
}

DocumentKind DocumentKindOf(const QString &turadi)
{
    // Exact matches are tested before the substring, and case matters, so "tahsilat" opens
    // nothing.
    if (turadi == QLatin1String("Tediye")) return DocumentKind::Collection;
    if (turadi == QLatin1String("Tahsilat")) return DocumentKind::Collection;
    if (turadi.contains(QLatin1String("Fatura"))) return DocumentKind::Invoice;
    return DocumentKind::None;
}

QString ReceiptFilePath(const QString &documentsFolder, qint32 sirano)
{
    // Example: folder "/docs" and row 42 give "/docs/sanalposodeme42.pdf".
    return documentsFolder + QStringLiteral("/sanalposodeme") + QString::number(sirano) + QStringLiteral(".pdf");
}

// ---------------------------------------------------------------- balances

BalanceWindowPlan PlanBalanceWindow(BalanceOpener opener, int userType)
{
    BalanceWindowPlan p;
    // The first price and the price change depend only on user type 2, whatever the opener.
    p.showFirstPrice = userType == 2;
    p.allowPriceChange = userType == 2;
    switch (opener) {
    case BalanceOpener::Tab:
        p.showStockOnHand = IsSalesStaff(userType);
        p.showOrderedQuantities = IsSalesStaff(userType);
        p.hideStatus = userType == 3;
        p.embedded = true;
        break;
    case BalanceOpener::PreviousOrders:
        p.showStockOnHand = IsSalesStaff(userType);
        p.hideStatus = userType == 3;
        break;
    case BalanceOpener::Console:
        // The console shows stock and ordered quantities to every user type and never hides the
        // status. PreviousOrders never shows ordered quantities.
        p.showStockOnHand = true;
        p.showOrderedQuantities = true;
        p.maximised = true;
        break;
    }
    return p;
}

bool ShowsStockOnHand(int userType) { return IsSalesStaff(userType); }

namespace {

// The typed whole number, if the text is one.
std::optional<qint64> TypedWholeNumber(const QString &text)
{
    bool ok = false;
    // Blanks are trimmed first, so " 12 " reads as 12. Decimals such as "1.5" and empty text fail.
    const qint64 v = TrimBlanks(text).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

int ClampBalanceQuantity(const QString &text)
{
    const std::optional<qint64> v = TypedWholeNumber(text);
    if (!v) return kMinBalanceQuantity;
    // Clamping in 64 bits before the cast keeps a huge typed number from overflowing int. For
    // example, "0" gives 1, "2500" gives 1000 and "abc" gives 1.
    return int(std::clamp<qint64>(*v, kMinBalanceQuantity, kMaxBalanceQuantity));
}

QuantityEnter BalanceQuantityOnEnter(const QString &text)
{
    const std::optional<qint64> v = TypedWholeNumber(text);
    QuantityEnter e;
    // Both results come from the same parse. "12" is accepted with 12, "2500" keeps the dialog
    // open showing 1000, and "x" keeps it open showing 1.
    e.value = ClampBalanceQuantity(text);
    e.accept = v && *v >= kMinBalanceQuantity && *v <= kMaxBalanceQuantity;
    return e;
}

PriceFigures ComputePriceFigures(double fiyat, double iskonto, double kdvRate)
{
    PriceFigures f;
    // A rate of 0 or below leaves the price as it is. Example: price 200, rate 10 and KDV 20 give
    // net 180 and tax-included 216. Nothing here rounds the figures or caps the rate.
    f.net = iskonto > 0 ? fiyat - iskonto * fiyat / 100 : fiyat;
    f.taxIncluded = f.net * (1 + kdvRate / 100);
    return f;
}

PriceFigureTexts FormatPriceFigures(const PriceFigures &f, const QLocale &locale)
{
    return {FormatMoneyTwoIntegerDigits(f.net, locale), FormatMoneyTwoIntegerDigits(f.taxIncluded, locale)};
}

// ---------------------------------------------------------------- windows

QRect DetailWindowGeometry(const QRect &screen, const QRect &mainWindow, int lessWidth, int lessHeight)
{
    const int w = std::max(320, screen.width() - lessWidth);
    const int h = std::max(240, screen.height() - lessHeight);
    // An invalid main-window rectangle falls back to centring over the screen.
    const QRect over = mainWindow.isValid() ? mainWindow : screen;
    int x = over.x() + (over.width() - w) / 2;
    int y = over.y() + (over.height() - h) / 2;
    // The right and bottom limits are applied before the left and top ones, so a window larger
    // than the screen keeps its top-left corner on it. Example: screen 0,0 at 1920x1080, less 200
    // and 150, main window at 100,50 sized 800x600 give w 1720 and h 930, with x = -360 and y =
    // -115, both pulled up to 0.
    x = std::max(screen.left(), std::min(x, screen.left() + screen.width() - w));
    y = std::max(screen.top(), std::min(y, screen.top() + screen.height() - h));
    return QRect(x, y, w, h);
}

// ---------------------------------------------------------------- reports

DataTable CopyIntoFixedColumns(const DataTable &result, const std::vector<DataTable::ColumnSpec> &columns)
{
    DataTable out;
    const std::size_t rows = result.rowCount();
    out.columns.reserve(columns.size());
    for (const DataTable::ColumnSpec &spec : columns) {
        // Each fixed column gets exactly the result's row count, so all columns stay the same
        // length.
        DataColumn &target = out.columns.emplace_back(QLatin1String(spec.name), spec.type, spec.size);
        target.reserve(rows);
        const DataColumn *source = result.column(QLatin1String(spec.name));
        for (std::size_t r = 0; r < rows; ++r) {
            if (!source || source->isNull(r)) {
                target.appendNull();
                continue;
            }
            // Only std::invalid_argument is caught. Such a cell is logged and stored as null, and
            // the rest of the report is still copied.
            try {
                target.appendVariant(source->variantAt(r));
            } catch (const std::invalid_argument &e) {
                qWarning("report column %s, row %zu: %s", spec.name, r, e.what());
                target.appendNull();
            }
        }
    }
    return out;
}

const std::vector<DataTable::ColumnSpec> &ReceivedOrdersSpec()
{
    // Built once on the first call and returned by reference. The names are the same as those in
    // ReceivedOrdersColumns.
    static const std::vector<DataTable::ColumnSpec> spec = {
        {"SATICIADI", FieldType::String, 50}, {"IDNO", FieldType::Float64},      {"CARINO", FieldType::Int32},
        {"TARIH", FieldType::DateTime},       {"KUR", FieldType::String, 5},      {"KURTL", FieldType::Float64},
        {"VERENIDNO", FieldType::Int32},      {"KARGO", FieldType::String, 50},   {"TESLIM", FieldType::String, 50},
        {"VEREN", FieldType::String, 50},     {"CARIKOD", FieldType::String, 25}, {"CARIADI", FieldType::String, 100},
        {"DURUM", FieldType::String, 100},    {"KARGOADI", FieldType::String, 50}, {"VERGI", FieldType::Float64},
        {"NETTUTAR", FieldType::Float64},     {"TUTAR", FieldType::Float64},
    };
    return spec;
}

const std::vector<DataTable::ColumnSpec> &SoldStocksSpec()
{
    // Built once on the first call and returned by reference. It has the same fields and order as
    // SoldStocksColumns.
    static const std::vector<DataTable::ColumnSpec> spec = {
        {"BARKOD", FieldType::String, 50},    {"KOD", FieldType::String, 50},   {"ADI", FieldType::String, 100},
        {"DEPARTMAN", FieldType::String, 50}, {"MIKTAR", FieldType::Float64},   {"NETTUTAR", FieldType::Float64},
        {"TLVERGI", FieldType::Float64},      {"TUTAR", FieldType::Float64},
    };
    return spec;
}

}  // namespace tarsel
