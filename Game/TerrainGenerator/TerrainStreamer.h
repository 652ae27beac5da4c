#pragma once
// TerrainStreamer: runs the scene's terrain generator while the game plays. It finds the generator
// on the object named "TerrainGenerator", generates the outputs one phase after another (heights,
// splat map, trees, grass, objects), each on a fresh clone of that object with only the phase's
// output switched on, one generation step a frame. With tracking on it keeps the grid of tiles
// around `target`: a tile that falls more than half a grid behind (offset by half a tile) jumps
// ahead by whole grid widths, and a run then regenerates just the moved tiles.
//
//     {"script": "Game.ScriptAssembly.TerrainStreamer",
//      "fields": {"tracking": true, "target": "@object:Ship", "doHeights": true, "doSplat": true}}
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainStreamer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainStreamer, QuellinEngine::CodeBehaviour);

public:
    Ref<GameObject> root;
    Ref<TerrainGenerator> generator;
    Ref<GameObject> instanceObject;
    Ref<TerrainGenerator> instance;
    float frameRate = 0.0f;
    // Next phase of Step: 0 heights, 1 splat map, 2 trees, 3 grass, 4 objects, 5 done.
    int32_t phase = 0;
    bool tracking = false;
    float checkInterval = 0.5f;
    Ref<Transform> target;
    bool runAtStart = true;
    bool createGrid = false;
    bool instanceFlag = true;
    int32_t instanceFrameRate = 90;
    int32_t instanceRowLimit = 500;
    bool doHeights = false;
    bool doSplat = false;
    bool doTrees = false;
    bool doGrass = false;
    bool doObjects = false;
    int32_t seed = 10;
    bool randomSeed = false;
    bool callSeedHook = false;
    Vector2 seedRange = Vector2(0, 1000);
    Vector2 rangeA = Vector2(0, 1000);
    Vector2 rangeB = Vector2(0, 1000);
    Vector2 rangeC = Vector2(0, 1000);
    float tileSize = 0.0f;
    float gridWidth = 0.0f;
    Ref<Array<Vector3>> startPositions;
    float snappedX = 0.0f;
    float snappedZ = 0.0f;
    float halfTile = 0.0f;
    float lastDelta = 0.0f;
    float newPosition = 0.0f;
    float shiftOffset = 0.0f;
    Ref<List<Ref<TerrainTile>>> movedTiles;
    bool clearedOnce = false;
    bool moved = false;
    bool busy = false;
    // The start code of the last clone's run (1 started).
    int32_t startCode = 0;
    // Log a "[streamer] " line for every tile move and every finished run, after `linePrefix`.
    bool logRuns = false;
    Text linePrefix;
    // Runs finished since the start.
    int32_t runCount = 0;

    static constexpr const char* kRootName = "TerrainGenerator";
    static constexpr const char* kInstanceName = "TerrainGenerator phase";
    static constexpr const char* kTileParentName = "Streamed terrain tiles";
    static constexpr const char* kCheckMethod = "Check";
    static constexpr const char* kNoTargetLine = "The terrain streamer tracks no target: set its target";

    void ctor();
    void Start();
    void CreateGrid();
    void Check();
    void ClearActiveOnce();
    Ref<System::Collections::IEnumerator> Pump();
    Ref<System::Collections::IEnumerator> RunPhases();
    void DestroyInstance();
    bool Step();
    void CreateInstance();
    void FlushAll();
    void ParentTiles();
    void InitTracking();
    void UpdateX();
    void UpdateZ();
    void Main();

private:
    void UpdateAxis(int32_t axis);
};
} // namespace Game::ScriptAssembly
