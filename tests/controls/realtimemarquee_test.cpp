// The ticker widget, shown offscreen and stepped by hand with Tick(): what
// it paints and where, how little it repaints and renders per tick, its
// events (wrap, link, owner drawing) and its property limits.

#include "controls/realtimemarquee.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

using namespace tarsel;

namespace {

// Window and text colours fixed in every Ticker's palette, so pixel scans can tell untouched
// background from text ink whatever the platform theme is.
const QColor kBackground(255, 255, 255);
const QColor kInk(0, 0, 0);

// Wraps a marquee with a fixed size, font and palette; when shown, it waits for exposure so grabs
// have a window to read. Ticks stand in for the timer, and sizes feeds the owner-draw handler,
// indexed by item index.
struct Ticker {
    TRealTimeMarquee m;

    explicit Ticker(QSize size = {200, 20}, bool show = true)
    {
        m.resize(size);
        // The timer only starts with Active; a long interval keeps it out of
        // the way of the hand-made ticks (which never run the event loop).
        m.SetInterval(1000);
        // A pixel size, unlike a point size, doesn't depend on the screen's DPI, so text item
        // sizes stay the same across screens.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        m.setFont(font);
        QPalette p = m.palette();
        p.setColor(QPalette::Window, kBackground);
        p.setColor(QPalette::WindowText, kInk);
        m.setPalette(p);
        if (show) {
            m.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
            Flush();
        }
    }

    // Paints what the ticks scrolled in, without running timers.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

    // Each tick is painted before the next one, as when the event loop runs between timer ticks;
    // the per-tick statistics and the screen grabs rely on that.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            m.Tick();
            Flush();
        }
    }

    // The colour's RGB goes into the tag with alpha masked off, for the handler to fill with.
    // sizes grows in step with Add, so sizes[i] belongs to item i only while items are added
    // through here and none are inserted or removed.
    TMarqueeItem *AddOwnerDrawn(QSize size, QColor color)
    {
        TMarqueeItem *item = m.Items().Add();
        item->SetTag(int(color.rgb() & 0xffffff));
        item->SetStyle(TMarqueeStyle::msOwnerDraw);
        sizes.push_back(size);
        return item;
    }

    void DrawOwnerItems()
    {
        // An empty size leaves the bitmap null, which the marquee treats as a zero-size item.
        // QColor::fromRgb ignores the alpha byte and makes the fill opaque, so the masked tag
        // still gives the exact colour searched for later.
        m.OnDrawItem = [this](TRealTimeMarquee *, TMarqueeItem *item, QImage &bitmap) {
            const QSize size = sizes.at(item->Index());
            if (size.isEmpty())
                return;
            bitmap = QImage(size, QImage::Format_RGB32);
            bitmap.fill(QColor::fromRgb(QRgb(item->Tag())));
        };
    }

    // What is on screen now (the backing store), not a fresh rendering.
    QImage Screen() { return m.screen()->grabWindow(m.winId()).toImage().convertToFormat(QImage::Format_RGB32); }
    // Renders the widget afresh; tests compare it with Screen to show that painting only the
    // uncovered strips leaves the same pixels as a full repaint.
    QImage Rendered() { return m.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::vector<QSize> sizes;
};

// Columns [first, last] holding a pixel of `color`, or {-1, -1}.
std::pair<int, int> ColumnsOf(const QImage &image, QColor color, int tolerance = 0)
{
    // Scans column by column and stops each column at its first match, so only which columns hold
    // the colour matters. Tolerance is per channel and inclusive: 60 against black accepts greys
    // up to (60, 60, 60).
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

// Returning false from the walk stops it at the wanted item; an index that isn't on screen leaves
// a null QRect.
QRect PlaceOf(const TRealTimeMarquee &m, int wanted)
{
    QRect found;
    m.ScrollState().Walk([&](int index, const QRect &rect) {
        if (index == wanted)
            found = rect;
        return index != wanted;
    });
    return found;
}

}  // namespace

