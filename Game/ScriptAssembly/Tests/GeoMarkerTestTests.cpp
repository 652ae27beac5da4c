// The geographic marker behaviour: cubes at the world positions of its points, and the world
// positions converted back.
#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace
{
using namespace Game::ScriptAssembly;

TEST(GeoMarkerTest, PutsCubesAtItsPointsAndReadsThemBack)
{
    Ref<GameObject> holder = GameObject::New("Markers"_s);
    Ref<MapViewer> map = holder->AddComponent<MapViewer>();
    Ref<GeoMarkerTest> markers = holder->AddComponent<GeoMarkerTest>();
    markers->map = map;
    markers->origin = GeoPoint::New(54.18, 7.88);
    markers->points = Array<Ref<GeoPoint>>::New(4);
    (*markers->points)[0] = GeoPoint::New(54.181, 7.879);
    (*markers->points)[1] = GeoPoint::New(54.17, 7.9);
    (*markers->points)[2] = GeoPoint::New(0, 0); // replaced by Start
    (*markers->points)[3] = GeoPoint::New(54.2, 7.85);
    markers->Start();

    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<GameObject> cube = GameObject::Find(System::String::FromUTF8("Geo marker " + std::to_string(i)));
        ASSERT_TRUE(cube) << i;
        Ref<GeoPoint> point = (*markers->points)[i];
        const Vector2 w = markers->GeoToWorld(point->latitude, point->longitude);
        const Vector3 at = cube->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.x, w.x) << i;
        EXPECT_FLOAT_EQ(at.y, 0) << i;
        EXPECT_FLOAT_EQ(at.z, w.y) << i;
        const Vector2 back = markers->WorldToGeo(at);
        EXPECT_NEAR(back.x, point->longitude, 1e-5) << i;
        EXPECT_NEAR(back.y, point->latitude, 1e-5) << i;
        QuellinEngine::Object::DestroyImmediate(cube);
    }
    // The origin is at the offset; north is +z, east +x.
    const Vector2 origin = markers->GeoToWorld(54.18, 7.88);
    EXPECT_NEAR(origin.x, 0, 1e-3);
    EXPECT_NEAR(origin.y, -27, 1e-3);
    const Vector2 northEast = markers->GeoToWorld(54.19, 7.89);
    EXPECT_GT(northEast.x, 0);
    EXPECT_GT(northEast.y, -27);
    QuellinEngine::Object::DestroyImmediate(holder);
}
} // namespace
