#include "Kits/SystemShell/Foundation/PropertyList.h"

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------------------------
// [SECTION] Checks of outside data before it is parsed
// ---------------------------------------------------------------------------------------------

namespace plat
{
namespace
{
void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The scanner below and the parser find tags and declarations the same way, so that the
// parser never reads past what the scanner checked.

// Where a tag's name, starting at `pos`, ends: at white space, '/' or '>' (or the end).
size_t TagNameEnd(std::string_view text, size_t pos)
{
    while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != '/' && text[pos] != '>')
        ++pos;
    return pos;
}

// The '>' from `pos` on that closes a tag (quoted attribute values may hold '>') or, with
// `subsets`, a declaration (whose internal [subset] may hold '>' too); npos if none.
size_t MarkupEnd(std::string_view text, size_t pos, bool subsets)
{
    char quote = 0;
    int brackets = 0;
    for (; pos < text.size(); ++pos)
    {
        const char c = text[pos];
        if (quote)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (subsets && c == '[')
            ++brackets;
        else if (subsets && c == ']')
            --brackets;
        else if (c == '>' && brackets <= 0)
            return pos;
    }
    return std::string_view::npos;
}

// XML: elements must nest properly and all be closed; the depth of elements is bounded.
// Processing instructions, comments, CDATA sections and declarations are skipped, quoted
// attribute values may hold '>'. The parser refuses what this lets through and is not a
// plist; what matters here is that it never recurses deeper than this scan counted.
bool CheckXml(std::string_view text, std::string* error)
{
    // The <plist> wrapper is one element more than the objects inside it.
    const size_t maximumElements = PropertyList::kMaximumDepth + 1;
    std::vector<std::string_view> open;
    bool sawElement = false;
    size_t pos = 0;
    auto truncated = [&](const char* what) {
        SetError(error, std::string("the text ends inside ") + what + " (truncated?)");
        return false;
    };
    while ((pos = text.find('<', pos)) != std::string_view::npos)
    {
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("<?"))
        {
            const size_t end = text.find("?>", pos + 2);
            if (end == std::string_view::npos)
                return truncated("a processing instruction");
            pos = end + 2;
            continue;
        }
        if (rest.starts_with("<!--"))
        {
            const size_t end = text.find("-->", pos + 4);
            if (end == std::string_view::npos)
                return truncated("a comment");
            pos = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA["))
        {
            const size_t end = text.find("]]>", pos + 9);
            if (end == std::string_view::npos)
                return truncated("a CDATA section");
            pos = end + 3;
            continue;
        }
        if (rest.starts_with("<!"))
        {
            const size_t end = MarkupEnd(text, pos + 2, true);
            if (end == std::string_view::npos)
                return truncated("a declaration");
            pos = end + 1;
            continue;
        }

        const bool closing = rest.size() > 1 && rest[1] == '/';
        size_t nameStart = pos + (closing ? 2 : 1);
        const size_t nameEnd = TagNameEnd(text, nameStart);
        if (nameEnd >= text.size())
            return truncated("a tag");
        if (nameEnd == nameStart)
        {
            SetError(error, "a tag without a name at byte " + std::to_string(pos));
            return false;
        }
        const size_t i = MarkupEnd(text, nameEnd, false);
        if (i == std::string_view::npos)
            return truncated("a tag");
        const bool selfClosing = text[i - 1] == '/';
        const std::string_view name = text.substr(nameStart, nameEnd - nameStart);
        if (closing)
        {
            if (open.empty() || open.back() != name)
            {
                SetError(error, "</" + std::string(name.substr(0, 64)) + "> at byte " + std::to_string(pos) +
                                    " closes no open element");
                return false;
            }
            open.pop_back();
        }
        else if (!selfClosing)
        {
            open.push_back(name);
            if (open.size() > maximumElements)
            {
                SetError(error, "objects are nested more than " + std::to_string(PropertyList::kMaximumDepth) +
                                    " levels deep");
                return false;
            }
        }
        sawElement = true;
        pos = i + 1;
    }
    if (!open.empty())
    {
        SetError(error, "<" + std::string(open.back().substr(0, 64)) + "> is never closed (truncated?)");
        return false;
    }
    if (!sawElement)
    {
        SetError(error, "no property list elements");
        return false;
    }
    return true;
}

// Binary ("bplist00"): trailer, offset table, every reachable object's extent and
// references, nesting depth (shared objects counted where each use puts them) and the
// object count as a tree would expand it.
class BinaryCheck
{
public:
    BinaryCheck(std::string_view bytes, std::string* error)
        : m_Data(reinterpret_cast<const uint8_t*>(bytes.data())), m_Size(bytes.size()), m_Error(error)
    {
    }

    bool run()
    {
        if (m_Size < 8 + 32)
            return fail("the binary property list is too short (truncated?)");
        const uint8_t* trailer = m_Data + m_Size - 32;
        m_OffsetSize = trailer[6];
        m_RefSize = trailer[7];
        m_Count = BigEndian(trailer + 8, 8);
        m_Top = BigEndian(trailer + 16, 8);
        m_TableOffset = BigEndian(trailer + 24, 8);
        if (m_OffsetSize < 1 || m_OffsetSize > 8 || m_RefSize < 1 || m_RefSize > 8)
            return fail("the binary property list's trailer is damaged (truncated?)");
        const uint64_t tableEnd = m_Size - 32;
        if (m_Count == 0 || m_TableOffset < 8 || m_TableOffset > tableEnd ||
            m_Count > (tableEnd - m_TableOffset) / m_OffsetSize)
            return fail("the binary property list's offset table lies outside the data (truncated?)");
        if (m_Top >= m_Count)
            return fail("the binary property list's top object does not exist");
        return walk();
    }

protected:
    struct Object
    {
        uint8_t kind = 0; // high nibble of the marker
        uint64_t refsAt = 0;
        uint64_t refCount = 0; // references to follow (keys and values for dictionaries)
        uint64_t keyCount = 0; // dictionaries: the first keyCount references are keys
        uint64_t bytesAt = 0;  // strings and data: where the content starts
        uint64_t byteCount = 0;
    };

    struct Frame
    {
        uint64_t index;
        Object object;
        uint64_t cursor;
        uint32_t deepestChild;
        uint64_t size;
    };

    static uint64_t BigEndian(const uint8_t* p, int width)
    {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | p[i];
        return value;
    }

    bool fail(const std::string& text)
    {
        SetError(m_Error, text);
        return false;
    }

    bool offsetOf(uint64_t index, uint64_t& out)
    {
        out = BigEndian(m_Data + m_TableOffset + index * m_OffsetSize, m_OffsetSize);
        if (out < 8 || out >= m_TableOffset)
            return fail("object " + std::to_string(index) + " lies outside the data");
        return true;
    }

    // Reads the marker of object `index` and checks that its whole extent lies in the data.
    bool parse(uint64_t index, Object& object)
    {
        uint64_t at;
        if (!offsetOf(index, at))
            return false;
        const uint64_t limit = m_TableOffset;
        const uint8_t marker = m_Data[at];
        const uint8_t kind = marker >> 4;
        const uint8_t low = marker & 0x0F;
        object = Object();
        object.kind = kind;
        uint64_t headerEnd = at + 1;
        auto fits = [&](uint64_t start, uint64_t count, uint64_t unit) {
            return start <= limit && count <= (limit - start) / unit;
        };
        auto lengthField = [&](uint64_t& count) {
            if (low != 0x0F)
            {
                count = low;
                return true;
            }
            if (headerEnd >= limit)
                return fail("object " + std::to_string(index) + " is cut off");
            const uint8_t sizeMarker = m_Data[headerEnd];
            if ((sizeMarker >> 4) != 0x1 || (sizeMarker & 0x0F) > 3)
                return fail("object " + std::to_string(index) + " has a damaged length");
            const int width = 1 << (sizeMarker & 0x0F);
            if (!fits(headerEnd + 1, width, 1))
                return fail("object " + std::to_string(index) + " is cut off");
            count = BigEndian(m_Data + headerEnd + 1, width);
            headerEnd += 1 + width;
            return true;
        };
        uint64_t count = 0;
        switch (kind)
        {
            case 0x0:
                if (low != 0x8 && low != 0x9)
                    return fail("object " + std::to_string(index) + " is of a kind property lists do not hold");
                return true;
            case 0x1:
                if (low > 4 || !fits(headerEnd, uint64_t(1) << low, 1))
                    return fail("integer " + std::to_string(index) + " is damaged or cut off");
                return true;
            case 0x2:
                if ((low != 2 && low != 3) || !fits(headerEnd, uint64_t(1) << low, 1))
                    return fail("real " + std::to_string(index) + " is damaged or cut off");
                return true;
            case 0x3:
                if (low != 3 || !fits(headerEnd, 8, 1))
                    return fail("date " + std::to_string(index) + " is damaged or cut off");
                return true;
            case 0x4:
            case 0x5:
                if (!lengthField(count) || !fits(headerEnd, count, 1))
                    return fail("data or string " + std::to_string(index) + " is cut off");
                object.bytesAt = headerEnd;
                object.byteCount = count;
                return true;
            case 0x6:
                if (!lengthField(count) || !fits(headerEnd, count, 2))
                    return fail("string " + std::to_string(index) + " is cut off");
                object.bytesAt = headerEnd;
                object.byteCount = count * 2;
                return true;
            case 0x8:
                if (low > 7 || !fits(headerEnd, low + 1, 1))
                    return fail("identifier " + std::to_string(index) + " is damaged or cut off");
                return true;
            case 0xA:
                if (!lengthField(count) || !fits(headerEnd, count, m_RefSize))
                    return fail("array " + std::to_string(index) + " is cut off");
                object.refsAt = headerEnd;
                object.refCount = count;
                return true;
            case 0xD:
                if (!lengthField(count) || count > UINT64_MAX / 2 || !fits(headerEnd, count * 2, m_RefSize))
                    return fail("dictionary " + std::to_string(index) + " is cut off");
                object.refsAt = headerEnd;
                object.refCount = count * 2;
                object.keyCount = count;
                return true;
            default: return fail("object " + std::to_string(index) + " is of a kind property lists do not hold");
        }
    }

    bool walk()
    {
        enum : uint8_t
        {
            kNew,
            kOpen,
            kDone
        };
        std::vector<uint8_t> state(m_Count, kNew);
        std::vector<uint32_t> depth(m_Count, 0);
        std::vector<uint64_t> size(m_Count, 0);
        std::vector<Frame> stack;

        auto enter = [&](uint64_t index) {
            Frame frame{index, Object(), 0, 0, 1};
            if (!parse(index, frame.object))
                return false;
            if (stack.size() >= static_cast<size_t>(PropertyList::kMaximumDepth))
                return fail("objects are nested more than " + std::to_string(PropertyList::kMaximumDepth) +
                            " levels deep");
            state[index] = kOpen;
            stack.push_back(frame);
            return true;
        };

        if (!enter(m_Top))
            return false;
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.cursor == frame.object.refCount)
            {
                const uint64_t index = frame.index;
                state[index] = kDone;
                depth[index] = frame.deepestChild + 1;
                size[index] = frame.size;
                stack.pop_back();
                if (!stack.empty())
                {
                    Frame& parent = stack.back();
                    parent.deepestChild = std::max(parent.deepestChild, depth[index]);
                    parent.size = std::min(parent.size + size[index], PropertyList::kMaximumObjects + 1);
                    if (parent.size > PropertyList::kMaximumObjects)
                        return fail("the property list expands to more than " +
                                    std::to_string(PropertyList::kMaximumObjects) + " objects");
                }
                continue;
            }
            const uint64_t refAt = frame.object.refsAt + frame.cursor * m_RefSize;
            const uint64_t child = BigEndian(m_Data + refAt, m_RefSize);
            const bool isKey = frame.cursor < frame.object.keyCount;
            ++frame.cursor;
            if (child >= m_Count)
                return fail("a reference points past the last object");
            if (isKey)
            {
                Object key;
                if (!parse(child, key))
                    return false;
                if (key.kind != 0x5 && key.kind != 0x6)
                    return fail("a dictionary key is not a string");
                // Keys travel as C strings through the platform's APIs: one with a NUL inside
                // would be cut short there, so it is refused here.
                const int unit = key.kind == 0x6 ? 2 : 1;
                for (uint64_t at = key.bytesAt; at < key.bytesAt + key.byteCount; at += unit)
                {
                    if (m_Data[at] == 0 && (unit == 1 || m_Data[at + 1] == 0))
                        return fail("a dictionary key holds a NUL character");
                }
            }
            if (state[child] == kOpen)
                return fail("object " + std::to_string(child) + " contains itself");
            if (state[child] == kDone)
            {
                // A shared object counts at every depth it is used at.
                if (stack.size() + depth[child] > static_cast<size_t>(PropertyList::kMaximumDepth))
                    return fail("objects are nested more than " + std::to_string(PropertyList::kMaximumDepth) +
                                " levels deep");
                frame.deepestChild = std::max(frame.deepestChild, depth[child]);
                frame.size = std::min(frame.size + size[child], PropertyList::kMaximumObjects + 1);
                if (frame.size > PropertyList::kMaximumObjects)
                    return fail("the property list expands to more than " +
                                std::to_string(PropertyList::kMaximumObjects) + " objects");
                continue;
            }
            if (!enter(child))
                return false;
        }
        if (size[m_Top] > PropertyList::kMaximumObjects)
            return fail("the property list expands to too many objects");
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    std::string* m_Error;
    int m_OffsetSize = 0;
    int m_RefSize = 0;
    uint64_t m_Count = 0;
    uint64_t m_Top = 0;
    uint64_t m_TableOffset = 0;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Shared pieces: dates, text, base64
// ---------------------------------------------------------------------------------------------

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
constexpr int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr int64_t kReferenceDay = DaysFromCivil(2001, 1, 1);
// The whole seconds ISO 8601 text with four-digit years can name.
constexpr int64_t kFirstXmlDate = (DaysFromCivil(1, 1, 1) - kReferenceDay) * 86400;
constexpr int64_t kLastXmlDate = (DaysFromCivil(9999, 12, 31) - kReferenceDay) * 86400 + 86399;

unsigned DaysInMonth(int64_t year, unsigned month)
{
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Decodes one code point of well-formed UTF-8 at `at`, moving past it.
uint32_t NextCodePoint(std::string_view text, size_t& at)
{
    const uint8_t lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80)
        return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    uint32_t code = lead & (0x3F >> extra);
    for (int i = 0; i < extra && at < text.size(); ++i)
        code = (code << 6) | (static_cast<uint8_t>(text[at++]) & 0x3F);
    return code;
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out.push_back(static_cast<char>(code));
    else if (code < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Characters XML 1.0 has no way to carry, not even as character references.
bool IsXmlChar(uint32_t code)
{
    if (code < 0x20)
        return code == 0x9 || code == 0xA || code == 0xD;
    return !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// ---------------------------------------------------------------------------------------------
// [SECTION] Binary reading
// ---------------------------------------------------------------------------------------------

// Runs after BinaryCheck passed: every extent, reference and depth is known to be sound. Each
// object is decoded once and shared wherever it is referenced.
class BinaryReader : public BinaryCheck
{
public:
    using BinaryCheck::BinaryCheck;

    bool read(Value& out)
    {
        if (!run())
            return false;
        m_Cache.assign(m_Count, Value());
        m_Decoded.assign(m_Count, false);
        return decode(m_Top, out);
    }

private:
    bool decode(uint64_t index, Value& out)
    {
        if (m_Decoded[index])
        {
            out = m_Cache[index];
            return true;
        }
        Object object;
        if (!parse(index, object))
            return false;
        uint64_t at = 0;
        offsetOf(index, at);
        const uint8_t marker = m_Data[at];
        const uint8_t low = marker & 0x0F;
        const uint8_t* body = m_Data + at + 1;
        switch (object.kind)
        {
            case 0x0: out = Value::numberWithBool(low == 0x9); break;
            case 0x1:
            {
                const int width = 1 << low;
                if (width < 8)
                    out = Value::numberWithLongLong(static_cast<int64_t>(BigEndian(body, width)));
                else if (width == 8)
                    out = Value::numberWithLongLong(static_cast<int64_t>(BigEndian(body, 8)));
                else
                {
                    // 128-bit: only what fits 64 bits, unsigned (high half zero) or negative
                    // (high half all ones, sign bit set below it).
                    const uint64_t high = BigEndian(body, 8);
                    const uint64_t value = BigEndian(body + 8, 8);
                    if (high == 0)
                        out = value > uint64_t(INT64_MAX) ? Value::numberWithUnsignedLongLong(value)
                                                          : Value::numberWithLongLong(static_cast<int64_t>(value));
                    else if (high == UINT64_MAX && value > uint64_t(INT64_MAX))
                        out = Value::numberWithLongLong(static_cast<int64_t>(value));
                    else
                        return fail("integer " + std::to_string(index) + " does not fit in 64 bits");
                }
                break;
            }
            case 0x2:
            case 0x3:
            {
                double real;
                if (low == 2)
                {
                    const uint32_t bits = static_cast<uint32_t>(BigEndian(body, 4));
                    float single;
                    std::memcpy(&single, &bits, 4);
                    real = single;
                }
                else
                {
                    const uint64_t bits = BigEndian(body, 8);
                    std::memcpy(&real, &bits, 8);
                }
                out = object.kind == 0x3 ? Value::date(real) : Value::numberWithDouble(real);
                break;
            }
            case 0x4: out = Value::data(m_Data + object.bytesAt, object.byteCount); break;
            case 0x5:
            {
                // Bytes above 0x7F are read as Latin-1.
                std::string text;
                text.reserve(object.byteCount);
                for (uint64_t i = 0; i < object.byteCount; ++i)
                    AppendUtf8(text, m_Data[object.bytesAt + i]);
                out = Value::string(text);
                break;
            }
            case 0x6: out = Value::string(Utf16ToUtf8(m_Data + object.bytesAt, object.byteCount / 2)); break;
            case 0x8: out = Value::numberWithLongLong(static_cast<int64_t>(BigEndian(body, low + 1))); break;
            case 0xA:
            {
                Value::Array items(object.refCount);
                for (uint64_t i = 0; i < object.refCount; ++i)
                    if (!decode(reference(object, i), items[i]))
                        return false;
                out = Value::array(std::move(items));
                break;
            }
            case 0xD:
            {
                Value::Dictionary entries;
                for (uint64_t i = 0; i < object.keyCount; ++i)
                {
                    Value key;
                    Value item;
                    if (!decode(reference(object, i), key) || !decode(reference(object, object.keyCount + i), item))
                        return false;
                    entries.insert_or_assign(key.stringValue(), std::move(item));
                }
                out = Value::dictionary(std::move(entries));
                break;
            }
            default: return fail("object " + std::to_string(index) + " is of a kind property lists do not hold");
        }
        m_Cache[index] = out;
        m_Decoded[index] = true;
        return true;
    }

    uint64_t reference(const Object& object, uint64_t i) const
    {
        return BigEndian(m_Data + object.refsAt + i * m_RefSize, m_RefSize);
    }

    // UTF-16 (big-endian) to UTF-8; an unpaired surrogate makes the text invalid, so the
    // string comes out empty as other undecodable text does.
    static std::string Utf16ToUtf8(const uint8_t* units, uint64_t count)
    {
        std::string text;
        text.reserve(count);
        for (uint64_t i = 0; i < count; ++i)
        {
            uint32_t code = static_cast<uint32_t>(units[2 * i] << 8 | units[2 * i + 1]);
            if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count)
            {
                const uint32_t next = static_cast<uint32_t>(units[2 * i + 2] << 8 | units[2 * i + 3]);
                if (next >= 0xDC00 && next <= 0xDFFF)
                {
                    code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                    ++i;
                }
            }
            if (code >= 0xD800 && code <= 0xDFFF)
                return std::string("\xFF", 1);
            AppendUtf8(text, code);
        }
        return text;
    }

    std::vector<Value> m_Cache;
    std::vector<bool> m_Decoded;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] XML reading
// ---------------------------------------------------------------------------------------------

// Runs after CheckXml passed, so elements nest properly and no deeper than the limit. Reads
// the plist elements, the five predefined entities, character references and CDATA sections;
// a document type is skipped and never expanded.
class XmlReader
{
public:
    XmlReader(std::string_view text, std::string* error) : m_Text(text), m_Error(error) {}

    bool read(Value& out)
    {
        if (m_Text.starts_with("\xEF\xBB\xBF"))
            m_Pos = 3;
        Tag tag;
        if (!nextTag(tag))
            return false;
        if (tag.name == "plist")
        {
            if (tag.empty)
                return fail("the property list holds no object");
            Tag inner;
            if (!nextTag(inner))
                return false;
            if (inner.closing)
                return fail("the property list holds no object");
            if (!readObject(inner, out))
                return false;
            Tag end;
            if (!nextTag(end))
                return false;
            if (!end.closing || end.name != "plist")
                return fail("<plist> holds more than one object");
        }
        else if (!readObject(tag, out))
            return false;
        skipMisc();
        if (m_Pos < m_Text.size())
            return fail("text follows the property list");
        return true;
    }

private:
    struct Tag
    {
        std::string_view name;
        bool closing = false;
        bool empty = false; // <name/>
    };

    bool fail(const std::string& text)
    {
        SetError(m_Error, "not a valid XML property list: " + text);
        return false;
    }

    // Skips white space, comments, processing instructions and declarations between tags.
    void skipMisc()
    {
        for (;;)
        {
            while (m_Pos < m_Text.size() && IsSpace(m_Text[m_Pos]))
                ++m_Pos;
            const std::string_view rest = m_Text.substr(m_Pos);
            if (rest.starts_with("<?"))
                m_Pos = m_Text.find("?>", m_Pos + 2) + 2;
            else if (rest.starts_with("<!--"))
                m_Pos = m_Text.find("-->", m_Pos + 4) + 3;
            else if (rest.starts_with("<!") && !rest.starts_with("<![CDATA["))
                skipDeclaration();
            else
                return;
        }
    }

    void skipDeclaration()
    {
        const size_t end = MarkupEnd(m_Text, m_Pos + 2, true);
        m_Pos = end == std::string_view::npos ? m_Text.size() : end + 1;
    }

    // The next tag after white space and comments; any other text there is an error.
    bool nextTag(Tag& tag)
    {
        skipMisc();
        if (m_Pos >= m_Text.size())
            return fail("an element is missing at the end");
        if (m_Text[m_Pos] != '<' || m_Text.substr(m_Pos).starts_with("<![CDATA["))
            return fail("text at byte " + std::to_string(m_Pos) + " where an element belongs");
        return readTag(tag);
    }

    bool readTag(Tag& tag)
    {
        tag = Tag();
        size_t at = m_Pos + 1;
        if (at < m_Text.size() && m_Text[at] == '/')
        {
            tag.closing = true;
            ++at;
        }
        const size_t nameEnd = TagNameEnd(m_Text, at);
        tag.name = m_Text.substr(at, nameEnd - at);
        const size_t end = std::min(MarkupEnd(m_Text, nameEnd, false), m_Text.size());
        tag.empty = !tag.closing && m_Text[end - 1] == '/';
        m_Pos = end + 1;
        return true;
    }

    bool expectClose(std::string_view name)
    {
        Tag end;
        if (!nextTag(end))
            return false;
        if (!end.closing || end.name != name)
            return fail("<" + std::string(name) + "> holds an element it cannot hold");
        return true;
    }

    // The character data of a leaf element up to its closing tag, entities decoded.
    bool readText(const Tag& tag, std::string& text)
    {
        text.clear();
        if (tag.empty)
            return true;
        for (;;)
        {
            const size_t lt = m_Text.find('<', m_Pos);
            if (!appendDecoded(m_Text.substr(m_Pos, lt - m_Pos), text))
                return false;
            m_Pos = lt;
            const std::string_view rest = m_Text.substr(m_Pos);
            if (rest.starts_with("<![CDATA["))
            {
                const size_t end = m_Text.find("]]>", m_Pos + 9);
                text.append(m_Text.substr(m_Pos + 9, end - m_Pos - 9));
                m_Pos = end + 3;
            }
            else if (rest.starts_with("<!--"))
                m_Pos = m_Text.find("-->", m_Pos + 4) + 3;
            else if (rest.starts_with("<?"))
                m_Pos = m_Text.find("?>", m_Pos + 2) + 2;
            else
            {
                Tag end;
                readTag(end);
                if (!end.closing || end.name != tag.name)
                    return fail("<" + std::string(tag.name) + "> holds an element");
                return true;
            }
        }
    }

    bool appendDecoded(std::string_view raw, std::string& text)
    {
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                // XML reads every line end as a line feed; a carriage return meant as text
                // is written as a character reference.
                if (raw[i] == '\r')
                {
                    text.push_back('\n');
                    if (i + 1 < raw.size() && raw[i + 1] == '\n')
                        ++i;
                    continue;
                }
                text.push_back(raw[i]);
                continue;
            }
            const size_t semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos || semicolon - i > 12)
                return fail("a '&' that starts no entity");
            const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
            if (name == "amp")
                text.push_back('&');
            else if (name == "lt")
                text.push_back('<');
            else if (name == "gt")
                text.push_back('>');
            else if (name == "quot")
                text.push_back('"');
            else if (name == "apos")
                text.push_back('\'');
            else if (name.starts_with('#'))
            {
                const bool hex = name.size() > 1 && name[1] == 'x';
                const std::string_view digits = name.substr(hex ? 2 : 1);
                uint32_t code = 0;
                const auto [end, problem] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                if (digits.empty() || problem != std::errc() || end != digits.data() + digits.size() ||
                    !IsXmlChar(code))
                    return fail("&" + std::string(name) + "; is not a character XML holds");
                AppendUtf8(text, code);
            }
            else
                return fail("the entity &" + std::string(name) + "; is not defined");
            i = semicolon;
        }
        return true;
    }

    bool readObject(const Tag& tag, Value& out)
    {
        if (tag.closing)
            return fail("</" + std::string(tag.name) + "> where an object belongs");
        const std::string_view name = tag.name;
        if (name == "dict")
            return readDictionary(tag, out);
        if (name == "array")
            return readArray(tag, out);
        if (name == "true" || name == "false")
        {
            out = Value::numberWithBool(name == "true");
            return tag.empty || expectClose(name);
        }
        std::string text;
        if (name == "string")
        {
            if (!readText(tag, text))
                return false;
            out = Value::string(text);
            return true;
        }
        if (name == "integer")
            return readText(tag, text) && parseInteger(Trimmed(text), out);
        if (name == "real")
            return readText(tag, text) && parseReal(Trimmed(text), out);
        if (name == "date")
            return readText(tag, text) && parseDate(Trimmed(text), out);
        if (name == "data")
            return readText(tag, text) && parseData(text, out);
        return fail("<" + std::string(name.substr(0, 64)) + "> is not a property-list object");
    }

    bool readArray(const Tag& tag, Value& out)
    {
        Value::Array items;
        if (!tag.empty)
        {
            for (;;)
            {
                Tag next;
                if (!nextTag(next))
                    return false;
                if (next.closing && next.name == "array")
                    break;
                items.emplace_back();
                if (!readObject(next, items.back()))
                    return false;
            }
        }
        out = Value::array(std::move(items));
        return true;
    }

    bool readDictionary(const Tag& tag, Value& out)
    {
        Value::Dictionary entries;
        if (!tag.empty)
        {
            for (;;)
            {
                Tag next;
                if (!nextTag(next))
                    return false;
                if (next.closing && next.name == "dict")
                    break;
                if (next.closing || next.name != "key")
                    return fail("<dict> holds <" + std::string(next.name.substr(0, 64)) + "> where a <key> belongs");
                std::string key;
                if (!readText(next, key))
                    return false;
                Tag valueTag;
                if (!nextTag(valueTag))
                    return false;
                if (valueTag.closing)
                    return fail("the key '" + key.substr(0, 64) + "' has no value");
                Value item;
                if (!readObject(valueTag, item))
                    return false;
                // Keys follow the same rule as strings: text that is not UTF-8 becomes "".
                entries.insert_or_assign(PlatformString(key), std::move(item));
            }
        }
        out = Value::dictionary(std::move(entries));
        return true;
    }

    static std::string_view Trimmed(std::string_view text)
    {
        while (!text.empty() && IsSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && IsSpace(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // Decimal or "0x" hexadecimal, from -2^63 to 2^64 - 1; above 2^63 - 1 unsigned.
    bool parseInteger(std::string_view text, Value& out)
    {
        const bool negative = text.starts_with('-');
        std::string_view digits = text.substr(negative || text.starts_with('+') ? 1 : 0);
        int base = 10;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        {
            base = 16;
            digits.remove_prefix(2);
        }
        uint64_t magnitude = 0;
        const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        if (digits.empty() || end != digits.data() + digits.size() || problem != std::errc() ||
            (negative && magnitude > uint64_t(INT64_MAX) + 1))
            return fail("the integer '" + std::string(text.substr(0, 64)) + "' is not a 64-bit integer");
        if (negative)
            out = Value::numberWithLongLong(static_cast<int64_t>(0 - magnitude));
        else if (magnitude > uint64_t(INT64_MAX))
            out = Value::numberWithUnsignedLongLong(magnitude);
        else
            out = Value::numberWithLongLong(static_cast<int64_t>(magnitude));
        return true;
    }

    // A decimal number, or "nan", "inf", "infinity" in any case with an optional sign.
    bool parseReal(std::string_view text, Value& out)
    {
        std::string lower;
        for (char c : text.substr(0, 16))
            lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        const bool negative = lower.starts_with('-');
        const std::string_view word = std::string_view(lower).substr(negative || lower.starts_with('+') ? 1 : 0);
        if (text.size() <= 16 && (word == "inf" || word == "infinity"))
        {
            out = Value::numberWithDouble(negative ? -HUGE_VAL : HUGE_VAL);
            return true;
        }
        if (text.size() <= 16 && word == "nan")
        {
            out = Value::numberWithDouble(std::numeric_limits<double>::quiet_NaN());
            return true;
        }
        const std::string_view number = text.substr(text.starts_with('+') ? 1 : 0);
        double real = 0.0;
        const auto [end, problem] = std::from_chars(number.data(), number.data() + number.size(), real);
        // Out of range gives the infinity or zero of that sign, as strtod does.
        if (number.empty() || end != number.data() + number.size() ||
            (problem != std::errc() && problem != std::errc::result_out_of_range))
            return fail("the real '" + std::string(text.substr(0, 64)) + "' is not a number");
        if (problem == std::errc::result_out_of_range)
            real = std::strtod(std::string(number).c_str(), nullptr);
        out = Value::numberWithDouble(real);
        return true;
    }

    // YYYY-MM-DDTHH:MM:SS, an optional fraction of a second, and Z: UTC.
    bool parseDate(std::string_view text, Value& out)
    {
        auto number = [&](size_t at, size_t width, unsigned& value) {
            value = 0;
            if (at + width > text.size())
                return false;
            for (size_t i = at; i < at + width; ++i)
            {
                if (text[i] < '0' || text[i] > '9')
                    return false;
                value = value * 10 + static_cast<unsigned>(text[i] - '0');
            }
            return true;
        };
        unsigned year, month, day, hour, minute, second;
        const bool shape = text.size() >= 20 && number(0, 4, year) && text[4] == '-' && number(5, 2, month) &&
                           text[7] == '-' && number(8, 2, day) && text[10] == 'T' && number(11, 2, hour) &&
                           text[13] == ':' && number(14, 2, minute) && text[16] == ':' && number(17, 2, second) &&
                           text.back() == 'Z';
        // Whole seconds are the usual form; a fraction after them is taken too.
        bool ok = shape;
        double fraction = 0.0;
        if (ok && text.size() > 20)
        {
            const std::string_view digits = text.substr(20, text.size() - 21);
            ok = text[19] == '.' && !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
            if (ok)
                fraction = std::strtod(("0." + std::string(digits.substr(0, 32))).c_str(), nullptr);
        }
        if (!ok)
            return fail("the date '" + std::string(text.substr(0, 64)) + "' is not YYYY-MM-DDTHH:MM:SSZ");
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
            minute > 59 || second > 59)
            return fail("the date '" + std::string(text) + "' does not exist");
        const int64_t seconds =
            (DaysFromCivil(year, month, day) - kReferenceDay) * 86400 + hour * 3600 + minute * 60 + second;
        out = Value::date(static_cast<double>(seconds) + fraction);
        return true;
    }

    bool parseData(std::string_view text, Value& out)
    {
        Value::Bytes bytes;
        bytes.reserve(text.size() / 4 * 3);
        uint32_t bits = 0;
        int count = 0;
        int padding = 0;
        for (char c : text)
        {
            if (IsSpace(c))
                continue;
            if (c == '=')
            {
                ++padding;
                continue;
            }
            const char* found = c ? std::strchr(kBase64, c) : nullptr;
            if (!found || padding > 0)
                return fail("<data> holds text that is not base64");
            bits = (bits << 6) | static_cast<uint32_t>(found - kBase64);
            if (++count == 4)
            {
                bytes.push_back(static_cast<uint8_t>(bits >> 16));
                bytes.push_back(static_cast<uint8_t>(bits >> 8));
                bytes.push_back(static_cast<uint8_t>(bits));
                bits = 0;
                count = 0;
            }
        }
        if (count == 1 || padding > 2)
            return fail("<data> holds text that is not base64");
        if (count == 2)
            bytes.push_back(static_cast<uint8_t>(bits >> 4));
        else if (count == 3)
        {
            bytes.push_back(static_cast<uint8_t>(bits >> 10));
            bytes.push_back(static_cast<uint8_t>(bits >> 2));
        }
        out = Value::data(std::move(bytes));
        return true;
    }

    std::string_view m_Text;
    std::string* m_Error;
    size_t m_Pos = 0;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Writing
// ---------------------------------------------------------------------------------------------

bool CheckDepth(const Value& value, std::string* error)
{
    if (value.isPropertyList(PropertyList::kMaximumDepth))
        return true;
    if (value.depth() > PropertyList::kMaximumDepth)
        SetError(error,
                 "the value is nested more than " + std::to_string(PropertyList::kMaximumDepth) + " levels deep");
    else
        SetError(error, "a property list cannot hold a null object");
    return false;
}

class XmlWriter
{
public:
    XmlWriter(std::string& out, std::string* error) : m_Out(out), m_Error(error) {}

    bool write(const Value& value)
    {
        m_Out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n";
        if (!writeObject(value, 0))
            return false;
        m_Out += "</plist>\n";
        return true;
    }

private:
    bool fail(const std::string& text)
    {
        SetError(m_Error, text);
        return false;
    }

    void indent(int level) { m_Out.append(static_cast<size_t>(level), '\t'); }

    // Escapes markup; a carriage return goes as a reference, since XML readers turn a raw
    // one into a line feed.
    bool appendText(std::string_view text, const char* what)
    {
        if (!IsValidUtf8(text))
            return fail(std::string("a ") + what + " is not UTF-8 text");
        size_t at = 0;
        while (at < text.size())
        {
            const size_t start = at;
            const uint32_t code = NextCodePoint(text, at);
            switch (code)
            {
                case '&': m_Out += "&amp;"; break;
                case '<': m_Out += "&lt;"; break;
                case '>': m_Out += "&gt;"; break;
                case '\r': m_Out += "&#13;"; break;
                default:
                    if (!IsXmlChar(code))
                    {
                        char name[16];
                        snprintf(name, sizeof(name), "U+%04X", code);
                        return fail(std::string("a ") + what + " holds the character " + name +
                                    ", which XML 1.0 cannot carry (a binary property list can)");
                    }
                    m_Out.append(text.substr(start, at - start));
            }
        }
        return true;
    }

    bool writeObject(const Value& value, int level)
    {
        indent(level);
        switch (value.type())
        {
            case Value::Type::Null: return fail("a property list cannot hold a null object");
            case Value::Type::Number: writeNumber(value); break;
            case Value::Type::String:
                m_Out += "<string>";
                if (!appendText(value.stringValue(), "string"))
                    return false;
                m_Out += "</string>\n";
                break;
            case Value::Type::Data: writeData(value.dataValue(), level); break;
            case Value::Type::Date:
                if (!writeDate(value.dateValue()))
                    return false;
                break;
            case Value::Type::Array:
                if (value.arrayValue().empty())
                {
                    m_Out += "<array/>\n";
                    break;
                }
                m_Out += "<array>\n";
                for (const Value& item : value.arrayValue())
                    if (!writeObject(item, level + 1))
                        return false;
                indent(level);
                m_Out += "</array>\n";
                break;
            case Value::Type::Dictionary:
                if (value.dictionaryValue().empty())
                {
                    m_Out += "<dict/>\n";
                    break;
                }
                m_Out += "<dict>\n";
                for (const auto& entry : value.dictionaryValue())
                {
                    indent(level + 1);
                    m_Out += "<key>";
                    if (!appendText(entry.first, "dictionary key"))
                        return false;
                    m_Out += "</key>\n";
                    if (!writeObject(entry.second, level + 1))
                        return false;
                }
                indent(level);
                m_Out += "</dict>\n";
                break;
        }
        return true;
    }

    void writeNumber(const Value& value)
    {
        if (value.isBoolean())
        {
            m_Out += value.boolValue() ? "<true/>\n" : "<false/>\n";
            return;
        }
        char buffer[64];
        char* end = buffer;
        if (value.objCType() == 'f' || value.objCType() == 'd')
        {
            const double real = value.doubleValue();
            m_Out += "<real>";
            // The shortest text that reads back to the same double, "-0" included; the
            // words other readers know for the rest.
            if (std::isnan(real))
                m_Out += "nan";
            else if (std::isinf(real))
                m_Out += real > 0 ? "+infinity" : "-infinity";
            else
            {
                end = std::to_chars(buffer, buffer + sizeof(buffer), real).ptr;
                m_Out.append(buffer, end);
            }
            m_Out += "</real>\n";
            return;
        }
        if (value.isLargeUnsigned())
            end = std::to_chars(buffer, buffer + sizeof(buffer), value.unsignedLongLongValue()).ptr;
        else
            end = std::to_chars(buffer, buffer + sizeof(buffer), value.longLongValue()).ptr;
        m_Out += "<integer>";
        m_Out.append(buffer, end);
        m_Out += "</integer>\n";
    }

    // Whole seconds of UTC in ISO 8601 form: the fraction is dropped (the date rounds down).
    bool writeDate(double seconds)
    {
        const double whole = std::floor(seconds);
        if (!(whole >= static_cast<double>(kFirstXmlDate) && whole <= static_cast<double>(kLastXmlDate)))
            return fail("a date outside 0001-01-01T00:00:00Z ... 9999-12-31T23:59:59Z cannot be written as XML (a "
                        "binary property list holds it)");
        const int64_t total = static_cast<int64_t>(whole);
        const int64_t days = (total >= 0 ? total : total - 86399) / 86400;
        const int64_t inDay = total - days * 86400;
        int64_t year;
        unsigned month, day;
        CivilFromDays(days + kReferenceDay, year, month, day);
        char buffer[64];
        snprintf(buffer, sizeof(buffer), "<date>%04d-%02u-%02uT%02d:%02d:%02dZ</date>\n", static_cast<int>(year), month,
                 day, static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
        m_Out += buffer;
        return true;
    }

    void writeData(const Value::Bytes& bytes, int level)
    {
        m_Out += "<data>\n";
        for (size_t line = 0; line < bytes.size(); line += 57)
        {
            // 57 bytes are one line of 76 base64 characters.
            indent(level);
            const size_t end = std::min(bytes.size(), line + 57);
            for (size_t i = line; i < end; i += 3)
            {
                const uint32_t bits = uint32_t(bytes[i]) << 16 | (i + 1 < end ? uint32_t(bytes[i + 1]) << 8 : 0) |
                                      (i + 2 < end ? uint32_t(bytes[i + 2]) : 0);
                m_Out.push_back(kBase64[bits >> 18 & 63]);
                m_Out.push_back(kBase64[bits >> 12 & 63]);
                m_Out.push_back(i + 1 < end ? kBase64[bits >> 6 & 63] : '=');
                m_Out.push_back(i + 2 < end ? kBase64[bits & 63] : '=');
            }
            m_Out.push_back('\n');
        }
        indent(level);
        m_Out += "</data>\n";
    }

    std::string& m_Out;
    std::string* m_Error;
};

// "bplist00": objects in the order they are met (each container before what it holds),
// then the offset table and the trailer. Equal strings (keys, mostly) are written once.
class BinaryWriter
{
public:
    BinaryWriter(std::string& out, std::string* error) : m_Out(out), m_Error(error) {}

    bool write(const Value& value)
    {
        m_Objects.clear();
        if (!collect(value, nullptr))
            return false;
        const uint64_t count = m_Objects.size();
        m_RefSize = WidthOf(count - 1);

        m_Out = "bplist00";
        std::vector<uint64_t> offsets;
        offsets.reserve(count);
        for (const Entry& entry : m_Objects)
        {
            offsets.push_back(m_Out.size());
            writeObject(entry);
        }
        const uint64_t tableOffset = m_Out.size();
        const int offsetSize = WidthOf(tableOffset);
        for (uint64_t offset : offsets)
            appendBigEndian(offset, offsetSize);
        m_Out.append(6, '\0');
        m_Out.push_back(static_cast<char>(offsetSize));
        m_Out.push_back(static_cast<char>(m_RefSize));
        appendBigEndian(count, 8);
        appendBigEndian(0, 8);
        appendBigEndian(tableOffset, 8);
        return true;
    }

private:
    struct Entry
    {
        const Value* value = nullptr; // null for a key
        const std::string* key = nullptr;
        std::vector<uint64_t> references;
    };

    static int WidthOf(uint64_t largest)
    {
        return largest <= 0xFF ? 1 : largest <= 0xFFFF ? 2 : largest <= 0xFFFFFFFFu ? 4 : 8;
    }

    bool fail(const std::string& text)
    {
        SetError(m_Error, text);
        return false;
    }

    uint64_t addString(const std::string& text, const Value* value)
    {
        auto found = m_Strings.find(text);
        if (found != m_Strings.end())
            return found->second;
        const uint64_t index = m_Objects.size();
        m_Objects.push_back(Entry{value, value ? nullptr : &text, {}});
        m_Strings.emplace(text, index);
        return index;
    }

    bool collect(const Value& value, uint64_t* index)
    {
        if (value.isString())
        {
            const uint64_t at = addString(value.stringValue(), &value);
            if (index)
                *index = at;
            return true;
        }
        const uint64_t at = m_Objects.size();
        if (index)
            *index = at;
        m_Objects.push_back(Entry{&value, nullptr, {}});
        std::vector<uint64_t> references;
        if (value.isArray())
        {
            for (const Value& item : value.arrayValue())
            {
                uint64_t child = 0;
                if (!collect(item, &child))
                    return false;
                references.push_back(child);
            }
        }
        else if (value.isDictionary())
        {
            const auto& entries = value.dictionaryValue();
            for (const auto& entry : entries)
            {
                if (!IsValidUtf8(entry.first))
                    return fail("a dictionary key is not UTF-8 text");
                references.push_back(addString(entry.first, nullptr));
            }
            for (const auto& entry : entries)
            {
                uint64_t child = 0;
                if (!collect(entry.second, &child))
                    return false;
                references.push_back(child);
            }
        }
        m_Objects[at].references = std::move(references);
        return true;
    }

    void appendBigEndian(uint64_t value, int width)
    {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            m_Out.push_back(static_cast<char>(value >> shift));
    }

    void appendMarker(uint8_t kind, uint64_t count)
    {
        if (count < 15)
        {
            m_Out.push_back(static_cast<char>(kind << 4 | count));
            return;
        }
        m_Out.push_back(static_cast<char>(kind << 4 | 0xF));
        appendInteger(count);
    }

    // Non-negative values in the fewest of 1, 2, 4 or 8 bytes; negative ones in 8.
    void appendInteger(int64_t value)
    {
        const uint64_t bits = static_cast<uint64_t>(value);
        const int width = value < 0 ? 8 : WidthOf(bits);
        const int power = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
        m_Out.push_back(static_cast<char>(0x10 | power));
        appendBigEndian(bits, width);
    }

    void appendString(std::string_view text)
    {
        bool ascii = true;
        for (char c : text)
            ascii = ascii && static_cast<uint8_t>(c) < 0x80;
        if (ascii)
        {
            appendMarker(0x5, text.size());
            m_Out.append(text);
            return;
        }
        std::vector<uint16_t> units;
        size_t at = 0;
        while (at < text.size())
        {
            const uint32_t code = NextCodePoint(text, at);
            if (code >= 0x10000)
            {
                units.push_back(static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
                units.push_back(static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            }
            else
                units.push_back(static_cast<uint16_t>(code));
        }
        appendMarker(0x6, units.size());
        for (uint16_t unit : units)
            appendBigEndian(unit, 2);
    }

    void writeObject(const Entry& entry)
    {
        if (entry.key)
        {
            appendString(*entry.key);
            return;
        }
        const Value& value = *entry.value;
        switch (value.type())
        {
            case Value::Type::Null: break; // refused before writing starts
            case Value::Type::Number:
                if (value.isBoolean())
                    m_Out.push_back(value.boolValue() ? '\x09' : '\x08');
                else if (value.objCType() == 'f' || value.objCType() == 'd')
                {
                    double real = value.doubleValue();
                    uint64_t bits;
                    std::memcpy(&bits, &real, 8);
                    m_Out.push_back('\x23');
                    appendBigEndian(bits, 8);
                }
                else if (value.isLargeUnsigned())
                {
                    // Sixteen bytes, the high half zero: how the form says "unsigned".
                    m_Out.push_back('\x14');
                    appendBigEndian(0, 8);
                    appendBigEndian(value.unsignedLongLongValue(), 8);
                }
                else
                    appendInteger(value.longLongValue());
                break;
            case Value::Type::String: appendString(value.stringValue()); break;
            case Value::Type::Data:
                appendMarker(0x4, value.dataValue().size());
                m_Out.append(reinterpret_cast<const char*>(value.dataValue().data()), value.dataValue().size());
                break;
            case Value::Type::Date:
            {
                const double seconds = value.dateValue();
                uint64_t bits;
                std::memcpy(&bits, &seconds, 8);
                m_Out.push_back('\x33');
                appendBigEndian(bits, 8);
                break;
            }
            case Value::Type::Array:
            case Value::Type::Dictionary:
                appendMarker(value.isArray() ? 0xA : 0xD,
                             value.isArray() ? entry.references.size() : entry.references.size() / 2);
                for (uint64_t reference : entry.references)
                    appendBigEndian(reference, m_RefSize);
                break;
        }
    }

    std::string& m_Out;
    std::string* m_Error;
    std::vector<Entry> m_Objects;
    std::unordered_map<std::string_view, uint64_t> m_Strings;
    int m_RefSize = 1;
};

bool IsBinary(std::string_view bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] PropertyList
// ---------------------------------------------------------------------------------------------

bool PropertyList::read(std::string_view bytes, Value& out, std::string* error, Format* outFormat)
{
    out = Value();
    if (bytes.empty())
    {
        SetError(error, "the data is empty");
        return false;
    }
    if (bytes.size() > kMaximumSize)
    {
        SetError(error, "the data is larger than " + std::to_string(kMaximumSize) + " bytes");
        return false;
    }
    const bool binary = IsBinary(bytes);
    if (outFormat)
        *outFormat = binary ? Format::Binary : Format::Xml;
    Value value;
    if (binary)
    {
        if (!BinaryReader(bytes, error).read(value))
            return false;
    }
    else if (!CheckXml(bytes, error) || !XmlReader(bytes, error).read(value))
        return false;
    out = std::move(value);
    return true;
}

bool PropertyList::readFile(const std::string& path, Value& out, std::string* error, bool* outMissing)
{
    out = Value();
    if (outMissing)
        *outMissing = false;
    std::string bytes;
    switch (ReadWholeFile(path, bytes, kMaximumSize, error))
    {
        case ReadResult::Ok: return read(bytes, out, error);
        case ReadResult::Missing:
            if (outMissing)
                *outMissing = true;
            SetError(error, "no such file");
            return false;
        case ReadResult::Failed:
        case ReadResult::TooLarge: return false;
    }
    return false;
}

bool PropertyList::writeXml(const Value& value, std::string& out, std::string* error)
{
    out.clear();
    std::string text;
    if (!CheckDepth(value, error) || !XmlWriter(text, error).write(value))
        return false;
    out = std::move(text);
    return true;
}

bool PropertyList::writeBinary(const Value& value, std::string& out, std::string* error)
{
    out.clear();
    std::string bytes;
    if (!CheckDepth(value, error) || !BinaryWriter(bytes, error).write(value))
        return false;
    out = std::move(bytes);
    return true;
}
} // namespace plat
