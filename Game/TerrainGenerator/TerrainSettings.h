#pragma once
// TerrainSettings: a terrain's display settings, put on the object's terrain when it starts (the
// generator reads and writes them). With drawing off the terrain's tree and detail distances are 0.
// An object that also carries a basemap override keeps the terrain's own basemap distance.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainSettings : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainSettings, QuellinEngine::CodeBehaviour);

public:
    int32_t maximumLod = 0;
    float pixelError = 5.0f;
    float basemapDistance = 5000.0f;
    bool castShadows = false;
    bool drawTreesAndDetails = true;
    float treeDistance = 20000.0f;
    float detailDistance = 250.0f;
    float detailDensity = 1.0f;
    float billboardDistance = 200.0f;
    float crossFadeLength = 50.0f;
    int32_t fullLodCount = 50;

    // The component type name that keeps the terrain's own basemap distance.
    static constexpr const char* kBasemapOverride = "TerrainBasemapOverride";

    void Start();
};
} // namespace Game::ScriptAssembly
