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

    // ---- Panel drawing, inside a GUI pass (MapViewerDrawing.cpp). Anchor codes place a box
    // relative to a rectangle: 1 at its top-left corner, 2 centred below it, 3 below and
    // left-aligned, 4 centred in it, 5 at its top and right-aligned, 6 centred above it; other
    // codes give (0, 0). Labels take the skin's label style (text fields its text-field style),
    // set to the whole font size and bold or normal, and give the style's font and the GUI
    // colour back. Lines are vertex lines with a clip rectangle, drawn only on repaint.

    // The text turned by `angle` degrees about `position`, placed by the anchor; the GUI matrix
    // is the identity afterwards, whatever it was. Returns the text's size.
    virtual Vector2 DrawRotatedLabel(Text text, bool bold, int32_t anchor, Vector2 position, Color color, float angle,
                                     float fontSize);
    // The caption, or a text field on `value` while editing; a double click on it toggles
    // editing. True (editing ends) on any Return or Escape key event; the caller decides
    // whether `value` becomes the caption.
    virtual bool EditableLabel(Ref<EditableText> label, bool bold, int32_t anchor, Rect rect, Color color,
                               float fontSize);
    virtual void DrawAnchoredLabel(Text text, bool bold, int32_t anchor, Rect rect, Color color, float fontSize);
    // The top-left corner of a width x height box placed by the anchor.
    virtual Vector2 AnchorPosition(int32_t anchor, Rect rect, float width, float height);
    // A panel: its editable title centred above it, a red cross over the body when not valid, and
    // with `showFrame` its frame, the header line and, with a footer, the footer line; inactive
    // panels are drawn darker. Returns the title's EditableLabel answer.
    virtual bool DrawPanel(Ref<EditableText> title, bool hasFooter, bool showFrame, int32_t lineWidth, bool active,
                           bool valid, Rect rect, float fontSize, float headerHeight, Color frameColor,
                           Color titleColor, Rect clip);
    // `count` rows of the view mode's row height with lines between them and a title above.
    virtual void DrawRowList(int32_t count, Text title, bool showFrame, int32_t lineWidth, bool active, Rect rect,
                             float fontSize, Color lineColor, Color titleColor, Rect clip);
    virtual int32_t LabelWidth(Text text, bool bold);
    virtual void DrawFrame(Rect rect, Color color, float width, Rect clip);
    // An arrow from `base`, pointing up the screen at angle 0 and turned by `angle` degrees
    // anticlockwise on the screen (90 points left).
    virtual void DrawArrow(int32_t length, int32_t headSize, int32_t lineWidth, Vector2 base, float angle, Color color,
                           Rect clip);
    // The tile lines between two points of the view (tiles of `tileSize` at `gridZoom`, seen at
    // `zoom`); red and false when the extent is not a whole number of tiles. The lines stop one
    // tile short of the far corner; its edges show only where rounding leaves a line short of it.
    virtual bool DrawTileGrid(Ref<GeoPoint> first, Ref<GeoPoint> second, int32_t tileSize, int32_t lineWidth,
                              float offsetX, float offsetY, double gridZoom, double zoom, Rect view, Color color);
    // columns + 1 and rows + 1 lines over the rectangle, both outer edges included.
    virtual void DrawRectGrid(int32_t columns, int32_t rows, int32_t lineWidth, Rect rect, Color color, Rect clip);
    // Cell lines over `area` on whole pixels congruent to the origin (the middle of `clip` moved
    // by `offset`), with the two axes through the origin two pixels wider when asked.
    virtual void DrawOriginGrid(int32_t lineWidth, bool axes, Rect area, Vector2 offset, float cellSize, Color color,
                                Rect clip);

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
