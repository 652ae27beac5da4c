#include "Runtime/Serialize/Json/JsonReadTransfer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

struct JsonReadDocument
{
    JsonReadDocument() : pool(kJsonPoolChunkSize, &base), document(&pool, 1024, &base) {}

    JsonTempAllocator base;
    JsonPoolAllocator pool;
    JsonDocument document;
    rapidjson::ParseResult result;
};

namespace
{
// Iteratively, so the call stack stays flat however deep the text nests. Numbers reach the
// document as their text and are converted by NumberFromText. Any whitespace around the root;
// anything else after it is an error.
const unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
// The same grammar parsed recursively (about a third faster than iteratively), in place, for
// text nested at most kRecursiveParseDepth deep.
const unsigned kRecursiveParseFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag;
// A few hundred bytes of call stack per level, well within any thread's stack.
constexpr uint32_t kRecursiveParseDepth = 64;

// A number's text (already checked against the JSON grammar) as the value the library would
// give it: integers that fit 32 or 64 bits (signed when negative) keep integer form, everything
// else is the correctly rounded double, so every double the write transfer wrote reads back to
// the same double. (The library's own fast conversion can be one unit in the last place off, its
// exact one is several times slower.)
bool NumberFromText(JsonDocument& document, const char* text, size_t length)
{
    const char* const end = text + length;
    const bool minus = length > 0 && text[0] == '-';
    const char* digits = text + (minus ? 1 : 0);
    // One pass: the integer value while the text is all digits (the grammar was checked).
    uint64_t value = 0;
    bool integer = true;
    bool overflow = false;
    for (const char* p = digits; p < end; ++p)
    {
        const uint64_t digit = static_cast<uint64_t>(static_cast<unsigned char>(*p) - '0');
        if (digit > 9)
        {
            integer = false;
            break;
        }
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (integer)
    {
        if (!overflow)
        {
            if (!minus)
                return value <= 0xFFFFFFFFu ? document.Uint(static_cast<unsigned>(value)) : document.Uint64(value);
            if (value <= 2147483648u)
                return document.Int(static_cast<int>(-static_cast<int64_t>(value)));
            if (value <= 9223372036854775808u)
                return document.Int64(static_cast<int64_t>(0 - value));
        }
    }
    double number = 0.0;
    const std::from_chars_result converted = std::from_chars(text, end, number);
    if (converted.ec == std::errc::result_out_of_range)
    {
        // Beyond the double range on either side: the C library gives infinity or (sub)zero.
        std::string copy(text, length);
        number = std::strtod(copy.c_str(), nullptr);
    }
    return document.Double(number);
}

// The document's own handler, with numbers converted by NumberFromText.
class JsonParseHandler
{
public:
    // depthLimit 0: any depth; otherwise the parse stops (a handler error) at the first object or
    // array nested deeper.
    JsonParseHandler(JsonDocument& document, uint32_t depthLimit) : m_Document(document), m_DepthLimit(depthLimit) {}

    bool Null() { return m_Document.Null(); }
    bool Bool(bool value) { return m_Document.Bool(value); }
    bool Int(int value) { return m_Document.Int(value); }
    bool Uint(unsigned value) { return m_Document.Uint(value); }
    bool Int64(int64_t value) { return m_Document.Int64(value); }
    bool Uint64(uint64_t value) { return m_Document.Uint64(value); }
    bool Double(double value) { return m_Document.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        return NumberFromText(m_Document, text, length);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_Document.String(text, length, copy);
    }
    bool StartObject() { return Deeper() && m_Document.StartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.Key(text, length, copy); }
    bool EndObject(rapidjson::SizeType count)
    {
        --m_Depth;
        return m_Document.EndObject(count);
    }
    bool StartArray() { return Deeper() && m_Document.StartArray(); }
    bool EndArray(rapidjson::SizeType count)
    {
        --m_Depth;
        return m_Document.EndArray(count);
    }

private:
    bool Deeper() { return ++m_Depth <= m_DepthLimit || m_DepthLimit == 0; }

    JsonDocument& m_Document;
    uint32_t m_DepthLimit;
    uint32_t m_Depth = 0;
};

// Runs the parser for JsonDocument::Populate, which keeps the root it produces.
struct JsonParseGenerator
{
    JsonReadDocument& owner;
    char* text;
    size_t length;
    bool inPlace;
    bool recursive; // text is NUL-terminated and is parsed in place

    bool operator()(JsonDocument& document)
    {
        typedef rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonTempAllocator> Reader;
        Reader reader(&owner.base);
        if (recursive)
        {
            JsonParseHandler handler(document, kRecursiveParseDepth);
            rapidjson::GenericInsituStringStream<rapidjson::UTF8<char>> stream(text);
            owner.result = reader.Parse<kRecursiveParseFlags>(stream, handler);
            return !owner.result.IsError();
        }
        JsonParseHandler handler(document, 0);
        if (inPlace)
        {
            rapidjson::GenericInsituStringStream<rapidjson::UTF8<char>> stream(text);
            owner.result = reader.Parse<kParseFlags | rapidjson::kParseInsituFlag>(stream, handler);
        }
        else
        {
            rapidjson::MemoryStream memory(text, length);
            rapidjson::EncodedInputStream<rapidjson::UTF8<char>, rapidjson::MemoryStream> stream(memory);
            owner.result = reader.Parse<kParseFlags>(stream, handler);
        }
        return !owner.result.IsError();
    }
};

// Truncation toward zero into 0 … 4294967295.
uint32_t DoubleToUInt32Saturated(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

int64_t DoubleToInt64Saturated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

uint64_t DoubleToUInt64Saturated(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

// Sixteen hexadecimal digits, two per byte, least significant byte first.
bool ParseHex64(const char* text, size_t length, uint64_t& result)
{
    if (length < 16)
        return false;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
    {
        const int high = HexDigitToInt(text[2 * i]);
        const int low = HexDigitToInt(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        value |= static_cast<uint64_t>(high * 16 + low) << (8 * i);
    }
    result = value;
    return true;
}

// The simple decimal parser, plus the three names the write transfer gives non-finite values.
float TextToFloat(const char* text)
{
    if (std::strcmp(text, "NaN") == 0)
        return std::numeric_limits<float>::quiet_NaN();
    if (std::strcmp(text, "Infinity") == 0)
        return std::numeric_limits<float>::infinity();
    if (std::strcmp(text, "-Infinity") == 0)
        return -std::numeric_limits<float>::infinity();
    return SimpleStringToFloat(text);
}

int64_t TextToInt64(const char* text)
{
    // strtoll saturates out-of-range text; no digits give 0.
    return std::strtoll(text, nullptr, 10);
}

uint64_t TextToUInt64(const char* text)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '-')
        return 0;
    return std::strtoull(p, nullptr, 10);
}

// A "serializedVersion" string holding a decimal version of 2 or more.
int VersionFromText(const char* text)
{
    if (*text < '0' || *text > '9')
        return 0;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return 0;
    }
    if (*text != '\0' || value < 2)
        return 0;
    return static_cast<int>(value);
}

bool NameEquals(const JsonValue& name, const char* text, size_t length)
{
    if (name.GetStringLength() != length)
        return false;
    // Member names are short: a byte loop beats a library call.
    const char* stored = name.GetString();
    for (size_t i = 0; i < length; ++i)
        if (stored[i] != text[i])
            return false;
    return true;
}

// The index of the first member of that name, or -1.
int64_t FindPlainMemberIndex(const JsonValue& node, const char* name, size_t length)
{
    const JsonValue::ConstMemberIterator begin = node.MemberBegin();
    for (JsonValue::ConstMemberIterator member = begin; member != node.MemberEnd(); ++member)
    {
        if (NameEquals(member->name, name, length))
            return member - begin;
    }
    return -1;
}

const JsonValue* FindPlainMember(const JsonValue& node, const char* name, size_t length)
{
    const int64_t index = FindPlainMemberIndex(node, name, length);
    return index < 0 ? nullptr : &(node.MemberBegin() + index)->value;
}

// One of 64 bits for a name; equal names give equal bits.
uint64_t NameBit(const char* name, size_t length)
{
    const unsigned first = length > 0 ? static_cast<unsigned char>(name[0]) : 0;
    const unsigned last = length > 0 ? static_cast<unsigned char>(name[length - 1]) : 0;
    return uint64_t(1) << ((static_cast<unsigned>(length) * 31u + first * 7u + last) & 63u);
}
} // namespace

// ---- Construction ------------------------------------------------------------------------------

JsonReadTransfer::JsonReadTransfer(char* text, uint32_t options, MemLabelIdentifier arrayLabel, bool inPlace)
    : m_ArrayLabel(arrayLabel)
    , m_DeclaredVersion(1)
    , m_TypeName(nullptr)
    , m_MemberWasRead(false)
    , m_Current(nullptr)
    , m_Positions(kMemTempAlloc)
    , m_Document(nullptr)
{
    m_Flags = options;
    m_MemLabel = arrayLabel;
    Parse(text, text ? std::strlen(text) : 0, inPlace, true);
}

JsonReadTransfer::JsonReadTransfer(const char* text, size_t length, uint32_t options, MemLabelIdentifier arrayLabel)
    : m_ArrayLabel(arrayLabel)
    , m_DeclaredVersion(1)
    , m_TypeName(nullptr)
    , m_MemberWasRead(false)
    , m_Current(nullptr)
    , m_Positions(kMemTempAlloc)
    , m_Document(nullptr)
{
    m_Flags = options;
    m_MemLabel = arrayLabel;
    Parse(const_cast<char*>(text), text ? length : 0, false, false);
}

void JsonReadTransfer::Parse(char* text, size_t length, bool inPlace, bool terminated)
{
    static char s_Empty[1] = {0};
    if (text == nullptr)
    {
        text = s_Empty;
        length = 0;
        inPlace = false;
        terminated = true;
    }
    // The stack first, so temporary memory is given back in reverse order.
    m_Positions.reserve(64);
    m_Positions.push_back(Position{-1, kNoTransferFlags, nullptr, nullptr});
    // The recursive parse runs in place over a copy of the text (which the document's strings
    // then point into), so that the text itself stays as it was for the iterative parse below.
    // Without room for the copy, the iterative parse below reads the text as it is.
    m_Copy = static_cast<char*>(
        LabeledMalloc(length + 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_Copy != nullptr)
    {
        std::memcpy(m_Copy, text, length);
        m_Copy[length] = 0;
        // Text of a given length may hold a NUL before its end, where the recursive parse would stop.
        if (!terminated && std::memchr(text, 0, length) != nullptr)
            m_Copy[0] = 0;
        m_Document = NewDocument();
        JsonParseGenerator recursive{*m_Document, m_Copy, length, true, true};
        m_Document->document.Populate(recursive);
        if (!m_Document->result.IsError())
        {
            m_Current = &m_Document->document;
            return;
        }
        // Nested deeper than the recursive parse goes, or not valid: the iterative parse decides,
        // with its own error and offset, from a fresh document (freed in reverse order).
        DeleteDocument(m_Document);
        LabeledFree(m_Copy, kMemTempAlloc);
        m_Copy = nullptr;
    }
    m_Document = NewDocument();
    JsonParseGenerator generator{*m_Document, text, length, inPlace, false};
    m_Document->document.Populate(generator);
    m_Current = &m_Document->document;
}

JsonReadDocument* JsonReadTransfer::NewDocument()
{
    void* memory = LabeledMalloc(sizeof(JsonReadDocument), alignof(JsonReadDocument), kMemTempAlloc,
                                 kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) JsonReadDocument();
}

void JsonReadTransfer::DeleteDocument(JsonReadDocument* document)
{
    document->~JsonReadDocument();
    LabeledFree(document, kMemTempAlloc);
}

JsonReadTransfer::~JsonReadTransfer()
{
    DeleteDocument(m_Document);
    if (m_Copy != nullptr)
        LabeledFree(m_Copy, kMemTempAlloc);
}

int JsonReadTransfer::GetParseError() const
{
    return static_cast<int>(m_Document->result.Code());
}

size_t JsonReadTransfer::GetParseErrorOffset() const
{
    return m_Document->result.Offset();
}

const JsonDocument& JsonReadTransfer::GetDocument() const
{
    return m_Document->document;
}

// ---- Positions and members ---------------------------------------------------------------------

void JsonReadTransfer::Enter(const JsonValue& node, const char* typeName, TransferMetaFlags metaFlags)
{
    m_Positions.push_back(Position{-1, metaFlags | GetMetaFlags(), m_Current, m_TypeName});
    m_Current = &node;
    m_TypeName = typeName;
}

void JsonReadTransfer::Leave()
{
    if (m_Positions.size() <= 1)
        return;
    const Position& top = m_Positions.back();
    m_Current = top.savedNode;
    m_TypeName = top.savedTypeName;
    m_Positions.pop_back();
}

void JsonReadTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    const Position& top = m_Positions.back();
    m_Positions.push_back(Position{top.version, flags | top.flags, m_Current, m_TypeName});
}

void JsonReadTransfer::PopMetaFlag()
{
    Leave();
}

const JsonValue* JsonReadTransfer::GetMember(const char* name) const
{
    if (!m_Current || !m_Current->IsObject() || !name)
        return nullptr;
    return FindPlainMember(*m_Current, name, std::strlen(name));
}

const JsonValue* JsonReadTransfer::FindMember(const JsonValue& node, const char* name) const
{
    if (!node.IsObject() || !name)
        return nullptr;
    if (const JsonValue* member = FindPlainMember(node, name, std::strlen(name)))
        return member;
    return FindByOldNames(node, name);
}

const JsonValue* JsonReadTransfer::FindByOldNames(const JsonValue& node, const char* name) const
{
    if (m_TypeName == nullptr)
        return nullptr;
    // Old names apply inside typed values only: the root's members match by their present names.
    if (const std::set<std::string>* oldNames = FindAllowNameConversions(m_TypeName, name))
    {
        for (const std::string& oldName : *oldNames)
        {
            if (const JsonValue* member = FindPlainMember(node, oldName.c_str(), oldName.size()))
                return member;
        }
    }
    return nullptr;
}

const JsonValue* JsonReadTransfer::Lookup(const char* name, TransferMetaFlags metaFlags)
{
    m_MemberWasRead = false;
    if (ShouldSkip(metaFlags) || !m_Current || !m_Current->IsObject() || !name)
        return nullptr;
    return FindMemberInOrder(*m_Current, name);
}

const JsonValue* JsonReadTransfer::FindMemberInOrder(const JsonValue& node, const char* name)
{
    Position& scan = m_Positions.back();
    if (scan.scanNode != &node)
    {
        scan.scanNode = &node;
        scan.scanCursor = 0;
        scan.passedNames = 0;
    }
    const size_t length = std::strlen(name);
    const uint64_t bit = NameBit(name, length);
    const JsonValue::ConstMemberIterator begin = node.MemberBegin();
    // A name whose bit no member before the cursor has is not among them, so a match at the
    // cursor is the first member of that name.
    if ((scan.passedNames & bit) == 0 && scan.scanCursor < node.MemberCount())
    {
        const JsonValue::ConstMemberIterator member = begin + scan.scanCursor;
        if (NameEquals(member->name, name, length))
        {
            scan.passedNames |= bit;
            ++scan.scanCursor;
            return &member->value;
        }
    }
    const int64_t index = FindPlainMemberIndex(node, name, length);
    if (index < 0)
        return FindByOldNames(node, name);
    // Past the member found, so the next member in document order is tried first.
    for (; static_cast<int64_t>(scan.scanCursor) <= index; ++scan.scanCursor)
    {
        const JsonValue& passed = (begin + scan.scanCursor)->name;
        scan.passedNames |= NameBit(passed.GetString(), passed.GetStringLength());
    }
    return &(begin + index)->value;
}

bool JsonReadTransfer::BeginTransfer(const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    const JsonValue* node = Lookup(name, metaFlags);
    if (!node)
        return false;
    Enter(*node, typeName, metaFlags);
    return true;
}

void JsonReadTransfer::EndTransfer()
{
    Leave();
    m_MemberWasRead = true;
}

int JsonReadTransfer::GetVersion()
{
    Position& top = m_Positions.back();
    if (top.version != -1)
        return top.version;
    int version = 1;
    if (const JsonValue* member = GetMember("serializedVersion"))
    {
        if (member->IsInt())
            version = member->GetInt();
        else if (member->IsString())
            version = VersionFromText(member->GetString());
        else
            version = 0;
    }
    top.version = version;
    return version;
}

// ---- Scalar rules ------------------------------------------------------------------------------

double JsonReadTransfer::NodeToNumber(const JsonValue& node)
{
    return node.IsNumber() ? node.GetDouble() : 0.0;
}

uint32_t JsonReadTransfer::NodeToSigned32Bits(const JsonValue& node)
{
    if (node.IsInt())
        return static_cast<uint32_t>(node.GetInt());
    if (node.IsNumber())
        return DoubleToUInt32Saturated(node.GetDouble());
    if (node.IsString())
        return static_cast<uint32_t>(StringToInt(node.GetString()));
    return 0;
}

uint32_t JsonReadTransfer::NodeToUnsigned32Bits(const JsonValue& node, bool trueIsOne)
{
    if (node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
        return DoubleToUInt32Saturated(node.GetDouble());
    if (node.IsString())
        return static_cast<uint32_t>(StringToInt(node.GetString()));
    if (node.IsBool())
        return trueIsOne && node.GetBool() ? 1 : 0;
    return 0;
}

int64_t JsonReadTransfer::NodeToSInt64(const JsonValue& node, TransferMetaFlags flags)
{
    uint64_t bits;
    if ((flags & kHex64Flag) && node.IsString() && ParseHex64(node.GetString(), node.GetStringLength(), bits))
        return static_cast<int64_t>(bits);
    if (node.IsInt64())
        return node.GetInt64();
    if (node.IsUint64())
        return std::numeric_limits<int64_t>::max();
    if (node.IsNumber())
        return DoubleToInt64Saturated(node.GetDouble());
    if (node.IsString())
        return TextToInt64(node.GetString());
    return 0;
}

uint64_t JsonReadTransfer::NodeToUInt64(const JsonValue& node, TransferMetaFlags flags)
{
    uint64_t bits;
    if ((flags & kHex64Flag) && node.IsString() && ParseHex64(node.GetString(), node.GetStringLength(), bits))
        return bits;
    if (node.IsUint64())
        return node.GetUint64();
    if (node.IsInt64())
        return 0; // negative
    if (node.IsNumber())
        return DoubleToUInt64Saturated(node.GetDouble());
    if (node.IsString())
        return TextToUInt64(node.GetString());
    return 0;
}

float JsonReadTransfer::NodeToFloat(const JsonValue& node)
{
    if (node.IsInt64())
        return static_cast<float>(node.GetInt64());
    if (node.IsUint64())
        return static_cast<float>(node.GetUint64());
    if (node.IsNumber())
        return RoundDoubleToFloat(node.GetDouble());
    if (node.IsString())
        return TextToFloat(node.GetString());
    return 0.0f;
}

double JsonReadTransfer::NodeToDouble(const JsonValue& node)
{
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return static_cast<double>(TextToFloat(node.GetString()));
    return 0.0;
}

bool JsonReadTransfer::NodeToBool(const JsonValue& node)
{
    if (node.IsBool())
        return node.GetBool();
    if (node.IsDouble())
        return node.GetDouble() != 0.0;
    if (node.IsInt64())
        return node.GetInt64() != 0;
    if (node.IsUint64())
        return node.GetUint64() != 0;
    if (node.IsString())
        return StringCompareNoCase(node.GetString(), "true") == 0;
    return false;
}

const char* JsonReadTransfer::NodeToText(const JsonValue& node, char* buffer, size_t bufferSize, size_t& length)
{
    int written = -1;
    if (node.IsString())
    {
        length = std::strlen(node.GetString());
        return node.GetString();
    }
    if (node.IsInt())
        written = std::snprintf(buffer, bufferSize, "%i", node.GetInt());
    else if (node.IsUint())
        written = std::snprintf(buffer, bufferSize, "%u", node.GetUint());
    else if (node.IsInt64())
        written = std::snprintf(buffer, bufferSize, "%lli", static_cast<long long>(node.GetInt64()));
    else if (node.IsUint64())
        written = std::snprintf(buffer, bufferSize, "%llu", static_cast<unsigned long long>(node.GetUint64()));
    else if (node.IsDouble())
        written = std::snprintf(buffer, bufferSize, "%f", node.GetDouble());
    else if (node.IsBool())
    {
        length = node.GetBool() ? 4 : 5;
        return node.GetBool() ? "true" : "false";
    }
    if (written < 0)
    {
        length = 0;
        return "";
    }
    length = static_cast<size_t>(written) < bufferSize ? static_cast<size_t>(written) : bufferSize - 1;
    return buffer;
}

// ---- Arrays ------------------------------------------------------------------------------------

bool JsonReadTransfer::IsNull(const JsonValue& node)
{
    return node.IsNull();
}

bool JsonReadTransfer::IsArray(const JsonValue& node)
{
    return node.IsArray();
}

size_t JsonReadTransfer::ArraySize(const JsonValue& node)
{
    return node.Size();
}

const JsonValue& JsonReadTransfer::ArrayElement(const JsonValue& node, size_t index)
{
    return node[static_cast<rapidjson::SizeType>(index)];
}

void JsonReadTransfer::LogUnexpectedNodeType()
{
    LogErrorMessage("Unexpected node type.");
}

// ---- Entry points ------------------------------------------------------------------------------

const char* GetJsonParseErrorText(int code)
{
    // Kept here rather than taken from the library: its texts changed between versions.
    static const char* const kTexts[] = {
        "No error.",
        "The document is empty.",
        "The document root must not follow by other values.",
        "Invalid value.",
        "Missing a name for object member.",
        "Missing a colon after a name of object member.",
        "Missing a comma or '}' after an object member.",
        "Missing a comma or ']' after an array element.",
        "Incorrect hex digit after \\u escape in string.",
        "The surrogate pair in string is invalid.",
        "Invalid escape character in string.",
        "Missing a closing quotation mark in string.",
        "Invalid encoding in string.",
        "Number too big to be stored in double.",
        "Miss fraction part in number.",
        "Miss exponent in number.",
        "Terminate parsing due to Handler error.",
        "Unspecific syntax error.",
    };
    if (code < 0 || code >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0])))
        return "Unknown error.";
    return kTexts[code];
}

JsonReadTransfer* CreateJsonReadTransfer(char* text, EngineString& error, uint32_t options)
{
    void* memory = LabeledMalloc(sizeof(JsonReadTransfer), alignof(JsonReadTransfer), kMemTempAlloc,
                                 kAllocateOptionNone, __FILE__, __LINE__);
    JsonReadTransfer* transfer = new (memory) JsonReadTransfer(text, options | 0x4000, kMemDefault, true);
    if (const int code = transfer->GetParseError())
    {
        DestroyJsonReadTransfer(transfer);
        error = FormatString("JSON parse error: %s", GetJsonParseErrorText(code));
        return nullptr;
    }
    if (!transfer->GetCurrentNode()->IsObject())
    {
        DestroyJsonReadTransfer(transfer);
        error = "JSON must represent an object type.";
        return nullptr;
    }
    return transfer;
}

void DestroyJsonReadTransfer(JsonReadTransfer* transfer)
{
    if (!transfer)
        return;
    transfer->~JsonReadTransfer();
    LabeledFree(transfer, kMemTempAlloc);
}
