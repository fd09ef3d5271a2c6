#pragma once
// The statement tab "Cari Ekstre" (`sccariekstre`): every movement of the
// working customer account with its debit, credit and the running balance
// worked out here, fetched anew on a background task each time the tab is
// shown. "Hareket İncele" (`popekstre`) and a double click open the
// document behind the focused movement: an invoice in `Tayrinti_fatura`,
// a collection or payment in `Tayrinti_tahsilat`. The document fetches run
// on the main connection on the user-interface thread and block it.

#include "wire/datatable.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;

namespace tarsel {

class DataGrid;
class DSConnection;
class TSonucBilgisi;

class StatementPage : public QWidget {
    Q_OBJECT
public:
    StatementPage(DSConnection &bagc, TSonucBilgisi &sbilgi, QWidget *parent = nullptr);

    // The tab's busy indicator (`gifekstre`) and its grid menu with
    // "Hareket İncele".
    void setBusyIndicator(QWidget *gifekstre) { busy_ = gifekstre; }
    void setMovementMenu(QMenu *popekstre, QAction *H1);

    // The tab was shown: starts the background load. False when a load of
    // the statement is still running (nothing started).
    bool sccariekstreShow();
    // Background part of the load (on a private copy of the connection):
    // true when it failed. Fills EKSTRE.
    bool LoadStatement(const TSonucBilgisi &session);

    // "Hareket İncele" and the double click: the document of the focused
    // movement. Errors of the server calls reach the caller.
    void H1Click();
    void ShowInvoice(qint32 idno);
    void ShowCollection(qint32 idno);

    bool loading() const;

    DataTable EKSTRE;
    DataGrid *cxGrid5 = nullptr;

Q_SIGNALS:
    // The load's continuation has run (rows shown, balance written).
    void loadFinished(bool failed);

private:
    DSConnection &bagc_;
    TSonucBilgisi &sbilgi_;
    QPointer<QWidget> busy_;
};

}  // namespace tarsel
