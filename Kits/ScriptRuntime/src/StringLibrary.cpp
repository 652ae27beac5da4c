// The string library beyond the basics: culture-sensitive ordering (ICU's root collation), simple
// case mapping, splitting with the class library's overloads, searches, trimming, the culture
// object, and String's reflection.
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Internal.h"
#include "LibraryReflect.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Log.h"
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"
#include "scriptrt/Utf.h"

using System::String;
using StrRef = scriptrt::Ref<System::String>;
using ObjRef = scriptrt::Ref<System::Object>;
using CharArray = String::CharArray;
using StringArray = String::StringArray;
using ObjectArray = String::ObjectArray;
using System::StringComparison;
using System::StringSplitOptions;

#define S_SIG(m, ...) SCRIPT_METHOD_SIG(m, __VA_ARGS__)
SCRIPTRT_REFLECT_CORE(
    System::String, "System", SCRIPT_PRIVATE_FIELD(length_), SCRIPT_PRIVATE_FIELD(firstChar_),
    SCRIPT_STATIC_FIELD(Empty, SCRIPT_READONLY), SCRIPT_PROPERTY(Length), SCRIPT_METHOD(get_Chars),
    SCRIPTRT_METHOD_AS("ctor", New, StrRef(CharArray)),
    SCRIPTRT_METHOD_AS("ctor", New, StrRef(CharArray, int32_t, int32_t)),
    SCRIPTRT_METHOD_AS("ctor", New, StrRef(char16_t, int32_t)), S_SIG(Substring, StrRef(int32_t)),
    S_SIG(Substring, StrRef(int32_t, int32_t)), S_SIG(Contains, bool(StrRef)), S_SIG(StartsWith, bool(StrRef)),
    S_SIG(StartsWith, bool(StrRef, StringComparison)), S_SIG(EndsWith, bool(StrRef)),
    S_SIG(EndsWith, bool(StrRef, StringComparison)), S_SIG(ToLower, StrRef()),
    S_SIG(ToLower, StrRef(scriptrt::Ref<System::Globalization::CultureInfo>)), S_SIG(ToUpper, StrRef()),
    S_SIG(ToUpper, StrRef(scriptrt::Ref<System::Globalization::CultureInfo>)), SCRIPT_METHOD(ToLowerInvariant),
    SCRIPT_METHOD(ToUpperInvariant), S_SIG(ToString, StrRef()),
    S_SIG(ToString, StrRef(scriptrt::Ref<System::IFormatProvider>)), S_SIG(Trim, StrRef()),
    S_SIG(Trim, StrRef(CharArray)), S_SIG(TrimStart, StrRef(CharArray)), S_SIG(TrimEnd, StrRef(CharArray)),
    S_SIG(PadLeft, StrRef(int32_t)), S_SIG(PadLeft, StrRef(int32_t, char16_t)), S_SIG(PadRight, StrRef(int32_t)),
    S_SIG(PadRight, StrRef(int32_t, char16_t)), S_SIG(Split, StringArray(CharArray)),
    S_SIG(Split, StringArray(CharArray, int32_t)), S_SIG(Split, StringArray(CharArray, StringSplitOptions)),
    S_SIG(Split, StringArray(CharArray, int32_t, StringSplitOptions)),
    S_SIG(Split, StringArray(StringArray, StringSplitOptions)),
    S_SIG(Split, StringArray(StringArray, int32_t, StringSplitOptions)), S_SIG(IndexOf, int32_t(char16_t)),
    S_SIG(IndexOf, int32_t(char16_t, int32_t)), S_SIG(IndexOf, int32_t(char16_t, int32_t, int32_t)),
    S_SIG(IndexOf, int32_t(StrRef)), S_SIG(IndexOf, int32_t(StrRef, int32_t)),
    S_SIG(IndexOf, int32_t(StrRef, int32_t, int32_t)), S_SIG(IndexOf, int32_t(StrRef, StringComparison)),
    S_SIG(IndexOf, int32_t(StrRef, int32_t, StringComparison)),
    S_SIG(IndexOf, int32_t(StrRef, int32_t, int32_t, StringComparison)), S_SIG(IndexOfAny, int32_t(CharArray)),
    S_SIG(IndexOfAny, int32_t(CharArray, int32_t)), S_SIG(IndexOfAny, int32_t(CharArray, int32_t, int32_t)),
    S_SIG(LastIndexOf, int32_t(char16_t)), S_SIG(LastIndexOf, int32_t(char16_t, int32_t)),
    S_SIG(LastIndexOf, int32_t(char16_t, int32_t, int32_t)), S_SIG(LastIndexOf, int32_t(StrRef)),
    S_SIG(LastIndexOf, int32_t(StrRef, int32_t)), S_SIG(LastIndexOf, int32_t(StrRef, int32_t, int32_t)),
    S_SIG(LastIndexOf, int32_t(StrRef, StringComparison)), S_SIG(LastIndexOfAny, int32_t(CharArray)),
    S_SIG(LastIndexOfAny, int32_t(CharArray, int32_t)), S_SIG(LastIndexOfAny, int32_t(CharArray, int32_t, int32_t)),
    S_SIG(Replace, StrRef(char16_t, char16_t)), S_SIG(Replace, StrRef(StrRef, StrRef)), SCRIPT_METHOD(Insert),
    S_SIG(Remove, StrRef(int32_t)), S_SIG(Remove, StrRef(int32_t, int32_t)), S_SIG(ToCharArray, CharArray()),
    S_SIG(ToCharArray, CharArray(int32_t, int32_t)), SCRIPT_METHOD(CopyTo), SCRIPT_METHOD(Normalize),
    SCRIPT_METHOD(IsNormalized), SCRIPT_METHOD(Clone), S_SIG(CompareTo, int32_t(StrRef)),
    S_SIG(CompareTo, int32_t(ObjRef)), S_SIG(Equals, bool(ObjRef)), S_SIG(Equals, bool(StrRef)),
    S_SIG(Equals, bool(StrRef, StringComparison)), S_SIG(Equals, bool(StrRef, StrRef)),
    S_SIG(Equals, bool(StrRef, StrRef, StringComparison)), SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(IsNullOrEmpty),
    SCRIPT_METHOD(IsNullOrWhiteSpace), SCRIPT_METHOD(Intern), SCRIPT_METHOD(IsInterned), SCRIPT_METHOD(Copy),
    SCRIPT_METHOD(op_Equality), SCRIPT_METHOD(op_Inequality), S_SIG(Compare, int32_t(StrRef, StrRef)),
    S_SIG(Compare, int32_t(StrRef, StrRef, bool)), S_SIG(Compare, int32_t(StrRef, StrRef, StringComparison)),
    S_SIG(Compare, int32_t(StrRef, int32_t, StrRef, int32_t, int32_t)),
    S_SIG(Compare, int32_t(StrRef, int32_t, StrRef, int32_t, int32_t, StringComparison)),
    S_SIG(CompareOrdinal, int32_t(StrRef, StrRef)),
    S_SIG(CompareOrdinal, int32_t(StrRef, int32_t, StrRef, int32_t, int32_t)), S_SIG(Concat, StrRef(StrRef, StrRef)),
    S_SIG(Concat, StrRef(StrRef, StrRef, StrRef)), S_SIG(Concat, StrRef(StrRef, StrRef, StrRef, StrRef)),
    S_SIG(Concat, StrRef(StringArray)), S_SIG(Concat, StrRef(ObjRef)), S_SIG(Concat, StrRef(ObjRef, ObjRef)),
    S_SIG(Concat, StrRef(ObjRef, ObjRef, ObjRef)), S_SIG(Concat, StrRef(ObjectArray)),
    S_SIG(Join, StrRef(StrRef, StringArray)), S_SIG(Join, StrRef(StrRef, StringArray, int32_t, int32_t)),
    S_SIG(Join, StrRef(StrRef, ObjectArray)), S_SIG(Format, StrRef(StrRef, ObjRef)),
    S_SIG(Format, StrRef(StrRef, ObjRef, ObjRef)), S_SIG(Format, StrRef(StrRef, ObjRef, ObjRef, ObjRef)),
    S_SIG(Format, StrRef(StrRef, ObjectArray)),
    S_SIG(Format, StrRef(scriptrt::Ref<System::IFormatProvider>, StrRef, ObjectArray)));
