#include "controls/marqueescroll.h"

#include <cstdlib>

namespace tarsel {

int MarqueeMulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = (long long)value * numerator;
    const long long half = std::llabs((long long)denominator) / 2;
    long long result;
    if ((product < 0) != (denominator < 0))
        result = (product - (product < 0 ? half : -half)) / denominator;
    else
        result = (product + (product < 0 ? -half : half)) / denominator;
    return int(result);
}

int TMarqueeScroll::Extent() const
{
    return Vertical() ? ClientSize.height() : ClientSize.width();
}

int TMarqueeScroll::ScrollSize(int index) const
{
    const QSize size = ItemSize(index);
    return Vertical() ? size.height() : size.width();
}

void TMarqueeScroll::RecalcGaps()
{
    const int extent = Extent();
    GapBetweenItems = MarqueeMulDiv(extent, Spacing, 100);
    GapBetweenLoops = MarqueeMulDiv(extent, LoopSpacing, 100);
}

void TMarqueeScroll::Reset()
{
    fVisibleCount = 0;
    LoopsStarted = 0;
    LoopsEnded = 0;
}

TMarqueeTickResult TMarqueeScroll::Tick()
{
    TMarqueeTickResult result;
    const int count = ItemCount();
    if (count <= 0)
        return result;
    result.ran = true;

    // Indices left behind by a shrunken list start a new run.
    if (NewestIndex >= count || OldestIndex >= count)
        fVisibleCount = 0;
    if (fVisibleCount == 0) {
        OldestIndex = NewestIndex = 0;
        OldestOffset = NewestOffset = 0;
        ++LoopsStarted;
        fVisibleCount = 1;
    }
    OldestOffset += Step;
    NewestOffset += Step;

    // The oldest item leaves once its trailing edge has passed the far edge.
    const int extent = Extent();
    const int oldestSize = ScrollSize(OldestIndex);
    if (OldestOffset >= extent + oldestSize) {
        OldestOffset -= oldestSize;
        --fVisibleCount;
        ++OldestIndex;
        if (OldestIndex >= count) {
            OldestIndex = 0;
            result.wrapped = true;
            ++LoopsEnded;
            if (NumLoops != 0 && LoopsEnded >= NumLoops) {
                Active = false;
                LoopsStarted = 0;
                LoopsEnded = 0;
                result.stopped = true;
            }
            OldestOffset -= GapBetweenLoops;
        } else {
            OldestOffset -= GapBetweenItems;
        }
    }

    // The next item enters once the newest one and its gap are in.
    if (Active) {
        const bool last = NewestIndex == count - 1;
        const int gap = last ? GapBetweenLoops : GapBetweenItems;
        const int newestSize = ScrollSize(NewestIndex);
        if (NewestOffset >= newestSize + gap && (NumLoops == 0 || LoopsStarted < NumLoops || !last)) {
            NewestOffset -= newestSize + gap;
            ++NewestIndex;
            if (NewestIndex >= count) {
                NewestIndex = 0;
                ++LoopsStarted;
            }
            ++fVisibleCount;
        }
    }
    return result;
}

void TMarqueeScroll::RecalcVisible()
{
    if (fVisibleCount == 0)
        return;
    fVisibleCount = 0;
    const int count = ItemCount();
    if (count <= 0)
        return;
    const int extent = Extent();
    if (NewestIndex >= count)
        NewestIndex = count - 1;
    while (NewestIndex > 0 && !ItemPrepared(NewestIndex))
        --NewestIndex;

    // c is the offset of the trailing edge of the item looked at; an item
    // counts while it and the gap behind it lie inside the extent.
    OldestIndex = NewestIndex;
    OldestOffset = NewestOffset;
    int gap = OldestIndex == 0 ? GapBetweenLoops : GapBetweenItems;
    long long loops = LoopsStarted;
    int c = OldestOffset - ScrollSize(OldestIndex);
    while (ItemPrepared(OldestIndex) && c + gap < extent) {
        ++fVisibleCount;
        // The counted item's leading edge (the tick lets it leave by that);
        // c moves on to the trailing edge of the item before it.
        OldestOffset = c + ScrollSize(OldestIndex);
        c = OldestOffset + gap;
        if (OldestIndex == 0) {
            OldestIndex = count - 1;
            gap = GapBetweenLoops;
            if (--loops <= 0)
                break;
        } else {
            --OldestIndex;
            gap = GapBetweenItems;
        }
        // Items and gaps of no size never push c on: stop once the extent is full of them.
        if (fVisibleCount > extent + count)
            break;
    }
    // The walk stepped past the last counted item.
    if (fVisibleCount > 0)
        OldestIndex = (NewestIndex - (fVisibleCount - 1) % count + count) % count;
}

