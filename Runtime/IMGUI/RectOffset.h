#pragma once
// RectOffset: four edge offsets in pixels (left, right, top, bottom) that GUI styles use for
// borders, margins, padding and overflow. Negative values are allowed and keep their sign.
//
//     RectOffset padding(4, 4, 2, 2);
//     Rectf inner = padding.Remove(outer);           // shrink by the offsets
//     Rectf again = padding.Add(inner);              // == outer
//
// Serialized as "RectOffset": "m_Left", "m_Right", "m_Top", "m_Bottom" (int32 each).

#include <cstdint>

#include "Runtime/Core/Math/Rect.h"

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    RectOffset() = default;
    RectOffset(int32_t left, int32_t right, int32_t top, int32_t bottom)
        : m_Left(left), m_Right(right), m_Top(top), m_Bottom(bottom)
    {
    }

    int32_t GetHorizontal() const { return m_Left + m_Right; }
    int32_t GetVertical() const { return m_Top + m_Bottom; }
    // (x - left, y - top, width + left + right, height + top + bottom).
    Rectf Add(const Rectf& rect) const;
    // (x + left, y + top, width - left - right, height - top - bottom).
    Rectf Remove(const Rectf& rect) const;

    bool operator==(const RectOffset& o) const
    {
        return m_Left == o.m_Left && m_Right == o.m_Right && m_Top == o.m_Top && m_Bottom == o.m_Bottom;
    }

    static const char* GetTypeString() { return "RectOffset"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};
static_assert(sizeof(RectOffset) == 16, "scripts copy rect offsets as four int32");
