#pragma once
// ProceduralMapTiles: a seeded, made-up world map in tiles: sea, land shaded by a smooth noise,
// one-pixel roads on a grid over the land and small dark label blocks. The imagery is a function of
// the global pixel, so neighbouring tiles join without seams and the same seed gives the same map.
#include "Game/ScriptAssembly/Export/MapTileSource.h"

namespace Game::ScriptAssembly
{
class ProceduralMapTiles : public MapTileSource
{
    SCRIPT_CLASS(ProceduralMapTiles, MapTileSource);

public:
    int32_t seed = 1;
    // Noise value above which a pixel is land (0..1).
    float landLevel = 0.45f;
    // Pixels between roads, and between label blocks, in each direction.
    int32_t roadSpacing = 61;
    int32_t labelSpacing = 83;
    // Label blocks are labelWidth x labelHeight pixels.
    int32_t labelWidth = 5;
    int32_t labelHeight = 3;
    Color seaColor = Color(0.15f, 0.36f, 0.66f, 1);
    Color landLow = Color(0.42f, 0.5f, 0.3f, 1);
    Color landHigh = Color(0.6f, 0.66f, 0.4f, 1);
    Color roadColor = Color(0.25f, 0.25f, 0.25f, 1);
    Color labelColor = Color(0.08f, 0.08f, 0.1f, 1);

    Ref<Array<uint8_t>> GetTile(int32_t x, int32_t y, int32_t zoom) override;
    // The colour of one global pixel at the zoom.
    Color PixelColor(int64_t px, int64_t py);

private:
    float Noise(int64_t px, int64_t py, int32_t cell);
    uint32_t Hash(int64_t a, int64_t b);
};
} // namespace Game::ScriptAssembly
