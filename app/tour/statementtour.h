#pragma once
// The statement and balances screens in the screenshot tour: the statement
// tab, an invoice and a collection opened from it, the balances tab with
// its quantity dialog (and, for sales staff of type 2, the price dialog),
// and the balances window opened modally for the session's account.
// Nothing is changed on the server: every dialog is left with "Vazgeç".

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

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
    bool running() const { return running_; }

private:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> action;
    };
    void add(const QString &what, std::function<bool()> ready, std::function<void()> action);
    void next();
    void finish(bool ok, const QString &why);

    QPointer<TForm1> form_;
    StatementScreens &screens_;
    Save save_;
    Done done_;
    std::vector<Step> steps_;
    std::size_t at_ = 0;
    bool running_ = false;
};

}  // namespace tarsel
