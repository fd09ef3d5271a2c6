/*
 * Builds the main window's fixed layout (header, filter strip, tab pages, status legend and
 * ticker) and runs its start-up: sign-in, the user-type plan, and a background batch of loading
 * steps whose continuation shows the opening adverts and enables the filter lists. Other screens
 * attach by filling `hooks`, using the empty tab pages and disabled menu actions made here, and
 * registering their grids; hooks left empty are skipped. ApplyWindowFit recomputes the strip
 * heights, the menu button and the placement of the search, busy indicators and customer button
 * from the window size on every resize. The plan chosen at sign-in reaches grids registered both
 * before and after it.
 */
#include "app/mainwindow.h"

#include "app/windowfit.h"

#include "catalogue/stocksearchbox.h"
#include "controls/appicons.h"
#include "controls/badgecaption.h"
#include "controls/elidedlabel.h"
#include "controls/pagecontrol.h"
#include "controls/realtimemarquee.h"
#include "grid/datagrid.h"
#include "grid/gridicons.h"
#include "history/seccari.h"
#include "remote/remotecall.h"
#include "signin/girisform.h"
#include "signin/outsideaddress.h"
#include "util/deployment.h"
#include "util/gifresim.h"
#include "util/machineid.h"
#include "util/messagebox.h"
#include "util/processexit.h"
#include "util/text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tarsel {

namespace {

QFont tahoma(int pixels, bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    // Sizes are given in pixels, not points.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QWidget *strip(QWidget *parent, const char *name, int height)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    // A height of zero or less leaves the strip's height free. Every caller here passes a positive
    // height.
    if (height > 0) w->setFixedHeight(height);
    return w;
}

}  // namespace

QString SalespersonLine(const TSonucBilgisi &s)
{
    // Joins name, phone and mail with fixed labels. An empty field leaves its label with nothing
    // after it.
    return s.SaticiAdi() + QStringLiteral(" Telefonu: ") + s.SaticiTelefon() + QStringLiteral(" email: ") +
           s.SaticiMail();
}

