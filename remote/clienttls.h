#pragma once
// TLS on the client's side: the settings every connection of the program
// uses when its address is https or wss, and the one message a user sees
// when the server's certificate does not verify.
//
// The server's certificate is always verified (issuer and host name). The
// trusted issuers are the system's, plus the CA file of the deployment
// settings (caFile in tarselb2b.conf) when one is given. Technical detail of
// a failure goes to the log (qWarning); the user sees Turkish text only.

#include <QList>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

namespace tarsel {

// Shown when the server's certificate fails verification.
inline constexpr char kCertificateNotVerifiedText[] =
    "Sunucunun güvenlik sertifikası doğrulanamadı; bağlantı kurulmadı.";
// Shown when a secure connection fails for another reason (e.g. the server
// does not speak TLS on that port).
inline constexpr char kSecureConnectionFailedText[] = "Sunucu ile güvenli bağlantı kurulamadı.";

// Sets a libcurl easy handle (CURL *) to verify the peer and its host name,
// trusting caFile (PEM) besides the system's issuers when it is not empty.
void ApplyCurlTls(void *curl, const QString &caFile);

// For a failed libcurl transfer: the Turkish text for the user when the
// failure is one of TLS (verification or handshake), with the detail written
// to the log; an empty text for any other failure.
QString CurlTlsFailureText(int curlCode, const char *detail, const QString &url);

// For any failed libcurl transfer: a Turkish text for the user (the TLS
// texts above, or one for a refused connection, an unknown host, a time-out,
// a broken connection, ...), with libcurl's own detail written to the log.
QString CurlFailureText(int curlCode, const char *detail, const QString &url);

// The system's configuration with caFile's certificates (PEM) added to the
// trusted issuers; a file that cannot be read is logged and left out.
QSslConfiguration ClientSslConfiguration(const QString &caFile);

// The errors of a TLS handshake as one line for the log.
QString DescribeSslErrors(const QList<QSslError> &errors);

}  // namespace tarsel
