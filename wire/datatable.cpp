/*
 * Stores each column's cells in the typed vector its FieldType selects, with strings and blobs as
 * slices of one byte arena bounded by an offsets vector. Null flags exist only after a first null.
 * Converting appenders and setters share one set of rules, and readers convert back. DataTable
 * keeps its columns equally long and undoes a half-appended row when a conversion throws.
 */
#include "wire/datatable.h"

#include <QDateTime>

#include <cmath>
#include <stdexcept>

namespace tarsel {

namespace {
struct TypeName {
    FieldType type;
    const char *name;
};
// One table serves both directions, so a name added here is both written and accepted; lookup is a
// linear scan over eight entries.
constexpr TypeName kTypeNames[] = {
    {FieldType::String, "string"}, {FieldType::Int32, "int32"},     {FieldType::Int64, "int64"},
    {FieldType::Float64, "float64"}, {FieldType::Currency, "currency"}, {FieldType::Bool, "bool"},
    {FieldType::DateTime, "datetime"}, {FieldType::Blob, "blob"},
};
}  // namespace

const char *FieldTypeName(FieldType t)
{
    for (const auto &tn : kTypeNames)
        if (tn.type == t) return tn.name;
    return "string";
}

std::optional<FieldType> FieldTypeFromName(std::string_view name)
{
    for (const auto &tn : kTypeNames)
        if (name == tn.name) return tn.type;
    return std::nullopt;
}

DataColumn::DataColumn(QString n, FieldType t, int s) : name(std::move(n)), type(t), size(s) {}

void DataColumn::reserve(std::size_t rows, std::size_t arenaBytes)
{
    switch (type) {
    case FieldType::Int32: i32_.reserve(rows); break;
    case FieldType::Int64: i64_.reserve(rows); break;
    case FieldType::Float64:
    case FieldType::Currency:
    case FieldType::DateTime: f64_.reserve(rows); break;
    case FieldType::Bool: u8_.reserve(rows); break;
    case FieldType::String:
    case FieldType::Blob:
        // There is one more offset than rows: row r spans offs_[r] to offs_[r+1].
        offs_.reserve(rows + 1);
        arena_.reserve(arenaBytes);
        break;
    }
}

void DataColumn::clearRows()
{
    rows_ = 0;
    i32_.clear();
    i64_.clear();
    f64_.clear();
    u8_.clear();
    arena_.clear();
    // Restores the leading 0 offset that bytesAt needs for row 0; the cleared vectors keep their
    // capacity.
    offs_.assign(1, 0);
    nulls_.clear();
}

void DataColumn::markNotNull()
{
    // Each present row adds a 0 flag only once the flag vector exists, which keeps it as long as
    // the row count.
    if (!nulls_.empty()) nulls_.push_back(0);
    ++rows_;
}

void DataColumn::appendNull()
{
    // On the first null, flags for all earlier rows are created as 0: after 3 rows nulls_ becomes
    // {0,0,0} and then {0,0,0,1}.
    if (nulls_.empty()) nulls_.assign(rows_, 0);
    switch (type) {
    case FieldType::Int32: i32_.push_back(0); break;
    case FieldType::Int64: i64_.push_back(0); break;
    case FieldType::Float64:
    case FieldType::Currency:
    case FieldType::DateTime: f64_.push_back(0.0); break;
    case FieldType::Bool: u8_.push_back(0); break;
    case FieldType::String:
    // A text null is an empty slice: the offset repeats the arena's end.
    case FieldType::Blob: offs_.push_back(arena_.size()); break;
    }
    nulls_.push_back(1);
    ++rows_;
}

void DataColumn::appendInt32(std::int32_t v)
{
    i32_.push_back(v);
    markNotNull();
}

void DataColumn::appendInt64(std::int64_t v)
{
    i64_.push_back(v);
    markNotNull();
}

void DataColumn::appendDouble(double v)
{
    f64_.push_back(v);
    markNotNull();
}

void DataColumn::appendBool(bool v)
{
    u8_.push_back(v ? 1 : 0);
    markNotNull();
}

void DataColumn::appendBytes(std::string_view s)
{
    arena_.append(s.data(), s.size());
    offs_.push_back(arena_.size());
    markNotNull();
}

void DataColumn::appendString(const QString &s)
{
    const QByteArray u = s.toUtf8();
    appendBytes(std::string_view(u.constData(), std::size_t(u.size())));
}

void DataColumn::appendVariant(const QVariant &v)
{
    // Both an invalid QVariant and a null one of any type become a null cell.
    if (!v.isValid() || v.isNull()) {
        appendNull();
        return;
    }
    bool ok = true;
    switch (type) {
    case FieldType::Int32: {
        const qlonglong x = v.toLongLong(&ok);
        // An out-of-range value is refused rather than cut: 3000000000 fails for Int32.
        if (ok && (x < INT32_MIN || x > INT32_MAX)) ok = false;
        if (ok) appendInt32(std::int32_t(x));
        break;
    }
    case FieldType::Int64: {
        const qlonglong x = v.toLongLong(&ok);
        if (ok) appendInt64(x);
        break;
    }
    case FieldType::Float64:
    case FieldType::Currency: {
        const double x = v.toDouble(&ok);
        if (ok) appendDouble(x);
        break;
    }
    case FieldType::DateTime: {
        // Dates become OLE day numbers: 1900-01-01 12:00 is 2 days and 12 hours after the epoch,
        // so 2.5. Other variants are read as a ready day number.
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
            const QDateTime dt = v.toDateTime();
            // The date and time fields are taken as they read, without the source's time zone or
            // offset.
            const qint64 ms = epoch.msecsTo(QDateTime(dt.date(), dt.time()));
            appendDouble(double(ms) / 86400000.0);
        } else {
            const double x = v.toDouble(&ok);
            if (ok) appendDouble(x);
        }
        break;
    }
    case FieldType::Bool:
        // Text counts as true only as "1" or "true", in any case and with any padding; "yes" or
        // "0" give false and never throw.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            appendBool(s == u"1" || s == u"true");
        } else {
            appendBool(v.toBool());
        }
        break;
    case FieldType::String: appendString(v.toString()); break;
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        appendBytes(std::string_view(b.constData(), std::size_t(b.size())));
        break;
    }
    }
    // A failed conversion appended nothing, so the column is unchanged when this throws.
    if (!ok)
        throw std::invalid_argument("column " + name.toStdString() + ": value '" +
                                    v.toString().toStdString() + "' is not of type " +
                                    FieldTypeName(type));
}

