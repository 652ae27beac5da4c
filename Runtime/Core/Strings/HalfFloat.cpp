#include "Runtime/Core/Strings/HalfFloat.h"

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
uint32_t s_HalfToFloat[65536];
uint16_t s_FloatExponentToHalf[512];
bool s_TablesReady = false;

void InitializeTables(void*)
{
    InitializeHalfFloatTables();
}

StaticInitCleanupRegistrar s_HalfFloatRegistrar(InitializeTables, nullptr, 0, nullptr);

uint32_t ConvertHalfToFloatBits(uint32_t half)
{
    uint32_t sign = (half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    if (exponent == 31)
        return sign | 0x7F800000u | (mantissa << 13);
    if (exponent != 0)
        return sign | ((exponent + 112) << 23) | (mantissa << 13);
    if (mantissa == 0)
        return sign;
    // Subnormal: shift until the hidden bit shows, one exponent step per shift.
    exponent = 113;
    while ((mantissa & 0x400) == 0)
    {
        mantissa <<= 1;
        --exponent;
    }
    return sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
}

// Sets the overflow flag of the floating-point environment, as an overflowing conversion would.
void RaiseOverflow()
{
    volatile float f = 1e10f;
    for (int i = 0; i < 10; ++i)
        f = f * f;
}
}

uint16_t FloatToHalf(uint32_t floatBits)
{
    uint32_t sign = (floatBits >> 16) & 0x8000;
    int floatExponent = (floatBits >> 23) & 0xFF;
    int e = floatExponent - 112;
    uint32_t m = floatBits & 0x7FFFFF;

    if (e <= 0)
    {
        if (e < -10)
            return 0;
        m = (m | 0x800000) >> (113 - floatExponent);
        if (m & 0x1000)
            m += 0x2000;
        return static_cast<uint16_t>(sign | (m >> 13));
    }
    if (floatExponent == 255)
    {
        if (m == 0)
            return static_cast<uint16_t>(sign | 0x7C00);
        uint32_t halfMantissa = m >> 13;
        if (halfMantissa == 0)
            halfMantissa = 0x200; // a NaN must stay a NaN
        return static_cast<uint16_t>(sign | 0x7C00 | halfMantissa);
    }
    if (m & 0x1000)
    {
        m += 0x2000;
        if (m & 0x800000)
        {
            m = 0;
            ++e;
        }
    }
    if (e >= 31)
    {
        RaiseOverflow();
        return static_cast<uint16_t>(sign | 0x7C00);
    }
    return static_cast<uint16_t>(sign | (e << 10) | (m >> 13));
}

uint32_t HalfToFloatBits(uint16_t half)
{
    return s_TablesReady ? s_HalfToFloat[half] : ConvertHalfToFloatBits(half);
}

float HalfToFloat(uint16_t half)
{
    uint32_t bits = HalfToFloatBits(half);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void InitializeHalfFloatTables()
{
    if (s_TablesReady)
        return;
    for (uint32_t h = 0; h < 65536; ++h)
        s_HalfToFloat[h] = ConvertHalfToFloatBits(h);
    for (int i = 0; i < 256; ++i)
    {
        uint16_t value = (i >= 113 && i <= 141) ? static_cast<uint16_t>((i - 112) << 10) : 0;
        s_FloatExponentToHalf[i] = value;
        s_FloatExponentToHalf[256 + i] = value ? static_cast<uint16_t>(value | 0x8000) : 0;
    }
    s_TablesReady = true;
}

bool AreHalfFloatTablesReady()
{
    return s_TablesReady;
}

const uint32_t* GetHalfToFloatTable()
{
    return s_HalfToFloat;
}

const uint16_t* GetFloatExponentToHalfTable()
{
    return s_FloatExponentToHalf;
}
