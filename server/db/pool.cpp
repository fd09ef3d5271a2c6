#include "server/db/pool.h"

#include "server/base/log.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

namespace tarsel::server {

namespace {

std::atomic<int> g_poolSeq{0};

constexpr int kSqliteBusyTimeoutMs = 5000;
// Bytes of the database file a SQLite connection reads through a memory map.
constexpr qint64 kSqliteMmapBytes = qint64(256) << 20;

std::string ErrorText(const QSqlError &e)
{
    QString t = e.text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("bilinmeyen veritabanı hatası");
    return t.toStdString();
}

[[noreturn]] void Invalid(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

bool ValidOptionKey(const QString &k)
{
    if (k.isEmpty())
        return false;
    for (QChar c : k)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

bool ValidOptionValue(const QString &v)
{
    for (QChar c : v)
        if (c.isSpace() || c == u';' || c == u'\'' || c == u'\\' || c == u'"')
            return false;
    return true;
}

} // namespace

const char *DialectName(Dialect d)
{
    return d == Dialect::SQLite ? "SQLite" : "PostgreSQL";
}

QString DbSettings::driverName() const
{
    return dialect == Dialect::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

QString DbSettings::describe() const
{
    if (dialect == Dialect::SQLite)
        return QStringLiteral("sqlite:") + databaseName;
    QString s = QStringLiteral("postgres://");
    if (!user.isEmpty())
        s += user + u'@';
    s += host.contains(u':') ? u'[' + host + u']' : host;
    if (port > 0)
        s += u':' + QString::number(port);
    s += u'/' + databaseName;
    if (!connectOptions.isEmpty())
        s += u'?' + QString(connectOptions).replace(u';', u'&');
    return s;
}

QString DefaultConnectionString(const QString &dataDir)
{
    return QStringLiteral("sqlite:") + QDir(dataDir).filePath(QStringLiteral("tarsel.db"));
}

DbSettings ParseConnectionString(const QString &textIn, const QString &dataDir)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty())
        Invalid(QStringLiteral("Veritabanı bağlantı metni boş"));

    DbSettings s;
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        QString path = text.mid(7);
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);  // sqlite:///abs/file.db
        if (path.isEmpty())
            Invalid(QStringLiteral("SQLite bağlantı metninde dosya yolu yok: ") + text);
        if (path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")))
            Invalid(QStringLiteral("Bellek içi SQLite veritabanı kullanılamaz (her bağlantı ayrı bir "
                                   "veritabanı görürdü); bir dosya yolu verin: ") +
                    text);
        if (QDir::isRelativePath(path))
            path = QDir(dataDir.isEmpty() ? QDir::currentPath() : dataDir).absoluteFilePath(path);
        s.dialect = Dialect::SQLite;
        s.databaseName = QDir::cleanPath(path);
        return s;
    }

    const bool pg = text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) ||
                    text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive);
    if (!pg)
        Invalid(QStringLiteral("Tanınmayan veritabanı bağlantı metni \"%1\"; beklenen "
                               "\"sqlite:/yol/dosya.db\" veya "
                               "\"postgres://kullanici:sifre@sunucu:5432/veritabani\"")
                    .arg(text));

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        Invalid(QStringLiteral("Geçersiz PostgreSQL bağlantı metni: ") + url.errorString());
    if (!url.fragment().isEmpty())
        Invalid(QStringLiteral("PostgreSQL bağlantı metninde '#' kodlanmadan kullanılamaz (%23 yazın)"));

    s.dialect = Dialect::PostgreSQL;
    s.host = url.host(QUrl::FullyDecoded);
    s.port = url.port(-1);
    if (s.port == 0)
        Invalid(QStringLiteral("Geçersiz PostgreSQL portu: 0"));
    s.user = url.userName(QUrl::FullyDecoded);
    s.password = url.password(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.contains(u'/'))
        Invalid(QStringLiteral("PostgreSQL veritabanı adı '/' içeremez: ") + path);
    s.databaseName = path;

    QStringList options;
    bool haveTimeout = false, haveAppName = false;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!ValidOptionKey(key))
            Invalid(QStringLiteral("Geçersiz PostgreSQL bağlantı seçeneği: ") + key);
        if (key == QLatin1String("host")) {
            if (!s.host.isEmpty())
                Invalid(QStringLiteral("PostgreSQL sunucusu hem adreste hem \"host=\" seçeneğinde verilmiş"));
            s.host = value;
            continue;
        }
        if (key == QLatin1String("port") || key == QLatin1String("user") || key == QLatin1String("password") ||
            key == QLatin1String("dbname"))
            Invalid(QStringLiteral("\"%1\" seçeneği yerine adresin ilgili bölümünü kullanın").arg(key));
        if (!ValidOptionValue(value))
            Invalid(QStringLiteral("PostgreSQL bağlantı seçeneğinin değeri boşluk, tırnak, '\\' veya ';' "
                                   "içeremez: ") +
                    key);
        haveTimeout |= key == QLatin1String("connect_timeout");
        haveAppName |= key == QLatin1String("application_name");
        options << key + u'=' + value;
    }
    // A server that cannot be reached must fail a request, not hang it.
    if (!haveTimeout)
        options << QStringLiteral("connect_timeout=10");
    if (!haveAppName)
        options << QStringLiteral("application_name=tarsel-server");
    s.connectOptions = options.join(u';');
    return s;
}

