#pragma once
// TerrainGroup: the terrains under a root object, and which of them covers a position (the first
// gathered whose rectangle holds it, the right and upper edges open) and how high the ground is
// there (-1 outside every terrain). `Gather` and `LogProbeHeight` run by message name.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainGroup : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainGroup, QuellinEngine::CodeBehaviour);

public:
    Ref<GameObject> root;
    Ref<List<Ref<Transform>>> terrainTransforms;
    Ref<Array<Rect>> terrainRects;
    Ref<Transform> probe;

    void ctor();
    void Gather();
    Ref<Terrain> TerrainAt(Vector3 p);
    float GroundHeight(Vector3 p);
    void LogProbeHeight();
};
} // namespace Game::ScriptAssembly
