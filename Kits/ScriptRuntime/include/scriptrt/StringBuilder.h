#pragma once
// System.Text.StringBuilder and System.IO.StringReader.
//
//   Ref<StringBuilder> b = StringBuilder::New();
//   b->Append("hits: "_s)->Append(12)->Append(u'!');
//   b->AppendFormat("{0:F1}"_s, Box(1.25));
//   b->set_Length(3);                          // truncates; a longer length pads with '\0'
//   Ref<String> s = b->ToString();
//
//   Ref<StringReader> r = StringReader::New("a\r\nb"_s);
//   for (Ref<String> line; (line = r->ReadLine());) ...   // splits at "\r", "\n" and "\r\n"
//
// The builder keeps one growing UTF-16 buffer (a collected array); numbers append through their
// invariant text. AppendLine ends lines with "\n", this platform's new line.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Streams.h"
#include "scriptrt/String.h"

namespace System
{
class IFormatProvider;
}

namespace System::Text
{

class StringBuilder final : public Object
{ // "System.Text.StringBuilder"
    SCRIPT_CLASS(StringBuilder, Object);

public:
    template<class T>
    using Ref = scriptrt::Ref<T>;
    using CharArray = Ref<scriptrt::Array<char16_t>>;

    void ctor();
    void ctor(int32_t capacity);
    void ctor(Ref<String> value);
    void ctor(Ref<String> value, int32_t capacity);
    void ctor(int32_t capacity, int32_t maxCapacity);
    void ctor(Ref<String> value, int32_t startIndex, int32_t length, int32_t capacity);

    int32_t get_Length() const { return length_; }
    // Shorter truncates; longer pads with '\0'.
    void set_Length(int32_t value);
    int32_t get_Capacity() const { return buffer_.object() ? buffer_->get_Length() : 0; }
    void set_Capacity(int32_t value);
    int32_t get_MaxCapacity() const { return maxCapacity_; }
    int32_t EnsureCapacity(int32_t capacity);
    char16_t get_Chars(int32_t index);
    void set_Chars(int32_t index, char16_t value);

    Ref<StringBuilder> Append(char16_t c)
    {
        if (buffer_.object() && length_ < buffer_->get_Length())
        {
            buffer_->data()[length_++] = c;
            return Ref<StringBuilder>(this);
        }
        return AppendUnits(&c, 1);
    }
    Ref<StringBuilder> Append(Ref<String> value)
    {
        if (!value.object())
            return Ref<StringBuilder>(this);
        const int32_t n = value->get_Length();
        if (buffer_.object() && n <= buffer_->get_Length() - length_)
        {
            // Short pieces are the common case: copied in place, without a call.
            char16_t* to = buffer_->data() + length_;
            const char16_t* from = value->Chars();
            for (int32_t i = 0; i < n; ++i)
                to[i] = from[i];
            length_ += n;
            return Ref<StringBuilder>(this);
        }
        return AppendUnits(value->Chars(), n);
    }
    Ref<StringBuilder> Append(char16_t c, int32_t repeatCount);
    Ref<StringBuilder> Append(CharArray value);
    Ref<StringBuilder> Append(CharArray value, int32_t startIndex, int32_t count);
    Ref<StringBuilder> Append(Ref<String> value, int32_t startIndex, int32_t count);
    Ref<StringBuilder> Append(Ref<Object> value);
    Ref<StringBuilder> Append(bool value);
    Ref<StringBuilder> Append(int8_t value);
    Ref<StringBuilder> Append(uint8_t value);
    Ref<StringBuilder> Append(int16_t value);
    Ref<StringBuilder> Append(uint16_t value);
    Ref<StringBuilder> Append(int32_t value);
    Ref<StringBuilder> Append(uint32_t value);
    Ref<StringBuilder> Append(int64_t value);
    Ref<StringBuilder> Append(uint64_t value);
    Ref<StringBuilder> Append(float value);
    Ref<StringBuilder> Append(double value);
    Ref<StringBuilder> AppendFormat(Ref<String> format, Ref<Object> a);
    Ref<StringBuilder> AppendFormat(Ref<String> format, Ref<Object> a, Ref<Object> b);
    Ref<StringBuilder> AppendFormat(Ref<String> format, Ref<Object> a, Ref<Object> b, Ref<Object> c);
    Ref<StringBuilder> AppendFormat(Ref<String> format, Ref<scriptrt::Array<Ref<Object>>> args);
    Ref<StringBuilder> AppendFormat(Ref<IFormatProvider> provider, Ref<String> format,
                                    Ref<scriptrt::Array<Ref<Object>>> args);
    Ref<StringBuilder> AppendLine();
    Ref<StringBuilder> AppendLine(Ref<String> value);
    Ref<StringBuilder> Clear();
    void CopyTo(int32_t sourceIndex, CharArray destination, int32_t destinationIndex, int32_t count);

    Ref<StringBuilder> Insert(int32_t index, Ref<String> value);
    Ref<StringBuilder> Insert(int32_t index, Ref<String> value, int32_t count);
    Ref<StringBuilder> Insert(int32_t index, char16_t value);
    Ref<StringBuilder> Insert(int32_t index, CharArray value);
    Ref<StringBuilder> Insert(int32_t index, Ref<Object> value);
    Ref<StringBuilder> Insert(int32_t index, bool value);
    Ref<StringBuilder> Insert(int32_t index, int32_t value);
    Ref<StringBuilder> Insert(int32_t index, int64_t value);
    Ref<StringBuilder> Insert(int32_t index, float value);
    Ref<StringBuilder> Insert(int32_t index, double value);
    Ref<StringBuilder> Remove(int32_t startIndex, int32_t length);
    Ref<StringBuilder> Replace(char16_t oldChar, char16_t newChar);
    Ref<StringBuilder> Replace(char16_t oldChar, char16_t newChar, int32_t startIndex, int32_t count);
    Ref<StringBuilder> Replace(Ref<String> oldValue, Ref<String> newValue);
    Ref<StringBuilder> Replace(Ref<String> oldValue, Ref<String> newValue, int32_t startIndex, int32_t count);
    bool Equals(Ref<StringBuilder> other);
    Ref<String> ToString() override;
    Ref<String> ToString(int32_t startIndex, int32_t length);

    // The text so far (valid until the next change).
    std::u16string_view View() const
    {
        return buffer_.object() ? std::u16string_view(buffer_->data(), size_t(length_)) : std::u16string_view();
    }

private:
    Ref<StringBuilder> AppendUnits(const char16_t* units, int32_t count);
    Ref<StringBuilder> InsertUnits(int32_t index, std::u16string_view units, int32_t times);
    bool Grow(int64_t needed);

    CharArray buffer_;
    int32_t length_;
    int32_t maxCapacity_;
};

} // namespace System::Text

namespace System::IO
{

class StringReader final : public TextReader
{ // "System.IO.StringReader"
    SCRIPT_CLASS(StringReader, TextReader);

public:
    template<class T>
    using Ref = scriptrt::Ref<T>;

    void ctor(Ref<String> s);
    // -1 at the end.
    int32_t Peek() override;
    int32_t Read() override;
    int32_t Read(Ref<scriptrt::Array<char16_t>> buffer, int32_t index, int32_t count);
    // Null at the end; lines end at "\r", "\n" or "\r\n".
    Ref<String> ReadLine() override;
    Ref<String> ReadToEnd() override;
    void Close() override { Dispose(); }
    void Dispose() override;

private:
    void CheckOpen() const;
    Ref<String> s_;
    int32_t pos_;
    int32_t length_;
};

} // namespace System::IO
