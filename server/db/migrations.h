#pragma once
// Schema migrations of the tarsel-server database.
//
// The schema is the result of an ordered list of migrations. Each migration
// is a list of SQL statements written once for both databases, with a few
// placeholders replaced per dialect (ApplyDialect):
//
//   placeholder   SQLite                              PostgreSQL
//   {{ID}}        INTEGER PRIMARY KEY AUTOINCREMENT   BIGSERIAL PRIMARY KEY
//   {{INT}}       INTEGER                             INTEGER
//   {{BIGINT}}    INTEGER                             BIGINT
//   {{TEXT}}      TEXT                                TEXT
//   {{REAL}}      REAL                                DOUBLE PRECISION
//   {{MONEY}}     REAL                                NUMERIC(18,4)
//   {{BLOB}}      BLOB                                BYTEA
//   {{BOOL}}      INTEGER                             SMALLINT
//   {{NOW}}       the current UTC time as text "YYYY-MM-DD HH:MM:SS" (for column defaults)
//
// The table schema_version(version, applied_at) records what has been
// applied. Every migration runs in its own transaction together with its
// schema_version row, so a failed migration leaves nothing behind, and
// applied ones are skipped: running the migrations again changes nothing.
// Two servers starting at once are serialised (SQLite: BEGIN IMMEDIATE;
// PostgreSQL: a table lock on schema_version).

#include "server/db/pool.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tarsel::server {

struct Migration {
    int version = 0;
    QString title;
    QStringList statements;
    // Work on the data that SQL alone cannot do, run after the statements in
    // the same transaction (may be empty).
    std::function<void(Db &)> code;
    // The oldest server that may still serve a database with this migration
    // applied, by the newest migration that server knows: an "expand" step
    // (new tables, new columns with defaults, nothing the older code reads
    // changed) sets the version before it, so that instances of the older
    // version keep serving during a rolling upgrade. 0: only servers that
    // know this migration.
    int readableFrom = 0;
};

// The migrations of this server version, in ascending version order.
const std::vector<Migration> &Migrations();

// Highest version in Migrations().
int LatestSchemaVersion();

// Replaces the placeholders above. Throws std::invalid_argument on an
// unknown or unterminated placeholder.
QString ApplyDialect(const QString &sql, Dialect dialect);

// Inside a transaction: waits for, and takes, the lock that serialises what
// creates or seeds across every server on the database, until the
// transaction ends. PostgreSQL: a transaction advisory lock of the schema;
// SQLite: the database's write lock, taken at once by a write that changes
// nothing (a read first could leave two servers each waiting for the other).
// Needs the table schema_version.
void TakeSchemaLock(Db &db);

// Highest applied version, 0 for a database without schema_version.
int CurrentSchemaVersion(Db &db);

struct MigrationReport {
    int before = 0;
    int after = 0;
    std::vector<int> applied;
};

// Applies the migrations not applied yet, in order. Throws DbError when a
// statement fails (that migration is rolled back; earlier ones stay) and
// when the database holds a migration newer than the newest of the list
// that is not marked readable by it (readableFrom).
MigrationReport RunMigrations(Db &db, const std::vector<Migration> &migrations = Migrations());

} // namespace tarsel::server
