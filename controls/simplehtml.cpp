/*
 * Parses a small subset of HTML into a tree whose root is a TSimpleHTML element named HTML, with
 * text leaves as nodes with an empty tag name. The tree then lays itself out on one line: each
 * element applies its style (font, colours, raised or lowered, direction) to a shared TCanvas,
 * which a TCanvasRecall restores when that element's call returns, so a style only reaches its own
 * subtree. Measuring (Extend), painting (Paint/Draw) and link collection (CollectLinks) all walk
 * the children in order and move the leading edge by each child's width. Pictures are fetched
 * lazily through the document's Image cache. InnerHTML/OuterHTML turn the tree back into markup
 * with entities encoded, and DumpSimpleHtml gives a compact one-line form of a tree.
 */
#include "controls/simplehtml.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <climits>

namespace tarsel {

namespace {

// Letters and digits of any script; any other character, such as "-" or "_", ends a tag or
// attribute name.
bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber();
}

// The blanks skipped between a tag name, its attributes and the closing ">".
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Upper case for ASCII letters only: other scripts stay as written.
QString UpperAscii(QStringView name)
{
    QString out = name.toString();
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - u'a' + u'A'));
    return out;
}

// Only ASCII letters are folded, so "rtl" equals "RTL" but other scripts must match exactly;
// different lengths never match.
bool EqualsAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z') x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z') y = char16_t(y - u'a' + u'A');
        if (x != y) return false;
    }
    return true;
}

// Names longer than this are rejected before the entity table is searched.
constexpr std::size_t kLongestEntityName = 6;

// "#digits" (16-bit, wrapping; 0 is no entity) or a name of the table.
bool LookupEntity(QStringView name, char16_t &out)
{
    if (name.isEmpty()) return false;
    if (name[0] == u'#') {
        if (name.size() < 2) return false;
        // The value is kept in 16 bits and wraps: "#65601" gives 65601 - 65536 = 65, and "#65536"
        // wraps to 0, which is treated as no entity.
        std::uint16_t value = 0;
        for (qsizetype i = 1; i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (c < u'0' || c > u'9') return false;
            value = std::uint16_t(value * 10u + unsigned(c - u'0'));
        }
        if (value == 0) return false;
        out = char16_t(value);
        return true;
    }
    if (std::size_t(name.size()) > kLongestEntityName) return false;
    // Named entities match the table case-sensitively, by a linear scan.
    for (const auto &[entity, ch] : SimpleHtmlEntities()) {
        if (entity == name) {
            out = ch;
            return true;
        }
    }
    return false;
}

// Entities in an attribute value: known ones become their character, unknown
// "&...;" sequences are dropped, an "&" without a later ";" stays. Linear: the
// position of the next ";" is searched for once.
QString DecodeAttributeEntities(const QString &value)
{
    // Without any "&" the value is returned unchanged, with no copy built.
    const qsizetype amp = value.indexOf(u'&');
    if (amp < 0) return value;
    QString out;
    out.reserve(value.size());
    out.append(QStringView(value).left(amp));
    qsizetype p = amp, mark = amp;
    qsizetype semi = -1;
    const qsizetype n = value.size();
    while (p < n) {
        if (value[p] != u'&') {
            ++p;
            continue;
        }
        // The next ";" is searched for only when the last one found lies before this "&"; several
        // "&" before one ";" share that search, so the whole pass stays linear.
        if (semi < p) {
            semi = value.indexOf(u';', p + 1);
            if (semi < 0) semi = n;
        }
        // From here no ";" follows, so this "&" and everything after it are copied as they stand
        // by the final append.
        if (semi >= n) break;  // no ";" left: the rest stays as it is
        out.append(QStringView(value).mid(mark, p - mark));
        char16_t ch;
        // The whole span from "&" to ";" is consumed even when the name is unknown, so "x&foo;y"
        // becomes "xy"; any "&" inside that span counts as part of the name.
        if (LookupEntity(QStringView(value).mid(p + 1, semi - p - 1), ch)) out.append(QChar(ch));
        p = semi + 1;
        mark = p;
    }
    out.append(QStringView(value).mid(mark));
    return out;
}

// A whole number of an attribute (optional sign, decimal digits), clamped to
// lo..hi; anything else is 0 (then clamped).
int AttributeNumber(const QString &value, int lo, int hi)
{
    qsizetype i = 0;
    bool negative = false;
    // Only one leading sign is accepted; "-" makes the result negative, "+" is ignored.
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
    // A sign with nothing after it, or an empty value, counts as 0 and is then clamped.
    if (i >= value.size()) return std::clamp(0, lo, hi);
    long long v = 0;
    for (; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c < u'0' || c > u'9') return std::clamp(0, lo, hi);
        // Growth stops once v reaches INT_MAX, so long digit strings cannot overflow long long;
        // the clamp below decides the result.
        if (v < INT_MAX) v = v * 10 + (c - u'0');
    }
    if (negative) v = -v;
    // With lo 0 and a high limit, "-12" gives -12, clamped to 0, and "99999999999" saturates and
    // is clamped to hi.
    return int(std::clamp<long long>(v, lo, hi));
}

