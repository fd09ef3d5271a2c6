/*
 * Repeats a blocking HTTP GET of the outside-address URL until an answer has a 2xx status, and
 * returns that body trimmed. `cancelled` is checked before each attempt, is handed to HttpGet, and
 * is polled during the pause between attempts; any of these checks returns empty text.
 */
#include "signin/outsideaddress.h"

#include "signin/httpget.h"
#include "util/deployment.h"
#include "util/text.h"

#include <QElapsedTimer>
#include <QThread>

namespace tarsel {

QString OutsideAddressUrl() { return Deployment().outsideAddressBase + QStringLiteral("ip.php"); }

QString OutsideAddressQuery::run() const
{
    HttpGetOptions o;
    o.url = url;
    o.connectTimeoutMs = kOutsideAddressConnectTimeoutMs;
    o.idleTimeoutMs = kOutsideAddressReadTimeoutMs;
    o.cancelled = cancelled;
    for (;;) {
        if (cancelled && cancelled()) return {};
        const HttpGetResult r = HttpGet(o);
        if (r.cancelled) return {};
        if (r.ok && r.status >= 200 && r.status < 300) return TrimBlanks(QString::fromUtf8(r.body));
        if (onRetry) onRetry(r.ok ? QStringLiteral("HTTP %1").arg(r.status) : r.error);
        QElapsedTimer pause;
        pause.start();
        // The pause is slept in 20 ms slices, so an abandonment is seen within about 20 ms instead
        // of after the whole retryPauseMs.
        while (pause.elapsed() < retryPauseMs) {
            if (cancelled && cancelled()) return {};
            QThread::msleep(20);
        }
    }
}

}  // namespace tarsel
