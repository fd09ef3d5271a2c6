#pragma once
// Puts the statement and the outstanding balances into the main window:
// the statement page into "Cari Ekstre" (loaded each time the tab is
// shown, "Hareket İncele" in `popekstre`), and the balances window
// embedded in "Bakiyeler" (built and fetched when the tab is shown,
// released when it is hidden).
//
// Call it once after the window is constructed and before FormCreate.

#include <QObject>
#include <QPointer>

namespace tarsel {

class StatementPage;
class TForm1;
class Tbakiyesiparisler;

class StatementScreens : public QObject {
    Q_OBJECT
public:
    explicit StatementScreens(TForm1 &form);

    StatementPage *statement = nullptr;
    // The embedded balances window while its tab is shown.
    QPointer<Tbakiyesiparisler> benimbakiyesiparisler;

    void sTabbakiyelerShow();
    void sTabbakiyelerHide();

private:
    TForm1 &form_;
};

// The screens are owned by the window.
StatementScreens *InstallStatement(TForm1 &form);

}  // namespace tarsel
