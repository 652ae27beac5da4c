#include "Game/ScriptAssembly/MapViewer.h"

#include <cmath>

#include "Game/ScriptAssembly/EditableText.h"
#include "Game/ScriptAssembly/GeoArea.h"
#include "Game/ScriptAssembly/GeoPoint.h"
#include "Game/ScriptAssembly/GuiColors.h"
#include "Game/ScriptAssembly/MapExportSettings.h"
#include "Game/ScriptAssembly/MapPixel.h"
#include "Game/ScriptAssembly/MapRegion.h"
#include "Game/ScriptAssembly/MapViewMode.h"
#include "Game/ScriptAssembly/MapViewStyle.h"
#include "Game/ScriptAssembly/TileCoord.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapViewer, "Game.ScriptAssembly", SCRIPT_FIELD(captions), SCRIPT_FIELD(showMap),
               SCRIPT_FIELD(showRegions), SCRIPT_FIELD(showTiles), SCRIPT_FIELD(showMarkers), SCRIPT_FIELD(showPanels),
               SCRIPT_FIELD(colors), SCRIPT_FIELD(showHeader), SCRIPT_FIELD(showFooter), SCRIPT_FIELD(showGrid),
               SCRIPT_FIELD(showCross), SCRIPT_FIELD(panelWidth), SCRIPT_FIELD(showCenter), SCRIPT_FIELD(tileSize),
               SCRIPT_FIELD(gridSize), SCRIPT_FIELD(fontSize), SCRIPT_FIELD(lineScale), SCRIPT_FIELD(showNames),
               SCRIPT_FIELD(rowHeight), SCRIPT_FIELD(visibleTiles), SCRIPT_FIELD(previewWidth),
               SCRIPT_FIELD(previewHeight), SCRIPT_FIELD(selectedTiles), SCRIPT_FIELD(loadedTiles),
               SCRIPT_FIELD(pendingTiles), SCRIPT_FIELD(showCoordinates), SCRIPT_FIELD(showScale),
               SCRIPT_FIELD(lineWidth), SCRIPT_FIELD(showArrow), SCRIPT_FIELD(showZoom), SCRIPT_FIELD(showCursor),
               SCRIPT_FIELD(showLabels), SCRIPT_FIELD(arrowLength), SCRIPT_FIELD(showLegend), SCRIPT_FIELD(arrowHead),
               SCRIPT_FIELD(arrowWidth), SCRIPT_FIELD(showFrames), SCRIPT_FIELD(regions), SCRIPT_FIELD(showRegionNames),
               SCRIPT_FIELD(hiddenRegions), SCRIPT_FIELD(dragSpeed), SCRIPT_FIELD(showExport), SCRIPT_FIELD(exportZoom),
               SCRIPT_FIELD(markers), SCRIPT_FIELD(exportSettings), SCRIPT_FIELD(viewMode), SCRIPT_FIELD(intValues),
               SCRIPT_FIELD(piValue), SCRIPT_FIELD(referencePoint), SCRIPT_FIELD(viewCenter), SCRIPT_FIELD(zoom),
               SCRIPT_FIELD(style), SCRIPT_FIELD(minLatitude), SCRIPT_FIELD(maxLatitude), SCRIPT_FIELD(minLongitude),
               SCRIPT_FIELD(maxLongitude), SCRIPT_METHOD(DrawRotatedLabel), SCRIPT_METHOD(EditableLabel),
               SCRIPT_METHOD(DrawAnchoredLabel), SCRIPT_METHOD(AnchorPosition), SCRIPT_METHOD(DrawPanel),
               SCRIPT_METHOD(DrawRowList), SCRIPT_METHOD(LabelWidth), SCRIPT_METHOD(DrawFrame),
               SCRIPT_METHOD(DrawArrow), SCRIPT_METHOD(DrawTileGrid), SCRIPT_METHOD(DrawRectGrid),
               SCRIPT_METHOD(DrawOriginGrid), SCRIPT_METHOD(RotatePointAround), SCRIPT_METHOD(ClampDouble),
               SCRIPT_METHOD(WrapLatLong), SCRIPT_METHOD(WrapPixel), SCRIPT_METHOD(MinDouble), SCRIPT_METHOD(MaxDouble),
               SCRIPT_METHOD(MapSize), SCRIPT_METHOD(GeoToScreen), SCRIPT_METHOD(LatLongToPixel),
               SCRIPT_METHOD(PixelToLatLong), SCRIPT_METHOD(OffsetLatLong), SCRIPT_METHOD(MetersBetween),
               SCRIPT_METHOD(MetersPerPixel), SCRIPT_METHOD(SnapAreaToTiles), SCRIPT_METHOD(TileCountBetween),
               SCRIPT_METHOD(MidPoint), SCRIPT_METHOD(MoveAreaToCenter), SCRIPT_METHOD(MoveAreaToUpperLeft),
               SCRIPT_METHOD(MoveAreaToLowerRight), SCRIPT_METHOD(ScaleAboutPoint), SCRIPT_METHOD(TileAreaAt),
               SCRIPT_METHOD(TileAreaOf), SCRIPT_METHOD(TileCenterOf), SCRIPT_METHOD(Remainder),
               SCRIPT_METHOD(LatLongToMeters), SCRIPT_METHOD(MetersToLatLong), SCRIPT_METHOD(RectCornerInside),
               SCRIPT_METHOD(TileIndexToCoord), SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
