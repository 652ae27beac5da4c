#pragma once
// MapRegionExporter: exports a region marked on the world map as a JPEG file, a little work per
// frame. The region is snapped to whole map tiles; its pixels are fetched from a tile source into
// a raw RGB file, recoloured tile by tile through the colour layers of the viewer's compositor in
// `passCount` passes (pass k reads pass k - 1's result), turned into a texture and encoded on the
// encoder's thread; `<folder>/<region name>.jpg` is written once the encoder is done.
//
//     Ref<MapRegionExporter> exporter = object->AddComponent<MapRegionExporter>();
//     exporter->map = viewer; exporter->region = region; exporter->tiles = ProceduralMapTiles::New();
//     exporter->folder = folder; exporter->Begin();        // snaps the region, writes the raw source
//     ... each frame Update calls Step until `finished` ...
//
// Files beside the JPEG: `<name>.source.raw` (the fetched pixels) and `<name>.raw` (the
// compositor's result), both rows from north to south, 3 bytes per pixel.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "scriptrt/IO.h"

namespace Game::ScriptAssembly
{
class ColorLayerCompositor;
class JpegEncoder;
class MapTileSource;

class MapRegionExporter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MapRegionExporter, QuellinEngine::CodeBehaviour);

public:
    // Set by the owner before Begin.
    Ref<MapViewer> map;
    Ref<MapRegion> region;
    Ref<MapTileSource> tiles;
    Text folder;
    int32_t zoom = 15;
    float quality = 100;
    // Time-sliced compositor calls (about 1/framesPerSecond s each) or one call per tile.
    bool timeSliced = true;

    // Progress: 0 idle, 1 recolouring, 2 encoding, 3 finished, -1 failed.
    int32_t state = 0;
    bool finished = false;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t tileIndex = 0;
    int32_t frames = 0;
    bool tileStarted = false;
    Text sourcePath;
    Text resultPath;
    Text jpegPath;
    Ref<ColorLayerCompositor> compositor;
    Ref<JpegEncoder> encoder;
    Ref<Texture2D> texture;

    // Snaps the region to tiles, writes the raw source file and prepares the first pass.
    void Begin();
    // One frame of work.
    void Step();
    void Update();

private:
    Text PassPath(int32_t pass);
    void OpenPass();
    void ClosePass();
    void StartTile();
    void MakeTexture();
    void WriteSource(int64_t originX, int64_t originY);
};
} // namespace Game::ScriptAssembly
