/*
 * Exports a Qt item model to a one-sheet xlsx file through libxlsxwriter. ExportGridToExcel first
 * checks the sheet limits, counts rows with a depth-first walk and sizes the columns from the
 * header and the first rows. It then reserves a temporary file and writes every row in one walk
 * into a constant-memory workbook, turning each value into a typed cell through classify.
 * PendingWorkbook finally closes the workbook and renames the temporary file over the target.
 * Every failure goes through fail, which throws; the PendingWorkbook destructor removes the
 * temporary file during unwinding.
 */
#include "util/excelexport.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtDebug>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tarsel {

namespace {

// These are the xlsx worksheet limits. The header uses one row, so at most 1048575 model rows fit.
constexpr qint64 kMaxSheetRows = 1048576;  // including the header row
constexpr int kMaxSheetColumns = 16384;
constexpr qsizetype kMaxCellText = 32767;  // characters in one cell
// Integers beyond 15 digits cannot be shown exactly as a spreadsheet number, so classify sends
// them to the text path.
constexpr qint64 kMaxExactInteger = 999999999999999;  // 15 digits
// Only the first 1000 walked rows are measured for column widths; later rows do not widen a
// column.
constexpr int kWidthSampleRows = 1000;
constexpr qint64 kProgressStep = 1000;

// The user reads which file could not be written and, where it helps them,
// why in a few Turkish words; the log has the technical detail.
[[noreturn]] void fail(const QString &path, const QString &what, const QString &reason = QString())
{
    // The log gets the English detail; the thrown runtime_error carries only the user message,
    // with the optional reason in parentheses.
    qWarning().noquote() << "Excel export to" << path << "failed:" << what;
    QString text = QStringLiteral("Excel dosyası kaydedilemedi: %1").arg(path);
    if (!reason.isEmpty()) text += QStringLiteral(" (%1)").arg(reason);
    throw std::runtime_error(text.toStdString());
}

void check(lxw_error err, const QString &path, const char *step)
{
    // Any libxlsxwriter error becomes fail, with the step name and the library's own error text.
    if (err != LXW_NO_ERROR)
        fail(path, QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromUtf8(lxw_strerror(err))));
}

// Depth-first walk over every row of the model: `f(row, parent)` for a row,
// then the rows below it. The walk stops when `f` returns false.
template <typename F>
bool walkRows(const QAbstractItemModel *m, const QModelIndex &parent, F &f)
{
    // Children hang only off column 0, as in tree models. `f` runs before the recursion, so a
    // parent row comes out above its children. `f` is passed by reference, so its captured state
    // is shared across all levels.
    const int rows = m->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        // A false from `f` returns false up through every level, so the whole walk ends, not just
        // this level.
        if (!f(r, parent)) return false;
        const QModelIndex first = m->index(r, 0, parent);
        if (first.isValid() && m->hasChildren(first) && !walkRows(m, first, f)) return false;
    }
    return true;
}

// The count covers nested rows as well. It sets the row limit check and the total passed to
// progress.
qint64 countRows(const QAbstractItemModel *m)
{
    qint64 n = 0;
    auto count = [&](int, const QModelIndex &) { ++n; return true; };
    walkRows(m, QModelIndex(), count);
    return n;
}

QVariant cellValue(const QAbstractItemModel *m, int row, int col, const QModelIndex &parent)
{
    // A child level may have fewer columns than the top level; columns it lacks read as empty.
    if (col >= m->columnCount(parent)) return {};
    const QModelIndex idx = m->index(row, col, parent);
    if (!idx.isValid()) return {};
    // EditRole comes first, so numbers and dates arrive typed rather than as formatted display
    // text. DisplayRole is used when the model gives no edit value.
    QVariant v = m->data(idx, Qt::EditRole);
    if (!v.isValid()) v = m->data(idx, Qt::DisplayRole);
    return v;
}

enum class CellKind { Empty, Integer, Float, Bool, Date, DateTime, Text };

struct Classified {
    CellKind kind = CellKind::Empty;
    double number = 0;
    bool flag = false;
    QDateTime when;
    QString text;
};

// Dates outside years 1900..9999 get no spreadsheet date here and fall through to text.
bool excelDateRange(const QDate &d) { return d.isValid() && d.year() >= 1900 && d.year() <= 9999; }

