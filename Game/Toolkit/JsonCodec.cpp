#include "Game/Toolkit/JsonCodec.h"

#include <charconv>
#include <cmath>
#include <string>

#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/Decimal.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"

namespace Game
{
using System::String;
using System::Globalization::NumberStyles;

// A recursive-descent reader over the text with one character of look-ahead. It lives on the
// caller's stack for one Decode, where the collector sees the text it holds.
class JsonCodec::Parser
{
public:
    explicit Parser(Ref<String> source) : text(source), chars(source->Chars()), length(source->get_Length()) {}

    Ref<System::Object> ParseValue() { return ParseByToken(NextToken()); }
    // Nothing to release: the reader holds no resource beyond the text.
    void Dispose() { position = length; }

private:
    bool AtEnd() const { return position >= length; }
    char16_t PeekChar() const { return chars[position]; }
    char16_t ReadChar() { return chars[position++]; }

    // The Unicode white-space test, with the ASCII answers inline.
    static bool IsWhite(char16_t c)
    {
        if (c < 0x80)
            return c == u' ' || (c >= 9 && c <= 13);
        return scriptrt::IsWhiteSpaceChar(c);
    }

    static bool IsWordBreak(char16_t c)
    {
        switch (c)
        {
            case u',':
            case u']':
            case u'}':
            case u'{':
            case u'[':
            case u':':
            case u'"': return true;
            default: return scriptrt::IsWhiteSpaceChar(c);
        }
    }

    void EatWhitespace()
    {
        while (!AtEnd() && scriptrt::IsWhiteSpaceChar(PeekChar()))
            ++position;
    }

    std::u16string_view NextWord()
    {
        const int32_t start = position;
        while (!AtEnd() && !IsWordBreak(PeekChar()))
            ++position;
        return std::u16string_view(chars + start, size_t(position - start));
    }

