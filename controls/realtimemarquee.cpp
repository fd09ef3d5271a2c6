/*
 * Implements the ticker widget. Items render their text, HTML or owner-drawn content into opaque
 * bitmaps on demand, and the collection owns the items and batches change notices. The control
 * drives a TMarqueeScroll from a precise timer: each tick advances it by one or more Steps,
 * scrolls the widget's pixels by the distance moved, and lets Qt repaint only the uncovered strip,
 * which paintEvent fills by walking the visible items back from the newest. Item and collection
 * changes lead to ItemChanged, which recounts the visible items and starts or stops the timer.
 * Most methods take the control's lock_, often nested inside one another.
 */
#include "controls/realtimemarquee.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace tarsel {

namespace {

// Item bitmaps take the widget's logical resolution, so that fonts sized in
// points come out as on the widget itself.
void TakeResolution(QImage &image, const QWidget *widget)
{
    // Dots per metre from dots per inch: 96 dpi / 0.0254 rounds to 3780.
    image.setDotsPerMeterX(qRound(widget->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(widget->logicalDpiY() / 0.0254));
}

// Measuring needs a paint device of the bitmaps' resolution.
QImage Probe(const QWidget *widget)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    TakeResolution(probe, widget);
    return probe;
}

int Clamp(int extent)
{
    // Keeps each bitmap side between 0 and kMaxBitmapExtent; a side clamped to 0 makes
    // SetBitmapSize leave no bitmap.
    return std::clamp(extent, 0, TMarqueeItem::kMaxBitmapExtent);
}

}  // namespace

// ---------------------------------------------------------------- item

TMarqueeItem::TMarqueeItem(TMarqueeCollection *collection) : collection_(collection) {}

TMarqueeItem::~TMarqueeItem() = default;

TRealTimeMarquee *TMarqueeItem::Marquee() const
{
    return collection_->Owner();
}

int TMarqueeItem::Index() const
{
    return collection_->IndexOf(this);
}

bool TMarqueeItem::Showing() const
{
    // Asks the scroll state whether this item's index is among those counted on screen; Index() is
    // a linear search.
    return Marquee()->scroll_.Showing(Index());
}

void TMarqueeItem::Changed()
{
    collection_->Changed(this);
}

void TMarqueeItem::SetText(const QString &text)
{
    QMutexLocker locker(&Marquee()->lock_);
    if (text == text_)
        return;
    text_ = text;
    // Dropping the bitmap makes the next DrawTo or ItemSize render the new text.
    if (prepared_)
        Unprepare();
    // Changed goes to ItemChanged, which recounts and repaints only if this item is on screen, or
    // is held back while the collection is inside Begin/EndUpdate.
    Changed();
}

void TMarqueeItem::SetStyle(TMarqueeStyle style)
{
    QMutexLocker locker(&Marquee()->lock_);
    if (style == style_)
        return;
    style_ = style;
    if (prepared_)
        Unprepare();
    Changed();
}

void TMarqueeItem::SetAlignment(TMarqueeAlignment alignment)
{
    QMutexLocker locker(&Marquee()->lock_);
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    // Across a vertical ticker the text itself is aligned in the bitmap.
    if (Marquee()->Orientation() == TMarqueeOrientation::moVertical)
        Unprepare();
    Changed();
}

void TMarqueeItem::Assign(const TMarqueeItem &source)
{
    QMutexLocker locker(&Marquee()->lock_);
    SetText(source.Text());
    SetStyle(source.Style());
}

QString TMarqueeItem::GetDisplayName() const
{
    return text_.isEmpty() ? QStringLiteral("TMarqueeItem") : text_;
}

void TMarqueeItem::DrawTo(QPainter &painter, int x, int y)
{
    // Rendered here on first paint if the scroll's ItemSize callback has not rendered it already.
    if (!prepared_)
        Prepare();
    if (!bitmap_.isNull())
        painter.drawImage(x, y, bitmap_);
}

