#pragma once
// The statement and balances screens in the screenshot tour: the statement
// tab, an invoice and a collection opened from it, the balances tab with
// its quantity dialog (and, for sales staff of type 2, the price dialog),
// and the balances window opened modally for the session's account.
// Nothing is changed on the server: every dialog is left with "Vazgeç".

#include "app/tour/toursteps.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace tarsel {

class StatementScreens;
class TForm1;

class StatementTour : public QObject {
    Q_OBJECT
public:
    using Save = std::function<void(QWidget *window, const QString &name)>;
    using Done = std::function<void(bool ok, const QString &why)>;

    StatementTour(TForm1 &form, StatementScreens &screens, Save save, QObject *parent = nullptr);
    void start(Done done);
    bool running() const;

private:
    QPointer<TForm1> form_;
    StatementScreens &screens_;
    Save save_;
    TourSteps *steps_;
};

}  // namespace tarsel