TEST(RealTimeMarquee, DefaultsAndLimits)
{
    TRealTimeMarquee m;
    EXPECT_EQ(m.size(), QSize(200, 20));
    EXPECT_FALSE(m.Active());
    EXPECT_EQ(m.Interval(), 10);
    EXPECT_EQ(m.Step(), 1);
    EXPECT_EQ(m.Spacing(), 100);
    EXPECT_EQ(m.LoopSpacing(), 100);
    EXPECT_EQ(m.NumLoops(), 0u);
    EXPECT_EQ(m.Orientation(), TMarqueeOrientation::moHorizontal);
    const struct {
        int set, step;
    } steps[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {300, 255}};
    for (const auto &c : steps) {
        m.SetStep(c.set);
        EXPECT_EQ(m.Step(), c.step) << c.set;
    }
    const struct {
        int set, interval;
    } intervals[] = {{0, 1}, {10, 10}, {5000, 1000}};
    for (const auto &c : intervals) {
        m.SetInterval(c.set);
        EXPECT_EQ(m.Interval(), c.interval) << c.set;
    }
    m.SetSpacing(150);
    m.SetLoopSpacing(-1);
    EXPECT_EQ(m.Spacing(), 100);
    EXPECT_EQ(m.LoopSpacing(), 0);
}

// The strip painting leaves on screen exactly what a full repaint draws, and
// the owner's bitmap sits where the scroll state says.
TEST(RealTimeMarquee, OwnerDrawnItemScrollsTheOwnersBitmap)
{
    Ticker t;
    t.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
    t.DrawOwnerItems();
    t.m.SetActive(true);
    // Ticks only the difference from the steps done so far. At k the item's left edge is at 200 -
    // k, clipped to the widget: k = 230 puts it at -30, so blue fills columns 0 to 19. Centred in
    // 20 rows, the 16-high bitmap spans rows 2 to 17, hence blue on row 2 and background on row 1.
    for (int k : {1, 60, 100, 160, 230}) {
        t.Ticks(k - int(t.m.Statistics().steps));
        const QImage screen = t.Screen();
        ASSERT_EQ(screen.size(), QSize(200, 20));
        EXPECT_EQ(screen, t.Rendered()) << k;
        const auto columns = ColumnsOf(screen, QColor(0, 0, 255));
        EXPECT_EQ(columns.first, std::max(0, 200 - k)) << k;
        EXPECT_EQ(columns.second, std::min(199, 200 - k + 49)) << k;
        EXPECT_EQ(screen.pixelColor(std::max(0, 200 - k), 2), QColor(0, 0, 255)) << k;
        EXPECT_EQ(screen.pixelColor(std::max(0, 200 - k), 1), kBackground) << k;
    }
    EXPECT_EQ(t.m.Items()[0]->Size(), QSize(50, 16));
}

TEST(RealTimeMarquee, TextItemAppearsAtTheEntryEdgeAndMoves)
{
    Ticker t;
    t.m.Items().Add()->SetText(QStringLiteral("IIII"));
    t.m.SetActive(true);
    // After 30 ticks the item's left edge is at 200 - 30 = 170; the margin before the text keeps
    // ink off that column.
    t.Ticks(30);
    TMarqueeItem *item = t.m.Items()[0];
    const QSize size = item->Size();
    ASSERT_GT(size.width(), 10);
    ASSERT_LE(size.height(), 20);
    const QImage screen = t.Screen();
    EXPECT_EQ(screen, t.Rendered());
    const auto ink = ColumnsOf(screen, kInk, 60);
    ASSERT_GE(ink.first, 0);
    // Ink lies inside the item, which starts 30 px in from the right edge.
    EXPECT_GE(ink.first, 170);
    EXPECT_LT(ink.second, 170 + size.width());
    // Half an average character of margin on the left.
    EXPECT_GT(ink.first, 170);
}

