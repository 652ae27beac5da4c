#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"
#include "Runtime/ParticleModules/UVModule.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(UVModule, ResetsToOnePassOverTheWholeSheet)
{
    UVModule sheet;
    EXPECT_FALSE(sheet.enabled);
    EXPECT_EQ(sheet.tilesX, 1);
    EXPECT_EQ(sheet.tilesY, 1);
    EXPECT_EQ(sheet.animationType, UVModule::kWholeSheet);
    EXPECT_EQ(sheet.rowIndex, 0);
    EXPECT_EQ(sheet.cycles, 1.0f);
    EXPECT_EQ(sheet.uvChannelMask, -1);
    EXPECT_TRUE(sheet.randomRow);
    EXPECT_EQ(sheet.flipU, 0.0f);
    EXPECT_EQ(sheet.flipV, 0.0f);
    EXPECT_EQ(sheet.frameOverTime.minMaxState, kMinMaxStateCurve);
    EXPECT_EQ(sheet.frameOverTime.scalar, 0.9999f);
    EXPECT_TRUE(sheet.frameOverTime.isOptimized);
    EXPECT_FLOAT_EQ(sheet.frameOverTime.Evaluate(0.5f, 0.7f), 0.5f * 0.9999f);
    EXPECT_FLOAT_EQ(sheet.frameOverTime.Evaluate(1.0f, 0.0f), 0.9999f);
    EXPECT_EQ(sheet.frameOverTime.minCurve.GetKey(1), Keyframe(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(sheet.startFrame.scalar, 0.0f);
    EXPECT_EQ(sheet.startFrame.minMaxState, kMinMaxStateConstant);
}

TEST(UVModule, CheckConsistencyClampsInOrder)
{
    struct Case
    {
        const char* name;
        int32_t type, tilesX, tilesY, row;
        float cycles, frameScalar, flipU;
        int32_t expectedType, expectedTilesX, expectedTilesY, expectedRow;
        float expectedCycles, expectedFrameScalar, expectedFlipU;
    };
    const Case cases[] = {
        {"in range", 1, 4, 2, 1, 3.0f, 0.5f, 0.5f, 1, 4, 2, 1, 3.0f, 0.5f, 0.5f},
        {"below", -3, 0, -5, -1, 0.5f, -1.0f, -0.5f, 0, 1, 1, 0, 1.0f, 0.0f, 0.0f},
        {"above", 7, 3, 3, 9, 2.7f, 2.0f, 4.0f, 1, 3, 3, 2, 2.0f, 0.9999f, 1.0f},
        {"row past clamped tiles", 0, 1, 0, 3, -4.0f, 0.9999f, 1.0f, 0, 1, 1, 0, 1.0f, 0.9999f, 1.0f},
        {"cycles not a number", 0, 1, 1, 0, kNaN, 0.1f, 0.0f, 0, 1, 1, 0, 1.0f, 0.1f, 0.0f},
        {"huge cycles", 0, 1, 1, 0, 3e9f, 0.1f, 0.0f, 0, 1, 1, 0, 3e9f, 0.1f, 0.0f},
    };
    for (const Case& c : cases)
    {
        UVModule m;
        m.animationType = c.type;
        m.tilesX = c.tilesX;
        m.tilesY = c.tilesY;
        m.rowIndex = c.row;
        m.cycles = c.cycles;
        m.frameOverTime.scalar = c.frameScalar;
        m.startFrame.scalar = c.frameScalar;
        m.flipU = c.flipU;
        m.flipV = c.flipU;
        m.CheckConsistency();
        EXPECT_EQ(m.animationType, c.expectedType) << c.name;
        EXPECT_EQ(m.tilesX, c.expectedTilesX) << c.name;
        EXPECT_EQ(m.tilesY, c.expectedTilesY) << c.name;
        EXPECT_EQ(m.rowIndex, c.expectedRow) << c.name;
        EXPECT_EQ(m.cycles, c.expectedCycles) << c.name;
        EXPECT_EQ(m.frameOverTime.scalar, c.expectedFrameScalar) << c.name;
        EXPECT_EQ(m.startFrame.scalar, c.expectedFrameScalar) << c.name;
        EXPECT_FLOAT_EQ(m.frameOverTime.maxOptimizedCurve.Evaluate(1.0f), c.expectedFrameScalar) << c.name;
        EXPECT_EQ(m.flipU, c.expectedFlipU) << c.name;
        EXPECT_EQ(m.flipV, c.expectedFlipU) << c.name;
    }
}

TEST(UVModule, StoredBlockInBothByteOrders)
{
    UVModule written;
    written.enabled = true;
    written.tilesX = 8;
    written.tilesY = 4;
    written.animationType = UVModule::kSingleRow;
    written.rowIndex = 3;
    written.cycles = 2.0f;
    written.uvChannelMask = 5;
    written.flipU = 0.25f;
    written.flipV = 0.75f;
    written.randomRow = false;
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align();
        StoreMinMaxCurve(out, written.frameOverTime);
        StoreMinMaxCurve(out, written.startFrame);
        out.I32(8).I32(4).I32(1).I32(3).F32(2.0f).I32(5).F32(0.25f).F32(0.75f).Bool(false).Align();
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        UVModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_EQ(read.tilesX, 8);
        EXPECT_EQ(read.rowIndex, 3);
        EXPECT_EQ(read.uvChannelMask, 5);
        EXPECT_EQ(read.flipV, 0.75f);
        EXPECT_FALSE(read.randomRow);
        EXPECT_FLOAT_EQ(read.frameOverTime.Evaluate(0.5f, 0.0f), 0.5f * 0.9999f) << bigEndian;
    }
    UVModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), bytes);
    EXPECT_EQ(byTree.tilesY, 4);
    EXPECT_EQ(byTree.animationType, UVModule::kSingleRow);
}
} // namespace
