#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/Json/JsonTextBuffer.h"

#include <rapidjson/document.h>

struct JsonWriteDocument
{
    JsonWriteDocument() : pool(kJsonPoolChunkSize, &base), document(rapidjson::kObjectType, &pool, 1024, &base) {}

    JsonTempAllocator base;
    JsonPoolAllocator pool;
    JsonDocument document;
};

namespace
{
void LogUnexpectedNodeType()
{
    LogErrorMessage("Unexpected node type.");
}

inline rapidjson::SizeType JsonLength(size_t length)
{
    return static_cast<rapidjson::SizeType>(length);
}
} // namespace

JsonWriteTransfer::JsonWriteTransfer(uint32_t options)
    : m_Document(nullptr), m_Current(nullptr), m_TextEstimate(0), m_Stack(kMemTempAlloc)
{
    m_Flags = options;
    // The stack first, so temporary memory is given back in reverse order.
    m_Stack.reserve(64);
    m_Stack.push_back(StackEntry{kNoTransferFlags, nullptr});
    void* memory = LabeledMalloc(sizeof(JsonWriteDocument), alignof(JsonWriteDocument), kMemTempAlloc,
                                 kAllocateOptionNone, __FILE__, __LINE__);
    m_Document = new (memory) JsonWriteDocument();
    m_Current = &m_Document->document;
}

JsonWriteTransfer::~JsonWriteTransfer()
{
    m_Document->~JsonWriteDocument();
    LabeledFree(m_Document, kMemTempAlloc);
}

JsonDocument& JsonWriteTransfer::GetDocument()
{
    return m_Document->document;
}

// ---- Nodes -------------------------------------------------------------------------------------

// Per value: separators, quotes and colon, and room for a number of typical length.
static const size_t kValueTextEstimate = 24;

JsonValue* JsonWriteTransfer::NewChild(const char* name)
{
    JsonValue& parent = *m_Current;
    m_TextEstimate += kValueTextEstimate;
    JsonPoolAllocator& allocator = m_Document->pool;
    if (parent.IsObject())
    {
        if (!name)
            name = "";
        const size_t nameLength = std::strlen(name);
        m_TextEstimate += nameLength;
        JsonValue key(name, JsonLength(nameLength), allocator);
        JsonValue value;
        parent.AddMember(key, value, allocator);
        return &(parent.MemberEnd() - 1)->value;
    }
    if (parent.IsArray())
    {
        JsonValue value;
        parent.PushBack(value, allocator);
        return &parent[parent.Size() - 1];
    }
    LogUnexpectedNodeType();
    return nullptr;
}

void JsonWriteTransfer::AddMember(JsonValue& parent, const char* name, JsonValue& value)
{
    JsonPoolAllocator& allocator = m_Document->pool;
    if (parent.IsObject())
    {
        if (!name)
            name = "";
        JsonValue key(name, JsonLength(std::strlen(name)), allocator);
        parent.AddMember(key, value, allocator);
    }
    else if (parent.IsArray())
        parent.PushBack(value, allocator);
    else
    {
        LogUnexpectedNodeType();
        value.SetNull();
    }
}

bool JsonWriteTransfer::Open(const char* name, TransferMetaFlags metaFlags, bool array)
{
    m_Stack.push_back(StackEntry{metaFlags | GetMetaFlags(), m_Current});
    JsonValue* child = NewChild(name);
    if (!child)
    {
        // The parent cannot hold it: fill a detached value that is dropped with the document.
        child = new (m_Document->pool.Malloc(sizeof(JsonValue))) JsonValue();
    }
    if (array)
        child->SetArray();
    else
        child->SetObject();
    m_Current = child;
    return true;
}

bool JsonWriteTransfer::BeginTransfer(const char* name, TransferMetaFlags metaFlags)
{
    return !ShouldSkip(metaFlags) && Open(name, metaFlags, false);
}

bool JsonWriteTransfer::BeginArrayTransfer(const char* name, TransferMetaFlags metaFlags)
{
    return !ShouldSkip(metaFlags) && Open(name, metaFlags, true);
}

void JsonWriteTransfer::EndTransfer()
{
    if (m_Stack.size() <= 1)
        return; // unbalanced: the root stays current
    m_Current = m_Stack.back().parent;
    m_Stack.pop_back();
}

void JsonWriteTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_Stack.push_back(StackEntry{flags | GetMetaFlags(), m_Current});
}

void JsonWriteTransfer::PopMetaFlag()
{
    if (m_Stack.size() > 1)
        m_Stack.pop_back();
}

// ---- Values ------------------------------------------------------------------------------------

void JsonWriteTransfer::StoreSigned(JsonValue* target, int64_t value)
{
    if (target)
        target->SetInt64(value);
}

void JsonWriteTransfer::StoreUnsigned(JsonValue* target, uint64_t value)
{
    if (target)
        target->SetUint64(value);
}

void JsonWriteTransfer::StoreDouble(JsonValue* target, double value)
{
    if (target)
        target->SetDouble(value);
}

void JsonWriteTransfer::StoreBool(JsonValue* target, bool value)
{
    if (target)
        target->SetBool(value);
}

void JsonWriteTransfer::StoreHex64(JsonValue* target, uint64_t value)
{
    if (!target)
        return;
    // The eight bytes in memory order, least significant first, two lower-case digits each.
    static const char kDigits[] = "0123456789abcdef";
    char text[16];
    for (int i = 0; i < 8; ++i)
    {
        const unsigned byte = static_cast<unsigned>((value >> (8 * i)) & 0xFF);
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0xF];
    }
    target->SetString(text, 16, m_Document->pool);
}

void JsonWriteTransfer::StoreText(JsonValue* target, const char* text, size_t length)
{
    if (!target)
        return;
    if (!text)
        length = 0;
    else if (const void* nul = std::memchr(text, 0, length))
        length = static_cast<const char*>(nul) - text;
    m_TextEstimate += length;
    target->SetString(length ? text : "", JsonLength(length), m_Document->pool);
}

void JsonWriteTransfer::SetVersion(int version)
{
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    StoreText(NewChild("serializedVersion"), text, static_cast<size_t>(length));
}

void JsonWriteTransfer::SetString(const char* text)
{
    StoreText(m_Current, text, text ? std::strlen(text) : 0);
}

// ---- Text --------------------------------------------------------------------------------------

// Room for the text the transfer calls added (pretty text adds indentation), so the buffer seldom
// has to move while it grows; values added by hand are covered by its growth.
static size_t EstimateTextSize(size_t estimate, bool pretty)
{
    return (pretty ? estimate * 2 : estimate) + 256;
}

void JsonWriteTransfer::OutputToString(EngineString& output, bool pretty) const
{
    JsonTextBuffer text(EstimateTextSize(m_TextEstimate, pretty));
    WriteJsonText(m_Document->document, pretty, text);
    output.assign(text.GetString(), text.GetSize());
}

void JsonWriteTransfer::OutputToString(std::string& output, bool pretty) const
{
    JsonTextBuffer text(EstimateTextSize(m_TextEstimate, pretty));
    WriteJsonText(m_Document->document, pretty, text);
    output.assign(text.GetString(), text.GetSize());
}
