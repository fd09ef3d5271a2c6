/*
 * Builds the documents tab: a grid of the server's documents, each with a type icon, description,
 * download button and progress bar, and saves one document at a time to the desktop.
 * tabdosyalarShow loads the list through RunRemoteCall until tableOpen is set. A download runs
 * from DownloadButtonClick's confirmation to DownloadDocument. That clones the connection and
 * starts a background task that streams the document into a QSaveFile, while a 50 ms timer on the
 * page's thread reads the shared job's atomic progress. busyFlag_, bound to the caller's
 * indirmeyapiliyormu, blocks new downloads and list loads while one runs.
 */
#include "promo/documentspage.h"

#include "grid/datagrid.h"
#include "promo/promologic.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/gifresim.h"
#include "util/messagebox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <stdexcept>

namespace tarsel {

Q_LOGGING_CATEGORY(lcDocuments, "tarsel.promo.documents")

QString GetDesktopFolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // An empty location and a folder that cannot be created both throw.
    if (path.isEmpty()) throw std::runtime_error("Masaüstü klasörü bulunamadı");
    if (!QDir().mkpath(path)) throw std::runtime_error(("Masaüstü klasörü oluşturulamadı: " + path).toStdString());
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

namespace {

// One download: owned by its background task and the page's continuation.
struct DownloadJob {
    qint32 sirano = 0;
    QString folder;
    std::unique_ptr<DSConnection> con;
    // Written by the connection's receive callback on the task's thread and read by the timer on
    // the page's thread, hence atomic.
    std::atomic<int> progress{0};
    // The length the server announced; zero means nothing was sent and no file is written.
    qint64 size = 0;
    QString path;
    // Set only after the whole file was committed.
    bool saved = false;
    QString error;  // "Hata: kind: message"
};

QString ErrorKind(const std::exception &e)
{
    // The exception's type picks the word in the error message; anything that is neither a
    // connection nor a remote error counts as a file error.
    if (dynamic_cast<const ConnectionError *>(&e)) return QStringLiteral("Bağlantı");
    if (dynamic_cast<const RemoteError *>(&e)) return QStringLiteral("Sunucu");
    return QStringLiteral("Dosya");
}

}  // namespace

DocumentsPage::DocumentsPage(DSConnection &bagc, bool &indirmeyapiliyormu, QWidget *parent)
    : QWidget(parent), bagc_(bagc), busyFlag_(indirmeyapiliyormu)
{
    setObjectName(QStringLiteral("dosyalar"));
    // The default handler opens the path with the desktop's associated program; the public member
    // can replace it.
    openWithShell = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableViewdosyalar = new DataGrid(this);
    cxGridDBTableViewdosyalar->setObjectName(QStringLiteral("cxGridDBTableViewdosyalar"));
    GridOptions o;
    o.rowHeight = 58;
    o.headerHeight = 40;
    o.headerFilters = false;
    cxGridDBTableViewdosyalar->setOptions(o);
    cxGridDBTableViewdosyalar->setColumns({
        GridColumn::text(QStringLiteral("SIRANO"), QString()).withId(QStringLiteral("cxGridDBTableViewdosyalarid"))
            .hidden().notInChooser(),
        GridColumn::icon(QStringLiteral("TUR"), QStringLiteral("Tür"), 1, IconSet::documentTypes())
            .withId(QStringLiteral("cxGridDBTableViewdosyalartur")).withWidth(79).centred(),
        GridColumn::text(QStringLiteral("ACIKLAMA"), QStringLiteral("Dosya Açıklama"))
            .withId(QStringLiteral("cxGridDBTableViewdosyalarfoo2")).withWidth(522),
        GridColumn::button(QStringLiteral("cxGridDBTableViewdosyalarBUTTON"), QStringLiteral("İndir"),
                           QStringLiteral("download"))
            .withWidth(113),
        GridColumn::text(QStringLiteral("DOSYAYOL"), QString()).withId(QStringLiteral("cxGridDBTableViewdosyalarDOSYAYOL"))
            .hidden().notInChooser(),
        GridColumn::progress(QStringLiteral("ILERI"), QStringLiteral("İleri"))
            .withId(QStringLiteral("cxGridDBTableViewdosyalarYURU")).withWidth(250),
    });
    // The grid gets the member's address; LoadDocumentList later moves a new table into that
    // member.
    cxGridDBTableViewdosyalar->setTable(&dosyatable);
    v->addWidget(cxGridDBTableViewdosyalar);
    connect(cxGridDBTableViewdosyalar, &DataGrid::buttonClicked, this,
            [this](int row, const QString &) { DownloadButtonClick(row); });

    progressTimer_ = new QTimer(this);
    // Not started here: DownloadDocument starts it for each download, and the completion stops it.
    progressTimer_->setInterval(50);
}

DocumentsPage::~DocumentsPage() = default;

int DocumentsPage::LoadDocumentList()
{
    auto con = bagc_.CloneDescription();
    // Returns 1 when the connection cannot be opened and 0 after the list is replaced; an
    // exception from the call goes on to the caller after Closer closes the copy.
    if (!OpenConnectionWithRetry(*con, false)) return 1;
    struct Closer {
        DSConnection &c;
        ~Closer() { c.Close(); }
    } closer{*con};
    DataTable result;
    {
        TServerMethods1Client proxy(*con);
        result = proxy.DosyaListesi2();
    }
    // The server's table may lack the icon and progress columns, so they are added before the
    // values are filled.
    if (result.indexOf(QStringLiteral("TUR")) < 0) result.addColumn(QStringLiteral("TUR"), FieldType::Int32);
    if (result.indexOf(QStringLiteral("ILERI")) < 0) result.addColumn(QStringLiteral("ILERI"), FieldType::Int32);
    DataColumn *tur = result.column(QStringLiteral("TUR"));
    DataColumn *ileri = result.column(QStringLiteral("ILERI"));
    for (std::size_t r = 0; r < result.rowCount(); ++r) {
        // The icon index comes from the document's DOSYAYOL path, and every progress value starts
        // at 0.
        tur->setInt32(r, DocumentIconIndex(result.text(r, QStringLiteral("DOSYAYOL"))));
        ileri->setInt32(r, 0);
    }
    dosyatable = std::move(result);
    return 0;
}

bool DocumentsPage::tabdosyalarShow()
{
    // Returns false without loading while a download runs or once the list is open.
    if (busyFlag_ || tableOpen) return false;
    TabLoad load;
    load.table = &dosyatable;
    load.busy = busy_;
    load.grid = cxGridDBTableViewdosyalar;
    load.detach = [g = cxGridDBTableViewdosyalar] { g->beginReload(); };
    load.attach = [g = cxGridDBTableViewdosyalar] { g->endReload(); };
    // Shared by the task and completion lambdas: set on the task when LoadDocumentList returned 0,
    // and read in the completion to decide whether the list counts as open.
    auto loaded = std::make_shared<bool>(false);
    return RunRemoteCall(
        load,
        [this, loaded] {
            const bool failed = LoadDocumentList() != 0;
            *loaded = !failed;
            return failed;
        },
        [this, loaded](bool failed) {
            if (*loaded) {
                tableOpen = true;
                // Example: 12 rows give a caption of "12=" followed by kDocumentsBadgeTitle.
                if (setCaption) setCaption(QString::number(dosyatable.rowCount()) + QLatin1Char('=') + kDocumentsBadgeTitle);
            }
            Q_EMIT listLoaded(failed);
        });
}

int DocumentsPage::rowOf(qint32 sirano) const
{
    const DataColumn *c = dosyatable.column(QStringLiteral("SIRANO"));
    // Gives -1 when the SIRANO column is missing or no row has that number, for example after the
    // list was replaced.
    if (!c) return -1;
    for (std::size_t r = 0; r < dosyatable.rowCount(); ++r)
        if (dosyatable.int32(r, QStringLiteral("SIRANO")) == sirano) return int(r);
    return -1;
}

void DocumentsPage::setProgress(qint32 sirano, int percent)
{
    const int row = rowOf(sirano);
    if (row < 0) return;
    DataColumn *ileri = dosyatable.column(QStringLiteral("ILERI"));
    // An unchanged percentage skips the repaint and the signal, so the 50 ms timer emits
    // progressChanged only when the value moves.
    if (!ileri || dosyatable.int32(std::size_t(row), QStringLiteral("ILERI")) == percent) return;
    ileri->setInt32(std::size_t(row), percent);
    cxGridDBTableViewdosyalar->notifyRowChanged(row);
    Q_EMIT progressChanged(sirano, percent);
}

void DocumentsPage::DownloadButtonClick(int sourceRow)
{
    // Ignored while a download runs or for a row outside the table.
    if (busyFlag_ || sourceRow < 0 || std::size_t(sourceRow) >= dosyatable.rowCount()) return;
    const qint32 sirano = dosyatable.int32(std::size_t(sourceRow), QStringLiteral("SIRANO"));
    const QString aciklama = dosyatable.text(std::size_t(sourceRow), QStringLiteral("ACIKLAMA"));
    const int answer = ShowMessageBox(QStringLiteral("Belge: ") + aciklama + QStringLiteral("\r\n") + kDownloadQuestionEnd,
                                      MsgKind::Confirmation, MsgButton::Yes | MsgButton::No, 0, MsgButton::Yes, window());
    // Only Yes starts the download, and the row's SIRANO, not its index, names the document.
    if (answer == kResultYes) DownloadDocument(sirano);
}

void DocumentsPage::DownloadDocument(qint32 sirano)
{
    if (busyFlag_) return;
    auto job = std::make_shared<DownloadJob>();
    job->sirano = sirano;
    try {
        // The folder is looked up before busyFlag_ is set, so a failure shows an error box and
        // leaves the page free for another try.
        job->folder = desktopFolder();
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Hata: Dosya: ") + QString::fromUtf8(e.what()), MsgKind::Error, MsgButton::Ok, 0,
                       MsgButton::Ok, window());
        return;
    }
    // Set before the task starts and cleared only in its completion, so clicks and list loads in
    // between are refused.
    busyFlag_ = true;
    // The download uses its own copy of the connection, owned by the job and opened on the
    // background task.
    job->con = bagc_.CloneDescription();
    setProgress(sirano, 0);
    // The transfer reports its bytes on the task's thread; the page reads
    // the percentage on its own thread.
    DownloadJob *raw = job.get();
    // The callback captures the job's raw pointer; the connection that calls it is itself a member
    // of that job.
    job->con->OnReceive = [raw](qint64 got, qint64 expected) {
        raw->progress.store(DownloadProgress(got, expected), std::memory_order_relaxed);
    };
    // Connections left from an earlier download are removed, so the timer updates only this job's
    // row.
    progressTimer_->disconnect();
    connect(progressTimer_, &QTimer::timeout, this, [this, job] { setProgress(job->sirano, job->progress.load()); });
    progressTimer_->start();

