#pragma once
// System.String: immutable UTF-16 with a length, in collected memory that is never scanned.
//
//   Ref<String> a = "Fire"_s;                         // interned once per literal
//   Ref<String> b = String::FromUTF8(text);
//   if (a == b) ...                                   // ordinal comparison of contents
//   Ref<String> c = String::Format("{0} of {1:F2}"_s, 3, 1.5f);   // invariant culture
//   Ref<String> d = "Shots: "_s + 12;                 // numbers through invariant ToString
//   std::string utf8 = c->ToUTF8();                   // at native boundaries only
#include <cstdint>
#include <string>
#include <string_view>

#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Object.h"

namespace System
{

class String final : public Object
{ // "System.String"
    SCRIPT_CLASS(String, Object);

public:
    // ---- Construction ----
    static scriptrt::Ref<String> Empty();
    static scriptrt::Ref<String> FromUTF8(std::string_view utf8);
    static scriptrt::Ref<String> FromUTF16(const char16_t* units, int32_t count);
    static scriptrt::Ref<String> FromUTF16(std::u16string_view units)
    {
        return FromUTF16(units.data(), int32_t(units.size()));
    }
    // Uninitialised characters for `length` units (fill through MutableChars before publishing).
    static scriptrt::Ref<String> Allocate(int32_t length);
    static scriptrt::Ref<String> Intern(scriptrt::Ref<String> s);
    static scriptrt::Ref<String> IsInterned(scriptrt::Ref<String> s);

    // ---- Contents ----
    int32_t get_Length() const { return length_; }
    char16_t get_Chars(int32_t index) const;
    const char16_t* Chars() const
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + 20);
    }
    char16_t* MutableChars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + 20); }
    std::u16string_view View() const { return {Chars(), size_t(length_)}; }
    std::string ToUTF8() const;

    // ---- Object ----
    scriptrt::Ref<String> ToString() override;
    bool Equals(scriptrt::Ref<Object> other) override;
    int32_t GetHashCode() override;
    bool Equals(const char16_t* text) const;

    // ---- Library (ordinal, invariant culture) ----
    static bool IsNullOrEmpty(scriptrt::Ref<String> s);
    static bool IsNullOrWhiteSpace(scriptrt::Ref<String> s);
    static int32_t CompareOrdinal(scriptrt::Ref<String> a, scriptrt::Ref<String> b);
    static scriptrt::Ref<String> Concat(scriptrt::Ref<String> a, scriptrt::Ref<String> b);
    static scriptrt::Ref<String> Concat(scriptrt::Ref<String> a, scriptrt::Ref<String> b, scriptrt::Ref<String> c);
    static scriptrt::Ref<String> Join(scriptrt::Ref<String> separator,
                                      scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> values);
    scriptrt::Ref<String> Substring(int32_t start);
    scriptrt::Ref<String> Substring(int32_t start, int32_t length);
    int32_t IndexOf(char16_t c, int32_t start = 0) const;
    int32_t IndexOf(scriptrt::Ref<String> value, int32_t start = 0) const;
    int32_t LastIndexOf(char16_t c) const;
    int32_t LastIndexOf(scriptrt::Ref<String> value) const;
    bool Contains(scriptrt::Ref<String> value) const;
    bool StartsWith(scriptrt::Ref<String> value) const;
    bool EndsWith(scriptrt::Ref<String> value) const;
    scriptrt::Ref<String> Replace(char16_t from, char16_t to);
    scriptrt::Ref<String> Replace(scriptrt::Ref<String> from, scriptrt::Ref<String> to);
    scriptrt::Ref<String> Insert(int32_t index, scriptrt::Ref<String> value);
    scriptrt::Ref<String> Remove(int32_t start, int32_t count);
    scriptrt::Ref<String> ToLower();
    scriptrt::Ref<String> ToUpper();
    scriptrt::Ref<String> ToLowerInvariant() { return ToLower(); }
    scriptrt::Ref<String> ToUpperInvariant() { return ToUpper(); }
    scriptrt::Ref<String> Trim();
    scriptrt::Ref<String> TrimStart();
    scriptrt::Ref<String> TrimEnd();
    scriptrt::Ref<String> Trim(char16_t c);
    scriptrt::Ref<String> PadLeft(int32_t width, char16_t pad = u' ');
    scriptrt::Ref<String> PadRight(int32_t width, char16_t pad = u' ');
    // Splits at any of the separators; removeEmpty drops empty parts (StringSplitOptions.RemoveEmptyEntries).
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> Split(std::u16string_view separators,
                                                                bool removeEmpty = false);
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> Split(char16_t separator)
    {
        return Split(std::u16string_view(&separator, 1));
    }
    scriptrt::Ref<scriptrt::Array<char16_t>> ToCharArray();

    // Composite formatting: "{index[,alignment][:format]}", "{{" and "}}" for braces.
    static scriptrt::Ref<String> FormatObjects(scriptrt::Ref<String> format, const scriptrt::Ref<Object>* args,
                                               int count);
    template<class... A>
    static scriptrt::Ref<String> Format(scriptrt::Ref<String> format, const A&... args)
    {
        const scriptrt::Ref<Object> boxed[sizeof...(A) > 0 ? sizeof...(A) : 1] = {scriptrt::ToObjectArgument(args)...};
        return FormatObjects(format, boxed, int(sizeof...(A)));
    }

