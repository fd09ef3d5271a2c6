/*
 * Drives the main window through the order history screens: the previous orders tab, one order's
 * detail, the dialog of every ordered item, the orders of one stock list item, and the sales
 * staff's reports. Each step is a readiness check plus an action added with add, and run starts
 * the queue with `done` for the end. ordered_ carries the ordered item numbers from the every-item
 * dialog to the stock list step, so the item chosen there has history. Report steps look at R1's
 * visibility and do nothing when that menu item is hidden.
 */
#include "app/tour/previousorderstour.h"

#include "app/mainwindow.h"
#include "catalogue/stocklistpage.h"
#include "controls/pagecontrol.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"
#include "history/ayrintisiparis.h"
#include "history/orderfooterpanel.h"
#include "history/previousorders.h"
#include "history/raporform.h"
#include "history/tumsiparisler.h"
#include "util/text.h"

#include <QAction>
#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace tarsel {

namespace {

// Used as the check after a dialog has been closed.
bool Idle() { return QApplication::activeModalWidget() == nullptr; }

// The table row of the first row that `wanted` accepts; -1 when none.
int FindRow(const DataTable &t, const std::function<bool(std::size_t)> &wanted)
{
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        if (wanted(r)) return int(r);
    return -1;
}

// Focuses a row, scrolls it into view and double-clicks it.
void DoubleClickRow(DataGrid *grid, int sourceRow, const QString &column)
{
    grid->setFocusedSourceRow(sourceRow);
    QTableView *view = grid->view();
    const QModelIndex index =
        view->model()->index(grid->viewModel()->rowOfSourceRow(sourceRow), grid->columnIndex(column));
    view->scrollTo(index);
    PostClick(view->viewport(), view->visualRect(index).center(), true);
}

// Queued, so the action's slot, which may open a modal dialog with its own event loop, runs after
// the current step's action has returned instead of inside it.
void Trigger(QAction *action) { QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection); }

}  // namespace

PreviousOrdersTour::PreviousOrdersTour(TForm1 &form, PreviousOrdersScreen &screen, StockListPage *stockPage, Save save,
                                       QObject *parent)
    : ScreenTour(form, std::move(save), parent), screen_(screen), stockPage_(stockPage)
{
}

