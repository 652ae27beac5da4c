#include "ScriptAPI/WebTranscoder.h"

#include <cstring>
#include <vector>

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
using scriptrt::Ref;
using System::String;
using System::Text::Encoding;

namespace
{
WebTranscoder::Bytes AsciiBytes(const char* text)
{
    return Encoding::get_ASCII()->GetBytes(String::FromUTF8(text));
}

WebTranscoder::Bytes FromVector(const std::vector<uint8_t>& bytes)
{
    WebTranscoder::Bytes array = scriptrt::Array<uint8_t>::New(static_cast<int64_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->data(), bytes.data(), bytes.size());
    return array;
}
} // namespace

WebTranscoder::Bytes WebTranscoder::UpperHexTable()
{
    return AsciiBytes("0123456789ABCDEF");
}

WebTranscoder::Bytes WebTranscoder::UrlHexTable()
{
    return AsciiBytes("0123456789abcdef");
}

// Every character that means something in a query or a form body, so an escaped form always
// decodes to what was sent.
WebTranscoder::Bytes WebTranscoder::UrlEscapeSet()
{
    return AsciiBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
}

WebTranscoder::Bytes WebTranscoder::QuotedPrintableEscapeSet()
{
    return AsciiBytes("?=_");
}

WebTranscoder::Bytes WebTranscoder::EscapeUrlBytes(Bytes bytes)
{
    return EscapeBytes(bytes, 0x25, 0x2B, UrlEscapeSet(), UrlHexTable());
}

Ref<String> WebTranscoder::EncodeQuotedPrintable(Ref<String> text, Ref<Encoding> encoding)
{
    Bytes escaped = EscapeBytes(encoding->GetBytes(text), 0x3D, 0x5F, QuotedPrintableEscapeSet(), UpperHexTable());
    return Encoding::get_ASCII()->GetString(escaped);
}

WebTranscoder::Bytes WebTranscoder::EscapeBytes(Bytes bytes, uint8_t escapeByte, uint8_t spaceByte, Bytes escapeSet,
                                                Bytes hexTable)
{
    const int32_t length = bytes->get_Length();
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(length) * 2);
    for (int32_t i = 0; i < length; ++i)
    {
        uint8_t c = bytes->data()[i];
        if (c == 32)
            out.push_back(spaceByte);
        else if (c < 32 || c > 126 || ContainsByte(escapeSet, c))
        {
            Bytes pair = ByteToHexPair(c, hexTable);
            out.push_back(escapeByte);
            out.push_back(pair->data()[0]);
            out.push_back(pair->data()[1]);
        }
        else
            out.push_back(c);
    }
    return FromVector(out);
}

WebTranscoder::Bytes WebTranscoder::ByteToHexPair(uint8_t value, Bytes hexTable)
{
    Bytes pair = scriptrt::Array<uint8_t>::New(2);
    pair->data()[0] = hexTable->data()[value >> 4];
    pair->data()[1] = hexTable->data()[value & 15];
    return pair;
}

bool WebTranscoder::IsSevenBitClean(Bytes bytes)
{
    for (int32_t i = 0; i < bytes->get_Length(); ++i)
        if (bytes->data()[i] < 32 || bytes->data()[i] > 126)
            return false;
    return true;
}

bool WebTranscoder::IsSevenBitClean(Ref<String> text, Ref<Encoding> encoding)
{
    return IsSevenBitClean(encoding->GetBytes(text));
}

bool WebTranscoder::ContainsByte(Bytes array, uint8_t value)
{
    for (int32_t i = 0; i < array->get_Length(); ++i)
        if (array->data()[i] == value)
            return true;
    return false;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::WebTranscoder, "QuellinEngine", SCRIPT_METHOD(EscapeUrlBytes),
               SCRIPT_METHOD(EncodeQuotedPrintable), SCRIPT_METHOD(EscapeBytes), SCRIPT_METHOD(ByteToHexPair),
               SCRIPT_METHOD_SIG(IsSevenBitClean, bool(QuellinEngine::WebTranscoder::Bytes)),
               SCRIPT_METHOD_SIG(IsSevenBitClean,
                                 bool(scriptrt::Ref<System::String>, scriptrt::Ref<System::Text::Encoding>)),
               SCRIPT_METHOD(ContainsByte));