// A decimal number without sign; false when it isn't one.
bool PlainNumber(QStringView text, int &out)
{
    // No sign is allowed here; the caller strips "+" or "-" itself.
    if (text.isEmpty()) return false;
    long long v = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9') return false;
        if (v < INT_MAX) v = v * 10 + (c - u'0');
    }
    // Saturated values end up as INT_MAX.
    out = int(std::min<long long>(v, INT_MAX));
    return true;
}

int DpiY(const QPaintDevice *device)
{
    // Falls back to 96 when there is no device or it reports no usable DPI.
    const int dpi = device ? device->logicalDpiY() : 96;
    return dpi > 0 ? dpi : 96;
}

QFontMetrics MetricsFor(const TCanvas &canvas)
{
    // Metrics for the device's resolution when there is one, otherwise the default screen metrics.
    return canvas.device ? QFontMetrics(canvas.font, canvas.device) : QFontMetrics(canvas.font);
}

// Tag and attribute names are compared in upper case, because Parse stores tag names upper-cased.
const QString kTagHtml = QStringLiteral("HTML");
const QString kAttrSrc = QStringLiteral("SRC");
const QString kAttrHref = QStringLiteral("HREF");

}  // namespace

// ---- entities ----

const std::vector<std::pair<QString, char16_t>> &SimpleHtmlEntities()
{
    // Built once on first use. Lookup is case-sensitive, and the order matters to the encoder,
    // which uses the first name listed for a character.
    static const std::vector<std::pair<QString, char16_t>> table = {
        {QStringLiteral("nbsp"), 160},    {QStringLiteral("copy"), 169},    {QStringLiteral("reg"), 174},
        {QStringLiteral("trade"), 8482},  {QStringLiteral("sup1"), 185},    {QStringLiteral("sup2"), 178},
        {QStringLiteral("sup3"), 179},    {QStringLiteral("quot"), 34},     {QStringLiteral("amp"), 38},
        {QStringLiteral("lt"), 60},       {QStringLiteral("gt"), 62},       {QStringLiteral("ndash"), 8211},
        {QStringLiteral("mdash"), 8212},  {QStringLiteral("lsquo"), 8216},  {QStringLiteral("rsquo"), 8217},
        {QStringLiteral("ldquo"), 8220},  {QStringLiteral("rdquo"), 8221},  {QStringLiteral("bull"), 8226},
        {QStringLiteral("dagger"), 8224}, {QStringLiteral("Dagger"), 8225}, {QStringLiteral("prime"), 8242},
        {QStringLiteral("Prime"), 8243},  {QStringLiteral("lsaquo"), 8249}, {QStringLiteral("rsaquo"), 8250},
        {QStringLiteral("tilde"), 732},   {QStringLiteral("circ"), 710},    {QStringLiteral("spades"), 9824},
        {QStringLiteral("clubs"), 9827},  {QStringLiteral("hearts"), 9829}, {QStringLiteral("diams"), 9830},
        {QStringLiteral("loz"), 9674},    {QStringLiteral("larr"), 8592},   {QStringLiteral("rarr"), 8594},
        {QStringLiteral("uarr"), 8593},   {QStringLiteral("darr"), 8595},   {QStringLiteral("harr"), 8596},
        {QStringLiteral("not"), 172},     {QStringLiteral("frac14"), 188},  {QStringLiteral("frac12"), 189},
        {QStringLiteral("frac34"), 190},  {QStringLiteral("plusmn"), 177},  {QStringLiteral("laquo"), 171},
        {QStringLiteral("raquo"), 187},   {QStringLiteral("deg"), 176},     {QStringLiteral("ordf"), 170},
        {QStringLiteral("ordm"), 186},    {QStringLiteral("iexcl"), 161},   {QStringLiteral("iquest"), 191},
        {QStringLiteral("euro"), 8364},   {QStringLiteral("cent"), 162},    {QStringLiteral("pound"), 163},
        {QStringLiteral("yen"), 165},     {QStringLiteral("curren"), 164},  {QStringLiteral("sect"), 167},
        {QStringLiteral("para"), 182},    {QStringLiteral("macr"), 175},    {QStringLiteral("middot"), 183},
        {QStringLiteral("micro"), 181},   {QStringLiteral("times"), 215},   {QStringLiteral("divide"), 247},
    };
    return table;
}

QString EncodeSimpleHtmlEntities(const QString &text)
{
    // A map from character back to entity name, built once; when a character had two names, the
    // first one in the table wins.
    static const QHash<char16_t, QString> names = [] {
        QHash<char16_t, QString> h;
        for (const auto &[name, ch] : SimpleHtmlEntities())
            if (!h.contains(ch)) h.insert(ch, name);
        return h;
    }();
    QString out;
    out.reserve(text.size());
    // Works per UTF-16 unit: each unit that has a name becomes "&name;" and every other unit is
    // copied as is.
    for (QChar c : text) {
        const auto it = names.constFind(c.unicode());
        if (it == names.constEnd()) {
            out.append(c);
        } else {
            out.append(u'&');
            out.append(*it);
            out.append(u';');
        }
    }
    return out;
}

// ---- colours and fonts ----

