#pragma once
// QuellinEngine.WebTranscoder: the byte escapes behind form bodies. URL escaping writes a space as
// '+' and an escaped byte as '%' and two lower-case hex digits; the Q encoding of RFC 2047 (for
// non-ASCII part names) writes a space as '_' and an escaped byte as '=' and two upper-case hex
// digits.
//
//     Ref<Array<uint8_t>> escaped = WebTranscoder::EscapeUrlBytes(Encoding::get_UTF8()->GetBytes("a b\n"_s));
//     // "a+b%0a"
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class WebTranscoder : public System::Object
{
    SCRIPT_CLASS(WebTranscoder, System::Object);

public:
    using Bytes = scriptrt::Ref<scriptrt::Array<uint8_t>>;

    static Bytes EscapeUrlBytes(Bytes bytes);
    static scriptrt::Ref<System::String> EncodeQuotedPrintable(scriptrt::Ref<System::String> text,
                                                               scriptrt::Ref<System::Text::Encoding> encoding);
    static Bytes EscapeBytes(Bytes bytes, uint8_t escapeByte, uint8_t spaceByte, Bytes escapeSet, Bytes hexTable);
    static Bytes ByteToHexPair(uint8_t value, Bytes hexTable);
    static bool IsSevenBitClean(Bytes bytes);
    static bool IsSevenBitClean(scriptrt::Ref<System::String> text, scriptrt::Ref<System::Text::Encoding> encoding);
    static bool ContainsByte(Bytes array, uint8_t value);

    // The tables (ASCII bytes of fixed texts).
    static Bytes UpperHexTable();
    static Bytes UrlHexTable();
    static Bytes UrlEscapeSet();
    static Bytes QuotedPrintableEscapeSet();
};
} // namespace QuellinEngine
