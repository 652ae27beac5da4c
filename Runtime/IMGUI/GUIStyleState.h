#pragma once
// GUIStyleState: how a GUI style draws in one state (normal, hover, active, focused and their
// "on" forms): a background texture, referenced by instance identifier, and a text colour.
//
//     GUIStyleState state;                           // no background, opaque black text
//     state.m_TextColor = ColorRGBAf(1, 0, 0, 1);
//
// Serialized as "GUIStyleState": "m_Background" ("PPtr<Texture2D>"), then "m_TextColor"
// ("ColorRGBA" with the flow-style flag; its components carry meta flag 1).

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Serialize/TransferBase.h"

// A text colour in its stored form: the components are marked hidden in stored type trees.
struct GUITextColor : ColorRGBAf
{
    GUITextColor() = default;
    constexpr GUITextColor(const ColorRGBAf& color) : ColorRGBAf(color) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", kHideInEditorMask);
        transfer.Transfer(g, "g", kHideInEditorMask);
        transfer.Transfer(b, "b", kHideInEditorMask);
        transfer.Transfer(a, "a", kHideInEditorMask);
    }
};

struct GUIStyleState
{
    // A Texture2D; 0 for none.
    PPtr<Object> m_Background;
    GUITextColor m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    bool operator==(const GUIStyleState& o) const
    {
        return m_Background == o.m_Background && m_TextColor.r == o.m_TextColor.r && m_TextColor.g == o.m_TextColor.g &&
               m_TextColor.b == o.m_TextColor.b && m_TextColor.a == o.m_TextColor.a;
    }

    static const char* GetTypeString() { return "GUIStyleState"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_Background, "m_Background", "PPtr<Texture2D>");
        transfer.Transfer(m_TextColor, "m_TextColor", kFlowStyleFlag);
    }
};
static_assert(sizeof(GUIStyleState) == 20, "scripts address style states in steps of 20 bytes");