    JsonToken NextToken()
    {
        EatWhitespace();
        if (AtEnd())
            return JsonToken::None;
        const char16_t c = PeekChar();
        switch (c)
        {
            case u'{': return JsonToken::ObjectOpen;
            case u'}': ++position; return JsonToken::ObjectClose;
            case u'[': return JsonToken::ArrayOpen;
            case u']': ++position; return JsonToken::ArrayClose;
            case u',': ++position; return JsonToken::Comma;
            case u'"': return JsonToken::String;
            case u':': return JsonToken::Colon;
            default: break;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return JsonToken::Number;
        const std::u16string_view word = NextWord();
        if (word == u"true")
            return JsonToken::True;
        if (word == u"false")
            return JsonToken::False;
        if (word == u"null")
            return JsonToken::Null;
        return JsonToken::None;
    }

    Ref<System::Object> ParseByToken(JsonToken token)
    {
        switch (token)
        {
            case JsonToken::ObjectOpen: return ParseObject();
            case JsonToken::ArrayOpen: return ParseArray();
            case JsonToken::String: return ParseString();
            case JsonToken::Number: return ParseNumber();
            case JsonToken::True: return scriptrt::Box(true);
            case JsonToken::False: return scriptrt::Box(false);
            default: return nullptr;
        }
    }

    // Past the depth limit an object or array is read over without building anything, brackets
    // and strings counted without recursion, so a hostile nesting cannot exhaust the stack; the
    // parent goes on after it.
    void SkipNested()
    {
        int64_t open = 0;
        while (!AtEnd())
        {
            const char16_t c = ReadChar();
            if (c == u'"')
            {
                while (!AtEnd())
                {
                    const char16_t s = ReadChar();
                    if (s == u'\\')
                    {
                        if (!AtEnd())
                            ++position;
                    }
                    else if (s == u'"')
                        break;
                }
            }
            else if (c == u'{' || c == u'[')
                ++open;
            else if ((c == u'}' || c == u']') && --open == 0)
                return;
        }
    }

    struct DepthScope
    {
        explicit DepthScope(int32_t& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
        int32_t& depth;
    };

    Ref<System::Object> ParseObject()
    {
        if (depth >= kMaxDepth)
        {
            SkipNested();
            return nullptr;
        }
        DepthScope scope(depth);
        Ref<ObjectValue> table = ObjectValue::New();
        ++position; // the opening brace
        for (;;)
        {
            switch (NextToken())
            {
                case JsonToken::None: return nullptr;
                case JsonToken::ObjectClose: return table;
                case JsonToken::Comma: continue;
                default:
                {
                    Ref<String> key = ParseString();
                    if (NextToken() != JsonToken::Colon)
                        return nullptr;
                    ++position; // the colon
                    Ref<System::Object> value = ParseValue();
                    table->set_Item(key, value);
                    break;
                }
            }
        }
    }

    Ref<System::Object> ParseArray()
    {
        if (depth >= kMaxDepth)
        {
            SkipNested();
            return nullptr;
        }
        DepthScope scope(depth);
        Ref<ArrayValue> list = ArrayValue::New();
        ++position; // the opening bracket
        for (;;)
        {
            const JsonToken token = NextToken();
            switch (token)
            {
                case JsonToken::Comma: continue;
                case JsonToken::ArrayClose: return list;
                // A colon makes no value and the tokenizer leaves it where it is: the array fails
                // rather than meet it again and again.
                case JsonToken::None:
                case JsonToken::Colon: return nullptr;
                default: list->Add(ParseByToken(token)); break;
            }
        }
    }

    static int32_t HexDigit(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    Ref<String> ParseString()
    {
        ++position; // the opening quote, whatever it is
        // Most strings hold no escape: they are made straight from the text.
        const int32_t start = position;
        int32_t end = start;
        while (end < length && chars[end] != u'"' && chars[end] != u'\\')
            ++end;
        if (end < length && chars[end] == u'"')
        {
            position = end + 1;
            return String::FromUTF16(chars + start, end - start);
        }
        std::u16string builder;
        while (!AtEnd())
        {
            const int32_t runStart = position;
            while (!AtEnd() && PeekChar() != u'"' && PeekChar() != u'\\')
                ++position;
            builder.append(chars + runStart, size_t(position - runStart));
            if (AtEnd())
                break;
            if (ReadChar() == u'"')
                return String::FromUTF16(builder);
            if (AtEnd())
                break;
            const char16_t c = ReadChar();
            switch (c)
            {
                case u'"':
                case u'\\':
                case u'/': builder.push_back(c); break;
                case u'b': builder.push_back(u'\b'); break;
                case u'f': builder.push_back(u'\f'); break;
                case u'n': builder.push_back(u'\n'); break;
                case u'r': builder.push_back(u'\r'); break;
                case u't': builder.push_back(u'\t'); break;
                case u'u':
                {
                    if (length - position < 4)
                        scriptrt::RaiseFormat("A \\u escape needs four hexadecimal digits; the text ends before them.");
                    int32_t code = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        const int32_t digit = HexDigit(ReadChar());
                        if (digit < 0)
                            scriptrt::RaiseFormat("A \\u escape needs four hexadecimal digits.");
                        code = code * 16 + digit;
                    }
                    builder.push_back(char16_t(code));
                    break;
                }
                default: break; // an unknown escape is dropped
            }
        }
        return String::FromUTF16(builder); // unterminated: what was read
    }

    Ref<System::Object> ParseNumber()
    {
        const std::u16string_view word = NextWord();
        bool period = false;
        bool exponent = false;
        for (char16_t c : word)
        {
            period = period || c == u'.';
            exponent = exponent || c == u'e' || c == u'E';
        }
        if (!period)
        {
            // Plain decimal integers of up to 18 digits cannot overflow: read them inline.
            const size_t sign = !word.empty() && word[0] == u'-' ? 1 : 0;
            if (word.size() > sign && word.size() - sign <= 18)
            {
                int64_t plain = 0;
                size_t i = sign;
                for (; i < word.size() && word[i] >= u'0' && word[i] <= u'9'; ++i)
                    plain = plain * 10 + (word[i] - u'0');
                if (i == word.size())
                    return scriptrt::Box(sign ? -plain : plain);
            }
            int64_t value = 0;
            if (scriptrt::ParseInteger(word, NumberStyles::Integer, true, 8, &value, nullptr) ==
                scriptrt::ParseResult::Ok)
                return scriptrt::Box(value);
            // An exponent without a period is still a number: read it as the double it writes.
            double real = 0.0;
            if (exponent && scriptrt::ParseFloating(word, NumberStyles::Float | NumberStyles::AllowThousands, false,
                                                    real) == scriptrt::ParseResult::Ok)
                return scriptrt::Box(real);
            return scriptrt::Box(int64_t(0));
        }
        // Plain "-digits.digits" with at most 15 digits: both parts are exact doubles, so one
        // division gives the correctly rounded value, as the full parser would.
        {
            static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const size_t sign = word[0] == u'-' ? 1 : 0;
            int64_t mantissa = 0;
            int32_t digits = 0;
            int32_t fraction = -1;
            size_t i = sign;
            for (; i < word.size(); ++i)
            {
                const char16_t c = word[i];
                if (c >= u'0' && c <= u'9')
                {
                    mantissa = mantissa * 10 + (c - u'0');
                    if (++digits > 15)
                        break;
                    if (fraction >= 0)
                        ++fraction;
                }
                else if (c == u'.' && fraction < 0)
                    fraction = 0;
                else
                    break;
            }
            if (i == word.size() && digits > 0 && fraction > 0)
            {
                const double value = double(mantissa) / kPowers[fraction];
                return scriptrt::Box(sign ? -value : value);
            }
        }
        double real = 0.0;
        if (scriptrt::ParseFloating(word, NumberStyles::Float | NumberStyles::AllowThousands, false, real) !=
            scriptrt::ParseResult::Ok)
            real = 0.0;
        return scriptrt::Box(real);
    }

    Ref<String> text;
    const char16_t* chars;
    int32_t length;
    int32_t position = 0;
    int32_t depth = 0;
};

namespace
{
// The shortest text that reads back to the same value, in the invariant style: plain digits for
// decimal exponents from -4 up to the type's precision (15 for doubles, 7 for floats), else one
// digit, the fraction and "E" with a signed exponent of at least two digits ("1E+20", "-3E-05").
void AppendShortest(std::u16string& out, double value, bool single)
{
    if (std::isnan(value))
    {
        out.append(u"NaN");
        return;
    }
    if (std::isinf(value))
    {
        out.append(value < 0 ? u"-Infinity" : u"Infinity");
        return;
    }
    char buffer[64];
    const std::to_chars_result r =
        single ? std::to_chars(buffer, buffer + sizeof buffer, float(value), std::chars_format::scientific)
               : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, size_t(r.ptr - buffer));
    // "-d.dddde+XX": the sign, the digits without the point, the decimal exponent.
    const bool negative = text.front() == '-';
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    std::string result = negative ? "-" : "";
    const int precision = single ? 7 : 15;
    if (exponent >= -4 && exponent < precision)
    {
        if (exponent < 0)
            result += "0." + std::string(size_t(-exponent - 1), '0') + digits;
        else if (size_t(exponent) + 1 >= digits.size())
            result += digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
        else
            result += digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    }
    else
    {
        result += digits.substr(0, 1);
        if (digits.size() > 1)
            result += "." + digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        result += tail;
    }
    out.append(result.begin(), result.end());
}
} // namespace

// Appends compact JSON to a growable text; lives on the caller's stack for one Encode.
class JsonCodec::Writer
{
public:
    void WriteValue(const Ref<System::Object>& value)
    {
        System::Object* object = value.object();
        if (object == nullptr)
        {
            out.append(u"null");
            return;
        }
        const scriptrt::ClassInfo* klass = object->GetClassInfo();
        if (klass == scriptrt::ClassOf<String>())
        {
            WriteString(static_cast<String*>(object)->View());
            return;
        }
        if (klass == scriptrt::ClassOf<bool>())
        {
            out.append(scriptrt::Unbox<bool>(value) ? u"true" : u"false");
            return;
        }
        if (WriteList(value, klass) || WriteObject(value, klass))
            return;
        if (klass == scriptrt::ClassOf<char16_t>())
        {
            const char16_t c = scriptrt::Unbox<char16_t>(value);
            WriteString(std::u16string_view(&c, 1));
            return;
        }
        WriteOther(value, klass);
    }

