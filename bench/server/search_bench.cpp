// The stock search under load: a catalogue of 100,000 generated items (plus
// the demo catalogue), 16 clients at once, each on its own connection
// through the real client proxy against a real tarsel-server process, with a
// mix of search texts as dealers type them: item codes, OEM numbers, one and
// two words of a description. Every answer is whole (up to the server's
// ceiling of kMaxStockRows, which a cut answer reports). The same queries run
// directly on the database (the same SQL and binds, every value read)
// give the floor. The broad cases (a manufacturer alone, a main category
// alone, two common description words) are also timed alone, with their
// row counts.
//
// SQLite and, with TARSEL_TEST_PG set, PostgreSQL run one after the other in
// the same run; a summary of both ends the output.
//
// usage: bench-search [--items N] [--clients N] [--seconds S] [--data DIR] [--sqlite] [--mmap MB]
//   --items    generated items (default 100000)
//   --clients  concurrent clients (default 16)
//   --seconds  length of each concurrent run (default 20)
//   --data     keep the SQLite database in DIR and reuse it on the next run
//   --sqlite   SQLite only, even when TARSEL_TEST_PG is set
//   --mmap     the bench's own SQLite connections (bare query, in-process
//              split) read through a memory map of MB megabytes
// On PostgreSQL the catalogue goes into a fresh schema.
// CPU times count this process and tarsel-server; on PostgreSQL the query's
// own work happens in the database server's processes, so there the one
// client's wall clock is compared with the bare query's.

#include "bench/server/benchsupport.h"
#include "remote/proxim.h"
#include "server/methods/pricing.h"
#include "server/methods/stocksearch.h"
#include "server/db/pool.h"
#include "server/db/cursor.h"
#include "server/demo/catalogue.h"
#include "server/demo/seed.h"
#include "server/db/migrations.h"
#include "tests/support/pgtest.h"
#include "tests/support/serverprocess.h"
#include "wire/tablecodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace tarsel;
using bench::Clock;
using bench::Query;
using bench::QueryMix;
using bench::Ms;
using bench::ProcessCpuMs;
using bench::Stats;
using bench::ThreadCpuMs;

