#pragma once
// Shared pieces of the script value types (vectors, quaternion, matrix, ray): the one text of each
// index message and ToString pattern, the single-precision equality and hash of the class library,
// and the raising of index errors. Used only by the value types' own .cpp files.
#include <bit>
#include <cstdint>

#include "scriptrt/String.h"

namespace QuellinEngine::ValueTypeSupport
{
// System.Single equality: NaN equals NaN, 0 equals -0.
inline bool SameFloat(float a, float b)
{
    return a == b || (a != a && b != b);
}
// System.Single.GetHashCode: the raw bits as a signed int.
inline int32_t FloatHash(float f)
{
    return std::bit_cast<int32_t>(f);
}

// h << n as the script language does it: on the 32 bits, whatever the sign.
inline int32_t ShiftLeft(int32_t h, int n)
{
    return int32_t(uint32_t(h) << n);
}

// The index messages, one per type.
extern const char16_t kVector2Index[];
extern const char16_t kVector3Index[];
extern const char16_t kVector4Index[];
extern const char16_t kQuaternionIndex[];
extern const char16_t kMatrix4x4Index[];
[[noreturn]] void ThrowIndex(const char16_t* message);

// The ToString patterns: components boxed and formatted by String.Format.
extern const char16_t kTwoComponents[];
extern const char16_t kThreeComponents[];
extern const char16_t kFourComponents[]; // Vector4 and Quaternion
// The second patterns of the format-taking forms: the components as already formatted texts.
extern const char16_t kTwoFormatted[];
extern const char16_t kThreeFormatted[];
extern const char16_t kQuaternionFormatted[];
extern const char16_t kMatrix4x4Elements[];
extern const char16_t kRayText[];

scriptrt::Ref<System::String> Pattern(const char16_t* text);
// One component as the float's own text conversion with `format` (invariant culture).
scriptrt::Ref<System::String> FormatComponent(float value, scriptrt::Ref<System::String> format);
} // namespace QuellinEngine::ValueTypeSupport
