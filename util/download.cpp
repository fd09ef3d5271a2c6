/*
 * Reads length-announced server streams into memory and writes byte arrays as whole files. The
 * read checks the byte count against the announcement; the write goes through a temporary file, so
 * a failed write leaves the target unchanged.
 */
#include "util/download.h"

#include <QIODevice>
#include <QSaveFile>

namespace tarsel {

std::optional<QByteArray> ReadAnnouncedStream(QIODevice *stream, qint64 announced)
{
    if (!stream || announced == 0) return std::nullopt;
    if (!stream->isSequential()) stream->seek(0);
    QByteArray collected;
    char block[kStreamBlockSize];
    for (;;) {
        const qint64 n = stream->read(block, kStreamBlockSize);
        if (n > 0) collected.append(block, n);
        // A short read, including 0 at the end or -1 on error, ends the loop.
        if (n < kStreamBlockSize) break;
    }
    if (collected.size() != announced) return std::nullopt;
    return collected;
}

bool SaveWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting, commit discards the temporary file instead of renaming it.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

}  // namespace tarsel
