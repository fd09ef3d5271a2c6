/*
 * Builds the promotion pages into the main window's tabs and drives the server push refresh. The
 * constructor fills the announcements and documents tab pages and wires the tab, menu and banner
 * hooks; later handlers react to whichever page is shown. A push notification goes through
 * TGeriBildirim to GeriBildirimAlQue, which moves onto this object's thread and asks the
 * RefreshGate whether to start now, later or not at all. runRefresh then runs the host's refresh
 * steps and the opening adverts. BalonYaz and AcilisReklamAdetAl read counts over the connection
 * and hand caption changes to the user-interface thread; host_.bagc, sbilgi and acilisadet are
 * dereferenced unchecked, so they must be set.
 */
#include "promo/promoscreens.h"

#include "controls/webpage/webpage.h"
#include "promo/acilisreklam.h"
#include "promo/announcementspage.h"
#include "promo/documentspage.h"
#include "promo/mailform.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/pushchannel.h"
#include "remote/remotecall.h"
#include "signin/kullanicikayit.h"
#include "util/deployment.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QLayout>
#include <QLoggingCategory>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace tarsel {

// Category for the warnings this file writes: a failed advert count and a web site that could not
// be opened.
Q_LOGGING_CATEGORY(lcPromo, "tarsel.promo")

namespace {

// The push callback: called for every notification, hands the refresh to
// the user-interface thread and answers true whatever the notification held.
class TGeriBildirim : public QObject {
public:
    using Queue = std::function<void(const QString &, int spreadMs)>;
    // RegisterPushCallback passes the channel's name and makes the channel the parent, so the
    // callback is deleted with the channel.
    TGeriBildirim(const QString &name, Queue queue, QObject *parent) : QObject(parent), queue_(std::move(queue))
    {
        setObjectName(name);
    }
    QJsonValue Execute(const QJsonValue &, int spreadMs)
    {
        // The text is fixed and GeriBildirimAlQue does not read it, so every notification leads to
        // the same refresh; only spreadMs differs between them.
        queue_(QStringLiteral("geldi"), spreadMs);
        return QJsonValue(true);
    }

private:
    Queue queue_;
};

// A null page is skipped, so the content is not placed anywhere and gets no parent from here.
void AddToPage(QWidget *page, QWidget *content)
{
    if (!page) return;
    // The layout built with page as its parent installs itself on page, so the next line finds it.
    if (!page->layout()) new QVBoxLayout(page);
    page->layout()->addWidget(content);
}

}  // namespace

PromoScreens::PromoScreens(const PromoHost &host, QObject *parent) : QObject(parent), host_(host)
{
    // The banner opener below reads this member at each call, so replacing it after construction
    // still reaches the banners.
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    // BannerHost is copied from the host and completed with the connection and the opener, which
    // PromoHost keeps outside it.
    BannerHost bannerHost = host_.banners;
    bannerHost.bagc = host_.bagc;
    // An empty openUrl makes the banner get false instead of a call on an empty std::function.
    bannerHost.openUrl = [this](const QUrl &url) { return openUrl && openUrl(url); };
    banners = new BannerTicker(bannerHost, this);

    // Created without a parent; it gets one when AddToPage puts it into the announcements tab's
    // layout.
    announcements = new AnnouncementsPage(*host_.bagc);
    announcements->setBusyIndicator(host_.gifduyuru);
    // An advert chosen in the announcements list takes the same path as an accepted opening
    // advert.
    announcements->act = [this](const QString &arama) { actOnAdvert(arama); };
    AddToPage(host_.announcementsTab, announcements);

    // When the host gives no download flag, DocumentsPage still needs a bool to bind; this static
    // one is shared by every PromoScreens.
    static bool noDownloadFlag = false;
    documents = new DocumentsPage(*host_.bagc, host_.indirmeyapiliyormu ? *host_.indirmeyapiliyormu : noDownloadFlag);
    documents->setBusyIndicator(host_.gifdosyalar);
    // The tab and its widget are checked at each call, because the page sets its caption whenever
    // its contents change.
    documents->setCaption = [this](const QString &caption) {
        if (host_.tabs && host_.documentsTab) host_.tabs->setTabText(host_.tabs->indexOf(host_.documentsTab), caption);
    };
    AddToPage(host_.documentsTab, documents);

    // tabShown uses host_.tabs without a check; it is reached only through this connection, which
    // exists only when tabs is set.
    if (host_.tabs) connect(host_.tabs, &QTabWidget::currentChanged, this, [this](int i) { tabShown(i); });
    if (host_.mailItem) {
        // Each menu action is enabled only when the host gave it, and the connection uses this as
        // its context, so clicks stop reaching the handlers once the screens are gone.
        host_.mailItem->setEnabled(true);
        connect(host_.mailItem, &QAction::triggered, this, [this] { M1Click(); });
    }
    if (host_.requestItem) {
        host_.requestItem->setEnabled(true);
        connect(host_.requestItem, &QAction::triggered, this, [this] { N4Click(); });
    }
    if (host_.webSiteItem) {
        host_.webSiteItem->setEnabled(true);
        connect(host_.webSiteItem, &QAction::triggered, this, [this] { WebSiteClick(); });
    }
}

