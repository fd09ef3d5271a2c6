/*
 * Keeps one lazily started server per backend and data kind, plus cached sign-in tokens, in a
 * function-local registry. A gtest global environment creates the QGuiApplication, then at the end
 * of the run stops every server, empties the registry and deletes the application. DemoServer and
 * EmptyServer go through Start. SessionOf signs in once per server, user and machine through
 * ConnectTo and reuses the token afterwards. The other helpers read streams, capture thrown errors
 * and open a separately named database connection.
 */
#include "tests/server/promo_support.h"

#include "tests/support/pgtest.h"
#include "tests/support/signin.h"

#include <QGuiApplication>

#include <atomic>
#include <map>
#include <tuple>

namespace tarsel::test {

namespace {

// Demo and empty servers are kept in separate maps, so one backend can have both running at once.
// The session key holds the server's address, so a token is only meaningful while that
// ServerProcess object lives.
struct Servers {
    std::map<Backend, std::unique_ptr<ServerProcess>> demo, empty;
    // Session tokens by server, user and machine.
    std::map<std::tuple<const ServerProcess *, QString, QString>, QByteArray> sessions;
};
// The registry is built on first use, so its construction does not depend on the order of static
// initialisation relative to kEnvironment.
Servers &Registry()
{
    static Servers s;
    return s;
}

ServerProcess &Start(std::map<Backend, std::unique_ptr<ServerProcess>> &map, Backend backend, bool demo)
{
    // operator[] inserts a null pointer on the first lookup, and that null is what marks the
    // backend as not yet started.
    auto &slot = map[backend];
    if (!slot) {
        slot = std::make_unique<ServerProcess>(backend == Backend::PostgreSQL ? ServerProcess::Database::FromEnvironment
                                                                              : ServerProcess::Database::SQLite);
        QStringList args;
        // Only demo servers get the machine registration; kTestMachine is the machine
        // DemoServerTest signs BAYI in from.
        if (demo) args << "--demo" << "--machine" << kTestMachine;
        slot->start(args);
    }
    return *slot;
}

// The QGuiApplication lives for the whole run; the servers stop before it goes
// (dropping a PostgreSQL schema uses Qt SQL).
class PromoEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // This has to be set before the application is constructed, because the platform plugin is
        // chosen then. A value already in the environment is kept.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application is only created when none exists; otherwise app_ stays null and the
        // delete in TearDown does nothing.
        if (!QCoreApplication::instance()) app_ = new QGuiApplication(argc_, argv_);
    }
    void TearDown() override
    {
        // Servers are stopped while the application still exists. A nonzero exit code fails the
        // run and prints that server's log.
        for (auto *map : {&Registry().demo, &Registry().empty})
            for (auto &[backend, srv] : *map)
                if (srv) EXPECT_EQ(srv->stop(), 0) << srv->log();
        Registry().demo.clear();
        Registry().empty.clear();
        // The sessions are cleared together with the servers, because their keys point at the
        // ServerProcess objects just destroyed.
        Registry().sessions.clear();
        delete app_;
        app_ = nullptr;
    }

private:
    // These have static storage because Qt requires argc and argv to stay valid for the whole
    // lifetime of the application object.
    inline static char name_[] = "promo-test";
    inline static char *argv_[] = {name_, nullptr};
    inline static int argc_ = 1;
    QGuiApplication *app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PromoEnvironment);

}  // namespace

std::string BackendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

bool BackendAvailable(Backend backend) { return backend == Backend::SQLite || PgTestAvailable(); }

ServerProcess &DemoServer(Backend backend) { return Start(Registry().demo, backend, true); }
ServerProcess &EmptyServer(Backend backend) { return Start(Registry().empty, backend, false); }

std::unique_ptr<DSConnection> ConnectTo(const ServerProcess &srv, const QByteArray &session)
{
    auto c = std::make_unique<DSConnection>();
    c->HostName = QStringLiteral("127.0.0.1");
    c->Port = QString::number(srv.port());
    c->SessionToken = session;
    c->Open();
    return c;
}

QByteArray SessionOf(const ServerProcess &srv, const QString &user, const QString &machine)
{
    // operator[] inserts an empty token on first use, and an empty token is what triggers the
    // sign-in. If SignInAs throws, the token is never assigned and stays empty, so a later call
    // tries again.
    QByteArray &token = Registry().sessions[{&srv, user, machine}];
    if (token.isEmpty()) {
        auto c = ConnectTo(srv);
        SignInAs(*c, user, QStringLiteral("1234"), machine);
        token = c->SessionToken;
    }
    return token;
}

QByteArray ReadAll(QIODevice *stream)
{
    QByteArray out;
    // A null stream yields an empty array. Seeking to 0 first means a stream that was already read
    // is still returned whole.
    if (!stream) return out;
    stream->seek(0);
    char chunk[1024];
    for (;;) {
        const qint64 n = stream->read(chunk, sizeof chunk);
        if (n > 0) out.append(chunk, n);
        // A short read ends the loop. For example, 2500 bytes are read as 1024, 1024 and 452.
        // Exactly 2048 bytes need a third read, which returns 0.
        if (n < qint64(sizeof chunk)) break;
    }
    return out;
}

std::string ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// RemoteError is caught first so its status is kept. Any other std::exception gives status 0, and
// anything else propagates to the caller.
CallError CallErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const RemoteError &e) {
        return {e.status, e.what()};
    } catch (const std::exception &e) {
        return {0, e.what()};
    }
    return {};
}

std::unique_ptr<server::Db> OpenDatabase(const ServerProcess &srv)
{
    // The atomic counter gives every call a distinct connection name, starting at promo-test-1,
    // even when calls come from several threads.
    static std::atomic<int> seq{0};
    return std::make_unique<server::Db>(server::ParseConnectionString(srv.databaseUrl()),
                                        QStringLiteral("promo-test-%1").arg(++seq));
}

}  // namespace tarsel::test
