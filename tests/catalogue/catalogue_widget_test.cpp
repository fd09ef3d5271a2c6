// The catalogue's windows and their calls, against a stand-in server that
// records every call: the search group, the filter lists, the stock list's
// width rule and price cell, the new and campaign tabs, the stock dialog's
// keys and figures, and the two picture sources.

#include "catalogue/asyncresim.h"
#include "catalogue/cutnotice.h"
#include "catalogue/promotedpage.h"
#include "catalogue/searchtext.h"
#include "catalogue/serverpicture.h"
#include "catalogue/stockcolumns.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stocksearch.h"
#include "catalogue/stokayarinti.h"
#include "controls/numberbox.h"
#include "grid/datagrid.h"
#include "remote/baglantiu.h"
#include "remote/dsconnection.h"
#include "remote/remotecall.h"
#include "tests/support/standinserver.h"
#include "tests/support/uitestutil.h"
#include "util/gifresim.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace tarsel;
using namespace tarsel::test;

namespace {

// Encodes a solid-coloured image of the given size into memory in the named Qt format. Tests use
// the bytes as a picture answer from the server.
QByteArray ImageBytes(const char *format, QSize size = QSize(40, 30), QColor colour = Qt::red)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
}

// Stock rows as the server sends them (the columns the client reads).
DataTable StockTable(int rows)
{
    // Holds the columns the client reads from a stock answer. Row i has stock number 1000 + i, K
    // of 0, list price 100, rates 10 and 5, and net 85.5. appendRow takes its values in the column
    // order above.
    DataTable t;
    const std::pair<const char *, FieldType> cols[] = {
        {"STOK_STOKNO", FieldType::Int32}, {"BARKOD", FieldType::String},     {"ADI", FieldType::String},
        {"MARKA", FieldType::String},      {"FINISHKOD", FieldType::String},  {"MODEL", FieldType::String},
        {"KDV", FieldType::Float64},       {"K", FieldType::Int32},           {"FIYAT", FieldType::Float64},
        {"IND1", FieldType::Float64},      {"IND2", FieldType::Float64},      {"IND3", FieldType::Float64},
        {"IND4", FieldType::Float64},      {"INDIRIMYAZI", FieldType::String}, {"LISTEFIYAT1", FieldType::Float64},
        {"KAMPFIYAT", FieldType::Float64}, {"NETFIYAT", FieldType::Float64},  {"KDVDAHIL", FieldType::Float64},
        {"DURUM", FieldType::Int32},       {"RESIM", FieldType::Int32},
    };
    for (const auto &[n, type] : cols) t.addColumn(QLatin1String(n), type);
    for (int i = 0; i < rows; ++i)
        t.appendRow({1000 + i, QStringLiteral("B%1").arg(i), QStringLiteral("FREN BALATASI %1").arg(i),
                     QStringLiteral("TOROS"), QStringLiteral("F%1").arg(i), QStringLiteral("DOBLO"), 20.0, 0, 100.0,
                     10.0, 5.0, 0.0, 0.0, QStringLiteral("10+5"), 100.0, 0.0, 85.5, 102.6, 1, 1});
    return t;
}

class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.start();
        bagc.HostName = QStringLiteral("127.0.0.1");
        bagc.Port = QString::number(server.port());
        bagc.ConnectTimeoutMs = 300;
        sbilgi.setCARINO(1201);
        sbilgi.setSirano(5);
        // User type 3. The promoted tab test sets 4 before its calls, to see it sent.
        sbilgi.setMusteriTipi(3);
    }
    StandInServer server;
    DSConnection bagc;
    TSonucBilgisi sbilgi;
};

// The main window's search group, as far as the search uses it.
struct SearchGroup {
    // Members are built in declaration order, so the window exists before the tab widget and group
    // take it as parent. stockTab is added to tabs in the constructor, and the tab widget then
    // owns it.
    QWidget window;
    QTabWidget *tabs = new QTabWidget(&window);
    QWidget *stockTab = new QWidget;
    QGroupBox *group = new QGroupBox(QStringLiteral("Ürün Arama"), &window);
    StockFilterControls c;
    StockListPage *page = nullptr;

    SearchGroup()
    {
        // The stock tab must be index 0: StockCaption reads tab 0's text, and searches are
        // expected to make index 0 current.
        tabs->addTab(stockTab, kStockTabTitle);
        tabs->addTab(new QWidget, QStringLiteral("Sepet"));
        c.group = group;
        c.comdepartman = new QComboBox(group);
        c.comanagrup = new QComboBox(group);
        c.comaltgrup = new QComboBox(group);
        c.chkampanya = new QCheckBox(group);
        c.chyeniurun = new QCheckBox(group);
        c.chstoktaolanlar = new QCheckBox(group);
        c.chresmiolanlar = new QCheckBox(group);
        c.araedit = new QLineEdit(group);
        c.SpeedButton2 = new QPushButton(QStringLiteral("Ara"), group);
        c.SpeedButton1 = new QPushButton(QStringLiteral("Temizle"), group);
        // The busy indicator starts hidden; the tests expect it shown only while a search runs.
        c.gifstokara = TGifResim::busyIndicator(&window);
        c.gifstokara->hide();
        c.tabs = tabs;
        c.stockTab = stockTab;
        page = new StockListPage(stockTab);
        // Each list starts with kAllEntry at index 0, and index 2 of the manufacturer list is
        // TOROS.
        c.comdepartman->addItems({kAllEntry, QStringLiteral("BOSCH"), QStringLiteral("TOROS")});
        c.comanagrup->addItems({kAllEntry, QStringLiteral("FREN SİSTEMİ")});
        c.comaltgrup->addItem(kAllEntry);
    }
};

QString StockCaption(const SearchGroup &g) { return g.tabs->tabText(0); }

}  // namespace

// ---------------------------------------------------------------- search

