#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"

#include <atomic>
#include <type_traits>

#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Serialization/ScriptCollectionAccessor.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Scripting/Serialization/ScriptTransferTraits.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

// ---- Running lists ------------------------------------------------------------------------------

void RunChildCommands(const ScriptFieldCommand* first, const ScriptFieldCommand* end, void* transfer,
                      const ScriptInstanceLocation& location)
{
    ScriptCommandRunState state;
    // Member by member: a block copy of the location reads and writes it in 16-byte pieces that
    // straddle the members, so the caller's member stores cannot be forwarded to those loads, nor
    // the pieces to the handlers' loads of `pointer` (a stall of a dozen cycles or more per value
    // run). The fence (no instruction) keeps the compiler from joining the copies again.
    state.location.isObject = location.isObject;
    state.location.pointer = location.pointer;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    state.location.klass = location.klass;
    state.location.offset = location.offset;
    state.next = first;
    state.end = end;
    state.transfer = transfer;
    while (state.next < state.end)
    {
        const ScriptFieldCommand& command = *state.next++;
        command.handler(command, state);
    }
}

void RunScriptCommands(const ScriptFieldCommandList& list, void* transfer, const ScriptInstanceLocation& location)
{
    const ScriptFieldCommand* first = list.commands.data();
    RunChildCommands(first, first + list.commands.size(), transfer, location);
}

// ---- Locations ----------------------------------------------------------------------------------

ScriptInstanceLocation GetReferenceFieldLocation(ScriptingFieldPtr field, const ScriptInstanceLocation& owner,
                                                 bool store)
{
    ScriptInstanceLocation location;
    if (owner.pointer == nullptr)
        return location;
    ScriptingObjectPtr* slot =
        static_cast<ScriptingObjectPtr*>(ScriptFieldStorage(owner, ScriptingFieldGetOffset(field)));
    ScriptingClassPtr klass = ScriptingClassFromType(ScriptingFieldGetType(field));
    ScriptingObjectPtr instance = ScriptingSlotLoad(slot);
    if (instance == nullptr)
    {
        instance = ScriptingObjectNewLogged(klass);
        if (store && instance != nullptr)
            ScriptingSlotStore(slot, instance);
    }
    location.pointer = instance;
    location.klass = klass;
    return location;
}

ScriptInstanceLocation GetNestedInstanceLocation(const ScriptFieldCommand& command, const ScriptInstanceLocation& owner)
{
    const bool isStruct = command.typeCode == 17;
    if (owner.pointer == nullptr)
    {
        // Describing a class without an instance (elements in a type-tree build).
        ScriptInstanceLocation location;
        location.klass = command.fieldClass;
        if (!isStruct)
            location.pointer = ScriptingObjectNew(command.fieldClass);
        return location;
    }
    if (!isStruct)
        return GetReferenceFieldLocation(command.field, owner, true);
    ScriptInstanceLocation location;
    location.isObject = 0;
    location.pointer = owner.pointer;
    location.klass = command.fieldClass;
    location.offset = owner.isObject
                          ? command.fieldOffset
                          : owner.offset + command.fieldOffset - static_cast<int32_t>(kScriptingObjectHeaderSize);
    return location;
}

ScriptInstanceLocation GetArrayElementLocation(ScriptingArrayPtr array, ScriptingClassPtr elementClass, int32_t index)
{
    ScriptInstanceLocation location;
    location.isObject = 0;
    location.pointer = array;
    location.klass = elementClass;
    location.offset = static_cast<int32_t>(kScriptingArrayHeaderSize) +
                      index * static_cast<int32_t>(ScriptingClassArrayElementSize(elementClass));
    return location;
}

// ---- Container handlers ---------------------------------------------------------------------------

