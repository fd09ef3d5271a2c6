#pragma once
// The product search group "Ürün Arama" (`GroupBox3`) as the main window
// shows it at the left of its filter strip: the manufacturer, main and sub
// category lists under their red captions, the four flags, the search box
// with "Ara" and "Temizle", and, beside the group on the strip, the busy
// picture of the search (`gifstokara`). StockSearch gives the controls
// their behaviour (connectSearch).
//
// The group has two layouts: the full one, and the compact one of a low
// window (the lists and flags hidden, the search box and the buttons
// moved up).

#include "catalogue/stocksearch.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarsel {

class DSConnection;
class StockListPage;
class TGifResim;
class TSonucBilgisi;

class StockSearchBox : public QGroupBox {
    Q_OBJECT
public:
    // The group and its busy picture go into `strip` (the main window's
    // `Panel2`), which places them.
    explicit StockSearchBox(QWidget *strip);

    // Heights of the group in its two layouts.
    static constexpr int kFullHeight = 171;
    static constexpr int kCompactHeight = 76;

    // The full layout (`full` true) or the compact one.
    void setFullLayout(bool full);
    // The group's width (690 in the full layout); the search box takes what
    // the caption leaves.
    void setGroupWidth(int width);
    // The three lists are disabled until the start-up batch has filled them.
    void setListsEnabled(bool enabled);

    // Gives the group its behaviour: the search into `page` (the stock list
    // on the window's stock tab `stockTab` of `tabs`, which the search shows
    // and whose caption it writes), "Temizle" and the filter lists. The
    // search object belongs to `owner`.
    StockSearch *connectSearch(StockListPage *page, QTabWidget *tabs, QWidget *stockTab, DSConnection &bagc,
                               TSonucBilgisi &sbilgi, QObject *owner);

    QLabel *lblUretici = nullptr, *lblAnaKategori = nullptr, *lblAltKategori = nullptr;
    QComboBox *comdepartman = nullptr, *comanagrup = nullptr, *comaltgrup = nullptr;
    QCheckBox *chkampanya = nullptr, *chyeniurun = nullptr, *chstoktaolanlar = nullptr, *chresmiolanlar = nullptr;
    QLabel *lblGenelArama = nullptr, *lblIslemler = nullptr;
    QLineEdit *araedit = nullptr;
    QPushButton *SpeedButton2 = nullptr;  // "Ara"
    QPushButton *SpeedButton1 = nullptr;  // "Temizle"
    TGifResim *gifstokara = nullptr;      // on the strip, beside the group; hidden until a search runs
};

}  // namespace tarsel
