#pragma once
// BitField: a 32-bit mask, one bit per layer (the native form of a script LayerMask).
//
//     BitField mask(1u << 5);
//     if (mask.m_Bits & (1u << layer)) ...
//
// Serialized as "BitField" (version 2): "m_Bits" ("unsigned int"). Version 1 masks had 16 layers;
// reading one whose bit 5 is set sets bits 16-31 as well.

#include <cstdint>

struct BitField
{
    uint32_t m_Bits;

    static const char* GetTypeString() { return "BitField"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001); // hidden, compared bitwise
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (m_Bits & 0x20u))
            m_Bits |= 0xFFFF0000u;
    }

    BitField() = default;
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}
    bool operator==(const BitField& o) const { return m_Bits == o.m_Bits; }
};
