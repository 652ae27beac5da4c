#include "Kits/SystemShell/Foundation/Value.h"

#include "Kits/SystemShell/Foundation/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace plat
{
namespace
{
const std::string kEmptyString;
const Value::Bytes kEmptyBytes;
const Value::Array kEmptyArray;
const Value::Dictionary kEmptyDictionary;

bool IsRealCode(char code)
{
    return code == 'f' || code == 'd';
}

// Real to integer as the platform does it: toward zero, saturating at the range ends
// (NaN gives 0), so no conversion is undefined.
int64_t RealToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

void AppendQuoted(std::string& out, const std::string& text)
{
    out.push_back('"');
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}
} // namespace

Value Value::makeNumber(const Number& number)
{
    Value value;
    value.m_Storage = number;
    return value;
}

Value Value::numberWithBool(bool value)
{
    Number number;
    number.code = 'c';
    number.boolean = true;
    number.integer = value ? 1 : 0;
    return makeNumber(number);
}

Value Value::numberWithChar(int8_t value)
{
    Number number;
    number.code = 'c';
    number.integer = value;
    return makeNumber(number);
}

Value Value::numberWithInt(int32_t value)
{
    Number number;
    number.code = 'i';
    number.integer = value;
    return makeNumber(number);
}

Value Value::numberWithLongLong(int64_t value)
{
    Number number;
    number.code = 'q';
    number.integer = value;
    return makeNumber(number);
}

Value Value::numberWithUnsignedLongLong(uint64_t value)
{
    Number number;
    number.code = 'Q';
    number.integer = static_cast<int64_t>(value);
    return makeNumber(number);
}

Value Value::numberWithFloat(float value)
{
    Number number;
    number.code = 'f';
    number.real = value;
    return makeNumber(number);
}

Value Value::numberWithDouble(double value)
{
    Number number;
    number.code = 'd';
    number.real = value;
    return makeNumber(number);
}

Value Value::string(std::string_view utf8)
{
    Value value;
    value.m_Storage = PlatformString(utf8);
    return value;
}

Value Value::data(const void* bytes, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    return data(Bytes(begin, begin + size));
}

Value Value::data(Bytes bytes)
{
    Value value;
    value.m_Storage = std::make_shared<const Bytes>(std::move(bytes));
    return value;
}

Value Value::date(double secondsSinceReferenceDate)
{
    Value value;
    value.m_Storage = DateValue{secondsSinceReferenceDate};
    return value;
}

Value Value::array(Array items)
{
    Value value;
    value.m_Storage = std::make_shared<const Array>(std::move(items));
    return value;
}

Value Value::dictionary(Dictionary entries)
{
    Value value;
    value.m_Storage = std::make_shared<const Dictionary>(std::move(entries));
    return value;
}

char Value::objCType() const
{
    const Number* number = std::get_if<Number>(&m_Storage);
    return number ? number->code : 0;
}

bool Value::isBoolean() const
{
    const Number* number = std::get_if<Number>(&m_Storage);
    return number && number->boolean;
}

int64_t Value::longLongValue() const
{
    const Number* number = std::get_if<Number>(&m_Storage);
    if (!number)
        return 0;
    return IsRealCode(number->code) ? RealToInteger(number->real) : number->integer;
}

uint64_t Value::unsignedLongLongValue() const
{
    const Number* number = std::get_if<Number>(&m_Storage);
    if (!number)
        return 0;
    if (IsRealCode(number->code))
    {
        // Toward zero, saturating; negative reals wrap like the signed conversion does.
        if (number->real >= 18446744073709551615.0)
            return std::numeric_limits<uint64_t>::max();
        if (number->real >= 9223372036854775808.0)
            return static_cast<uint64_t>(number->real);
        return static_cast<uint64_t>(RealToInteger(number->real));
    }
    return static_cast<uint64_t>(number->integer);
}

bool Value::isLargeUnsigned() const
{
    const Number* number = std::get_if<Number>(&m_Storage);
    return number && number->code == 'Q' && number->integer < 0;
}

int32_t Value::intValue() const
{
    // The low 32 bits, as a narrowing of the stored integer.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(longLongValue())));
}

double Value::doubleValue() const
{
    const Number* number = std::get_if<Number>(&m_Storage);
    if (!number)
        return 0.0;
    if (IsRealCode(number->code))
        return number->real;
    if (number->code == 'Q')
        return static_cast<double>(static_cast<uint64_t>(number->integer));
    return static_cast<double>(number->integer);
}

float Value::floatValue() const
{
    return static_cast<float>(doubleValue());
}

bool Value::boolValue() const
{
    const Number* number = std::get_if<Number>(&m_Storage);
    if (!number)
        return false;
    return IsRealCode(number->code) ? number->real != 0.0 : number->integer != 0;
}

const std::string& Value::stringValue() const
{
    const std::string* text = std::get_if<std::string>(&m_Storage);
    return text ? *text : kEmptyString;
}

const Value::Bytes& Value::dataValue() const
{
    const auto* bytes = std::get_if<std::shared_ptr<const Bytes>>(&m_Storage);
    return bytes ? **bytes : kEmptyBytes;
}

double Value::dateValue() const
{
    const DateValue* date = std::get_if<DateValue>(&m_Storage);
    return date ? date->seconds : 0.0;
}

const Value::Array& Value::arrayValue() const
{
    const auto* items = std::get_if<std::shared_ptr<const Array>>(&m_Storage);
    return items ? **items : kEmptyArray;
}

const Value::Dictionary& Value::dictionaryValue() const
{
    const auto* entries = std::get_if<std::shared_ptr<const Dictionary>>(&m_Storage);
    return entries ? **entries : kEmptyDictionary;
}

const Value* Value::objectForKey(std::string_view key) const
{
    const auto* entries = std::get_if<std::shared_ptr<const Dictionary>>(&m_Storage);
    if (!entries)
        return nullptr;
    auto found = (*entries)->find(key);
    return found != (*entries)->end() ? &found->second : nullptr;
}

size_t Value::count() const
{
    if (isArray())
        return arrayValue().size();
    if (isDictionary())
        return dictionaryValue().size();
    return 0;
}

int Value::depth() const
{
    int deepest = 0;
    if (isArray())
    {
        for (const Value& item : arrayValue())
            deepest = std::max(deepest, item.depth());
    }
    else if (isDictionary())
    {
        for (const auto& entry : dictionaryValue())
            deepest = std::max(deepest, entry.second.depth());
    }
    return deepest + 1;
}

bool Value::isPropertyList(int maximumDepth) const
{
    if (maximumDepth < 1 || isNull())
        return false;
    if (isArray())
    {
        for (const Value& item : arrayValue())
            if (!item.isPropertyList(maximumDepth - 1))
                return false;
    }
    else if (isDictionary())
    {
        for (const auto& entry : dictionaryValue())
            if (!entry.second.isPropertyList(maximumDepth - 1))
                return false;
    }
    return true;
}

bool Value::operator==(const Value& other) const
{
    if (m_Storage.index() != other.m_Storage.index())
        return false;
    switch (type())
    {
        case Type::Null: return true;
        case Type::Number:
        {
            const Number& a = std::get<Number>(m_Storage);
            const Number& b = std::get<Number>(other.m_Storage);
            if (a.boolean != b.boolean || IsRealCode(a.code) != IsRealCode(b.code))
                return false;
            if (IsRealCode(a.code))
                return std::memcmp(&a.real, &b.real, sizeof(double)) == 0;
            // The same bits are the same number unless one side reads them as unsigned
            // (2^64 - 1) and the other as signed (-1).
            if (a.integer != b.integer)
                return false;
            return a.integer >= 0 || (a.code == 'Q') == (b.code == 'Q');
        }
        case Type::String: return stringValue() == other.stringValue();
        case Type::Data: return dataValue() == other.dataValue();
        case Type::Date:
            return std::memcmp(&std::get<DateValue>(m_Storage).seconds, &std::get<DateValue>(other.m_Storage).seconds,
                               sizeof(double)) == 0;
        case Type::Array: return arrayValue() == other.arrayValue();
        case Type::Dictionary: return dictionaryValue() == other.dictionaryValue();
    }
    return false;
}

std::string Value::description() const
{
    char buffer[64];
    switch (type())
    {
        case Type::Null: return "(null)";
        case Type::Number:
        {
            const Number& number = std::get<Number>(m_Storage);
            if (number.boolean)
                return number.integer ? "true" : "false";
            if (IsRealCode(number.code))
                snprintf(buffer, sizeof(buffer), "%.9g", number.real);
            else if (number.code == 'Q')
                snprintf(buffer, sizeof(buffer), "%llu",
                         static_cast<unsigned long long>(static_cast<uint64_t>(number.integer)));
            else
                snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(number.integer));
            return buffer;
        }
        case Type::String:
        {
            std::string out;
            AppendQuoted(out, stringValue());
            return out;
        }
        case Type::Data: return "<" + std::to_string(dataValue().size()) + " bytes>";
        case Type::Date: snprintf(buffer, sizeof(buffer), "@%.3f", dateValue()); return buffer;
        case Type::Array:
        {
            std::string out = "(";
            bool first = true;
            for (const Value& item : arrayValue())
            {
                if (!first)
                    out += ", ";
                first = false;
                out += item.description();
            }
            return out + ")";
        }
        case Type::Dictionary:
        {
            std::string out = "{";
            bool first = true;
            for (const auto& entry : dictionaryValue())
            {
                if (!first)
                    out += "; ";
                first = false;
                AppendQuoted(out, entry.first);
                out += " = " + entry.second.description();
            }
            return out + "}";
        }
    }
    return std::string();
}
} // namespace plat
