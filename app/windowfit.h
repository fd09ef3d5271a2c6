#pragma once
// How the main window's pieces fit a window size: which parts shrink or hide
// first when the window is small. The window only applies the answer.
//
// Order of giving way, first to last:
//   - below 700 pixels high the header drops to 50 pixels (logo and menu
//     button with it) and the search group to its compact layout (search
//     box and buttons only); below 940 pixels wide as well, since the full
//     layout's lists need 690 pixels beside the busy pictures;
//   - the search banner lives above the busy pictures and only in the full
//     layout; the header's banner only while the header line keeps
//     kHeaderLineMinWidth pixels;
//   - "Başka Cari Seç" loses its text (the icon and the tool tip stay) when
//     the search group would get narrower than kSearchMinWidth;
//   - the compact search group narrows down to kSearchMinWidth;
//   - below 920 pixels wide the status legend drops its caption;
//   - below 700 pixels high the bottom banner (the picture ticker) waits;
//   - below 520 pixels high the status legend hides, below 460 the ticker.

#include <QRect>
#include <QSize>

namespace tarsel {

inline constexpr int kSearchFullWidth = 690;
inline constexpr int kSearchMinWidth = 400;
inline constexpr int kHeaderLineMinWidth = 380;

struct WindowFit {
    int headerHeight = 100;
    QSize menuButton{72, 64};
    int menuIconSize = 48;
    bool fullSearch = true;       // the search group's lists and check boxes
    int filterHeight = 175;
    int searchWidth = kSearchFullWidth;
    QPoint busyOrigin;            // the first busy picture; four to a row, 40 pixels apart
    QRect customerButton;         // "Başka Cari Seç", in the filter strip
    bool customerButtonText = true;
    QRect searchBanner;           // empty: no room for it
    bool legendCaption = true;    // "Durum Açıklaması:" before the legend's entries
    bool bottomBanner = true;     // the picture ticker above the news ticker
    bool legend = true;
    bool ticker = true;
    bool operator==(const WindowFit &) const = default;
};

WindowFit FitMainWindow(QSize window);

// The room of the header's banner beside the logo, the header line and the
// menu button; an empty size when the header line would keep less than
// kHeaderLineMinWidth.
QSize TopBannerRoom(int headerWidth, int headerHeight, int logoWidth, int menuWidth);

}  // namespace tarsel
