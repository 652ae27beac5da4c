#include "Kits/SystemShell/Foundation/PropertyList.h"

#include "Kits/SystemShell/Foundation/FileOperations.h"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// [SECTION] Checks of outside data before libplist parses it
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

// XML: elements must nest properly and all be closed; the depth of elements is bounded.
// Processing instructions, comments, CDATA sections and declarations are skipped, quoted
// attribute values may hold '>'. libplist refuses what this lets through and is not a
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
            // A declaration: up to its '>' outside quotes and an internal subset.
            size_t i = pos + 2;
            char quote = 0;
            int brackets = 0;
            for (; i < text.size(); ++i)
            {
                const char c = text[i];
                if (quote)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '[')
                    ++brackets;
                else if (c == ']')
                    --brackets;
                else if (c == '>' && brackets <= 0)
                    break;
            }
            if (i >= text.size())
                return truncated("a declaration");
            pos = i + 1;
            continue;
        }

        const bool closing = rest.size() > 1 && rest[1] == '/';
        size_t nameStart = pos + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < text.size() && !IsSpace(text[nameEnd]) && text[nameEnd] != '/' && text[nameEnd] != '>')
            ++nameEnd;
        if (nameEnd >= text.size())
            return truncated("a tag");
        if (nameEnd == nameStart)
        {
            SetError(error, "a tag without a name at byte " + std::to_string(pos));
            return false;
        }
        size_t i = nameEnd;
        char quote = 0;
        for (; i < text.size(); ++i)
        {
            const char c = text[i];
            if (quote)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (i >= text.size())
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
// references, nesting depth and the object count as libplist would build it.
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

private:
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
                // libplist keeps keys as C strings and aborts on one with a NUL inside.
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
// [SECTION] libplist nodes <-> Value
// ---------------------------------------------------------------------------------------------

struct PlistDeleter
{
    void operator()(void* node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistHolder = std::unique_ptr<void, PlistDeleter>;

// The node has passed the checks, so its depth is bounded.
Value FromNode(plist_t node)
{
    switch (plist_get_node_type(node))
    {
        case PLIST_BOOLEAN:
        {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return Value::numberWithBool(value != 0);
        }
        case PLIST_UINT:
        case PLIST_UID:
        {
            uint64_t value = 0;
            if (plist_get_node_type(node) == PLIST_UINT)
                plist_get_uint_val(node, &value);
            else
                plist_get_uid_val(node, &value);
            // Stored integers are signed 64-bit; the unsigned carrier keeps the bits.
            return Value::numberWithLongLong(static_cast<int64_t>(value));
        }
        case PLIST_REAL:
        {
            double value = 0.0;
            plist_get_real_val(node, &value);
            return Value::numberWithDouble(value);
        }
        case PLIST_STRING:
        case PLIST_KEY:
        {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return Value::string(text ? std::string_view(text, length) : std::string_view());
        }
        case PLIST_DATE:
        {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // libplist hands out the fraction's magnitude only; it carries the seconds' sign
            // (which a date less than a second before the reference date loses).
            const double fraction = static_cast<double>(microseconds < 0 ? -microseconds : microseconds) / 1e6;
            return Value::date(seconds < 0 ? seconds - fraction : seconds + fraction);
        }
        case PLIST_DATA:
        {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return Value::data(bytes, bytes ? length : 0);
        }
        case PLIST_ARRAY:
        {
            Value::Array items;
            const uint32_t count = plist_array_get_size(node);
            items.reserve(count);
            for (uint32_t i = 0; i < count; ++i)
                items.push_back(FromNode(plist_array_get_item(node, i)));
            return Value::array(std::move(items));
        }
        case PLIST_DICT:
        {
            Value::Dictionary entries;
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            for (;;)
            {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter, &key, &item);
                if (!item)
                {
                    free(key);
                    break;
                }
                // Keys follow the same rule as strings: text that is not UTF-8 becomes "".
                entries[Value::string(key ? key : "").stringValue()] = FromNode(item);
                free(key);
            }
            free(iter);
            return Value::dictionary(std::move(entries));
        }
        default: return Value();
    }
}

plist_t ToNode(const Value& value, int depthLeft, std::string* error)
{
    if (depthLeft <= 0)
    {
        SetError(error,
                 "the value is nested more than " + std::to_string(PropertyList::kMaximumDepth) + " levels deep");
        return nullptr;
    }
    switch (value.type())
    {
        case Value::Type::Null: SetError(error, "a property list cannot hold a null object"); return nullptr;
        case Value::Type::Number:
            if (value.isBoolean())
                return plist_new_bool(value.boolValue() ? 1 : 0);
            if (value.objCType() == 'f' || value.objCType() == 'd')
                return plist_new_real(value.doubleValue());
            return plist_new_uint(static_cast<uint64_t>(value.longLongValue()));
        case Value::Type::String: return plist_new_string(value.stringValue().c_str());
        case Value::Type::Data:
            return plist_new_data(reinterpret_cast<const char*>(value.dataValue().data()), value.dataValue().size());
        case Value::Type::Date:
        {
            const double seconds = value.dateValue();
            if (!(seconds >= -2147483648.0 && seconds < 2147483647.0))
            {
                SetError(error, "a date lies outside the range a property list holds");
                return nullptr;
            }
            // libplist keeps seconds + microseconds / 1e6; both parts carry the sign.
            const double whole = std::trunc(seconds);
            int32_t wholeSeconds = static_cast<int32_t>(whole);
            int32_t microseconds = static_cast<int32_t>(std::llround((seconds - whole) * 1e6));
            if (microseconds >= 1000000 || microseconds <= -1000000)
            {
                wholeSeconds += microseconds > 0 ? 1 : -1;
                microseconds = 0;
            }
            return plist_new_date(wholeSeconds, microseconds);
        }
        case Value::Type::Array:
        {
            PlistHolder array(plist_new_array());
            for (const Value& item : value.arrayValue())
            {
                plist_t node = ToNode(item, depthLeft - 1, error);
                if (!node)
                    return nullptr;
                plist_array_append_item(array.get(), node);
            }
            return array.release();
        }
        case Value::Type::Dictionary:
        {
            PlistHolder dictionary(plist_new_dict());
            for (const auto& entry : value.dictionaryValue())
            {
                plist_t node = ToNode(entry.second, depthLeft - 1, error);
                if (!node)
                    return nullptr;
                plist_dict_set_item(dictionary.get(), entry.first.c_str(), node);
            }
            return dictionary.release();
        }
    }
    return nullptr;
}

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
    if (binary ? !BinaryCheck(bytes, error).run() : !CheckXml(bytes, error))
        return false;

    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    PlistHolder holder(root);
    if (!root)
    {
        SetError(error, binary ? "not a valid binary property list" : "not a valid XML property list");
        return false;
    }
    out = FromNode(root);
    if (out.isNull())
    {
        SetError(error, "the property list holds no object");
        return false;
    }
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

namespace
{
// Converts the value to libplist's nodes and lets libplist write them in one of its forms.
bool WriteWith(const Value& value, std::string& out, std::string* error, void (*write)(plist_t, char**, uint32_t*),
               void (*release)(char*), const char* what)
{
    out.clear();
    PlistHolder root(ToNode(value, PropertyList::kMaximumDepth, error));
    if (!root)
        return false;
    char* bytes = nullptr;
    uint32_t length = 0;
    write(root.get(), &bytes, &length);
    if (!bytes)
    {
        SetError(error, std::string("libplist could not write the ") + what);
        return false;
    }
    out.assign(bytes, length);
    release(bytes);
    return true;
}
} // namespace

bool PropertyList::writeXml(const Value& value, std::string& out, std::string* error)
{
    return WriteWith(value, out, error, &plist_to_xml, &plist_to_xml_free, "XML");
}

bool PropertyList::writeBinary(const Value& value, std::string& out, std::string* error)
{
    return WriteWith(value, out, error, &plist_to_bin, &plist_to_bin_free, "binary property list");
}
} // namespace plat