PromoScreens::~PromoScreens() = default;

void PromoScreens::tabShown(int index)
{
    // currentChanged gives -1 when no tab is left; widget(-1) is null and the call ends.
    QWidget *page = host_.tabs->widget(index);
    if (!page) return;
    // The contact page is reloaded on every showing; any other tab does nothing here.
    if (page == host_.announcementsTab) announcements->sTabSheetduyuruShow();
    else if (page == host_.documentsTab) documents->tabdosyalarShow();
    else if (page == host_.contactTab) iletisimShow();
}

// ---------------------------------------------------------------- badges

void PromoScreens::applyBadgeRow(const BadgeRow &row)
{
    // Each caption is written only when both the tab widget and that tab exist, so a host without
    // the balance tab, say, still gets the other three.
    const BadgeCaptions c = CaptionsForBadgeRow(row);
    auto set = [this](QWidget *tab, const QString &caption) {
        if (host_.tabs && tab) host_.tabs->setTabText(host_.tabs->indexOf(tab), caption);
    };
    set(host_.basketTab, c.basket);
    set(host_.newItemsTab, c.newItems);
    set(host_.campaignTab, c.campaign);
    set(host_.balanceTab, c.balance);
}

void PromoScreens::BalonYaz()
{
    // BalonGetir consumes its argument, so each call builds a fresh copy of the shared sbilgi.
    std::unique_ptr<TSonucBilgisi> copy = CopyOf(*host_.sbilgi);
    UnguardedCall(
        *host_.bagc,
        [&](TServerMethods1Client &proxy) {
            const DataTable t = proxy.BalonGetir(std::move(copy));
            // With fewer than five columns, an empty table means no badges and ends quietly, while
            // rows without the columns are an invalid answer: 3 columns and 0 rows returns, 3
            // columns and 2 rows throws.
            if (t.columnCount() < 5) {
                if (t.rowCount() > 0) throw RemoteError("Sunucudan geçersiz cevap (BalonGetir)", 200);
                return;
            }
            // Every row is posted separately, so with two rows the second one's captions are the
            // ones left on the tabs.
            for (std::size_t r = 0; r < t.rowCount(); ++r) {
                BadgeRow row;
                row.basketLines = qint32(t.columns[0].numberAt(r));
                row.newItems = qint32(t.columns[1].numberAt(r));
                row.campaignItems = qint32(t.columns[2].numberAt(r));
                row.announcements = qint32(t.columns[3].numberAt(r));
                // The balance keeps the full number; the four counts above are cut to qint32.
                row.balance = t.columns[4].numberAt(r);
                // The row is captured by value because the lambda runs later on the user-interface
                // thread.
                RunOnUserInterfaceThread([this, row] { applyBadgeRow(row); });
            }
        },
        /*reportFailure=*/true, /*usePrivateCopy=*/true);
    // Posted after the call returns, also when the table had no rows.
    RunOnUserInterfaceThread([this] { Q_EMIT badgesRefreshed(); });
}

