// Clips in the content: the text form of Content/clips read into AnimationClip (curves by path
// and property or by class and attribute, tangents, wrap modes, events) and its refusals.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tools/ContentBuilder/ClipSource.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
struct Clip
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    ~Clip() { DestroyObjectChecked(clip, true); }
    std::string Fill(const std::string& text) { return FillClipFromJsonText(*clip, text, "clips/Walk.json"); }
};
} // namespace

TEST(ClipSource, CurvesEventsAndSettingsReachTheClip)
{
    Clip c;
    ASSERT_EQ(c.Fill(R"({"wrapMode": "pingpong", "sampleRate": 30,
        "curves": [{"path": "Turret", "property": "position", "keys": [[0, 0, 0, 0], [2, 4, 0, 0]]},
                   {"path": "Turret", "property": "euler", "tangents": "constant", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]},
                   {"path": "", "property": "rotation", "keys": [[0, 0, 0, 0, 1]]},
                   {"path": "Lamp", "class": "Light", "attribute": "m_Intensity", "tangents": "smooth",
                    "keys": [[0, 0], [1, 2], [2, 0]]},
                   {"path": "Flag", "class": "Renderer", "attribute": "_Color.r", "keys": [[0, 0], [1, 1]]}],
        "events": [{"time": 1.5, "function": "Late"}, {"time": 0.5, "function": "Early", "int": 3, "string": "x"}]})"),
              "");
    AnimationClip& clip = *c.clip;
    EXPECT_TRUE(clip.IsLegacy());
    EXPECT_EQ(clip.GetWrapMode(), kWrapPingPong);
    EXPECT_EQ(clip.GetSampleRate(), 30.0f);
    ASSERT_EQ(clip.GetPositionCurves().size(), 1u);
    EXPECT_NEAR(clip.GetPositionCurves()[0].curve.EvaluateClamp(0.5f).x, 1.0f, 1e-5f) << "linear by default";
    EXPECT_EQ(clip.GetEulerCurves()[0].curve.EvaluateClamp(0.9f).y, 0.0f) << "constant steps";
    EXPECT_EQ(clip.GetRotationCurves().size(), 1u);
    ASSERT_EQ(clip.GetFloatCurves().size(), 2u);
    EXPECT_EQ(clip.GetFloatCurves()[0].classID, 108);
    EXPECT_EQ(clip.GetFloatCurves()[0].curve.GetKey(1).inSlope, 0.0f) << "smooth: through the neighbours";
    EXPECT_EQ(clip.GetFloatCurves()[1].classID, 21) << "material values live on the renderer";
    ASSERT_EQ(clip.GetEvents().size(), 2u);
    EXPECT_STREQ(clip.GetEvents()[0].functionName.c_str(), "Early") << "kept in time order";
    EXPECT_EQ(clip.GetEvents()[0].intParameter, 3);
    EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 2.0f));
}

TEST(ClipSource, RefusalsNameTheMember)
{
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {R"({"wrapMode": "sometimes"})", "clips/Walk.json: wrapMode: unknown wrap mode \"sometimes\""},
        {R"({"wrapMode": 3})", "clips/Walk.json: wrapMode: 3 is not a wrap mode (0, 1, 2, 4, 8)"},
        {R"({"speed": 2})",
         "clips/Walk.json: speed: no such member of a clip (legacy, wrapMode, sampleRate, compressed, curves, events)"},
        {R"({"curves": [{"path": "A", "property": "position", "keys": [[0, 1, 2]]}]})",
         "clips/Walk.json: curves[0].keys[0]: expected [time, 3 values]"},
        {R"({"curves": [{"path": "A", "property": "scale", "keys": [[1, 1, 1, 1], [0, 1, 1, 1]]}]})",
         "clips/Walk.json: curves[0].keys[1]: key times must be finite and rise"},
        {R"({"curves": [{"path": "A", "property": "size", "keys": [[0, 1, 1, 1]]}]})",
         "clips/Walk.json: curves[0].property: expected position, rotation, euler or scale"},
        {R"({"curves": [{"path": "A", "class": "NoSuchClass", "attribute": "x", "keys": [[0, 1]]}]})",
         "clips/Walk.json: curves[0].class: no class \"NoSuchClass\""},
        {R"({"curves": [{"path": "A", "keys": [[0, 1]]}]})",
         "clips/Walk.json: curves[0]: a curve names a property, or a class and an attribute"},
        {R"({"events": [{"function": "F"}]})", "clips/Walk.json: events[0].time: missing"},
        {R"({"events": [{"time": 1}]})", "clips/Walk.json: events[0].function: missing"},
    };
    for (const auto& c : cases)
    {
        Clip clip;
        EXPECT_EQ(clip.Fill(c.source), c.error) << c.source;
    }
}

// A curve of objects names built assets by "@asset:": it becomes an object-reference curve of
// those objects; names the build does not know, and keys out of order, are refused.
TEST(ClipSource, ObjectCurvesNameBuiltAssets)
{
    AssetReferenceScope resolving(
        [](const std::string& text, const std::string&, int32_t& instanceID, std::string& reason) {
            if (text == "@asset:art/flags/red" || text == "@asset:art/flags/blue")
            {
                instanceID = text == "@asset:art/flags/red" ? 501 : 502;
                return true;
            }
            reason = "no asset " + text.substr(7);
            return false;
        });
    Clip c;
    ASSERT_EQ(c.Fill(R"({"curves": [{"path": "Flag", "class": "SpriteRenderer", "attribute": "m_Sprite",
        "objects": [[0, "@asset:art/flags/red"], [0.5, "@asset:art/flags/blue"]]}]})"),
              "");
    ASSERT_EQ(c.clip->GetPPtrCurves().size(), 1u);
    const PPtrCurve& curve = c.clip->GetPPtrCurves()[0];
    EXPECT_STREQ(curve.path.c_str(), "Flag");
    EXPECT_STREQ(curve.attribute.c_str(), "m_Sprite");
    EXPECT_EQ(curve.classID, 212);
    EXPECT_EQ(curve.Evaluate(0.25f), 501);
    EXPECT_EQ(curve.Evaluate(0.5f), 502);

    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {R"({"curves": [{"path": "F", "class": "SpriteRenderer", "attribute": "m_Sprite",
            "objects": [[0, "@asset:art/flags/green"]]}]})",
         "clips/Walk.json: curves[0].objects[0]: no asset art/flags/green"},
        {R"({"curves": [{"path": "F", "class": "SpriteRenderer", "attribute": "m_Sprite",
            "objects": [[1, "@asset:art/flags/red"], [1, "@asset:art/flags/blue"]]}]})",
         "clips/Walk.json: curves[0].objects[1]: key times must be finite and rise"},
        {R"({"curves": [{"path": "F", "class": "SpriteRenderer", "attribute": "m_Sprite", "keys": [[0, 1]],
            "objects": [[0, "@asset:art/flags/red"]]}]})",
         "clips/Walk.json: curves[0]: a curve of objects has no keys, property or tangents"},
        {R"({"curves": [{"path": "F", "objects": [[0, "@asset:art/flags/red"]]}]})",
         "clips/Walk.json: curves[0]: a curve of objects names a class and an attribute"},
        {R"({"curves": [{"path": "F", "class": "SpriteRenderer", "attribute": "m_Sprite", "objects": [[0, 3]]}]})",
         "clips/Walk.json: curves[0].objects[0]: expected [time, \"@asset:<name>\"]"},
    };
    for (const auto& c : cases)
    {
        Clip clip;
        EXPECT_EQ(clip.Fill(c.source), c.error) << c.source;
    }
}
