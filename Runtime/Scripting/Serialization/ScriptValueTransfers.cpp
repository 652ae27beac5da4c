#include "Runtime/Scripting/Serialization/ScriptValueTransfers.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Scripting/Serialization/ScriptTransferTraits.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace
{
// Colours as script fields: each channel is hidden in the editor.
struct ScriptColorRGBAf : ColorRGBAf
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", kHideInEditorMask);
        transfer.Transfer(g, "g", kHideInEditorMask);
        transfer.Transfer(b, "b", kHideInEditorMask);
        transfer.Transfer(a, "a", kHideInEditorMask);
    }
};

// Bounds as script fields: both vectors in flow style.
struct ScriptAABB : AABB
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center", kFlowStyleFlag);
        transfer.Transfer(m_Extent, "m_Extent", kFlowStyleFlag);
    }
};

// A temporary array whose elements start zeroed when a read sizes it: elements the stored data
// does not provide (other type, no converter) read as 0.
template<class T>
struct ScriptZeroedArray : dynamic_array<T>
{
    ScriptZeroedArray() : dynamic_array<T>(kMemTempAlloc) {}
};
} // namespace
template<class T>
struct SerializeContainerTraits<ScriptZeroedArray<T>>
{
    typedef T value_type;
    static constexpr bool kContiguous = true;
    static void ResizeForRead(ScriptZeroedArray<T>& data, size_t count, MemLabelIdentifier)
    {
        data.resize_initialized(count, T());
    }
};
template<class T>
struct SerializeTraits<ScriptZeroedArray<T>>
    : SerializeTraitsForArray<ScriptZeroedArray<T>, &serialize_detail::VectorTypeName>
{
};

