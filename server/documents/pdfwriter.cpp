/*
 * Renders a tabular A4 report into PDF bytes with QPdfWriter, and formats money, quantities, dates
 * and masked card numbers in Turkish style. PdfReport collects the issuer, header fields, columns,
 * rows, totals and notes. render turns each part into an Item with a measured height and a paint
 * closure, assigns the items to pages in a first pass, then paints each page and its footer in a
 * second pass. TextBlock wraps text once, so the heights measured match what is drawn.
 * DocumentFontFamily settles the font once per process and needs a QGuiApplication.
 */
#include "server/documents/pdfwriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

namespace tarsel::server {

namespace {

// All lengths are device pixels at 300 dpi: Mm turns 25.4 mm into 300 px and the 8 mm footer into
// about 94.5 px.
constexpr int kDpi = 300;
constexpr double kMarginMm = 15.0;

double Mm(double mm) { return mm * kDpi / 25.4; }

const QColor kInk(0x20, 0x20, 0x20);
const QColor kMuted(0x60, 0x66, 0x70);
const QColor kAccent(0x1F, 0x4E, 0x79);
const QColor kGrid(0xB0, 0xB7, 0xC3);
const QColor kStripe(0xF2, 0xF5, 0xF9);
const QColor kSection(0xDC, 0xE6, 0xF1);

// Font files registered by hand when the DejaVu Sans family is not installed.
const char *const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
};

// Text set as one block of wrapped lines (long words break anywhere), the
// same way for measuring and for drawing.
class TextBlock {
public:
    // Newlines become line separators, so the one layout treats them as hard breaks. Lines are
    // created until the text runs out, each placed under the one before, and the height is their
    // sum. Widths below 1 are raised to 1 so very narrow columns still lay out.
    TextBlock(const QString &text, const QFont &font, QPaintDevice *device, double width,
              Qt::Alignment align = Qt::AlignLeft)
        : layout_(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font, device)
    {
        QTextOption option(align | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        layout_.setCacheEnabled(true);
        layout_.beginLayout();
        double y = 0;
        for (;;) {
            QTextLine line = layout_.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout_.endLayout();
        height_ = y;
    }
    double height() const { return height_; }
    void draw(QPainter &p, QPointF topLeft) const { layout_.draw(&p, topLeft); }

private:
    QTextLayout layout_;
    double height_ = 0;
};

// One piece of the page flow.
struct Item {
    double height = 0;
    double spaceAfter = 0;
    bool tableRow = false;      // a page break before it repeats the table header
    bool keepWithNext = false;  // never the last item of a page
    std::function<void(QPainter &, const QRectF &)> paint;
};

// y is measured from the top of the page body, which starts at the top margin.
struct Placed {
    int item;  // index into items, or -1 for the repeated table header
    double y;
};

}  // namespace

// Throws PdfError when the application is not a QGuiApplication. The search runs once: an
// installed family is preferred, otherwise each existing file is registered and the first family
// name found is used. An empty result is kept too, so later calls throw again without searching.
QString DocumentFontFamily()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw PdfError("PDF oluşturulamadı: sunucu grafik altyapısı (QGuiApplication) olmadan çalışıyor");
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        const QString wanted = QStringLiteral("DejaVu Sans");
        if (QFontDatabase::families().contains(wanted)) {
            family = wanted;
            return;
        }
        for (const char *path : kFontFiles) {
            if (!QFile::exists(QString::fromLatin1(path))) continue;
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            if (id >= 0 && family.isEmpty()) {
                const QStringList names = QFontDatabase::applicationFontFamilies(id);
                if (!names.isEmpty()) family = names.first();
            }
        }
    });
    if (family.isEmpty())
        throw PdfError("PDF oluşturulamadı: DejaVu yazı tipi bulunamadı (fonts-dejavu-core paketi kurulu olmalı)");
    return family;
}

void PdfReport::setColumns(std::vector<PdfColumn> columns)
{
    // Rows are checked against the column count when added, so columns must come first.
    if (!rows_.empty()) throw std::invalid_argument("PdfReport: columns must be set before rows are added");
    columns_ = std::move(columns);
}

void PdfReport::addRow(const QStringList &cells)
{
    // Each row needs exactly one cell per column.
    if (cells.size() != qsizetype(columns_.size()))
        throw std::invalid_argument("PdfReport: a row has " + std::to_string(cells.size()) + " cells for " +
                                    std::to_string(columns_.size()) + " columns");
    rows_.push_back({cells, false});
}

