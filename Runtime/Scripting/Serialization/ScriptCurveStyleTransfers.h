#pragma once
// Handlers of script fields of the engine types with native counterparts: AnimationCurve,
// Gradient, RectOffset and GUIStyle, single fields and arrays or lists of them, one set per
// transfer kind and type. GUIStyle handlers carry references (its font), the others do not.
//
//     ScriptFieldHandlerSet handlers = GetScriptCurveStyleHandlers(kScriptBinaryWrite, kScriptGradientField);
//
// The managed classes are thin wrappers whose first field points to the native value. A field is
// stored exactly as a native field of that type: the handlers copy the managed object's value
// into a temporary native value (a null field gives the class's default), run the native type's
// transfer on it, and copy read values back into the field's object (a new one when the field
// was null). A GUIStyle read ends with the style's "InternalOnAfterDeserialize".

#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

class AnimationCurve;
class Gradient;
struct RectOffset;
class GUIStyle;

enum ScriptCurveStyleFieldType : uint8_t
{
    kScriptAnimationCurveField = 0,
    kScriptGradientField = 1,
    kScriptRectOffsetField = 2,
    kScriptGUIStyleField = 3,
};

// Null members when the kind has no handler for the type (such fields then get no command).
ScriptFieldHandlerSet GetScriptCurveStyleHandlers(ScriptTransferKind kind, ScriptCurveStyleFieldType type);

// Managed object to native value: the whole value is copied into `out`. A null `managed` stands
// for a new object of `klass` made by its default constructor (not stored anywhere).
void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, AnimationCurve& out);
void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, Gradient& out);
void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, RectOffset& out);
void ManagedToNativeValue(ScriptingObjectPtr managed, ScriptingClassPtr klass, GUIStyle& out);
// Native value to managed object: `value` is copied into `managed`, or into a new object of
// `klass` when `managed` is null. Returns the object to store in the field.
ScriptingObjectPtr NativeToManagedValue(const AnimationCurve& value, ScriptingObjectPtr managed,
                                        ScriptingClassPtr klass);
ScriptingObjectPtr NativeToManagedValue(const Gradient& value, ScriptingObjectPtr managed, ScriptingClassPtr klass);
ScriptingObjectPtr NativeToManagedValue(const RectOffset& value, ScriptingObjectPtr managed, ScriptingClassPtr klass);
ScriptingObjectPtr NativeToManagedValue(const GUIStyle& value, ScriptingObjectPtr managed, ScriptingClassPtr klass);

// Calls the style's parameterless "InternalOnAfterDeserialize" (searched in its class and bases);
// nothing for null or when the class has none. An exception is logged by the managed call.
void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style);
