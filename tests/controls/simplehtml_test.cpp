// The simple HTML layout: parsing into a tree (tables of documents and their
// trees), texts of a subtree, styles, measuring, drawing, links, pictures and
// the limits that keep untrusted text cheap.

#include "controls/simplehtml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

using namespace tarsel;

namespace {

// One row of the parse table: the UTF-8 source, whether it should parse, the expected dump of the
// tree, and the offset where parsing stops.
struct ParseCase {
    const char *input;  // UTF-8
    bool valid;
    const char *tree;   // DumpSimpleHtml of the document
    int errorPosition;  // -1 when valid
};

// Prints only the source text, so gtest names a failing parameter by its input and not by a byte
// dump of the struct.
std::ostream &operator<<(std::ostream &os, const ParseCase &c)
{
    return os << c.input;
}

class SimpleHtmlParse : public ::testing::TestWithParam<ParseCase> {};

// Validity, dump and stop offset are checked together, so a failing case must also keep exactly
// the tree built before the stop.
TEST_P(SimpleHtmlParse, TreeValidityAndStop)
{
    const ParseCase &c = GetParam();
    // Decoding from UTF-8 lets the non-ASCII tag names below reach the parser as letters rather
    // than as separate bytes.
    TSimpleHTML doc(QString::fromUtf8(c.input));
    EXPECT_EQ(doc.IsValid(), c.valid);
    EXPECT_EQ(DumpSimpleHtml(doc), QString::fromUtf8(c.tree));
    EXPECT_EQ(doc.ErrorPosition(), c.errorPosition);
}

// Error offsets point at the character that could not be taken. In "<B>x</I>" the offset is 7, the
// closing '>' of the mismatched tag. In "<B>x" it is 4, the end of the input. In "<IMG
// SRC=a.png/>" the unquoted value swallows "/", so IMG becomes an opening tag that is never
// closed, and the stop is the input length, 16. For "<A X=1 x=2 Y=3 X=''>" the names match without
// case, the later value wins and the empty one removes the attribute, leaving only Y.
INSTANTIATE_TEST_SUITE_P(
    Documents, SimpleHtmlParse,
    ::testing::Values(
        // plain text and simple elements
        ParseCase{"Hello", true, R"~(HTML"Hello")~", -1},
        ParseCase{"", true, "HTML", -1},
        ParseCase{"Hi <B>there</B>!", true, R"~(HTML["Hi " B"there" "!"])~", -1},
        ParseCase{"a<B></B>b", true, R"~(HTML["a" B "b"])~", -1},
        ParseCase{"<B><I>x</I>y</B>", true, R"~(HTML[B[I"x" "y"]])~", -1},
        ParseCase{"  a \t\n b  ", true, R"~(HTML"  a \t\n b  ")~", -1},
        // names compare after upper-casing ASCII
        ParseCase{"<b>x</B>", true, R"~(HTML[B"x"])~", -1},
        ParseCase{"<B >x</B\n>", true, R"~(HTML[B"x"])~", -1},
        // errors keep the tree built so far
        ParseCase{"<B>x</I>", false, R"~(HTML[B"x"])~", 7},
        ParseCase{"<B>x", false, "HTML[B]", 4},
        ParseCase{"x < y", false, R"~(HTML["x "])~", 3},
        ParseCase{"x</B>", false, R"~(HTML"x")~", 4},
        ParseCase{"</HTML>", false, "HTML", 6},
        ParseCase{"<B/ >", false, "HTML", 2},
        ParseCase{"<B x>", false, "HTML[B]", 5},
        ParseCase{"<>", false, "HTML", 1},
        ParseCase{"< B>", false, "HTML", 1},
        ParseCase{"</ B>", false, "HTML", 2},
        ParseCase{"<B", false, "HTML", 2},
        // entities in text: named (case matters), numeric in 16 bits, no hexadecimal
        ParseCase{"a &amp; b", true, R"~(HTML"a & b")~", -1},
        ParseCase{"a &foo; b", true, R"~(HTML"a &foo; b")~", -1},
        ParseCase{"&AMP;&Dagger;&dagger;", true, "HTML\"&AMP;\u2021\u2020\"", -1},
        ParseCase{"&lt;B&gt;", true, R"~(HTML"<B>")~", -1},
        ParseCase{"&#65;", true, R"~(HTML"A")~", -1},
        ParseCase{"&#00065;", true, R"~(HTML"A")~", -1},
        ParseCase{"&#x41;", true, R"~(HTML"&#x41;")~", -1},
        ParseCase{"&#0;&#;&#-1;", true, R"~(HTML"&#0;&#;&#-1;")~", -1},
        ParseCase{"&#65535;", true, "HTML\"\uFFFF\"", -1},
        ParseCase{"&#65536;", true, R"~(HTML"&#65536;")~", -1},  // wraps to 0: no entity
        ParseCase{"&#65601;", true, R"~(HTML"A")~", -1},         // wraps to 65
        ParseCase{"&#131137;", true, R"~(HTML"A")~", -1},        // 2 x 65536 + 65
        ParseCase{"&&amp;&", true, R"~(HTML"&&&")~", -1},
        ParseCase{"a&b<B>c;</B>", true, R"~(HTML["a&b" B"c;"])~", -1},
        ParseCase{"&amp", true, R"~(HTML"&amp")~", -1},
        // attributes: quoted, unquoted ("/" and tabs belong to the value), empty ones dropped
        ParseCase{"<IMG SRC=a.png/>", false, R"~(HTML[IMG(SRC="a.png/")])~", 16},
        ParseCase{R"~(<IMG SRC="a.png"/>)~", true, R"~(HTML[IMG(SRC="a.png")])~", -1},
        ParseCase{"<IMG SRC=a.png />", true, R"~(HTML[IMG(SRC="a.png")])~", -1},
        ParseCase{"<IMG SRC=a\tb>x</IMG>", true, "HTML[IMG(SRC=\"a\\tb\")\"x\"]", -1},
        ParseCase{R"~(<FONT COLOR=red SIZE='+2' face="Arial Black">x</FONT>)~", true,
                  R"~(HTML[FONT(COLOR="red" SIZE="+2" face="Arial Black")"x"])~", -1},
        ParseCase{R"~(<A HREF="">x</A>)~", true, R"~(HTML[A"x"])~", -1},
        ParseCase{"<A HREF>x</A>", true, R"~(HTML[A"x"])~", -1},
        ParseCase{"<A X=1 x=2 Y=3 X=''>z</A>", true, R"~(HTML[A(Y="3")"z"])~", -1},
        ParseCase{"<A X=1 x=2>z</A>", true, R"~(HTML[A(X="2")"z"])~", -1},
        ParseCase{"<A HREF= x>z</A>", true, R"~(HTML[A(HREF="x")"z"])~", -1},
        ParseCase{"<A HREF=>z</A>", false, "HTML", 8},
        ParseCase{"<A HREF=x", false, "HTML", 9},
        ParseCase{R"~(<A HREF="x>z</A>)~", false, "HTML", 16},
        ParseCase{"<A HREF-X=1>", false, "HTML", 7},
        // "&" inside HREF: known entities decoded, unknown "&...;" removed, a lone "&" kept
        ParseCase{R"~(<A HREF="p?a=1&x=1;y">l</A>)~", true, R"~(HTML[A(HREF="p?a=1y")"l"])~", -1},
        ParseCase{R"~(<A HREF="p?a=1&amp;b=2">l</A>)~", true, R"~(HTML[A(HREF="p?a=1&b=2")"l"])~", -1},
        ParseCase{R"~(<A HREF="p?a=1&b=2">l</A>)~", true, R"~(HTML[A(HREF="p?a=1&b=2")"l"])~", -1},
        ParseCase{R"~(<A HREF="x&#0;y&#65;">l</A>)~", true, R"~(HTML[A(HREF="xyA")"l"])~", -1},
        ParseCase{R"~(<A HREF="&quot;&#x41;">l</A>)~", true, R"~(HTML[A(HREF="\"")"l"])~", -1},
        // comments: the closing "--" must lie after the opening "<!--"
        ParseCase{"<!---->x", true, R"~(HTML"x")~", -1},
        ParseCase{"<!-->x", false, "HTML", 6},
        ParseCase{"<!--->x-->y", true, R"~(HTML"y")~", -1},
        ParseCase{"<!-- <B> -->x", true, R"~(HTML"x")~", -1},
        ParseCase{"a<!--c-->b", true, R"~(HTML["a" "b"])~", -1},
        ParseCase{"<!DOCTYPE html>", false, "HTML", 1},
        ParseCase{"</!-- x -->", false, "HTML", 2},
        // tag names are letters and digits of any script; only ASCII is upper-cased
        ParseCase{"<ış>x</ış>", true, R"~(HTML[ış"x"])~", -1},
        ParseCase{"<şb>x</ŞB>", false, R"~(HTML[şB"x"])~", 9},
        ParseCase{"<ŞB>x</şb>", false, R"~(HTML[ŞB"x"])~", 9},
        ParseCase{"<H1>x</h1>", true, R"~(HTML[H1"x"])~", -1},
        ParseCase{"<ÇİÖĞÜ>x</ÇİÖĞÜ>", true, R"~(HTML[ÇİÖĞÜ"x"])~", -1},
        // DUR: an element like any other
        ParseCase{"<DUR>x</DUR>", true, R"~(HTML[DUR"x"])~", -1}));

// The document's text of a subtree, and the HTML written back.
struct TextCase {
    // Source text in UTF-8.
    const char *input;
    // Expected InnerText of the whole document.
    const char *innerText;
    // Expected InnerHTML as written back.
    const char *innerHtml;
};

// Names a parameter by its source text in test output.
std::ostream &operator<<(std::ostream &os, const TextCase &c)
{
    return os << c.input;
}

class SimpleHtmlTexts : public ::testing::TestWithParam<TextCase> {};

// Both views come from the same parsed document.
TEST_P(SimpleHtmlTexts, InnerTextAndInnerHtml)
{
    const TextCase &c = GetParam();
    TSimpleHTML doc(QString::fromUtf8(c.input));
    EXPECT_EQ(doc.InnerText(), QString::fromUtf8(c.innerText));
    EXPECT_EQ(doc.InnerHTML(), QString::fromUtf8(c.innerHtml));
}

// InnerText adds a space before each child's text once the result is non-empty, even when that
// child's text is empty. So "a<B></B>b" gives "a" + " " + "" + " " + "b" = "a  b", while
// "<B></B>b" starts empty and gives just "b". InnerHTML writes an empty element as "<B/>", puts
// attribute values in double quotes with '"' as "&quot;", and writes an undecoded "&foo;" as
// "&amp;foo;".
INSTANTIATE_TEST_SUITE_P(
    Documents, SimpleHtmlTexts,
    ::testing::Values(
        TextCase{"Hello", "Hello", "Hello"},
        // a space before each child's text once the result isn't empty
        TextCase{"Hi <B>there</B>!", "Hi  there !", "Hi <B>there</B>!"},
        TextCase{"a<B></B>b", "a  b", "a<B/>b"},
        TextCase{"<B></B>b", "b", "<B/>b"},
        TextCase{"<B>a<I>b</I></B>c", "a b c", "<B>a<I>b</I></B>c"},
        TextCase{"x &lt; y &amp; &foo; &#65;&nbsp;", "x < y & &foo; A\u00A0",
                 "x &lt; y &amp; &amp;foo; A&nbsp;"},
        TextCase{R"~(<A href='say "hi"&gt;'>&copy;</A>)~", "\u00A9", R"~(<A href="say &quot;hi&quot;&gt;">&copy;</A>)~"},
        TextCase{"<IMG SRC=a.png />", "", R"~(<IMG SRC="a.png"/>)~"}));

// A parsed element and one built by hand must write the same outer HTML, with "<" in text written
// as "&lt;".
TEST(SimpleHtml, OuterHtmlWritesEntitiesOfTextAndAttributes)
{
    TSimpleHTML parsed(QStringLiteral("<A HREF=x>a&lt;b</A>"));
    ASSERT_TRUE(parsed.IsValid());
    EXPECT_EQ(parsed.Children(0)->OuterHTML(), QStringLiteral(R"~(<A HREF="x">a&lt;b</A>)~"));

    // The same element built by hand.
    TSimpleHTML built{QString()};
    // AddChild with a tag name makes an element under the document.
    TSimpleHTMLNode *a = built.AddChild(QStringLiteral("A"));
    a->SetAttribute(QStringLiteral("HREF"), QStringLiteral("x"));
    // SetText stores the raw text; the entity is only produced on writing.
    a->SetText(QStringLiteral("a<b"));
    EXPECT_EQ(a->OuterHTML(), QStringLiteral(R"~(<A HREF="x">a&lt;b</A>)~"));
    EXPECT_EQ(a->InnerHTML(), QStringLiteral("a&lt;b"));
    EXPECT_EQ(a->InnerText(), QStringLiteral("a<b"));
    // Document() of a child leads back to the document it was added to, and Index() is its place
    // among its siblings.
    EXPECT_EQ(a->Document(), &built);
    EXPECT_EQ(a->Index(), 0);
    // A text run's outer HTML is its inner HTML.
    TSimpleHTMLNode *t = built.AddChild(QString());
    t->SetText(QStringLiteral("\"&"));
    EXPECT_EQ(t->OuterHTML(), QStringLiteral("&quot;&amp;"));
    EXPECT_EQ(t->Index(), 1);
}

// Removal, out-of-range removal, repeated clearing and attribute handling, all on one document.
TEST(SimpleHtml, TreeOperations)
{
    TSimpleHTML doc(QStringLiteral("<B>1</B><I>2</I><U>3</U>"));
    ASSERT_EQ(doc.ChildCount(), 3);
    EXPECT_EQ(doc.Index(), 0);
    EXPECT_EQ(doc.Document(), &doc);
    // Removing index 1 drops I; U moves from index 2 to 1, as the next check shows.
    doc.RemoveChild(1);
    EXPECT_EQ(DumpSimpleHtml(doc), QStringLiteral(R"~(HTML[B"1" U"3"])~"));
    EXPECT_EQ(doc.Children(1)->Index(), 1);
    // Index 5 is past the two remaining children, so the count stays 2.
    doc.RemoveChild(5);  // out of range: nothing
    EXPECT_EQ(doc.ChildCount(), 2);
    doc.RemoveAllChildren();
    // Clearing an already empty document is harmless.
    doc.RemoveAllChildren();
    EXPECT_FALSE(doc.HasChildren());

    // Attribute names match without regard to case; an empty value removes.
    TSimpleHTMLNode *f = doc.AddChild(QStringLiteral("FONT"));
    // Set as "Color" but read back as "COLOR" and "color", so names match without regard to case.
    f->SetAttribute(QStringLiteral("Color"), QStringLiteral("red"));
    EXPECT_EQ(f->Attributes(QStringLiteral("COLOR")), QStringLiteral("red"));
    EXPECT_TRUE(f->HasAttribute(QStringLiteral("color")));
    // An empty QString value removes the attribute rather than storing an empty one, so
    // AttributeNames becomes empty.
    f->SetAttribute(QStringLiteral("COLOR"), QString());
    EXPECT_FALSE(f->HasAttribute(QStringLiteral("Color")));
    EXPECT_TRUE(f->AttributeNames().isEmpty());
    // An absent attribute reads as an empty string.
    EXPECT_EQ(f->Attributes(QStringLiteral("SIZE")), QString());

    // A node outside a document has no document.
    TSimpleHTMLNode loose(nullptr, QStringLiteral("B"));
    EXPECT_EQ(loose.AddChild(QString())->Document(), nullptr);
}

// The entity table has 60 entries, from nbsp (160) to divide (247); every entry must survive a
// parse and write round trip.
TEST(SimpleHtml, EntityTableHasSixtyNamesInOrder)
{
    const auto &t = SimpleHtmlEntities();
    ASSERT_EQ(t.size(), 60u);
    EXPECT_EQ(t.front(), std::make_pair(QStringLiteral("nbsp"), char16_t(160)));
    EXPECT_EQ(t.back(), std::make_pair(QStringLiteral("divide"), char16_t(247)));
    // Each name parses to its character and is written back under its name.
    for (const auto &[name, ch] : t) {
        // Builds "&name;" so each entry goes through the text parser.
        TSimpleHTML doc(QLatin1Char('&') + name + QLatin1Char(';'));
        EXPECT_EQ(doc.Text(), QString(QChar(ch))) << name.toStdString();
        // Writing the decoded character must give back the same name, so no two entries may share
        // a character.
        EXPECT_EQ(EncodeSimpleHtmlEntities(doc.Text()), QLatin1Char('&') + name + QLatin1Char(';'));
    }
}

// Re-parsing a valid document's inner HTML gives the same tree.
TEST(SimpleHtml, InnerHtmlParsesBackToTheSameTree)
{
    // Valid documents mixing attributes, entities, comments of whitespace, non-ASCII tags and
    // nesting; some of them are not written back byte for byte.
    const char *const documents[] = {
        "Hello",
        "Hi <B>there</B>!",
        "a<B></B>b",
        "<FONT COLOR=\"#C00000\"><B>TARSEL OTOMOTİV</B></FONT> B2B sipariş sistemine hoş geldiniz",
        "Yeni fiyat listesi <I>Dosyalar</I> sekmesinde &bull; Destek: <FONT COLOR=\"navy\"><B>0212 444 18 "
        "27</B></FONT>",
        R"~(<A HREF="p?a=1&amp;b=2" title='x "y" &lt;'>a&lt;b &amp; &foo;</A><IMG SRC=a.png WIDTH=20 />)~",
        "&#65536; &#x41; &nbsp;&copy;\t\r\n <ış DIR=rtl>x<SUP>2</SUP></ış>",
        "<A HREF=x X=1 x=2>&quot;</A>",
    };
    // Each document must first parse as valid.
    for (const char *text : documents) {
        TSimpleHTML doc(QString::fromUtf8(text));
        ASSERT_TRUE(doc.IsValid()) << text;
        // Parses the written HTML a second time.
        TSimpleHTML again(doc.InnerHTML());
        EXPECT_TRUE(again.IsValid()) << text;
        // Dumps are compared rather than HTML text, since the input and its written form may
        // differ (for instance "&foo;" is written as "&amp;foo;") while the tree must not.
        EXPECT_EQ(DumpSimpleHtml(again), DumpSimpleHtml(doc)) << text;
    }
}

// ---- limits ----

TEST(SimpleHtml, NestingDeeperThanTheLimitStopsParsing)
{
    // Depth d gives d openings of "<B>", then "x", then d closings.
    const auto nested = [](int depth) {
        return QStringLiteral("<B>").repeated(depth) + QStringLiteral("x") + QStringLiteral("</B>").repeated(depth);
    };
    // Counts steps along the first-child chain. The expected 256 for 256 nested B's shows the
    // innermost "x" is not counted as a further level.
    const auto depthOf = [](const TSimpleHTMLNode &root) {
        int d = 0;
        for (const TSimpleHTMLNode *n = &root; n->HasChildren(); n = n->Children(0)) ++d;
        return d;
    };
    // Exactly kMaxDepth levels still parse.
    TSimpleHTML ok(nested(TSimpleHTML::kMaxDepth));
    EXPECT_TRUE(ok.IsValid());
    EXPECT_EQ(depthOf(ok), 256);
    // One level more must stop parsing.
    TSimpleHTML deep(nested(TSimpleHTML::kMaxDepth + 1));
    EXPECT_FALSE(deep.IsValid());
    EXPECT_EQ(depthOf(deep), 256);  // the tree so far is kept
    // 256 × 3 = 768 is the offset of the 257th "<B>", since each "<B>" is three characters; the
    // stop falls where the extra level would open.
    EXPECT_EQ(deep.ErrorPosition(), 256 * 3);
    // A self-closing element counts as a level too.
    TSimpleHTML leaf(QStringLiteral("<B>").repeated(256) + QStringLiteral("<IMG/>"));
    EXPECT_FALSE(leaf.IsValid());
    EXPECT_EQ(leaf.ErrorPosition(), 256 * 3);
}

// A megabyte of text built to make a careless parser quadratic: each shape
// has to parse in well under the bound (a quadratic parser takes hours).
TEST(SimpleHtml, AdversarialMegabytesParseInLinearTime)
{
    // 1 << 20 = 1,048,576 characters.
    const qsizetype mb = 1 << 20;
    // Each input repeats one pattern that could force rescans: runs of "&", numeric entities
    // without ";", a run of "#", long unknown entity names, the same patterns inside a quoted
    // HREF, and comments that never or only barely close.
    const QString inputs[] = {
        QString(mb, u'&'),
        QStringLiteral("&#1").repeated(mb / 3),
        QStringLiteral("&") + QString(mb, u'#'),
        QStringLiteral("&abcdefg").repeated(mb / 8) + QStringLiteral(";"),
        QStringLiteral("<A HREF=\"") + QString(mb, u'&') + QStringLiteral("\">x</A>"),
        QStringLiteral("<A HREF=\"") + QStringLiteral("&x").repeated(mb / 2) + QStringLiteral(";\">x</A>"),
        QStringLiteral("<!--") + QString(mb, u'-'),
        QStringLiteral("<!--") + QStringLiteral("->").repeated(mb / 2) + QStringLiteral("-->"),
    };
    // 100,000 attributes with distinct names a0 to a99999 on one element, so each new name must
    // not need a scan of all earlier ones.
    QString manyAttributes = QStringLiteral("<B");
    for (int i = 0; i < 100000; ++i) manyAttributes += QStringLiteral(" a%1=1").arg(i);
    manyAttributes += QStringLiteral(">x</B>");

    int shape = 0;
    for (const QString &text : inputs) {
        QElapsedTimer timer;
        timer.start();
        TSimpleHTML doc(text);
        // Two seconds per shape, timed around the constructor alone.
        EXPECT_LT(timer.elapsed(), 2000) << "shape " << shape;
        ++shape;
    }
    QElapsedTimer timer;
    timer.start();
    TSimpleHTML attrs(manyAttributes);
    EXPECT_LT(timer.elapsed(), 2000) << "100,000 attributes on one element";
    EXPECT_TRUE(attrs.IsValid());
    // No name is merged or dropped; all 100,000 remain.
    EXPECT_EQ(attrs.Children(0)->AttributeNames().size(), 100000);
}

// ---- styles ----

// A node of its own, to apply one element's style to a canvas.
class StyleProbe : public TSimpleHTMLNode {
public:
    // A node with no document, and ApplyStyle made public by the using-declaration, so one tag's
    // style can be tried on a bare canvas.
    explicit StyleProbe(const QString &tag) : TSimpleHTMLNode(nullptr, tag) {}
    using TSimpleHTMLNode::ApplyStyle;
};

// A font sized in points (10 pt).
QFont TenPoint()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(10);
    return f;
}

// A font sized in pixels (24 px), so conversion to points is exercised.
QFont TickerFont()  // the main window's ticker: 24 pixels
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(24);
    return f;
}

// Relative sizes add to the current size in points: "+2" gives 10 + 2 = 12, and on 24 px (18 pt)
// gives 20. "-3" gives 7 and 15. Results below 1 become 1, and a huge number becomes
// kSimpleHtmlMaxFontPoints. Blanks, letters or a doubled sign leave the font as it was.
struct SizeCase {
    const char *size;
    int pointsOnTenPoint;     // -1: unchanged
    int pointsOnTickerFont;   // -1: unchanged (still 24 px)
};

std::ostream &operator<<(std::ostream &os, const SizeCase &c)
{
    return os << "SIZE=" << c.size;
}

class SimpleHtmlFontSize : public ::testing::TestWithParam<SizeCase> {};

// The same SIZE value is tried on a point font and on a pixel font.
TEST_P(SimpleHtmlFontSize, OnTenPointAndOnPixelFont)
{
    const SizeCase &c = GetParam();
    // The ASSERT below checks the 96 dpi this image reports, which the expected point values rely
    // on.
    QImage device(10, 10, QImage::Format_RGB32);  // 96 dpi
    ASSERT_EQ(device.logicalDpiY(), 96);
    const QFont starts[] = {TenPoint(), TickerFont()};
    const int expected[] = {c.pointsOnTenPoint, c.pointsOnTickerFont};
    for (int i = 0; i < 2; ++i) {
        TCanvas canvas(&device);
        canvas.font = starts[i];
        StyleProbe font(QStringLiteral("FONT"));
        font.SetAttribute(QStringLiteral("SIZE"), QString::fromUtf8(c.size));
        font.ApplyStyle(canvas);
        if (expected[i] < 0) {
            // Unchanged means the whole font compares equal, not just its size.
            EXPECT_EQ(canvas.font, starts[i]) << i;
        } else {
            EXPECT_EQ(canvas.font.pointSize(), expected[i]) << i;
            // A pixel size of -1 shows the font is now sized in points.
            EXPECT_EQ(canvas.font.pixelSize(), -1) << i;
        }
    }
}

// 24 px at 96 dpi is 18 points.
INSTANTIATE_TEST_SUITE_P(Sizes, SimpleHtmlFontSize,
                         ::testing::Values(SizeCase{"+2", 12, 20}, SizeCase{"8", 8, 8}, SizeCase{"-3", 7, 15},
                                           SizeCase{"+x", -1, -1}, SizeCase{"x", -1, -1}, SizeCase{"+", -1, -1},
                                           SizeCase{"+-2", -1, -1}, SizeCase{" 8", -1, -1},
                                           SizeCase{"-30", 1, 1}, SizeCase{"0", 1, 1},
                                           SizeCase{"99999999999", kSimpleHtmlMaxFontPoints, kSimpleHtmlMaxFontPoints}));

// Points come from pixels × 72 / dpi, with halves rounding up.
TEST(SimpleHtml, PixelFontConvertsToPointsAtTheDeviceResolution)
{
    QImage at96(10, 10, QImage::Format_RGB32);
    QImage at144(10, 10, QImage::Format_RGB32);
    // 144 dpi expressed in dots per metre, rounded as the setter needs an integer.
    at144.setDotsPerMeterY(qRound(144 / 0.0254));
    QFont f;
    f.setPixelSize(24);
    // 24 × 72 / 96 = 18; at 144 dpi, 24 × 72 / 144 = 12.
    EXPECT_EQ(SimpleHtmlFontPoints(f, &at96), 18);
    EXPECT_EQ(SimpleHtmlFontPoints(f, &at144), 12);
    f.setPixelSize(22);  // 16.5 points: halves up
    EXPECT_EQ(SimpleHtmlFontPoints(f, &at96), 17);
    f.setPointSizeF(10.5);
    // A fractional point size also rounds half up: 10.5 gives 11.
    EXPECT_EQ(SimpleHtmlFontPoints(f, &at96), 11);
}

// For SUP and SUB, the raised and lowered flags must be set on the canvas.
struct ScaleCase {
    const char *tag;
    int onTen, onFifteen, onTicker;  // points; halves round up
    bool raised, lowered;
};

std::ostream &operator<<(std::ostream &os, const ScaleCase &c)
{
    return os << c.tag;
}

class SimpleHtmlScaledTags : public ::testing::TestWithParam<ScaleCase> {};

// Each tag is applied to three starting fonts; the pixel font counts as 18 points.
TEST_P(SimpleHtmlScaledTags, SizeAndPlacement)
{
    const ScaleCase &c = GetParam();
    QImage device(10, 10, QImage::Format_RGB32);
    QFont fifteen = TenPoint();
    fifteen.setPointSize(15);
    // The 24-pixel font sits beside the two point fonts.
    const QFont starts[] = {TenPoint(), fifteen, TickerFont()};
    const int expected[] = {c.onTen, c.onFifteen, c.onTicker};
    for (int i = 0; i < 3; ++i) {
        TCanvas canvas(&device);
        canvas.font = starts[i];
        StyleProbe tag(QString::fromUtf8(c.tag));
        tag.ApplyStyle(canvas);
        EXPECT_EQ(canvas.font.pointSize(), expected[i]) << i;
        EXPECT_EQ(canvas.raised, c.raised);
        EXPECT_EQ(canvas.lowered, c.lowered);
    }
}

// 10 x 70 = 7; 15 x 70 = 10.5 -> 11; 18 x 70 = 12.6 -> 13; 10 x 75 = 7.5 -> 8;
// 15 x 75 = 11.25 -> 11; 18 x 75 = 13.5 -> 14; 10 x 125 = 12.5 -> 13; 15 x 125 = 18.75 -> 19; 18 x 125 = 22.5 -> 23.
INSTANTIATE_TEST_SUITE_P(Tags, SimpleHtmlScaledTags,
                         ::testing::Values(ScaleCase{"SUP", 7, 11, 13, true, false},
                                           ScaleCase{"SUB", 7, 11, 13, false, true},
                                           ScaleCase{"SMALL", 8, 11, 14, false, false},
                                           ScaleCase{"BIG", 13, 19, 23, false, false}));

// Only the exact upper-case tags carry a face style; the lower-case "b" row gets none, since the
// parser upper-cases names and ApplyStyle compares them as given.
TEST(SimpleHtml, FaceStylesAndReadingOrder)
{
    QImage device(10, 10, QImage::Format_RGB32);
    struct Case {
        const char *tag;
        bool bold, italic, underline, strikeOut;
    } cases[] = {
        {"B", true, false, false, false},     {"STRONG", true, false, false, false},
        {"I", false, true, false, false},     {"U", false, false, true, false},
        {"S", false, false, false, true},     {"STRIKE", false, false, false, true},
        {"A", false, false, false, false},    {"DUR", false, false, false, false},
        {"EM", false, false, false, false},   {"b", false, false, false, false},  // tags are upper case
    };
    for (const Case &c : cases) {
        TCanvas canvas(&device);
        canvas.font = TenPoint();
        StyleProbe(QString::fromUtf8(c.tag)).ApplyStyle(canvas);
        EXPECT_EQ(canvas.font.bold(), c.bold) << c.tag;
        EXPECT_EQ(canvas.font.italic(), c.italic) << c.tag;
        EXPECT_EQ(canvas.font.underline(), c.underline) << c.tag;
        EXPECT_EQ(canvas.font.strikeOut(), c.strikeOut) << c.tag;
        // Face styles must not touch the size.
        EXPECT_EQ(canvas.font.pointSize(), 10) << c.tag;
    }

    // RTL and LTR set the direction in any letter case; any other value, tried here from both
    // starting states, leaves it as it was.
    struct Dir {
        const char *value;
        bool before, after;
    } dirs[] = {{"RTL", false, true}, {"rtl", false, true}, {"LTR", true, false}, {"Ltr", true, false},
                {"auto", true, true}, {"auto", false, false}};
    for (const Dir &d : dirs) {
        TCanvas canvas(&device);
        canvas.rightToLeft = d.before;
        StyleProbe span(QStringLiteral("SPAN"));
        span.SetAttribute(QStringLiteral("dir"), QString::fromUtf8(d.value));
        span.ApplyStyle(canvas);
        EXPECT_EQ(canvas.rightToLeft, d.after) << d.value;
    }

    // FACE names the family.
    TCanvas canvas(&device);
    StyleProbe font(QStringLiteral("FONT"));
    font.SetAttribute(QStringLiteral("FACE"), QStringLiteral("Courier New"));
    font.ApplyStyle(canvas);
    EXPECT_EQ(canvas.font.families().value(0), QStringLiteral("Courier New"));
}

// Extend applies FONT, SUP and B while measuring, but afterwards font, colour, background,
// direction and raised flag must all be back to what they were.
TEST(SimpleHtml, StylesReachTheSubtreeOnly)
{
    QImage device(10, 10, QImage::Format_RGB32);
    TCanvas canvas(&device);
    canvas.font = TenPoint();
    canvas.textColor = Qt::blue;
    const QFont before = canvas.font;
    TSimpleHTML doc(QStringLiteral("<FONT COLOR=red BGCOLOR=yellow SIZE=20 DIR=RTL><SUP><B>x</B></SUP></FONT>"));
    ASSERT_TRUE(doc.IsValid());
    // The returned size is not checked here; only the canvas state afterwards matters.
    doc.Extend(canvas);
    EXPECT_EQ(canvas.font, before);
    EXPECT_EQ(canvas.textColor, QColor(Qt::blue));
    EXPECT_FALSE(canvas.background.isValid());
    EXPECT_FALSE(canvas.rightToLeft);
    EXPECT_FALSE(canvas.raised);
}

// One colour value and its expected ARGB, or 0 for a refused value.
struct ColorCase {
    const char *value;
    QRgb expected;  // 0xFF000000 | rgb; 0: unchanged (false)
};

std::ostream &operator<<(std::ostream &os, const ColorCase &c)
{
    return os << '"' << c.value << '"';
}

class SimpleHtmlColor : public ::testing::TestWithParam<ColorCase> {};

// ParseSimpleHtmlColor and FONT COLOR on a canvas must agree on every value.
TEST_P(SimpleHtmlColor, ValueOrUnchanged)
{
    const ColorCase &c = GetParam();
    const QColor start(0x12, 0x34, 0x56);
    QColor color = start;
    // On refusal the colour passed in must stay as it was.
    const bool ok = ParseSimpleHtmlColor(QString::fromUtf8(c.value), color);
    if (c.expected == 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(color, start);
    } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(color.rgba(), c.expected);
    }

    // The same through FONT COLOR on a canvas.
    QImage device(10, 10, QImage::Format_RGB32);
    TCanvas canvas(&device);
    canvas.textColor = start;
    StyleProbe font(QStringLiteral("FONT"));
    font.SetAttribute(QStringLiteral("COLOR"), QString::fromUtf8(c.value));
    font.ApplyStyle(canvas);
    // A refused value leaves the canvas's text colour at its starting value.
    EXPECT_EQ(canvas.textColor.rgba(), c.expected ? c.expected : start.rgba());
}

INSTANTIATE_TEST_SUITE_P(
    Values, SimpleHtmlColor,
    ::testing::Values(ColorCase{"#F00", 0xFFFF0000}, ColorCase{"red", 0xFFFF0000}, ColorCase{"#FF0000", 0xFFFF0000},
                      ColorCase{"#ff0000", 0xFFFF0000}, ColorCase{"RED", 0xFFFF0000}, ColorCase{"#1a9", 0xFF11AA99},
                      ColorCase{"#C00000", 0xFFC00000}, ColorCase{"navy", 0xFF000080},
                      ColorCase{"moneygreen", 0xFFC0DCC0}, ColorCase{"SkyBlue", 0xFFA6CAF0},
                      ColorCase{"Cream", 0xFFFFFBF0}, ColorCase{"MedGray", 0xFFA0A0A4},
                      ColorCase{"BtnFace", 0xFFF0F0F0}, ColorCase{"windowtext", 0xFF000000},
                      ColorCase{"Highlight", 0xFF3399FF},
                      // refused: sign, blank, not hexadecimal, other lengths, unknown names
                      ColorCase{"#+FF000", 0}, ColorCase{"# FF000", 0}, ColorCase{"#GGG", 0},
                      ColorCase{"#FF00000", 0}, ColorCase{"#FF", 0}, ColorCase{"#", 0}, ColorCase{"", 0},
                      ColorCase{"bogus", 0}, ColorCase{"clRed", 0}, ColorCase{"rеd", 0} /* Cyrillic e */,
                      ColorCase{" red", 0}));

// "Default" and "none" keep the text colour, but they clear a background that was set, so nothing
// is drawn behind the text.
TEST(SimpleHtml, DefaultAndNoneColours)
{
    // Default and None name no colour: the text keeps the colour around it,
    // and nothing is drawn behind it.
    for (const char *name : {"Default", "none", "NONE"}) {
        // Each name gets its own image and canvas.
        QImage device(10, 10, QImage::Format_RGB32);
        TCanvas canvas(&device);
        canvas.textColor = Qt::blue;
        canvas.background = Qt::yellow;
        StyleProbe font(QStringLiteral("FONT"));
        font.SetAttribute(QStringLiteral("COLOR"), QString::fromUtf8(name));
        font.SetAttribute(QStringLiteral("BGCOLOR"), QString::fromUtf8(name));
        font.ApplyStyle(canvas);
        EXPECT_EQ(canvas.textColor, QColor(Qt::blue)) << name;
        EXPECT_FALSE(canvas.background.isValid()) << name;
    }
}

// ---- measuring, drawing, links, pictures ----

// A document whose pictures come from a table, with a count of requests.
struct Pictures {
    // Two known pictures; any other address gets no image.
    std::map<QString, QSize> sizes{{QStringLiteral("a.png"), QSize(100, 50)}, {QStringLiteral("b.png"), QSize(8, 8)}};
    // Every request in the order it was made, used to count repeats.
    QStringList asked;

    // Installs a picture handler on the document. The handler captures this, so the Pictures
    // object must outlive every use of the document.
    void Attach(TSimpleHTML &doc)
    {
        // For an unknown address the image is left as passed in.
        doc.OnGetImage = [this](TSimpleHTML &, const QString &uri, QImage &image) {
            asked.append(uri);
            const auto it = sizes.find(uri);
            if (it != sizes.end()) {
                image = QImage(it->second, QImage::Format_RGB32);
                image.fill(Qt::red);
            }
        };
    }
};

// Width is picture width + 2 × HSPACE, and height is picture height + 2 × VSPACE; pictures add
// widths and take the largest height. For example, WIDTH=20 HSPACE=2 gives 20 + 4 = 24, and
// HEIGHT=10 VSPACE=3 HSPACE=1 keeps the picture's width: 100 + 2 = 102, 10 + 6 = 16. A value that
// is not a plain number counts as 0 even when the picture exists, and negatives become 0. The
// clamp row gives 4096 + 2 × 4096 = 12288 on both axes.
TEST(SimpleHtml, PictureExtents)
{
    struct Case {
        const char *html;
        int width, height;
    } cases[] = {
        {"<IMG SRC=a.png WIDTH=20 HSPACE=2 />", 24, 50},
        {"<IMG SRC=a.png />", 100, 50},
        {"<IMG SRC=a.png HEIGHT=10 VSPACE=3 HSPACE=1 />", 102, 16},
        {"<IMG SRC=a.png WIDTH=x HEIGHT=20px />", 0, 0},
        {"<IMG SRC=missing.png />", 0, 0},
        {"<IMG SRC=missing.png WIDTH=7 HEIGHT=9 />", 7, 9},
        {"<IMG WIDTH=-5 HEIGHT=+6 HSPACE=-3 />", 0, 6},
        // clamped to 0..4096 each
        {"<IMG SRC=a.png WIDTH=99999 HSPACE=99999 HEIGHT=5000 VSPACE=123456789012 />", 3 * 4096, 3 * 4096},
        {"<IMG SRC=a.png WIDTH=20 HSPACE=2 /><IMG SRC=b.png />", 32, 50},
        {"<IMG SRC=a.png WIDTH=20>text is not measured</IMG>", 20, 50},
    };
    // Measuring needs only a device, not a painter.
    QImage device(10, 10, QImage::Format_RGB32);
    for (const auto &c : cases) {
        TSimpleHTML doc(QString::fromUtf8(c.html));
        ASSERT_TRUE(doc.IsValid()) << c.html;
        Pictures pictures;
        pictures.Attach(doc);
        TCanvas canvas(&device);
        // A fresh Pictures per case, so no cached answer carries over.
        EXPECT_EQ(doc.Extend(canvas), QSize(c.width, c.height)) << c.html;
    }
}

// Measuring, drawing and collecting links all need pictures, yet each address reaches the handler
// once for the whole document.
TEST(SimpleHtml, EachPictureAddressIsAskedForOnce)
{
    TSimpleHTML doc(QStringLiteral("<IMG SRC=a.png /><IMG SRC=x.png /><IMG SRC=a.png /><IMG SRC=x.png /><IMG SRC=A.png />"));
    Pictures pictures;
    pictures.Attach(doc);
    QImage device(200, 60, QImage::Format_RGB32);
    QPainter painter(&device);
    TCanvas canvas(&device, &painter);
    doc.Extend(canvas);
    doc.Draw(canvas, QRect(0, 0, 200, 60));
    TSimpleLinks links;
    doc.CollectLinks(canvas, QRect(0, 0, 200, 60), links);
    // The empty answer for x.png is remembered too; addresses are case-sensitive.
    EXPECT_EQ(pictures.asked, (QStringList{QStringLiteral("a.png"), QStringLiteral("x.png"), QStringLiteral("A.png")}));
    // Image() reads the stored answer.
    EXPECT_EQ(doc.Image(QStringLiteral("a.png")).size(), QSize(100, 50));
    EXPECT_TRUE(doc.Image(QStringLiteral("x.png")).isNull());
    // Image() itself adds no requests.
    EXPECT_EQ(pictures.asked.size(), 3);
}

// With no handler installed, SRC is read as a file path; a file that does not exist adds nothing,
// so the total is just 6 × 4.
TEST(SimpleHtml, WithoutHandlerAPictureIsLoadedFromItsFile)
{
    // The process id keeps parallel runs from sharing one file.
    const QString path = QDir::temp().filePath(QStringLiteral("tarsel-simplehtml-%1.png").arg(QCoreApplication::applicationPid()));
    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));
    TSimpleHTML doc(QStringLiteral("<IMG SRC=\"%1\" /><IMG SRC=\"%1.none\" />").arg(path));
    QImage device(10, 10, QImage::Format_RGB32);
    TCanvas canvas(&device);
    EXPECT_EQ(doc.Extend(canvas), QSize(6, 4));
    QFile::remove(path);
}

// Text measures as one line in the current font; elements add widths and
// take the largest height.
TEST(SimpleHtml, TextExtents)
{
    QImage device(10, 10, QImage::Format_RGB32);
    TCanvas canvas(&device);
    canvas.font = TenPoint();
    QFont bold = TenPoint();
    bold.setBold(true);
    QFont big = TenPoint();
    big.setPointSize(20);
    const QFontMetrics plain(TenPoint(), &device), strong(bold, &device), large(big, &device);

    // An empty document measures 0 × 0.
    TSimpleHTML empty{QString()};
    EXPECT_EQ(empty.Extend(canvas), QSize(0, 0));
    // "Hi " and "!" in the plain font plus "there" in bold, at the plain font's height.
    TSimpleHTML hi(QStringLiteral("Hi <B>there</B>!"));
    EXPECT_EQ(hi.Extend(canvas), QSize(plain.horizontalAdvance(QStringLiteral("Hi ")) +
                                           strong.horizontalAdvance(QStringLiteral("there")) +
                                           plain.horizontalAdvance(QStringLiteral("!")),
                                       plain.height()));
    // The height is that of the 20-point "b", the tallest part.
    TSimpleHTML sized(QStringLiteral("a<FONT SIZE=20>b</FONT>"));
    EXPECT_EQ(sized.Extend(canvas), QSize(plain.horizontalAdvance(QStringLiteral("a")) +
                                              large.horizontalAdvance(QStringLiteral("b")),
                                          large.height()));
    // A document that failed to parse is measured like any other.
    TSimpleHTML broken(QStringLiteral("ab<B>cd"));
    EXPECT_FALSE(broken.IsValid());
    EXPECT_EQ(broken.Extend(canvas), QSize(plain.horizontalAdvance(QStringLiteral("ab")), plain.height()));
}

// Colour of a pixel as 0xRRGGBB.
QRgb At(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// Backgrounds cover each run's advance × font height, placed from the rectangle's left edge, or,
// right to left, from its right edge; the line is centred vertically: top = (40 − height) / 2.
TEST(SimpleHtml, DrawsBackgroundAndTextAtTheRightPlace)
{
    const QRect rect(10, 0, 300, 40);
    for (const bool rtl : {false, true}) {
        QImage image(320, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TCanvas canvas(&image, &painter);
        canvas.font = TenPoint();
        canvas.rightToLeft = rtl;
        TSimpleHTML doc(QStringLiteral("<FONT BGCOLOR=lime COLOR=red>ab</FONT><FONT BGCOLOR=blue>cd</FONT>"));
        doc.Draw(canvas, rect);
        painter.end();
        const QFontMetrics fm(TenPoint(), &image);
        const int ab = fm.horizontalAdvance(QStringLiteral("ab")), cd = fm.horizontalAdvance(QStringLiteral("cd"));
        const int top = (40 - fm.height()) / 2;
        // Left to right: "ab" from the left edge, then "cd"; right to left:
        // "ab" against the right edge, "cd" to its left.
        const int abLeft = rtl ? rect.right() + 1 - ab : rect.left();
        const int cdLeft = rtl ? abLeft - cd : abLeft + ab;
        // The opposite corners of the "ab" box are green, so the background fills the full height.
        EXPECT_EQ(At(image, abLeft, top), 0x00FF00u) << rtl;
        EXPECT_EQ(At(image, abLeft + ab - 1, top + fm.height() - 1), 0x00FF00u) << rtl;
        EXPECT_EQ(At(image, cdLeft, top), 0x0000FFu) << rtl;
        EXPECT_EQ(At(image, cdLeft + cd - 1, top), 0x0000FFu) << rtl;
        // One row above is still white: the background is no taller than the font.
        EXPECT_EQ(At(image, abLeft, top - 1), 0xFFFFFFu) << rtl;
        const int outside = rtl ? cdLeft - 1 : cdLeft + cd;
        // The column just past the last run is untouched.
        EXPECT_EQ(At(image, outside, top), 0xFFFFFFu) << rtl;
        // Red text inside the green box.
        bool red = false;
        // Looks for a strongly red pixel anywhere in the "ab" box, since glyph shapes vary by
        // font.
        for (int x = abLeft; x < abLeft + ab; ++x)
            for (int y = top; y < top + fm.height(); ++y)
                red = red || (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100);
        EXPECT_TRUE(red) << rtl;
    }
}

// b.png is 8 × 8 but is drawn as WIDTH × HEIGHT, 10 × 6. Centred: (40 − 6) / 2 = 17. Right to
// left: 100 − 10 − 2 = 88. SUP: 0 + 1 = 1. SUB: 40 − 6 − 1 = 33.
TEST(SimpleHtml, DrawsPicturesInTheirBox)
{
    // IMG with spacing: left + HSPACE (right to left: right - width - HSPACE);
    // centred, raised (top + VSPACE) or lowered (bottom - height - VSPACE).
    struct Case {
        const char *html;
        bool rtl;
        QRect box;
    } cases[] = {
        {"<IMG SRC=b.png WIDTH=10 HEIGHT=6 HSPACE=2 VSPACE=1 />", false, QRect(2, 17, 10, 6)},
        {"<IMG SRC=b.png WIDTH=10 HEIGHT=6 HSPACE=2 VSPACE=1 />", true, QRect(100 - 12, 17, 10, 6)},
        {"<SUP><IMG SRC=b.png WIDTH=10 HEIGHT=6 HSPACE=2 VSPACE=1 /></SUP>", false, QRect(2, 1, 10, 6)},
        {"<SUB><IMG SRC=b.png WIDTH=10 HEIGHT=6 HSPACE=2 VSPACE=1 /></SUB>", false, QRect(2, 40 - 7, 10, 6)},
    };
    // Each case draws on a fresh white image.
    for (const auto &c : cases) {
        QImage image(100, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        TSimpleHTML doc(QString::fromUtf8(c.html));
        Pictures pictures;
        pictures.Attach(doc);
        QPainter painter(&image);
        TCanvas canvas(&image, &painter);
        canvas.rightToLeft = c.rtl;
        doc.Draw(canvas, QRect(0, 0, 100, 40));
        painter.end();
        // Finds the bounding box of every pixel that is not white.
        int minX = 100, minY = 40, maxX = -1, maxY = -1;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                if (At(image, x, y) != 0xFFFFFFu) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        EXPECT_EQ(QRect(QPoint(minX, minY), QPoint(maxX, maxY)), c.box) << c.html << " rtl " << c.rtl;
    }
}

// One link layout, left to right or right to left.
struct LinkCase {
    const char *html;
    bool rtl;
    // Expected rectangles, as functions of the plain 10-pt metrics:
    // x from the rectangle's left edge (left to right) or, right to left,
    // the distance of the link's right edge from the rectangle's right edge.
    const char *before;  // plain text ahead of the link
    const char *link;    // the link's text
    int place;           // 0 centred, 1 raised (SUP), 2 lowered (SUB)
};

std::ostream &operator<<(std::ostream &os, const LinkCase &c)
{
    return os << c.html << (c.rtl ? " rtl" : " ltr");
}

class SimpleHtmlLinks : public ::testing::TestWithParam<LinkCase> {};

// Collects the only link and checks its address, rectangle and hit test against metrics computed
// here.
TEST_P(SimpleHtmlLinks, RectangleAsDrawn)
{
    const LinkCase &c = GetParam();
    QImage device(10, 10, QImage::Format_RGB32);
    TCanvas canvas(&device);
    canvas.font = TenPoint();
    canvas.rightToLeft = c.rtl;
    const QRect rect(5, 3, 400, 40);
    TSimpleHTML doc(QString::fromUtf8(c.html));
    ASSERT_TRUE(doc.IsValid());
    TSimpleLinks links;
    ASSERT_EQ(doc.CollectLinks(canvas, rect, links), 1);
    ASSERT_EQ(links.Count(), 1);
    // "&amp;" in HREF is decoded to "&".
    EXPECT_EQ(links.Links(0), QStringLiteral("http://x/?a=1&b=2"));

    QFont linkFont = TenPoint();
    // SUP and SUB shrink 10 points to 70 %, that is 7 points.
    if (c.place) linkFont.setPointSize(7);
    const QFontMetrics plain(TenPoint(), &device), fm(linkFont, &device);
    const int before = plain.horizontalAdvance(QString::fromUtf8(c.before));
    const int w = fm.horizontalAdvance(QString::fromUtf8(c.link)), h = fm.height();
    // Right to left, the link's right edge lies before's width in from the rectangle's right edge.
    const int x = c.rtl ? rect.x() + rect.width() - before - w : rect.x() + before;
    // SUP at the top, SUB at the bottom, otherwise centred in the 40-pixel height.
    const int y = c.place == 1 ? rect.y() : c.place == 2 ? rect.y() + rect.height() - h : rect.y() + (40 - h) / 2;
    EXPECT_EQ(links.Bounds(0), QRect(x, y, w, h));
    // Hit tests take the top-left pixel and the pixel at (x + w − 1, y + h − 1), but not x + w or
    // x − 1, so the rectangle is inclusive at its top-left and exclusive past its width and
    // height.
    EXPECT_EQ(links.IndexOfLinkAt(x, y), 0);
    EXPECT_EQ(links.IndexOfLinkAt(x + w - 1, y + h - 1), 0);
    EXPECT_EQ(links.IndexOfLinkAt(x + w, y), -1);
    EXPECT_EQ(links.IndexOfLinkAt(x - 1, y), -1);
    EXPECT_EQ(links.IndexOfLinkAt(x, y - 1), -1);
}

// In the last case the first A has no HREF, so "ab " is only text before the link, and the nested
// A adds no second entry, so the outer link covers "li" and "nk" together.
INSTANTIATE_TEST_SUITE_P(
    Placements, SimpleHtmlLinks,
    ::testing::Values(
        LinkCase{"ab <A HREF=\"http://x/?a=1&amp;b=2\">link</A> cd", false, "ab ", "link", 0},
        LinkCase{"ab <A HREF=\"http://x/?a=1&amp;b=2\">link</A> cd", true, "ab ", "link", 0},
        LinkCase{"ab <SUP><A HREF=\"http://x/?a=1&amp;b=2\">link</A></SUP>", false, "ab ", "link", 1},
        LinkCase{"ab <SUP><A HREF=\"http://x/?a=1&amp;b=2\">link</A></SUP>", true, "ab ", "link", 1},
        LinkCase{"ab <SUB><A HREF=\"http://x/?a=1&amp;b=2\">link</A></SUB>", false, "ab ", "link", 2},
        LinkCase{"ab <SUB><A HREF=\"http://x/?a=1&amp;b=2\">link</A></SUB>", true, "ab ", "link", 2},
        // an inner link isn't collected on its own; A without HREF is no link
        LinkCase{"<A>ab </A><A HREF=\"http://x/?a=1&amp;b=2\">li<A HREF=y>nk</A></A>", false, "ab ", "link", 0}));

// CollectLinks returns how many it added and appends after entries already there, so the three
// links land at indexes 1 to 3.
TEST(SimpleHtml, LinksInDocumentOrderAndHitTest)
{
    QImage device(10, 10, QImage::Format_RGB32);
    TCanvas canvas(&device);
    canvas.font = TenPoint();
    TSimpleHTML doc(QStringLiteral("<A HREF=one>1</A> - <B><A HREF=two>2</A></B><IMG WIDTH=30 /><A HREF=three>3</A>"));
    TSimpleLinks links;
    // Placed at index 0 so the appended links follow it.
    links.Add(QStringLiteral("kept"), QRect(0, 0, 1, 1));
    EXPECT_EQ(doc.CollectLinks(canvas, QRect(0, 0, 500, 30), links), 3);
    ASSERT_EQ(links.Count(), 4);
    EXPECT_EQ(links.Links(1), QStringLiteral("one"));
    EXPECT_EQ(links.Links(2), QStringLiteral("two"));
    EXPECT_EQ(links.Links(3), QStringLiteral("three"));
    EXPECT_LT(links.Bounds(1).right(), links.Bounds(2).left());
    // The 30-pixel picture between "two" and "three" pushes "three" right by exactly 30.
    EXPECT_EQ(links.Bounds(3).left(), links.Bounds(2).right() + 1 + 30);
    // (0,0) lies in "kept" and possibly in "one" too; the earlier entry wins.
    EXPECT_EQ(links.IndexOfLinkAt(0, 0), 0);  // the first matching region wins
    // A region given whole.
    links.Add(QStringLiteral("round"), QRegion(QRect(600, 0, 10, 10), QRegion::Ellipse));
    EXPECT_EQ(links.IndexOfLinkAt(605, 5), 4);
    EXPECT_EQ(links.IndexOfLinkAt(600, 0), -1);
    // Clear empties the list, so nothing is hit afterwards.
    links.Clear();
    EXPECT_EQ(links.Count(), 0);
    EXPECT_EQ(links.IndexOfLinkAt(0, 0), -1);
}

// DUR is an element without style: drawing never waits.
TEST(SimpleHtml, DurDoesNotWait)
{
    // 100 DUR elements, each drawn as ordinary text.
    const QString text = QStringLiteral("<DUR>x</DUR>").repeated(100);
    TSimpleHTML doc(text);
    ASSERT_TRUE(doc.IsValid());
    QImage image(400, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvas canvas(&image, &painter);
    QElapsedTimer timer;
    timer.start();
    doc.Draw(canvas, image.rect());
    // A wait of 500 ms per element would take 50 s.
    EXPECT_LT(timer.elapsed(), 5000);
}

}  // namespace