void PromoScreens::AcilisReklamAdetAl()
{
    *host_.acilisadet = 0;
    // read becomes true only when the lambda runs to its end; otherwise the count stays 0 and the
    // tab caption keeps its old number.
    qint32 count = 0;
    bool read = false;
    try {
        UnguardedCall(
            *host_.bagc,
            [&](TServerMethods1Client &proxy) {
                count = proxy.AcilisReklamAdet();
                read = true;
            },
            /*reportFailure=*/true, /*usePrivateCopy=*/true);
        if (!read) return;
        // For a count of 3 the caption becomes "3=" followed by kAnnouncementsBadgeTitle.
        RunOnUserInterfaceThread([this, count] {
            if (host_.tabs && host_.announcementsTab)
                host_.tabs->setTabText(host_.tabs->indexOf(host_.announcementsTab),
                                       QString::number(count) + QLatin1Char('=') + kAnnouncementsBadgeTitle);
        });
        *host_.acilisadet = count;
    } catch (const std::exception &e) {
        *host_.acilisadet = 0;  // a failing count opens no window; nothing is shown
        qCWarning(lcPromo) << "advert count not read:" << e.what();
    }
}

// ---------------------------------------------------------------- adverts

void PromoScreens::actOnAdvert(const QString &arama)
{
    // With no visibility hook the campaign tab counts as visible.
    const bool campaignVisible = host_.campaignTabVisible ? host_.campaignTabVisible() : true;
    // Every host hook is optional; an action whose hook is missing does nothing.
    switch (AdvertActionFor(arama, campaignVisible)) {
    case AdvertAction::None: break;
    case AdvertAction::ShowCampaign:
        if (host_.showCampaign) host_.showCampaign();
        break;
    case AdvertAction::ShowNewItems:
        if (host_.showNewItems) host_.showNewItems();
        break;
    case AdvertAction::Search:
        if (host_.runSearch) host_.runSearch(arama);
        break;
    }
}

void PromoScreens::ShowOpeningAdverts(std::function<void()> done)
{
    // A count of 0 skips the window, but done still runs, so a waiting refresh always gets its
    // finish.
    if (*host_.acilisadet == 0) {
        advertsWaiting_ = false;
        if (done) done();
        return;
    }
    // Another window is modal (a dialog of the user's, a message): the
    // adverts wait until it is closed.
    if (QApplication::activeModalWidget()) {
        // The check is repeated every 200 ms; the timer is owned by this, so no retry runs once
        // the screens are deleted, and done is moved along so it runs once.
        advertsWaiting_ = true;
        QTimer::singleShot(200, this, [this, done = std::move(done)]() mutable { ShowOpeningAdverts(std::move(done)); });
        return;
    }
    advertsWaiting_ = false;
    // The QPointer turns null if the window is destroyed during exec, for example with its parent.
    QPointer<Tacilisreklam> w = new Tacilisreklam(host_.window);
    advertWindow_ = w;
    // The window must outlive exec so that its arama can be read below.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->Ac(host_.window, *host_.bagc, *host_.sbilgi);
    // Emitted before exec, so a receiver can reach the window while it is modal.
    Q_EMIT advertWindowOpened(w);
    const int result = w->exec();
    QString arama;
    // If the window was destroyed during exec, arama stays empty and result decides alone.
    if (w) {
        arama = w->arama;
        delete w.data();  // the fetch still running, if any, owns what it uses
    }
    advertWindow_ = nullptr;
    // Only an accepted window leads to an action; a closed one just ends the adverts.
    if (result == QDialog::Accepted) actOnAdvert(arama);
    if (done) done();
}

// ---------------------------------------------------------------- push

