#pragma once
// TerrainMeshData: the normal and tangent of one vertex of a tile mesh.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainMeshData : public System::Object
{
    SCRIPT_CLASS(TerrainMeshData, System::Object);

public:
    Vector3 normal;
    Vector3 tangent;
};
} // namespace Game::ScriptAssembly