TEST_F(StandIn, SearchSendsTheNormalisedTextTheListTextsAndTheFlags)
{
    // Twenty-five rows, so the caption below reads "25=Stok Listesi".
    server.on("StokAraGetirEFS", [](const QJsonArray &) { return StandInServer::TableAnswer(9, StockTable(25)); });
    SearchGroup g;
    StockSearch search(g.c, g.page, bagc, sbilgi);
    // Starts on the second tab so the switch to the stock tab can be checked.
    g.tabs->setCurrentIndex(1);
    g.c.araedit->setText(QStringLiteral("  fren balatası "));
    g.c.comdepartman->setCurrentIndex(2);
    g.c.chstoktaolanlar->setChecked(true);
    g.c.chresmiolanlar->setChecked(true);

    // Return in the text box starts the search without the "Ara" button.
    QTest::keyClick(g.c.araedit, Qt::Key_Return);
    EXPECT_EQ(g.tabs->currentIndex(), 0) << "the stock tab becomes active";
    // The answer arrives later, so the test waits for searching() to turn false before reading the
    // recorded call.
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));

    const auto calls = server.callsOf("StokAraGetirEFS");
    ASSERT_EQ(calls.size(), 1u);
    const QJsonArray p = calls[0].params;
    // The text is trimmed and upper-cased: "  fren balatası " is sent as "FREN BALATASI".
    EXPECT_EQ(p[0].toString(), "FREN BALATASI");
    // Parameter 1 is the chosen manufacturer and 2 and 3 are the category texts. Parameters 4 to 7
    // carry the four boxes: the two unchecked are false, the two checked are true. Parameter 8
    // carries the account as fields.FCARINO.
    EXPECT_EQ(p[1].toString(), "TOROS");
    EXPECT_EQ(p[2].toString(), kAllEntry) << "\" HEPSİ\" is sent as its text";
    EXPECT_EQ(p[3].toString(), kAllEntry);
    EXPECT_EQ(p[4].toBool(), false);
    EXPECT_EQ(p[5].toBool(), false);
    EXPECT_EQ(p[6].toBool(), true);
    EXPECT_EQ(p[7].toBool(), true);
    EXPECT_EQ(p[8].toObject().value("fields").toObject().value("FCARINO").toInt(), 1201);

    // After the answer the search has loaded every row and counted them in the caption. It has
    // re-enabled the group, hidden the indicator and selected the whole text for the next search.
    // Prices show with two decimals and grouping.
    EXPECT_EQ(g.page->stok.rowCount(), 25u);
    EXPECT_EQ(StockCaption(g), "25=Stok Listesi");
    EXPECT_TRUE(g.group->isEnabled());
    EXPECT_FALSE(g.c.gifstokara->isVisible());
    EXPECT_EQ(g.c.araedit->selectedText(), g.c.araedit->text());
    EXPECT_EQ(g.page->stok.column("FIYAT")->displayFormat, "#,###,##0.00");
}

TEST_F(StandIn, TooFewLettersWarnUnlessAListIsChosen)
{
    server.on("StokAraGetirEFS", [](const QJsonArray &) { return StandInServer::TableAnswer(9, StockTable(1)); });
    SearchGroup g;
    StockSearch search(g.c, g.page, bagc, sbilgi);
    MessageWatcher messages;
    const struct {
        const char *text;
        int manufacturer;
        bool searches;
    } cases[] = {{"ab", 0, false}, {"   ", 0, false}, {"ab", 1, true}};
    int expectedCalls = 0;
    for (const auto &c : cases) {
        // Messages are cleared before each case, so only that click's warning is compared.
        messages.texts.clear();
        messages.titles.clear();
        g.c.araedit->setText(QString::fromUtf8(c.text));
        g.c.comdepartman->setCurrentIndex(c.manufacturer);
        QTest::mouseClick(qobject_cast<QPushButton *>(g.c.SpeedButton2), Qt::LeftButton);
        // The wait ends once the search is idle and either a search was expected or a warning has
        // appeared.
        ASSERT_TRUE(WaitFor([&] { return !search.searching() && (c.searches || !messages.texts.isEmpty()); }));
        if (c.searches) {
            ++expectedCalls;
            EXPECT_TRUE(messages.texts.isEmpty()) << c.text;
            // A short text is upper-cased too when a chosen manufacturer lets it search.
            EXPECT_EQ(server.callsOf("StokAraGetirEFS").back().params[0].toString(), "AB");
        } else {
            EXPECT_EQ(messages.texts, QStringList({kTooFewLettersMessage})) << c.text;
            EXPECT_EQ(messages.titles, QStringList({"Uyarı"}));
        }
        // Calls add up across cases, so the count may rise only in the case that searches.
        EXPECT_EQ(int(server.callsOf("StokAraGetirEFS").size()), expectedCalls) << c.text;
    }
}

TEST_F(StandIn, TheGroupIsDisabledWhileTheSearchRuns)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // The handler blocks on the condition variable until release is set, so the search stays under
    // way while the test checks the busy state.
    server.on("StokAraGetirEFS", [&](const QJsonArray &) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        return StandInServer::TableAnswer(9, StockTable(3));
    });
    SearchGroup g;
    g.window.show();
    StockSearch search(g.c, g.page, bagc, sbilgi);
    g.c.araedit->setText(QStringLiteral("fren"));
    ASSERT_TRUE(search.AraBul());
    // Waits until the call has reached the server, so the checks below surely run mid-search.
    ASSERT_TRUE(WaitFor([&] { return server.callsOf("StokAraGetirEFS").size() == 1; }));
    EXPECT_FALSE(g.group->isEnabled());
    EXPECT_FALSE(g.c.araedit->isEnabled());
    EXPECT_TRUE(g.c.gifstokara->isVisible());
    // AraBul returns false while a search is pending; the single recorded call below confirms that
    // none was sent.
    EXPECT_FALSE(search.AraBul()) << "a second search does not start meanwhile";
    {
        // release is set under the mutex, so the waiting handler cannot miss it before notify_all.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    EXPECT_TRUE(g.group->isEnabled());
    EXPECT_FALSE(g.c.gifstokara->isVisible());
    EXPECT_EQ(StockCaption(g), "3=Stok Listesi");
    EXPECT_EQ(server.callsOf("StokAraGetirEFS").size(), 1u);
}

