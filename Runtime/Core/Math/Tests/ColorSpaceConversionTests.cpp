#include "Runtime/Core/Math/ColorSpaceConversion.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
const float kDenormal = std::numeric_limits<float>::denorm_min();
} // namespace

TEST(ColorSpaceConversion, GammaToLinearFollowsEachBranch)
{
    EXPECT_EQ(1.0f, GammaToLinearSpace(1.0f)); // exactly, not the curve's rounding
    EXPECT_EQ(std::pow(2.0f, 2.2f), GammaToLinearSpace(2.0f));
    EXPECT_EQ(0.04045f / 12.92f, GammaToLinearSpace(0.04045f)); // the boundary is on the linear side
    EXPECT_NEAR(0.21404f, GammaToLinearSpace(0.5f), 1e-5f);
    EXPECT_EQ(-0.5f / 12.92f, GammaToLinearSpace(-0.5f));
    EXPECT_EQ(kDenormal / 12.92f, GammaToLinearSpace(kDenormal));
    EXPECT_EQ(kInfinity, GammaToLinearSpace(kInfinity));
    EXPECT_EQ(-kInfinity, GammaToLinearSpace(-kInfinity));
    EXPECT_TRUE(std::isnan(GammaToLinearSpace(kNaN)));
}

TEST(ColorSpaceConversion, LinearToGammaFollowsEachBranch)
{
    EXPECT_EQ(0.0f, LinearToGammaSpace(-1.0f));
    EXPECT_EQ(0.0f, LinearToGammaSpace(-kInfinity));
    EXPECT_EQ(0.0f, LinearToGammaSpace(0.0f));
    EXPECT_EQ(1.0f, LinearToGammaSpace(1.0f));
    EXPECT_EQ(0.0031308f * 12.92f, LinearToGammaSpace(0.0031308f));
    EXPECT_EQ(std::pow(2.0f, 0.45454547f), LinearToGammaSpace(2.0f));
    EXPECT_EQ(kDenormal * 12.92f, LinearToGammaSpace(kDenormal));
    EXPECT_EQ(kInfinity, LinearToGammaSpace(kInfinity));
    EXPECT_TRUE(std::isnan(LinearToGammaSpace(kNaN)));
    // A round trip through both curves comes back within float rounding.
    for (float v : {0.001f, 0.01f, 0.2f, 0.5f, 0.9f, 0.999f, 1.5f, 8.0f})
        EXPECT_NEAR(v, LinearToGammaSpace(GammaToLinearSpace(v)), v * 1e-5f) << v;
}
