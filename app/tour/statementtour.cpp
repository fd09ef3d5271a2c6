/*
 * Builds and runs the statement and balances part of the tour on a TourSteps owned by the
 * StatementTour. start queues the steps in order. It opens the statement tab and double-clicks an
 * invoice row and a collection row, found by their movement kind. It then opens the balances tab
 * and its change dialogs, types a value into each, pictures it and leaves it with its cancel
 * button, and last shows the balances window modally. Steps that depend on data, such as a missing
 * invoice or a plan without price change, have conditions that also accept that case, so the run
 * moves on without a picture.
 */
#include "app/tour/statementtour.h"

#include "app/installstatement.h"
#include "app/mainwindow.h"
#include "app/tour/tourdriver.h"
#include "controls/numberbox.h"
#include "controls/pagecontrol.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"
#include "history/balancedialogs.h"
#include "history/bakiyesiparisler.h"
#include "history/documentwindows.h"
#include "history/historylogic.h"
#include "history/statementpage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSpinBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <memory>

namespace tarsel {

namespace {

template <class T> T *Modal() { return qobject_cast<T *>(QApplication::activeModalWidget()); }

void ClickTab(TForm1 *f, QWidget *page)
{
    WrappingTabBar *bar = f->sPageControl1->wrappingTabBar();
    TourDriver::Click(bar, bar->rowTabRect(f->sPageControl1->indexOf(page)).center());
}

// The first statement row whose movement opens `kind`, -1 when none.
int FirstMovement(const DataTable &ekstre, DocumentKind kind)
{
    // Rows are scanned in source order, so the earliest matching row wins.
    for (std::size_t r = 0; r < ekstre.rowCount(); ++r)
        if (DocumentKindOf(ekstre.text(r, QStringLiteral("TURADI"))) == kind) return int(r);
    return -1;
}

// The collection the tour shows: a card payment through the virtual
// point-of-sale (its window has "PDF Al") when the statement holds one.
int TourCollection(const DataTable &ekstre)
{
    // Prefers a collection whose ACIKLAMA contains "POS" (case-sensitive); otherwise the first
    // collection, or -1 when there is none.
    for (std::size_t r = 0; r < ekstre.rowCount(); ++r)
        if (DocumentKindOf(ekstre.text(r, QStringLiteral("TURADI"))) == DocumentKind::Collection &&
            ekstre.text(r, QStringLiteral("ACIKLAMA")).contains(QLatin1String("POS")))
            return int(r);
    return FirstMovement(ekstre, DocumentKind::Collection);
}

// Focuses a row and double-clicks it as a person would (posted events).
void DoubleClickRow(DataGrid *grid, int row, const QString &column)
{
    // The source row is mapped to the view's row because the view model may order rows
    // differently; scrolling first keeps the cell's rect inside the viewport, so the posted clicks
    // land on it.
    grid->setFocusedSourceRow(row);
    QTableView *view = grid->view();
    const QModelIndex index = view->model()->index(grid->viewModel()->rowOfSourceRow(row), grid->columnIndex(column));
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QWidget *vp = view->viewport();
    const QPointF global = vp->mapToGlobal(QPointF(at));
    // Press, release, double-click, release: the sequence Qt delivers for a real double click.
    for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                 std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons()},
                                 std::pair{QEvent::MouseButtonDblClick, Qt::MouseButtons(Qt::LeftButton)},
                                 std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons()}})
        QCoreApplication::postEvent(vp, new QMouseEvent(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier));
}

// The "Evet" button of an open question.
QAbstractButton *YesButton()
{
    auto *box = Modal<QMessageBox>();
    // Looked up by object name among the box's children; null when no message box is modal or it
    // has no such child.
    return box ? box->findChild<QAbstractButton *>(QStringLiteral("msgbutton_1")) : nullptr;
}

}  // namespace

StatementTour::StatementTour(TForm1 &form, StatementScreens &screens, Save save, QObject *parent)
    : QObject(parent),
      form_(&form),
      screens_(screens),
      save_(std::move(save)),
      steps_(new TourSteps(QStringLiteral("statement tour"), &form, this))
{
}

bool StatementTour::running() const { return steps_->running(); }

