// The mixed dealer workload: each simulated dealer loops without pause over
// a search, a picture of an item it found, that item into its basket, the
// basket; every 10th loop it sends the order, every 5th it looks at its
// previous orders and its statement. Every call goes as the program makes
// it: a connection opened (the handshake) and closed for each call. The
// catalogue is 100,000 generated items plus the demo data.
//
// Three set-ups, each with 8, 32 and 128 dealers: one server on SQLite, one
// server on PostgreSQL, two servers on the same PostgreSQL database behind
// nginx (scripts/multi-instance.sh). For each: loops/s, p99 of each method,
// and the CPU time per loop of the server processes, of the whole
// PostgreSQL cluster (every postgres process, /proc/<pid>/stat before and
// after) and of nginx. The dealers are the demo sales user (one session)
// working on accounts of their own (copies of the demo dealer's account
// with its statement), so that baskets and orders do not meet.
//
// usage: bench-mixed [--only sqlite|pg|pg2] [--dealers 8,32,128] [--seconds S] [--items N] [--short] [--no-split]
//   --only     one set-up (default: all three; PostgreSQL needs TARSEL_TEST_PG,
//              the two instances also nginx)
//   --dealers  the dealer counts (default 8,32,128)
//   --seconds  length of each measured run (default 20)
//   --items    generated items (default 100000)
//   --short    8 and 32 dealers, 5 s, 20,000 items (a quick look)
//   --no-split without the CPU per call of each method alone (one dealer,
//              200 calls each, on the one-instance set-ups), which shows
//              where a loop's CPU goes

#include "bench/server/benchsupport.h"
#include "remote/proxim.h"
#include "tests/support/pgtest.h"
#include "tests/support/serverprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <optional>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace tarsel;
using bench::Clock;
using bench::Ms;
using bench::Stats;

namespace {

constexpr int kFirstAccount = 900001;
constexpr int kTemplateAccount = 1201;  // the demo dealer

// Gives every dealer an account of its own: a copy of the demo dealer's
// account and its statement movements (so that the statement costs what a
// real one does). Accounts already there are kept.
void AddDealerAccounts(server::Db &db, int count)
{
    auto columnsOf = [&](const QString &table, const QString &skip) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            if (q.record().fieldName(i) != skip) cols << q.record().fieldName(i);
        return cols;
    };
    auto copy = [&](const QString &table, const QStringList &cols, int account) {
        QStringList select = cols;
        select.replaceInStrings(QRegularExpression(QStringLiteral("^carino$")), QString::number(account));
        select.replaceInStrings(QRegularExpression(QStringLiteral("^carikod$")), QStringLiteral("'B%1'").arg(account));
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE carino = ?")
                    .arg(table, cols.join(u','), select.join(u',')),
                {kTemplateAccount});
    };
    const QStringList customerCols = columnsOf(QStringLiteral("customers"), QString());
    const QStringList movementCols = columnsOf(QStringLiteral("account_movements"), QStringLiteral("idno"));
    db.transaction([&] {
        for (int k = 0; k < count; ++k) {
            const int account = kFirstAccount + k;
            if (db.scalar(QStringLiteral("SELECT carino FROM customers WHERE carino = ?"), {account}).isValid())
                continue;
            copy(QStringLiteral("customers"), customerCols, account);
            copy(QStringLiteral("account_movements"), movementCols, account);
        }
    });
}

// What the dealers need from the database before a run.
struct Fixture {
    std::vector<bench::Query> texts;
    std::vector<qint32> withPicture;  // items that have a picture
    qint32 carrier = 0, carrierType = 0;
};

Fixture LoadFixture(server::Db &db)
{
    Fixture f;
    for (const bench::Query &q : bench::QueryMix(db))
        if (QByteArray(q.kind) != "üretici kodu") f.texts.push_back(q);
    QSqlQuery q = db.exec(QStringLiteral("SELECT p.stokno FROM stock_pictures p JOIN stock s ON s.stokno = p.stokno WHERE s.aktif = 1 ORDER BY p.stokno"));
    while (q.next()) f.withPicture.push_back(q.value(0).toInt());
    f.carrier = db.scalar(QStringLiteral("SELECT MIN(sirano) FROM carriers WHERE aktif = 1")).toInt();
    f.carrierType = db.scalar(QStringLiteral("SELECT kargo_turu FROM carriers WHERE sirano = ?"), {f.carrier}).toInt();
    return f;
}

const char *const kMethods[] = {"StokAraGetirEFS", "ResimVer5", "SepetEkle2", "SepetVer2",
                                "SiparisKaydet", "OncekiSiparisler", "CariEkstreVer"};
