#pragma once
// A small markup engine for one line of rich text, as the news ticker shows
// it: an HTML-like text is parsed into a tree of elements and text runs, the
// tree is measured and drawn as a single line (left to right or right to
// left), pictures are asked of the owner, and the rectangles of the links are
// reported so that the owner can hit-test them.
//
// Known tags: FONT (FACE, SIZE, COLOR, BGCOLOR), B, STRONG, I, U, S, STRIKE,
// SUP, SUB, SMALL, BIG, A (HREF), IMG (SRC, WIDTH, HEIGHT, HSPACE, VSPACE),
// DUR (no style); the attribute DIR (RTL/LTR) on any element. Any other tag
// is kept in the tree and lays out its content normally. There is no line
// breaking, no blocks and no tables. Comments are "<!-- ... -->" right after
// "<" (not after "</"); entities are the names of SimpleHtmlEntities() and
// decimal references "&#n;" taken in 16 bits (0 is none). DUR never waits.
//
// Parsing never throws: it stops at the first error, IsValid() is false and
// the tree built so far is kept (and is measured and drawn like any other).
// Input from the server is untrusted: nesting deeper than kMaxDepth stops
// parsing with an error, numbers in picture and spacing attributes are
// clamped to 0..kMaxPictureExtent, and every step is linear in the text.
//
// Everything here is plain objects: no widget, no window. Measuring needs
// only a paint device for the font resolution (a QImage will do).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;

namespace tarsel {

class TSimpleHTML;

// The style the layout carries down the tree, and what it draws on. One
// canvas is shared by a whole pass (measure, draw or collect links); each
// node works inside a TCanvasRecall, so that its styles reach its subtree only.
struct TCanvas {
    // Measuring only: no painter. The device gives the resolution that turns
    // points into pixels (and must outlive the canvas).
    explicit TCanvas(QPaintDevice *device, QPainter *painter = nullptr);

    QPaintDevice *device;
    QPainter *painter;  // null while measuring

    QFont font;                         // the starting font is the owner's
    QColor textColor = Qt::black;       // FONT COLOR
    QColor background;                  // FONT BGCOLOR; invalid = nothing behind the text
    bool rightToLeft = false;           // DIR=RTL
    bool raised = false;                // inside SUP (the innermost of SUP and SUB wins)
    bool lowered = false;               // inside SUB
};

// Snapshot of a canvas's style, put back when the snapshot is destroyed.
class TCanvasRecall {
public:
    explicit TCanvasRecall(TCanvas &reference);
    ~TCanvasRecall();
    TCanvasRecall(const TCanvasRecall &) = delete;
    TCanvasRecall &operator=(const TCanvasRecall &) = delete;

    void Store();
    void Retrieve();

private:
    TCanvas &reference_;
    TCanvas saved_;  // the whole canvas: a pass never changes its device or painter
};

// Links of a laid-out document: (link text, region) pairs in document order.
class TSimpleLinks {
public:
    int Count() const { return int(entries_.size()); }
    QString Links(int index) const { return entries_.at(index).first; }
    QRegion Regions(int index) const { return entries_.at(index).second; }
    QRect Bounds(int index) const { return entries_.at(index).second.boundingRect(); }
    void Add(const QString &link, const QRect &rect) { entries_.emplace_back(link, QRegion(rect)); }
    void Add(const QString &link, const QRegion &region) { entries_.emplace_back(link, region); }
    // The first entry whose region holds the point, or -1.
    int IndexOfLinkAt(int x, int y) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<std::pair<QString, QRegion>> entries_;
};

// One node of the tree: an element (upper-case tag name) or a text run
// (empty tag name). A node has either its own text or children, never both.
class TSimpleHTMLNode {
public:
    TSimpleHTMLNode(TSimpleHTMLNode *parent, const QString &tagName);
    virtual ~TSimpleHTMLNode();
    TSimpleHTMLNode(const TSimpleHTMLNode &) = delete;
    TSimpleHTMLNode &operator=(const TSimpleHTMLNode &) = delete;

    // The root, found through the parents.
    virtual TSimpleHTML *Document();
    TSimpleHTMLNode *Parent() const { return parent_; }
    const QString &TagName() const { return tagName_; }
    const QString &Text() const { return text_; }
    void SetText(const QString &text) { text_ = text; }

    // Attributes: names match without regard to case; the value, or empty.
    QString Attributes(const QString &name) const;
    bool HasAttribute(const QString &name) const;
    // Storing an empty value removes the name.
    void SetAttribute(const QString &name, const QString &value);
    // Names in the order they were first stored (as written).
    QStringList AttributeNames() const;

    int ChildCount() const { return int(children_.size()); }
    TSimpleHTMLNode *Children(int index) const { return children_.at(index).get(); }
    bool HasChildren() const { return !children_.empty(); }
    // Position among the parent's children; 0 for the document.
    int Index() const;
    TSimpleHTMLNode *AddChild(const QString &tagName);
    void RemoveChild(int index);
    void RemoveAllChildren();

    QString InnerText() const;
    QString InnerHTML() const;
    QString OuterHTML() const;

