/*
 * Works out the main window's layout from its size alone, with no widget access, so the same size
 * always gives the same WindowFit. Height decides the header, full search, bottom banner, legend
 * and ticker. Width decides the search width, the customer button's text and the legend caption.
 */
#include "app/windowfit.h"

#include <algorithm>

namespace tarsel {

namespace {
constexpr int kGroupLeft = 6;
constexpr int kGap = 12;              // between the search group and the busy pictures
constexpr int kRightMargin = 8;
constexpr int kBusyColumns = 4, kBusyPitch = 40, kBusySize = 32;
constexpr int kBusyWidth = (kBusyColumns - 1) * kBusyPitch + kBusySize;  // 152
constexpr int kCustomerWide = 200, kCustomerNarrow = 52, kCustomerHeight = 52;
}  // namespace

WindowFit FitMainWindow(QSize window)
{
    WindowFit f;
    const int w = window.width(), h = window.height();
    const bool tall = h >= 700;
    f.headerHeight = tall ? 100 : 50;
    f.menuButton = tall ? QSize(72, 64) : QSize(56, 44);
    f.menuIconSize = tall ? 48 : 32;

    // The right column is the busy pictures plus a gap plus the customer button: 152+12+200=364
    // with text, 152+12+52=216 without.
    auto rightColumn = [](bool text) { return kBusyWidth + kGap + (text ? kCustomerWide : kCustomerNarrow); };
    auto groupRoom = [&](bool text) { return w - kGroupLeft - kGap - rightColumn(text) - kRightMargin; };
    // The full layout needs height ≥ 700 and room next to the narrow button: w-6-12-216-8 ≥ 690,
    // which means w ≥ 932.
    f.fullSearch = tall && groupRoom(false) >= kSearchFullWidth;
    f.filterHeight = f.fullSearch ? 175 : 80;
    const int needed = f.fullSearch ? kSearchFullWidth : kSearchMinWidth;
    // The text version needs w-390 ≥ needed, so it shows from w ≥ 790 in the compact layout and
    // from w ≥ 1080 in the full one.
    f.customerButtonText = groupRoom(true) >= needed;
    f.searchWidth = f.fullSearch ? kSearchFullWidth
                                 : std::clamp(groupRoom(f.customerButtonText), kSearchMinWidth, kSearchFullWidth);

    const int right = kGroupLeft + f.searchWidth + kGap;  // where the busy pictures start
    const int customerWidth = f.customerButtonText ? kCustomerWide : kCustomerNarrow;
    if (f.fullSearch) {
        f.busyOrigin = QPoint(right, 60);
        f.customerButton = QRect(right + kBusyWidth + kGap, 60, customerWidth, kCustomerHeight);
        // The banner runs from the busy pictures' left edge to the right margin; max keeps its
        // width from going negative.
        f.searchBanner = QRect(right, 2, std::max(0, w - right - kRightMargin), 56);
    } else {
        f.busyOrigin = QPoint(right, 4);
        f.customerButton = QRect(right + kBusyWidth + kGap, 14, customerWidth, kCustomerHeight);
        f.searchBanner = QRect();
    }
    f.legendCaption = w >= 920;
    f.bottomBanner = tall;
    f.legend = h >= 520;
    f.ticker = h >= 460;
    return f;
}

QSize TopBannerRoom(int headerWidth, int headerHeight, int logoWidth, int menuWidth)
{
    const int width = headerWidth - logoWidth - menuWidth - kHeaderLineMinWidth;
    // For example, with header 1000, logo 200 and menu 72 the room is 1000-200-72-380=348 wide.
    // Below 40 pixels an empty size is returned.
    if (width < 40) return {};
    return {width, headerHeight};
}

}  // namespace tarsel
