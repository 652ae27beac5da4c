#pragma once
// System.Text.Encoding: UTF-8, US-ASCII, ISO-8859-1, UTF-16 (both byte orders) and UTF-32.
//
//   Ref<Array<uint8_t>> bytes = Encoding::get_UTF8()->GetBytes("héllo"_s);
//   Ref<String> text = Encoding::GetEncoding("ISO-8859-1"_s)->GetString(bytes);   // name in any case
//
// Decoding never fails by default: malformed input becomes U+FFFD (UTF-8, UTF-16, UTF-32) or '?'
// (ASCII above 0x7F); encoding turns a lone surrogate into U+FFFD (EF BF BD in UTF-8) and a
// character the encoding lacks into '?'. A UTF8Encoding made with throwOnInvalidBytes raises
// DecoderFallbackException / EncoderFallbackException instead.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace System::Text
{

class DecoderFallbackException : public ArgumentException
{ // "System.Text.DecoderFallbackException"
    SCRIPT_EXCEPTION(DecoderFallbackException, ArgumentException);
};
class EncoderFallbackException : public ArgumentException
{ // "System.Text.EncoderFallbackException"
    SCRIPT_EXCEPTION(EncoderFallbackException, ArgumentException);
};

class Encoding : public Object
{ // "System.Text.Encoding"
    SCRIPT_CLASS(Encoding, Object);

public:
    template<class T>
    using Ref = scriptrt::Ref<T>;
    using Bytes = Ref<scriptrt::Array<uint8_t>>;
    using CharArray = Ref<scriptrt::Array<char16_t>>;

    static Ref<Encoding> get_UTF8();
    static Ref<Encoding> get_ASCII();
    static Ref<Encoding> get_Unicode();
    static Ref<Encoding> get_BigEndianUnicode();
    static Ref<Encoding> get_UTF32();
    static Ref<Encoding> get_Default() { return get_UTF8(); }
    // By web name or alias, ignoring case; ArgumentException for an unknown name.
    static Ref<Encoding> GetEncoding(Ref<String> name);
    // By code page (0 is the default); NotSupportedException for one this runtime lacks.
    static Ref<Encoding> GetEncoding(int32_t codepage);
    static Bytes Convert(Ref<Encoding> from, Ref<Encoding> to, Bytes bytes);
    static Bytes Convert(Ref<Encoding> from, Ref<Encoding> to, Bytes bytes, int32_t index, int32_t count);

    Ref<String> get_WebName();
    Ref<String> get_BodyName() { return get_WebName(); }
    Ref<String> get_HeaderName() { return get_WebName(); }
    Ref<String> get_EncodingName();
    int32_t get_CodePage() const { return codePage_; }
    int32_t get_WindowsCodePage() const { return codePage_ == 20127 || codePage_ == 28591 ? 1252 : 1200; }
    bool get_IsSingleByte() const { return codePage_ == 20127 || codePage_ == 28591; }
    bool get_IsReadOnly() const { return true; }

    int32_t GetByteCount(Ref<String> s);
    int32_t GetByteCount(CharArray chars);
    int32_t GetByteCount(CharArray chars, int32_t index, int32_t count);
    Bytes GetBytes(Ref<String> s);
    Bytes GetBytes(CharArray chars);
    Bytes GetBytes(CharArray chars, int32_t index, int32_t count);
    int32_t GetBytes(Ref<String> s, int32_t charIndex, int32_t charCount, Bytes bytes, int32_t byteIndex);
    int32_t GetBytes(CharArray chars, int32_t charIndex, int32_t charCount, Bytes bytes, int32_t byteIndex);
    int32_t GetCharCount(Bytes bytes);
    int32_t GetCharCount(Bytes bytes, int32_t index, int32_t count);
    CharArray GetChars(Bytes bytes);
    CharArray GetChars(Bytes bytes, int32_t index, int32_t count);
    int32_t GetChars(Bytes bytes, int32_t byteIndex, int32_t byteCount, CharArray chars, int32_t charIndex);
    Ref<String> GetString(Bytes bytes);
    Ref<String> GetString(Bytes bytes, int32_t index, int32_t count);
    int32_t GetMaxByteCount(int32_t charCount);
    int32_t GetMaxCharCount(int32_t byteCount);
    // The byte-order mark the encoding writes at the start of a file (empty when it writes none).
    Bytes GetPreamble();
    bool Equals(Ref<Object> other) override;
    int32_t GetHashCode() override { return codePage_; }

    // Native forms: the bytes of `units`, and the text of `bytes` (the fallbacks as above).
    std::string Encode(std::u16string_view units);
    std::u16string Decode(const uint8_t* bytes, size_t count);

protected:
    void Init(int32_t codePage, bool preamble, bool throwOnInvalid);

    int32_t codePage_;
    bool preamble_;
    bool throwOnInvalid_;
};

class UTF8Encoding : public Encoding
{ // "System.Text.UTF8Encoding"
    SCRIPT_CLASS(UTF8Encoding, Encoding);

public:
    void ctor() { ctor(false, false); }
    void ctor(bool encoderShouldEmitUTF8Identifier) { ctor(encoderShouldEmitUTF8Identifier, false); }
    void ctor(bool encoderShouldEmitUTF8Identifier, bool throwOnInvalidBytes)
    {
        Init(65001, encoderShouldEmitUTF8Identifier, throwOnInvalidBytes);
    }
};

class ASCIIEncoding : public Encoding
{ // "System.Text.ASCIIEncoding"
    SCRIPT_CLASS(ASCIIEncoding, Encoding);

public:
    void ctor() { Init(20127, false, false); }
};

class UnicodeEncoding : public Encoding
{ // "System.Text.UnicodeEncoding"
    SCRIPT_CLASS(UnicodeEncoding, Encoding);

public:
    void ctor() { ctor(false, true, false); }
    void ctor(bool bigEndian, bool byteOrderMark) { ctor(bigEndian, byteOrderMark, false); }
    void ctor(bool bigEndian, bool byteOrderMark, bool throwOnInvalidBytes)
    {
        Init(bigEndian ? 1201 : 1200, byteOrderMark, throwOnInvalidBytes);
    }
};

class UTF32Encoding : public Encoding
{ // "System.Text.UTF32Encoding"
    SCRIPT_CLASS(UTF32Encoding, Encoding);

public:
    void ctor() { ctor(false, true, false); }
    void ctor(bool bigEndian, bool byteOrderMark) { ctor(bigEndian, byteOrderMark, false); }
    void ctor(bool bigEndian, bool byteOrderMark, bool throwOnInvalidCharacters)
    {
        Init(bigEndian ? 12001 : 12000, byteOrderMark, throwOnInvalidCharacters);
    }
};

// ISO-8859-1, which the class library keeps as an internal class.
class Latin1Encoding : public Encoding
{ // "System.Text.Latin1Encoding"
    SCRIPT_CLASS(Latin1Encoding, Encoding);

public:
    void ctor() { Init(28591, false, false); }
};

} // namespace System::Text