    // The size the node needs, starting from the canvas's style.
    QSize Extend(TCanvas &canvas);
    // Draws the node into the rectangle; text is vertically centred in it.
    void Draw(TCanvas &canvas, const QRect &rect);

protected:
    friend class TSimpleHTML;
    // Applies this node's own style (tag and DIR) to the canvas.
    void ApplyStyle(TCanvas &canvas) const;
    int CollectLinks(TCanvas &canvas, QRect &rect, TSimpleLinks &links);

private:
    // The size with this node's own style already on the canvas.
    QSize MeasureStyled(TCanvas &canvas);
    // Draws with this node's style already on the canvas; returns the width
    // (what Extend gives), so that drawing a tree measures each node once.
    int PaintStyled(TCanvas &canvas, const QRect &rect);
    int Paint(TCanvas &canvas, const QRect &rect);
    void AppendInnerText(QString &out) const;
    void AppendInnerHTML(QString &out) const;
    void AppendOuterHTML(QString &out) const;

    TSimpleHTMLNode *parent_;
    QString tagName_;
    QString text_;
    std::vector<std::unique_ptr<TSimpleHTMLNode>> children_;
    std::vector<std::pair<QString, QString>> attributes_;
};

// The document: the root node, tag name "HTML".
class TSimpleHTML : public TSimpleHTMLNode {
public:
    // Deeper nesting stops parsing with an error.
    static constexpr int kMaxDepth = 256;
    // WIDTH, HEIGHT, HSPACE and VSPACE of IMG are clamped to 0..this.
    static constexpr int kMaxPictureExtent = 4096;

    explicit TSimpleHTML(const QString &text);
    ~TSimpleHTML() override;

    TSimpleHTML *Document() override { return this; }
    // The whole text was parsed without error.
    bool IsValid() const { return parsed_; }
    // Where parsing stopped (the index of the character at which the fault
    // was found; the text's length when it ended too early), -1 when valid.
    int ErrorPosition() const { return errorPosition_; }

    // Appends one (HREF, rectangle) pair per link element, placed as Draw
    // would place it in `rect`; returns how many were added.
    int CollectLinks(TCanvas &canvas, const QRect &rect, TSimpleLinks &links);

    // Asked once per distinct picture address (the cache remembers empty
    // answers too). Without a handler a picture is loaded from the file of
    // that name when one exists.
    using TGetImageEvent = std::function<void(TSimpleHTML &sender, const QString &uri, QImage &image)>;
    TGetImageEvent OnGetImage;
    // The picture for an address, through the cache.
    const QImage &Image(const QString &uri);

private:
    void Parse(const QString &text);

    bool parsed_ = false;
    int errorPosition_ = -1;
    // Sorted by address (case-sensitive); a map, so that the reference
    // Image() returns stays valid while more pictures are added.
    std::map<QString, QImage> images_;
};

// ---- helpers of the engine, public for their tests ----

// The named entities, in table order, with their characters.
const std::vector<std::pair<QString, char16_t>> &SimpleHtmlEntities();
// Every character found in the entity table written as "&name;".
QString EncodeSimpleHtmlEntities(const QString &text);
// A colour value: "#rrggbb", "#rgb" or a colour name (without regard to
// case, ASCII letters only): the sixteen basic colours, MoneyGreen, SkyBlue,
// Cream, MedGray and the system colour names (BtnFace, WindowText, Window,
// Highlight, ...) with fixed classic values, so that a text looks the same on
// every desktop. Default and None give true and an invalid colour: as COLOR
// the text keeps the colour around it, as BGCOLOR nothing is drawn behind the
// text. Anything else, a sign or a blank among the digits included, gives
// false and leaves `color` alone.
bool ParseSimpleHtmlColor(const QString &value, QColor &color);
// FONT SIZE applied to a font: "+n"/"-n" add points, "n" sets them; a value
// that isn't a number changes nothing. A font sized in pixels is first
// converted to points at the device's resolution.
void ApplySimpleHtmlFontSize(QFont &font, const QString &value, const QPaintDevice *device);
// Scales a font's size by percent/100, halves rounded up (SUP, SUB, SMALL, BIG).
void ScaleSimpleHtmlFont(QFont &font, int percent, const QPaintDevice *device);

// Font sizes that SIZE, SUP, SUB, SMALL and BIG produce are kept within
// 1..this many points (untrusted text must not ask for giant glyphs).
constexpr int kSimpleHtmlMaxFontPoints = 300;
// A font's size in whole points; a font sized in pixels is converted at the
// device's vertical resolution (96 dpi without a device), halves rounded up.
int SimpleHtmlFontPoints(const QFont &font, const QPaintDevice *device);
// A compact, one-line picture of a tree, for tests and the fuzz target:
//   element:  TAG(NAME="value" ...)"own text"[child child ...]
//   text run: "text"
// Quotes and backslashes in texts are escaped with a backslash, control
// characters as \n, \r, \t or \uXXXX.
QString DumpSimpleHtml(const TSimpleHTMLNode &node);

}  // namespace tarsel
