#include "Runtime/Scripting/Serialization/ScriptCurveStyleTransfers.h"

#include <type_traits>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
// The wrapper's first field, right after the object header: the native value's address.
template<class Native>
Native* NativeValueOf(ScriptingObjectPtr managed)
{
    return static_cast<Native*>(ScriptingObjectGetRecordPtr(managed));
}

template<class Native>
void CopyToNative(ScriptingObjectPtr managed, ScriptingClassPtr klass, Native& out)
{
    // A null field is stored as what a new object of the class holds.
    if (managed == nullptr && klass != nullptr)
        managed = ScriptingObjectNewLogged(klass);
    if (const Native* native = NativeValueOf<Native>(managed))
        out = *native;
}

template<class Native>
ScriptingObjectPtr CopyToManaged(const Native& value, ScriptingObjectPtr managed, ScriptingClassPtr klass)
{
    if (managed == nullptr && klass != nullptr)
        managed = ScriptingObjectNewLogged(klass);
    if (Native* native = NativeValueOf<Native>(managed))
        *native = value;
    return managed;
}

template<class Native>
void AfterRead(ScriptingObjectPtr object)
{
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeGUIStyleAfterDeserialize(object);
}

int32_t RecordCount(const ScriptArrayRecord& record)
{
    if (record.array == nullptr || record.count <= 0)
        return 0;
    // A list's size field is plain managed data: never trust it beyond its item array.
    const int64_t length = ScriptingArrayLength(record.array);
    return record.count < length ? record.count : static_cast<int32_t>(length);
}

// The vector is sized to the managed count; null elements stay the native default.
template<class Native>
void ManagedArrayToNativeVector(const ScriptArrayRecord& record, dynamic_array<Native>& out)
{
    const int32_t count = RecordCount(record);
    out.resize_initialized(static_cast<size_t>(count), Native());
    for (int32_t i = 0; i < count; ++i)
        if (const Native* native = NativeValueOf<Native>(ScriptingArrayLoadReference(record.array, i)))
            out[i] = *native;
}

// A new array of the element class when the count differs; every element then receives its value,
// missing objects being made.
template<class Native>
void NativeVectorToManagedArray(const dynamic_array<Native>& values, ScriptingClassPtr elementClass,
                                ScriptArrayRecord& record)
{
    const int32_t count = static_cast<int32_t>(values.size());
    if (record.array == nullptr || record.count != count)
    {
        ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
        if (array == nullptr)
            return;
        record.array = array;
        record.count = count;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = ScriptingArrayLoadReference(record.array, i);
        ScriptingArrayStoreReference(record.array, i, CopyToManaged(values[i], element, elementClass));
    }
}

template<class Native>
void AfterReadAll(const ScriptArrayRecord& record)
{
    if constexpr (std::is_same_v<Native, GUIStyle>)
    {
        const int32_t count = RecordCount(record);
        for (int32_t i = 0; i < count; ++i)
            InvokeGUIStyleAfterDeserialize(ScriptingArrayLoadReference(record.array, i));
    }
}

ScriptingObjectPtr* FieldSlot(const ScriptFieldCommand& command, const ScriptCommandRunState& state)
{
    return static_cast<ScriptingObjectPtr*>(ScriptFieldStorage(state.location, command.fieldOffset));
}

// Copies a value read into the field's object (a new one for a null field) and stores it.
template<class Native>
void StoreField(const ScriptFieldCommand& command, const ScriptCommandRunState& state, const Native& value)
{
    ScriptingObjectPtr* slot = FieldSlot(command, state);
    if (slot == nullptr)
        return;
    ScriptingObjectPtr object = CopyToManaged(value, ScriptingSlotLoad(slot), command.fieldClass);
    ScriptingSlotStore(slot, object);
    AfterRead<Native>(object);
}

template<class Native>
struct ValueHandlers
{
    // ---- Single fields ----
    static void Write(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        BinaryWriteTransfer& transfer = state.GetTransfer<BinaryWriteTransfer>();
        Native value;
        const ScriptingObjectPtr* slot = FieldSlot(command, state);
        CopyToNative(slot != nullptr ? ScriptingSlotLoad(slot) : nullptr, command.fieldClass, value);
        transfer.Transfer(value, command.fieldName, command.metaFlags);
    }

    template<bool kSwap>
    static void Read(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        BinaryReadTransfer<kSwap>& transfer = state.GetTransfer<BinaryReadTransfer<kSwap>>();
        Native value;
        transfer.Transfer(value, command.fieldName, command.metaFlags);
        StoreField(command, state, value);
    }