QString TabIconName(int index)
{
    // Maps the icon numbers used in buildTabs' table to icon names. Any other number, such as 2 or
    // 4, gives an empty name.
    switch (index) {
    case 0: return QStringLiteral("stok-listesi");
    case 1: return QStringLiteral("cari-ekstre");
    case 3: return QStringLiteral("onceki-siparisler");
    case 5: return QStringLiteral("duyurular");
    case 6: return QStringLiteral("kampanyali");
    case 7: return QStringLiteral("bakiyeler");
    case 8: return QStringLiteral("sepet");
    case 10: return QStringLiteral("yeni-stoklar");
    case 15: return QStringLiteral("dosyalar");
    case 16: return QStringLiteral("iletisim");
    default: return {};
    }
}

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(AppIcon(QStringLiteral("tarsel-amblem")));
    setFont(tahoma(13, true));
    // runSignIn is a replaceable member. signIn only reads its return value, and anything other
    // than Accepted ends the process.
    runSignIn = [](TForm1 &f) {
        Tgirisform giris(&f, f.bagc, f.sbilgi);
        // Sales staff choose the customer account in the customer console.
        giris.customerChoice = [&giris, &f] {
            return RunCustomerConsole(&giris, f.bagc, f.sbilgi) == QDialog::Accepted;
        };
        return giris.exec();
    };

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The menus are built first because buildHeader hands Genelmenu to the menu button.
    buildMenus();
    buildHeader(central);
    buildFilterStrip(central);
    buildTabs(central);
    buildLegend(central);
    buildTicker(central);
    v->addWidget(Panel1);
    v->addWidget(Panel2);
    // Only the tab control takes extra height. The strips keep the fixed heights that
    // ApplyWindowFit sets.
    v->addWidget(sPageControl1, 1);
    v->addWidget(Panel3);
    v->addWidget(Panel5);
    setCentralWidget(central);

    resize(1350, 710);
    ApplyWindowFit();  // a hidden window's resize event waits until it is shown
    // Centred in the primary screen's available area. With no primary screen, the window stays
    // where Qt places it.
    if (QScreen *s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

// ---------------------------------------------------------------- layout

void TForm1::buildMenus()
{
    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    M1 = Genelmenu->addAction(QStringLiteral("Mail Gönder"));
    Genelmenu->addSeparator();
    N4 = Genelmenu->addAction(QStringLiteral("Şifre Değiştirme İsteği"));
    Genelmenu->addSeparator();
    WebSiteItem = Genelmenu->addAction(QString());
    Genelmenu->addSeparator();
    G1 = Genelmenu->addAction(QStringLiteral("Çıkış"));
    Genelmenu->addSeparator();
    R1 = Genelmenu->addAction(QStringLiteral("Raporlar"));
    // The mail form, the password-change request, the web site and the
    // reports come with their own screens; until then they are disabled.
    for (QAction *a : {M1, N4, WebSiteItem, R1}) a->setEnabled(false);
    // Reports stays hidden until AdaptToUserType shows it for plans that allow it.
    R1->setVisible(false);
    connect(G1, &QAction::triggered, this, [this] { G1Click(); });

    // Each action is written into the window's member through its pointer, so the installers can
    // later enable and connect it. Separators go between items, never before the first.
    auto menu = [this](const char *name, std::initializer_list<std::pair<QAction **, const char *>> items) {
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        bool first = true;
        for (const auto &[slot, caption] : items) {
            if (!first) m->addSeparator();
            first = false;
            *slot = m->addAction(QString::fromUtf8(caption));
            (*slot)->setEnabled(false);  // bound by the screen that owns the grid
        }
        return m;
    };
    popstok = menu("popstok", {{&S2, "Sepete Ekle"}, {&B1, "Sipariş Bakiyeleriniz"}, {&S3, "Siparişleri Göster"}});
    PopupMenu1 = menu("PopupMenu1", {{&Deitir1, "Satır Değiştir"}, {&SatrSil1, "Satır Sil"}, {&HepsiniSil1, "Hepsini Sil"}});
    poponceki = menu("poponceki", {{&S1, "Siparişi İncele"},
                                   {&SipariBakiyeleriniz1, "Sipariş Bakiyeleriniz"},
                                   {&T1, "Tüm Siparişler"}});
    popekstre = menu("popekstre", {{&H1, "Hareket İncele"}});
}

void TForm1::buildHeader(QWidget *parent)
{
    // The height of 100 only holds until ApplyWindowFit sets fit.headerHeight.
    Panel1 = strip(parent, "Panel1", 100);
    Panel1->setAutoFillBackground(true);
    QPalette hp = Panel1->palette();
    hp.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(hp);
    auto *h = new QHBoxLayout(Panel1);
    h->setContentsMargins(0, 0, 6, 0);
    h->setSpacing(8);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(421, 100);
    Image1->setPixmap(AppPixmap(QStringLiteral("tarsel-logo"), QSize(421, 100), devicePixelRatioF()));
    h->addWidget(Image1);
    // The window filters the header's events so that FitLogo runs on every header resize.
    Panel1->installEventFilter(this);

    GridPanel1 = new QWidget(Panel1);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto *g = new QGridLayout(GridPanel1);
    g->setContentsMargins(0, 4, 0, 4);
    g->setHorizontalSpacing(0);
    g->setVerticalSpacing(0);
    // These three arrays are parallel: row r pairs captions[r] with the label stored through
    // values[r], named names[r].
    const char *captions[] = {"Kullanıcı: ", "Firma: ", "Temsilci: "};
    QLabel **values[] = {&kullanicilbl, &cariadilbl, &saticilbl};
    const char *names[] = {"kullanicilbl", "cariadilbl", "saticilbl"};
    for (int r = 0; r < 3; ++r) {
        auto *c = new QLabel(QString::fromUtf8(captions[r]), GridPanel1);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *val = new ElidedLabel(GridPanel1);  // "…" where the header is too narrow
        val->setObjectName(QLatin1String(names[r]));
        val->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        val->setMinimumWidth(10);
        *values[r] = val;
        g->addWidget(c, r, 0);
        g->addWidget(val, r, 1);
        g->setRowStretch(r, 1);
    }
    // The 18 to 82 stretch splits the header grid's width between captions and values.
    g->setColumnStretch(0, 18);
    g->setColumnStretch(1, 82);
    h->addWidget(GridPanel1, 1);

    GifResim1 = new TGifResim(Panel1);
    GifResim1->setObjectName(QStringLiteral("GifResim1"));
    // Empty until a banner arrives; then as large as its picture (scaled
    // down only where the header is lower or too narrow for it).
    GifResim1->setFixedSize(0, 0);
    GifResim1->setAlignment(Qt::AlignCenter);
    h->addWidget(GifResim1, 0, Qt::AlignVCenter);

    Button3 = new QToolButton(Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setIcon(AppIcon(QStringLiteral("menu")));
    Button3->setIconSize(QSize(48, 48));
    Button3->setPopupMode(QToolButton::MenuButtonPopup);
    Button3->setMenu(Genelmenu);
    Button3->setFixedSize(72, 64);  // 56 by 44 in the 50-pixel header (ApplyWindowFit)
    // A click on the button's main part opens the menu too, not only a click on its arrow.
    connect(Button3, &QToolButton::clicked, Button3, &QToolButton::showMenu);
    h->addWidget(Button3);
}

void TForm1::buildFilterStrip(QWidget *parent)
{
    Panel2 = strip(parent, "Panel2", 175);
    // Panel2 has no layout. The search group and everything below are placed by absolute geometry,
    // which ApplyWindowFit keeps up to date.
    GroupBox3 = new StockSearchBox(Panel2);
    GroupBox3->move(6, 2);
    comdepartman = GroupBox3->comdepartman;
    comanagrup = GroupBox3->comanagrup;
    comaltgrup = GroupBox3->comaltgrup;
    araedit = GroupBox3->araedit;
    SpeedButton2 = GroupBox3->SpeedButton2;
    SpeedButton1 = GroupBox3->SpeedButton1;

    // Busy indicators of the tab loads, hidden until a load runs; the
    // search's own comes with the search group.
    gifstokara = GroupBox3->gifstokara;
    // gifstokara comes from the search group. Any slot that is still null gets a hidden indicator
    // parented to Panel2. The order here must match the indicator list in ApplyWindowFit.
    TGifResim **indicators[] = {&gifstokara, &gifyeniler, &gifkampanyali, &gifduyuru,
                                &gifekstre,  &gifoncekiler, &gifdosyalar};
    const char *indicatorNames[] = {"gifstokara", "gifyeniler", "gifkampanyali", "gifduyuru",
                                    "gifekstre",  "gifoncekiler", "gifdosyalar"};
    for (int i = 0; i < 7; ++i) {
        TGifResim *gif = *indicators[i];
        if (!gif) {
            gif = TGifResim::busyIndicator(Panel2);
            gif->setObjectName(QLatin1String(indicatorNames[i]));
            gif->hide();
            *indicators[i] = gif;
        }
    }

    musteritus = new QPushButton(AppIcon(QStringLiteral("cari-liste")), QStringLiteral("Başka Cari Seç"), Panel2);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->setIconSize(QSize(32, 32));
    musteritus->setToolTip(QStringLiteral("Başka Cari Seç"));
    musteritus->hide();
    connect(musteritus, &QPushButton::clicked, this, [this] { SwitchCustomer(); });

    RxGIFAnimator2 = new TGifResim(Panel2);
    RxGIFAnimator2->setObjectName(QStringLiteral("RxGIFAnimator2"));
    RxGIFAnimator2->setAlignment(Qt::AlignCenter);
    RxGIFAnimator2->hide();
    // Panel1, Button3 and musteritus exist by now, so this call passes the guard. The legend and
    // ticker are built later and are skipped through their own null checks.
    ApplyWindowFit();
}

QRect TForm1::SearchBannerPlace() const
{
    // Right of the search group, above the busy indicators and "Başka Cari
    // Seç"; none in the compact layout.
    return FitMainWindow(size()).searchBanner;
}

bool TForm1::BottomBannerRoom() const { return FitMainWindow(size()).bottomBanner; }

QSize TForm1::TopBannerRoom() const
{
    // The header line keeps its room; the banner is never taller than the header.
    const int height = Panel1->maximumHeight() < QWIDGETSIZE_MAX ? Panel1->maximumHeight() : Panel1->height();
    return tarsel::TopBannerRoom(Panel1->width(), height, Image1->width(), Button3->width());
}

void TForm1::buildTabs(QWidget *parent)
{
    sPageControl1 = new PageControl(parent);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    struct Tab {
        QWidget **slot;
        const char *name;
        const char *caption;
        int icon;
    };
    // The table's order is the tab order. The last field is the TabIconName number, not the tab's
    // position.
    const Tab tabs[] = {{&sstoklistesi, "sstoklistesi", "Stok Listesi", 0},
                        {&ssepet, "ssepet", "Sepet", 8},
                        {&sonceki, "sonceki", "Önceki Siparişler", 3},
                        {&sccariekstre, "sccariekstre", "Cari Ekstre", 1},
                        {&syeniler, "syeniler", "Yeni Stoklar", 10},
                        {&skampanyali, "skampanyali", "Kampanyalı Stoklar", 6},
                        {&sTabSheetduyuru, "sTabSheetduyuru", "Duyurular", 5},
                        {&sTabbakiyeler, "sTabbakiyeler", "Bakiyeler", 7},
                        {&tabdosyalar, "tabdosyalar", "Dosyalar", 15},
                        {&iletisim, "iletisim", "iletisim", 16}};
    for (const Tab &t : tabs) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(t.name));
        // The page takes ownership of the layout. Installers reach it later through
        // page->layout().
        new QVBoxLayout(page);  // the screen that fills the page adds its widgets here
        *t.slot = page;
        sPageControl1->addTab(page, AppIcon(TabIconName(t.icon)), QString::fromUtf8(t.caption));
    }
    sPageControl1->setCurrentWidget(sstoklistesi);
}

