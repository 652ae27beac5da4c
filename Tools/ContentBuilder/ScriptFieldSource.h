#pragma once
// ScriptFieldSource: the authoring form of a behaviour's script fields turned into the stored
// form the behaviour's own layout reads, by walking the script class's reflected fields:
//
//     "speed": 2.5, "kind": "Cruiser" (an enum member, or its number), "heading": [0, 90, 0]
//     (a Quaternion as Euler degrees), "tint": [1, 0, 0, 1] (a Color, or {"r": ...}),
//     "at": [1, 2, 3] (a Vector2/3/4, or {"x": ...}), "hits": ["Units", "Obstacles"] (a
//     LayerMask by layer names, or a number), "target": "@scene:/Root/Child" (a reference, or null),
//     arrays and lists of all of these, and nested serializable records as objects.
//
//     JsonDocument stored;
//     std::string error = ConvertScriptFieldSource(fields, klass, context, stored);   // "path: reason"
//
// A member that names no field is left as it is, so the fill that follows reports it with its
// path. References are resolved through the context's callback into the memory form
// {"m_FileID": <instance id>, "m_PathID": 0} that the engine's read transfer accepts.
#include <cstdint>
#include <functional>
#include <string>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class TagManager;

// The longest array or list a source may give: the engine's own limit on stored arrays is far
// above what any scene needs, and a source past it is a mistake, not content.
constexpr size_t kMaxSourceArrayLength = 1000000;

struct ScriptFieldSourceContext
{
    // Resolves a reference text ("@scene:/A/B#Game.X") for a field of `fieldClass`; gives the
    // object's instance identifier, or false with the reason.
    std::function<bool(const std::string& text, ScriptingClassPtr fieldClass, int32_t& instanceID, std::string& reason)>
        resolveReference;
    // Names the layers of a LayerMask given by names; null: only numbers are accepted.
    const TagManager* tags = nullptr;
};

// `fields`: the source's "fields" object; `klass`: the behaviour's script class. `out` receives the
// converted object (its allocator holds the values). Returns "member.path: reason", empty on success.
std::string ConvertScriptFieldSource(const JsonValue& fields, ScriptingClassPtr klass,
                                     const ScriptFieldSourceContext& context, JsonDocument& out);

// True when `klass` is QuellinEngine.Object or derives from it: a field of it is a reference.
bool IsEngineObjectClass(ScriptingClassPtr klass);