namespace {

// One entry of the named-colour table used by ParseSimpleHtmlColor.
struct NamedColor {
    const char16_t *name;  // without the "cl" in front
    QRgb rgb;
    bool none;  // Default and None: no colour of its own
};

// The basic colours, four extra ones, and the classic values of the system
// colour names (fixed, so that server text looks the same on every desktop).
constexpr NamedColor kNamedColors[] = {
    {u"Black", 0x000000, false},   {u"Maroon", 0x800000, false},   {u"Green", 0x008000, false},
    {u"Olive", 0x808000, false},   {u"Navy", 0x000080, false},     {u"Purple", 0x800080, false},
    {u"Teal", 0x008080, false},    {u"Gray", 0x808080, false},     {u"Silver", 0xC0C0C0, false},
    {u"Red", 0xFF0000, false},     {u"Lime", 0x00FF00, false},     {u"Yellow", 0xFFFF00, false},
    {u"Blue", 0x0000FF, false},    {u"Fuchsia", 0xFF00FF, false},  {u"Aqua", 0x00FFFF, false},
    {u"White", 0xFFFFFF, false},   {u"MoneyGreen", 0xC0DCC0, false}, {u"SkyBlue", 0xA6CAF0, false},
    {u"Cream", 0xFFFBF0, false},   {u"MedGray", 0xA0A0A4, false},
    {u"ScrollBar", 0xC8C8C8, false},      {u"Background", 0x000000, false},
    {u"ActiveCaption", 0x99B4D1, false},  {u"InactiveCaption", 0xBFCDDB, false},
    {u"Menu", 0xF0F0F0, false},           {u"Window", 0xFFFFFF, false},
    {u"WindowFrame", 0x646464, false},    {u"MenuText", 0x000000, false},
    {u"WindowText", 0x000000, false},     {u"CaptionText", 0x000000, false},
    {u"ActiveBorder", 0xB4B4B4, false},   {u"InactiveBorder", 0xF4F7FC, false},
    {u"AppWorkSpace", 0xABABAB, false},   {u"Highlight", 0x3399FF, false},
    {u"HighlightText", 0xFFFFFF, false},  {u"BtnFace", 0xF0F0F0, false},
    {u"BtnShadow", 0xA0A0A0, false},      {u"GrayText", 0x6D6D6D, false},
    {u"BtnText", 0x000000, false},        {u"InactiveCaptionText", 0x434E54, false},
    {u"BtnHighlight", 0xFFFFFF, false},   {u"3DDkShadow", 0x696969, false},
    {u"3DLight", 0xE3E3E3, false},        {u"InfoText", 0x000000, false},
    {u"InfoBk", 0xFFFFE1, false},         {u"HotLight", 0x0066CC, false},
    {u"GradientActiveCaption", 0xB9D1EA, false}, {u"GradientInactiveCaption", 0xD7E4F2, false},
    {u"MenuHighlight", 0x3399FF, false},  {u"MenuBar", 0xF0F0F0, false},
    {u"Default", 0, true},                {u"None", 0, true},
};

// Returns the value 0..15 of a hex digit of either case, or -1 for any other character.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Keeps a font size between 1 point and kSimpleHtmlMaxFontPoints, whatever the arithmetic before
// it produced.
int ClampPoints(long long points)
{
    return int(std::clamp<long long>(points, 1, kSimpleHtmlMaxFontPoints));
}

}  // namespace