bool TMarqueeItem::LinkAt(int x, int y, QString &link) const
{
    link.clear();
    // Links exist only for a rendered HTML item, and x and y are relative to the item's bitmap.
    if (!prepared_ || style_ != TMarqueeStyle::msHTML || !links_ || links_->Count() == 0)
        return false;
    const int index = links_->IndexOfLinkAt(x, y);
    if (index < 0)
        return false;
    link = links_->Links(index);
    return true;
}

void TMarqueeItem::Unprepare()
{
    QMutexLocker locker(&Marquee()->lock_);
    if (!prepared_)
        return;
    // size_ is cleared along with the bitmap, so the size of an unprepared item is 0 until it is
    // rendered again; the scroll's ItemSize callback renders first.
    prepared_ = false;
    if (links_)
        links_->Clear();
    bitmap_ = QImage();
    size_ = QSize(0, 0);
}

void TMarqueeItem::Prepare()
{
    QMutexLocker locker(&Marquee()->lock_);
    if (links_)
        links_->Clear();
    switch (style_) {
    case TMarqueeStyle::msText:
        PrepareText();
        break;
    case TMarqueeStyle::msHTML:
        PrepareHTML();
        break;
    case TMarqueeStyle::msOwnerDraw:
        PrepareOwnerDraw();
        break;
    }
    prepared_ = true;
    ++Marquee()->stats_.prepares;
}

void TMarqueeItem::SetBitmapSize(int width, int height)
{
    // Any side clamped to 0 leaves a null bitmap: DrawTo then draws nothing for the item.
    size_ = QSize(Clamp(width), Clamp(height));
    if (size_.isEmpty()) {
        bitmap_ = QImage();
        return;
    }
    bitmap_ = QImage(size_, QImage::Format_RGB32);
    TakeResolution(bitmap_, Marquee());
    // Filled with the ticker's background colour, because the bitmap is opaque RGB32 and the
    // widget erases nothing beneath it.
    bitmap_.fill(Marquee()->Color());
}

void TMarqueeItem::PrepareText()
{
    TRealTimeMarquee *m = Marquee();
    const QFont font = m->font();
    QImage probe = Probe(m);
    const QFontMetrics metrics(font, &probe);
    const int average = metrics.averageCharWidth();
    const bool vertical = m->Orientation() == TMarqueeOrientation::moVertical;
    const bool rtl = m->RightToLeft();

    int flags = Qt::TextExpandTabs | Qt::TextDontClip | Qt::AlignVCenter;
    if (rtl)
        flags |= Qt::TextForceRightToLeft;
    QRect measured;
    if (!vertical) {
        flags |= Qt::TextSingleLine | Qt::AlignHCenter;
        // Horizontal text is one line, measured against a practically unbounded width (1 << 24) so
        // nothing wraps.
        measured = metrics.boundingRect(QRect(0, 0, 1 << 24, 0), Qt::TextSingleLine | Qt::TextExpandTabs, text_);
    } else {
        // The text wraps at the ticker's width less one average character.
        TMarqueeAlignment alignment = alignment_;
        // Right to left, the two side alignments swap, so maLeftOrTop aligns the text to the
        // right.
        if (rtl && alignment != TMarqueeAlignment::maCenter)
            alignment = alignment == TMarqueeAlignment::maLeftOrTop ? TMarqueeAlignment::maRightOrBottom
                                                                     : TMarqueeAlignment::maLeftOrTop;
        flags |= Qt::TextWordWrap;
        flags |= alignment == TMarqueeAlignment::maCenter      ? Qt::AlignHCenter
                 : alignment == TMarqueeAlignment::maLeftOrTop ? Qt::AlignLeft
                                                               : Qt::AlignRight;
        // A 200-pixel ticker with an 8-pixel average character wraps at 192; the width is at least
        // 1, so a collapsed widget can still measure.
        const int wrapWidth = std::max(1, m->width() - average);
        measured = metrics.boundingRect(QRect(0, 0, wrapWidth, 0), Qt::TextWordWrap | Qt::TextExpandTabs, text_);
    }
    // Half an average character of margin on each side: a 300-pixel text with average 8 gives a
    // 308-pixel bitmap, with the text drawn from x 4 to 304.
    const int width = measured.width() + average;
    if (width > kMaxBitmapExtent) {
        // Too long for one bitmap: keep the start of the text, cut the rest.
        flags &= ~(Qt::AlignHCenter | Qt::AlignRight);
        flags |= rtl ? Qt::AlignRight : Qt::AlignLeft;
    }
    SetBitmapSize(width, measured.height());
    if (bitmap_.isNull())
        return;
    QPainter painter(&bitmap_);
    painter.setFont(font);
    painter.setPen(m->palette().color(QPalette::WindowText));
    QRect target(0, 0, width, size_.height());
    target.adjust(average / 2, 0, -(average / 2), 0);
    // When the text is cut right to left, the text rect is pinned to the bitmap's right end, so
    // the rightmost part, where the text starts, is the part kept.
    if (width > kMaxBitmapExtent && rtl)
        target.moveRight(size_.width() - 1 - average / 2);
    painter.drawText(target, flags, text_);
}

