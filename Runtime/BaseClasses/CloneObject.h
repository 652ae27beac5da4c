#pragma once
// Cloning: copies of engine objects.
//   - a game object is copied with its whole transform subtree and every component in it;
//   - a component copies its game object's subtree and the copy of that component is returned;
//   - any other object (a material, a mesh, a component without a game object) is copied alone.
// Data moves through the objects' transfer functions; then every reference between the copied
// objects is redirected from the source to its copy, while references to anything outside the
// copied set (assets, the source's parent) keep naming what they named.
//
//     Object* ship = CloneObject(*shipTemplate);                      // "Ship(Clone)", awake
//     Object* boat = CloneObjectWithParent(*boatTemplate, dock, true); // keeps its world pose
//     Object* buoy = CloneObjectAtPose(*buoyTemplate, position, rotation);
//
// The returned copy is renamed to its source's name followed by "(Clone)"; the other copies keep
// their sources' names. Main thread only; the copies are produced under the object-creation lock.

#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Object;
class Transform;
class RemapFunctorTempRemapTable;

// What the scripting layer adds to cloning; with none installed, script behaviours are copied
// like any other component.
struct CloneObjectScriptingHooks
{
    // Called for every copy as soon as it is produced (under the object-creation lock), before
    // any data is copied: a script behaviour takes over its source's script here, so that its
    // serialized fields have somewhere to go. Other classes are left alone.
    void (*takeOverScript)(Object& source, Object& copy);
};
// Installs the hooks (null removes them). The caller keeps them alive.
void SetCloneObjectScriptingHooks(const CloneObjectScriptingHooks* hooks);

// The copy, renamed and awake.
Object* CloneObject(Object& source);
// The copy placed last under `parent`; with `worldPositionStays` it keeps the source's world pose,
// else its local values. The parent's game object then receives "OnTransformChildrenChanged".
Object* CloneObjectWithParent(Object& source, Transform& parent, bool worldPositionStays);
// The copy with its transform at the world position and rotation.
Object* CloneObjectAtPose(Object& source, const Vector3f& position, const Quaternionf& rotation);
// As CloneObjectAtPose, under `parent`; then "OnTransformChildrenChanged" to the parent.
Object* CloneObjectAtPoseWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation);

// ---- Steps (used by the entry points above and by engine code with its own awake step)

// Clone, rename and place at the world pose (parent may be null); not yet awake.
Object* CloneObjectWithTransform(Object& source, Transform* parent, const Vector3f& position,
                                 const Quaternionf& rotation, RemapFunctorTempRemapTable& remap);
// The copy of the source with data copied and references remapped; not named, not awake. The
// table receives every (source, copy) pair, sorted by source. Null when nothing could be made.
Object* CloneObjectImpl(Object& source, Transform* parent, RemapFunctorTempRemapTable& remap);
// Clears the copies' hide flags and awakes them all (mode kAwakeFromLoadCreatedOrCloned), kind by kind.
void AwakeClonedObjects(const RemapFunctorTempRemapTable& remap);
// Gives the copy's transform the source transform's world position, rotation and (as far as a
// local scale can express it) scale; a rect transform also keeps its rect size. Nothing when
// either has no transform.
void CopyWorldPoseToClone(Object& source, Object& copy);
