// Terrain curves: presets, inversion, value edits and straightened tangents over real engine curves.
#include <vector>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace
{
using namespace Game::ScriptAssembly;

using KeyList = std::vector<Keyframe>;

KeyList Keys(Ref<AnimationCurve> curve)
{
    Ref<Array<Keyframe>> keys = curve->get_keys();
    return std::vector<Keyframe>(keys->begin(), keys->end());
}

Ref<AnimationCurve> CurveOf(std::vector<Keyframe> keys)
{
    Ref<Array<Keyframe>> array = Array<Keyframe>::New(int64_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        (*array)[int64_t(i)] = keys[i];
    return AnimationCurve::New(array);
}

void ExpectKeys(Ref<AnimationCurve> curve, std::vector<Keyframe> expected)
{
    std::vector<Keyframe> keys = Keys(curve);
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(keys[i].m_Time, expected[i].m_Time);
        EXPECT_FLOAT_EQ(keys[i].m_Value, expected[i].m_Value);
        EXPECT_FLOAT_EQ(keys[i].m_InTangent, expected[i].m_InTangent);
        EXPECT_FLOAT_EQ(keys[i].m_OutTangent, expected[i].m_OutTangent);
    }
}

TEST(TerrainCurve, InvertMirrorsTheValuesAndTangentsAndTwiceGivesBackTheKeys)
{
    Ref<TerrainCurve> c = TerrainCurve::New();
    c->SetRamp();
    const std::vector<Keyframe> ramp = Keys(c->curve);
    c->Invert();
    // The engine's straight line: the slope inside, flat tangents at the ends.
    ExpectKeys(c->curve, {{0, 1, 0, -1}, {1, 0, -1, 0}});
    c->Invert();
    ExpectKeys(c->curve, ramp);
}

TEST(TerrainCurve, SetValueAtInsertsOnceThenOverwritesKeepingTheTangents)
{
    Ref<TerrainCurve> c = TerrainCurve::New();
    c->SetRamp();
    c->SetValueAt(0.5f, 0.3f);
    std::vector<Keyframe> keys = Keys(c->curve);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_FLOAT_EQ(keys[1].m_Value, 0.3f);
    const float in = keys[1].m_InTangent, out = keys[1].m_OutTangent;
    c->SetValueAt(0.5f, 0.8f);
    keys = Keys(c->curve);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_FLOAT_EQ(keys[1].m_Time, 0.5f);
    EXPECT_FLOAT_EQ(keys[1].m_Value, 0.8f);
    EXPECT_FLOAT_EQ(keys[1].m_InTangent, in);
    EXPECT_FLOAT_EQ(keys[1].m_OutTangent, out);
}

TEST(TerrainCurve, MakeLinearGivesEverySegmentItsSlopeAndTheEndsZero)
{
    Ref<TerrainCurve> c = TerrainCurve::New();
    c->curve = CurveOf({{0, 0, 5, 5}, {0.5f, 1, 5, 5}, {1, 0, 5, 5}});
    c->MakeLinear();
    ExpectKeys(c->curve, {{0, 0, 0, 2}, {0.5f, 1, 2, -2}, {1, 0, -2, 0}});
    // The utility's copy leaves its source alone; one key gets flat tangents.
    Ref<AnimationCurve> single = CurveOf({{0.5f, 3, 1, 1}});
    ExpectKeys(CurveUtility::New()->LinearCopy(single), {{0.5f, 3, 0, 0}});
    ExpectKeys(single, {{0.5f, 3, 1, 1}});
}

TEST(TerrainCurve, SetOneResetsTheSixViewSettingsAndTheOtherPresetsLeaveThem)
{
    struct Case
    {
        const char* preset;
        void (TerrainCurve::*apply)();
        int32_t kind;
        float value;
        bool resets;
    };
    for (const Case& c :
         {Case{"ramp", &TerrainCurve::SetRamp, 0, 1, false}, Case{"zero", &TerrainCurve::SetZero, 1, 0, false},
          Case{"one", &TerrainCurve::SetOne, 2, 1, true}})
    {
        SCOPED_TRACE(c.preset);
        Ref<TerrainCurve> curve = TerrainCurve::New();
        curve->viewSize = 10;
        curve->viewOffset = Vector2(1, 2);
        curve->viewScroll = Vector2(3, 4);
        curve->viewSteps = 3;
        curve->viewFactor = 9;
        curve->viewFlag = true;
        curve->viewGrid = Vector2(8, 8);
        curve->weight = 0.25f;
        (curve.get()->*c.apply)();
        EXPECT_EQ(curve->presetKind, c.kind);
        EXPECT_FLOAT_EQ(curve->curve->Evaluate(1.0f), c.value);
        EXPECT_EQ(curve->viewSize, c.resets ? 256.0f : 10.0f);
        EXPECT_EQ(curve->viewOffset.x, c.resets ? 0.0f : 1.0f);
        EXPECT_EQ(curve->viewScroll.y, c.resets ? 0.0f : 4.0f);
        EXPECT_EQ(curve->viewSteps, c.resets ? 7 : 3);
        EXPECT_EQ(curve->viewFactor, c.resets ? 2.0f : 9.0f);
        EXPECT_EQ(curve->viewFlag, !c.resets);
        EXPECT_EQ(curve->viewGrid.x, 8.0f); // never reset
        EXPECT_EQ(curve->weight, 0.25f);
    }
}

TEST(ColoredCurve, StartsAsARampInBothCurvesWithItsColours)
{
    Ref<ColoredCurve> c = ColoredCurve::New();
    ExpectKeys(c->curve, {{0, 0, 0, 1}, {1, 1, 1, 0}});
    ExpectKeys(c->storedCurve, Keys(c->curve));
    EXPECT_EQ(c->displayColor, Color(2, 2, 2, 1));
    EXPECT_EQ(c->strength, 1.0f);
    EXPECT_EQ(c->viewSize, 256.0f); // the base constructor ran first
    c->RestoreCurve();
    ExpectKeys(c->curve, {{0, 0, 0, 1}, {1, 1, 1, 0}});
}
} // namespace
