// The simple HTML layout: parsing into a tree (tables of documents and their
// trees), texts of a subtree, styles, measuring, drawing, links, pictures and
// the limits that keep untrusted text cheap.

#include "controls/simplehtml.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tarsel;

namespace {

struct ParseCase {
    const char *input;  // UTF-8
    bool valid;
    const char *tree;   // DumpSimpleHtml of the document
    int errorPosition;  // -1 when valid
};

std::ostream &operator<<(std::ostream &os, const ParseCase &c)
{
    return os << c.input;
}

class SimpleHtmlParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SimpleHtmlParse, TreeValidityAndStop)
{
    const ParseCase &c = GetParam();
    TSimpleHTML doc(QString::fromUtf8(c.input));
    EXPECT_EQ(doc.IsValid(), c.valid);
    EXPECT_EQ(DumpSimpleHtml(doc), QString::fromUtf8(c.tree));
    EXPECT_EQ(doc.ErrorPosition(), c.errorPosition);
}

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
    const char *input;
    const char *innerText;
    const char *innerHtml;
};

class SimpleHtmlTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(SimpleHtmlTexts, InnerTextAndInnerHtml)
{
    const TextCase &c = GetParam();
    TSimpleHTML doc(QString::fromUtf8(c.input));
    EXPECT_EQ(doc.InnerText(), QString::fromUtf8(c.innerText));
    EXPECT_EQ(doc.InnerHTML(), QString::fromUtf8(c.innerHtml));
}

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

TEST(SimpleHtml, OuterHtmlWritesEntitiesOfTextAndAttributes)
{
    TSimpleHTML parsed(QStringLiteral("<A HREF=x>a&lt;b</A>"));
    ASSERT_TRUE(parsed.IsValid());
    EXPECT_EQ(parsed.Children(0)->OuterHTML(), QStringLiteral(R"~(<A HREF="x">a&lt;b</A>)~"));

    // The same element built by hand.
    TSimpleHTML built{QString()};
    TSimpleHTMLNode *a = built.AddChild(QStringLiteral("A"));
    a->SetAttribute(QStringLiteral("HREF"), QStringLiteral("x"));
    a->SetText(QStringLiteral("a<b"));
    EXPECT_EQ(a->OuterHTML(), QStringLiteral(R"~(<A HREF="x">a&lt;b</A>)~"));
    EXPECT_EQ(a->InnerHTML(), QStringLiteral("a&lt;b"));
    EXPECT_EQ(a->InnerText(), QStringLiteral("a<b"));
    EXPECT_EQ(a->Document(), &built);
    EXPECT_EQ(a->Index(), 0);
    // A text run's outer HTML is its inner HTML.
    TSimpleHTMLNode *t = built.AddChild(QString());
    t->SetText(QStringLiteral("\"&"));
    EXPECT_EQ(t->OuterHTML(), QStringLiteral("&quot;&amp;"));
    EXPECT_EQ(t->Index(), 1);
}

TEST(SimpleHtml, TreeOperations)
{
    TSimpleHTML doc(QStringLiteral("<B>1</B><I>2</I><U>3</U>"));
    ASSERT_EQ(doc.ChildCount(), 3);
    EXPECT_EQ(doc.Index(), 0);
    EXPECT_EQ(doc.Document(), &doc);
    doc.RemoveChild(1);
    EXPECT_EQ(DumpSimpleHtml(doc), QStringLiteral(R"~(HTML[B"1" U"3"])~"));
    EXPECT_EQ(doc.Children(1)->Index(), 1);
    doc.RemoveChild(5);  // out of range: nothing
    EXPECT_EQ(doc.ChildCount(), 2);
    doc.RemoveAllChildren();
    doc.RemoveAllChildren();
    EXPECT_FALSE(doc.HasChildren());

    // Attribute names match without regard to case; an empty value removes.
    TSimpleHTMLNode *f = doc.AddChild(QStringLiteral("FONT"));
    f->SetAttribute(QStringLiteral("Color"), QStringLiteral("red"));
    EXPECT_EQ(f->Attributes(QStringLiteral("COLOR")), QStringLiteral("red"));
    EXPECT_TRUE(f->HasAttribute(QStringLiteral("color")));
    f->SetAttribute(QStringLiteral("COLOR"), QString());
    EXPECT_FALSE(f->HasAttribute(QStringLiteral("Color")));
    EXPECT_TRUE(f->AttributeNames().isEmpty());
    EXPECT_EQ(f->Attributes(QStringLiteral("SIZE")), QString());

    // A node outside a document has no document.
    TSimpleHTMLNode loose(nullptr, QStringLiteral("B"));
    EXPECT_EQ(loose.AddChild(QString())->Document(), nullptr);
}

