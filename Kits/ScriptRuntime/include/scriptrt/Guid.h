#pragma once
// System.Guid: 16 bytes in the class library's layout (a 32-bit, two 16-bit, eight 8-bit parts),
// its five text forms and random version-4 values.
//
//   Guid id = Guid::NewGuid();                                  // 16 bytes from getrandom
//   Ref<String> text = id.ToString();                           // "d" form, lower-case hexadecimal
//   Guid back = Guid::Parse(text);                              // "D", "N", "B", "P" and "X" forms
//   Ref<Array<uint8_t>> bytes = id.ToByteArray();               // first three parts little-endian
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace System
{

struct GuidStatics;

struct Guid
{
    SCRIPT_STRUCT(Guid);
    int32_t _a;
    int16_t _b;
    int16_t _c;
    uint8_t _d, _e, _f, _g, _h, _i, _j, _k;

    void ctor(scriptrt::Ref<scriptrt::Array<uint8_t>> bytes); // ArgumentException unless 16 bytes
    void ctor(scriptrt::Ref<String> text);                    // any of the five forms; FormatException
    void ctor(int32_t a, int16_t b, int16_t c, scriptrt::Ref<scriptrt::Array<uint8_t>> d);
    void ctor(int32_t a, int16_t b, int16_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g, uint8_t h, uint8_t i,
              uint8_t j, uint8_t k);
    void ctor(uint32_t a, uint16_t b, uint16_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g, uint8_t h, uint8_t i,
              uint8_t j, uint8_t k);

    static GuidStatics& S();
    static Guid NewGuid(); // version 4, variant 10xx
    static Guid Parse(scriptrt::Ref<String> input);
    static bool TryParse(scriptrt::Ref<String> input, Guid& result);
    static Guid ParseExact(scriptrt::Ref<String> input, scriptrt::Ref<String> format);
    static bool TryParseExact(scriptrt::Ref<String> input, scriptrt::Ref<String> format, Guid& result);
    static Guid FromBytes(const uint8_t bytes[16]);

    scriptrt::Ref<scriptrt::Array<uint8_t>> ToByteArray() const;
    void CopyBytes(uint8_t out[16]) const;
    scriptrt::Ref<String> ToString() const;                             // "D"
    scriptrt::Ref<String> ToString(scriptrt::Ref<String> format) const; // "D", "N", "B", "P", "X" or ""
    bool Equals(scriptrt::Ref<Object> other) const;
    bool Equals(Guid other) const { return EqualsValue(other); }
    bool EqualsValue(const Guid& other) const;
    int32_t GetHashCode() const;
    int32_t CompareTo(Guid value) const; // part by part, unsigned
    static bool op_Equality(Guid a, Guid b) { return a.EqualsValue(b); }
    static bool op_Inequality(Guid a, Guid b) { return !a.EqualsValue(b); }
    friend bool operator==(const Guid& a, const Guid& b) { return a.EqualsValue(b); }
};

struct GuidStatics
{
    Guid Empty{};
};

} // namespace System
