#pragma once
// Optional PostgreSQL tests: they run when the environment variable
// TARSEL_TEST_PG holds a connection string (for example
// postgres://tarsel:secret@localhost/tarsel_test) and are skipped otherwise.
// Each test works in a schema of its own, created here and dropped after.

#include "server/db/pool.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <unistd.h>

namespace tarsel::test {

inline QString PgTestConnectionString()
{
    return qEnvironmentVariable("TARSEL_TEST_PG").trimmed();
}

inline bool PgTestAvailable()
{
    return !PgTestConnectionString().isEmpty();
}

class PgTestSchema {
public:
    PgTestSchema()
    {
        static std::atomic<int> seq{0};
        name_ = QStringLiteral("tarsel_test_%1_%2").arg(::getpid()).arg(++seq);
        base_ = server::ParseConnectionString(PgTestConnectionString());
        server::Db db(base_, QStringLiteral("pg-schema-setup"));
        db.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(name_));
        db.exec(QStringLiteral("CREATE SCHEMA %1").arg(name_));
    }
    ~PgTestSchema()
    {
        try {
            server::Db db(base_, QStringLiteral("pg-schema-teardown"));
            db.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(name_));
        } catch (...) {
        }
    }
    PgTestSchema(const PgTestSchema &) = delete;
    PgTestSchema &operator=(const PgTestSchema &) = delete;

    const QString &name() const { return name_; }

    // The connection string (for --db) whose search_path is the test schema.
    QString url() const
    {
        const QString base = PgTestConnectionString();
        return base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("options=-csearch_path%3D") + name_;
    }

    // Connection settings whose search_path is the test schema.
    server::DbSettings settings() const
    {
        server::DbSettings s = base_;
        s.connectOptions += (s.connectOptions.isEmpty() ? QString() : QStringLiteral(";")) +
                            QStringLiteral("options=-csearch_path=") + name_;
        return s;
    }

private:
    QString name_;
    server::DbSettings base_;
};

} // namespace tarsel::test
