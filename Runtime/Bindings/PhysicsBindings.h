#pragma once
// The script side of 3D physics that physics itself cannot build: the Collision object a
// collision message's script handlers receive. The engine start-up installs it as the physics
// module's script-collision operation.
//
//     SetScriptCollisionFunction(&CollisionToScriptObject);
#include "Runtime/Scripting/ScriptingApi.h"

struct CollisionRecord;
struct ControllerHitRecord;
class CharacterController;

// The script classes and methods 3D physics makes objects of, looked up in "QuellinEngine.dll"
// (namespace "QuellinEngine"): the collision classes must exist ("Unable to find type [%s]%s.%s"
// is logged for a missing one), the others are null silently when missing.
struct PhysicsScriptingClasses
{
    ScriptingClassPtr collision;
    ScriptingClassPtr contactPoint;
    ScriptingClassPtr controllerColliderHit;
    ScriptingClassPtr raycastHit;
    ScriptingMethodPtr physics_Raycast;
    ScriptingMethodPtr physics_RaycastAll;
};
// Filled on the first call; filled again whenever the scripting manager has loaded the assemblies
// and freed when the script runtime shuts down (the next call fills a new one). Main thread.
const PhysicsScriptingClasses& GetRaycastHitBuffer();

// Builds the Collision object from given classes (both non-null): the conversion below passes the
// record's.
void* CollisionToScriptObjectOfClasses(const CollisionRecord& record, ScriptingClassPtr collisionClass,
                                       ScriptingClassPtr contactClass);

// A new QuellinEngine.Collision describing the party opposite the receiving side the record's
// swapped flag names; null while the script classes are not loaded.
void* CollisionToScriptObject(const CollisionRecord& record);

// A new QuellinEngine.ControllerColliderHit for one hit of a controller's move (push 0); null while
// the script classes are not loaded. Installed as the controller's hit function at start-up.
void* ControllerHitToScriptObject(CharacterController& controller, const ControllerHitRecord& hit);