void TForm1::buildLegend(QWidget *parent)
{
    Panel3 = strip(parent, "Panel3", 27);
    auto *h = new QHBoxLayout(Panel3);
    h->setContentsMargins(8, 0, 8, 0);
    h->setSpacing(2);
    legendCaption_ = new QLabel(QStringLiteral("Durum Açıklaması:    "), Panel3);
    h->addWidget(legendCaption_);
    // One icon and one text per legend entry. Their object names carry the entry's value.
    for (const StockLegendEntry &e : StockStateLegend()) {
        auto *icon = new QLabel(Panel3);
        icon->setPixmap(GridIcons::pixmap(e.icon, QSize(20, 20), devicePixelRatioF()));
        icon->setObjectName(QStringLiteral("legendIcon%1").arg(e.value));
        auto *text = new QLabel(e.text, Panel3);
        text->setObjectName(QStringLiteral("legendText%1").arg(e.value));
        h->addWidget(icon);
        h->addWidget(text);
    }
    h->addStretch(1);
}

void TForm1::buildTicker(QWidget *parent)
{
    Panel5 = strip(parent, "Panel5", 40);
    auto *v = new QVBoxLayout(Panel5);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const QFont tickerFont = [] {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(24);
        return f;
    }();
    // The bottom banner scrolls above the news; both leave 5 % of the width
    // between items.
    RealTimeMarquee1 = new TRealTimeMarquee(Panel5);
    RealTimeMarquee1->setObjectName(QStringLiteral("RealTimeMarquee1"));
    RealTimeMarquee1->setFont(tickerFont);
    RealTimeMarquee1->SetSpacing(5);
    // The upper marquee gets a single owner-drawn item and starts hidden at zero height. kayanyazi
    // holds the strip's 40 pixels.
    RealTimeMarquee1->Items().Add()->SetStyle(TMarqueeStyle::msOwnerDraw);
    RealTimeMarquee1->setFixedHeight(0);
    RealTimeMarquee1->hide();
    kayanyazi = new TRealTimeMarquee(Panel5);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    kayanyazi->setFont(tickerFont);
    kayanyazi->SetSpacing(5);
    kayanyazi->setFixedHeight(40);
    Image3 = new QLabel(Panel5);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->hide();
    v->addWidget(RealTimeMarquee1);
    v->addWidget(kayanyazi);
}