constexpr int kMethodCount = 7;

// The processes whose CPU time a run counts.
struct Processes {
    std::vector<pid_t> servers;
    pid_t nginx = 0;  // the master; its workers are its children
};

struct RunResult {
    int dealers = 0;
    double seconds = 0;
    long loops = 0;
    long failures = 0;
    std::string firstFailure;
    Stats perMethod[kMethodCount];
    double serverCpu = 0, databaseCpu = 0, nginxCpu = 0;  // ms in total
};

struct Sample {
    double server = 0, database = 0, nginx = 0;
};

Sample TakeSample(const Processes &p, server::Db *monitor)
{
    Sample s;
    for (pid_t pid : p.servers) s.server += bench::ProcessCpuMs(pid);
    if (monitor) s.database = bench::PostgresClusterCpuMs(*monitor);
    if (p.nginx) s.nginx = bench::ProcessCpuMs(p.nginx) + bench::ChildrenCpuMs(p.nginx);
    return s;
}

// The sales user's session (one for all dealers) and session record.
struct Session {
    DSConnection description;
    TSonucBilgisi staff;
};

bool SignIn(quint16 port, Session &s)
{
    s.description.Port = QString::number(port);
    auto c = s.description.CloneDescription();
    c->Open();
    const SignInAnswer a = c->SignIn(QStringLiteral("DEMO-SATIS"), QStringLiteral("SATIS"), QStringLiteral("1234"));
    if (a.verdict != SignInAnswer::Verdict::Accepted) return false;
    s.description.SessionToken = a.token;
    c->SessionToken = a.token;
    TServerMethods1Client p(*c);
    TSonucBilgisi *r = p.BuyukGetir(QStringLiteral("DEMO-SATIS"));
    if (r) s.staff.Kopyala(*r);
    c->Close();
    return true;
}

// One simulated dealer on its own account. Each step is one call as the
// program makes it (connection opened, call, closed), timed into `stats`
// while `measuring`; a failed call is counted and the first one kept.
class Dealer {
public:
    Dealer(const Session &session, const Fixture &fx, int index, std::atomic<long> &failures, std::string &firstFailure,
           std::mutex &m)
        : session_(session), fx_(fx), account_(kFirstAccount + index), rng_(unsigned(index) * 7919u + 1),
          failures_(failures), firstFailure_(firstFailure), m_(m)
    {
        record_.Kopyala(session.staff);
        record_.setCARINO(account_);
    }

    bool measuring = false;
    std::array<Stats, kMethodCount> stats;

    void search()
    {
        const bench::Query &q = fx_.texts[rng_() % fx_.texts.size()];
        const QString all = QString::fromUtf8(" HEPSİ");
        found_ = DataTable();
        timed(0, [&](TServerMethods1Client &p) {
            found_ = p.StokAraGetirEFS(q.text, all, all, all, false, false, false, false, CopyOf(record_));
        });
        // An item of the answer (one with a picture when there is one).
        row_.reset();
        for (std::size_t r = 0; r < found_.rowCount() && !row_; ++r)
            if (found_.int32(r, "RESIM") == 1 && found_.int32(r, "K") == 0) row_ = r;
        if (!row_ && found_.rowCount() > 0) row_ = rng_() % found_.rowCount();
    }
    void picture()
    {
        const qint32 stokno = row_ && found_.int32(*row_, "RESIM") == 1 ? found_.int32(*row_, "STOK_STOKNO")
                                                                       : fx_.withPicture[rng_() % fx_.withPicture.size()];
        timed(1, [&](TServerMethods1Client &p) {
            qint64 size = 0;
            QIODevice *s = p.ResimVer5(stokno, size);
            if (s) (void)s->readAll();
        });
    }
    void add()
    {
        if (!row_) return;
        const std::size_t r = *row_;
        timed(2, [&](TServerMethods1Client &p) {
            p.SepetEkle2(CopyOf(record_), account_, found_.int32(r, "STOK_STOKNO"), found_.text(r, "BARKOD"),
                         found_.text(r, "ADI"), 1, found_.number(r, "KDV"), found_.number(r, "FIYAT"),
                         found_.number(r, "IND1"), session_.staff.Sirano(), 0, found_.number(r, "IND2"),
                         found_.number(r, "IND3"), found_.number(r, "IND4"));
        });
    }
    void basket()
    {
        timed(3, [&](TServerMethods1Client &p) { (void)p.SepetVer2(account_); });
    }
    void order()
    {
        timed(4, [&](TServerMethods1Client &p) {
            p.SiparisKaydet(CopyOf(record_), account_, 1, fx_.carrierType, QStringLiteral("bench"),
                            session_.staff.Sirano(), fx_.carrier);
        });
    }
    void previousOrders()
    {
        timed(5, [&](TServerMethods1Client &p) { (void)p.OncekiSiparisler(account_); });
    }
    void statement()
    {
        timed(6, [&](TServerMethods1Client &p) { (void)p.CariEkstreVer(account_); });
    }

