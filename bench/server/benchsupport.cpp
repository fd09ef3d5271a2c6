/*
 * Holds the shared helpers of the server benchmarks: percentiles and means of timings, CPU time
 * from the thread clock and from /proc/<pid>/stat, the search texts drawn from the stock table,
 * and the one-time seeding of the catalogue. The /proc readers share StatFields and TicksToMs.
 * PostgresClusterCpuMs finds the postmaster through the monitoring connection's own backend, then
 * adds the postmaster's time to that of its children. QueryMix reads the stock rows that
 * PrepareCatalogue seeds.
 */
#include "bench/server/benchsupport.h"

#include "server/db/migrations.h"
#include "server/demo/catalogue.h"
#include "server/demo/seed.h"
#include "util/text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>
#include <string>
#include <cstdio>
#include <time.h>
#include <unistd.h>

namespace tarsel::bench {

double Stats::pct(double p)
{
    if (ms.empty()) return 0;
    // Sorts in place, which is why pct is not const.
    std::sort(ms.begin(), ms.end());
    // The index is p times the count, truncated and clamped to the last element. With 10 timings,
    // p = 0.99 gives index 9 (the largest) and p = 0.5 gives index 5, the upper of the two middle
    // values.
    return ms[std::min(ms.size() - 1, std::size_t(p * double(ms.size())))];
}

double Stats::mean() const
{
    double s = 0;
    for (double v : ms) s += v;
    return ms.empty() ? 0 : s / double(ms.size());
}

double ThreadCpuMs()
{
    timespec ts{};
    // Counts only the calling thread's CPU time. ts starts zeroed, so a failed call yields 0.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

namespace {

// The fields of /proc/<pid>/stat after the command name (which is in
// parentheses and may hold spaces): [0] is the state, [1] the parent,
// [11] utime, [12] stime, [13] cutime, [14] cstime, in clock ticks.
QList<QByteArray> StatFields(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = f.readAll();
    // The last ')' is used because the command name may itself hold one; +2 skips ") ". An
    // unreadable file gives an empty list, which callers reject by its size.
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// Converts clock ticks to ms; for example, 250 ticks at 100 ticks/s give 2500 ms.
double TicksToMs(double ticks) { return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK)); }

}  // namespace

double ProcessCpuMs(pid_t pid)
{
    const QList<QByteArray> fields = StatFields(pid);
    // utime and stime are fields [11] and [12], so 13 fields are needed; a process that is gone
    // gives 0.
    if (fields.size() < 13) return 0;
    return TicksToMs(fields[11].toDouble() + fields[12].toDouble());
}

double ChildrenCpuMs(pid_t parent)
{
    double ticks = 0;
    // Every numeric /proc entry is read to find the direct children of `parent`. Grandchildren are
    // not counted, and reaped children show up only in the parent's cutime and cstime.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toLongLong(&number));
        if (!number || pid == parent) continue;
        const QList<QByteArray> fields = StatFields(pid);
        if (fields.size() >= 13 && fields[1].toLongLong() == parent)
            ticks += fields[11].toDouble() + fields[12].toDouble();
    }
    return TicksToMs(ticks);
}

