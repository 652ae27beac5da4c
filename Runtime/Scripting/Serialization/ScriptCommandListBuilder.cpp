#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptCollectionAccessor.h"
#include "Runtime/Scripting/Serialization/ScriptCurveStyleTransfers.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Scripting/Serialization/ScriptReferenceTransfers.h"
#include "Runtime/Scripting/Serialization/ScriptValueTransfers.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "scriptrt/Class.h"
#include "scriptrt/String.h"

namespace
{
constexpr int32_t kTypeCodeValueType = 17;
constexpr int32_t kTypeCodeClass = 18;
constexpr int32_t kTypeCodeGenericInstance = 21;
constexpr int32_t kTypeCodeSingleDimensionArray = 29;
constexpr int32_t kMaxSerializationDepth = 8;

constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
constexpr uint32_t kFieldAccessBits = 0x0F;
constexpr uint32_t kFieldPublic = 6;

constexpr uint32_t kClassSerializable = 0x2000;

std::atomic<ScriptGUIStyleClassQuery> s_GUIStyleClassQuery{nullptr};

// Handlers of the kinds that modules bring, by kind.
constexpr int kKindSlots = 16;
std::atomic<const ScriptModuleKindHandlers*> s_ModuleKinds[kKindSlots];

const ScriptModuleKindHandlers* ModuleKind(ScriptTransferKind kind)
{
    return kind < kKindSlots ? s_ModuleKinds[kind].load(std::memory_order_acquire) : nullptr;
}

const ScriptKindHandlers* KindHandlersOf(ScriptTransferKind kind)
{
    if (const ScriptModuleKindHandlers* module = ModuleKind(kind))
        return &module->containers;
    return GetScriptKindHandlers(kind);
}

ScriptFieldHandlerSet PrimitiveHandlersOf(ScriptTransferKind kind, int32_t typeCode)
{
    if (const ScriptModuleKindHandlers* module = ModuleKind(kind))
        return module->primitive ? module->primitive(typeCode) : ScriptFieldHandlerSet{};
    return GetScriptPrimitiveHandlers(kind, typeCode);
}

ScriptFieldHandlerSet ValueTypeHandlersOf(ScriptTransferKind kind, ScriptValueFieldType type)
{
    if (const ScriptModuleKindHandlers* module = ModuleKind(kind))
        return module->valueType ? module->valueType(type) : ScriptFieldHandlerSet{};
    return GetScriptValueTypeHandlers(kind, type);
}

ScriptFieldHandlerSet CurveStyleHandlersOf(ScriptTransferKind kind, ScriptCurveStyleFieldType type)
{
    if (const ScriptModuleKindHandlers* module = ModuleKind(kind))
        return module->curveStyle ? module->curveStyle(type) : ScriptFieldHandlerSet{};
    return GetScriptCurveStyleHandlers(kind, type);
}

ScriptFieldHandlerSet ReferenceHandlersOf(ScriptTransferKind kind)
{
    if (const ScriptModuleKindHandlers* module = ModuleKind(kind))
        return module->reference ? module->reference() : ScriptFieldHandlerSet{};
    return GetScriptReferenceHandlers(kind);
}

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// A closed generic class other than the core library's list and dictionary is stored as the
// class or struct it is: its fields are as fixed as those of a non-generic one. The two
// collections keep their generic code, which is how the rules below recognise them.
int32_t StoredTypeCode(ScriptingClassPtr klass, int32_t typeCode)
{
    if (typeCode != kTypeCodeGenericInstance || klass == nullptr || IsGenericListClass(klass) ||
        IsGenericDictionaryClass(klass))
        return typeCode;
    return ScriptingClassIsValueType(klass) ? kTypeCodeValueType : kTypeCodeClass;
}

int32_t TypeCodeOfClass(ScriptingClassPtr klass)
{
    const int32_t typeCode = static_cast<int32_t>(ScriptingTypeGetTypeCode(ScriptingClassGetType(klass)));
    return StoredTypeCode(klass, typeCode);
}

// The classes where the walks over base classes stop: their fields are the engine's own.
bool IsEngineRootClass(ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    return klass == common.codeBehaviour || klass == common.scriptableObject || klass == common.object;
}

bool IsDictionaryOrDerived(ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr systemObject = manager != nullptr ? manager->GetCoreClasses().object : nullptr;
    for (ScriptingClassPtr walk = klass; walk != nullptr; walk = ScriptingClassGetParent(walk))
    {
        if (walk == systemObject || IsEngineRootClass(walk, common))
            break;
        if (IsGenericDictionaryClass(walk))
            return true;
    }
    return false;
}

bool IsDelegateClass(ScriptingClassPtr klass)
{
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr multicastDelegate = manager != nullptr ? manager->GetCoreClasses().multicastDelegate : nullptr;
    return multicastDelegate != nullptr && klass != nullptr && ScriptingClassIsSubclassOf(klass, multicastDelegate);
}

// ---- Depth limit ----------------------------------------------------------------------------------

// The script object warnings about a class are logged against: the first of the scripting
// manager's scripts whose class is `klass` (looked up on the main thread only).
int32_t DepthWarningContext(ScriptingClassPtr klass)
{
    if (!Thread::CurrentThreadIsMainThread())
        return 0;
    CodeManager* manager = GetCodeManager();
    if (manager == nullptr)
        return 0;
    std::vector<int32_t> identifiers;
    for (const PPtr<CodeScript>& script : manager->GetScripts())
        identifiers.push_back(script.GetInstanceID());
    CodeScript* script = FindObjectWithScriptClass(identifiers.data(), identifiers.size(), klass);
    return script != nullptr ? script->GetInstanceID() : 0;
}

void ReportDepthLimit(ScriptFieldCommandList& list, const ScriptFieldInfo& info)
{
    if (list.depthWarningReported)
        return;
    std::string hierarchy;
    int counter = kMaxSerializationDepth;
    for (const ScriptFieldInfo* walk = &info; walk != nullptr; walk = walk->parent)
        hierarchy += FormatString("%i: %s\n", counter--, GetScriptFieldDisplayName(*walk).c_str());
    const std::string message = FormatString(
        "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more of "
        "your serialized classes.\n\nSerialization hierarchy:\n%s",
        kMaxSerializationDepth - 1, GetScriptFieldDisplayName(info).c_str(), hierarchy.c_str());
    LogMessage(message.c_str(), 0, "", 84, kLogModeWarning, DepthWarningContext(ScriptingFieldGetParent(info.field)));
    list.depthWarningReported = 1;
}

// ---- Old field names ------------------------------------------------------------------------------

// Registers every [FormerlySerializedAs] name of the field for type-tree reads of the node
// `typeName`: data may have been stored under any of them.
void RegisterFormerFieldNames(const char* typeName, const ScriptFieldInfo& info)
{
    ScriptingClassPtr attributeClass = info.common->formerlySerializedAsAttribute;
    if (attributeClass == nullptr || typeName == nullptr ||
        !ScriptingFieldHasAttribute(ScriptingFieldGetParent(info.field), info.field, attributeClass))
        return;
    // The attribute's one field holds the former name.
    ScriptingFieldPtr nameField = ScriptingClassGetFieldFromName(attributeClass, "m_oldName");
    if (nameField == nullptr)
        return;
    constexpr uint32_t kInlineNames = 8;
    System::Object* inlineNames[kInlineNames];
    const uint32_t count = scriptrt::FieldGetAttributes(info.field, attributeClass, inlineNames, kInlineNames);
    std::vector<System::Object*> moreNames;
    System::Object** attributes = inlineNames;
    if (count > kInlineNames)
    {
        moreNames.resize(count);
        scriptrt::FieldGetAttributes(info.field, attributeClass, moreNames.data(), count);
        attributes = moreNames.data();
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (attributes[i] == nullptr)
            continue;
        ScriptingStringPtr oldName = ScriptingSlotLoad(reinterpret_cast<ScriptingObjectPtr*>(
            reinterpret_cast<char*>(attributes[i]) + ScriptingFieldGetOffset(nameField)));
        const EngineString text = ScriptingStringToEngineString(oldName);
        if (!text.empty())
            RegisterAllowNameConversion(typeName, text.c_str(), info.fieldName);
    }
}

// ---- Commands ---------------------------------------------------------------------------------------

void FillDescriptor(ScriptFieldCommand& command, const ScriptFieldInfo& info)
{
    command.field = info.field;
    command.fieldName = info.fieldName;
    command.typeName = ScriptingClassGetName(info.fieldClass);
    command.fieldClass = info.fieldClass;
    command.typeCode = info.typeCode;
    command.fieldOffset = ScriptingFieldGetOffset(info.field);
}

// A nested class listed on its own, as if it were serialized at the top.
void AppendNestedList(const ScriptFieldInfo& info, ScriptingClassPtr klass, int32_t depth,
                      ScriptFieldCommandList& fresh, uint8_t depthWarning)
{
    ScriptCommandBuildContext context;
    context.klass = klass;
    context.common = info.common;
    context.depth = depth;
    context.key = info.key;
    fresh.depthWarningReported = depthWarning;
    AppendClassCommands(context, fresh, true, &info);
}

void AppendGroup(ScriptFieldCommandList& list, const ScriptFieldCommand& head, ScriptFieldCommandList& fresh)
{
    list.commands.push_back(head);
    for (const ScriptFieldCommand& child : fresh.commands)
        list.commands.push_back(child);
}

void AppendArrayFieldCommands(ScriptFieldInfo& info, ScriptFieldCommandList& list, const ScriptKindHandlers& kind)
{
    ScriptFieldInfo elementInfo = info;
    elementInfo.fieldClass = ScriptCollectionAccessor::ElementClassOf(info.fieldClass);
    if (elementInfo.fieldClass == nullptr)
        return;
    elementInfo.fieldType = ScriptingClassGetType(elementInfo.fieldClass);
    elementInfo.typeCode = TypeCodeOfClass(elementInfo.fieldClass);
    elementInfo.depth = info.depth + 1;
    elementInfo.metaFlags = 0;

    ScriptFieldCommand command;
    FillDescriptor(command, info);
    command.targetClass = elementInfo.fieldClass;
    command.targetTypeCode = elementInfo.typeCode;

    bool carriesReferences = false;
    if (ScriptFieldHandler elementHandler = FindElementHandler(info.key.kind, elementInfo, carriesReferences))
    {
        if (info.key.referencesOnly && !carriesReferences)
            return;
        command.metaFlags = info.metaFlags | elementInfo.metaFlags;
        command.handler = kind.array;
        command.elementHandler = elementHandler;
        list.commands.push_back(command);
        return;
    }
    if (elementInfo.typeCode != kTypeCodeValueType && elementInfo.typeCode != kTypeCodeClass)
        return; // arrays of arrays and of lists are not stored
    if (!IsSerializableFieldClass(elementInfo.fieldClass))
        return;
    ScriptFieldCommandList fresh;
    AppendNestedList(elementInfo, elementInfo.fieldClass, elementInfo.depth, fresh, list.depthWarningReported);
    list.depthWarningReported |= fresh.depthWarningReported;
    if (info.key.referencesOnly && fresh.commands.empty())
        return;
    command.metaFlags = info.metaFlags;
    command.handler = kind.array;
    command.elementClassName = ScriptingClassGetName(elementInfo.fieldClass);
    command.elementHandler = kind.arrayOfClass;
    command.childCount = static_cast<int32_t>(fresh.commands.size());
    AppendGroup(list, command, fresh);
}

void AppendFieldCommands(ScriptFieldInfo& info, ScriptFieldCommandList& list, const ScriptKindHandlers& kind)
{
    if (IsArrayOrListClass(info.fieldClass))
    {
        AppendArrayFieldCommands(info, list, kind);
        return;
    }
    ScriptFieldCommand command;
    bool carriesReferences = false;
    ScriptFieldHandler handler = FindFieldHandler(info.key.kind, info, carriesReferences);
    FillDescriptor(command, info);
    command.metaFlags = info.metaFlags;
    command.targetClass = info.fieldClass;
    command.targetTypeCode = info.typeCode;
    if (handler != nullptr)
    {
        if (info.key.referencesOnly && !carriesReferences)
            return;
        command.handler = handler;
        list.commands.push_back(command);
        return;
    }
    if ((info.typeCode != kTypeCodeValueType && info.typeCode != kTypeCodeClass) ||
        !IsSerializableFieldClass(info.fieldClass))
        return;
    ScriptFieldCommandList fresh;
    AppendNestedList(info, info.fieldClass, info.depth + 1, fresh, list.depthWarningReported);
    list.depthWarningReported |= fresh.depthWarningReported;
    if (info.key.referencesOnly && fresh.commands.empty())
        return;
    command.handler = kind.nestedClass;
    command.childCount = static_cast<int32_t>(fresh.commands.size());
    AppendGroup(list, command, fresh);
}

// The class's own implementation of a callback of ISerializationCallbackReceiver; null when the
// class does not implement the interface or the runtime gives none.
ScriptingMethodPtr FindCallback(ScriptingClassPtr klass, ScriptingMethodPtr interfaceMethod,
                                const CommonScriptingClasses& common)
{
    if (interfaceMethod == nullptr || common.iSerializationCallbackReceiver == nullptr ||
        !ScriptingClassIsSubclassOf(klass, common.iSerializationCallbackReceiver))
        return nullptr;
    ScriptingObjectPtr instance = ScriptingObjectNew(klass);
    return instance != nullptr ? ScriptingObjectGetVirtualMethod(instance, interfaceMethod) : nullptr;
}

void AppendCallback(ScriptFieldCommandList& list, ScriptingMethodPtr method, bool before,
                    const ScriptKindHandlers& kind)
{
    if (method == nullptr)
        return;
    ScriptFieldCommand command;
    command.handler = kind.callback;
    command.callbackMethod = method;
    command.beforeSerialize = before ? 1 : 0;
    command.afterDeserialize = before ? 0 : 1;
    list.commands.push_back(command);
}

// ---- Leaf handlers --------------------------------------------------------------------------------

ScriptFieldHandler PickHandler(const ScriptFieldHandlerSet& set, bool array)
{
    return array ? set.array : set.single;
}

bool ValueTypeOf(ScriptingClassPtr klass, const CommonScriptingClasses& common, ScriptValueFieldType& type)
{
    struct Entry
    {
        ScriptingClassPtr klass;
        ScriptValueFieldType type;
    };
    const Entry entries[] = {
        {common.vector3, kScriptVector3Field},       {common.vector2, kScriptVector2Field},
        {common.vector4, kScriptVector4Field},       {common.rect, kScriptRectField},
        {common.quaternion, kScriptQuaternionField}, {common.matrix4x4, kScriptMatrix4x4Field},
        {common.bounds, kScriptBoundsField},         {common.color, kScriptColorField},
        {common.color32, kScriptColor32Field},       {common.layerMask, kScriptLayerMaskField},
    };
    for (const Entry& entry : entries)
    {
        if (entry.klass != nullptr && entry.klass == klass)
        {
            type = entry.type;
            return true;
        }
    }
    return false;
}

bool CurveStyleTypeOf(ScriptingClassPtr klass, const CommonScriptingClasses& common, ScriptCurveStyleFieldType& type)
{
    if (klass == nullptr)
        return false;
    if (klass == common.animationCurve)
        type = kScriptAnimationCurveField;
    else if (klass == common.gradient)
        type = kScriptGradientField;
    else if (klass == common.rectOffset)
        type = kScriptRectOffsetField;
    else
        return false;
    return true;
}

ScriptFieldHandler FindLeafHandler(ScriptTransferKind kind, ScriptFieldInfo& info, bool array, bool& carriesReferences)
{
    carriesReferences = false;
    const CommonScriptingClasses& common = *info.common;
    if (ScriptFieldHandler handler = FindPrimitiveHandler(kind, info.typeCode, array, info.metaFlags))
        return handler;

    ScriptValueFieldType valueType;
    if (ValueTypeOf(info.fieldClass, common, valueType))
    {
        // The managed layout must be the native one for values to move in place.
        if (ScriptingClassArrayElementSize(info.fieldClass) != GetScriptValueTypeSize(valueType))
            return nullptr;
        return PickHandler(ValueTypeHandlersOf(kind, valueType), array);
    }
    ScriptCurveStyleFieldType curveType;
    if (CurveStyleTypeOf(info.fieldClass, common, curveType))
        return PickHandler(CurveStyleHandlersOf(kind, curveType), array);

    if (ScriptGUIStyleClassQuery query = s_GUIStyleClassQuery.load(std::memory_order_acquire))
    {
        ScriptingClassPtr guiStyle = query();
        if (guiStyle != nullptr && guiStyle == info.fieldClass)
        {
            carriesReferences = true;
            return PickHandler(CurveStyleHandlersOf(kind, kScriptGUIStyleField), array);
        }
    }

    if (info.fieldClass != nullptr && ScriptingClassIsEnum(info.fieldClass))
    {
        ScriptingTypePtr baseType = ScriptingClassGetEnumBaseType(info.fieldClass);
        const int32_t baseCode = static_cast<int32_t>(ScriptingTypeGetTypeCode(baseType));
        if (baseCode != 10 && baseCode != 11)
        {
            uint32_t ignored = 0; // enumerations carry no boolean or character flag
            if (ScriptFieldHandler handler = FindPrimitiveHandler(kind, baseCode, array, ignored))
                return handler;
        }
        const std::string message =
            FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                         OrEmpty(ScriptingClassGetName(ScriptingClassFromType(baseType))), OrEmpty(info.fieldName),
                         OrEmpty(ScriptingClassGetName(ScriptingFieldGetParent(info.field))));
        LogMessage(message.c_str(), 0, "", 165, kLogModeErrorPlain, 0);
        return nullptr;
    }

