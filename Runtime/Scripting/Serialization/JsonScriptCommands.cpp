#include "Runtime/Scripting/Serialization/JsonScriptCommands.h"

#include <limits>

#include <rapidjson/document.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Serialization/JsonFieldConverters.h"
#include "Runtime/Scripting/Serialization/ScriptCollectionAccessor.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"
#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

namespace
{
const char kGenericTypeName[] = "Generic Code";

JsonWriteTransfer& Writer(ScriptCommandRunState& state)
{
    return state.GetTransfer<JsonWriteTransfer>();
}

JsonReadTransfer& Reader(ScriptCommandRunState& state)
{
    return state.GetTransfer<JsonReadTransfer>();
}

// The commands of a nested group: the `childCount` commands after the cursor, which the cursor
// then skips.
struct ChildCommands
{
    const ScriptFieldCommand* first;
    const ScriptFieldCommand* end;
};

ChildCommands TakeChildren(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptFieldCommand* first = state.next;
    // A malformed count never runs past the list.
    const ScriptFieldCommand* end =
        command.childCount >= 0 && command.childCount <= state.end - first ? first + command.childCount : state.end;
    state.next = end;
    return {first, end};
}

const char* ClassTypeName(ScriptingClassPtr klass)
{
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    return name != nullptr ? name : kGenericTypeName;
}

// ---- Nested serializable classes and structs ---------------------------------------------------

void WriteNestedField(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptInstanceLocation nested = GetNestedInstanceLocation(command, state.location);
    const ChildCommands children = TakeChildren(command, state);
    JsonWriteTransfer& transfer = Writer(state);
    if (!transfer.BeginTransfer(command.fieldName, command.metaFlags))
        return;
    RunChildCommands(children.first, children.end, state.transfer, nested);
    transfer.EndTransfer();
}

void ReadNestedField(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    // Before the member is looked up: a null nested-class field receives its new instance even
    // when the JSON has no member for it.
    const ScriptInstanceLocation nested = GetNestedInstanceLocation(command, state.location);
    const ChildCommands children = TakeChildren(command, state);
    JsonReadTransfer& transfer = Reader(state);
    if (!transfer.BeginTransfer(command.fieldName, ClassTypeName(command.targetClass), command.metaFlags))
        return;
    RunChildCommands(children.first, children.end, state.transfer, nested);
    transfer.EndTransfer();
}

// ---- Arrays and lists --------------------------------------------------------------------------

void WriteArrayField(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptCollectionAccessor accessor(command.field, state.location);
    ScriptArrayRecord record;
    if (state.location.pointer != nullptr)
        record = accessor.GetCollectionArray();
    if (record.count == -1)
    {
        // A null array or list is written as []; the empty array is not stored.
        ScriptingClassPtr elementClass = command.targetClass;
        record.array = ScriptingArrayNew(elementClass, ScriptingClassArrayElementSize(elementClass), 0);
        record.count = 0;
    }
    ScriptArrayRecord* const outer = state.array;
    state.array = &record;
    command.elementHandler(command, state);
    state.array = outer;
}

void ReadArrayField(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ScriptCollectionAccessor accessor(command.field, state.location);
    ScriptArrayRecord record;
    if (state.location.pointer != nullptr)
    {
        record = accessor.GetCollectionArray();
        // A list without an item array (as a new list has) holds no elements: it is an empty
        // list, not a missing one.
        if (accessor.IsList() && record.count == -1)
            record.count = 0;
    }
    ScriptArrayRecord* const outer = state.array;
    state.array = &record;
    command.elementHandler(command, state);
    state.array = outer;
    // A null array stays null when nothing was read; a null list holds a new empty list.
    if (record.count != -1 && state.location.pointer != nullptr)
        accessor.StoreCollectionArray(record);
}

// Element `index` of an array of nested classes: structs inline; a null class element is replaced
// by a new constructed instance stored into the array.
ScriptInstanceLocation NestedElementLocation(ScriptingArrayPtr array, ScriptingClassPtr elementClass, int32_t index)
{
    if (ScriptingClassIsValueType(elementClass))
        return GetArrayElementLocation(array, elementClass, index);
    ScriptingObjectPtr element = ScriptingArrayLoadReference(array, index);
    if (element == nullptr)
    {
        element = ScriptingObjectNewLogged(elementClass);
        ScriptingArrayStoreReference(array, index, element);
    }
    return ScriptInstanceLocation{1, element, elementClass, -1};
}

void WriteNestedArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ChildCommands children = TakeChildren(command, state);
    JsonWriteTransfer& transfer = Writer(state);
    if (!transfer.BeginArrayTransfer(command.fieldName, command.metaFlags))
        return;
    const ScriptArrayRecord& record = *state.array;
    for (int32_t i = 0; i < record.count; ++i)
    {
        const ScriptInstanceLocation element = NestedElementLocation(record.array, command.targetClass, i);
        transfer.BeginTransfer("data", kNoTransferFlags);
        RunChildCommands(children.first, children.end, state.transfer, element);
        transfer.EndTransfer();
    }
    transfer.EndTransfer();
}

