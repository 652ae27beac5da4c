#pragma once
// The JSON converters of single script fields and of whole arrays or lists of leaf elements: one
// handler per field type and direction, placed into the JSON command lists by the list builder.
// A converter finds its field through the run state's location, presents the value to the
// JsonWriteTransfer or JsonReadTransfer behind the run state under the command's field name and
// meta flags, and, when reading, stores back only what the JSON had a member for.
//
//     ScriptFieldHandlerSet converters = GetJsonFieldConverters(kScriptJsonWrite, kJsonFieldVector3);
//     // converters.single: one Vector3 field; converters.array: the element handler of a Vector3[]
//
// Forms: numbers, booleans, chars and enums as JSON scalars; strings as JSON strings (null is
// written as ""); the math value types, curves, gradients, rect offsets and styles in the forms of
// their native types; engine object references as {"m_FileID": instance id, "m_PathID": 0}.
// Reading an object reference stores null when the identifier names an object of another class
// than the field's (or the array's element class).

#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

// The leaf field types of the JSON lists. The primitives follow the ECMA-335 type codes 2-14.
enum JsonFieldType : uint8_t
{
    kJsonFieldBoolean, // code 2: UInt8 under meta flag 0x100 (true / false)
    kJsonFieldChar,    // code 3: UInt16 under meta flag 0x2000000
    kJsonFieldSInt8,
    kJsonFieldUInt8,
    kJsonFieldSInt16,
    kJsonFieldUInt16,
    kJsonFieldSInt32,
    kJsonFieldUInt32,
    kJsonFieldSInt64,
    kJsonFieldUInt64,
    kJsonFieldFloat,
    kJsonFieldDouble,
    kJsonFieldString, // code 14
    kJsonFieldVector3,
    kJsonFieldVector2,
    kJsonFieldVector4,
    kJsonFieldRect,
    kJsonFieldQuaternion,
    kJsonFieldMatrix4x4,
    kJsonFieldBounds,
    kJsonFieldColor,
    kJsonFieldColor32,
    kJsonFieldLayerMask,
    kJsonFieldAnimationCurve,
    kJsonFieldGradient,
    kJsonFieldRectOffset,
    kJsonFieldGUIStyle,
    kJsonFieldObjectReference,
    kJsonFieldTypeCount
};

// The converters of one type for kScriptJsonWrite or kScriptJsonRead; null members for any other kind.
ScriptFieldHandlerSet GetJsonFieldConverters(ScriptTransferKind kind, JsonFieldType type);

// The field type of an ECMA-335 type code 2-14; false for any other code.
bool JsonFieldTypeFromTypeCode(int32_t typeCode, JsonFieldType& type);
