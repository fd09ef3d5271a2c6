/*
 * Downloads the control's picture with one GET per new address, through a network manager the
 * control holds itself, and decodes the answer by its content type. setUrl drops any reply still
 * running, sets up TLS for https and connects the new reply's signals. On finished, the handler
 * clears the current-reply pointer, schedules the reply's deletion and, unless the control is
 * being destroyed, passes the reply to Geldi. Geldi reads the body and hands it to
 * LoadPictureFromStream, which sets the picture. The iptal flag is set only in the destructor and
 * keeps late signals away from the picture.
 */
#include "catalogue/asyncresim.h"

#include "remote/clienttls.h"
#include "util/deployment.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtDebug>

namespace tarsel {

// The first six characters are skipped without being checked, so the result rests on the header
// starting with "image/".
const char *PictureFormatForContentType(const QString &contentType)
{
    // For example, "image/JPEG" gives "JPEG", lowered to "jpeg", which selects "JPEG"; "image/png;
    // charset=x" keeps its parameter and selects nothing.
    QString kind = contentType.mid(6);
    // Lowers only ASCII A to Z, so the comparison ignores case without depending on the locale.
    for (QChar &c : kind)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    if (kind == QLatin1String("jpeg") || kind == QLatin1String("jpg")) return "JPEG";
    if (kind == QLatin1String("png")) return "PNG";
    if (kind == QLatin1String("bmp")) return "BMP";
    return nullptr;
}

TAsyncResim::TAsyncResim(QWidget *owner) : PictureBox(owner)
{
    // Not owned by the Qt parent chain: released explicitly in the destructor,
    // after any running transfer has been aborted.
    FHTTPClient = new QNetworkAccessManager();
}

TAsyncResim::~TAsyncResim()
{
    iptal = true;
    if (FHTTPRequest) {
        QNetworkReply *reply = FHTTPRequest;
        FHTTPRequest = nullptr;
        // Disconnected before the abort, so a finished signal that the abort raises cannot reach
        // this object while it is being destroyed.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
    delete FHTTPClient;
}

void TAsyncResim::setUrl(const QString &url)
{
    // Setting the same address again starts nothing. An empty address is stored but starts no
    // download.
    if (url == FUrl) return;
    FUrl = url;
    if (FUrl.isEmpty()) return;
    if (FHTTPRequest) {  // a new address replaces a download still running
        QNetworkReply *old = FHTTPRequest;
        FHTTPRequest = nullptr;
        // The old reply is disconnected first, so its finished signal can neither clear
        // FHTTPRequest, which by then points to the new reply, nor show an outdated picture.
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    ++started_;
    const QUrl address(FUrl);
    QNetworkRequest request(address);
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
    {
        // Static, so it is built once, on the first https address, and every later control reuses
        // it.
        static const QSslConfiguration tls = ClientSslConfiguration(Deployment().caFile);
        request.setSslConfiguration(tls);
    }
    QNetworkReply *reply = FHTTPClient->get(request);
    FHTTPRequest = reply;
    // A picture whose server fails verification stays away like any other
    // missing picture; the reason goes to the log.
    connect(reply, &QNetworkReply::sslErrors, this, [address](const QList<QSslError> &errors) {
        qWarning().noquote() << "TLS: resim sunucusunun sertifikası doğrulanamadı:" << address.toString() << "-"
                             << DescribeSslErrors(errors);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (iptal) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Compared first, so a reply that finishes late cannot clear the pointer of a newer
        // download.
        if (FHTTPRequest == reply) FHTTPRequest = nullptr;
        reply->deleteLater();
        if (iptal) return;
        Geldi(reply);
    });
}

void TAsyncResim::Geldi(QNetworkReply *reply)
{
    const QByteArray body = reply->readAll();
    // An empty body, from a failed or aborted transfer, reports false and leaves the current
    // picture in place.
    if (body.isEmpty()) {
        Q_EMIT downloadFinished(false);
        return;
    }
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    const bool shown = LoadPictureFromStream(contentType, buffer);
    if (shown) update();
    Q_EMIT downloadFinished(shown);
}

bool TAsyncResim::LoadPictureFromStream(const QString &contentType, QIODevice &body)
{
    const char *format = PictureFormatForContentType(contentType);
    if (!format) return false;
    // Rewinds so that decoding starts at the first byte, wherever the stream was left.
    body.seek(0);
    QImageReader reader(&body, format);
    // Only the header picks the decoder, so a PNG body labelled jpeg fails to decode and the
    // picture stays unchanged.
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull()) return false;
    setPicture(image);
    return true;
}

}  // namespace tarsel