void ResizeRecord(ScriptArrayRecord& record, ScriptingClassPtr elementClass, int32_t count)
{
    if (record.count == count && record.array != nullptr)
        return;
    record.array = ScriptingArrayNew(elementClass, ScriptingClassArrayElementSize(elementClass), count);
    record.count = record.array != nullptr ? count : -1;
}

void LogUnexpectedNodeType()
{
    LogErrorMessage("Unexpected node type.");
}

void ReadNestedArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    const ChildCommands children = TakeChildren(command, state);
    JsonReadTransfer& transfer = Reader(state);
    if (!transfer.BeginTransfer(command.fieldName, "Array", command.metaFlags))
        return;
    ScriptArrayRecord& record = *state.array;
    const JsonValue& node = *transfer.GetCurrentNode();
    if (node.IsNull())
        ResizeRecord(record, command.targetClass, 0);
    else if (!node.IsArray())
        LogUnexpectedNodeType();
    else if (node.Size() > static_cast<rapidjson::SizeType>(std::numeric_limits<int32_t>::max()))
        LogErrorMessage("JSON array is too long for a script array.");
    else
    {
        const int32_t count = static_cast<int32_t>(node.Size());
        ResizeRecord(record, command.targetClass, count);
        const char* elementTypeName = ClassTypeName(command.targetClass);
        for (int32_t i = 0; i < count && record.array != nullptr; ++i)
        {
            const ScriptInstanceLocation element = NestedElementLocation(record.array, command.targetClass, i);
            transfer.EnterNode(node[static_cast<rapidjson::SizeType>(i)], elementTypeName);
            RunChildCommands(children.first, children.end, state.transfer, element);
            transfer.LeaveNode();
        }
    }
    transfer.EndTransfer();
}

// ---- Serialization callbacks -------------------------------------------------------------------

void InvokeCallback(const ScriptFieldCommand& command, const ScriptInstanceLocation& location)
{
    if (command.callbackMethod == nullptr || location.pointer == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    if (location.isObject)
    {
        ScriptingCall call(location.pointer, command.callbackMethod);
        // Only engine objects have an identifier to log the exception against.
        if (ScriptingClassIsSubclassOf(location.klass, GetCommonScriptingClasses().object))
            call.instanceID = ScriptingObjectToInstanceID(location.pointer);
        call.Invoke(&exception, false);
    }
    else
    {
        ScriptingCall call = ScriptingCall::ScriptingCallForObjectMethod(
            reinterpret_cast<char*>(location.pointer) + location.offset, command.callbackMethod);
        call.Invoke(&exception, false);
    }
}

void WriteCallback(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if (command.beforeSerialize)
        InvokeCallback(command, state.location);
}

void ReadCallback(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    if (command.afterDeserialize)
        InvokeCallback(command, state.location);
}
} // namespace

JsonContainerHandlers GetJsonContainerHandlers(ScriptTransferKind kind)
{
    if (kind == kScriptJsonWrite)
        return {&WriteNestedField, &WriteArrayField, &WriteNestedArray, &WriteCallback};
    if (kind == kScriptJsonRead)
        return {&ReadNestedField, &ReadArrayField, &ReadNestedArray, &ReadCallback};
    return JsonContainerHandlers{};
}

// ---- The JSON kinds in the list builder ------------------------------------------------------------

