#pragma once
// JsonReadTransfer: the transfer kind that fills fields from a parsed JSON document. Each transfer
// call (value, name, meta flags) looks for the member of that name in the current JSON object and
// converts what it finds to the field's type; a missing member leaves the field as it was, a
// member of another JSON kind is converted by fixed rules (mostly to 0, false or "").
//
//     JsonReadTransfer transfer(text, 0, kMemDefault, true);   // parses at once; in place: text is overwritten
//     if (transfer.GetParseError() != 0) ...                    // GetJsonParseErrorText(code)
//     transfer.Transfer(ship.m_Speed, "m_Speed");
//     if (!transfer.MemberWasRead()) ...                        // "m_Speed" was not in the text
//
// Members are found by exact name (the first of equal names); inside a typed value (not at the
// root) the old names registered for (type name, field name) with RegisterAllowNameConversion are
// tried next. Numbers are converted exactly: every double the write transfer wrote reads back.
//
// Scalar conversions (member node → field):
//   integers (8-32 bit): integer node in range: its value cut to the width; other numbers:
//     truncated toward zero into 0 … 4294967295, then cut; string: as StringToInt (atol's parse;
//     text beyond the 64-bit range saturates there, so it reads as ±1e30 does), then cut; else 0
//     (a UInt8 under kTreatIntegerValueAsBoolean reads true as 1).
//   64-bit integers: integer node: its value, clamped to the type's range; other numbers:
//     truncated toward zero and clamped; string: decimal as strtoll, clamped (under kHex64Flag a
//     string of 16 hexadecimal digits gives the bytes, least significant first); else 0.
//   float / double: numbers: the value (rounded to float as RoundDoubleToFloat does: beyond the
//     float range ±infinity, as numbers beyond the double range read into a double); string:
//     sign, digits, optional fraction, no exponent ("NaN", "Infinity" and "-Infinity" give those
//     values); else 0.
//   bool: numbers: non-zero; string: "true" in any letter case; true / false; else false.
//   string: numbers as "%i", "%u", "%lli", "%llu" or "%f"; "true" / "false"; text up to the
//     first NUL; null, objects and arrays: empty.
//
// CreateJsonReadTransfer is the first half of every JSON read: parse, check that the root is an
// object, and turn failures into the error text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Json/JsonSerializeTraits.h"
#include "Runtime/Serialize/Json/JsonTempAllocator.h"
#include "Runtime/Serialize/TransferBase.h"

class EngineString;
struct JsonReadDocument;

class JsonReadTransfer : public TransferBase
{
public:
    // Parses the whole text (NUL-terminated). In place, the parse may overwrite the text, which
    // must stay alive and unchanged as long as the reader; otherwise the text is only read.
    // Text nested at most 64 deep is parsed recursively, in place over the reader's own copy;
    // deeper text, and text that is not valid, is parsed iteratively (so the call stack stays
    // flat however deep the text nests), and that parse gives the error and its offset.
    // options: bit 0 references as file and path identifiers; bit 1 skips fields carrying
    // kSkipOnOptionFlag. arrayLabel: given to arrays that have no storage yet.
    JsonReadTransfer(char* text, uint32_t options, MemLabelIdentifier arrayLabel, bool inPlace);
    JsonReadTransfer(const char* text, size_t length, uint32_t options, MemLabelIdentifier arrayLabel);
    ~JsonReadTransfer();
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsReadingPPtr() { return true; }
    static constexpr bool ConvertEndianess() { return false; }

    // The library's parse error code: 0 on success (GetJsonParseErrorText gives the text).
    int GetParseError() const;
    size_t GetParseErrorOffset() const;

    // One field, looked up by name in the current object.
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, JsonTypeName<T>(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags);
    // A std::vector or dynamic_array from a JSON array: null empties it; another kind logs
    // "Unexpected node type." and keeps it; an array resizes it to exactly its length.
    template<class Container>
    void TransferArray(Container& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        static_assert(json_detail::kIsArray<Container>, "TransferArray takes a std::vector or dynamic_array");
        TransferWithTypeString(data, name, "vector", metaFlags);
    }
    // The current node itself converted into a scalar.
    template<class T>
    void TransferBasicData(T& data);