private:
    int32_t length_;
    char16_t firstChar_; // the characters continue past the C++ object, 0-terminated
};

} // namespace System

namespace scriptrt
{

using System::String;

// ---- Numbers in the invariant culture ----
// Formats: "" / "G[n]", "D[n]", "X[n]"/"x[n]", "F[n]", "N[n]", "E[n]", "P[n]", "R", and custom
// patterns with 0 # . , and quoted literals.
// `bytes` is the integer's size, for hexadecimal forms of negative values.
Ref<String> FormatInt(int64_t value, std::u16string_view format = {}, int bytes = 8);
Ref<String> FormatUInt(uint64_t value, std::u16string_view format = {});
Ref<String> FormatDouble(double value, std::u16string_view format = {}, bool isSingle = false);
std::u16string FormatNumberText(double value, std::u16string_view format, bool isSingle);
// A boxed value (or any object) with a format string, as composite formatting does.
Ref<String> FormatObject(System::Object* object, std::u16string_view format);

bool TryParseInt64(std::u16string_view text, int64_t& out, int64_t min, int64_t max);
bool TryParseUInt64(std::u16string_view text, uint64_t& out, uint64_t max);
bool TryParseDouble(std::u16string_view text, double& out);
bool TryParseBool(std::u16string_view text, bool& out);
int32_t ParseInt32(Ref<String> text); // FormatException / OverflowException on bad text
int64_t ParseInt64(Ref<String> text);
float ParseSingle(Ref<String> text);
double ParseDouble(Ref<String> text);

// The invariant ToString of a value: numbers, bool ("True"/"False"), char, references (null → "").
template<class T>
Ref<String> ToStringOf(const T& v)
{
    if constexpr (std::is_same_v<T, bool>)
        return String::FromUTF16(v ? u"True" : u"False");
    else if constexpr (std::is_same_v<T, char16_t>)
        return String::FromUTF16(&v, 1);
    else if constexpr (std::is_floating_point_v<T>)
        return FormatDouble(double(v), {}, std::is_same_v<T, float>);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return FormatInt(int64_t(v));
    else if constexpr (std::is_integral_v<T>)
        return FormatUInt(uint64_t(v));
    else if constexpr (detail::IsRef<T>::value)
        return v.object() ? v.object()->ToString() : String::Empty();
    else
        return Box(v)->ToString();
}

// ---- UTF-8 at native boundaries ----
// Converts through a stack buffer for up to 499 units, a heap buffer beyond; null gives "".
std::string StringToUTF8(const String* s);
// Same, handing the bytes to `sink` without an extra copy.
void StringWithUTF8(const String* s, void (*sink)(const char* bytes, size_t count, void* user), void* user);
// Conversions that needed the heap scratch buffer so far (tests of the buffer boundary).
uint64_t HeapScratchConversions();

// Interns a literal's UTF-8 text (once per literal, through the literal operator; the first use
// must come from an attached thread).
String* InternLiteral(const char* utf8, size_t bytes);
String* InternLiteral16(const char16_t* units, size_t count);

template<class C, size_t N>
struct FixedString
{
    C text[N];
    constexpr FixedString(const C (&s)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = s[i];
    }
};

} // namespace scriptrt

template<scriptrt::FixedString S>
scriptrt::Ref<System::String> operator""_s()
{
    static System::String* const s = [] {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(S.text[0])>, char>)
            return scriptrt::InternLiteral(S.text, sizeof(S.text) - 1);
        else
            return scriptrt::InternLiteral16(S.text, sizeof(S.text) / sizeof(S.text[0]) - 1);
    }();
    return scriptrt::Ref<System::String>(s);
}

// Concatenation with strings, numbers, bools and references.
template<class T>
requires(std::is_arithmetic_v<T> || scriptrt::detail::IsRef<T>::value) scriptrt::Ref<System::String>
operator+(const scriptrt::Ref<System::String>& a, const T& b)
{
    return System::String::Concat(a, scriptrt::ToStringOf(b));
}
template<class T>
requires(std::is_arithmetic_v<T>) scriptrt::Ref<System::String>
operator+(const T& a, const scriptrt::Ref<System::String>& b)
{
    return System::String::Concat(scriptrt::ToStringOf(a), b);
}
template<class T>
requires(scriptrt::detail::IsRef<T>::value &&
         !std::is_same_v<T, scriptrt::Ref<System::String>>) scriptrt::Ref<System::String>
operator+(const T& a, const scriptrt::Ref<System::String>& b)
{
    return System::String::Concat(scriptrt::ToStringOf(a), b);
}

inline bool operator==(const scriptrt::Ref<System::String>& a, const char16_t* b)
{
    return a.object() ? a.get()->Equals(b) : b == nullptr;
}
