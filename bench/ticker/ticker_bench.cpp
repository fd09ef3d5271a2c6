// The tickers of the main window's bottom strip, shown offscreen and left to
// scroll on a real event loop with the real timer:
//
//  1. the news ticker alone: the demo ticker text (one HTML item) in a
//     1366 × 40 ticker, Arial 24 px, spacing 5 %, 10 ms / 1 px, for 10 s;
//  2. the same with the picture ticker (one owner-drawn 1400 × 60 bitmap)
//     scrolling above it;
//  3. for the choice of timer: the news ticker driven by a one-shot timer
//     re-armed after every tick, and by the periodic timer without catch-up;
//  4. both timers while the event loop stalls 25 ms every 100 ms.
//
// Each run prints the pixels per second achieved (target: 100 within 5 %),
// the CPU of the process over the run (user + system over wall time;
// target: 3 % of one core or less), renderings per item (target 1), pixels
// repainted per tick and the ticks that came late.
//
// usage: bench-ticker [--seconds S]      (runs offscreen)

#include "controls/realtimemarquee.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace tarsel;

namespace {

const char *const kDemoText =
    "<FONT COLOR=\"#C00000\"><B>TARSEL OTOMOTİV</B></FONT> B2B sipariş sistemine hoş geldiniz"
    "&nbsp;&nbsp;&nbsp;&bull;&nbsp;&nbsp;&nbsp;Fren balatası ve disklerinde <B><FONT COLOR=\"#C00000\">%15 "
    "indirim</FONT></B> devam ediyor&nbsp;&nbsp;&nbsp;&bull;&nbsp;&nbsp;&nbsp;Saat <B>16:00</B>'ya kadar "
    "onaylanan siparişler <U>aynı gün</U> kargoda&nbsp;&nbsp;&nbsp;&bull;&nbsp;&nbsp;&nbsp;Yeni fiyat listesi "
    "<I>Dosyalar</I> sekmesinde &bull; Destek: <FONT COLOR=\"navy\"><B>0212 444 18 27</B></FONT>";

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void SetUp(TRealTimeMarquee &m, int height)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);
    m.setFont(font);
    m.SetColor(Qt::white);
    m.SetSpacing(5);
    m.SetInterval(10);
    m.SetStep(1);
    m.setFixedHeight(height);
}

void AddNews(TRealTimeMarquee &m)
{
    TMarqueeItem *item = m.Items().Add();
    item->SetText(QString::fromUtf8(kDemoText));
    item->SetStyle(TMarqueeStyle::msHTML);
}

void AddPicture(TRealTimeMarquee &m, const QImage &picture)
{
    m.OnDrawItem = [picture](TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap) { bitmap = picture; };
    m.Items().Add()->SetStyle(TMarqueeStyle::msOwnerDraw);
}

QImage BannerPicture()
{
    QImage picture(1400, 60, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 3 + x) & 255, (x / 6) & 255));
    return picture;
}

struct Figures {
    double seconds = 0, cpu = 0;
};

// Runs the event loop for `seconds` while the tickers scroll.
Figures RunFor(double seconds, const std::function<void()> &start)
{
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    wall.start();
    start();
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, qApp, &QCoreApplication::quit);
    QApplication::exec();
    Figures f;
    f.seconds = double(wall.nsecsElapsed()) / 1e9;
    f.cpu = CpuSeconds() - cpu0;
    return f;
}

void Print(const char *name, const TRealTimeMarquee &m, const Figures &f)
{
    const TMarqueeStatistics &s = m.Statistics();
    const double pps = double(s.steps) * m.Step() / f.seconds;
    const int items = std::max(1, m.Items().Count());
    std::printf("  %-14s %7.1f px/s (%+.1f %%)  ticks %lld (late %lld)  prepares/item %.1f  "
                "repainted px/tick %.1f (full %d)  wraps %lld\n",
                name, pps, (pps - 100.0), (long long)s.ticks, (long long)s.lateTicks, double(s.prepares) / items,
                s.ticks ? double(s.paintedPixels) / double(s.ticks) : 0.0, m.width() * m.height(), (long long)s.wraps);
}

void PrintCpu(const Figures &f)
{
    std::printf("  process CPU    %.2f %% of one core (%.3f s over %.2f s)\n", 100.0 * f.cpu / f.seconds, f.cpu,
                f.seconds);
}