void TMarqueeItem::PrepareHTML()
{
    TRealTimeMarquee *m = Marquee();
    TSimpleHTML document(text_);
    // Pictures in the HTML are fetched through DoImage, so OnImage or a file load supplies them.
    document.OnGetImage = [m](TSimpleHTML &, const QString &uri, QImage &image) { m->DoImage(uri, image); };

    const QFont font = m->font();
    const QColor textColor = m->palette().color(QPalette::WindowText);
    const bool rtl = m->RightToLeft();
    // The same font, colour and direction are set on all three canvases, so measuring, drawing and
    // link collection agree on positions.
    auto setUp = [&](TCanvas &canvas) {
        canvas.font = font;
        canvas.textColor = textColor;
        canvas.rightToLeft = rtl;
    };

    QImage probe = Probe(m);
    TCanvas measuring(&probe);
    setUp(measuring);
    // Measured on the probe, at the bitmaps' resolution, before any bitmap exists.
    const QSize measured = document.Extend(measuring);
    const int average = QFontMetrics(font, &probe).averageCharWidth();

    const int width = measured.width() + average;
    SetBitmapSize(width, measured.height());
    if (bitmap_.isNull())
        return;
    QPainter painter(&bitmap_);
    painter.setFont(font);
    painter.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QRect target(0, 0, width, size_.height());
    target.adjust(average / 2, 0, -(average / 2), 0);
    {
        TCanvas drawing(&bitmap_, &painter);
        setUp(drawing);
        document.Draw(drawing, target);
    }
    if (!links_)
        links_ = std::make_unique<TSimpleLinks>();
    TCanvas collecting(&bitmap_, &painter);
    setUp(collecting);
    // Links are collected with the same target rect as the drawing, in bitmap coordinates, which
    // is what LinkAt expects.
    document.CollectLinks(collecting, target, *links_);
}

void TMarqueeItem::PrepareOwnerDraw()
{
    TRealTimeMarquee *m = Marquee();
    QImage drawn;
    // Without an OnDrawItem handler, drawn stays null and the item gets no bitmap.
    m->DoDrawItem(this, drawn);
    if (drawn.isNull() || drawn.width() == 0 || drawn.height() == 0) {
        SetBitmapSize(0, 0);
        return;
    }
    if (drawn.width() > kMaxBitmapExtent || drawn.height() > kMaxBitmapExtent)
        drawn = drawn.copy(0, 0, Clamp(drawn.width()), Clamp(drawn.height()));
    if (drawn.hasAlphaChannel()) {
        // Opaque like every item: what is transparent shows the background.
        SetBitmapSize(drawn.width(), drawn.height());
        QPainter painter(&bitmap_);
        painter.drawImage(0, 0, drawn);
    } else {
        // An opaque picture is used as it is, and converted to RGB32 only when its format differs.
        bitmap_ = drawn.format() == QImage::Format_RGB32 ? drawn : drawn.convertToFormat(QImage::Format_RGB32);
        size_ = bitmap_.size();
    }
}

// ---------------------------------------------------------------- collection

TMarqueeCollection::TMarqueeCollection(TRealTimeMarquee *owner) : owner_(owner) {}

TMarqueeCollection::~TMarqueeCollection() = default;