namespace
{
// Pi as the tile servers' single-precision constant, widened.
constexpr double kPi = 3.1415927410125732;
constexpr double kFourPi = 12.566370964050293;
constexpr int32_t kReferenceZoom = 19;

// The map's width in pixels at a zoom: the power of two in single precision.
double MapPixels(double zoom)
{
    return 256.0 * double(std::pow(2.0f, float(zoom)));
}

// Nearest whole number of a value taken as a float, halves to even.
double RoundHalfEven(double v)
{
    return double(std::nearbyint(float(v)));
}

double Latitude(double y, double size)
{
    const float e = std::exp(float((0.5 - y / size) * -2.0 * kPi));
    return double(std::atan(e)) * -360.0 / kPi + 90.0;
}

double Longitude(double x, double size)
{
    return (x / size - 0.5) * 360.0;
}
} // namespace

void MapViewer::ctor()
{
    captions = Array<Text>::New(5);
    (*captions)[0] = "World map"_s;
    (*captions)[1] = "Regions"_s;
    (*captions)[2] = "Tiles"_s;
    (*captions)[3] = "Export"_s;
    (*captions)[4] = "Markers"_s;
    colors = GuiColors::New();
    visibleTiles = List<int32_t>::New();
    selectedTiles = List<int32_t>::New();
    loadedTiles = List<int32_t>::New();
    pendingTiles = List<int32_t>::New();
    regions = List<Ref<MapRegion>>::New();
    hiddenRegions = List<Ref<MapRegion>>::New();
    markers = List<Ref<GeoPoint>>::New();
    exportSettings = MapExportSettings::New();
    viewMode = MapViewMode::New();
    intValues = List<int32_t>::New();
    referencePoint = GeoPoint::New();
    viewCenter = GeoPoint::New();
    style = MapViewStyle::New();
}

// ---- Point arithmetic ----------------------------------------------------------------------------

Vector2 MapViewer::RotatePointAround(Vector2 point, Vector2 center, float degrees)
{
    Vector2 v(point.x - center.x, point.y - center.y);
    const float r = std::sqrt(v.x * v.x + v.y * v.y);
    if (r != 0)
        v = Vector2(v.x / r, v.y / r);
    float theta = std::acos(v.x);
    if (!(v.y >= 0))
        theta = 2 * piValue - theta;
    theta = theta - degrees * 0.017453292f;
    return Vector2(r * std::cos(theta) + center.x, r * std::sin(theta) + center.y);
}

double MapViewer::MinDouble(double a, double b)
{
    return a >= b ? b : a;
}

double MapViewer::MaxDouble(double a, double b)
{
    return a <= b ? b : a;
}

double MapViewer::ClampDouble(double value, double low, double high)
{
    return MinDouble(MaxDouble(value, low), high);
}

Ref<GeoPoint> MapViewer::WrapLatLong(Ref<GeoPoint> p)
{
    if (p->latitude > maxLatitude)
        p->latitude = p->latitude - 2 * maxLatitude;
    else if (p->latitude < minLatitude)
        p->latitude = p->latitude + 2 * maxLatitude;
    if (p->longitude > 180)
        p->longitude = p->longitude - 360;
    else if (p->longitude < -180)
        p->longitude = p->longitude + 360;
    return p;
}