TEST_F(StandIn, AnAccountChangeDuringASearchDropsItsRows)
{
    // The previous account's list is on show; a new search is under way when
    // sales staff switch to another account.
    std::mutex m;
    std::condition_variable cv;
    bool hold = false, release = false;
    // With hold false the handler answers at once. Setting hold makes the next call wait for
    // release, and release stays true afterwards, so the last search passes.
    server.on("StokAraGetirEFS", [&](const QJsonArray &) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return !hold || release; });
        return StandInServer::TableAnswer(9, StockTable(5));
    });
    SearchGroup g;
    g.window.show();
    StockSearch search(g.c, g.page, bagc, sbilgi);
    g.c.araedit->setText(QStringLiteral("fren"));
    ASSERT_TRUE(search.AraBul());
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    ASSERT_EQ(g.page->stok.rowCount(), 5u);

    hold = true;
    ASSERT_TRUE(search.AraBul());
    ASSERT_TRUE(WaitFor([&] { return server.callsOf("StokAraGetirEFS").size() == 2; }));
    // These two lines run while the second search is still held. Rows it returns afterwards must
    // not be shown, since they were asked for under the earlier account.
    search.ClearList();  // what the account switch does
    search.setTabCaption(QStringLiteral("0=Stok Listesi"));
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    // The table and the grid's model both stay empty, and the caption keeps the text set above
    // rather than counting the late rows.
    EXPECT_EQ(g.page->stok.rowCount(), 0u) << "rows priced for the previous account";
    EXPECT_EQ(g.page->cxGrid1->view()->model()->rowCount(), 0);
    EXPECT_EQ(StockCaption(g), "0=Stok Listesi");
    EXPECT_TRUE(g.group->isEnabled());

    // The next search shows its rows again.
    ASSERT_TRUE(search.AraBul());
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    EXPECT_EQ(g.page->stok.rowCount(), 5u);
    EXPECT_EQ(StockCaption(g), "5=Stok Listesi");
}

TEST_F(StandIn, AFailedSearchEmptiesTheListOnceWithTheConnectionMessage)
{
    bool fail = false;
    // The same handler answers four rows at first; setting fail makes it throw instead.
    server.on("StokAraGetirEFS", [&](const QJsonArray &) {
        if (fail) throw std::runtime_error("veritabanı hatası");
        return StandInServer::TableAnswer(9, StockTable(4));
    });
    SearchGroup g;
    StockSearch search(g.c, g.page, bagc, sbilgi);
    MessageWatcher messages;
    g.c.araedit->setText(QStringLiteral("fren"));
    g.c.chkampanya->setChecked(true);
    search.AraBul();
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    ASSERT_EQ(g.page->stok.rowCount(), 4u);

    fail = true;
    search.AraBul();
    ASSERT_TRUE(WaitFor([&] { return !search.searching() && !messages.texts.isEmpty(); }));
    // One error message titled "Hata". The rows are emptied and the caption loses its count, but
    // the search group is usable again.
    EXPECT_EQ(messages.texts, QStringList({kConnectionFailedMessage}));
    EXPECT_EQ(messages.titles, QStringList({"Hata"}));
    EXPECT_EQ(g.page->stok.rowCount(), 0u);
    EXPECT_EQ(StockCaption(g), "Stok Listesi");
    EXPECT_TRUE(g.c.chkampanya->isChecked()) << "the filters stay as they were";
    EXPECT_TRUE(g.group->isEnabled());
}

TEST_F(StandIn, ACutAnswerSaysHowManyMatchedAndTheCaptionCountsTheRowsShown)
{
    // The notice formats its numbers with the default locale, so that locale is set to Turkish
    // here and restored at the end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    qint64 matched = 12345;
    server.on("StokAraGetirEFS", [&](const QJsonArray &) {
        DataTable t = StockTable(4);
        // matchedRows above the number of rows sent marks a cut answer. The caption counts the 4
        // rows shown, and the notice gives 12345 as "12.345".
        t.matchedRows = matched;
        return StandInServer::TableAnswer(9, t);
    });
    SearchGroup g;
    g.window.show();
    StockSearch search(g.c, g.page, bagc, sbilgi);
    g.c.araedit->setText(QStringLiteral("fren"));
    ASSERT_TRUE(search.AraBul());
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    EXPECT_EQ(g.page->stok.rowCount(), 4u);
    EXPECT_EQ(StockCaption(g), "4=Stok Listesi");
    EXPECT_TRUE(g.page->cutNotice->isVisible());
    EXPECT_EQ(g.page->cutNotice->text(), QStringLiteral("İlk 4 / 12.345 sonuç; aramayı daraltın"));

    // A whole answer hides the notice again; so does "Temizle" after a cut one.
    matched = -1;
    ASSERT_TRUE(search.AraBul());
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    EXPECT_FALSE(g.page->cutNotice->isVisible());
    matched = 5001;
    ASSERT_TRUE(search.AraBul());
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    EXPECT_TRUE(g.page->cutNotice->isVisible());
    // "Temizle" hides the notice at once, with no answer awaited.
    g.c.SpeedButton1->click();
    EXPECT_FALSE(g.page->cutNotice->isVisible());
    QLocale::setDefault(before);
}

TEST(CutNoticeText, NumbersFollowTheLocale)
{
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // Grouping comes from the locale passed in, so 5000 prints as "5.000"; the two texts differ
    // only in their wording.
    EXPECT_EQ(CutSearchText(5000, 12345, tr), QStringLiteral("İlk 5.000 / 12.345 sonuç; aramayı daraltın"));
    EXPECT_EQ(CutListText(5000, 6200, tr), QStringLiteral("İlk 5.000 / 6.200 ürün gösteriliyor"));
}