    // Whether the last transfer call found its member.
    bool MemberWasRead() const { return m_MemberWasRead; }
    bool DidReadLastProperty() const { return m_MemberWasRead; }

    // The version the type being read declares; it does not change reading.
    void SetVersion(int version) { m_DeclaredVersion = version; }
    // The "serializedVersion" of the value being read: its number when it is an integer, 1 when
    // absent; a string holding a decimal version of 2 or more gives that version (the write
    // transfer writes versions as strings); anything else gives 0, which is never 1.
    int GetVersion();
    bool IsCurrentVersion() { return GetVersion() == m_DeclaredVersion; }
    bool IsOldVersion(int version) { return GetVersion() == version; }
    bool IsVersionSmallerOrEqual(int version) { return GetVersion() <= version; }

    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_Positions[m_Positions.size() - 1].flags; }
    bool ShouldSkip(TransferMetaFlags metaFlags) const { return (metaFlags & kSkipOnOptionFlag) && (m_Flags & 0x2); }

    // The member of that name in the current node (first of equal names), or null; no old names.
    const JsonValue* GetMember(const char* name) const;
    // The member by name, then by the old names registered for (current type name, name).
    const JsonValue* FindMember(const JsonValue& node, const char* name) const;
    // A number node's value as a double (0 for other kinds).
    static double NodeToNumber(const JsonValue& node);

    // Steps into the member of that name (found as FindMember finds it), which becomes the current
    // node with typeName as the current type name; false, with nothing entered, when the field is
    // skipped, the current node is not an object or the member is missing. Every true needs one
    // EndTransfer, which steps out and marks the member read.
    bool BeginTransfer(const char* name, const char* typeName, TransferMetaFlags metaFlags);
    void EndTransfer();
    // Steps into any node of the document (an element of the current array, for readers that walk
    // arrays themselves) with typeName as the current type name; every EnterNode needs one
    // LeaveNode, which steps back out without marking anything read.
    void EnterNode(const JsonValue& node, const char* typeName) { Enter(node, typeName, kNoTransferFlags); }
    void LeaveNode() { Leave(); }

    const JsonValue* GetCurrentNode() const { return m_Current; }
    const char* GetCurrentTypeName() const { return m_TypeName; }
    MemLabelIdentifier GetArrayMemoryLabel() const { return m_ArrayLabel; }
    const JsonDocument& GetDocument() const;

