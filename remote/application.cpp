/*
 * Catches any exception that escapes event delivery, reports it through ReportUnhandledError and
 * returns false, so the event loop keeps running after a failed handler.
 */
#include "remote/application.h"

#include "remote/remotecall.h"

#include <exception>

namespace tarsel {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ReportUnhandledError(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportUnhandledError(QStringLiteral("Bilinmeyen hata"));
    }
    return false;
}

}  // namespace tarsel
