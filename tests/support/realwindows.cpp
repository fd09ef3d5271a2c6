/*
 * Sets up the process around the real-window tests and gives them actions a user would take.
 * RunRealWindowTestsWith prepares a private home, a headless screen description and the
 * application object, then hands control to a body. RunRealWindowTests is such a body: it starts
 * the demo server for the client, opens a named SQLite connection on the server's database file,
 * and runs every test with any program end counted as a failure. RegisterMachineTo and RunSql look
 * that connection up by name, so they work only while it is open, during RUN_ALL_TESTS. SignInAs,
 * ClickTab and DoubleClickRow drive widgets through QTest events.
 */
#include "tests/support/realwindows.h"

#include "controls/badgetabstyle.h"
#include "controls/pagecontrol.h"
#include "grid/datagrid.h"
#include "grid/gridmodel.h"
#include "remote/application.h"
#include "signin/girisform.h"
#include "tests/support/clientsettings.h"
#include "tests/support/serverprocess.h"
#include "tests/support/uitestutil.h"
#include "util/processexit.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarsel::test {

int RunRealWindowTestsWith(int argc, char **argv, const std::function<int(const QString &home)> &body,
                           const std::function<void()> &beforeApplication)
{
    // The temporary folder lives until this function returns, so the home and the screen file
    // outlast the whole test run and are removed afterwards.
    QTemporaryDir home;
    UsePrivateHome(home.path());
    // Headless on a screen of a common laptop size, unless a platform is chosen.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An explicit offscreen choice that has no configuration also gets the 1366 x 768 screen; any
    // other platform is left as it is set.
    if (platform.isEmpty() || platform == "offscreen") {
        QFile screen(home.path() + "/screen.json");
        screen.open(QIODevice::WriteOnly);
        screen.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,)"
                     R"("logicalBaseDpi":96,"dpr":1}]})");
        screen.close();
        // This has to be set before Application is constructed below, because the platform plugin
        // is chosen when the application object starts.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toUtf8());
    }

    // Runs first, so its preparation comes before the application object exists.
    if (beforeApplication) beforeApplication();
    Application app(argc, argv);
    // Set after the application object is made, so that widgets the tests create format numbers
    // and dates the Turkish way.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    InstallProgramStyle();
    QCoreApplication::setApplicationName(QStringLiteral("TarselB2B"));
    ::testing::InitGoogleTest(&argc, argv);
    return body(home.path());
}

int RunRealWindowTests(int argc, char **argv, const QString &machine, const QString &databaseConnection,
                       const std::function<void(ServerProcess *)> &started,
                       const std::function<void()> &beforeApplication)
{
    // The lambda captures by reference; it runs before this call returns, so the references stay
    // valid.
    return RunRealWindowTestsWith(argc, argv, [&](const QString &home) {
        // The deployment settings point at the demo server; this machine's own
        // identifier is made the test machine's.
        ServerProcess server;
        // Exit code 1 when the demo server cannot be started for this machine; no test runs then.
        if (!StartDemoServerForClient(server, home, machine)) return 1;
        // started sees the server before any test runs and gets nullptr again before the server is
        // stopped, so a pointer kept by the caller does not outlive the server.
        started(&server);

        int rc = 1;
        {
            // The connection lives in its own block, so db is destroyed before removeDatabase; Qt
            // warns when a QSqlDatabase for that name is still alive at removal.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), databaseConnection);
            db.setDatabaseName(server.databasePath());
            if (db.open()) {
                // The tests share the SQLite file with the running server; waiting up to 5000 ms
                // on a lock keeps their statements from failing at once while the server writes.
                QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
                // During the tests, a program end requested through the hook becomes a test
                // failure that reports its code, and the test binary keeps running; the hook is
                // cleared afterwards.
                SetEndProcessHook([](int code) { ADD_FAILURE() << "the program was ended with code " << code; });
                rc = RUN_ALL_TESTS();
                SetEndProcessHook({});
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(databaseConnection);
        started(nullptr);
        const int stopped = server.stop();
        // A test failure's code wins; otherwise a non-zero server exit turns a passing run into 1.
        // Example: rc 0 and stopped 143 give 1.
        return rc != 0 ? rc : (stopped == 0 ? 0 : 1);
    }, beforeApplication);
}

// Deleting first makes registration repeatable and rebinds a machine held by another user. The
// insert copies the sirano of the user with that adi; when no such user exists, no row is inserted
// and no failure is reported.
void RegisterMachineTo(const QString &databaseConnection, const QString &machine, const char *user)
{
    RunSql(databaseConnection, QStringLiteral("DELETE FROM machines WHERE bilgisayar_id = ?"), {machine});
    RunSql(databaseConnection,
           QStringLiteral("INSERT INTO machines (bilgisayar_id, sirano) SELECT ?, sirano FROM users WHERE adi = ?"),
           {machine, QString::fromUtf8(user)});
}

// A failing prepare or exec is recorded with EXPECT_TRUE, not ASSERT, so the test goes on and the
// returned query may be inactive. Values are bound by position, in the order of args.
QSqlQuery RunSql(const QString &databaseConnection, const QString &statement, const QVariantList &args)
{
    QSqlQuery q(QSqlDatabase::database(databaseConnection));
    EXPECT_TRUE(q.prepare(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant &a : args) q.addBindValue(a);
    EXPECT_TRUE(q.exec()) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

void SignInAs(const char *user)
{
    // The button click is queued, not made directly, so it runs from the event loop after this
    // callback has returned.
    WhenModal<Tgirisform>([user](Tgirisform *g) {
        // Clearing first keeps text already in the fields from being joined to what is typed.
        g->adi->clear();
        g->sifre->clear();
        QTest::keyClicks(g->adi, QString::fromUtf8(user).toLower());
        QTest::keyClicks(g->sifre, QStringLiteral("1234"));
        g->benihatirla->setChecked(false);
        QMetaObject::invokeMethod(g->Button1, "click", Qt::QueuedConnection);
    });
}

void ClickTab(QTabWidget *tabs, QWidget *page)
{
    QTabBar *bar = tabs->tabBar();
    const int index = tabs->indexOf(page);
    // The main window's bar lays its tabs in rows of its own.
    const auto *rows = qobject_cast<WrappingTabBar *>(bar);
    // rowTabRect gives the spot where the wrapping bar actually draws the tab; any other bar uses
    // the plain tabRect.
    const QRect r = rows ? rows->rowTabRect(index) : bar->tabRect(index);
    QTest::mouseClick(bar, Qt::LeftButton, {}, r.center());
}

void DoubleClickRow(DataGrid *grid, int sourceRow, const QString &column)
{
    // The view row is found through viewModel, because sorting or filtering can put the source row
    // at another place in the view.
    grid->setFocusedSourceRow(sourceRow);
    QTableView *view = grid->view();
    const QModelIndex index =
        view->model()->index(grid->viewModel()->rowOfSourceRow(sourceRow), grid->columnIndex(column));
    view->scrollTo(index);
    const QPoint p = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
    // A single click comes first so the cell is current before the double click, as with a user's
    // two clicks.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
}

int RowWhere(const DataTable &table, const std::function<bool(std::size_t)> &wanted)
{
    // The scan starts at row 0, so the lowest accepted row is returned.
    for (std::size_t r = 0; r < table.rowCount(); ++r)
        if (wanted(r)) return int(r);
    return -1;
}

}  // namespace tarsel::test
