#include "Runtime/Core/Utilities/FileTimestamp.h"

#include <gtest/gtest.h>

TEST(FileTimestamp, SplitsTheSecondsAndClears)
{
    FileTimestamp stamp = {1, 2, 3};
    FileTimestampFromSeconds(0x123456789ABCLL, stamp);
    EXPECT_EQ(stamp.secondsHigh, 0x1234);
    EXPECT_EQ(stamp.secondsLow, 0x56789ABCu);
    EXPECT_EQ(stamp.fraction, 0);

    FileTimestampClear(stamp);
    EXPECT_EQ(stamp.secondsHigh, 0);
    EXPECT_EQ(stamp.fraction, 0);
    EXPECT_EQ(stamp.secondsLow, 0u);
}
