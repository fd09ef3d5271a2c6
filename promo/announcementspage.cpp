/*
 * Builds the announcements tab: a grid with one tall picture row per advert, filled from a server
 * call on a background task. sTabSheetduyuruShow hands LoadAnnouncements to RunRemoteCall, with
 * detach and attach steps wrapped around the grid's reload. Its completion counts the load and
 * emits loadFinished. LoadAnnouncements opens its own copy of the connection, gathers each
 * advert's picture text, title and search text, and replaces `table` through AnnouncementsTable. A
 * double click reads the focused row's hidden search text and passes it to `act` when
 * AdvertClickable accepts it.
 */
#include "promo/announcementspage.h"

#include "grid/datagrid.h"
#include "promo/promologic.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/gifresim.h"
#include "util/messagebox.h"

#include <QHeaderView>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace tarsel {

Q_LOGGING_CATEGORY(lcAnnouncements, "tarsel.promo.announcements")

DataTable AnnouncementsTable(const std::vector<AdvertText> &adverts)
{
    DataTable t;
    // The column names match the page's three field constants. The picture column is a blob, so a
    // row without a valid picture holds a null QVariant there.
    t.addColumns({{"DUYURU", FieldType::Blob}, {"BASLIK", FieldType::String}, {"ARAMA", FieldType::String}});
    for (const AdvertText &a : adverts) {
        QVariant picture;
        // An empty picture text is not decoded and leaves the picture null. A text that
        // HexTextToBytes rejects is logged and also left null, so one bad advert does not drop the
        // rest of the list.
        if (!a.resim.isEmpty()) {
            try {
                picture = HexTextToBytes(a.resim);
            } catch (const HexTextError &e) {
                qCWarning(lcAnnouncements) << "advert" << a.baslik << "has no valid picture:" << e.what();
            }
        }
        t.appendRow({picture, a.baslik, a.arama});
    }
    return t;
}

AnnouncementsPage::AnnouncementsPage(DSConnection &bagc, QWidget *parent) : QWidget(parent), bagc_(bagc)
{
    setObjectName(QStringLiteral("duyurular"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    cxGridduyuru = new DataGrid(this);
    cxGridduyuru->setObjectName(QStringLiteral("cxGridduyuru"));
    GridOptions o;
    // The grid is display-only: each row is one advert picture, 605 pixels wide and this tall,
    // with no header, sorting, filters or row indicator.
    o.rowHeight = 405;
    o.headerFilters = false;
    o.incrementalSearch = false;
    o.columnChooser = false;
    o.sorting = false;
    o.rowIndicator = false;
    o.focusRect = false;
    o.fontPixelSize = 11;  // Arial 8 pt
    cxGridduyuru->setOptions(o);
    cxGridduyuru->setColumns({
        GridColumn::picture(kAdvertPictureField, QString()).withId(QStringLiteral("cxGridduyuruBandedDuyuruduyuru"))
            .withWidth(605).noSort().noFilter(),
        GridColumn::text(kAdvertTitleField, QString()).withId(QStringLiteral("cxGridduyuruBandedDuyurubaslik"))
            .hidden().notInChooser(),
        GridColumn::text(kAdvertSearchField, QString()).withId(QStringLiteral("cxGridduyuruBandedDuyuruarama"))
            .hidden().notInChooser(),
    });
    cxGridduyuru->view()->horizontalHeader()->hide();
    // Pixel scrolling with a 20-pixel step moves through the 405-pixel rows gradually rather than
    // a whole row at a time.
    cxGridduyuru->view()->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    cxGridduyuru->view()->verticalScrollBar()->setSingleStep(20);
    // The grid gets the member's address; each reload later assigns a new value to that same
    // member between beginReload and endReload.
    cxGridduyuru->setTable(&table);
    v->addWidget(cxGridduyuru);
    connect(cxGridduyuru, &DataGrid::rowDoubleClicked, this, [this](int) { cxGridduyuruBandedDuyuruDblClick(); });
}

bool AnnouncementsPage::LoadAnnouncements()
{
    bool failed = true;
    // A copy of the connection description is opened so the background task does not use the
    // page's own connection. Closer closes the copy on every way out, including an exception from
    // the proxy.
    auto con = bagc_.CloneDescription();
    if (!OpenConnectionWithRetry(*con, false)) return true;
    struct Closer {
        DSConnection &c;
        ~Closer() { c.Close(); }
    } closer{*con};
    std::vector<AdvertText> adverts;
    {
        TServerMethods1Client proxy(*con);
        // A null result leaves `adverts` empty, so the table is rebuilt with no rows rather than
        // kept.
        const TAcilisEkranlariki *all = proxy.AcilisEkranlarVer2();
        if (all)
            for (const TAcilisEkran &e : all->Ekranlar()) adverts.push_back({e.Resim(), e.Baslik(), e.Arama()});
    }
    table = AnnouncementsTable(adverts);
    // Reached only after the table was replaced; an open failure returned true earlier.
    failed = false;
    return failed;
}

bool AnnouncementsPage::sTabSheetduyuruShow()
{
    TabLoad load;
    load.table = &table;
    load.busy = busy_;
    load.grid = cxGridduyuru;
    load.detach = [g = cxGridduyuru] { g->beginReload(); };
    load.attach = [g = cxGridduyuru] { g->endReload(); };
    // RunRemoteCall's return value is passed on unchanged. The completion receives
    // LoadAnnouncements's result and counts every finished load, failed or not.
    return RunRemoteCall(load, [this] { return LoadAnnouncements(); },
                         [this](bool failed) {
                             ++loadsDone_;
                             Q_EMIT loadFinished(failed);
                         });
}

void AnnouncementsPage::cxGridduyuruBandedDuyuruDblClick()
{
    const int row = cxGridduyuru->focusedSourceRow();
    // A negative row, or one past the table's end, does nothing.
    if (row < 0 || std::size_t(row) >= table.rowCount()) return;
    const QString arama = table.text(std::size_t(row), kAdvertSearchField);
    // Nothing happens when AdvertClickable refuses the search text or when no `act` has been set.
    if (AdvertClickable(arama) && act) act(arama);
}

}  // namespace tarsel
