/*
 * Runs one query through the native SQLite or PostgreSQL client library and reads its rows by
 * column index. For SQLite the constructor prepares the statement and binds each value by its
 * type, and next() steps it row by row; for PostgreSQL the constructor rewrites ? to $n, sends
 * every value as text and keeps the whole result, which next() walks with a row index. Callers
 * call next() before each row, then read columns with isNull, text, integer or real, finding
 * indexes with columnIndex. Impl owns the statement or result and frees it when the cursor is
 * destroyed.
 */
#include "server/db/cursor.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarsel::server {

namespace {

// Case is ignored only for ASCII letters, so "Sirano" matches "sirano", while bytes of 0x80 and
// above (parts of UTF-8 letters) must match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && !(x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y))) return false;
    }
    return true;
}

// A bind value as text for PostgreSQL (its text input form), or no value for null.
bool BindText(const QVariant &v, QByteArray &out)
{
    // Returning false leaves the caller's parameter pointer null, which PQexecParams sends as SQL
    // NULL.
    if (!v.isValid() || v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Bool: out = v.toBool() ? "true" : "false"; break;
    case QMetaType::Double:
    // 17 significant digits let the text parse back to the same double.
    case QMetaType::Float: out = QByteArray::number(v.toDouble(), 'g', 17); break;
    case QMetaType::QDateTime: out = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8(); break;
    case QMetaType::QDate: out = v.toDate().toString(Qt::ISODate).toUtf8(); break;
    case QMetaType::QByteArray: out = v.toByteArray(); break;
    default: out = v.toString().toUtf8();
    }
    return true;
}

// Tries the whole text as an integer, then PostgreSQL's "t"/"f", then a double truncated toward
// zero: "12.9" gives 12, and text that fails every parse gives 0.
std::int64_t ParseInteger(std::string_view t)
{
    std::int64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
    if (t == "t") return 1;  // a PostgreSQL boolean
    if (t == "f") return 0;
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return std::isfinite(d) ? std::int64_t(d) : 0;
}

// A valid leading number is enough ("3.5x" gives 3.5); "t" gives 1, and "f" or any other
// unparsable text gives 0.
double ParseReal(std::string_view t)
{
    double d = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec == std::errc()) return d;
    if (t == "t") return 1;
    return 0;
}

}  // namespace

// Numbers each ? outside quotes in order, so "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b =
// '?' AND c = $2". A doubled quote closes and reopens the quote, so its contents stay protected.
QString NumberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

struct RowCursor::Impl {
    Dialect dialect;
    // SQLite
    sqlite3_stmt *stmt = nullptr;
    // PostgreSQL: the whole result arrives at once
    PGresult *result = nullptr;
    // row starts at -1 so the first next() lands on row 0.
    int row = -1, rows = 0;

    ~Impl()
    {
        if (stmt) sqlite3_finalize(stmt);
        if (result) PQclear(result);
    }
};

namespace {

// The driver's handle: sqlite3* for SQLite; PGconn* for PostgreSQL, which
// Qt names by its struct (pg_conn*).
void *NativeHandle(Db &db, std::initializer_list<const char *> typeNames)
{
    // The handle variant holds a pointer typed by the driver's type name; on a match its stored
    // pointer is read out of constData().
    const QVariant h = db.database().driver()->handle();
    if (!h.isValid()) return nullptr;
    for (const char *name : typeNames)
        if (qstrcmp(h.typeName(), name) == 0) return *static_cast<void *const *>(h.constData());
    return nullptr;
}

}  // namespace

