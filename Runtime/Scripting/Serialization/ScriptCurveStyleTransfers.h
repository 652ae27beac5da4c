#pragma once
// Handlers of script fields of the engine types with native counterparts: AnimationCurve,
// Gradient, RectOffset and GUIStyle, single fields and arrays or lists of them, one set per
// transfer kind and type. GUIStyle handlers carry references (its font), the others do not.
//
//     ScriptFieldHandlerSet handlers = GetScriptCurveStyleHandlers(kScriptBinaryWrite, kScriptGradientField);

#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

enum ScriptCurveStyleFieldType : uint8_t
{
    kScriptAnimationCurveField = 0,
    kScriptGradientField = 1,
    kScriptRectOffsetField = 2,
    kScriptGUIStyleField = 3,
};

// Null members when the kind has no handler for the type (such fields then get no command).
ScriptFieldHandlerSet GetScriptCurveStyleHandlers(ScriptTransferKind kind, ScriptCurveStyleFieldType type);
