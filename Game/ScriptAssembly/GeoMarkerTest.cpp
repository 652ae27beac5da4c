#include "Game/ScriptAssembly/GeoMarkerTest.h"

#include <string>

#include "Game/ScriptAssembly/GeoPoint.h"
#include "Game/ScriptAssembly/MapPixel.h"
#include "Game/ScriptAssembly/MapViewer.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::GeoMarkerTest, "Game.ScriptAssembly", SCRIPT_FIELD(map), SCRIPT_FIELD(origin),
               SCRIPT_FIELD(points), SCRIPT_FIELD(offset), SCRIPT_METHOD(Start), SCRIPT_METHOD(WorldToGeo),
               SCRIPT_METHOD(GeoToWorld), SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
namespace
{
constexpr double kReferenceZoom = 19;
}

void GeoMarkerTest::ctor()
{
    origin = GeoPoint::New();
}

void GeoMarkerTest::Start()
{
    // The harbour light of the demonstration coast.
    (*points)[2] = GeoPoint::New(54.1783, 7.8857);
    for (int32_t i = 0; i < points->get_Length(); ++i)
    {
        Ref<GeoPoint> point = (*points)[i];
        const Vector2 w = GeoToWorld(point->latitude, point->longitude);
        Ref<GameObject> cube = GameObject::CreatePrimitive(QuellinEngine::PrimitiveType::Cube);
        cube->get_transform()->set_position(Vector3(w.x, 0, w.y));
        const Vector2 back = WorldToGeo(cube->get_transform()->get_position());
        QuellinEngine::Debug::Log(
            System::String::Concat("Marker at longitude "_s, System::String::FromUTF8(std::to_string(back.x)),
                                   ", latitude "_s, System::String::FromUTF8(std::to_string(back.y))));
        cube->set_name(System::String::Concat("Geo marker "_s, System::String::FromUTF8(std::to_string(i))));
    }
}

Vector2 GeoMarkerTest::GeoToWorld(double latitude, double longitude)
{
    Ref<MapPixel> q = map->LatLongToPixel(GeoPoint::New(latitude, longitude), kReferenceZoom);
    Ref<MapPixel> p = map->LatLongToPixel(origin, kReferenceZoom);
    const double r = map->MetersPerPixel(origin, kReferenceZoom);
    return Vector2(float(r * (q->x - p->x)) + offset.x, float(r * (p->y - q->y)) + offset.y);
}

Vector2 GeoMarkerTest::WorldToGeo(Vector3 position)
{
    Ref<MapPixel> p = map->LatLongToPixel(origin, kReferenceZoom);
    const double r = map->MetersPerPixel(origin, kReferenceZoom);
    Ref<MapPixel> pixel = MapPixel::New(p->x + (position.x - offset.x) / r, p->y - (position.z - offset.y) / r);
    Ref<GeoPoint> g = map->PixelToLatLong(pixel, kReferenceZoom);
    return Vector2(float(g->longitude), float(g->latitude));
}
} // namespace Game::ScriptAssembly