namespace
{
constexpr int32_t kListTypeCode = 21; // generic instance

// The name of an element class in type trees ("Generic Code" when unknown).
const char* ElementTypeName(const ScriptFieldCommand& command)
{
    return command.elementClassName != nullptr ? command.elementClassName : "Generic Code";
}

// The memory a type-tree node describes: the object, or the inline value.
const void* ValueAddress(const ScriptInstanceLocation& location)
{
    if (location.pointer == nullptr)
        return nullptr;
    if (location.isObject)
        return location.pointer;
    return reinterpret_cast<const char*>(location.pointer) + location.offset;
}

template<class Transfer>
void NestedClassHandler(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptFieldCommand* first = state.next;
    const ScriptFieldCommand* end = first + command.childCount;
    state.next = end;
    const ScriptInstanceLocation location = GetNestedInstanceLocation(command, state.location);
    Transfer& transfer = state.GetTransfer<Transfer>();
    if constexpr (kIsRemap<Transfer>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlag(command.metaFlags);
        RunChildCommands(first, end, state.transfer, location);
        if (command.metaFlags != 0)
            transfer.PopMetaFlag();
    }
    else if constexpr (kIsBuild<Transfer>)
    {
        transfer.BeginTransfer(command.fieldName, command.typeName, ValueAddress(location), command.metaFlags);
        RunChildCommands(first, end, state.transfer, location);
        transfer.EndTransfer();
    }
    else if constexpr (kIsTreeRead<Transfer>)
    {
        // Any stored type name is accepted for a nested class: the lookup never asks for a converter.
        const int result = transfer.BeginTransfer(command.fieldName, command.typeName, nullptr, 1);
        if (result == 0)
            return; // not stored: the (possibly new) instance keeps its values
        if (result > 0)
            RunChildCommands(first, end, state.transfer, location);
        transfer.EndTransfer();
    }
    else
    {
        RunChildCommands(first, end, state.transfer, location);
    }
}

// A field holding no array (count -1) is written as an empty one, never stored into the field.
inline void WriteMissingArrayAsEmpty(ScriptArrayRecord& record, ScriptingClassPtr elementClass)
{
    record.array = ScriptingArrayNew(elementClass, ScriptingClassArrayElementSize(elementClass), 0);
    record.count = 0;
}

// Runs the element handler over the record, then moves the cursor past the commands the array owns.
inline void RunElementHandler(const ScriptFieldCommand& command, ScriptCommandRunState& state,
                              ScriptArrayRecord& record, const ScriptFieldCommand* childrenEnd)
{
    ScriptArrayRecord* outer = state.array;
    state.array = &record;
    command.elementHandler(command, state);
    state.array = outer;
    state.next = childrenEnd;
}

// Binary reads and writes of a plain array field (not a list): the array sits in the field
// itself, so the record is loaded from (and stored to) the field's slot without the collection
// accessor's lookups.
template<class Transfer>
void PlainArrayHandler(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptFieldCommand* childrenEnd = state.next + command.childCount;
    ScriptingObjectPtr* slot =
        static_cast<ScriptingObjectPtr*>(ScriptFieldStorage(state.location, command.fieldOffset));
    ScriptArrayRecord record;
    if (slot != nullptr)
    {
        record.array = ScriptingSlotLoad(slot);
        if (record.array != nullptr)
            record.count = static_cast<int32_t>(ScriptingArrayLength(record.array));
    }
    if constexpr (kIsWrite<Transfer>)
        if (record.count == -1)
            WriteMissingArrayAsEmpty(record, ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(command.field)));
    RunElementHandler(command, state, record, childrenEnd);
    if constexpr (kIsBinaryRead<Transfer>)
        if (slot != nullptr && record.count != -1)
            ScriptingSlotStore(slot, record.array);
}