namespace
{
// Where the stream is aligned to 4 after an array field.
enum ArrayAlignment
{
    kNoAlignment,        // 32- and 64-bit values, value types
    kAlignAfterVector,   // 8-bit signed, 16-bit and character arrays
    kAlignArrayAndVector // byte and boolean arrays: after "Array" inside "vector", and after "vector"
};

// Strings up to this many bytes (or units) pass through a buffer on the stack.
constexpr int32_t kShortStringBytes = 256;

// Native-order binary reads of a count and the `elementSize`-byte values after it, when the
// locked block holds both: the values' address (the cursor moves past them), `count` set as the
// reader's count check sets it. Null when the block does not hold them or the count would be
// refused (the cursor stays): the caller then reads through the transfer. Spares the count read
// its call and the values their second bounds check.
inline const uint8_t* TakeCountedInBlock(BlockCacheReader& reader, size_t elementSize, size_t maxBytes, int32_t& count)
{
    const size_t left = reader.GetBytesLeftInBlock();
    if (left < sizeof(int32_t))
        return nullptr;
    std::memcpy(&count, reader.TakeInBlock(0), sizeof(int32_t));
    if (count < 0)
        return nullptr;
    const size_t bytes = static_cast<size_t>(count) * elementSize;
    if (bytes > maxBytes || bytes > left - sizeof(int32_t))
        return nullptr;
    return reader.TakeInBlock(sizeof(int32_t) + bytes) + sizeof(int32_t);
}

// ---- Single values -------------------------------------------------------------------------

// One value of native type T stored in the field (T has the managed layout). Single values stay
// in place; reads copy through a local so that no managed memory is accessed as another type.
template<class Transfer, class T, TransferMetaFlags kNodeFlags, bool kAlign>
void TransferSingleValue(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if constexpr (kIsRemap<Transfer>)
    {
        return;
    }
    else
    {
        Transfer& transfer = state.GetTransfer<Transfer>();
        void* storage = ScriptFieldStorage(state.location, command.fieldOffset);
        T value{};
        if constexpr (kIsBuild<Transfer>)
        {
            // Only the address is recorded (the field's offset in the instance).
            T& described = storage != nullptr ? *static_cast<T*>(storage) : value;
            transfer.Transfer(described, command.fieldName, command.metaFlags | kNodeFlags);
            if constexpr (kAlign)
                transfer.Align();
            return;
        }
        // A binary read stores every byte of the value: the old one need not be loaded (the first
        // field of an object is often a cache miss).
        if constexpr (!kIsBinaryRead<Transfer>)
            if (storage != nullptr)
                std::memcpy(static_cast<void*>(&value), storage, sizeof(T));
        transfer.Transfer(value, command.fieldName, command.metaFlags | kNodeFlags);
        if constexpr (kAlign)
            transfer.Align();
        if constexpr (Transfer::IsReading())
            if (storage != nullptr)
                std::memcpy(storage, &value, sizeof(T));
    }
}

template<class Transfer>
void TransferSingleString(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if constexpr (kIsRemap<Transfer>)
    {
        return;
    }
    else
    {
        Transfer& transfer = state.GetTransfer<Transfer>();
        ScriptingStringPtr* slot =
            static_cast<ScriptingStringPtr*>(ScriptFieldStorage(state.location, command.fieldOffset));
        if constexpr (kIsWrite<Transfer>)
        {
            // ASCII text (the usual) is its own UTF-8: narrowed on the stack and written as the
            // string's transfer writes it (count, bytes, alignment).
            const int32_t length = slot != nullptr ? ScriptingStringLength(slot) : 0;
            if (length <= kShortStringBytes)
            {
                const char16_t* units = length > 0 ? ScriptingStringChars(slot) : nullptr;
                char narrow[kShortStringBytes];
                char16_t high = 0;
                for (int32_t i = 0; i < length; ++i)
                {
                    high |= units[i];
                    narrow[i] = static_cast<char>(units[i]);
                }
                if (high < 0x80)
                {
                    BlockCacheWriter& writer = transfer.GetCachedWriter();
                    writer.Write(length);
                    if (length > 0)
                        writer.WriteLarge(narrow, static_cast<size_t>(length));
                    transfer.Align();
                    return;
                }
            }
            EngineString text = slot != nullptr ? ScriptingStringToEngineStringPtr(slot) : EngineString();
            transfer.Transfer(text, command.fieldName, command.metaFlags);
        }
        else if constexpr (kIsBuild<Transfer>)
        {
            EngineString text;
            transfer.Transfer(text, command.fieldName, command.metaFlags);
        }
        else if constexpr (kIsBinaryRead<Transfer>)
        {
            // As the string's own transfer reads it (count, bytes, alignment), through a buffer
            // on the stack when short: character bytes are never swapped.
            if constexpr (std::is_same_v<Transfer, BinaryReadTransfer<false>>)
            {
                // The usual case: count and text in the locked block, taken with one check.
                int32_t held = 0;
                if (const uint8_t* text = TakeCountedInBlock(transfer.GetCachedReader(), 1, SIZE_MAX, held))
                {
                    transfer.Align();
                    if (slot != nullptr)
                        ScriptingSlotStore(slot, ScriptingStringNewLength(reinterpret_cast<const char*>(text), held));
                    return;
                }
            }
            const int32_t count = transfer.ReadArrayCount(1);
            if (const uint8_t* inBlock = count > 0 ? transfer.GetCachedReader().TakeInBlock(count) : nullptr)
            {
                // The managed string is made straight from the stored bytes.
                transfer.Align();
                if (slot != nullptr)
                    ScriptingSlotStore(slot, ScriptingStringNewLength(reinterpret_cast<const char*>(inBlock), count));
                return;
            }
            char shortText[kShortStringBytes];
            EngineString longText;
            char* text = shortText;
            if (count > static_cast<int32_t>(sizeof(shortText)))
            {
                longText.resize(count);
                text = longText.data();
            }
            if (count > 0)
                transfer.ReadDirect(text, count);
            transfer.Align();
            if (slot != nullptr)
                ScriptingSlotStore(slot, ScriptingStringNewLength(text, count));
        }
        else
        {
            EngineString text;
            transfer.Transfer(text, command.fieldName, command.metaFlags);
            if constexpr (kIsTreeRead<Transfer>)
                if (!transfer.DidReadLastProperty())
                    return; // not stored: the field keeps its string
            // A new string every time: the old one may be shared with other fields.
            if (slot != nullptr)
                ScriptingSlotStore(slot, ScriptingStringNewLength(text.data(), text.size()));
        }
    }
}

// ---- Arrays -----------------------------------------------------------------------------------

// The "vector" form of a type tree: "Array" ("size", one "data" element), then alignment.
template<class T, ArrayAlignment kAlign>
void BuildArrayNodes(TypeTreeBuildTransfer& transfer, const ScriptFieldCommand& command, TransferMetaFlags elementFlags)
{
    transfer.BeginTransfer(command.fieldName, "vector", nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", kNoTransferFlags);
    T element{};
    transfer.Transfer(element, "data", elementFlags);
    transfer.EndArrayTransfer();
    if constexpr (kAlign == kAlignArrayAndVector)
        transfer.Align();
    transfer.EndTransfer();
    if constexpr (kAlign != kNoAlignment)
        transfer.Align();
}

// Makes the record hold an array of `count` elements: the same array when its count already
// matches, else a new one (the old elements are not kept). False when none could be made.
bool ResizeRecord(ScriptArrayRecord& record, ScriptingClassPtr elementClass, uint32_t elementSize, int32_t count)
{
    if (record.count == count && record.array != nullptr)
        return true;
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, elementSize, count);
    if (array == nullptr)
        return false;
    record.array = array;
    record.count = count;
    return true;
}

template<class Transfer, class T, TransferMetaFlags kElementFlags, ArrayAlignment kAlign>
void TransferValueArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if constexpr (kIsRemap<Transfer>)
    {
        return;
    }
    else if constexpr (kIsBuild<Transfer>)
    {
        BuildArrayNodes<T, kAlign>(state.GetTransfer<Transfer>(), command, kElementFlags);
    }
    else
    {
        Transfer& transfer = state.GetTransfer<Transfer>();
        ScriptArrayRecord& record = *state.array;
        if constexpr (kIsWrite<Transfer>)
        {
            // A view of the managed elements, not owning them.
            dynamic_array<T> view(kMemTempAlloc);
            if (record.count > 0 && record.array != nullptr)
            {
                T* first = static_cast<T*>(ScriptingArrayElementPtr(record.array, 0, sizeof(T)));
                view.assign_external(first, first + record.count);
            }
            transfer.Transfer(view, command.fieldName, command.metaFlags);
            if constexpr (kAlign != kNoAlignment)
                transfer.Align();
        }
        else if constexpr (std::is_same_v<Transfer, BinaryReadTransfer<false>> &&
                           SerializeTraits<T>::AllowTransferOptimization())
        {
            // Stored exactly as laid out in memory: straight into the managed elements (a refused
            // count reads as 0; data past the end reads as zeros).
            const int32_t count = transfer.ReadArrayCount(sizeof(T));
            if (ResizeRecord(record, command.targetClass, sizeof(T), count) && count > 0)
                transfer.ReadDirect(ScriptingArrayElementPtr(record.array, 0, sizeof(T)), count * sizeof(T));
            if constexpr (kAlign != kNoAlignment)
                transfer.Align();
        }
        else
        {
            typedef std::conditional_t<kIsTreeRead<Transfer>, ScriptZeroedArray<T>, dynamic_array<T>> Temporary;
            Temporary values;
            values.set_memory_label(kMemTempAlloc);
            transfer.Transfer(values, command.fieldName, command.metaFlags);
            if constexpr (kAlign != kNoAlignment)
                transfer.Align();
            if constexpr (kIsTreeRead<Transfer>)
                if (!transfer.DidReadLastProperty())
                    return; // no stored array: the field keeps its value
            const int32_t count = static_cast<int32_t>(values.size());
            if (!ResizeRecord(record, command.targetClass, sizeof(T), count))
                return;
            if (count > 0)
                std::memcpy(ScriptingArrayElementPtr(record.array, 0, sizeof(T)), values.data(), count * sizeof(T));
        }
    }
}

