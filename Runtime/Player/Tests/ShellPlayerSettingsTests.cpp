#include "Runtime/Player/ShellPlayerSettings.h"

#include <gtest/gtest.h>

TEST(ShellPlayerSettings, TheDisplayLinkRateIsTheTargetClamped)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 30}, {-1, 30}, {1, 1}, {45, 45}, {60, 60}, {120, 60}};
    for (const auto& [target, rate] : cases)
        EXPECT_EQ(ClampDisplayLinkFrameRate(target), rate) << target;
}
