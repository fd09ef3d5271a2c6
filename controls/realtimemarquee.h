#pragma once
// TRealTimeMarquee: a ticker that scrolls a list of items through its area,
// horizontally from the right edge to the left (left to right when the
// widget lays out right to left) or vertically from the bottom up. An item
// is a line of plain text, a piece of simple HTML (simplehtml.h, with links
// and pictures) or a bitmap the owner draws. The list repeats in loops, with
// one gap between items and another between loops.
//
// Each item is rendered once into its own bitmap and then only copied. A
// precise timer on the widget's thread drives the ticks; each tick moves the
// scroll state (marqueescroll.h), scrolls the existing pixels with
// QWidget::scroll and paints only the strip that came in.
//
// The timer is periodic (Qt::PreciseTimer); a tick that comes late moves up
// to MaxCatchUp() Steps, so that the ticker keeps its Step / Interval rate.
// Everything runs on the widget's thread. Lock()/Unlock() is a re-entrant
// bracket around changes made in several steps (the collection's
// BeginUpdate/EndUpdate hold it too); the list's change is announced at the
// end of the outermost bracket.

#include "controls/marqueescroll.h"
#include "controls/simplehtml.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tarsel {

class TRealTimeMarquee;
class TMarqueeCollection;

enum class TMarqueeStyle { msText, msHTML, msOwnerDraw };
enum class TMarqueeTextStyle { msText, msHTML };

// One item of the ticker. Its bitmap is rendered on first use and kept until
// a change that invalidates it.
class TMarqueeItem {
public:
    // An item bitmap is never wider (or higher) than this; the rest is cut.
    static constexpr int kMaxBitmapExtent = 32767;

    explicit TMarqueeItem(TMarqueeCollection *collection);
    virtual ~TMarqueeItem();
    TMarqueeItem(const TMarqueeItem &) = delete;
    TMarqueeItem &operator=(const TMarqueeItem &) = delete;

    const QString &Text() const { return text_; }
    void SetText(const QString &text);
    TMarqueeStyle Style() const { return style_; }
    void SetStyle(TMarqueeStyle style);
    TMarqueeAlignment Alignment() const { return alignment_; }
    void SetAlignment(TMarqueeAlignment alignment);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    TRealTimeMarquee *Marquee() const;
    TMarqueeCollection *Collection() const { return collection_; }
    int Index() const;
    bool Showing() const;

    // Text and then Style of the other item (not Alignment or Tag).
    void Assign(const TMarqueeItem &source);
    // The text, or the default name when it is empty.
    QString GetDisplayName() const;

    bool Prepared() const { return prepared_; }
    const QImage &Bitmap() const { return bitmap_; }
    QSize Size() const { return size_; }
    const TSimpleLinks *Links() const { return links_.get(); }

    // Copies the bitmap (rendering it first if needed) to (x, y).
    virtual void DrawTo(QPainter &painter, int x, int y);
    // The link at (x, y), relative to the item's top-left corner.
    virtual bool LinkAt(int x, int y, QString &link) const;
    virtual void Unprepare();
    virtual void Prepare();

protected:
    virtual void PrepareText();
    virtual void PrepareHTML();
    virtual void PrepareOwnerDraw();

private:
    void Changed();
    void SetBitmapSize(int width, int height);

    TMarqueeCollection *collection_;
    QString text_;
    TMarqueeStyle style_ = TMarqueeStyle::msText;
    TMarqueeAlignment alignment_ = TMarqueeAlignment::maCenter;
    int tag_ = 0;
    bool prepared_ = false;
    QImage bitmap_;
    QSize size_{0, 0};
    std::unique_ptr<TSimpleLinks> links_;
};

// The items of one ticker, owned by it.
class TMarqueeCollection {
public:
    explicit TMarqueeCollection(TRealTimeMarquee *owner);
    ~TMarqueeCollection();
    TMarqueeCollection(const TMarqueeCollection &) = delete;
    TMarqueeCollection &operator=(const TMarqueeCollection &) = delete;

    TRealTimeMarquee *Owner() const { return owner_; }
    int Count() const { return int(items_.size()); }
    TMarqueeItem *Items(int index) const { return items_.at(index).get(); }
    TMarqueeItem *operator[](int index) const { return Items(index); }
    int IndexOf(const TMarqueeItem *item) const;

    TMarqueeItem *Add();
    TMarqueeItem *Insert(int index);
    void Delete(int index);
    void Clear();
    // Copies the other list's items (Text, Style, Alignment, Tag).
    void Assign(const TMarqueeCollection &source);

    // The bracket holds the control's lock; the list change is announced
    // once, when the outermost bracket ends.
    void BeginUpdate();
    void EndUpdate();

    // All items replaced by one per line, of the given style.
    void LoadFromStrings(const QStringList &lines, TMarqueeTextStyle style);
    // One line per item's text (the style isn't kept).
    void SaveToStrings(QStringList &lines) const;
    void UnprepareAll();

private:
    friend class TMarqueeItem;
    void Changed(TMarqueeItem *item);

