/*
 * Window-free rules for the banners and the ticker: which ticker links may open, which ticker
 * texts show, how the bottom banner bitmap is decoded, and how picture sizes are fitted.
 * BottomBannerPicture uses FitPictureSize to bound a large bitmap while it is read.
 */
#include "promo/bannerlogic.h"

#include "util/text.h"

#include <QBuffer>
#include <QImageReader>

namespace tarsel {

std::optional<QUrl> OpenableTickerLink(const QString &link)
{
    const QString text = link.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Control characters have no business in an address from a ticker.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
    // StrictMode makes QUrl reject invalid characters instead of correcting them. A relative
    // address has no scheme and is refused.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // An http address without a host, such as "http:/path", is refused.
        if (url.host().isEmpty()) return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty()) return std::nullopt;
        return url;
    }
    return std::nullopt;
}

std::optional<QString> TickerItemText(const QString &text)
{
    if (IsBlank(text)) return std::nullopt;
    return text;
}

QImage BottomBannerPicture(const QByteArray &bytes)
{
    if (bytes.size() < kBottomBannerMinBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // The format is forced to BMP rather than guessed from the content, so only a bitmap decodes.
    reader.setDecideFormatFromContent(false);
    // A bitmap header may announce any size; the strip never shows more
    // than the maximum height, so a huge picture is read scaled.
    const QSize announced = reader.size();
    if (announced.isValid() && announced.height() > kBottomBannerMaxHeight)
        reader.setScaledSize(FitPictureSize(announced, {1 << 24, kBottomBannerMaxHeight}));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Covers a picture whose size was not known before reading.
    if (image.height() > kBottomBannerMaxHeight)
        image = image.scaledToHeight(kBottomBannerMaxHeight, Qt::SmoothTransformation);
    return image;
}

QSize FitPictureSize(const QSize &picture, const QSize &room)
{
    if (picture.isEmpty()) return picture;
    if (picture.width() <= room.width() && picture.height() <= room.height()) return picture;
    // expandedTo keeps at least 1 x 1. Example: 10000 x 1 into 100 x 100 scales to 100 x 0, which
    // becomes 100 x 1.
    return picture.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace tarsel
