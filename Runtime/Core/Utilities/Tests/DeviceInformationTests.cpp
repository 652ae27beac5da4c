#include "Runtime/Core/Utilities/DeviceInformation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/MD5.h"

namespace
{
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}
} // namespace

TEST(DeviceInformation, VideoMemoryIsAQuarterOfThePowerOfTwoAbove)
{
    const std::pair<int32_t, int32_t> cases[] = {{3000, 1024}, {2048, 512}, {2049, 1024}, {1, 0},
                                                 {0, 0},       {-5, 0},     {16384, 4096}};
    for (const auto& [physical, video] : cases)
        EXPECT_EQ(EstimateVideoMemoryMBFor(physical), video) << physical;
}

TEST(DeviceInformation, PhysicalMemoryIsCountedInSixtyFourBits)
{
    // 64 GiB in 4 KiB pages: a 32-bit product would wrap to 0.
    EXPECT_EQ(PhysicalMemoryMBFromPages(int64_t(16) << 20, 4096), 65536);
    EXPECT_EQ(PhysicalMemoryMBFromPages(1048576 + 256, 4096), 4097);
    EXPECT_EQ(PhysicalMemoryMBFromPages(-1, 4096), 0);
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo("MemFree: 12 kB\nMemTotal:       16303548 kB\n"), 15921);
    EXPECT_EQ(PhysicalMemoryMBFromMeminfo("garbage"), 0);
    const int32_t machine = GetPhysicalMemoryMB();
    EXPECT_GT(machine, 0);
    EXPECT_EQ(GetPhysicalMemoryMB(), machine);
    EXPECT_EQ(EstimateVideoMemoryMB(), EstimateVideoMemoryMBFor(machine));
}

TEST(DeviceInformation, MD5MatchesThePublishedDigests)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& [text, digest] : cases)
    {
        uint8_t out[16] = {};
        EXPECT_TRUE(ComputeMD5(text, std::strlen(text), out));
        EXPECT_EQ(Hex(out, 16), digest) << text;
    }
    uint8_t out[16];
    EXPECT_FALSE(ComputeMD5(nullptr, 3, out));
    EXPECT_FALSE(ComputeMD5("abc", 3, nullptr));
}

TEST(DeviceInformation, SystemAnswers)
{
    EXPECT_EQ(GetOperatingSystemDescription(), GetPlatformOSName() + " " + GetPlatformOSVersion());
    EXPECT_EQ(GetPlatformOSName(), "iOS");
    EXPECT_FALSE(GetProcessorTypeName().empty());
    EXPECT_EQ(ReturnFalse(), 0);
    EXPECT_GE(QueryCpuCount(), 1);
    std::string advertising = "stale";
    bool tracking = true;
    EXPECT_TRUE(GetAdvertisingIdentifier(advertising, tracking));
    EXPECT_EQ(advertising, "");
    EXPECT_FALSE(tracking);
    EXPECT_NE(GetInternetReachability(), 1);
}