double PostgresClusterCpuMs(server::Db &db)
{
    if (db.dialect() != server::Dialect::PostgreSQL) return 0;
    // The backend serving this connection; its parent in /proc is the postmaster.
    const pid_t backend = pid_t(db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
    const QList<QByteArray> own = StatFields(backend);
    if (own.size() < 2) return 0;  // the cluster runs on another host or as another user
    const pid_t postmaster = pid_t(own[1].toLongLong());
    const QList<QByteArray> pm = StatFields(postmaster);
    if (pm.size() < 15) return 0;
    // cutime and cstime cover children the postmaster has already reaped; ChildrenCpuMs adds the
    // running ones, including this monitor's own backend.
    return TicksToMs(pm[11].toDouble() + pm[12].toDouble() + pm[13].toDouble() + pm[14].toDouble()) +
           ChildrenCpuMs(postmaster);
}

std::vector<Query> QueryMix(server::Db &db)
{
    std::vector<Query> mix;
    // Codes, OEM numbers and maker codes of items spread over the catalogue.
    QSqlQuery q = db.exec(QStringLiteral("SELECT barkod, oem1, uretici_kodu FROM stock WHERE stokno % 997 = 13 ORDER BY stokno"));
    int i = 0;
    while (q.next() && i < 120) {
        const QString code = q.value(0).toString();
        const QString oem = q.value(1).toString();
        // Every third code is lower-cased, so case folding is exercised.
        mix.push_back({"kod", NormalizeSearchText(i % 3 == 2 ? code.toLower() : code)});
        if (!oem.isEmpty()) {
            QString compact = oem;
            compact.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
            // Odd items keep the OEM number as stored; even ones drop its spaces, dashes and dots.
            mix.push_back({"oem", NormalizeSearchText(i % 2 ? oem : compact)});
        }
        if (i % 4 == 0) mix.push_back({"üretici kodu", NormalizeSearchText(q.value(2).toString())});
        ++i;
    }
    const char *oneWord[] = {"balata", "disk", "filtre", "amortisör", "rulman", "buji", "kayış", "radyatör", "sensör",
                             "ampul", "debriyaj", "triger", "rotil", "salıncak", "termostat", "devirdaim", "kampana",
                             "hortum", "takoz", "alternatör"};
    const char *twoWords[] = {"fren balatası", "yağ filtresi", "ön amortisör", "triger seti", "balata clio",
                              "disk passat", "filtre egea", "amortisör focus", "rulman golf", "buji corolla",
                              "hava filtresi", "fren diski", "debriyaj seti", "sis farı", "balata sprinter",
                              "rotil megane", "radyatör duster", "kayış transit", "ampul h7", "akü 60ah"};
    // Four rounds repeat the 40 word texts, giving 160 word queries.
    for (int round = 0; round < 4; ++round) {
        for (const char *w : oneWord) mix.push_back({"tek kelime", NormalizeSearchText(QString::fromUtf8(w))});
        for (const char *w : twoWords) mix.push_back({"iki kelime", NormalizeSearchText(QString::fromUtf8(w))});
    }
    // Interleave the kinds.
    std::vector<Query> out;
    std::map<std::string, std::vector<Query>> byKind;
    for (const Query &m : mix) byKind[m.kind].push_back(m);
    // Round-robin over the kinds in key order: with kinds a (3 texts) and b (1 text), the output
    // is a0 b0 a1 a2. The loop stops when no list has a k-th entry.
    for (std::size_t k = 0;; ++k) {
        bool any = false;
        for (auto &[kind, list] : byKind)
            if (k < list.size()) out.push_back(list[k]), any = true;
        if (!any) break;
    }
    return out;
}

bool PrepareCatalogue(server::Db &db, int items, const QString &machine, const char *who)
{
    server::RunMigrations(db);
    const int have = db.scalar(QStringLiteral("SELECT COUNT(*) FROM stock")).toInt();
    if (have >= items) {
        std::printf("  reusing the catalogue (%d items)\n", have);
        return true;
    }
    // A smaller, non-empty catalogue is refused, because seeding on top of it would mix two
    // catalogues.
    if (have > 0) {
        std::fprintf(stderr, "%s: the database holds another catalogue; use a new one\n", who);
        return false;
    }
    const auto t0 = Clock::now();
    server::SeedDemoData(db, machine);
    server::SeedLargeCatalogue(db, items, 1000000, 1, [&](int done) {
        if (done % 20000 == 0 || done == items) {
            std::printf("  seeded %6d items, %.1f s\n", done, Ms(Clock::now() - t0) / 1000);
            std::fflush(stdout);
        }
    });
    // Statistics for the planner; on PostgreSQL also the visibility map,
    // without which the word index cannot answer from the index alone (what
    // autovacuum does some time after a bulk load).
    db.exec(db.dialect() == server::Dialect::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    std::printf("  catalogue ready in %.1f s: %d items, %d search words\n", Ms(Clock::now() - t0) / 1000,
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM stock")).toInt(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_tokens")).toInt());
    return true;
}

}  // namespace tarsel::bench