#undef S_SIG

SCRIPT_REFLECT(System::IFormatProvider, "System", SCRIPT_METHOD(GetFormat));
SCRIPT_REFLECT(System::Globalization::CultureInfo, "System.Globalization", SCRIPT_PROPERTY(InvariantCulture),
               SCRIPT_PROPERTY(CurrentCulture), SCRIPT_PROPERTY(CurrentUICulture), SCRIPT_PROPERTY(Name),
               SCRIPT_PROPERTY(DisplayName), SCRIPT_PROPERTY(EnglishName), SCRIPT_PROPERTY(TwoLetterISOLanguageName),
               SCRIPT_PROPERTY(IsNeutralCulture), SCRIPT_METHOD(GetFormat), SCRIPT_METHOD(ToString),
               SCRIPT_IMPLEMENTS(System::IFormatProvider));
SCRIPT_REFLECT(System::Globalization::NumberFormatInfo, "System.Globalization", SCRIPT_PROPERTY(InvariantInfo),
               SCRIPT_PROPERTY(CurrentInfo), SCRIPT_PROPERTY(NumberDecimalSeparator),
               SCRIPT_PROPERTY(NumberGroupSeparator), SCRIPT_PROPERTY(NegativeSign), SCRIPT_PROPERTY(PositiveSign),
               SCRIPT_PROPERTY(CurrencySymbol), SCRIPT_PROPERTY(PercentSymbol), SCRIPT_PROPERTY(NaNSymbol),
               SCRIPT_PROPERTY(PositiveInfinitySymbol), SCRIPT_PROPERTY(NegativeInfinitySymbol),
               SCRIPT_PROPERTY(NumberDecimalDigits), SCRIPT_METHOD(GetFormat),
               SCRIPT_IMPLEMENTS(System::IFormatProvider));
SCRIPT_REFLECT(System::StringComparer, "System", SCRIPT_PRIVATE_FIELD(comparison_), SCRIPT_PROPERTY(Ordinal),
               SCRIPT_PROPERTY(OrdinalIgnoreCase), SCRIPT_PROPERTY(CurrentCulture),
               SCRIPT_PROPERTY(CurrentCultureIgnoreCase), SCRIPT_PROPERTY(InvariantCulture),
               SCRIPT_PROPERTY(InvariantCultureIgnoreCase), SCRIPT_METHOD(Compare),
               SCRIPT_METHOD_SIG(Equals, bool(StrRef, StrRef)), SCRIPT_METHOD_SIG(GetHashCode, int32_t(StrRef)),
               SCRIPT_IMPLEMENTS(System::Collections::Generic::IEqualityComparer<StrRef>),
               SCRIPT_IMPLEMENTS(System::Collections::Generic::IComparer<StrRef>));

