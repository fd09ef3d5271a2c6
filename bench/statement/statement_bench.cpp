// bench-statement: the statement tab with an answer of 20,000 movements.
//
// A stand-in server answers CariEkstreVer with 20,000 statement rows (the
// columns of the real answer); the tab loads exactly as the main window
// loads it (background call, grid detached meanwhile, then the running
// balance and the money format on the user-interface thread). Printed per
// run:
//
//   answer->rows  from the moment the answer has been written to the
//                 connection until the grid has painted its first rows with
//                 the running balance (decoding, the balance pass, binding,
//                 the first paint);
//   ui stall      the longest gap between two ticks of a 2 ms timer on the
//                 user-interface thread, minus the 2 ms, during the whole
//                 load (from the tab shown to the first rows).
//
// Targets: answer->rows at most 300 ms, no ui stall over 50 ms. Runs
// offscreen unless a platform is set. Options: --rows N (default 20000),
// --runs N (default 7, after one warm-up run). The machine's load average
// is printed first: on a busy machine both figures grow.

#include "grid/datagrid.h"
#include "history/statementpage.h"
#include "remote/baglantiu.h"
#include "remote/dsconnection.h"
#include "bench/uitiming.h"
#include "tests/support/standinserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace tarsel;
using tarsel::test::StandInServer;
using namespace tarsel::bench;

namespace {

// Statement rows with the columns and types of the server's answer: sales
// invoices, returns and collections of all kinds.
DataTable StatementAnswer(int rows)
{
    DataTable t;
    t.addColumns({{"CARINO", FieldType::Int32},
                  {"TARIH", FieldType::DateTime},
                  {"TURADI", FieldType::String, 40},
                  {"EVRAK", FieldType::String, 30},
                  {"BORC", FieldType::Float64},
                  {"ALACAK", FieldType::Float64},
                  {"KUR", FieldType::String, 5},
                  {"BAKIYE", FieldType::Float64},
                  {"D", FieldType::String, 1},
                  {"IDNO", FieldType::Int32},
                  {"ACIKLAMA", FieldType::String, 100}});
    static const char *kinds[] = {"Satış Faturası", "Tahsilat", "Satış İade Faturası", "Tediye", "Tahsilat"};
    std::mt19937 rng(7);
    for (auto &c : t.columns) c.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const int k = int(rng() % 5);
        const double amount = double(rng() % 2000000) / 100;
        const bool debit = k == 0 || k == 3;
        t.appendRow({1201, 44000.0 + r / 10, QString::fromUtf8(kinds[k]), QStringLiteral("EVR%1").arg(100000 + r),
                     debit ? amount : 0.0, debit ? 0.0 : amount, QStringLiteral("TL"), 0.0, QString(), 50000 + r,
                     QStringLiteral("Hareket açıklaması %1").arg(r)});
    }
    return t;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    const int rows = IntArg(args, QStringLiteral("--rows"), 20000);
    const int runs = IntArg(args, QStringLiteral("--runs"), 7);

    {
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            std::printf("processors %d, load average %s\n", QThread::idealThreadCount(),
                        load.readAll().trimmed().constData());
    }
    QElapsedTimer build;
    build.start();
    const StandInServer::Response answer = StandInServer::TableAnswer(1, StatementAnswer(rows));  // CariEkstreVer has one parameter
    std::printf("answer: %d rows, %.1f MB of JSON (built in %lld ms)\n", rows, double(answer.body.size()) / 1e6,
                build.elapsed());
    StandInServer server;
    server.on(QStringLiteral("CariEkstreVer"), [&](const QJsonArray &) { return answer; });
    server.start();

    DSConnection bagc;
    bagc.HostName = QStringLiteral("127.0.0.1");
    bagc.Port = QString::number(server.port());
    TSonucBilgisi sbilgi;
    sbilgi.setCARINO(1201);
    sbilgi.setMusteriTipi(3);

    QWidget window;
    auto *v = new QVBoxLayout(&window);
    auto *page = new StatementPage(bagc, sbilgi, &window);
    v->addWidget(page);
    window.resize(1400, 900);
    window.show();

    FirstPaint paint(page->cxGrid5->view());
    StallMeter stalls;
    Clock::time_point continuation;
    bool finished = false;
    QObject::connect(page, &StatementPage::loadFinished, [&](bool failed) {
        continuation = Clock::now();
        finished = true;
        if (failed || page->EKSTRE.rowCount() != std::size_t(rows))
            std::fprintf(stderr, "load failed or incomplete (%zu rows)\n", page->EKSTRE.rowCount());
        paint.arm();
        page->cxGrid5->view()->viewport()->update();
    });

    std::vector<double> toRows, stallsMs, decode;
    for (int run = 0; run <= runs; ++run) {
        QApplication::processEvents();
        finished = false;
        stalls.begin();
        page->sccariekstreShow();
        while (!finished || !paint.seen()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double stall = stalls.end();
        const Clock::time_point arrived = server.lastAnswerWritten(QStringLiteral("CariEkstreVer"));
        if (run == 0) continue;  // warm-up
        toRows.push_back(Ms(paint.at() - arrived));
        decode.push_back(Ms(continuation - arrived));
        stallsMs.push_back(stall);
        std::printf("run %d: answer->rows %6.1f ms (to the continuation %6.1f ms)   ui stall %5.1f ms   "
                    "last balance %s %s\n",
                    run, toRows.back(), decode.back(), stall,
                    qPrintable(page->EKSTRE.text(page->EKSTRE.rowCount() - 1, QStringLiteral("BAKIYE"))),
                    qPrintable(page->EKSTRE.text(page->EKSTRE.rowCount() - 1, QStringLiteral("D"))));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double worstRows = *std::max_element(toRows.begin(), toRows.end());
    const double worstStall = *std::max_element(stallsMs.begin(), stallsMs.end());
    std::printf("\nanswer->rows: median %.1f ms, worst %.1f ms (target <= 300 ms: %s)\n", median(toRows), worstRows,
                worstRows <= 300 ? "met" : "NOT met");
    std::printf("ui stall:     median %.1f ms, worst %.1f ms (target <= 50 ms: %s)\n", median(stallsMs), worstStall,
                worstStall <= 50 ? "met" : "NOT met");
    server.stop();
    return 0;
}