int TMarqueeCollection::IndexOf(const TMarqueeItem *item) const
{
    // Linear search by pointer; an item not in this collection gives -1.
    for (int i = 0; i < Count(); ++i)
        if (items_[i].get() == item)
            return i;
    return -1;
}

TMarqueeItem *TMarqueeCollection::Add()
{
    return Insert(Count());
}

TMarqueeItem *TMarqueeCollection::Insert(int index)
{
    QMutexLocker locker(&owner_->lock_);
    // Out-of-range indexes are clamped, so Insert(-5) prepends and Insert(99) appends.
    index = std::clamp(index, 0, Count());
    auto it = items_.insert(items_.begin() + index, std::make_unique<TMarqueeItem>(this));
    TMarqueeItem *item = it->get();
    // nullptr marks a change of the list itself, which also lets UpdateTimer start the timer once
    // the first item exists.
    Changed(nullptr);
    return item;
}

void TMarqueeCollection::Delete(int index)
{
    QMutexLocker locker(&owner_->lock_);
    if (index < 0 || index >= Count())
        return;
    items_.erase(items_.begin() + index);
    Changed(nullptr);
}

void TMarqueeCollection::Clear()
{
    // The bracket makes the clear report once, at EndUpdate.
    BeginUpdate();
    items_.clear();
    // Set explicitly, because clearing the vector does not call Changed.
    changedInUpdate_ = true;
    EndUpdate();
}

void TMarqueeCollection::Assign(const TMarqueeCollection &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    items_.clear();
    for (const auto &from : source.items_) {
        // Add and each setter would notify, but the update count holds their notices back until
        // the single one at the end.
        TMarqueeItem *item = Add();
        item->SetText(from->Text());
        item->SetStyle(from->Style());
        item->SetAlignment(from->Alignment());
        item->SetTag(from->Tag());
    }
    changedInUpdate_ = true;
    EndUpdate();
}

void TMarqueeCollection::BeginUpdate()
{
    // Lock is called before the count goes up, and Unlock comes in EndUpdate after the notice, so
    // the owner stays locked for the whole batch.
    owner_->Lock();
    ++updateCount_;
}

void TMarqueeCollection::EndUpdate()
{
    // Only the outermost EndUpdate notifies, and then only once, with nullptr for a whole-list
    // change.
    if (--updateCount_ == 0 && changedInUpdate_) {
        changedInUpdate_ = false;
        owner_->ItemChanged(nullptr);
    }
    owner_->Unlock();
}

void TMarqueeCollection::LoadFromStrings(const QStringList &lines, TMarqueeTextStyle style)
{
    // Bracket runs EndUpdate however the function leaves, keeping the count and the owner's lock
    // balanced.
    struct Bracket {
        TMarqueeCollection *c;
        ~Bracket() { c->EndUpdate(); }
    };
    BeginUpdate();
    Bracket bracket{this};
    items_.clear();
    changedInUpdate_ = true;
    for (const QString &line : lines) {
        TMarqueeItem *item = Add();
        item->SetText(line);
        // HTML text stays HTML, and every other text style becomes plain text.
        item->SetStyle(style == TMarqueeTextStyle::msHTML ? TMarqueeStyle::msHTML : TMarqueeStyle::msText);
    }
}

void TMarqueeCollection::SaveToStrings(QStringList &lines) const
{
    lines.clear();
    for (const auto &item : items_)
        lines.append(item->Text());
}

void TMarqueeCollection::UnprepareAll()
{
    QMutexLocker locker(&owner_->lock_);
    for (const auto &item : items_)
        item->Unprepare();
}

void TMarqueeCollection::Changed(TMarqueeItem *item)
{
    // Inside an update the notice is only recorded, for EndUpdate to send.
    if (updateCount_ > 0) {
        changedInUpdate_ = true;
        return;
    }
    owner_->ItemChanged(item);
}

// ---------------------------------------------------------------- control

