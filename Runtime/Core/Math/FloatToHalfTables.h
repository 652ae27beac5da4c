#pragma once
// Base and shift tables for table-driven float-to-half conversion (image code), indexed by the
// float's biased exponent (0-255). The half is sign | (base[e] + (mantissa >> shift[e])):
// mantissas are truncated, overflow gives infinity, and NaNs whose payload lies only in the low
// 13 bits read as infinity.
//
//     uint16_t h = FloatToHalfTableDriven(0.5f);   // 0x3800

#include <cstdint>

struct FloatToHalfTables
{
    uint16_t base[256];
    uint8_t shift[256];
};

const FloatToHalfTables& GetFloatToHalfTables();
uint16_t FloatToHalfTableDriven(float value);
