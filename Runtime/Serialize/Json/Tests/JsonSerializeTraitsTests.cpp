#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtrJsonTraits.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Serialize/Json/Tests/JsonTestTypes.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// The compact text of a value written as the member "v", without the root braces.
template<class T>
std::string MemberText(T value, uint32_t options = 0)
{
    const std::string text = WriteJsonMember(value, 0, options);
    return text.substr(5, text.size() - 6);
}

// Written, then read back into a value that starts as `start`.
template<class T>
T RoundTrip(T value, T start)
{
    return ReadJsonMember(MemberText(value), start);
}

// A style-like holder of a font reference in the instance-ID form.
struct FontHolder
{
    DECLARE_SERIALIZE(FontHolder)
    PPtr<Object> font;
};

template<class TransferFunction>
void FontHolder::Transfer(TransferFunction& transfer)
{
    JsonInstanceIDReference<Object> reference(font);
    transfer.Transfer(reference, "m_Font");
}
} // namespace

TEST(JsonSerializeTraits, MathValueTypes_MembersInOrder)
{
    EXPECT_EQ(MemberText(Vector2f(1, -2)), "{\"x\":1.0,\"y\":-2.0}");
    EXPECT_EQ(MemberText(Vector3f(1, 2, 3)), "{\"x\":1.0,\"y\":2.0,\"z\":3.0}");
    EXPECT_EQ(MemberText(Vector4f(1, 2, 3, 4)), "{\"x\":1.0,\"y\":2.0,\"z\":3.0,\"w\":4.0}");
    EXPECT_EQ(MemberText(Quaternionf(0, 0, 0, 1)), "{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0}");
    EXPECT_EQ(MemberText(Rectf(1, 2, 3, 4)),
              "{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}");
    EXPECT_EQ(MemberText(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f))),
              "{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"m_Extent\":{\"x\":0.5,\"y\":0.5,\"z\":0.5}}");
    EXPECT_EQ(MemberText(ColorRGBAf(1, 0.5f, 0, 0.25f)), "{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":0.25}");
    EXPECT_EQ(MemberText(ColorRGBA32(255, 128, 0, 7)), "{\"r\":255,\"g\":128,\"b\":0,\"a\":7}");
    EXPECT_EQ(MemberText(BitField(0x21)), "{\"serializedVersion\":\"2\",\"m_Bits\":33}");
    EXPECT_EQ(MemberText(Keyframe(1, 2, 3, 4)),
              "{\"serializedVersion\":\"2\",\"time\":1.0,\"value\":2.0,\"inSlope\":3.0,\"outSlope\":4.0}");
}

TEST(JsonSerializeTraits, Matrix_ElementsRowByRow)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    EXPECT_EQ(MemberText(matrix),
              "{\"e00\":0.0,\"e01\":4.0,\"e02\":8.0,\"e03\":12.0,\"e10\":1.0,\"e11\":5.0,\"e12\":9.0,\"e13\":13.0,"
              "\"e20\":2.0,\"e21\":6.0,\"e22\":10.0,\"e23\":14.0,\"e30\":3.0,\"e31\":7.0,\"e32\":11.0,\"e33\":15.0}");
    Matrix4x4f back;
    for (int i = 0; i < 16; ++i)
        back[i] = -1.0f;
    back = RoundTrip(matrix, back);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], matrix[i]) << i;
}

TEST(JsonSerializeTraits, MathValueTypes_MissingComponentsKeepTheirValue)
{
    EXPECT_EQ(ReadJsonMember("{\"x\":1}", Rectf(5, 6, 7, 8)), Rectf(1, 6, 7, 8));
    EXPECT_EQ(ReadJsonMember("{\"z\":\"2.5\",\"w\":true}", Quaternionf(1, 2, 3, 4)), Quaternionf(1, 2, 2.5f, 0));
    EXPECT_EQ(ReadJsonMember("{\"m_Extent\":{\"y\":9}}", AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2))),
              AABB(Vector3f(1, 1, 1), Vector3f(2, 9, 2)));
    EXPECT_EQ(ReadJsonMember("{\"b\":300,\"a\":-1}", ColorRGBA32(1, 2, 3, 4)), ColorRGBA32(1, 2, 44, 0));
    EXPECT_EQ(ReadJsonMember("[1,2]", Vector2f(3, 4)), Vector2f(3, 4));

    Keyframe key = ReadJsonMember("{\"outSlope\":4,\"time\":1,\"inSlope\":3,\"value\":2}", Keyframe(0, 0));
    EXPECT_EQ(key, Keyframe(1, 2, 3, 4));
}