RowCursor::RowCursor(Db &db, const QString &sql, const QVariantList &binds) : d_(std::make_unique<Impl>())
{
    d_->dialect = db.dialect();
    if (d_->dialect == Dialect::SQLite) {
        auto *handle = static_cast<sqlite3 *>(NativeHandle(db, {"sqlite3*"}));
        // Error texts carry at most the first 500 characters of the SQL.
        if (!handle) throw DbError("SQLite bağlantısı açık değil", false, sql.left(500).toStdString());
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &d_->stmt, nullptr) != SQLITE_OK)
            throw DbError(sqlite3_errmsg(handle), false, sql.left(500).toStdString());
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds[i];
            int rc;
            // SQLite parameter positions start at 1, hence i + 1.
            if (!v.isValid() || v.isNull()) {
                rc = sqlite3_bind_null(d_->stmt, i + 1);
            } else {
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                // Booleans are stored as the integers 0 and 1.
                case QMetaType::Bool: rc = sqlite3_bind_int64(d_->stmt, i + 1, v.toLongLong()); break;
                case QMetaType::Double:
                case QMetaType::Float: rc = sqlite3_bind_double(d_->stmt, i + 1, v.toDouble()); break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b and
                    // s go out of scope at the end of the case.
                    rc = sqlite3_bind_blob(d_->stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QByteArray s = v.toString().toUtf8();
                    rc = sqlite3_bind_text(d_->stmt, i + 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                }
                }
            }
            if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(handle), false, sql.left(500).toStdString());
        }
        // The statement is only prepared here; the first next() runs it.
        return;
    }

    const QByteArray text = NumberedPlaceholders(sql).toUtf8();
    std::vector<QByteArray> values(std::size_t(binds.size()));
    // params points into values, so values must stay unresized and alive until PQexecParams
    // returns.
    std::vector<const char *> params(std::size_t(binds.size()), nullptr);
    for (int i = 0; i < binds.size(); ++i)
        if (BindText(binds[i], values[std::size_t(i)])) params[std::size_t(i)] = values[std::size_t(i)].constData();
    // After a reconnect the whole query is sent again; the loop ends only by returning a result or
    // by the throw from failOrReconnect.
    for (;;) {
        db.ensureOpen(sql);
        auto *conn = static_cast<PGconn *>(NativeHandle(db, {"pg_conn*", "PGconn*"}));
        if (!conn || PQstatus(conn) == CONNECTION_BAD) {
            db.failOrReconnect("PostgreSQL bağlantısı yok", true, sql);  // reconnects once or throws
            continue;
        }
        // Null parameter types let the server infer them, and result format 0 asks for text, which
        // is why the readers below parse text.
        PGresult *r = PQexecParams(conn, text.constData(), int(params.size()), nullptr, params.data(), nullptr,
                                   nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
            d_->result = r;
            d_->rows = PQntuples(r);
            return;
        }
        // A null result carries no message, so the connection's message is used; trailing newlines
        // and spaces are trimmed.
        std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        PQclear(r);
        // The connection status is checked after the failure so that failOrReconnect can tell a
        // lost connection from an error in the statement.
        const bool lost = PQstatus(conn) == CONNECTION_BAD;
        db.failOrReconnect(message, lost, sql);  // throws unless a lost connection was reopened
    }
}

RowCursor::~RowCursor() = default;

int RowCursor::columnCount() const
{
    return d_->dialect == Dialect::SQLite ? sqlite3_column_count(d_->stmt) : PQnfields(d_->result);
}

int RowCursor::columnIndex(std::string_view name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const char *c = d_->dialect == Dialect::SQLite ? sqlite3_column_name(d_->stmt, i) : PQfname(d_->result, i);
        if (c && SameName(c, name)) return i;
    }
    return -1;
}

bool RowCursor::next()
{
    // Once past the last row, row stays at or beyond rows, so further calls keep returning false.
    if (d_->dialect == Dialect::PostgreSQL) return ++d_->row < d_->rows;
    const int rc = sqlite3_step(d_->stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other step result is an error, reported with the statement's own SQL.
    sqlite3 *handle = sqlite3_db_handle(d_->stmt);
    throw DbError(sqlite3_errmsg(handle), false, sqlite3_sql(d_->stmt) ? sqlite3_sql(d_->stmt) : "");
}

bool RowCursor::isNull(int c) const
{
    return d_->dialect == Dialect::SQLite ? sqlite3_column_type(d_->stmt, c) == SQLITE_NULL
                                          : PQgetisnull(d_->result, d_->row, c) != 0;
}

std::string_view RowCursor::text(int c) const
{
    if (d_->dialect == Dialect::SQLite) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(d_->stmt, c));
        // A NULL column gives an empty view; the view points into the cursor's current row and is
        // only valid until the next call to next().
        return t ? std::string_view(t, std::size_t(sqlite3_column_bytes(d_->stmt, c))) : std::string_view();
    }
    // PQgetvalue gives an empty string for NULL, so only isNull tells NULL apart from empty text.
    return std::string_view(PQgetvalue(d_->result, d_->row, c), std::size_t(PQgetlength(d_->result, d_->row, c)));
}

std::int64_t RowCursor::integer(int c) const
{
    if (d_->dialect == Dialect::SQLite) {
        // Stored floats are truncated toward zero, and non-finite values become 0.
        if (sqlite3_column_type(d_->stmt, c) == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(d_->stmt, c);
            return std::isfinite(d) ? std::int64_t(d) : 0;
        }
        return sqlite3_column_int64(d_->stmt, c);
    }
    // NULL reads as 0, the same value SQLite's sqlite3_column_int64 gives for NULL.
    if (PQgetisnull(d_->result, d_->row, c)) return 0;
    return ParseInteger(text(c));
}

double RowCursor::real(int c) const
{
    if (d_->dialect == Dialect::SQLite) return sqlite3_column_double(d_->stmt, c);
    // NULL reads as 0.
    if (PQgetisnull(d_->result, d_->row, c)) return 0;
    return ParseReal(text(c));
}

}  // namespace tarsel::server
