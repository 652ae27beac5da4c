#pragma once
// The script side of 2D physics that 2D physics itself cannot build: the Collision2D object a 2D
// collision message's script handlers receive, and the script copy of a 2D hit record. The engine
// start-up installs the first as the collision listener's conversion (the module's collision
// operation).
//
//     CollisionListener2D::SetConvertToCollision2DFunction(&ConvertToCollision2D);
struct Collision2DRecord;
struct RaycastHit2D;

// A new QuellinEngine.Collision2D for the record's receiving side: with side A set the object
// describes party B (its body and collider, the relative velocity and normals negated), else party
// A as stored. Null while the script classes are not loaded.
void* ConvertToCollision2D(const Collision2DRecord& record);

// Replaces the native collider in the record, laid out as the script's RaycastHit2D, by the
// collider's script object (null stays null).
void ConvertColliderToScriptingObject(RaycastHit2D& hit);