Classified classify(const QVariant &v)
{
    Classified c;
    // Invalid and null variants give an Empty cell, which is skipped when writing.
    if (!v.isValid() || v.isNull()) return c;
    switch (v.typeId()) {
    case QMetaType::Bool:
        c.kind = CellKind::Bool;
        c.flag = v.toBool();
        return c;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::SChar: case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong i = v.toLongLong();
        // Breaking out of the switch leads to the text path at the end. For example,
        // 1000000000000000 (16 digits) is written as that string.
        if (i > kMaxExactInteger || i < -kMaxExactInteger) break;  // text keeps every digit
        c.kind = CellKind::Integer;
        c.number = double(i);
        return c;
    }
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(kMaxExactInteger)) break;
        c.kind = CellKind::Integer;
        c.number = double(u);
        return c;
    }
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) break;  // no spreadsheet number for NaN/inf: text
        c.kind = CellKind::Float;
        c.number = d;
        return c;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // An invalid date is an empty cell, not text.
        if (!d.isValid()) return c;
        if (!excelDateRange(d)) break;
        c.kind = CellKind::Date;
        c.when = QDateTime(d, QTime(0, 0));
        return c;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) return c;
        if (!excelDateRange(dt.date())) break;
        // A value at exactly midnight uses the date-only format; any other time uses the date-time
        // format.
        c.kind = dt.time() == QTime(0, 0) ? CellKind::Date : CellKind::DateTime;
        c.when = dt;
        return c;
    }
    default:
        break;
    }
    // Every other type, and any out-of-range value above, becomes its string. An empty string is
    // treated as Empty, so no cell is written.
    c.text = v.toString();
    c.kind = c.text.isEmpty() ? CellKind::Empty : CellKind::Text;
    return c;
}

// Estimated width in characters of a cell as a spreadsheet shows it.
int displayWidth(const Classified &c)
{
    switch (c.kind) {
    case CellKind::Empty: return 0;
    case CellKind::Bool: return 5;
    case CellKind::Date: return 10;
    case CellKind::DateTime: return 19;
    // The width is the count of digits plus the minus sign.
    case CellKind::Integer: return int(QString::number(qint64(c.number)).size());
    case CellKind::Float: {
        // Digits, grouping separators, two decimals.
        const int digits = int(QString::number(std::floor(std::fabs(c.number)), 'f', 0).size());
        // Example: 1234567.5 floors to 1234567, which is 7 digits; that gives 2 group separators
        // (6/3), plus 3 for ".dd", so 12. A negative value adds 1.
        return digits + (digits - 1) / 3 + 3 + (c.number < 0 ? 1 : 0);
    }
    case CellKind::Text: {
        int widest = 0;
        for (const QStringView line : QStringView(c.text).split(QLatin1Char('\n')))
            widest = std::max(widest, int(line.size()));
        return widest;
    }
    }
    return 0;
}

QByteArray cellText(const QString &text)
{
    // The limit counts UTF-16 units of the QString, not bytes of the UTF-8 result.
    if (text.size() <= kMaxCellText) return text.toUtf8();
    qsizetype n = kMaxCellText;
    // If the cut at 32767 would split a surrogate pair, one unit fewer is kept, so no lone half is
    // encoded.
    if (text.at(n - 1).isHighSurrogate()) --n;  // keep surrogate pairs whole
    return text.left(n).toUtf8();
}

lxw_datetime toLxw(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    lxw_datetime x{};
    x.year = d.year();
    x.month = d.month();
    x.day = d.day();
    x.hour = t.hour();
    x.min = t.minute();
    // Milliseconds become fractional seconds; for example, 12 s 250 ms gives 12.25.
    x.sec = t.second() + t.msec() / 1000.0;
    return x;
}

// A name in the target folder that does not exist yet; created empty right
// away so that a folder we cannot write to is reported before the work.
QString reserveTempName(const QString &target)
{
    const QFileInfo fi(target);
    const QDir dir = fi.absoluteDir();
    if (!dir.exists())
        fail(target, QStringLiteral("the folder %1 does not exist").arg(dir.path()), QStringLiteral("klasör yok"));
    if (fi.isDir()) fail(target, QStringLiteral("a folder with that name exists"), QStringLiteral("bu adda bir klasör var"));
    QString lastError;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The temporary file is a hidden name beside the target with a random 8-digit hex part.
        // Staying in the same folder lets the final rename replace the target directly.
        const QString name = dir.filePath(QStringLiteral(".%1.%2.part")
                                              .arg(fi.fileName())
                                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        QFile f(name);
        // NewOnly fails when the name already exists, so an existing file is never reused or
        // truncated.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            return name;
        }
        lastError = f.errorString();
        // Only a clash with an existing file is retried, up to 16 times. Any other open error,
        // such as a permission problem, fails at once.
        if (!QFileInfo::exists(name)) break;  // not a name clash: give up
    }
    fail(target, QStringLiteral("cannot create a file in %1: %2").arg(dir.path(), lastError),
         QStringLiteral("klasöre yazılamıyor"));
}

bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // QFile::rename refuses an existing destination, so the old file is removed first.
    QFile::remove(to);
    return QFile::rename(from, to);
#else
    // POSIX rename replaces `to` in one step. On failure it sets errno, which commit puts into its
    // message.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Owns the workbook and the temporary file until the export is complete.
class PendingWorkbook {
public:
    PendingWorkbook(const QString &target, const QString &temp) : target_(target), temp_(temp)
    {
        lxw_workbook_options options{};
        // Constant-memory mode flushes each row once a later row starts, so rows must be written
        // in increasing order. The header at row 0 followed by one forward walk keeps that order.
        // zip64 lets the archive grow past 4 GB.
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        const QByteArray name = QFile::encodeName(temp_);
        wb_ = workbook_new_opt(name.constData(), &options);
        if (!wb_) {
            // A constructor that throws never runs the destructor, so the reserved temporary file
            // is removed here.
            QFile::remove(temp_);
            fail(target_, QStringLiteral("cannot start the workbook (out of memory)"));
        }
    }
    ~PendingWorkbook()
    {
        // The destructor also runs while a fail exception unwinds. It frees a workbook that was
        // never closed and deletes the temporary file unless commit finished.
        if (wb_) lxw_workbook_free(wb_);
        if (!committed_) QFile::remove(temp_);
    }
    PendingWorkbook(const PendingWorkbook &) = delete;
    PendingWorkbook &operator=(const PendingWorkbook &) = delete;

    lxw_workbook *get() const { return wb_; }

    void commit()
    {
        lxw_workbook *wb = wb_;
        wb_ = nullptr;  // workbook_close frees it, whatever the outcome
        check(workbook_close(wb), target_, "writing the file");
        // committed_ is set only after the rename succeeds, so a failed rename still lets the
        // destructor remove the temporary file.
        if (!replaceFile(temp_, target_))
            fail(target_, QStringLiteral("cannot replace the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
                 QStringLiteral("dosya değiştirilemedi; başka bir programda açık olabilir"));
        committed_ = true;
    }

private:
    QString target_;
    QString temp_;
    lxw_workbook *wb_ = nullptr;
    bool committed_ = false;
};

}  // namespace

QString ExcelExportFileName(const QString &chosen)
{
    if (chosen.isEmpty()) return {};
    // Both separators count, so Windows paths split correctly. With no separator, nameStart is 0.
    const qsizetype slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    const qsizetype nameStart = slash + 1;
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start of the name ("/x/.rapor") is not an extension.
    if (dot > nameStart) return chosen.left(dot) + QLatin1String(".xlsx");
    return chosen + QLatin1String(".xlsx");
}