    static void BuildTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        TypeTreeBuildTransfer& transfer = state.GetTransfer<TypeTreeBuildTransfer>();
        Native value;
        transfer.Transfer(value, command.fieldName, command.metaFlags);
    }

    static void ReadTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        TypeTreeReadTransfer& transfer = state.GetTransfer<TypeTreeReadTransfer>();
        // Members the stored data lacks keep the temporary's defaults, not the object's values.
        Native value;
        transfer.Transfer(value, command.fieldName, command.metaFlags);
        if (transfer.DidReadLastProperty())
            StoreField(command, state, value);
    }

    static void Remap(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
        ScriptingObjectPtr* slot = FieldSlot(command, state);
        if (slot == nullptr)
            return;
        Native value;
        CopyToNative(ScriptingSlotLoad(slot), command.fieldClass, value);
        if constexpr (SerializeTraits<Native>::MightContainPPtr())
            transfer.Transfer(value, command.fieldName, command.metaFlags);
        ScriptingSlotStore(slot, CopyToManaged(value, ScriptingSlotLoad(slot), command.fieldClass));
    }

    // ---- Arrays and lists ----
    static void WriteArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        BinaryWriteTransfer& transfer = state.GetTransfer<BinaryWriteTransfer>();
        dynamic_array<Native> values(kMemTempAlloc);
        if (state.array != nullptr)
            ManagedArrayToNativeVector(*state.array, values);
        transfer.Transfer(values, command.fieldName, command.metaFlags);
    }

    template<bool kSwap>
    static void ReadArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        BinaryReadTransfer<kSwap>& transfer = state.GetTransfer<BinaryReadTransfer<kSwap>>();
        dynamic_array<Native> values(kMemTempAlloc);
        transfer.Transfer(values, command.fieldName, command.metaFlags);
        if (state.array == nullptr)
            return;
        NativeVectorToManagedArray(values, command.targetClass, *state.array);
        AfterReadAll<Native>(*state.array);
    }

    static void BuildArrayTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        TypeTreeBuildTransfer& transfer = state.GetTransfer<TypeTreeBuildTransfer>();
        dynamic_array<Native> values(kMemTempAlloc);
        transfer.Transfer(values, command.fieldName, command.metaFlags);
    }

    static void ReadArrayTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        TypeTreeReadTransfer& transfer = state.GetTransfer<TypeTreeReadTransfer>();
        dynamic_array<Native> values(kMemTempAlloc);
        transfer.Transfer(values, command.fieldName, command.metaFlags);
        if (!transfer.DidReadLastProperty() || state.array == nullptr)
            return;
        NativeVectorToManagedArray(values, command.targetClass, *state.array);
        AfterReadAll<Native>(*state.array);
    }

    static void RemapArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
    {
        ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
        if (state.array == nullptr)
            return;
        dynamic_array<Native> values(kMemTempAlloc);
        ManagedArrayToNativeVector(*state.array, values);
        if constexpr (SerializeTraits<Native>::MightContainPPtr())
            transfer.Transfer(values, command.fieldName, command.metaFlags);
        NativeVectorToManagedArray(values, command.targetClass, *state.array);
    }

    static ScriptFieldHandlerSet ForKind(ScriptTransferKind kind)
    {
        switch (kind)
        {
            case kScriptBinaryRead: return ScriptFieldHandlerSet{&Read<false>, &ReadArray<false>};
            case kScriptSwappedBinaryRead: return ScriptFieldHandlerSet{&Read<true>, &ReadArray<true>};
            case kScriptBinaryWrite: return ScriptFieldHandlerSet{&Write, &WriteArray};
            case kScriptTypeTreeRead: return ScriptFieldHandlerSet{&ReadTypeTree, &ReadArrayTypeTree};
            case kScriptTypeTreeBuild: return ScriptFieldHandlerSet{&BuildTypeTree, &BuildArrayTypeTree};
            case kScriptRemapReferences: return ScriptFieldHandlerSet{&Remap, &RemapArray};
            default: return ScriptFieldHandlerSet{};
        }
    }
};
} // namespace

ScriptFieldHandlerSet GetScriptCurveStyleHandlers(ScriptTransferKind kind, ScriptCurveStyleFieldType type)
{
    switch (type)
    {
        case kScriptAnimationCurveField: return ValueHandlers<AnimationCurve>::ForKind(kind);
        case kScriptGradientField: return ValueHandlers<Gradient>::ForKind(kind);
        case kScriptRectOffsetField: return ValueHandlers<RectOffset>::ForKind(kind);
        case kScriptGUIStyleField: return ValueHandlers<GUIStyle>::ForKind(kind);
        default: return ScriptFieldHandlerSet{};
    }
}

void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, AnimationCurve& out)
{
    CopyToNative(managed, klass, out);
}
void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, Gradient& out)
{
    CopyToNative(managed, klass, out);
}
void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, RectOffset& out)
{
    CopyToNative(managed, klass, out);
}
void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, GUIStyle& out)
{
    CopyToNative(managed, klass, out);
}

ScriptingObjectPtr NativeToManagedValue(const AnimationCurve& value, ScriptingObjectPtr managed,
                                        ScriptingClassPtr klass)
{
    return CopyToManaged(value, managed, klass);
}
ScriptingObjectPtr NativeToManagedValue(const Gradient& value, ScriptingObjectPtr managed, ScriptingClassPtr klass)
{
    return CopyToManaged(value, managed, klass);
}
ScriptingObjectPtr NativeToManagedValue(const RectOffset& value, ScriptingObjectPtr managed, ScriptingClassPtr klass)
{
    return CopyToManaged(value, managed, klass);
}
ScriptingObjectPtr NativeToManagedValue(const GUIStyle& value, ScriptingObjectPtr managed, ScriptingClassPtr klass)
{
    return CopyToManaged(value, managed, klass);
}

void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethodPtr method =
        CodeScriptCache::FindMethod(ScriptingObjectGetClass(style), "InternalOnAfterDeserialize");
    if (method == nullptr || !ScriptingMethodIsInstance(method) || ScriptingMethodGetParamCount(method) != 0)
        return;
    ScriptingCall call(style, method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
}
