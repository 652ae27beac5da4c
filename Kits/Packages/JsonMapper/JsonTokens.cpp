#include "Kits/Packages/JsonMapper/JsonTokens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace JsonMapping
{
using System::String;

namespace
{
using Utf16 = rapidjson::UTF16<char16_t>;
using Stream = rapidjson::GenericStringStream<Utf16>;

bool IsStart(uint8_t kind)
{
    return kind == uint8_t(JsonToken::ObjectStart) || kind == uint8_t(JsonToken::ArrayStart);
}

// Token storage reused by every read on a thread, so a read does not grow fresh buffers.
struct TokenBuffers
{
    std::vector<uint8_t> kinds;
    std::vector<int64_t> numbers;
    std::vector<int32_t> positions;
    std::vector<int32_t> ends;
    std::vector<int32_t> open;
    std::u16string chars;
};

// Collects the tokens of a text as the parser reports them. The parser is iterative, so a deeply
// nested text costs heap, not stack; the depth bound stops it at kMaxDepth.
struct Tokeniser : rapidjson::BaseReaderHandler<Utf16, Tokeniser>
{
    Tokeniser(const Stream& s, TokenBuffers& b)
        : stream(s)
        , kinds(b.kinds)
        , numbers(b.numbers)
        , positions(b.positions)
        , ends(b.ends)
        , open(b.open)
        , chars(b.chars)
    {
        kinds.clear();
        numbers.clear();
        positions.clear();
        ends.clear();
        open.clear();
        chars.clear();
    }

    bool Add(JsonToken kind, int64_t number)
    {
        kinds.push_back(uint8_t(kind));
        numbers.push_back(number);
        positions.push_back(int32_t(stream.Tell()));
        ends.push_back(int32_t(kinds.size()) - 1);
        return true;
    }
    bool Null() { return Add(JsonToken::Null, 0); }
    bool Bool(bool b) { return Add(JsonToken::Boolean, b ? 1 : 0); }
    bool Int(int i) { return Add(JsonToken::Int, i); }
    bool Uint(unsigned u) { return u <= INT32_MAX ? Add(JsonToken::Int, u) : Add(JsonToken::Long, u); }
    bool Int64(int64_t i) { return Add(JsonToken::Long, i); }
    bool Uint64(uint64_t u)
    {
        // Beyond the signed range the value is kept as the nearest double.
        if (u <= uint64_t(INT64_MAX))
            return Add(JsonToken::Long, int64_t(u));
        return Add(JsonToken::Double, Bits(double(u)));
    }
    // The parser's own conversion of a fraction or an exponent can be off in the last place; the
    // number is converted again from its text, correctly rounded, so a double written in its
    // shortest form reads back as the same double. The parser reads numbers through a copy of the
    // stream, so the stream still stands at the number's first character.
    bool Double(double d)
    {
        const char16_t* start = stream.head_ + stream.Tell();
        const char16_t* end = start;
        while (*end && std::char_traits<char16_t>::find(u"0123456789+-.eE", 15, *end))
            ++end;
        digits.assign(start, end);
        double exact = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
        if (result.ec == std::errc() && result.ptr == digits.data() + digits.size())
            d = exact;
        return Add(JsonToken::Double, Bits(d));
    }
    static int64_t Bits(double d)
    {
        int64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
    bool Text(JsonToken kind, const char16_t* str, rapidjson::SizeType length)
    {
        const int64_t offset = int64_t(chars.size());
        chars.append(str, length);
        return Add(kind, offset << 32 | int64_t(length));
    }
    bool String(const char16_t* str, rapidjson::SizeType length, bool) { return Text(JsonToken::String, str, length); }
    bool Key(const char16_t* str, rapidjson::SizeType length, bool)
    {
        return Text(JsonToken::PropertyName, str, length);
    }
    bool Open(JsonToken kind)
    {
        if (int32_t(open.size()) >= kMaxDepth)
        {
            tooDeep = true;
            return false;
        }
        open.push_back(int32_t(kinds.size()));
        return Add(kind, 0);
    }
    bool Close(JsonToken kind)
    {
        Add(kind, 0);
        ends[size_t(open.back())] = int32_t(kinds.size()) - 1;
        open.pop_back();
        return true;
    }
    bool StartObject() { return Open(JsonToken::ObjectStart); }
    bool EndObject(rapidjson::SizeType) { return Close(JsonToken::ObjectEnd); }
    bool StartArray() { return Open(JsonToken::ArrayStart); }
    bool EndArray(rapidjson::SizeType) { return Close(JsonToken::ArrayEnd); }

    const Stream& stream;
    std::vector<uint8_t>& kinds;
    std::vector<int64_t>& numbers;
    std::vector<int32_t>& positions;
    std::vector<int32_t>& ends;
    std::vector<int32_t>& open;
    std::u16string& chars;
    std::string digits;
    bool tooDeep = false;
};

template<class T>
Ref<scriptrt::Array<T>> ToArray(const T* data, size_t n)
{
    auto a = scriptrt::Array<T>::New(int64_t(n));
    if (n > 0)
        std::memcpy(a->data(), data, n * sizeof(T));
    return a;
}

Ref<String> Ascii(const char* text)
{
    return String::FromUTF8(text);
}
} // namespace

[[noreturn]] void Fail(Ref<String> message, int32_t position)
{
    scriptrt::Throw(JsonException::New(message, position));
}

void JsonException::ctor(Ref<String> message, int32_t at)
{
    position = at;
    _message = at < 0 ? message : String::Format("{0} at character {1}"_s, message, at);
}

// ---- Reader ----

void JsonReader::ctor(Ref<String> json)
{
    if (json == nullptr)
        scriptrt::RaiseArgumentNull("json");
    current = -1;
    Stream stream(json->Chars());
    static thread_local TokenBuffers buffers;
    Tokeniser tokens(stream, buffers);
    rapidjson::GenericReader<Utf16, Utf16> parser;
    const rapidjson::ParseResult result = parser.Parse<rapidjson::kParseIterativeFlag>(stream, tokens);
    if (result.IsError())
    {
        if (tokens.tooDeep)
            Fail(String::Format("Nesting deeper than {0} levels"_s, kMaxDepth), int32_t(result.Offset()));
        Fail(Ascii(rapidjson::GetParseError_En(result.Code())), int32_t(result.Offset()));
    }
    // A NUL character ends the parser's input; anything after it is not JSON.
    if (int32_t(stream.Tell()) < json->get_Length())
        Fail("Text after the end of the JSON value"_s, int32_t(stream.Tell()));
    count = int32_t(tokens.kinds.size());
    kinds = ToArray(tokens.kinds.data(), tokens.kinds.size());
    numbers = ToArray(tokens.numbers.data(), tokens.numbers.size());
    positions = ToArray(tokens.positions.data(), tokens.positions.size());
    ends = ToArray(tokens.ends.data(), tokens.ends.size());
    chars = ToArray(tokens.chars.data(), tokens.chars.size());
}

bool JsonReader::Read()
{
    if (current + 1 >= count)
        Fail("Read past the end of the input"_s, count > 0 ? positions->data()[count - 1] : 0);
    ++current;
    return true;
}

void JsonReader::Require()
{
    if (current < 0)
        Fail("No token has been read yet"_s);
}

JsonToken JsonReader::get_Token()
{
    return current < 0 ? JsonToken::None : JsonToken(kinds->data()[current]);
}

int32_t JsonReader::get_Position()
{
    return current < 0 ? 0 : positions->data()[current];
}

Ref<System::Object> JsonReader::get_Value()
{
    switch (get_Token())
    {
        case JsonToken::Int: return scriptrt::Box(IntValue());
        case JsonToken::Long: return scriptrt::Box(LongValue());
        case JsonToken::Double: return scriptrt::Box(DoubleValue());
        case JsonToken::Boolean: return scriptrt::Box(BoolValue());
        case JsonToken::String:
        case JsonToken::PropertyName: return StringValue();
        default: return nullptr;
    }
}

int32_t JsonReader::IntValue()
{
    Require();
    return int32_t(numbers->data()[current]);
}

int64_t JsonReader::LongValue()
{
    Require();
    return numbers->data()[current];
}

double JsonReader::DoubleValue()
{
    Require();
    const int64_t n = numbers->data()[current];
    if (get_Token() != JsonToken::Double)
        return double(n);
    double d;
    std::memcpy(&d, &n, sizeof d);
    return d;
}

bool JsonReader::BoolValue()
{
    Require();
    return numbers->data()[current] != 0;
}

const char16_t* JsonReader::StringChars(int32_t& length)
{
    Require();
    const int64_t n = numbers->data()[current];
    length = int32_t(n & 0xffffffff);
    return chars->data() + (n >> 32);
}

Ref<String> JsonReader::StringValue()
{
    int32_t length = 0;
    const char16_t* text = StringChars(length);
    return String::FromUTF16(text, length);
}

void JsonReader::SkipValue()
{
    Require();
    if (IsStart(kinds->data()[current]))
        current = ends->data()[current];
}

int32_t JsonReader::CountArrayElements()
{
    Require();
    const int32_t end = ends->data()[current];
    int32_t n = 0;
    for (int32_t i = current + 1; i < end; ++n)
        i = IsStart(kinds->data()[i]) ? ends->data()[i] + 1 : i + 1;
    return n;
}

// ---- Writer ----

namespace
{
constexpr uint8_t kInObject = 1;
constexpr uint8_t kInArray = 2;
constexpr uint8_t kHasElement = 4;
} // namespace

void JsonWriter::ctor()
{
    buffer = scriptrt::Array<char16_t>::New(256);
    contexts = scriptrt::Array<uint8_t>::New(kMaxDepth + 1);
}

void JsonWriter::Append(const char16_t* text, int32_t n)
{
    if (length + n > buffer->get_Length())
    {
        int64_t capacity = buffer->get_Length() * 2;
        while (capacity < length + n)
            capacity *= 2;
        auto bigger = scriptrt::Array<char16_t>::New(capacity);
        std::memcpy(bigger->data(), buffer->data(), size_t(length) * sizeof(char16_t));
        buffer = bigger;
    }
    std::memcpy(buffer->data() + length, text, size_t(n) * sizeof(char16_t));
    length += n;
}

void JsonWriter::AppendAscii(const char* text, int32_t n)
{
    char16_t wide[64];
    for (int32_t i = 0; i < n; ++i)
        wide[i] = char16_t(text[i]);
    Append(wide, n);
}

void JsonWriter::AppendQuoted(const char16_t* text, int32_t n)
{
    static const char16_t quote = u'"';
    Append(&quote, 1);
    int32_t run = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            ++i; // a surrogate pair stands as it is
            continue;
        }
        if (c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c > 0xDFFF))
            continue;
        Append(text + run, i - run);
        run = i + 1;
        char escape[8];
        switch (c)
        {
            case 0xD800 ... 0xDFFF:
                // A lone surrogate is no character: JSON readers refuse it, so it is written as the
                // replacement character, which reads back.
                {
                    static const char16_t replacement = 0xFFFD;
                    Append(&replacement, 1);
                    break;
                }
            case u'"': AppendAscii("\\\"", 2); break;
            case u'\\': AppendAscii("\\\\", 2); break;
            case u'\n': AppendAscii("\\n", 2); break;
            case u'\r': AppendAscii("\\r", 2); break;
            case u'\t': AppendAscii("\\t", 2); break;
            case u'\b': AppendAscii("\\b", 2); break;
            case u'\f': AppendAscii("\\f", 2); break;
            default: std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c)); AppendAscii(escape, 6);
        }
    }
    Append(text + run, n - run);
    Append(&quote, 1);
}

