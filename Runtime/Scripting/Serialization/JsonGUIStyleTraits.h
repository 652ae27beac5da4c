#pragma once
// The JSON form of GUI styles: the members of the stored form in the same order, with the font
// and the states' background textures in the instance-ID form ({"instanceID": id}) instead of
// the file-and-path form of other references:
//
//     {"m_Name": "label",
//      "m_Normal": {"m_Background": {"instanceID": 0}, "m_TextColor": {"r": 0.0, ...}}, ... "m_OnFocused",
//      "m_Border": {"m_Left": 0, ...}, "m_Margin", "m_Padding", "m_Overflow",
//      "m_Font": {"instanceID": 0}, "m_FontSize": 0, "m_FontStyle": 0, "m_Alignment": 0,
//      "m_WordWrap": false, "m_RichText": true, "m_TextClipping": 0, "m_ImagePosition": 0,
//      "m_ContentOffset": {"x": 0.0, "y": 0.0}, "m_FixedWidth": 0.0, "m_FixedHeight": 0.0,
//      "m_StretchWidth": true, "m_StretchHeight": false}
//
// Reading: a missing "m_Font" or "m_Background" keeps the reference, a present one without
// "instanceID" clears it; "m_Name" takes any JSON kind as text. The clip offset is not part of
// the form.
//
//     #include "Runtime/Scripting/Serialization/JsonGUIStyleTraits.h"   // before transferring a GUIStyle
//     transfer.Transfer(style, "m_Style");

#include "Runtime/BaseClasses/PPtrJsonTraits.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/Json/JsonSerializeTraits.h"

template<>
struct JsonSerializeTraits<GUIStyleState>
{
    static const char* GetTypeString() { return "GUIStyleState"; }

    template<class TransferFunction>
    static void Transfer(GUIStyleState& state, TransferFunction& transfer)
    {
        JsonInstanceIDReference<Object> background(state.m_Background);
        transfer.TransferWithTypeString(background, "m_Background", "PPtr<Texture2D>");
        transfer.Transfer(state.m_TextColor, "m_TextColor", kFlowStyleFlag);
    }
};

template<>
struct JsonSerializeTraits<GUIStyle>
{
    static const char* GetTypeString() { return "GUIStyle"; }

    template<class TransferFunction>
    static void Transfer(GUIStyle& style, TransferFunction& transfer)
    {
        static const char* const kStateNames[GUIStyle::kStateCount] = {
            "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsetNames[GUIStyle::kOffsetCount] = {"m_Border", "m_Margin", "m_Padding",
                                                                         "m_Overflow"};

        transfer.Transfer(style.m_Name, "m_Name");
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            transfer.Transfer(style.m_States[i], kStateNames[i]);
        for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
            transfer.Transfer(style.m_Offsets[i], kOffsetNames[i]);
        JsonInstanceIDReference<Object> font(style.m_Font);
        transfer.TransferWithTypeString(font, "m_Font", "PPtr<Font>");
        transfer.Transfer(style.m_FontSize, "m_FontSize");
        transfer.Transfer(style.m_FontStyle, "m_FontStyle");
        transfer.Transfer(style.m_Alignment, "m_Alignment");
        transfer.Transfer(style.m_WordWrap, "m_WordWrap");
        transfer.Transfer(style.m_RichText, "m_RichText");
        transfer.Transfer(style.m_Clipping, "m_TextClipping");
        transfer.Transfer(style.m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(style.m_ContentOffset, "m_ContentOffset", kFlowStyleFlag);
        transfer.Transfer(style.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(style.m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(style.m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(style.m_StretchHeight, "m_StretchHeight");
    }
};