TRealTimeMarquee::TRealTimeMarquee(QWidget *parent) : QWidget(parent), items_(std::make_unique<TMarqueeCollection>(this))
{
    // Every paint covers its region itself: no erase before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(true);
    // Matches the scroll's default ClientSize of 200×20.
    resize(200, 20);

    // The scroll sees items only through these callbacks; ItemSize renders an item the first time
    // it is measured.
    scroll_.ItemCount = [this] { return items_->Count(); };
    scroll_.ItemSize = [this](int index) {
        TMarqueeItem *item = items_->Items(index);
        if (!item->Prepared())
            item->Prepare();
        return item->Size();
    };
    scroll_.ItemPrepared = [this](int index) { return items_->Items(index)->Prepared(); };
    scroll_.ItemAlignment = [this](int index) { return items_->Items(index)->Alignment(); };
    scroll_.ClientSize = size();
    scroll_.RightToLeft = RightToLeft();
    scroll_.RecalcGaps();

    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TRealTimeMarquee::TimerTick);
}

TRealTimeMarquee::~TRealTimeMarquee()
{
    timer_.stop();
}

QColor TRealTimeMarquee::Color() const
{
    return palette().color(QPalette::Window);
}

void TRealTimeMarquee::SetColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void TRealTimeMarquee::SetActive(bool active)
{
    QMutexLocker locker(&lock_);
    if (active == scroll_.Active)
        return;
    scroll_.Active = active;
    UpdateTimer();
}

void TRealTimeMarquee::SetInterval(int milliseconds)
{
    // An out-of-range interval is clamped to kMinInterval..kMaxInterval, not refused.
    milliseconds = std::clamp(milliseconds, kMinInterval, kMaxInterval);
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    // A running timer restarts at the new period with the step clock reset, so catch-up does not
    // count steps against the old period.
    if (timer_.isActive()) {
        timer_.start(interval_);
        clock_.start();
        stepsDue_ = 0;
    }
}

void TRealTimeMarquee::SetStep(int pixels)
{
    QMutexLocker locker(&lock_);
    // Step is 1 to 255 pixels; 0 or a negative value becomes 1.
    scroll_.Step = pixels <= 0 ? 1 : std::min(pixels, 255);
}

void TRealTimeMarquee::SetSpacing(int percent)
{
    SetGapPercent(scroll_.Spacing, percent);
}

void TRealTimeMarquee::SetLoopSpacing(int percent)
{
    SetGapPercent(scroll_.LoopSpacing, percent);
}

void TRealTimeMarquee::SetGapPercent(int &field, int percent)
{
    percent = std::clamp(percent, 0, 100);
    QMutexLocker locker(&lock_);
    if (percent == field)
        return;
    field = percent;
    scroll_.RecalcGaps();
    // Only while items are counted: with none counted, the next tick starts afresh and uses the
    // new gaps anyway.
    if (scroll_.fVisibleCount != 0) {
        RecalcVisible();
        Invalidate();
    }
}

void TRealTimeMarquee::SetOrientation(TMarqueeOrientation orientation)
{
    QMutexLocker locker(&lock_);
    if (orientation == scroll_.Orientation)
        return;
    scroll_.Orientation = orientation;
    // Text items are laid out differently across the two directions.
    items_->UnprepareAll();
    scroll_.RecalcGaps();
    // Starts over, because offsets measured with the old direction's sizes mean nothing in the new
    // one.
    Reset();
}

void TRealTimeMarquee::Reset()
{
    QMutexLocker locker(&lock_);
    scroll_.Reset();
    Invalidate();
}

void TRealTimeMarquee::Invalidate()
{
    update();
    // The cursor is rechecked because the content under a still mouse may have changed.
    if (mouseInside_ && isEnabled())
        UpdateCursor(mapFromGlobal(QCursor::pos()));
}

void TRealTimeMarquee::RecalcVisible()
{
    QMutexLocker locker(&lock_);
    // RightToLeft is copied from the widget before each recount, so positions follow the current
    // direction.
    scroll_.RightToLeft = RightToLeft();
    scroll_.RecalcVisible();
}

void TRealTimeMarquee::ItemChanged(TMarqueeItem *item)
{
    QMutexLocker locker(&lock_);
    if (!item) {
        // For a change of the list, a recount is needed only when something is on screen, and the
        // timer may need to start or stop with the item count.
        if (scroll_.fVisibleCount != 0) {
            RecalcVisible();
            Invalidate();
        }
        UpdateTimer();
    } else if (item->Showing()) {
        RecalcVisible();
        Invalidate();
    }
}