namespace scriptrt
{

bool IsWhiteSpaceChar(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsLetterChar(char16_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const int8_t k = int8_t(u_charType(UChar32(c)));
    return k >= U_UPPERCASE_LETTER && k <= U_OTHER_LETTER;
}

bool IsDigitChar(char16_t c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

char32_t SimpleUpper(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    return char32_t(u_toupper(UChar32(c)));
}

char32_t SimpleLower(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return char32_t(u_tolower(UChar32(c)));
}

namespace
{

// One collator per strength, opened once; ucol_strcoll is safe to call from several threads.
UCollator* RootCollator(bool ignoreCase)
{
    static UCollator* collators[2] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 2; ++i)
        {
            UErrorCode status = U_ZERO_ERROR;
            collators[i] = ucol_open("", &status);
            if (U_FAILURE(status))
            {
                Log(LogLevel::Error, "String ordering: the root collation is unavailable (%s); ordinal order is used",
                    u_errorName(status));
                collators[i] = nullptr;
                continue;
            }
            if (i == 1)
                ucol_setStrength(collators[i], UCOL_SECONDARY);
        }
    });
    return collators[ignoreCase ? 1 : 0];
}

int32_t Sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Applies `map` to every code point (surrogate pairs mapped as one); lone surrogates stay.
Ref<String> MapCase(const String* s, char32_t (*map)(char32_t))
{
    const int32_t n = s->get_Length();
    const char16_t* in = s->Chars();
    // Most strings are already in the wanted case (keys, names): find the first character that
    // changes before building anything, and hand back the string itself when none does.
    int32_t first = 0;
    while (first < n)
    {
        const char32_t c = in[first];
        if (c >= 0x80 || map(c) != c)
            break;
        ++first;
    }
    if (first == n)
        return Ref<String>(const_cast<String*>(s));
    std::u16string out;
    out.reserve(size_t(n));
    out.append(in, size_t(first));
    bool changed = false;
    for (int32_t i = first; i < n; ++i)
    {
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
        {
            const char32_t cp = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            const char32_t m = map(cp);
            changed |= m != cp;
            out += char16_t(0xD800 + ((m - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((m - 0x10000) & 0x3FF));
            ++i;
            continue;
        }
        char32_t m = (c >= 0xD800 && c <= 0xDFFF) ? c : map(c);
        if (m > 0xFFFF) // simple mappings of BMP characters stay in the BMP
            m = c;
        changed |= m != c;
        out += char16_t(m);
    }
    if (!changed)
        return Ref<String>(const_cast<String*>(s));
    return String::FromUTF16(out);
}

bool IsCulture(System::StringComparison c)
{
    return int32_t(c) < int32_t(System::StringComparison::Ordinal);
}

bool IgnoresCase(System::StringComparison c)
{
    return c == System::StringComparison::CurrentCultureIgnoreCase ||
           c == System::StringComparison::InvariantCultureIgnoreCase ||
           c == System::StringComparison::OrdinalIgnoreCase;
}

void CheckComparison(System::StringComparison c)
{
    if (uint32_t(c) > uint32_t(System::StringComparison::OrdinalIgnoreCase))
        RaiseArgument("The string comparison type passed in is currently not supported.", "comparisonType");
}

// Ordinal search of `value` in text[start, start+count), optionally ignoring case.
int32_t Find(std::u16string_view text, std::u16string_view value, int32_t start, int32_t count, bool ignoreCase)
{
    if (value.empty())
        return start;
    const std::u16string_view window = text.substr(size_t(start), size_t(count));
    if (!ignoreCase)
    {
        const size_t at = window.find(value);
        return at == std::u16string_view::npos ? -1 : start + int32_t(at);
    }
    for (size_t i = 0; i + value.size() <= window.size(); ++i)
        if (CompareOrdinalIgnoreCase(window.substr(i, value.size()), value) == 0)
            return start + int32_t(i);
    return -1;
}

void CheckRange(int32_t length, int32_t start, int32_t count)
{
    if (start < 0 || start > length)
        RaiseArgumentOutOfRange("startIndex", "Index was out of range. Must be non-negative and less than the size of "
                                              "the collection.");
    if (count < 0 || count > length - start)
        RaiseArgumentOutOfRange("count", "Count must be positive and count must refer to a location within the "
                                         "string/array/collection.");
}

// Separator positions and lengths for Split.
struct Separators
{
    std::vector<int32_t> at, length;
};

Separators FindSeparators(std::u16string_view text, const char16_t* chars, int32_t charCount,
                          const Ref<String>* strings, int64_t stringCount, bool byStrings)
{
    Separators s;
    const bool whiteSpace = byStrings ? stringCount == 0 : charCount == 0;
    for (int32_t i = 0; i < int32_t(text.size()); ++i)
    {
        const char16_t c = text[size_t(i)];
        if (whiteSpace)
        {
            if (IsWhiteSpaceChar(c))
            {
                s.at.push_back(i);
                s.length.push_back(1);
            }
            continue;
        }
        if (!byStrings)
        {
            if (std::u16string_view(chars, size_t(charCount)).find(c) != std::u16string_view::npos)
            {
                s.at.push_back(i);
                s.length.push_back(1);
            }
            continue;
        }
        for (int64_t k = 0; k < stringCount; ++k)
        {
            const String* sep = strings[k].get();
            if (!sep || sep->get_Length() == 0)
                continue;
            if (text.substr(size_t(i), size_t(sep->get_Length())) == sep->View())
            {
                s.at.push_back(i);
                s.length.push_back(sep->get_Length());
                i += sep->get_Length() - 1;
                break;
            }
        }
    }
    return s;
}

// The class library's splitting: empty entries kept or dropped, at most `count` parts, the last
// part holding the rest of the text.
String::StringArray SplitAt(String* self, const Separators& sep, int32_t count, bool omitEmpty)
{
    using scriptrt::Array;
    const int32_t length = self->get_Length();
    if (count < 0)
        RaiseArgumentOutOfRange("count", "Count cannot be less than zero.");
    if (count == 0 || (omitEmpty && length == 0))
        return Array<Ref<String>>::New(0);
    const int32_t found = int32_t(sep.at.size());
    if (found == 0 || count == 1)
    {
        auto one = Array<Ref<String>>::New(1);
        (*one)[0] = Ref<String>(self);
        return one;
    }
    std::vector<std::pair<int32_t, int32_t>> parts; // start, length
    int32_t current = 0;
    if (!omitEmpty)
    {
        const int32_t replaces = found < count - 1 ? found : count - 1;
        for (int32_t i = 0; i < replaces && current < length; ++i)
        {
            parts.push_back({current, sep.at[size_t(i)] - current});
            current = sep.at[size_t(i)] + sep.length[size_t(i)];
        }
        if (current < length)
            parts.push_back({current, length - current});
        else if (int32_t(parts.size()) == replaces)
            parts.push_back({length, 0});
    }
    else
    {
        for (int32_t i = 0; i < found && current < length; ++i)
        {
            if (sep.at[size_t(i)] - current > 0)
                parts.push_back({current, sep.at[size_t(i)] - current});
            current = sep.at[size_t(i)] + sep.length[size_t(i)];
            if (int32_t(parts.size()) == count - 1)
            {
                // The last part: skip the separators that start it.
                while (i < found - 1 && current == sep.at[size_t(++i)])
                    current += sep.length[size_t(i)];
                break;
            }
        }
        if (current < length)
            parts.push_back({current, length - current});
    }
    auto out = Array<Ref<String>>::New(int64_t(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
    {
        Ref<String> part = String::FromUTF16(self->Chars() + parts[i].first, parts[i].second);
        (*out)[int64_t(i)] = part;
    }
    return out;
}

Ref<String> TrimWith(String* self, const Ref<scriptrt::Array<char16_t>>& chars, bool start, bool end)
{
    const bool whiteSpace = !chars.object() || chars->get_LongLength() == 0;
    const std::u16string_view set =
        whiteSpace ? std::u16string_view() : std::u16string_view(chars->data(), size_t(chars->get_LongLength()));
    auto trimmed = [&](char16_t c) { return whiteSpace ? IsWhiteSpaceChar(c) : set.find(c) != set.npos; };
    int32_t a = 0, b = self->get_Length();
    if (start)
        while (a < b && trimmed(self->Chars()[a]))
            ++a;
    if (end)
        while (b > a && trimmed(self->Chars()[b - 1]))
            --b;
    return self->Substring(a, b - a);
}

} // namespace

int32_t CompareOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const char32_t x = SimpleUpper(a[i]), y = SimpleUpper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int32_t CollationHash(std::u16string_view text, bool ignoreCase)
{
    // The sort key: texts the collation calls equal have equal keys.
    UCollator* c = RootCollator(ignoreCase);
    if (!c)
        return int32_t(text.size());
    uint8_t small[256];
    std::vector<uint8_t> large;
    uint8_t* key = small;
    int32_t n = ucol_getSortKey(c, text.data(), int32_t(text.size()), small, int32_t(sizeof small));
    if (n > int32_t(sizeof small))
    {
        large.resize(size_t(n));
        key = large.data();
        n = ucol_getSortKey(c, text.data(), int32_t(text.size()), key, n);
    }
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < n; ++i)
        h = (h ^ key[i]) * 16777619u;
    return int32_t(h);
}

int32_t CollateRoot(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    UCollator* c = RootCollator(ignoreCase);
    if (!c)
        return ignoreCase ? CompareOrdinalIgnoreCase(a, b) : Sign(a.compare(b));
    const UCollationResult r = ucol_strcoll(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

} // namespace scriptrt

using scriptrt::Ref;

namespace System
{

String::Statics& String::S()
{
    static Statics s{Empty()};
    return s;
}

Ref<String> String::New(CharArray value)
{
    if (!value.object())
        return Empty();
    return FromUTF16(value->data(), int32_t(value->get_LongLength()));
}

Ref<String> String::New(CharArray value, int32_t startIndex, int32_t length)
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    if (startIndex < 0 || length < 0 || int64_t(startIndex) + length > value->get_LongLength())
        scriptrt::RaiseArgumentOutOfRange(startIndex < 0 ? "startIndex" : "length",
                                          "Index was out of range. Must be non-negative and less than the size "
                                          "of the collection.");
    return FromUTF16(value->data() + startIndex, length);
}

Ref<String> String::New(char16_t c, int32_t count)
{
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Non-negative number required.");
    Ref<String> s = Allocate(count);
    if (s.object())
        for (int32_t i = 0; i < count; ++i)
            s.get()->MutableChars()[i] = c;
    return s;
}

int32_t String::CompareOrdinal(Ref<String> a, int32_t indexA, Ref<String> b, int32_t indexB, int32_t length)
{
    if (!a.object() || !b.object())
        return a.object() ? 1 : b.object() ? -1 : 0;
    if (length < 0 || indexA < 0 || indexB < 0)
        scriptrt::RaiseArgumentOutOfRange(length < 0   ? "length"
                                          : indexA < 0 ? "indexA"
                                                       : "indexB",
                                          "Non-negative number required.");
    if (indexA > a->length_ || indexB > b->length_)
        scriptrt::RaiseArgumentOutOfRange(indexA > a->length_ ? "indexA" : "indexB");
    const auto x = a->View().substr(size_t(indexA), size_t(length));
    const auto y = b->View().substr(size_t(indexB), size_t(length));
    return scriptrt::Sign(x.compare(y));
}

int32_t String::Compare(Ref<String> a, Ref<String> b)
{
    return Compare(a, b, StringComparison::CurrentCulture);
}

int32_t String::Compare(Ref<String> a, Ref<String> b, bool ignoreCase)
{
    return Compare(a, b, ignoreCase ? StringComparison::CurrentCultureIgnoreCase : StringComparison::CurrentCulture);
}

int32_t String::Compare(Ref<String> a, Ref<String> b, StringComparison comparison)
{
    scriptrt::CheckComparison(comparison);
    if (a.object() == b.object())
        return 0;
    if (!a.object())
        return -1;
    if (!b.object())
        return 1;
    if (scriptrt::IsCulture(comparison))
        return scriptrt::CollateRoot(a->View(), b->View(), scriptrt::IgnoresCase(comparison));
    if (comparison == StringComparison::OrdinalIgnoreCase)
        return scriptrt::CompareOrdinalIgnoreCase(a->View(), b->View());
    return CompareOrdinal(a, b);
}

int32_t String::Compare(Ref<String> a, int32_t indexA, Ref<String> b, int32_t indexB, int32_t length)
{
    return Compare(a, indexA, b, indexB, length, StringComparison::CurrentCulture);
}

int32_t String::Compare(Ref<String> a, int32_t indexA, Ref<String> b, int32_t indexB, int32_t length,
                        StringComparison comparison)
{
    scriptrt::CheckComparison(comparison);
    if (!a.object() || !b.object())
        return a.object() ? 1 : b.object() ? -1 : 0;
    if (length < 0 || indexA < 0 || indexB < 0)
        scriptrt::RaiseArgumentOutOfRange(length < 0   ? "length"
                                          : indexA < 0 ? "indexA"
                                                       : "indexB",
                                          "Non-negative number required.");
    if (indexA > a->length_ || indexB > b->length_)
        scriptrt::RaiseArgumentOutOfRange(indexA > a->length_ ? "indexA" : "indexB");
    const auto x = a->View().substr(size_t(indexA), size_t(length));
    const auto y = b->View().substr(size_t(indexB), size_t(length));
    if (scriptrt::IsCulture(comparison))
        return scriptrt::CollateRoot(x, y, scriptrt::IgnoresCase(comparison));
    if (comparison == StringComparison::OrdinalIgnoreCase)
        return scriptrt::CompareOrdinalIgnoreCase(x, y);
    return scriptrt::Sign(x.compare(y));
}

int32_t String::CompareTo(Ref<String> other)
{
    return Compare(Ref<String>(this), other);
}

int32_t String::CompareTo(Ref<Object> other)
{
    if (!other.object())
        return 1;
    Ref<String> s = scriptrt::As<String>(other);
    if (!s.object())
        scriptrt::RaiseArgument("Object must be of type String.");
    return CompareTo(s);
}

bool String::Equals(Ref<String> a, Ref<String> b)
{
    if (a.object() == b.object())
        return true;
    if (!a.object() || !b.object())
        return false;
    return a->View() == b->View();
}

bool String::Equals(Ref<String> a, Ref<String> b, StringComparison comparison)
{
    scriptrt::CheckComparison(comparison);
    if (a.object() == b.object())
        return true;
    if (!a.object() || !b.object())
        return false;
    return Compare(a, b, comparison) == 0;
}

bool String::Equals(Ref<String> other)
{
    return Equals(Ref<String>(this), other);
}

bool String::Equals(Ref<String> other, StringComparison comparison)
{
    return Equals(Ref<String>(this), other, comparison);
}

Ref<String> String::Copy(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("str");
    return FromUTF16(s->View());
}

Ref<String> String::Concat(Ref<String> a, Ref<String> b, Ref<String> c, Ref<String> d)
{
    return Concat(Concat(a, b), Concat(c, d));
}

Ref<String> String::Concat(StringArray values)
{
    if (!values.object())
        scriptrt::RaiseArgumentNull("values");
    std::u16string out;
    for (int64_t i = 0; i < values->get_LongLength(); ++i)
        if (String* v = values->data()[i].get())
            out += v->View();
    return FromUTF16(out);
}

Ref<String> String::Concat(Ref<Object> a)
{
    return a.object() ? scriptrt::ToStringOf(a) : Empty();
}

Ref<String> String::Concat(Ref<Object> a, Ref<Object> b)
{
    return Concat(scriptrt::ToStringOf(a), scriptrt::ToStringOf(b));
}

Ref<String> String::Concat(Ref<Object> a, Ref<Object> b, Ref<Object> c)
{
    return Concat(scriptrt::ToStringOf(a), scriptrt::ToStringOf(b), scriptrt::ToStringOf(c));
}

Ref<String> String::Concat(ObjectArray values)
{
    if (!values.object())
        scriptrt::RaiseArgumentNull("args");
    std::u16string out;
    for (int64_t i = 0; i < values->get_LongLength(); ++i)
        if (Object* v = values->data()[i].get())
            if (Ref<String> s = v->ToString(); s.object())
                out += s->View();
    return FromUTF16(out);
}

Ref<String> String::Join(Ref<String> separator, StringArray values, int32_t startIndex, int32_t count)
{
    if (!values.object())
        scriptrt::RaiseArgumentNull("value");
    if (startIndex < 0 || count < 0 || int64_t(startIndex) + count > values->get_LongLength())
        scriptrt::RaiseArgumentOutOfRange(startIndex < 0 ? "startIndex" : "count");
    std::u16string out;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i && separator.object())
            out += separator->View();
        if (String* v = values->data()[startIndex + i].get())
            out += v->View();
    }
    return FromUTF16(out);
}

Ref<String> String::Join(Ref<String> separator, ObjectArray values)
{
    if (!values.object())
        scriptrt::RaiseArgumentNull("values");
    std::u16string out;
    for (int64_t i = 0; i < values->get_LongLength(); ++i)
    {
        if (i && separator.object())
            out += separator->View();
        if (Object* v = values->data()[i].get())
            if (Ref<String> s = v->ToString(); s.object())
                out += s->View();
    }
    return FromUTF16(out);
}

int32_t String::IndexOf(char16_t c, int32_t start, int32_t count) const
{
    scriptrt::CheckRange(length_, start, count);
    const size_t at = View().substr(size_t(start), size_t(count)).find(c);
    return at == std::u16string_view::npos ? -1 : start + int32_t(at);
}

int32_t String::IndexOf(Ref<String> value, int32_t start, int32_t count) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    scriptrt::CheckRange(length_, start, count);
    return scriptrt::Find(View(), value->View(), start, count, false);
}

int32_t String::IndexOf(Ref<String> value, StringComparison comparison) const
{
    return IndexOf(value, 0, length_, comparison);
}

int32_t String::IndexOf(Ref<String> value, int32_t start, StringComparison comparison) const
{
    if (start < 0 || start > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    return IndexOf(value, start, length_ - start, comparison);
}

int32_t String::IndexOf(Ref<String> value, int32_t start, int32_t count, StringComparison comparison) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    scriptrt::CheckComparison(comparison);
    scriptrt::CheckRange(length_, start, count);
    return scriptrt::Find(View(), value->View(), start, count, scriptrt::IgnoresCase(comparison));
}

int32_t String::IndexOfAny(CharArray anyOf) const
{
    return IndexOfAny(anyOf, 0, length_);
}

int32_t String::IndexOfAny(CharArray anyOf, int32_t start) const
{
    if (start < 0 || start > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    return IndexOfAny(anyOf, start, length_ - start);
}

int32_t String::IndexOfAny(CharArray anyOf, int32_t start, int32_t count) const
{
    if (!anyOf.object())
        scriptrt::RaiseArgumentNull("anyOf");
    scriptrt::CheckRange(length_, start, count);
    const std::u16string_view set(anyOf->data(), size_t(anyOf->get_LongLength()));
    for (int32_t i = start; i < start + count; ++i)
        if (set.find(Chars()[i]) != set.npos)
            return i;
    return -1;
}

int32_t String::LastIndexOf(char16_t c, int32_t start) const
{
    return LastIndexOf(c, start, start + 1);
}

int32_t String::LastIndexOf(char16_t c, int32_t start, int32_t count) const
{
    if (length_ == 0)
        return -1;
    if (start < 0 || start >= length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    if (count < 0 || count - 1 > start)
        scriptrt::RaiseArgumentOutOfRange("count");
    for (int32_t i = start; i > start - count; --i)
        if (Chars()[i] == c)
            return i;
    return -1;
}

int32_t String::LastIndexOf(Ref<String> value, int32_t start) const
{
    return LastIndexOf(value, start, start + 1);
}

int32_t String::LastIndexOf(Ref<String> value, int32_t start, int32_t count) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    if (length_ == 0 && (start == -1 || start == 0))
        return value->length_ == 0 ? 0 : -1;
    if (start < 0 || start > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    if (start == length_)
    {
        --start;
        if (count > 0)
            --count;
    }
    if (count < 0 || start - count + 1 < 0)
        scriptrt::RaiseArgumentOutOfRange("count");
    if (value->length_ == 0)
        return start;
    // The match must lie within [start - count + 1, start].
    const int32_t lo = start - count + 1;
    for (int32_t i = start - value->length_ + 1; i >= lo; --i)
        if (View().substr(size_t(i), size_t(value->length_)) == value->View())
            return i;
    return -1;
}

int32_t String::LastIndexOf(Ref<String> value, StringComparison comparison) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    scriptrt::CheckComparison(comparison);
    if (!scriptrt::IgnoresCase(comparison))
        return LastIndexOf(value);
    for (int32_t i = length_ - value->length_; i >= 0; --i)
        if (scriptrt::CompareOrdinalIgnoreCase(View().substr(size_t(i), size_t(value->length_)), value->View()) == 0)
            return i;
    return -1;
}

int32_t String::LastIndexOfAny(CharArray anyOf) const
{
    return length_ ? LastIndexOfAny(anyOf, length_ - 1, length_) : -1;
}

int32_t String::LastIndexOfAny(CharArray anyOf, int32_t start) const
{
    return LastIndexOfAny(anyOf, start, start + 1);
}

int32_t String::LastIndexOfAny(CharArray anyOf, int32_t start, int32_t count) const
{
    if (!anyOf.object())
        scriptrt::RaiseArgumentNull("anyOf");
    if (length_ == 0)
        return -1;
    if (start < 0 || start >= length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    if (count < 0 || count - 1 > start)
        scriptrt::RaiseArgumentOutOfRange("count");
    const std::u16string_view set(anyOf->data(), size_t(anyOf->get_LongLength()));
    for (int32_t i = start; i > start - count; --i)
        if (set.find(Chars()[i]) != set.npos)
            return i;
    return -1;
}

bool String::StartsWith(Ref<String> value, StringComparison comparison) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    scriptrt::CheckComparison(comparison);
    if (value->length_ > length_)
        return false;
    const auto head = View().substr(0, size_t(value->length_));
    return scriptrt::IgnoresCase(comparison) ? scriptrt::CompareOrdinalIgnoreCase(head, value->View()) == 0
                                             : head == value->View();
}

bool String::EndsWith(Ref<String> value, StringComparison comparison) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    scriptrt::CheckComparison(comparison);
    if (value->length_ > length_)
        return false;
    const auto tail = View().substr(size_t(length_ - value->length_));
    return scriptrt::IgnoresCase(comparison) ? scriptrt::CompareOrdinalIgnoreCase(tail, value->View()) == 0
                                             : tail == value->View();
}

Ref<String> String::Remove(int32_t start)
{
    if (start < 0)
        scriptrt::RaiseArgumentOutOfRange("startIndex", "StartIndex cannot be less than zero.");
    if (start >= length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex", "startIndex must be less than length of string.");
    return Substring(0, start);
}

Ref<String> String::ToLower()
{
    return scriptrt::MapCase(this, &scriptrt::SimpleLower);
}

Ref<String> String::ToUpper()
{
    return scriptrt::MapCase(this, &scriptrt::SimpleUpper);
}

Ref<String> String::Normalize()
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return Ref<String>(this);
    if (unorm2_isNormalized(nfc, Chars(), length_, &status) && U_SUCCESS(status))
        return Ref<String>(this);
    status = U_ZERO_ERROR;
    const int32_t n = unorm2_normalize(nfc, Chars(), length_, nullptr, 0, &status);
    std::u16string out(size_t(n), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, Chars(), length_, out.data(), n, &status);
    if (U_FAILURE(status))
        scriptrt::RaiseArgument("Invalid Unicode code point found.");
    return FromUTF16(out);
}

bool String::IsNormalized()
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    return U_FAILURE(status) || unorm2_isNormalized(nfc, Chars(), length_, &status);
}