// --------------------------------------------------------------------------
// Db

Db::Db(DbSettings settings, QString connectionName)
    : settings_(std::move(settings)), name_(std::move(connectionName))
{
    try {
        open();
    } catch (...) {
        QSqlDatabase::removeDatabase(name_);
        throw;
    }
}

Db::~Db()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase Db::database() const
{
    return QSqlDatabase::database(name_, false);
}

void Db::open()
{
    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase(settings_.driverName(), name_);
    if (!db.isValid() || !db.driver())
        throw DbError("Veritabanı sürücüsü yüklenemedi: " + settings_.driverName().toStdString());
    db.setDatabaseName(settings_.databaseName);
    if (settings_.dialect == Dialect::SQLite) {
        const QFileInfo fi(settings_.databaseName);
        if (!QDir().mkpath(fi.absolutePath()))
            throw DbError("Veritabanı klasörü oluşturulamadı: " + fi.absolutePath().toStdString());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
    } else {
        db.setHostName(settings_.host);
        db.setPort(settings_.port);
        db.setUserName(settings_.user);
        db.setPassword(settings_.password);
        db.setConnectOptions(settings_.connectOptions);
        // NUMERIC money columns arrive as double, like REAL ones on SQLite.
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    }
    if (!db.open())
        throw DbError("Veritabanına bağlanılamadı (" + settings_.describe().toStdString() +
                          "): " + ErrorText(db.lastError()),
                      true);
    lost_ = false;
    applySessionSettings();
}

