// Parse and measure times and memory of the simple HTML layout for 10 KB,
// 100 KB and 1 MB of generated text in the ticker's style (FONT COLOR, B, U,
// A HREF with "&amp;" in it, named entities), and the cost per KB, which stays
// flat when both steps are linear.
//
//   bench-simplehtml [repeats]     (QT_QPA_PLATFORM=offscreen without a display)
//
// Times: the best of the repeats (QElapsedTimer, nanoseconds). Memory: the
// heap the parsed document holds (malloc's bytes in use after parsing minus
// before, glibc mallinfo2), and the growth of the process's peak resident
// set while parsing and measuring (getrusage; sizes run smallest first, so
// the growth belongs to the size at hand).

#include "controls/simplehtml.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace tarsel;

namespace {

QString Generate(qsizetype bytes)
{
    QString out;
    qsizetype utf8 = 0;
    int i = 0;
    while (utf8 < bytes) {
        QString block;
        for (int k = 0; k < 16; ++k, ++i) {
            block += QStringLiteral("<FONT COLOR=\"#C00000\"><B>Ürün %1</B></FONT> fiyatı <U>%2,%3 TL</U> &bull; "
                                    "<A HREF=\"https://tarsel.example/urun?id=%1&amp;k=2\">ayrıntı</A>&nbsp;"
                                    "<FONT COLOR=navy>stok: <I>%4</I></FONT> &mdash; ")
                         .arg(i)
                         .arg(100 + i % 900)
                         .arg(i % 100, 2, 10, QLatin1Char('0'))
                         .arg(i % 7 == 0 ? QStringLiteral("yok") : QStringLiteral("var"));
        }
        out += block;
        utf8 += block.toUtf8().size();
    }
    return out;
}

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long long HeapInUse()
{
    return (long long)mallinfo2().uordblks;
}

constexpr qsizetype kSizes[] = {10, 100, 1024};

int CountNodes(const TSimpleHTMLNode &n)
{
    int c = 1;
    for (int i = 0; i < n.ChildCount(); ++i) c += CountNodes(*n.Children(i));
    return c;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QImage device(1366, 40, QImage::Format_ARGB32_Premultiplied);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);
    {  // warm up the font caches
        TSimpleHTML warm(Generate(2000));
        TCanvas c(&device);
        c.font = font;
        warm.Extend(c);
    }

    std::printf("simple HTML layout: parse + measure (Extend) of generated ticker HTML, best of %d\n", repeats);
    std::printf("%9s %9s %8s %11s %11s %9s %9s %12s %11s\n", "size", "chars", "nodes", "parse ms", "measure ms",
                "parse/KB", "meas./KB", "doc heap KB", "peak RSS+KB");
    for (const qsizetype kb : kSizes) {
        const QString text = Generate(kb * 1024);
        const double realKb = text.toUtf8().size() / 1024.0;
        qint64 bestParse = -1, bestMeasure = -1;
        long long heap = 0;
        int nodes = 0;
        bool valid = true;
        QSize size;
        const long rssBefore = PeakRssKb();
        for (int r = 0; r < repeats; ++r) {
            const long long heapBefore = HeapInUse();
            QElapsedTimer t;
            t.start();
            TSimpleHTML doc(text);
            const qint64 parse = t.nsecsElapsed();
            heap = HeapInUse() - heapBefore;
            TCanvas canvas(&device);
            canvas.font = font;
            t.restart();
            size = doc.Extend(canvas);
            const qint64 measure = t.nsecsElapsed();
            bestParse = bestParse < 0 ? parse : std::min(bestParse, parse);
            bestMeasure = bestMeasure < 0 ? measure : std::min(bestMeasure, measure);
            nodes = CountNodes(doc);
            valid = valid && doc.IsValid();
        }
        const long rssGrowth = PeakRssKb() - rssBefore;
        std::printf("%7.0fKB %9lld %8d %11.2f %11.2f %7.1fus %7.1fus %12.0f %11ld%s\n", realKb, (long long)text.size(),
                    nodes, bestParse / 1e6, bestMeasure / 1e6, bestParse / 1e3 / realKb, bestMeasure / 1e3 / realKb,
                    heap / 1024.0, rssGrowth, valid ? "" : "  (INVALID)");
        std::printf("          extent %d x %d px\n", size.width(), size.height());
    }
    return 0;
}