Ref<MapPixel> MapViewer::WrapPixel(Ref<MapPixel> m, double zoom)
{
    const double s = double(std::pow(2.0f, float(zoom)) * 256.0f) - 1.0;
    if (m->x > s)
        m->x = m->x - s;
    else if (m->x < 0)
        m->x = m->x + s;
    if (m->y > s)
        m->y = m->y - s;
    else if (m->y < 0)
        m->y = m->y + s;
    return m;
}

int32_t MapViewer::MapSize(int32_t zoomLevel)
{
    return int32_t(std::pow(2.0f, float(zoomLevel)) * 256.0f);
}

Vector2 MapViewer::GeoToScreen(Ref<GeoPoint> point, Ref<GeoPoint> center, double zoomLevel, float viewWidth,
                               float viewHeight)
{
    WrapLatLong(point);
    WrapLatLong(center);
    auto normalised = [](const GeoPoint& q, double& nx, double& ny) {
        const float s = std::sin(float(q.latitude * double(3.14159274f) / 180.0));
        nx = (q.longitude + 180.0) / 360.0;
        ny = 0.5 - double(std::log((1 + s) / (1 - s))) / double(12.566371f);
    };
    double px, py, cx, cy;
    normalised(*point, px, py);
    normalised(*center, cx, cy);
    const double size = MapPixels(zoomLevel);
    return Vector2(float((px - cx) * size + viewWidth / 2.0), float((py - cy) * size + viewHeight / 2.0));
}

// ---- Tile geometry -------------------------------------------------------------------------------

Ref<MapPixel> MapViewer::LatLongToPixel(Ref<GeoPoint> p, double zoomLevel)
{
    WrapLatLong(p);
    const double size = MapPixels(zoomLevel);
    const double s = double(std::sin(float(p->latitude * kPi / 180.0)));
    const double x = (p->longitude + 180.0) / 360.0 * size;
    const double y = (0.5 - double(std::log(float((1 + s) / (1 - s)))) / kFourPi) * size;
    return MapPixel::New(x, y);
}

Ref<GeoPoint> MapViewer::PointOfPixel(double x, double y, double zoomLevel)
{
    const double size = MapPixels(zoomLevel);
    return GeoPoint::New(Latitude(y, size), Longitude(x, size));
}

Ref<GeoPoint> MapViewer::PixelToLatLong(Ref<MapPixel> m, double zoomLevel)
{
    WrapPixel(m, zoomLevel);
    return PointOfPixel(m->x, m->y, zoomLevel);
}

Ref<GeoPoint> MapViewer::OffsetLatLong(Ref<GeoPoint> p, float dx, float dy, double zoomLevel)
{
    Ref<MapPixel> m = LatLongToPixel(p, zoomLevel);
    return WrapLatLong(PointOfPixel(m->x + dx, m->y + dy, zoomLevel));
}

float MapViewer::MetersPerPixel(Ref<GeoPoint> p, double zoomLevel)
{
    LatLongToPixel(p, zoomLevel);
    return std::cos(float(p->latitude * double(0.017453293f))) * 156543.05f / std::pow(2.0f, float(zoomLevel));
}

Ref<MapPixel> MapViewer::MetersBetween(Ref<GeoPoint> a, Ref<GeoPoint> b, Ref<GeoPoint> reference)
{
    Ref<MapPixel> pa = LatLongToPixel(a, kReferenceZoom);
    Ref<MapPixel> pb = LatLongToPixel(b, kReferenceZoom);
    const double r = double(std::cos(float(reference->latitude * double(0.017453293f))) * 156543.05f) *
                     double(std::pow(2.0f, -float(kReferenceZoom)));
    return MapPixel::New(r * (pb->x - pa->x), r * (pb->y - pa->y));
}

Ref<GeoArea> MapViewer::SnapAreaToTiles(Ref<GeoPoint> upperLeft, Ref<GeoPoint> lowerRight, int32_t tile, bool square,
                                        int32_t mode, double zoomLevel)
{
    Ref<MapPixel> pa = LatLongToPixel(upperLeft, zoomLevel);
    Ref<MapPixel> pb = LatLongToPixel(lowerRight, zoomLevel);
    const double c = tile;
    const double w = c * RoundHalfEven((pb->x - pa->x) / c);
    const double h = square ? w : c * RoundHalfEven((pb->y - pa->y) / c);
    const bool left = mode == 1 || mode == 5 || mode == 7;
    const bool right = mode == 2 || mode == 6 || mode == 8;
    const bool top = mode == 3 || mode == 5 || mode == 6;
    const bool bottom = mode == 4 || mode == 7 || mode == 8;
    if (left)
        pa->x = pa->x <= pb->x - c ? pb->x - w : pb->x - c;
    if (right)
        pb->x = pb->x >= pa->x + c ? pa->x + w : pa->x + c;
    if (top)
        pa->y = pa->y <= pb->y - c ? pb->y - h : pb->y - c;
    if (bottom)
        pb->y = pb->y >= pa->y + c ? pa->y + h : pa->y + c;
    Ref<GeoArea> area = GeoArea::New();
    area->upperLeft = PixelToLatLong(pa, zoomLevel);
    area->lowerRight = PixelToLatLong(pb, zoomLevel);
    return area;
}

