// The rule of the wide window.

#include "grid/gridlayout.h"

#include <gtest/gtest.h>

using namespace tarsel;

TEST(WindowWidth, WideFrom1153)
{
    EXPECT_FALSE(IsWideWindow(1152));
    EXPECT_TRUE(IsWideWindow(1153));
}
