#pragma once
// The JSON mapper's token reader and writer. The reader reads a whole text up front (a malformed
// text fails at once) and then hands out one token per Read; the writer appends tokens to a text.
// Both tell whole numbers that fit 32 bits (Int), 64 bits (Long) and numbers with a fraction or an
// exponent (Double) apart, so a value read back has the kind it was written with.
//
//     Ref<JsonReader> reader = JsonReader::New(R"({"v":5})"_s);
//     reader->Read();                       // ObjectStart
//     reader->Read();                       // PropertyName, get_Value() is "v"
//     reader->Read();                       // Int, get_Value() is a boxed Int32
//     Ref<JsonWriter> writer = JsonWriter::New();
//     writer->WriteObjectStart(); writer->WritePropertyName("v"_s); writer->Write(2.0); writer->WriteObjectEnd();
//     writer->ToString();                   // {"v":2.0}
//
// Every failure (malformed text, a read past the end of the input, nesting deeper than kMaxDepth,
// a token written out of place, a number JSON cannot hold) raises JsonException with the
// character position where one applies.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace JsonMapping
{
using scriptrt::Ref;

// Containers nest at most this deep in a text read or written; deeper input fails instead of
// exhausting the stack (and a cycle of references fails instead of writing forever).
constexpr int32_t kMaxDepth = 128;

enum class JsonToken : int32_t
{
    None = 0,
    ObjectStart = 1,
    PropertyName = 2,
    ObjectEnd = 3,
    ArrayStart = 4,
    ArrayEnd = 5,
    Int = 6,
    Long = 7,
    Double = 8,
    String = 9,
    Boolean = 10,
    Null = 11,
};
SCRIPT_ENUM(JsonToken, "JsonMapping", None, ObjectStart, PropertyName, ObjectEnd, ArrayStart, ArrayEnd, Int, Long,
            Double, String, Boolean, Null);

// The mapper's error: malformed text, values of the wrong kind, types it cannot map. Position is
// the character offset in the text being read (-1 when the error is not about a position).
class JsonException : public System::Exception
{
    SCRIPT_EXCEPTION(JsonException, System::Exception);

public:
    void ctor(Ref<System::String> message) { ctor(message, -1); }
    void ctor(Ref<System::String> message, int32_t at);
    int32_t get_Position() { return position; }

    int32_t position;
};

// Raises JsonException with "<message> at character <position>" (just the message for -1).
[[noreturn]] void Fail(Ref<System::String> message, int32_t position = -1);

class JsonReader : public System::Object
{
    SCRIPT_CLASS(JsonReader, System::Object);

public:
    // Reads the whole text; a null text raises ArgumentNullException, a malformed one JsonException.
    void ctor(Ref<System::String> json);

    // Moves to the next token and returns true; past the last token it raises JsonException, so a
    // loop waiting for a token that never comes ends instead of spinning.
    bool Read();
    JsonToken get_Token();
    // The current token's value: Int32, Int64, Double, Boolean or String box; null for the others.
    Ref<System::Object> get_Value();
    // Whether no token follows the current one.
    bool get_EndOfInput() { return current + 1 >= count; }
    // Character offset of the current token in the text, as the parser reported it.
    int32_t get_Position();

    // Without boxing, for the mapper and converters.
    int32_t TokenIndex() const { return current; }
    int32_t IntValue();
    int64_t LongValue();
    double DoubleValue(); // any number token, widened
    bool BoolValue();
    Ref<System::String> StringValue(); // PropertyName or String token
    // The current PropertyName or String token's characters.
    const char16_t* StringChars(int32_t& length);
    // From a value's first token to its last (the matching end of an object or array).
    void SkipValue();
    // The number of values in the array that starts at the current token.
    int32_t CountArrayElements();

private:
    void Require();

    Ref<scriptrt::Array<uint8_t>> kinds;
    Ref<scriptrt::Array<int64_t>> numbers; // value, double bits, or string offset << 32 | length
    Ref<scriptrt::Array<int32_t>> positions;
    Ref<scriptrt::Array<int32_t>> ends; // containers: index of the matching end token
    Ref<scriptrt::Array<char16_t>> chars;
    int32_t count;
    int32_t current;
};

class JsonWriter : public System::Object
{
    SCRIPT_CLASS(JsonWriter, System::Object);

public:
    void ctor();

    void WriteObjectStart();
    void WriteObjectEnd();
    void WriteArrayStart();
    void WriteArrayEnd();
    void WritePropertyName(Ref<System::String> name);
    void WritePropertyName(const char16_t* name, int32_t length);
    void Write(bool value);
    void Write(int32_t value);
    void Write(int64_t value);
    // Always with a decimal point or an exponent ("2.0"), so it reads back as a Double.
    void Write(double value);
    void Write(Ref<System::String> value); // null is written as null
    void WriteNull();
    // A float in its shortest text that reads back as the same float, as a Double token.
    void WriteSingle(float value);
    void WriteUInt64(uint64_t value);

    // The text written so far.
    Ref<System::String> ToString() override;

private:
    void BeforeValue();
    void Open(uint8_t kind);
    void Close(uint8_t kind);
    void Append(const char16_t* text, int32_t length);
    void AppendAscii(const char* text, int32_t length);
    void AppendQuoted(const char16_t* text, int32_t length);

    Ref<scriptrt::Array<char16_t>> buffer;
    int32_t length;
    Ref<scriptrt::Array<uint8_t>> contexts; // per open container: kind | 4 once it holds an element
    int32_t depth;
    bool afterName;
};
} // namespace JsonMapping
