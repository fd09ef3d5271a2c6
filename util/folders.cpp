/*
 * Resolves per-user and machine-wide folders from QStandardPaths and the environment, normalised
 * by cleanFolder. It picks a settings file beside the program before one in the system folder.
 */
#include "util/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarsel {

namespace {

QString cleanFolder(const QString &path)
{
    // Empty stays empty, so callers can test for "no folder".
    if (path.isEmpty()) return {};
    QString p = QDir::cleanPath(path);  // also drops a trailing separator (except for "/")
    return p;
}

}  // namespace

QString SystemSettingsFolder()
{
    const QString env = qEnvironmentVariable("TARSEL_SYSCONFDIR");
    // An empty variable counts as unset. A set value is cleaned; for example, "/opt/t/" becomes
    // "/opt/t".
    return env.isEmpty() ? QStringLiteral("/etc/tarsel") : cleanFolder(env);
}

QString FindSettingsFile(const QString &fileName, const QString &programDir, const QString &systemDir)
{
    const QString beside = QDir(programDir).filePath(fileName);
    if (QFileInfo(beside).isFile()) return beside;
    if (!systemDir.isEmpty()) {
        const QString system = QDir(systemDir).filePath(fileName);
        if (QFileInfo(system).isFile()) return system;
    }
    // When neither file exists, the path beside the program is returned, so callers always get a
    // path.
    return beside;
}

QString GetDocumentsFolder()
{
    return cleanFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString GetAppDataFolder()
{
    // Without a configuration location no subfolder is made and the result is empty.
    const QString base = cleanFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (base.isEmpty()) return {};
    const QString folder = base + QLatin1Char('/') + QLatin1String(kAppDataSubfolder);
    QDir().mkpath(folder);  // failure is reported by whoever opens a file in it
    return folder;
}

QString GetLocalAppDataFolder()
{
    return cleanFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

}  // namespace tarsel
