#pragma once
// 16-bit half floats. FloatToHalf rounds the dropped mantissa bits half up (away from
// zero), gives infinity beyond the half range and keeps NaNs NaN. Half to float is exact,
// through a 65536-entry table that a registered static initialiser fills.
//
//     uint16_t h = FloatToHalf(FloatBits(0.5f));   // 0x3800
//     float f = HalfToFloat(h);                    // 0.5f

#include <cstdint>
#include <cstring>

uint16_t FloatToHalf(uint32_t floatBits);

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The bits of the float exactly equal to a half (from the table once it is filled).
uint32_t HalfToFloatBits(uint16_t half);
float HalfToFloat(uint16_t half);

// Fills the tables and sets the ready flag; runs from the static registry, safe to repeat.
void InitializeHalfFloatTables();
bool AreHalfFloatTablesReady();
// 65536 entries: the float bits of every half bit pattern.
const uint32_t* GetHalfToFloatTable();
// 512 entries indexed by sign * 256 + float exponent: the half's sign and exponent bits for
// float exponents 113-141, 0 where the value needs FloatToHalf.
const uint16_t* GetFloatExponentToHalfTable();
