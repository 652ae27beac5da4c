// System.String: allocation, interning, UTF-8 conversion and the ordinal/invariant library.
#include "scriptrt/String.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Internal.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"
#include "scriptrt/Utf.h"

namespace System
{

using scriptrt::Ref;

namespace
{

struct InternTable
{
    std::mutex mutex;
    scriptrt::unordered_map<std::u16string_view, String*> strings;
};
InternTable& Interned()
{
    static InternTable* t = new InternTable;
    return *t;
}

// Text up to this many bytes takes the short ASCII path of FromUTF8.
constexpr size_t kShortText = 16;

// Whether all `count` (<= kShortText) bytes are ASCII: two overlapping loads cover them, and no
// byte outside the text is read.
inline bool IsShortAscii(const char* text, size_t count)
{
    if (count >= 8)
    {
        uint64_t head, tail;
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + count - 8, 8);
        return ((head | tail) & 0x8080808080808080ull) == 0;
    }
    if (count >= 4)
    {
        uint32_t head, tail;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + count - 4, 4);
        return ((head | tail) & 0x80808080u) == 0;
    }
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i)
        bits |= uint8_t(text[i]);
    return bits < 0x80;
}

// One unit per byte for 8 (4) ASCII bytes.
inline void Widen8(const char* text, char16_t* out)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
    for (size_t i = 0; i < 8; ++i)
        out[i] = char16_t(uint8_t(text[i]));
#endif
}

inline void Widen4(const char* text, char16_t* out)
{
#if defined(__SSE2__)
    int32_t word;
    std::memcpy(&word, text, 4);
    const __m128i units = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), units);
#else
    for (size_t i = 0; i < 4; ++i)
        out[i] = char16_t(uint8_t(text[i]));
#endif
}

// One unit per byte for `count` (<= kShortText) ASCII bytes; overlapping pieces write the same
// units twice.
inline void WidenShortAscii(const char* text, size_t count, char16_t* out)
{
    if (count >= 8)
    {
        Widen8(text, out);
        Widen8(text + count - 8, out + count - 8);
    }
    else if (count >= 4)
    {
        Widen4(text, out);
        Widen4(text + count - 4, out + count - 4);
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = char16_t(uint8_t(text[i]));
    }
}

} // namespace

Ref<String> String::Allocate(int32_t length)
{
    if (length < 0)
        scriptrt::RaiseArgumentOutOfRange("length");
    const size_t bytes = (20 + 2 * (size_t(length) + 1) + 7) & ~size_t(7);
    void* memory = scriptrt::internal::AllocChecked(Class(), bytes, true);
    if (!memory)
        return nullptr;
    String* s = scriptrt::Access::Construct<String>(memory);
    scriptrt::Access::SetClass(s, Class());
    s->length_ = length;
    s->MutableChars()[length] = 0;
    return Ref<String>(s);
}

Ref<String> String::Empty()
{
    static String* empty = scriptrt::InternLiteral16(u"", 0);
    return Ref<String>(empty);
}

Ref<String> String::FromUTF16(const char16_t* units, int32_t count)
{
    Ref<String> s = Allocate(count);
    if (s.object() && count)
        memcpy(s.get()->MutableChars(), units, size_t(count) * 2);
    return s;
}

Ref<String> String::FromUTF8(std::string_view utf8)
{
    const char* text = utf8.data();
    const size_t count = utf8.size();
    if (count <= kShortText && IsShortAscii(text, count))
    {
        // The usual stored text (names, identifiers): checked and widened with a few word moves,
        // straight into the new string.
        // Allocate's work without its call and its check of the length.
        const size_t bytes = (20 + 2 * (count + 1) + 7) & ~size_t(7);
        void* memory = scriptrt::internal::AllocChecked(Class(), bytes, true);
        if (!memory)
            return nullptr;
        String* s = scriptrt::Access::Construct<String>(memory);
        scriptrt::Access::SetClass(s, Class());
        s->length_ = int32_t(count);
        char16_t* units = s->MutableChars();
        WidenShortAscii(text, count, units);
        units[count] = 0;
        return Ref<String>(s);
    }
    if (scriptrt::AsciiPrefixLength(utf8) == utf8.size())
    {
        // ASCII only (the usual text): one unit per byte, no decoding.
        Ref<String> s = Allocate(int32_t(utf8.size()));
        if (s.object())
        {
            char16_t* out = s.get()->MutableChars();
            for (size_t i = 0; i < utf8.size(); ++i)
                out[i] = char16_t(uint8_t(utf8[i]));
        }
        return s;
    }
    const size_t n = scriptrt::Utf16LengthOfUtf8(utf8);
    Ref<String> s = Allocate(int32_t(n));
    if (s.object())
        scriptrt::Utf8ToUtf16(utf8, s.get()->MutableChars());
    return s;
}