Ref<String> String::Trim(CharArray trimChars)
{
    return scriptrt::TrimWith(this, trimChars, true, true);
}

Ref<String> String::TrimStart(CharArray trimChars)
{
    return scriptrt::TrimWith(this, trimChars, true, false);
}

Ref<String> String::TrimEnd(CharArray trimChars)
{
    return scriptrt::TrimWith(this, trimChars, false, true);
}

String::StringArray String::Split(std::u16string_view separators, bool removeEmpty)
{
    const auto sep = scriptrt::FindSeparators(View(), separators.data(), int32_t(separators.size()), nullptr, 0, false);
    return scriptrt::SplitAt(this, sep, INT32_MAX, removeEmpty);
}

String::StringArray String::Split(CharArray separator)
{
    return Split(separator, INT32_MAX, StringSplitOptions::None);
}

String::StringArray String::Split(CharArray separator, int32_t count)
{
    return Split(separator, count, StringSplitOptions::None);
}

String::StringArray String::Split(CharArray separator, StringSplitOptions options)
{
    return Split(separator, INT32_MAX, options);
}

String::StringArray String::Split(CharArray separator, int32_t count, StringSplitOptions options)
{
    if (uint32_t(options) > 1)
        scriptrt::RaiseArgument(("Illegal enum value: " + std::to_string(int32_t(options)) + ".").c_str());
    const char16_t* chars = separator.object() ? separator->data() : nullptr;
    const int32_t n = separator.object() ? int32_t(separator->get_LongLength()) : 0;
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Count cannot be less than zero.");
    const auto sep = scriptrt::FindSeparators(View(), chars, n, nullptr, 0, false);
    return scriptrt::SplitAt(this, sep, count, options == StringSplitOptions::RemoveEmptyEntries);
}

