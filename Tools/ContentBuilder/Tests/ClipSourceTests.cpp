// Clips in the content: the text form of Content/clips read into AnimationClip (curves by path
// and property or by class and attribute, tangents, wrap modes, events) and its refusals.
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Persistence/TransferUtility.h"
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
         "clips/Walk.json: speed: no such member of a clip (legacy, wrapMode, sampleRate, compressed, curves, events, "
         "avatar)"},
        {R"({"curves": [{"path": "", "class": "Animator", "attribute": "Left Arm Down-Up", "keys": [[0, 1]]}]})",
         "clips/Walk.json: curves: \"Animator\" curves belong to a clip that is not legacy (\"legacy\": false)"},
        {R"({"legacy": false, "curves": [{"path": "", "class": "Animator", "attribute": "Left Arm Sideways",
             "keys": [[0, 1]]}]})",
         "clips/Walk.json: curves[0].attribute: \"Left Arm Sideways\" is not a root-motion, goal, muscle, finger or "
         "translation name"},
        {R"({"avatar": "@asset:avatars/Mannequin"})",
         "clips/Walk.json: avatar: only a clip that is not legacy names an avatar"},
        {R"({"legacy": false, "avatar": "Mannequin"})",
         "clips/Walk.json: avatar: expected an avatar of the build (\"@asset:avatars/Mannequin\")"},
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