void TForm1::LayoutFilterPanel() { ApplyWindowFit(); }

void TForm1::ApplyWindowFit()
{
    // buildFilterStrip calls this before the tabs, legend and ticker exist, and the constructor
    // calls it again after they do. Hence the guards here and below.
    if (!Panel1 || !Panel2 || !Button3 || !musteritus) return;  // still being built
    const WindowFit fit = FitMainWindow(size());
    Panel1->setFixedHeight(fit.headerHeight);
    Button3->setFixedSize(fit.menuButton);
    Button3->setIconSize(QSize(fit.menuIconSize, fit.menuIconSize));
    Panel2->setFixedHeight(fit.filterHeight);
    GroupBox3->setFullLayout(fit.fullSearch);
    GroupBox3->setGroupWidth(fit.searchWidth);
    // Indicator i sits in column i % 4 and row i / 4 of 40-pixel cells from busyOrigin. For
    // example, i = 5 (gifoncekiler) lands at busyOrigin plus (40, 40).
    TGifResim *indicators[] = {gifstokara, gifyeniler, gifkampanyali, gifduyuru, gifekstre, gifoncekiler, gifdosyalar};
    for (int i = 0; i < 7; ++i)
        if (indicators[i])
            indicators[i]->setGeometry(fit.busyOrigin.x() + (i % 4) * 40, fit.busyOrigin.y() + (i / 4) * 40, 32, 32);
    musteritus->setGeometry(fit.customerButton);
    musteritus->setText(fit.customerButtonText ? QStringLiteral("Başka Cari Seç") : QString());
    // Vertical margins are 4 pixels in a header of 100 or more, and 1 pixel in a lower one.
    GridPanel1->layout()->setContentsMargins(0, fit.headerHeight >= 100 ? 4 : 1, 0, fit.headerHeight >= 100 ? 4 : 1);
    if (legendCaption_) legendCaption_->setVisible(fit.legendCaption);
    if (Panel3) Panel3->setVisible(fit.legend);
    if (Panel5) Panel5->setVisible(fit.ticker);
    FitLogo();
}