void PdfReport::addSectionRow(const QString &text)
{
    if (columns_.empty()) throw std::invalid_argument("PdfReport: a section row needs columns");
    // A section row keeps its text as a single cell and spans the whole table.
    rows_.push_back({QStringList{text}, true});
}

// Builds the whole document in memory and throws PdfError when the font, page layout, painter, a
// new page or the output fails. On success it stores the page count in lastPageCount_.
QByteArray PdfReport::render() const
{
    const QString family = DocumentFontFamily();

    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kDpi);
    writer.setCreator(creator_);
    writer.setTitle(title_);
    const QPageLayout layout(QPageSize(QPageSize::A4),
                             orientation_ == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    if (!writer.setPageLayout(layout)) throw PdfError("PDF oluşturulamadı: sayfa düzeni ayarlanamadı");

    QPainter painter;
    if (!painter.begin(&writer)) throw PdfError("PDF oluşturulamadı: çizim başlatılamadı");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The painter's coordinates start at the margins.
    const QRect paint = writer.pageLayout().paintRectPixels(kDpi);
    const double pageW = paint.width();
    const double pageH = paint.height();
    // A strip at the bottom of each page is kept for the footer; items stop above it.
    const double footerH = Mm(8);
    const double bodyBottom = pageH - footerH;

    auto font = [&](double pt, bool bold = false, bool italic = false) {
        QFont f(family);
        f.setPointSizeF(pt);
        f.setBold(bold);
        f.setItalic(italic);
        f.setStyleStrategy(QFont::PreferOutline);
        return f;
    };
    const QFont fTitle = font(15, true), fSubtitle = font(9.5), fIssuer = font(12, true), fIssuerLine = font(8),
                fLabel = font(8.5, true), fValue = font(8.5), fHead = font(8, true), fCell = font(8),
                fSectionRow = font(8.5, true), fTotal = font(9), fGrand = font(11, true), fNote = font(8),
                fFooter = font(7);
    QPaintDevice *dev = &writer;
    // Cell padding and the width of the grid lines.
    const double pad = Mm(1.2);
    const double rule = Mm(0.2);

    std::vector<Item> items;

    // Issuer (left) and title (right).
    {
        // Issuer and title each get half the width less 3 mm, leaving a gap between them.
        const double half = pageW * 0.5 - Mm(3);
        // The blocks sit behind a shared_ptr so that the paint closure, which std::function must
        // be able to copy, shares them instead of copying each QTextLayout.
        auto issuer = std::make_shared<std::deque<TextBlock>>();
        if (!issuerName_.isEmpty()) issuer->emplace_back(issuerName_, fIssuer, dev, half);
        for (const QString &l : issuerLines_) issuer->emplace_back(l, fIssuerLine, dev, half);
        auto titles = std::make_shared<std::deque<TextBlock>>();
        if (!title_.isEmpty()) titles->emplace_back(title_, fTitle, dev, half, Qt::AlignRight);
        if (!subtitle_.isEmpty()) titles->emplace_back(subtitle_, fSubtitle, dev, half, Qt::AlignRight);
        const bool hasName = !issuerName_.isEmpty();
        double hl = 0, hr = 0;
        for (const auto &b : *issuer) hl += b.height();
        // Each title line is followed by 1 mm, just as the paint closure spaces them.
        for (const auto &b : *titles) hr += b.height() + Mm(1);
        if (hl > 0 || hr > 0) {
            Item it;
            // The taller side plus 3 mm, with room for the rule along the bottom.
            it.height = std::max(hl, hr) + Mm(3);
            it.spaceAfter = Mm(4);
            it.paint = [=](QPainter &p, const QRectF &r) {
                double y = r.top();
                for (std::size_t i = 0; i < issuer->size(); ++i) {
                    // The first issuer line is in the accent colour only when it is the issuer
                    // name.
                    p.setPen(i == 0 && hasName ? kAccent : kMuted);
                    (*issuer)[i].draw(p, QPointF(r.left(), y));
                    y += (*issuer)[i].height();
                }
                y = r.top();
                p.setPen(kAccent);
                for (std::size_t i = 0; i < titles->size(); ++i) {
                    if (i == 1) p.setPen(kInk);
                    (*titles)[i].draw(p, QPointF(r.right() - half, y));
                    y += (*titles)[i].height() + Mm(1);
                }
                p.setPen(QPen(kAccent, Mm(0.5)));
                p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
            };
            items.push_back(std::move(it));
        }
    }

    // Header fields, two per line.
    {
        // Two field columns with a 6 mm gap, each label taking 38%; on portrait A4 (180 mm body)
        // that is about 87 mm columns with 33 mm labels.
        const double colW = (pageW - Mm(6)) / 2;
        const double labelW = colW * 0.38;
        for (std::size_t i = 0; i < fields_.size(); i += 2) {
            auto blocks = std::make_shared<std::deque<TextBlock>>();
            double h = 0;
            for (std::size_t j = i; j < std::min(i + 2, fields_.size()); ++j) {
                blocks->emplace_back(fields_[j].label + QLatin1Char(':'), fLabel, dev, labelW - Mm(1));
                blocks->emplace_back(fields_[j].value, fValue, dev, colW - labelW);
                // The row is as tall as the tallest of its label and value blocks.
                h = std::max({h, (*blocks)[blocks->size() - 2].height(), blocks->back().height()});
            }
            Item it;
            it.height = h + Mm(1.2);
            // Only the last field row gets space below; 5 fields make rows at i = 0, 2, 4, and
            // only the row at 4 gets 4 mm.
            it.spaceAfter = (i + 2 >= fields_.size()) ? Mm(4) : 0;
            it.paint = [=](QPainter &p, const QRectF &r) {
                for (std::size_t k = 0; k < blocks->size(); k += 2) {
                    // k / 2 is the field column, so the second pair moves right by one column
                    // width plus the gap.
                    const double x = r.left() + (k / 2) * (colW + Mm(6));
                    p.setPen(kMuted);
                    (*blocks)[k].draw(p, QPointF(x, r.top()));
                    p.setPen(kInk);
                    (*blocks)[k + 1].draw(p, QPointF(x + labelW, r.top()));
                }
            };
            items.push_back(std::move(it));
        }
    }

    // The table.
    int headerItem = -1;
    std::vector<double> colX, colW;
    if (!columns_.empty()) {
        double sum = 0;
        // Weights below 0.01 count as 0.01; widths are shares of the page width, so weights 2, 1,
        // 1 on 180 mm give 90, 45 and 45 mm.
        for (const auto &c : columns_) sum += std::max(0.01, c.weight);
        double x = 0;
        for (const auto &c : columns_) {
            colX.push_back(x);
            colW.push_back(pageW * std::max(0.01, c.weight) / sum);
            x += colW.back();
        }
        // Column titles.
        {
            auto blocks = std::make_shared<std::deque<TextBlock>>();
            double h = 0;
            for (std::size_t c = 0; c < columns_.size(); ++c) {
                blocks->emplace_back(columns_[c].title, fHead, dev, colW[c] - 2 * pad, columns_[c].align);
                h = std::max(h, blocks->back().height());
            }
            Item it;
            it.height = h + 2 * pad;
            // Kept with the next item, so a title row is never left alone at the bottom of a page.
            it.keepWithNext = true;
            it.paint = [=](QPainter &p, const QRectF &r) {
                p.fillRect(QRectF(r.left(), r.top(), pageW, r.height()), kAccent);
                p.setPen(Qt::white);
                for (std::size_t c = 0; c < blocks->size(); ++c)
                    (*blocks)[c].draw(p, QPointF(r.left() + colX[c] + pad, r.top() + pad));
            };
            // Stored so that the page flow can repeat the title row on later pages.
            headerItem = int(items.size());
            items.push_back(std::move(it));
        }
        int stripe = 0;
        for (const Row &row : rows_) {
            auto blocks = std::make_shared<std::deque<TextBlock>>();
            double h = 0;
            const bool section = row.section;
            if (section) {
                blocks->emplace_back(row.cells.value(0), fSectionRow, dev, pageW - 2 * pad);
                h = blocks->back().height();
                // Restarting the count leaves the first data row after a section unshaded.
                stripe = 0;
            } else {
                for (std::size_t c = 0; c < columns_.size(); ++c) {
                    blocks->emplace_back(row.cells[qsizetype(c)], fCell, dev, colW[c] - 2 * pad, columns_[c].align);
                    h = std::max(h, blocks->back().height());
                }
            }
            // Data rows alternate, shading the second, fourth and so on after the table start or a
            // section.
            const bool shaded = !section && (stripe++ % 2 == 1);
            Item it;
            it.height = h + 2 * pad;
            it.tableRow = true;
            it.keepWithNext = section;
            it.paint = [=](QPainter &p, const QRectF &r) {
                const QRectF band(r.left(), r.top(), pageW, r.height());
                if (section) p.fillRect(band, kSection);
                else if (shaded) p.fillRect(band, kStripe);
                p.setPen(QPen(kGrid, rule));
                p.drawLine(band.bottomLeft(), band.bottomRight());
                p.setPen(kInk);
                p.save();
                // The clip keeps text inside the row band when the page flow cuts the row short.
                p.setClipRect(band);
                if (section) {
                    (*blocks)[0].draw(p, QPointF(r.left() + pad, r.top() + pad));
                } else {
                    for (std::size_t c = 0; c < blocks->size(); ++c)
                        (*blocks)[c].draw(p, QPointF(r.left() + colX[c] + pad, r.top() + pad));
                }
                p.restore();
            };
            items.push_back(std::move(it));
        }
        // A placeholder row when there is no data; marking it as a table row repeats the titles if
        // it starts a new page.
        if (rows_.empty() && !emptyText_.isEmpty()) {
            auto block = std::make_shared<TextBlock>(emptyText_, font(8, false, true), dev, pageW - 2 * pad,
                                                     Qt::AlignHCenter);
            Item it;
            it.height = block->height() + 4 * pad;
            it.tableRow = true;
            it.paint = [=](QPainter &p, const QRectF &r) {
                p.setPen(kMuted);
                block->draw(p, QPointF(r.left() + pad, r.top() + 2 * pad));
                p.setPen(QPen(kGrid, rule));
                p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.left() + pageW, r.bottom()));
            };
            items.push_back(std::move(it));
        }
        // The title row is always added, so items holds at least one table item here.
        items.back().spaceAfter = Mm(4);
    }

    // Totals, right-aligned.
    if (!totals_.empty()) {
        // The totals block is right-aligned, at most 95 mm wide, with values taking 45% of it.
        const double blockW = std::min(pageW, Mm(95));
        const double valueW = blockW * 0.45;
        struct Line {
            std::shared_ptr<TextBlock> label, value;
            bool emphasised;
        };
        auto lines = std::make_shared<std::vector<Line>>();
        double h = 0;
        for (const Total &t : totals_) {
            const QFont &f = t.emphasised ? fGrand : fTotal;
            Line l{std::make_shared<TextBlock>(t.label, f, dev, blockW - valueW - pad, Qt::AlignRight),
                   std::make_shared<TextBlock>(t.value, f, dev, valueW, Qt::AlignRight), t.emphasised};
            // An emphasised line reserves 2.5 pads: 1.5 for the rule above it plus the usual pad
            // below.
            h += std::max(l.label->height(), l.value->height()) + (t.emphasised ? 2.5 * pad : pad);
            lines->push_back(l);
        }
        Item it;
        it.height = h;
        it.spaceAfter = Mm(5);
        it.paint = [=](QPainter &p, const QRectF &r) {
            double y = r.top();
            const double x0 = r.left() + pageW - blockW;
            for (const Line &l : *lines) {
                if (l.emphasised) {
                    p.setPen(QPen(kAccent, Mm(0.4)));
                    p.drawLine(QPointF(x0, y + pad * 0.5), QPointF(x0 + blockW, y + pad * 0.5));
                    y += 1.5 * pad;
                }
                p.setPen(l.emphasised ? kAccent : kMuted);
                l.label->draw(p, QPointF(x0, y));
                p.setPen(l.emphasised ? kAccent : kInk);
                l.value->draw(p, QPointF(x0 + blockW - valueW, y));
                y += std::max(l.label->height(), l.value->height()) + pad;
            }
        };
        items.push_back(std::move(it));
    }

    // Each note is its own item, so a page break can fall between notes.
    for (const QString &note : notes_) {
        auto block = std::make_shared<TextBlock>(note, fNote, dev, pageW);
        Item it;
        it.height = block->height();
        it.spaceAfter = Mm(2);
        it.paint = [=](QPainter &p, const QRectF &r) {
            p.setPen(kInk);
            block->draw(p, r.topLeft());
        };
        items.push_back(std::move(it));
    }

    // Page flow: items go down the page; an item that does not fit starts a
    // new page (unless it is the first on its page, then it is cut). Inside
    // the table a new page starts with the column titles again; a title row
    // or section row is never left alone at the bottom of a page.
    std::vector<std::vector<Placed>> pages(1);
    double y = 0;
    // An item needs its own height plus that of every following item in an unbroken keepWithNext
    // chain. A section row followed by a data row therefore moves to the next page along with it.
    // spaceAfter is not counted.
    auto fits = [&](std::size_t i) {
        double need = items[i].height;
        for (std::size_t j = i; items[j].keepWithNext && j + 1 < items.size(); ++j) need += items[j + 1].height;
        return y + need <= bodyBottom;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first item on a page is placed even when it does not fit, so an oversized item
        // cannot cause endless new pages.
        if (!pages.back().empty() && !fits(i)) {
            pages.emplace_back();
            y = 0;
            // Marks the repeated title row with -1 and moves the next item below it.
            if (items[i].tableRow && headerItem >= 0) {
                pages.back().push_back({-1, y});
                y += items[std::size_t(headerItem)].height;
            }
        }
        pages.back().push_back({int(i), y});
        // spaceAfter counts even at the page end; y starts again at 0 on a new page.
        y += items[i].height + items[i].spaceAfter;
    }
    const int pageCount = int(pages.size());

    for (int pg = 0; pg < pageCount; ++pg) {
        // painter.begin opened the first page; each later page needs newPage.
        if (pg > 0 && !writer.newPage()) {
            painter.end();
            throw PdfError("PDF oluşturulamadı: yeni sayfa açılamadı");
        }
        for (const Placed &pl : pages[std::size_t(pg)]) {
            const Item &it = items[std::size_t(pl.item < 0 ? headerItem : pl.item)];
            painter.save();
            // The height is cut at the body bottom, so an item taller than the page ends there.
            it.paint(painter, QRectF(0, pl.y, pageW, std::min(it.height, bodyBottom - pl.y)));
            painter.restore();
        }
        // Footer.
        const double fy = pageH - footerH + Mm(2.5);
        painter.setPen(QPen(kGrid, rule));
        painter.drawLine(QPointF(0, fy - Mm(1)), QPointF(pageW, fy - Mm(1)));
        painter.setPen(kMuted);
        const QString pageText = QStringLiteral("Sayfa %1 / %2").arg(pg + 1).arg(pageCount);
        // The page number is right-aligned in the last 30 mm; the footer text gets the rest of the
        // width less a 4 mm gap.
        TextBlock number(pageText, fFooter, dev, Mm(30), Qt::AlignRight);
        number.draw(painter, QPointF(pageW - Mm(30), fy));
        if (!footer_.isEmpty()) {
            TextBlock foot(footer_, fFooter, dev, pageW - Mm(34));
            foot.draw(painter, QPointF(0, fy));
        }
    }
    // lastPageCount_ is set only after the painter has finished successfully.
    if (!painter.end()) throw PdfError("PDF oluşturulamadı: çizim tamamlanamadı");
    lastPageCount_ = pageCount;
    buffer.close();
    // Valid output begins with the PDF signature.
    if (!out.startsWith("%PDF")) throw PdfError("PDF oluşturulamadı: çıktı boş");
    return out;
}

