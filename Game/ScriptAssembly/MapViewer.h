#pragma once
// MapViewer: a world-map view in the Web-Mercator projection: the point at the centre of the view,
// the zoom level, the latitude bounds, the panels' colours and display settings, and the export
// settings of the regions marked on the map; with the projection arithmetic the map's tools share.
//
//     Ref<MapViewer> map = gameObject->AddComponent<MapViewer>();
//     Ref<MapPixel> px = map->LatLongToPixel(GeoPoint::New(51.5, -0.12), 15);   // global pixels
//     Ref<GeoArea> snapped = map->SnapAreaToTiles(ul, lr, 256, false, 8, 15);   // whole tiles
//
// The map at zoom z is a square of 256 * 2^z pixels, x growing eastwards from longitude -180 and y
// southwards from the top. Following the tile servers, the power of two, the trigonometry and the
// logarithms are single precision while the rest of the arithmetic is double; round trips are
// therefore exact only to the float's resolution (about 1e-7 of the map). Operations that take a
// point wrap it in place first (the caller sees the wrapped values) and answer new records.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapExportSettings;
class MapPixel;
class MapRegion;
class MapViewMode;
class MapViewStyle;

class MapViewer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MapViewer, QuellinEngine::CodeBehaviour);

public:
    Ref<Array<Text>> captions;
    bool showMap = true;
    bool showRegions = true;
    bool showTiles = true;
    bool showMarkers = true;
    bool showPanels = true;
    Ref<GuiColors> colors;
    bool showHeader = true;
    bool showFooter = true;
    bool showGrid = true;
    bool showCross = true;
    int32_t panelWidth = 100;
    bool showCenter = true;
    int32_t tileSize = 128;
    int32_t gridSize = 128;
    int32_t fontSize = 16;
    float lineScale = 1.0f;
    bool showNames = true;
    int32_t rowHeight = 30;
    Ref<List<int32_t>> visibleTiles;
    int32_t previewWidth = 128;
    int32_t previewHeight = 128;
    Ref<List<int32_t>> selectedTiles;
    Ref<List<int32_t>> loadedTiles;
    Ref<List<int32_t>> pendingTiles;
    bool showCoordinates = true;
    bool showScale = true;
    int32_t lineWidth = 2;
    bool showArrow = true;
    bool showZoom = true;
    bool showCursor = true;
    bool showLabels = true;
    int32_t arrowLength = 40;
    bool showLegend = true;
    int32_t arrowHead = 2;
    int32_t arrowWidth = 2;
    bool showFrames = true;
    Ref<List<Ref<MapRegion>>> regions;
    bool showRegionNames = true;
    Ref<List<Ref<MapRegion>>> hiddenRegions;
    float dragSpeed = 10.0f;
    bool showExport = true;
    int32_t exportZoom = 15;
    Ref<List<Ref<GeoPoint>>> markers;
    Ref<MapExportSettings> exportSettings;
    Ref<MapViewMode> viewMode;
    Ref<List<int32_t>> intValues;
    float piValue = 3.14159274f;
    Ref<GeoPoint> referencePoint;
    Ref<GeoPoint> viewCenter;
    int32_t zoom = 17;
    Ref<MapViewStyle> style;
    double minLatitude = -85.05113220214844;
    double maxLatitude = 85.05113220214844;
    double minLongitude = -180.0;
    double maxLongitude = 180.0;

    void ctor();

    // ---- Point arithmetic
    virtual Vector2 RotatePointAround(Vector2 point, Vector2 center, float degrees);
    virtual double ClampDouble(double value, double low, double high);
    virtual Ref<GeoPoint> WrapLatLong(Ref<GeoPoint> p);
    virtual Ref<MapPixel> WrapPixel(Ref<MapPixel> m, double zoom);
    virtual double MinDouble(double a, double b);
    virtual double MaxDouble(double a, double b);
    // Pixels across the map at a zoom level.
    virtual int32_t MapSize(int32_t zoom);
    // The screen position of a point in a view of the given size centred on `center` (both wrapped
    // in place).
    virtual Vector2 GeoToScreen(Ref<GeoPoint> point, Ref<GeoPoint> center, double zoom, float viewWidth,
                                float viewHeight);

    // ---- Tile geometry (zoom levels are doubles; tile sizes in pixels, at least 1)
    virtual Ref<MapPixel> LatLongToPixel(Ref<GeoPoint> p, double zoom);
    virtual Ref<GeoPoint> PixelToLatLong(Ref<MapPixel> m, double zoom);
    virtual Ref<GeoPoint> OffsetLatLong(Ref<GeoPoint> p, float dx, float dy, double zoom);
    // Metres (east, south) from a to b, at the ground resolution of the reference's latitude.
    virtual Ref<MapPixel> MetersBetween(Ref<GeoPoint> a, Ref<GeoPoint> b, Ref<GeoPoint> reference);
    // Ground resolution in metres per pixel.
    virtual float MetersPerPixel(Ref<GeoPoint> p, double zoom);
    // Mode names the dragged edge or corner: 1 left, 2 right, 3 top, 4 bottom, 5 top-left,
    // 6 top-right, 7 bottom-left, 8 bottom-right; the opposite side stays.
    virtual Ref<GeoArea> SnapAreaToTiles(Ref<GeoPoint> upperLeft, Ref<GeoPoint> lowerRight, int32_t tileSize,
                                         bool square, int32_t mode, double zoom);
    virtual Ref<TileCoord> TileCountBetween(Ref<GeoPoint> a, Ref<GeoPoint> b, int32_t tileSize, double zoom);
    virtual Ref<GeoPoint> MidPoint(Ref<GeoPoint> a, Ref<GeoPoint> b, double zoom);
    virtual void MoveAreaToCenter(Ref<MapRegion> r, Ref<GeoPoint> p, double zoom, float width, float height);
    virtual void MoveAreaToUpperLeft(Ref<MapRegion> r, Ref<GeoPoint> p, double zoom);
    virtual void MoveAreaToLowerRight(Ref<MapRegion> r, Ref<GeoPoint> p, double zoom);
    virtual Vector2 ScaleAboutPoint(Vector2 point, double zoomA, double zoomB, Vector2 center);
    virtual Ref<GeoArea> TileAreaAt(Ref<GeoPoint> start, Ref<TileCoord> tile, int32_t tileSize, double zoom,
                                    Vector2 size, Vector2 offset);
    virtual Ref<GeoArea> TileAreaOf(Ref<GeoPoint> start, Ref<TileCoord> tile, int32_t tileSize, double zoom,
                                    Vector2 size);
    virtual Ref<GeoPoint> TileCenterOf(Ref<GeoPoint> start, Ref<TileCoord> block, Ref<TileCoord> tile,
                                       Ref<TileCoord> blockSize, int32_t tileSize, double zoom, Vector2 offset);
    // b must not be 0.
    virtual int32_t Remainder(float a, float b);
    virtual Ref<MapPixel> LatLongToMeters(Ref<GeoPoint> p);
    virtual Ref<GeoPoint> MetersToLatLong(Ref<MapPixel> m);
    virtual bool RectCornerInside(Rect a, Rect b);
    virtual Ref<TileCoord> TileIndexToCoord(int32_t index, Ref<TileCoord> gridSize);
    virtual void Main() {}

private:
    Ref<GeoPoint> PointOfPixel(double x, double y, double zoom);
};
} // namespace Game::ScriptAssembly