void TRealTimeMarquee::UpdateTimer()
{
    // The timer runs only while the ticker is active and has at least one item.
    if (scroll_.Active && items_->Count() > 0)
        StartTimer();
    else
        StopTimer();
}

void TRealTimeMarquee::StartTimer()
{
    if (timer_.isActive())
        return;
    timer_.start(interval_);
    clock_.start();
    stepsDue_ = 0;
}

void TRealTimeMarquee::StopTimer()
{
    timer_.stop();
}

void TRealTimeMarquee::TimerTick()
{
    if (!scroll_.Active || items_->Count() == 0) {
        StopTimer();
        return;
    }
    // The timer is periodic and precise, but a tick may still come late
    // (a busy event loop): move as many Steps as the clock asks for, a few
    // at most; after a longer stall the ticker just goes on from there.
    const qint64 due = clock_.nsecsElapsed() / (qint64(interval_) * 1000000);
    // The steps taken now: at least one a tick, at most maxCatchUp_; with due 6 and 3 already
    // taken, 3 are taken now.
    const int steps = int(std::clamp<qint64>(due - stepsDue_, 1, maxCatchUp_));
    stepsDue_ += steps;
    // If more than maxCatchUp_ steps are still owed after that, the rest are dropped, so the
    // ticker does not race after a stall.
    if (due - stepsDue_ > maxCatchUp_)
        stepsDue_ = due;
    if (steps > 1)
        ++stats_.lateTicks;
    Advance(steps);
}

void TRealTimeMarquee::Tick()
{
    Advance(1);
}

void TRealTimeMarquee::Advance(int steps)
{
    int wraps = 0;
    {
        QMutexLocker locker(&lock_);
        if (!scroll_.Active || items_->Count() == 0) {
            StopTimer();
            return;
        }
        // A size change not yet delivered is applied before moving, so the steps use the current
        // extent.
        if (scroll_.ClientSize != size())
            resizeEvent(nullptr);
        scroll_.RightToLeft = RightToLeft();
        ++stats_.ticks;
        int moved = 0;
        // Each step moves Step pixels; the loop ends early when there is nothing to move or the
        // last loop has ended.
        for (int i = 0; i < steps; ++i) {
            const TMarqueeTickResult result = scroll_.Tick();
            if (!result.ran)
                break;
            ++stats_.steps;
            moved += scroll_.Step;
            wraps += result.wrapped;
            if (result.stopped)
                break;
        }
        // Move what is on screen; Qt asks to paint only the strip that came in.
        if (moved > 0 && isVisible()) {
            // One scroll for all steps of this tick; ScrollDelta turns the distance into the
            // direction away from the entry edge.
            const QPoint delta = scroll_.ScrollDelta(moved);
            scroll(delta.x(), delta.y());
        }
        if (!scroll_.Active)
            StopTimer();
    }
    // Links move under a still mouse: the cursor follows them.
    if (mouseInside_ && isEnabled())
        UpdateCursor(mapFromGlobal(QCursor::pos()));
    // Wrap notices go out after the lock's scope ends, one for each wrapped loop.
    for (int i = 0; i < wraps; ++i)
        DoWrap();
}

void TRealTimeMarquee::paintEvent(QPaintEvent *event)
{
    QMutexLocker locker(&lock_);
    if (scroll_.ClientSize != size())
        resizeEvent(nullptr);
    scroll_.RightToLeft = RightToLeft();
    const QRegion region = event->region();
    ++stats_.paintEvents;
    for (const QRect &r : region)
        stats_.paintedPixels += qint64(r.width()) * r.height();

    QPainter painter(this);
    const QColor background = Color();
    // Every part of the region is filled with the background first, since nothing is erased before
    // the paint and the gaps between items must be cleared.
    for (const QRect &r : region)
        painter.fillRect(r, background);
    if (scroll_.fVisibleCount == 0)
        return;
    // Walk back from the newest item; stop at the first one beyond the region.
    const QRect bounds = region.boundingRect();
    // The walk stops at the first item beyond the region's bounding box; items before it that miss
    // the region are skipped by the intersects check.
    scroll_.Walk(
        [&](int index, const QRect &rect) {
            if (region.intersects(rect))
                items_->Items(index)->DrawTo(painter, rect.x(), rect.y());
            return true;
        },
        &bounds);
}

