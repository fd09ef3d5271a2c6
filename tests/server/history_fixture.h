#pragma once
// A demo tarsel-server for the history tests, called through the real
// client proxy as the demo users signed in, with a direct database
// connection beside it for checks that the protocol cannot see (rows left
// untouched by a refused edit).
//
// SQLite by default; when TARSEL_TEST_PG holds a PostgreSQL connection
// string the server runs on a fresh schema of that database, dropped again
// when the server object goes.

#include "remote/baglantiu.h"
#include "remote/dsconnection.h"
#include "remote/proxim.h"
#include "server/db/pool.h"
#include "tests/support/pgtest.h"
#include "tests/support/serverprocess.h"
#include "tests/support/signin.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarsel::test {

class HistoryServer {
public:
    HistoryServer()
    {
        QStringList args{"--demo", "--machine", "HIST-PC"};
        if (PgTestAvailable()) {
            pg_ = std::make_unique<PgTestSchema>();
            args << "--db" << pg_->url();
        }
        process.start(args);
        if (pg_) {
            EXPECT_NE(process.log().find("postgres"), std::string::npos) << "the server runs on PostgreSQL";
        }
        const server::DbSettings settings =
            pg_ ? pg_->settings()
                : server::ParseConnectionString(QStringLiteral("sqlite:") + process.databasePath());
        static int seq = 0;
        db_ = std::make_unique<server::Db>(settings, QStringLiteral("history-test-%1").arg(++seq));
    }
    ~HistoryServer()
    {
        db_.reset();
        EXPECT_EQ(process.stop(), 0) << process.log();
    }

    bool postgres() const { return pg_ != nullptr; }

    // A new open connection to the server, without a session.
    std::unique_ptr<DSConnection> connect() const
    {
        auto c = std::make_unique<DSConnection>();
        c->HostName = QStringLiteral("127.0.0.1");
        c->Port = QString::number(process.port());
        c->Open();
        return c;
    }

    // A new open connection signed in as a demo user (by name), from the
    // user's own machine. Each user signs in once per server; later
    // connections carry the same session, as the program's private copies do.
    std::unique_ptr<DSConnection> connect(const QString &user) const
    {
        auto c = connect();
        auto known = sessions_.find(user);
        if (known == sessions_.end()) {
            SignInAs(*c, user);
            known = sessions_.emplace(user, c->SessionToken).first;
        }
        c->SessionToken = known->second;
        return c;
    }

    // The session record of a demo user, as the sign-in receives it.
    TSonucBilgisi session(const QString &machine) const
    {
        auto c = connect();
        TServerMethods1Client proxy(*c);
        TSonucBilgisi *rec = proxy.BuyukGetir(machine);
        if (!rec || rec->Sirano() <= 0) throw std::runtime_error("no demo user on " + machine.toStdString());
        return *rec;
    }
    TSonucBilgisi dealer() const { return session(QStringLiteral("DEMO-BAYI")); }      // type 3, 1201
    TSonucBilgisi dealer4() const { return session(QStringLiteral("DEMO-BAYI4")); }    // type 4, 1202
    TSonucBilgisi sales() const { return session(QStringLiteral("DEMO-SATIS")); }      // type 1
    TSonucBilgisi manager() const { return session(QStringLiteral("DEMO-TEMSILCI")); } // type 2

    server::Db &db() { return *db_; }

    ServerProcess process;

private:
    std::unique_ptr<PgTestSchema> pg_;
    std::unique_ptr<server::Db> db_;
    mutable std::map<QString, QByteArray> sessions_;  // by user name
};

// The demo users by name, as they sign in.
inline const QString kDealerUser = QStringLiteral("BAYI");       // type 3, 1201
inline const QString kDealer4User = QStringLiteral("BAYI4");     // type 4, 1202
inline const QString kSalesUser = QStringLiteral("SATIS");       // type 1
inline const QString kManagerUser = QStringLiteral("TEMSILCI");  // type 2

// Who reads an account's history here: its own dealer, sales staff for 1203,
// which has none.
inline QString UserOf(int carino)
{
    return carino == 1201 ? kDealerUser : carino == 1202 ? kDealer4User : kSalesUser;
}

// The session record of `base` working for another account.
inline std::unique_ptr<TSonucBilgisi> WorkingFor(const TSonucBilgisi &base, int carino)
{
    auto copy = CopyOf(base);
    copy->setCARINO(carino);
    return copy;
}

// OLE automation day number of a calendar day.
inline double OleDay(const QDate &d) { return double(QDate(1899, 12, 30).daysTo(d)); }

inline QDate DayOfOle(double v) { return QDate(1899, 12, 30).addDays(qint64(std::floor(v))); }

// Runs a call that must fail and returns the server's text.
template <class F> std::string ErrorOf(F &&call)
{
    try {
        call();
    } catch (const RemoteError &e) {
        return e.what();
    } catch (const std::exception &e) {
        return std::string("unexpected error kind: ") + e.what();
    }
    return "(no error)";
}

// What the server answers a call its session's user may not make (HTTP 403).
inline constexpr std::string_view kForbidden = "Bu işlem için yetkiniz yok";

// The HTTP status and the server's text of a call that must fail; status 0
// when it does not fail or fails otherwise.
struct Failure {
    int status = 0;
    std::string text = "(no error)";
};
template <class F> Failure FailureOf(F &&call)
{
    try {
        call();
    } catch (const RemoteError &e) {
        return {e.status, e.what()};
    } catch (const std::exception &e) {
        return {0, std::string("unexpected error kind: ") + e.what()};
    }
    return {};
}

// A call refused for want of permission: 403 with the server's one text.
inline void ExpectForbidden(const Failure &f)
{
    EXPECT_EQ(f.status, 403) << f.text;
    EXPECT_EQ(f.text, kForbidden);
}

inline double Cents(double v) { return std::round(v * 100.0) / 100.0; }

// A connection and its proxy, signed in as a demo user: by name, or the user
// of a session record the calls send.
struct Client {
    Client(const HistoryServer &s, const QString &user) : conn(s.connect(user)), proxy(*conn) {}
    Client(const HistoryServer &s, const TSonucBilgisi &who) : Client(s, who.ADI()) {}
    TServerMethods1Client *operator->() { return &proxy; }
    std::unique_ptr<DSConnection> conn;
    TServerMethods1Client proxy;
};

}  // namespace tarsel::test
