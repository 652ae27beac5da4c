#pragma once
// Turning a script class into command lists: which fields are stored, and which handler moves
// each of them for a transfer kind.
//
//     ScriptFieldCommandList list;
//     ScriptCommandBuildContext context{klass, &GetCommonScriptingClasses(), 0, {kScriptBinaryWrite, 0}};
//     AppendClassCommands(context, list, true, nullptr);
//
// Rules, in order: static, init-only and non-serialized fields are skipped; dictionaries (and
// classes derived from them), delegates and fields of their own declaring class are skipped;
// beyond depth 7 class, array and list fields are skipped (one warning per build); names with
// '.' are skipped; public fields, fields of classes marked [SerializePrivateVariables] and
// fields marked [SerializeField] are stored. Nested serializable classes and structs are listed
// in place, each with its own pair of serialization callbacks.

#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"
#include "Runtime/Scripting/Serialization/ScriptCurveStyleTransfers.h"
#include "Runtime/Scripting/Serialization/ScriptValueTransfers.h"

struct CommonScriptingClasses;
struct ScriptFieldCommandList;

// The builder's record of the field being considered.
struct ScriptFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    ScriptingTypePtr fieldType = nullptr;
    int32_t typeCode = 0;
    uint32_t fieldAttributes = 0; // ECMA-335 field flags
    const char* fieldName = nullptr;
    ScriptTransferKey key;
    uint32_t metaFlags = 0;
    int32_t depth = 0; // 0 for the fields of the class being serialized
    const CommonScriptingClasses* common = nullptr;
    const ScriptFieldInfo* parent = nullptr; // the field whose value holds the class being listed
};

struct ScriptCommandBuildContext
{
    ScriptingClassPtr klass = nullptr;
    const CommonScriptingClasses* common = nullptr;
    int32_t depth = 0;
    ScriptTransferKey key;
    // The type name of the stored node that holds these fields (the class being serialized or the
    // nested class; base classes share their derived class's node). Old field names from
    // [FormerlySerializedAs] are registered under it. Null: the name of `klass`.
    const char* nodeTypeName = nullptr;
};

// The container and callback handlers of one transfer kind (defined with the runner).
struct ScriptKindHandlers
{
    ScriptFieldHandler nestedClass = nullptr;
    ScriptFieldHandler array = nullptr;        // an array or list field
    ScriptFieldHandler arrayOfClass = nullptr; // element handler of arrays of nested classes
    ScriptFieldHandler callback = nullptr;
};
// Null for kinds without built-in handlers (the JSON kinds).
const ScriptKindHandlers* GetScriptKindHandlers(ScriptTransferKind kind);

// The handlers of a kind whose transfer object belongs to a module (the JSON kinds): its
// container handlers and its leaf handler sets, which the builder asks for in the same order as
// for the built-in kinds (null functions: no such leaf handlers). Null removes them.
struct ScriptModuleKindHandlers
{
    ScriptKindHandlers containers;
    ScriptFieldHandlerSet (*primitive)(int32_t typeCode) = nullptr; // type codes 2-14
    ScriptFieldHandlerSet (*valueType)(ScriptValueFieldType type) = nullptr;
    ScriptFieldHandlerSet (*curveStyle)(ScriptCurveStyleFieldType type) = nullptr;
    ScriptFieldHandlerSet (*reference)() = nullptr;
};
void SetScriptModuleKindHandlers(ScriptTransferKind kind, const ScriptModuleKindHandlers* handlers);

// Appends the commands of `context.klass` (base classes first, then its own fields; with `top`,
// wrapped in its serialization callbacks) to `list`. `parent` is the field holding the class.
void AppendClassCommands(const ScriptCommandBuildContext& context, ScriptFieldCommandList& list, bool top,
                         const ScriptFieldInfo* parent);
// Whether the field is stored; clears the info's meta flags and may log the depth warning.
bool IsSerializableScriptField(ScriptFieldCommandList& list, ScriptingClassPtr declaringClass, int32_t depth,
                               ScriptFieldInfo& info, const CommonScriptingClasses& common);
// "Namespace::Class.field", or "Class.field" without a namespace.
EngineString GetScriptFieldDisplayName(const ScriptFieldInfo& info);

// A single-dimension array class, or the core library's List`1.
bool IsArrayOrListClass(ScriptingClassPtr klass);
// [Serializable], neither abstract nor an interface, and from a script assembly the scripting
// manager has loaded (not the core library).
bool IsSerializableFieldClass(ScriptingClassPtr klass);

// Leaf handlers for a kind. `carriesReferences` tells whether the handler can reach object
// references (reference remap lists keep only those). Enumerations use their underlying type;
// 64-bit ones are refused with an error. The info's meta flags may gain 0x100 or 0x2000000.
ScriptFieldHandler FindFieldHandler(ScriptTransferKind kind, ScriptFieldInfo& info, bool& carriesReferences);
// The whole-array handler for elements of `elementInfo`'s class and type code.
ScriptFieldHandler FindElementHandler(ScriptTransferKind kind, ScriptFieldInfo& elementInfo, bool& carriesReferences);
// Primitives by ECMA-335 type code (2-14); `array` picks the whole-array handler.
ScriptFieldHandler FindPrimitiveHandler(ScriptTransferKind kind, int32_t typeCode, bool array, uint32_t& metaFlags);

// The immediate-mode GUI module reports its GUIStyle script class through this query (the engine's
// start-up installs it with the GUI's hooks); without one, GUIStyle fields are not stored. Null
// removes it.
typedef ScriptingClassPtr (*ScriptGUIStyleClassQuery)();
void SetScriptGUIStyleClassQuery(ScriptGUIStyleClassQuery query);
ScriptGUIStyleClassQuery GetScriptGUIStyleClassQuery();
