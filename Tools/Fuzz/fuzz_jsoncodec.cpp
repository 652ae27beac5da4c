// Fuzzes the toolkit's JSON codec: any bytes decoded, first byte choosing how the rest becomes
// text (UTF-8, so invalid sequences and byte-order marks arrive as the converter makes them, or
// raw little-endian UTF-16 units, so lone surrogates and NUL units arrive as they are). A decode
// either gives a value or raises FormatException (a bad \u escape); anything else, a crash or a
// stack overflow on deep nesting is a fault. A decoded value is written again, and one more
// decode and write of that text must give the same text back.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Game/Toolkit/JsonCodec.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using scriptrt::Ref;
using System::String;

Ref<System::Object> Decode(const Ref<String>& text, bool& raised)
{
    raised = false;
    try
    {
        return Game::JsonCodec::Decode(text);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        if (std::strcmp(scriptrt::ClassGetFullName(e->GetClassInfo()), "System.FormatException") != 0)
            std::abort(); // an error the codec does not raise
        raised = true;
    }
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GC_INIT();
    return scriptrt::Initialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Ref<String> text;
    if (data[0] & 1)
    {
        std::u16string units((size - 1) / 2, u'\0');
        std::memcpy(units.data(), data + 1, units.size() * 2);
        text = String::FromUTF16(units);
    }
    else
        text = String::FromUTF8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    bool raised = false;
    Ref<System::Object> value = Decode(text, raised);
    if (raised)
        return 0;
    // The first write may change a number's form (an exponent, a negative zero); after that the
    // text is stable.
    Ref<String> first = Game::JsonCodec::Encode(value);
    Ref<String> second = Game::JsonCodec::Encode(Decode(first, raised));
    if (raised)
        std::abort(); // the codec's own output must decode
    Ref<String> third = Game::JsonCodec::Encode(Decode(second, raised));
    if (raised || !(third == second))
        std::abort();

    static unsigned runs = 0;
    if (++runs % 256 == 0)
        scriptrt::GCCollect();
    return 0;
}
