/*
 * Turns per-column integer weights into pixel widths. ComputeWeightedWidths splits the grid width
 * minus 30 by the sum of the visible weights; ComputeWeightedWidthsWithMinimums starts from that
 * result, raises columns to their minimums and takes the overshoot back, in proportion, from the
 * columns that have room above their minimum. Both return -1 for every column that is to be left
 * unchanged.
 */
#include "grid/columnweights.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarsel {

std::vector<int> ComputeWeightedWidths(const std::vector<int> &weights,
                                       const std::vector<bool> &visible, int gridWidth)
{
    const size_t n = std::max(weights.size(), visible.size());
    auto weightAt = [&](size_t i) { return i < weights.size() ? std::max(weights[i], 0) : 0; };
    auto visibleAt = [&](size_t i) { return i < visible.size() && visible[i]; };

    std::int64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        if (visibleAt(i)) sum += weightAt(i);

    std::vector<int> widths(n, -1);
    // With no visible weight every entry stays -1, visible columns included.
    if (sum == 0) return widths;

    // C++ integer division truncates toward zero, as the rule asks.
    const std::int64_t unit = std::max<std::int64_t>(0, (std::int64_t(gridWidth) - 30) / sum);
    for (size_t i = 0; i < n; ++i)
        if (visibleAt(i))
            widths[i] = int(std::min<std::int64_t>(weightAt(i) * unit, std::numeric_limits<int>::max()));
    return widths;
}

std::vector<int> ComputeWeightedWidthsWithMinimums(const std::vector<int> &weights, const std::vector<bool> &visible,
                                                   const std::vector<int> &minimums, int gridWidth)
{
    std::vector<int> widths = ComputeWeightedWidths(weights, visible, gridWidth);
    const size_t n = widths.size();
    auto minimumAt = [&](size_t i) { return i < minimums.size() ? std::max(minimums[i], 0) : 0; };

    std::int64_t total = 0, spare = 0;
    for (size_t i = 0; i < n; ++i) {
        if (widths[i] < 0) continue;
        total += std::max(widths[i], minimumAt(i));
        spare += std::max(0, widths[i] - minimumAt(i));
    }
    const std::int64_t available = std::max<std::int64_t>(0, std::int64_t(gridWidth) - 30);
    // What the raised columns took beyond the available width, shared out
    // over the columns above their minimum (rounded up, so it fits).
    const std::int64_t excess = std::min(std::max<std::int64_t>(0, total - available), spare);
    for (size_t i = 0; i < n; ++i) {
        if (widths[i] < 0) continue;
        const int minimum = minimumAt(i);
        if (widths[i] <= minimum) {
            widths[i] = minimum;
            continue;
        }
        const std::int64_t above = widths[i] - minimum;
        // Example: available 300, widths 200 and 100, minimums 50 and 150: total 200 + 150 = 350,
        // spare 150, excess 50; the first column has 150 above its minimum, cut = ceil(50 * 150 /
        // 150) = 50, giving 150, and the second is raised to 150, so the total is 300.
        const std::int64_t cut = spare > 0 ? (excess * above + spare - 1) / spare : 0;
        widths[i] = int(widths[i] - std::min(cut, above));
    }
    return widths;
}

}  // namespace tarsel
