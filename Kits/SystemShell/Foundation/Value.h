#pragma once
// plat::Value: the platform's property-list object (what NSNumber, NSString, NSData, NSDate,
// NSArray and NSDictionary are to Foundation), used for user defaults, Info.plist,
// notification payloads and everything the shell reads from property lists.
//
//     plat::Value::Dictionary entries;
//     entries["Volume"] = plat::Value::numberWithFloat(0.5f);         // type code 'f'
//     entries["Name"] = plat::Value::string("Ana");
//     plat::Value info = plat::Value::dictionary(std::move(entries));
//     if (const plat::Value* v = info.objectForKey("Volume"); v && v->isNumber())
//         float volume = v->floatValue();
//
// A number keeps its type code: 'c' (char; also booleans, which are flagged as such), 'i'
// (int32), 'q' (int64), 'Q' (uint64: what property lists hold from 2^63 to 2^64 - 1), 'f'
// (float), 'd' (double). Strings always hold well-formed UTF-8
// (other text becomes the empty string). Dates are seconds since 2001-01-01 00:00:00 UTC, the
// platform's reference date. Arrays and dictionaries are immutable once made and shared
// between copies, so copying a Value is cheap; dictionaries keep their keys sorted.
// A default-constructed Value is null: "no object".

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat
{
class Value
{
public:
    enum class Type
    {
        Null,
        Number,
        String,
        Data,
        Date,
        Array,
        Dictionary,
    };

    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;
    using Bytes = std::vector<uint8_t>;

    Value() = default;

    static Value numberWithBool(bool value);
    static Value numberWithChar(int8_t value);
    static Value numberWithInt(int32_t value);
    static Value numberWithLongLong(int64_t value);
    static Value numberWithUnsignedLongLong(uint64_t value);
    static Value numberWithFloat(float value);
    static Value numberWithDouble(double value);
    static Value string(std::string_view utf8);
    static Value data(const void* bytes, size_t size);
    static Value data(Bytes bytes);
    static Value date(double secondsSinceReferenceDate);
    static Value array(Array items);
    static Value dictionary(Dictionary entries);

    Type type() const { return static_cast<Type>(m_Storage.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Numbers: the type code ('c', 'i', 'q', 'Q', 'f' or 'd'); 0 for anything else.
    char objCType() const;
    bool isBoolean() const;
    // Conversions as the platform's number class makes them: integers truncate to the
    // narrower width (the low bits, so an unsigned 2^64 - 1 gives -1), reals convert toward
    // zero (saturating); 0 for non-numbers.
    int32_t intValue() const;
    int64_t longLongValue() const;
    uint64_t unsignedLongLongValue() const;
    // Integers of type 'Q' at or above 2^63, which no signed 64-bit integer holds.
    bool isLargeUnsigned() const;
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;

    // The string's text; empty for non-strings.
    const std::string& stringValue() const;
    // The bytes of data; empty for anything else.
    const Bytes& dataValue() const;
    // Seconds since the reference date; 0 for non-dates.
    double dateValue() const;
    // Items and entries; empty for other types.
    const Array& arrayValue() const;
    const Dictionary& dictionaryValue() const;

    // Dictionaries: the object under the key, or null when absent (or not a dictionary).
    const Value* objectForKey(std::string_view key) const;
    // Arrays and dictionaries: the number of items; 0 for the rest.
    size_t count() const;

    // Nesting depth: 1 for scalars, 1 + the deepest item for arrays and dictionaries.
    int depth() const;
    // True when the value can be written as a property list: no null anywhere inside, and no
    // deeper than `maximumDepth`.
    bool isPropertyList(int maximumDepth) const;

    // Equal as stored: same type; numbers of the same kind (boolean, integer or real) with the
    // same value (integers by their mathematical value, so 2^64 - 1 differs from -1) (reals compare bit for bit, so NaN
    // equals itself); the rest by content.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // A short readable form for logs and traces: 5, 0.5, "text", <3 bytes>, (1, 2), {a = 1}.
    std::string description() const;

private:
    struct Number
    {
        char code = 'q';
        bool boolean = false;
        int64_t integer = 0; // for c, i, q; Q keeps its bits here
        double real = 0.0;   // for f, d
    };
    struct DateValue
    {
        double seconds = 0.0;
    };

    using Storage = std::variant<std::monostate, Number, std::string, std::shared_ptr<const Bytes>, DateValue,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>>;

    static Value makeNumber(const Number& number);

    Storage m_Storage;
};
} // namespace plat