    // One loop of the workload; `loop` counts from 1.
    void loop(long loop)
    {
        search();
        picture();
        add();
        basket();
        if (loop % 10 == 0) order();
        if (loop % 5 == 0) {
            previousOrders();
            statement();
        }
    }

private:
    template <class F> void timed(int method, F &&call)
    {
        const auto t0 = Clock::now();
        try {
            auto c = session_.description.CloneDescription();
            c->Open();
            TServerMethods1Client p(*c);
            call(p);
            c->Close();
        } catch (const std::exception &e) {
            if (measuring && failures_++ == 0) {
                std::lock_guard<std::mutex> lock(m_);
                firstFailure_ = std::string(kMethods[method]) + ": " + e.what();
            }
            return;
        }
        if (measuring) stats[std::size_t(method)].add(Ms(Clock::now() - t0));
    }

    const Session &session_;
    const Fixture &fx_;
    const qint32 account_;
    TSonucBilgisi record_;
    std::mt19937 rng_;
    std::atomic<long> &failures_;
    std::string &firstFailure_;
    std::mutex &m_;
    DataTable found_;
    std::optional<std::size_t> row_;
};

RunResult RunDealers(quint16 port, const Fixture &fx, int dealers, int seconds, const Processes &procs,
                     server::Db *monitor)
{
    RunResult result;
    result.dealers = dealers;
    Session session;
    if (!SignIn(port, session)) {
        result.firstFailure = "the sign-in was refused";
        result.failures = 1;
        return result;
    }
    std::atomic<bool> stop{false};
    std::atomic<long> loops{0}, failures{0};
    std::atomic<int> warm{0};
    std::mutex m;
    std::vector<std::unique_ptr<Dealer>> all;
    for (int d = 0; d < dealers; ++d)
        all.push_back(std::make_unique<Dealer>(session, fx, d, failures, result.firstFailure, m));
    std::vector<std::thread> threads;
    for (int d = 0; d < dealers; ++d) {
        threads.emplace_back([&, d] {
            Dealer &dealer = *all[std::size_t(d)];
            for (long loop = 1; !stop; ++loop) {
                // Two loops of each dealer warm up before the clock starts.
                if (loop == 3) {
                    dealer.measuring = true;
                    ++warm;
                }
                // Dealers start at different points of the 10-loop cycle,
                // so that orders come from all of them from the start on.
                dealer.loop(loop + d);
                if (dealer.measuring) ++loops;
            }
        });
    }
    // The clock starts when every dealer has warmed up.
    const auto warmStart = Clock::now();
    while (warm < dealers && Ms(Clock::now() - warmStart) < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long loops0 = loops;
    const Sample before = TakeSample(procs, monitor);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long loops1 = loops;
    const Sample after = TakeSample(procs, monitor);
    result.seconds = Ms(Clock::now() - t0) / 1000;
    stop = true;
    for (auto &t : threads) t.join();
    result.loops = loops1 - loops0;
    result.failures = failures;
    for (auto &dealer : all)
        for (int k = 0; k < kMethodCount; ++k) result.perMethod[k].merge(dealer->stats[std::size_t(k)]);
    result.serverCpu = after.server - before.server;
    result.databaseCpu = after.database - before.database;
    result.nginxCpu = after.nginx - before.nginx;
    return result;
}

// Where the CPU of a loop goes: one dealer calls each method alone, `calls`
// times in a row, and the server's and the database's CPU time per call is
// printed, and per loop (weighted by how often a loop makes the call).
void SplitPerMethod(quint16 port, const Fixture &fx, const Processes &procs, server::Db *monitor, int calls)
{
    Session session;
    if (!SignIn(port, session)) return;
    std::atomic<long> failures{0};
    std::string first;
    std::mutex m;
    Dealer dealer(session, fx, 0, failures, first, m);
    dealer.measuring = true;
    const double perLoop[kMethodCount] = {1, 1, 1, 1, 0.1, 0.2, 0.2};
    std::printf("  CPU per call, one dealer, each method alone (%d calls):\n", calls);
    double loopServer = 0, loopDb = 0;
    for (int k = 0; k < kMethodCount; ++k) {
        Sample before = TakeSample(procs, monitor), extra;
        for (int i = 0; i < calls; ++i) {
            switch (k) {
            case 0: dealer.search(); break;
            case 1: dealer.picture(); break;
            case 2: dealer.add(); break;
            case 3: dealer.basket(); break;
            case 4: {
                // An order needs a basket line: the line's cost is taken off.
                const Sample a = TakeSample(procs, monitor);
                dealer.add();
                const Sample b = TakeSample(procs, monitor);
                extra.server += b.server - a.server;
                extra.database += b.database - a.database;
                dealer.order();
                break;
            }
            case 5: dealer.previousOrders(); break;
            case 6: dealer.statement(); break;
            }
            if (k < 2 && i % 20 == 19) dealer.search();  // fresh items now and then
        }
        const Sample after = TakeSample(procs, monitor);
        const double server = (after.server - before.server - extra.server) / calls;
        const double db = (after.database - before.database - extra.database) / calls;
        loopServer += server * perLoop[k];
        loopDb += db * perLoop[k];
        std::printf("    %-17s server %6.2f ms  database %6.2f ms  (x%.1f a loop: %5.2f + %5.2f ms)  p50 %.1f ms\n",
                    kMethods[k], server, db, perLoop[k], server * perLoop[k], db * perLoop[k],
                    dealer.stats[std::size_t(k)].pct(0.5));
    }
    std::printf("    %-17s server %6.2f ms  database %6.2f ms a loop; %ld failed%s%s\n", "one loop", loopServer, loopDb,
                failures.load(), first.empty() ? "" : ": ", first.c_str());
}

void Print(const std::string &setup, RunResult &r)
{
    const double perLoop = r.loops > 0 ? 1.0 / double(r.loops) : 0;
    std::printf("%-26s %4d dealers: %7.1f loops/s  CPU/loop: server %5.2f ms  database %5.2f ms  nginx %5.2f ms  "
                "total %5.2f ms  %ld failed%s%s\n",
                setup.c_str(), r.dealers, double(r.loops) / r.seconds, r.serverCpu * perLoop, r.databaseCpu * perLoop,
                r.nginxCpu * perLoop, (r.serverCpu + r.databaseCpu + r.nginxCpu) * perLoop, r.failures,
                r.firstFailure.empty() ? "" : ": ", r.firstFailure.c_str());
    std::printf("    p99 ms:");
    for (int k = 0; k < kMethodCount; ++k)
        std::printf(" %s %.1f (n=%zu)", kMethods[k], r.perMethod[k].pct(0.99), r.perMethod[k].ms.size());
    std::printf("\n");
    std::fflush(stdout);
}

struct Options {
    std::vector<int> dealers{8, 32, 128};
    int seconds = 20, items = 100000;
    QString only;
    bool split = true;
};

// The catalogue and the dealers' accounts on a database; false when not usable.
bool Prepare(const QString &url, const QString &dataDir, const Options &o, Fixture &fx)
{
    server::Db db(server::ParseConnectionString(url, dataDir), QStringLiteral("bench-mixed-setup"));
    if (!bench::PrepareCatalogue(db, o.items, QStringLiteral("BENCH-PC"), "bench-mixed")) return false;
    int most = 0;
    for (int d : o.dealers) most = std::max(most, d);
    AddDealerAccounts(db, most);
    fx = LoadFixture(db);
    return !fx.texts.empty() && !fx.withPicture.empty() && fx.carrier > 0;
}

// Wide enough limits for many dealers from one address (all of them run here).
const QStringList kServerArgs = {QStringLiteral("--public-rate"), QStringLiteral("10000"),
                                 QStringLiteral("--public-burst"), QStringLiteral("10000"),
                                 QStringLiteral("--max-connections-per-address"), QStringLiteral("10000")};

void RunOneServer(const std::string &name, const QString &url, const QString &dataDir, const Options &o,
                  std::vector<std::pair<std::string, RunResult>> &all)
{
    std::printf("=== %s\n", name.c_str());
    Fixture fx;
    if (!Prepare(url, dataDir, o, fx)) return;
    test::ServerProcess server;
    server.startOn(url, kServerArgs);
    std::unique_ptr<server::Db> monitor;
    if (url.startsWith(QStringLiteral("postgres")))
        monitor = std::make_unique<server::Db>(server::ParseConnectionString(url), QStringLiteral("bench-mixed-monitor"));
    for (int d : o.dealers) {
        RunResult r = RunDealers(server.port(), fx, d, o.seconds, {{server.pid()}, 0}, monitor.get());
        Print(name, r);
        all.emplace_back(name, r);
    }
    if (o.split) SplitPerMethod(server.port(), fx, {{server.pid()}, 0}, monitor.get(), 200);
    server.stop();
}

void RunBehindNginx(const std::string &name, const QString &url, const Options &o,
                    std::vector<std::pair<std::string, RunResult>> &all)
{
    std::printf("=== %s\n", name.c_str());
    Fixture fx;
    if (!Prepare(url, QString(), o, fx)) return;
    QTemporaryDir dir;
    QProcess setup;
    setup.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = {QStringLiteral(TARSEL_MULTI_INSTANCE_SCRIPT), QStringLiteral("--dir"), dir.path(),
                        QStringLiteral("--db"), url, QStringLiteral("--server"), test::ServerProcess::executable(),
                        QStringLiteral("--")};
    setup.start(QStringLiteral("bash"), args + kServerArgs);
    quint16 port = 0;
    const auto t0 = Clock::now();
    while (port == 0 && setup.state() != QProcess::NotRunning && Ms(Clock::now() - t0) < 60000) {
        setup.waitForFinished(100);
        QFile f(dir.path() + "/ready");
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.startsWith("app=")) port = quint16(l.mid(l.lastIndexOf(':') + 1).toUInt());
    }
    if (port == 0) {
        std::fprintf(stderr, "bench-mixed: the nginx set-up did not start\n");
        return;
    }
    auto pidIn = [&](const QString &file) {
        QFile f(dir.path() + file);
        return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toLongLong()) : pid_t(0);
    };
    const Processes procs{{pidIn("/instance1.pid"), pidIn("/instance2.pid")}, pidIn("/nginx/nginx.pid")};
    server::Db monitor(server::ParseConnectionString(url), QStringLiteral("bench-mixed-monitor"));
    for (int d : o.dealers) {
        RunResult r = RunDealers(port, fx, d, o.seconds, procs, &monitor);
        Print(name, r);
        all.emplace_back(name, r);
    }
    setup.terminate();
    setup.waitForFinished(40000);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == "--only") o.only = v, ++i;
        else if (a == "--seconds") o.seconds = v.toInt(), ++i;
        else if (a == "--items") o.items = v.toInt(), ++i;
        else if (a == "--no-split") o.split = false;
        else if (a == "--dealers") {
            o.dealers.clear();
            for (const QString &n : v.split(u',')) o.dealers.push_back(n.toInt());
            ++i;
        } else if (a == "--short") {
            o.dealers = {8, 32};
            o.seconds = 5;
            o.items = 20000;
        } else {
            std::fprintf(stderr, "bench-mixed: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    std::printf("bench-mixed: %d generated items, %d s a run, %u processors\n", o.items, o.seconds,
                std::thread::hardware_concurrency());
    std::vector<std::pair<std::string, RunResult>> all;
    QTemporaryDir tmp;
    if (o.only.isEmpty() || o.only == "sqlite")
        RunOneServer("SQLite, 1 instance", QStringLiteral("sqlite:") + tmp.path() + QStringLiteral("/bench.db"),
                     tmp.path(), o, all);
    const bool wantPg = o.only.isEmpty() || o.only == "pg" || o.only == "pg2";
    if (wantPg && !test::PgTestAvailable()) {
        std::printf("(PostgreSQL not measured: TARSEL_TEST_PG is not set)\n");
    } else if (wantPg) {
        test::PgTestSchema schema;  // one catalogue for both PostgreSQL set-ups
        if (o.only.isEmpty() || o.only == "pg") RunOneServer("PostgreSQL, 1 instance", schema.url(), tmp.path(), o, all);
        if (o.only.isEmpty() || o.only == "pg2") {
            if (QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty())
                std::printf("(two instances not measured: nginx is not installed)\n");
            else
                RunBehindNginx("PostgreSQL, 2 inst. + nginx", schema.url(), o, all);
        }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n=== Summary (loops/s; CPU per loop in ms: server + database + nginx)\n");
    bool failed = false;
    for (auto &[name, r] : all) {
        const double perLoop = r.loops > 0 ? 1.0 / double(r.loops) : 0;
        std::printf("  %-28s %4d dealers %7.1f loops/s  %5.2f + %5.2f + %5.2f ms  p99 search %6.1f ms  order %6.1f ms  %ld failed\n",
                    name.c_str(), r.dealers, double(r.loops) / r.seconds, r.serverCpu * perLoop, r.databaseCpu * perLoop,
                    r.nginxCpu * perLoop, r.perMethod[0].pct(0.99), r.perMethod[4].pct(0.99), r.failures);
        failed = failed || r.failures > 0;
    }
    std::printf("Load average %.2f (1 min) at the end\n", load[0]);
    return failed ? 1 : 0;
}