TEST_F(StandIn, ASearchTheServerRefusesShowsTheServersTextNotTheConnectionMessage)
{
    // A method's own refusal (reason "method") is shown as it is; an answer
    // without that reason, or no answer, stays the connection message.
    const struct {
        int status;
        const char *body;
        QString shown;
    } cases[] = {
        {500, R"j({"error":"Arama metni en fazla 12 kelime olabilir","reason":"method"})j",
         QStringLiteral("Arama metni en fazla 12 kelime olabilir")},
        {500, R"j({"error":"Veritabanı hatası (StokAraGetirEFS)"})j", kConnectionFailedMessage},
        {400, R"j({"error":"Geçersiz istek (StokAraGetirEFS): ..."})j", kConnectionFailedMessage},
        {200, R"j({"result":"not a table"})j", kConnectionFailedMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // Each round registers a handler answering with that case's HTTP status and raw body.
        server.on("StokAraGetirEFS", [&](const QJsonArray &) {
            StandInServer::Response r;
            r.status = c.status;
            r.body = c.body;
            return r;
        });
        SearchGroup g;
        StockSearch search(g.c, g.page, bagc, sbilgi);
        MessageWatcher messages;
        // Thirteen words, matching the refusal in the first case; AraBul still sends the search.
        g.c.araedit->setText(QStringLiteral("a b c d e f g h i j k l m"));
        ASSERT_TRUE(search.AraBul());
        ASSERT_TRUE(WaitFor([&] { return !search.searching() && !messages.texts.isEmpty(); }));
        // A 500 whose reason is "method" shows the server's error text as it is. A 500 without a
        // reason, a 400, and a 200 whose result is no table all show the connection message.
        EXPECT_EQ(messages.texts, QStringList({c.shown}));
        EXPECT_EQ(messages.titles, QStringList({"Hata"}));
        // Every refusal leaves the list empty, the caption without a count and the group enabled.
        EXPECT_EQ(g.page->stok.rowCount(), 0u);
        EXPECT_EQ(StockCaption(g), "Stok Listesi");
        EXPECT_TRUE(g.group->isEnabled());
    }
}

TEST_F(StandIn, ClearBeforeAnySearchKeepsTheCaptionAndCallsNothing)
{
    SearchGroup g;
    StockSearch search(g.c, g.page, bagc, sbilgi);
    g.c.araedit->setText(QStringLiteral("fren"));
    g.c.comanagrup->setCurrentIndex(1);
    g.c.comdepartman->setCurrentIndex(2);
    for (QCheckBox *b : {g.c.chkampanya, g.c.chyeniurun, g.c.chstoktaolanlar, g.c.chresmiolanlar}) b->setChecked(true);
    g.tabs->setCurrentIndex(1);
    // The clear resets the text, every list to index 0 and every box, and brings the stock tab
    // forward. No table was ever opened, so the caption stays the bare title.
    QTest::mouseClick(qobject_cast<QPushButton *>(g.c.SpeedButton1), Qt::LeftButton);
    EXPECT_EQ(StockCaption(g), "Stok Listesi");
    EXPECT_FALSE(g.page->stokOpen);
    EXPECT_EQ(g.tabs->currentIndex(), 0);
    EXPECT_TRUE(g.c.araedit->text().isEmpty());
    EXPECT_EQ(g.c.comanagrup->currentIndex(), 0);
    EXPECT_EQ(g.c.comdepartman->currentIndex(), 0);
    EXPECT_EQ(g.c.comaltgrup->currentIndex(), 0);
    for (QCheckBox *b : {g.c.chkampanya, g.c.chyeniurun, g.c.chstoktaolanlar, g.c.chresmiolanlar})
        EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(server.calls().empty()) << "no sub category reload, no search";
}

TEST_F(StandIn, ClearAfterASearchEmptiesTheList)
{
    server.on("StokAraGetirEFS", [](const QJsonArray &) { return StandInServer::TableAnswer(9, StockTable(7)); });
    SearchGroup g;
    StockSearch search(g.c, g.page, bagc, sbilgi);
    g.c.araedit->setText(QStringLiteral("fren"));
    search.AraBul();
    ASSERT_TRUE(WaitFor([&] { return !search.searching(); }));
    ASSERT_EQ(StockCaption(g), "7=Stok Listesi");
    // Calls the "Temizle" handler directly. After a search it empties the table and the grid and
    // drops the count from the caption.
    search.SpeedButton1Click();
    EXPECT_EQ(g.page->stok.rowCount(), 0u);
    EXPECT_EQ(StockCaption(g), "Stok Listesi");
    EXPECT_EQ(g.page->cxGrid1->view()->model()->rowCount(), 0);
}

TEST_F(StandIn, FilterListsFromTheStartUpTaskAndTheSubCategoryReload)
{
    // Each list comes as one text whose entries are split by '|'.
    server.on("DepartmanlariVer",
              [](const QJsonArray &) { return StandInServer::TextAnswer(0, QStringLiteral(" HEPSİ|BOSCH||TOROS")); });
    server.on("AnaGrupVer",
              [](const QJsonArray &) { return StandInServer::TextAnswer(0, QStringLiteral(" HEPSİ|FREN SİSTEMİ|MOTOR")); });
    server.on("AltGrupVer",
              [](const QJsonArray &) { return StandInServer::TextAnswer(1, QStringLiteral(" HEPSİ|FREN BALATASI")); });
    SearchGroup g;
    // The combos are emptied first, so the counts below come from the server's lists alone.
    g.c.comdepartman->clear();
    g.c.comanagrup->clear();
    g.c.comaltgrup->clear();
    StockSearch search(g.c, g.page, bagc, sbilgi);
    bool done = false;
    // Both loads run through RunInBackground; its second lambda sets done, and the test waits on
    // that before reading the combos.
    RunInBackground(
        [&] {
            search.DepartmanDoldur();
            search.AnaGrupDoldur();
        },
        [&] { done = true; });
    ASSERT_TRUE(WaitFor([&] { return done; }));
    ASSERT_EQ(g.c.comdepartman->count(), 4) << "empty entries are kept";
    EXPECT_EQ(g.c.comdepartman->itemText(2), QString());
    // After filling, index 0 stays current. The sub category list holds only kAllEntry, since no
    // main category was chosen.
    EXPECT_EQ(g.c.comdepartman->currentIndex(), 0);
    EXPECT_EQ(g.c.comanagrup->count(), 3);
    EXPECT_EQ(g.c.comanagrup->currentIndex(), 0);
    ASSERT_EQ(g.c.comaltgrup->count(), 1);
    EXPECT_EQ(g.c.comaltgrup->itemText(0), kAllEntry);

    // A user's choice of a main category reloads the sub categories...
    g.c.comanagrup->setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, so the signal is emitted here as a user's
    // choice would emit it.
    Q_EMIT g.c.comanagrup->activated(1);
    // The reload is complete once the emit returns; the call, its parameter and the new entries
    // are checked straight after it.
    ASSERT_EQ(server.callsOf("AltGrupVer").size(), 1u);
    EXPECT_EQ(server.callsOf("AltGrupVer")[0].params[0].toString(), "FREN SİSTEMİ");
    EXPECT_EQ(g.c.comaltgrup->count(), 2);
    EXPECT_EQ(g.c.comaltgrup->currentIndex(), 0);
    // ... " HEPSİ" does so without a server call.
    g.c.comanagrup->setCurrentIndex(0);
    // Choosing kAllEntry puts the sub category list back to that one entry, and AltGrupVer is not
    // called again.
    Q_EMIT g.c.comanagrup->activated(0);
    EXPECT_EQ(server.callsOf("AltGrupVer").size(), 1u);
    ASSERT_EQ(g.c.comaltgrup->count(), 1);
    EXPECT_EQ(g.c.comaltgrup->itemText(0), kAllEntry);
}

// ---------------------------------------------------------------- stock list layout and price cell

TEST(StockListLayout, WideAndNarrowWindows)
{
    StockListPage page;
    page.resize(1380, 600);
    page.cxGrid1->resize(1380, 600);
    // LayoutStockColumns takes the width that picks the layout: 1153 keeps the separate price
    // columns and 1152 switches to the price info column.
    page.LayoutStockColumns(1153);
    EXPECT_TRUE(page.cxGrid1->isColumnVisible("NETFIYAT"));
    EXPECT_FALSE(page.cxGrid1->isColumnVisible(kPriceInfoColumn));
    const char *shown[] = {"BARKOD", "ADI", "MARKA", "URETICIKODU", "BIRIM", "RESIM", "NETFIYAT", "DURUM"};
    // The widths follow the weights of StockListColumns at 90 pixels per unit: ADI's weight 4
    // gives 360 and weight 1 gives 90.
    const int widths[] = {180, 360, 180, 180, 90, 90, 180, 90};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(page.cxGrid1->columnWidth(QLatin1String(shown[i])), widths[i]) << shown[i];

    page.LayoutStockColumns(1152);
    for (const char *f : {"KDVDAHIL", "NETFIYAT", "KAMPFIYAT", "LISTEFIYAT1"})
        EXPECT_FALSE(page.cxGrid1->isColumnVisible(QLatin1String(f))) << f;
    // In the narrow layout a price info column of kPriceInfoWidth replaces the four price columns.
    // OEM1 takes kNarrowOemWidth, and rows grow to 50 pixels.
    EXPECT_TRUE(page.cxGrid1->isColumnVisible(kPriceInfoColumn));
    EXPECT_EQ(page.cxGrid1->columnWidth(kPriceInfoColumn), kPriceInfoWidth);
    EXPECT_EQ(page.cxGrid1->columnWidth("OEM1"), kNarrowOemWidth);
    EXPECT_EQ(page.cxGrid1->options().rowHeight, 50);
}

TEST(PriceCellPainting, RowColours)
{
    GridTheme theme;
    // Three distinct colours, so the pixel read below shows which one filled the background.
    theme.selectionColor = QColor(1, 2, 3);
    theme.contentEvenColor = QColor(10, 20, 30);
    theme.contentOddColor = QColor(40, 50, 60);
    const struct {
        int viewRow;
        bool selected;
        QColor expected;
    } cases[] = {{0, false, theme.contentEvenColor},
                 {1, false, theme.contentOddColor},
                 {2, false, theme.contentEvenColor},
                 {1, true, theme.selectionColor},
                 {0, true, theme.selectionColor}};
    // Each case paints an empty row into a white image and reads the pixel at (1, 1). Even view
    // rows take the even colour and odd ones the odd colour, and selection overrides both.
    for (const auto &c : cases) {
        QImage img(150, 50, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        GridCellState st;
        st.viewRow = c.viewRow;
        st.selected = c.selected;
        st.theme = &theme;
        st.font = QFont();
        PaintPriceCell(&p, img.rect(), GridRow(), st);
        p.end();
        EXPECT_EQ(QColor(img.pixel(1, 1)), c.expected) << c.viewRow << ' ' << c.selected;
    }
}

// ---------------------------------------------------------------- new and campaign tabs

TEST_F(StandIn, PromotedTabsLoadEveryTimeTheyAreShown)
{
    // Six new items and two campaign items, so the two captions can be told apart.
    server.on("YenilerVer2", [](const QJsonArray &) { return StandInServer::TableAnswer(1, StockTable(6)); });
    server.on("KampanyaliVer2", [](const QJsonArray &) { return StandInServer::TableAnswer(2, StockTable(2)); });
    // The campaign call is expected to send this 4 as its second parameter.
    sbilgi.setMusteriTipi(4);
    QTabWidget tabs;
    auto *newTab = new QWidget;
    auto *campaignTab = new QWidget;
    tabs.addTab(newTab, QStringLiteral("Yeni Stoklar"));
    tabs.addTab(campaignTab, QStringLiteral("Kampanyalı Stoklar"));
    PromotedItemsPage news(PromotedList::NewItems, bagc, sbilgi, newTab);
    PromotedItemsPage campaign(PromotedList::Campaign, bagc, sbilgi, campaignTab);
    news.setTab(&tabs, newTab);
    campaign.setTab(&tabs, campaignTab);

    int loads = 0;
    // loadFinished is counted across both pages. Each ShowTab must start a fresh load, so three
    // calls give three loads and two calls to YenilerVer2.
    QObject::connect(&news, &PromotedItemsPage::loadFinished, [&] { ++loads; });
    QObject::connect(&campaign, &PromotedItemsPage::loadFinished, [&] { ++loads; });
    ASSERT_TRUE(news.ShowTab());
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }));
    ASSERT_TRUE(news.ShowTab());
    ASSERT_TRUE(WaitFor([&] { return loads == 2; }));
    ASSERT_TRUE(campaign.ShowTab());
    ASSERT_TRUE(WaitFor([&] { return loads == 3; }));

    const auto newCalls = server.callsOf("YenilerVer2");
    ASSERT_EQ(newCalls.size(), 2u);
    EXPECT_EQ(newCalls[0].params[0].toInt(), 1201);
    const auto campaignCalls = server.callsOf("KampanyaliVer2");
    ASSERT_EQ(campaignCalls.size(), 1u);
    EXPECT_EQ(campaignCalls[0].params[0].toInt(), 1201);
    EXPECT_EQ(campaignCalls[0].params[1].toInt(), 4) << "the user type is sent as satici";
    // The campaign caption uses "Kampanyalı", not the tab's full title.
    EXPECT_EQ(tabs.tabText(0), "6=Yeni Stoklar");
    EXPECT_EQ(tabs.tabText(1), "2=Kampanyalı");
    EXPECT_TRUE(news.grid->isEnabled());
    // The grid is usable after loading, and net prices show with two decimals and grouping.
    EXPECT_EQ(news.table.column("NETFIYAT")->displayFormat, "#,###,##0.00");
}

