#pragma once
// TileMeshDemo: a 2 x 2 grid of terrain tiles over one seeded smooth height field, turned into
// mesh objects whose vertex normals are taken across the tile seams, with the terrains switched
// off: the shading shows whether the normals of the four meshes meet.
//
//     {"script": "Game.ScriptAssembly.TileMeshDemo", "fields": {"meshMaterial": "@asset:materials/Ground"}}
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TileMeshDemo : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TileMeshDemo, QuellinEngine::CodeBehaviour);

public:
    Ref<Material> meshMaterial;
    int32_t seed = 7;
    float tileWidth = 200.0f;
    float heightRange = 60.0f;
    int32_t samples = 65;

    void Start();
};
} // namespace Game::ScriptAssembly