QString DataColumn::stringAt(std::size_t row) const
{
    if (isNull(row)) return {};
    switch (type) {
    case FieldType::String: {
        const auto b = bytesAt(row);
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
    case FieldType::Blob: return QString();
    case FieldType::Int32: return QString::number(i32_[row]);
    case FieldType::Int64: return QString::number(i64_[row]);
    case FieldType::Bool: return u8_[row] ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float64:
    case FieldType::Currency:
    // Up to 15 significant digits are written, so 0.1+0.2 shows as "0.3"; a DateTime shows its day
    // number, such as "45000.5", not a date.
    case FieldType::DateTime: return QString::number(f64_[row], 'g', 15);
    }
    return {};
}

QVariant DataColumn::variantAt(std::size_t row) const
{
    if (isNull(row)) return {};
    switch (type) {
    case FieldType::String: return stringAt(row);
    case FieldType::Int32: return QVariant(i32_[row]);
    case FieldType::Int64: return QVariant(qint64(i64_[row]));
    case FieldType::Float64:
    case FieldType::Currency: return QVariant(f64_[row]);
    case FieldType::DateTime: {
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        return epoch.addMSecs(qint64(std::llround(f64_[row] * 86400000.0)));
    }
    case FieldType::Bool: return QVariant(u8_[row] != 0);
    case FieldType::Blob: {
        const auto b = bytesAt(row);
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    }
    return {};
}

double DataColumn::numberAt(std::size_t row) const
{
    if (isNull(row)) return 0.0;
    switch (type) {
    case FieldType::Int32: return i32_[row];
    case FieldType::Int64: return double(i64_[row]);
    case FieldType::Float64:
    case FieldType::Currency:
    case FieldType::DateTime: return f64_[row];
    case FieldType::Bool: return u8_[row] ? 1.0 : 0.0;
    // Text is parsed in the C locale; text that is not a number gives 0.
    case FieldType::String: return stringAt(row).toDouble();
    case FieldType::Blob: return 0.0;
    }
    return 0.0;
}

void DataColumn::setInt32(std::size_t row, std::int32_t v)
{
    i32_.at(row) = v;
    clearNull(row);
}

void DataColumn::setInt64(std::size_t row, std::int64_t v)
{
    i64_.at(row) = v;
    clearNull(row);
}

void DataColumn::setDouble(std::size_t row, double v)
{
    f64_.at(row) = v;
    clearNull(row);
}

void DataColumn::setBool(std::size_t row, bool v)
{
    u8_.at(row) = v ? 1 : 0;
    clearNull(row);
}

void DataColumn::setBytes(std::size_t row, std::string_view v)
{
    if (row >= rows_) throw std::out_of_range("row out of range");
    const std::uint64_t start = offs_[row];
    const std::uint64_t oldLen = offs_[row + 1] - start;
    arena_.replace(start, oldLen, v.data(), v.size());
    const std::int64_t delta = std::int64_t(v.size()) - std::int64_t(oldLen);
    // Every later row's offsets move by the length change. With "ab","cde" and offsets {0,2,5},
    // setting row 0 to "x" gives delta -1 and offsets {0,1,4}.
    if (delta != 0)
        for (std::size_t r = row + 1; r < offs_.size(); ++r) offs_[r] = std::uint64_t(std::int64_t(offs_[r]) + delta);
    clearNull(row);
}

void DataColumn::setString(std::size_t row, const QString &v)
{
    const QByteArray u = v.toUtf8();
    setBytes(row, std::string_view(u.constData(), std::size_t(u.size())));
}

void DataColumn::setNull(std::size_t row)
{
    if (row >= rows_) throw std::out_of_range("row out of range");
    // A text cell's bytes are dropped from the arena first, so a null keeps the empty-slice form
    // that appendNull gives it.
    if (type == FieldType::String || type == FieldType::Blob) setBytes(row, {});
    // Flags for all rows are created on the first null, as in appendNull.
    if (nulls_.empty()) nulls_.assign(rows_, 0);
    nulls_[row] = 1;
}

void DataColumn::setVariant(std::size_t row, const QVariant &v)
{
    // The row is checked before converting; a conversion error then leaves the target cell
    // untouched, since appendVariant throws inside the scratch column.
    if (row >= rows_) throw std::out_of_range("row out of range");
    // Convert through a one-cell column so the rules stay those of appendVariant.
    DataColumn one(name, type, size);
    one.appendVariant(v);
    if (one.isNull(0)) {
        setNull(row);
        return;
    }
    switch (type) {
    case FieldType::Int32: setInt32(row, one.int32At(0)); break;
    case FieldType::Int64: setInt64(row, one.int64At(0)); break;
    case FieldType::Float64:
    case FieldType::Currency:
    case FieldType::DateTime: setDouble(row, one.doubleAt(0)); break;
    case FieldType::Bool: setBool(row, one.boolAt(0)); break;
    case FieldType::String:
    case FieldType::Blob: setBytes(row, one.bytesAt(0)); break;
    }
}

// Counts capacity, not used size, so reserved but unused storage is included; element sizes are
// hard-coded per vector.
std::size_t DataColumn::memoryBytes() const
{
    return i32_.capacity() * 4 + i64_.capacity() * 8 + f64_.capacity() * 8 + u8_.capacity() +
           arena_.capacity() + offs_.capacity() * 8 + nulls_.capacity();
}

// Linear scan; with duplicate names the first match wins, and "barkod" finds "BARKOD".
int DataTable::indexOf(const QString &name) const
{
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const DataColumn *DataTable::column(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &columns[i];
}

DataColumn *DataTable::column(const QString &name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &columns[i];
}

DataColumn &DataTable::addColumn(const QString &name, FieldType type, int size)
{
    // A new column would start with 0 rows and break the equal-length rule that rowCount relies
    // on, since rowCount reads only the first column.
    if (rowCount() != 0) throw std::logic_error("cannot add a column to a table that has rows");
    // emplace_back may reallocate, so pointers and references from earlier column() or addColumn
    // calls can dangle.
    columns.emplace_back(name, type, size);
    return columns.back();
}

void DataTable::addColumns(std::initializer_list<ColumnSpec> specs)
{
    for (const ColumnSpec &c : specs) addColumn(QString::fromLatin1(c.name), c.type, c.size);
}

void DataTable::clearRows()
{
    for (auto &c : columns) c.clearRows();
    // The cut marker belongs to the old rows, so it resets with them; the columns stay.
    matchedRows = -1;
}

QString DataTable::text(std::size_t row, const QString &col) const
{
    const DataColumn *c = column(col);
    // A row past the end gives an empty text, like a null cell or a missing column.
    return c && row < c->rowCount() ? c->stringAt(row) : QString();
}

std::int32_t DataTable::int32(std::size_t row, const QString &col) const
{
    const DataColumn *c = column(col);
    if (!c || row >= c->rowCount() || c->isNull(row)) return 0;
    if (c->type == FieldType::Int32) return c->int32At(row);
    // Fractions are cut towards zero; a value no 32-bit integer can hold is
    // an error of the table, not a number to wrap or guess.
    const double v = std::trunc(c->numberAt(row));
    // Written as a negated range test so that NaN, which fails every comparison, reaches the
    // throw; 7.9 becomes 7 and -7.9 becomes -7.
    if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX)))
        throw std::out_of_range("column " + c->name.toStdString() + ", row " + std::to_string(row) + ": " +
                                std::to_string(c->numberAt(row)) + " does not fit a 32-bit integer");
    return std::int32_t(v);
}