template<class Transfer>
void TransferStringArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if constexpr (kIsRemap<Transfer>)
    {
        return;
    }
    else if constexpr (kIsBuild<Transfer>)
    {
        BuildArrayNodes<EngineString, kNoAlignment>(state.GetTransfer<Transfer>(), command, kNoTransferFlags);
    }
    else
    {
        Transfer& transfer = state.GetTransfer<Transfer>();
        ScriptArrayRecord& record = *state.array;
        dynamic_array<EngineString> texts(kMemTempAlloc);
        if constexpr (kIsWrite<Transfer>)
        {
            const int32_t count = record.array != nullptr ? record.count : 0;
            texts.resize_initialized(count > 0 ? count : 0);
            for (int32_t i = 0; i < count; ++i)
                texts[i] = ScriptingStringToEngineString(ScriptingArrayLoadReference(record.array, i));
            transfer.Transfer(texts, command.fieldName, command.metaFlags);
        }
        else
        {
            transfer.Transfer(texts, command.fieldName, command.metaFlags);
            if constexpr (kIsTreeRead<Transfer>)
                if (!transfer.DidReadLastProperty())
                    return; // the field keeps its array
            const int32_t count = static_cast<int32_t>(texts.size());
            if (!ResizeRecord(record, command.targetClass, sizeof(ScriptingStringPtr), count))
                return;
            for (int32_t i = 0; i < count; ++i)
                ScriptingArrayStoreReference(record.array, i,
                                             ScriptingStringNewLength(texts[i].data(), texts[i].size()));
        }
    }
}

