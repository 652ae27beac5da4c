#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"

#include <new>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"

Component* TerrainPhysicsModule::CreateTerrainCollider(GameObject& gameObject, TerrainData* data)
{
    Component* component = AddComponentByClassName(gameObject, "TerrainCollider", nullptr);
    TerrainCollider* collider = component != nullptr && component->IsDerivedFrom<TerrainCollider>()
                                    ? static_cast<TerrainCollider*>(component)
                                    : nullptr;
    if (collider != nullptr && data != nullptr)
        collider->SetTerrainData(data);
    return collider;
}

namespace
{
void CreateTerrainPhysicsModule()
{
    void* memory = LabeledNew(sizeof(TerrainPhysicsModule), kMemTerrainPhysics, 16, __FILE__, __LINE__);
    SetTerrainPhysicsInterface(new (memory) TerrainPhysicsModule());
}

void DestroyTerrainPhysicsModule()
{
    ITerrainPhysics* module = GetTerrainPhysicsInterface();
    SetTerrainPhysicsInterface(nullptr);
    if (module != nullptr)
    {
        module->~ITerrainPhysics();
        LabeledDelete(module, kMemTerrainPhysics);
    }
}
} // namespace

void RegisterTerrainPhysicsModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&CreateTerrainPhysicsModule);
    modules.m_CleanupHooks.Register(&DestroyTerrainPhysicsModule);
}
