#pragma once
// What the server benchmarks share: timings and their percentiles, the CPU
// time of processes (the server's, the database cluster's), and the
// 100,000-item catalogue they run on.

#include "server/db/pool.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <sys/types.h>
#include <vector>

namespace tarsel::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Timings in ms (and the rows they returned).
struct Stats {
    std::vector<double> ms;
    std::size_t rows = 0;
    void add(double v, std::size_t r = 0)
    {
        ms.push_back(v);
        rows += r;
    }
    void merge(const Stats &other)
    {
        ms.insert(ms.end(), other.ms.begin(), other.ms.end());
        rows += other.rows;
    }
    double pct(double p);  // sorts; 0 when empty
    double mean() const;
};

// A search text as dealers type them, of one kind ("kod", "oem", "tek
// kelime", ...), in the normal form the client sends.
struct Query {
    const char *kind;
    QString text;
};

// The search texts of the benchmarks: codes, OEM numbers and maker codes of
// items spread over the catalogue, one and two words of a description, the
// kinds interleaved.
std::vector<Query> QueryMix(server::Db &db);

// CPU time of the calling thread, in ms: unlike the wall clock it does not
// count the time other programs on the machine take the processor away.
double ThreadCpuMs();

// CPU time (user + system) a process has used so far, in ms; 0 when it is gone.
double ProcessCpuMs(pid_t pid);

// CPU time of the running children of a process (e.g. nginx's workers), in ms.
double ChildrenCpuMs(pid_t parent);

// CPU time of a whole PostgreSQL cluster so far, in ms: the postmaster, every
// process it runs (backends, writers, autovacuum) and the processes it has
// already reaped (the postmaster's children's time). `db` is a connection to
// it (its backend's parent is the postmaster). 0 with SQLite.
double PostgresClusterCpuMs(server::Db &db);

// Makes the database hold the demo data and `items` generated items (a
// database that already holds them is used as it is), with statistics for
// the planner; prints the progress. False, with the reason on stderr, when
// it holds another catalogue.
bool PrepareCatalogue(server::Db &db, int items, const QString &machine, const char *who);

}  // namespace tarsel::bench
