#include "Runtime/Assets/Misc/PrimitiveCreation.h"

#include <cstdarg>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

namespace
{
const PrimitiveCreationHooks* s_Hooks = nullptr;

struct PrimitiveRow
{
    const char* name;
    const char* collider;
    const char* mesh;
};

constexpr PrimitiveRow kPrimitives[6] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},      {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},          {"Quad", "MeshCollider", "Quad.fbx"},
};

const RTTI* TypeNamed(const char* name)
{
    return TypeManager::Get().ClassNameToRTTI(name, false);
}

Component* FindComponent(GameObject& gameObject, const char* className)
{
    const RTTI* type = TypeNamed(className);
    return type != nullptr ? gameObject.QueryComponentByType(type) : nullptr;
}
} // namespace

void SetPrimitiveCreationHooks(const PrimitiveCreationHooks* hooks)
{
    s_Hooks = hooks;
}

GameObject* CreateGameObjectWithComponents(const char* name, const char* firstClassName, ...)
{
    dynamic_array<const char*> names(kMemTempAlloc);
    if (firstClassName != nullptr)
    {
        names.push_back(firstClassName);
        va_list args;
        va_start(args, firstClassName);
        while (const char* next = va_arg(args, const char*))
            names.push_back(next);
        va_end(args);
    }
    return CreateGameObjectWithComponentArray(name, true, 0, names.data(), static_cast<int32_t>(names.size()));
}

GameObject* CreatePrimitive(int32_t type)
{
    if (type < 0 || type > 5)
        return nullptr;
    const PrimitiveRow& row = kPrimitives[type];
    GameObject* gameObject =
        CreateGameObjectWithComponents(row.name, "MeshFilter", row.collider, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;

    if (Component* filter = FindComponent(*gameObject, "MeshFilter"); filter != nullptr && s_Hooks != nullptr)
    {
        Object* mesh = nullptr;
        if (const RTTI* meshType = TypeNamed("Mesh"); meshType != nullptr && GetBuiltinResourceManager() != nullptr)
            mesh = GetBuiltinResourceManager()->GetResource(meshType, row.mesh);
        s_Hooks->setSharedMesh(*filter, mesh);
    }

    if (type == kPrimitiveCapsule || type == kPrimitiveCylinder)
    {
        Component* capsule = FindComponent(*gameObject, "CapsuleCollider");
        IPhysics* physics = GetPhysicsModuleInterface();
        if (capsule != nullptr && physics != nullptr)
            physics->SetCapsuleHeight(*reinterpret_cast<Collider*>(capsule), 2.0f);
    }
    else if (type == kPrimitiveCube || type == kPrimitivePlane || type == kPrimitiveQuad)
    {
        // Reset again now that the mesh is there, so the collider fits it (the box's size, the
        // mesh collider's mesh).
        if (Component* collider = FindComponent(*gameObject, "Collider"))
        {
            collider->ResetToDefaults();
            collider->ResetWithScripts();
            collider->AwakeAfterLoad(0);
        }
    }

    if (Component* renderer = FindComponent(*gameObject, "Renderer"); renderer != nullptr && s_Hooks != nullptr)
        s_Hooks->setMaterial(*renderer, 0, s_Hooks->getDefaultMaterial());
    return gameObject;
}