    void WriteString(std::u16string_view s)
    {
        static const char16_t kHex[] = u"0123456789abcdef";
        out.push_back(u'"');
        for (char16_t c : s)
        {
            switch (c)
            {
                case u'"': out.append(u"\\\""); break;
                case u'\\': out.append(u"\\\\"); break;
                case u'\b': out.append(u"\\b"); break;
                case u'\t': out.append(u"\\t"); break;
                case u'\n': out.append(u"\\n"); break;
                case u'\f': out.append(u"\\f"); break;
                case u'\r': out.append(u"\\r"); break;
                default:
                    if (c >= 0x20 && c <= 0x7E)
                        out.push_back(c);
                    else
                    {
                        const char16_t escape[6] = {
                            u'\\', u'u', kHex[(c >> 12) & 15], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15], kHex[c & 15]};
                        out.append(escape, 6);
                    }
                    break;
            }
        }
        out.push_back(u'"');
    }

    std::u16string out;

private:
    struct DepthScope
    {
        explicit DepthScope(int32_t& d) : depth(d)
        {
            if (++depth > kMaxDepth)
            {
                --depth;
                scriptrt::RaiseArgument("The value is nested too deeply to be written as JSON (or holds itself).");
            }
        }
        ~DepthScope() { --depth; }
        int32_t& depth;
    };

