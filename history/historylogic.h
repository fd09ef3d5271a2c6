#pragma once
// The rules of the account history screens that need no window: the money
// totals of order lines, the seller-note block of an order footer, the
// statement's running balance and which document a movement opens, the
// figures of the price dialog, the quantity rule of the balance dialog,
// what each opener of the balances window shows by user type, the file of a
// card-payment receipt, where a detail window stands, and the fixed columns
// of the two reports.

#include "wire/datatable.h"

#include <QLocale>
#include <QRect>
#include <QString>

#include <vector>

namespace tarsel {

// ---------------------------------------------------------------- totals

// Money totals of order lines (the order detail and the outstanding
// balances). toplam and indirim add up TUTAR and INDIRIMTUTAR line by line,
// rounded to cents after each addition; ara = toplam - indirim; vergi adds
// up the lines' own tax VERGITUTARI the same way (each line carries its own
// KDV rate: no fixed rate is assumed); genel = ara + vergi.
struct OrderTotals {
    double toplam = 0, indirim = 0, ara = 0, vergi = 0, genel = 0;
};
OrderTotals ComputeOrderTotals(const DataTable &lines);

// The five totals as the "Tutar" group shows them: "#,###,##0.00", and the
// grand total with at least two integer digits ("#,###,##00.00").
struct OrderTotalTexts {
    QString toplam, indirim, ara, vergi, genel;
};
OrderTotalTexts FormatOrderTotals(const OrderTotals &t, const QLocale &locale = QLocale());

// The taker's note memo of an order footer: the taker's note and, when the
// seller's note is not blank, a line of 22 hyphens, "Satıcı Notu:" and the
// seller's note as it came.
QString TakerNoteText(const QString &bizimMesaj, const QString &saticiNotu);
inline const QString kSellerNoteRule = QStringLiteral("----------------------");
inline const QString kSellerNoteCaption = QStringLiteral("Satıcı Notu:");

// ---------------------------------------------------------------- statement

// The running balance over the statement rows in their stored order: from
// the first row, balance = RoundTo2Decimals(balance + BORC - ALACAK) written
// into BAKIYE, and D = "B" when it is above 0 (the customer owes), "A" when
// below 0 (the customer is owed), " " when it is 0. Missing BAKIYE and D
// columns are added. Rounding at every row keeps a statement whose
// movements cancel out at exactly 0 (0.10 + 0.20 - 0.30 ends at 0, not at a
// remainder of binary fractions).
void ComputeRunningBalance(DataTable &ekstre);
inline const QString kDebitSide = QStringLiteral("B");
inline const QString kCreditSide = QStringLiteral("A");
inline const QString kNoSide = QStringLiteral(" ");

// Which document window a movement kind ("Tür Adı") opens; case-sensitive:
// exactly "Tediye" or "Tahsilat" the collection window, any text containing
// "Fatura" the invoice window, anything else nothing.
enum class DocumentKind { None = 0, Collection = 1, Invoice = 2 };
DocumentKind DocumentKindOf(const QString &turadi);

// Documents folder + "/sanalposodeme" + row number + ".pdf".
QString ReceiptFilePath(const QString &documentsFolder, qint32 sirano);

// ---------------------------------------------------------------- balances

// How the outstanding-balances window is opened.
enum class BalanceOpener {
    Tab,             // embedded in the tab "Bakiyeler"
    PreviousOrders,  // "Sipariş Bakiyeleriniz" (modal)
    Console,         // "Bakiyelerini Göster" of the customer console (modal, maximised)
};

// What the window shows for an opener and a user type.
struct BalanceWindowPlan {
    bool showFirstPrice = false;        // ILKFIYAT "İlk Fiyat"
    bool allowPriceChange = false;      // "Fiyat Değiştir"
    bool showStockOnHand = false;       // ELDEKI "Eldeki"
    bool showOrderedQuantities = false; // ALINANSIPARIS, VERILENSIPARIS
    bool hideStatus = false;            // DURUM hidden and withdrawn from the chooser
    bool embedded = false;              // borderless in its tab, "Kapat" hidden
    bool maximised = false;
};
BalanceWindowPlan PlanBalanceWindow(BalanceOpener opener, int userType);

// Whether the quantity dialog shows the seller's stock on hand
// ("Elimizde:"): only to the sales staff.
bool ShowsStockOnHand(int userType);

// The new outstanding quantity of the balance dialog lies in 1 to 1000.
inline constexpr int kMinBalanceQuantity = 1;
inline constexpr int kMaxBalanceQuantity = 1000;
// The quantity a typed text stands for once the range is applied (as when
// the focus leaves the edit): a number brought into 1 to 1000, anything
// that is no whole number 1.
int ClampBalanceQuantity(const QString &text);
// Enter in the quantity edit: the dialog closes with OK only for a typed
// quantity already within 1 to 1000; any other text is brought into the
// range (the edit then shows what would be sent) and the dialog stays open.
struct QuantityEnter {
    bool accept = false;
    int value = kMinBalanceQuantity;
};
QuantityEnter BalanceQuantityOnEnter(const QString &text);

// The price dialog: net = price less the discount rate (when above 0), and
// the tax-included price at the line's own KDV rate.
struct PriceFigures {
    double net = 0;
    double taxIncluded = 0;
};
PriceFigures ComputePriceFigures(double fiyat, double iskonto, double kdvRate);
// The two result labels of the price dialog ("#,###,##00.00").
struct PriceFigureTexts {
    QString net, taxIncluded;
};
PriceFigureTexts FormatPriceFigures(const PriceFigures &f, const QLocale &locale = QLocale());
// The discount rate of the price dialog is at most 100.
inline constexpr double kMaxDiscountRate = 100;

// ---------------------------------------------------------------- windows

// Where a detail window stands: as wide as the screen less `lessWidth`, as
// high as it less `lessHeight`, centred over the main window and kept on
// the screen.
QRect DetailWindowGeometry(const QRect &screen, const QRect &mainWindow, int lessWidth, int lessHeight);

// ---------------------------------------------------------------- reports

// A result copied into a table of fixed, typed columns: only those columns
// exist in the copy (values converted to their type; a column the result
// lacks stays empty), in the fixed order.
DataTable CopyIntoFixedColumns(const DataTable &result, const std::vector<DataTable::ColumnSpec> &columns);
// The fixed columns of "Alınan Siparişler" and "Satılan Stoklar".
const std::vector<DataTable::ColumnSpec> &ReceivedOrdersSpec();
const std::vector<DataTable::ColumnSpec> &SoldStocksSpec();

}  // namespace tarsel