void JsonWriter::BeforeValue()
{
    if (afterName)
    {
        afterName = false;
        return;
    }
    if (depth == 0)
    {
        if (length > 0)
            Fail("A second value at the top level of the text"_s);
        return;
    }
    uint8_t& context = contexts->data()[depth];
    if (context & kInObject)
        Fail("A value inside an object needs a property name first"_s);
    if (context & kHasElement)
        AppendAscii(",", 1);
    context |= kHasElement;
}

void JsonWriter::Open(uint8_t kind)
{
    BeforeValue();
    if (depth >= kMaxDepth)
        Fail(String::Format("Nesting deeper than {0} levels"_s, kMaxDepth));
    AppendAscii(kind == kInObject ? "{" : "[", 1);
    contexts->data()[++depth] = kind;
}

void JsonWriter::Close(uint8_t kind)
{
    if (depth == 0 || (contexts->data()[depth] & 3) != kind || afterName)
        Fail(kind == kInObject ? "An object end with no open object"_s : "An array end with no open array"_s);
    AppendAscii(kind == kInObject ? "}" : "]", 1);
    --depth;
}

void JsonWriter::WriteObjectStart()
{
    Open(kInObject);
}

void JsonWriter::WriteObjectEnd()
{
    Close(kInObject);
}

void JsonWriter::WriteArrayStart()
{
    Open(kInArray);
}

