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

enum class StringComparison : int32_t;   // scriptrt/StringLibrary.h
enum class StringSplitOptions : int32_t; // scriptrt/StringLibrary.h
class IFormatProvider;
namespace Globalization
{
class CultureInfo;
}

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

    // ---- Library (invariant culture; searches ordinal, ordering through the root collation) ----
    template<class T>
    using Ref = scriptrt::Ref<T>;
    using CharArray = Ref<scriptrt::Array<char16_t>>;
    using StringArray = Ref<scriptrt::Array<Ref<String>>>;
    using ObjectArray = Ref<scriptrt::Array<Ref<Object>>>;

    // The constructors (a string is allocated and filled in one step).
    static Ref<String> New(CharArray value);
    static Ref<String> New(CharArray value, int32_t startIndex, int32_t length);
    static Ref<String> New(char16_t c, int32_t count);
    struct Statics
    {
        Ref<String> Empty;
    };
    static Statics& S();

    static bool IsNullOrEmpty(Ref<String> s);
    static bool IsNullOrWhiteSpace(Ref<String> s);
    static int32_t CompareOrdinal(Ref<String> a, Ref<String> b);
    static int32_t CompareOrdinal(Ref<String> a, int32_t indexA, Ref<String> b, int32_t indexB, int32_t length);
    // Culture-sensitive ordering: the root collation ("a" < "A" < "apple" < "Banana"); null first.
    static int32_t Compare(Ref<String> a, Ref<String> b);
    static int32_t Compare(Ref<String> a, Ref<String> b, bool ignoreCase);
    static int32_t Compare(Ref<String> a, Ref<String> b, StringComparison comparison);
    static int32_t Compare(Ref<String> a, int32_t indexA, Ref<String> b, int32_t indexB, int32_t length);
    static int32_t Compare(Ref<String> a, int32_t indexA, Ref<String> b, int32_t indexB, int32_t length,
                           StringComparison comparison);
    int32_t CompareTo(Ref<String> other);
    int32_t CompareTo(Ref<Object> other);
    static bool Equals(Ref<String> a, Ref<String> b);
    static bool Equals(Ref<String> a, Ref<String> b, StringComparison comparison);
    bool Equals(Ref<String> other);
    bool Equals(Ref<String> other, StringComparison comparison);
    static bool op_Equality(Ref<String> a, Ref<String> b) { return Equals(a, b); }
    static bool op_Inequality(Ref<String> a, Ref<String> b) { return !Equals(a, b); }
    static Ref<String> Copy(Ref<String> s);
    Ref<Object> Clone() { return Ref<Object>(this); }

    static Ref<String> Concat(Ref<String> a, Ref<String> b);
    static Ref<String> Concat(Ref<String> a, Ref<String> b, Ref<String> c);
    static Ref<String> Concat(Ref<String> a, Ref<String> b, Ref<String> c, Ref<String> d);
    static Ref<String> Concat(StringArray values);
    static Ref<String> Concat(Ref<Object> a);
    static Ref<String> Concat(Ref<Object> a, Ref<Object> b);
    static Ref<String> Concat(Ref<Object> a, Ref<Object> b, Ref<Object> c);
    static Ref<String> Concat(ObjectArray values);
    static Ref<String> Join(Ref<String> separator, StringArray values);
    static Ref<String> Join(Ref<String> separator, StringArray values, int32_t startIndex, int32_t count);
    static Ref<String> Join(Ref<String> separator, ObjectArray values);

    Ref<String> Substring(int32_t start);
    Ref<String> Substring(int32_t start, int32_t length);
    int32_t IndexOf(char16_t c) const { return IndexOf(c, 0); }
    int32_t IndexOf(char16_t c, int32_t start) const;
    int32_t IndexOf(char16_t c, int32_t start, int32_t count) const;
    // Ordinal, also for the culture-sensitive comparisons (ignorable characters are not skipped).
    int32_t IndexOf(Ref<String> value) const { return IndexOf(value, 0); }
    int32_t IndexOf(Ref<String> value, int32_t start) const;
    int32_t IndexOf(Ref<String> value, int32_t start, int32_t count) const;
    int32_t IndexOf(Ref<String> value, StringComparison comparison) const;
    int32_t IndexOf(Ref<String> value, int32_t start, StringComparison comparison) const;
    int32_t IndexOf(Ref<String> value, int32_t start, int32_t count, StringComparison comparison) const;
    int32_t IndexOfAny(CharArray anyOf) const;
    int32_t IndexOfAny(CharArray anyOf, int32_t start) const;
    int32_t IndexOfAny(CharArray anyOf, int32_t start, int32_t count) const;
    int32_t LastIndexOf(char16_t c) const;
    int32_t LastIndexOf(char16_t c, int32_t start) const;
    int32_t LastIndexOf(char16_t c, int32_t start, int32_t count) const;
    int32_t LastIndexOf(Ref<String> value) const;
    int32_t LastIndexOf(Ref<String> value, int32_t start) const;
    int32_t LastIndexOf(Ref<String> value, int32_t start, int32_t count) const;
    int32_t LastIndexOf(Ref<String> value, StringComparison comparison) const;
    int32_t LastIndexOfAny(CharArray anyOf) const;
    int32_t LastIndexOfAny(CharArray anyOf, int32_t start) const;
    int32_t LastIndexOfAny(CharArray anyOf, int32_t start, int32_t count) const;
    bool Contains(Ref<String> value) const;
    bool StartsWith(Ref<String> value) const;
    bool StartsWith(Ref<String> value, StringComparison comparison) const;
    bool EndsWith(Ref<String> value) const;
    bool EndsWith(Ref<String> value, StringComparison comparison) const;
    Ref<String> Replace(char16_t from, char16_t to);
    Ref<String> Replace(Ref<String> from, Ref<String> to);
    Ref<String> Insert(int32_t index, Ref<String> value);
    Ref<String> Remove(int32_t start);
    Ref<String> Remove(int32_t start, int32_t count);
    // Unicode simple case mapping (no culture's special rules; 'ß' stays).
    Ref<String> ToLower();
    Ref<String> ToUpper();
    Ref<String> ToLower(Ref<Globalization::CultureInfo>) { return ToLower(); }
    Ref<String> ToUpper(Ref<Globalization::CultureInfo>) { return ToUpper(); }
    Ref<String> ToLowerInvariant() { return ToLower(); }
    Ref<String> ToUpperInvariant() { return ToUpper(); }
    Ref<String> ToString(Ref<IFormatProvider>) { return Ref<String>(this); }
    // Normalization form C (the default of Normalize).
    Ref<String> Normalize();
    bool IsNormalized();
    // White space as Char.IsWhiteSpace (U+00A0 and U+2003 included, U+200B not).
    Ref<String> Trim();
    Ref<String> TrimStart();
    Ref<String> TrimEnd();
    Ref<String> Trim(char16_t c);
    // Null or empty arrays trim white space.
    Ref<String> Trim(CharArray trimChars);
    Ref<String> TrimStart(CharArray trimChars);
    Ref<String> TrimEnd(CharArray trimChars);
    Ref<String> PadLeft(int32_t width) { return PadLeft(width, u' '); }
    Ref<String> PadLeft(int32_t width, char16_t pad);
    Ref<String> PadRight(int32_t width) { return PadRight(width, u' '); }
    Ref<String> PadRight(int32_t width, char16_t pad);
    // Splits at any of the separators; removeEmpty drops empty parts (StringSplitOptions.RemoveEmptyEntries).
    StringArray Split(std::u16string_view separators, bool removeEmpty = false);
    StringArray Split(char16_t separator) { return Split(std::u16string_view(&separator, 1)); }
    // The class library's overloads: null or empty separators split at white space; `count` caps the
    // parts, the last one keeping the rest of the text.
    StringArray Split(CharArray separator);
    StringArray Split(CharArray separator, int32_t count);
    StringArray Split(CharArray separator, StringSplitOptions options);
    StringArray Split(CharArray separator, int32_t count, StringSplitOptions options);
    StringArray Split(StringArray separator, StringSplitOptions options);
    StringArray Split(StringArray separator, int32_t count, StringSplitOptions options);
    CharArray ToCharArray();
    CharArray ToCharArray(int32_t start, int32_t length);
    void CopyTo(int32_t sourceIndex, CharArray destination, int32_t destinationIndex, int32_t count);

    // Composite formatting: "{index[,alignment][:format]}", "{{" and "}}" for braces.
    static scriptrt::Ref<String> FormatObjects(scriptrt::Ref<String> format, const scriptrt::Ref<Object>* args,
                                               int count);
    // The class library's overloads (the provider is ignored: the culture is always invariant).
    static Ref<String> Format(Ref<String> format, Ref<Object> a);
    static Ref<String> Format(Ref<String> format, Ref<Object> a, Ref<Object> b);
    static Ref<String> Format(Ref<String> format, Ref<Object> a, Ref<Object> b, Ref<Object> c);
    static Ref<String> Format(Ref<String> format, ObjectArray args);
    static Ref<String> Format(Ref<IFormatProvider> provider, Ref<String> format, ObjectArray args);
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

// The default string order (culture-sensitive, as Comparer<string>.Default): List<Ref<String>>::Sort().
inline bool operator<(const scriptrt::Ref<System::String>& a, const scriptrt::Ref<System::String>& b)
{
    return System::String::Compare(a, b) < 0;
}

inline bool operator==(const scriptrt::Ref<System::String>& a, const char16_t* b)
{
    return a.object() ? a.get()->Equals(b) : b == nullptr;
}
