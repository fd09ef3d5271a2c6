#pragma once
// Byte streams that the server announces the length of (pictures, receipts,
// reports, documents), and the files they become.

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

namespace tarsel {

// Size of the blocks a stream is read in.
inline constexpr qint64 kStreamBlockSize = 1024;

// Reads `stream` from its start in blocks of 1024 bytes until a read returns
// fewer, and returns the bytes when their number equals `announced`.
// Nothing for an announced length of 0, for a different number of bytes,
// or for no stream.
std::optional<QByteArray> ReadAnnouncedStream(QIODevice *stream, qint64 announced);

// Writes `bytes` as the whole content of the file `path`: under a temporary
// name in the same folder, renamed over `path` only when complete. False
// when it could not be written; `path` is then left as it was.
bool SaveWholeFile(const QString &path, const QByteArray &bytes);

}  // namespace tarsel
