#pragma once
// The ordering screens in the screenshot tour: a search on a wide and on a
// narrow window (and the compact filter panel of a low window), the stock
// dialog with its pictures, the basket with its totals and carrier choice,
// the order confirmation, and the new and campaign item tabs.
//
// It drives the real window with posted key and mouse events and handles
// the modal windows it opens itself; while it runs, a caller that watches
// for modal windows leaves them to it (running()). Nothing is saved on the
// server: the confirmation is answered "Hayır".

#include "app/tour/toursteps.h"

#include <QSize>
#include <QString>

namespace tarsel {

class OrderingPath;
class TForm1;

class OrderingTour : public TourSteps {
    Q_OBJECT
public:
    OrderingTour(TForm1 &form, OrderingPath &path, Save save, QObject *parent = nullptr);

    // Starts once the start-up batch has ended; `done` runs at the end.
    void start(Done done);

    // The search text of the tour.
    QString searchText = QStringLiteral("fren balatası");

private:
    OrderingPath &path_;
    QSize originalSize_;
    int row_ = -1;
};

}  // namespace tarsel
