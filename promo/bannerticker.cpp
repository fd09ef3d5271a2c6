/*
 * Drives the header banner, the search-box banner, the bottom picture ticker and the news text
 * ticker from four server fetches. The three picture fetches share fetchPicture. It calls a stream
 * method on a private connection copy, reads exactly the announced length, and hands either an
 * empty action or a show action to the user-interface thread. The bottom banner is kept in
 * bottomBanner_ and given to the picture ticker through its owner-draw callback. fitBottomBanner
 * shows or hides it by the host's room, with bottomBannerShown_ holding the last decision. Ticker
 * link clicks pass through OpenableTickerLink and are counted as opened or refused.
 */
#include "promo/bannerticker.h"

#include "controls/realtimemarquee.h"
#include "promo/bannerlogic.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/download.h"
#include "util/gifresim.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>

namespace tarsel {

namespace {
Q_LOGGING_CATEGORY(lcBanners, "tarsel.promo.banners")

bool IsGif(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the content is probed, so bytes that QImageReader names as any other format fail.
    return QImageReader::imageFormat(&buffer) == "gif";
}
}  // namespace

BannerTicker::BannerTicker(const BannerHost &host, QObject *parent) : QObject(parent), host_(host)
{
    // Either ticker may be absent from the host; any that is present gets the same link and
    // picture handlers.
    for (TRealTimeMarquee *ticker : {host_.kayanyazi, host_.RealTimeMarquee1}) {
        if (!ticker) continue;
        ticker->OnLink = [this](TRealTimeMarquee *, const QString &link) { TickerLink(link); };
        // Pictures named by the server's HTML are never read from this machine's files.
        ticker->OnImage = [](TRealTimeMarquee *, const QString &uri, QImage &image) {
            image = QImage();
            qCDebug(lcBanners) << "ticker picture not loaded:" << uri;
        };
    }
    // Only the picture ticker is owner-drawn; the news ticker shows its own HTML item.
    if (host_.RealTimeMarquee1)
        host_.RealTimeMarquee1->OnDrawItem = [this](TRealTimeMarquee *sender, TMarqueeItem *item, QImage &bitmap) {
            RealTimeMarquee1DrawItem(sender, item, bitmap);
        };
}

// ---------------------------------------------------------------- banners

void BannerTicker::fetchPicture(const char *what, StreamMethod method, const std::function<void()> &emptyAction,
                                const std::function<void(const QByteArray &)> &showAction)
{
    try {
        UnguardedCall(
            *host_.bagc,
            [&](TServerMethods1Client &proxy) {
                qint64 size = 0;
                // The member pointer picks which banner stream the server is asked for; `size`
                // receives the length the server announces.
                QIODevice *stream = (proxy.*method)(size);
                if (stream) stream->seek(0);
                // A zero announced size means the server has no banner, and emptyAction runs
                // instead of reading.
                if (size == 0) {
                    RunOnUserInterfaceThread(emptyAction);
                    return;
                }
                // ReadAnnouncedStream gives nothing when the bytes read differ from `size`. The
                // banner then keeps its picture, and only a warning is logged.
                const std::optional<QByteArray> bytes = ReadAnnouncedStream(stream, size);
                if (!bytes) {
                    qCWarning(lcBanners) << what << "banner: received length differs from the announced" << size;
                    return;
                }
                RunOnUserInterfaceThread([&] { showAction(*bytes); });
            },
            /*reportFailure=*/true, /*usePrivateCopy=*/true);
    } catch (const std::exception &e) {
        // The banner keeps what it showed.
        qCWarning(lcBanners) << what << "banner not loaded:" << e.what();
    }
}

void BannerTicker::BannerREsimAl()
{
    fetchPicture(
        "top", &TServerMethods1Client::BannerResimVer, [] {},
        [this](const QByteArray &bytes) {
            TGifResim *gif = host_.GifResim1;
            if (!gif) return;
            // When loadGif fails, the previous picture stays and the sizes are not fitted again.
            if (!gif->loadGif(bytes)) {
                qCWarning(lcBanners) << "top banner: not a picture," << bytes.size() << "bytes";
                return;
            }
            FitBanners();
        });
}

void BannerTicker::BannerREsimAlUst()
{
    fetchPicture(
        "search", &TServerMethods1Client::BannerResimVer2,
        [this] {
            TGifResim *gif = host_.RxGIFAnimator2;
            if (!gif) return;
            gif->clearPicture();
            gif->setAnimate(false);
            // At zero height and hidden, the search-box banner takes no room until a picture
            // arrives.
            gif->resize(gif->width(), 0);
            gif->hide();
        },
        [this](const QByteArray &bytes) {
            TGifResim *gif = host_.RxGIFAnimator2;
            if (!gif) return;
            // The bytes must be a GIF by content before loadGif is tried.
            if (!IsGif(bytes) || !gif->loadGif(bytes)) {
                qCWarning(lcBanners) << "search banner: not a GIF picture," << bytes.size() << "bytes";
                return;
            }
            FitBanners();
            // GosterAnim runs after FitBanners, so the picture is already placed in
            // searchBannerPlace.
            gif->GosterAnim();
        });
}

void BannerTicker::BannerREsimAlAlt()
{
    fetchPicture(
        "bottom", &TServerMethods1Client::BannerResimVer3,
        [this] {
            // Only the text ticker keeps its place; the picture ticker stops.
            if (host_.Panel5) host_.Panel5->setFixedHeight(kTickerHeight);
            if (TRealTimeMarquee *m = host_.RealTimeMarquee1) {
                m->SetActive(false);
                m->hide();
            }
        },
        [this](const QByteArray &bytes) {
            // BottomBannerPicture does the decoding and scaling; a null result keeps the previous
            // bottom banner.
            const QImage picture = BottomBannerPicture(bytes);
            if (picture.isNull()) {
                qCWarning(lcBanners) << "bottom banner: not a bitmap," << bytes.size() << "bytes";
                return;
            }
            showBottomBanner(picture);
        });
}

void BannerTicker::showBottomBanner(const QImage &picture)
{
    bottomBanner_ = picture;
    if (host_.Image3) host_.Image3->setPixmap(QPixmap::fromImage(picture));
    TRealTimeMarquee *m = host_.RealTimeMarquee1;
    if (!m) return;
    // The ticker renders its item again with the new picture.
    m->Items().UnprepareAll();
    // Cleared so that fitBottomBanner sets the heights again for the new picture, even when the
    // room decision has not changed.
    bottomBannerShown_ = false;
    fitBottomBanner();
}

void BannerTicker::fitBottomBanner()
{
    TRealTimeMarquee *m = host_.RealTimeMarquee1;
    if (!m || bottomBanner_.isNull()) return;
    // With no bottomBannerRoom function set, there is always room.
    const bool room = !host_.bottomBannerRoom || host_.bottomBannerRoom();
    // Nothing changes when the decision and the ticker's visibility already agree, so repeated
    // layout changes do not restart the ticker.
    if (room == bottomBannerShown_ && m->isVisibleTo(m->parentWidget()) == room) return;
    bottomBannerShown_ = room;
    // Where the window is low, the text ticker keeps its place and the picture waits.
    m->setFixedHeight(room ? bottomBanner_.height() : 0);
    m->setVisible(room);
    m->SetActive(room);
    // Example: a 150-pixel-high banner with room gives a 190-pixel strip; without room, the strip
    // is the ticker's 40 pixels.
    if (host_.Panel5) host_.Panel5->setFixedHeight((room ? bottomBanner_.height() : 0) + kTickerHeight);
}

void BannerTicker::RealTimeMarquee1DrawItem(TRealTimeMarquee *, TMarqueeItem *, QImage &bitmap)
{
    // Each draw hands over the stored banner; before any banner arrives, this is a null image.
    bitmap = bottomBanner_;
}

void BannerTicker::FitBanners()
{
    fitBottomBanner();
    // A header banner with no picture size yet is left alone.
    if (TGifResim *gif = host_.GifResim1; gif && !gif->pictureSize().isEmpty()) {
        const QSize size =
            host_.topBannerRoom ? FitPictureSize(gif->pictureSize(), host_.topBannerRoom()) : gif->pictureSize();
        gif->setPictureScale(size);
        gif->setFixedSize(size);
    }
    // The search banner is placed only when the host says where. Its geometry is the whole place,
    // while the picture is scaled to fit inside it.
    if (TGifResim *gif = host_.RxGIFAnimator2; gif && !gif->pictureSize().isEmpty() && host_.searchBannerPlace) {
        const QRect place = host_.searchBannerPlace();
        gif->setGeometry(place);
        gif->setPictureScale(FitPictureSize(gif->pictureSize(), place.size()));
    }
}

// ---------------------------------------------------------------- ticker

void BannerTicker::LoadTickerText()
{
    QString text;
    if (!UnguardedCall(
            *host_.bagc, [&](TServerMethods1Client &proxy) { text = proxy.KayanYaziGetir(); },
            /*reportFailure=*/true, /*usePrivateCopy=*/true))
        return;  // the ticker keeps its text and keeps running
    RunOnUserInterfaceThread([&] {
        TRealTimeMarquee *m = host_.kayanyazi;
        if (!m) return;
        // The ticker is stopped while its items are replaced and then restarted, even when the new
        // text is blank and no item is added.
        m->SetActive(false);
        m->Items().Clear();
        if (const std::optional<QString> item = TickerItemText(text)) {
            TMarqueeItem *it = m->Items().Add();
            it->SetText(*item);
            it->SetStyle(TMarqueeStyle::msHTML);
        }
        m->SetActive(true);
        // The signal carries the server's text as received, blank or not.
        Q_EMIT tickerTextLoaded(text);
    });
}

void BannerTicker::TickerLink(const QString &link)
{
    const std::optional<QUrl> url = OpenableTickerLink(link);
    if (!url) {
        ++linksRefused_;
        // Only the first 200 characters of a refused link are logged.
        qCWarning(lcBanners) << "ticker link refused:" << link.left(200);
        return;
    }
    ++linksOpened_;
    // The count rises before openUrl is called, so linksOpened counts accepted links, not
    // successful opens.
    if (host_.openUrl && !host_.openUrl(*url)) qCWarning(lcBanners) << "ticker link could not be opened:" << *url;
}

}  // namespace tarsel