void JsonWriter::WriteArrayEnd()
{
    Close(kInArray);
}

void JsonWriter::WritePropertyName(Ref<String> name)
{
    if (name == nullptr)
        scriptrt::RaiseArgumentNull("name");
    WritePropertyName(name->Chars(), name->get_Length());
}

void JsonWriter::WritePropertyName(const char16_t* name, int32_t n)
{
    if (depth == 0 || !(contexts->data()[depth] & kInObject) || afterName)
        Fail("A property name outside an object"_s);
    uint8_t& context = contexts->data()[depth];
    if (context & kHasElement)
        AppendAscii(",", 1);
    context |= kHasElement;
    AppendQuoted(name, n);
    AppendAscii(":", 1);
    afterName = true;
}

void JsonWriter::Write(bool value)
{
    BeforeValue();
    if (value)
        AppendAscii("true", 4);
    else
        AppendAscii("false", 5);
}

void JsonWriter::Write(int32_t value)
{
    Write(int64_t(value));
}

void JsonWriter::Write(int64_t value)
{
    BeforeValue();
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    AppendAscii(text, int32_t(end - text));
}

void JsonWriter::WriteUInt64(uint64_t value)
{
    BeforeValue();
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    AppendAscii(text, int32_t(end - text));
}

namespace
{
// The shortest text that reads back as the same value, with ".0" after an integral one.
template<class F>
int32_t NumberText(F value, char* text, size_t size)
{
    if (!std::isfinite(value))
        Fail("NaN and infinity have no JSON form"_s);
    char* end = std::to_chars(text, text + size - 2, value).ptr;
    if (!std::memchr(text, '.', size_t(end - text)) && !std::memchr(text, 'e', size_t(end - text)))
    {
        *end++ = '.';
        *end++ = '0';
    }
    return int32_t(end - text);
}
} // namespace

