// The ordering path through nginx in front of two tarsel-server instances on
// one PostgreSQL database (scripts/multi-instance.sh), with one instance
// stopped in the middle: sign-in and search while both serve, then the
// first instance stops; the picture, the basket line and the order go on
// through the other one, and the order is stored once.
//
// Runs where PostgreSQL (TARSEL_TEST_PG) and nginx are; skipped otherwise.

#include "app/installorderingpath.h"
#include "app/mainwindow.h"
#include "basket/basketlogic.h"
#include "basket/basketpage.h"
#include "basket/onaysip.h"
#include "basket/orderingpath.h"
#include "catalogue/asyncresim.h"
#include "catalogue/searchtext.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stokayarinti.h"
#include "controls/numberbox.h"
#include "controls/pagecontrol.h"
#include "controls/picturebox.h"
#include "controls/radiogroup.h"
#include "grid/datagrid.h"
#include "remote/proxim.h"
#include "tests/basket/orderingsteps.h"
#include "tests/support/clientsettings.h"
#include "tests/support/pgtest.h"
#include "tests/support/realwindows.h"
#include "tests/support/serverprocess.h"
#include "tests/support/signin.h"
#include "tests/support/uitestutil.h"
#include "util/processexit.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace tarsel;
using namespace tarsel::test;

namespace {

const QString kMachine = QStringLiteral("TEST-NGINX-PC");
const QString kDb = QStringLiteral("nginxtest");

// The running set-up: its folder and what DIR/ready says.
struct Setup {
    QString dir;
    quint16 app = 0, web = 0;
    QString skipReason;
};
Setup g_setup;

QString Script() { return QStringLiteral(TARSEL_MULTI_INSTANCE_SCRIPT); }

// The nginx access log (the set-up's format names the instances tried for
// each request: "upstream=A" or, after a failed attempt, "upstream=A, B").
QStringList AccessLog()
{
    QFile f(g_setup.dir + "/nginx/logs/access.log");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

std::set<QString> UpstreamsOf(const QStringList &lines)
{
    std::set<QString> seen;
    static const QRegularExpression re(QStringLiteral("upstream=([0-9.:, ]+) upstream_status"));
    for (const QString &l : lines)
        if (l.contains("/datasnap/TServerMethods1.")) {
            const auto m = re.match(l);
            if (m.hasMatch()) seen.insert(m.captured(1).split(QStringLiteral(", ")).last().trimmed());
        }
    return seen;
}

std::unique_ptr<DSConnection> Direct()
{
    auto c = std::make_unique<DSConnection>();
    c->HostName = QStringLiteral("127.0.0.1");
    c->Port = QString::number(g_setup.app);
    test::SignInAs(*c, QStringLiteral("SATIS"));
    return c;
}

}  // namespace

TEST(OrderingThroughNginx, AnInstanceStopsInTheMiddleAndTheOrderGoesThroughTheOther)
{
    if (!g_setup.skipReason.isEmpty()) GTEST_SKIP() << g_setup.skipReason.toStdString();
    RegisterMachineTo(kDb, kMachine, "BAYI");
    TForm1 form;
    OrderingPath &p = *InstallOrderingPath(form);
    MessageWatcher messages;
    SignInAs("BAYI");
    ASSERT_TRUE(form.FormCreate());
    form.resize(1400, 820);
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.startupBatchDone(); }, 30000));
    const qint32 carino = form.sbilgi.CARINO();
    ASSERT_GT(carino, 0);

    form.araedit->setFocus();
    TypeText(form.araedit, QStringLiteral("fren balatası"));
    QTest::keyClick(form.araedit, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !p.search->searching() && p.stockPage->stok.rowCount() > 0; }));
    int ordersBefore = 0;
    {
        auto c = Direct();
        TServerMethods1Client proxy(*c);
        ordersBefore = int(proxy.OncekiSiparisler(carino).rowCount());
    }

    // Both instances answered the client's calls so far (one call, one
    // connection: least_conn spreads them).
    const QStringList before = AccessLog();
    EXPECT_EQ(UpstreamsOf(before).size(), 2u) << before.join('\n').toStdString();

    // The first instance stops (as an administrator stops it for an upgrade).
    QProcess stop;
    stop.start(QStringLiteral("bash"), {Script(), QStringLiteral("stop-instance"), g_setup.dir, QStringLiteral("1")});
    ASSERT_TRUE(stop.waitForFinished(40000));
    ASSERT_EQ(stop.exitCode(), 0) << stop.readAllStandardError().toStdString();

    // An item with a picture, 2 of it into the basket.
    const DataTable &stok = p.stockPage->stok;
    const int row = RowWhere(stok, [&](std::size_t r) { return stok.int32(r, "K") == 0 && stok.int32(r, "RESIM") == 1; });
    ASSERT_GE(row, 0);
    const qint32 stokno = stok.int32(std::size_t(row), "STOK_STOKNO");
    bool dialogSeen = false;
    WhenModal<Tstokayarinti>([&](Tstokayarinti *d) {
        dialogSeen = true;
        EXPECT_TRUE(WaitFor([&] { return d->AsyncResim1->hasPicture(); }, 10000)) << "the web picture";
        d->adet->setFocus();
        d->adet->selectAll();
        QTest::keyClicks(d->adet, QStringLiteral("2"));
        QTest::mouseClick(d->ParcaliTus1, Qt::LeftButton);
    });
    DoubleClickRow(p.stockPage->cxGrid1, row, "ADI");
    ASSERT_TRUE(dialogSeen);

    ClickTab(form.sPageControl1, form.ssepet);
    const DataTable &sepet = p.basket->sepet;
    const std::optional<std::size_t> line = FindBasketLineOfItem(sepet, stokno);
    ASSERT_TRUE(line);
    std::set<qint32> selected;
    for (std::size_t r = 0; r < sepet.rowCount(); ++r)
        if (sepet.int32(r, "SEC") == 1) selected.insert(sepet.int32(r, "SIRANO"));
    ASSERT_TRUE(selected.count(sepet.int32(*line, "SIRANO")));

    ASSERT_NO_FATAL_FAILURE(SendTheBasket(p, messages));
    EXPECT_EQ(messages.texts, QStringList({kOrderSentMessage}));

    // One new order, with exactly the selected lines.
    auto c = Direct();
    TServerMethods1Client proxy(*c);
    const NewestOrder newest = FetchNewestOrder(proxy, carino);
    ASSERT_EQ(int(newest.orders.rowCount()), ordersBefore + 1);
    EXPECT_EQ(newest.basketLines(), selected);

    // After the stop every call was answered by the other instance (nginx
    // tried the stopped one once at most, then marked it failed); none
    // reached the program as an error.
    const QStringList all = AccessLog();
    const QStringList after = all.mid(before.size());
    const std::set<QString> servedAfter = UpstreamsOf(after);
    EXPECT_EQ(servedAfter.size(), 1u) << after.join('\n').toStdString();
    for (const QString &l : after) EXPECT_FALSE(l.contains(QRegularExpression(" (502|503|504) "))) << l.toStdString();
}

