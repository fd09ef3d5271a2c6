/*
 * Implements the customer-selection dialog: eight tool buttons that list customers by basket or
 * order state, an uppercase search edit, a grid over CARILER beside a card with the focused
 * customer's details, "Seç" and "Vazgeç" buttons and a context menu of reports and balances. Every
 * server call runs through callOnBag on the shared connection bag_. Lists load through loadInto,
 * which replaces CARILER and focuses the first row; the grid's focus signal then refills the card.
 * ChooseCustomer writes the chosen row into the caller's bilgim_ and accepts; RunCustomerConsole
 * fills the button counts before exec and returns the dialog result.
 */
#include "history/seccari.h"

#include "history/bakiyesiparisler.h"

#include "controls/appicons.h"
#include "controls/uppercaseedit.h"
#include "grid/datagrid.h"
#include "history/documentfile.h"
#include "history/tarihsec.h"
#include "remote/dsconnection.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/money.h"
#include "util/processexit.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsel {

namespace {

// Every column is a text column of weight 1 with an empty caption; shown("CARINO").hidden() gives
// the same hidden column as hidden("CARINO") would.
std::vector<GridColumn> customerColumns()
{
    // Headers are the column names themselves (empty caption).
    auto shown = [](const char *f) { return GridColumn::text(QLatin1String(f), QString(), 1); };
    auto hidden = [](const char *f) { return GridColumn::text(QLatin1String(f), QString(), 1).hidden(); };
    return {shown("CARINO").hidden(), shown("CARIKOD"),  shown("CARIADI"),  shown("SATICISI"),
            shown("TLBAKIYE"),        shown("DURUM"),    hidden("OZELKOD"), hidden("KOD1"),
            hidden("KOD2"),           hidden("KOD3"),    hidden("KOD4"),    hidden("KOD5"),
            hidden("TEL1"),           hidden("TEL2"),    hidden("ILCE"),    hidden("IL"),
            hidden("GSM"),            shown("SEPET"),    hidden("YETKILI"), hidden("INDIRIM"),
            hidden("VADE"),           hidden("VADEKONTROLGUN"), hidden("VADEKONTROLAY"),
            hidden("VERGIDAIRESI"),   hidden("VERGINO"), hidden("ADRES1"),  hidden("ADRES2"),
            hidden("ANAGRUP"),        hidden("ALTGRUP"), hidden("FAX1"),    hidden("FAX2"),
            hidden("EMAIL"),          shown("ALINDI"),   shown("ONAYLANDI"), shown("GORULDU"),
            shown("HAZIRLANDI"),      shown("PARCALIHAZIRLANDI")};
}

// A sunken horizontal line dividing the card's sections.
QFrame *separatorLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// Opens `bag` directly, runs f with a proxy on it, closes `bag` again
// (also on errors, which reach the caller).
template <class F> auto Tseccari::callOnBag(F &&f)
{
    using Result = decltype(f(std::declval<TServerMethods1Client &>()));
    // Result must be default-constructible and assignable; it keeps its value-initialised state
    // only when f is never run.
    Result result{};
    DirectCall(bag_, [&](TServerMethods1Client &proxy) { result = f(proxy); });
    return result;
}

Tseccari::Tseccari(QWidget *owner, DSConnection &bag, TSonucBilgisi &bilgim)
    : QDialog(owner), bag_(bag), bilgim_(bilgim)
{
    setObjectName(QStringLiteral("seccari"));
    setWindowTitle(QStringLiteral("Cari Seçimi"));
    setModal(true);
    // A replaceable std::function; by default it asks with the Ttarihsec dialog, and RunReport
    // only goes through this member.
    askDates = [this](bool single, QDate *a, QDate *b) { return defaultAskDates(single, a, b); };

    auto *root = new QVBoxLayout(this);

    // ---- top: the eight buttons and the search edit ----
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    struct ButtonDef {
        QToolButton **slot;
        const char *name;
        const char *hint;
        const char *icon;
    };
    // The order here is the order of the buttons on the bar and in the buttons array.
    const ButtonDef defs[] = {
        {&sBitBtn2, "sBitBtn2", "Tüm Carileri Listeler", "cari-liste"},
        {&sepettus, "sepettus", "Sipariş sepetinde \nstok olan carileri listeler.", "sepet"},
        {&alinditus, "alinditus", "Yeni Alınan \nSiparişleri Listeler", "alindi"},
        {&onaylanditus, "onaylanditus", "Onaylanan Siparişler", "onaylandi"},
        {&goruldutus, "goruldutus", "Görülen Siparişler", "goruldu"},
        {&parcalihazirlandi, "parcalihazirlandi", "Eksik Hazırlanan siparişler", "parcali-hazirlandi"},
        {&hazirlanditus, "hazirlanditus", "Hazırlanan Siparişler", "hazirlandi"},
        {&sevktus, "sevktus", "Sevk Edilen Siparişler", "sevk-edildi"},
    };
    int i = 0;
    for (const ButtonDef &d : defs) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(d.name));
        b->setToolTip(QString::fromUtf8(d.hint));
        b->setIcon(AppIcon(QLatin1String(d.icon)));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // 155 x 60 where the screen allows; narrower on small screens (the
        // icon and a count still fit in 72: the window fits 800 pixels).
        b->setMinimumSize(72, 60);
        b->setMaximumSize(155, 60);
        // Expanding within the 72 to 155 pixel range, so the buttons share the bar's width up to
        // their maximum.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = b->font();
        f.setPixelSize(18);
        f.setBold(true);
        b->setFont(f);
        *d.slot = b;
        buttons[i++] = b;
        top->addWidget(b);
    }
    // Only this button gets a text here; the others stay without text until SepetSayisiYaz and
    // TusSonuclari set their counts.
    goruldutus->setText(QStringLiteral("0"));
    top->addSpacing(12);
    auto *searchPicture = new QLabel(this);
    searchPicture->setPixmap(AppPixmap(QStringLiteral("ara"), QSize(24, 24), devicePixelRatioF()));
    top->addWidget(searchPicture);
    NEdit1 = new QLineEdit(this);
    NEdit1->setObjectName(QStringLiteral("NEdit1"));
    MakeUpperCase(NEdit1);
    NEdit1->setMinimumWidth(100);
    NEdit1->setMinimumHeight(30);
    QPalette ep = NEdit1->palette();
    ep.setColor(QPalette::Base, QColor(0xfd, 0xfb, 0xe6));
    NEdit1->setPalette(ep);
    // The filter catches Return and Enter in the edit to run the search.
    NEdit1->installEventFilter(this);
    top->addWidget(NEdit1, 1);
    root->addLayout(top);

    // ---- centre: grid | card ----
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    cxGrid1 = new DataGrid(splitter);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    GridOptions go;
    go.rowHeight = 28;
    go.headerHeight = 30;
    go.incrementalSearch = true;
    go.columnChooser = true;
    cxGrid1->setOptions(go);
    cxGrid1->setColumns(customerColumns());
    // The footer shows how many rows have a CARIKOD.
    cxGrid1->setFooterSummaries({GridSummary::count(QStringLiteral("CARIKOD"))});
    cxGrid1->setTable(&CARILER);
    splitter->addWidget(cxGrid1);

    cariBilgileri = new QGroupBox(QStringLiteral("Cari Bilgileri"), splitter);
    cariBilgileri->setObjectName(QStringLiteral("cariBilgileri"));
    auto *card = new QGridLayout(cariBilgileri);
    card->setColumnStretch(1, 1);
    int row = 0;
    // Value labels wrap long text and can be selected with the mouse for copying.
    auto value = [&](QLabel **slot, const char *name) {
        auto *l = new QLabel(cariBilgileri);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        *slot = l;
        return l;
    };
    // The caption sits on the first row of its values and each value takes a row of its own: with
    // "Adres:" at row r, adres1 is in r, adres2 in r + 1 and ilce in r + 2.
    auto add = [&](const char *caption, std::initializer_list<QLabel *> values) {
        auto *c = new QLabel(QString::fromUtf8(caption), cariBilgileri);
        card->addWidget(c, row, 0, Qt::AlignTop | Qt::AlignLeft);
        for (QLabel *v : values) card->addWidget(v, row++, 1);
    };
    auto line = [&] { card->addWidget(separatorLine(cariBilgileri), row++, 0, 1, 2); };
    add("CariKod:", {value(&carikod, "carikod")});
    add("Cari Adı:", {value(&cariadi, "cariadi")});
    add("Yetkili:", {value(&yetkili, "yetkili")});
    line();
    add("Özel Kod:", {value(&ozelkod, "ozelkod")});
    add("Ana Grup:", {value(&anagrup, "anagrup")});
    add("Alt Grup:", {value(&altgrup, "altgrup")});
    line();
    add("Adres:", {value(&adres1, "adres1"), value(&adres2, "adres2"), value(&ilce, "ilce")});
    add("Vergi D.:", {value(&vergi, "vergi")});
    add("Telefon:", {value(&telefon1, "telefon1"), value(&telefon2, "telefon2")});
    add("Fax:", {value(&fax1, "fax1"), value(&fax2, "fax2")});
    add("Gsm:", {value(&gsm, "gsm")});
    add("E-mail:", {value(&email, "email")});
    line();
    add("İndirim %:", {value(&indirim, "indirim")});
    add("Vade (Gün):", {value(&vade, "vade")});
    line();
    add("Bakiye:", {value(&bakiye, "bakiye")});
    bakiye->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row after the last one takes all spare height, keeping the card's contents at the top.
    card->setRowStretch(row, 1);
    cariBilgileri->setMinimumWidth(300);
    // Hidden until fillCard gets a valid row.
    cariBilgileri->hide();
    splitter->addWidget(cariBilgileri);
    // The grid gets three parts of extra width for each one the card gets.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    root->addWidget(splitter, 1);

    // ---- bottom ----
    auto *bottom = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Seç"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2}) {
        // Neither button is a default, so Return is left to the search edit's filter and does not
        // press "Seç".
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumSize(120, 34);
    }
    bottom->addWidget(Button1);
    bottom->addStretch(1);
    bottom->addWidget(Button2);
    root->addLayout(bottom);

    // ---- grid menu ----
    PopupMenu1 = new QMenu(this);
    C1 = PopupMenu1->addAction(QStringLiteral("Cari Özeti Göster"));
    PopupMenu1->addSeparator();
    B1 = PopupMenu1->addAction(QStringLiteral("Bakiyelerini Göster"));
    PopupMenu1->addSeparator();
    CariAlSatTablosuSatcl1 = PopupMenu1->addAction(QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)"));
    CariTopluAlacakVadeleri1 = PopupMenu1->addAction(QStringLiteral("Cari Toplu Alacak Vadeleri"));
    cxGrid1->setContextMenu(PopupMenu1);

    // ---- events ----
    connect(sBitBtn2, &QToolButton::clicked, this, [this] { sBitBtn2Click(); });
    // After the basket list, the search text is selected and focused again so typing replaces it.
    connect(sepettus, &QToolButton::clicked, this, [this] {
        ListCustomersByStatus(CustomerList::Basket);
        NEdit1->selectAll();
        NEdit1->setFocus();
    });
    const std::pair<QToolButton *, CustomerList> states[] = {
        {alinditus, CustomerList::Received},   {onaylanditus, CustomerList::Approved},
        {goruldutus, CustomerList::Seen},      {parcalihazirlandi, CustomerList::PartlyPrepared},
        {hazirlanditus, CustomerList::Prepared}, {sevktus, CustomerList::Shipped}};
    // In C++17 a lambda cannot capture a structured binding, so `which` is copied into a capture
    // of its own.
    for (const auto &[button, which] : states)
        connect(button, &QToolButton::clicked, this, [this, which = which] { ListCustomersByStatus(which); });
    // A focus change refills the card; -1 or a row past the table hides it.
    connect(cxGrid1, &DataGrid::focusedRowChanged, this, [this](int r) { fillCard(r); });
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { ChooseCustomer(); });
    connect(B1, &QAction::triggered, this, [this] { B1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ChooseCustomer(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(C1, &QAction::triggered, this, [this] { RunReport(ConsoleReport::CariOzeti); });
    connect(CariAlSatTablosuSatcl1, &QAction::triggered, this,
            [this] { RunReport(ConsoleReport::AlisSatisTablosu); });
    connect(CariTopluAlacakVadeleri1, &QAction::triggered, this,
            [this] { RunReport(ConsoleReport::TopluAlacakVadeleri); });

    NEdit1->setFocus();
}

Tseccari::~Tseccari() = default;

void Tseccari::showEvent(QShowEvent *event)
{
    // Only the first show sizes and centres the dialog; later shows keep the size the user left.
    if (!placed_) {
        placed_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
    // Focus is set after the base show so the search edit has it when the dialog appears.
    NEdit1->setFocus();
}

void Tseccari::FormShow()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect work = s->availableGeometry();
    // 50 pixels of the screen around it where there is room; on a small
    // screen as much of it as its content needs, centred.
    const QSize least = minimumSizeHint();
    // With a 1920 x 1040 work area and a 700 x 500 minimum, w is 1820 and h 940, placed 50 pixels
    // in; with an 800-wide area and a 900 minimum, w is capped at 800.
    const int w = qMin(work.width(), qMax(least.width(), work.width() - 100));
    const int h = qMin(work.height(), qMax(least.height(), work.height() - 100));
    resize(w, h);
    move(work.left() + (work.width() - w) / 2, work.top() + (work.height() - h) / 2);
}

bool Tseccari::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NEdit1 && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            SearchCustomers();
            // Returning true keeps the key from reaching the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tseccari::SepetSayisiYaz()
{
    // The basket count becomes the caption of the basket button.
    const qint32 n = callOnBag([this](TServerMethods1Client &p) { return p.SepetSayisi(CopyOf(bilgim_)); });
    sepettus->setText(BasketCountCaption(n));
}

void Tseccari::TusSonuclari()
{
    TTusSonuclari counts;
    callOnBag([&](TServerMethods1Client &p) {
        // A null answer leaves the counts at their defaults; the lambda returns 0 only so
        // callOnBag has a result type.
        const TTusSonuclari *r = p.TusSonuclariVer(CopyOf(bilgim_));
        if (r) counts.Kopyala(*r);
        return 0;
    });
    alinditus->setText(StateCountCaption(counts.Alindi()));
    onaylanditus->setText(StateCountCaption(counts.Onaylandi()));
    goruldutus->setText(StateCountCaption(counts.Goruldu()));
    parcalihazirlandi->setText(StateCountCaption(counts.ParcaliHazirlandi()));
    hazirlanditus->setText(StateCountCaption(counts.Hazirlandi()));
    sevktus->setText(StateCountCaption(counts.SevkEdildi()));
}

void Tseccari::loadInto(const std::function<DataTable(TServerMethods1Client &)> &call)
{
    // The server call comes first: when it throws, CARILER and the grid are left as they were.
    DataTable result = callOnBag(call);
    setEnabled(false);
    cxGrid1->beginReload();
    CARILER = std::move(result);
    SetFloatDisplayFormats(CARILER);
    cxGrid1->endReload();
    setEnabled(true);
    cxGrid1->fitColumnsToContent();
    // Focusing row 0 fires focusedRowChanged, which fills the card; an empty list hides the card
    // directly.
    if (CARILER.rowCount() > 0) cxGrid1->setFocusedSourceRow(0);
    else fillCard(-1);
}

void Tseccari::SearchCustomers()
{
    const QString text = CustomerSearchText(NEdit1->text());
    // The lambda captures text by reference, which works because loadInto runs it before
    // returning.
    loadInto([&](TServerMethods1Client &p) { return p.CariAra(CopyOf(bilgim_), text); });
    NEdit1->selectAll();
    NEdit1->setFocus();
}

void Tseccari::sBitBtn2Click()
{
    // The search then runs with whatever CustomerSearchText makes of the empty edit.
    NEdit1->clear();
    SearchCustomers();
}

void Tseccari::ListCustomersByStatus(CustomerList which)
{
    // The list kind goes to the server as its integer value.
    loadInto([&](TServerMethods1Client &p) { return p.CariSepetVer(CopyOf(bilgim_), qint32(which)); });
}

void Tseccari::fillCard(int sourceRow)
{
    if (sourceRow < 0 || std::size_t(sourceRow) >= CARILER.rowCount()) {
        cariBilgileri->hide();
        return;
    }
    const CustomerCard c = CardFromRow(CARILER, std::size_t(sourceRow));
    const std::pair<QLabel *, const QString *> pairs[] = {
        {carikod, &c.carikod}, {cariadi, &c.cariadi},   {yetkili, &c.yetkili},   {ozelkod, &c.ozelkod},
        {anagrup, &c.anagrup}, {altgrup, &c.altgrup},   {adres1, &c.adres1},     {adres2, &c.adres2},
        {ilce, &c.ilce},       {vergi, &c.vergi},       {telefon1, &c.telefon1}, {telefon2, &c.telefon2},
        {fax1, &c.fax1},       {fax2, &c.fax2},         {gsm, &c.gsm},           {email, &c.email},
        {indirim, &c.indirim}, {vade, &c.vade},         {bakiye, &c.bakiye}};
    // Each of the 19 labels gets its field of the card, including the balance.
    for (const auto &[label, text] : pairs) label->setText(*text);
    cariBilgileri->show();
}

void Tseccari::ChooseCustomer()
{
    const int row = cxGrid1->focusedSourceRow();
    if (row < 0) return;
    const qint32 carino = CARILER.int32(std::size_t(row), QStringLiteral("CARINO"));
    // A row without a positive CARINO is ignored and the dialog stays open.
    if (carino <= 0) return;
    // bilgim_ is the caller's object, so the chosen number, code and name are there once exec
    // returns.
    bilgim_.setCARINO(carino);
    bilgim_.setcarikod(CARILER.text(std::size_t(row), QStringLiteral("CARIKOD")));
    bilgim_.setCariAdi(CARILER.text(std::size_t(row), QStringLiteral("CARIADI")));
    accept();
}

void Tseccari::Button2Click()
{
    // Ends the process with code 0.
    EndProcess(0);
    reject();  // only reached when the end is intercepted (tests)
}

bool Tseccari::defaultAskDates(bool singleDate, QDate *first, QDate *second)
{
    Ttarihsec dlg(this);
    dlg.setSingleDate(singleDate);
    // On cancel the dates are left untouched and no report is fetched.
    if (dlg.exec() != QDialog::Accepted) return false;
    *first = dlg.DateTimePicker1->date();
    *second = dlg.DateTimePicker2->date();
    return true;
}

void Tseccari::RunReport(ConsoleReport entry)
{
    const int row = cxGrid1->focusedSourceRow();
    // A row counts as focused only when it lies inside the table; otherwise the plan gets number 0
    // and an empty seller.
    const bool focused = row >= 0 && std::size_t(row) < CARILER.rowCount();
    const qint32 carino = focused ? CARILER.int32(std::size_t(row), QStringLiteral("CARINO")) : 0;
    const QString satici = focused ? CARILER.text(std::size_t(row), QStringLiteral("SATICISI")) : QString();
    const ReportPlan plan = PlanReport(entry, focused, carino, satici, bilgim_);
    if (!plan.allowed) return;
    QDate d1, d2;
    // Single-date mode is asked for when the plan needs only one date.
    if (!askDates(!plan.twoDates, &d1, &d2)) return;
    if (!plan.twoDates) d2 = d1;  // the one chosen date, twice
    FetchReport(plan.raporno, plan.carino, DayNumber(d1), DayNumber(d2), plan.saticiadi);
}

void Tseccari::FetchReport(qint32 raporno, qint32 carino, double tarih1, double tarih2, const QString &saticiadi)
{
    // The file path comes from the documents folder, the report number and the account number.
    const QString path = ReportFilePath(DocumentsFolderForFiles(), raporno, carino);
    FetchDocumentToFile(bag_, path, [&](TServerMethods1Client &proxy, qint64 &size) {
        return proxy.RaporGetir(raporno, raporno, bilgim_.Sirano(), carino, saticiadi, tarih1, tarih2, size);
    });
}

void Tseccari::B1Click()
{
    const int row = cxGrid1->focusedSourceRow();
    // Without a focused row in the table no balances window opens.
    if (row < 0 || std::size_t(row) >= CARILER.rowCount()) return;
    ShowConsoleBalancesModal(this, bag_, bilgim_, CARILER.int32(std::size_t(row), QStringLiteral("CARINO")));
}

int RunCustomerConsole(QWidget *owner, DSConnection &bag, TSonucBilgisi &bilgim)
{
    Tseccari console(owner, bag, bilgim);
    // Each count is fetched under its own ReportingErrors, so a failing basket count does not stop
    // the state counts, and the dialog still opens.
    ReportingErrors([&] { console.SepetSayisiYaz(); });
    ReportingErrors([&] { console.TusSonuclari(); });
    // Returns the exec result: Accepted only after ChooseCustomer.
    return console.exec();
}

}  // namespace tarsel
