#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// Identifiers count for the whole process (ctest runs each test in a fresh one).
TEST(GfxDeviceIdentifiers, FirstTextureAndComputeBufferIdentifiers)
{
    GfxDeviceClient device(false, kGfxCreateNoRealDevice, 0);
    device.AttachRealDevice(nullptr);
    EXPECT_EQ(device.CreateTextureID(), 11u);
    EXPECT_EQ(device.CreateTextureID(), 12u);
    EXPECT_EQ(device.CreateComputeBufferID(), 1u);
    EXPECT_EQ(device.CreateComputeBufferID(), 2u);
}

TEST(GfxDeviceIdentifiers, ThreadsTakingIdentifiersGetNoDuplicate)
{
    GfxDeviceClient device(false, kGfxCreateNoRealDevice, 0);
    device.AttachRealDevice(nullptr);
    const int kThreads = 8;
    const int kEach = 10000;
    std::vector<std::vector<TextureID>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            taken[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i)
                taken[t].push_back(device.CreateTextureID());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<TextureID> all;
    for (const std::vector<TextureID>& ids : taken)
        all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(all.back() - all.front() + 1, all.size()); // a gapless run
}
} // namespace
