/*
 * Wires the promotion screens into the window. It fills a host with the window's tabs, menu items
 * and banner widgets, plus callbacks that read the window's current layout and drive its search
 * and tabs. It then creates PromoScreens and fills the hooks that the start-up batch, its
 * continuation, FormCreate and the customer switch call. The banner hooks are set after the host
 * is built, but refreshSteps reads them only when it runs, so it still picks them up. A
 * ResizeWatcher refits the banners whenever the header, the search strip or the window changes
 * size.
 */
#include "app/installpromo.h"

#include "app/mainwindow.h"
#include "controls/pagecontrol.h"
#include "promo/promoscreens.h"
#include "remote/remotecall.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tarsel {

namespace {
// Calls `resized` after any watched widget changed its size.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(std::function<void()> resized, QObject *parent) : QObject(parent), resized_(std::move(resized)) {}
    // Returns the base result, so the watched widget still gets its resize. The callback runs
    // before the widget handles the event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) resized_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> resized_;
};
}  // namespace

PromoScreens *InstallPromo(TForm1 &f)
{
    PromoHost h;
    h.window = &f;
    h.bagc = &f.bagc;
    h.sbilgi = &f.sbilgi;
    // Passing the addresses of the window's advert count and download flag lets the screens share
    // that state with the window instead of working on copies.
    h.acilisadet = &f._acilisadet;
    h.indirmeyapiliyormu = &f._indirmeyapiliyormu;
    h.tabs = f.sPageControl1;
    h.basketTab = f.ssepet;
    h.newItemsTab = f.syeniler;
    h.campaignTab = f.skampanyali;
    h.balanceTab = f.sTabbakiyeler;
    h.announcementsTab = f.sTabSheetduyuru;
    h.documentsTab = f.tabdosyalar;
    h.contactTab = f.iletisim;
    h.gifduyuru = f.gifduyuru;
    h.gifdosyalar = f.gifdosyalar;
    h.mailItem = f.M1;
    h.requestItem = f.N4;
    h.webSiteItem = f.WebSiteItem;
    h.banners.GifResim1 = f.GifResim1;
    h.banners.RxGIFAnimator2 = f.RxGIFAnimator2;
    h.banners.Panel5 = f.Panel5;
    h.banners.kayanyazi = f.kayanyazi;
    h.banners.RealTimeMarquee1 = f.RealTimeMarquee1;
    h.banners.Image3 = f.Image3;
    // These callbacks read the window's geometry on each call, so the banners follow the current
    // layout, not the layout at install time.
    h.banners.topBannerRoom = [&f] { return f.TopBannerRoom(); };
    h.banners.searchBannerPlace = [&f] { return f.SearchBannerPlace(); };
    h.banners.bottomBannerRoom = [&f] { return f.BottomBannerRoom(); };

    // The push refresh runs the start-up batch's steps up to the badges, in
    // the same order, with the hooks as they are when the notification comes.
    h.refreshSteps = [&f] {
        // Unlike startStartupBatch, this list holds no department or main-group steps, so a push
        // refresh leaves the filter lists as they are.
        std::vector<std::function<void()>> steps{[&f] { f.AnaBilgiAl(); }};
        for (const std::function<void()> *hook : {&f.hooks.LoadTickerText, &f.hooks.BannerREsimAl,
                                                  &f.hooks.BannerREsimAlUst, &f.hooks.BannerREsimAlAlt,
                                                  &f.hooks.AcilisReklamAdetAl, &f.hooks.BalonYaz})
            if (*hook) steps.push_back(*hook);
        return steps;
    };
    h.showNewItems = [&f] { f.sPageControl1->setCurrentWidget(f.syeniler); };
    h.showCampaign = [&f] { f.sPageControl1->setCurrentWidget(f.skampanyali); };
    h.campaignTabVisible = [&f] { return f.sPageControl1->isTabVisible(f.sPageControl1->indexOf(f.skampanyali)); };
    h.runSearch = [&f](const QString &text) {
        f.araedit->setText(text);
        // When either the edit or the search button is disabled, the text is still placed in the
        // edit but no search starts.
        if (f.araedit->isEnabled() && f.SpeedButton2->isEnabled()) f.SpeedButton2->click();
    };
    h.focusSearch = [&f] {
        f.araedit->selectAll();
        f.araedit->setFocus();
    };

    auto *promo = new PromoScreens(h, &f);
    BannerTicker *banners = promo->banners;
    f.hooks.LoadTickerText = [banners] { banners->LoadTickerText(); };
    f.hooks.BannerREsimAl = [banners] { banners->BannerREsimAl(); };
    f.hooks.BannerREsimAlUst = [banners] { banners->BannerREsimAlUst(); };
    f.hooks.BannerREsimAlAlt = [banners] { banners->BannerREsimAlAlt(); };
    // The upper banners follow the header's and the search strip's size.
    auto *refit = new ResizeWatcher([banners] { banners->FitBanners(); }, promo);
    f.Panel1->installEventFilter(refit);
    f.Panel2->installEventFilter(refit);
    f.installEventFilter(refit);  // the bottom banner follows the window's height
    f.hooks.AcilisReklamAdetAl = [promo] { promo->AcilisReklamAdetAl(); };
    f.hooks.BalonYaz = [promo] { promo->BalonYaz(); };
    f.hooks.ShowOpeningAdverts = [promo] { promo->ShowOpeningAdverts(); };
    f.hooks.RegisterPushCallback = [promo] { promo->RegisterPushCallback(); };
    // The BalonYaz hook runs inside the start-up batch, which collects its errors. This separate
    // wrapper makes the badge refresh after a customer switch report its own error.
    f.hooks.RefreshBadges = [promo] { ReportingErrors([promo] { promo->BalonYaz(); }); };
    return promo;
}

}  // namespace tarsel
