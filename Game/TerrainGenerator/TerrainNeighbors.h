#pragma once
// TerrainNeighbors: links the object's terrain to four given neighbours when it starts.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainNeighbors : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainNeighbors, QuellinEngine::CodeBehaviour);

public:
    Ref<Terrain> left;
    Ref<Terrain> top;
    Ref<Terrain> right;
    Ref<Terrain> bottom;

    void Start();
};
} // namespace Game::ScriptAssembly
