// Server configuration: defaults, the INI file, command-line overrides and
// refused values.

#include "server/config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

using namespace tarsel::server;

namespace {

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        emptyConf_ = dir_.filePath("empty.conf");
        writeFile(emptyConf_, "");
    }
    void writeFile(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    ConfigResult parse(QStringList args)
    {
        args.prepend("tarsel-server");
        return ParseServerConfig(args);
    }
    QTemporaryDir dir_;
    QString emptyConf_;
};

TEST_F(ConfigTest, DefaultsWithoutFileOrOptions)
{
    const ConfigResult r = parse({"--config", emptyConf_});
    ASSERT_EQ(r.status, ConfigResult::Status::Ok) << r.message.toStdString();
    const ServerConfig &c = r.config;
    EXPECT_EQ(c.command, ServerCommand::Serve);
    EXPECT_EQ(c.listenAddress, "0.0.0.0");
    EXPECT_EQ(c.port, 9090);
    EXPECT_EQ(c.webPort, 9091);
    EXPECT_EQ(c.threads, 2);
    EXPECT_EQ(c.dbThreads, 0);
    EXPECT_EQ(c.bodyLimit, 16 * 1024 * 1024);
    EXPECT_EQ(c.readTimeoutSec, 30);
    EXPECT_EQ(c.queueLimit, 10000);
    EXPECT_TRUE(c.dataDir.endsWith("/tarsel-server")) << c.dataDir.toStdString();
    EXPECT_EQ(c.dbConnection, "sqlite:" + c.dataDir + "/tarsel.db");
    EXPECT_EQ(c.configFile, QFileInfo(emptyConf_).absoluteFilePath());

    const HttpServerOptions h = c.httpOptions();
    EXPECT_EQ(h.address, "0.0.0.0");
    EXPECT_EQ(h.port, 9090);
    EXPECT_EQ(h.threads, 2);
    EXPECT_EQ(h.bodyLimit, 16u * 1024 * 1024);
    EXPECT_EQ(h.readTimeout, std::chrono::seconds(30));
    EXPECT_EQ(c.dbPoolOptions().maxQueue, 10000u);
}

TEST_F(ConfigTest, CommandLineOptionsAreApplied)
{
    const ConfigResult r = parse({"migrate", "--config", emptyConf_, "--listen", "127.0.0.1", "--port=0",
                                  "--web-port", "8081", "--db", "postgres://u:p@h/d", "--data-dir", "/srv/tarsel",
                                  "--threads", "4", "--db-threads", "8", "--body-limit", "512K", "--read-timeout",
                                  "5", "--queue-limit", "50", "--shutdown-grace", "3"});
    ASSERT_EQ(r.status, ConfigResult::Status::Ok) << r.message.toStdString();
    const ServerConfig &c = r.config;
    EXPECT_EQ(c.command, ServerCommand::Migrate);
    EXPECT_EQ(c.listenAddress, "127.0.0.1");
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(c.webPort, 8081);
    EXPECT_EQ(c.dbConnection, "postgres://u:p@h/d");
    EXPECT_EQ(c.dataDir, "/srv/tarsel");
    EXPECT_EQ(c.threads, 4);
    EXPECT_EQ(c.dbThreads, 8);
    EXPECT_EQ(c.bodyLimit, 512 * 1024);
    EXPECT_EQ(c.readTimeoutSec, 5);
    EXPECT_EQ(c.queueLimit, 50);
    EXPECT_EQ(c.shutdownGraceSec, 3);
}

