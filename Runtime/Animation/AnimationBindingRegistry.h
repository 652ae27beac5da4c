#pragma once
// The binding registry: turns the GenericBinding of an animated property (path hash, class,
// attribute hash, script) into a place to write. Plain float and bool fields of native
// components and script instances are found by address in a sorted table of every animatable
// field of the class's serialized layout (built on first use from its type tree); everything
// else goes through the custom bindings other subsystems register for their classes
// (TorvikAnimation::RegisterCustomBinding).
//
//     GenericBinding binding = AnimationBindingRegistry::CreateGenericBinding("Hull/Lamp", 108, 0,
//                                                                             "m_Intensity", false);
//     BoundCurve bound;
//     if (AnimationBindingRegistry::BindProperty(binding, lampObject, bound) != kBoundNone)
//         AnimationBindingRegistry::SetBoundFloatValue(bound, 2.0f);
//
// Bound kinds (BoundCurve::bindType): 5 float field, 6 bool field, 7 game-object active state,
// 9 object-reference field of a script, other values custom binding types. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"

class GameObject;
class Object;

namespace AnimationBindingRegistry
{
enum : int32_t
{
    kClassTableSize = 364,
    kCustomTypeCount = 31,
    kMuscleCustomType = 8,
    kAnimatorClassID = 95,
    kCodeBehaviourClassID = 114,
    kFirstScriptClassID = 100000,
};

enum BoundKind : int32_t
{
    kBoundKindNone = 0,
    kBoundKindFloat = 5,
    kBoundKindBool = 6,
    kBoundKindActive = 7,
    kBoundKindObjectReference = 9,
};

// One animatable field of a class's layout: path hash (CRC-32 of the dotted field path), byte
// offset in the object (or its script instance), kind (5, 6 or 9) and, for 9, the class the
// field holds (-1 otherwise).
struct PropertyEntry
{
    uint32_t hash;
    uint32_t offset;
    int32_t type;
    int32_t classID;
};

struct PropertyTable
{
    const void* scriptClass; // null for a native class
    int32_t classID;
    uint64_t count;
    PropertyEntry* entries; // sorted by hash
};

// The three bound-curve arrays whose targets a destroy listener clears.
struct BoundCurveArrays
{
    BoundCurve* curves[3] = {};
    size_t counts[3] = {};
};

// Start-up (the registry and the unused-asset flush) and shutdown (every table freed).
void Initialize();
void Cleanup();
bool IsInitialized();

// Appends the registration and stores the binding for its type (a later one replaces it).
// customType outside 0-30 is ignored.
void RegisterCustomBinding(int32_t classID, int32_t customType, const IAnimationBinding* binding);
const IAnimationBinding* GetCustomBinding(int32_t customType);
size_t GetRegistrationCount();

// The binding of a property: path and attribute hashed; for class 95 a root-motion or humanoid
// curve name becomes its slot with custom type 8; else the first registration whose class the
// binding's class is or derives from and whose binding takes the attribute gives the custom type.
GenericBinding CreateGenericBinding(const char* path, int32_t classID, int32_t scriptInstanceID, const char* attribute,
                                    bool isObjectReference);
bool IsMuscleBinding(const GenericBinding& binding);

// Each answers kBoundNone (-1) when nothing binds, kBoundBool, kBoundFloat, the referenced class
// of an object-reference field, or what the custom binding answers; `out` is filled on success.
int32_t BindNativeProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out);
int32_t BindScriptProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out);
int32_t BindCustomProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out);
// The binding by its kind: class 1 "m_IsActive" the active state (kind 7), a custom type its
// custom binding, class 114 a script field, other classes a field of the first component.
int32_t BindProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out);

float GetBoundFloatValue(const BoundCurve& bound);
int32_t GetBoundObjectReference(const BoundCurve& bound);
// Writes a float (bool fields and the active state take |value| > 0.001 as true) or an object
// reference (by instance identifier) to a bound curve; true when the value changed or a custom
// binding was called.
bool SetBoundFloatValue(const BoundCurve& bound, float value);
bool SetBoundObjectReference(const BoundCurve& bound, int32_t instanceID);

// Listens, once per target object, for its destruction, which zeroes every bound curve of the
// arrays whose target it is. The arrays must outlive the listeners (UnregisterDestroyListeners).
void RegisterDestroyListeners(const BoundCurve* bound, size_t count, BoundCurveArrays* arrays);
void UnregisterDestroyListeners(const BoundCurve* bound, size_t count, BoundCurveArrays* arrays);

// The table of a native class, built from `object` (of exactly that class) when missing; null
// for a class outside the table. Bindings of a base class use the table of the component's own
// class.
const PropertyTable* GetClassTable(Object& object, int32_t classID);
size_t GetScriptTableCount();
// Frees the script tables (after unused assets are unloaded: script layouts may have changed).
void FlushScriptTables();
} // namespace AnimationBindingRegistry
