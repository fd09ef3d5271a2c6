// Fuzz target of the simple HTML layout: any text is parsed, measured on an
// image, drawn left to right and right to left, and asked for its links.
//
// Input: the bytes as UTF-8; bytes starting with FF FE are the rest as
// UTF-16 (little endian, lone surrogates and all).
//
// Properties, checked on every input (a violation aborts):
// - no crash, no sanitizer report, no hang (the fuzzer's timeout);
// - the tree keeps its shape: a node has its own text or children, never
//   both; text runs have no children; tag names have no lower-case ASCII;
//   no element is nested deeper than the limit;
// - a link is collected per A with HREF outside another such link;
// - a valid document's inner HTML parses again, validly, to the same inner
//   HTML; and to the same tree when the text holds no comment (a comment
//   splits the text around it into two runs that its inner HTML joins).

#include "controls/simplehtml.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tarsel;

namespace {

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "simplehtml_fuzz: %s:%d: property violated: %s\n", __FILE__,       \
                         __LINE__, #cond);                                                         \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

bool Ready()
{
    static bool ready = [] {
        if (!QGuiApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "fuzz-simplehtml";
            static char *argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives as long as the process
        }
        return true;
    }();
    return ready;
}

// Pictures without files: a small image whose size follows from the address.
void GetImage(TSimpleHTML &, const QString &uri, QImage &image)
{
    unsigned sum = 0;
    for (QChar c : uri) sum = sum * 31 + c.unicode();
    const int w = int(uri.size() % 17), h = int(sum % 13);
    if (w > 0 && h > 0) {
        image = QImage(w, h, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
    }
}

void CheckShape(const TSimpleHTMLNode &node, int depth)
{
    FUZZ_CHECK(depth <= TSimpleHTML::kMaxDepth + 1);
    FUZZ_CHECK(!(node.HasChildren() && !node.Text().isEmpty()));
    if (node.TagName().isEmpty()) {
        FUZZ_CHECK(!node.HasChildren());
        FUZZ_CHECK(!node.Text().isEmpty());
        FUZZ_CHECK(node.AttributeNames().isEmpty());
    }
    for (QChar c : node.TagName()) FUZZ_CHECK(!(c >= u'a' && c <= u'z'));
    for (const QString &name : node.AttributeNames()) FUZZ_CHECK(!node.Attributes(name).isEmpty());
    for (int i = 0; i < node.ChildCount(); ++i) {
        const TSimpleHTMLNode *child = node.Children(i);
        FUZZ_CHECK(child->Parent() == &node);
        CheckShape(*child, depth + 1);
    }
}

int CountLinks(const TSimpleHTMLNode &node)
{
    if (node.TagName() == u"A" && node.HasAttribute(QStringLiteral("HREF"))) return 1;
    int n = 0;
    for (int i = 0; i < node.ChildCount(); ++i) n += CountLinks(*node.Children(i));
    return n;
}

void Lay(TSimpleHTML &doc, bool rightToLeft)
{
    static QImage image(256, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);

    TCanvas measure(&image);
    measure.font = font;
    measure.rightToLeft = rightToLeft;
    const QSize size = doc.Extend(measure);
    FUZZ_CHECK(size.width() >= 0 && size.height() >= 0);

    QPainter painter(&image);
    TCanvas canvas(&image, &painter);
    canvas.font = font;
    canvas.textColor = Qt::black;
    canvas.rightToLeft = rightToLeft;
    const QRect rect(4, 0, 248, 40);
    doc.Draw(canvas, rect);
    // Drawing puts the canvas's style back.
    FUZZ_CHECK(canvas.font == font && canvas.rightToLeft == rightToLeft && !canvas.raised && !canvas.lowered);

    TSimpleLinks links;
    const int added = doc.CollectLinks(canvas, rect, links);
    FUZZ_CHECK(added == links.Count());
    FUZZ_CHECK(added == CountLinks(doc));
    for (int i = 0; i < links.Count(); ++i) {
        const QRect b = links.Bounds(i);
        if (!b.isEmpty()) FUZZ_CHECK(links.IndexOfLinkAt(b.left(), b.top()) <= i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Ready();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Ready();
    QString text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        QByteArray rest(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
        text = QString(reinterpret_cast<const QChar *>(rest.constData()), rest.size() / 2);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    }

    TSimpleHTML doc(text);
    doc.OnGetImage = GetImage;
    CheckShape(doc, 0);
    FUZZ_CHECK(doc.IsValid() == (doc.ErrorPosition() < 0));
    FUZZ_CHECK(doc.ErrorPosition() <= text.size());
    Lay(doc, false);
    Lay(doc, true);
    (void)doc.InnerText();
    const QString inner = doc.InnerHTML();

    if (doc.IsValid()) {
        TSimpleHTML again(inner);
        FUZZ_CHECK(again.IsValid());
        FUZZ_CHECK(again.InnerHTML() == inner);
        if (!text.contains(QStringLiteral("<!--"))) FUZZ_CHECK(DumpSimpleHtml(again) == DumpSimpleHtml(doc));
    }
    return 0;
}
