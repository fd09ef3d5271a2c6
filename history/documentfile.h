#pragma once
// PDF documents the server sends as an announced stream (the card-payment
// receipt of a collection, the customer console's reports), fetched into a
// file of the user's documents folder and opened with the desktop's viewer.

#include <QString>

#include <functional>

class QIODevice;

namespace tarsel {

class DSConnection;
class TServerMethods1Client;

// The user's documents folder (created when missing); the home folder when
// the system names none.
QString DocumentsFolderForFiles();

// What a fetch calls: the server method, returning its stream and setting
// the announced length.
using DocumentCall = std::function<QIODevice *(TServerMethods1Client &proxy, qint64 &announced)>;

// 1. A file named `path` is removed first, so a stale document is never
//    shown in place of one that failed to arrive.
// 2. `connection` is opened directly: an error of the opening reaches the
//    caller (nothing else has happened then).
// 3. `call` runs; the stream is read and, only when exactly the announced
//    number of bytes arrived, written to `path` as a whole file (a temporary
//    file renamed when complete). Errors of the call and of the writing are
//    swallowed (the log says why); no partial file is ever left.
// 4. The connection is closed; if the file exists it is opened with the
//    desktop's default viewer.
// Returns true when the file was written.
bool FetchDocumentToFile(DSConnection &connection, const QString &path, const DocumentCall &call);

}  // namespace tarsel