    TRealTimeMarquee *owner_;
    std::vector<std::unique_ptr<TMarqueeItem>> items_;
    int updateCount_ = 0;
    bool changedInUpdate_ = false;
};

// What the ticker did since the last reset: for tests and the benchmark.
struct TMarqueeStatistics {
    qint64 ticks = 0;          // timer ticks and Tick() calls that moved the items
    qint64 steps = 0;          // Steps moved (a late timer tick may move more than one)
    qint64 lateTicks = 0;      // timer ticks that caught up with more than one Step
    qint64 prepares = 0;       // item renderings
    qint64 paintEvents = 0;
    qint64 paintedPixels = 0;  // area of the paint events' regions
    qint64 wraps = 0;
};

class TRealTimeMarquee : public QWidget {
    Q_OBJECT
public:
    explicit TRealTimeMarquee(QWidget *parent = nullptr);
    ~TRealTimeMarquee() override;

    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 1000;
    // A timer tick that comes late moves at most this many Steps (1: every
    // tick moves one Step, however late it comes).
    static constexpr int kDefaultMaxCatchUp = 4;
    int MaxCatchUp() const { return maxCatchUp_; }
    void SetMaxCatchUp(int steps) { maxCatchUp_ = std::clamp(steps, 1, 255); }

    bool Active() const { return scroll_.Active; }
    void SetActive(bool active);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    int Step() const { return scroll_.Step; }
    void SetStep(int pixels);
    int Spacing() const { return scroll_.Spacing; }
    void SetSpacing(int percent);
    int LoopSpacing() const { return scroll_.LoopSpacing; }
    void SetLoopSpacing(int percent);
    unsigned NumLoops() const { return scroll_.NumLoops; }
    void SetNumLoops(unsigned loops) { scroll_.NumLoops = loops; }
    TMarqueeOrientation Orientation() const { return scroll_.Orientation; }
    void SetOrientation(TMarqueeOrientation orientation);
    TMarqueeCollection &Items() { return *items_; }
    const TMarqueeCollection &Items() const { return *items_; }
    void SetItems(const TMarqueeCollection &items) { items_->Assign(items); }
    // The background (the palette's window colour).
    QColor Color() const;
    void SetColor(const QColor &color);

    int VisibleCount() const { return scroll_.fVisibleCount; }
    const TMarqueeScroll &ScrollState() const { return scroll_; }

    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    // The next tick starts again with item 0 at the entry edge.
    void Reset();
    // Repaints everything and looks at the cursor again.
    void Invalidate();

    // One tick now, as the timer would run it (one Step).
    void Tick();

    bool LinkAtPoint(const QPoint &p, QString &link) const;
    const QString &ActiveLink() const { return activeLink_; }

    const TMarqueeStatistics &Statistics() const { return stats_; }
    void ResetStatistics() { stats_ = {}; }

    // Raised once per completed loop (the last item has left).
    std::function<void(TRealTimeMarquee *)> OnWrap;
    // A click on a link; without a handler the desktop opens the link.
    std::function<void(TRealTimeMarquee *, const QString &link)> OnLink;
    // Pictures of HTML items. Without a handler a picture is read from the
    // local file of that name: owners showing text from elsewhere set one.
    std::function<void(TRealTimeMarquee *, const QString &uri, QImage &image)> OnImage;
    // Owner-drawn items: the owner fills the bitmap; its size is the item's.
    std::function<void(TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap)> OnDrawItem;
    std::function<void(TRealTimeMarquee *)> OnMouseEnter;
    std::function<void(TRealTimeMarquee *)> OnMouseLeave;

Q_SIGNALS:
    void clicked();

protected:
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual void DoWrap();
    virtual void DoLink(const QString &link);
    virtual void DoImage(const QString &uri, QImage &image);
    virtual void DoDrawItem(TMarqueeItem *item, QImage &bitmap);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TMarqueeItem;
    friend class TMarqueeCollection;

    void ItemChanged(TMarqueeItem *item);
    void SetGapPercent(int &field, int percent);
    void RecalcVisible();
    void UpdateTimer();
    void StartTimer();
    void StopTimer();
    void TimerTick();
    void Advance(int steps);
    void UpdateCursor(const QPoint &pos);
    bool RightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

    mutable QRecursiveMutex lock_;
    std::unique_ptr<TMarqueeCollection> items_;
    TMarqueeScroll scroll_;
    int interval_ = 10;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 stepsDue_ = 0;  // Steps the timer has moved since it started
    int maxCatchUp_ = kDefaultMaxCatchUp;
    bool mouseInside_ = false;
    bool pressed_ = false;
    bool handCursor_ = false;  // the hand is shown over a link
    QString activeLink_;
    TMarqueeStatistics stats_;
};

}  // namespace tarsel
