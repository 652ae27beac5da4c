// Blend curves of the grass and splat outputs: for every entry count up to five, every pattern
// of enabled entries and both blend modes, the enabled curves sum to 1 across the interval and
// the disabled ones are 0.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace
{
using namespace Game::ScriptAssembly;

void ExpectPartition(Ref<List<Ref<TerrainCurve>>> curves, Ref<List<bool>> enabled)
{
    for (int32_t step = 0; step <= 100; ++step)
    {
        const float t = float(step) / 100.0f;
        float sum = 0.0f;
        int32_t on = 0;
        for (int32_t i = 0; i < curves->get_Count(); ++i)
        {
            const float v = curves->get_Item(i)->curve->Evaluate(t);
            if (enabled->get_Item(i))
            {
                sum += v;
                ++on;
            }
            else
                EXPECT_EQ(v, 0.0f) << "entry " << i << " at " << t;
        }
        if (on > 0)
        {
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << "at " << t;
        }
    }
}

TEST(GrassOutput, EnabledBlendCurvesSumToOneForEveryPatternAndMode)
{
    for (int32_t n = 1; n <= 5; ++n)
        for (int32_t pattern = 0; pattern < (1 << n); ++pattern)
            for (int32_t mode : {0, 1})
            {
                SCOPED_TRACE(testing::Message() << n << " entries, pattern " << pattern << ", mode " << mode);
                Ref<GrassOutput> grass = GrassOutput::New();
                for (int32_t i = 1; i < n; ++i)
                    grass->InsertEntry(i);
                grass->blendMode = mode;
                for (int32_t i = 0; i < n; ++i)
                    grass->choice->enabled->set_Item(i, (pattern >> i) & 1);
                grass->BuildBlendCurves();
                ExpectPartition(grass->curves, grass->choice->enabled);
                if (__builtin_popcount(pattern) == 1) // one enabled entry anywhere: constant 1
                    for (int32_t i = 0; i < n; ++i)
                        if ((pattern >> i) & 1)
                        {
                            for (float t : {0.0f, 0.3f, 1.0f})
                                EXPECT_EQ(grass->curves->get_Item(i)->curve->Evaluate(t), 1.0f);
                        }
            }
}

TEST(GrassOutput, TwoDefaultEntriesCrossBetweenThreeEighthsAndFiveEighths)
{
    Ref<GrassOutput> grass = GrassOutput::New();
    EXPECT_EQ(grass->entries->get_Count(), 1);
    EXPECT_EQ(grass->curves->get_Item(0)->curve->Evaluate(0.7f), 1.0f);
    grass->InsertEntry(1);
    Ref<AnimationCurve> first = grass->curves->get_Item(0)->curve;
    Ref<AnimationCurve> second = grass->curves->get_Item(1)->curve;
    EXPECT_FLOAT_EQ(first->Evaluate(0.3f), 1.0f);
    EXPECT_NEAR(first->Evaluate(0.375f), 1.0f, 1e-5f);
    EXPECT_NEAR(first->Evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(first->Evaluate(0.625f), 0.0f, 1e-5f);
    EXPECT_NEAR(second->Evaluate(0.375f), 0.0f, 1e-5f);
    EXPECT_NEAR(second->Evaluate(0.625f), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(second->Evaluate(1.0f), 1.0f);
}

TEST(GrassOutput, ListEditsKeepTheParallelListsAndOutOfRangeEditsChangeNothing)
{
    Ref<GrassOutput> grass = GrassOutput::New();
    grass->InsertEntry(1);
    grass->entries->get_Item(1)->prototypeIndex = 7;
    grass->choice->weights->set_Item(1, 20);
    EXPECT_FALSE(grass->SwapEntries(0, 2));
    EXPECT_FALSE(grass->SwapEntries(0, -1));
    EXPECT_EQ(grass->entries->get_Item(1)->prototypeIndex, 7);
    EXPECT_TRUE(grass->SwapEntries(0, 1));
    EXPECT_EQ(grass->entries->get_Item(0)->prototypeIndex, 7);
    EXPECT_FLOAT_EQ(grass->choice->weights->get_Item(0), 20);
    grass->RemoveEntry(0);
    for (int32_t count : {grass->entries->get_Count(), grass->curves->get_Count(), grass->blendWidths->get_Count(),
                          grass->entryAmounts->get_Count(), grass->choice->weights->get_Count()})
        EXPECT_EQ(count, 1);
    grass->ClearEntries();
    grass->RemoveEntry(0); // nothing to remove: no error, nothing changes
    EXPECT_EQ(grass->entries->get_Count(), 0);
    EXPECT_EQ(grass->curves->get_Count(), 0);
}

TEST(SplatOutput, StartsWithThreePrototypesAndEditsItsSpreads)
{
    Ref<SplatOutput> splat = SplatOutput::New();
    ASSERT_EQ(splat->prototypeIndices->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(splat->prototypeIndices->get_Item(i), i);
        EXPECT_FLOAT_EQ(splat->choice->weights->get_Item(i), 50);
        EXPECT_EQ(splat->spreads->get_Item(i)->weights->get_Count(), 0);
    }
    ExpectPartition(splat->entryCurves, splat->choice->enabled);

    splat->ResizeSpreads(4);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(splat->spreads->get_Item(i)->weights->get_Count(), 4);
    splat->spreads->get_Item(0)->weights->set_Item(2, 0.5f);
    splat->spreads->get_Item(0)->weights->set_Item(3, 0.25f);
    splat->spreads->get_Item(0)->ComputeTotal();
    EXPECT_FLOAT_EQ(splat->spreads->get_Item(0)->weightTotal, 0.75f);

    // Not toggling: every flag takes the master value, which then flips for the next call.
    splat->SetAllSpreadFlags(false);
    EXPECT_TRUE(splat->spreads->get_Item(2)->expanded);
    splat->SetAllSpreadFlags(false);
    EXPECT_FALSE(splat->spreads->get_Item(2)->expanded);
    splat->spreads->get_Item(1)->expanded = true;
    splat->SetAllSpreadFlags(true);
    EXPECT_FALSE(splat->spreads->get_Item(1)->expanded);
    EXPECT_TRUE(splat->spreads->get_Item(0)->expanded);

    splat->SwapEntries(0, 3); // out of range: nothing
    EXPECT_EQ(splat->prototypeIndices->get_Item(0), 0);
    splat->SwapEntries(0, 2);
    EXPECT_EQ(splat->prototypeIndices->get_Item(0), 2);
    EXPECT_EQ(splat->spreads->get_Item(2)->weights->get_Item(2), 0.5f); // the spread went along
    splat->ClearEntries();
    splat->RemoveEntry(0);
    EXPECT_EQ(splat->entryNames->get_Count(), 0);
}
} // namespace