// A clip that is not legacy is baked: its stored form carries the clip constant (streamed and
// constant parts, in one reserved block when read back) and one generic binding per curve group,
// with the objects of its object-reference curves; --dump lists both.
TEST(ClipSource, ClipsThatAreNotLegacyStoreTheBakedConstantAndBindings)
{
    AssetReferenceScope resolving([](const std::string& text, const std::string&, int32_t& instanceID, std::string&) {
        instanceID = text == "@asset:art/flags/red" ? 501 : 502;
        return true;
    });
    Clip c;
    ASSERT_EQ(c.Fill(R"({"legacy": false, "wrapMode": "loop",
        "curves": [{"path": "Turret", "property": "position", "keys": [[0, 0, 1, 0], [2, 4, 1, 0]]},
                   {"path": "", "property": "rotation", "keys": [[0, 0, 0, 0, 1]]},
                   {"path": "Lamp", "class": "Light", "attribute": "m_Intensity", "keys": [[0, 1], [1, 3]]},
                   {"path": "Hull", "class": "Renderer", "attribute": "material._Color.g", "keys": [[0, 0], [2, 1]]},
                   {"path": "Flag", "class": "SpriteRenderer", "attribute": "m_Sprite",
                    "objects": [[0, "@asset:art/flags/red"], [0.5, "@asset:art/flags/blue"], [1, "@asset:art/flags/red"]]}]})"),
              "");
    EXPECT_FALSE(c.clip->IsLegacy());
    EXPECT_EQ(c.clip->GetFloatCurves()[1].classID, 25) << "material.* values stay on the renderer";
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*c.clip, bytes, 0));
    Clip back;
    ASSERT_TRUE(ReadObjectFromMemory(*back.clip, bytes, 0));
    AnimationClip& clip = *back.clip;
    const torvik::ClipMuscleConstant* constant = clip.GetMuscleClip();
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(clip.GetMuscleClipSize(), c.clip->GetMuscleClipSize());
    const torvik::memory::ChainedAllocator& chain = clip.GetClipAllocator();
    EXPECT_TRUE(chain.head != nullptr && chain.head == chain.tail) << "the stored size reserves every part";
    EXPECT_EQ(clip.GetLength(), 2.0f);
    EXPECT_TRUE(clip.IsLooping());
    const torvik::Clip* parts = constant->m_Clip.Get();
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(torvik::GetClipCurveCount(*parts), 10u);
    EXPECT_EQ(parts->m_StreamedClip.curveCount, 6u) << "position x, y, z, intensity, colour, sprite";
    EXPECT_EQ(parts->m_ConstantClip.dataSize, 4u) << "the one-key rotation";
    EXPECT_EQ(constant->m_ValueArrayDelta.Get()[0].m_Start, 0.0f);
    EXPECT_EQ(constant->m_ValueArrayDelta.Get()[0].m_Stop, 4.0f);
    EXPECT_EQ(constant->m_ValueArrayDelta.Get()[5].m_Stop, 0.0f) << "the sprite curve holds object indices";

    const AnimationClipBindingConstant& bindings = clip.GetBindingConstant();
    const struct
    {
        uint32_t path, attribute;
        uint16_t classID;
        uint8_t customType, isPPtrCurve;
        uint32_t valueType;
    } expected[] = {
        {CRC32("Turret"), 1, 4, 0, 0, torvik::kPositionType},
        {CRC32(""), 2, 4, 0, 0, torvik::kQuaternionType},
        {CRC32("Lamp"), CRC32("m_Intensity"), 108, 25, 0, torvik::kFloatType},
        {CRC32("Hull"), 0x50000000u | (CRC32("_Color") & 0x0FFFFFFFu), 25, 22, 0, torvik::kFloatType},
        {CRC32("Flag"), 0, 212, 23, 1, torvik::kIntType},
    };
    ASSERT_EQ(bindings.genericBindings.size(), std::size(expected));
    const torvik::ValueArrayConstant* values = parts->m_Binding.Get();
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->m_Count, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const GenericBinding& b = bindings.genericBindings[i];
        EXPECT_EQ(b.path, expected[i].path) << i;
        EXPECT_EQ(b.attribute, expected[i].attribute) << i;
        EXPECT_EQ(b.classID, expected[i].classID) << i;
        EXPECT_EQ(b.customType, expected[i].customType) << i;
        EXPECT_EQ(b.isPPtrCurve, expected[i].isPPtrCurve) << i;
        EXPECT_EQ(values->m_ValueArray.Get()[i].m_Type, expected[i].valueType) << i;
        EXPECT_EQ(values->m_ValueArray.Get()[i].m_ID, i < 2 ? b.path : b.attribute) << i;
    }
    ASSERT_EQ(bindings.pptrCurveMapping.size(), 2u);
    EXPECT_EQ(bindings.pptrCurveMapping[0].GetInstanceID(), 501);
    EXPECT_EQ(bindings.pptrCurveMapping[1].GetInstanceID(), 502);

    const std::string listing =
        DescribeStoredClip(TypeOf<AnimationClip>()->persistentTypeID, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_NE(listing.find("not legacy, baked constant of " + std::to_string(clip.GetMuscleClipSize()) +
                           " bytes: 10 curves (6 streamed, 0 dense, 4 constant), 0.000 to 2.000 s"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("binding 3: path "), std::string::npos) << listing;
    EXPECT_NE(listing.find("class 212, custom type 23, object references"), std::string::npos) << listing;

    // A legacy clip stores no constant.
    Clip legacy;
    ASSERT_EQ(
        legacy.Fill(R"({"curves": [{"path": "A", "property": "position", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]})"),
        "");
    EXPECT_EQ(legacy.clip->GetMuscleClip(), nullptr);
    EXPECT_TRUE(legacy.clip->GetBindingConstant().genericBindings.empty());

    const struct
    {
        const char* source;
        const char* error;
    } refusals[] = {
        {R"({"legacy": false, "curves": [{"path": "A", "property": "euler", "keys": [[0, 0, 0, 0]]}]})",
         "clips/Walk.json: curves: a clip that is not legacy takes rotations as \"rotation\" quaternions, not "
         "\"euler\""},
        {R"({"legacy": false, "curves": [{"path": "A", "class": "Renderer", "attribute": "[1]._Color.r",
            "keys": [[0, 0]]}]})",
         "clips/Walk.json: curves: a clip that is not legacy animates material values as \"material.<name>\" or "
         "\"material.<name>.<r, g, b, a, x, y, z or w>\", not \"[1]._Color.r\""},
    };
    for (const auto& r : refusals)
    {
        Clip refused;
        EXPECT_EQ(refused.Fill(r.source), r.error) << r.source;
    }
}
