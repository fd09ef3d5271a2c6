/*
 * Turns pasted order text into QuickOrderLine records. ParseQuickOrderList splits the text into
 * rows and splits each non-empty row into a code and a quantity text, using tab or ';' cells or
 * else a numeric last word. It then passes that text to ParseQuickOrderQuantity. IsHeaderCell is
 * consulted only for the first non-empty row, and rows beyond kMaxQuickOrderLines are counted but
 * not parsed.
 */
#include "basket/quickorderlist.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarsel {

namespace {

// A cell of a spreadsheet's header: only words such as "Stok Kodu", "Miktar".
bool IsHeaderCell(const QString &cell)
{
    static const char *const words[] = {"kod",   "kodu",   "code",     "stok", "ürün",  "urun",   "parça",
                                        "parca", "oem",    "barkod",   "no",   "numara", "numarası",
                                        "miktar", "miktarı", "adet",   "adedi", "quantity", "qty", "malzeme",
                                        "item",  "part",   "number",   "sipariş"};
    // Every word of the cell must be in the list, after lower-casing and splitting on blanks, '.',
    // ':' and '#'. "Sipariş No:" gives "sipariş" and "no" and passes, while "Stok 123" fails; a
    // cell of separators only has no word and fails.
    const QStringList parts = cell.toLower().split(QRegularExpression(QStringLiteral("[\\s.:#]+")), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    for (const QString &p : parts) {
        bool known = false;
        for (const char *w : words) known = known || p == QString::fromUtf8(w);
        if (!known) return false;
    }
    return true;
}

// A word that reads as a number at all (then it is meant as the quantity,
// even when it is not a valid one: "2,5").
bool LooksNumeric(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[-+]?[0-9][0-9.,]*$"));
    return re.match(s).hasMatch();
}

}  // namespace

bool ParseQuickOrderQuantity(const QString &text, int *quantity)
{
    // At most nine digits, so the value always fits. The grouped form needs one to three leading
    // digits and then groups of exactly three, so "1.000" gives 1000 while "1.00" and "2,5" fail.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}$"));
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})+$"));
    const QString t = text.trimmed();
    QString digits;
    if (plain.match(t).hasMatch()) digits = t;
    else if (grouped.match(t).hasMatch()) digits = QString(t).remove(QLatin1Char('.'));
    else return false;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok);
    // A grouped number too long for qlonglong makes toLongLong fail and is rejected here, as are 0
    // and values above kMaxQuickOrderQuantity; on failure *quantity is left untouched.
    if (!ok || v < 1 || v > kMaxQuickOrderQuantity) return false;
    if (quantity) *quantity = int(v);
    return true;
}

QuickOrderList ParseQuickOrderList(const QString &text)
{
    QuickOrderList out;
    // CRLF is folded first so a Windows line end counts as one row, not two, keeping lineNo equal
    // to the pasted line; a lone '\r' still ends a row.
    const QStringList rows = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QRegularExpression(QStringLiteral("[\n\r]")));
    bool first = true;
    int lineNo = 0;
    for (const QString &row : rows) {
        ++lineNo;
        const QString line = row.trimmed();
        if (line.isEmpty()) continue;

        QuickOrderLine l;
        l.lineNo = lineNo;
        l.text = line;
        const int sep = line.indexOf(QRegularExpression(QStringLiteral("[\t;]")));
        if (sep >= 0) {
            // Cells: the first non-empty one is the code, the next the quantity.
            QStringList cells;
            for (const QString &c : line.split(QRegularExpression(QStringLiteral("[\t;]"))))
                if (!c.trimmed().isEmpty()) cells << c.trimmed();
            l.code = cells.value(0);
            l.quantityText = cells.value(1);
        } else {
            QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // At least two words are required, so a lone number such as "12345" stays a code. In
            // "A-100 2,5" the "2,5" is taken as the quantity, later fails to parse and is flagged.
            if (words.size() >= 2 && LooksNumeric(words.back())) {
                l.quantityText = words.takeLast();
                l.code = words.join(QLatin1Char(' '));
                l.wholeLine = line;
            } else {
                l.code = line;
            }
        }
        // Only the first non-empty row reaches this test, since empty rows continue earlier.
        // Without a quantity the code must hold a blank, so a single word such as "Kod" is kept as
        // an order line.
        if (first) {
            first = false;
            // A spreadsheet's header: a named quantity column and no figure in it.
            // "Kod<TAB>Miktar", "Stok Kodu;Adet", or "Ürün Kodu Miktar" with blanks.
            const bool header = l.quantityText.isEmpty()
                                    ? l.code.contains(QLatin1Char(' ')) && IsHeaderCell(l.code)
                                    : IsHeaderCell(l.code) && IsHeaderCell(l.quantityText);
            if (header) {
                out.headerSkipped = true;
                continue;
            }
        }
        if (int(out.lines.size()) >= kMaxQuickOrderLines) {
            ++out.linesOverLimit;
            continue;
        }
        if (!l.quantityText.isEmpty()) l.quantityOk = ParseQuickOrderQuantity(l.quantityText, &l.quantity);
        // A failed parse leaves the default 1 in quantity, so it is zeroed; only an empty
        // quantityText keeps 1 with quantityOk true.
        if (!l.quantityOk) l.quantity = 0;
        out.lines.push_back(std::move(l));
    }
    return out;
}

}  // namespace tarsel
