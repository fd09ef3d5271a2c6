#include "server/config.h"

#include "util/folders.h"

#include <boost/asio/ip/address.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <limits>
#include <thread>

namespace tarsel::server {

namespace {

struct ConfigError {
    QString message;
};

[[noreturn]] void Fail(const QString &message)
{
    throw ConfigError{message};
}

long long ParseInt(const QString &text, const QString &what, long long min, long long max)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max)
        Fail(QStringLiteral("%1 için geçersiz değer \"%2\" (%3..%4 arası bir tam sayı bekleniyor)")
                 .arg(what, text)
                 .arg(min)
                 .arg(max));
    return v;
}

// One setting: where it lives in the INI file, its command-line option, and
// how a text value is applied to the configuration.
struct Setting {
    const char *iniKey;   // "section/key"; nullptr for command-line only options
    const char *option;   // without the leading "--"
    std::function<void(ServerConfig &, const QString &value, const QString &baseDir)> apply;
    bool flag = false;    // takes no value on the command line ("--demo")
};

bool ParseBool(const QString &text, const QString &what)
{
    const QString t = text.trimmed().toLower();
    if (t == u"1" || t == u"true" || t == u"yes" || t == u"evet" || t == u"on") return true;
    if (t == u"0" || t == u"false" || t == u"no" || t == u"hayır" || t == u"off") return false;
    Fail(QStringLiteral("%1 için geçersiz değer \"%2\" (1/0, true/false bekleniyor)").arg(what, text));
}