TEST_F(ConfigTest, FileSettingsApplyAndCommandLineWins)
{
    const QString conf = dir_.filePath("sub/tarsel-server.conf");
    QDir().mkpath(dir_.filePath("sub"));
    writeFile(conf, "[server]\nlisten=::1\nport=7000\nthreads=3\nbody_limit=2M\nread_timeout=9\n"
                    "[database]\nconnection=\"postgres://tarsel:a,b@db/tarsel\"\nthreads=6\nqueue_limit=77\n"
                    "[paths]\ndata_dir=veri\n"
                    "[eski]\nanahtar=1\n");
    const ConfigResult r = parse({"--config", conf, "--port", "7001"});
    ASSERT_EQ(r.status, ConfigResult::Status::Ok) << r.message.toStdString();
    const ServerConfig &c = r.config;
    EXPECT_EQ(c.listenAddress, "::1");
    EXPECT_EQ(c.port, 7001);
    EXPECT_EQ(c.threads, 3);
    EXPECT_EQ(c.bodyLimit, 2 * 1024 * 1024);
    EXPECT_EQ(c.readTimeoutSec, 9);
    EXPECT_EQ(c.dbConnection, "postgres://tarsel:a,b@db/tarsel");
    EXPECT_EQ(c.dbThreads, 6);
    EXPECT_EQ(c.queueLimit, 77);
    EXPECT_EQ(c.dataDir, dir_.filePath("sub/veri"));  // relative to the file's folder
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings.front().contains("eski/anahtar"));
}

TEST_F(ConfigTest, BadValuesAreRefusedWithAMessage)
{
    const QString badFile = dir_.filePath("bad.conf");
    writeFile(badFile, "[server]\nport=yetmis\n");
    const QStringList cases[] = {
        {"--port", "abc"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--web-port", "x"},
        {"--threads", "0"},
        {"--db-threads", "-2"},
        {"--body-limit", "5X"},
        {"--body-limit", "0"},
        {"--read-timeout", "0"},
        {"--listen", "localhost:80"},
        {"--db", "mysql://h/d"},
        {"--db", ""},
        {"--data-dir", ""},
        {"--bogus", "1"},
        {"--port"},
        {"serve", "migrate"},
        {"durdur"},
        {"--config", "/nonexistent/x.conf"},
        {"--config", badFile},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QStringList full = args;
        if (!args.contains("--config"))
            full << "--config" << emptyConf_;
        const ConfigResult r = parse(full);
        EXPECT_EQ(r.status, ConfigResult::Status::Error);
        EXPECT_FALSE(r.message.isEmpty());
    }
}

TEST_F(ConfigTest, HelpAndVersion)
{
    EXPECT_EQ(parse({"--help"}).status, ConfigResult::Status::Help);
    EXPECT_TRUE(parse({"-h"}).message.contains("--read-timeout"));
    EXPECT_EQ(parse({"--version"}).status, ConfigResult::Status::Version);
}

TEST(ByteSize, SuffixesAndRefusals)
{
    const struct {
        const char *text;
        qint64 value;
    } ok[] = {{"0", 0}, {"1048576", 1048576}, {"512K", 512 * 1024}, {"16m", 16 * 1024 * 1024},
              {" 2G ", qint64(2) * 1024 * 1024 * 1024}, {"3 M", 3 * 1024 * 1024}};
    for (const auto &c : ok) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseByteSize(c.text), c.value);
    }
    for (const char *bad : {"", "K", "-1", "1.5M", "12T", "abc", "99999999999999999999"})
        EXPECT_FALSE(ParseByteSize(bad).has_value()) << bad;
}

} // namespace