// ---- Tables ------------------------------------------------------------------------------------

template<class Transfer, class T, TransferMetaFlags kNodeFlags, bool kAlignSingle, ArrayAlignment kAlignArray>
constexpr ScriptFieldHandlerSet ValueHandlers()
{
    return ScriptFieldHandlerSet{&TransferSingleValue<Transfer, T, kNodeFlags, kAlignSingle>,
                                 &TransferValueArray<Transfer, T, kNodeFlags, kAlignArray>};
}

template<class Transfer>
ScriptFieldHandlerSet PrimitiveHandlersFor(int32_t typeCode)
{
    switch (typeCode)
    {
        case 2: // boolean, stored as a byte
        case 5: return ValueHandlers<Transfer, uint8_t, 0, true, kAlignArrayAndVector>();
        case 3: // character, stored as its UTF-16 unit
        case 7: return ValueHandlers<Transfer, uint16_t, 0, true, kAlignAfterVector>();
        case 4: return ValueHandlers<Transfer, int8_t, 0, true, kAlignAfterVector>();
        case 6: return ValueHandlers<Transfer, int16_t, 0, true, kAlignAfterVector>();
        case 8: return ValueHandlers<Transfer, int32_t, 0, false, kNoAlignment>();
        case 9: return ValueHandlers<Transfer, uint32_t, 0, false, kNoAlignment>();
        case 10: return ValueHandlers<Transfer, int64_t, 0, false, kNoAlignment>();
        case 11: return ValueHandlers<Transfer, uint64_t, 0, false, kNoAlignment>();
        case 12: return ValueHandlers<Transfer, float, 0, false, kNoAlignment>();
        case 13: return ValueHandlers<Transfer, double, 0, false, kNoAlignment>();
        case 14: return ScriptFieldHandlerSet{&TransferSingleString<Transfer>, &TransferStringArray<Transfer>};
        default: return ScriptFieldHandlerSet{};
    }
}

template<class Transfer>
ScriptFieldHandlerSet ValueTypeHandlersFor(ScriptValueFieldType type)
{
    switch (type)
    {
        case kScriptVector2Field: return ValueHandlers<Transfer, Vector2f, kFlowStyleFlag, false, kNoAlignment>();
        case kScriptVector3Field: return ValueHandlers<Transfer, Vector3f, kFlowStyleFlag, false, kNoAlignment>();
        case kScriptVector4Field: return ValueHandlers<Transfer, Vector4f, kFlowStyleFlag, false, kNoAlignment>();
        case kScriptRectField: return ValueHandlers<Transfer, Rectf, 0, false, kNoAlignment>();
        case kScriptQuaternionField: return ValueHandlers<Transfer, Quaternionf, kFlowStyleFlag, false, kNoAlignment>();
        case kScriptMatrix4x4Field: return ValueHandlers<Transfer, Matrix4x4f, 0, false, kNoAlignment>();
        case kScriptBoundsField: return ValueHandlers<Transfer, ScriptAABB, 0, false, kNoAlignment>();
        case kScriptColorField: return ValueHandlers<Transfer, ScriptColorRGBAf, kFlowStyleFlag, false, kNoAlignment>();
        case kScriptColor32Field: return ValueHandlers<Transfer, ColorRGBA32, 0, false, kNoAlignment>();
        case kScriptLayerMaskField: return ValueHandlers<Transfer, BitField, 0, false, kNoAlignment>();
    }
    return ScriptFieldHandlerSet{};
}

