#pragma once
// System.BitConverter: primitives to and from little-endian bytes, and bytes as "01-AB-FF" text.
//
//   Ref<Array<uint8_t>> b = BitConverter::GetBytes(int32_t(258));   // 02 01 00 00
//   int32_t v = BitConverter::ToInt32(b, 0);
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace System
{

class BitConverter : public Object
{ // "System.BitConverter"
    SCRIPT_CLASS(BitConverter, Object);

public:
    using Bytes = scriptrt::Ref<scriptrt::Array<uint8_t>>;
    struct Statics
    {
        bool IsLittleEndian = true;
    };
    static Statics& S();

    static Bytes GetBytes(bool v);
    static Bytes GetBytes(char16_t v);
    static Bytes GetBytes(int16_t v);
    static Bytes GetBytes(uint16_t v);
    static Bytes GetBytes(int32_t v);
    static Bytes GetBytes(uint32_t v);
    static Bytes GetBytes(int64_t v);
    static Bytes GetBytes(uint64_t v);
    static Bytes GetBytes(float v);
    static Bytes GetBytes(double v);
    // ArgumentNullException, ArgumentOutOfRangeException (start outside), ArgumentException (too few bytes).
    static bool ToBoolean(Bytes value, int32_t startIndex);
    static char16_t ToChar(Bytes value, int32_t startIndex);
    static int16_t ToInt16(Bytes value, int32_t startIndex);
    static uint16_t ToUInt16(Bytes value, int32_t startIndex);
    static int32_t ToInt32(Bytes value, int32_t startIndex);
    static uint32_t ToUInt32(Bytes value, int32_t startIndex);
    static int64_t ToInt64(Bytes value, int32_t startIndex);
    static uint64_t ToUInt64(Bytes value, int32_t startIndex);
    static float ToSingle(Bytes value, int32_t startIndex);
    static double ToDouble(Bytes value, int32_t startIndex);
    static scriptrt::Ref<String> ToString(Bytes value);
    static scriptrt::Ref<String> ToString(Bytes value, int32_t startIndex);
    static scriptrt::Ref<String> ToString(Bytes value, int32_t startIndex, int32_t length);
    static int64_t DoubleToInt64Bits(double v);
    static double Int64BitsToDouble(int64_t v);
};

} // namespace System