TEST_F(StandIn, APromotedTabThatCannotConnectKeepsItsRowsAndCaption)
{
    server.on("YenilerVer2", [](const QJsonArray &) { return StandInServer::TableAnswer(1, StockTable(3)); });
    QTabWidget tabs;
    auto *newTab = new QWidget;
    tabs.addTab(newTab, QStringLiteral("Yeni Stoklar"));
    PromotedItemsPage news(PromotedList::NewItems, bagc, sbilgi, newTab);
    news.setTab(&tabs, newTab);
    bool finished = false, failed = false;
    // loadFinished's argument is true when the load failed: false after the first load, true after
    // the second.
    QObject::connect(&news, &PromotedItemsPage::loadFinished, [&](bool f) {
        finished = true;
        failed = f;
    });
    news.ShowTab();
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    ASSERT_FALSE(failed);
    // Once the server is stopped, the second ShowTab cannot connect.
    server.stop();
    MessageWatcher messages;
    finished = false;
    news.ShowTab();
    // Waits up to 30 seconds for the failure and its message.
    ASSERT_TRUE(WaitFor([&] { return finished && !messages.texts.isEmpty(); }, 30000));
    EXPECT_TRUE(failed);
    EXPECT_EQ(messages.texts, QStringList({kConnectionFailedMessage}));
    // The failed reload leaves the three rows from before, their caption and an enabled grid.
    EXPECT_EQ(news.table.rowCount(), 3u);
    EXPECT_EQ(tabs.tabText(0), "3=Yeni Stoklar");
    EXPECT_TRUE(news.grid->isEnabled());
}