String::StringArray String::Split(StringArray separator, StringSplitOptions options)
{
    return Split(separator, INT32_MAX, options);
}

String::StringArray String::Split(StringArray separator, int32_t count, StringSplitOptions options)
{
    if (uint32_t(options) > 1)
        scriptrt::RaiseArgument(("Illegal enum value: " + std::to_string(int32_t(options)) + ".").c_str());
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Count cannot be less than zero.");
    const Ref<String>* strings = separator.object() ? separator->data() : nullptr;
    const int64_t n = separator.object() ? separator->get_LongLength() : 0;
    const auto sep = scriptrt::FindSeparators(View(), nullptr, 0, strings, n, true);
    return scriptrt::SplitAt(this, sep, count, options == StringSplitOptions::RemoveEmptyEntries);
}

String::CharArray String::ToCharArray(int32_t start, int32_t length)
{
    if (start < 0 || start > length_ || length < 0 || start > length_ - length)
        scriptrt::RaiseArgumentOutOfRange(start < 0 || start > length_ ? "startIndex" : "length");
    CharArray out = scriptrt::Array<char16_t>::New(length);
    if (out.object() && length)
        memcpy(out->data(), Chars() + start, size_t(length) * 2);
    return out;
}

void String::CopyTo(int32_t sourceIndex, CharArray destination, int32_t destinationIndex, int32_t count)
{
    if (!destination.object())
        scriptrt::RaiseArgumentNull("destination");
    if (count < 0 || sourceIndex < 0 || destinationIndex < 0)
        scriptrt::RaiseArgumentOutOfRange(count < 0 ? "count" : sourceIndex < 0 ? "sourceIndex" : "destinationIndex");
    if (count > length_ - sourceIndex)
        scriptrt::RaiseArgumentOutOfRange("sourceIndex");
    if (int64_t(destinationIndex) + count > destination->get_LongLength())
        scriptrt::RaiseArgumentOutOfRange("destinationIndex");
    if (count)
        memcpy(destination->data() + destinationIndex, Chars() + sourceIndex, size_t(count) * 2);
}

