/*
 * Loads a stock item's picture from the application server into a picture control, and shows any
 * failure as a message that names the error's class. The remote call goes through UnguardedCall on
 * the main connection. Inside it, the stream and its announced length go to ReadAnnouncedStream,
 * and the control's picture is replaced only after a JPEG decode succeeds. Exceptions that leave
 * the call are caught here and formatted with ErrorKindName.
 */
#include "catalogue/serverpicture.h"

#include "controls/picturebox.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/download.h"
#include "util/messagebox.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tarsel {

QString ErrorKindName(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    // typeid names are mangled. __cxa_demangle returns a malloc'd string, which unique_ptr frees
    // with std::free; when demangling fails, the mangled name is used as it is.
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    // Keeps only the part after the last "::", so tarsel::PictureDecodeError becomes
    // PictureDecodeError.
    if (colon >= 0) name = name.mid(colon + 2);
    return name;
}

void LoadServerPicture(DSConnection &mainConnection, int stokno, PictureBox *target)
{
    auto report = [](const QString &text) { ShowMessageBox(text, MsgKind::Custom, MsgButton::Ok, 0, MsgButton::Ok); };
    try {
        UnguardedCall(
            mainConnection,
            [&](TServerMethods1Client &proxy) {
                qint64 boy = 0;
                QIODevice *stream = proxy.ResimVer5(stokno, boy);
                const std::optional<QByteArray> bytes = ReadAnnouncedStream(stream, boy);
                // When no byte array comes back, the call ends quietly and the control keeps its
                // picture.
                if (!bytes) return;
                QImage image;
                if (!image.loadFromData(*bytes, "JPEG"))
                    throw PictureDecodeError("Resim çözülemedi (" + std::to_string(bytes->size()) + " bayt)");
                // A null target is allowed; the picture is still fetched and decoded, only not
                // shown.
                if (target) target->setPicture(image);
            },
            /*reportFailure=*/true, /*usePrivateCopy=*/false);
    } catch (const std::exception &e) {
        report(ErrorKindName(e) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        // An exception that is not a std::exception has no class name or text to show, so a fixed
        // message is used.
        report(QStringLiteral("Exception: Bilinmeyen hata"));
    }
}

}  // namespace tarsel
