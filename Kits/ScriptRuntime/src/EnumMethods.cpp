// The class library's static enum operations: parsing, value and name lists, conversion.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

using scriptrt::Ref;

namespace System
{

namespace
{

const scriptrt::ClassInfo* EnumClass(const Ref<Type>& enumType)
{
    if (!enumType)
        scriptrt::Throw(ArgumentNullException::New(String::FromUTF8("enumType")));
    const scriptrt::ClassInfo* k = enumType->Info();
    if (!k->IsEnum())
        scriptrt::Throw(
            ArgumentException::New(String::FromUTF8("Type provided must be an Enum."), String::FromUTF8("enumType")));
    return k;
}

const scriptrt::ClassInfo* Underlying(const scriptrt::ClassInfo* k)
{
    return k->enumBaseType && k->enumBaseType->klass ? k->enumBaseType->klass : scriptrt::Core().int32;
}

bool IsUnsigned(uint8_t code)
{
    return code == scriptrt::kTypeU1 || code == scriptrt::kTypeU2 || code == scriptrt::kTypeU4 ||
           code == scriptrt::kTypeU8 || code == scriptrt::kTypeChar || code == scriptrt::kTypeBoolean;
}

// The value as the underlying type stores it, widened to 64 bits (sign- or zero-extended).
int64_t Normalise(const scriptrt::ClassInfo* k, int64_t v)
{
    const scriptrt::ClassInfo* u = Underlying(k);
    uint32_t bits = u->valueSize * 8;
    if (bits >= 64)
        return v;
    uint64_t mask = (uint64_t(1) << bits) - 1;
    uint64_t low = uint64_t(v) & mask;
    if (!IsUnsigned(u->typeCode) && (low >> (bits - 1)))
        low |= ~mask;
    return int64_t(low);
}

Ref<Object> BoxEnum(const scriptrt::ClassInfo* k, int64_t v)
{
    // Little-endian: the low bytes of the 64-bit value are the value at the underlying size.
    return Ref<Object>(scriptrt::BoxValue(k, &v));
}

std::vector<const scriptrt::EnumValue*> SortedValues(const scriptrt::ClassInfo* k)
{
    std::vector<const scriptrt::EnumValue*> out;
    for (const scriptrt::EnumValue& e : k->enumValues)
        out.push_back(&e);
    std::stable_sort(out.begin(), out.end(), [](const scriptrt::EnumValue* a, const scriptrt::EnumValue* b) {
        return uint64_t(a->value) < uint64_t(b->value);
    });
    return out;
}

std::string Trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

[[noreturn]] void RaiseNotFound(const std::string& text)
{
    scriptrt::Throw(ArgumentException::New(String::FromUTF8("Requested value '" + text + "' was not found.")));
}

// A whole decimal number with an optional sign, checked against the underlying type's range.
int64_t ParseNumber(const scriptrt::ClassInfo* k, const std::string& text)
{
    const scriptrt::ClassInfo* u = Underlying(k);
    size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    if (i >= text.size())
        RaiseNotFound(text);
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size(); ++i)
    {
        char c = text[i];
        if (c < '0' || c > '9')
            RaiseNotFound(text);
        if (magnitude > (UINT64_MAX - uint64_t(c - '0')) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + uint64_t(c - '0');
    }
    uint32_t bits = u->valueSize * 8;
    bool isUnsigned = IsUnsigned(u->typeCode);
    if (!overflow)
    {
        if (isUnsigned)
            overflow = (negative && magnitude != 0) || (bits < 64 && magnitude >> bits);
        else
        {
            uint64_t limit = uint64_t(1) << (bits - 1); // |min|; max is limit - 1
            overflow = negative ? magnitude > limit : magnitude >= limit;
        }
    }
    if (overflow)
        scriptrt::Throw(OverflowException::New(
            String::FromUTF8("Value was either too large or too small for an " + std::string(u->name) + ".")));
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

const scriptrt::EnumValue* FindName(const scriptrt::ClassInfo* k, const std::string& name, bool ignoreCase)
{
    for (const scriptrt::EnumValue& e : k->enumValues)
        if (ignoreCase ? strcasecmp(e.name, name.c_str()) == 0 : name == e.name)
            return &e;
    return nullptr;
}

} // namespace

Ref<Object> Enum::Parse(Ref<Type> enumType, Ref<String> value)
{
    return Parse(enumType, value, false);
}

Ref<Object> Enum::Parse(Ref<Type> enumType, Ref<String> value, bool ignoreCase)
{
    const scriptrt::ClassInfo* k = EnumClass(enumType);
    if (!value)
        scriptrt::Throw(ArgumentNullException::New(String::FromUTF8("value")));
    std::string text = Trimmed(value->ToUTF8());
    if (text.empty())
        scriptrt::Throw(
            ArgumentException::New(String::FromUTF8("Must specify valid information for parsing in the string.")));
    if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-' || text[0] == '+')
        return BoxEnum(k, ParseNumber(k, text));
    int64_t result = 0;
    size_t start = 0;
    for (;;)
    {
        size_t comma = text.find(',', start);
        std::string part = Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const scriptrt::EnumValue* e = part.empty() ? nullptr : FindName(k, part, ignoreCase);
        if (!e)
            RaiseNotFound(text);
        result |= e->value;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return BoxEnum(k, result);
}

Ref<Array> Enum::GetValues(Ref<Type> enumType)
{
    const scriptrt::ClassInfo* k = EnumClass(enumType);
    auto sorted = SortedValues(k);
    Ref<Array> array(static_cast<Array*>(scriptrt::NewArray(k, int64_t(sorted.size()))));
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        int64_t v = sorted[i]->value;
        std::memcpy(array->ElementAddress(int64_t(i)), &v, k->valueSize);
    }
    return array;
}

Ref<scriptrt::Array<Ref<String>>> Enum::GetNames(Ref<Type> enumType)
{
    const scriptrt::ClassInfo* k = EnumClass(enumType);
    auto sorted = SortedValues(k);
    auto names = scriptrt::Array<Ref<String>>::New(int64_t(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i)
        (*names)[int64_t(i)] = String::FromUTF8(sorted[i]->name);
    return names;
}

namespace
{
// The value of a box of the enum or of an integer type; false for anything else.
bool IntegerOf(const scriptrt::ClassInfo* k, const Ref<Object>& value, int64_t& out)
{
    const scriptrt::ClassInfo* given = value->GetClassInfo();
    const scriptrt::ClassInfo* u = Underlying(k);
    if (given == k || given == u)
    {
        int64_t raw = 0;
        std::memcpy(&raw, scriptrt::UnboxAddress(value.object()), u->valueSize);
        out = Normalise(k, raw);
        return true;
    }
    int64_t wide = 0;
    if (scriptrt::UnboxWidening(value.object(), scriptrt::Core().int64, &wide))
    {
        out = wide;
        return true;
    }
    return false;
}
} // namespace

Ref<String> Enum::GetName(Ref<Type> enumType, Ref<Object> value)
{
    const scriptrt::ClassInfo* k = EnumClass(enumType);
    if (!value)
        scriptrt::Throw(ArgumentNullException::New(String::FromUTF8("value")));
    int64_t v = 0;
    if (!IntegerOf(k, value, v))
        scriptrt::Throw(ArgumentException::New(
            String::FromUTF8("The value passed in must be an enum base or an underlying type for an enum.")));
    for (const scriptrt::EnumValue* e : SortedValues(k))
        if (e->value == v)
            return String::FromUTF8(e->name);
    return nullptr;
}

bool Enum::IsDefined(Ref<Type> enumType, Ref<Object> value)
{
    const scriptrt::ClassInfo* k = EnumClass(enumType);
    if (!value)
        scriptrt::Throw(ArgumentNullException::New(String::FromUTF8("value")));
    if (auto name = scriptrt::As<String>(value))
        return FindName(k, name->ToUTF8(), false) != nullptr;
    int64_t v = 0;
    if (!IntegerOf(k, value, v))
        scriptrt::Throw(ArgumentException::New(
            String::FromUTF8("The value passed in must be an enum base or an underlying type for an enum.")));
    for (const scriptrt::EnumValue& e : k->enumValues)
        if (e.value == v)
            return true;
    return false;
}

Ref<Object> Enum::ToObject(Ref<Type> enumType, int64_t value)
{
    const scriptrt::ClassInfo* k = EnumClass(enumType);
    return BoxEnum(k, Normalise(k, value));
}

Ref<Type> Enum::GetUnderlyingType(Ref<Type> enumType)
{
    return Ref<Type>(scriptrt::ClassGetTypeObject(Underlying(EnumClass(enumType))));
}

} // namespace System