Ref<String> String::Format(Ref<String> format, Ref<Object> a)
{
    return FormatObjects(format, &a, 1);
}

Ref<String> String::Format(Ref<String> format, Ref<Object> a, Ref<Object> b)
{
    const Ref<Object> args[] = {a, b};
    return FormatObjects(format, args, 2);
}

Ref<String> String::Format(Ref<String> format, Ref<Object> a, Ref<Object> b, Ref<Object> c)
{
    const Ref<Object> args[] = {a, b, c};
    return FormatObjects(format, args, 3);
}

Ref<String> String::Format(Ref<String> format, ObjectArray args)
{
    if (!args.object())
        scriptrt::RaiseArgumentNull(format.object() ? "args" : "format");
    return FormatObjects(format, args->data(), int(args->get_LongLength()));
}

Ref<String> String::Format(Ref<IFormatProvider>, Ref<String> format, ObjectArray args)
{
    return Format(format, args);
}

} // namespace System

// ---- The culture object ----

namespace System::Globalization
{

Ref<CultureInfo> CultureInfo::get_InvariantCulture()
{
    static CultureInfo* invariant = [] {
        // Held by this static, which the collector scans.
        return scriptrt::New<CultureInfo>().get();
    }();
    return Ref<CultureInfo>(invariant);
}

Ref<String> CultureInfo::get_Name()
{
    return String::Empty();
}

Ref<String> CultureInfo::get_DisplayName()
{
    return String::FromUTF8("Invariant Language (Invariant Country)");
}

Ref<String> CultureInfo::get_TwoLetterISOLanguageName()
{
    return String::FromUTF8("iv");
}

Ref<Object> CultureInfo::GetFormat(Ref<Type> formatType)
{
    if (formatType.object() && formatType->Info() == NumberFormatInfo::Class())
        return NumberFormatInfo::get_InvariantInfo();
    return nullptr;
}

Ref<NumberFormatInfo> NumberFormatInfo::get_InvariantInfo()
{
    // Held by this static, which the collector scans.
    static NumberFormatInfo* invariant = scriptrt::New<NumberFormatInfo>().get();
    return Ref<NumberFormatInfo>(invariant);
}

Ref<String> NumberFormatInfo::get_NumberDecimalSeparator()
{
    return "."_s;
}
Ref<String> NumberFormatInfo::get_NumberGroupSeparator()
{
    return ","_s;
}
Ref<String> NumberFormatInfo::get_NegativeSign()
{
    return "-"_s;
}
Ref<String> NumberFormatInfo::get_PositiveSign()
{
    return "+"_s;
}
Ref<String> NumberFormatInfo::get_CurrencySymbol()
{
    return u"\u00A4"_s;
}
Ref<String> NumberFormatInfo::get_PercentSymbol()
{
    return "%"_s;
}
Ref<String> NumberFormatInfo::get_NaNSymbol()
{
    return "NaN"_s;
}
Ref<String> NumberFormatInfo::get_PositiveInfinitySymbol()
{
    return "Infinity"_s;
}
Ref<String> NumberFormatInfo::get_NegativeInfinitySymbol()
{
    return "-Infinity"_s;
}

Ref<Object> NumberFormatInfo::GetFormat(Ref<Type> formatType)
{
    if (formatType.object() && formatType->Info() == Class())
        return Ref<Object>(this);
    return nullptr;
}

} // namespace System::Globalization

