/*
 * Builds the text of the cut-answer line, with both counts formatted in the given locale, and
 * shows or hides the label according to the table's cut flag.
 */
#include "catalogue/cutnotice.h"

#include "wire/datatable.h"

namespace tarsel {

QString CutSearchText(qint64 shown, qint64 matched, const QLocale &locale)
{
    return QStringLiteral("İlk %1 / %2 sonuç; aramayı daraltın").arg(locale.toString(shown), locale.toString(matched));
}

QString CutListText(qint64 shown, qint64 matched, const QLocale &locale)
{
    return QStringLiteral("İlk %1 / %2 ürün gösteriliyor").arg(locale.toString(shown), locale.toString(matched));
}

CutNotice::CutNotice(Kind kind, QWidget *parent) : QLabel(parent), kind_(kind)
{
    setObjectName(QStringLiteral("cutNotice"));
    setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; padding: 2px 6px; }"));
    hide();
}

void CutNotice::showFor(const DataTable &table)
{
    if (!table.isCut()) {
        // Cleared as well as hidden, so the count of an earlier cut answer is not left behind.
        clear();
        hide();
        return;
    }
    // The rows actually received; matchedRows is the count the server reports before cutting.
    const qint64 shown = qint64(table.rowCount());
    setText(kind_ == Kind::Search ? CutSearchText(shown, table.matchedRows) : CutListText(shown, table.matchedRows));
    show();
}

}  // namespace tarsel