void PromoScreens::RegisterPushCallback()
{
    // A second call does nothing, so there is one push channel per PromoScreens.
    if (push_) return;
    push_ = new PushChannelClient(this);
    push_->setChannel(QStringLiteral("KelvasOto"));
    push_->setManagerId(QStringLiteral("KelvasOtoId"));
    // The session token is read once here; a later change on the connection does not reach the
    // channel.
    push_->setSessionToken(host_.bagc->SessionToken);
    auto *callback = new TGeriBildirim(
        push_->channel(), [this](const QString &t, int spreadMs) { GeriBildirimAlQue(t, spreadMs); }, push_);
    connect(push_, &PushChannelClient::notified, callback,
            [callback](const QJsonValue &arg, int spreadMs) { callback->Execute(arg, spreadMs); });
    // A port that is not a number converts to 0.
    push_->start(host_.bagc->HostName, host_.bagc->Port.toUShort());
}

void PromoScreens::GeriBildirimAlQue(const QString &, int spreadMs)
{
    // Queued: the caller never waits, and nothing runs once the screens are gone.
    QMetaObject::invokeMethod(
        this,
        [this, spreadMs] {
            // gate_ decides from its state: start now, start after a spread delay, or no start
            // because a refresh is already pending or running.
            switch (gate_.notify(spreadMs)) {
            case RefreshGate::Start::Now: runRefresh(); break;
            case RefreshGate::Start::Later: {
                // Many clients are connected: this one refreshes at its own
                // moment within the server's window.
                const int delay =
                    SpreadDelayMs(spreadMs, [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); });
                QTimer::singleShot(delay, this, [this] {
                    // gate_.due() records that the delayed start has arrived, right before the
                    // refresh begins.
                    gate_.due();
                    runRefresh();
                });
                break;
            }
            case RefreshGate::Start::No: break;
            }
        },
        Qt::QueuedConnection);
}

void PromoScreens::runRefresh()
{
    // Counts refreshes started, including the repeats that finish queues.
    ++refreshesRun_;
    auto finish = [this] {
        Q_EMIT refreshFinished();
        if (gate_.finish())  // notifications meanwhile: one more refresh
            QMetaObject::invokeMethod(this, [this] { runRefresh(); }, Qt::QueuedConnection);
    };
    // refreshSteps is called anew each refresh; an empty step is skipped.
    try {
        if (host_.refreshSteps)
            for (const auto &step : host_.refreshSteps())
                if (step) step();
    } catch (const std::exception &e) {
        // A failing step skips the remaining steps and the adverts, but finish still runs, so the
        // gate is released.
        ReportUnhandledError(QString::fromUtf8(e.what()));
        finish();
        return;
    }
    // finish runs only when the adverts are over, which can be after a modal window closes, so the
    // gate stays closed until then.
    ShowOpeningAdverts(finish);
}

// ---------------------------------------------------------------- web and mail

void PromoScreens::iletisimShow()
{
    // The web page is created on the first showing of the contact tab only.
    if (!WebBrowser1) {
        WebBrowser1 = new WebPage;
        WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
        AddToPage(host_.contactTab, WebBrowser1);
    }
    ++contactLoads_;
    // The address is read from Deployment at every load.
    WebBrowser1->load(QUrl(Deployment().ContactPageAddress()));
}

void PromoScreens::WebSiteClick()
{
    const QUrl home(Deployment().webSiteBase);
    // With openUrl empty nothing opens and no warning is written; the search box still gets the
    // focus.
    if (openUrl && !openUrl(home)) qCWarning(lcPromo) << "the web site could not be opened:" << home;
    if (host_.focusSearch) host_.focusSearch();
}

void PromoScreens::M1Click()
{
    // The form lives on the stack and is destroyed when exec returns.
    Tmailform form(host_.window);
    form.Ac(host_.window, *host_.bagc, *host_.sbilgi);
    form.exec();
}

void PromoScreens::N4Click()
{
    Tkullanicikayit form(host_.window);
    // This form takes sbilgi before bagc, unlike the mail form.
    form.Ac(host_.window, *host_.sbilgi, *host_.bagc);
    form.exec();
}

}  // namespace tarsel
