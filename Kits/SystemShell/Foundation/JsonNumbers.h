#pragma once
// Exact JSON numbers without RapidJSON's full-precision parser. That parser has undefined
// behaviour on some inputs: a zero with a large exponent ("0e308") or a long integer whose
// rounding carries past 64 bits ("184467440737095516157") reach a bit count of zero and read
// back garbage (-6.057e-269 for "0e308"). Every read that wants full precision parses through
// ParseJsonWithExactNumbers instead: numbers arrive as text and are converted here, correctly
// rounded (std::from_chars), into the same value kinds RapidJSON gives (Int, Uint, Int64, Uint64
// for integers that fit, Double otherwise).
//
//     rapidjson::Document document;
//     rapidjson::ParseResult result =
//         plat::ParseJsonWithExactNumbers<rapidjson::kParseStopWhenDoneFlag>(document, fileText);
//     if (result.IsError()) ... rapidjson::GetParseError_En(result.Code()), result.Offset() ...
//
// A zero stays zero whatever its exponent (GuardFullPrecisionNumbers writes such exponents as
// zeros of the same length first, so every error offset stays where it was); a number too large
// for a double is the parser's "number too big" error; one too small reads as a signed zero.

#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/reader.h>

namespace plat
{
// The text with each all-zero number's exponent digits set to '0'; nothing else changes.
std::string GuardFullPrecisionNumbers(std::string_view text);

struct JsonNumber
{
    enum Kind
    {
        kInt,
        kUint,
        kInt64,
        kUint64,
        kDouble,
    };
    Kind kind = kInt;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double real = 0.0;
};
// The value of one JSON number's text; false when it is too large for a double.
bool ReadJsonNumber(std::string_view text, JsonNumber& out);

template<unsigned Flags>
rapidjson::ParseResult ParseJsonWithExactNumbers(rapidjson::Document& document, std::string_view text)
{
    using rapidjson::SizeType;
    // The document's own handler, with numbers converted on their way in.
    struct Handler
    {
        rapidjson::Document& d;
        bool tooBig;
        bool Null() { return d.Null(); }
        bool Bool(bool b) { return d.Bool(b); }
        bool Int(int i) { return d.Int(i); }
        bool Uint(unsigned u) { return d.Uint(u); }
        bool Int64(int64_t i) { return d.Int64(i); }
        bool Uint64(uint64_t u) { return d.Uint64(u); }
        bool Double(double value) { return d.Double(value); }
        bool RawNumber(const char* text, SizeType length, bool)
        {
            JsonNumber number;
            if (!ReadJsonNumber(std::string_view(text, length), number))
            {
                tooBig = true;
                return false;
            }
            switch (number.kind)
            {
                case JsonNumber::kInt: return d.Int(static_cast<int>(number.integer));
                case JsonNumber::kUint: return d.Uint(static_cast<unsigned>(number.unsignedInteger));
                case JsonNumber::kInt64: return d.Int64(number.integer);
                case JsonNumber::kUint64: return d.Uint64(number.unsignedInteger);
                case JsonNumber::kDouble: break;
            }
            return d.Double(number.real);
        }
        bool String(const char* text, SizeType length, bool copy) { return d.String(text, length, copy); }
        bool StartObject() { return d.StartObject(); }
        bool Key(const char* text, SizeType length, bool copy) { return d.Key(text, length, copy); }
        bool EndObject(SizeType count) { return d.EndObject(count); }
        bool StartArray() { return d.StartArray(); }
        bool EndArray(SizeType count) { return d.EndArray(count); }
    };
    constexpr unsigned kFlags = (Flags | rapidjson::kParseNumbersAsStringsFlag) &
                                ~(rapidjson::kParseFullPrecisionFlag | rapidjson::kParseInsituFlag);
    const std::string guarded = GuardFullPrecisionNumbers(text);
    rapidjson::ParseResult result;
    bool tooBig = false;
    auto generate = [&](rapidjson::Document& target) {
        Handler handler{target, false};
        rapidjson::MemoryStream memory(guarded.data(), guarded.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
        rapidjson::Reader reader;
        result = reader.Parse<kFlags>(stream, handler);
        tooBig = handler.tooBig;
        return !result.IsError();
    };
    document.Populate(generate);
    if (tooBig)
        result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
    return result;
}
} // namespace plat
