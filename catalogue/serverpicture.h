#pragma once
// The picture the application server keeps for a stock item (`ResimVer5`),
// loaded into the stock dialog's lower picture control before it opens.

#include <QByteArray>
#include <QString>

#include <exception>
#include <stdexcept>

class QIODevice;

namespace tarsel {

class DSConnection;
class PictureBox;

// The kind of an error as the picture message names it ("RemoteError",
// "ConnectionError", ...): the error's class name without its namespace.
QString ErrorKindName(const std::exception &error);

// Thrown when the received bytes are no JPEG picture.
class PictureDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// On the user-interface thread, on the main connection: opens it with the
// retries (their message when it cannot be opened), calls ResimVer5 and, when
// the stream holds exactly the announced bytes of a JPEG picture, makes it
// the control's picture. Any error is shown as "<kind>: <text>" in a plain
// message box; the control then keeps its picture. The connection is closed
// in every case.
void LoadServerPicture(DSConnection &mainConnection, int stokno, PictureBox *target);

}  // namespace tarsel