// Lets the windows be exposed and the first full paint happen, then clears the counters.
void Settle(std::initializer_list<TRealTimeMarquee *> tickers)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (TRealTimeMarquee *m : tickers)
        m->ResetStatistics();
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);

    std::printf("bench-ticker: 1366 x 40 news ticker, demo text, Arial 24 px, spacing 5 %%, 10 ms / 1 px, %.0f s\n",
                seconds);
    {
        std::printf("1. news ticker alone (periodic precise timer, catch-up up to %d Steps)\n",
                    TRealTimeMarquee::kDefaultMaxCatchUp);
        QWidget strip;
        auto *layout = new QVBoxLayout(&strip);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *news = new TRealTimeMarquee;
        layout->addWidget(news);
        SetUp(*news, 40);
        AddNews(*news);
        strip.resize(1366, 40);
        strip.show();
        Settle({news});
        const Figures f = RunFor(seconds, [&] { news->SetActive(true); });
        news->SetActive(false);
        Print("news", *news, f);
        PrintCpu(f);
        const QSize item = news->Items()[0]->Size();
        std::printf("  news item bitmap %d x %d\n", item.width(), item.height());
    }
    {
        std::printf("2. picture ticker (1400 x 60 owner-drawn) above the news ticker\n");
        QWidget strip;
        auto *layout = new QVBoxLayout(&strip);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *picture = new TRealTimeMarquee;
        auto *news = new TRealTimeMarquee;
        layout->addWidget(picture);
        layout->addWidget(news);
        SetUp(*picture, 60);
        SetUp(*news, 40);
        AddPicture(*picture, BannerPicture());
        AddNews(*news);
        strip.resize(1366, 100);
        strip.show();
        Settle({picture, news});
        const Figures f = RunFor(seconds, [&] {
            picture->SetActive(true);
            news->SetActive(true);
        });
        picture->SetActive(false);
        news->SetActive(false);
        Print("picture", *picture, f);
        Print("news", *news, f);
        PrintCpu(f);
    }
    const double shorter = std::max(1.0, seconds / 2);
    {
        std::printf("3a. news ticker on a one-shot precise timer re-armed after each tick (%.0f s)\n", shorter);
        TRealTimeMarquee news;
        SetUp(news, 40);
        AddNews(news);
        news.resize(1366, 40);
        news.show();
        Settle({&news});
        QTimer oneShot;
        oneShot.setSingleShot(true);
        oneShot.setTimerType(Qt::PreciseTimer);
        long long oneShotTicks = 0;
        QObject::connect(&oneShot, &QTimer::timeout, [&] {
            ++oneShotTicks;
            news.Tick();
            oneShot.start(10);
        });
        news.SetInterval(1000);  // its own timer stays out of the way
        const Figures f = RunFor(shorter, [&] {
            news.SetActive(true);
            oneShot.start(10);
        });
        oneShot.stop();
        news.SetActive(false);
        std::printf("  one-shot ticks %lld: %.1f px/s (%+.1f %%)\n", oneShotTicks, oneShotTicks / f.seconds,
                    oneShotTicks / f.seconds - 100.0);
        PrintCpu(f);
    }
    {
        std::printf("3b. news ticker on the periodic precise timer, one Step per tick (%.0f s)\n", shorter);
        TRealTimeMarquee news;
        SetUp(news, 40);
        AddNews(news);
        news.SetMaxCatchUp(1);
        news.resize(1366, 40);
        news.show();
        Settle({&news});
        const Figures f = RunFor(shorter, [&] { news.SetActive(true); });
        news.SetActive(false);
        Print("news", news, f);
        PrintCpu(f);
    }
    {
        std::printf("4. news ticker while the event loop stalls 25 ms every 100 ms (a busy window), %.0f s each\n",
                    shorter);
        for (int catchUp : {TRealTimeMarquee::kDefaultMaxCatchUp, 1}) {
            TRealTimeMarquee news;
            SetUp(news, 40);
            AddNews(news);
            news.SetMaxCatchUp(catchUp);
            news.resize(1366, 40);
            news.show();
            Settle({&news});
            QTimer stall;
            QObject::connect(&stall, &QTimer::timeout, [] { QThread::msleep(25); });
            const Figures f = RunFor(shorter, [&] {
                news.SetActive(true);
                stall.start(100);
            });
            stall.stop();
            news.SetActive(false);
            Print(catchUp > 1 ? "catch-up" : "one Step/tick", news, f);
        }
    }
    return 0;
}
