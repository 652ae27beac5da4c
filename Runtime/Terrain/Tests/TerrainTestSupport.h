#pragma once
// What the terrain tests share: the engine with the build's classes and modules (the terrain
// manager in its slot), a component that records the "OnTerrainChanged" messages its game object
// receives, and game objects destroyed with the scope.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"

// Records "<game object> message <flags>"; the terrain's own handler adds "<game object> terrain
// <flags>" through TerrainChangeLog::Note.
class TerrainChangeTracer : public Component
{
    QUELLIN_OBJECT_CLASS(TerrainChangeTracer, Component)
public:
    TerrainChangeTracer(MemLabelIdentifier label, ObjectCreationMode mode);
    static std::vector<std::string> log;
    static void InitializeClass();
};

struct TerrainScene
{
    TerrainScene();
    ~TerrainScene();
    GameObject& Make(const char* name, const Vector3f& position = Vector3f(0, 0, 0));
    // A game object with a Terrain (and a tracer) showing the data.
    Terrain& MakeTerrain(const char* name, TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0));
    TerrainData& MakeData(int32_t resolution, const Vector3f& size);

    std::vector<int32_t> objects;
};

// Heights of a smooth, non-planar test surface in 0 .. 1.
float TestSurface(int32_t x, int32_t z);
