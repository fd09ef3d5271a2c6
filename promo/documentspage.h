#pragma once
// The documents tab: the seller's documents with a type icon, a download
// button and a progress bar. A download runs on a background task; the
// progress follows the bytes as they arrive, the file is written through a
// temporary file on the desktop folder and then opened with the desktop's
// program (a program or script is never started: its folder is opened).

#include "wire/datatable.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace tarsel {

class DataGrid;
class DSConnection;
class TGifResim;

// The user's desktop folder (the XDG desktop folder), created when missing;
// throws std::runtime_error when the system names none or it can't be made.
QString GetDesktopFolder();

inline const QString kDownloadQuestionEnd = QStringLiteral("İndirmek İstiyor musunuz ?");

class DocumentsPage : public QWidget {
    Q_OBJECT
public:
    DocumentsPage(DSConnection &bagc, bool &indirmeyapiliyormu, QWidget *parent = nullptr);
    ~DocumentsPage() override;

    void setBusyIndicator(TGifResim *gif) { busy_ = gif; }
    // The badge "n=Dosyalar" is written here after a load.
    std::function<void(const QString &caption)> setCaption;

    // The tab was shown: loads the list once (not while a download runs).
    bool tabdosyalarShow();
    // Fills dosyatable; 1 when the connection failed, else 0. Background task.
    int LoadDocumentList();
    // The "İndir" button of a row: asks, then downloads.
    void DownloadButtonClick(int sourceRow);
    // Downloads, saves and opens one document (returns at once; the work
    // runs on a background task).
    void DownloadDocument(qint32 sirano);

    // Where and how the document ends up; tests replace them.
    std::function<QString()> desktopFolder = [] { return GetDesktopFolder(); };
    std::function<void(const QString &path)> openWithShell;

    DataTable dosyatable;
    bool tableOpen = false;
    DataGrid *cxGridDBTableViewdosyalar = nullptr;
    QString lastSavedPath() const { return lastSaved_; }
    int downloadsDone() const { return downloadsDone_; }

Q_SIGNALS:
    void listLoaded(bool failed);
    void progressChanged(qint32 sirano, int percent);
    void downloadFinished(bool saved);

private:
    int rowOf(qint32 sirano) const;
    void setProgress(qint32 sirano, int percent);

    DSConnection &bagc_;
    bool &busyFlag_;
    TGifResim *busy_ = nullptr;
    QTimer *progressTimer_ = nullptr;
    QString lastSaved_;
    int downloadsDone_ = 0;
};

}  // namespace tarsel
