/*
 * Applies the program's TLS rules to libcurl and Qt and turns failures into user texts.
 * ApplyCurlTls and ClientSslConfiguration both demand peer verification and TLS 1.2 or later,
 * adding an optional CA file, one on a libcurl handle and the other on a Qt configuration.
 * CurlTlsFailureText and CurlFailureText map a failed libcurl code to one Turkish text and log the
 * technical detail. CurlFailureText asks the TLS mapper first and uses its own table only when
 * that returns empty.
 */
#include "remote/clienttls.h"

#include <QFile>
#include <QSslCertificate>
#include <QStringList>
#include <QtDebug>

#include <curl/curl.h>

namespace tarsel {

void ApplyCurlTls(void *curl, const QString &caFile)
{
    CURL *h = static_cast<CURL *>(curl);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl check that the certificate's names match the host in the address.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Sets the lowest accepted version; newer ones stay allowed.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // The CA file replaces libcurl's default bundle; the system's issuers
    // stay trusted through the default CA folder (/etc/ssl/certs).
    if (!caFile.isEmpty()) {
        // encodeName gives the path in the file system's encoding, which libcurl expects.
        const QByteArray path = QFile::encodeName(caFile);
        curl_easy_setopt(h, CURLOPT_CAINFO, path.constData());  // libcurl copies the text
    }
}

QString CurlTlsFailureText(int curlCode, const char *detail, const QString &url)
{
    const CURLcode code = CURLcode(curlCode);
    // libcurl's error buffer is preferred; when it is null or empty the generic text for the code
    // is used.
    const QString why = QString::fromUtf8(detail && *detail ? detail : curl_easy_strerror(code));
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        qWarning().noquote() << "TLS: sertifika doğrulanamadı:" << url << "-" << why;
        return QString::fromUtf8(kCertificateNotVerifiedText);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
        qWarning().noquote() << "TLS: güvenli bağlantı kurulamadı:" << url << "-" << why;
        return QString::fromUtf8(kSecureConnectionFailedText);
    default:
        // An empty text tells CurlFailureText that the failure is not a TLS one.
        return {};
    }
}

QString CurlFailureText(int curlCode, const char *detail, const QString &url)
{
    const QString tls = CurlTlsFailureText(curlCode, detail, url);
    if (!tls.isEmpty()) return tls;
    const CURLcode code = CURLcode(curlCode);
    qWarning().noquote() << "HTTP:" << url << "-" << QString::fromUtf8(detail && *detail ? detail : curl_easy_strerror(code));
    switch (code) {
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Sunucuya bağlanılamadı.");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("Sunucunun adresi bulunamadı.");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Sunucu zamanında yanıt vermedi.");
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return QStringLiteral("Sunucu ile bağlantı kesildi.");
    case CURLE_PARTIAL_FILE: return QStringLiteral("Sunucunun yanıtı yarım kaldı.");
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("Sunucu adresi geçersiz.");
    case CURLE_WRITE_ERROR: return QStringLiteral("İndirilen veri yazılamadı.");
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("Bellek yetersiz.");
    default: return QStringLiteral("Sunucu ile iletişim kurulamadı.");
    }
}

QSslConfiguration ClientSslConfiguration(const QString &caFile)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    if (!caFile.isEmpty()) {
        // Reads every PEM certificate found in the file.
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        // An unreadable file is logged and the configuration keeps the system's issuers only.
        if (extra.isEmpty())
            qWarning().noquote() << "TLS: CA dosyasında sertifika okunamadı:" << caFile;
        else
            config.addCaCertificates(extra);
    }
    return config;
}

QString DescribeSslErrors(const QList<QSslError> &errors)
{
    QStringList parts;
    for (const QSslError &e : errors) {
        QString text = e.errorString();
        // The certificate's subject is added in parentheses, so the log shows which certificate
        // failed.
        if (!e.certificate().isNull())
            text += QStringLiteral(" (%1)").arg(e.certificate().subjectDisplayName());
        parts << text;
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace tarsel