template<template<class> class Pick, class Argument>
ScriptFieldHandlerSet ForKind(ScriptTransferKind kind, Argument argument)
{
    switch (kind)
    {
        case kScriptBinaryRead: return Pick<BinaryReadTransfer<false>>::Get(argument);
        case kScriptSwappedBinaryRead: return Pick<BinaryReadTransfer<true>>::Get(argument);
        case kScriptBinaryWrite: return Pick<BinaryWriteTransfer>::Get(argument);
        case kScriptTypeTreeRead: return Pick<TypeTreeReadTransfer>::Get(argument);
        case kScriptTypeTreeBuild: return Pick<TypeTreeBuildTransfer>::Get(argument);
        case kScriptRemapReferences: return Pick<ReferenceRemapTransfer>::Get(argument);
        default: return ScriptFieldHandlerSet{};
    }
}

template<class Transfer>
struct PickPrimitive
{
    static ScriptFieldHandlerSet Get(int32_t typeCode) { return PrimitiveHandlersFor<Transfer>(typeCode); }
};
template<class Transfer>
struct PickValueType
{
    static ScriptFieldHandlerSet Get(ScriptValueFieldType type) { return ValueTypeHandlersFor<Transfer>(type); }
};

static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 && sizeof(Rectf) == 16 &&
              sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64 && sizeof(ScriptAABB) == 24 &&
              sizeof(ScriptColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(BitField) == 4);
} // namespace

ScriptFieldHandlerSet GetScriptPrimitiveHandlers(ScriptTransferKind kind, int32_t typeCode)
{
    return ForKind<PickPrimitive>(kind, typeCode);
}

ScriptFieldHandlerSet GetScriptValueTypeHandlers(ScriptTransferKind kind, ScriptValueFieldType type)
{
    return ForKind<PickValueType>(kind, type);
}

uint32_t GetScriptValueTypeSize(ScriptValueFieldType type)
{
    switch (type)
    {
        case kScriptVector2Field: return 8;
        case kScriptVector3Field: return 12;
        case kScriptVector4Field:
        case kScriptRectField:
        case kScriptQuaternionField:
        case kScriptColorField: return 16;
        case kScriptMatrix4x4Field: return 64;
        case kScriptBoundsField: return 24;
        case kScriptColor32Field:
        case kScriptLayerMaskField: return 4;
    }
    return 0;
}

uint32_t GetScriptPrimitiveSize(int32_t typeCode)
{
    switch (typeCode)
    {
        case 2:
        case 4:
        case 5: return 1;
        case 3:
        case 6:
        case 7: return 2;
        case 8:
        case 9:
        case 12: return 4;
        case 10:
        case 11:
        case 13: return 8;
        default: return 0;
    }
}

namespace
{
// A value a native-order binary read copies as it is stored: the value itself, in memory order.
template<class T>
constexpr bool kReadAsStored = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) ||
                               (!SerializeTraits<T>::IsBasicType() && SerializeTraits<T>::AllowTransferOptimization() &&
                                std::is_trivially_copyable_v<T>);

template<class T, TransferMetaFlags kNodeFlags, bool kAlign>
uint32_t PlainReadSize(ScriptFieldHandler handler, bool& alignedAfter)
{
    if constexpr (kReadAsStored<T>)
    {
        if (handler == &TransferSingleValue<BinaryReadTransfer<false>, T, kNodeFlags, kAlign>)
        {
            alignedAfter = kAlign;
            return sizeof(T);
        }
    }
    return 0;
}

// Copies one piece of a run; pieces are short, so the common sizes stay inline.
inline void CopyPiece(char* destination, const uint8_t* source, size_t n)
{
    if (n <= 32)
    {
        CopyBytesShort(destination, source, n);
    }
    else if (n <= 64)
    {
        std::memcpy(destination, source, 32);
        std::memcpy(destination + n - 32, source + n - 32, 32);
    }
    else
    {
        std::memcpy(destination, source, n);
    }
}

template<size_t kSize>
inline const ScriptPlainMove* CopyMoves(const ScriptPlainMove* move, uint32_t count, char* base, const uint8_t* stored)
{
    for (; count != 0; --count, ++move)
        std::memcpy(base + move->to, stored + move->from, kSize);
    return move;
}

