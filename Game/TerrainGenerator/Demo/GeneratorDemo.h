#pragma once
// GeneratorDemo: a seeded generation run over a 2 x 2 grid of terrains, stepped once a frame. It
// builds its layer tree through the generator's editing operations (heights from a constant with a
// 4-octave noise stage and a remap curve; three splat layers by height, cliffs kept by a steepness
// mask; two tree kinds, spaced by boxes; two grasses kept off slopes; rocks on the ground), then
// runs one phase per output (heights, splat map, trees, grass, objects) as the terrain streamer's
// copies of a generator do, and logs one "[terrain] tile N" checksum line a tile at the end.
//
//     {"script": "Game.ScriptAssembly.GeneratorDemo",
//      "fields": {"sandTexture": "@asset:art/sand", "treePrefab": "@prefab:Tree", "rockPrefab": "@prefab:Rock"}}
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GeneratorDemo : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GeneratorDemo, QuellinEngine::CodeBehaviour);

public:
    // Splat layers: cliffs (also what a texel the mask leaves keeps), low ground and high ground.
    Ref<Texture2D> rockTexture;
    Ref<Texture2D> sandTexture;
    Ref<Texture2D> grassTexture;
    // The two grasses' billboard textures.
    Ref<Texture2D> grassDetailTexture;
    Ref<Texture2D> flowerDetailTexture;
    Ref<GameObject> treePrefab;
    Ref<GameObject> bushPrefab;
    Ref<GameObject> rockPrefab;
    int32_t seed = 7;
    int32_t framesPerSecond = 1;
    float tileWidth = 128.0f;
    float tileHeight = 40.0f;
    int32_t heightmapResolution = 65;
    int32_t alphamapResolution = 64;
    int32_t detailResolution = 64;
    int32_t detailPerPatch = 8;
    // Put before every report line ("listing: " makes the lines a render scene's listing).
    Text linePrefix;
    Ref<TerrainGenerator> generator;
    // The object the generator goes on (this one when unset). A host of its own is the terrain
    // streamer's root: the demo then builds in Awake, before any Start, and leaves the running to
    // the streamer.
    Ref<GameObject> host;
    // The kinds of layer built, a bit a kind (heights 1, splat map 4, trees 8, grass 16, objects 32).
    int32_t layerKinds = 61;
    // The phase being run (0 heights, 2 splat map, 3 trees, 4 grass, 5 objects; -1 none yet) and
    // whether the run is over.
    int32_t phase = -1;
    bool finished = false;
    Ref<List<Ref<GeneratorLayer>>> allLayers;
    Ref<TerrainArea> groupArea;

    void Awake();
    void Start();
    void Update();
    // The grid, its prototypes and the layer tree.
    void Build();
    // One generation step, starting the next phase first when the last one is done; false once the
    // whole run is over (the report then logged).
    bool Step();
    std::string ReportLine(int32_t tile);

private:
    bool StartPhase(int32_t kind);
    void Finish();
};
} // namespace Game::ScriptAssembly
