// The ticker's scroll state without a window: offsets, wraps, loop counters,
// the recount after a resize and the positions painting and hit-testing use.

#include "controls/marqueescroll.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarsel;

namespace {

// Items of fixed sizes; `prepared` says which have been asked for their size.
struct Strip {
    std::vector<QSize> sizes;
    std::vector<bool> prepared;
    std::vector<TMarqueeAlignment> alignments;
    TMarqueeScroll s;

    explicit Strip(std::vector<QSize> itemSizes, QSize client = {200, 20}) : sizes(std::move(itemSizes))
    {
        prepared.assign(sizes.size(), false);
        alignments.assign(sizes.size(), TMarqueeAlignment::maCenter);
        s.ItemCount = [this] { return int(sizes.size()); };
        s.ItemSize = [this](int i) {
            prepared.at(i) = true;
            return sizes.at(i);
        };
        s.ItemPrepared = [this](int i) { return bool(prepared.at(i)); };
        s.ItemAlignment = [this](int i) { return alignments.at(i); };
        s.ClientSize = client;
        s.Active = true;
        s.RecalcGaps();
    }

    // Ticks n times; returns the tick numbers (1-based from `first`) that wrapped.
    std::vector<int> Run(int n, int first = 1)
    {
        std::vector<int> wraps;
        for (int k = 0; k < n; ++k)
            if (s.Tick().wrapped)
                wraps.push_back(first + k);
        return wraps;
    }

    std::vector<std::pair<int, QRect>> Places(const QRect *limit = nullptr) const
    {
        std::vector<std::pair<int, QRect>> out;
        s.Walk([&](int i, const QRect &r) {
            out.emplace_back(i, r);
            return true;
        }, limit);
        return out;
    }
};

}  // namespace

TEST(MarqueeScroll, GapsAreRoundedPercentOfTheExtent)
{
    const struct {
        int extent, percent, gap;
    } cases[] = {{200, 100, 200}, {1366, 5, 68}, {30, 5, 2}, {10, 5, 1}, {9, 5, 0}, {200, 0, 0}, {0, 100, 0}};
    for (const auto &c : cases) {
        Strip st({{50, 16}}, {c.extent, 20});
        st.s.Spacing = c.percent;
        st.s.LoopSpacing = c.percent;
        st.s.RecalcGaps();
        EXPECT_EQ(st.s.GapBetweenItems, c.gap) << c.extent << " " << c.percent;
        EXPECT_EQ(st.s.GapBetweenLoops, c.gap) << c.extent << " " << c.percent;
    }
    EXPECT_EQ(MarqueeMulDiv(-15, 1, 10), -2);
}

// 200 × 20 ticker, one 50 × 16 item, LoopSpacing 100 (gap 200): the item's
// leading edge is k pixels in after k ticks; its trailing edge passes the
// left edge on tick 250 (E + width), which is the tick the next repetition
// enters on (width + loop gap = 250).
TEST(MarqueeScroll, OneItemPositionAfterKTicks)
{
    const struct {
        int k, newest, oldest, visible, started, ended, x;
    } cases[] = {
        {1, 1, 1, 1, 1, 0, 199},     {50, 50, 50, 1, 1, 0, 150},  {200, 200, 200, 1, 1, 0, 0},
        {249, 249, 249, 1, 1, 0, -49}, {250, 0, 0, 1, 2, 1, 200}, {251, 1, 1, 1, 2, 1, 199},
        {499, 249, 249, 1, 2, 1, -49}, {500, 0, 0, 1, 3, 2, 200},
    };
    for (const auto &c : cases) {
        Strip st({{50, 16}});
        st.Run(c.k);
        SCOPED_TRACE(c.k);
        EXPECT_EQ(st.s.NewestOffset, c.newest);
        EXPECT_EQ(st.s.OldestOffset, c.oldest);
        EXPECT_EQ(st.s.fVisibleCount, c.visible);
        EXPECT_EQ(st.s.LoopsStarted, unsigned(c.started));
        EXPECT_EQ(st.s.LoopsEnded, unsigned(c.ended));
        const auto places = st.Places();
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0].second, QRect(c.x, 2, 50, 16));
    }
}

