// Weighted column widths.

#include "grid/columnweights.h"

#include <gtest/gtest.h>

using namespace tarsel;

namespace {

// One row of the weighted-width table: weights and visibility per column, the grid width, and the
// widths expected back, where -1 means the column's width is left as it is.
struct WidthCase {
    const char *name;
    std::vector<int> weights;
    std::vector<bool> visible;
    int gridWidth;
    std::vector<int> expected;
};

// The cases share a 30-pixel margin: 1380 - 30 = 1350 over weights summing 15 gives a unit of 90,
// and weight times unit is each width; a missing weight counts 0 and a missing visibility flag
// counts as hidden.
TEST(ComputeWeightedWidths, Table)
{
    const std::vector<bool> all8(8, true);
    const WidthCase cases[] = {
        {"unit 90 in 1380 px", {2, 4, 2, 2, 1, 1, 2, 1}, all8, 1380, {180, 360, 180, 180, 90, 90, 180, 90}},
        {"hidden columns keep their width and do not count",
         {2, 4, 2, 2, 1, 1, 2, 1},
         {true, false, true, true, true, true, true, true},
         1380,
         {244, -1, 244, 244, 122, 122, 244, 122}},  // 1350 / 11 = 122.7 -> 122
        {"unit truncated toward zero", {3}, {true}, 100, {69}},  // 70 / 3 = 23.3
        {"column without a weight gets 0", {2, 0, 2}, {true, true, true}, 430, {200, 0, 200}},
        {"weights missing at the end count 0", {1}, {true, true}, 130, {100, 0}},
        {"visibility missing at the end means hidden", {1, 1}, {true}, 130, {100, -1}},
        {"negative weight counts 0", {-5, 1}, {true, true}, 130, {0, 100}},
        {"visible weights add up to 0: nothing changes", {0, 0, 3}, {true, true, false}, 500, {-1, -1, -1}},
        {"no visible column: nothing changes", {1, 2}, {false, false}, 500, {-1, -1}},
        {"narrower than the margin: width 0, never negative", {1, 1}, {true, true}, 10, {0, 0}},
        {"exactly the margin", {1}, {true}, 30, {0}},
        {"no columns", {}, {}, 800, {}},
    };
    // The case name goes with any failure so the failing row of the table can be found.
    for (const WidthCase &c : cases)
        EXPECT_EQ(ComputeWeightedWidths(c.weights, c.visible, c.gridWidth), c.expected) << c.name;
}

// Minimums are met first, and the shortfall is taken from visible columns in proportion to how far
// each stands above its minimum, as the worked case shows; the sum check below bounds every
// result.
TEST(ComputeWeightedWidthsWithMinimums, Table)
{
    const struct {
        const char *name;
        std::vector<int> weights;
        std::vector<bool> visible;
        std::vector<int> minimums;
        int gridWidth;
        std::vector<int> expected;
    } cases[] = {
        {"minimums below the weighted widths change nothing", {1, 3, 1}, {true, true, true}, {40, 40, 40}, 530,
         {100, 300, 100}},
        // 1 + 3 + 1 over 500: 100/300/100; the first needs 160: 60 more, taken from
        // the columns above their minimum (300-40 = 260 and 100-40 = 60: 49 and 12, rounded up).
        {"a number column keeps its content", {1, 3, 1}, {true, true, true}, {160, 40, 40}, 530, {160, 251, 88}},
        {"the wide text column gives way first", {1, 1, 4}, {true, true, true}, {120, 120, 80}, 630,
         {120, 120, 360}},
        {"hidden columns neither take nor give", {1, 3, 1}, {true, false, true}, {300, 0, 40}, 530, {300, -1, 200}},
        {"minimums wider than the grid: the minimums", {1, 1}, {true, true}, {300, 300}, 230, {300, 300}},
        {"no minimums given: the weighted widths", {2, 2}, {true, true}, {}, 430, {200, 200}},
    };
    for (const auto &c : cases) {
        const std::vector<int> w = ComputeWeightedWidthsWithMinimums(c.weights, c.visible, c.minimums, c.gridWidth);
        EXPECT_EQ(w, c.expected) << c.name;
        int sum = 0;
        // Hidden columns come back as -1, so they are clamped to 0 before being added up.
        for (int x : w) sum += std::max(x, 0);
        int minimums = 0;
        for (std::size_t i = 0; i < c.minimums.size() && i < c.visible.size(); ++i) minimums += c.visible[i] ? c.minimums[i] : 0;
        // The widths never add up to more than the grid less its 30-pixel margin, unless the
        // visible minimums alone are wider, as in the 230-pixel case where 300 + 300 is the bound.
        EXPECT_LE(sum, std::max(c.gridWidth - 30, minimums)) << c.name;
    }
}

}  // namespace
