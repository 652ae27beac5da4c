#include "Runtime/Core/Math/FloatToHalfTables.h"

#include <cstring>

namespace
{
constexpr FloatToHalfTables BuildTables()
{
    FloatToHalfTables t{};
    for (int biased = 0; biased < 256; ++biased)
    {
        const int e = biased - 127;
        if (e < -24)
        {
            t.base[biased] = 0;
            t.shift[biased] = 24;
        }
        else if (e < -14)
        {
            t.base[biased] = static_cast<uint16_t>(0x0400 >> (-e - 14));
            t.shift[biased] = static_cast<uint8_t>(-e - 1);
        }
        else if (e <= 15)
        {
            t.base[biased] = static_cast<uint16_t>((e + 15) << 10);
            t.shift[biased] = 13;
        }
        else if (e < 128)
        {
            t.base[biased] = 0x7C00;
            t.shift[biased] = 24;
        }
        else
        {
            t.base[biased] = 0x7C00;
            t.shift[biased] = 13;
        }
    }
    return t;
}

constexpr FloatToHalfTables kTables = BuildTables();
}

const FloatToHalfTables& GetFloatToHalfTables()
{
    return kTables;
}

uint16_t FloatToHalfTableDriven(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t sign = (bits >> 16) & 0x8000;
    return static_cast<uint16_t>(sign | (kTables.base[exponent] + ((bits & 0x7FFFFF) >> kTables.shift[exponent])));
}