// ---------------------------------------------------------------- stock dialog

namespace {

struct DialogCase {
    double price;
    DiscountRates rates;
    double vat;
};

// Fills the dialog with the case's price, rates and VAT. The rate boxes show exactly when the
// dialog is editable, and the other fields keep DialogContent's defaults.
void FillDialog(Tstokayarinti &d, const DialogCase &c, bool editable)
{
    DialogContent content;
    content.price = c.price;
    content.rates = c.rates;
    content.vatRate = c.vat;
    content.editable = editable;
    content.rateBoxesShown = editable;
    d.Fill(content);
}

// Empties the quantity box by selecting all and pressing Backspace, then types the text key by
// key, so the box filters every key as a user's typing would be.
void TypeQuantity(Tstokayarinti &d, const QString &text)
{
    d.adet->setFocus();
    d.adet->selectAll();
    QTest::keyClick(d.adet, Qt::Key_Backspace);
    QTest::keyClicks(d.adet, text);
}

}  // namespace

TEST(StockDialog, FiguresFollowTheQuantity)
{
    // The same inputs as the "two rates" row of DialogFigures, so quantity 3 must give 307.80,
    // 43.50 and 102.60.
    Tstokayarinti d(nullptr, 0);
    FillDialog(d, {100, {10, 5, 0, 0}, 20}, false);
    d.show();
    EXPECT_TRUE(d.indtutar->isVisibleTo(&d)) << "rates above 1 show the discount row";
    TypeQuantity(d, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(d.geneltutar->value(), 307.80);
    EXPECT_DOUBLE_EQ(d.indtutar->value(), 43.5);
    EXPECT_DOUBLE_EQ(d.kdvdahiltutar->value(), 102.60);
    // The VAT-included unit box holds its value but stays hidden in this read-only dialog.
    EXPECT_FALSE(d.kdvdahiltutar->isVisibleTo(&d));
    TypeQuantity(d, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(d.geneltutar->value(), 0);
    d.close();
}

TEST(StockDialog, SmallRatesHideTheRowButStillApply)
{
    Tstokayarinti d(nullptr, 0);
    // Rates of 0.5 and 0.5 hide the discount amount and rate. The total still applies them: 10 ×
    // 0.995 × 0.995 = 9.90 net, × 1.20 = 11.88.
    FillDialog(d, {10, {0.5, 0.5, 0, 0}, 20}, false);
    d.show();
    EXPECT_FALSE(d.indtutar->isVisibleTo(&d));
    EXPECT_FALSE(d.indirimoran->isVisibleTo(&d));
    EXPECT_DOUBLE_EQ(d.geneltutar->value(), 11.88);
}

TEST(StockDialog, F4StripsTheTaxInEveryBoxForEveryUser)
{
    for (bool editable : {true, false}) {
        Tstokayarinti d(nullptr, 0);
        FillDialog(d, {120, {0, 0, 0, 0}, 20}, editable);
        d.show();
        NumberBox *boxes[] = {d.birimfiyat, d.geneltutar};
        // F4 goes to the price box when editable and to the total box when not. Either way, with
        // quantity 1, the unit becomes 120 → 100 and the total 100 × 1.20 = 120.
        QTest::keyClick(boxes[editable ? 0 : 1], Qt::Key_F4);
        EXPECT_DOUBLE_EQ(d.birimfiyat->value(), 100) << editable;
        EXPECT_DOUBLE_EQ(d.geneltutar->value(), 120) << editable;
        EXPECT_TRUE(d.isVisible()) << "F4 does not close the dialog";
    }
}

TEST(StockDialog, SalesStaffTypeAPriceAndTheFiguresFollow)
{
    Tstokayarinti d(nullptr, 0);
    FillDialog(d, {100, {10, 0, 0, 0}, 0}, true);
    d.show();
    EXPECT_FALSE(d.birimfiyat->isReadOnly());
    EXPECT_TRUE(d.GridPanel2->isVisibleTo(&d));
    // A typed price of 50 with rate 10 and no VAT gives 45. Adding 10 in the second rate box gives
    // 50 × 0.90 × 0.90 = 40.5.
    d.birimfiyat->setFocus();
    d.birimfiyat->selectAll();
    QTest::keyClicks(d.birimfiyat, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(d.birimfiyat->value(), 50);
    EXPECT_DOUBLE_EQ(d.geneltutar->value(), 45);
    d.edindirim[1]->setFocus();
    d.edindirim[1]->selectAll();
    QTest::keyClicks(d.edindirim[1], QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(d.geneltutar->value(), 40.5);
}

TEST(StockDialog, EnterInTheQuantityAddsEnterInThePriceDoesNothing)
{
    {
        Tstokayarinti d(nullptr, 0);
        FillDialog(d, {100, {}, 20}, true);
        d.show();
        // Return in the price box leaves the dialog open with result 0. Return in the quantity box
        // accepts and closes it.
        QTest::keyClick(d.birimfiyat, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.result(), 0);
        QTest::keyClick(d.adet, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        Tstokayarinti d(nullptr, 0);
        d.show();
        // Even an unfilled dialog rejects through ParcaliTus2.
        QTest::mouseClick(d.ParcaliTus2, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
}

TEST(StockDialog, TheOrderQuantityMustBeANumber)
{
    Tstokayarinti d(nullptr, 0);
    d.show();
    TypeQuantity(d, QStringLiteral("12"));
    // quantityForOrder gives the typed number; for an empty box it throws invalid_argument rather
    // than returning 0.
    EXPECT_DOUBLE_EQ(d.quantityForOrder(), 12);
    TypeQuantity(d, QString());
    EXPECT_THROW(d.quantityForOrder(), std::invalid_argument);
}

// The quantity box takes digits only: a separator typed into it is refused,
// under Turkish as under English settings, so "1.000" and "2.5" cannot mean
// one number to the figures and another to the order. What is left in the
// box is read the same way by both.
TEST(StockDialog, TheFiguresAndTheOrderReadTheSameQuantity)
{
    const QLocale before;
    // Both locales run the same cases, as their decimal and group separators differ.
    for (const QLocale &locale : {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        const struct {
            const char *typed;
            const char *shown;  // the box's text after typing
            int quantity;
        } cases[] = {
            {"1.000", "1000", 1000}, {"2.5", "25", 25}, {"2,5", "25", 25}, {"1000", "1000", 1000},
            {"1 000", "1000", 1000}, {"-3", "3", 3},    {"3e2", "32", 32},  {"10001", "1000", 1000},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << locale.name().toStdString() << " " << c.typed);
            Tstokayarinti d(nullptr, 0);
            FillDialog(d, {764.90, {7.5, 0, 0, 0}, 20}, false);
            d.show();
            TypeQuantity(d, QString::fromUtf8(c.typed));
            EXPECT_EQ(d.adet->cleanText(), QString::fromUtf8(c.shown));
            // Both readings must agree with the box's text. The total must equal
            // ComputeDialogFigures for that quantity and be above 0.
            EXPECT_EQ(d.quantityForFigures(), c.quantity);
            EXPECT_DOUBLE_EQ(d.quantityForOrder(), c.quantity);
            const DialogFigures f = ComputeDialogFigures(764.90, c.quantity, {7.5, 0, 0, 0}, 20);
            EXPECT_DOUBLE_EQ(d.geneltutar->value(), f.lineAmount);
            EXPECT_GT(d.geneltutar->value(), 0);
        }
        // A pasted text with a separator is refused whole; the box keeps
        // what it held.
        Tstokayarinti d(nullptr, 0);
        FillDialog(d, {764.90, {7.5, 0, 0, 0}, 20}, false);
        d.show();
        TypeQuantity(d, QStringLiteral("3"));
        for (const char *pasted : {"1.000", "2.5", "2,5"}) {
            // Pasting through the inner editor's insert submits the whole text at once. The box
            // refuses it and keeps "3".
            QLineEdit *editor = d.adet->findChild<QLineEdit *>();
            ASSERT_TRUE(editor);
            editor->selectAll();
            editor->insert(QString::fromUtf8(pasted));
            EXPECT_EQ(d.adet->cleanText(), "3") << pasted;
            EXPECT_EQ(d.quantityForFigures(), 3);
            EXPECT_DOUBLE_EQ(d.quantityForOrder(), 3);
        }
    }
    QLocale::setDefault(before);
}

TEST(StockDialog, QuantityTexts)
{
    const struct {
        const char *text;
        std::optional<int> q;
    } cases[] = {
        {"1000", 1000}, {" 12 ", 12}, {"0", 0},   {"", std::nullopt}, {"1.000", std::nullopt}, {"2.5", std::nullopt},
        {"2,5", std::nullopt}, {"-1", std::nullopt}, {"+1", std::nullopt}, {"1e3", std::nullopt}, {"١٢", std::nullopt},
        {"1234567890", std::nullopt},
    };
    // Blanks around the text are trimmed, and 0 is accepted. Signs, separators, an exponent,
    // digits of another script and a ten-digit number all give nullopt.
    for (const auto &c : cases) EXPECT_EQ(ParseQuantity(QString::fromUtf8(c.text)), c.q) << c.text;
}

TEST(StockDialog, WebPictureAddress)
{
    // The address ends in the picture handler with the stock number as id.
    EXPECT_TRUE(WebPictureUrl(1204).endsWith("resimgoster.ashx?id=1204"));
}

// ---------------------------------------------------------------- pictures

TEST(WebPicture, ContentTypes)
{
    const struct {
        const char *type;
        const char *format;
    } cases[] = {{"image/png", "PNG"},  {"image/JPEG", "JPEG"}, {"image/jpg", "JPEG"},  {"image/bmp", "BMP"},
                 {"IMAGE/PNG", "PNG"},  {"text/html", nullptr}, {"image/gif", nullptr},
                 {"image/jpeg; charset=utf-8", nullptr},         {"", nullptr}};
    for (const auto &c : cases) {
        // Types match without regard to case, and "image/jpg" counts as JPEG. GIF, non-image
        // types, a type with parameters after a semicolon, and an empty type all give nullptr.
        const char *f = PictureFormatForContentType(QLatin1String(c.type));
        if (c.format) {
            EXPECT_STREQ(f, c.format) << c.type;
        } else {
            EXPECT_EQ(f, nullptr) << c.type;
        }
    }
}

TEST(WebPicture, DownloadsShowsAndIgnoresWhatIsNoPicture)
{
    StandInServer web;
    // Builds a GET handler that answers with the given content type and bytes.
    auto picture = [](const char *type, QByteArray bytes) {
        return [type, bytes] {
            StandInServer::Response r;
            r.contentType = type;
            r.body = bytes.toStdString();
            return r;
        };
    };
    web.onGet("/p.png", picture("image/png", ImageBytes("PNG")));
    web.onGet("/p.jpg", picture("image/JPEG", ImageBytes("JPEG")));
    web.onGet("/p.html", picture("text/html", "<html></html>"));
    web.onGet("/p.bad", picture("image/png", "not a picture"));
    web.onGet("/p.empty", picture("image/png", ""));
    web.start();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(web.port());
    const struct {
        const char *path;
        bool shown;
    } cases[] = {{"/p.png", true}, {"/p.jpg", true}, {"/p.html", false}, {"/p.bad", false}, {"/p.empty", false},
                 {"/missing", false}};
    // A fresh control per case. The wait's result is ignored, so a path that never reports
    // finished is still checked within ten seconds.
    for (const auto &c : cases) {
        TAsyncResim control;
        bool finished = false;
        QObject::connect(&control, &TAsyncResim::downloadFinished, [&] { finished = true; });
        control.setUrl(base + QLatin1String(c.path));
        WaitFor([&] { return finished || !control.downloading(); }, 10000);
        // Only real PNG and JPEG bytes under an image type are shown. HTML, undecodable bytes, an
        // empty body and an unregistered path show nothing.
        EXPECT_EQ(control.hasPicture(), c.shown) << c.path;
    }
}

TEST(WebPicture, TheSameAddressTwiceDownloadsOnceAndClosingCancels)
{
    StandInServer web;
    web.onGet("/p.png", [] {
        StandInServer::Response r;
        r.contentType = "image/png";
        r.body = ImageBytes("PNG").toStdString();
        return r;
    });
    web.onGet("/slow.png", [] {
        QThread::msleep(400);
        StandInServer::Response r;
        r.contentType = "image/png";
        r.body = ImageBytes("PNG").toStdString();
        return r;
    });
    web.start();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(web.port());
    {
        TAsyncResim control;
        // Setting the same address again starts no second download: one start and one GET.
        control.setUrl(base + "/p.png");
        control.setUrl(base + "/p.png");
        ASSERT_TRUE(WaitFor([&] { return !control.downloading(); }));
        EXPECT_EQ(control.downloadsStarted(), 1);
        EXPECT_EQ(web.getCount("/p.png"), 1);
        EXPECT_TRUE(control.hasPicture());
    }
    {
        // The slow answer takes 400 ms. Deleting the control 50 ms in and then waiting 700 ms lets
        // it arrive after the control is gone, and the server still counts the one request.
        auto *control = new TAsyncResim;
        control->setUrl(base + "/slow.png");
        QTest::qWait(50);
        delete control;  // the answer arrives after the control is gone: dropped
        QTest::qWait(700);
        EXPECT_EQ(web.getCount("/slow.png"), 1);
    }
}

TEST_F(StandIn, ServerPictureShownOnlyWhenComplete)
{
    const QByteArray jpeg = ImageBytes("JPEG", QSize(120, 90));
    qint64 announce = jpeg.size();
    QByteArray send = jpeg;
    // The header's second value is the announced byte count, followed by the bytes in send. Both
    // are captured by reference, so each block below changes what the next call answers.
    server.on("ResimVer5", [&](const QJsonArray &p) {
        EXPECT_EQ(p[0].toInt(), 1204);
        return StandInServer::StreamAnswer({"null", std::to_string(announce)}, send);
    });
    MessageWatcher messages;
    {
        PictureBox box;
        LoadServerPicture(bagc, 1204, &box);
        EXPECT_TRUE(box.hasPicture());
        // A picture is shown when the announced size matches the bytes sent. The main connection
        // is left closed after loading.
        EXPECT_FALSE(bagc.Connected()) << "the main connection is closed again";
    }
    {
        // Announcing 1000 bytes more than sent, and then announcing 0, both give no picture, and
        // neither raises a message.
        announce = jpeg.size() + 1000;
        PictureBox box;
        LoadServerPicture(bagc, 1204, &box);
        EXPECT_FALSE(box.hasPicture());
    }
    {
        announce = 0;
        PictureBox box;
        LoadServerPicture(bagc, 1204, &box);
        EXPECT_FALSE(box.hasPicture());
    }
    EXPECT_TRUE(messages.texts.isEmpty());
    {
        // Bytes of the announced size that do not decode give no picture, and a message starting
        // with "PictureDecodeError: ".
        send = QByteArray("not a picture at all");
        announce = send.size();
        PictureBox box;
        LoadServerPicture(bagc, 1204, &box);
        ASSERT_TRUE(WaitFor([&] { return !messages.texts.isEmpty(); }));
        EXPECT_TRUE(messages.texts[0].startsWith("PictureDecodeError: ")) << messages.texts[0].toStdString();
        EXPECT_FALSE(box.hasPicture());
    }
}