// Reads a run from the locked block into the value whose fields start at `base` (field offsets
// count from there); false, with nothing read, when the block does not hold the run or the run
// holds fill bytes and does not start on a multiple of 4 (the fill bytes lie where they do only
// then).
inline bool TryReadRun(const ScriptFieldCommand& command, BlockCacheReader& reader, char* base)
{
    if (command.runAligned && (reader.GetPosition() & 3) != 0)
        return false;
    const uint8_t* stored = reader.TakeInBlock(static_cast<size_t>(command.runByteCount));
    if (stored == nullptr)
        return false;
    if (command.moveCount != 0)
    {
        // Fixed-size copies, a loop for each size: the same few branches for every object of the
        // class, where measuring each piece branches on its length.
        static_assert(kScriptPlainMoveSizeCount == 6 && kScriptPlainMoveSizes[0] == 32 &&
                      kScriptPlainMoveSizes[5] == 1);
        const uint8_t* counts = command.sizeCounts;
        const ScriptPlainMove* move = command.moves;
        move = CopyMoves<32>(move, counts[0], base, stored);
        move = CopyMoves<16>(move, counts[1], base, stored);
        move = CopyMoves<8>(move, counts[2], base, stored);
        move = CopyMoves<4>(move, counts[3], base, stored);
        move = CopyMoves<2>(move, counts[4], base, stored);
        CopyMoves<1>(move, counts[5], base, stored);
        return true;
    }
    for (const ScriptFieldCommand* piece = &command;; piece += piece->runNextPiece)
    {
        CopyPiece(base + piece->fieldOffset, stored + piece->runStreamOffset,
                  static_cast<size_t>(piece->runPieceBytes));
        if (piece->runNextPiece == 0)
            return true;
    }
}

void ReadPlainRun(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    BlockCacheReader& reader = state.GetTransfer<BinaryReadTransfer<false>>().GetCachedReader();
    if (state.location.pointer == nullptr)
    {
        // Nothing to fill: the bytes are passed over as the fields' own reads pass over them.
        command.singleHandler(command, state);
        return;
    }
    if (!TryReadRun(command, reader, static_cast<char*>(ScriptFieldStorage(state.location, 0))))
    {
        // Field by field, so that a record cut short keeps the fields it does hold and reads
        // zeros for the rest, as each field's own read would.
        command.singleHandler(command, state);
        return;
    }
    state.next += command.runCommandCount - 1;
}

template<class T, TransferMetaFlags kElementFlags, ArrayAlignment kAlign>
uint32_t PlainArrayReadSize(ScriptFieldHandler handler, bool& alignedAfter)
{
    // The same condition as the whole-array read's direct path.
    if constexpr (SerializeTraits<T>::AllowTransferOptimization())
    {
        if (handler == &TransferValueArray<BinaryReadTransfer<false>, T, kElementFlags, kAlign>)
        {
            alignedAfter = kAlign != kNoAlignment;
            return sizeof(T);
        }
    }
    return 0;
}

// The length of a managed array, read from its header (no call).
inline int32_t HeldArrayLength(ScriptingArrayPtr array)
{
    return reinterpret_cast<const System::Array*>(array)->get_Length();
}

// Stores `count` elements of a plain array field (taken from the locked block at `stored`, or
// read through the transfer when `stored` is null) as the array handler and the whole-array read
// do it: a count other than the array's length makes a new array (the old elements are not kept),
// the elements are copied as stored, and the field holds the array afterwards.
inline void StorePlainArray(const ScriptFieldCommand& command, BinaryReadTransfer<false>& transfer,
                            ScriptingObjectPtr* slot, const uint8_t* stored, int32_t count)
{
    const uint32_t elementSize = static_cast<uint32_t>(command.plainElementSize);
    ScriptingArrayPtr array = *slot;
    bool sized = array != nullptr && HeldArrayLength(array) == count;
    if (!sized)
    {
        if (ScriptingArrayPtr fresh = ScriptingArrayNew(command.targetClass, elementSize, count))
        {
            array = fresh;
            *slot = fresh;
            sized = true;
        }
    }
    // The elements start right after the array header.
    if (sized && count > 0)
    {
        char* elements = reinterpret_cast<char*>(array) + kScriptingArrayHeaderSize;
        const size_t bytes = static_cast<size_t>(count) * elementSize;
        if (stored != nullptr)
            CopyPiece(elements, stored, bytes);
        else
            transfer.ReadDirect(elements, bytes);
    }
    if (command.runAligned)
        transfer.Align();
}