void TForm1::FitLogo()
{
    // The logo keeps its proportions at the header's height, whoever changed it.
    const int logoHeight = Panel1->maximumHeight() < QWIDGETSIZE_MAX ? Panel1->maximumHeight() : Panel1->height();
    // Keeps the 421 by 100 ratio. A 50-pixel header gives a width of 421 * 50 / 100 = 210 in
    // integer arithmetic.
    const QSize size(421 * logoHeight / 100, logoHeight);
    // Skips reloading the picture when the size already matches and a picture is set, so repeated
    // resizes at the same height cost nothing.
    if (Image1->size() == size && !Image1->pixmap().isNull()) return;
    Image1->setFixedSize(size);
    Image1->setPixmap(AppPixmap(QStringLiteral("tarsel-logo"), size, devicePixelRatioF()));
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize) FitLogo();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Each resize refits the header, the filter strip, the legend and the ticker to the new size.
    LayoutFilterPanel();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    araedit->setFocus();
}

// ---------------------------------------------------------------- start-up

bool TForm1::FormCreate()
{
    _acilisadet = 0;
    qApp->setApplicationDisplayName(kMainCaption);
    setWindowTitle(kMainCaption);
    QFont messageFont = QApplication::font("QMessageBox");
    // Every message box uses 15-point text from here on.
    messageFont.setPointSize(15);
    QApplication::setFont(messageFont, "QMessageBox");
    qApp->setApplicationDisplayName(kApplicationTitle);
    setWindowTitle(kMainCaption);

    // Reset and filled with this machine's identity before signIn, which hands sbilgi to the
    // sign-in dialog.
    sbilgi = TSonucBilgisi();
    sbilgi.setBilgiSayarAdi(GetMachineName());
    sbilgi.setBilgisayarKullanici(GetOsUserName());
    sbilgi.setIcip(GetLocalIPv4());
    sbilgi.setBILGISAYARID(GetComputerId());

    const DeploymentSettings &d = Deployment();
    bagc.HostName = d.serverHost;
    // The connection settings come from the deployment file. The port is stored as text.
    bagc.Port = QString::number(d.serverPort);
    bagc.ConnectTimeoutMs = d.connectTimeoutMs;

    WebSiteItem->setText(d.webSiteBase);
    // The filter lists stay disabled until startupContinuation runs.
    SetFilterCombosEnabled(false);

    // A false result makes main return without showing the window.
    if (!signIn()) return false;

    startStartupBatch();
    // The push callback is registered as soon as the batch has started, without waiting for it to
    // finish.
    if (hooks.RegisterPushCallback) hooks.RegisterPushCallback();
    return true;
}

