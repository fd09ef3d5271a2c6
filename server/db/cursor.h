#pragma once
// Rows of one statement read straight from the database library: texts as
// UTF-8 views, numbers as numbers. Large lists (a search answers thousands
// of rows of some forty values) are read this way instead of through
// QSqlQuery, which makes a QVariant and a UTF-16 copy of every value.
//
// The statement and its binds are as for Db::exec (positional '?'; on
// PostgreSQL they become $1, $2, ...). A lost PostgreSQL connection outside a
// transaction is reconnected and the statement run once more, as Db::exec
// does. Throws DbError.

#include "server/db/pool.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <string_view>

namespace tarsel::server {

class RowCursor {
public:
    RowCursor(Db &db, const QString &sql, const QVariantList &binds = {});
    ~RowCursor();
    RowCursor(const RowCursor &) = delete;
    RowCursor &operator=(const RowCursor &) = delete;

    int columnCount() const;
    // Index of a result column by name (case-insensitive), -1 when missing.
    int columnIndex(std::string_view name) const;

    // Moves to the next row; false after the last.
    bool next();

    // Values of the current row. A text view stays valid until next().
    bool isNull(int column) const;
    std::string_view text(int column) const;
    std::int64_t integer(int column) const;  // 0 for null; a real is cut towards zero
    double real(int column) const;            // 0 for null

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// Turns '?' placeholders outside quotes into $1, $2, ... (PostgreSQL).
QString NumberedPlaceholders(const QString &sql);

}  // namespace tarsel::server