void StatementTour::start(Done done)
{
    TForm1 *f = form_;
    auto add = [this](const QString &what, std::function<bool()> ready, std::function<void()> action) {
        steps_->add(what, std::move(ready), std::move(action));
    };
    StatementScreens &s = screens_;
    StatementPage *page = s.statement;
    auto idle = [] { return QApplication::activeModalWidget() == nullptr; };

    add(QStringLiteral("statement tab"), idle, [f] { ClickTab(f, f->sccariekstre); });
    // Waits until the statement tab is current and the page has finished loading.
    add(QStringLiteral("statement loaded"),
        [page, f] { return f->sPageControl1->currentWidget() == f->sccariekstre && !page->loading(); },
        [this, f] { save_(f, QStringLiteral("cari-ekstre")); });
    add(QStringLiteral("invoice"), {}, [page] {
        const int row = FirstMovement(page->EKSTRE, DocumentKind::Invoice);
        if (row >= 0) DoubleClickRow(page->cxGrid5, row, QStringLiteral("TURADI"));
    });
    // Also met when the statement has no invoice row: no window opened, and the action does
    // nothing.
    add(QStringLiteral("invoice window"),
        [page] { return FirstMovement(page->EKSTRE, DocumentKind::Invoice) < 0 || Modal<Tayrinti_fatura>(); },
        [this] {
            if (auto *d = Modal<Tayrinti_fatura>()) {
                save_(d, QStringLiteral("evrak-fatura"));
                TourDriver::Click(d->Kapat);
            }
        });
    add(QStringLiteral("collection"), idle, [page] {
        const int row = TourCollection(page->EKSTRE);
        if (row >= 0) DoubleClickRow(page->cxGrid5, row, QStringLiteral("TURADI"));
    });
    // TourCollection returns -1 exactly when FirstMovement finds no collection, so this condition
    // matches what the previous step did.
    add(QStringLiteral("collection window"),
        [page] { return FirstMovement(page->EKSTRE, DocumentKind::Collection) < 0 || Modal<Tayrinti_tahsilat>(); },
        [this] {
            if (auto *d = Modal<Tayrinti_tahsilat>()) {
                save_(d, QStringLiteral("evrak-tahsilat"));
                TourDriver::Click(d->Kapat);
            }
        });

    add(QStringLiteral("balances tab"), idle, [f] { ClickTab(f, f->sTabbakiyeler); });
    // Waits for at least one balance row, which the next step's focus on row 0 relies on.
    add(QStringLiteral("balances loaded"),
        [&s] { return s.benimbakiyesiparisler && s.benimbakiyesiparisler->bakiyesepet.rowCount() > 0; },
        [this, f] { save_(f, QStringLiteral("bakiyeler")); });
    // B2 is triggered from a zero timer, so this action returns before the question it leads to
    // runs modally; the next step answers it.
    add(QStringLiteral("balance change"), {}, [&s] {
        Tbakiyesiparisler *w = s.benimbakiyesiparisler;
        w->cxGrid2->setFocusedSourceRow(0);
        QTimer::singleShot(0, w, [w] { w->B2->trigger(); });
    });
    add(QStringLiteral("question"), [] { return YesButton() != nullptr; }, [] { TourDriver::Click(YesButton()); });
    // Replaces the quantity with 2 and waits 300 ms for the posted keys; it then pictures the
    // dialog and cancels it. The QPointer covers the dialog closing before the timer fires.
    add(QStringLiteral("quantity dialog"), [] { return Modal<Tbakiyedegistir>() != nullptr; }, [this] {
        auto *d = Modal<Tbakiyedegistir>();
        d->adet->selectAll();
        TourDriver::TypeText(d->adet, QStringLiteral("2"));
        QTimer::singleShot(300, this, [this, d = QPointer<Tbakiyedegistir>(d)] {
            if (!d) return;
            save_(d, QStringLiteral("bakiye-degistir"));
            TourDriver::Click(d->Button2);  // "Vazgeç"
        });
    });
    // Only when the plan allows price change; otherwise the next condition holds at once and its
    // action finds no dialog.
    add(QStringLiteral("price dialog"), idle, [&s] {
        Tbakiyesiparisler *w = s.benimbakiyesiparisler;
        if (w && w->plan().allowPriceChange) QTimer::singleShot(0, w, [w] { w->F1->trigger(); });
    });
    add(QStringLiteral("price dialog shown"),
        [&s] { return !s.benimbakiyesiparisler->plan().allowPriceChange || Modal<Tfiyatdegistir>(); }, [this] {
            auto *d = Modal<Tfiyatdegistir>();
            if (!d) return;
            d->_iskonto->setFocus();
            d->_iskonto->selectAll();
            TourDriver::TypeText(d->_iskonto, QStringLiteral("10"));
            QTimer::singleShot(300, this, [this, d = QPointer<Tfiyatdegistir>(d)] {
                if (!d) return;
                save_(d, QStringLiteral("fiyat-degistir"));
                TourDriver::Click(d->Button2);  // "Vazgeç"
            });
        });
    add(QStringLiteral("balances window"), idle, [f] {
        // Opened from a zero timer so the modal window does not block this step's action.
        QTimer::singleShot(0, f, [f] { ShowBalancesModal(f, f->bagc, f->sbilgi); });
    });
    add(QStringLiteral("balances window shown"), [] { return Modal<Tbakiyesiparisler>() != nullptr; }, [this] {
        auto *w = Modal<Tbakiyesiparisler>();
        QTimer::singleShot(500, this, [this, w = QPointer<Tbakiyesiparisler>(w)] {
            if (!w) return;
            save_(w, QStringLiteral("bakiyeler-pencere"));
            TourDriver::Click(w->Button1);  // "Kapat"
        });
    });
    add(QStringLiteral("back to the stock list"), idle, [f] { ClickTab(f, f->sstoklistesi); });
    // An empty action: the step only keeps `done` back until the stock list tab is current.
    add(QStringLiteral("stock list shown"), [f] { return f->sPageControl1->currentWidget() == f->sstoklistesi; },
        [] {});
    steps_->run(std::move(done));
}

}  // namespace tarsel
