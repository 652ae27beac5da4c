// Boxes, value-type operations and composite formatting.
#include <algorithm>
#include <cstring>
#include <string>

#include "Internal.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

namespace scriptrt
{

namespace
{

int64_t LoadSigned(const void* p, uint32_t size)
{
    switch (size)
    {
        case 1: return *static_cast<const int8_t*>(p);
        case 2:
        {
            int16_t v;
            memcpy(&v, p, 2);
            return v;
        }
        case 4:
        {
            int32_t v;
            memcpy(&v, p, 4);
            return v;
        }
        default:
        {
            int64_t v;
            memcpy(&v, p, 8);
            return v;
        }
    }
}

bool IsUnsignedCode(uint8_t code)
{
    return code == kTypeU1 || code == kTypeU2 || code == kTypeU4 || code == kTypeU8 || code == kTypeU ||
           code == kTypeChar;
}

uint64_t LoadUnsigned(const void* p, uint32_t size)
{
    uint64_t v = 0;
    memcpy(&v, p, size);
    return v;
}

int64_t EnumValueOf(const ClassInfo* k, const void* value)
{
    const ClassInfo* base = k->enumBaseType ? k->enumBaseType->klass : Core().int32;
    return IsUnsignedCode(base->typeCode) ? int64_t(LoadUnsigned(value, base->valueSize))
                                          : LoadSigned(value, base->valueSize);
}

Ref<String> EnumToString(const ClassInfo* k, const void* value)
{
    const int64_t v = EnumValueOf(k, value);
    if (const char* name = EnumNameOf(k, v))
        return String::FromUTF8(name);
    // Flag combinations: names of the set bits, when they cover the value.
    std::string names;
    uint64_t rest = uint64_t(v);
    for (const EnumValue& e : k->enumValues)
    {
        if (e.value != 0 && (uint64_t(e.value) & rest) == uint64_t(e.value))
        {
            if (!names.empty())
                names += ", ";
            names += e.name;
            rest &= ~uint64_t(e.value);
        }
    }
    if (v != 0 && rest == 0 && !names.empty())
        return String::FromUTF8(names);
    return FormatInt(v);
}

} // namespace

System::Object* BoxValue(const ClassInfo* valueClass, const void* value)
{
    if (!valueClass)
        return nullptr;
    if (!valueClass->IsValueType())
        return value ? *static_cast<System::Object* const*>(value) : nullptr; // references box as themselves
    // Only a constructed generic can be Nullable: the plain value types skip the test's call.
    if (valueClass->inflated && IsNullableClass(valueClass))
    {
        // Nothing boxes to null; a value to a box of the underlying type.
        const auto* bytes = static_cast<const unsigned char*>(value);
        if (!bytes || !bytes[valueClass->fields[0].offset - 16])
            return nullptr;
        return BoxValue(valueClass->genericArguments[0], bytes + valueClass->fields[1].offset - 16);
    }
    const size_t size = 16 + ((valueClass->valueSize + 7) & ~size_t(7));
    void* memory = internal::AllocChecked(valueClass, size, valueClass->pointerFree);
    if (!memory)
        return nullptr;
    auto* box = Access::Construct<BoxObject>(memory);
    Access::SetClass(box, valueClass);
    if (!value)
    {
        memset(box->value(), 0, valueClass->valueSize); // a zeroed value
        return box;
    }
    // The primitives' sizes as fixed-size copies (a move, not a library call).
    switch (valueClass->valueSize)
    {
        case 4: memcpy(box->value(), value, 4); break;
        case 8: memcpy(box->value(), value, 8); break;
        case 1: memcpy(box->value(), value, 1); break;
        case 2: memcpy(box->value(), value, 2); break;
        default: memcpy(box->value(), value, valueClass->valueSize); break;
    }
    return box;
}

bool CanUnboxAs(const ClassInfo* boxClass, const ClassInfo* target)
{
    if (boxClass == target)
        return true;
    if (boxClass && boxClass->IsEnum() && boxClass->enumBaseType)
        return boxClass->enumBaseType->klass == target;
    if (target && target->IsEnum() && target->enumBaseType)
        return target->enumBaseType->klass == boxClass;
    return false;
}

Ref<System::String> BoxObject::ToString()
{
    const ClassInfo* k = GetClassInfo();
    if (k->IsEnum())
        return EnumToString(k, value());
    if (k->valueOps.toString)
        return Ref<String>(k->valueOps.toString(k, value()));
    return String::FromUTF8(ClassGetFullName(k));
}

bool BoxObject::Equals(Ref<System::Object> other)
{
    System::Object* o = other.object();
    if (!o || o->GetClassInfo() != GetClassInfo())
        return false;
    const ClassInfo* k = GetClassInfo();
    if (k->valueOps.equals)
        return k->valueOps.equals(k, value(), UnboxAddress(o));
    return memcmp(value(), UnboxAddress(o), k->valueSize) == 0;
}

int32_t BoxObject::GetHashCode()
{
    const ClassInfo* k = GetClassInfo();
    if (k->valueOps.hash)
        return k->valueOps.hash(k, value());
    uint32_t h = 0;
    const auto* bytes = static_cast<const uint8_t*>(value());
    for (uint32_t i = 0; i < k->valueSize; ++i)
        h = h * 31 + bytes[i];
    return int32_t(h);
}

Ref<String> FormatObject(System::Object* object, std::u16string_view format)
{
    if (!object)
        return String::Empty();
    const ClassInfo* k = object->GetClassInfo();
    if (format.empty() || !k->IsValueType())
        return object->ToString();
    const void* v = UnboxAddress(object);
    if (k->IsEnum())
    {
        const char f = char(format[0] & ~0x20);
        if (f == 'D')
            return FormatInt(EnumValueOf(k, v));
        if (f == 'X')
            return FormatInt(EnumValueOf(k, v), u"X8", int(k->valueSize));
        return object->ToString();
    }
    switch (k->typeCode)
    {
        case kTypeI1:
        case kTypeI2:
        case kTypeI4:
        case kTypeI8:
        case kTypeI: return FormatInt(LoadSigned(v, k->valueSize), format, int(k->valueSize));
        case kTypeU1:
        case kTypeU2:
        case kTypeU4:
        case kTypeU8:
        case kTypeU: return FormatUInt(LoadUnsigned(v, k->valueSize), format);
        case kTypeR4:
        {
            float f;
            memcpy(&f, v, 4);
            return FormatDouble(f, format, true);
        }
        case kTypeR8:
        {
            double d;
            memcpy(&d, v, 8);
            return FormatDouble(d, format, false);
        }
        default: return object->ToString();
    }
}

} // namespace scriptrt

