// tarsel-server: the application server of TarselB2B.
//
//   tarsel-server [serve] [options]   run the server (default)
//   tarsel-server migrate [options]   bring the database schema up to date and exit
//
// Boost.Asio drives everything; the QGuiApplication only exists so that the
// Qt SQL driver plugins can be loaded and documents (PDF, pictures) can be
// drawn with text, on the "offscreen" platform unless QT_QPA_PLATFORM says
// otherwise. No Qt event loop runs.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "server/config.h"
#include "server/db/pool.h"
#include "server/demo/seed.h"
#include "server/net/handlers.h"
#include "server/net/httpserver.h"
#include "server/base/log.h"
#include "server/db/migrations.h"
#include "server/net/push.h"
#include "server/net/limits.h"
#include "server/net/rpc.h"
#include "server/net/tls.h"
#include "server/net/website.h"
#include "util/machineid.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <string>

#ifndef TARSEL_VERSION
#define TARSEL_VERSION ""
#endif

using namespace tarsel::server;

namespace {

std::string HostPort(const std::string &address, unsigned port)
{
    if (address.find(':') != std::string::npos)
        return '[' + address + "]:" + std::to_string(port);
    return address + ':' + std::to_string(port);
}

// Opens a connection of its own, runs the migrations and prints the schema version before and
// after with the number applied; any exception thrown here reaches main's handler, which logs it
// and exits with 1.
int Migrate(const DbSettings &settings)
{
    Db db(settings, QStringLiteral("tarsel-migrate"));
    const MigrationReport report = RunMigrations(db);
    std::printf("Şema sürümü %d -> %d (%zu göç uygulandı)\n", report.before, report.after,
                report.applied.size());
    std::fflush(stdout);
    return 0;
}

// A machine id set in the configuration wins over the one computed for this computer.
QString MachineIdOf(const ServerConfig &config)
{
    return config.machineId.isEmpty() ? tarsel::GetComputerId() : config.machineId;
}

// Exit code 2 marks a usage error, as for a bad command line in main; the migrations run before
// registering, so a fresh database is brought up to date before the machine is written.
int Register(const ServerConfig &config, const DbSettings &settings)
{
    if (config.userName.isEmpty()) {
        std::fprintf(stderr, "tarsel-server: register-machine --user AD gerekli\n");
        return 2;
    }
    Db db(settings, QStringLiteral("tarsel-register"));
    RunMigrations(db);
    const QString machine = MachineIdOf(config);
    RegisterMachine(db, machine, config.userName);
    std::printf("Bilgisayar %s, %s kullanıcısına kaydedildi\n", machine.toUtf8().constData(),
                config.userName.toUtf8().constData());
    return 0;
}

// The open-file limit goes up to the hard limit: every connection is a
// descriptor. The connection cap is lowered when the limit cannot hold it.
void FitDescriptors(ConnectionLimiter &limiter)
{
    const DescriptorLimit fd = RaiseDescriptorLimit();
    if (!fd.error.empty())
        LogWarning("Dosya tanıtıcı sınırı yükseltilemedi (yumuşak " + std::to_string(fd.soft) + ", sert " +
                   std::to_string(fd.hard) + "): " + fd.error);
    else if (fd.raised)
        LogInfo("Dosya tanıtıcı sınırı yükseltildi: yumuşak " + std::to_string(fd.softBefore) + " -> " +
                std::to_string(fd.soft) + " (sert " + std::to_string(fd.hard) + ")");
    else
        LogInfo("Dosya tanıtıcı sınırı: yumuşak " + std::to_string(fd.soft) + ", sert " + std::to_string(fd.hard));
    // A reserve of kReservedDescriptors is kept for descriptors other than connections; e.g. a
    // wanted cap of 5000 against a soft limit of 1024 becomes 1024 minus the reserve, and the
    // first test keeps that subtraction from going below zero, leaving the cap alone when the soft
    // limit does not exceed the reserve.
    const std::size_t wanted = limiter.limits().maxConnections;
    if (fd.soft > kReservedDescriptors && wanted > fd.soft - kReservedDescriptors) {
        limiter.capConnections(std::size_t(fd.soft - kReservedDescriptors));
        LogWarning("Bağlantı sınırı " + std::to_string(wanted) + " yerine " +
                   std::to_string(limiter.limits().maxConnections) +
                   " (dosya tanıtıcı sınırı buna yetiyor; sert sınırı yükseltin)");
    }
}

int Serve(const ServerConfig &config, const DbSettings &settings, boost::asio::io_context &signalContext,
          boost::asio::signal_set &stopSignals)
{
    // TLS first: a certificate that cannot be used stops the start before
    // anything else happens.
    std::shared_ptr<boost::asio::ssl::context> tls;
    // With TLS configured, an unusable certificate ends the start with exit 1; without it the
    // plain-HTTP message is logged as info on a loopback address (127.x or ::1) and as a warning
    // on any other address.
    if (config.tls()) {
        try {
            tls = MakeServerTlsContext(config.tlsFiles());
        } catch (const std::exception &e) {
            LogError(std::string(e.what()) + " Sunucu başlatılmadı.");
            return 1;
        }
        LogInfo("TLS açık (HTTPS/WSS, en az TLS 1.2): " + DescribeCertificate(*tls));
    } else {
        const bool loopback = config.listenAddress.startsWith(QLatin1String("127.")) ||
                              config.listenAddress == QLatin1String("::1");
        (loopback ? LogInfo : LogWarning)(
            std::string("TLS kapalı: bağlantılar şifresiz (HTTP)") +
            (loopback ? "" : "; parolalar ve oturum anahtarları ağda açık metin olarak gider, "
                             "sunucuyu TLS olmadan dışarı açmayın (docs/server.md)"));
    }
    // The same limiter object is handed to both HTTP servers below, and FitDescriptors may lower
    // its cap before either starts.
    auto limiter = std::make_shared<ConnectionLimiter>(config.connectionLimits());
    FitDescriptors(*limiter);
    LogInfo("Bağlantı sınırları: toplam " + std::to_string(limiter->limits().maxConnections) + ", adres başına " +
            std::to_string(limiter->limits().maxConnectionsPerAddress) + "; istek süresi " +
            std::to_string(config.requestTimeoutSec) + " sn; metot çağrısı gövdesi " +
            std::to_string(config.callBodyLimit) + " bayt; bekleyen gövdeler " +
            std::to_string(config.pendingBodyMemory) + " bayt");

    LogInfo("Veritabanı: " + settings.describe().toStdString());
    // The pool is started before run is used; migrations then run through it before either server
    // starts listening, and the version logged is the one after them.
    DbPool pool(settings, config.dbPoolOptions());
    pool.start();
    const MigrationReport report = pool.run([](Db &db) { return RunMigrations(db); });
    LogInfo("Şema sürümü " + std::to_string(report.after) + ", " + std::to_string(pool.threadCount()) +
            " veritabanı iş parçacığı");
    // Demo data is seeded for this machine's id, and the log line appears only when SeedDemoData
    // returns true.
    if (config.demo) {
        const QString machine = MachineIdOf(config);
        if (pool.run([&](Db &db) { return SeedDemoData(db, machine); }))
            LogInfo("Tanıtım verileri yüklendi; bu bilgisayar (" + machine.toStdString() + ") kayıtlı");
    }

    PushHub push(config.pushOptions());  // outlives both servers
    RpcService rpc(pool, config.publicCallLimits());  // likewise
    HttpServerOptions mainOptions = config.httpOptions();
    HttpServerOptions webOptions = config.webHttpOptions();
    // Both servers share the one TLS context (or none) and the one limiter; the main server
    // carries the health check, RPC and push, the second one the website.
    mainOptions.tls = webOptions.tls = tls;
    mainOptions.limiter = webOptions.limiter = limiter;
    HttpServer server(mainOptions);
    InstallHealthCheck(server, pool);
    rpc.install(server);
    // The push hub gets the RPC service's admission check before it installs its own routes on the
    // main server.
    push.setAdmission(rpc.pushAdmission());
    push.install(server);
    HttpServer web(webOptions);
    InstallWebsite(web, pool);
    // The servers start only after all their routes are installed.
    server.start();
    web.start();

    const std::string where = HostPort(server.address(), server.port());
    std::printf("tarsel-server listening on %s\n", where.c_str());
    const std::string webWhere = HostPort(web.address(), web.port());
    std::printf("tarsel-server web on %s\n", webWhere.c_str());
    std::fflush(stdout);
    const char *scheme = tls ? "https://" : "http://";
    LogInfo(std::string("Dinleniyor: ") + scheme + where);
    LogInfo(std::string("Web sayfaları: ") + scheme + webWhere);

    int received = 0;
    // The stop signals are the context's only work, so run() blocks until this one wait completes;
    // received keeps 0 if the wait ends with an error.
    stopSignals.async_wait([&received](const boost::system::error_code &ec, int signal) {
        if (!ec)
            received = signal;
    });
    signalContext.run();

    LogInfo(std::string("Sinyal alındı (") + (received == SIGINT ? "SIGINT" : "SIGTERM") + "), kapanıyor");
    // The pool stops last, after the push hub and both servers that call into it.
    push.stop();  // closes the push sockets, which server.stop() does not know
    web.stop();
    server.stop();
    pool.stop();
    LogInfo("Sunucu durdu");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A client that goes away must not kill the process; asio reports EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    // A QT_QPA_PLATFORM already set is kept; offscreen lets the server draw documents without a
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarsel-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARSEL_VERSION));

    // Installed before anything slow happens, so that SIGTERM during start-up
    // also ends in an orderly shutdown.
    boost::asio::io_context signalContext(1);
    // Signals delivered before Serve starts waiting are queued by the signal set and complete that
    // later wait, so an early SIGTERM still takes the orderly shutdown path.
    boost::asio::signal_set stopSignals(signalContext, SIGINT, SIGTERM);

    // Help and version print and exit 0, a bad command line exits 2; parse warnings are logged
    // only once parsing succeeded.
    const ConfigResult parsed = ParseServerConfig(QCoreApplication::arguments());
    switch (parsed.status) {
    case ConfigResult::Status::Help:
    case ConfigResult::Status::Version:
        std::printf("%s\n", parsed.message.trimmed().toUtf8().constData());
        return 0;
    case ConfigResult::Status::Error:
        std::fprintf(stderr, "tarsel-server: %s\n", parsed.message.toUtf8().constData());
        return 2;
    case ConfigResult::Status::Ok:
        break;
    }
    for (const QString &w : parsed.warnings)
        LogWarning(w.toStdString());
    const ServerConfig &config = parsed.config;
    if (!config.configFile.isEmpty())
        LogInfo("Yapılandırma dosyası: " + config.configFile.toStdString());

    // The notify command returns before the data directory is created or the database is touched.
    if (config.command == ServerCommand::Notify)
        return RunNotifyCommand(config.notifyTarget());
    try {
        // mkpath also succeeds when the directory already exists.
        if (!QDir().mkpath(config.dataDir)) {
            LogError("Veri klasörü oluşturulamadı: " + config.dataDir.toStdString());
            return 1;
        }
        // Exceptions from here on, including those from migrate, register and serve, land in the
        // handler below and give exit code 1.
        const DbSettings settings = ParseConnectionString(config.dbConnection, config.dataDir);
        if (config.command == ServerCommand::Migrate)
            return Migrate(settings);
        if (config.command == ServerCommand::RegisterMachine)
            return Register(config, settings);
        return Serve(config, settings, signalContext, stopSignals);
    } catch (const std::exception &e) {
        LogError(e.what());
        return 1;
    }
}
