#pragma once
// The quick order's list: lines of "code quantity" as a dealer types or
// pastes them from a spreadsheet (tab between the cells), an e-mail or a PDF
// (blanks), or a semicolon-separated file. Read into lines the server checks
// in one call; nothing here touches a widget.
//
//   - A tab or ';' separates the code from the quantity. Without either, the
//     last of several blank-separated words is the quantity when it is a
//     number; the whole line is kept too, because an OEM number may hold
//     blanks ("7263 2196 49"): the server tries the whole line when the
//     shorter code finds nothing.
//   - A missing quantity means 1. A quantity is a whole number of pieces,
//     with or without thousands dots ("1.000" is 1000); "2,5", "0", "-3",
//     letters or more than kMaxQuickOrderQuantity are a bad quantity, kept
//     with the line so the dealer sees it.
//   - Empty lines are skipped; a first line such as "Kod<TAB>Miktar" from a
//     spreadsheet's header is recognised and skipped.
//   - At most kMaxQuickOrderLines lines are read; the rest are counted.

#include <QString>

#include <vector>

namespace tarsel {

inline constexpr int kMaxQuickOrderLines = 1000;
inline constexpr int kMaxQuickOrderQuantity = 99999;

struct QuickOrderLine {
    int lineNo = 0;          // 1-based line of the pasted text
    QString text;            // the line as pasted, trimmed
    QString code;            // the code part
    QString wholeLine;       // the whole line as a code, when the last word was taken as the quantity; else empty
    int quantity = 1;        // valid when quantityOk
    bool quantityOk = true;
    QString quantityText;    // the quantity as written (empty: none, so 1)
};

struct QuickOrderList {
    std::vector<QuickOrderLine> lines;
    bool headerSkipped = false;
    int linesOverLimit = 0;  // non-empty lines after the first kMaxQuickOrderLines
};

QuickOrderList ParseQuickOrderList(const QString &text);

// A quantity as written: whole pieces, thousands dots allowed. False for
// anything else (fractions, zero, negatives, too large).
bool ParseQuickOrderQuantity(const QString &text, int *quantity);

}  // namespace tarsel
