#pragma once
// Shared pieces of the statement, documents and promotion tests: a
// QGuiApplication for the whole run (pictures are decoded, PostgreSQL needs
// Qt SQL), one demo server per database kind started on first use and
// stopped at the end, sessions of the demo users, and small helpers around
// the client proxy.
//
// Tests are parameterised by Backend: SQLite always; PostgreSQL when
// TARSEL_TEST_PG holds a connection string (skipped otherwise).

#include "remote/dsconnection.h"
#include "remote/proxim.h"
#include "server/db/pool.h"
#include "tests/support/serverprocess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QIODevice>

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tarsel::test {

enum class Backend { SQLite, PostgreSQL };

std::string BackendName(const ::testing::TestParamInfo<Backend> &info);

// A running demo server (--demo --machine PROMO-TEST-PC) for the backend,
// started on first use and shared by the tests of the binary. Calls
// GTEST_SKIP-worthy checks itself: use PROMO_REQUIRE_BACKEND first.
ServerProcess &DemoServer(Backend backend);
// A server started without demo data (empty tables), shared the same way.
ServerProcess &EmptyServer(Backend backend);

bool BackendAvailable(Backend backend);

#define PROMO_REQUIRE_BACKEND(b)                                          \
    do {                                                                  \
        if (!::tarsel::test::BackendAvailable(b))                         \
            GTEST_SKIP() << "TARSEL_TEST_PG not set: PostgreSQL skipped"; \
    } while (0)

// An open client connection to srv, carrying `session` when it is given.
std::unique_ptr<DSConnection> ConnectTo(const ServerProcess &srv, const QByteArray &session = {});

// The session of a user signed in on srv from `machine` (the user's own
// demo machine "DEMO-<user>" when empty) with the demo password: opened on
// first use, then shared by the tests of the binary as one program's
// connections share it. Throws when the server refuses the sign-in.
QByteArray SessionOf(const ServerProcess &srv, const QString &user, const QString &machine = QString());

// Reads a returned stream the way the windows do (1024-byte chunks until a
// short read).
QByteArray ReadAll(QIODevice *stream);

// The text of the error a call raises; empty when it raises none.
std::string ErrorOf(const std::function<void()> &call);

// The HTTP status and the server's text of the error a call raises; status 0
// when it raises none or fails otherwise.
struct CallError {
    int status = 0;
    std::string text;
};
CallError CallErrorOf(const std::function<void()> &call);

// What the server answers a call its session's user may not make (HTTP 403).
inline constexpr const char *kForbidden = "Bu işlem için yetkiniz yok";

// An in-process connection to the server's database, for setting up and
// checking rows the methods do not expose.
std::unique_ptr<server::Db> OpenDatabase(const ServerProcess &srv);

// The machine registered to the BAYI demo user by the demo server.
inline constexpr const char *kTestMachine = "PROMO-TEST-PC";

// A test against the demo server of its backend through the client proxy:
// p() is signed in as BAYI on the machine the demo server registered
// (kTestMachine), As(user) as a demo user on the user's own machine.
class DemoServerTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        PROMO_REQUIRE_BACKEND(GetParam());
        srv_ = &DemoServer(GetParam());
        conn_ = ConnectTo(*srv_, SessionOf(*srv_, QStringLiteral("BAYI"), QString::fromLatin1(kTestMachine)));
        proxy_ = std::make_unique<TServerMethods1Client>(*conn_);
    }
    TServerMethods1Client &p() { return *proxy_; }

    TServerMethods1Client &As(const QString &user)
    {
        Signed &s = clients_[user];
        if (!s.proxy) {
            s.conn = ConnectTo(*srv_, SessionOf(*srv_, user));
            s.proxy = std::make_unique<TServerMethods1Client>(*s.conn);
        }
        return *s.proxy;
    }

    struct Signed {
        std::unique_ptr<DSConnection> conn;
        std::unique_ptr<TServerMethods1Client> proxy;
    };

    ServerProcess *srv_ = nullptr;
    std::unique_ptr<DSConnection> conn_;
    std::unique_ptr<TServerMethods1Client> proxy_;
    std::map<QString, Signed> clients_;  // by user name
};

}  // namespace tarsel::test
