#pragma once
// Checks of an engine manager's source that its own reader would let pass: the physics managers'
// readers (3D and 2D) pad or cut their layer collision matrix to the 32 layers, so a source with
// another count is a mistake the builder names rather than a matrix the player quietly reshapes.
#include <string>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

// `manager`: the source's manager class name (its file's stem). Returns "<where>: <member>: <reason>",
// empty when the source passes.
std::string CheckEngineManagerSource(const std::string& manager, const JsonValue& document, const std::string& where);