namespace System
{

Ref<StringComparer> StringComparer::Shared(StringComparison comparison)
{
    // One instance per comparison, held by these statics (which the collector scans).
    static StringComparer* instances[6] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 6; ++i)
        {
            Ref<StringComparer> c = scriptrt::New<StringComparer>();
            c->comparison_ = StringComparison(i);
            instances[i] = c.get();
        }
    });
    return Ref<StringComparer>(instances[int32_t(comparison)]);
}

Ref<StringComparer> StringComparer::get_Ordinal()
{
    return Shared(StringComparison::Ordinal);
}
Ref<StringComparer> StringComparer::get_OrdinalIgnoreCase()
{
    return Shared(StringComparison::OrdinalIgnoreCase);
}
Ref<StringComparer> StringComparer::get_CurrentCulture()
{
    return Shared(StringComparison::CurrentCulture);
}
Ref<StringComparer> StringComparer::get_CurrentCultureIgnoreCase()
{
    return Shared(StringComparison::CurrentCultureIgnoreCase);
}
Ref<StringComparer> StringComparer::get_InvariantCulture()
{
    return Shared(StringComparison::InvariantCulture);
}
Ref<StringComparer> StringComparer::get_InvariantCultureIgnoreCase()
{
    return Shared(StringComparison::InvariantCultureIgnoreCase);
}

int32_t StringComparer::Compare(Ref<String> a, Ref<String> b)
{
    return String::Compare(a, b, comparison_);
}

bool StringComparer::Equals(Ref<String> a, Ref<String> b)
{
    return String::Equals(a, b, comparison_);
}

int32_t StringComparer::GetHashCode(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("obj");
    if (comparison_ == StringComparison::Ordinal)
        return s->GetHashCode();
    if (comparison_ == StringComparison::OrdinalIgnoreCase)
        return s->ToUpperInvariant()->GetHashCode();
    return scriptrt::CollationHash(s->View(), scriptrt::IgnoresCase(comparison_));
}

} // namespace System
