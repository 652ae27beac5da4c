#pragma once
// JsonCodec: JSON text into a tree of plain values, and such a tree back into compact JSON text.
// It keeps no state between calls.
//
//     Ref<System::Object> value = JsonCodec::Decode(R"({"a":1,"b":[true,null,"x"]})"_s);
//     auto object = scriptrt::Cast<JsonCodec::ObjectValue>(value);      // keys in first-insertion order
//     int64_t a = scriptrt::Unbox<int64_t>(object->get_Item("a"_s));    // 1
//     Ref<System::String> text = JsonCodec::Encode(value);             // the same text again
//
// Decoding gives a dictionary (string keys, first-insertion order) for an object, a list for an
// array, a string, a boxed Int64 for a number without a period, a boxed Double for one with a
// period (or with an exponent), a boxed Boolean, or null. The reader is lenient: commas are
// optional and may repeat, an unterminated string ends at the end of the text, text after the
// first value is ignored. A failed object or array (cut off, or a key without its colon) is null;
// nested deeper than kMaxDepth levels an object or array is skipped and is null as well. A `\u`
// escape without four hexadecimal digits raises FormatException.
//
// Encoding accepts null, strings, booleans, lists (the non-generic list interface, arrays, the
// generic list), dictionaries (the non-generic dictionary interface, the generic dictionary),
// characters, every integer and floating kind and decimals; anything else is written as the
// string of its text form (an enumeration value as its member name). The output holds no white
// space and is pure ASCII. Values nested deeper than kMaxDepth raise ArgumentException.
#include <cstdint>

#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// The parser's token kinds.
enum class JsonToken : int32_t
{
    None = 0,
    ObjectOpen = 1,
    ObjectClose = 2,
    ArrayOpen = 3,
    ArrayClose = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
};
SCRIPT_ENUM(JsonToken, "Game", None, ObjectOpen, ObjectClose, ArrayOpen, ArrayClose, Colon, Comma, String, Number, True,
            False, Null);

class JsonCodec : public System::Object
{
    SCRIPT_CLASS(JsonCodec, System::Object);

public:
    using ObjectValue = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;
    using ArrayValue = System::Collections::Generic::List<Ref<System::Object>>;

    // Objects and arrays nested deeper than this are not parsed (null) nor written (raised).
    static constexpr int32_t kMaxDepth = 512;

    static Ref<System::Object> Decode(Ref<System::String> text);
    static Ref<System::String> Encode(Ref<System::Object> value);

    class Parser;
    class Writer;
};
} // namespace Game