void PreviousOrdersTour::start(Done done)
{
    TForm1 *f = form_;
    PreviousOrdersPage *page = screen_.page;

    // ---- previous orders, an order's detail, every item's orders
    add(QStringLiteral("idle"), Idle, [f] { ClickTab(f, f->sonceki); });
    add(QStringLiteral("previous orders"),
        [page] {
            // Ready once the page has loaded, its grid is enabled, the page is shown and at least
            // one order exists.
            return !page->loading() && page->cxGrid3->isEnabled() && page->isVisible() && page->ONCEKILER.rowCount() > 0;
        },
        [this, f, page] {
            save_(f, QStringLiteral("onceki-siparisler"));
            // An order with a seller's note, to show the footer filled.
            const DataTable &t = page->ONCEKILER;
            // The first order with a non-blank ALANNOTU, or row 0 when none has one.
            const int row = FindRow(t, [&t](std::size_t r) { return !IsBlank(t.text(r, QStringLiteral("ALANNOTU"))); });
            DoubleClickRow(page->cxGrid3, row < 0 ? 0 : row, QStringLiteral("TARIH"));
        });
    add(QStringLiteral("order detail"), [] { return Modal<Tayrinti_siparis>() != nullptr; },
        [this] {
            auto *d = Modal<Tayrinti_siparis>();
            save_(d, QStringLiteral("siparis-ayrintisi"));
            // Once the detail has closed, the next step triggers T1 to open every item's orders.
            PostClick(d->panel->Button1);  // "Kapat"
        });
    add(QStringLiteral("order detail closed"), Idle, [f] { Trigger(f->T1); });
    add(QStringLiteral("every item's orders"), [] { return Modal<Ttumsiparisler>() != nullptr; },
        [this] {
            auto *d = Modal<Ttumsiparisler>();
            save_(d, QStringLiteral("tum-siparisler"));
            // The items the account has ordered: the stock list item whose
            // history the tour opens next is one of them.
            ordered_.clear();
            // Cleared first, so only this dialog's items count.
            for (std::size_t r = 0; r < d->bakiyesepet.rowCount(); ++r)
                ordered_.insert(d->bakiyesepet.int32(r, QStringLiteral("STOK_STOKNO")));
            PostClick(d->Button1);  // "Kapat"
        });

    // ---- a stock list item's orders
    add(QStringLiteral("every item's orders closed"), Idle, [this, f] {
        ClickTab(f, f->sstoklistesi);
        // With no stock page or an empty stock list nothing is triggered, and the next check
        // accepts that case at once instead of waiting for a dialog that never opens; row 0 is
        // used when no listed item was ordered.
        if (stockPage_ && stockPage_->stok.rowCount() > 0) {
            const DataTable &t = stockPage_->stok;
            const int row = FindRow(
                t, [this, &t](std::size_t r) { return ordered_.count(t.int32(r, QStringLiteral("STOK_STOKNO"))) > 0; });
            stockPage_->cxGrid1->setFocusedSourceRow(row < 0 ? 0 : row);
            Trigger(f->S3);  // "Siparişleri Göster"
        }
    });
    add(QStringLiteral("item's orders"),
        [this] { return !stockPage_ || stockPage_->stok.rowCount() == 0 || Modal<Ttumsiparisler>() != nullptr; },
        [this] {
            if (auto *d = Modal<Ttumsiparisler>()) {
                save_(d, QStringLiteral("stok-siparisleri"));
                PostClick(d->Button1);
            }
        });

    // ---- the reports of the sales staff
    add(QStringLiteral("item's orders closed"), Idle, [f] {
        // When R1 is hidden, the report checks below pass at once and their actions find no
        // Traporform and do nothing.
        if (f->R1->isVisible()) Trigger(f->R1);
    });
    add(QStringLiteral("reports"), [f] { return !f->R1->isVisible() || Modal<Traporform>() != nullptr; },
        [] {
            if (auto *d = Modal<Traporform>()) {
                // A start date 200 days back widens the report range before Göster loads it.
                d->tarih1->setDate(QDate::currentDate().addDays(-200));
                PostClick(d->Button1);  // "Göster"
            }
        });
    add(QStringLiteral("received orders"),
        [f] {
            auto *d = Modal<Traporform>();
            return !f->R1->isVisible() || (d && d->siparis.rowCount() > 0);
        },
        [this] {
            if (auto *d = Modal<Traporform>()) {
                save_(d, QStringLiteral("rapor-alinan-siparisler"));
                // Groups are expanded after saving; the next step has no check, so its screenshot
                // shows them opened.
                d->gridSiparis->expandAllGroups();
            }
        });
    add(QStringLiteral("received orders opened"), {}, [this] {
        if (auto *d = Modal<Traporform>()) {
            save_(d, QStringLiteral("rapor-alinan-siparisler-acik"));
            // Switches to the stock tab and presses Göster again to load the sold stocks.
            d->pages->setCurrentWidget(d->tabstok);
            PostClick(d->Button1);
        }
    });
    add(QStringLiteral("sold stocks"),
        [f] {
            auto *d = Modal<Traporform>();
            return !f->R1->isVisible() || (d && d->stok.rowCount() > 0);
        },
        [this] {
            if (auto *d = Modal<Traporform>()) {
                save_(d, QStringLiteral("rapor-satilan-stoklar"));
                // Rejected through a queued call, so the report closes after this action has
                // returned.
                QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            }
        });
    add(QStringLiteral("reports closed"), Idle, [f] { ClickTab(f, f->sstoklistesi); });
    // The last step only waits for the stock list tab to be current.
    add(QStringLiteral("back to the stock list"), [f] { return f->sPageControl1->currentWidget() == f->sstoklistesi; },
        [] {});
    run(QStringLiteral("previous orders tour"), std::move(done));
}

}  // namespace tarsel