TEST(MarqueeScroll, FirstWrapOnTick250ThenEvery250)
{
    Strip st({{50, 16}});
    EXPECT_EQ(st.Run(800), (std::vector<int>{250, 500, 750}));
    EXPECT_TRUE(st.s.Active);
}

TEST(MarqueeScroll, NumLoopsTwoWrapsTwiceThenStops)
{
    Strip st({{50, 16}});
    st.s.NumLoops = 2;
    std::vector<int> wraps, stops;
    int k = 0;
    while (st.s.Active && k < 2000) {
        ++k;
        const auto r = st.s.Tick();
        if (r.wrapped)
            wraps.push_back(k);
        if (r.stopped)
            stops.push_back(k);
    }
    EXPECT_EQ(wraps, (std::vector<int>{250, 500}));
    EXPECT_EQ(stops, (std::vector<int>{500}));
    EXPECT_FALSE(st.s.Active);
    EXPECT_EQ(st.s.LoopsStarted, 0u);
    EXPECT_EQ(st.s.LoopsEnded, 0u);
    EXPECT_EQ(st.s.fVisibleCount, 0);
    EXPECT_TRUE(st.Places().empty());
    // Between the two loops the second repetition was let in, a third never.
    Strip again({{50, 16}});
    again.s.NumLoops = 2;
    again.Run(499);
    EXPECT_EQ(again.s.LoopsStarted, 2u);
    EXPECT_EQ(again.s.NewestOffset, 249);
}