Ref<TileCoord> MapViewer::TileCountBetween(Ref<GeoPoint> a, Ref<GeoPoint> b, int32_t tile, double zoomLevel)
{
    Ref<MapPixel> pa = LatLongToPixel(a, zoomLevel);
    Ref<MapPixel> pb = LatLongToPixel(b, zoomLevel);
    Ref<TileCoord> count = TileCoord::New();
    count->x = int32_t(RoundHalfEven((pb->x - pa->x) / tile));
    count->y = int32_t(RoundHalfEven((pb->y - pa->y) / tile));
    return count;
}

Ref<GeoPoint> MapViewer::MidPoint(Ref<GeoPoint> a, Ref<GeoPoint> b, double zoomLevel)
{
    Ref<MapPixel> pa = LatLongToPixel(a, zoomLevel);
    Ref<MapPixel> pb = LatLongToPixel(b, zoomLevel);
    return PixelToLatLong(MapPixel::New((pa->x + pb->x) / 2, (pa->y + pb->y) / 2), zoomLevel);
}

void MapViewer::MoveAreaToCenter(Ref<MapRegion> r, Ref<GeoPoint> p, double zoomLevel, float width, float height)
{
    Ref<MapPixel> target = LatLongToPixel(p, zoomLevel);
    Ref<MapPixel> center = LatLongToPixel(r->center, zoomLevel);
    Ref<MapPixel> ul = LatLongToPixel(r->upperLeft, zoomLevel);
    const double x = ul->x + (target->x - center->x);
    const double y = ul->y + (target->y - center->y);
    r->upperLeft = PixelToLatLong(MapPixel::New(x, y), zoomLevel);
    r->lowerRight = PixelToLatLong(MapPixel::New(x + width, y + height), zoomLevel);
    r->center = p;
}

void MapViewer::MoveAreaToUpperLeft(Ref<MapRegion> r, Ref<GeoPoint> p, double zoomLevel)
{
    Ref<MapPixel> target = LatLongToPixel(p, zoomLevel);
    Ref<MapPixel> ul = LatLongToPixel(r->upperLeft, zoomLevel);
    Ref<MapPixel> center = LatLongToPixel(r->center, zoomLevel);
    Ref<MapPixel> lr = LatLongToPixel(r->lowerRight, zoomLevel);
    const double dx = target->x - ul->x;
    const double dy = target->y - ul->y;
    r->upperLeft = p;
    r->center = PixelToLatLong(MapPixel::New(center->x + dx, center->y + dy), zoomLevel);
    r->lowerRight = PixelToLatLong(MapPixel::New(lr->x + dx, lr->y + dy), zoomLevel);
}

void MapViewer::MoveAreaToLowerRight(Ref<MapRegion> r, Ref<GeoPoint> p, double zoomLevel)
{
    Ref<MapPixel> target = LatLongToPixel(p, zoomLevel);
    Ref<MapPixel> lr = LatLongToPixel(r->lowerRight, zoomLevel);
    Ref<MapPixel> center = LatLongToPixel(r->center, zoomLevel);
    Ref<MapPixel> ul = LatLongToPixel(r->upperLeft, zoomLevel);
    const double dx = target->x - lr->x;
    const double dy = target->y - lr->y;
    r->lowerRight = p;
    r->center = PixelToLatLong(MapPixel::New(center->x + dx, center->y + dy), zoomLevel);
    r->upperLeft = PixelToLatLong(MapPixel::New(ul->x + dx, ul->y + dy), zoomLevel);
}

Vector2 MapViewer::ScaleAboutPoint(Vector2 point, double zoomA, double zoomB, Vector2 center)
{
    const float k = std::pow(2.0f, float(zoomA - zoomB));
    return Vector2((point.x - center.x) * k + center.x, (point.y - center.y) * k + center.y);
}

