// System.Text.StringBuilder (one growing buffer) and System.IO.StringReader.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/StringBuilder.h"

#include <algorithm>
#include <cstring>

#include "Internal.h"
#include "LibraryReflect.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/StringLibrary.h"

namespace System::Text
{

using scriptrt::Ref;
using ObjectArray = Ref<scriptrt::Array<Ref<Object>>>;

namespace
{
constexpr int32_t kDefaultCapacity = 16;
}

void StringBuilder::ctor()
{
    ctor(kDefaultCapacity);
}

void StringBuilder::ctor(int32_t capacity)
{
    ctor(capacity, INT32_MAX);
}

void StringBuilder::ctor(int32_t capacity, int32_t maxCapacity)
{
    if (maxCapacity < 1)
        scriptrt::RaiseArgumentOutOfRange("maxCapacity", "MaxCapacity must be one or greater.");
    if (capacity < 0)
        scriptrt::RaiseArgumentOutOfRange("capacity", "Capacity must be positive.");
    if (capacity > maxCapacity)
        scriptrt::RaiseArgumentOutOfRange("capacity", "Capacity exceeds maximum capacity.");
    maxCapacity_ = maxCapacity;
    length_ = 0;
    buffer_ = scriptrt::Array<char16_t>::New(capacity ? capacity : kDefaultCapacity);
}

void StringBuilder::ctor(Ref<String> value)
{
    ctor(value, kDefaultCapacity);
}

void StringBuilder::ctor(Ref<String> value, int32_t capacity)
{
    const int32_t n = value.object() ? value->get_Length() : 0;
    ctor(value, 0, n, capacity);
}

void StringBuilder::ctor(Ref<String> value, int32_t startIndex, int32_t length, int32_t capacity)
{
    if (capacity < 0)
        scriptrt::RaiseArgumentOutOfRange("capacity", "Capacity must be positive.");
    if (length < 0)
        scriptrt::RaiseArgumentOutOfRange("length", "Length cannot be less than zero.");
    if (startIndex < 0)
        scriptrt::RaiseArgumentOutOfRange("startIndex", "StartIndex cannot be less than zero.");
    const int32_t n = value.object() ? value->get_Length() : 0;
    if (startIndex > n - length)
        scriptrt::RaiseArgumentOutOfRange("length", "Index and length must refer to a location within the string.");
    ctor(std::max(capacity, length), INT32_MAX);
    if (length)
        AppendUnits(value->Chars() + startIndex, length);
}

bool StringBuilder::Grow(int64_t needed)
{
    if (needed > maxCapacity_)
        scriptrt::RaiseArgumentOutOfRange("requiredLength", "capacity was less than the current size.");
    int64_t capacity = std::max<int64_t>(get_Capacity(), kDefaultCapacity);
    while (capacity < needed)
        capacity *= 2;
    capacity = std::min<int64_t>(capacity, maxCapacity_);
    // Only the used length is ever read: the new buffer's tail need not be cleared.
    CharArray bigger(static_cast<scriptrt::Array<char16_t>*>(
        scriptrt::internal::NewArrayUncleared(scriptrt::ClassOf<char16_t>(), capacity)));
    if (!bigger.object())
        return false;
    if (length_)
        memcpy(bigger->data(), buffer_->data(), size_t(length_) * 2);
    buffer_ = bigger;
    return true;
}

Ref<StringBuilder> StringBuilder::AppendUnits(const char16_t* units, int32_t count)
{
    if (count <= 0)
        return Ref<StringBuilder>(this);
    const int64_t needed = int64_t(length_) + count;
    if (needed > get_Capacity() && !Grow(needed))
        scriptrt::RaiseOutOfMemory();
    memmove(buffer_->data() + length_, units, size_t(count) * 2);
    length_ += count;
    return Ref<StringBuilder>(this);
}

void StringBuilder::set_Length(int32_t value)
{
    if (value < 0)
        scriptrt::RaiseArgumentOutOfRange("value", "Length cannot be less than zero.");
    if (value > maxCapacity_)
        scriptrt::RaiseArgumentOutOfRange("value", "capacity was less than the current size.");
    if (value > get_Capacity() && !Grow(value))
        scriptrt::RaiseOutOfMemory();
    if (value > length_)
        std::fill(buffer_->data() + length_, buffer_->data() + value, u'\0');
    length_ = value;
}

void StringBuilder::set_Capacity(int32_t value)
{
    if (value < 0)
        scriptrt::RaiseArgumentOutOfRange("value", "Capacity must be positive.");
    if (value > maxCapacity_)
        scriptrt::RaiseArgumentOutOfRange("value", "Capacity exceeds maximum capacity.");
    if (value < length_)
        scriptrt::RaiseArgumentOutOfRange("value", "capacity was less than the current size.");
    if (value == get_Capacity())
        return;
    CharArray resized = scriptrt::Array<char16_t>::New(value);
    if (length_)
        memcpy(resized->data(), buffer_->data(), size_t(length_) * 2);
    buffer_ = resized;
}

int32_t StringBuilder::EnsureCapacity(int32_t capacity)
{
    if (capacity < 0)
        scriptrt::RaiseArgumentOutOfRange("capacity", "Capacity must be positive.");
    if (capacity > get_Capacity())
        set_Capacity(capacity);
    return get_Capacity();
}

char16_t StringBuilder::get_Chars(int32_t index)
{
    if (uint32_t(index) >= uint32_t(length_))
        scriptrt::RaiseIndexOutOfRange();
    return buffer_->data()[index];
}

void StringBuilder::set_Chars(int32_t index, char16_t value)
{
    if (uint32_t(index) >= uint32_t(length_))
        scriptrt::RaiseArgumentOutOfRange("index", "Index was out of range. Must be non-negative and less than the "
                                                   "size of the collection.");
    buffer_->data()[index] = value;
}

Ref<StringBuilder> StringBuilder::Append(char16_t c, int32_t repeatCount)
{
    if (repeatCount < 0)
        scriptrt::RaiseArgumentOutOfRange("repeatCount", "Count cannot be less than zero.");
    if (int64_t(length_) + repeatCount > get_Capacity() && !Grow(int64_t(length_) + repeatCount))
        scriptrt::RaiseOutOfMemory();
    std::fill(buffer_->data() + length_, buffer_->data() + length_ + repeatCount, c);
    length_ += repeatCount;
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Append(CharArray value)
{
    return value.object() ? AppendUnits(value->data(), value->get_Length()) : Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Append(CharArray value, int32_t startIndex, int32_t count)
{
    if (startIndex < 0)
        scriptrt::RaiseArgumentOutOfRange("startIndex", "Index was out of range.");
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Count cannot be less than zero.");
    if (!value.object())
    {
        if (startIndex == 0 && count == 0)
            return Ref<StringBuilder>(this);
        scriptrt::RaiseArgumentNull("value");
    }
    if (count > value->get_Length() - startIndex)
        scriptrt::RaiseArgumentOutOfRange("count", "Index was out of range.");
    return AppendUnits(value->data() + startIndex, count);
}

Ref<StringBuilder> StringBuilder::Append(Ref<String> value, int32_t startIndex, int32_t count)
{
    if (startIndex < 0)
        scriptrt::RaiseArgumentOutOfRange("startIndex", "Index was out of range.");
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Count cannot be less than zero.");
    if (!value.object())
    {
        if (startIndex == 0 && count == 0)
            return Ref<StringBuilder>(this);
        scriptrt::RaiseArgumentNull("value");
    }
    if (startIndex > value->get_Length() - count)
        scriptrt::RaiseArgumentOutOfRange("length", "Index and length must refer to a location within the string.");
    return AppendUnits(value->Chars() + startIndex, count);
}

Ref<StringBuilder> StringBuilder::Append(Ref<Object> value)
{
    return value.object() ? Append(value->ToString()) : Ref<StringBuilder>(this);
}

#define SCRIPTRT_APPEND_NUMBER(T)                                    \
    Ref<StringBuilder> StringBuilder::Append(T value)                \
    {                                                                \
        return Append(scriptrt::ToStringOf(value));                  \
    }                                                                \
    Ref<StringBuilder> StringBuilder::Insert(int32_t index, T value) \
    {                                                                \
        return Insert(index, scriptrt::ToStringOf(value));           \
    }
SCRIPTRT_APPEND_NUMBER(bool)
SCRIPTRT_APPEND_NUMBER(int32_t)
SCRIPTRT_APPEND_NUMBER(int64_t)
SCRIPTRT_APPEND_NUMBER(float)
SCRIPTRT_APPEND_NUMBER(double)
#undef SCRIPTRT_APPEND_NUMBER

Ref<StringBuilder> StringBuilder::Append(int8_t value)
{
    return Append(scriptrt::ToStringOf(value));
}
Ref<StringBuilder> StringBuilder::Append(uint8_t value)
{
    return Append(scriptrt::ToStringOf(value));
}
Ref<StringBuilder> StringBuilder::Append(int16_t value)
{
    return Append(scriptrt::ToStringOf(value));
}
Ref<StringBuilder> StringBuilder::Append(uint16_t value)
{
    return Append(scriptrt::ToStringOf(value));
}
Ref<StringBuilder> StringBuilder::Append(uint32_t value)
{
    return Append(scriptrt::ToStringOf(value));
}
Ref<StringBuilder> StringBuilder::Append(uint64_t value)
{
    return Append(scriptrt::ToStringOf(value));
}

Ref<StringBuilder> StringBuilder::AppendFormat(Ref<String> format, Ref<Object> a)
{
    return Append(String::Format(format, a));
}

Ref<StringBuilder> StringBuilder::AppendFormat(Ref<String> format, Ref<Object> a, Ref<Object> b)
{
    return Append(String::Format(format, a, b));
}

Ref<StringBuilder> StringBuilder::AppendFormat(Ref<String> format, Ref<Object> a, Ref<Object> b, Ref<Object> c)
{
    return Append(String::Format(format, a, b, c));
}

Ref<StringBuilder> StringBuilder::AppendFormat(Ref<String> format, ObjectArray args)
{
    return Append(String::Format(format, args));
}

Ref<StringBuilder> StringBuilder::AppendFormat(Ref<IFormatProvider>, Ref<String> format, ObjectArray args)
{
    return Append(String::Format(format, args));
}

Ref<StringBuilder> StringBuilder::AppendLine()
{
    return Append(u'\n');
}

Ref<StringBuilder> StringBuilder::AppendLine(Ref<String> value)
{
    Append(value);
    return Append(u'\n');
}

Ref<StringBuilder> StringBuilder::Clear()
{
    length_ = 0;
    return Ref<StringBuilder>(this);
}

void StringBuilder::CopyTo(int32_t sourceIndex, CharArray destination, int32_t destinationIndex, int32_t count)
{
    if (!destination.object())
        scriptrt::RaiseArgumentNull("destination");
    if (count < 0 || sourceIndex < 0 || destinationIndex < 0)
        scriptrt::RaiseArgumentOutOfRange(count < 0 ? "count" : sourceIndex < 0 ? "sourceIndex" : "destinationIndex");
    if (sourceIndex > length_ - count)
        scriptrt::RaiseArgument("Source string was not long enough. Check sourceIndex and count.");
    if (int64_t(destinationIndex) + count > destination->get_LongLength())
        scriptrt::RaiseArgument("Destination array was not long enough.");
    if (count)
        memcpy(destination->data() + destinationIndex, buffer_->data() + sourceIndex, size_t(count) * 2);
}

Ref<StringBuilder> StringBuilder::InsertUnits(int32_t index, std::u16string_view units, int32_t times)
{
    if (index < 0 || index > length_)
        scriptrt::RaiseArgumentOutOfRange("index", "Index was out of range. Must be non-negative and less than or "
                                                   "equal to the size of the collection.");
    if (times < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Non-negative number required.");
    const int64_t added = int64_t(units.size()) * times;
    if (added == 0)
        return Ref<StringBuilder>(this);
    if (int64_t(length_) + added > maxCapacity_)
        scriptrt::RaiseOutOfMemory();
    if (int64_t(length_) + added > get_Capacity() && !Grow(int64_t(length_) + added))
        scriptrt::RaiseOutOfMemory();
    char16_t* d = buffer_->data();
    memmove(d + index + added, d + index, size_t(length_ - index) * 2);
    for (int32_t t = 0; t < times; ++t)
        memcpy(d + index + size_t(t) * units.size(), units.data(), units.size() * 2);
    length_ += int32_t(added);
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, Ref<String> value)
{
    return InsertUnits(index, value.object() ? value->View() : std::u16string_view(), 1);
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, Ref<String> value, int32_t count)
{
    return InsertUnits(index, value.object() ? value->View() : std::u16string_view(), count);
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, char16_t value)
{
    return InsertUnits(index, std::u16string_view(&value, 1), 1);
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, CharArray value)
{
    return InsertUnits(
        index, value.object() ? std::u16string_view(value->data(), size_t(value->get_Length())) : std::u16string_view(),
        1);
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, Ref<Object> value)
{
    return Insert(index, value.object() ? value->ToString() : Ref<String>());
}

Ref<StringBuilder> StringBuilder::Remove(int32_t startIndex, int32_t length)
{
    if (length < 0)
        scriptrt::RaiseArgumentOutOfRange("length", "Length cannot be less than zero.");
    if (startIndex < 0)
        scriptrt::RaiseArgumentOutOfRange("startIndex", "StartIndex cannot be less than zero.");
    if (length > length_ - startIndex)
        scriptrt::RaiseArgumentOutOfRange("index", "Index was out of range. Must be non-negative and less than the "
                                                   "size of the collection.");
    char16_t* d = buffer_->data();
    memmove(d + startIndex, d + startIndex + length, size_t(length_ - startIndex - length) * 2);
    length_ -= length;
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Replace(char16_t oldChar, char16_t newChar)
{
    return Replace(oldChar, newChar, 0, length_);
}

Ref<StringBuilder> StringBuilder::Replace(char16_t oldChar, char16_t newChar, int32_t startIndex, int32_t count)
{
    if (startIndex < 0 || startIndex > length_ || count < 0 || startIndex > length_ - count)
        scriptrt::RaiseArgumentOutOfRange(startIndex < 0 || startIndex > length_ ? "startIndex" : "count");
    char16_t* d = buffer_->data();
    for (int32_t i = startIndex; i < startIndex + count; ++i)
        if (d[i] == oldChar)
            d[i] = newChar;
    return Ref<StringBuilder>(this);
}

Ref<StringBuilder> StringBuilder::Replace(Ref<String> oldValue, Ref<String> newValue)
{
    return Replace(oldValue, newValue, 0, length_);
}

Ref<StringBuilder> StringBuilder::Replace(Ref<String> oldValue, Ref<String> newValue, int32_t startIndex, int32_t count)
{
    if (startIndex < 0 || startIndex > length_ || count < 0 || startIndex > length_ - count)
        scriptrt::RaiseArgumentOutOfRange(startIndex < 0 || startIndex > length_ ? "startIndex" : "count");
    if (!oldValue.object())
        scriptrt::RaiseArgumentNull("oldValue");
    if (oldValue->get_Length() == 0)
        scriptrt::RaiseArgument("Empty name is not legal.", "oldValue");
    const std::u16string_view from = oldValue->View();
    const std::u16string_view to = newValue.object() ? newValue->View() : std::u16string_view();
    const std::u16string_view text = View();
    std::u16string out(text.substr(0, size_t(startIndex)));
    size_t pos = size_t(startIndex);
    const size_t end = size_t(startIndex + count);
    // A match must lie entirely within the range.
    for (size_t at; (at = text.find(from, pos)) != std::u16string_view::npos && at + from.size() <= end;
         pos = at + from.size())
    {
        out.append(text.substr(pos, at - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    length_ = 0;
    return AppendUnits(out.data(), int32_t(out.size()));
}

bool StringBuilder::Equals(Ref<StringBuilder> other)
{
    return other.object() && other->maxCapacity_ == maxCapacity_ && other->get_Capacity() == get_Capacity() &&
           other->View() == View();
}

Ref<String> StringBuilder::ToString()
{
    return String::FromUTF16(View());
}

Ref<String> StringBuilder::ToString(int32_t startIndex, int32_t length)
{
    if (startIndex < 0 || startIndex > length_)
        scriptrt::RaiseArgumentOutOfRange("startIndex", "StartIndex cannot be less than zero.");
    if (length < 0 || startIndex > length_ - length)
        scriptrt::RaiseArgumentOutOfRange("length", "Index and length must refer to a location within the string.");
    return String::FromUTF16(View().substr(size_t(startIndex), size_t(length)));
}

} // namespace System::Text

namespace System::IO
{

using scriptrt::Ref;

void StringReader::ctor(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("s");
    s_ = s;
    pos_ = 0;
    length_ = s->get_Length();
}

void StringReader::CheckOpen() const
{
    if (!s_.object())
        scriptrt::RaiseException("System", "ObjectDisposedException", "Cannot read from a closed TextReader.");
}

int32_t StringReader::Peek()
{
    CheckOpen();
    return pos_ < length_ ? int32_t(s_->Chars()[pos_]) : -1;
}

int32_t StringReader::Read()
{
    CheckOpen();
    return pos_ < length_ ? int32_t(s_->Chars()[pos_++]) : -1;
}

int32_t StringReader::Read(Ref<scriptrt::Array<char16_t>> buffer, int32_t index, int32_t count)
{
    if (!buffer.object())
        scriptrt::RaiseArgumentNull("buffer");
    if (index < 0 || count < 0)
        scriptrt::RaiseArgumentOutOfRange(index < 0 ? "index" : "count", "Non-negative number required.");
    if (buffer->get_Length() - index < count)
        scriptrt::RaiseArgument("Offset and length were out of bounds for the array or count is greater than the "
                                "number of elements from index to the end of the source collection.");
    CheckOpen();
    const int32_t n = std::min(count, length_ - pos_);
    if (n > 0)
        memcpy(buffer->data() + index, s_->Chars() + pos_, size_t(n) * 2);
    pos_ += std::max(n, 0);
    return std::max(n, 0);
}

Ref<String> StringReader::ReadLine()
{
    CheckOpen();
    if (pos_ >= length_)
        return nullptr;
    const char16_t* c = s_->Chars();
    int32_t i = pos_;
    while (i < length_ && c[i] != u'\r' && c[i] != u'\n')
        ++i;
    Ref<String> line = String::FromUTF16(c + pos_, i - pos_);
    pos_ = i;
    if (pos_ < length_)
    {
        if (c[pos_] == u'\r' && pos_ + 1 < length_ && c[pos_ + 1] == u'\n')
            ++pos_;
        ++pos_;
    }
    return line;
}

Ref<String> StringReader::ReadToEnd()
{
    CheckOpen();
    Ref<String> rest = pos_ == 0 ? s_ : String::FromUTF16(s_->Chars() + pos_, length_ - pos_);
    pos_ = length_;
    return rest;
}

void StringReader::Dispose()
{
    s_ = nullptr;
    pos_ = 0;
    length_ = 0;
}

} // namespace System::IO

using SB = System::Text::StringBuilder;
using SBRef = scriptrt::Ref<SB>;
using StrRef = scriptrt::Ref<System::String>;
using ObjRef = scriptrt::Ref<System::Object>;
using CharArray = SB::CharArray;
using ObjectArray = scriptrt::Ref<scriptrt::Array<ObjRef>>;

#define B_SIG(m, ...) SCRIPT_METHOD_SIG(m, __VA_ARGS__)
SCRIPT_REFLECT(System::Text::StringBuilder, "System.Text", SCRIPT_PRIVATE_FIELD(buffer_), SCRIPT_PRIVATE_FIELD(length_),
               SCRIPT_PRIVATE_FIELD(maxCapacity_), SCRIPT_METHOD_SIG(ctor, void()),
               SCRIPT_METHOD_SIG(ctor, void(int32_t)), SCRIPT_METHOD_SIG(ctor, void(StrRef)),
               SCRIPT_METHOD_SIG(ctor, void(StrRef, int32_t)), SCRIPT_METHOD_SIG(ctor, void(int32_t, int32_t)),
               SCRIPT_METHOD_SIG(ctor, void(StrRef, int32_t, int32_t, int32_t)), SCRIPT_PROPERTY(Length),
               SCRIPT_PROPERTY(Capacity), SCRIPT_PROPERTY(MaxCapacity), SCRIPT_PROPERTY(Chars),
               SCRIPT_METHOD(EnsureCapacity), B_SIG(Append, SBRef(char16_t)), B_SIG(Append, SBRef(StrRef)),
               B_SIG(Append, SBRef(char16_t, int32_t)), B_SIG(Append, SBRef(CharArray)),
               B_SIG(Append, SBRef(CharArray, int32_t, int32_t)), B_SIG(Append, SBRef(StrRef, int32_t, int32_t)),
               B_SIG(Append, SBRef(ObjRef)), B_SIG(Append, SBRef(bool)), B_SIG(Append, SBRef(int8_t)),
               B_SIG(Append, SBRef(uint8_t)), B_SIG(Append, SBRef(int16_t)), B_SIG(Append, SBRef(uint16_t)),
               B_SIG(Append, SBRef(int32_t)), B_SIG(Append, SBRef(uint32_t)), B_SIG(Append, SBRef(int64_t)),
               B_SIG(Append, SBRef(uint64_t)), B_SIG(Append, SBRef(float)), B_SIG(Append, SBRef(double)),
               B_SIG(AppendFormat, SBRef(StrRef, ObjRef)), B_SIG(AppendFormat, SBRef(StrRef, ObjRef, ObjRef)),
               B_SIG(AppendFormat, SBRef(StrRef, ObjRef, ObjRef, ObjRef)),
               B_SIG(AppendFormat, SBRef(StrRef, ObjectArray)),
               B_SIG(AppendFormat, SBRef(scriptrt::Ref<System::IFormatProvider>, StrRef, ObjectArray)),
               B_SIG(AppendLine, SBRef()), B_SIG(AppendLine, SBRef(StrRef)), SCRIPT_METHOD(Clear),
               SCRIPT_METHOD(CopyTo), B_SIG(Insert, SBRef(int32_t, StrRef)),
               B_SIG(Insert, SBRef(int32_t, StrRef, int32_t)), B_SIG(Insert, SBRef(int32_t, char16_t)),
               B_SIG(Insert, SBRef(int32_t, CharArray)), B_SIG(Insert, SBRef(int32_t, ObjRef)),
               B_SIG(Insert, SBRef(int32_t, bool)), B_SIG(Insert, SBRef(int32_t, int32_t)),
               B_SIG(Insert, SBRef(int32_t, int64_t)), B_SIG(Insert, SBRef(int32_t, float)),
               B_SIG(Insert, SBRef(int32_t, double)), SCRIPT_METHOD(Remove), B_SIG(Replace, SBRef(char16_t, char16_t)),
               B_SIG(Replace, SBRef(char16_t, char16_t, int32_t, int32_t)), B_SIG(Replace, SBRef(StrRef, StrRef)),
               B_SIG(Replace, SBRef(StrRef, StrRef, int32_t, int32_t)), B_SIG(Equals, bool(SBRef)),
               B_SIG(ToString, StrRef()), B_SIG(ToString, StrRef(int32_t, int32_t)));
#undef B_SIG

SCRIPT_REFLECT(System::IO::StringReader, "System.IO", SCRIPT_PRIVATE_FIELD(s_), SCRIPT_PRIVATE_FIELD(pos_),
               SCRIPT_PRIVATE_FIELD(length_), SCRIPT_METHOD_SIG(ctor, void(StrRef)), SCRIPT_METHOD(Peek),
               SCRIPT_METHOD_SIG(Read, int32_t()), SCRIPT_METHOD_SIG(Read, int32_t(CharArray, int32_t, int32_t)),
               SCRIPT_METHOD(ReadLine), SCRIPT_METHOD(ReadToEnd), SCRIPT_METHOD(Close), SCRIPT_METHOD(Dispose));