// Three items of different widths, NumLoops 2: they enter 0,1,2,0,1,2 and
// leave in the same order; two wraps, then nothing is counted.
TEST(MarqueeScroll, ThreeItemsTwoLoopsPassInOrder)
{
    Strip st({{50, 16}, {30, 16}, {40, 10}});
    st.s.Spacing = 10;  // 20 px
    st.s.NumLoops = 2;
    st.s.RecalcGaps();
    std::vector<int> entered, left;
    int wraps = 0, k = 0;
    int newest = -1, oldest = -1, visible = 0;
    while (st.s.Active && k < 10000) {
        ++k;
        const auto r = st.s.Tick();
        wraps += r.wrapped;
        if (st.s.fVisibleCount > 0 && (visible == 0 || st.s.NewestIndex != newest))
            entered.push_back(st.s.NewestIndex);
        if (visible > 0 && (st.s.fVisibleCount < visible || st.s.OldestIndex != oldest))
            left.push_back(oldest);
        newest = st.s.NewestIndex;
        oldest = st.s.OldestIndex;
        visible = st.s.fVisibleCount;
    }
    EXPECT_EQ(entered, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(left, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(wraps, 2);
    EXPECT_FALSE(st.s.Active);
    EXPECT_EQ(st.s.fVisibleCount, 0);
    // Loop 1 ends when item 2 (entered at 50+20+30+20 = 120) has crossed 200 + 40.
    EXPECT_EQ(k, 120 + 240 + (50 + 20 + 30 + 20 + 40 + 200));
}

TEST(MarqueeScroll, EmptyListNeitherTicksNorShows)
{
    Strip st({{50, 16}, {30, 16}});
    st.Run(100);
    ASSERT_GT(st.s.fVisibleCount, 0);
    st.sizes.clear();
    st.prepared.clear();
    st.s.RecalcVisible();
    EXPECT_EQ(st.s.fVisibleCount, 0);
    EXPECT_FALSE(st.s.Tick().ran);
    EXPECT_TRUE(st.Places().empty());
    EXPECT_FALSE(st.s.Showing(0));
}

// A resize recounts: an item still entering keeps its place (and leaves on
// time for the new extent); one that has fully entered is found nowhere (the
// loop gap behind it doesn't fit) and the next tick restarts it at the entry edge.
TEST(MarqueeScroll, ResizeRecount)
{
    {
        Strip st({{50, 16}});
        st.Run(60);
        st.s.ClientSize = {300, 20};
        st.s.RecalcGaps();
        st.s.RecalcVisible();
        EXPECT_EQ(st.s.fVisibleCount, 0);
        st.s.Tick();
        EXPECT_EQ(st.s.NewestOffset, 1);
        EXPECT_EQ(st.Places().at(0).second.x(), 299);
        EXPECT_EQ(st.s.LoopsStarted, 2u);
    }
    {
        Strip st({{50, 16}});
        st.Run(30);
        st.s.ClientSize = {300, 20};
        st.s.RecalcGaps();
        st.s.RecalcVisible();
        EXPECT_EQ(st.s.fVisibleCount, 1);
        EXPECT_EQ(st.s.OldestIndex, 0);
        EXPECT_EQ(st.s.OldestOffset, 30);
        EXPECT_EQ(st.Places().at(0).second.x(), 270);
        // It leaves when its leading edge is 300 + 50 in: 320 ticks later.
        EXPECT_EQ(st.Run(400, 31), (std::vector<int>{350}));
    }
}

// Several items on screen survive a recount with the same positions.
TEST(MarqueeScroll, RecountKeepsSeveralItems)
{
    Strip st({{50, 16}, {30, 16}, {40, 16}});
    st.s.Spacing = 10;
    st.s.LoopSpacing = 10;
    st.s.RecalcGaps();
    st.Run(150);  // 0 at 150, 1 at 80, 2 at 30
    const auto before = st.Places();
    ASSERT_EQ(before.size(), 3u);
    st.s.RecalcVisible();
    EXPECT_EQ(st.Places(), before);
    EXPECT_EQ(st.s.OldestIndex, 0);
    EXPECT_EQ(st.s.OldestOffset, 150);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(st.s.Showing(i)) << i;
}

// Positions across both reading orders and the vertical ticker, with the
// alignment across the scroll direction.
TEST(MarqueeScroll, PositionsByOrientationAndAlignment)
{
    const struct {
        TMarqueeOrientation orientation;
        bool rtl;
        TMarqueeAlignment alignment;
        int k;
        QRect rect;
    } cases[] = {
        {TMarqueeOrientation::moHorizontal, false, TMarqueeAlignment::maCenter, 10, {190, 2, 50, 16}},
        {TMarqueeOrientation::moHorizontal, false, TMarqueeAlignment::maLeftOrTop, 10, {190, 0, 50, 16}},
        {TMarqueeOrientation::moHorizontal, false, TMarqueeAlignment::maRightOrBottom, 10, {190, 4, 50, 16}},
        {TMarqueeOrientation::moHorizontal, true, TMarqueeAlignment::maCenter, 10, {-40, 2, 50, 16}},
        {TMarqueeOrientation::moHorizontal, true, TMarqueeAlignment::maRightOrBottom, 120, {70, 4, 50, 16}},
        {TMarqueeOrientation::moVertical, false, TMarqueeAlignment::maCenter, 5, {75, 15, 50, 16}},
        {TMarqueeOrientation::moVertical, false, TMarqueeAlignment::maLeftOrTop, 5, {0, 15, 50, 16}},
        {TMarqueeOrientation::moVertical, false, TMarqueeAlignment::maRightOrBottom, 30, {150, -10, 50, 16}},
        {TMarqueeOrientation::moVertical, true, TMarqueeAlignment::maCenter, 5, {75, 15, 50, 16}},
    };
    for (const auto &c : cases) {
        Strip st({{50, 16}});
        st.s.Orientation = c.orientation;
        st.s.RightToLeft = c.rtl;
        st.alignments[0] = c.alignment;
        st.s.RecalcGaps();
        st.Run(c.k);
        const auto places = st.Places();
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0].second, c.rect) << int(c.orientation) << c.rtl << int(c.alignment) << " k=" << c.k;
    }
}

// Vertical: a 20-high ticker lets a 16-high item leave after 36 ticks and
// the next enter after 16 + 20 (loop gap = 100 % of the height).
TEST(MarqueeScroll, VerticalWrapsByHeight)
{
    Strip st({{50, 16}});
    st.s.Orientation = TMarqueeOrientation::moVertical;
    st.s.RecalcGaps();
    EXPECT_EQ(st.s.GapBetweenLoops, 20);
    EXPECT_EQ(st.Run(80), (std::vector<int>{36, 72}));
}