namespace
{
ScriptFieldHandlerSet WriteConverters(JsonFieldType type)
{
    return GetJsonFieldConverters(kScriptJsonWrite, type);
}

ScriptFieldHandlerSet ReadConverters(JsonFieldType type)
{
    return GetJsonFieldConverters(kScriptJsonRead, type);
}

template<ScriptFieldHandlerSet (*Converters)(JsonFieldType)>
ScriptFieldHandlerSet PrimitiveConverters(int32_t typeCode)
{
    JsonFieldType type;
    return JsonFieldTypeFromTypeCode(typeCode, type) ? Converters(type) : ScriptFieldHandlerSet{};
}

template<ScriptFieldHandlerSet (*Converters)(JsonFieldType)>
ScriptFieldHandlerSet ValueTypeConverters(ScriptValueFieldType type)
{
    switch (type)
    {
        case kScriptVector2Field: return Converters(kJsonFieldVector2);
        case kScriptVector3Field: return Converters(kJsonFieldVector3);
        case kScriptVector4Field: return Converters(kJsonFieldVector4);
        case kScriptRectField: return Converters(kJsonFieldRect);
        case kScriptQuaternionField: return Converters(kJsonFieldQuaternion);
        case kScriptMatrix4x4Field: return Converters(kJsonFieldMatrix4x4);
        case kScriptBoundsField: return Converters(kJsonFieldBounds);
        case kScriptColorField: return Converters(kJsonFieldColor);
        case kScriptColor32Field: return Converters(kJsonFieldColor32);
        case kScriptLayerMaskField: return Converters(kJsonFieldLayerMask);
    }
    return ScriptFieldHandlerSet{};
}

template<ScriptFieldHandlerSet (*Converters)(JsonFieldType)>
ScriptFieldHandlerSet CurveStyleConverters(ScriptCurveStyleFieldType type)
{
    switch (type)
    {
        case kScriptAnimationCurveField: return Converters(kJsonFieldAnimationCurve);
        case kScriptGradientField: return Converters(kJsonFieldGradient);
        case kScriptRectOffsetField: return Converters(kJsonFieldRectOffset);
        case kScriptGUIStyleField: return Converters(kJsonFieldGUIStyle);
    }
    return ScriptFieldHandlerSet{};
}

template<ScriptFieldHandlerSet (*Converters)(JsonFieldType)>
ScriptFieldHandlerSet ReferenceConverters()
{
    return Converters(kJsonFieldObjectReference);
}

template<ScriptTransferKind Kind, ScriptFieldHandlerSet (*Converters)(JsonFieldType)>
ScriptModuleKindHandlers MakeKindHandlers()
{
    ScriptModuleKindHandlers handlers;
    const JsonContainerHandlers containers = GetJsonContainerHandlers(Kind);
    handlers.containers.nestedClass = containers.nestedClass;
    handlers.containers.array = containers.array;
    handlers.containers.arrayOfClass = containers.classArray;
    handlers.containers.callback = containers.callback;
    handlers.primitive = &PrimitiveConverters<Converters>;
    handlers.valueType = &ValueTypeConverters<Converters>;
    handlers.curveStyle = &CurveStyleConverters<Converters>;
    handlers.reference = &ReferenceConverters<Converters>;
    return handlers;
}

// The builder learns the JSON handlers once, before the first JSON list is built.
void EnsureJsonKindHandlers()
{
    static const bool s_Installed = [] {
        static const ScriptModuleKindHandlers s_Write = MakeKindHandlers<kScriptJsonWrite, &WriteConverters>();
        static const ScriptModuleKindHandlers s_Read = MakeKindHandlers<kScriptJsonRead, &ReadConverters>();
        SetScriptModuleKindHandlers(kScriptJsonWrite, &s_Write);
        SetScriptModuleKindHandlers(kScriptJsonRead, &s_Read);
        return true;
    }();
    (void)s_Installed;
}

void AddJsonList(ScriptingClassPtr klass, ScriptCommandListCache& cache, uint8_t depthWarningReported,
                 ScriptTransferKind kind)
{
    ScriptFieldCommandList list;
    list.depthWarningReported = depthWarningReported;
    BuildJsonCommandList(klass, kind, list);
    AddScriptCommandListSlot(cache, ScriptTransferKey{kind, 0}, std::move(list));
}

void BuildJsonWriteListForCache(ScriptingClassPtr klass, ScriptCommandListCache& cache, uint8_t depthWarningReported)
{
    AddJsonList(klass, cache, depthWarningReported, kScriptJsonWrite);
}

void BuildJsonReadListForCache(ScriptingClassPtr klass, ScriptCommandListCache& cache, uint8_t depthWarningReported)
{
    AddJsonList(klass, cache, depthWarningReported, kScriptJsonRead);
}
} // namespace

void BuildJsonCommandList(ScriptingClassPtr klass, ScriptTransferKind kind, ScriptFieldCommandList& list)
{
    if (kind != kScriptJsonWrite && kind != kScriptJsonRead)
        return;
    EnsureJsonKindHandlers();
    BuildScriptCommandList(klass, ScriptTransferKey{kind, 0}, list);
}

void RegisterJsonCommandListBuilders()
{
    EnsureJsonKindHandlers();
    RegisterScriptCommandListBuilder(&BuildJsonWriteListForCache);
    RegisterScriptCommandListBuilder(&BuildJsonReadListForCache);
}

void UnregisterJsonCommandListBuilders()
{
    UnregisterScriptCommandListBuilder(&BuildJsonWriteListForCache);
    UnregisterScriptCommandListBuilder(&BuildJsonReadListForCache);
}
