/*
 * Drives the product search group. It reads the filter controls into criteria, runs
 * StokAraGetirEFS on a background task through RunRemoteCall, and fills the three filter combo
 * boxes from the server. A search owns the page's `stok` table from start to continuation: the
 * grid is detached, RunStockSearch assigns the result into the table, and the continuation
 * reattaches the grid, writes the tab caption and emits searchFinished. `searching_` refuses a
 * second search meanwhile, and `clearWhenDone_` holds a ClearList back until that continuation
 * runs.
 */
#include "catalogue/stocksearch.h"

#include "catalogue/searchtext.h"
#include "catalogue/stocklistpage.h"
#include "grid/datagrid.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/gifresim.h"
#include "util/messagebox.h"
#include "util/money.h"
#include "util/text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

namespace tarsel {

StockSearch::StockSearch(const StockFilterControls &controls, StockListPage *page, DSConnection &bagc,
                         TSonucBilgisi &sbilgi, QObject *parent)
    : QObject(parent), c_(controls), page_(page), bagc_(bagc), sbilgi_(sbilgi)
{
    // Each connection is made only when its control was given.
    if (c_.araedit) connect(c_.araedit, &QLineEdit::returnPressed, this, [this] { AraBul(); });
    if (c_.SpeedButton2) connect(c_.SpeedButton2, &QAbstractButton::clicked, this, [this] { AraBul(); });
    if (c_.SpeedButton1) connect(c_.SpeedButton1, &QAbstractButton::clicked, this, [this] { SpeedButton1Click(); });
    // Only a choice of the user reloads the sub categories; selections made
    // by the program (filling, "Temizle") do not.
    if (c_.comanagrup)
        connect(c_.comanagrup, &QComboBox::activated, this, [this] { ReportingErrors([this] { AltGrupDoldur(); }); });
}

bool StockSearch::SearchCriteriaValid() const
{
    return tarsel::SearchCriteriaValid(c_.araedit->text(), c_.comdepartman->currentIndex(),
                                       c_.comanagrup->currentIndex());
}

StockSearchCriteria StockSearch::CurrentCriteria() const
{
    StockSearchCriteria k;
    // The text is normalised once, when the search starts; later edits of the box do not reach a
    // running search.
    k.kod = NormalizeSearchText(c_.araedit->text());
    k.departman = c_.comdepartman->currentText();
    k.anagrup = c_.comanagrup->currentText();
    k.altgrup = c_.comaltgrup->currentText();
    k.kampanya = c_.chkampanya->isChecked();
    k.yeni = c_.chyeniurun->isChecked();
    k.var = c_.chstoktaolanlar->isChecked();
    k.resim = c_.chresmiolanlar->isChecked();
    return k;
}

void StockSearch::setTabCaption(const QString &caption)
{
    if (c_.tabs && c_.stockTab) c_.tabs->setTabText(c_.tabs->indexOf(c_.stockTab), caption);
}

bool StockSearch::AraBul()
{
    // The stock tab is brought forward before validation, so a rejected search shows it too.
    if (c_.tabs && c_.stockTab && c_.tabs->currentWidget() != c_.stockTab) c_.tabs->setCurrentWidget(c_.stockTab);
    if (!SearchCriteriaValid()) {
        ShowMessageBox(kTooFewLettersMessage, MsgKind::Warning, MsgButton::Ok, 0, MsgButton::Ok);
        return false;
    }
    // This check comes after validation: invalid criteria still warn while a search runs, but a
    // second valid request is refused without a message.
    if (searching_ || !page_) return false;

    const StockSearchCriteria criteria = CurrentCriteria();
    // The session as it is when the search starts; the call gets its own copy.
    std::shared_ptr<const TSonucBilgisi> session(CopyOf(sbilgi_));
    DataGrid *grid = page_->cxGrid1;
    DataTable *stok = &page_->stok;

    TabLoad load;
    load.table = &page_->stok;
    load.busy = c_.gifstokara;
    load.grid = c_.group;
    // detach and attach bracket the background write into `stok`: the grid's filters are cleared
    // and it is put into reload until the continuation.
    load.detach = [grid] {
        grid->clearFilters();
        grid->beginReload();
    };
    load.attach = [grid] { grid->endReload(); };
    // The flag is set before the call starts; if the call does not start, it is reset below.
    searching_ = true;
    const bool started = RunRemoteCall(
        load, [this, criteria, session, stok] { return RunStockSearch(criteria, *session, *stok); },
        [this, stok](bool failed) {
            searching_ = false;
            if (clearWhenDone_) {
                // The account changed while the search ran: its rows were
                // priced for the previous account and are not shown.
                clearWhenDone_ = false;
                if (page_) page_->EmptyTable();
                Q_EMIT searchFinished(failed, 0);
                return;
            }
            // The caption counts the rows shown; a cut answer says so under the list.
            const int rows = int(stok->rowCount());
            // stokOpen turns true only on success, so after a failed first search "Temizle" does
            // not empty the table.
            if (page_ && !failed) page_->stokOpen = true;
            if (page_) page_->ShowCutNotice();
            setTabCaption(failed ? kStockTabTitle : QString::number(rows) + QLatin1Char('=') + kStockTabTitle);
            c_.araedit->selectAll();
            c_.araedit->setFocus();
            Q_EMIT searchFinished(failed, failed ? 0 : rows);
        });
    if (!started) searching_ = false;
    return started;
}

FetchOutcome StockSearch::RunStockSearch(const StockSearchCriteria &k, const TSonucBilgisi &session, DataTable &stok)
{
    const FetchOutcome outcome = GuardedFetch(bagc_, [&](TServerMethods1Client &proxy) {
        DataTable result = proxy.StokAraGetirEFS(k.kod, k.departman, k.anagrup, k.altgrup, k.kampanya, k.yeni, k.var,
                                                 k.resim, CopyOf(session));
        SetFloatDisplayFormats(result);
        stok = std::move(result);
    });
    // After a failure the table keeps no rows at all, whether they came from this search or an
    // earlier one.
    if (outcome.failed) stok.clearRows();
    return outcome;
}

void StockSearch::SpeedButton1Click()
{
    // Only a table that was opened is emptied and its caption reset; before the first search this
    // part is skipped.
    if (page_ && page_->stokOpen) {
        page_->EmptyTable();
        setTabCaption(kStockTabTitle);
    }
    if (c_.tabs && c_.stockTab) c_.tabs->setCurrentWidget(c_.stockTab);
    if (page_) page_->cxGrid1->clearFilters();
    c_.araedit->clear();
    c_.araedit->selectAll();
    c_.araedit->setFocus();
    // Index 0 is the first entry (" HEPSİ" once the list is filled), or -1 when the list is still
    // empty. Being programmatic, these changes do not emit activated and so do not reload the sub
    // categories.
    c_.comanagrup->setCurrentIndex(c_.comanagrup->count() > 0 ? 0 : -1);
    c_.comdepartman->setCurrentIndex(c_.comdepartman->count() > 0 ? 0 : -1);
    c_.comaltgrup->setCurrentIndex(c_.comaltgrup->count() > 0 ? 0 : -1);
    for (QCheckBox *b : {c_.chyeniurun, c_.chkampanya, c_.chstoktaolanlar, c_.chresmiolanlar}) b->setChecked(false);
}

void StockSearch::fillList(QComboBox *combo, const QStringList &entries)
{
    combo->clear();
    combo->addItems(entries);
    // An empty list text leaves the combo with no current entry.
    if (combo->count() > 0) combo->setCurrentIndex(0);
}

void StockSearch::resetSubCategories()
{
    c_.comaltgrup->clear();
    // The sub category list falls back to the single " HEPSİ" entry, which is index 0.
    c_.comaltgrup->addItem(kAllEntry);
    c_.comaltgrup->setCurrentIndex(0);
}

void StockSearch::DepartmanDoldur()
{
    QString text;
    if (!UnguardedCall(
            bagc_, [&](TServerMethods1Client &proxy) { text = proxy.DepartmanlariVer(); }, /*reportFailure=*/true,
            /*usePrivateCopy=*/true))
        return;
    const QStringList entries = SplitFilterList(text);
    // This step runs on the start-up batch's background task, so the combo is changed on the
    // user-interface thread.
    RunOnUserInterfaceThread([&] { fillList(c_.comdepartman, entries); });
}

void StockSearch::AnaGrupDoldur()
{
    QString text;
    if (!UnguardedCall(
            bagc_, [&](TServerMethods1Client &proxy) { text = proxy.AnaGrupVer(); }, /*reportFailure=*/true,
            /*usePrivateCopy=*/true))
        return;
    const QStringList entries = SplitFilterList(text);
    RunOnUserInterfaceThread([&] {
        fillList(c_.comanagrup, entries);
        // A newly filled main category list does not load sub categories; it resets them to "
        // HEPSİ".
        resetSubCategories();
    });
}

void StockSearch::AltGrupDoldur()
{
    const QString mainCategory = c_.comanagrup->currentText();
    // With " HEPSİ" chosen there is nothing to ask the server for.
    if (mainCategory == kAllEntry) {
        resetSubCategories();
        return;
    }
    QString text;
    if (!UnguardedCall(
            bagc_, [&](TServerMethods1Client &proxy) { text = proxy.AltGrupVer(mainCategory); },
            /*reportFailure=*/true, /*usePrivateCopy=*/true))
        return;
    // This runs from the combo's activated signal on the user-interface thread, so the list is
    // filled directly.
    fillList(c_.comaltgrup, SplitFilterList(text));
}

void StockSearch::ClearList()
{
    // While a search runs its background task owns the table: the rows are
    // dropped when it ends instead.
    if (searching_) {
        clearWhenDone_ = true;
        return;
    }
    if (page_) page_->EmptyTable();
}

}  // namespace tarsel