int main(int argc, char **argv)
{
    return RunRealWindowTestsWith(argc, argv, [](const QString &home) {
        if (!PgTestAvailable())
            g_setup.skipReason = QStringLiteral("TARSEL_TEST_PG is not set: no PostgreSQL for the instances");
        else if (QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty())
            g_setup.skipReason = QStringLiteral("nginx is not installed (scripts/install-deps.sh)");
        if (!g_setup.skipReason.isEmpty()) {
            std::fprintf(stderr, "ordering_nginx_test: skipped: %s\n", qPrintable(g_setup.skipReason));
            return RUN_ALL_TESTS();
        }

        // Two instances on a schema of their own, nginx in front.
        PgTestSchema schema;
        QTemporaryDir dir;
        g_setup.dir = dir.path();
        QProcess setup;
        setup.setProcessChannelMode(QProcess::ForwardedChannels);
        setup.start(QStringLiteral("bash"), {Script(), QStringLiteral("--dir"), dir.path(), QStringLiteral("--db"),
                                             schema.url(), QStringLiteral("--server"), ServerProcess::executable()});
        const auto ready = [&] {
            QFile f(dir.path() + "/ready");
            if (!f.open(QIODevice::ReadOnly)) return false;
            for (const QByteArray &l : f.readAll().split('\n')) {
                if (l.startsWith("app=")) g_setup.app = quint16(l.mid(l.lastIndexOf(':') + 1).toUInt());
                if (l.startsWith("web=")) g_setup.web = quint16(l.mid(l.lastIndexOf(':') + 1).toUInt());
            }
            return g_setup.app != 0 && g_setup.web != 0;
        };
        QElapsedTimer clock;
        clock.start();
        while (!ready() && setup.state() != QProcess::NotRunning && clock.elapsed() < 60000) setup.waitForFinished(100);
        if (!ready()) {
            std::fprintf(stderr, "ordering_nginx_test: the set-up did not start\n");
            setup.kill();
            setup.waitForFinished();
            return 1;
        }
        if (WriteClientSettings(home, g_setup.app, g_setup.web, kMachine).isEmpty()) return 1;
        qputenv("TARSEL_CONFIG", (home + "/tarselb2b.conf").toUtf8());

        int rc = 1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kDb);
            const server::DbSettings s = schema.settings();
            db.setDatabaseName(s.databaseName);
            db.setHostName(s.host);
            if (s.port > 0) db.setPort(s.port);
            db.setUserName(s.user);
            db.setPassword(s.password);
            db.setConnectOptions(s.connectOptions);
            if (db.open()) {
                SetEndProcessHook([](int code) { ADD_FAILURE() << "the program was ended with code " << code; });
                rc = RUN_ALL_TESTS();
                SetEndProcessHook({});
                db.close();
            } else {
                std::fprintf(stderr, "ordering_nginx_test: %s\n", qPrintable(db.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(kDb);
        setup.terminate();  // the script stops nginx, the instances
        if (!setup.waitForFinished(40000)) {
            setup.kill();
            setup.waitForFinished();
            return 1;
        }
        return rc;
    });
}
