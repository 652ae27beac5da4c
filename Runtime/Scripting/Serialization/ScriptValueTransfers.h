#pragma once
// Handlers of script fields stored by value: primitives, strings and the engine value types
// (Vector2/3/4, Rect, Quaternion, Matrix4x4, Bounds, Color, Color32, LayerMask), as single
// fields and as arrays or lists, one set per transfer kind. A script field of an engine type is
// stored exactly as a native field of the matching engine type ("Vector3f", "ColorRGBA", ...).
//
//     ScriptFieldHandlerSet ints = GetScriptPrimitiveHandlers(kScriptBinaryWrite, 8);   // int32
//     ScriptFieldHandlerSet colors = GetScriptValueTypeHandlers(kScriptTypeTreeRead, kScriptColor32Field);
//
// Single fields are moved in place in the managed object; arrays are written straight from the
// managed storage and read through one temporary native array and one block copy (the managed
// array is reused when the count is unchanged). These types hold no object references: the
// reference remap handlers do nothing.

#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

enum ScriptValueFieldType : uint8_t
{
    kScriptVector2Field,
    kScriptVector3Field,
    kScriptVector4Field,
    kScriptRectField,
    kScriptQuaternionField,
    kScriptMatrix4x4Field,
    kScriptBoundsField,
    kScriptColorField,
    kScriptColor32Field,
    kScriptLayerMaskField,
};

// ECMA-335 type codes 2 (boolean) to 14 (string); empty for other codes and for kinds without
// handlers.
ScriptFieldHandlerSet GetScriptPrimitiveHandlers(ScriptTransferKind kind, int32_t typeCode);
ScriptFieldHandlerSet GetScriptValueTypeHandlers(ScriptTransferKind kind, ScriptValueFieldType type);
// The managed (and native) size of one value of the type: 8 for Vector2 ... 64 for Matrix4x4.
uint32_t GetScriptValueTypeSize(ScriptValueFieldType type);
// The size of one primitive of that type code in a managed array (0 for strings and unknown codes).
uint32_t GetScriptPrimitiveSize(int32_t typeCode);

// Native-order binary reads: the bytes a single-field handler copies into the field exactly as
// they are stored (no conversion); 0 for any other handler. `alignedAfter`: the stream is aligned
// to 4 after the value (8- and 16-bit values).
uint32_t GetScriptPlainReadSize(ScriptFieldHandler handler, bool& alignedAfter);
// The handler that reads a marked run of plain fields (ScriptFieldCommand::runByteCount) with one
// pass over its pieces when the run lies in the reader's locked block, and field by field otherwise.
ScriptFieldHandler GetScriptPlainRunReadHandler();
// Native-order binary reads of arrays: the element size when the whole-array handler reads the
// elements exactly as they are stored, straight into the managed array; 0 for any other handler.
uint32_t GetScriptPlainArrayReadSize(ScriptFieldHandler elementHandler, bool& alignedAfter);
// The handler of a plain array field (not a list) whose element handler has a plain array read
// size (ScriptFieldCommand::plainElementSize): the record, the element handler and the store in one.
ScriptFieldHandler GetScriptPlainArrayFieldReadHandler();
// The handler of the first command of a group of steps (ScriptFieldCommand::stepKind): reads the
// whole group with one call when it lies in the reader's locked block.
ScriptFieldHandler GetScriptStepGroupReadHandler();