// A file named in the settings: relative paths are taken from baseDir.
QString FilePath(const QString &v, const QString &baseDir)
{
    if (v.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(QDir(baseDir).absoluteFilePath(v.trimmed()));
}

qint64 ByteSize(const QString &v, const QString &what, qint64 min, qint64 max)
{
    const auto n = ParseByteSize(v);
    if (!n || *n < min || *n > max)
        Fail(QStringLiteral("%1 için geçersiz değer \"%2\" (bayt; K, M, G eki olabilir; en az %3)").arg(what, v).arg(min));
    return *n;
}

const std::vector<Setting> &Settings()
{
    static const std::vector<Setting> settings = {
        {"server/listen", "listen",
         [](ServerConfig &c, const QString &v, const QString &) {
             boost::system::error_code ec;
             boost::asio::ip::make_address(v.trimmed().toStdString(), ec);
             if (ec || v.trimmed().isEmpty())
                 Fail(QStringLiteral("Geçersiz dinleme adresi \"%1\" (örnek: 0.0.0.0, 127.0.0.1, ::)").arg(v));
             c.listenAddress = v.trimmed();
         }},
        {"server/port", "port",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.port = static_cast<quint16>(ParseInt(v, QStringLiteral("port"), 0, 65535));
         }},
        {"server/web_port", "web-port",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.webPort = static_cast<quint16>(ParseInt(v, QStringLiteral("web-port"), 0, 65535));
         }},
        {"server/threads", "threads",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.threads = static_cast<int>(ParseInt(v, QStringLiteral("threads"), 1, 256));
         }},
        {"server/body_limit", "body-limit",
         [](ServerConfig &c, const QString &v, const QString &) {
             const auto n = ParseByteSize(v);
             if (!n || *n < 1 || *n > (qint64(4) << 30))
                 Fail(QStringLiteral("body-limit için geçersiz değer \"%1\" (1 bayt ile 4G arası; "
                                     "örnek: 16M)")
                          .arg(v));
             c.bodyLimit = *n;
         }},
        {"server/read_timeout", "read-timeout",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.readTimeoutSec = static_cast<int>(ParseInt(v, QStringLiteral("read-timeout"), 1, 86400));
         }},
        {"server/shutdown_grace", "shutdown-grace",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.shutdownGraceSec = static_cast<int>(ParseInt(v, QStringLiteral("shutdown-grace"), 0, 3600));
         }},
        {"database/connection", "db",
         [](ServerConfig &c, const QString &v, const QString &) {
             if (v.trimmed().isEmpty())
                 Fail(QStringLiteral("Veritabanı bağlantı metni boş"));
             c.dbConnection = v.trimmed();
         }},
        {"database/threads", "db-threads",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.dbThreads = static_cast<int>(ParseInt(v, QStringLiteral("db-threads"), 0, 1024));
         }},
        {"database/queue_limit", "queue-limit",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.queueLimit = static_cast<int>(ParseInt(v, QStringLiteral("queue-limit"), 1, 10000000));
         }},
        {"paths/data_dir", "data-dir",
         [](ServerConfig &c, const QString &v, const QString &baseDir) {
             if (v.trimmed().isEmpty())
                 Fail(QStringLiteral("Veri klasörü boş olamaz"));
             c.dataDir = QDir::cleanPath(QDir(baseDir).absoluteFilePath(v.trimmed()));
         }},
        {"demo/seed", "demo",
         [](ServerConfig &c, const QString &v, const QString &) { c.demo = ParseBool(v, QStringLiteral("demo")); },
         true},
        {"demo/machine", "machine",
         [](ServerConfig &c, const QString &v, const QString &) { c.machineId = v.trimmed(); }},
        {nullptr, "user",
         [](ServerConfig &c, const QString &v, const QString &) { c.userName = v.trimmed(); }},
        {"push/reply_timeout", "push-timeout",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.pushReplyTimeoutSec = static_cast<int>(ParseInt(v, QStringLiteral("push-timeout"), 1, 3600));
         }},
        {nullptr, "message",
         [](ServerConfig &c, const QString &v, const QString &) { c.notifyMessage = v; }},
        {"tls/certificate", "tls-cert",
         [](ServerConfig &c, const QString &v, const QString &baseDir) { c.tlsCertificate = FilePath(v, baseDir); }},
        {"tls/key", "tls-key",
         [](ServerConfig &c, const QString &v, const QString &baseDir) { c.tlsKey = FilePath(v, baseDir); }},
        {"tls/chain", "tls-chain",
         [](ServerConfig &c, const QString &v, const QString &baseDir) { c.tlsChain = FilePath(v, baseDir); }},
        {"tls/handshake_timeout", "tls-handshake-timeout",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.tlsHandshakeTimeoutSec = static_cast<int>(ParseInt(v, QStringLiteral("tls-handshake-timeout"), 1, 600));
         }},
        {"limits/max_connections", "max-connections",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.maxConnections = ParseInt(v, QStringLiteral("max-connections"), 1, 10000000);
         }},
        {"limits/max_connections_per_address", "max-connections-per-address",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.maxConnectionsPerAddress = ParseInt(v, QStringLiteral("max-connections-per-address"), 1, 10000000);
         }},
        {"limits/trusted_proxies", "trusted-proxies",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.trustedProxies.clear();
             for (const QString &part : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                 const QString address = part.trimmed();
                 boost::system::error_code ec;
                 boost::asio::ip::make_address(address.toStdString(), ec);
                 if (ec) Fail(QStringLiteral("trusted-proxies: \"%1\" bir IP adresi değil").arg(address));
                 c.trustedProxies << address;
             }
         }},
        {"limits/request_timeout", "request-timeout",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.requestTimeoutSec = static_cast<int>(ParseInt(v, QStringLiteral("request-timeout"), 1, 86400));
         }},
        {"limits/call_body_limit", "call-body-limit",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.callBodyLimit = ByteSize(v, QStringLiteral("call-body-limit"), 1024, qint64(4) << 30);
         }},
        {"limits/public_rate", "public-rate",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.publicRate = double(ParseInt(v, QStringLiteral("public-rate"), 1, 1000000));
         }},
        {"limits/public_burst", "public-burst",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.publicBurst = static_cast<int>(ParseInt(v, QStringLiteral("public-burst"), 1, 1000000));
         }},
        {"limits/pending_body_memory", "pending-body-memory",
         [](ServerConfig &c, const QString &v, const QString &) {
             c.pendingBodyMemory = ByteSize(v, QStringLiteral("pending-body-memory"), 1024, qint64(1) << 40);
         }},
    };
    return settings;
}

