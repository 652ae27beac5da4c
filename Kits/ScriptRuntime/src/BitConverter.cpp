// System.BitConverter (this platform is little-endian, as the class library's byte order assumes).
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/BitConverter.h"

#include <cstring>

#include "scriptrt/Failures.h"
#include "scriptrt/Reflect.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BitConverter copies values in memory order");

namespace System
{

using scriptrt::Ref;

namespace
{

template<class T>
BitConverter::Bytes BytesOf(T v)
{
    BitConverter::Bytes out = scriptrt::Array<uint8_t>::New(sizeof(T));
    memcpy(out->data(), &v, sizeof(T));
    return out;
}

template<class T>
T ValueAt(const BitConverter::Bytes& value, int32_t startIndex)
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    if (uint32_t(startIndex) >= uint32_t(value->get_Length()))
        scriptrt::RaiseArgumentOutOfRange("startIndex", "Index was out of range. Must be non-negative and less than "
                                                        "the size of the collection.");
    if (startIndex > value->get_Length() - int32_t(sizeof(T)))
        scriptrt::RaiseArgument("Destination array is not long enough to copy all the items in the collection. "
                                "Check array index and length.");
    T v;
    memcpy(&v, value->data() + startIndex, sizeof(T));
    return v;
}

} // namespace

BitConverter::Statics& BitConverter::S()
{
    static Statics s;
    return s;
}

BitConverter::Bytes BitConverter::GetBytes(bool v)
{
    return BytesOf(uint8_t(v ? 1 : 0));
}
BitConverter::Bytes BitConverter::GetBytes(char16_t v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(int16_t v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(uint16_t v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(int32_t v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(uint32_t v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(int64_t v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(uint64_t v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(float v)
{
    return BytesOf(v);
}
BitConverter::Bytes BitConverter::GetBytes(double v)
{
    return BytesOf(v);
}

bool BitConverter::ToBoolean(Bytes value, int32_t startIndex)
{
    return ValueAt<uint8_t>(value, startIndex) != 0;
}
char16_t BitConverter::ToChar(Bytes value, int32_t startIndex)
{
    return ValueAt<char16_t>(value, startIndex);
}
int16_t BitConverter::ToInt16(Bytes value, int32_t startIndex)
{
    return ValueAt<int16_t>(value, startIndex);
}
uint16_t BitConverter::ToUInt16(Bytes value, int32_t startIndex)
{
    return ValueAt<uint16_t>(value, startIndex);
}
int32_t BitConverter::ToInt32(Bytes value, int32_t startIndex)
{
    return ValueAt<int32_t>(value, startIndex);
}
uint32_t BitConverter::ToUInt32(Bytes value, int32_t startIndex)
{
    return ValueAt<uint32_t>(value, startIndex);
}
int64_t BitConverter::ToInt64(Bytes value, int32_t startIndex)
{
    return ValueAt<int64_t>(value, startIndex);
}
uint64_t BitConverter::ToUInt64(Bytes value, int32_t startIndex)
{
    return ValueAt<uint64_t>(value, startIndex);
}
float BitConverter::ToSingle(Bytes value, int32_t startIndex)
{
    return ValueAt<float>(value, startIndex);
}
double BitConverter::ToDouble(Bytes value, int32_t startIndex)
{
    return ValueAt<double>(value, startIndex);
}

Ref<String> BitConverter::ToString(Bytes value)
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    return ToString(value, 0, value->get_Length());
}

Ref<String> BitConverter::ToString(Bytes value, int32_t startIndex)
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    return ToString(value, startIndex, value->get_Length() - startIndex);
}

Ref<String> BitConverter::ToString(Bytes value, int32_t startIndex, int32_t length)
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    if (startIndex < 0 || (startIndex >= value->get_Length() && startIndex > 0))
        scriptrt::RaiseArgumentOutOfRange("startIndex", "StartIndex cannot be less than zero.");
    if (length < 0)
        scriptrt::RaiseArgumentOutOfRange("length", "Value must be positive.");
    if (startIndex > value->get_Length() - length)
        scriptrt::RaiseArgument("Destination array is not long enough to copy all the items in the collection. "
                                "Check array index and length.");
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(size_t(length) * 3);
    for (int32_t i = 0; i < length; ++i)
    {
        if (i)
            out += u'-';
        const uint8_t b = value->data()[startIndex + i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return String::FromUTF16(out);
}

int64_t BitConverter::DoubleToInt64Bits(double v)
{
    int64_t bits;
    memcpy(&bits, &v, 8);
    return bits;
}

double BitConverter::Int64BitsToDouble(int64_t v)
{
    double d;
    memcpy(&d, &v, 8);
    return d;
}

} // namespace System

using Bytes = System::BitConverter::Bytes;
#define BC_GET(T) SCRIPT_METHOD_SIG(GetBytes, Bytes(T))
SCRIPT_REFLECT(System::BitConverter, "System", SCRIPT_STATIC_FIELD(IsLittleEndian, SCRIPT_READONLY), BC_GET(bool),
               BC_GET(char16_t), BC_GET(int16_t), BC_GET(uint16_t), BC_GET(int32_t), BC_GET(uint32_t), BC_GET(int64_t),
               BC_GET(uint64_t), BC_GET(float), BC_GET(double), SCRIPT_METHOD(ToBoolean), SCRIPT_METHOD(ToChar),
               SCRIPT_METHOD(ToInt16), SCRIPT_METHOD(ToUInt16), SCRIPT_METHOD(ToInt32), SCRIPT_METHOD(ToUInt32),
               SCRIPT_METHOD(ToInt64), SCRIPT_METHOD(ToUInt64), SCRIPT_METHOD(ToSingle), SCRIPT_METHOD(ToDouble),
               SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>(Bytes)),
               SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>(Bytes, int32_t)),
               SCRIPT_METHOD_SIG(ToString, scriptrt::Ref<System::String>(Bytes, int32_t, int32_t)),
               SCRIPT_METHOD(DoubleToInt64Bits), SCRIPT_METHOD(Int64BitsToDouble));
#undef BC_GET