namespace {

void Print(const char *what, Stats s)
{
    std::printf("  %-22s n=%6zu  mean %7.2f ms  p50 %7.2f ms  p90 %7.2f ms  p99 %7.2f ms  max %7.2f ms  rows/search %6.1f\n",
                what, s.ms.size(), s.mean(), s.pct(0.5), s.pct(0.9), s.pct(0.99), s.pct(1.0),
                s.ms.empty() ? 0.0 : double(s.rows) / double(s.ms.size()));
}

server::StockSearchRequest Request(const Query &q)
{
    server::StockSearchRequest r;
    r.text = q.text;
    r.manufacturer = r.mainGroup = r.subGroup = QString::fromUtf8(" HEPSİ");
    return r;
}

// The bare query: the same word counts, SQL and binds, every value of every
// row read the cheapest way (through the database library: texts as views,
// numbers as numbers), and the count of the matches when the answer is cut,
// as the server does.
std::size_t BareSearch(server::Db &db, const server::StockSearchRequest &request, int carino)
{
    const server::StockQuery sq = server::BuildStockSearchQuery(request, carino, server::TokenCounter(db));
    if (sq.matchesNothing) return 0;
    std::size_t rows = 0;
    {
        server::RowCursor r(db, sq.sql, sq.binds);
        static const char *const numbers[] = {"stokno", "kampanya", "yeni", "durum", "resim", "kdv", "liste_fiyat",
                                              "kamp_fiyat", "kalan", "alinan_siparis", "verilen_siparis",
                                              "ozel_fiyat", "ozel_ind1", "ozel_ind2", "ozel_ind3", "ozel_ind4"};
        std::vector<bool> number(std::size_t(r.columnCount()), false);
        for (const char *n : numbers)
            if (const int c = r.columnIndex(n); c >= 0) number[std::size_t(c)] = true;
        volatile double sink = 0;
        while (r.next()) {
            double row = 0;
            for (int c = 0; c < r.columnCount(); ++c)
                row += r.isNull(c) ? 0 : number[std::size_t(c)] ? r.real(c) : double(r.text(c).size());
            sink = sink + row;
            ++rows;
        }
    }
    if (rows > std::size_t(sq.limit)) {
        (void)db.scalar(sq.countSql, sq.countBinds);
        rows = std::size_t(sq.limit);
    }
    return rows;
}
std::size_t BareSearch(server::Db &db, const Query &q, int carino) { return BareSearch(db, Request(q), carino); }

// The broad searches a dealer starts with: a list entry and no text, or two
// common words.
struct BroadCase {
    std::string what;
    server::StockSearchRequest request;
};

std::vector<BroadCase> BroadCases(server::Db &db)
{
    std::vector<BroadCase> out;
    auto most = [&](const char *column) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1, COUNT(*) FROM stock WHERE aktif = 1 GROUP BY %1 "
                                             "ORDER BY COUNT(*) DESC, %1 LIMIT 1")
                                  .arg(QLatin1String(column)));
        return q.next() ? q.value(0).toString() : QString();
    };
    auto least = [&](const char *column) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1, COUNT(*) FROM stock WHERE aktif = 1 GROUP BY %1 "
                                             "HAVING COUNT(*) >= 50 ORDER BY COUNT(*), %1 LIMIT 1")
                                  .arg(QLatin1String(column)));
        return q.next() ? q.value(0).toString() : QString();
    };
    const QString all = QString::fromUtf8(" HEPSİ");
    auto request = [&](const QString &text, const QString &maker, const QString &group) {
        server::StockSearchRequest r;
        r.text = text;
        r.manufacturer = maker.isEmpty() ? all : maker;
        r.mainGroup = group.isEmpty() ? all : group;
        r.subGroup = all;
        return r;
    };
    const QString bigMaker = most("marka"), smallMaker = least("marka"), bigGroup = most("ana_grup");
    out.push_back({"üretici " + bigMaker.toStdString(), request({}, bigMaker, {})});
    if (smallMaker != bigMaker) out.push_back({"üretici " + smallMaker.toStdString(), request({}, smallMaker, {})});
    out.push_back({"ana grup " + bigGroup.toStdString(), request({}, {}, bigGroup)});
    for (const char *words : {"fren balatası", "yağ filtresi", "ön amortisör"})
        out.push_back({std::string("iki kelime ") + words, request(NormalizeSearchText(QString::fromUtf8(words)), {}, {})});
    out.push_back({"tek kelime filtre", request(QStringLiteral("FILTRE"), {}, {})});
    return out;
}

// --mmap N: the bench's own SQLite connections read the file through a
// memory map of N MB (the server's connections keep their settings), to show
// what the page reads cost.
void Tune(server::Db &db, int mmapMb)
{
    if (mmapMb > 0 && db.dialect() == server::Dialect::SQLite)
        db.exec(QStringLiteral("PRAGMA mmap_size = %1").arg(qint64(mmapMb) * 1024 * 1024));
}

}  // namespace

struct Options {
    int items = 100000, clients = 16, seconds = 20, mmapMb = 0;
};

// What one database's run ends with, for the summary of the run.
struct Summary {
    std::string backend;
    bool ran = false;
    double p99 = 0, ratio = 0, rate = 0;
    int failures = 0;
    std::vector<std::string> broad;  // "what: rows, ms"
};