double DataTable::number(std::size_t row, const QString &col) const
{
    const DataColumn *c = column(col);
    return c && row < c->rowCount() ? c->numberAt(row) : 0.0;
}

void DataTable::appendRow(const QVariantList &values)
{
    if (values.size() != qsizetype(columns.size()))
        throw std::invalid_argument("row has " + std::to_string(values.size()) + " values, table has " +
                                    std::to_string(columns.size()) + " columns");
    // This is the row count before the attempt; columns before the failing one have already grown
    // by one.
    const std::size_t before = rowCount();
    try {
        for (std::size_t i = 0; i < columns.size(); ++i) columns[i].appendVariant(values[qsizetype(i)]);
    } catch (...) {
        // Keep the table rectangular: drop the partial row.
        for (auto &c : columns)
            if (c.rowCount() > before) {
                // rebuild only the affected column up to `before` rows
                DataColumn rebuilt(c.name, c.type, c.size);
                // Carried over by hand because the rebuilt column starts from the constructor.
                rebuilt.displayFormat = c.displayFormat;
                for (std::size_t r = 0; r < before; ++r) rebuilt.appendVariant(c.variantAt(r));
                c = std::move(rebuilt);
            }
        // The original exception reaches the caller after the table is back to its earlier rows.
        throw;
    }
}

void DataTable::checkShape() const
{
    for (const auto &c : columns)
        if (c.rowCount() != rowCount())
            throw std::logic_error("column " + c.name.toStdString() + " has a different row count");
}

std::size_t DataTable::memoryBytes() const
{
    std::size_t n = 0;
    for (const auto &c : columns) n += c.memoryBytes();
    return n;
}

}  // namespace tarsel