template<class Transfer>
void ArrayHandler(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    // Only a generic instance can be a list.
    if constexpr (kIsBinaryRead<Transfer> || kIsWrite<Transfer>)
        if (command.typeCode != kListTypeCode)
            return PlainArrayHandler<Transfer>(command, state);
    // An array of nested classes owns the commands after it; a leaf array owns none.
    const ScriptFieldCommand* childrenEnd = state.next + command.childCount;
    ScriptCollectionAccessor accessor(command.field, state.location);
    ScriptArrayRecord record;
    if (state.location.pointer != nullptr)
        record = accessor.GetCollectionArray();
    if constexpr (kIsWrite<Transfer> || kIsRemap<Transfer>)
        if (record.count == -1)
            WriteMissingArrayAsEmpty(record, accessor.GetCollectionElementClass());
    RunElementHandler(command, state, record, childrenEnd);

    if constexpr (kIsBinaryRead<Transfer> || kIsTreeRead<Transfer>)
    {
        if (record.count != -1)
            accessor.StoreCollectionArray(record);
    }
    else if constexpr (kIsRemap<Transfer>)
    {
        if (record.count != -1 && state.GetTransfer<Transfer>().IsReadingPPtr())
            accessor.StoreCollectionArray(record);
    }
}

// Where element `index` of an array of nested classes lives; a null class element is replaced by
// a new, constructed instance.
ScriptInstanceLocation ElementLocation(ScriptingArrayPtr array, ScriptingClassPtr elementClass, bool valueType,
                                       int32_t index)
{
    if (valueType)
        return GetArrayElementLocation(array, elementClass, index);
    ScriptInstanceLocation location;
    location.klass = elementClass;
    location.pointer = ScriptingArrayLoadReference(array, index);
    if (location.pointer == nullptr)
    {
        location.pointer = ScriptingObjectNewLogged(elementClass);
        ScriptingArrayStoreReference(array, index, location.pointer);
    }
    return location;
}

void RunForEveryElement(const ScriptFieldCommand* first, const ScriptFieldCommand* end, void* transfer,
                        const ScriptArrayRecord& record, ScriptingClassPtr elementClass)
{
    if (record.array == nullptr)
        return;
    const bool valueType = ScriptingClassIsValueType(elementClass);
    for (int32_t i = 0; i < record.count; ++i)
        RunChildCommands(first, end, transfer, ElementLocation(record.array, elementClass, valueType, i));
}

// Makes the record hold `count` elements (a new array unless the count already matches).
void ResizeClassArray(ScriptArrayRecord& record, ScriptingClassPtr elementClass, int32_t count)
{
    if (record.count == count && record.array != nullptr)
        return;
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, ScriptingClassArrayElementSize(elementClass), count);
    if (array == nullptr)
        return;
    record.array = array;
    record.count = count;
}

