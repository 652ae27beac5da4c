// Fuzzes the script runtime's text and number library on any bytes: the number parsers under any
// styles (integers of every width, Single, Double, Boolean, radix conversions), composite and
// numeric format strings, UTF-8 and the other encodings' decoders, Base64. The first byte picks
// the area; the rest is the text, read both as UTF-8 and as raw UTF-16 units (so unpaired
// surrogates and embedded NULs arrive as they are).
//
// Only the documented exceptions may come out (FormatException, OverflowException, the argument
// exceptions, the encodings' fallback exceptions); a value that parses must format and parse back
// to itself; decoded text must encode and decode back unchanged.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scriptrt/Class.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/GC.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/StringBuilder.h"
#include "scriptrt/Utf.h"

using namespace scriptrt;
using System::String;

namespace
{

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    fprintf(stderr, "fuzz_text: %s: %s\n", what, detail.c_str());
    abort();
}

// Runs `f`; only the exceptions the library documents for bad input may leave it.
template<class F>
void Guarded(const char* area, F&& f)
{
    try
    {
        f();
    }
    catch (Catch<System::ArgumentException>)
    {
    }
    catch (Catch<System::FormatException>)
    {
    }
    catch (Catch<System::OverflowException>)
    {
    }
    catch (Catch<System::Exception> e)
    {
        Fail(area, e->ToString()->ToUTF8());
    }
}

std::u16string Units(const uint8_t* data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        memcpy(units.data(), data, units.size() * 2);
    return units;
}

void Numbers(std::u16string_view text, int32_t styleBits)
{
    const NumberStyles styles = NumberStyles(styleBits);
    for (int bytes : {1, 2, 4, 8})
    {
        int64_t s = 0;
        if (ParseInteger(text, styles, true, bytes, &s, nullptr) == ParseResult::Ok && !(styleBits & 512))
        {
            // Back through the plain form.
            int64_t again = 0;
            Ref<String> printed = FormatInt(s);
            if (ParseInteger(printed->View(), NumberStyles::Integer, true, bytes, &again, nullptr) != ParseResult::Ok ||
                again != s)
                Fail("integer round trip", printed->ToUTF8());
        }
        uint64_t u = 0;
        ParseInteger(text, styles, false, bytes, nullptr, &u);
    }
    for (bool single : {false, true})
    {
        double d = 0;
        if (ParseFloating(text, styles, single, d) == ParseResult::Ok && std::isfinite(d))
        {
            const std::u16string printed = FormatNumberText(single ? double(float(d)) : d, u"R", single);
            double back = 0;
            if (ParseFloating(printed, NumberStyles::Float, single, back) != ParseResult::Ok ||
                (single ? float(back) != float(d) : back != d))
                Fail("floating round trip", Utf16ToUtf8(printed));
        }
    }
    bool b = false;
    ParseBoolean(text, b);
    Ref<String> s = String::FromUTF16(text);
    Guarded("throwing parse", [&] { ParseSigned(s, styles, 4); });
    Guarded("throwing parse", [&] { ParseFloating(s, styles, true); });
    Guarded("radix", [&] { System::Convert::ToInt64(s, 2 << (styleBits & 3)); });
    Guarded("radix", [&] { System::Convert::ToInt32(s, 16); });
    Guarded("convert", [&] { System::Convert::ToDouble(s); });
}

void Formats(std::u16string_view text, double value)
{
    Ref<String> format = String::FromUTF16(text);
    Guarded("composite", [&] {
        Ref<String> result =
            String::Format(format, 42, value, Ref<String>(), "text"_s, float(value), int64_t(value), true, u'c');
        (void)result;
    });
    Guarded("double format", [&] { FormatDouble(value, text, false); });
    Guarded("single format", [&] { FormatDouble(float(value), text, true); });
    Guarded("integer format", [&] { FormatInt(int64_t(value), text, 4); });
    Guarded("unsigned format", [&] { FormatUInt(uint64_t(int64_t(value)), text); });
    Guarded("builder", [&] { System::Text::StringBuilder::New()->AppendFormat(format, Box(value)); });
}

void Decoders(const uint8_t* data, size_t size)
{
    auto bytes = Array<uint8_t>::New(int64_t(size));
    if (size)
        memcpy(bytes->data(), data, size);
    using System::Text::Encoding;
    for (Ref<Encoding> e : {Encoding::get_UTF8(), Encoding::get_ASCII(), Encoding::GetEncoding(28591),
                            Encoding::get_Unicode(), Encoding::get_BigEndianUnicode(), Encoding::get_UTF32()})
    {
        Ref<String> text = e->GetString(bytes);
        if (e->GetCharCount(bytes) != text->get_Length())
            Fail("char count", e->get_WebName()->ToUTF8());
        // What was decoded encodes to bytes that decode to the same text (the fallbacks are fixed points).
        Ref<String> again = e->GetString(e->GetBytes(text));
        if (!(again == text) && e->get_CodePage() != 20127 && e->get_CodePage() != 28591)
            Fail("decode round trip", e->get_WebName()->ToUTF8());
    }
    Guarded("strict decoder", [&] { System::Text::UTF8Encoding::New(false, true)->GetString(bytes); });
    // Base64 of the bytes read as text, and the bytes through Base64 and back.
    Ref<String> asText = String::FromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    Guarded("base64", [&] { System::Convert::FromBase64String(asText); });
    auto back = System::Convert::FromBase64String(System::Convert::ToBase64String(bytes));
    if (back->get_LongLength() != int64_t(size) || (size && memcmp(back->data(), data, size) != 0))
        Fail("base64 round trip", std::to_string(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GC_INIT();
    if (!scriptrt::Initialize())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t selector = data[0];
    // Styles from two bytes (invalid bits included); printable pairs reach the usual ones, so seeds
    // stay text: "On" is Any, "?f" Integer, "Dk" Float.
    const int32_t styleBits = (int32_t(data[1]) * 31 + int32_t(data[2])) & 0x7FF;
    data += 3;
    size -= 3;
    const std::u16string asUtf8 = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::u16string asUnits = Units(data, size);
    const std::u16string& text = (selector & 0x80) ? asUnits : asUtf8;
    switch (selector % 3)
    {
        case 0: Numbers(text, styleBits); break;
        case 1: Formats(text, (styleBits - 1024) * 0.37); break;
        default: Decoders(data, size); break;
    }
    return 0;
}
