#pragma once
// The outstanding order balances `Tbakiyesiparisler` ("Bakiye Siparişler"):
// the lines of one customer account not yet delivered in full, with their
// money totals and the footer of the order each line belongs to; a line's
// balance can be removed ("Bakiyeyi Sil"), its outstanding quantity changed
// ("Bakiye Değiştir"), and, for sales staff of user type 2, its price and
// discount ("Fiyat Değiştir").
//
// Shown three ways: embedded in the main window's tab "Bakiyeler" (built
// when the tab is shown, released when it is hidden), modally for the
// session's own account (ShowBalancesModal), and maximised from the
// customer console for the focused account (ShowConsoleBalancesModal).
// Everything runs on the user-interface thread on the connection handed
// in, opened directly for each call and closed again; an error ends the
// current action and reaches the caller.

#include "history/historylogic.h"
#include "remote/baglantiu.h"
#include "wire/datatable.h"

#include <QDialog>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace tarsel {

class DataGrid;
class DSConnection;

class Tbakiyesiparisler : public QDialog {
    Q_OBJECT
public:
    // `bagim` and `bilgi` stay the caller's and must outlive the window.
    Tbakiyesiparisler(QWidget *owner, DSConnection &bagim, const TSonucBilgisi &bilgi, BalanceOpener opener);
    ~Tbakiyesiparisler() override;

    // Fetches the outstanding lines and works the totals out.
    void BakiyeAlalim();
    // The screen less 100 x 150, centred over the main window.
    void Goster();

    void B1Click();  // "Bakiyeyi Sil"
    void B2Click();  // "Bakiye Değiştir"
    void F1Click();  // "Fiyat Değiştir"
    void Button2Click();  // "Excel Kaydet"
    // Weighted widths on a screen wider than 1152 pixels, else the content.
    void FitBalanceColumns();

    // Releases the window (deferred deletion): at once when no operation of
    // it runs, else when the running one has ended, so that a question or a
    // dialog of it still open never outlives its window.
    void ReleaseWhenIdle();
    bool operationRunning() const { return operations_ > 0; }

    const BalanceWindowPlan &plan() const { return plan_; }
    int userType() const { return bilgi_.MusteriTipi(); }

    DataTable bakiyesepet;
    TSiparisDipAyrinti asagi;

    DataGrid *cxGrid2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *B1 = nullptr, *B2 = nullptr, *F1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;  // "Sipariş Bilgileri"
    QLabel *_sipdurun = nullptr, *_teslimcinsi = nullptr, *_kargocinsi = nullptr, *_kargo = nullptr,
           *_veren = nullptr;
    QPlainTextEdit *_sizin = nullptr, *_bizim = nullptr;
    QLabel *aratoplaml = nullptr, *indiriml = nullptr, *nettutarl = nullptr, *vergil = nullptr,
           *geneltoplaml = nullptr;
    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"

Q_SIGNALS:
    // A change was sent and the list reloaded (ok: the server said it was done).
    void changed(bool ok);

private:
    void ComputeBalanceTotals();
    void ShowBalanceFooter();
    void LoadBalanceFooter(TSiparisDipAyrinti &footer, qint32 orderId);
    void onFocusedRowChanged(int sourceRow);
    qint32 RemoveBalanceLine(int row);
    qint32 ChangeBalanceQuantity(int row, int quantity);
    qint32 ChangeBalancePrice(int row, double fiyat, double ind);
    // A change's answer: the message on success, an error box otherwise;
    // the list is reloaded either way.
    void AfterChange(bool ok, const QString &success, const QString &failure);

    DSConnection &bagim_;
    const TSonucBilgisi &bilgi_;
    BalanceWindowPlan plan_;
    bool loading_ = false;
    QWidget *legendBox_ = nullptr;
    int operations_ = 0;
    bool releasePending_ = false;
    struct Operation;
};

// "Sipariş Bakiyeleriniz": the session's own account, modal, released on
// close. Errors of the first fetch reach the general error report.
void ShowBalancesModal(QWidget *owner, DSConnection &bagim, const TSonucBilgisi &bilgi);
// "Bakiyelerini Göster" of the customer console: the account `carino`
// with a private copy of the console's session record, maximised and modal.
void ShowConsoleBalancesModal(QWidget *owner, DSConnection &bag, const TSonucBilgisi &bilgim, qint32 carino);

// Texts of the window.
inline const QString kRemoveBalanceQuestion = QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?");
inline const QString kChangeBalanceQuestion = QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?");
inline const QString kBalanceChanged = QStringLiteral("Bakiye Değiştirildi !");
inline const QString kPriceChanged = QStringLiteral("Fiyat Değiştirildi !");
inline const QString kBalanceNotChanged = QStringLiteral("Bakiye değiştirilemedi.");
inline const QString kPriceNotChanged = QStringLiteral("Fiyat değiştirilemedi.");

}  // namespace tarsel