    if (info.typeCode == kTypeCodeClass && common.object != nullptr && info.fieldClass != nullptr &&
        ScriptingClassIsSubclassOf(info.fieldClass, common.object))
    {
        carriesReferences = true;
        return PickHandler(ReferenceHandlersOf(kind), array);
    }
    return nullptr;
}
} // namespace

// ---- Public entries -------------------------------------------------------------------------------

void SetScriptModuleKindHandlers(ScriptTransferKind kind, const ScriptModuleKindHandlers* handlers)
{
    if (kind < kKindSlots)
        s_ModuleKinds[kind].store(handlers, std::memory_order_release);
}

void SetScriptGUIStyleClassQuery(ScriptGUIStyleClassQuery query)
{
    s_GUIStyleClassQuery.store(query, std::memory_order_release);
}

ScriptGUIStyleClassQuery GetScriptGUIStyleClassQuery()
{
    return s_GUIStyleClassQuery.load(std::memory_order_acquire);
}

EngineString GetScriptFieldDisplayName(const ScriptFieldInfo& info)
{
    ScriptingClassPtr declaring = ScriptingFieldGetParent(info.field);
    const char* nameSpace = OrEmpty(ScriptingClassGetNamespace(declaring));
    const char* className = OrEmpty(ScriptingClassGetName(declaring));
    if (nameSpace[0] == 0)
        return EngineString(FormatString("%s.%s", className, OrEmpty(info.fieldName)));
    return EngineString(FormatString("%s::%s.%s", nameSpace, className, OrEmpty(info.fieldName)));
}

