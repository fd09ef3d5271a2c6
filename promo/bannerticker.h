#pragma once
// The banners and the news ticker of the main window: the picture at the
// right end of the header, the animated picture beside the search box, the
// picture that scrolls along the bottom edge and the line of news below it.
//
// The four fetches run in the start-up batch (on its background task: every
// change of a control is handed to the user-interface thread) and again in
// every push refresh (on the user-interface thread). A banner whose call,
// stream or picture fails keeps what it showed; the ticker text's errors
// reach the caller.
//
// What the server sends is untrusted: a click on a ticker link opens only
// http, https and mailto addresses, and the tickers' HTML never loads a
// local file as a picture.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QIODevice;
class QLabel;

namespace tarsel {

class DSConnection;
class TGifResim;
class TMarqueeItem;
class TRealTimeMarquee;
class TServerMethods1Client;

struct BannerHost {
    DSConnection *bagc = nullptr;
    TGifResim *GifResim1 = nullptr;        // right end of the header
    TGifResim *RxGIFAnimator2 = nullptr;   // beside the search box, hidden until a picture comes
    QWidget *Panel5 = nullptr;             // the bottom strip (text ticker 40 px + the picture ticker)
    TRealTimeMarquee *kayanyazi = nullptr;         // the news text
    TRealTimeMarquee *RealTimeMarquee1 = nullptr;  // the bottom banner, one owner-drawn item
    QLabel *Image3 = nullptr;              // holds the bottom banner (never shown)
    // Room of the header's banner (a larger picture is scaled down; the
    // control takes the picture's size).
    std::function<QSize()> topBannerRoom;
    // Place of the banner beside the search box, in its parent (the picture
    // is centred in it, scaled down when larger).
    std::function<QRect()> searchBannerPlace;
    // Whether the window has room for the bottom banner (always when unset).
    std::function<bool()> bottomBannerRoom;
    // Opens an address outside the program.
    std::function<bool(const QUrl &)> openUrl;
};

class BannerTicker : public QObject {
    Q_OBJECT
public:
    explicit BannerTicker(const BannerHost &host, QObject *parent = nullptr);

    // ---- the four fetches (background task or user-interface thread) ----
    void BannerREsimAl();
    void BannerREsimAlUst();
    void BannerREsimAlAlt();
    void LoadTickerText();

    // The picture ticker's owner drawing: a copy of the bottom banner.
    void RealTimeMarquee1DrawItem(TRealTimeMarquee *sender, TMarqueeItem *item, QImage &bitmap);
    // A click on a link of either ticker.
    void TickerLink(const QString &link);
    // Fits the upper banners into their rooms again (after a layout change).
    void FitBanners();

    // What the bottom banner holds (null until one came).
    const QImage &bottomBanner() const { return bottomBanner_; }
    int linksOpened() const { return linksOpened_; }
    int linksRefused() const { return linksRefused_; }

Q_SIGNALS:
    void tickerTextLoaded(const QString &text);

private:
    using StreamMethod = QIODevice *(TServerMethods1Client::*)(qint64 &);
    void fetchPicture(const char *what, StreamMethod method, const std::function<void()> &emptyAction,
                      const std::function<void(const QByteArray &)> &showAction);
    void showBottomBanner(const QImage &picture);
    void fitBottomBanner();  // shows or hides the bottom banner by the window's room

    BannerHost host_;
    QImage bottomBanner_;
    bool bottomBannerShown_ = false;
    int linksOpened_ = 0;
    int linksRefused_ = 0;
};

}  // namespace tarsel