TEST(SimpleHtml, EntityTableHasSixtyNamesInOrder)
{
    const auto &t = SimpleHtmlEntities();
    ASSERT_EQ(t.size(), 60u);
    EXPECT_EQ(t.front(), std::make_pair(QStringLiteral("nbsp"), char16_t(160)));
    EXPECT_EQ(t.back(), std::make_pair(QStringLiteral("divide"), char16_t(247)));
    // Each name parses to its character and is written back under its name.
    for (const auto &[name, ch] : t) {
        TSimpleHTML doc(QLatin1Char('&') + name + QLatin1Char(';'));
        EXPECT_EQ(doc.Text(), QString(QChar(ch))) << name.toStdString();
        EXPECT_EQ(EncodeSimpleHtmlEntities(doc.Text()), QLatin1Char('&') + name + QLatin1Char(';'));
    }
}

// Re-parsing a valid document's inner HTML gives the same tree.
TEST(SimpleHtml, InnerHtmlParsesBackToTheSameTree)
{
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
    for (const char *text : documents) {
        TSimpleHTML doc(QString::fromUtf8(text));
        ASSERT_TRUE(doc.IsValid()) << text;
        TSimpleHTML again(doc.InnerHTML());
        EXPECT_TRUE(again.IsValid()) << text;
        EXPECT_EQ(DumpSimpleHtml(again), DumpSimpleHtml(doc)) << text;
    }
}

// ---- limits ----

TEST(SimpleHtml, NestingDeeperThanTheLimitStopsParsing)
{
    const auto nested = [](int depth) {
        return QStringLiteral("<B>").repeated(depth) + QStringLiteral("x") + QStringLiteral("</B>").repeated(depth);
    };
    const auto depthOf = [](const TSimpleHTMLNode &root) {
        int d = 0;
        for (const TSimpleHTMLNode *n = &root; n->HasChildren(); n = n->Children(0)) ++d;
        return d;
    };
    TSimpleHTML ok(nested(TSimpleHTML::kMaxDepth));
    EXPECT_TRUE(ok.IsValid());
    EXPECT_EQ(depthOf(ok), 256);
    TSimpleHTML deep(nested(TSimpleHTML::kMaxDepth + 1));
    EXPECT_FALSE(deep.IsValid());
    EXPECT_EQ(depthOf(deep), 256);  // the tree so far is kept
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
    const qsizetype mb = 1 << 20;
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
    QString manyAttributes = QStringLiteral("<B");
    for (int i = 0; i < 100000; ++i) manyAttributes += QStringLiteral(" a%1=1").arg(i);
    manyAttributes += QStringLiteral(">x</B>");

    int shape = 0;
    for (const QString &text : inputs) {
        QElapsedTimer timer;
        timer.start();
        TSimpleHTML doc(text);
        EXPECT_LT(timer.elapsed(), 2000) << "shape " << shape;
        ++shape;
    }
    QElapsedTimer timer;
    timer.start();
    TSimpleHTML attrs(manyAttributes);
    EXPECT_LT(timer.elapsed(), 2000) << "100,000 attributes on one element";
    EXPECT_TRUE(attrs.IsValid());
    EXPECT_EQ(attrs.Children(0)->AttributeNames().size(), 100000);
}

}  // namespace