// Two items on screen, in both reading orders: the older one lies a gap
// behind the newer one, away from the entry edge.
TEST(MarqueeScroll, ItemsFollowEachOtherAtTheGap)
{
    for (bool rtl : {false, true}) {
        Strip st({{50, 16}, {30, 16}});
        st.s.Spacing = 10;
        st.s.RightToLeft = rtl;
        st.s.RecalcGaps();
        st.Run(100);  // item 1 entered at 70: 30 in
        const auto places = st.Places();
        ASSERT_EQ(places.size(), 2u) << rtl;
        EXPECT_EQ(places[0].first, 1);
        EXPECT_EQ(places[1].first, 0);
        if (!rtl) {
            EXPECT_EQ(places[0].second.x(), 170);
            EXPECT_EQ(places[1].second.x(), 100);
        } else {
            EXPECT_EQ(places[0].second.x(), 0);
            EXPECT_EQ(places[1].second.x(), 50);
        }
    }
}

// An item of no size (an owner-drawn item left empty) takes no room: only
// the gaps separate its neighbours.
TEST(MarqueeScroll, ZeroSizeItemScrollsAsGapsOnly)
{
    Strip st({{50, 16}, {0, 0}, {40, 16}});
    st.s.Spacing = 10;  // 20
    st.s.RecalcGaps();
    st.Run(100);  // 1 entered at 70, 2 at 90
    const auto places = st.Places();
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], std::make_pair(2, QRect(190, 2, 40, 16)));
    EXPECT_EQ(places[1], std::make_pair(1, QRect(170, 10, 0, 0)));
    EXPECT_EQ(places[2], std::make_pair(0, QRect(100, 2, 50, 16)));
}

// The walk with a limit (the strip a tick uncovers) stops at the first item
// beyond it instead of visiting every counted item.
TEST(MarqueeScroll, WalkStopsBeyondTheStrip)
{
    std::vector<QSize> sizes(6, QSize(20, 16));
    Strip st(sizes);
    st.s.Spacing = 5;  // 10
    st.s.RecalcGaps();
    st.Run(175);  // items every 30 px: 0 at 175 ... 5 at 25
    ASSERT_EQ(st.s.fVisibleCount, 6);
    const QRect strip = st.s.EntryStrip(1);
    EXPECT_EQ(strip, QRect(199, 0, 1, 20));
    const auto visited = st.Places(&strip);
    EXPECT_EQ(visited.size(), 1u);
    EXPECT_EQ(st.Places().size(), 6u);
    EXPECT_EQ(st.s.ScrollDelta(2), QPoint(-2, 0));
    st.s.RightToLeft = true;
    EXPECT_EQ(st.s.EntryStrip(2), QRect(0, 0, 2, 20));
    EXPECT_EQ(st.s.ScrollDelta(2), QPoint(2, 0));
    st.s.Orientation = TMarqueeOrientation::moVertical;
    EXPECT_EQ(st.s.EntryStrip(1), QRect(0, 19, 200, 1));
    EXPECT_EQ(st.s.ScrollDelta(1), QPoint(0, -1));
}

TEST(MarqueeScroll, ShowingFollowsTheCountedRun)
{
    Strip st({{50, 16}, {50, 16}, {50, 16}, {50, 16}});
    st.s.fVisibleCount = 2;
    const struct {
        int oldest, newest;
        std::vector<bool> showing;
    } cases[] = {{1, 2, {false, true, true, false}}, {3, 0, {true, false, false, true}}};
    for (const auto &c : cases) {
        st.s.OldestIndex = c.oldest;
        st.s.NewestIndex = c.newest;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(st.s.Showing(i), c.showing[i]) << c.oldest << "-" << c.newest << " " << i;
    }
    st.s.fVisibleCount = 5;  // more counted than there are: all show
    EXPECT_TRUE(st.s.Showing(1));
    st.s.fVisibleCount = 0;
    EXPECT_FALSE(st.s.Showing(1));
}