void ExportGridToExcel(const QString &fileName, const QAbstractItemModel *model,
                       const std::function<void(qint64, qint64)> &progress)
{
    if (fileName.isEmpty()) fail(fileName, QStringLiteral("no file name given"));
    if (!model) fail(fileName, QStringLiteral("no grid model given"));

    // The top-level column count applies to every row, including child rows.
    const int columns = model->columnCount();
    if (columns > kMaxSheetColumns)
        fail(fileName, QStringLiteral("%1 columns exceed the worksheet limit of %2").arg(columns).arg(kMaxSheetColumns),
             QStringLiteral("bir Excel sayfasına en çok %1 sütun sığar").arg(kMaxSheetColumns));
    const qint64 total = countRows(model);
    // One row is added for the header; for example, 1048576 model rows is one too many.
    if (total + 1 > kMaxSheetRows)
        fail(fileName, QStringLiteral("%1 rows exceed the worksheet limit of %2").arg(total).arg(kMaxSheetRows - 1),
             QStringLiteral("bir Excel sayfasına en çok %1 satır sığar").arg(kMaxSheetRows - 1));
    // Progress starts at 0 before any work, so a listener learns the total first.
    if (progress) progress(0, total);

    // Column widths from the header and the first rows.
    std::vector<QString> headers(static_cast<size_t>(columns));
    std::vector<int> widths(size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        headers[size_t(c)] = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Two extra characters allow for the bold header text.
        widths[size_t(c)] = int(headers[size_t(c)].size()) + 2;  // bold header
    }
    int sampled = 0;
    auto sample = [&](int row, const QModelIndex &parent) {
        for (int c = 0; c < columns; ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], displayWidth(classify(cellValue(model, row, c, parent))));
        // Returning false after the 1000th row stops the sampling walk.
        return ++sampled < kWidthSampleRows;
    };
    walkRows(model, QModelIndex(), sample);

    // The temporary file is reserved before the workbook exists, so an unwritable folder fails
    // before any rows are read.
    PendingWorkbook book(fileName, reserveTempName(fileName));
    lxw_workbook *wb = book.get();
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sayfa1");
    if (!ws) fail(fileName, QStringLiteral("cannot create the worksheet (temporary file not writable?)"));

    lxw_format *headerFmt = workbook_add_format(wb);
    lxw_format *numberFmt = workbook_add_format(wb);
    lxw_format *dateFmt = workbook_add_format(wb);
    lxw_format *dateTimeFmt = workbook_add_format(wb);
    if (!headerFmt || !numberFmt || !dateFmt || !dateTimeFmt) fail(fileName, QStringLiteral("out of memory"));
    format_set_bold(headerFmt);
    format_set_num_format(numberFmt, kExcelNumberFormat);
    format_set_num_format(dateFmt, kExcelDateFormat);
    format_set_num_format(dateTimeFmt, kExcelDateTimeFormat);

    for (int c = 0; c < columns; ++c) {
        // Example: a 3-character header gives 3+2+1 = 6, the minimum. A 100-character text column
        // is capped at 60.
        const double w = std::clamp(widths[size_t(c)] + 1, 6, 60);
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr), fileName, "column width");
    }
    // The header row stays in view while scrolling; a sheet without columns gets no freeze.
    if (columns > 0) worksheet_freeze_panes(ws, 1, 0);

    // Empty header texts are not written, so those header cells stay blank.
    for (int c = 0; c < columns; ++c)
        if (!headers[size_t(c)].isEmpty())
            check(worksheet_write_string(ws, 0, lxw_col_t(c), cellText(headers[size_t(c)]).constData(), headerFmt),
                  fileName, "header cell");

    // Data rows start at sheet row 1, below the header.
    lxw_row_t sheetRow = 1;
    qint64 done = 0;
    auto writeRow = [&](int row, const QModelIndex &parent) {
        for (int c = 0; c < columns; ++c) {
            const Classified v = classify(cellValue(model, row, c, parent));
            const lxw_col_t col = lxw_col_t(c);
            lxw_error err = LXW_NO_ERROR;
            switch (v.kind) {
            case CellKind::Empty: break;
            case CellKind::Integer: err = worksheet_write_number(ws, sheetRow, col, v.number, nullptr); break;
            case CellKind::Float: err = worksheet_write_number(ws, sheetRow, col, v.number, numberFmt); break;
            case CellKind::Bool: err = worksheet_write_boolean(ws, sheetRow, col, v.flag ? 1 : 0, nullptr); break;
            case CellKind::Date:
            case CellKind::DateTime: {
                lxw_datetime when = toLxw(v.when);
                err = worksheet_write_datetime(ws, sheetRow, col, &when,
                                               v.kind == CellKind::Date ? dateFmt : dateTimeFmt);
                break;
            }
            case CellKind::Text:
                err = worksheet_write_string(ws, sheetRow, col, cellText(v.text).constData(), nullptr);
                break;
            }
            check(err, fileName, "cell");
        }
        ++sheetRow;
        ++done;
        // Progress is reported every 1000 rows but never at done == total; the final call comes
        // only after commit. For example, 3000 rows report 1000, then 2000, then 3000 at the end.
        if (progress && done % kProgressStep == 0 && done < total) progress(done, total);
        return true;
    };
    walkRows(model, QModelIndex(), writeRow);

    // commit can throw; the final progress call only happens once the file is in place.
    book.commit();
    if (progress) progress(total, total);
}

}  // namespace tarsel