template<class Transfer>
void ArrayOfClassHandler(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptFieldCommand* first = state.next;
    const ScriptFieldCommand* end = first + command.childCount;
    state.next = end;
    ScriptArrayRecord& record = *state.array;
    ScriptingClassPtr elementClass = command.targetClass;
    Transfer& transfer = state.GetTransfer<Transfer>();

    if constexpr (kIsWrite<Transfer>)
    {
        int32_t count = record.count < 0 ? 0 : record.count;
        transfer.Transfer(count, "size");
        RunForEveryElement(first, end, state.transfer, record, elementClass);
    }
    else if constexpr (kIsBinaryRead<Transfer>)
    {
        // Elements take at least one byte each: a count beyond the data is refused as 0.
        const int32_t count = transfer.ReadArrayCount(1);
        ResizeClassArray(record, elementClass, count);
        RunForEveryElement(first, end, state.transfer, record, elementClass);
    }
    else if constexpr (kIsRemap<Transfer>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlag(command.metaFlags);
        RunForEveryElement(first, end, state.transfer, record, elementClass);
        if (command.metaFlags != 0)
            transfer.PopMetaFlag();
    }
    else if constexpr (kIsBuild<Transfer>)
    {
        transfer.BeginTransfer(command.fieldName, ElementTypeName(command), nullptr, command.metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", kNoTransferFlags);
        // One element describes them all, made without an instance.
        ScriptInstanceLocation described;
        described.klass = elementClass;
        if (!ScriptingClassIsValueType(elementClass))
            described.pointer = ScriptingObjectNew(elementClass);
        transfer.BeginTransfer("data", ElementTypeName(command), nullptr, kNoTransferFlags);
        RunChildCommands(first, end, state.transfer, described);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsTreeRead<Transfer>)
    {
        const int result = transfer.BeginTransfer(command.fieldName, ElementTypeName(command), nullptr, 1);
        if (result == 0)
            return;
        if (result > 0)
        {
            int32_t count = 0;
            if (transfer.BeginArrayTransfer("Array", "Array", count))
            {
                ResizeClassArray(record, elementClass, count);
                if (record.array != nullptr && record.count == count)
                {
                    const bool valueType = ScriptingClassIsValueType(elementClass);
                    for (int32_t i = 0; i < count; ++i)
                    {
                        // Each element is found from the previous one (fixed-size ones by index).
                        const int found = transfer.BeginTransfer("data", ElementTypeName(command), nullptr, 1);
                        if (found == 0)
                            break;
                        if (found > 0)
                            RunChildCommands(first, end, state.transfer,
                                             ElementLocation(record.array, elementClass, valueType, i));
                        transfer.EndTransfer();
                    }
                }
                transfer.EndArrayTransfer();
            }
        }
        transfer.EndTransfer();
    }
}

// ---- Serialization callbacks ----------------------------------------------------------------------

template<class Transfer>
bool CallsCallback(const ScriptFieldCommand& command, Transfer& transfer)
{
    if constexpr (kIsWrite<Transfer>)
        return command.beforeSerialize != 0;
    else if constexpr (kIsBinaryRead<Transfer> || kIsTreeRead<Transfer>)
        return command.afterDeserialize != 0;
    else if constexpr (kIsRemap<Transfer>)
        return command.beforeSerialize != 0 || (command.afterDeserialize != 0 && transfer.IsReadingPPtr());
    else
        return false;
}

template<class Transfer>
void CallbackHandler(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if (command.callbackMethod == nullptr || state.location.pointer == nullptr ||
        !CallsCallback(command, state.GetTransfer<Transfer>()))
        return;
    ScriptingExceptionPtr exception = nullptr;
    if (state.location.isObject)
    {
        ScriptingCall call(state.location.pointer, command.callbackMethod);
        call.Invoke(&exception, false);
    }
    else
    {
        void* value = reinterpret_cast<char*>(state.location.pointer) + state.location.offset;
        ScriptingCall call = ScriptingCall::ScriptingCallForObjectMethod(value, command.callbackMethod);
        call.Invoke(&exception, false);
    }
}

template<class Transfer>
constexpr ScriptKindHandlers HandlersOf()
{
    ScriptKindHandlers handlers;
    handlers.nestedClass = &NestedClassHandler<Transfer>;
    handlers.array = &ArrayHandler<Transfer>;
    handlers.arrayOfClass = &ArrayOfClassHandler<Transfer>;
    handlers.callback = &CallbackHandler<Transfer>;
    return handlers;
}

const ScriptKindHandlers s_BinaryRead = HandlersOf<BinaryReadTransfer<false>>();
const ScriptKindHandlers s_SwappedBinaryRead = HandlersOf<BinaryReadTransfer<true>>();
const ScriptKindHandlers s_BinaryWrite = HandlersOf<BinaryWriteTransfer>();
const ScriptKindHandlers s_TypeTreeRead = HandlersOf<TypeTreeReadTransfer>();
const ScriptKindHandlers s_TypeTreeBuild = HandlersOf<TypeTreeBuildTransfer>();
const ScriptKindHandlers s_RemapReferences = HandlersOf<ReferenceRemapTransfer>();
} // namespace

const ScriptKindHandlers* GetScriptKindHandlers(ScriptTransferKind kind)
{
    switch (kind)
    {
        case kScriptBinaryRead: return &s_BinaryRead;
        case kScriptSwappedBinaryRead: return &s_SwappedBinaryRead;
        case kScriptBinaryWrite: return &s_BinaryWrite;
        case kScriptTypeTreeRead: return &s_TypeTreeRead;
        case kScriptTypeTreeBuild: return &s_TypeTreeBuild;
        case kScriptRemapReferences: return &s_RemapReferences;
        default: return nullptr;
    }
}