Ref<GeoArea> MapViewer::TileAreaAt(Ref<GeoPoint> start, Ref<TileCoord> tile, int32_t tilePixels, double zoomLevel,
                                   Vector2 size, Vector2 offset)
{
    const double k = double(std::pow(2.0f, float(kReferenceZoom - zoomLevel)));
    const int32_t t = int32_t(tilePixels * k);
    Ref<MapPixel> s = LatLongToPixel(start, kReferenceZoom);
    double x = s->x + offset.x + double(t) * tile->x;
    double y = s->y + offset.y + double(t) * tile->y;
    double right = x + size.x * k;
    double bottom = y + size.y * k;
    // Neighbouring tiles do not share their first pixel column or row.
    if (tile->x >= 1)
        x += k;
    if (tile->y >= 1)
        y += k;
    Ref<GeoArea> area = GeoArea::New();
    area->upperLeft = PixelToLatLong(MapPixel::New(x, y), kReferenceZoom);
    area->lowerRight = PixelToLatLong(MapPixel::New(right, bottom), kReferenceZoom);
    return area;
}

Ref<GeoArea> MapViewer::TileAreaOf(Ref<GeoPoint> start, Ref<TileCoord> tile, int32_t tilePixels, double zoomLevel,
                                   Vector2 size)
{
    Ref<MapPixel> s = LatLongToPixel(start, zoomLevel);
    const double x = s->x + double(tilePixels) * tile->x;
    const double y = s->y + double(tilePixels) * tile->y;
    Ref<GeoArea> area = GeoArea::New();
    area->upperLeft = PixelToLatLong(MapPixel::New(x, y), zoomLevel);
    area->lowerRight = PixelToLatLong(MapPixel::New(x + size.x, y + size.y), zoomLevel);
    return area;
}

Ref<GeoPoint> MapViewer::TileCenterOf(Ref<GeoPoint> start, Ref<TileCoord> block, Ref<TileCoord> tile,
                                      Ref<TileCoord> blockSize, int32_t tilePixels, double zoomLevel, Vector2 offset)
{
    const double k = double(std::pow(2.0f, float(kReferenceZoom - zoomLevel)));
    const int32_t t = int32_t(tilePixels * k);
    const int32_t half = t / 2;
    Ref<MapPixel> s = LatLongToPixel(start, kReferenceZoom);
    const double x = s->x + double(t) * (tile->x + block->x * blockSize->x) + half + offset.x;
    const double y = s->y + double(t) * (tile->y + block->y * blockSize->y) + half + offset.y;
    return PixelToLatLong(MapPixel::New(x, y), kReferenceZoom);
}

int32_t MapViewer::Remainder(float a, float b)
{
    return int32_t(a - float(int32_t(a / b)) * b);
}

Ref<MapPixel> MapViewer::LatLongToMeters(Ref<GeoPoint> p)
{
    const double x = p->longitude * 20037508.0 / 180.0;
    const float t = std::tan(float((p->latitude + 90.0) * kPi / 360.0));
    const double y = double(std::log(t)) / double(0.017453292f) * 20037508.0 / 180.0;
    return MapPixel::New(x, y);
}

Ref<GeoPoint> MapViewer::MetersToLatLong(Ref<MapPixel> m)
{
    const double longitude = m->x / 20037508.0 * 180.0;
    const double a = m->y / 20037508.0 * 180.0;
    const double latitude =
        (2.0 * double(std::atan(std::exp(float(a * kPi / 180.0)))) - double(1.5707964f)) * double(57.295776f);
    return GeoPoint::New(latitude, longitude);
}

bool MapViewer::RectCornerInside(Rect a, Rect b)
{
    return a.Contains(Vector2(b.get_x(), b.get_y())) || a.Contains(Vector2(b.get_x(), b.get_yMax())) ||
           a.Contains(Vector2(b.get_xMax(), b.get_y())) || a.Contains(Vector2(b.get_xMax(), b.get_yMax()));
}

Ref<TileCoord> MapViewer::TileIndexToCoord(int32_t index, Ref<TileCoord> gridSize)
{
    Ref<TileCoord> coord = TileCoord::New();
    const int32_t w = gridSize->x;
    if (w == 0)
    {
        coord->x = index;
        coord->y = 0;
    }
    else
    {
        coord->x = index % w;
        coord->y = index / w;
    }
    return coord;
}
} // namespace Game::ScriptAssembly