namespace System
{

using scriptrt::Ref;

namespace
{
constexpr size_t kMaxFormattedLength = size_t(1) << 26;
}

Ref<String> String::FormatObjects(Ref<String> format, const Ref<Object>* args, int count)
{
    if (!format.object())
        scriptrt::RaiseArgumentNull("format");
    const std::u16string_view f = format->View();
    std::u16string out;
    auto bad = [] { scriptrt::RaiseFormat("Input string was not in a correct format."); };
    for (size_t i = 0; i < f.size(); ++i)
    {
        const char16_t c = f[i];
        if (c == u'}')
        {
            if (i + 1 < f.size() && f[i + 1] == u'}')
            {
                out += u'}';
                ++i;
                continue;
            }
            bad();
        }
        if (c != u'{')
        {
            out += c;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == u'{')
        {
            out += u'{';
            ++i;
            continue;
        }
        // {index[,alignment][:format]}
        size_t p = i + 1;
        int index = 0;
        if (p >= f.size() || f[p] < u'0' || f[p] > u'9')
            bad();
        // Digits stop counting at a million, as the class library's do: "{2147483647}" is then
        // simply an index beyond the arguments.
        while (p < f.size() && f[p] >= u'0' && f[p] <= u'9' && index < 1000000)
            index = index * 10 + (f[p++] - u'0');
        while (p < f.size() && f[p] == u' ')
            ++p;
        int alignment = 0;
        if (p < f.size() && f[p] == u',')
        {
            ++p;
            while (p < f.size() && f[p] == u' ')
                ++p;
            bool negative = false;
            if (p < f.size() && f[p] == u'-')
            {
                negative = true;
                ++p;
            }
            if (p >= f.size() || f[p] < u'0' || f[p] > u'9')
                bad();
            while (p < f.size() && f[p] >= u'0' && f[p] <= u'9' && alignment < 1000000)
                alignment = alignment * 10 + (f[p++] - u'0');
            if (negative)
                alignment = -alignment;
            while (p < f.size() && f[p] == u' ')
                ++p;
        }
        std::u16string itemFormat;
        if (p < f.size() && f[p] == u':')
        {
            ++p;
            while (p < f.size() && f[p] != u'}')
            {
                if (f[p] == u'{')
                    bad();
                itemFormat += f[p++];
            }
        }
        if (p >= f.size() || f[p] != u'}')
            bad();
        if (index >= count)
            scriptrt::RaiseFormat("Index (zero based) must be greater than or equal to zero and less than the size of "
                                  "the argument list.");
        Ref<String> text = scriptrt::FormatObject(args[index].object(), itemFormat);
        const std::u16string_view t = text.object() ? text->View() : std::u16string_view();
        const size_t width = size_t(alignment < 0 ? -alignment : alignment);
        // Alignments of up to a million per item let a short format ask for gigabytes; text
        // beyond 64M characters is refused as the allocation that fails.
        if (out.size() + std::max(width, t.size()) > kMaxFormattedLength)
            scriptrt::RaiseOutOfMemory();
        if (alignment > 0 && t.size() < width)
            out.append(width - t.size(), u' ');
        out += t;
        if (alignment < 0 && t.size() < width)
            out.append(width - t.size(), u' ');
        i = p;
    }
    return FromUTF16(out);
}

} // namespace System