bool TForm1::signIn()
{
    const int result = runSignIn(*this);
    if (result != QDialog::Accepted) {
        EndProcess(0);
        return false;
    }
    // Even an accepted sign-in ends the process when Disip is blank after trimming.
    if (TrimBlanks(sbilgi.Disip()).isEmpty()) {
        EndProcess(0);
        return false;
    }
    AdaptToUserType(sbilgi.MusteriTipi());
    return true;
}

void TForm1::AdaptToUserType(int userType)
{
    plan_ = PlanForUserType(userType);
    // adapted_ makes RegisterGridView apply plan_ to grids registered after this point.
    adapted_ = true;
    musteritus->setVisible(plan_.showCustomerButton);
    R1->setVisible(plan_.showReports);
    const int campaign = sPageControl1->indexOf(skampanyali);
    sPageControl1->setTabVisible(campaign, !plan_.hideCampaignTab);
    // Grids already registered get the plan now. Null entries are skipped.
    for (auto it = gridViews_.cbegin(); it != gridViews_.cend(); ++it)
        if (it.value()) applyColumnPlan(it.key(), it.value());
}

void TForm1::RegisterGridView(const QString &viewName, DataGrid *grid)
{
    // A second grid under the same view name replaces the first.
    gridViews_.insert(viewName, grid);
    if (adapted_) applyColumnPlan(viewName, grid);
}

void TForm1::applyColumnPlan(const QString &view, DataGrid *grid)
{
    for (const ColumnChange &c : plan_.forView(view)) {
        // Only the fields the plan names for this view change. All other columns keep their
        // settings.
        grid->setColumnVisible(c.field, c.visible);
        grid->setColumnInChooser(c.field, c.inChooser);
    }
}