// The whole bench on one database (url, SQLite files in dataDir).
Summary RunOn(const QString &url, const QString &dataDir, const Options &o)
{
    Summary summary;
    const int items = o.items, clients = o.clients, seconds = o.seconds, mmapMb = o.mmapMb;
    const server::DbSettings settings = server::ParseConnectionString(url, dataDir);
    const bool sqlite = settings.dialect == server::Dialect::SQLite;
    summary.backend = sqlite ? "SQLite" : "PostgreSQL";
    std::printf("=== bench-search on %s: %s, %d generated items, %d clients, %d s\n", summary.backend.c_str(),
                qPrintable(settings.describe()), items, clients, seconds);

    std::vector<Query> mix;
    std::vector<BroadCase> broad;
    int carino = 1201;
    {
        server::Db db(settings, QStringLiteral("bench-setup"));
        if (!bench::PrepareCatalogue(db, items, QStringLiteral("BENCH-PC"), "bench-search")) return summary;
        mix = QueryMix(db);
        broad = BroadCases(db);
    }
    std::map<std::string, int> kinds;
    for (const Query &q : mix) ++kinds[q.kind];
    std::printf("  query mix: %zu texts (", mix.size());
    for (auto &[k, n] : kinds) std::printf(" %s %d", k.c_str(), n);
    std::printf(" )\n\n");

    // --- the floor: the bare query on the database ---------------------------
    Stats bare;
    std::map<std::string, Stats> bareByKind;
    double bareCpu = 0;
    {
        server::Db db(settings, QStringLiteral("bench-bare"));
        Tune(db, mmapMb);
        for (const Query &q : mix) BareSearch(db, q, carino);  // warm the caches
        const double cpu0 = ThreadCpuMs();
        for (int pass = 0; pass < 2; ++pass)
            for (const Query &q : mix) {
                const auto t0 = Clock::now();
                const std::size_t rows = BareSearch(db, q, carino);
                const double ms = Ms(Clock::now() - t0);
                bare.add(ms, rows);
                bareByKind[q.kind].add(ms, rows);
            }
        bareCpu = (ThreadCpuMs() - cpu0) / double(bare.ms.size());
    }
    std::printf("Bare query on the database (one connection, sequential, every value read):\n");
    Print("all", bare);
    for (auto &[k, s] : bareByKind) Print(k.c_str(), s);
    std::printf("  CPU per search: %.2f ms\n", bareCpu);

    // The server's own work, in this process: the database part as above,
    // then pricing and the table, the JSON text, and the client's decoding.
    {
        server::Db db(settings, QStringLiteral("bench-split"));
        Tune(db, mmapMb);
        const server::AccountPricing account = server::LoadAccountPricing(db, carino);
        Stats table, encode, decode;
        std::size_t bytes = 0;
        simdjson::dom::parser parser;
        for (int pass = 0; pass < 2; ++pass)
            for (const Query &q : mix) {
                const double t0 = ThreadCpuMs();
                const server::StockQuery sq =
                    server::BuildStockSearchQuery(Request(q), carino, server::TokenCounter(db));
                DataTable t;
                if (!sq.matchesNothing) t = server::RunStockQuery(db, sq, account);
                const double t1 = ThreadCpuMs();
                wire::JsonWriter w;
                wire::WriteTable(w, t);
                const std::string json = w.take();
                const double t2 = ThreadCpuMs();
                DataTable back;
                wire::ReadTable(wire::ParseDocument(parser, json), back);
                const double t3 = ThreadCpuMs();
                if (pass == 0) continue;
                table.add(t1 - t0, t.rowCount());
                encode.add(t2 - t1, t.rowCount());
                decode.add(t3 - t2, t.rowCount());
                bytes += json.size();
            }
        std::printf("The server's work in this process (same queries, sequential; CPU time):\n");
        Print("query+pricing+table", table);
        Print("JSON text", encode);
        Print("client decoding", decode);
        std::printf("  JSON per search: %.1f KB\n", double(bytes) / 1024.0 / double(std::max<std::size_t>(1, table.ms.size())));
    }

    // Bare throughput with as many connections as the server has database threads.
    const int dbThreads = std::max(2, int(std::thread::hardware_concurrency()));
    double bareRate = 0;
    {
        std::atomic<long> done{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> ts;
        for (int t = 0; t < dbThreads; ++t)
            ts.emplace_back([&, t] {
                server::Db db(settings, QStringLiteral("bench-bare-%1").arg(t));
                Tune(db, mmapMb);
                for (std::size_t k = std::size_t(t) * 7; !stop; ++k) {
                    BareSearch(db, mix[k % mix.size()], carino);
                    ++done;
                }
            });
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(std::max(3, seconds / 4)));
        stop = true;
        for (auto &t : ts) t.join();
        bareRate = double(done) / (Ms(Clock::now() - t0) / 1000);
        std::printf("  %d connections at once: %.0f searches/s\n\n", dbThreads, bareRate);
    }

    // --- the server -----------------------------------------------------------
    test::ServerProcess server;
    server.start({"--db", url, "--machine", "BENCH-PC"});
    auto description = std::make_unique<DSConnection>();
    description->Port = QString::number(server.port());
    TSonucBilgisi dealer;
    {
        // Searches are for signed-in users: every connection carries the
        // dealer's session.
        auto c = description->CloneDescription();
        c->Open();
        const SignInAnswer a = c->SignIn(QStringLiteral("BENCH-PC"), QStringLiteral("BAYI"), QStringLiteral("1234"));
        if (a.verdict != SignInAnswer::Verdict::Accepted) {
            std::fprintf(stderr, "bench-search: the sign-in was refused\n");
            return summary;
        }
        description->SessionToken = a.token;
        c->SessionToken = a.token;
        TServerMethods1Client p(*c);
        TSonucBilgisi *r = p.BuyukGetir(QStringLiteral("DEMO-BAYI"));
        if (!r || r->CARINO() != carino) {
            std::fprintf(stderr, "bench-search: the demo dealer is missing\n");
            return summary;
        }
        dealer.Kopyala(*r);
        c->Close();
    }
    auto searchFor = [&](TServerMethods1Client &p, const server::StockSearchRequest &r) {
        return p.StokAraGetirEFS(r.text, r.manufacturer, r.mainGroup, r.subGroup, r.campaign, r.isNew, r.inStock,
                                 r.withPicture, CopyOf(dealer));
    };
    auto search = [&](TServerMethods1Client &p, const Query &q) { return searchFor(p, Request(q)).rowCount(); };

    // One client, sequential: the server's own time per search, as the
    // server process's CPU time per search (the wall clock on a busy
    // machine also counts other programs).
    Stats single;
    std::map<std::string, Stats> singleByKind;
    double serverCpu = 0, clientCpu = 0;
    {
        auto c = description->CloneDescription();
        c->Open();
        TServerMethods1Client p(*c);
        for (const Query &q : mix) search(p, q);
        const double server0 = ProcessCpuMs(server.pid()), client0 = ThreadCpuMs();
        for (int pass = 0; pass < 2; ++pass)
            for (const Query &q : mix) {
                const auto t0 = Clock::now();
                const std::size_t rows = search(p, q);
                const double ms = Ms(Clock::now() - t0);
                single.add(ms, rows);
                singleByKind[q.kind].add(ms, rows);
            }
        serverCpu = (ProcessCpuMs(server.pid()) - server0) / double(single.ms.size());
        clientCpu = (ThreadCpuMs() - client0) / double(single.ms.size());
        c->Close();
    }
    std::printf("Through tarsel-server, one client (proxy + HTTP + JSON + pricing, sequential):\n");
    Print("all", single);
    for (auto &[k, s] : singleByKind) Print(k.c_str(), s);
    std::printf("  CPU per search: server %.2f ms, client %.2f ms\n", serverCpu, clientCpu);
    std::printf("  server time per search vs bare query: %.2fx (CPU), %.2fx (wall, mean)\n\n", serverCpu / bareCpu,
                single.mean() / bare.mean());

    // The broad cases alone: bare query, in-process work, and through the
    // server (one client, best of five after a warm-up).
    {
        server::Db db(settings, QStringLiteral("bench-broad"));
        Tune(db, mmapMb);
        const server::AccountPricing account = server::LoadAccountPricing(db, carino);
        auto c = description->CloneDescription();
        c->Open();
        TServerMethods1Client p(*c);
        std::printf("Broad cases alone (best of 5; rows answered / rows matched):\n");
        std::printf("  %-36s %7s %8s %9s %9s %9s %9s %9s\n", "", "rows", "matched", "bare", "query+tbl", "JSON",
                    "server", "srv/bare");
        for (const BroadCase &b : broad) {
            double bareBest = 1e9, tableBest = 1e9, jsonBest = 1e9, serverBest = 1e9;
            std::size_t rows = 0;
            qint64 matched = -1;
            for (int run = 0; run < 6; ++run) {
                auto t0 = Clock::now();
                BareSearch(db, b.request, carino);
                const double bareMs = Ms(Clock::now() - t0);
                t0 = Clock::now();
                const server::StockQuery sq = server::BuildStockSearchQuery(b.request, carino, server::TokenCounter(db));
                DataTable t;
                if (!sq.matchesNothing) t = server::RunStockQuery(db, sq, account);
                const double tableMs = Ms(Clock::now() - t0);
                t0 = Clock::now();
                wire::JsonWriter w;
                wire::WriteTable(w, t);
                (void)w.take();
                const double jsonMs = Ms(Clock::now() - t0);
                t0 = Clock::now();
                const DataTable answer = searchFor(p, b.request);
                const double serverMs = Ms(Clock::now() - t0);
                rows = answer.rowCount();
                matched = answer.isCut() ? answer.matchedRows : qint64(rows);
                if (run == 0) continue;  // warm-up
                bareBest = std::min(bareBest, bareMs);
                tableBest = std::min(tableBest, tableMs);
                jsonBest = std::min(jsonBest, jsonMs);
                serverBest = std::min(serverBest, serverMs);
            }
            std::printf("  %-36s %7zu %8lld %6.1f ms %6.1f ms %6.1f ms %6.1f ms %8.2fx\n", b.what.c_str(), rows,
                        (long long)matched, bareBest, tableBest, jsonBest, serverBest, serverBest / bareBest);
            char line[256];
            std::snprintf(line, sizeof line, "%-36s %6zu rows (%lld matched)  bare %6.1f ms  server %6.1f ms",
                          b.what.c_str(), rows, (long long)matched, bareBest, serverBest);
            summary.broad.push_back(line);
        }
        c->Close();
        std::printf("\n");
    }

    // Many clients at once, each on its own connection.
    std::vector<Stats> perThread(static_cast<std::size_t>(clients));
    std::vector<std::map<std::string, Stats>> perThreadKind(static_cast<std::size_t>(clients));
    std::atomic<int> failures{0};
    std::string firstFailure;
    std::mutex failureLock;
    {
        std::vector<std::unique_ptr<DSConnection>> conns;
        for (int t = 0; t < clients; ++t) {
            conns.push_back(description->CloneDescription());
            conns.back()->Open();
        }
        std::atomic<bool> go{false};
        const auto deadline = std::chrono::seconds(seconds);
        std::vector<std::thread> ts;
        for (int t = 0; t < clients; ++t)
            ts.emplace_back([&, t] {
                TServerMethods1Client p(*conns[std::size_t(t)]);
                while (!go) std::this_thread::yield();
                const auto start = Clock::now();
                for (std::size_t k = std::size_t(t) * 11; Clock::now() - start < deadline; ++k) {
                    const Query &q = mix[k % mix.size()];
                    const auto t0 = Clock::now();
                    try {
                        const std::size_t rows = search(p, q);
                        const double ms = Ms(Clock::now() - t0);
                        perThread[std::size_t(t)].add(ms, rows);
                        perThreadKind[std::size_t(t)][q.kind].add(ms, rows);
                    } catch (const std::exception &e) {
                        if (failures++ == 0) {
                            std::lock_guard lock(failureLock);
                            firstFailure = e.what();
                        }
                    }
                }
            });
        const double server0 = ProcessCpuMs(server.pid());
        const auto t0 = Clock::now();
        go = true;
        for (auto &t : ts) t.join();
        const double wall = Ms(Clock::now() - t0) / 1000;
        const double serverCpuLoaded = ProcessCpuMs(server.pid()) - server0;
        for (auto &c : conns) c->Close();

        Stats all;
        std::map<std::string, Stats> byKind;
        for (int t = 0; t < clients; ++t) {
            for (double v : perThread[std::size_t(t)].ms) all.ms.push_back(v);
            all.rows += perThread[std::size_t(t)].rows;
            for (auto &[k, s] : perThreadKind[std::size_t(t)]) {
                for (double v : s.ms) byKind[k].ms.push_back(v);
                byKind[k].rows += s.rows;
            }
        }
        const double rate = double(all.ms.size()) / wall;
        std::printf("Through tarsel-server, %d clients at once (%d database threads):\n", clients, dbThreads);
        std::printf("  %.0f searches/s over %.1f s, %d failed%s%s\n", rate, wall, failures.load(),
                    firstFailure.empty() ? "" : ": ", firstFailure.c_str());
        Print("all", all);
        for (auto &[k, s] : byKind) Print(k.c_str(), s);
        std::printf("  server CPU per search %.2f ms (bare query %.2f ms); throughput %.2fx of the bare query's "
                    "with %d connections\n",
                    serverCpuLoaded / double(std::max<std::size_t>(1, all.ms.size())), bareCpu, rate / bareRate,
                    dbThreads);
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        // On SQLite the query runs in the measured processes, so CPU time
        // compares them; PostgreSQL does the query's work in its own
        // processes, so there the wall clock of one client compares them.
        const double ratio = sqlite ? serverCpu / bareCpu : single.mean() / bare.mean();
        std::printf("\nTargets: p99 at most 100 ms: %s (%.1f ms); server time per search at most 1.5x the bare "
                    "query: %s (%.2fx, %s)\n",
                    all.pct(0.99) <= 100 ? "yes" : "NO", all.pct(0.99), ratio <= 1.5 ? "yes" : "NO", ratio,
                    sqlite ? "CPU time" : "wall clock, one client");
        summary.p99 = all.pct(0.99);
        summary.ratio = ratio;
        summary.rate = rate;
        summary.failures = failures;
        std::printf("Machine: %u processors, load average %.2f (1 min) at the end\n",
                    std::thread::hardware_concurrency(), load[0]);
    }
    server.stop();
    summary.ran = true;
    return summary;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    int &items = o.items, &clients = o.clients, &seconds = o.seconds, &mmapMb = o.mmapMb;
    QString dataDir;
    bool forceSqlite = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == "--items") items = v.toInt(), ++i;
        else if (a == "--clients") clients = v.toInt(), ++i;
        else if (a == "--seconds") seconds = v.toInt(), ++i;
        else if (a == "--data") dataDir = v, ++i;
        else if (a == "--sqlite") forceSqlite = true;
        else if (a == "--mmap") mmapMb = v.toInt(), ++i;
        else {
            std::fprintf(stderr, "bench-search: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }

    QTemporaryDir tmp;
    if (dataDir.isEmpty()) dataDir = tmp.path();
    QDir().mkpath(dataDir);
    std::vector<Summary> runs;
    runs.push_back(RunOn(QStringLiteral("sqlite:") + dataDir + QStringLiteral("/bench.db"), dataDir, o));
    if (!forceSqlite && test::PgTestAvailable()) {
        test::PgTestSchema pg;
        runs.push_back(RunOn(pg.url(), dataDir, o));
    } else {
        std::printf("\n(PostgreSQL not measured: TARSEL_TEST_PG is not set%s)\n", forceSqlite ? ", or --sqlite" : "");
    }
    std::printf("\n=== Summary (%d clients, %d generated items, full answers up to %d rows)\n", clients, items,
                server::kMaxStockRows);
    bool ok = true;
    for (const Summary &r : runs) {
        if (!r.ran) {
            std::printf("  %-10s did not run\n", r.backend.c_str());
            ok = false;
            continue;
        }
        const bool met = r.p99 <= 100 && r.ratio <= 1.5 && r.failures == 0;
        ok = ok && r.failures == 0;
        std::printf("  %-10s p99 %6.1f ms  server/bare %.2fx  %5.0f searches/s  %d failed  targets %s\n",
                    r.backend.c_str(), r.p99, r.ratio, r.rate, r.failures, met ? "met" : "MISSED");
        for (const std::string &b : r.broad) std::printf("      %s\n", b.c_str());
    }
    return ok ? 0 : 1;
}
