/*
 * Provides the folder for fetched documents and the whole fetch of one document over a connection
 * the caller passes in. Only the server call, the read and the write sit inside the try, so an
 * error of Open escapes before anything else runs, while Close follows the try and runs after any
 * caught failure.
 */
#include "history/documentfile.h"

#include "remote/dsconnection.h"
#include "remote/proxim.h"
#include "util/download.h"
#include "util/folders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtDebug>

namespace tarsel {

QString DocumentsFolderForFiles()
{
    QString folder = GetDocumentsFolder();
    if (folder.isEmpty()) folder = QDir::homePath();
    // The folder and any missing parent folders are created.
    QDir().mkpath(folder);
    return folder;
}

bool FetchDocumentToFile(DSConnection &connection, const QString &path, const DocumentCall &call)
{
    if (QFile::exists(path)) QFile::remove(path);
    bool written = false;
    connection.Open();
    try {
        TServerMethods1Client proxy(connection);
        // Starts at 0 and is set by call to the length the server announces; ReadAnnouncedStream
        // checks the stream against it.
        qint64 announced = 0;
        QIODevice *stream = call(proxy, announced);
        if (const std::optional<QByteArray> bytes = ReadAnnouncedStream(stream, announced)) {
            written = SaveWholeFile(path, *bytes);
            if (!written) qWarning("document %s could not be written", qPrintable(path));
        } else {
            qWarning("document %s: the stream did not hold the announced %lld bytes", qPrintable(path),
                     static_cast<long long>(announced));
        }
    } catch (const std::exception &e) {
        qWarning("document %s not fetched: %s", qPrintable(path), e.what());
    }
    connection.Close();
    if (QFile::exists(path)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return written;
}

}  // namespace tarsel
