// Weighted choice: the selection curve in weight and range mode, range adjustments, even ranges
// and exchanges.
#include <vector>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace
{
using namespace Game::ScriptAssembly;

struct Key
{
    float time, value;
};

void ExpectCurve(Ref<AnimationCurve> curve, std::vector<Key> expected)
{
    Ref<Array<Keyframe>> keys = curve->get_keys();
    ASSERT_EQ(keys->get_Length(), int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR((*keys)[int64_t(i)].m_Time, expected[i].time, 1e-5f);
        EXPECT_NEAR((*keys)[int64_t(i)].m_Value, expected[i].value, 1e-5f);
    }
}

Ref<WeightedChoice> Choice(std::vector<float> weights, bool rangeMode = false)
{
    Ref<WeightedChoice> choice = WeightedChoice::New();
    choice->rangeMode = rangeMode;
    for (size_t i = 0; i < weights.size(); ++i)
        choice->InsertEntry(int32_t(i), weights[i]);
    return choice;
}

TEST(WeightedChoice, TheSelectionCurveRisesToEachEnabledEntrysRank)
{
    struct Case
    {
        const char* what;
        std::vector<float> weights;
        std::vector<bool> enabled;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"weights 1 and 3", {1, 3}, {true, true}, {{0, 0}, {0.25f, 0.5f}, {1, 1}}},
        {"one entry", {50}, {true}, {{0, 0}, {1, 1}}},
        {"the middle one off", {1, 5, 1}, {true, false, true}, {{0, 0}, {0.5f, 0.5f}, {1, 1}}},
        {"none enabled", {1, 2}, {false, false}, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<WeightedChoice> choice = Choice(c.weights);
        for (size_t i = 0; i < c.enabled.size(); ++i)
            choice->enabled->set_Item(int32_t(i), c.enabled[i]);
        choice->BuildCurve();
        ExpectCurve(choice->selectionCurve, c.keys);
        for (size_t i = 0; i < c.enabled.size(); ++i)
            EXPECT_EQ(choice->labels->get_Item(int32_t(i))->ToUTF8() == "off", !c.enabled[i]);
    }
    // Midpoints of the weight mode: the centres of the intervals.
    Ref<WeightedChoice> choice = Choice({1, 3});
    EXPECT_FLOAT_EQ(choice->midpoints->get_Item(0), 0.125f);
    EXPECT_FLOAT_EQ(choice->midpoints->get_Item(1), 0.625f);
}

TEST(WeightedChoice, RangeModeMovesKeysThatWouldMeet)
{
    struct Case
    {
        const char* what;
        float firstEnd, secondEnd;
        std::vector<Key> keys;
    };
    for (const Case& c : {Case{"ends 50, 50", 50, 50, {{0, 0}, {0.5f, 0.5f}, {0.51f, 1}}},
                          Case{"ends 100, 100", 100, 100, {{0, 0}, {0.99f, 0.5f}, {1, 1}}}})
    {
        SCOPED_TRACE(c.what);
        Ref<WeightedChoice> choice = Choice({50, 50}, true);
        choice->ranges->set_Item(0, Vector2(0, c.firstEnd));
        choice->ranges->set_Item(1, Vector2(c.firstEnd, c.secondEnd));
        choice->BuildCurve();
        ExpectCurve(choice->selectionCurve, c.keys);
    }
}

TEST(WeightedChoice, EvenRangesShareTheIntervalAmongTheEnabledEntries)
{
    Ref<WeightedChoice> choice = Choice({50, 50, 50, 50}, true);
    choice->ranges->set_Item(1, Vector2(7, 9));
    choice->enabled->set_Item(1, false);
    choice->EvenRanges();
    const Vector2 expected[] = {{0, 33.3333f}, {7, 9}, {33.3333f, 66.6667f}, {66.6667f, 100}};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(choice->ranges->get_Item(i).x, expected[i].x, 1e-3f);
        EXPECT_NEAR(choice->ranges->get_Item(i).y, expected[i].y, 1e-3f);
    }
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(3).y, 100.0f); // exactly
}

TEST(WeightedChoice, AdjustRangesKeepsTheEnabledRangesContiguous)
{
    Ref<WeightedChoice> choice = Choice({50, 50, 50}, true);
    choice->EvenRanges();
    choice->ranges->set_Item(1, Vector2(20, 80)); // the middle range edited
    choice->AdjustRanges(1);
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(0).x, 0);
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(0).y, 20);
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(2).x, 80);
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(2).y, 100);
    // An end below its start becomes start + 0.5.
    choice->ranges->set_Item(1, Vector2(40, 10));
    choice->AdjustRanges(1);
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(1).y, 40.5f);
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(2).x, 40.5f);
}

TEST(WeightedChoice, SwapEntriesInRangeModeKeepsTheIntervalsWhereTheyAre)
{
    Ref<WeightedChoice> choice = Choice({10, 30}, true);
    choice->ranges->set_Item(0, Vector2(0, 25));
    choice->ranges->set_Item(1, Vector2(25, 100));
    choice->enabled->set_Item(1, false);
    choice->SwapEntries(0, 1);
    EXPECT_FLOAT_EQ(choice->weights->get_Item(0), 30);
    EXPECT_FALSE(choice->enabled->get_Item(0));
    EXPECT_TRUE(choice->enabled->get_Item(1));
    EXPECT_FLOAT_EQ(choice->ranges->get_Item(0).y, 25); // the ranges stay
    // The enabled entry now sits in the second interval: its key is at that interval's end.
    ExpectCurve(choice->selectionCurve, {{0, 0}, {1, 1}});
}

TEST(WeightedChoice, InsertRemoveAndSyncKeepTheListsParallel)
{
    Ref<WeightedChoice> choice = WeightedChoice::New();
    choice->InsertEntry(0, 50);
    EXPECT_EQ(choice->ranges->get_Item(0), Vector2(0, 100));
    ExpectCurve(choice->selectionCurve, {{0, 0}, {1, 1}});
    choice->InsertEntry(1, 50);
    EXPECT_EQ(choice->ranges->get_Item(1), Vector2(100, 100));
    choice->RemoveEntry(0);
    for (auto count : {choice->weights->get_Count(), choice->ranges->get_Count(), choice->midpoints->get_Count(),
                       choice->enabled->get_Count(), choice->extras->get_Count(), choice->labels->get_Count()})
        EXPECT_EQ(count, 1);
    // A record stored before the ranges existed gets them back, evenly.
    choice->InsertEntry(1, 50);
    choice->ranges->Clear();
    choice->extras->Clear();
    choice->rangeMode = true;
    choice->SyncRanges();
    ASSERT_EQ(choice->ranges->get_Count(), 2);
    EXPECT_EQ(choice->ranges->get_Item(0), Vector2(0, 50));
    EXPECT_EQ(choice->ranges->get_Item(1), Vector2(50, 100));
}

TEST(WeightedChoiceB, BuildsTheWeightModeCurve)
{
    Ref<WeightedChoiceB> choice = WeightedChoiceB::New();
    choice->InsertEntry(0, 1);
    choice->InsertEntry(1, 3);
    ExpectCurve(choice->selectionCurve, {{0, 0}, {0.25f, 0.5f}, {1, 1}});
    choice->SwapEntries(0, 1);
    ExpectCurve(choice->selectionCurve, {{0, 0}, {0.75f, 0.5f}, {1, 1}});
    choice->RemoveEntry(0);
    ExpectCurve(choice->selectionCurve, {{0, 0}, {1, 1}});
}
} // namespace
