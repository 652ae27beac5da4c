// The marker controller's terrain sampling over real engine terrains (flat ones, so the sampled
// world height is the terrain's own height) in the battle manager's test scene.
#include <limits>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/HudMarkerController.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Terrain.h"

namespace HudTest
{
using Game::HudMarkerController;
using QuellinEngine::GameObject;
using QuellinEngine::RaycastHit;
using QuellinEngine::Vector3;
using scriptrt::Ref;

class HudMarkerTerrain : public BattleTest::BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        markers = GameObject::New("HudMarkers"_s)->AddComponent<HudMarkerController>();
        markers->markerIcon = GameObject::New("MarkerIcon"_s);
        markers->markerIcon->AddComponent<Game::FollowMarker>();
    }

    void TearDown() override
    {
        Clear();
        QuellinEngine::Object::DestroyImmediate(markers->markerIcon);
        QuellinEngine::Object::DestroyImmediate(markers->get_gameObject());
        BattleScene::TearDown();
    }

    void Clear()
    {
        for (Ref<GameObject>& o : made)
            QuellinEngine::Object::DestroyImmediate(o);
        made.clear();
    }

    // A flat 1000 x 1000 terrain round the origin whose surface is at world height `y`.
    void TerrainAt(float y)
    {
        Ref<QuellinEngine::TerrainData> data = QuellinEngine::TerrainData::New();
        data->set_size(Vector3{1000, 10, 1000});
        Ref<GameObject> o = QuellinEngine::Terrain::CreateTerrainGameObject(data);
        ASSERT_NE(o, nullptr);
        o->get_transform()->set_position(Vector3{-500, y, -500});
        made.push_back(o);
    }

    RaycastHit HitOn(float objectY, Vector3 point)
    {
        Ref<GameObject> box = GameObject::New("HitBox"_s);
        box->get_transform()->set_position(Vector3{point.x, objectY, point.z});
        made.push_back(box);
        RaycastHit hit{};
        hit.m_Point = point;
        hit.m_Collider = box->AddComponent<QuellinEngine::CapsuleCollider>();
        return hit;
    }

    scriptrt::vector<Ref<GameObject>> made;
    static inline Ref<HudMarkerController> markers;
};

TEST_F(HudMarkerTerrain, TheFirstTerrainAtOrAboveTheSeaSetsTheMarkerThreeOffsetsAboveIt)
{
    struct Case
    {
        const char* what;
        float objectY;
        std::vector<float> terrains; // in their engine order
        bool sample;
        float expectedY;
    } const cases[] = {
        {"terrain sampled at 12: offset tripled", -3, {12}, true, 15.0f},
        {"terrain at 0 counts as above the sea", -3, {0}, true, 3.0f},
        {"every terrain below zero keeps the object's y, raised to 1", -3, {-5, -1}, true, 1.0f},
        {"every terrain below zero keeps an object's y above 1", 6, {-5}, true, 6.0f},
        {"a terrain below zero is passed over for the next", -3, {-5, 20}, true, 23.0f},
        {"without sampling the terrain is not asked", -3, {12}, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        for (float y : c.terrains)
            TerrainAt(y);
        markers->PlaceTargetAtHit(HitOn(c.objectY, Vector3{40, 7, -60}), c.sample);
        const Vector3 p = manager->aimMarker->get_position();
        EXPECT_NEAR(p.y, c.expectedY, 1e-3f) << c.what;
        EXPECT_NEAR(p.x, 40, 1e-4f) << c.what;
        EXPECT_NEAR(p.z, -60, 1e-4f) << c.what;
        EXPECT_EQ(markers->markerIcon->GetComponent<Game::FollowMarker>()->target, manager->aimMarker) << c.what;
        Clear();
    }
}
} // namespace HudTest