bool IsArrayOrListClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    return TypeCodeOfClass(klass) == kTypeCodeSingleDimensionArray || IsGenericListClass(klass);
}

bool IsSerializableFieldClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & kClassSerializable) == 0 ||
        ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == nullptr || image == ScriptingGetCorlibImage())
        return false;
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && manager->AssemblyIndex(image) >= 0;
}

bool IsSerializableScriptField(ScriptFieldCommandList& list, ScriptingClassPtr declaringClass, int32_t depth,
                               ScriptFieldInfo& info, const CommonScriptingClasses& common)
{
    info.metaFlags = 0;
    if (info.fieldAttributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    if (info.typeCode == kTypeCodeGenericInstance && IsGenericDictionaryClass(info.fieldClass))
        return false;
    if (info.typeCode == kTypeCodeClass)
    {
        if (IsDictionaryOrDerived(info.fieldClass, common))
            return false;
        if (IsDelegateClass(info.fieldClass))
            return false;
        // A class holding a field of its own type would nest without end.
        if (info.fieldClass == declaringClass &&
            (common.object == nullptr || !ScriptingClassIsSubclassOf(info.fieldClass, common.object)))
            return false;
    }
    if (depth >= kMaxSerializationDepth && (info.typeCode == kTypeCodeClass || IsArrayOrListClass(info.fieldClass)))
    {
        ReportDepthLimit(list, info);
        return false;
    }
    if (info.fieldName == nullptr || std::strchr(info.fieldName, '.') != nullptr)
        return false;
    if ((info.fieldAttributes & kFieldAccessBits) == kFieldPublic)
        return true;
    if (common.serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(declaringClass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr &&
           ScriptingFieldHasAttribute(declaringClass, info.field, common.serializeField);
}

void AppendClassCommands(const ScriptCommandBuildContext& context, ScriptFieldCommandList& list, bool top,
                         const ScriptFieldInfo* parent)
{
    const ScriptKindHandlers* kind = KindHandlersOf(context.key.kind);
    if (kind == nullptr || context.klass == nullptr)
        return;
    const CommonScriptingClasses& common = *context.common;
    ScriptingMethodPtr afterDeserialize = nullptr;
    if (top)
    {
        AppendCallback(list,
                       FindCallback(context.klass, common.iSerializationCallbackReceiver_OnBeforeSerialize, common),
                       true, *kind);
        afterDeserialize =
            FindCallback(context.klass, common.iSerializationCallbackReceiver_OnAfterDeserialize, common);
    }
    const char* nodeTypeName =
        context.nodeTypeName != nullptr ? context.nodeTypeName : ScriptingClassGetName(context.klass);

    ScriptingClassPtr base = ScriptingClassGetParent(context.klass);
    if (base != nullptr && !IsEngineRootClass(base, common))
    {
        ScriptCommandBuildContext baseContext = context;
        baseContext.klass = base;
        baseContext.nodeTypeName = nodeTypeName;
        AppendClassCommands(baseContext, list, false, nullptr);
    }

    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldInfo info;
        info.field = field;
        info.fieldType = ScriptingFieldGetType(field);
        info.fieldClass = ScriptingClassFromType(info.fieldType);
        info.typeCode = StoredTypeCode(info.fieldClass, static_cast<int32_t>(ScriptingTypeGetTypeCode(info.fieldType)));
        info.fieldAttributes = ScriptingFieldGetFlags(field);
        info.fieldName = ScriptingFieldGetName(field);
        info.key = context.key;
        info.depth = context.depth;
        info.common = context.common;
        info.parent = parent;
        if (!IsSerializableScriptField(list, context.klass, context.depth, info, common))
            continue;
        if (context.key.kind == kScriptTypeTreeRead)
            RegisterFormerFieldNames(nodeTypeName, info);
        AppendFieldCommands(info, list, *kind);
    }

    if (top)
        AppendCallback(list, afterDeserialize, false, *kind);
}

ScriptFieldHandler FindPrimitiveHandler(ScriptTransferKind kind, int32_t typeCode, bool array, uint32_t& metaFlags)
{
    if (typeCode < 2 || typeCode > 14)
        return nullptr;
    ScriptFieldHandler handler = PickHandler(PrimitiveHandlersOf(kind, typeCode), array);
    if (handler != nullptr)
    {
        if (typeCode == 2)
            metaFlags |= kTreatIntegerValueAsBoolean;
        else if (typeCode == 3)
            metaFlags |= kCharacterFlag;
    }
    return handler;
}

ScriptFieldHandler FindFieldHandler(ScriptTransferKind kind, ScriptFieldInfo& info, bool& carriesReferences)
{
    return FindLeafHandler(kind, info, false, carriesReferences);
}

ScriptFieldHandler FindElementHandler(ScriptTransferKind kind, ScriptFieldInfo& elementInfo, bool& carriesReferences)
{
    return FindLeafHandler(kind, elementInfo, true, carriesReferences);
}
