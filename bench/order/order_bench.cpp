// bench-order: a stock search whose answer has 20,000 rows.
//
// A stand-in server answers StokAraGetirEFS with 20,000 stock rows (the 40
// columns of the real answer); the search runs exactly as the main window
// runs it (background call, grid detached meanwhile). Printed per run:
//
//   answer->rows  from the moment the answer has been written to the
//                 connection until the grid has painted its first rows
//                 (decoding, binding, the first paint);
//   ui stall      the longest gap between two ticks of a 2 ms timer on the
//                 user-interface thread, minus the 2 ms, during the whole
//                 search (from "Ara" to the first rows);
//   whole search  from "Ara" to the first rows.
//
// Targets: answer->rows under 300 ms, no ui stall over 50 ms. Runs offscreen
// unless a platform is set. Options: --rows N (default 20000), --runs N
// (default 7, after one warm-up run), --steps (also time the user-interface
// steps alone: binding the rows, painting them). The machine's load average
// is printed first: on a busy machine the threads wait for a processor and
// both figures grow.

#include "catalogue/searchtext.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stocksearch.h"
#include "grid/datagrid.h"
#include "remote/baglantiu.h"
#include "remote/dsconnection.h"
#include "bench/uitiming.h"
#include "tests/support/standinserver.h"
#include "util/gifresim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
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

