#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleModules/ExternalForcesModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
TEST(ExternalForcesModule, DefaultsResetAndStoredBlock)
{
    ExternalForcesModule wind;
    EXPECT_FALSE(wind.enabled);
    EXPECT_EQ(wind.multiplier, 1.0f);
    wind.enabled = true;
    wind.multiplier = -2.5f;
    dynamic_array<uint8_t> bytes = WriteSettings(wind);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align().F32(-2.5f);
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        ExternalForcesModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.multiplier, -2.5f);
    }
    ExternalForcesModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(wind), bytes);
    EXPECT_EQ(byTree.multiplier, -2.5f);
    wind.Reset();
    EXPECT_FALSE(wind.enabled);
    EXPECT_EQ(wind.multiplier, 1.0f);
}
} // namespace
