/*
 * Drives the main window through the ordering screens as a queue of named steps, each registered
 * with add as a readiness check plus an action and started by run with `done` for the end. Actions
 * post key and mouse events to the real controls and save screenshots through save_, and each
 * later check waits for what the previous action set off: the search result, the stock dialog, the
 * basket, the confirmation. The chosen stock row passes between steps in row_, and the window's
 * size before the tour in originalSize_.
 */
#include "app/tour/orderingtour.h"
#include "app/tour/screentour.h"

#include "app/mainwindow.h"
#include "basket/basketlogic.h"
#include "basket/basketpage.h"
#include "basket/onaysip.h"
#include "basket/orderingpath.h"
#include "catalogue/asyncresim.h"
#include "catalogue/promotedpage.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stokayarinti.h"
#include "controls/pagecontrol.h"
#include "controls/radiogroup.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

namespace tarsel {

OrderingTour::OrderingTour(TForm1 &form, OrderingPath &path, Save save, QObject *parent)
    : QObject(parent),
      form_(&form),
      path_(path),
      save_(std::move(save)),
      steps_(new TourSteps(QStringLiteral("ordering tour"), &form, this))
{
}

bool OrderingTour::running() const { return steps_->running(); }

void OrderingTour::add(const QString &what, std::function<bool()> ready, std::function<void()> action)
{
    steps_->add(what, std::move(ready), std::move(action));
}

void OrderingTour::start(Done done)
{
    TForm1 *f = form_;
    OrderingPath &p = path_;
    // Holds when no modal window is open, that is once the previous dialog has closed.
    auto idle = [] { return QApplication::activeModalWidget() == nullptr; };

    // Waits for the start-up batch and for any modal window of start-up to close; the size is kept
    // so a later step can restore it, then the search text is typed and Return posted to run the
    // search.
    add(QStringLiteral("start-up batch"), [f] { return f->startupBatchDone() && !QApplication::activeModalWidget(); },
        [this, f] {
            originalSize_ = f->size();
            f->sPageControl1->setCurrentWidget(f->sstoklistesi);
            f->araedit->setFocus();
            f->araedit->clear();
            PostText(f->araedit, searchText);
            PostKey(f->araedit, Qt::Key_Return, QStringLiteral("\r"));
        });
    // Ready once the search has ended with at least one stock row; a window 1152 pixels wide or
    // less is widened, e.g. 1024×600 becomes 1366×720, so the first screenshot shows the wide
    // layout.
    add(QStringLiteral("search"), [&p] { return !p.search->searching() && p.stockPage->stok.rowCount() > 0; },
        [this, f] {
            if (f->width() <= 1152) f->resize(1366, qMax(f->height(), 720));
        });
    add(QStringLiteral("wide window"), {}, [this, f] {
        save_(f, QStringLiteral("stok-listesi-genis"));
        // 1100 wide, with the original height but at least 720, stays above the 700 pixels the
        // search group's full layout needs.
        f->resize(1100, qMax(originalSize_.height(), 720));
    });
    add(QStringLiteral("narrow window"), {}, [this, f] {
        save_(f, QStringLiteral("stok-listesi-dar"));
        // 660 is under those 700 pixels, so the next screenshot shows the compact filter panel.
        f->resize(1100, 660);
    });
    add(QStringLiteral("low window"), {}, [this, f, &p] {
        save_(f, QStringLiteral("stok-listesi-kisa"));
        // The original size is restored only when it was wider than 1152; otherwise 1366×740 is
        // used.
        f->resize(originalSize_.width() > 1152 ? originalSize_ : QSize(1366, 740));
        // An item with a picture that is not in the basket yet.
        const DataTable &stok = p.stockPage->stok;
        row_ = -1;
        // Stops at the first row that has a picture (RESIM 1) and is not yet a basket line; the
        // basket is only looked at when it is open, and row 0 is the fallback.
        for (std::size_t r = 0; r < stok.rowCount() && row_ < 0; ++r) {
            const bool inBasket = p.basket->sepetOpen &&
                                  FindBasketLineOfItem(p.basket->sepet, stok.int32(r, QStringLiteral("STOK_STOKNO")));
            if (!inBasket && stok.int32(r, QStringLiteral("RESIM")) == 1) row_ = int(r);
        }
        if (row_ < 0) row_ = 0;
    });
    add(QStringLiteral("stock dialog"), {}, [this, &p] {
        DataGrid *grid = p.stockPage->cxGrid1;
        // The view row comes from rowOfSourceRow because sorting or grouping may place the row
        // elsewhere; the ADI cell is scrolled into view before visualRect measures it, so the
        // double click lands inside the viewport and opens the stock dialog.
        grid->setFocusedSourceRow(row_);
        QTableView *view = grid->view();
        const int viewRow = grid->viewModel()->rowOfSourceRow(row_);
        view->scrollTo(view->model()->index(viewRow, grid->columnIndex(QStringLiteral("ADI"))));
        const QRect cell = view->visualRect(view->model()->index(viewRow, grid->columnIndex(QStringLiteral("ADI"))));
        PostClick(view->viewport(), cell.center(), true);
    });
    add(QStringLiteral("the dialog's pictures"),
        [] {
            // Waits until the stock dialog is shown and its picture control has stopped
            // downloading, so the screenshot has the pictures.
            auto *d = Modal<Tstokayarinti>();
            return d && d->isVisible() && d->AsyncResim1 && !d->AsyncResim1->downloading();
        },
        [] {
            auto *d = Modal<Tstokayarinti>();
            // Selecting all makes the typed 3 replace the quantity instead of being appended to
            // it.
            d->adet->setFocus();
            d->adet->selectAll();
            PostText(d->adet, QStringLiteral("3"));
        });
    add(QStringLiteral("quantity"), [] { return Modal<Tstokayarinti>() != nullptr; },
        [this] {
            auto *d = Modal<Tstokayarinti>();
            // The screenshot is saved before ParcaliTus1 is clicked; the next step then waits
            // until no modal window is left.
            save_(d, QStringLiteral("stok-dialog"));
            PostClick(d->ParcaliTus1);
        });
    add(QStringLiteral("basket line added"), idle, [f] { ClickTab(f, f->ssepet); });
    // Ready when the basket is open and the carrier group has buttons; the next step waits for
    // more than one entry in kargocombo.
    add(QStringLiteral("basket"), [&p, idle] { return idle() && p.basket->sepetOpen && p.basket->boxkargo->count() > 0; },
        [this, f, &p] {
            save_(f, QStringLiteral("sepet"));
            PostClick(p.basket->boxkargo->button(0));
        });
    add(QStringLiteral("carriers"), [&p] { return p.basket->kargocombo->count() > 1; },
        [&p] {
            p.basket->kargocombo->setFocus();
            // The second carrier: one with a warning text.
            for (int i = 0; i < 3; ++i) PostKey(p.basket->kargocombo, Qt::Key_Down);
            p.basket->aciklamagir->setFocus();
            PostText(p.basket->aciklamagir, QStringLiteral("Öğleden önce teslim edilirse sevinirim."));
        });
    // Any index above 0 counts as a chosen carrier; Button1 leads on to the confirmation, which
    // the next step waits for as TONAYSIP.
    add(QStringLiteral("carrier chosen"), [&p] { return p.basket->kargocombo->currentIndex() > 0; },
        [this, f, &p] {
            save_(f, QStringLiteral("sepet-kargo"));
            PostClick(p.basket->Button1);
        });
    add(QStringLiteral("order confirmation"), [] { return Modal<TONAYSIP>() != nullptr; },
        [this, f] {
            auto *d = Modal<TONAYSIP>();
            save_(d, QStringLiteral("siparis-onay"));
            PostClick(d->Button2);  // "Hayır": nothing is sent
        });
    add(QStringLiteral("confirmation closed"), idle, [f] { ClickTab(f, f->syeniler); });
    // Ready when the new items table is loaded, its grid enabled and its tab current; the campaign
    // tab is only clicked when it is visible.
    add(QStringLiteral("new items"), [&p, f] {
            return p.newItems->tableOpen && p.newItems->grid->isEnabled() &&
                   f->sPageControl1->currentWidget() == f->syeniler;
        },
        [this, f] {
            save_(f, QStringLiteral("yeni-stoklar"));
            if (f->sPageControl1->isTabVisible(f->sPageControl1->indexOf(f->skampanyali))) ClickTab(f, f->skampanyali);
        });
    // With the campaign tab hidden the check passes at once and no screenshot is saved; the action
    // returns to the stock list either way.
    add(QStringLiteral("campaign items"), [&p, f] {
            const bool shown = f->sPageControl1->isTabVisible(f->sPageControl1->indexOf(f->skampanyali));
            return !shown || (p.campaign->tableOpen && p.campaign->grid->isEnabled() &&
                              f->sPageControl1->currentWidget() == f->skampanyali);
        },
        [this, f] {
            if (f->sPageControl1->currentWidget() == f->skampanyali) save_(f, QStringLiteral("kampanyali-stoklar"));
            ClickTab(f, f->sstoklistesi);
        });
    // The last step only waits for the stock list tab to be current before `done`.
    add(QStringLiteral("back to the stock list"), [f] { return f->sPageControl1->currentWidget() == f->sstoklistesi; },
        [] {});
    steps_->run(std::move(done));
}

}  // namespace tarsel