// A plain array field read with one command: a refused count reads as 0.
void ReadPlainArrayField(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    ScriptingObjectPtr* slot =
        static_cast<ScriptingObjectPtr*>(ScriptFieldStorage(state.location, command.fieldOffset));
    if (slot == nullptr)
    {
        command.singleHandler(command, state);
        return;
    }
    BinaryReadTransfer<false>& transfer = state.GetTransfer<BinaryReadTransfer<false>>();
    // Short arrays held by the locked block (the usual) are taken with their count at once.
    int32_t count = 0;
    const uint8_t* stored =
        TakeCountedInBlock(transfer.GetCachedReader(), static_cast<size_t>(command.plainElementSize), 64, count);
    if (stored == nullptr)
        count = transfer.ReadArrayCount(static_cast<uint32_t>(command.plainElementSize));
    StorePlainArray(command, transfer, slot, stored, count);
}

// ---- Groups of steps ----------------------------------------------------------------------------

// One plain field alone: its bytes, then the alignment its own read makes.
inline bool TryReadValue(const ScriptFieldCommand& command, BinaryReadTransfer<false>& transfer, char* base)
{
    const uint8_t* stored = transfer.GetCachedReader().TakeInBlock(static_cast<size_t>(command.runPieceBytes));
    if (stored == nullptr)
        return false;
    CopyBytesShort(base + command.fieldOffset, stored, static_cast<size_t>(command.runPieceBytes));
    if (command.runAligned)
        transfer.Align();
    return true;
}

// A string whose count and text lie in the locked block: a new managed string made from the
// stored bytes, as the string field's own read makes it.
inline bool TryReadString(const ScriptFieldCommand& command, BinaryReadTransfer<false>& transfer, char* base)
{
    int32_t held = 0;
    const uint8_t* text = TakeCountedInBlock(transfer.GetCachedReader(), 1, SIZE_MAX, held);
    if (text == nullptr)
        return false;
    transfer.Align();
    // The runtime's own constructor, as ScriptingStringNewLength calls it, without its two
    // forwarding calls.
    System::String* made =
        System::String::FromUTF8(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(held)))
            .get();
    *reinterpret_cast<ScriptingStringPtr*>(base + command.fieldOffset) = reinterpret_cast<ScriptingStringPtr>(made);
    return true;
}

// A short plain array whose count and elements lie in the locked block.
inline bool TryReadArray(const ScriptFieldCommand& command, BinaryReadTransfer<false>& transfer, char* base)
{
    int32_t count = 0;
    const uint8_t* stored =
        TakeCountedInBlock(transfer.GetCachedReader(), static_cast<size_t>(command.plainElementSize), 64, count);
    if (stored == nullptr)
        return false;
    StorePlainArray(command, transfer, reinterpret_cast<ScriptingObjectPtr*>(base + command.fieldOffset), stored,
                    count);
    return true;
}

// Reads a group's steps one after the other without a call through the runner per step. A step
// that does not lie in the locked block is read by its own handler, and the runner goes on with
// the handlers of the commands after it: what is read is the same either way.
void ReadStepGroup(const ScriptFieldCommand& head, ScriptCommandRunState& state)
{
    if (state.location.pointer == nullptr)
    {
        head.stepHandler(head, state);
        return;
    }
    BinaryReadTransfer<false>& transfer = state.GetTransfer<BinaryReadTransfer<false>>();
    char* base = static_cast<char*>(ScriptFieldStorage(state.location, 0));
    const ScriptFieldCommand* step = &head;
    for (;;)
    {
        bool read = false;
        switch (step->stepKind)
        {
            case kScriptStepRun: read = TryReadRun(*step, transfer.GetCachedReader(), base); break;
            case kScriptStepValue: read = TryReadValue(*step, transfer, base); break;
            case kScriptStepString: read = TryReadString(*step, transfer, base); break;
            case kScriptStepArray: read = TryReadArray(*step, transfer, base); break;
            default: break;
        }
        if (!read)
        {
            state.next = step + 1;
            (step == &head ? head.stepHandler : step->handler)(*step, state);
            return;
        }
        if (step->stepNext == 0)
            break;
        step += step->stepNext;
    }
    state.next = step + (step->stepKind == kScriptStepRun ? step->runCommandCount : 1);
}
} // namespace