bool TMarqueeScroll::Showing(int index) const
{
    if (fVisibleCount == 0)
        return false;
    const int count = ItemCount();
    if (count < fVisibleCount)
        return true;
    if (NewestIndex < OldestIndex)
        return index >= OldestIndex || index <= NewestIndex;
    return OldestIndex <= index && index <= NewestIndex;
}

int TMarqueeScroll::Across(int index, int itemExtent) const
{
    const int room = Vertical() ? ClientSize.width() : ClientSize.height();
    const TMarqueeAlignment alignment = ItemAlignment ? ItemAlignment(index) : TMarqueeAlignment::maCenter;
    switch (alignment) {
    case TMarqueeAlignment::maLeftOrTop:
        return 0;
    case TMarqueeAlignment::maRightOrBottom:
        return room - itemExtent;
    case TMarqueeAlignment::maCenter:
        break;
    }
    return (room - itemExtent) / 2;
}

void TMarqueeScroll::Walk(const std::function<bool(int, const QRect &)> &visit, const QRect *limit) const
{
    const int count = ItemCount();
    if (fVisibleCount == 0 || count <= 0 || NewestIndex >= count)
        return;
    // Positions along the scroll direction; the other coordinate comes from the alignment.
    const bool vertical = Vertical();
    auto along = [vertical](const QSize &size) { return vertical ? size.height() : size.width(); };
    auto place = [&](int index, int pos, const QSize &size) {
        return vertical ? QRect(Across(index, size.width()), pos, size.width(), size.height())
                        : QRect(pos, Across(index, size.height()), size.width(), size.height());
    };
    // The gap behind an item; past item 0 the walk goes on with the last one.
    auto gapBehind = [&](int &index) {
        if (index == 0) {
            index = count;
            return GapBetweenLoops;
        }
        return GapBetweenItems;
    };
    int index = NewestIndex;
    if (!vertical && RightToLeft) {
        // Items enter at the left edge; older ones lie to the right.
        int pos = NewestOffset - ItemSize(index).width();
        for (int n = 0; n < fVisibleCount; ++n) {
            const QSize size = ItemSize(index);
            if (!visit(index, place(index, pos, size)))
                return;
            pos += size.width();
            pos += gapBehind(index);
            if (limit && pos > limit->x() + limit->width())
                return;
            --index;
        }
        return;
    }
    // Items enter at the right or bottom edge; older ones lie to the left or above.
    int pos = Extent() - NewestOffset;
    const int limitStart = limit ? (vertical ? limit->top() : limit->left()) : 0;
    for (int n = 0; n < fVisibleCount; ++n) {
        if (!visit(index, place(index, pos, ItemSize(index))))
            return;
        pos -= gapBehind(index);
        if (limit && pos < limitStart)
            return;
        --index;
        if (n + 1 < fVisibleCount)
            pos -= along(ItemSize(index));
    }
}

QRect TMarqueeScroll::EntryStrip(int width) const
{
    const int w = ClientSize.width(), h = ClientSize.height();
    if (Vertical())
        return QRect(0, h - width, w, width);
    if (RightToLeft)
        return QRect(0, 0, width, h);
    return QRect(w - width, 0, width, h);
}

QPoint TMarqueeScroll::ScrollDelta(int pixels) const
{
    if (Vertical())
        return QPoint(0, -pixels);
    return QPoint(RightToLeft ? pixels : -pixels, 0);
}

}  // namespace tarsel
