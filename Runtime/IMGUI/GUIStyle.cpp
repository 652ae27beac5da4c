#include "Runtime/IMGUI/GUIStyle.h"

#include <cstddef>

// Scripts hold addresses into the record (GetStyleStatePtr, GetRectOffsetPtr): states start
// right after the name, offsets right after the states.
static_assert(sizeof(EngineString) == 24, "the name takes 24 bytes");
static_assert(offsetof(GUIStyle, m_States) == 24, "states follow the name");
static_assert(offsetof(GUIStyle, m_Offsets) == 184, "offsets follow the eight states");

bool GUIStyle::operator==(const GUIStyle& o) const
{
    for (int i = 0; i < kStateCount; ++i)
        if (!(m_States[i] == o.m_States[i]))
            return false;
    for (int i = 0; i < kOffsetCount; ++i)
        if (!(m_Offsets[i] == o.m_Offsets[i]))
            return false;
    return m_Name == o.m_Name && m_Font == o.m_Font && m_Alignment == o.m_Alignment && m_WordWrap == o.m_WordWrap &&
           m_RichText == o.m_RichText && m_Clipping == o.m_Clipping && m_ImagePosition == o.m_ImagePosition &&
           m_ContentOffset.x == o.m_ContentOffset.x && m_ContentOffset.y == o.m_ContentOffset.y &&
           m_ClipOffset.x == o.m_ClipOffset.x && m_ClipOffset.y == o.m_ClipOffset.y && m_FixedWidth == o.m_FixedWidth &&
           m_FixedHeight == o.m_FixedHeight && m_FontSize == o.m_FontSize && m_FontStyle == o.m_FontStyle &&
           m_StretchWidth == o.m_StretchWidth && m_StretchHeight == o.m_StretchHeight;
}