    static Ref<System::Object> ElementOf(const scriptrt::ClassInfo* elementClass, void* address)
    {
        if (elementClass->IsValueType())
            return Ref<System::Object>(scriptrt::BoxValue(elementClass, address));
        return Ref<System::Object>(*static_cast<System::Object**>(address));
    }

    void WriteSeparated(bool& first)
    {
        if (!first)
            out.push_back(u',');
        first = false;
    }

    bool WriteList(const Ref<System::Object>& value, const scriptrt::ClassInfo* klass)
    {
        const bool generic = klass->genericDefinitionClass == scriptrt::ListDefinitionClass();
        const bool arrayList = klass == scriptrt::ClassOf<System::Collections::ArrayList>();
        if (!klass->IsArray() && !generic && !arrayList && !scriptrt::Is<System::Collections::IList>(value))
            return false;
        DepthScope scope(depth);
        out.push_back(u'[');
        bool first = true;
        if (klass->IsArray())
        {
            auto* array = static_cast<System::Array*>(value.object());
            const scriptrt::ClassInfo* elementClass = array->ElementClass();
            for (int64_t i = 0; i < array->get_LongLength(); ++i)
            {
                WriteSeparated(first);
                WriteValue(ElementOf(elementClass, array->ElementAddress(i)));
            }
        }
        else if (arrayList)
        {
            Ref<System::Collections::ArrayList> list = scriptrt::Cast<System::Collections::ArrayList>(value);
            for (int32_t i = 0; i < list->get_Count(); ++i)
            {
                WriteSeparated(first);
                WriteValue(list->get_Item(i));
            }
        }
        else if (klass == scriptrt::ClassOf<ArrayValue>())
        {
            Ref<ArrayValue> list = scriptrt::Cast<ArrayValue>(value);
            for (int32_t i = 0; i < list->get_Count(); ++i)
            {
                WriteSeparated(first);
                WriteValue(list->get_Item(i));
            }
        }
        else
        {
            Ref<System::Collections::IEnumerator> e =
                scriptrt::Cast<System::Collections::IEnumerable>(value)->GetBoxedEnumerator();
            while (e->MoveNext())
            {
                WriteSeparated(first);
                WriteValue(e->get_Current());
            }
        }
        out.push_back(u']');
        return true;
    }

    void WriteKey(const Ref<System::Object>& key)
    {
        Ref<String> name = key.object() != nullptr ? key->ToString() : Ref<String>();
        if (name.object() == nullptr)
            WriteString(u"");
        else
            WriteString(name->View());
        out.push_back(u':');
    }

