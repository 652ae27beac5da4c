#pragma once
// ColorRGBA32: red, green, blue, alpha, one byte each, in that order in memory (as a
// little-endian 32-bit word red is the lowest byte).
//
//     ColorRGBA32 c(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));   // clamp, ×255, +0.5, truncate: 255, 128, 0, 255
//     uint32_t packed = c.AsUInt32();

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/MathUtility.h"

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    // Serialized as "ColorRGBA": one "unsigned int" "rgba" (version 2) whose bytes stay r, g, b, a in
    // every byte order, so a swapping transfer's reversal is undone.
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t packed = AsUInt32();
        if (transfer.ConvertEndianess())
            packed = __builtin_bswap32(packed);
        transfer.Transfer(packed, "rgba", 0x1);
        if (transfer.ConvertEndianess())
            packed = __builtin_bswap32(packed);
        *this = FromUInt32(packed);
    }

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel clamped to [0, 1] (NaN as 0), scaled by 255, rounded by +0.5 and truncated.
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(FloatToByte(c.r)), g(FloatToByte(c.g)), b(FloatToByte(c.b)), a(FloatToByte(c.a))
    {
    }

    static ColorRGBA32 FromUInt32(uint32_t packed)
    {
        ColorRGBA32 c;
        std::memcpy(&c, &packed, 4);
        return c;
    }
    uint32_t AsUInt32() const
    {
        uint32_t packed;
        std::memcpy(&packed, this, 4);
        return packed;
    }

    ColorRGBAf ToColorRGBAf() const { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBA32& o) const { return AsUInt32() == o.AsUInt32(); }
    bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }

    static uint8_t FloatToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
};
