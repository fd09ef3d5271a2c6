#pragma once
// The surroundings of the tests that drive the real windows against the real
// demo server: a home folder of their own, a headless screen of a common
// laptop size (1366 x 768), the program's application object, style and
// Turkish regional settings, the demo server with the test machine
// registered, and a connection to its database for arranging and checking
// what the server holds. Helpers to act as a user would.

#include "wire/datatable.h"

#include <QString>

#include <QSqlQuery>
#include <QVariantList>

#include <functional>

class QTabWidget;
class QWidget;

namespace tarsel {
class DataGrid;
}

namespace tarsel::test {

class ServerProcess;

// Sets everything up, runs the tests, tears down. `started` gets the
// running server; the database connection is named `databaseConnection`.
// Ending the program during a test is reported as a failure.
// `beforeApplication` runs before the application object is made (e.g. the
// web engine's preparation).
int RunRealWindowTests(int argc, char **argv, const QString &machine, const QString &databaseConnection,
                       const std::function<void(ServerProcess *)> &started,
                       const std::function<void()> &beforeApplication = {});

// The same surroundings without the demo server: `body` gets the private
// home folder, starts what the tests run against, writes the client's
// settings there (WriteClientSettings), runs RUN_ALL_TESTS and returns the
// exit code.
int RunRealWindowTestsWith(int argc, char **argv, const std::function<int(const QString &home)> &body,
                           const std::function<void()> &beforeApplication = {});

// Registers `machine` to the demo user `user` in the server's database.
void RegisterMachineTo(const QString &databaseConnection, const QString &machine, const char *user);

// One statement with '?' binds on the test's database connection; a
// statement that fails is a test failure. Returns the executed query.
QSqlQuery RunSql(const QString &databaseConnection, const QString &statement, const QVariantList &args = {});

// Answers the next sign-in window: `user` typed in small letters, the
// password 1234, "Beni hatırla" off, "Giriş".
void SignInAs(const char *user);

// A click on the tab of `page`.
void ClickTab(QTabWidget *tabs, QWidget *page);

// Focuses a table row of the grid, scrolls it into view and double-clicks
// the cell of `column`.
void DoubleClickRow(DataGrid *grid, int sourceRow, const QString &column);

// The first table row that `wanted` accepts; -1 when none.
int RowWhere(const DataTable &table, const std::function<bool(std::size_t)> &wanted);

}  // namespace tarsel::test