Ref<String> String::Intern(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("str");
    InternTable& t = Interned();
    std::lock_guard lock(t.mutex);
    auto [it, inserted] = t.strings.emplace(s->View(), s.get());
    return Ref<String>(it->second);
}

Ref<String> String::IsInterned(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("str");
    InternTable& t = Interned();
    std::lock_guard lock(t.mutex);
    auto it = t.strings.find(s->View());
    return it == t.strings.end() ? Ref<String>() : Ref<String>(it->second);
}

char16_t String::get_Chars(int32_t index) const
{
    if (uint32_t(index) >= uint32_t(length_))
        scriptrt::RaiseIndexOutOfRange();
    return Chars()[index];
}

std::string String::ToUTF8() const
{
    return scriptrt::StringToUTF8(this);
}

Ref<String> String::ToString()
{
    return Ref<String>(this);
}

bool String::Equals(Ref<Object> other)
{
    auto* o = other.object();
    return o && o->GetClassInfo() == Class() && View() == static_cast<String*>(o)->View();
}

bool String::Equals(const char16_t* text) const
{
    if (!text)
        return false;
    return View() == std::u16string_view(text);
}

int32_t String::GetHashCode()
{
    uint32_t h = 0;
    for (char16_t c : View())
        h = (h << 5) - h + c;
    return int32_t(h);
}

bool String::IsNullOrEmpty(Ref<String> s)
{
    return !s.object() || s->length_ == 0;
}
bool String::IsNullOrWhiteSpace(Ref<String> s)
{
    if (!s.object())
        return true;
    for (char16_t c : s->View())
        if (!scriptrt::IsWhiteSpaceChar(c))
            return false;
    return true;
}