void TRealTimeMarquee::resizeEvent(QResizeEvent *)
{
    QMutexLocker locker(&lock_);
    // Also called directly with nullptr from Advance and paintEvent, so this size comparison, not
    // the event, decides whether anything changed.
    if (scroll_.ClientSize == size())
        return;
    // A vertical ticker wraps its text items at its width.
    if (scroll_.Orientation == TMarqueeOrientation::moVertical)
        items_->UnprepareAll();
    scroll_.ClientSize = size();
    scroll_.RecalcGaps();
    RecalcVisible();
}

void TRealTimeMarquee::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange: {
        QMutexLocker locker(&lock_);
        // Bitmaps hold the colour, font and direction they were drawn with, so every item is
        // rendered again when it is next needed.
        items_->UnprepareAll();
        RecalcVisible();
        update();
        break;
    }
    default:
        break;
    }
    QWidget::changeEvent(event);
}

bool TRealTimeMarquee::LinkAtPoint(const QPoint &p, QString &link) const
{
    QMutexLocker locker(&lock_);
    link.clear();
    if (scroll_.fVisibleCount == 0)
        return false;
    bool found = false;
    // The walk stops at the first item with a link under the point; the point is made relative to
    // that item's bitmap.
    scroll_.Walk([&](int index, const QRect &rect) {
        found = items_->Items(index)->LinkAt(p.x() - rect.x(), p.y() - rect.y(), link);
        return !found;
    });
    return found;
}

void TRealTimeMarquee::UpdateCursor(const QPoint &pos)
{
    if (!isEnabled())
        return;
    QString link;
    const bool overLink = LinkAtPoint(pos, link);
    // Kept for the release, which opens the link found at the last move or press.
    activeLink_ = link;
    // Called on every tick while the mouse is inside: change the cursor only when it changes.
    if (overLink != handCursor_) {
        handCursor_ = overLink;
        if (overLink)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
}

void TRealTimeMarquee::enterEvent(QEnterEvent *event)
{
    mouseInside_ = true;
    DoMouseEnter();
    QWidget::enterEvent(event);
}

void TRealTimeMarquee::leaveEvent(QEvent *event)
{
    mouseInside_ = false;
    activeLink_.clear();
    DoMouseLeave();
    QWidget::leaveEvent(event);
}

void TRealTimeMarquee::mouseMoveEvent(QMouseEvent *event)
{
    UpdateCursor(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TRealTimeMarquee::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        UpdateCursor(event->position().toPoint());
    }
    QWidget::mousePressEvent(event);
}

void TRealTimeMarquee::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        // A release outside the widget emits no click and opens no link.
        if (rect().contains(event->position().toPoint())) {
            Q_EMIT clicked();
            if (!activeLink_.isEmpty())
                DoLink(activeLink_);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void TRealTimeMarquee::DoMouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TRealTimeMarquee::DoMouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TRealTimeMarquee::DoWrap()
{
    ++stats_.wraps;
    if (OnWrap)
        OnWrap(this);
}

void TRealTimeMarquee::DoLink(const QString &link)
{
    if (OnLink)
        OnLink(this, link);
    else if (!link.isEmpty())
        QDesktopServices::openUrl(QUrl(link));
}

void TRealTimeMarquee::DoImage(const QString &uri, QImage &image)
{
    if (OnImage)
        OnImage(this, uri, image);
    else if (QFileInfo(uri).isFile())
        image.load(uri);  // a picture that doesn't load stays empty
}

void TRealTimeMarquee::DoDrawItem(TMarqueeItem *item, QImage &bitmap)
{
    if (OnDrawItem)
        OnDrawItem(this, item, bitmap);
}

}  // namespace tarsel
