#pragma once
// Primitive creation: ready-to-use game objects of six basic shapes (a mesh filter with one of the
// built-in meshes, a collider that fits the shape, a mesh renderer with the default material),
// and the general creation of a named game object from a list of component class names.
//
//     GameObject* cube = CreatePrimitive(kPrimitiveCube);                 // null for an unknown type
//     GameObject* go = CreateGameObjectWithComponents("Probe", "MeshFilter", "MeshRenderer", nullptr);
//
// Meshes, renderers and materials live in modules above this one: the steps on them are hooks the
// engine start-up installs (without them the object gets its components and nothing more).
#include <cstdint>

class Component;
class GameObject;
class Object;

enum PrimitiveType : int32_t
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

struct PrimitiveCreationHooks
{
    // Sets a mesh filter's shared mesh (null for none).
    void (*setSharedMesh)(Component& meshFilter, Object* mesh);
    // The material renderers use for an empty slot; null when there is none.
    Object* (*getDefaultMaterial)();
    // Sets a renderer's material slot (growing the material list to hold it).
    void (*setMaterial)(Component& renderer, int32_t slot, Object* material);
};
void SetPrimitiveCreationHooks(const PrimitiveCreationHooks* hooks);

// A new active game object with the name and the components named by the null-ended list, added
// in order through the component-addition rules (a refused one is logged and skipped).
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstClassName, ...);
// The game object of a primitive type, or null for a value outside 0-5.
GameObject* CreatePrimitive(int32_t type);
