/*
 * Downloads the new installer in a modal window, saves it under the local app data folder, starts
 * it with /silent and ends the process. showEvent posts FormActivate, which runs download at most
 * once; HttpGet blocks the user-interface thread while its progress callback feeds ReceiveData and
 * its cancelled callback pumps events so the window keeps painting. While downloading_ is set,
 * closing and Escape are ignored. A failed request shows the error and ends the process; a thrown
 * error is passed to ReportUnhandledError.
 */
#include "signin/dosyaindir.h"

#include "remote/remotecall.h"
#include "signin/httpget.h"
#include "util/deployment.h"
#include "util/folders.h"
#include "util/processexit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tarsel {

QString UpdateNoticeText(int serverVersion)
{
    // The text ends with the server's version, a hyphen and the constant 8; for version 42 it
    // reads "Version: 42-8".
    return QStringLiteral("Tarsel Otomotiv B2B Programının\nYeni versiyonu indirilecektir\nLütfen Bekleyiniz...!\n"
                          "Version: ") +
           QString::number(serverVersion) + QLatin1Char('-') + QString::number(8);
}

QString DownloadProgressText(qint64 received, qint64 total, const QLocale &locale)
{
    // An unknown total (zero or negative) gives an empty text, which also avoids dividing by zero.
    if (total <= 0) return {};
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Example: 524288 of 2097152 bytes gives 25.00 and "0.50/2.00" Mb, with the locale's decimal
    // mark and no group separators.
    const double percent = double(received) / double(total) * 100.0;
    auto mb = [](qint64 bytes) { return double(bytes) / 1024.0 / 1024.0; };
    return QStringLiteral("Bilgi: %") + l.toString(percent, 'f', 2) + QStringLiteral("  İndirilen: ") +
           l.toString(mb(received), 'f', 2) + QLatin1Char('/') + l.toString(mb(total), 'f', 2) +
           QStringLiteral(" Mb");
}

QString InstallerPath()
{
    QString folder = GetLocalAppDataFolder();
    // With no local app data folder the installer goes to the home folder.
    if (folder.isEmpty()) folder = QDir::homePath();
    return folder + QLatin1Char('/') + kInstallerFileName;
}

// The download URL is read once, when the window is built.
Tdosyaindir::Tdosyaindir(QWidget *owner, int version) : QDialog(owner), url_(Deployment().downloadUrl)
{
    setWindowTitle(QStringLiteral("Dosya İndir"));
    setObjectName(QStringLiteral("dosyaindir"));
    setModal(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    sLabel1 = new QLabel(UpdateNoticeText(version), this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setWordWrap(true);
    QFont notice(QStringLiteral("Tahoma"));
    notice.setPixelSize(27);
    sLabel1->setFont(notice);
    QPalette pal = sLabel1->palette();
    pal.setColor(QPalette::WindowText, QColor(67, 76, 88));
    sLabel1->setPalette(pal);
    lay->addWidget(sLabel1, 1);

    auto *bottom = new QWidget(this);
    bottom->setFixedHeight(58);
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(6, 2, 6, 6);
    bl->setSpacing(2);
    bilgi = new QLabel(bottom);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    ProgressBar1 = new QProgressBar(bottom);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    bl->addWidget(bilgi);
    bl->addWidget(ProgressBar1, 1);
    lay->addWidget(bottom);

    setFixedSize(543, 309);
    if (QScreen *s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

void Tdosyaindir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Started once the window is up, so that it shows while the download runs.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void Tdosyaindir::closeEvent(QCloseEvent *event)
{
    // Closing is refused only while HttpGet runs; the events pumped during the download can still
    // deliver close requests.
    if (downloading_) event->ignore();
    else QDialog::closeEvent(event);
}

void Tdosyaindir::reject()
{
    // Overriding reject keeps Escape from closing the window mid-download.
    if (!downloading_) QDialog::reject();
}

void Tdosyaindir::FormActivate()
{
    // showEvent fires each time the window is shown, so this flag keeps a second download from
    // starting.
    if (basladi_) return;
    basladi_ = true;
    try {
        download();
    } catch (const std::exception &e) {
        // Cleared so the window can be closed after the error is reported.
        downloading_ = false;
        ReportUnhandledError(QString::fromUtf8(e.what()));
    }
}

void Tdosyaindir::ReceiveData(qint64 contentLength, qint64 readCount)
{
    // Without a known length the label and bar stay as they are.
    if (contentLength <= 0) return;
    bilgi->setText(DownloadProgressText(readCount, contentLength));
    // The bar counts kilobytes so that large files fit its integer range.
    ProgressBar1->setMaximum(int(qMax<qint64>(1, contentLength / 1024)));
    ProgressBar1->setValue(int(readCount / 1024));
    // Needed because the download runs on this thread and would otherwise freeze the window.
    QCoreApplication::processEvents();
}

void Tdosyaindir::download()
{
    const QString path = InstallerPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An old installer that cannot be removed stops the update with an error rather than starting
    // a stale file.
    if (QFile::exists(path) && !QFile::remove(path))
        throw std::runtime_error(("Eski kurulum dosyası silinemedi: " + path).toStdString());

    HttpGetOptions o;
    o.url = url_;
    o.connectTimeoutMs = kDownloadTimeoutMs;
    o.idleTimeoutMs = kDownloadTimeoutMs;
    o.followRedirects = true;
    o.acceptEncoding = kDownloadAcceptEncoding;
    o.userAgent = kDownloadUserAgent;
    o.headers = {{"Accept", kDownloadAccept}, {"Accept-Language", kDownloadAcceptLanguage}};
    o.progress = [this](qint64 total, qint64 now) { ReceiveData(total, now); };
    // Never returns true, so the download cannot be cancelled.
    o.cancelled = [] {
        QCoreApplication::processEvents();  // the window keeps painting
        return false;
    };
    downloading_ = true;
    const HttpGetResult r = HttpGet(o);
    downloading_ = false;
    if (!r.ok) {
        QMessageBox::critical(this, QString(), QStringLiteral("Hata Oluştu !\nHata: ") + r.error);
        // The process is asked to end first; done(0) only matters when that end is intercepted.
        EndProcess(0);
        done(0);
        return;
    }

    // Saved whatever the HTTP status: an error page is started too, and
    // simply fails to run.
    QFile out(path);
    // A short write counts as a failure just like a failed open or flush.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(r.body) != r.body.size() ||
        !out.flush())
        throw std::runtime_error(("Kurulum dosyası yazılamadı: " + path + ": " + out.errorString()).toStdString());
    out.close();
    // Owner read, write and execute; group and others read and execute.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);

    // Started detached with the installer's own folder as working directory, so it can outlive
    // this process, which is ended right after.
    QProcess::startDetached(path, {QStringLiteral("/silent")}, QFileInfo(path).absolutePath());
    EndProcess(0);
    done(0);
}

}  // namespace tarsel