QString ValueText(const QVariant &v)
{
    // QSettings reads "a,b" as a list; settings here are single texts.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

void ReadFile(const QString &path, ServerConfig &c, QStringList &warnings)
{
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        Fail(QStringLiteral("Yapılandırma dosyası okunamadı: ") + path);
    const QString baseDir = QFileInfo(path).absolutePath();
    QStringList known;
    for (const Setting &s : Settings()) {
        if (!s.iniKey) continue;
        const QString key = QString::fromLatin1(s.iniKey);
        known << key;
        if (ini.contains(key)) {
            try {
                s.apply(c, ValueText(ini.value(key)), baseDir);
            } catch (const ConfigError &e) {
                Fail(QStringLiteral("%1 [%2]: %3").arg(path, key, e.message));
            }
        }
    }
    for (const QString &key : ini.allKeys())
        if (!known.contains(key))
            warnings << QStringLiteral("Yapılandırma dosyasında bilinmeyen anahtar yok sayıldı: %1 (%2)")
                            .arg(key, path);
}

} // namespace

std::optional<qint64> ParseByteSize(const QString &textIn)
{
    QString text = textIn.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qint64 mult = 1;
    const QChar last = text.back().toUpper();
    if (last == u'K' || last == u'M' || last == u'G') {
        mult = last == u'K' ? 1024 : last == u'M' ? 1024 * 1024 : qint64(1024) * 1024 * 1024;
        text.chop(1);
    }
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > (std::numeric_limits<qint64>::max() / mult))
        return std::nullopt;
    return n * mult;
}

QString DefaultDataDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(base).filePath(QStringLiteral("tarsel-server"));
}

QString DefaultConfigPath()
{
    QString dir;
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return FindSettingsFile(QStringLiteral("tarsel-server.conf"), dir, SystemSettingsFolder());
}

QString HelpText()
{
    return QStringLiteral(
        "Kullanım: tarsel-server [serve|migrate|register-machine|set-password|notify] [seçenekler]\n"
        "\n"
        "Komutlar:\n"
        "  serve             sunucuyu çalıştırır (varsayılan)\n"
        "  migrate           veritabanı şemasını günceller ve çıkar\n"
        "  register-machine  bir bilgisayarı bir kullanıcıya kaydeder (--user AD [--machine KİMLİK])\n"
        "  set-password      bir kullanıcının şifresini değiştirir (--user AD; yeni şifre standart\n"
        "                    girişin ilk satırından okunur, ekranda görünmez)\n"
        "  notify            çalışan sunucunun bağlı istemcilerine bildirim gönderir\n"
        "                    ([--message METİN] [--port N]; yalnızca aynı bilgisayardan)\n"
        "\n"
        "Seçenekler:\n"
        "  --config DOSYA    yapılandırma dosyası (varsayılan: programın yanındaki tarsel-server.conf,\n"
        "                    yoksa /etc/tarsel/tarsel-server.conf)\n"
        "  --listen ADRES    dinlenecek adres (varsayılan 0.0.0.0)\n"
        "  --port N          uygulama portu (varsayılan 9090; 0 = boş bir port)\n"
        "  --web-port N      web portu (varsayılan 9091; 0 = boş bir port)\n"
        "  --db BAĞLANTI     sqlite:/yol/dosya.db veya postgres://kullanici:sifre@sunucu:5432/veritabani\n"
        "  --data-dir KLASÖR veri klasörü (varsayılan ~/.local/share/tarsel-server)\n"
        "  --threads N       ağ iş parçacığı sayısı (varsayılan 2)\n"
        "  --db-threads N    veritabanı iş parçacığı sayısı (varsayılan: işlemci sayısı, en az 2)\n"
        "  --queue-limit N   bekleyen en çok veritabanı işi (varsayılan 10000)\n"
        "  --body-limit B    en büyük istek gövdesi, bayt; K/M/G eki olabilir (varsayılan 16M)\n"
        "  --read-timeout S  boşta bekleme süre sınırı, saniye (varsayılan 30)\n"
        "  --shutdown-grace S kapanışta isteklerin bitmesi için beklenecek süre, saniye (varsayılan 10)\n"
        "  --demo            veritabanı boşsa tanıtım verilerini yükler\n"
        "  --machine KİMLİK  tanıtım verisinde / register-machine'de kaydedilecek bilgisayar kimliği\n"
        "                    (varsayılan: bu bilgisayarın kimliği)\n"
        "  --user AD         register-machine: bilgisayarın kaydedileceği kullanıcı\n"
        "  --push-timeout S  bildirime yanıt vermeyen istemcinin düşürülme süresi, saniye (varsayılan 10)\n"
        "  --message METİN   notify: gönderilecek bildirim metni (varsayılan \"yenile\")\n"
        "  --tls-cert DOSYA  TLS sertifikası (PEM); anahtarla birlikte verilince iki port da\n"
        "                    yalnızca HTTPS/WSS konuşur\n"
        "  --tls-key DOSYA   sertifikanın özel anahtarı (PEM)\n"
        "  --tls-chain DOSYA ara sertifikalar (PEM), isteğe bağlı\n"
        "  --tls-handshake-timeout S TLS el sıkışması süre sınırı, saniye (varsayılan 10)\n"
        "  --max-connections N en çok açık bağlantı, iki port birlikte (varsayılan 10000)\n"
        "  --max-connections-per-address N bir adresten en çok bağlantı (varsayılan 256)\n"
        "  --trusted-proxies A,B önündeki vekil sunucular (ör. 127.0.0.1): X-Forwarded-For'ları çağıranı gösterir\n"
        "  --request-timeout S bir isteğin başlığı ve gövdesi için süre sınırı, saniye (varsayılan 60)\n"
        "  --call-body-limit B metot çağrılarının en büyük gövdesi (varsayılan 256K)\n"
        "  --pending-body-memory B gelmekte olan istek gövdeleri için toplam bellek (varsayılan 64M)\n"
        "  -h, --help        bu yardımı gösterir\n"
        "  --version         sürümü gösterir\n");
}

