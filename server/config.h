#pragma once
// Configuration of tarsel-server.
//
// Sources, later ones winning: built-in defaults, the INI file (path from
// --config, default "tarsel-server.conf" beside the executable, else
// /etc/tarsel/tarsel-server.conf ($TARSEL_SYSCONFDIR instead of /etc/tarsel);
// a missing default file is not an error), then the command line.
//
//   tarsel-server [serve|migrate|register-machine|set-password|notify] [options]
//
//   option            INI key                 default
//   --listen ADDR     [server] listen         0.0.0.0
//   --port N          [server] port           9090   (0 = any free port)
//   --web-port N      [server] web_port       9091
//   --threads N       [server] threads        2      (network threads)
//   --body-limit B    [server] body_limit     16M    (bytes; K, M, G suffixes allowed)
//   --read-timeout S  [server] read_timeout   30     (seconds of idleness)
//   --shutdown-grace S [server] shutdown_grace 10    (seconds stop waits for requests)
//   --db CONN         [database] connection   sqlite:<data dir>/tarsel.db
//   --db-threads N    [database] threads      max(2, hardware threads)
//   --queue-limit N   [database] queue_limit  10000
//   --data-dir DIR    [paths] data_dir        ~/.local/share/tarsel-server
//   --push-timeout S  [push] reply_timeout    10     (seconds a push client has to answer)
//   --tls-cert FILE   [tls] certificate       none   (PEM; with the key: both ports HTTPS/WSS only)
//   --tls-key FILE    [tls] key               none   (PEM private key of the certificate)
//   --tls-chain FILE  [tls] chain             none   (PEM intermediate certificates)
//   --tls-handshake-timeout S [tls] handshake_timeout 10 (seconds)
//   --max-connections N [limits] max_connections 10000 (both ports, push channel included)
//   --max-connections-per-address N [limits] max_connections_per_address 256
//   --trusted-proxies A,B [limits] trusted_proxies none (e.g. 127.0.0.1 for nginx on this host)
//   --request-timeout S [limits] request_timeout 60 (header and body of one request)
//   --call-body-limit B [limits] call_body_limit 256K (method calls and the sign-in)
//   --pending-body-memory B [limits] pending_body_memory 64M (bodies still arriving, in total)
//   --public-rate R   [limits] public_rate    5      (calls a second, per address, before sign-in)
//   --public-burst N  [limits] public_burst   60     (of them at once)
//   --message TEXT    (notify only)           the notification text
//
// A relative data_dir or TLS file in the file is taken from the file's
// folder; a relative SQLite path from the data folder.

#include "server/db/pool.h"
#include "server/net/httpserver.h"
#include "server/net/limits.h"
#include "server/net/push.h"
#include "server/net/ratelimit.h"
#include "server/net/tls.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarsel::server {

enum class ServerCommand { Serve, Migrate, RegisterMachine, SetPassword, Notify };

struct ServerConfig {
    ServerCommand command = ServerCommand::Serve;
    QString configFile;  // the file that was read; empty when none
    QString listenAddress = QStringLiteral("0.0.0.0");
    quint16 port = 9090;
    quint16 webPort = 9091;
    QString dataDir;
    QString dbConnection;  // never empty after parsing
    int threads = 2;
    int dbThreads = 0;     // 0 = max(2, hardware threads)
    qint64 bodyLimit = 16 * 1024 * 1024;
    int readTimeoutSec = 30;
    int shutdownGraceSec = 10;
    int queueLimit = 10000;
    bool demo = false;       // seed the demo data into an empty database
    QString machineId;       // computer identifier for the demo seed / register-machine
                             // (empty = this machine's)
    QString userName;        // register-machine: the user to register the machine to
    int pushReplyTimeoutSec = 10;  // a push client that does not answer a notification in
                                   // this time is dropped
    QString notifyMessage = QStringLiteral("yenile");  // notify: the notification's value (a text)

    // TLS: both ports speak HTTPS/WSS only when a certificate and its key
    // are given (absolute paths after parsing).
    QString tlsCertificate;
    QString tlsKey;
    QString tlsChain;
    int tlsHandshakeTimeoutSec = 10;

    // Limits (docs/server.md, "Limits").
    qint64 maxConnections = 10000;
    qint64 maxConnectionsPerAddress = 256;
    // Proxies in front of the server (a load balancer): their X-Forwarded-For
    // names the caller, and they have no per-address connection cap.
    QStringList trustedProxies;
    int requestTimeoutSec = 60;
    qint64 callBodyLimit = 256 * 1024;
    qint64 pendingBodyMemory = qint64(64) * 1024 * 1024;
    // Calls anyone may make before signing in (BuyukGetir, MailGonserCari,
    // the sign-in itself), per address: a bucket of publicBurst calls that
    // refills publicRate calls a second.
    double publicRate = 5;
    int publicBurst = 60;

    bool tls() const { return !tlsCertificate.isEmpty(); }
    TlsFiles tlsFiles() const;
    ConnectionLimits connectionLimits() const;

    // Time-outs and body limits; the TLS context and the shared limiter are
    // made by the program (main.cpp) and set on the options there.
    HttpServerOptions httpOptions() const;
    // The web side: the same limits and time-outs on webPort.
    HttpServerOptions webHttpOptions() const;
    DbPoolOptions dbPoolOptions() const;
    PushOptions pushOptions() const;
    NotifyTarget notifyTarget() const;  // what `notify` sends where
    RateLimitOptions publicCallLimits() const;
};

struct ConfigResult {
    enum class Status { Ok, Help, Version, Error };
    Status status = Status::Ok;
    ServerConfig config;
    QString message;       // help text, version text or error text
    QStringList warnings;  // e.g. unknown keys in the file
};

// arguments[0] is the program path (as QCoreApplication::arguments()).
ConfigResult ParseServerConfig(const QStringList &arguments);

QString HelpText();
QString DefaultDataDir();
QString DefaultConfigPath();

// "1048576", "512K", "16M", "1G" (binary multiples, case-insensitive).
std::optional<qint64> ParseByteSize(const QString &text);

} // namespace tarsel::server