int32_t String::CompareOrdinal(Ref<String> a, Ref<String> b)
{
    if (a.object() == b.object())
        return 0;
    if (!a.object())
        return -1;
    if (!b.object())
        return 1;
    const int c = a->View().compare(b->View());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

Ref<String> String::Concat(Ref<String> a, Ref<String> b)
{
    const int32_t na = a.object() ? a->length_ : 0, nb = b.object() ? b->length_ : 0;
    if (!nb)
        return a.object() ? a : Empty();
    if (!na)
        return b;
    Ref<String> s = Allocate(na + nb);
    if (!s.object())
        return s;
    memcpy(s.get()->MutableChars(), a->Chars(), size_t(na) * 2);
    memcpy(s.get()->MutableChars() + na, b->Chars(), size_t(nb) * 2);
    return s;
}

Ref<String> String::Concat(Ref<String> a, Ref<String> b, Ref<String> c)
{
    return Concat(Concat(a, b), c);
}

Ref<String> String::Join(Ref<String> separator, Ref<scriptrt::Array<Ref<String>>> values)
{
    if (!values.object())
        scriptrt::RaiseArgumentNull("value");
    std::u16string out;
    for (int64_t i = 0; i < values->get_LongLength(); ++i)
    {
        if (i && separator.object())
            out += separator->View();
        if (String* v = values->data()[i].get())
            out += v->View();
    }
    return FromUTF16(out);
}

Ref<String> String::Substring(int32_t start)
{
    if (start < 0 || start > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    return Substring(start, length_ - start);
}

Ref<String> String::Substring(int32_t start, int32_t length)
{
    if (start < 0 || start > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    if (length < 0 || start > length_ - length)
        scriptrt::RaiseArgumentOutOfRange("length");
    if (start == 0 && length == length_)
        return Ref<String>(this);
    return FromUTF16(Chars() + start, length);
}

int32_t String::IndexOf(char16_t c, int32_t start) const
{
    if (start < 0 || start > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    const size_t at = View().find(c, size_t(start));
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

int32_t String::IndexOf(Ref<String> value, int32_t start) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    if (start < 0 || start > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    const size_t at = View().find(value->View(), size_t(start));
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

int32_t String::LastIndexOf(char16_t c) const
{
    const size_t at = View().rfind(c);
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

int32_t String::LastIndexOf(Ref<String> value) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    const size_t at = View().rfind(value->View());
    return at == std::u16string_view::npos ? -1 : int32_t(at);
}

bool String::Contains(Ref<String> value) const
{
    return IndexOf(value) >= 0;
}

bool String::StartsWith(Ref<String> value) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    return View().substr(0, size_t(value->length_)) == value->View();
}

bool String::EndsWith(Ref<String> value) const
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    return value->length_ <= length_ && View().substr(size_t(length_ - value->length_)) == value->View();
}

Ref<String> String::Replace(char16_t from, char16_t to)
{
    std::u16string out(View());
    for (char16_t& c : out)
        if (c == from)
            c = to;
    return FromUTF16(out);
}

Ref<String> String::Replace(Ref<String> from, Ref<String> to)
{
    if (!from.object())
        scriptrt::RaiseArgumentNull("oldValue");
    if (from->length_ == 0)
        scriptrt::RaiseArgument("String cannot be of zero length.", "oldValue");
    std::u16string out;
    const std::u16string_view v = View(), f = from->View();
    size_t pos = 0;
    for (size_t at; (at = v.find(f, pos)) != std::u16string_view::npos; pos = at + f.size())
    {
        out.append(v.substr(pos, at - pos));
        if (to.object())
            out.append(to->View());
    }
    if (pos == 0)
        return Ref<String>(this);
    out.append(v.substr(pos));
    return FromUTF16(out);
}

Ref<String> String::Insert(int32_t index, Ref<String> value)
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    if (index < 0 || index > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex");
    std::u16string out(View());
    out.insert(size_t(index), value->View());
    return FromUTF16(out);
}

Ref<String> String::Remove(int32_t start, int32_t count)
{
    if (start < 0 || count < 0 || start > length_ - count)
        scriptrt::RaiseArgumentOutOfRange("count");
    std::u16string out(View());
    out.erase(size_t(start), size_t(count));
    return FromUTF16(out);
}

Ref<String> String::Trim()
{
    return TrimEnd()->TrimStart();
}

Ref<String> String::TrimStart()
{
    int32_t i = 0;
    while (i < length_ && scriptrt::IsWhiteSpaceChar(Chars()[i]))
        ++i;
    return Substring(i);
}

Ref<String> String::TrimEnd()
{
    int32_t n = length_;
    while (n > 0 && scriptrt::IsWhiteSpaceChar(Chars()[n - 1]))
        --n;
    return Substring(0, n);
}

Ref<String> String::Trim(char16_t c)
{
    int32_t i = 0, n = length_;
    while (i < n && Chars()[i] == c)
        ++i;
    while (n > i && Chars()[n - 1] == c)
        --n;
    return Substring(i, n - i);
}

Ref<String> String::PadLeft(int32_t width, char16_t pad)
{
    if (width < 0)
        scriptrt::RaiseArgumentOutOfRange("totalWidth");
    if (width <= length_)
        return Ref<String>(this);
    std::u16string out(size_t(width - length_), pad);
    out += View();
    return FromUTF16(out);
}

Ref<String> String::PadRight(int32_t width, char16_t pad)
{
    if (width < 0)
        scriptrt::RaiseArgumentOutOfRange("totalWidth");
    if (width <= length_)
        return Ref<String>(this);
    std::u16string out(View());
    out.append(size_t(width - length_), pad);
    return FromUTF16(out);
}

Ref<scriptrt::Array<char16_t>> String::ToCharArray()
{
    Ref<scriptrt::Array<char16_t>> out = scriptrt::Array<char16_t>::New(length_);
    if (out.object() && length_)
        memcpy(out->data(), Chars(), size_t(length_) * 2);
    return out;
}

} // namespace System

namespace scriptrt
{

namespace
{
std::atomic<uint64_t> g_heapScratch{0};
}

bool StringEquals(const System::String* a, const System::String* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->View() == b->View();
}

void StringWithUTF8(const String* s, void (*sink)(const char*, size_t, void*), void* user)
{
    if (!s || s->get_Length() == 0)
    {
        sink("", 0, user);
        return;
    }
    const size_t n = size_t(s->get_Length());
    // 4 bytes per unit always suffice; short strings convert on the stack.
    if (n <= 499)
    {
        char buffer[4 * 499];
        sink(buffer, Utf16ToUtf8(s->Chars(), n, buffer), user);
        return;
    }
    g_heapScratch.fetch_add(1, std::memory_order_relaxed);
    std::unique_ptr<char[]> buffer(new char[4 * n]);
    sink(buffer.get(), Utf16ToUtf8(s->Chars(), n, buffer.get()), user);
}

std::string StringToUTF8(const String* s)
{
    std::string out;
    StringWithUTF8(
        s, [](const char* bytes, size_t count, void* user) { static_cast<std::string*>(user)->assign(bytes, count); },
        &out);
    return out;
}

uint64_t HeapScratchConversions()
{
    return g_heapScratch.load();
}

String* InternLiteral(const char* utf8, size_t bytes)
{
    Ref<String> s = String::FromUTF8(std::string_view(utf8, bytes));
    return s.object() ? String::Intern(s).get() : nullptr;
}

String* InternLiteral16(const char16_t* units, size_t count)
{
    Ref<String> s = String::FromUTF16(units, int32_t(count));
    return s.object() ? String::Intern(s).get() : nullptr;
}

} // namespace scriptrt