QString FormatMoneyTr(double value)
{
    static const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // Round half away from zero to cents first, so -0,004 does not print as -0,00.
    double cents = std::round(value * 100.0);
    // -0.0 compares equal to 0, so this stores a positive zero.
    if (cents == 0) cents = 0;  // no negative zero
    return tr.toString(cents / 100.0, 'f', 2);
}

QString FormatQuantityTr(double value)
{
    static const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // Rounds to three decimals, then drops trailing zeros and a bare decimal comma: 2.5 gives
    // 2,500 and then 2,5; 3 gives 3.
    QString s = tr.toString(std::round(value * 1000.0) / 1000.0, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char(','))) s.chop(1);
    return s;
}

QString FormatDateTr(const QDate &date)
{
    // An invalid date gives an empty string.
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString FormatDateTimeTr(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

// Keeps digits and asterisks already present. Numbers of 10 or more characters keep the first six
// and last four; shorter ones keep only the last four. The result is grouped by four, so 16
// characters read like 1234 56** **** 7890.
QString MaskCardNumber(const QString &cardNumber)
{
    QString digits;
    for (QChar c : cardNumber)
        if (c.isDigit() || c == QLatin1Char('*')) digits += c;
    const qsizetype n = digits.size();
    if (n == 0) return QString();
    const qsizetype keepHead = n >= 10 ? 6 : 0;
    for (qsizetype i = keepHead; i < n - 4; ++i) digits[i] = QLatin1Char('*');
    QString grouped;
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && i % 4 == 0) grouped += QLatin1Char(' ');
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace tarsel::server