HttpServerOptions ServerConfig::httpOptions() const
{
    HttpServerOptions o;
    o.address = listenAddress.toStdString();
    o.port = port;
    o.threads = threads;
    o.bodyLimit = static_cast<std::size_t>(bodyLimit);
    o.readTimeout = std::chrono::seconds(readTimeoutSec);
    o.shutdownGrace = std::chrono::seconds(shutdownGraceSec);
    o.callBodyLimit = static_cast<std::size_t>(callBodyLimit);
    o.requestTimeout = std::chrono::seconds(requestTimeoutSec);
    o.handshakeTimeout = std::chrono::seconds(tlsHandshakeTimeoutSec);
    return o;
}

TlsFiles ServerConfig::tlsFiles() const
{
    return TlsFiles{tlsCertificate.toStdString(), tlsKey.toStdString(), tlsChain.toStdString()};
}

ConnectionLimits ServerConfig::connectionLimits() const
{
    ConnectionLimits l;
    l.maxConnections = static_cast<std::size_t>(maxConnections);
    l.maxConnectionsPerAddress = static_cast<std::size_t>(maxConnectionsPerAddress);
    l.pendingBodyMemory = static_cast<std::size_t>(pendingBodyMemory);
    for (const QString &address : trustedProxies) l.trustedProxies.insert(AddressKey(address.toStdString()));
    return l;
}

HttpServerOptions ServerConfig::webHttpOptions() const
{
    HttpServerOptions o = httpOptions();
    o.port = webPort;
    return o;
}

DbPoolOptions ServerConfig::dbPoolOptions() const
{
    DbPoolOptions o;
    o.threads = dbThreads;
    o.maxQueue = static_cast<std::size_t>(queueLimit);
    return o;
}

PushOptions ServerConfig::pushOptions() const
{
    PushOptions o;
    o.replyTimeout = std::chrono::seconds(pushReplyTimeoutSec);
    return o;
}

RateLimitOptions ServerConfig::publicCallLimits() const
{
    RateLimitOptions o;
    o.perSecond = publicRate;
    o.burst = publicBurst;
    return o;
}

NotifyTarget ServerConfig::notifyTarget() const
{
    NotifyTarget t;
    t.listenAddress = listenAddress;
    t.port = port;
    t.replyTimeout = std::chrono::seconds(pushReplyTimeoutSec);
    t.message = notifyMessage;
    t.tls = tls();
    return t;
}

