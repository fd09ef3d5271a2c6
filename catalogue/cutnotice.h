#pragma once
// The line under a stock list whose answer the server cut at its ceiling:
// how many rows are shown of how many matched, so that a cut list never looks
// complete. Hidden for a whole answer.

#include <QLabel>
#include <QLocale>
#include <QString>

namespace tarsel {

class DataTable;

// "İlk 5.000 / 12.345 sonuç; aramayı daraltın" (numbers in `locale`).
QString CutSearchText(qint64 shown, qint64 matched, const QLocale &locale = QLocale());
// "İlk 5.000 / 6.200 ürün gösteriliyor" (a promoted list, nothing to narrow).
QString CutListText(qint64 shown, qint64 matched, const QLocale &locale = QLocale());

class CutNotice : public QLabel {
    Q_OBJECT
public:
    enum class Kind { Search, List };
    explicit CutNotice(Kind kind, QWidget *parent = nullptr);
    // Shown with its text when `table` is a cut answer, else hidden.
    void showFor(const DataTable &table);

private:
    Kind kind_;
};

}  // namespace tarsel
