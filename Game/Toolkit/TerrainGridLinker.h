#pragma once
// TerrainGridLinker: at Start, links every pair of active terrains whose edges meet (the same
// size, one's right edge on the other's left edge, or its top on the other's bottom, within a
// tolerance), so that their patches stitch and their border normals match. Terrains that meet
// nothing on a side get no neighbour there.
//
//     Scene source: {"script": "Game.TerrainGridLinker", "fields": {"tolerance": 0.01}}
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class TerrainGridLinker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainGridLinker, QuellinEngine::CodeBehaviour);

public:
    float tolerance = 0.01f;

    void Start();
};
} // namespace Game
