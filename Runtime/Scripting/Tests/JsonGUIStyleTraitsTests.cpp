// The JSON form of GUI styles: the stored members with instance-ID references.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Scripting/Serialization/JsonGUIStyleTraits.h"
#include "Runtime/Serialize/Json/Tests/JsonTestTypes.h"

namespace
{
// The compact text of a value written as the member "v", without the root braces.
template<class T>
std::string MemberText(T& value)
{
    const std::string text = WriteJsonMember(value);
    return text.substr(5, text.size() - 6);
}

GUIStyle SampleStyle()
{
    GUIStyle style;
    style.m_Name = "label";
    style.GetState(GUIStyle::kHover).m_Background.SetInstanceID(42);
    style.GetState(GUIStyle::kHover).m_TextColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    style.GetOffset(GUIStyle::kPadding) = RectOffset(4, 4, 2, -2);
    style.m_Font.SetInstanceID(7);
    style.m_FontSize = 18;
    style.m_FontStyle = 1;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_Clipping = 1;
    style.m_ImagePosition = 2;
    style.m_ContentOffset = Vector2f(1.5f, -1.0f);
    style.m_ClipOffset = Vector2f(9.0f, 9.0f);
    style.m_FixedWidth = 120.0f;
    style.m_FixedHeight = 24.0f;
    style.m_StretchHeight = true;
    return style;
}
} // namespace

TEST(JsonSerializeTraits, GUIStyle_MembersInStoredOrderWithInstanceIDReferences)
{
    GUIStyle style = SampleStyle();
    const std::string state =
        "{\"m_Background\":{\"instanceID\":0},\"m_TextColor\":{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}}";
    const std::string hover =
        "{\"m_Background\":{\"instanceID\":42},\"m_TextColor\":{\"r\":1.0,\"g\":0.5,\"b\":0.25,\"a\":1.0}}";
    const std::string zero = "{\"m_Left\":0,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0}";
    const std::string expected =
        "{\"m_Name\":\"label\",\"m_Normal\":" + state + ",\"m_Hover\":" + hover + ",\"m_Active\":" + state +
        ",\"m_Focused\":" + state + ",\"m_OnNormal\":" + state + ",\"m_OnHover\":" + state +
        ",\"m_OnActive\":" + state + ",\"m_OnFocused\":" + state + ",\"m_Border\":" + zero + ",\"m_Margin\":" + zero +
        ",\"m_Padding\":{\"m_Left\":4,\"m_Right\":4,\"m_Top\":2,\"m_Bottom\":-2},\"m_Overflow\":" + zero +
        ",\"m_Font\":{\"instanceID\":7},\"m_FontSize\":18,\"m_FontStyle\":1,\"m_Alignment\":4,\"m_WordWrap\":true,"
        "\"m_RichText\":true,\"m_TextClipping\":1,\"m_ImagePosition\":2,\"m_ContentOffset\":{\"x\":1.5,\"y\":-1.0},"
        "\"m_FixedWidth\":120.0,\"m_FixedHeight\":24.0,\"m_StretchWidth\":true,\"m_StretchHeight\":true}";
    EXPECT_EQ(MemberText(style), expected);
}

TEST(JsonSerializeTraits, GUIStyle_RoundTripAndReferenceRules)
{
    GUIStyle written = SampleStyle();
    GUIStyle read = ReadJsonMember(MemberText(written), GUIStyle());
    written.m_ClipOffset = Vector2f(0.0f, 0.0f); // not part of the form
    EXPECT_TRUE(read == written);

    struct Case
    {
        const char* text;
        int32_t font;
        int32_t background; // of the normal state
        const char* name;
    };
    const Case cases[] = {
        {"{}", 7, 3, "kept"},                                                 // missing: kept
        {"{\"m_Font\":{},\"m_Normal\":{\"m_Background\":{}}}", 0, 0, "kept"}, // present without id: cleared
        {"{\"m_Font\":{\"instanceID\":9},\"m_Name\":12}", 9, 3, "12"},        // any kind is text for the name
        {"{\"m_Name\":null,\"m_Normal\":{\"m_TextColor\":{\"r\":1}}}", 7, 3, ""},
    };
    for (const Case& c : cases)
    {
        GUIStyle start;
        start.m_Name = "kept";
        start.m_Font.SetInstanceID(7);
        start.GetState(GUIStyle::kNormal).m_Background.SetInstanceID(3);
        const GUIStyle style = ReadJsonMember(c.text, start);
        EXPECT_EQ(style.m_Font.GetInstanceID(), c.font) << c.text;
        EXPECT_EQ(style.GetState(GUIStyle::kNormal).m_Background.GetInstanceID(), c.background) << c.text;
        EXPECT_EQ(std::string(style.m_Name.c_str()), c.name) << c.text;
    }
}