private:
    struct Position
    {
        int32_t version;
        TransferMetaFlags flags;
        const JsonValue* savedNode;
        const char* savedTypeName;
        // Lookups in `scanNode` so far: `passedNames` has the bit of every member name before
        // `scanCursor` (a Bloom filter), so a name whose bit is clear is found at the cursor
        // without scanning the members before it.
        const JsonValue* scanNode = nullptr;
        uint32_t scanCursor = 0;
        uint64_t passedNames = 0;
    };

    template<class T>
    static const char* JsonTypeName()
    {
        if constexpr (json_detail::kIsScalar<T>)
        {
            if constexpr (std::is_enum_v<T>)
                return SerializeTraits<std::underlying_type_t<T>>::GetTypeString();
            else
                return SerializeTraits<T>::GetTypeString();
        }
        else if constexpr (json_detail::kIsString<T>)
            return "string";
        else if constexpr (json_detail::kIsArray<T>)
            return "vector";
        else
            return JsonSerializeTraits<T>::GetTypeString();
    }

    template<class T>
    void ReadScalar(T& data, const JsonValue& node, TransferMetaFlags flags);
    template<class Container>
    void ReadArrayBody(Container& data, const JsonValue& node);
    template<class T>
    void ReadElement(T& element, const JsonValue& node, const char* typeName);

    // Scalar rules (flags: the meta flags in force).
    static uint32_t NodeToSigned32Bits(const JsonValue& node);
    static uint32_t NodeToUnsigned32Bits(const JsonValue& node, bool trueIsOne);
    static int64_t NodeToSInt64(const JsonValue& node, TransferMetaFlags flags);
    static uint64_t NodeToUInt64(const JsonValue& node, TransferMetaFlags flags);
    static float NodeToFloat(const JsonValue& node);
    static double NodeToDouble(const JsonValue& node);
    static bool NodeToBool(const JsonValue& node);
    // The text of a string node, or the number or word written into buffer; length in `length`.
    static const char* NodeToText(const JsonValue& node, char* buffer, size_t bufferSize, size_t& length);

    static bool IsNull(const JsonValue& node);
    static bool IsArray(const JsonValue& node);
    static size_t ArraySize(const JsonValue& node);
    static const JsonValue& ArrayElement(const JsonValue& node, size_t index);
    static void LogUnexpectedNodeType();

    void Enter(const JsonValue& node, const char* typeName, TransferMetaFlags metaFlags);
    void Leave();
    // The member for a transfer call, or null (skipped, current node not an object, missing).
    const JsonValue* Lookup(const char* name, TransferMetaFlags metaFlags);
    // FindMember in the current node, fast when members come in the order they are asked for.
    const JsonValue* FindMemberInOrder(const JsonValue& node, const char* name);
    // The first of the old names registered for (current type name, name) that is a member.
    const JsonValue* FindByOldNames(const JsonValue& node, const char* name) const;
    // terminated: text[length] is NUL.
    void Parse(char* text, size_t length, bool inPlace, bool terminated);
    static JsonReadDocument* NewDocument();
    static void DeleteDocument(JsonReadDocument* document);

    MemLabelIdentifier m_ArrayLabel;
    int32_t m_DeclaredVersion;
    const char* m_TypeName;
    bool m_MemberWasRead;
    const JsonValue* m_Current;
    dynamic_array<Position> m_Positions;
    JsonReadDocument* m_Document;
    // The text the document was parsed from when it is a copy (null: the caller's text).
    char* m_Copy = nullptr;
};

// Allocates a reader on the temporary label and parses the text in place. On a parse error sets
// error to "JSON parse error: <text of the code>", on a root that is not an object to "JSON must
// represent an object type."; both return null. Free the reader with DestroyJsonReadTransfer.
JsonReadTransfer* CreateJsonReadTransfer(char* text, EngineString& error, uint32_t options);
void DestroyJsonReadTransfer(JsonReadTransfer* transfer);

// The library's English text of a parse error code; "Unknown error." above 17.
const char* GetJsonParseErrorText(int code);

// ---- Templates ------------------------------------------------------------------------------

template<class T>
void JsonReadTransfer::TransferWithTypeString(T& data, const char* name, const char* typeName,
                                              TransferMetaFlags metaFlags)
{
    static_assert(!json_detail::kIsUnsupportedContainer<T>, "maps and sets have no JSON form");
    const JsonValue* node = Lookup(name, metaFlags);
    if (!node)
        return;
    if constexpr (json_detail::kIsScalar<T> || json_detail::kIsString<T>)
        ReadScalar(data, *node, metaFlags | GetMetaFlags());
    else
    {
        Enter(*node, typeName, metaFlags);
        if constexpr (json_detail::kIsArray<T>)
            ReadArrayBody(data, *node);
        else
            JsonSerializeTraits<T>::Transfer(data, *this);
        Leave();
    }
    m_MemberWasRead = true;
}

template<class T>
void JsonReadTransfer::TransferBasicData(T& data)
{
    if (m_Current)
        ReadScalar(data, *m_Current, GetMetaFlags());
}

