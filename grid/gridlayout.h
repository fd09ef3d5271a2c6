#pragma once
// Column widths of a grid, applied safely, and the rule of the wide window.
//
// Fitting columns switches the view's updates off and back to what it found.
// While an ancestor has updates off (a tab page control does so while it
// switches pages) it would find them off and leave the view frozen, so the
// fitting waits until the event loop has finished the switch.

#include <functional>

class QObject;

namespace tarsel {

class DataGrid;

// A window (or screen) more than this many pixels wide is wide.
inline constexpr int kNarrowWindowLimit = 1152;
inline bool IsWideWindow(int width) { return width > kNarrowWindowLimit; }

// Runs `layout` now, or, while the grid's updates are off because of an
// ancestor, as soon as the event loop is back.
void ApplyColumnLayout(DataGrid *grid, QObject *context, const std::function<void()> &layout);

// By weight when the screen is wide, else fitted to the content (the rule of
// the new items, campaign and basket grids).
void FitColumnsForScreen(DataGrid *grid);

}  // namespace tarsel
