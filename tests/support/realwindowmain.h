#pragma once
// main() of the tests that run the real windows against the real demo
// server: a private home, a headless screen of a common laptop size
// (unless a platform is chosen), Turkish regional settings, the program's
// style, the demo server with `machine` registered, and a connection named
// `dbConnection` to its database (for the tests' own look at what it holds).
// A program end during a test is a failure.

#include "controls/badgetabstyle.h"
#include "remote/application.h"
#include "tests/support/clientsettings.h"
#include "tests/support/serverprocess.h"
#include "util/processexit.h"

#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarsel::test {

inline int RunRealWindowTests(int argc, char **argv, const QString &machine, const QString &dbConnection,
                              ServerProcess **running)
{
    QTemporaryDir home;
    UsePrivateHome(home.path());
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QFile screen(home.path() + "/screen.json");
        screen.open(QIODevice::WriteOnly);
        screen.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,)"
                     R"("logicalBaseDpi":96,"dpr":1}]})");
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toUtf8());
    }

    Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    InstallProgramStyle();
    QCoreApplication::setApplicationName(QStringLiteral("TarselB2B"));
    ::testing::InitGoogleTest(&argc, argv);

    // The deployment settings point at the demo server; this machine's own
    // identifier is made the test machine's.
    ServerProcess server;
    if (!StartDemoServerForClient(server, home.path(), machine)) return 1;
    *running = &server;

    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dbConnection);
        db.setDatabaseName(server.databasePath());
        if (!db.open()) return 1;
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = 5000"));

        SetEndProcessHook([](int code) { ADD_FAILURE() << "the program was ended with code " << code; });
        rc = RUN_ALL_TESTS();
        SetEndProcessHook({});
        db.close();
    }
    QSqlDatabase::removeDatabase(dbConnection);
    *running = nullptr;
    const int stopped = server.stop();
    return rc != 0 ? rc : (stopped == 0 ? 0 : 1);
}

}  // namespace tarsel::test