bool ParseSimpleHtmlColor(const QString &value, QColor &color)
{
    // Only "#RRGGBB" and the short "#RGB" are accepted; any other length, or a non-hex digit,
    // gives false and leaves color untouched.
    if (value.startsWith(u'#')) {
        int d[6];
        if (value.size() == 7) {
            for (int i = 0; i < 6; ++i)
                if ((d[i] = HexDigit(value[i + 1])) < 0) return false;
            color = QColor(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
            return true;
        }
        if (value.size() == 4) {
            for (int i = 0; i < 3; ++i)
                if ((d[i] = HexDigit(value[i + 1])) < 0) return false;
            // Each short digit is repeated, so "#F80" gives 15*17 = 255, 8*17 = 136 and 0.
            color = QColor(d[0] * 17, d[1] * 17, d[2] * 17);
            return true;
        }
        return false;
    }
    // A name is looked up without any "cl" prefix and case-insensitive for ASCII, so "navy" and
    // "NAVY" both match.
    for (const NamedColor &nc : kNamedColors) {
        if (EqualsAsciiNoCase(value, QStringView(nc.name))) {
            // Default and None are accepted (true) but yield an invalid QColor, which callers read
            // as "no colour of its own".
            color = nc.none ? QColor() : QColor(nc.rgb);
            return true;
        }
    }
    return false;
}

int SimpleHtmlFontPoints(const QFont &font, const QPaintDevice *device)
{
    // A point size is rounded to the nearest whole point, e.g. 10.5 becomes 11.
    if (font.pointSizeF() > 0) return ClampPoints((long long)(font.pointSizeF() + 0.5));
    const int px = font.pixelSize() > 0 ? font.pixelSize() : 12;
    const int dpi = DpiY(device);
    // px * 72 / dpi, halves up
    return ClampPoints((2LL * px * 72 + dpi) / (2LL * dpi));
}

void ApplySimpleHtmlFontSize(QFont &font, const QString &value, const QPaintDevice *device)
{
    // An empty value leaves the font as it is, as does any value that is not a plain number after
    // its optional sign.
    if (value.isEmpty()) return;
    int n = 0;
    // "+n" and "-n" are relative to the current size in points: 10 points with "+2" gives 12 and
    // with "-20" gives 1 after clamping; a bare "n" sets n points.
    if (value[0] == u'+' || value[0] == u'-') {
        if (!PlainNumber(QStringView(value).mid(1), n)) return;
        const long long base = SimpleHtmlFontPoints(font, device);
        font.setPointSize(ClampPoints(value[0] == u'+' ? base + n : base - n));
    } else {
        if (!PlainNumber(value, n)) return;
        font.setPointSize(ClampPoints(n));
    }
}

void ScaleSimpleHtmlFont(QFont &font, int percent, const QPaintDevice *device)
{
    const long long base = SimpleHtmlFontPoints(font, device);
    // Rounds half up: 10 points at 125 percent gives (1250 + 50) / 100 = 13, and at 70 percent
    // gives 7.
    font.setPointSize(ClampPoints((base * percent + 50) / 100));
}

// ---- canvas ----

TCanvas::TCanvas(QPaintDevice *device_, QPainter *painter_)
    : device(device_), painter(painter_), font(painter_ ? painter_->font() : QFont())
{
}

// Takes a snapshot of the canvas at construction; the destructor writes it back, so whatever style
// a node applies is undone when its call returns.
TCanvasRecall::TCanvasRecall(TCanvas &reference) : reference_(reference), saved_(reference) {}

TCanvasRecall::~TCanvasRecall()
{
    Retrieve();
}

// Replaces the snapshot with the canvas as it is now, so later restores return to this state.
void TCanvasRecall::Store() { saved_ = reference_; }

void TCanvasRecall::Retrieve() { reference_ = saved_; }

// ---- links ----

int TSimpleLinks::IndexOfLinkAt(int x, int y) const
{
    // The first entry whose rectangle contains the point wins; -1 when none does.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].second.contains(QPoint(x, y))) return int(i);
    return -1;
}

// ---- nodes ----

TSimpleHTMLNode::TSimpleHTMLNode(TSimpleHTMLNode *parent, const QString &tagName)
    : parent_(parent), tagName_(tagName)
{
}

TSimpleHTMLNode::~TSimpleHTMLNode() = default;

// Walks up to the root; a node without a parent gets nullptr here, while any other node gets
// whatever the root's Document() gives.
TSimpleHTML *TSimpleHTMLNode::Document()
{
    TSimpleHTMLNode *root = this;
    while (root->parent_) root = root->parent_;
    return root == this ? nullptr : root->Document();
}

QString TSimpleHTMLNode::Attributes(const QString &name) const
{
    // The first attribute whose name matches case-insensitively; an absent name gives an empty
    // string, which stored attributes never have.
    for (const auto &[n, v] : attributes_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

bool TSimpleHTMLNode::HasAttribute(const QString &name) const
{
    for (const auto &a : attributes_)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An empty value removes an existing attribute and is never stored, so a present attribute always
// has a non-empty value.
void TSimpleHTMLNode::SetAttribute(const QString &name, const QString &value)
{
    for (auto it = attributes_.begin(); it != attributes_.end(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                attributes_.erase(it);
            else
                it->second = value;
            return;
        }
    }
    if (!value.isEmpty()) attributes_.emplace_back(name, value);
}

QStringList TSimpleHTMLNode::AttributeNames() const
{
    QStringList names;
    for (const auto &a : attributes_) names.append(a.first);
    return names;
}

// The position among the parent's children by a linear search; the root (and a node not found)
// gives 0.
int TSimpleHTMLNode::Index() const
{
    if (!parent_) return 0;
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return int(i);
    return 0;
}

TSimpleHTMLNode *TSimpleHTMLNode::AddChild(const QString &tagName)
{
    // The parent owns its children; the returned pointer stays valid until that child is removed
    // or the parent is destroyed.
    children_.push_back(std::make_unique<TSimpleHTMLNode>(this, tagName));
    return children_.back().get();
}

void TSimpleHTMLNode::RemoveChild(int index)
{
    // An index out of range is ignored.
    if (index < 0 || index >= ChildCount()) return;
    children_.erase(children_.begin() + index);
}

void TSimpleHTMLNode::RemoveAllChildren()
{
    children_.clear();
}

// ---- texts of a subtree ----

void TSimpleHTMLNode::AppendInnerText(QString &out) const
{
    // A node with children ignores its own text_; only leaves contribute text.
    if (children_.empty()) {
        out.append(text_);
        return;
    }
    const qsizetype start = out.size();
    for (const auto &child : children_) {
        // A space goes before every later child once some text has been written, so children "a"
        // and "b" give "a b".
        if (out.size() > start) out.append(u' ');
        child->AppendInnerText(out);
    }
}

void TSimpleHTMLNode::AppendInnerHTML(QString &out) const
{
    if (children_.empty()) {
        // A leaf's text is written with entities encoded, so it reads back as the same text when
        // parsed.
        out.append(EncodeSimpleHtmlEntities(text_));
        return;
    }
    for (const auto &child : children_) child->AppendOuterHTML(out);
}

void TSimpleHTMLNode::AppendOuterHTML(QString &out) const
{
    // A node without a tag name is a text node and writes only its encoded text.
    if (tagName_.isEmpty()) {
        AppendInnerHTML(out);
        return;
    }
    out.append(u'<');
    out.append(tagName_);
    for (const auto &[name, value] : attributes_) {
        out.append(u' ');
        out.append(name);
        out.append(u"=\"");
        out.append(EncodeSimpleHtmlEntities(value));
        out.append(u'"');
    }
    const qsizetype before = out.size();
    out.append(u'>');
    AppendInnerHTML(out);
    // When nothing followed the ">", the element is written self-closed: B with no content becomes
    // "<B/>".
    if (out.size() == before + 1) {
        out.truncate(before);
        out.append(u"/>");
    } else {
        out.append(u"</");
        out.append(tagName_);
        out.append(u'>');
    }
}

QString TSimpleHTMLNode::InnerText() const
{
    QString out;
    AppendInnerText(out);
    return out;
}

QString TSimpleHTMLNode::InnerHTML() const
{
    QString out;
    AppendInnerHTML(out);
    return out;
}

QString TSimpleHTMLNode::OuterHTML() const
{
    QString out;
    AppendOuterHTML(out);
    return out;
}

// ---- styles, measuring, drawing, links ----

void TSimpleHTMLNode::ApplyStyle(TCanvas &canvas) const
{
    // DIR (any ASCII case) switches direction for this subtree; other values leave it as
    // inherited.
    if (!attributes_.empty()) {
        const QString dir = Attributes(QStringLiteral("DIR"));
        if (EqualsAsciiNoCase(dir, u"RTL"))
            canvas.rightToLeft = true;
        else if (EqualsAsciiNoCase(dir, u"LTR"))
            canvas.rightToLeft = false;
    }
    const QString &t = tagName_;
    if (t.isEmpty()) return;
    // Tag names are compared exactly in upper case, which Parse guarantees; unknown tags apply
    // nothing.
    if (t == u"FONT") {
        const QString face = Attributes(QStringLiteral("FACE"));
        if (!face.isEmpty()) canvas.font.setFamilies({face});
        const QString size = Attributes(QStringLiteral("SIZE"));
        if (!size.isEmpty()) ApplySimpleHtmlFontSize(canvas.font, size, canvas.device);
        QColor c;
        // Default and None: the text keeps the colour around it; behind the
        // text nothing is drawn.
        if (ParseSimpleHtmlColor(Attributes(QStringLiteral("COLOR")), c) && c.isValid()) canvas.textColor = c;
        c = QColor();
        if (ParseSimpleHtmlColor(Attributes(QStringLiteral("BGCOLOR")), c)) canvas.background = c;
    } else if (t == u"B" || t == u"STRONG") {
        canvas.font.setBold(true);
    } else if (t == u"I") {
        canvas.font.setItalic(true);
    } else if (t == u"U") {
        canvas.font.setUnderline(true);
    } else if (t == u"S" || t == u"STRIKE") {
        canvas.font.setStrikeOut(true);
    } else if (t == u"SUP") {
        // SUP and SUB scale the font to 70 percent and are exclusive: the nearer tag decides
        // between raised and lowered.
        ScaleSimpleHtmlFont(canvas.font, 70, canvas.device);
        canvas.raised = true;
        canvas.lowered = false;
    } else if (t == u"SUB") {
        ScaleSimpleHtmlFont(canvas.font, 70, canvas.device);
        canvas.lowered = true;
        canvas.raised = false;
    } else if (t == u"SMALL") {
        ScaleSimpleHtmlFont(canvas.font, 75, canvas.device);
    } else if (t == u"BIG") {
        ScaleSimpleHtmlFont(canvas.font, 125, canvas.device);
    }
    // DUR, A, IMG and any other tag: no style of their own.
}

namespace {

struct PictureBox {
    int width = 0, height = 0, hspace = 0, vspace = 0;
};

PictureBox PictureOf(TSimpleHTMLNode &node)
{
    // Width and height come from the WIDTH/HEIGHT attributes when present, otherwise from the
    // picture's own size; all four values are clamped to 0..kMaxPictureExtent, and a non-numeric
    // attribute counts as 0.
    constexpr int M = TSimpleHTML::kMaxPictureExtent;
    PictureBox box;
    QSize own;
    const bool hasWidth = node.HasAttribute(QStringLiteral("WIDTH"));
    const bool hasHeight = node.HasAttribute(QStringLiteral("HEIGHT"));
    // The picture is fetched only when a dimension is missing, which may load and cache it.
    if (!hasWidth || !hasHeight) {
        if (TSimpleHTML *doc = node.Document()) own = doc->Image(node.Attributes(kAttrSrc)).size();
    }
    box.width = hasWidth ? AttributeNumber(node.Attributes(QStringLiteral("WIDTH")), 0, M) : std::clamp(own.width(), 0, M);
    box.height =
        hasHeight ? AttributeNumber(node.Attributes(QStringLiteral("HEIGHT")), 0, M) : std::clamp(own.height(), 0, M);
    box.hspace = AttributeNumber(node.Attributes(QStringLiteral("HSPACE")), 0, M);
    box.vspace = AttributeNumber(node.Attributes(QStringLiteral("VSPACE")), 0, M);
    return box;
}

}  // namespace

QSize TSimpleHTMLNode::MeasureStyled(TCanvas &canvas)
{
    // Children sit side by side: widths add up and the height is the tallest child's, each
    // measured with its own style.
    if (!children_.empty()) {
        long long w = 0;
        int h = 0;
        for (const auto &child : children_) {
            const QSize s = child->Extend(canvas);
            w += s.width();
            h = std::max(h, s.height());
        }
        // The width is capped at INT_MAX / 2, so a caller adding spacing to it cannot overflow
        // int.
        return QSize(int(std::min<long long>(w, INT_MAX / 2)), h);
    }
    if (tagName_ == u"IMG") {
        const PictureBox b = PictureOf(*this);
        // The horizontal and vertical spaces apply on both sides of the picture.
        return QSize(b.width + 2 * b.hspace, b.height + 2 * b.vspace);
    }
    // An empty leaf, such as a childless "<B/>", takes no space.
    if (text_.isEmpty()) return QSize(0, 0);
    const QFontMetrics fm = MetricsFor(canvas);
    return QSize(fm.horizontalAdvance(text_), fm.height());
}

QSize TSimpleHTMLNode::Extend(TCanvas &canvas)
{
    // Measures with this node's style applied; the recall restores the caller's canvas afterwards.
    TCanvasRecall recall(canvas);
    ApplyStyle(canvas);
    return MeasureStyled(canvas);
}

int TSimpleHTMLNode::PaintStyled(TCanvas &canvas, const QRect &rect)
{
    const int top = rect.y(), bottom = rect.y() + rect.height();
    const int left = rect.x(), right = rect.x() + rect.width();
    // Each child paints into what is left of the rectangle, which then shrinks from the leading
    // edge (left, or right when right to left) by the width the child reports.
    if (!children_.empty()) {
        QRect r = rect;
        long long total = 0;
        for (const auto &child : children_) {
            const int w = child->Paint(canvas, r);
            total += w;
            if (canvas.rightToLeft)
                r.setRight(r.right() - w);
            else
                r.setLeft(r.left() + w);
        }
        return int(std::min<long long>(total, INT_MAX / 2));
    }
    if (tagName_ == u"IMG") {
        const PictureBox b = PictureOf(*this);
        if (canvas.painter && b.width > 0 && b.height > 0) {
            TSimpleHTML *doc = Document();
            const QImage *image = doc ? &doc->Image(Attributes(kAttrSrc)) : nullptr;
            if (image && !image->isNull()) {
                // The picture sits hspace in from the leading edge; vertically it goes to the top
                // when raised, the bottom when lowered, otherwise it is centred.
                const int x = canvas.rightToLeft ? right - b.width - b.hspace : left + b.hspace;
                const int y = canvas.raised    ? top + b.vspace
                              : canvas.lowered ? bottom - b.height - b.vspace
                                               : (top + bottom - b.height) / 2;
                canvas.painter->drawImage(QRect(x, y, b.width, b.height), *image);
            }
        }
        // The width is returned even when nothing was drawn (no painter, no picture), so painting
        // advances exactly as measuring does.
        return b.width + 2 * b.hspace;
    }
    if (text_.isEmpty()) return 0;
    const QFontMetrics fm = MetricsFor(canvas);
    const int w = fm.horizontalAdvance(text_);
    if (QPainter *p = canvas.painter) {
        const int h = fm.height();
        const int x = canvas.rightToLeft ? right - w : left;
        // Text follows the same vertical rule as pictures: top, bottom or centred within the
        // rectangle.
        const int y = canvas.raised ? top : canvas.lowered ? bottom - h : top + (bottom - top - h) / 2;
        // An invalid background (none set, or Default/None) means nothing is drawn behind the
        // text.
        if (canvas.background.isValid()) p->fillRect(QRect(x, y, w, h), canvas.background);
        p->setFont(canvas.font);
        p->setPen(canvas.textColor);
        p->setLayoutDirection(canvas.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // drawText takes a baseline, so the box's top plus the ascent places the text inside the
        // box.
        p->drawText(QPointF(x, y + fm.ascent()), text_);
    }
    return w;
}

int TSimpleHTMLNode::Paint(TCanvas &canvas, const QRect &rect)
{
    TCanvasRecall recall(canvas);
    ApplyStyle(canvas);
    return PaintStyled(canvas, rect);
}

void TSimpleHTMLNode::Draw(TCanvas &canvas, const QRect &rect)
{
    // The painter's state is saved around painting because leaves change its font, pen and layout
    // direction.
    if (canvas.painter) canvas.painter->save();
    Paint(canvas, rect);
    if (canvas.painter) canvas.painter->restore();
}

int TSimpleHTMLNode::CollectLinks(TCanvas &canvas, QRect &rect, TSimpleLinks &links)
{
    // Follows the same layout as painting, but records rectangles instead of drawing and moves
    // rect's leading edge as it goes.
    TCanvasRecall recall(canvas);
    ApplyStyle(canvas);
    const auto advance = [&](int w) {
        if (canvas.rightToLeft)
            rect.setRight(rect.right() - w);
        else
            rect.setLeft(rect.left() + w);
    };
    // An A with HREF becomes one link rectangle of its whole measured size; its content is not
    // searched for further links, and it counts as 1.
    if (tagName_ == u"A" && HasAttribute(kAttrHref)) {
        const QSize s = MeasureStyled(canvas);
        const int w = s.width(), h = s.height();
        const int top = rect.y(), bottom = rect.y() + rect.height();
        const int x = canvas.rightToLeft ? rect.x() + rect.width() - w : rect.x();
        const int y = canvas.raised ? top : canvas.lowered ? bottom - h : top + (bottom - top - h) / 2;
        links.Add(Attributes(kAttrHref), QRect(x, y, w, h));
        advance(w);
        return 1;
    }
    if (!children_.empty()) {
        int count = 0;
        for (const auto &child : children_) count += child->CollectLinks(canvas, rect, links);
        return count;
    }
    // Other leaves only advance the edge by their width, keeping the following links in step with
    // where painting puts them.
    advance(MeasureStyled(canvas).width());
    return 0;
}

// ---- document ----

TSimpleHTML::TSimpleHTML(const QString &text) : TSimpleHTMLNode(nullptr, kTagHtml)
{
    // Parses at once; the result shows in parsed_ and errorPosition_.
    Parse(text);
}

TSimpleHTML::~TSimpleHTML() = default;

int TSimpleHTML::CollectLinks(TCanvas &canvas, const QRect &rect, TSimpleLinks &links)
{
    // A copy, because the node version moves the rectangle's edge while it walks.
    QRect r = rect;
    return TSimpleHTMLNode::CollectLinks(canvas, r, links);
}

const QImage &TSimpleHTML::Image(const QString &uri)
{
    // Each URI is resolved once per document; later calls return the cached image.
    auto it = images_.find(uri);
    if (it != images_.end()) return it->second;
    // The entry is created before loading, so a picture that fails stays cached as an empty image
    // and is not tried again.
    it = images_.emplace(uri, QImage()).first;
    if (OnGetImage) {
        OnGetImage(*this, uri, it->second);
    } else if (!uri.isEmpty() && QFileInfo(uri).isFile()) {
        it->second.load(uri);  // a picture that doesn't load stays empty
    }
    return it->second;
}

// A single left-to-right pass: entities are decoded into pending text, which becomes a node when a
// tag is met or the input ends. For "a<B>b</B>c" the root gets a text child "a", a B whose own
// text is "b", and a text child "c".
void TSimpleHTML::Parse(const QString &s)
{
    const QChar *c = s.constData();
    const qsizetype n = s.size();
    TSimpleHTMLNode *node = this;
    int depth = 0;
    QString pending;
    qsizetype p = 0, mark = 0;
    qsizetype semi = -1;  // the next ";" at or after the last "&" looked at; n: none left
    // Equal tag names share one QString instead of each element holding its own copy.
    QHash<QString, QString> names;  // one shared copy per tag name

    // Records where parsing stopped and marks the result failed; nodes built up to that point
    // remain in the tree.
    const auto fail = [&](qsizetype at) {
        errorPosition_ = int(std::min<qsizetype>(at, INT_MAX));
        parsed_ = false;
    };
    const auto skipBlanks = [&](qsizetype &q) {
        while (q < n && IsBlank(c[q])) ++q;
    };

    while (p < n) {
        const QChar ch = c[p];
        if (ch == u'&') {
            // The same ";" caching as DecodeAttributeEntities, so that many "&" without ";" do not
            // each search to the end.
            if (semi < p) {
                semi = s.indexOf(u';', p + 1);
                if (semi < 0) semi = n;
            }
            char16_t entity;
            // Unlike attribute values, an unknown "&...;" in text is kept literally: only "&" is
            // skipped and the scan goes on.
            if (semi < n && LookupEntity(QStringView(c + p + 1, semi - p - 1), entity)) {
                pending.append(c + mark, p - mark);
                pending.append(QChar(entity));
                p = semi + 1;
                mark = p;
            } else {
                ++p;
            }
            continue;
        }
        if (ch != u'<') {
            ++p;
            continue;
        }

        // A tag or a comment: the text before it is stored first.
        pending.append(c + mark, p - mark);
        // A closing tag starts with "</"; its name begins two characters after "<".
        const bool closing = p + 1 < n && c[p + 1] == u'/';
        if (!pending.isEmpty()) {
            // Text right before a closing tag of an element that has no children becomes that
            // element's own text; all other text becomes a text child.
            if (!node->HasChildren() && closing)
                node->text_ = pending;
            else
                node->AddChild(QString())->text_ = pending;
            pending.clear();
        }
        qsizetype q = p + (closing ? 2 : 1);

        // A comment opens with "<!--" and ends at the first "-->" after that.
        if (!closing && q + 2 < n && c[q] == u'!' && c[q + 1] == u'-' && c[q + 2] == u'-') {
            // A comment without its "-->" fails at the end of the input.
            const qsizetype end = s.indexOf(QStringLiteral("-->"), q + 3);
            if (end < 0) return fail(n);
            p = mark = end + 3;
            continue;
        }

        qsizetype b = q;
        while (q < n && IsNameChar(c[q])) ++q;
        // "<" not followed by a name character (e.g. "< B>" or "<>") fails.
        if (q == b) return fail(q);
        // Names are upper-cased for ASCII letters only, so "<b>" and "<B>" are the same tag.
        QString &name = names[UpperAscii(QStringView(c + b, q - b))];
        if (name.isEmpty()) name = UpperAscii(QStringView(c + b, q - b));
        skipBlanks(q);

        if (closing) {
            // A closing tag must name the element currently open and cannot close the root;
            // otherwise parsing fails at that point.
            if (q >= n || c[q] != u'>' || name != node->tagName_ || !node->parent_) return fail(q);
            node = node->parent_;
            --depth;
            p = mark = q + 1;
            continue;
        }

        // Attributes, stored as the element would store them one by one
        // (an empty value removes the name), with an index by folded name so
        // that many attributes on one element stay linear.
        std::vector<std::pair<QString, QString>> attributes;
        // Flags attributes removed by a later empty value, so that removal does not shift the
        // indices held in index.
        std::vector<bool> removed;
        QHash<QString, std::size_t> index;
        while (q < n && c[q] != u'>' && c[q] != u'/') {
            b = q;
            while (q < n && IsNameChar(c[q])) ++q;
            if (q == b) return fail(q);
            QString attrName(c + b, q - b);
            skipBlanks(q);
            QString value;
            if (q < n && c[q] == u'=') {
                ++q;
                while (q < n && c[q] == u' ') ++q;
                if (q >= n || c[q] == u'>') return fail(q);
                // A quoted value runs to the next matching quote and may contain ">" or spaces; an
                // unclosed quote fails.
                if (c[q] == u'"' || c[q] == u'\'') {
                    const qsizetype end = s.indexOf(c[q], q + 1);
                    if (end < 0) return fail(n);
                    value = QString(c + q + 1, end - q - 1);
                    q = end + 1;
                } else {
                    b = q;
                    while (q < n && c[q] != u' ' && c[q] != u'>') ++q;
                    // An unquoted value ends at a space or ">"; running into the end of the input
                    // fails.
                    if (q >= n) return fail(q);
                    value = QString(c + b, q - b);
                }
                skipBlanks(q);
                // Entities are decoded after the value has been cut out, so an encoded quote or
                // ">" cannot end it.
                value = DecodeAttributeEntities(value);
            }
            // Duplicates are matched by case-folded name; the later value wins, and the first
            // spelling of the name is kept.
            const QString key = attrName.toCaseFolded();
            const auto it = index.constFind(key);
            if (it != index.constEnd()) {
                // An empty value (or a bare name) removes an earlier attribute of that name and is
                // not stored itself.
                if (value.isEmpty()) {
                    removed[*it] = true;
                    index.erase(it);
                } else {
                    attributes[*it].second = value;
                }
            } else if (!value.isEmpty()) {
                index.insert(key, attributes.size());
                attributes.emplace_back(std::move(attrName), std::move(value));
                removed.push_back(false);
            }
        }

        // A "/" inside the tag must be followed by ">", otherwise parsing fails.
        const bool selfClosing = q + 1 < n && c[q] == u'/' && c[q + 1] == u'>';
        if (!selfClosing && !(q < n && c[q] == u'>')) return fail(q);
        // Nesting beyond kMaxDepth fails at the start of the offending tag.
        if (depth + 1 > kMaxDepth) return fail(p);
        TSimpleHTMLNode *element = node->AddChild(name);
        // Attributes are stored in the order they first appeared, without the removed ones.
        for (std::size_t i = 0; i < attributes.size(); ++i)
            if (!removed[i]) element->attributes_.push_back(std::move(attributes[i]));
        if (selfClosing) {
            q += 2;
        } else {
            node = element;
            ++depth;
            q += 1;
        }
        p = mark = q;
    }

    if (node != this) return fail(n);  // an element left open: the trailing text is dropped
    // Text after the last tag is stored the way text before a tag is: as the root's own text when
    // the root has no children, else as a text child.
    pending.append(c + mark, n - mark);
    if (!pending.isEmpty()) {
        if (!HasChildren())
            text_ = pending;
        else
            AddChild(QString())->text_ = pending;
    }
    parsed_ = true;
}

// ---- dump ----

namespace {

void DumpText(const QString &text, QString &out)
{
    out.append(u'"');
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"' || c == u'\\') {
            out.append(u'\\');
            out.append(ch);
        } else if (c == u'\n') {
            out.append(u"\\n");
        } else if (c == u'\r') {
            out.append(u"\\r");
        } else if (c == u'\t') {
            out.append(u"\\t");
        } else if (c < 0x20) {
            out.append(QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0')));
        } else {
            out.append(ch);
        }
    }
    out.append(u'"');
}

// Text nodes print as their quoted text; elements print the tag name, then "(name=\"value\" ...)"
// when they have attributes, then their own quoted text if any, then their children in "[...]"
// separated by spaces.
void DumpNode(const TSimpleHTMLNode &node, QString &out)
{
    if (node.TagName().isEmpty()) {
        DumpText(node.Text(), out);
        return;
    }
    out.append(node.TagName());
    const QStringList names = node.AttributeNames();
    if (!names.isEmpty()) {
        out.append(u'(');
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i) out.append(u' ');
            out.append(names[i]);
            out.append(u'=');
            DumpText(node.Attributes(names[i]), out);
        }
        out.append(u')');
    }
    if (!node.Text().isEmpty()) DumpText(node.Text(), out);
    if (node.HasChildren()) {
        out.append(u'[');
        for (int i = 0; i < node.ChildCount(); ++i) {
            if (i) out.append(u' ');
            DumpNode(*node.Children(i), out);
        }
        out.append(u']');
    }
}

}  // namespace

// The tree parsed from "a<B>b</B>c" dumps as HTML["a" B"b" "c"].
QString DumpSimpleHtml(const TSimpleHTMLNode &node)
{
    QString out;
    DumpNode(node, out);
    return out;
}

}  // namespace tarsel