void Db::applySessionSettings()
{
    if (settings_.dialect == Dialect::SQLite) {
        // Switching a new file to WAL needs a moment of exclusive access and
        // SQLite reports "locked" at once instead of using the busy time-out
        // when another connection (another process starting up) is in the
        // way; so retry for up to the busy time-out. The mode is stored in
        // the file: later connections find it set.
        QString mode;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSqliteBusyTimeoutMs);
        for (;;) {
            try {
                mode = scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString();
                break;
            } catch (const DbError &e) {
                const QString text = QString::fromStdString(e.what());
                const bool busy = text.contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
                                  text.contains(QLatin1String("busy"), Qt::CaseInsensitive);
                if (!busy || std::chrono::steady_clock::now() >= deadline)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            LogWarning("SQLite WAL kipine geçemedi (" + mode.toStdString() + "): " +
                       settings_.databaseName.toStdString());
        execRaw(QStringLiteral("PRAGMA foreign_keys=ON"));
        execRaw(QStringLiteral("PRAGMA busy_timeout=%1").arg(kSqliteBusyTimeoutMs));
        execRaw(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // Reads go through a shared memory map instead of a read() copy of
        // every page into each connection's cache: a broad search reads
        // thousands of pages, and the copies were a sixth of its time.
        execRaw(QStringLiteral("PRAGMA mmap_size=%1").arg(kSqliteMmapBytes));
    } else {
        // Server notices ("... already exists, skipping") are not errors and
        // would otherwise be printed by the client library on stderr.
        execRaw(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

void Db::execRaw(const QString &sql)
{
    QSqlQuery q = exec(sql);
    q.finish();
}

bool Db::isConnectionLoss(const QSqlQuery &q) const
{
    if (settings_.dialect != Dialect::PostgreSQL)
        return false;
    const QSqlError e = q.lastError();
    if (e.type() == QSqlError::ConnectionError)
        return true;
    const QString code = e.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
        code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return true;
    static const char *const patterns[] = {
        "server closed the connection", "no connection to the server", "terminating connection",
        "could not receive data from server", "could not send data to server",
        "SSL connection has been closed", "SSL SYSCALL error", "connection not open",
    };
    const QString text = e.text();
    for (const char *p : patterns)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return !database().isOpen();
}

void Db::ensureOpen(const QString &sql)
{
    if (settings_.dialect != Dialect::PostgreSQL || database().isOpen())
        return;
    // An earlier reconnect failed: open again instead of sending the
    // statement into a closed connection.
    if (reconnectUsed_)
        throw DbError(lastConnectError_.empty()
                          ? "Veritabanı bağlantısı yok (" + settings_.describe().toStdString() + ")"
                          : lastConnectError_,
                      true, sql.left(500).toStdString());
    reconnectUsed_ = true;
    reconnect();
}

QSqlQuery Db::exec(const QString &sql, const QVariantList &binds)
{
    for (;;) {
        ensureOpen(sql);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        bool ok;
        if (binds.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (const QVariant &b : binds)
                    q.addBindValue(b);
                ok = q.exec();
            }
        }
        if (ok)
            return q;
        const bool lost = isConnectionLoss(q);
        const std::string error = ErrorText(q.lastError());
        q = QSqlQuery();
        failOrReconnect(error, lost, sql);  // throws unless a lost connection was reopened
    }
}

// scalar() reads the one column its statement selects, whatever its name.
constexpr int kScalarColumn = 0;

QVariant Db::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = exec(sql, binds);
    if (!q.next())
        return {};
    QVariant v = q.value(kScalarColumn);
    q.finish();
    return v;
}

void Db::failOrReconnect(const std::string &error, bool lost, const QString &sql)
{
    if (lost && depth_ == 0 && !reconnectUsed_) {
        reconnectUsed_ = true;
        LogWarning("Veritabanı bağlantısı koptu (" + error + "), yeniden bağlanılıyor");
        reconnect();
        return;
    }
    if (lost)
        lost_ = true;
    throw DbError(error.empty() ? std::string("bilinmeyen veritabanı hatası") : error, lost, sql.left(500).toStdString());
}

void Db::reconnect()
{
    {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    depth_ = 0;
    try {
        open();
    } catch (const DbError &e) {
        lost_ = true;
        lastConnectError_ = e.what();
        throw;
    }
}

void Db::beginJob()
{
    reconnectUsed_ = false;
    if (lost_) {
        // The previous job lost the connection: this job's one reconnect is
        // spent here, before its first statement.
        reconnectUsed_ = true;
        try {
            reconnect();
        } catch (const DbError &e) {
            LogError(std::string("Veritabanına yeniden bağlanılamadı: ") + e.what());
        }
    }
}

void Db::endJob()
{
    if (depth_ > 0) {
        LogWarning("Bir iş açık bir veritabanı işlemi bıraktı; geri alınıyor");
        QSqlQuery q(database());
        q.exec(QStringLiteral("ROLLBACK"));
        depth_ = 0;
    }
}

void Db::transaction(const std::function<void()> &body)
{
    if (depth_ > 0) {
        const QString sp = QStringLiteral("tarsel_sp%1").arg(++savepointSeq_);
        execRaw(QStringLiteral("SAVEPOINT ") + sp);
        ++depth_;
        try {
            body();
        } catch (...) {
            --depth_;
            try {
                execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
                execRaw(QStringLiteral("RELEASE SAVEPOINT ") + sp);
            } catch (const DbError &e) {
                LogWarning(std::string("Kayıt noktası geri alınamadı: ") + e.what());
            }
            throw;
        }
        --depth_;
        execRaw(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        return;
    }

    auto rollbackQuietly = [this] {
        QSqlQuery q(database());
        q.exec(QStringLiteral("ROLLBACK"));
        depth_ = 0;
    };

    for (;;) {
        execRaw(settings_.dialect == Dialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                     : QStringLiteral("BEGIN"));
        depth_ = 1;
        savepointSeq_ = 0;
        bool committing = false;
        try {
            body();
            committing = true;
            execRaw(QStringLiteral("COMMIT"));
            depth_ = 0;
            return;
        } catch (const DbError &e) {
            // A lost connection took the open transaction with it, so running
            // the body again on a new connection cannot apply anything twice.
            // A lost COMMIT is different: it may have been applied.
            const bool retry = e.connectionLost() && !committing && !reconnectUsed_;
            if (e.connectionLost())
                lost_ = true;
            if (!retry) {
                rollbackQuietly();
                throw;
            }
            depth_ = 0;
            reconnectUsed_ = true;
            LogWarning(std::string("Veritabanı bağlantısı işlem sırasında koptu (") + e.what() +
                       "), işlem yeni bağlantıda yeniden çalıştırılıyor");
            reconnect();
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }
}

// --------------------------------------------------------------------------
// DbPool

DbPool::DbPool(DbSettings settings, DbPoolOptions options)
    : settings_(std::move(settings)), options_(options), poolId_(++g_poolSeq)
{
    threads_ = options_.threads > 0
                   ? options_.threads
                   : std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    if (options_.maxQueue == 0)
        options_.maxQueue = 1;
}

DbPool::~DbPool()
{
    stop();
}

void DbPool::start()
{
    {
        std::lock_guard<std::mutex> lock(m_);
        if (running_ || stopping_ || !workers_.empty())
            throw std::logic_error("DbPool::start called twice");
    }
    // The first connection opens alone: it creates the database file (and
    // on SQLite sets the journal mode) without the others in its way. The
    // rest then open side by side.
    std::exception_ptr error;
    auto launch = [this](int from, int to) {
        std::vector<std::future<void>> opened;
        for (int i = from; i < to; ++i) {
            std::promise<void> p;
            opened.push_back(p.get_future());
            workers_.emplace_back(&DbPool::workerMain, this, i, std::move(p));
        }
        return opened;
    };
    auto collect = [&error](std::vector<std::future<void>> opened) {
        for (auto &f : opened) {
            try {
                f.get();
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
    };
    collect(launch(0, 1));
    if (!error)
        collect(launch(1, threads_));
    if (error) {
        stop();
        std::rethrow_exception(error);
    }
    std::lock_guard<std::mutex> lock(m_);
    running_ = true;
}

void DbPool::workerMain(int index, std::promise<void> opened)
{
    std::optional<Db> db;
    try {
        db.emplace(settings_, QStringLiteral("tarsel-db-%1-%2").arg(poolId_).arg(index));
        opened.set_value();
    } catch (...) {
        opened.set_exception(std::current_exception());
        return;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                break;  // stopping and nothing left
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        db->beginJob();
        try {
            job(*db);
        } catch (const std::exception &e) {
            LogError(std::string("Veritabanı işi hata ile bitti: ") + e.what());
        } catch (...) {
            LogError("Veritabanı işi bilinmeyen bir hata ile bitti");
        }
        db->endJob();
        job = nullptr;  // captured state is released in this thread
    }
}

bool DbPool::tryPost(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!running_ || stopping_ || queue_.size() >= options_.maxQueue)
            return false;
        queue_.push_back(std::move(job));
    }
    cv_.notify_one();
    return true;
}

void DbPool::post(Job job)
{
    if (!tryPost(std::move(job)))
        throw DbPoolBusy("Veritabanı iş kuyruğu dolu ya da havuz durdurulmuş");
}

std::size_t DbPool::queueLength() const
{
    std::lock_guard<std::mutex> lock(m_);
    return queue_.size();
}

void DbPool::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
        running_ = false;
    }
    cv_.notify_all();
    for (auto &t : workers_)
        if (t.joinable())
            t.join();
    workers_.clear();
}

} // namespace tarsel::server
