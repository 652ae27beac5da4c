#pragma once
// MapRegion: a region marked on the world map: its corners and centre, its size in map pixels and
// its export settings (image size and zoom, the tiles it covers, output names, a height curve).
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapPixel;

class MapRegion : public System::Object
{
    SCRIPT_CLASS(MapRegion, System::Object);

public:
    Text name;
    Ref<GeoPoint> upperLeft;
    Ref<GeoPoint> lowerRight;
    Ref<GeoPoint> center;
    Ref<Texture2D> preview;
    Ref<MapPixel> pixelSize;
    bool visible = true;
    Vector2 screenOffset = Vector2(0, 0);
    float opacity = 1.0f;
    int32_t imageSize = 2048;
    int32_t exportZoom = 18;
    Ref<TileCoord> firstTile;
    Ref<TileCoord> lastTile;
    Text imagePath;
    Text heightPath;
    Text rawPath;
    Text jpegPath;
    Text folder;
    bool exportImage = true;
    Text heightName;
    Text splatName;
    float heightScale = 9000.0f;
    Text colorName;
    Text maskName;
    float terrainSize = 9000.0f;
    float heightFactor = 1.0f;
    Ref<AnimationCurve> curve;
    bool exportHeights = true;
    bool exportColors = true;
    bool showTiles = true;
    int32_t tileColumns = 9;
    int32_t tileRows = 6;
    bool showName = true;
    Text note;

    void ctor(Text baseName, int32_t number);
    void ResetPoints();
    Ref<AnimationCurve> SmoothCurve(Ref<AnimationCurve> source);
};
} // namespace Game::ScriptAssembly
