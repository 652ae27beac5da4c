#pragma once
// TerrainPhysicsModule: the terrain physics module's one object, behind ITerrainPhysics: the way
// the rest of the engine adds a terrain collider to a game object without depending on physics.
//
//     RegisterTerrainPhysicsModule();    // with the other module registrations ("TerrainPhysics")
//     if (ITerrainPhysics* physics = GetTerrainPhysicsInterface())
//         physics->CreateTerrainCollider(*go, data);

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class TerrainPhysicsModule : public ITerrainPhysics
{
public:
    Component* CreateTerrainCollider(GameObject& gameObject, TerrainData* data) override;
};

void RegisterTerrainPhysicsModule();