template<class T>
void JsonReadTransfer::ReadScalar(T& data, const JsonValue& node, TransferMetaFlags flags)
{
    if constexpr (std::is_enum_v<T>)
    {
        std::underlying_type_t<T> value = static_cast<std::underlying_type_t<T>>(data);
        ReadScalar(value, node, flags);
        data = static_cast<T>(value);
    }
    else if constexpr (json_detail::kIsString<T>)
    {
        char buffer[512];
        size_t length = 0;
        const char* text = NodeToText(node, buffer, sizeof(buffer), length);
        data.assign(text, length);
    }
    else if constexpr (std::is_same_v<T, bool>)
        data = NodeToBool(node);
    else if constexpr (std::is_same_v<T, float>)
        data = NodeToFloat(node);
    else if constexpr (std::is_floating_point_v<T>)
        data = static_cast<T>(NodeToDouble(node));
    else if constexpr (sizeof(T) == 8)
    {
        if constexpr (std::is_signed_v<T>)
            data = static_cast<T>(NodeToSInt64(node, flags));
        else
            data = static_cast<T>(NodeToUInt64(node, flags));
    }
    else if constexpr (std::is_signed_v<T>)
        data = static_cast<T>(NodeToSigned32Bits(node));
    else
        data = static_cast<T>(
            NodeToUnsigned32Bits(node, std::is_same_v<T, unsigned char> && (flags & kTreatIntegerValueAsBoolean) != 0));
}

template<class T>
void JsonReadTransfer::ReadElement(T& element, const JsonValue& node, const char* typeName)
{
    // Elements are read straight from their node and share the array's position record.
    m_Current = &node;
    m_TypeName = typeName;
    if constexpr (json_detail::kIsScalar<T> || json_detail::kIsString<T>)
        ReadScalar(element, node, GetMetaFlags());
    else if constexpr (json_detail::kIsArray<T>)
        ReadArrayBody(element, node);
    else
        JsonSerializeTraits<T>::Transfer(element, *this);
}

template<class Container>
void JsonReadTransfer::ReadArrayBody(Container& data, const JsonValue& node)
{
    typedef typename json_detail::IsArrayContainer<Container>::element_type Element;
    if (IsNull(node))
    {
        if constexpr (json_detail::kIsStdVector<Container>)
        {
            if (!data.empty())
                Container().swap(data);
        }
        else
        {
            if (data.capacity() == 0)
                data.set_memory_label(m_ArrayLabel);
            data.clear();
        }
        return;
    }
    if (!IsArray(node))
    {
        LogUnexpectedNodeType();
        return;
    }

    const size_t count = ArraySize(node);
    if constexpr (json_detail::kIsStdVector<Container>)
    {
        // Exactly count elements and no spare capacity whenever the size changes.
        if (count < data.size())
        {
            Container shorter;
            shorter.reserve(count);
            for (size_t i = 0; i < count; ++i)
                shorter.push_back(std::move(data[i]));
            data.swap(shorter);
        }
        else if (count > data.size())
        {
            if (count == data.capacity())
                data.resize(count);
            else
            {
                Container longer;
                longer.reserve(count);
                for (auto& element : data)
                    longer.push_back(std::move(element));
                longer.resize(count);
                data.swap(longer);
            }
        }
    }
    else
    {
        if (data.capacity() == 0)
            data.set_memory_label(m_ArrayLabel);
        if constexpr (std::is_trivially_copyable_v<Element> && std::is_trivially_destructible_v<Element>)
        {
            const size_t oldSize = data.size();
            data.resize_uninitialized(count);
            if (count > oldSize)
                std::memset(static_cast<void*>(data.data() + oldSize), 0, (count - oldSize) * sizeof(Element));
        }
        else
            data.resize_initialized(count, Element());
    }

    const JsonValue* savedNode = m_Current;
    const char* savedTypeName = m_TypeName;
    const char* elementTypeName = JsonTypeName<Element>();
    for (size_t i = 0; i < count; ++i)
        ReadElement(data[i], ArrayElement(node, i), elementTypeName);
    m_Current = savedNode;
    m_TypeName = savedTypeName;
}
