#pragma once
// Weighted column widths of the grids.
//
// Every grid column carries an integer weight. The visible columns share the
// grid width minus 30 pixels: unit = (gridWidth - 30) / (sum of the visible
// weights), truncated toward zero, and each visible column gets weight * unit.

#include <vector>

class QTableView;

namespace tarsel {

// Widths for the columns: weights[i] and visible[i] describe column i (a
// column beyond the end of `weights` weighs 0, beyond the end of `visible`
// counts as hidden; a negative weight counts as 0). The result has
// max(weights.size(), visible.size()) entries; -1 means "leave this column as
// it is" (hidden columns, and every column when the visible weights add up to
// 0). A grid narrower than 30 pixels gives unit 0, never negative widths.
std::vector<int> ComputeWeightedWidths(const std::vector<int> &weights,
                                       const std::vector<bool> &visible, int gridWidth);

// Weighted widths that leave no visible column narrower than its minimum
// (what its content needs): every visible column starts at its weighted
// width (ComputeWeightedWidths) and is raised to its minimum; what that
// takes beyond the shared width (gridWidth - 30) is given back by the
// columns wider than their minimum, in proportion to what they have above
// it, never below their minimum. When the minimums alone are wider than the
// grid, every column gets its minimum (the grid then scrolls). Same result
// form as ComputeWeightedWidths; a missing minimum counts 0.
std::vector<int> ComputeWeightedWidthsWithMinimums(const std::vector<int> &weights, const std::vector<bool> &visible,
                                                   const std::vector<int> &minimums, int gridWidth);

// Applies ComputeWeightedWidths to the columns of `view` that are not hidden,
// inside one update of the view (weights are indexed by the model's column).
// A width below the header's minimum section size is raised to it.
void FitColumnsByWeight(QTableView *view, const std::vector<int> &weights, int gridWidth);

}  // namespace tarsel