void JsonWriter::Write(double value)
{
    char text[40];
    const int32_t n = NumberText(value, text, sizeof text);
    BeforeValue();
    AppendAscii(text, n);
}

void JsonWriter::WriteSingle(float value)
{
    char text[40];
    const int32_t n = NumberText(value, text, sizeof text);
    BeforeValue();
    AppendAscii(text, n);
}

void JsonWriter::Write(Ref<String> value)
{
    if (value == nullptr)
    {
        WriteNull();
        return;
    }
    BeforeValue();
    AppendQuoted(value->Chars(), value->get_Length());
}

void JsonWriter::WriteNull()
{
    BeforeValue();
    AppendAscii("null", 4);
}

Ref<String> JsonWriter::ToString()
{
    return String::FromUTF16(buffer->data(), length);
}
} // namespace JsonMapping

SCRIPT_REFLECT(JsonMapping::JsonException, "JsonMapping", SCRIPT_FIELD(position), SCRIPT_PROPERTY(Position));
SCRIPT_REFLECT(JsonMapping::JsonReader, "JsonMapping", SCRIPT_PRIVATE_FIELD(kinds), SCRIPT_PRIVATE_FIELD(numbers),
               SCRIPT_PRIVATE_FIELD(positions), SCRIPT_PRIVATE_FIELD(ends), SCRIPT_PRIVATE_FIELD(chars),
               SCRIPT_PRIVATE_FIELD(count), SCRIPT_PRIVATE_FIELD(current),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)), SCRIPT_METHOD(Read),
               SCRIPT_PROPERTY(Token), SCRIPT_PROPERTY(Value), SCRIPT_PROPERTY(EndOfInput), SCRIPT_PROPERTY(Position));
SCRIPT_REFLECT(JsonMapping::JsonWriter, "JsonMapping", SCRIPT_PRIVATE_FIELD(buffer), SCRIPT_PRIVATE_FIELD(length),
               SCRIPT_PRIVATE_FIELD(contexts), SCRIPT_PRIVATE_FIELD(depth), SCRIPT_PRIVATE_FIELD(afterName),
               SCRIPT_CTOR(), SCRIPT_METHOD(WriteObjectStart), SCRIPT_METHOD(WriteObjectEnd),
               SCRIPT_METHOD(WriteArrayStart), SCRIPT_METHOD(WriteArrayEnd),
               SCRIPT_METHOD_SIG(WritePropertyName, void(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(Write, void(bool)), SCRIPT_METHOD_SIG(Write, void(int32_t)),
               SCRIPT_METHOD_SIG(Write, void(int64_t)), SCRIPT_METHOD_SIG(Write, void(double)),
               SCRIPT_METHOD_SIG(Write, void(scriptrt::Ref<System::String>)), SCRIPT_METHOD(WriteNull));
