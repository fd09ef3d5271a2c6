#pragma once
// The promotion screens of the main window: tab badges and the server push
// refresh, the opening adverts and the announcements tab, the documents tab,
// the contact page, the web site, the mail form and the password-change
// request.
//
// The main window hands over its controls and state (PromoHost); the screens
// put their pages into the tab pages and react when their tabs are shown.
// What crosses to other screens (showing the new items tab, running a
// catalogue search, the refresh steps owned by other screens) comes in as
// functions of the host, set by whoever installs the screens.

#include "promo/acilisreklam.h"
#include "promo/bannerticker.h"
#include "promo/promologic.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QTabWidget;
class QTimer;

namespace tarsel {

class AnnouncementsPage;
class DocumentsPage;
class DSConnection;
class PushChannelClient;
class TGifResim;
class TSonucBilgisi;
class Tacilisreklam;
class WebPage;

struct PromoHost {
    QWidget *window = nullptr;  // owner of the windows
    DSConnection *bagc = nullptr;
    TSonucBilgisi *sbilgi = nullptr;
    qint32 *acilisadet = nullptr;
    bool *indirmeyapiliyormu = nullptr;
    QTabWidget *tabs = nullptr;
    QWidget *basketTab = nullptr, *newItemsTab = nullptr, *campaignTab = nullptr, *balanceTab = nullptr,
            *announcementsTab = nullptr, *documentsTab = nullptr, *contactTab = nullptr;
    TGifResim *gifduyuru = nullptr, *gifdosyalar = nullptr;
    QAction *mailItem = nullptr;      // "Mail Gönder"
    QAction *requestItem = nullptr;   // "Şifre Değiştirme İsteği"
    QAction *webSiteItem = nullptr;   // the seller's web address
    // The banners and the news ticker (BannerHost without the connection
    // and the opener, which come from here).
    BannerHost banners;

    // The steps of a push refresh before the opening adverts, in order
    // (header labels, ticker, banners, advert count, badges); read at each
    // refresh, so steps installed later take part.
    std::function<std::vector<std::function<void()>>()> refreshSteps;
    // Cross-screen effects of an advert.
    std::function<void()> showNewItems;
    std::function<void()> showCampaign;
    std::function<void(const QString &)> runSearch;  // the catalogue search for a text
    std::function<bool()> campaignTabVisible;
    // After the web site was opened: the search box takes the focus.
    std::function<void()> focusSearch;
};

class PromoScreens : public QObject {
    Q_OBJECT
public:
    explicit PromoScreens(const PromoHost &host, QObject *parent = nullptr);
    ~PromoScreens() override;

    // ---- badges and the advert count (background task or user-interface thread) ----
    void BalonYaz();
    void AcilisReklamAdetAl();
    // Writes the four badge captions of one row (user-interface thread).
    void applyBadgeRow(const BadgeRow &row);

    // ---- opening adverts (user-interface thread) ----
    // Opens the advert window when the count is not 0; while another modal
    // window is open it waits for it to close. `done` runs when the adverts
    // are over (shown or not).
    void ShowOpeningAdverts(std::function<void()> done = {});
    void actOnAdvert(const QString &arama);
    Tacilisreklam *openAdvertWindow() const { return advertWindow_; }
    bool advertsWaiting() const { return advertsWaiting_; }

    // ---- server push ----
    // Starts the push channel on the main connection's host and port with
    // its session.
    void RegisterPushCallback();
    // Queues one push refresh on the user-interface thread; any thread.
    // With the notification's spread window (milliseconds) the refresh
    // starts at a random moment within it.
    void GeriBildirimAlQue(const QString &text, int spreadMs = 0);
    PushChannelClient *pushChannel() const { return push_; }
    int refreshesRun() const { return refreshesRun_; }
    bool refreshRunning() const { return gate_.running(); }

    // ---- menu ----
    void M1Click();         // "Mail Gönder"
    void N4Click();         // "Şifre Değiştirme İsteği"
    void WebSiteClick();    // the web site in the browser
    // How a web address is opened outside the program (tests replace it).
    std::function<bool(const QUrl &)> openUrl;

    // The banners and the news ticker.
    BannerTicker *banners = nullptr;
    AnnouncementsPage *announcements = nullptr;
    DocumentsPage *documents = nullptr;
    WebPage *WebBrowser1 = nullptr;  // the contact page, created when the tab is first shown
    int contactLoads() const { return contactLoads_; }

Q_SIGNALS:
    void badgesRefreshed();
    void refreshFinished();
    void advertWindowOpened(tarsel::Tacilisreklam *window);

private:
    void runRefresh();
    void tabShown(int index);
    void iletisimShow();

    PromoHost host_;
    PushChannelClient *push_ = nullptr;
    RefreshGate gate_;
    int refreshesRun_ = 0;
    int contactLoads_ = 0;
    bool advertsWaiting_ = false;
    QPointer<Tacilisreklam> advertWindow_;
};

}  // namespace tarsel