TEST(JsonSerializeTraits, MathValueTypes_RoundTrip)
{
    EXPECT_EQ(RoundTrip(Vector3f(0.1f, -1e-30f, 3e38f), Vector3f(0, 0, 0)), Vector3f(0.1f, -1e-30f, 3e38f));
    EXPECT_EQ(RoundTrip(Rectf(0.3f, 0.7f, 1, 2), Rectf(0, 0, 0, 0)), Rectf(0.3f, 0.7f, 1, 2));
    EXPECT_EQ(RoundTrip(ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f), ColorRGBAf(0, 0, 0, 0)),
              ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(RoundTrip(BitField(0xFFFFFFFF), BitField(0)), BitField(0xFFFFFFFF));
    EXPECT_EQ(RoundTrip(BitField(0x21), BitField(0)), BitField(0x21));
}

TEST(JsonSerializeTraits, BitField_Version1MasksWithBit5GainTheUpperLayers)
{
    struct Case
    {
        const char* json;
        uint32_t bits;
    } cases[] = {
        {"{\"m_Bits\":33}", 0xFFFF0021u},
        {"{\"m_Bits\":33,\"serializedVersion\":1}", 0xFFFF0021u},
        {"{\"m_Bits\":33,\"serializedVersion\":2}", 33u},
        {"{\"serializedVersion\":\"2\",\"m_Bits\":33}", 33u},
        {"{\"m_Bits\":1}", 1u},
        {"{\"m_Bits\":32768}", 32768u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadJsonMember(c.json, BitField(0)).m_Bits, c.bits) << c.json;

    // Elements of an array share the array's position, so the first element's version holds for all.
    dynamic_array<BitField> masks =
        ReadJsonMember("[{\"m_Bits\":33}, {\"m_Bits\":33, \"serializedVersion\":2}]", dynamic_array<BitField>());
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0].m_Bits, 0xFFFF0021u);
    EXPECT_EQ(masks[1].m_Bits, 0xFFFF0021u);
}

TEST(JsonSerializeTraits, AnimationCurve_VersionKeysAndWrapModes)
{
    AnimationCurve empty;
    EXPECT_EQ(
        MemberText(empty),
        "{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":2,\"m_PostInfinity\":2,\"m_RotationOrder\":4}");

    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 0, 1, 1));
    curve.AddKey(Keyframe(1, 2, 0, 0));
    curve.SetPreInfinityCode(kInfinityRepeat);
    curve.SetRotationOrder(1);
    EXPECT_EQ(MemberText(curve),
              "{\"serializedVersion\":\"2\",\"m_Curve\":["
              "{\"serializedVersion\":\"2\",\"time\":0.0,\"value\":0.0,\"inSlope\":1.0,\"outSlope\":1.0},"
              "{\"serializedVersion\":\"2\",\"time\":1.0,\"value\":2.0,\"inSlope\":0.0,\"outSlope\":0.0}],"
              "\"m_PreInfinity\":1,\"m_PostInfinity\":2,\"m_RotationOrder\":1}");

    AnimationCurve back = RoundTrip(curve, AnimationCurve());
    ASSERT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetKey(1), Keyframe(1, 2, 0, 0));
    EXPECT_EQ(back.GetPreInfinityCode(), kInfinityRepeat);
    EXPECT_EQ(back.GetRotationOrder(), 1);
    EXPECT_EQ(back.Evaluate(0.5f), curve.Evaluate(0.5f));
}

TEST(JsonSerializeTraits, AnimationCurve_NullKeysEmptyTheCurveAndResetTheCache)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 1));
    curve.AddKey(Keyframe(1, 1));
    curve.SetPostInfinityCode(kInfinityPingPong);
    EXPECT_EQ(curve.Evaluate(0.5f), 1.0f); // fills the evaluation cache

    curve = ReadJsonMember("{\"m_Curve\":null}", curve);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.GetPostInfinityCode(), kInfinityPingPong);

    curve = ReadJsonMember("{\"m_Curve\":[{\"time\":0,\"value\":5},{\"time\":1,\"value\":5}]}", curve);
    EXPECT_EQ(curve.Evaluate(0.5f), 5.0f);

    LogRecorder log;
    curve = ReadJsonMember("{\"m_Curve\":{},\"m_PreInfinity\":0}", curve);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetPreInfinityCode(), kInfinityPingPong);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unexpected node type."});
}

