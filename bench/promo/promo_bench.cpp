// The promotion screens under load, against a real tarsel-server:
//
//  1. A document of N MiB (default 50) downloaded by the documents tab as the
//     user does it: the longest stall of the user-interface thread (the
//     largest gap between two ticks of a 2 ms timer; target 50 ms or less)
//     and the peak memory the download adds (target 1.1x the document or less).
//  2. `tarsel-server notify` to C clients (default 50) registered on the push
//     channel, each refreshing its badges: the time from the notify until the
//     last one has its badges again. The clients live in this one process, so
//     their refreshes take turns on its user-interface thread.
//
// usage: bench-promo [--mb N] [--clients C]      (runs offscreen)

#include "promo/documentspage.h"
#include "promo/promoscreens.h"
#include "remote/proxim.h"
#include "remote/pushchannel.h"
#include "remote/remotecall.h"
#include "server/db/pool.h"
#include "tests/support/bytes.h"
#include "tests/support/serverprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

using namespace tarsel;

namespace {

// Reads the process's peak resident set (VmHWM, given in kB) and converts it to MiB; returns 0
// when the file or the line is missing.
double PeakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Resets the kernel's peak-RSS mark for this process, so the PeakMiB read right after starts
    // from current use and the later read covers only the download.
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Runs the event loop in slices of up to 5 ms until done holds or ms have passed. It then checks
// done once more, so a condition met at the deadline still counts.
bool Wait(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The longest gap between two ticks of a 2 ms timer.
struct StallMeter {
    QTimer timer;
    QElapsedTimer clock;
    // Gaps are in ms and the first tick is measured from start(). worst includes the 2 ms interval
    // itself, so an idle thread reports about 2.
    qint64 last = 0, worst = 0;
    StallMeter()
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        worst = 0;
        timer.start();
    }
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line-buffered so progress lines show at once when output goes to a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int megabytes = 50, clients = 50;
    const QStringList args = app.arguments();
    // i + 1 < size skips a trailing flag that has no value; a non-number parses as 0 and is raised
    // to 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--mb") megabytes = std::max(1, args[i + 1].toInt());
        if (args[i] == "--clients") clients = std::max(1, args[i + 1].toInt());
    }

    test::ServerProcess server;
    server.start({"--demo", "--machine", "BENCH-PC"});
    int sirano = 0;
    {
        // Kept inside a block so the document's bytes and the database handle are gone before the
        // download is measured; RETURNING gives the row's sirano that DownloadDocument needs.
        QByteArray content = test::IncompressibleBytes(qsizetype(megabytes) * 1024 * 1024);
        server::Db db(server::ParseConnectionString(server.databaseUrl()), QStringLiteral("bench-promo"));
        QSqlQuery q = db.exec(QStringLiteral("INSERT INTO documents (sira, aciklama, dosya_adi, icerik, boyut) "
                                             "VALUES (999, 'Büyük belge', 'buyuk.pdf', ?, ?) RETURNING sirano"),
                              {content, qint64(content.size())});
        if (!q.next()) return 1;
        sirano = q.value(0).toInt();
    }
    DSConnection bagc;
    bagc.Port = QString::number(server.port());
    {
        DSConnection c;
        c.Port = bagc.Port;
        c.Open();
        const SignInAnswer a = c.SignIn(QStringLiteral("BENCH-PC"), QStringLiteral("BAYI"), QStringLiteral("1234"));
        if (a.verdict != SignInAnswer::Verdict::Accepted) {
            std::fprintf(stderr, "bench-promo: the sign-in was refused\n");
            return 1;
        }
        // Only the token is carried over to bagc; the connection that signed in ends with the
        // block.
        bagc.SessionToken = a.token;
    }

    // ---- 1. the download
    QTemporaryDir desktop;
    bool downloading = false;
    QWidget window;
    auto *page = new DocumentsPage(bagc, downloading, &window);
    // Saves into a temporary folder and replaces opening the file with a no-op, so the run leaves
    // nothing behind and starts no program.
    page->desktopFolder = [&desktop] { return desktop.path(); };
    page->openWithShell = [](const QString &) {};
    window.resize(1200, 600);
    window.show();
    // Runs the event loop for 200 ms so showing and laying out the window is over before stalls
    // are measured.
    Wait([] { return false; }, 200);
    StallMeter stall;
    QApplication::processEvents();
    ResetPeak();
    const double before = PeakMiB();
    stall.start();
    QElapsedTimer t;
    t.start();
    bool saved = false;
    // Connected before the download starts so the finish signal cannot be missed.
    QObject::connect(page, &DocumentsPage::downloadFinished, [&saved](bool ok) { saved = ok; });
    page->DownloadDocument(sirano);
    // The wait allows up to ten minutes; a download that ends without success also fails the run.
    if (!Wait([&] { return page->downloadsDone() == 1; }, 600000) || !saved) {
        std::fprintf(stderr, "bench-promo: the document was not saved\n");
        return 1;
    }
    const qint64 ms = t.elapsed();
    stall.timer.stop();
    const double after = PeakMiB();
    std::printf("documents tab: a %d MiB document downloaded and saved (tarsel-server, SQLite, loopback)\n", megabytes);
    std::printf("  time: %lld ms\n", static_cast<long long>(ms));
    std::printf("  longest stall of the user-interface thread: %lld ms (target <= 50)\n",
                static_cast<long long>(stall.worst));
    // Added MiB per MiB of document: 55 MiB added for a 50 MiB document prints 1.10x.
    std::printf("  peak memory: %.1f -> %.1f MiB (+%.1f MiB = %.2fx the document; target <= 1.1x)\n", before, after,
                after - before, (after - before) / megabytes);
    delete page;
    std::fprintf(stderr, "bench-promo: starting %d push clients\n", clients);