uint32_t GetScriptPlainReadSize(ScriptFieldHandler handler, bool& alignedAfter)
{
    alignedAfter = false;
    if (handler == nullptr)
        return 0;
    for (uint32_t size :
         {PlainReadSize<int32_t, 0, false>(handler, alignedAfter),
          PlainReadSize<uint32_t, 0, false>(handler, alignedAfter),
          PlainReadSize<int64_t, 0, false>(handler, alignedAfter),
          PlainReadSize<uint64_t, 0, false>(handler, alignedAfter),
          PlainReadSize<float, 0, false>(handler, alignedAfter), PlainReadSize<double, 0, false>(handler, alignedAfter),
          PlainReadSize<Vector2f, kFlowStyleFlag, false>(handler, alignedAfter),
          PlainReadSize<Vector3f, kFlowStyleFlag, false>(handler, alignedAfter),
          PlainReadSize<Vector4f, kFlowStyleFlag, false>(handler, alignedAfter),
          PlainReadSize<Rectf, 0, false>(handler, alignedAfter),
          PlainReadSize<Quaternionf, kFlowStyleFlag, false>(handler, alignedAfter),
          PlainReadSize<ScriptColorRGBAf, kFlowStyleFlag, false>(handler, alignedAfter),
          PlainReadSize<ScriptAABB, 0, false>(handler, alignedAfter),
          PlainReadSize<ColorRGBA32, 0, false>(handler, alignedAfter),
          PlainReadSize<uint8_t, 0, true>(handler, alignedAfter), PlainReadSize<int8_t, 0, true>(handler, alignedAfter),
          PlainReadSize<uint16_t, 0, true>(handler, alignedAfter),
          PlainReadSize<int16_t, 0, true>(handler, alignedAfter)})
        if (size != 0)
            return size;
    return 0;
}

ScriptFieldHandler GetScriptPlainRunReadHandler()
{
    return &ReadPlainRun;
}

uint32_t GetScriptPlainArrayReadSize(ScriptFieldHandler elementHandler, bool& alignedAfter)
{
    alignedAfter = false;
    if (elementHandler == nullptr)
        return 0;
    bool& a = alignedAfter;
    const ScriptFieldHandler h = elementHandler;
    for (uint32_t size : {PlainArrayReadSize<uint8_t, 0, kAlignArrayAndVector>(h, a),
                          PlainArrayReadSize<uint16_t, 0, kAlignAfterVector>(h, a),
                          PlainArrayReadSize<int8_t, 0, kAlignAfterVector>(h, a),
                          PlainArrayReadSize<int16_t, 0, kAlignAfterVector>(h, a),
                          PlainArrayReadSize<int32_t, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<uint32_t, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<int64_t, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<uint64_t, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<float, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<double, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<Vector2f, kFlowStyleFlag, kNoAlignment>(h, a),
                          PlainArrayReadSize<Vector3f, kFlowStyleFlag, kNoAlignment>(h, a),
                          PlainArrayReadSize<Vector4f, kFlowStyleFlag, kNoAlignment>(h, a),
                          PlainArrayReadSize<Rectf, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<Quaternionf, kFlowStyleFlag, kNoAlignment>(h, a),
                          PlainArrayReadSize<Matrix4x4f, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<ScriptAABB, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<ScriptColorRGBAf, kFlowStyleFlag, kNoAlignment>(h, a),
                          PlainArrayReadSize<ColorRGBA32, 0, kNoAlignment>(h, a),
                          PlainArrayReadSize<BitField, 0, kNoAlignment>(h, a)})
        if (size != 0)
            return size;
    return 0;
}

ScriptFieldHandler GetScriptPlainArrayFieldReadHandler()
{
    return &ReadPlainArrayField;
}

ScriptFieldHandler GetScriptStepGroupReadHandler()
{
    return &ReadStepGroup;
}