TEST(JsonSerializeTraits, Gradient_AllEightSlotsAndKeyCountRepair)
{
    Gradient gradient;
    GradientColorKey colors[2] = {{ColorRGBAf(1.0f, 128.0f / 255.0f, 0.0f), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    gradient.SetColorKeys(colors, 2);
    const std::string text = MemberText(gradient);
    EXPECT_EQ(text.rfind("{\"key0\":{\"r\":255,\"g\":128,\"b\":0,\"a\":255},\"key1\":", 0), 0u) << text;
    for (const char* member :
         {"\"key7\":", "\"ctime7\":", "\"atime7\":", "\"m_Mode\":0", "\"m_NumColorKeys\":2", "\"m_NumAlphaKeys\":2}"})
        EXPECT_NE(text.find(member), std::string::npos) << member;
    EXPECT_EQ(RoundTrip(gradient, Gradient()), gradient);

    Gradient repaired =
        ReadJsonMember("{\"key0\":{\"r\":10,\"g\":20,\"b\":30,\"a\":40},\"key1\":{\"r\":0,\"g\":0,\"b\":0,\"a\":0},"
                       "\"ctime0\":500,\"atime0\":600,\"m_NumColorKeys\":0,\"m_NumAlphaKeys\":0}",
                       Gradient());
    EXPECT_EQ(repaired.GetNumColorKeys(), 2);
    EXPECT_EQ(repaired.GetNumAlphaKeys(), 2);
    EXPECT_EQ(repaired.GetKey(1), ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(repaired.GetColorTime(0), 0);
    EXPECT_EQ(repaired.GetColorTime(1), 65535);
    EXPECT_EQ(repaired.GetAlphaTime(1), 65535);

    Gradient capped = ReadJsonMember("{\"m_NumColorKeys\":200,\"m_NumAlphaKeys\":9}", Gradient());
    EXPECT_EQ(capped.GetNumColorKeys(), 8);
    EXPECT_EQ(capped.GetNumAlphaKeys(), 8);
}

TEST(JsonSerializeTraits, ObjectReference_InstanceIdentifierForm)
{
    EXPECT_EQ(MemberText(PPtr<Object>()), "{\"m_FileID\":0,\"m_PathID\":0}");
    EXPECT_EQ(MemberText(PPtr<Object>(1234)), "{\"m_FileID\":1234,\"m_PathID\":0}");
    EXPECT_EQ(RoundTrip(PPtr<Object>(-56), PPtr<Object>(7)).GetInstanceID(), -56);

    EXPECT_EQ(ReadJsonMember("{}", PPtr<Object>(7)).GetInstanceID(), 7);
    EXPECT_EQ(ReadJsonMember("{\"m_PathID\":99}", PPtr<Object>(7)).GetInstanceID(), 7);
    EXPECT_EQ(ReadJsonMember("{\"m_FileID\":5,\"m_PathID\":99}", PPtr<Object>(7)).GetInstanceID(), 5);
    EXPECT_EQ(ReadJsonMember("null", PPtr<Object>(7)).GetInstanceID(), 7);

    std::vector<PPtr<Object>> references{PPtr<Object>(3), PPtr<Object>()};
    EXPECT_EQ(MemberText(references), "[{\"m_FileID\":3,\"m_PathID\":0},{\"m_FileID\":0,\"m_PathID\":0}]");
    std::vector<PPtr<Object>> readBack = RoundTrip(references, std::vector<PPtr<Object>>());
    ASSERT_EQ(readBack.size(), 2u);
    EXPECT_EQ(readBack[0].GetInstanceID(), 3);
    EXPECT_EQ(readBack[1].GetInstanceID(), 0);
}

TEST(JsonSerializeTraits, ObjectReference_FileAndPathIdentifiersUnderOption0)
{
    TablePersistentManager manager;
    manager.table.push_back({42, {2, 9000000000ll}});
    EXPECT_EQ(MemberText(PPtr<Object>(42), 1), "{\"m_FileID\":2,\"m_PathID\":9000000000}");

    std::string text = "{\"v\":{\"m_FileID\":2,\"m_PathID\":9000000000},\"w\":{}}";
    JsonReadTransfer transfer(text.data(), 1, kMemDefault, true);
    PPtr<Object> reference(7), missing(8);
    transfer.Transfer(reference, "v");
    transfer.Transfer(missing, "w");
    EXPECT_EQ(reference.GetInstanceID(), 42);
    EXPECT_EQ(missing.GetInstanceID(), 0);
}

TEST(JsonSerializeTraits, InstanceIDReference_PresentObjectWithoutIdClears)
{
    FontHolder holder;
    holder.font.SetInstanceID(12);
    EXPECT_EQ(WriteJson(holder), "{\"m_Font\":{\"instanceID\":12}}");

    ReadJson("{\"other\":1}", holder);
    EXPECT_EQ(holder.font.GetInstanceID(), 12);
    ReadJson("{\"m_Font\":{\"instanceID\":30}}", holder);
    EXPECT_EQ(holder.font.GetInstanceID(), 30);
    ReadJson("{\"m_Font\":{}}", holder);
    EXPECT_EQ(holder.font.GetInstanceID(), 0);
}
