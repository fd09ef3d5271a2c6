/*
 * Loads the deployment settings from an INI file into a DeploymentSettings value that starts with
 * its defaults; each key replaces its default only when the file's text passes that key's check,
 * and a rejected text adds a warning naming the key, the text and the value kept.
 * DeploymentSettingsPath picks the file: the TARSEL_CONFIG environment variable if set, otherwise
 * a search starting at the executable's folder. Deployment loads once, logs the warnings and hands
 * out the same object afterwards.
 */
#include "util/deployment.h"

#include "util/folders.h"
#include "util/machineid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QUrl>

namespace tarsel {

namespace {

Q_LOGGING_CATEGORY(lcDeployment, "tarsel.deployment")

// QSettings splits a value at commas into a list; a setting is one text.
QString readText(const QSettings &s, const QString &key)
{
    const QVariant v = s.value(key);
    // Joining with commas gives back the text as written, so "a,b" is read as it was and not as a
    // list.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString().trimmed();
}

// Parsed as a 64-bit number so that out-of-range text is refused, not wrapped: serverPort "70000"
// parses fine but is above 65535, so the port keeps its default and the warning quotes that
// default.
void readInt(const QSettings &s, const QString &key, int min, int max, int &target,
             QStringList &warnings)
{
    if (!s.contains(key)) return;
    const QString text = readText(s, key);
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < min || v > max) {
        warnings << QStringLiteral("%1: \"%2\" is not a whole number from %3 to %4; using %5")
                        .arg(key, text).arg(min).arg(max).arg(target);
        return;
    }
    target = int(v);
}

// The scheme must be http or https in any letter case, and there must be a host. With isBase a
// missing final slash is added, so a base ending in "/shop" is stored as "/shop/".
void readUrl(const QSettings &s, const QString &key, bool isBase, QString &target,
             QStringList &warnings)
{
    if (!s.contains(key)) return;
    QString text = readText(s, key);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        warnings << QStringLiteral("%1: \"%2\" is not an http or https address; using %3")
                        .arg(key, text, target);
        return;
    }
    if (isBase && !text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    target = text;
}

}  // namespace

DeploymentSettings LoadDeploymentSettings(const QString &path)
{
    DeploymentSettings d;
    d.sourcePath = path;
    // A missing file is not an error: the defaults come back with fileFound false and no warnings.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return d;
    d.fileFound = true;

    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        d.warnings << QStringLiteral("%1: the file cannot be read (%2); using the defaults")
                          .arg(path, s.status() == QSettings::AccessError ? QStringLiteral("access error")
                                                                           : QStringLiteral("format error"));
        // After a format error the keys QSettings did parse are still used; an access error leaves
        // every default.
        if (s.status() == QSettings::AccessError) return d;
    }

    if (s.contains(QStringLiteral("serverHost"))) {
        const QString host = readText(s, QStringLiteral("serverHost"));
        // Only empty text, spaces and slashes are refused; the host is not otherwise checked.
        if (host.isEmpty() || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('/')))
            d.warnings << QStringLiteral("serverHost: \"%1\" is not a host name or address; using %2")
                              .arg(host, d.serverHost);
        else
            d.serverHost = host;
    }
    readInt(s, QStringLiteral("serverPort"), 1, 65535, d.serverPort, d.warnings);
    readInt(s, QStringLiteral("connectTimeoutMs"), 1, 600000, d.connectTimeoutMs, d.warnings);
    if (s.contains(QStringLiteral("serverTls"))) {
        const QString text = readText(s, QStringLiteral("serverTls")).toLower();
        // Compared after lowercasing, so "TRUE" and "Yes" count as true.
        if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
            d.serverTls = true;
        else if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
            d.serverTls = false;
        else
            d.warnings << QStringLiteral("serverTls: \"%1\" is not true or false; using false").arg(text);
    }
    if (s.contains(QStringLiteral("caFile"))) {
        const QString text = readText(s, QStringLiteral("caFile"));
        if (!text.isEmpty()) {
            // Kept even when missing: the connections then refuse the
            // server's certificate instead of trusting less than asked.
            d.caFile = QFileInfo(QFileInfo(path).absoluteDir(), text).absoluteFilePath();
            if (!QFileInfo(d.caFile).isReadable())
                d.warnings << QStringLiteral("caFile: \"%1\" cannot be read").arg(d.caFile);
        }
    }
    readUrl(s, QStringLiteral("webSiteBase"), true, d.webSiteBase, d.warnings);
    readUrl(s, QStringLiteral("outsideAddressBase"), true, d.outsideAddressBase, d.warnings);
    readUrl(s, QStringLiteral("downloadUrl"), false, d.downloadUrl, d.warnings);
    readUrl(s, QStringLiteral("contactPageUrl"), false, d.contactPageUrl, d.warnings);

    s.beginGroup(QStringLiteral("aliases"));
    // Keys pass through NormaliseAliasKey first; an entry whose key normalises to nothing, or
    // whose value is empty, is skipped with a warning.
    for (const QString &key : s.childKeys()) {
        const QString from = NormaliseAliasKey(key);
        const QString to = readText(s, key);
        if (from.isEmpty() || to.isEmpty()) {
            d.warnings << QStringLiteral("aliases: entry \"%1\" has no identifier or no replacement; ignored").arg(key);
            continue;
        }
        d.aliases.insert(from, to);
    }
    s.endGroup();
    return d;
}

QString DeploymentSettingsPath()
{
    const QString env = qEnvironmentVariable("TARSEL_CONFIG");
    if (!env.isEmpty()) return env;
    QString dir;
    // Without an application object, the folder of the running executable is found through
    // /proc/self/exe.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return FindSettingsFile(QStringLiteral("tarselb2b.conf"), dir, SystemSettingsFolder());
}

const DeploymentSettings &Deployment()
{
    // Built on the first call only, so the warnings are logged once and later changes to the file
    // or to TARSEL_CONFIG are not seen.
    static const DeploymentSettings settings = [] {
        DeploymentSettings d = LoadDeploymentSettings(DeploymentSettingsPath());
        // A mistyped value falls back to its default: the log says which and why.
        for (const QString &w : d.warnings) qCWarning(lcDeployment).noquote() << d.sourcePath + QStringLiteral(": ") + w;
        return d;
    }();
    return settings;
}

// Returns the same shared object as the free function.
const DeploymentSettings &DeploymentSettings::Deployment()
{
    return tarsel::Deployment();
}

}  // namespace tarsel
