#pragma once
// The scroll state of the ticker (TRealTimeMarquee) and the algorithm of one
// tick, as a plain object: which items are on screen, how far the newest
// and the oldest of them have travelled in from the entry edge, the loop
// counters and the two gaps. It knows nothing of widgets or bitmaps: the
// items' sizes come through callbacks, which may render an item on demand.
//
// The entry edge is the right edge (horizontal, left to right), the left
// edge (horizontal, right to left) or the bottom edge (vertical); the extent
// E is the client width (horizontal) or height (vertical).

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

namespace tarsel {

enum class TMarqueeAlignment { maCenter, maLeftOrTop, maRightOrBottom };
enum class TMarqueeOrientation { moHorizontal, moVertical };

// What one tick did.
struct TMarqueeTickResult {
    bool ran = false;       // there were items to move
    bool wrapped = false;   // the last item of a loop left
    bool stopped = false;   // NumLoops reached: Active became false
};

class TMarqueeScroll {
public:
    // The items, as the owner holds them. ItemSize renders the item first if
    // it isn't rendered yet; ItemPrepared only asks.
    std::function<int()> ItemCount;
    std::function<QSize(int index)> ItemSize;
    std::function<bool(int index)> ItemPrepared;
    std::function<TMarqueeAlignment(int index)> ItemAlignment;  // optional: centred without

    // Settings (the owner keeps them within range).
    bool Active = false;
    int Step = 1;
    int Spacing = 100;      // percent of E between items
    int LoopSpacing = 100;  // percent of E between loops
    unsigned NumLoops = 0;  // 0 = for ever
    TMarqueeOrientation Orientation = TMarqueeOrientation::moHorizontal;
    bool RightToLeft = false;
    QSize ClientSize{200, 20};

    // State.
    int NewestIndex = 0, NewestOffset = 0;
    int OldestIndex = 0, OldestOffset = 0;
    int fVisibleCount = 0;  // 0: the next tick starts afresh with item 0
    unsigned LoopsStarted = 0, LoopsEnded = 0;
    int GapBetweenItems = 0, GapBetweenLoops = 0;

    int Extent() const;
    bool Vertical() const { return Orientation == TMarqueeOrientation::moVertical; }
    // Width (horizontal) or height (vertical) of an item.
    int ScrollSize(int index) const;

    // Both gaps from the current extent: E × percent / 100, rounded.
    void RecalcGaps();
    // One Step: start afresh if nothing is counted, move both offsets, let
    // the oldest item leave and the next item enter.
    TMarqueeTickResult Tick();
    // Counts again which items are visible after a change of sizes, gaps or
    // items; finding none makes the next tick start afresh.
    void RecalcVisible();
    // Nothing counted and both loop counters 0.
    void Reset();
    // The item is among the counted ones.
    bool Showing(int index) const;

    // Walks the counted items from the newest backwards, at the positions
    // they are painted at, calling visit(index, rect); visit returns false to
    // stop. With a limit the walk stops at the first item beyond it (items
    // before that are visited even when they don't meet the limit).
    void Walk(const std::function<bool(int index, const QRect &rect)> &visit, const QRect *limit = nullptr) const;
    // Where the entry strip of `width` pixels lies (the part uncovered by a
    // scroll of that many pixels).
    QRect EntryStrip(int width) const;
    // The scroll of the pixels for `pixels` of movement (away from the entry edge).
    QPoint ScrollDelta(int pixels) const;

private:
    int Across(int index, int itemExtent) const;
};

// MulDiv(value, numerator, denominator) rounded to the nearest integer, halves away from zero.
int MarqueeMulDiv(int value, int numerator, int denominator);

}  // namespace tarsel