// 20,000 rows with the columns and types of the server's stock answer.
DataTable StockAnswer(int rows)
{
    const std::pair<const char *, FieldType> cols[] = {
        {"OEM1", FieldType::String},          {"OEM2", FieldType::String},         {"OEM3", FieldType::String},
        {"BARKOD", FieldType::String},        {"ADI", FieldType::String},          {"MARKA", FieldType::String},
        {"URETICIKODU", FieldType::String},   {"BIRIM", FieldType::String},        {"OEM4", FieldType::String},
        {"STOK_STOKNO", FieldType::Int32},    {"FINISHKOD", FieldType::String},    {"RESIM", FieldType::Int32},
        {"BARKOD_BARKODNO", FieldType::String}, {"DIGERADI", FieldType::String},   {"DPKOD", FieldType::String},
        {"OEMNO", FieldType::String},         {"MODEL", FieldType::String},        {"ANAGRUP", FieldType::String},
        {"ALTGRUP", FieldType::String},       {"OZELKOD", FieldType::String},      {"KALAN", FieldType::Float64},
        {"PKOD", FieldType::String},          {"KDV", FieldType::Float64},         {"ALINANSIPARIS", FieldType::Float64},
        {"VERILENSIPARIS", FieldType::Float64}, {"LISTEFIYAT1", FieldType::Float64}, {"KAMPFIYAT", FieldType::Float64},
        {"ESKIFIYAT", FieldType::Float64},    {"FIYAT", FieldType::Float64},       {"Y", FieldType::Int32},
        {"K", FieldType::Int32},              {"IND1", FieldType::Float64},        {"IND2", FieldType::Float64},
        {"IND3", FieldType::Float64},         {"IND4", FieldType::Float64},        {"INDIRIM", FieldType::Float64},
        {"INDIRIMYAZI", FieldType::String},   {"NETFIYAT", FieldType::Float64},    {"KDVDAHIL", FieldType::Float64},
        {"DURUM", FieldType::Int32},
    };
    static const char *makers[] = {"BOSCH", "TOROS", "DORUK", "NOVA", "KARTAL", "ANKA", "MARMARA", "SELÇUK", "ZİRVE", "EFE"};
    static const char *parts[] = {"ÖN FREN BALATASI", "ARKA FREN BALATASI", "FREN DİSKİ", "YAĞ FİLTRESİ",
                                  "HAVA FİLTRESİ",    "AMORTİSÖR",          "BUJİ",       "TRİGER SETİ"};
    static const char *cars[] = {"FIAT EGEA 1.3 MJT", "RENAULT CLIO IV 1.5 DCI", "FORD FOCUS III 1.6 TDCI",
                                 "VW PASSAT B8 1.6 TDI", "HYUNDAI I20 1.4"};
    DataTable t;
    for (const auto &[n, type] : cols) t.addColumn(QLatin1String(n), type);
    std::mt19937 rng(7);
    for (auto &c : t.columns) c.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const double list = 100 + double(rng() % 500000) / 100;
        const QString maker = QString::fromUtf8(makers[rng() % 10]);
        const QString name = QString::fromUtf8(parts[rng() % 8]) + QLatin1Char(' ') + QString::fromUtf8(cars[rng() % 5]);
        t.appendRow({QStringLiteral("%1").arg(rng() % 100000000), QString(), QString(),
                     QStringLiteral("%1-FB%2").arg(maker.left(3)).arg(r), name, maker,
                     QStringLiteral("DR %1").arg(rng() % 1000000), QStringLiteral("TAKIM"), QString(), 10000 + r,
                     QString(), int(rng() % 2), QString(), name, QString(), QStringLiteral("%1").arg(rng() % 1000000),
                     QString::fromUtf8(cars[rng() % 5]), QStringLiteral("FREN SİSTEMİ"), QStringLiteral("FREN BALATASI"),
                     QString(), double(rng() % 50), QString(), 20.0, 0.0, 0.0, list, 0.0, list, list, 0, 0, 10.0,
                     5.0, 0.0, 0.0, 14.5, QStringLiteral("10+5"), list * 0.855, list * 0.855 * 1.2, int(rng() % 6)});
    }
    return t;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    const StandInServer::Response answer = StandInServer::TableAnswer(9, StockAnswer(rows));
    std::printf("answer: %d rows, %.1f MB of JSON (built in %lld ms)\n", rows, double(answer.body.size()) / 1e6,
                build.elapsed());
    StandInServer server;
    server.on(QStringLiteral("StokAraGetirEFS"), [&](const QJsonArray &) { return answer; });
    server.start();

    DSConnection bagc;
    bagc.HostName = QStringLiteral("127.0.0.1");
    bagc.Port = QString::number(server.port());
    TSonucBilgisi sbilgi;
    sbilgi.setCARINO(1201);
    sbilgi.setMusteriTipi(3);

    // The search group and the stock tab as the main window lays them out.
    QWidget window;
    auto *v = new QVBoxLayout(&window);
    auto *group = new QGroupBox(QStringLiteral("Ürün Arama"), &window);
    auto *tabs = new QTabWidget(&window);
    auto *stockTab = new QWidget;
    tabs->addTab(stockTab, kStockTabTitle);
    v->addWidget(group);
    v->addWidget(tabs, 1);
    StockFilterControls c;
    c.group = group;
    c.comdepartman = new QComboBox(group);
    c.comanagrup = new QComboBox(group);
    c.comaltgrup = new QComboBox(group);
    for (QComboBox *b : {c.comdepartman, c.comanagrup, c.comaltgrup}) b->addItem(kAllEntry);
    c.chkampanya = new QCheckBox(group);
    c.chyeniurun = new QCheckBox(group);
    c.chstoktaolanlar = new QCheckBox(group);
    c.chresmiolanlar = new QCheckBox(group);
    c.araedit = new QLineEdit(QStringLiteral("fren balatası"), group);
    c.SpeedButton2 = new QPushButton(QStringLiteral("Ara"), group);
    c.SpeedButton1 = new QPushButton(QStringLiteral("Temizle"), group);
    c.gifstokara = TGifResim::busyIndicator(group);
    c.tabs = tabs;
    c.stockTab = stockTab;
    auto *page = new StockListPage(stockTab);
    auto *pv = new QVBoxLayout(stockTab);
    pv->addWidget(page);
    StockSearch search(c, page, bagc, sbilgi);
    window.resize(1400, 900);
    window.show();

    FirstPaint paint(page->cxGrid1->view());
    StallMeter stalls;
    Clock::time_point continuation;
    bool finished = false;
    QObject::connect(&search, &StockSearch::searchFinished, [&](bool failed, int count) {
        continuation = Clock::now();
        finished = true;
        if (failed || count != rows) std::fprintf(stderr, "search failed or incomplete (%d rows)\n", count);
        paint.arm();
    });

    if (args.contains(QStringLiteral("--steps"))) {
        // The user-interface steps alone, on a table already in place.
        search.AraBul();
        while (!finished || !paint.seen()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            page->cxGrid1->beginReload();
            t.start();
            page->cxGrid1->endReload();
            const qint64 endReload = t.nsecsElapsed();
            t.restart();
            page->cxGrid1->view()->viewport()->repaint();
            const qint64 paintNs = t.nsecsElapsed();
            t.restart();
            page->cxGrid1->repaint();
            std::printf("steps: binding the rows %.1f ms, painting them %.1f ms, the whole grid %.1f ms\n",
                        endReload / 1e6, paintNs / 1e6,
                        t.nsecsElapsed() / 1e6);
        }
    }

    std::vector<double> toRows, stallsMs, whole, decode;
    for (int run = 0; run <= runs; ++run) {
        // Start each run from an empty list, as after "Temizle".
        search.SpeedButton1Click();
        c.araedit->setText(QStringLiteral("fren balatası"));
        QApplication::processEvents();
        finished = false;
        stalls.begin();
        const Clock::time_point start = Clock::now();
        search.AraBul();
        while (!finished || !paint.seen()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double stall = stalls.end();
        const Clock::time_point arrived = server.lastAnswerWritten(QStringLiteral("StokAraGetirEFS"));
        if (run == 0) continue;  // warm-up
        toRows.push_back(Ms(paint.at() - arrived));
        decode.push_back(Ms(continuation - arrived));
        stallsMs.push_back(stall);
        whole.push_back(Ms(paint.at() - start));
        std::printf("run %d: answer->rows %6.1f ms (to the continuation %6.1f ms)   ui stall %5.1f ms   whole "
                    "search %6.1f ms\n",
                    run, toRows.back(), decode.back(), stall, whole.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double worstRows = *std::max_element(toRows.begin(), toRows.end());
    const double worstStall = *std::max_element(stallsMs.begin(), stallsMs.end());
    std::printf("\nanswer->rows: median %.1f ms, worst %.1f ms (target < 300 ms: %s)\n", median(toRows), worstRows,
                worstRows < 300 ? "met" : "NOT met");
    std::printf("ui stall:     median %.1f ms, worst %.1f ms (target <= 50 ms: %s)\n", median(stallsMs), worstStall,
                worstStall <= 50 ? "met" : "NOT met");
    std::printf("whole search: median %.1f ms\n", median(whole));
    server.stop();
    return 0;
}
