#pragma once
// NativeComponentSource: a scene or prefab component entry that names an engine class, with the
// class's stored fields beside it:
//
//     {"class": "BoxCollider", "m_Size": {"x": 4, "y": 1, "z": 4}, "m_IsTrigger": true}
//     {"class": "Rigidbody", "m_Mass": 1200, "m_IsKinematic": true}
//
// The class must be a component class of the engine (not a script behaviour, which the "script"
// form names); the component rules decide whether the object may hold it (one rigid body per
// object, requirements added first). The fields are read through the class's own type tree, so
// a member no field reads is refused with its path.
#include <string>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class Component;
class GameObject;

// Adds and fills the component `entry` names. On failure returns "<member path>: <reason>" with
// the path under `entryPath` ("objects[0].components[1].class: no class \"Boxcollider\"") and the
// object may hold the added component (the failed build drops it with the scene).
// `fill` false adds the component only: FillNativeComponentFromSource fills it later.
std::string AddNativeComponentFromSource(GameObject& object, const JsonValue& entry, const std::string& entryPath,
                                         Component** added = nullptr, bool fill = true);
// Fills the stored fields of a component `entry` names (every member but "class").
std::string FillNativeComponentFromSource(Component& component, const JsonValue& entry, const std::string& entryPath);