TEST(RealTimeMarquee, EachDirectionEntersFromItsEdge)
{
    // Right to left enters from the left edge: after 70 ticks the 50-wide item's left edge is at
    // 70 - 50 = 20; after 20 ticks it is at -30, so only columns 0 to 19 show. Vertical enters
    // from the bottom, centred across: (60 - 20) / 2 gives x = 20; after 40 ticks y = 100 - 40 =
    // 60, and after 10 only the top 10 rows show.
    const struct {
        QSize ticker;
        bool rtl;
        TMarqueeOrientation orientation;
        QSize item;
        int ticks;
        QRect onScreen;
    } cases[] = {
        {{200, 20}, false, TMarqueeOrientation::moHorizontal, {50, 16}, 70, {130, 2, 50, 16}},
        {{200, 20}, true, TMarqueeOrientation::moHorizontal, {50, 16}, 70, {20, 2, 50, 16}},
        {{200, 20}, true, TMarqueeOrientation::moHorizontal, {50, 16}, 20, {0, 2, 20, 16}},
        {{60, 100}, false, TMarqueeOrientation::moVertical, {20, 30}, 40, {20, 60, 20, 30}},
        {{60, 100}, false, TMarqueeOrientation::moVertical, {20, 30}, 10, {20, 90, 20, 10}},
    };
    const QColor ink(0, 160, 0);
    for (const auto &c : cases) {
        Ticker t(c.ticker);
        t.m.setLayoutDirection(c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        t.m.SetOrientation(c.orientation);
        t.AddOwnerDrawn(c.item, ink);
        t.DrawOwnerItems();
        t.m.SetActive(true);
        t.Ticks(c.ticks);
        const QImage screen = t.Screen();
        EXPECT_EQ(screen, t.Rendered()) << c.rtl << int(c.orientation) << c.ticks;
        // Uniting one-pixel rectangles grows the box from a null QRect to the bounds of every
        // exactly matching pixel.
        QRect box;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (screen.pixelColor(x, y) == ink)
                    box |= QRect(x, y, 1, 1);
        EXPECT_EQ(box, c.onScreen) << c.rtl << int(c.orientation) << c.ticks;
    }
}

// Each tick repaints the strip the scroll uncovered and nothing more, and
// renders no item again.
TEST(RealTimeMarquee, EachTickPaintsOnlyTheStripAndRendersNothingAgain)
{
    // stripPixels is the step times the extent across the scroll: 1 x 20, 3 x 20 and 2 x 20
    // horizontally, and 1 x 60 for the 60-wide vertical ticker.
    const struct {
        int step;
        bool rtl;
        TMarqueeOrientation orientation;
        QSize size;
        int stripPixels;
    } cases[] = {
        {1, false, TMarqueeOrientation::moHorizontal, {200, 20}, 20},
        {3, false, TMarqueeOrientation::moHorizontal, {200, 20}, 60},
        {2, true, TMarqueeOrientation::moHorizontal, {200, 20}, 40},
        {1, false, TMarqueeOrientation::moVertical, {60, 100}, 60},
    };
    for (const auto &c : cases) {
        Ticker t(c.size);
        t.m.setLayoutDirection(c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        t.m.SetOrientation(c.orientation);
        t.m.SetStep(c.step);
        t.m.SetSpacing(10);
        t.m.Items().Add()->SetText(QStringLiteral("Fren balatası"));
        t.m.Items().Add()->SetText(QStringLiteral("%15 indirim"));
        t.m.Items().Add()->SetText(QStringLiteral("aynı gün kargoda"));
        t.m.SetActive(true);
        t.Flush();
        // Statistics are reset after the first full paint, so only what the 400 ticks paint is
        // counted, and each of the three items is expected to be rendered once in that run.
        t.m.ResetStatistics();
        const int ticks = 400;
        t.Ticks(ticks);
        const TMarqueeStatistics &s = t.m.Statistics();
        SCOPED_TRACE(testing::Message() << "step " << c.step << " rtl " << c.rtl << " o " << int(c.orientation));
        EXPECT_EQ(s.ticks, ticks);
        EXPECT_EQ(s.paintedPixels, qint64(ticks) * c.stripPixels);
        EXPECT_EQ(s.prepares, 3);
        EXPECT_EQ(t.Screen(), t.Rendered());
    }
}

TEST(RealTimeMarquee, WrapsAndNumLoops)
{
    {
        Ticker t;
        t.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
        t.DrawOwnerItems();
        std::vector<qint64> wrapsAt;
        // A wrap is reported when the next repetition enters: the 50-pixel width plus a 200-pixel
        // loop gap (100 percent of 200) gives one every 250 steps. The single item is rendered
        // once for all three loops.
        t.m.OnWrap = [&](TRealTimeMarquee *m) { wrapsAt.push_back(m->Statistics().steps); };
        t.m.SetActive(true);
        t.Ticks(760);
        EXPECT_EQ(wrapsAt, (std::vector<qint64>{250, 500, 750}));
        EXPECT_EQ(t.m.Statistics().prepares, 1);
    }
    {
        Ticker t;
        t.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
        t.AddOwnerDrawn({30, 16}, QColor(0, 160, 0));
        t.AddOwnerDrawn({40, 10}, QColor(200, 0, 0));
        t.DrawOwnerItems();
        t.m.SetSpacing(10);
        // Two loops of three items with 20-pixel gaps stop after 720 steps. Item 2 enters at 50 +
        // 20 + 30 + 20 = 120 and needs 200 + 40 more to leave, which ends loop 1 at 360. Loop 2
        // restarts 40 + 200 after item 2 entered, at 360, and takes the same 360.
        t.m.SetNumLoops(2);
        int wraps = 0;
        t.m.OnWrap = [&](TRealTimeMarquee *) { ++wraps; };
        t.m.SetActive(true);
        t.Ticks(1000);
        EXPECT_EQ(wraps, 2);
        EXPECT_EQ(t.m.Statistics().steps, 720);
        EXPECT_FALSE(t.m.Active());
        EXPECT_EQ(t.m.VisibleCount(), 0);
        // Once stopped, a full repaint shows background out to the last column and no blue.
        t.m.update();
        t.Flush();
        EXPECT_EQ(ColumnsOf(t.Screen(), kBackground).second, 199);
        EXPECT_EQ(ColumnsOf(t.Screen(), QColor(0, 0, 255)).first, -1);
        // Active again starts a new run from item 0.
        t.m.SetActive(true);
        t.Ticks(1);
        EXPECT_EQ(t.m.ScrollState().NewestIndex, 0);
        EXPECT_EQ(t.m.ScrollState().LoopsStarted, 1u);
    }
}

// This test runs the real timer, at a 10 ms interval only around the qWait calls where the event
// loop runs. With no items the marquee stays Active, yet 60 ms add no steps.
TEST(RealTimeMarquee, RemovingAllItemsWhileRunningStopsAndClears)
{
    Ticker t;
    t.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
    t.DrawOwnerItems();
    t.m.SetInterval(10);
    t.m.SetActive(true);
    QTest::qWait(100);
    EXPECT_GT(t.m.Statistics().steps, 0);
    t.m.SetInterval(1000);
    t.m.Items().Clear();
    t.Flush();
    EXPECT_EQ(t.m.VisibleCount(), 0);
    EXPECT_TRUE(t.m.Active());
    const qint64 steps = t.m.Statistics().steps;
    t.m.SetInterval(10);
    QTest::qWait(60);
    EXPECT_EQ(t.m.Statistics().steps, steps);
    const QImage screen = t.Screen();
    EXPECT_EQ(ColumnsOf(screen, QColor(0, 0, 255)).first, -1);
    EXPECT_EQ(screen, t.Rendered());
    // An item added again starts the timer again.
    t.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
    QTest::qWait(100);
    EXPECT_GT(t.m.Statistics().steps, steps);
}

TEST(RealTimeMarquee, ResizeAndOrientationRestart)
{
    // After 300 ticks item 1 is the newest. Changing the orientation drops every counted item, and
    // the next tick restarts item 0 one pixel in.
    Ticker t;
    t.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
    t.AddOwnerDrawn({30, 16}, QColor(0, 160, 0));
    t.DrawOwnerItems();
    t.m.SetActive(true);
    t.Ticks(300);
    EXPECT_EQ(t.m.ScrollState().NewestIndex, 1);
    t.m.SetOrientation(TMarqueeOrientation::moVertical);
    EXPECT_EQ(t.m.VisibleCount(), 0);
    t.Ticks(1);
    EXPECT_EQ(t.m.ScrollState().NewestIndex, 0);
    EXPECT_EQ(t.m.ScrollState().NewestOffset, 1);

    // One item fully in, then the ticker grows: it starts again at the right edge.
    Ticker u;
    u.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
    u.DrawOwnerItems();
    u.m.SetActive(true);
    // After 80 ticks the 50-wide item is fully in, so growing to 300 drops it; one tick later only
    // column 299 shows it.
    u.Ticks(80);
    u.m.resize(300, 20);
    u.Flush();
    EXPECT_EQ(u.m.VisibleCount(), 0);
    u.Ticks(1);
    EXPECT_EQ(ColumnsOf(u.Screen(), QColor(0, 0, 255)), std::make_pair(299, 299));
}

TEST(RealTimeMarquee, EmptyOwnerBitmapIsAZeroSizeItem)
{
    Ticker t;
    t.AddOwnerDrawn({50, 16}, QColor(0, 0, 255));
    t.AddOwnerDrawn({0, 0}, QColor(0, 0, 0));
    t.AddOwnerDrawn({40, 16}, QColor(200, 0, 0));
    t.DrawOwnerItems();
    t.m.SetSpacing(10);
    t.m.SetActive(true);
    // Spacing 10 gives 20-pixel gaps. After 100 ticks item 0 is at 100 (columns 100 to 149). Item
    // 1, of no size, entered at 50 + 20 = 70 and item 2 at 70 + 0 + 20 = 90, so red shows at
    // columns 190 to 199.
    t.Ticks(100);
    EXPECT_EQ(t.m.Items()[1]->Size(), QSize(0, 0));
    EXPECT_TRUE(t.m.Items()[1]->Bitmap().isNull());
    const QImage screen = t.Screen();
    EXPECT_EQ(ColumnsOf(screen, QColor(0, 0, 255)), std::make_pair(100, 149));
    EXPECT_EQ(ColumnsOf(screen, QColor(200, 0, 0)), std::make_pair(190, 199));
}

TEST(RealTimeMarquee, VerticalTextWrapsToTheWidth)
{
    const QString text = QStringLiteral("Saat 16:00'ya kadar onaylanan siparişler aynı gün kargoda");
    // A 120-wide vertical ticker wraps the text to its width, to at least three lines here;
    // widening it to 600 renders the text again once, in fewer and longer lines.
    Ticker t({120, 300});
    t.m.SetOrientation(TMarqueeOrientation::moVertical);
    TMarqueeItem *item = t.m.Items().Add();
    item->SetText(text);
    t.m.SetActive(true);
    t.Ticks(10);
    const QFontMetrics metrics(t.m.font());
    const QSize narrow = item->Size();
    EXPECT_GE(narrow.height(), 3 * metrics.lineSpacing());
    EXPECT_LE(narrow.width(), 120);
    t.m.resize(600, 300);
    t.Flush();
    t.Ticks(1);
    EXPECT_TRUE(item->Prepared());
    EXPECT_LT(item->Size().height(), narrow.height());
    EXPECT_GT(item->Size().width(), narrow.width());
    EXPECT_EQ(t.m.Statistics().prepares, 2);
}

TEST(RealTimeMarquee, ColourAndFontChangesRenderAgain)
{
    Ticker t;
    t.m.Items().Add()->SetText(QStringLiteral("IIII"));
    t.m.SetActive(true);
    t.Ticks(40);
    EXPECT_EQ(t.m.Statistics().prepares, 1);
    // A colour change renders the item again at once, without a tick, and the bitmap's corner
    // takes the new colour; a font change is only picked up on the next tick, as the third
    // rendering.
    t.m.SetColor(QColor(255, 255, 0));
    t.Flush();
    EXPECT_EQ(t.m.Statistics().prepares, 2);
    EXPECT_EQ(t.m.Items()[0]->Bitmap().pixelColor(0, 0), QColor(255, 255, 0));
    EXPECT_EQ(t.Screen().pixelColor(5, 5), QColor(255, 255, 0));
    QFont big = t.m.font();
    big.setPixelSize(18);
    const int before = t.m.Items()[0]->Size().width();
    t.m.setFont(big);
    t.Flush();
    t.Ticks(1);
    EXPECT_EQ(t.m.Statistics().prepares, 3);
    EXPECT_GT(t.m.Items()[0]->Size().width(), before);
}

TEST(RealTimeMarquee, ItemBitmapNeverGrowsBeyondTheLimit)
{
    // Not shown: Prepare renders the item without painting. The 6000 W's are wider than the limit,
    // so both size and bitmap stop at kMaxBitmapExtent, keeping the start of the text; the HTML
    // style is cut the same way.
    Ticker t({200, 20}, false);
    TMarqueeItem *item = t.m.Items().Add();
    item->SetText(QString(6000, QLatin1Char('W')));
    item->Prepare();
    EXPECT_EQ(item->Size().width(), TMarqueeItem::kMaxBitmapExtent);
    EXPECT_EQ(item->Bitmap().width(), TMarqueeItem::kMaxBitmapExtent);
    // The start of the text is kept: ink near the left edge.
    bool ink = false;
    for (int x = 0; x < 40 && !ink; ++x)
        for (int y = 0; y < item->Bitmap().height(); ++y)
            ink |= item->Bitmap().pixelColor(x, y).red() < 100;
    EXPECT_TRUE(ink);
    item->SetStyle(TMarqueeStyle::msHTML);
    item->SetText(QStringLiteral("<B>") + QString(6000, QLatin1Char('W')) + QStringLiteral("</B>"));
    item->Prepare();
    EXPECT_EQ(item->Size().width(), TMarqueeItem::kMaxBitmapExtent);
}

TEST(RealTimeMarquee, CollectionOperations)
{
    TRealTimeMarquee m;
    auto &items = m.Items();
    // The third string is empty: its display name falls back to the class name, and saving gives
    // the empty line back.
    items.LoadFromStrings({QStringLiteral("bir"), QStringLiteral("<B>iki</B>"), QString()}, TMarqueeTextStyle::msHTML);
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items[1]->Style(), TMarqueeStyle::msHTML);
    EXPECT_EQ(items[2]->GetDisplayName(), QStringLiteral("TMarqueeItem"));
    EXPECT_EQ(items[0]->GetDisplayName(), QStringLiteral("bir"));
    QStringList lines;
    items.SaveToStrings(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("bir"), QStringLiteral("<B>iki</B>"), QString()}));
    // Insert(0) shifts the three items to positions 1 to 3, so Delete(3) removes the empty one.
    items.Insert(0)->SetText(QStringLiteral("sıfır"));
    items.Delete(3);
    items.SaveToStrings(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("sıfır"), QStringLiteral("bir"), QStringLiteral("<B>iki</B>")}));
    EXPECT_EQ(items[2]->Index(), 2);
    EXPECT_EQ(items[2]->Marquee(), &m);

    items[0]->SetAlignment(TMarqueeAlignment::maLeftOrTop);
    items[0]->SetTag(7);
    // Assign is expected to copy text and style but keep the target's alignment and tag.
    items[0]->Assign(*items[2]);
    EXPECT_EQ(items[0]->Text(), QStringLiteral("<B>iki</B>"));
    EXPECT_EQ(items[0]->Style(), TMarqueeStyle::msHTML);
    EXPECT_EQ(items[0]->Alignment(), TMarqueeAlignment::maLeftOrTop);
    EXPECT_EQ(items[0]->Tag(), 7);

    // A change of text renders the item again; the same text doesn't.
    items[1]->Prepare();
    items[1]->SetText(QStringLiteral("bir"));
    EXPECT_TRUE(items[1]->Prepared());
    items[1]->SetText(QStringLiteral("başka"));
    EXPECT_FALSE(items[1]->Prepared());

    TRealTimeMarquee other;
    // SetItems copies the items, tag included, and binds the copies to the other marquee.
    other.SetItems(items);
    ASSERT_EQ(other.Items().Count(), 3);
    EXPECT_EQ(other.Items()[0]->Tag(), 7);
    EXPECT_EQ(other.Items()[0]->Marquee(), &other);
}

