#pragma once
// The rules of the banners and the news ticker, free of windows: which
// addresses a click on the ticker may open, what the ticker shows for a text
// from the server, how the banner pictures are sized into their places.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

namespace tarsel {

// The bottom banner is scaled down to at most this height; the strip below
// the legend is the banner's height plus the text ticker's 40 pixels.
inline constexpr int kTickerHeight = 40;
inline constexpr int kBottomBannerMaxHeight = 200;
// A bottom banner stream shorter than this is no picture.
inline constexpr int kBottomBannerMinBytes = 11;

// Links in the ticker come from the server and are untrusted: only an http
// or https address with a host, or a mailto address, may be opened with the
// desktop's handler. Anything else (file:, javascript:, a program path, a
// relative or malformed address) gives nothing.
std::optional<QUrl> OpenableTickerLink(const QString &link);

// The text ticker's one item for a text from the server: the text exactly as
// received, or nothing for a blank text (empty after trimming spaces and
// control characters).
std::optional<QString> TickerItemText(const QString &text);

// The bottom banner from its stream: a Windows bitmap of at least 11 bytes,
// scaled to at most kBottomBannerMaxHeight pixels high (keeping its
// proportions). A null image when the bytes are too few or no bitmap.
QImage BottomBannerPicture(const QByteArray &bytes);

// A picture's size fitted into `room`: the picture's own size when it fits,
// otherwise scaled down, keeping its proportions. An empty size stays empty.
QSize FitPictureSize(const QSize &picture, const QSize &room);

}  // namespace tarsel
