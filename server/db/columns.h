#pragma once
// Result columns by name. The indexes of a query's columns are resolved once
// per query from its record, so that a loop over many rows reads by index:
//
//   QSqlQuery q = db.exec("SELECT sirano, adi FROM users");
//   const auto [sirano, adi] = ColumnIndexes(q, "sirano", "adi");
//   while (q.next()) use(q.value(sirano).toInt(), q.value(adi).toString());
//
// Wide selects keep their names in one list (ColumnIndexes(q, kNames)),
// indexed by an enum in the same order. Column names are those of the
// select list: the column's own name or its alias (write aliases in lower
// case; PostgreSQL folds unquoted names).

#include "server/db/pool.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <array>
#include <cstddef>
#include <string>

namespace tarsel::server {

// The index of column `name` in the query's result; throws DbError when the
// query has no such column.
inline int ColumnIndex(const QSqlRecord &record, const char *name)
{
    const int i = record.indexOf(QLatin1String(name));
    if (i < 0) throw DbError(std::string("Sorgu sonucunda beklenen sütun yok: ") + name);
    return i;
}

template <std::size_t N> std::array<int, N> ColumnIndexes(const QSqlQuery &query, const std::array<const char *, N> &names)
{
    const QSqlRecord record = query.record();
    std::array<int, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = ColumnIndex(record, names[i]);
    return out;
}

template <class... Names> std::array<int, sizeof...(Names)> ColumnIndexes(const QSqlQuery &query, Names... names)
{
    return ColumnIndexes(query, std::array<const char *, sizeof...(Names)>{names...});
}

// "a, b, c": a name list as a select or insert column list.
template <std::size_t N> QString ColumnList(const std::array<const char *, N> &names, const char *prefix = "")
{
    QString out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += QLatin1String(", ");
        out += QLatin1String(prefix) + QLatin1String(names[i]);
    }
    return out;
}

}  // namespace tarsel::server
