#pragma once
// ColorLayerCompositor: recolours a large raw RGB image tile by tile. Each pixel of the current
// tile runs through the colour layers in order: a layer that matches the source colour maps its
// position in its colour range through two curves to a new colour and blends it in (modes 0-8),
// or (mode 9) replaces the pixel by the colour found at the nearest pixel outside the range, which
// removes thin features of one colour (roads, labels) drawn over an area.
//
//     compositor->source->SetTile(tile);      compositor->source->ReadBlock();
//     compositor->destination->SetTile(tile); ...CopyBytes(source buffer, destination buffer);
//     compositor->resumeRow = compositor->resumeColumn = 0; compositor->running = true;
//     each frame while running: compositor->Process(true);   // ~1/framesPerSecond s per call
//     compositor->destination->WriteTile();
//
// Pixel positions are block coordinates of the source block. A time-sliced call checks the clock
// after every pixel (so it always processes at least one) and resumes on the next call where it
// stopped. The clock is `Clock`, replaceable for tests.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class RawTileBlock;

class ColorLayerCompositor : public System::Object
{
    SCRIPT_CLASS(ColorLayerCompositor, System::Object);

public:
    Ref<List<Ref<GradientRecord>>> layers;
    int32_t resumeRow = 0;
    int32_t resumeColumn = 0;
    int32_t x = 0;
    int32_t y = 0;
    float lastTime = 0;
    float framesPerSecond = 30.0f;
    float startTime = 0;
    float elapsed = 0;
    bool running = false;
    bool showProgress = true;
    bool showPreview = true;
    bool gapBridged = false;
    Ref<Array<uint8_t>> pixelBytes;
    int32_t ringSize = 3;
    Vector2 spiralPosition = Vector2(-1, -1);
    Vector2 probePosition = Vector2(0, 0);
    Vector2 spiralStep = Vector2(1, 0);
    int32_t spiralState = 1;
    Vector2 lastFillPixel = Vector2(0, 0);
    int32_t edgeSteps = 0;
    Ref<RawTileBlock> source;
    Ref<RawTileBlock> destination;
    int32_t probeDistance = 300;
    int32_t valueB = 300;
    int32_t readMode = 1;
    Ref<TileCoord> tile;
    int32_t pass = 0;
    int32_t passCount = 3;
    bool writeResult = true;

    // Real time in seconds; the time-sliced Process reads it through this.
    static float (*Clock)();

    void ctor();
    float RangePosition(Color c, Color a, Color b);
    Color RangeColor(float t, Color a, Color b);
    void SwapLayers(int32_t i, int32_t j);
    void CopyLayer(int32_t target, int32_t sourceIndex);
    void Process(bool timeSliced);
    Color FillFromOutside(int32_t px, int32_t py, bool restart, Color low, Color high, Color markColor);
    Color GetPixel(Ref<RawTileBlock> block, int32_t px, int32_t py);
    void SetPixel(Ref<RawTileBlock> block, int32_t px, int32_t py, Color c);
    Color ReadPixelFromFile(Ref<RawTileBlock> block, int32_t px, int32_t py);
    bool InRange(Color low, Color high, Color c);
    int32_t ColorDistance(Color a, Color b);

private:
    void AdvanceSpiral();
    bool RingCoversSearchArea(int32_t px, int32_t py, int32_t ring);
};
} // namespace Game::ScriptAssembly
