#pragma once
// Database access of tarsel-server.
//
// DbPool runs a fixed set of worker threads; each opens ONE database
// connection in its own thread (Qt SQL connections may only be used by the
// thread that opened them) and runs queued jobs in arrival order. A job gets
// the worker's Db, a thin wrapper with throwing helpers.
//
// Databases are chosen by a connection string:
//   sqlite:/path/to/file.db          (relative paths are taken from the data folder)
//   sqlite:///path/to/file.db
//   postgres://user:pass@host:5432/dbname?sslmode=require
//   postgresql://...                 (same)
// User name, password and database name may be percent-encoded. The query
// part is passed to the PostgreSQL client library as connection options;
// "host=/run/postgresql" there selects a Unix socket folder.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace tarsel::server {

enum class Dialect { SQLite, PostgreSQL };

const char *DialectName(Dialect d);

// Parsed form of a connection string.
struct DbSettings {
    Dialect dialect = Dialect::SQLite;
    QString databaseName;    // SQLite: absolute file path; PostgreSQL: database name
    QString host;            // PostgreSQL only; empty = client library default
    int port = -1;           // PostgreSQL only; -1 = default (5432)
    QString user;
    QString password;
    QString connectOptions;  // PostgreSQL: "key=value;key=value"

    QString driverName() const;  // "QSQLITE" or "QPSQL"
    // The connection string without the password, for logs and messages.
    QString describe() const;
};

// Throws std::invalid_argument with a Turkish message when text is not a
// usable connection string. dataDir resolves relative SQLite paths.
DbSettings ParseConnectionString(const QString &text, const QString &dataDir = QString());

// "sqlite:<dataDir>/tarsel.db"
QString DefaultConnectionString(const QString &dataDir);

// A failed database operation; what() is the driver's text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string &message, bool connectionLost = false, std::string sql = {})
        : std::runtime_error(message), connectionLost_(connectionLost), sql_(std::move(sql))
    {
    }
    // True when the connection to the server was lost (PostgreSQL).
    bool connectionLost() const { return connectionLost_; }
    // The statement that failed, when there was one.
    const std::string &sql() const { return sql_; }

private:
    bool connectionLost_;
    std::string sql_;
};

// Thrown by DbPool::post when the queue is full or the pool is stopped.
class DbPoolBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open connection, used only from the thread that created it.
class Db {
public:
    // Opens the connection in the calling thread under connectionName (unique
    // per thread) and applies the session settings (SQLite: WAL journal,
    // foreign keys, 5 s busy time-out, synchronous=NORMAL). Throws DbError.
    Db(DbSettings settings, QString connectionName);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    Dialect dialect() const { return settings_.dialect; }
    const DbSettings &settings() const { return settings_; }
    QSqlDatabase database() const;
    const QString &connectionName() const { return name_; }

    // Runs one statement with positional '?' binds and returns the active,
    // forward-only query (iterate with next()). Throws DbError with the
    // driver's text. On PostgreSQL a statement outside a transaction that
    // fails because the connection was lost is retried once on a new
    // connection (once per job, see DbPool).
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});

    // The first column of the first row, or an invalid QVariant without rows.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

    // Runs body inside a transaction: commit when it returns, rollback when
    // it throws (the exception is passed on). SQLite starts with BEGIN
    // IMMEDIATE so concurrent writers wait for each other (busy time-out)
    // instead of failing at commit. Nested calls use savepoints. On
    // PostgreSQL a transaction whose connection was lost is run once more on
    // a new connection, so body must not have effects outside the database
    // that cannot be repeated.
    void transaction(const std::function<void()> &body);
    bool inTransaction() const { return depth_ > 0; }

    // Closes and reopens the connection. Throws DbError.
    void reconnect();

    // For statements run through exec() and on the library's own handle
    // (RowCursor). ensureOpen: before a statement, a PostgreSQL connection
    // found closed is reopened once per job (else DbError).
    // failOrReconnect: a statement failed with `error`; a lost PostgreSQL
    // connection outside a transaction is reopened once per job and the call
    // returns (run the statement again); otherwise throws DbError.
    void ensureOpen(const QString &sql);
    void failOrReconnect(const std::string &error, bool lost, const QString &sql);

    // Called by the pool before each job: resets the per-job reconnect
    // allowance and reopens a connection known to be lost.
    void beginJob();
    // Called by the pool after each job: rolls back a transaction left open.
    void endJob();

private:
    void open();
    void applySessionSettings();
    void execRaw(const QString &sql);
    bool isConnectionLoss(const QSqlQuery &q) const;

    DbSettings settings_;
    QString name_;
    int depth_ = 0;
    int savepointSeq_ = 0;
    bool reconnectUsed_ = false;
    bool lost_ = false;
    std::string lastConnectError_;
};

struct DbPoolOptions {
    int threads = 0;               // 0 = max(2, hardware threads)
    std::size_t maxQueue = 10000;  // jobs waiting beyond this are refused
};

class DbPool {
public:
    using Job = std::function<void(Db &)>;

    explicit DbPool(DbSettings settings, DbPoolOptions options = {});
    ~DbPool();  // calls stop()
    DbPool(const DbPool &) = delete;
    DbPool &operator=(const DbPool &) = delete;

    // Starts the workers and waits until each has opened its connection.
    // Throws DbError (driver text) if any connection cannot be opened; no
    // worker is left running then.
    void start();

    // Queues a job. Returns false (and drops the job) when the queue is full
    // or the pool is not running. Jobs start in the order they were queued.
    // An exception escaping a job is logged; the worker goes on.
    [[nodiscard]] bool tryPost(Job job);
    // Same, but throws DbPoolBusy instead of returning false.
    void post(Job job);

    // Queues f and waits for its result (or exception). For start-up tasks;
    // never call it from a worker thread.
    template <class F>
    auto run(F &&f) -> std::invoke_result_t<F &, Db &>
    {
        using R = std::invoke_result_t<F &, Db &>;
        auto task = std::make_shared<std::packaged_task<R(Db &)>>(std::forward<F>(f));
        auto result = task->get_future();
        post([task](Db &db) { (*task)(db); });
        return result.get();
    }

    // Stops taking jobs, runs the ones already queued, closes the connections
    // and joins the workers. Safe to call more than once.
    void stop();

    int threadCount() const { return threads_; }
    std::size_t queueLength() const;
    std::size_t maxQueue() const { return options_.maxQueue; }
    const DbSettings &settings() const { return settings_; }

private:
    void workerMain(int index, std::promise<void> opened);

    DbSettings settings_;
    DbPoolOptions options_;
    int threads_ = 0;
    int poolId_ = 0;

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    bool running_ = false;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace tarsel::server