TEST(RealTimeMarquee, HtmlItemDrawsItsColoursAndFindsItsLink)
{
    // At 400 wide, the item's left edge is at 100 after 300 ticks. Link bounds are relative to the
    // item's bitmap and are moved by its place before hit-testing; the entity in the address is
    // expected to come back decoded.
    Ticker t({400, 24});
    TMarqueeItem *item = t.m.Items().Add();
    item->SetStyle(TMarqueeStyle::msHTML);
    item->SetText(QStringLiteral("<FONT COLOR=\"#FF0000\"><B>IIIIII</B></FONT> ve <A HREF=\"https://tarsel.test/a?b=1&amp;c=2\">"
                                 "<FONT COLOR=\"#0000FF\">bağlantı</FONT></A> son"));
    QStringList opened;
    t.m.OnLink = [&](TRealTimeMarquee *, const QString &link) { opened << link; };
    t.m.SetActive(true);
    t.Ticks(300);
    ASSERT_TRUE(item->Prepared());
    const QRect place = PlaceOf(t.m, 0);
    ASSERT_TRUE(place.isValid());
    EXPECT_EQ(place.x(), 100);
    const QImage screen = t.Screen();
    EXPECT_EQ(screen, t.Rendered());
    const auto red = ColumnsOf(screen, QColor(255, 0, 0), 40);
    const auto blue = ColumnsOf(screen, QColor(0, 0, 255), 40);
    ASSERT_GE(red.first, 0);
    ASSERT_GE(blue.first, 0);
    EXPECT_GT(red.first, place.x());
    EXPECT_LT(red.second, blue.first);
    EXPECT_LT(blue.second, place.right());

    ASSERT_NE(item->Links(), nullptr);
    ASSERT_EQ(item->Links()->Count(), 1);
    const QRect linkRect = item->Links()->Bounds(0).translated(place.topLeft());
    EXPECT_LE(linkRect.left(), blue.first);
    EXPECT_GE(linkRect.right(), blue.second);
    QString link;
    EXPECT_TRUE(t.m.LinkAtPoint(linkRect.center(), link));
    EXPECT_EQ(link, QStringLiteral("https://tarsel.test/a?b=1&c=2"));
    // A point on the red text finds no link and clears the output string; y = 30 lies below the
    // 24-high widget.
    EXPECT_FALSE(t.m.LinkAtPoint(QPoint(red.first, linkRect.center().y()), link));
    EXPECT_TRUE(link.isEmpty());
    EXPECT_FALSE(t.m.LinkAtPoint(QPoint(linkRect.center().x(), 30), link));

    // The hand over the link, the arrow elsewhere; a click opens it once.
    QTest::mouseMove(&t.m, linkRect.center());
    EXPECT_EQ(t.m.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(t.m.ActiveLink(), QStringLiteral("https://tarsel.test/a?b=1&c=2"));
    QTest::mouseMove(&t.m, QPoint(red.first, 5));
    EXPECT_EQ(t.m.cursor().shape(), Qt::ArrowCursor);
    // clicked fires for both clicks, OnLink only for the one on the link.
    int clicks = 0;
    QObject::connect(&t.m, &TRealTimeMarquee::clicked, [&] { ++clicks; });
    QTest::mouseClick(&t.m, Qt::LeftButton, {}, QPoint(red.first, 5));
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(&t.m, Qt::LeftButton, {}, linkRect.center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://tarsel.test/a?b=1&c=2")});
    EXPECT_EQ(clicks, 2);
}

// A still mouse: the link scrolls under it and on, and the cursor follows
// without the mouse moving.
TEST(RealTimeMarquee, CursorFollowsLinksUnderAStillMouse)
{
    Ticker t({400, 24});
    TMarqueeItem *item = t.m.Items().Add();
    item->SetStyle(TMarqueeStyle::msHTML);
    item->SetText(QStringLiteral("Destek için <A HREF=\"mailto:destek@tarsel.test\">yazın</A> lütfen"));
    t.m.SetActive(true);
    t.Ticks(200);
    ASSERT_TRUE(item->Links() && item->Links()->Count() == 1);
    const QRect link = item->Links()->Bounds(0).translated(PlaceOf(t.m, 0).topLeft());
    // The mouse rests 20 pixels before the link's left edge, and the link moves one pixel a tick
    // towards it. After 1 + 22 = 23 ticks that edge has passed the mouse by 3 pixels, giving the
    // hand; width + 2 ticks later the whole link is past.
    const QPoint still(link.left() - 20, link.center().y());
    int entered = 0, left = 0;
    t.m.OnMouseEnter = [&](TRealTimeMarquee *) { ++entered; };
    t.m.OnMouseLeave = [&](TRealTimeMarquee *) { ++left; };
    QCursor::setPos(t.m.mapToGlobal(still));
    QEnterEvent enter(still, still, t.m.mapToGlobal(still));
    QCoreApplication::sendEvent(&t.m, &enter);
    EXPECT_EQ(entered, 1);
    t.Ticks(1);
    EXPECT_EQ(t.m.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(t.m.ActiveLink().isEmpty());
    t.Ticks(22);
    EXPECT_EQ(t.m.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(t.m.ActiveLink(), QStringLiteral("mailto:destek@tarsel.test"));
    t.Ticks(link.width() + 2);
    EXPECT_EQ(t.m.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(t.m.ActiveLink().isEmpty());
    // Once the mouse has left, ticks don't look at the cursor any more.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&t.m, &leave);
    EXPECT_EQ(left, 1);
    t.Ticks(link.width() + 2);
    EXPECT_EQ(t.m.cursor().shape(), Qt::ArrowCursor);
}

// Pictures of HTML items come from the owner's handler; without one, from
// the local file of that name (a name that isn't a file stays empty).
TEST(RealTimeMarquee, HtmlPicturesComeFromTheOwnerOrALocalFile)
{
    // The handler fills green and the file is blue, so the colour found in the bitmap tells which
    // source supplied the picture.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    QImage onDisk(30, 20, QImage::Format_RGB32);
    onDisk.fill(QColor(0, 0, 200));
    ASSERT_TRUE(onDisk.save(file));

    const struct {
        bool handler;
        QString src;
        QColor seen;  // invalid: no picture
    } cases[] = {
        {true, QStringLiteral("logo.png"), QColor(0, 200, 0)},
        {true, file, QColor(0, 200, 0)},
        {false, file, QColor(0, 0, 200)},
        {false, dir.filePath(QStringLiteral("yok.png")), QColor()},
    };
    for (const auto &c : cases) {
        Ticker t({400, 40}, false);
        TMarqueeItem *item = t.m.Items().Add();
        item->SetStyle(TMarqueeStyle::msHTML);
        item->SetText(QStringLiteral("a<IMG SRC=\"%1\">b").arg(c.src));
        QStringList asked;
        if (c.handler)
            t.m.OnImage = [&](TRealTimeMarquee *, const QString &uri, QImage &image) {
                asked << uri;
                image = QImage(30, 20, QImage::Format_RGB32);
                image.fill(QColor(0, 200, 0));
            };
        item->Prepare();
        SCOPED_TRACE(c.src.toStdString());
        EXPECT_EQ(asked, c.handler ? QStringList{c.src} : QStringList{});
        for (const QColor &colour : {QColor(0, 200, 0), QColor(0, 0, 200)}) {
            const bool found = ColumnsOf(item->Bitmap(), colour).first >= 0;
            EXPECT_EQ(found, colour == c.seen) << colour.name().toStdString();
        }
        // A picture that was found makes the item at least as wide as its 30 pixels.
        if (c.seen.isValid()) {
            EXPECT_GE(item->Size().width(), 30);
        }
    }
}
