#pragma once
// JsonWriteTransfer: the transfer kind that writes fields into a JSON document. Each transfer
// call (value, name, meta flags) becomes one member of the current JSON object, or one element
// when the current node is an array; compound values become nested objects, arrays JSON arrays.
//
//     JsonWriteTransfer transfer(0);                 // the document root is an empty object
//     transfer.Transfer(ship.m_Speed, "m_Speed");    // {"m_Speed": 12.5}
//     ship.m_Route.Transfer(transfer);               // or any type's Transfer, field by field
//     EngineString text;
//     transfer.OutputToString(text, false);          // compact; true: four blanks per level
//
// Code that builds a document member by member (analytics, cloud requests, script field
// commands) opens nested objects with BeginTransfer / EndTransfer.
//
// Text: numbers are the shortest text that reads back to the same double (a float is widened
// first: 0.1f is 0.10000000149011612; 1.0 is "1.0"; zero of either sign "0.0"). NaN and the
// infinities have no JSON number form: they are written as the strings "NaN", "Infinity" and
// "-Infinity", which JsonReadTransfer turns back into the values.
//
// All working memory (document, stacks, output buffer) is temporary memory of the calling thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/Json/JsonSerializeTraits.h"
#include "Runtime/Serialize/Json/JsonTempAllocator.h"
#include "Runtime/Serialize/TransferBase.h"

class EngineString;
struct JsonWriteDocument;

class JsonWriteTransfer : public TransferBase
{
public:
    // options: bit 0 references as file and path identifiers; bit 1 skips fields carrying
    // kSkipOnOptionFlag; other bits are carried for the types that test them.
    explicit JsonWriteTransfer(uint32_t options = 0);
    ~JsonWriteTransfer();
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsWritingPPtr() { return true; }
    static constexpr bool ConvertEndianess() { return false; }

    // One field: a member of the current object (an element when the current node is an array).
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }
    // A std::vector or dynamic_array as a JSON array, elements in index order.
    template<class Container>
    void TransferArray(Container& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    // A scalar that replaces the current node (the form of a basic value on its own).
    template<class T>
    void TransferBasicData(T& data);

    // Adds "serializedVersion" with the version as a JSON string ("2"); types call it first.
    void SetVersion(int version);
    // Replaces the current node by a string holding the text up to its first NUL.
    void SetString(const char* text);
    // Moves value into parent: appended to an array (name ignored), a new last member of an
    // object (the name copied; an existing member of that name is not looked for); any other
    // parent logs "Unexpected node type." and the value is dropped.
    void AddMember(JsonValue& parent, const char* name, JsonValue& value);

    // Meta flags in force for the fields of a group (OR-ed with the enclosing ones).
    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_Stack[m_Stack.size() - 1].flags; }

    // Opens a member (or array element) holding an empty object and makes it the current node;
    // false, with nothing opened, when the field is skipped. Every true needs one EndTransfer.
    bool BeginTransfer(const char* name, TransferMetaFlags metaFlags);
    // The same, holding an empty array.
    bool BeginArrayTransfer(const char* name, TransferMetaFlags metaFlags);
    void EndTransfer();

    // Whether a field with these meta flags is left out (kSkipOnOptionFlag under option bit 1).
    bool ShouldSkip(TransferMetaFlags metaFlags) const { return (metaFlags & kSkipOnOptionFlag) && (m_Flags & 0x2); }

    // The whole document as text, root first: compact, or pretty with four blanks per level.
    void OutputToString(EngineString& output, bool pretty) const;
    void OutputToString(std::string& output, bool pretty) const;

    JsonDocument& GetDocument();
    JsonValue* GetCurrentNode() { return m_Current; }

private:
    struct StackEntry
    {
        TransferMetaFlags flags;
        JsonValue* parent;
    };

    // The scalar forms, stored into target (nothing when target is null).
    template<class T>
    static void StoreScalar(JsonValue* target, T value, TransferMetaFlags flags);
    static void StoreSigned(JsonValue* target, int64_t value);
    static void StoreUnsigned(JsonValue* target, uint64_t value);
    static void StoreDouble(JsonValue* target, double value);
    static void StoreBool(JsonValue* target, bool value);
    void StoreHex64(JsonValue* target, uint64_t value);
    void StoreText(JsonValue* target, const char* text, size_t length);

    // A new null value appended to the current node, or null (after the error) for a scalar parent.
    JsonValue* NewChild(const char* name);
    bool Open(const char* name, TransferMetaFlags metaFlags, bool array);

    JsonWriteDocument* m_Document;
    JsonValue* m_Current;
    // Roughly the compact text length of what the transfer calls added; sizes the output buffer.
    size_t m_TextEstimate;
    dynamic_array<StackEntry> m_Stack;
};

// ---- Templates ------------------------------------------------------------------------------

template<class T>
void JsonWriteTransfer::StoreScalar(JsonValue* target, T value, TransferMetaFlags flags)
{
    if constexpr (std::is_enum_v<T>)
        StoreScalar(target, static_cast<std::underlying_type_t<T>>(value), flags);
    else if constexpr (std::is_same_v<T, bool>)
        StoreBool(target, value);
    else if constexpr (std::is_floating_point_v<T>)
        StoreDouble(target, static_cast<double>(value));
    else if constexpr (std::is_same_v<T, unsigned char>)
    {
        if (flags & kTreatIntegerValueAsBoolean)
            StoreBool(target, value != 0);
        else
            StoreUnsigned(target, value);
    }
    else if constexpr (std::is_signed_v<T>)
        StoreSigned(target, value);
    else
        StoreUnsigned(target, value);
}

template<class T>
void JsonWriteTransfer::Transfer(T& data, const char* name, TransferMetaFlags metaFlags)
{
    static_assert(!json_detail::kIsUnsupportedContainer<T>, "maps and sets have no JSON form");
    if (ShouldSkip(metaFlags))
        return;
    if constexpr (json_detail::kIsScalar<T>)
    {
        const TransferMetaFlags flags = metaFlags | GetMetaFlags();
        if constexpr (sizeof(T) == 8 && std::is_integral_v<T>)
        {
            if (flags & kHex64Flag)
            {
                StoreHex64(NewChild(name), static_cast<uint64_t>(data));
                return;
            }
        }
        StoreScalar(NewChild(name), data, flags);
    }
    else if constexpr (json_detail::kIsString<T>)
        StoreText(NewChild(name), data.data(), data.size());
    else if constexpr (json_detail::kIsArray<T>)
        TransferArray(data, name, metaFlags);
    else
    {
        if (!Open(name, metaFlags, false))
            return;
        JsonSerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
}

template<class Container>
void JsonWriteTransfer::TransferArray(Container& data, const char* name, TransferMetaFlags metaFlags)
{
    static_assert(json_detail::kIsArray<Container>, "TransferArray takes a std::vector or dynamic_array");
    if (ShouldSkip(metaFlags) || !Open(name, metaFlags, true))
        return;
    for (auto& element : data)
        Transfer(element, "data");
    EndTransfer();
}

template<class T>
void JsonWriteTransfer::TransferBasicData(T& data)
{
    static_assert(json_detail::kIsScalar<T>, "TransferBasicData takes a scalar");
    if constexpr (sizeof(T) == 8 && std::is_integral_v<T>)
    {
        if (GetMetaFlags() & kHex64Flag)
        {
            StoreHex64(m_Current, static_cast<uint64_t>(data));
            return;
        }
    }
    StoreScalar(m_Current, data, GetMetaFlags());
}