TEST_F(ConfigTest, TlsFilesAndLimitsFromTheFileAndTheCommandLine)
{
    const ConfigResult defaults = parse({"--config", emptyConf_});
    ASSERT_EQ(defaults.status, ConfigResult::Status::Ok);
    EXPECT_FALSE(defaults.config.tls());
    const ConnectionLimits l = defaults.config.connectionLimits();
    EXPECT_EQ(l.maxConnections, 10000u);
    EXPECT_EQ(l.maxConnectionsPerAddress, 256u);
    EXPECT_EQ(l.pendingBodyMemory, 64u << 20);
    const HttpServerOptions h = defaults.config.httpOptions();
    EXPECT_EQ(h.callBodyLimit, 256u * 1024);
    EXPECT_EQ(h.requestTimeout, std::chrono::seconds(60));
    EXPECT_EQ(h.handshakeTimeout, std::chrono::seconds(10));

    // Files named in the settings file are taken from its folder.
    const QString conf = dir_.filePath("tls.conf");
    writeFile(conf, "[tls]\ncertificate=tls/server.pem\nkey=/etc/tarsel/server.key\nchain=tls/chain.pem\n"
                    "handshake_timeout=5\n[limits]\nmax_connections=500\nmax_connections_per_address=20\n"
                    "request_timeout=15\ncall_body_limit=64K\npending_body_memory=8M\n");
    const ConfigResult r = parse({"--config", conf, "--max-connections-per-address", "30"});
    ASSERT_EQ(r.status, ConfigResult::Status::Ok) << r.message.toStdString();
    const ServerConfig &c = r.config;
    EXPECT_TRUE(c.tls());
    EXPECT_EQ(c.tlsCertificate, QDir(dir_.path()).filePath("tls/server.pem"));
    EXPECT_EQ(c.tlsKey, "/etc/tarsel/server.key");
    EXPECT_EQ(c.tlsChain, QDir(dir_.path()).filePath("tls/chain.pem"));
    EXPECT_EQ(c.connectionLimits().maxConnections, 500u);
    EXPECT_EQ(c.connectionLimits().maxConnectionsPerAddress, 30u);
    EXPECT_EQ(c.connectionLimits().pendingBodyMemory, 8u << 20);
    EXPECT_EQ(c.httpOptions().callBodyLimit, 64u * 1024);
    EXPECT_EQ(c.webHttpOptions().requestTimeout, std::chrono::seconds(15));
    EXPECT_EQ(c.httpOptions().handshakeTimeout, std::chrono::seconds(5));

    struct Bad {
        QStringList args;
        const char *says;
    } bad[] = {
        {{"--tls-cert", "/x/server.pem"}, "birlikte verilmeli"},
        {{"--tls-key", "/x/server.key"}, "birlikte verilmeli"},
        {{"--max-connections", "0"}, "max-connections"},
        {{"--call-body-limit", "12"}, "call-body-limit"},
        {{"--request-timeout", "yarım"}, "request-timeout"},
    };
    for (const Bad &b : bad) {
        QStringList args = b.args;
        args << "--config" << emptyConf_;
        const ConfigResult e = parse(args);
        EXPECT_EQ(e.status, ConfigResult::Status::Error) << b.args.join(' ').toStdString();
        EXPECT_TRUE(e.message.contains(QString::fromUtf8(b.says))) << e.message.toStdString();
    }
}

namespace {

// Without --config the server reads tarsel-server.conf beside itself, else
// the system folder's ($TARSEL_SYSCONFDIR standing in for /etc/tarsel);
// --config names the one file and the system folder is not consulted. (The
// order beside/system/both/neither is util's FindSettingsFile, tested there.)
TEST_F(ConfigTest, TheSystemFolderWhenNoFileIsGiven)
{
    const QByteArray saved = qgetenv("TARSEL_SYSCONFDIR");
    QTemporaryDir etc;
    ASSERT_TRUE(etc.isValid());
    writeFile(etc.filePath("tarsel-server.conf"), "[server]\nport=7123\n");
    setenv("TARSEL_SYSCONFDIR", etc.path().toLocal8Bit().constData(), 1);
    if (!QFileInfo::exists(QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath() +
                           "/tarsel-server.conf")) {
        EXPECT_EQ(DefaultConfigPath(), etc.filePath("tarsel-server.conf"));
        const ConfigResult r = parse({});
        ASSERT_EQ(r.status, ConfigResult::Status::Ok) << r.message.toStdString();
        EXPECT_EQ(r.config.configFile, etc.filePath("tarsel-server.conf"));
        EXPECT_EQ(r.config.port, 7123);
    }
    const ConfigResult given = parse({"--config", emptyConf_});
    ASSERT_EQ(given.status, ConfigResult::Status::Ok);
    EXPECT_EQ(given.config.port, 9090);
    // Nothing anywhere: the defaults, and no file named as read.
    setenv("TARSEL_SYSCONFDIR", "/nonexistent", 1);
    EXPECT_EQ(parse({}).config.port, 9090);
    if (saved.isNull())
        unsetenv("TARSEL_SYSCONFDIR");
    else
        setenv("TARSEL_SYSCONFDIR", saved.constData(), 1);
}

}  // namespace