    // ---- 2. a notify to many clients
    struct Client {
        DSConnection con;
        TSonucBilgisi session;
        qint32 adverts = 0;
        bool downloading = false;
        QTabWidget tabs;
        QWidget *basket = nullptr, *balance = nullptr;
        PromoScreens *promo = nullptr;
        int refreshed = 0;
    };
    // The session record of the signed-in dealer, as the sign-in fills it.
    TSonucBilgisi session;
    {
        auto c = bagc.CloneDescription();
        c->Open();
        TServerMethods1Client proxy(*c);
        // The session is fetched once and copied into every client; if BuyukGetir returns null, it
        // stays default-constructed.
        if (const TSonucBilgisi *s = proxy.BuyukGetir(QStringLiteral("BENCH-PC"))) session = *s;
    }
    std::vector<std::unique_ptr<Client>> all;
    for (int i = 0; i < clients; ++i) {
        // Clients are held by unique_ptr so the raw pointer captured below stays valid when the
        // vector grows.
        auto c = std::make_unique<Client>();
        c->con.CopyDescriptionFrom(bagc);
        c->con.SessionToken = bagc.SessionToken;
        c->session = session;
        c->basket = new QWidget;
        c->balance = new QWidget;
        c->tabs.addTab(c->basket, QStringLiteral("Sepet"));
        c->tabs.addTab(c->balance, QStringLiteral("Bakiyeler"));
        PromoHost h;
        h.window = &c->tabs;
        h.bagc = &c->con;
        h.sbilgi = &c->session;
        h.acilisadet = &c->adverts;
        h.indirmeyapiliyormu = &c->downloading;
        h.tabs = &c->tabs;
        h.basketTab = c->basket;
        h.balanceTab = c->balance;
        Client *raw = c.get();
        // The refresh has a single step, BalonYaz. Each badgesRefreshed signal bumps the client's
        // counter that the wait below checks.
        h.refreshSteps = [raw] { return std::vector<std::function<void()>>{[raw] { raw->promo->BalonYaz(); }}; };
        c->promo = new PromoScreens(h, &c->tabs);
        QObject::connect(c->promo, &PromoScreens::badgesRefreshed, [raw] { ++raw->refreshed; });
        c->promo->RegisterPushCallback();
        all.push_back(std::move(c));
    }
    // Notifying before every client is registered would leave some without the push; on timeout
    // the count of registered clients is printed.
    if (!Wait([&] {
            for (auto &c : all)
                if (!c->promo->pushChannel()->isRegistered()) return false;
            return true;
        }, 60000)) {
        int n = 0;
        for (auto &c : all) n += c->promo->pushChannel()->isRegistered() ? 1 : 0;
        std::fprintf(stderr, "bench-promo: %d of %d clients registered on the push channel\n", n, clients);
        return 1;
    }
    std::fprintf(stderr, "bench-promo: all registered, notifying\n");
    QElapsedTimer n;
    n.start();
    // The notify command runs on another thread because this thread must keep processing events
    // for the clients' refreshes. The clock was started just before, so the command's start-up
    // time is included.
    auto notify = std::async(std::launch::async, [&server] {
        return test::ServerProcess::run({"notify", "--config", "/dev/null", "--port", QString::number(server.port()),
                                         "--message", "bench"});
    });
    const bool allDone = Wait([&] {
        for (auto &c : all)
            if (c->refreshed == 0) return false;
        return true;
    }, 60000);
    const qint64 lastMs = n.elapsed();
    // Waits for the notify command to end only after the time has been taken.
    notify.get();
    if (!allDone) {
        int n = 0;
        for (auto &c : all) n += c->refreshed > 0 ? 1 : 0;
        std::fprintf(stderr, "bench-promo: %d of %d clients refreshed their badges\n", n, clients);
        return 1;
    }
    std::printf("push: tarsel-server notify to %d registered clients (one process)\n", clients);
    std::printf("  notify until the last client has refetched its badges: %lld ms\n", static_cast<long long>(lastMs));
    // Clients are destroyed while the server is still running.
    all.clear();
    server.stop();
    return 0;
}