ConfigResult ParseServerConfig(const QStringList &arguments)
{
    ConfigResult result;
    ServerConfig &c = result.config;
    try {
        // Pass 1: split the command line into the command and option values.
        QString command;
        QString configPath;
        bool configGiven = false;
        std::vector<std::pair<const Setting *, QString>> cli;
        for (int i = 1; i < arguments.size(); ++i) {
            const QString arg = arguments.at(i);
            if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
                result.status = ConfigResult::Status::Help;
                result.message = HelpText();
                return result;
            }
            if (arg == QLatin1String("--version") || arg == QLatin1String("-v")) {
                result.status = ConfigResult::Status::Version;
                result.message = QStringLiteral("tarsel-server ") +
                                 (QCoreApplication::instance() ? QCoreApplication::applicationVersion()
                                                               : QString());
                result.message = result.message.trimmed();
                return result;
            }
            if (!arg.startsWith(QLatin1String("--"))) {
                if (!command.isEmpty())
                    Fail(QStringLiteral("Beklenmeyen bağımsız değişken \"%1\" (tek bir komut verilir)").arg(arg));
                command = arg;
                continue;
            }
            QString name = arg.mid(2);
            QString value;
            bool haveValue = false;
            const qsizetype eq = name.indexOf(u'=');
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                haveValue = true;
            }
            const Setting *setting = nullptr;
            if (name != QLatin1String("config")) {
                for (const Setting &s : Settings())
                    if (name == QLatin1String(s.option))
                        setting = &s;
                if (!setting)
                    Fail(QStringLiteral("Bilinmeyen seçenek \"--%1\" (yardım için --help)").arg(name));
            }
            if (!haveValue && setting && setting->flag) {
                value = QStringLiteral("1");
                haveValue = true;
            }
            if (!haveValue) {
                if (i + 1 >= arguments.size())
                    Fail(QStringLiteral("\"--%1\" seçeneği bir değer bekliyor").arg(name));
                value = arguments.at(++i);
            }
            if (setting) {
                cli.emplace_back(setting, value);
            } else {
                configPath = value;
                configGiven = true;
            }
        }
        if (command.isEmpty() || command == QLatin1String("serve"))
            c.command = ServerCommand::Serve;
        else if (command == QLatin1String("migrate"))
            c.command = ServerCommand::Migrate;
        else if (command == QLatin1String("register-machine"))
            c.command = ServerCommand::RegisterMachine;
        else if (command == QLatin1String("set-password"))
            c.command = ServerCommand::SetPassword;
        else if (command == QLatin1String("notify"))
            c.command = ServerCommand::Notify;
        else
            Fail(QStringLiteral("Bilinmeyen komut \"%1\" (serve, migrate, register-machine, set-password veya notify)")
                     .arg(command));

        // Pass 2: defaults, file, command line.
        c.dataDir = DefaultDataDir();
        if (!configGiven)
            configPath = DefaultConfigPath();
        if (configGiven && configPath.isEmpty())
            Fail(QStringLiteral("--config için dosya yolu boş"));
        if (QFileInfo::exists(configPath)) {
            c.configFile = QFileInfo(configPath).absoluteFilePath();
            ReadFile(c.configFile, c, result.warnings);
        } else if (configGiven) {
            Fail(QStringLiteral("Yapılandırma dosyası bulunamadı: ") + configPath);
        }
        for (const auto &[setting, value] : cli)
            setting->apply(c, value, QDir::currentPath());

        if (c.tlsCertificate.isEmpty() != c.tlsKey.isEmpty())
            Fail(QStringLiteral("TLS için sertifika (--tls-cert, [tls] certificate) ve anahtar (--tls-key, [tls] key) "
                                "birlikte verilmeli"));
        if (!c.tlsChain.isEmpty() && c.tlsCertificate.isEmpty())
            Fail(QStringLiteral("TLS sertifika zinciri (--tls-chain) sertifikasız verilemez"));
        if (c.dbConnection.isEmpty())
            c.dbConnection = DefaultConnectionString(c.dataDir);
        // Reject a bad connection string now rather than at the first request.
        ParseConnectionString(c.dbConnection, c.dataDir);
    } catch (const ConfigError &e) {
        result.status = ConfigResult::Status::Error;
        result.message = e.message;
    } catch (const std::invalid_argument &e) {
        result.status = ConfigResult::Status::Error;
        result.message = QString::fromStdString(e.what());
    }
    return result;
}

} // namespace tarsel::server
