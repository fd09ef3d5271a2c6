#pragma once
// The announcements tab: every opening advert as a large picture, one a row
// (`cxGridduyuru`); a double click on a row does what the advert promotes.

#include "wire/datatable.h"

#include <QWidget>

#include <functional>

namespace tarsel {

class DataGrid;
class DSConnection;
class TGifResim;

// Columns of the announcements table.
inline const QString kAdvertPictureField = QStringLiteral("DUYURU");
inline const QString kAdvertTitleField = QStringLiteral("BASLIK");
inline const QString kAdvertSearchField = QStringLiteral("ARAMA");

class AnnouncementsPage : public QWidget {
    Q_OBJECT
public:
    AnnouncementsPage(DSConnection &bagc, QWidget *parent = nullptr);

    void setBusyIndicator(TGifResim *gif) { busy_ = gif; }
    // The tab was shown: reloads the list in the background.
    bool sTabSheetduyuruShow();
    // Fills `table` from the server; true when the connection failed.
    // Runs on a background task.
    bool LoadAnnouncements();
    // The focused row's advert (double click).
    void cxGridduyuruBandedDuyuruDblClick();

    DataTable table;
    DataGrid *cxGridduyuru = nullptr;
    // What a click on an advert with this search text does.
    std::function<void(const QString &arama)> act;
    int loadsDone() const { return loadsDone_; }

Q_SIGNALS:
    void loadFinished(bool failed);

private:
    DSConnection &bagc_;
    TGifResim *busy_ = nullptr;
    int loadsDone_ = 0;
};

// The announcements table from the adverts' texts: a picture that is not
// hexadecimal leaves its row without a picture (the rest of the list stays).
struct AdvertText {
    QString resim, baslik, arama;
};
DataTable AnnouncementsTable(const std::vector<AdvertText> &adverts);

}  // namespace tarsel
