// TarselB2B: the ordering client of Tarsel Otomotiv.
//
// The main window gets the ordering path (search, dialog, basket, order)
// before it starts; the tour visits its screens too.
//
//   TarselB2B                         the program
//   TarselB2B --print-computer-id     prints this machine's computer identifier and ends
//   TarselB2B --version | --help      prints the version or the options and ends
//   (these three need no display: they run before any window exists)
//   TarselB2B --tour DIR --tour-user NAME [--tour-password P]
//                                     the screenshot tour (app/tour/tourdriver.h)
//
// With TARSEL_STARTUP_PROBE=1 in the environment the program prints
// "signin-shown" as soon as the sign-in window is on the screen and ends
// (bench/startup measures the start-up with it).
//
// The deployment settings file "tarselb2b.conf" is looked for beside the
// program; TARSEL_CONFIG names another file.

#include "app/installorderingpath.h"
#include "app/installpromo.h"
#include "app/tour/promotour.h"
#include "app/installpreviousorders.h"
#include "app/mainwindow.h"
#include "app/installstatement.h"
#include "app/tour/orderingtour.h"
#include "app/tour/statementtour.h"
#include "app/tour/previousorderstour.h"
#include "app/tour/tourdriver.h"
#include "basket/orderingpath.h"
#include "controls/appicons.h"
#include "controls/badgetabstyle.h"
#include "history/bakiyesiparisler.h"
#include "history/previousorders.h"
#include "controls/webpage/webpage.h"
#include "remote/application.h"
#include "signin/girisform.h"
#include "util/machineid.h"
#include "util/processexit.h"

#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Prints "signin-shown" once the sign-in window has been shown, then ends.
class StartupProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<tarsel::Tgirisform *>(watched)) {
            // Report once the window has been laid out and painted.
            QTimer::singleShot(0, [] {
                std::printf("signin-shown\n");
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return false;
    }
};

// Numbers, dates and sorting follow the user's regional settings. A
// machine that has none (the C locale, as on a bare system) gets the
// seller's, Turkish, rather than the C locale's English month names and
// separators.
void UseTurkishWhenNoRegionalSettings()
{
    if (QLocale::system().language() == QLocale::C) QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

// Qt's own dialogs (file dialog, date picker) speak Turkish when the system
// has Qt's Turkish translations (Debian: qt6-translations-l10n); the texts
// the program sets itself are Turkish anyway.
void UseQtTurkishTexts(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}

// The options of the command line; `printId` and the tour's are filled in.
struct Options {
    QCommandLineOption printId{QStringLiteral("print-computer-id"), QStringLiteral("Bu bilgisayarın kimliğini yazar.")};
    QCommandLineOption tourDir{QStringLiteral("tour"), QStringLiteral("Ekran görüntüsü turu: PNG klasörü."),
                               QStringLiteral("klasör")};
    QCommandLineOption tourUser{QStringLiteral("tour-user"), QStringLiteral("Turda girilen kullanıcı adı."),
                                QStringLiteral("ad")};
    QCommandLineOption tourPassword{QStringLiteral("tour-password"), QStringLiteral("Turda girilen şifre."),
                                    QStringLiteral("şifre"), QStringLiteral("1234")};
    QCommandLineOption tourShort{QStringLiteral("tour-short"),
                                 QStringLiteral("Kısa tur: ana pencere, sekmeler, menü, kaydetme penceresi.")};
};

void SetUpParser(QCommandLineParser &parser, const Options &o)
{
    parser.setApplicationDescription(QStringLiteral("Tarsel Otomotiv B2B sipariş programı"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({o.printId, o.tourDir, o.tourUser, o.tourPassword, o.tourShort});
}

void NameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("TarselB2B"));
    QCoreApplication::setOrganizationName(QStringLiteral("tarselotomotiv"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARSEL_VERSION));
}

// --help, --version and --print-computer-id print and end without opening a
// window, so they work without a display (over ssh, in a service, in a script).
bool AnswersWithoutWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v" ||
            a == "--print-computer-id")
            return true;
    }
    return false;
}