void TForm1::startStartupBatch()
{
    // The header, ticker, banner, advert count and badge steps may fail
    // without taking the filter lists with them: the first error of those
    // is raised again after the filter list steps ran.
    std::vector<std::function<void()>> steps;
    steps.push_back([this] { AnaBilgiAl(); });
    for (const std::function<void()> *hook :
         {&hooks.LoadTickerText, &hooks.BannerREsimAl, &hooks.BannerREsimAlUst, &hooks.BannerREsimAlAlt,
          &hooks.AcilisReklamAdetAl, &hooks.BalonYaz})
        if (*hook) steps.push_back(*hook);
    std::vector<std::function<void()>> filterSteps;
    for (const std::function<void()> *hook : {&hooks.DepartmanDoldur, &hooks.AnaGrupDoldur})
        if (*hook) filterSteps.push_back(*hook);
    // Both flags are set before the background work starts and flipped back in the continuation.
    batchRunning_ = true;
    batchDone_ = false;
    RunInBackground(
        [steps = std::move(steps), filterSteps = std::move(filterSteps)] {
            std::exception_ptr first;
            for (const auto &step : steps) {
                // The first failing step stops the steps after it. For example, if BannerREsimAl
                // throws, the upper and lower banner, advert count and badge steps are skipped.
                // The filter steps still run, and then that error is raised. An error from a
                // filter step itself propagates at once, and the earlier error is dropped.
                if (first) break;
                try {
                    step();
                } catch (...) {
                    first = std::current_exception();
                }
            }
            for (const auto &step : filterSteps) step();
            if (first) std::rethrow_exception(first);
        },
        [this] { startupContinuation(); }, this);
}

void TForm1::startupContinuation()
{
    batchRunning_ = false;
    batchDone_ = true;
    // A window minimized during the batch is restored maximized and activated.
    if (isMinimized()) {
        showMaximized();
        activateWindow();
    }
    if (hooks.ShowOpeningAdverts) hooks.ShowOpeningAdverts();
    // The filter lists are enabled only after the opening adverts have been handed over.
    SetFilterCombosEnabled(true);
}

void TForm1::AnaBilgiAl()
{
    // Moved to the user-interface thread because this runs as a step of the background batch.
    RunOnUserInterfaceThread([this] {
        kullanicilbl->setText(sbilgi.ADI());
        cariadilbl->setText(sbilgi.CariAdi());
        saticilbl->setText(SalespersonLine(sbilgi));
    });
}

void TForm1::SetFilterCombosEnabled(bool enabled)
{
    GroupBox3->setListsEnabled(enabled);
}

// ---------------------------------------------------------------- running

void TForm1::SwitchCustomer()
{
    // The console's result is ignored. The labels are refreshed from sbilgi either way.
    RunCustomerConsole(this, bagc, sbilgi);
    if (EndProcessRequested()) return;  // "Vazgeç" (only seen when the end is intercepted)
    kullanicilbl->setText(sbilgi.ADI());
    cariadilbl->setText(sbilgi.CariAdi());
    saticilbl->setText(SalespersonLine(sbilgi));
    // Runs the basket reload, the stock list clear and the badge refresh in that order, each only
    // if its hook is set. Then the stock tab's caption is reset and the tab is brought to the
    // front.
    if (hooks.LoadBasket) hooks.LoadBasket();
    if (hooks.ClearStockList) hooks.ClearStockList();
    if (hooks.RefreshBadges) hooks.RefreshBadges();
    sPageControl1->setTabText(sPageControl1->indexOf(sstoklistesi), kStockTabStart);
    sPageControl1->setCurrentWidget(sstoklistesi);
    araedit->selectAll();
    araedit->setFocus();
}

// close() leads to closeEvent, which asks the exit question through FormCloseQuery.
void TForm1::G1Click() { close(); }

bool TForm1::FormCloseQuery()
{
    const int answer =
        ShowMessageBox(kExitQuestion, MsgKind::Confirmation, MsgButton::Yes | MsgButton::No, 0, MsgButton::Yes, this);
    // Any answer other than yes keeps the window open.
    if (answer != kResultYes) return false;
    EndProcess(0);
    return false;  // only reached when the end is intercepted: the window stays as it was
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (closing_) {  // a close while the question is open is refused
        event->ignore();
        return;
    }
    // The flag stays set while the question's modal loop runs, so a second close request arriving
    // during it is refused.
    closing_ = true;
    const bool allow = FormCloseQuery();
    closing_ = false;
    // FormCloseQuery returns false on every path shown, so the event is ignored unless the process
    // has already ended.
    if (allow) event->accept();
    else event->ignore();
}

}  // namespace tarsel
