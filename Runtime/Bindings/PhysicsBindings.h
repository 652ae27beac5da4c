#pragma once
// The script side of 3D physics that physics itself cannot build: the Collision object a
// collision message's script handlers receive. The engine start-up installs it as the physics
// module's script-collision operation.
//
//     SetScriptCollisionFunction(&CollisionToScriptObject);
struct CollisionRecord;
struct ControllerHitRecord;
class CharacterController;

// A new QuellinEngine.Collision describing the party opposite the receiving side the record's
// swapped flag names; null while the script classes are not loaded.
void* CollisionToScriptObject(const CollisionRecord& record);

// A new QuellinEngine.ControllerColliderHit for one hit of a controller's move (push 0); null while
// the script classes are not loaded. Installed as the controller's hit function at start-up.
void* ControllerHitToScriptObject(CharacterController& controller, const ControllerHitRecord& hit);