int AnswerWithoutWindow(int argc, char **argv)
{
    QCoreApplication core(argc, argv);
    NameTheApplication();
    UseTurkishWhenNoRegionalSettings();
    UseQtTurkishTexts(core);
    Options o;
    QCommandLineParser parser;
    SetUpParser(parser, o);
    parser.process(core);  // --help and --version print and end here
    if (parser.isSet(o.printId)) std::printf("%s\n", tarsel::GetComputerId().toUtf8().constData());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (AnswersWithoutWindow(argc, argv)) return AnswerWithoutWindow(argc, argv);
    tarsel::PrepareWebEngine();
    tarsel::Application app(argc, argv);
    NameTheApplication();
    QGuiApplication::setWindowIcon(tarsel::AppIcon(QStringLiteral("tarsel-amblem")));
    UseTurkishWhenNoRegionalSettings();
    UseQtTurkishTexts(app);

    Options o;
    QCommandLineParser parser;
    SetUpParser(parser, o);
    const QCommandLineOption &printId = o.printId, &tourDir = o.tourDir, &tourUser = o.tourUser,
                             &tourPassword = o.tourPassword;
    parser.process(app);

    if (parser.isSet(printId)) {
        std::printf("%s\n", tarsel::GetComputerId().toUtf8().constData());
        return 0;
    }

    tarsel::InstallProgramStyle();
    if (qEnvironmentVariable("TARSEL_STARTUP_PROBE") == QLatin1String("1"))
        app.installEventFilter(new StartupProbe(&app));

    std::unique_ptr<tarsel::TourDriver> tour;
    auto *form = new tarsel::TForm1;  // lives until the process ends
    tarsel::OrderingPath *ordering = tarsel::InstallOrderingPath(*form);
    tarsel::StatementScreens *statement = tarsel::InstallStatement(*form);
    tarsel::PromoScreens *promo = tarsel::InstallPromo(*form);
    tarsel::PreviousOrdersScreen *orders = tarsel::InstallPreviousOrders(*form, ordering);
    // "Sipariş Bakiyeleriniz" of the previous orders' menu: the balances
    // window of the working account, modal.
    orders->setBalancesOpener([form] { tarsel::ShowBalancesModal(form, form->bagc, form->sbilgi); });
    if (parser.isSet(tourDir)) {
        tour = std::make_unique<tarsel::TourDriver>(parser.value(tourDir), parser.value(tourUser),
                                                    parser.value(tourPassword));
        tour->setMainWindow(form);
        tour->setShortRun(parser.isSet(o.tourShort));
        tour->addScreens([form, ordering](tarsel::TourDriver::Save save, tarsel::TourDriver::Done done) {
            auto *screens = new tarsel::OrderingTour(*form, *ordering, std::move(save), form);
            screens->start([screens, done](bool ok, const QString &why) {
                screens->deleteLater();
                done(ok, why);
            });
        });
        tour->addScreens([form, ordering, orders](tarsel::TourDriver::Save save, tarsel::TourDriver::Done done) {
            auto *screens = new tarsel::PreviousOrdersTour(*form, *orders, ordering->stockPage, std::move(save), form);
            screens->start([screens, done](bool ok, const QString &why) {
                screens->deleteLater();
                done(ok, why);
            });
        });
        tour->addScreens([form, statement](tarsel::TourDriver::Save save, tarsel::TourDriver::Done done) {
            auto *screens = new tarsel::StatementTour(*form, *statement, std::move(save), form);
            screens->start([screens, done](bool ok, const QString &why) {
                screens->deleteLater();
                done(ok, why);
            });
        });
        tarsel::AddPromoTour(*tour, *form, *promo);
        tour->start();
    }
    if (!form->FormCreate()) return 0;
    form->showMaximized();
    return app.exec();
}