    // A boxed KeyValuePair`2: its two fields, read through the pair class's own layout.
    void WritePair(const Ref<System::Object>& pair, bool& first)
    {
        const scriptrt::ClassInfo* pairClass = pair->GetClassInfo();
        void* payload = scriptrt::UnboxAddress(pair.object());
        Ref<System::Object> parts[2];
        for (const scriptrt::FieldInfo& field : pairClass->fields)
        {
            if (field.IsStatic())
                continue;
            const int index = std::string_view(field.name) == "Key" ? 0 : 1;
            // Field offsets count the object header, which an unboxed payload does not have.
            void* address = static_cast<char*>(payload) + (field.offset - 16);
            parts[index] = ElementOf(field.type->klass, address);
        }
        WriteSeparated(first);
        WriteKey(parts[0]);
        WriteValue(parts[1]);
    }

    bool WriteObject(const Ref<System::Object>& value, const scriptrt::ClassInfo* klass)
    {
        const bool generic = klass->genericDefinitionClass == scriptrt::DictionaryDefinitionClass();
        if (!generic && !scriptrt::Is<System::Collections::IDictionary>(value))
            return false;
        DepthScope scope(depth);
        out.push_back(u'{');
        bool first = true;
        if (klass == scriptrt::ClassOf<ObjectValue>())
        {
            for (const auto& entry : *scriptrt::Cast<ObjectValue>(value))
            {
                WriteSeparated(first);
                WriteKey(entry.Key);
                WriteValue(entry.Value);
            }
        }
        else if (generic)
        {
            Ref<System::Collections::IEnumerator> e =
                scriptrt::Cast<System::Collections::IEnumerable>(value)->GetBoxedEnumerator();
            while (e->MoveNext())
                WritePair(e->get_Current(), first);
        }
        else
        {
            Ref<System::Collections::IDictionaryEnumerator> e =
                scriptrt::Cast<System::Collections::IDictionary>(value)->GetDictionaryEnumerator();
            while (e->MoveNext())
            {
                WriteSeparated(first);
                WriteKey(e->get_Key());
                WriteValue(e->get_Value());
            }
        }
        out.push_back(u'}');
        return true;
    }

    void WriteText(const Ref<String>& text) { out.append(text->View()); }

    void WriteOther(const Ref<System::Object>& value, const scriptrt::ClassInfo* klass)
    {
        if (klass == scriptrt::ClassOf<float>())
            return AppendShortest(out, scriptrt::Unbox<float>(value), true);
        if (klass == scriptrt::ClassOf<double>())
            return AppendShortest(out, scriptrt::Unbox<double>(value), false);
        if (klass == scriptrt::ClassOf<System::Decimal>())
            return AppendShortest(out, scriptrt::Unbox<System::Decimal>(value).ToDouble(), false);
        if (klass == scriptrt::ClassOf<int8_t>() || klass == scriptrt::ClassOf<uint8_t>() ||
            klass == scriptrt::ClassOf<int16_t>() || klass == scriptrt::ClassOf<uint16_t>() ||
            klass == scriptrt::ClassOf<int32_t>() || klass == scriptrt::ClassOf<uint32_t>() ||
            klass == scriptrt::ClassOf<int64_t>() || klass == scriptrt::ClassOf<uint64_t>())
            return WriteText(value->ToString());
        Ref<String> text = value->ToString();
        WriteString(text.object() != nullptr ? text->View() : std::u16string_view());
    }

    int32_t depth = 0;
};

Ref<System::Object> JsonCodec::Decode(Ref<String> text)
{
    if (text.object() == nullptr)
        return nullptr;
    Parser parser(text);
    struct Release
    {
        Parser& parser;
        ~Release() { parser.Dispose(); }
    } release{parser};
    return parser.ParseValue();
}

Ref<String> JsonCodec::Encode(Ref<System::Object> value)
{
    Writer writer;
    writer.WriteValue(value);
    return String::FromUTF16(writer.out);
}
} // namespace Game

SCRIPT_REFLECT(Game::JsonCodec, "Game", SCRIPT_METHOD(Decode), SCRIPT_METHOD(Encode));
