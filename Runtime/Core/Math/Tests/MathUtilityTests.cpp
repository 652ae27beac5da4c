#include "Runtime/Core/Math/MathUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MathUtility, RoundDoubleToFloatRoundsAsIEEEOnBothSidesOfTheFloatRange)
{
    const double largest = std::numeric_limits<float>::max();
    const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103); // between the largest float and 2^128
    const float inf = std::numeric_limits<float>::infinity();
    const float fmax = std::numeric_limits<float>::max();
    struct Case
    {
        double value;
        float expected;
    };
    const Case cases[] = {
        {0.0, 0.0f},
        {0.1, 0.1f},
        {-2.5, -2.5f},
        {1e-50, 0.0f},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
        {largest, fmax},
        {-largest, -fmax},
        {std::nextafter(largest, 1e300), fmax},
        {std::nextafter(halfway, 0.0), fmax},
        {-std::nextafter(halfway, 0.0), -fmax},
        {halfway, inf},
        {-halfway, -inf},
        {1e39, inf},
        {-1e39, -inf},
        {std::numeric_limits<double>::max(), inf},
        {-std::numeric_limits<double>::max(), -inf},
        {std::numeric_limits<double>::infinity(), inf},
        {-std::numeric_limits<double>::infinity(), -inf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundDoubleToFloat(c.value), c.expected) << c.value;
    EXPECT_TRUE(std::signbit(RoundDoubleToFloat(-0.0)));
    EXPECT_TRUE(std::isnan(RoundDoubleToFloat(std::numeric_limits<double>::quiet_NaN())));
}