    RunInBackground(
        [job] {
            job->con->Open();  // once; a failure goes to the general error report
            struct Closer {
                DSConnection &c;
                ~Closer() { c.Close(); }
            } closer{*job->con};
            try {
                TServerMethods1Client proxy(*job->con);
                qint64 size = 0;
                QString adi;
                QIODevice *stream = proxy.BelgeIndir(job->sirano, size, adi);
                job->size = size;
                // A zero size or a null stream ends the task with saved false and no error, so the
                // completion shows no message.
                if (size == 0 || !stream) return;
                stream->seek(0);
                // The server's file name passes through SafeDocumentName before it is joined to
                // the desktop folder.
                const QString name = SafeDocumentName(adi);
                job->path = job->folder + QLatin1Char('/') + name;
                QSaveFile file(job->path);  // a temporary file renamed into place at the end
                if (!file.open(QIODevice::WriteOnly))
                    throw std::runtime_error((job->path + QStringLiteral(" yazılamıyor: ") + file.errorString()).toStdString());
                qint64 written = 0;
                char chunk[64 * 1024];
                // Copies in 64 KiB chunks until read returns 0 or less; a short write throws with
                // the file's error text.
                for (qint64 n; (n = stream->read(chunk, sizeof chunk)) > 0;) {
                    if (file.write(chunk, n) != n)
                        throw std::runtime_error((job->path + QStringLiteral(" yazılamıyor: ") + file.errorString()).toStdString());
                    written += n;
                }
                if (written != size) {  // ended early or ran long: nothing is kept
                    // cancelWriting discards the temporary file, so an existing file with the same
                    // name is left as it was.
                    file.cancelWriting();
                    qCWarning(lcDocuments) << "document" << job->sirano << "received" << written << "of" << size << "bytes";
                    return;
                }
                if (!file.commit())
                    throw std::runtime_error((job->path + QStringLiteral(" yazılamıyor: ") + file.errorString()).toStdString());
                // Progress is set to 100 after the commit, whatever the receive callback last
                // reported.
                job->progress.store(100);
                job->saved = true;
            } catch (const std::exception &e) {
                // Example: a RemoteError whose message is "x" becomes "Hata: Sunucu: x".
                job->error = QStringLiteral("Hata: ") + ErrorKind(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        },
        [this, job] {
            // The timer is stopped first, and one last update shows the final percentage (100 on
            // success).
            progressTimer_->stop();
            setProgress(job->sirano, job->progress.load());
            busyFlag_ = false;
            ++downloadsDone_;
            if (!job->error.isEmpty()) {
                qCWarning(lcDocuments) << job->error;
                ShowMessageBox(job->error, MsgKind::Error, MsgButton::Ok, 0, MsgButton::Ok, window());
            } else if (job->saved) {
                lastSaved_ = job->path;
                PlayKindSound(MsgKind::Information);
                if (openWithShell)
                    openWithShell(IsExecutableDocument(job->path) ? QFileInfo(job->path).absolutePath() : job->path);
            }
            // Emitted for every finished download; the argument is true only when the file was
            // committed.
            Q_EMIT downloadFinished(job->saved);
        },
        this);
}

}  // namespace tarsel
