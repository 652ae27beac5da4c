// The terrain components on real terrains, started by the engine in player-loop frames: display
// settings put on the terrain, the terrain under a position and its ground height, neighbours.
#include <vector>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Terrain/Terrain.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace TerrainGeneratorTests
{
// Carries the name that keeps a terrain's own basemap distance.
class TerrainBasemapOverride : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainBasemapOverride, QuellinEngine::CodeBehaviour);
};
} // namespace TerrainGeneratorTests

SCRIPT_REFLECT(TerrainGeneratorTests::TerrainBasemapOverride, "TerrainGeneratorTests");

namespace
{
using namespace Game::ScriptAssembly;
using QTerrain = QuellinEngine::Terrain;

::Terrain* NativeOf(Ref<QTerrain> terrain)
{
    return dynamic_cast<::Terrain*>(static_cast<::Object*>(terrain->GetCachedPtr()));
}

class TerrainComponents : public testing::Test
{
protected:
    void SetUp() override { world.Start(true); }
    void TearDown() override
    {
        for (Ref<QuellinEngine::GameObject>& o : objects)
            QuellinEngine::Object::DestroyImmediate(o);
        world.Stop();
    }
    Ref<QTerrain> TerrainAt(float x, float z, float size, Ref<QuellinEngine::Transform> parent = nullptr)
    {
        Ref<QuellinEngine::TerrainData> data = QuellinEngine::TerrainData::New();
        data->set_size(Vector3(size, 10, size));
        Ref<QuellinEngine::GameObject> o = QTerrain::CreateTerrainGameObject(data);
        o->get_transform()->set_position(Vector3(x, 0, z));
        if (parent)
            o->get_transform()->SetParent(parent);
        else
            objects.push_back(o);
        return o->GetComponent<QTerrain>();
    }

    VirtualFrameWorld world;
    scriptrt::vector<Ref<QuellinEngine::GameObject>> objects;
};

TEST_F(TerrainComponents, TerrainSettingsPutTheDisplaySettingsOnTheTerrainAtStart)
{
    for (bool draw : {true, false})
        for (bool basemapOverride : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "drawing " << draw << ", override " << basemapOverride);
            Ref<QTerrain> terrain = TerrainAt(0, 0, 100);
            terrain->set_basemapDistance(123);
            if (basemapOverride)
                terrain->get_gameObject()->AddComponent<TerrainGeneratorTests::TerrainBasemapOverride>();
            Ref<TerrainSettings> settings = terrain->get_gameObject()->AddComponent<TerrainSettings>();
            settings->drawTreesAndDetails = draw;
            settings->pixelError = 7;
            settings->maximumLod = 2;
            settings->treeDistance = 900;
            settings->detailDistance = 80;
            settings->fullLodCount = 12;
            settings->crossFadeLength = 33;
            world.Frame();
            EXPECT_EQ(terrain->get_heightmapPixelError(), 7.0f);
            EXPECT_EQ(terrain->get_heightmapMaximumLOD(), 2);
            EXPECT_EQ(terrain->get_basemapDistance(), basemapOverride ? 123.0f : 5000.0f);
            EXPECT_EQ(terrain->get_treeDistance(), draw ? 900.0f : 0.0f);
            EXPECT_EQ(terrain->get_detailObjectDistance(), draw ? 80.0f : 0.0f);
            EXPECT_EQ(terrain->get_treeMaximumFullLODCount(), 12);
            EXPECT_EQ(terrain->get_treeCrossFadeLength(), 33.0f);
            EXPECT_EQ(terrain->get_treeBillboardDistance(), 200.0f);
        }
}

TEST_F(TerrainComponents, TerrainGroupFindsTheFirstTerrainWhoseRectHoldsAPosition)
{
    Ref<QuellinEngine::GameObject> root = QuellinEngine::GameObject::New("Terrains"_s);
    objects.push_back(root);
    Ref<QTerrain> west = TerrainAt(0, 0, 100, root->get_transform());
    Ref<QTerrain> east = TerrainAt(100, 0, 100, root->get_transform());
    Ref<QTerrain> overlapping = TerrainAt(50, 0, 100, root->get_transform());
    Ref<TerrainGroup> group = root->AddComponent<TerrainGroup>();
    group->root = root;
    group->Gather();
    ASSERT_EQ(group->terrainTransforms->get_Count(), 3);
    EXPECT_EQ(group->terrainRects->get_Length(), 3);
    EXPECT_EQ((*group->terrainRects)[1], Rect(100, 0, 100, 100));
    struct Case
    {
        const char* what;
        Vector3 p;
        Ref<QTerrain> expected;
    };
    const Case cases[] = {
        {"inside the first", Vector3(10, 0, 10), west},
        {"the first's right edge: the next terrain", Vector3(100, 0, 50), east},
        {"the upper edge: open", Vector3(10, 0, 100), nullptr},
        {"overlapping: the first gathered wins", Vector3(60, 0, 50), west},
        {"only the overlapping one", Vector3(149.9f, 0, 50), east},
        {"outside every terrain", Vector3(-1, 0, 50), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<QTerrain> found = group->TerrainAt(c.p);
        EXPECT_EQ(found.object(), c.expected.object());
        if (!c.expected)
            EXPECT_EQ(group->GroundHeight(c.p), -1.0f);
        else
            EXPECT_EQ(group->GroundHeight(c.p), c.expected->SampleHeight(c.p));
    }
    (void)overlapping;
    // The probe's line: the engine's log, one line.
    group->probe = west->get_transform();
    group->LogProbeHeight();
}

TEST_F(TerrainComponents, TerrainNeighborsLinkTheirTerrainAtStart)
{
    Ref<QTerrain> centre = TerrainAt(0, 0, 100), left = TerrainAt(-100, 0, 100), top = TerrainAt(0, 100, 100);
    Ref<TerrainNeighbors> neighbours = centre->get_gameObject()->AddComponent<TerrainNeighbors>();
    neighbours->left = left;
    neighbours->top = top;
    EXPECT_EQ(NativeOf(centre)->GetLeftNeighbor(), 0); // not before it starts
    world.Frame();
    EXPECT_EQ(NativeOf(centre)->GetLeftNeighbor(), left->GetInstanceID());
    EXPECT_EQ(NativeOf(centre)->GetTopNeighbor(), top->GetInstanceID());
    EXPECT_EQ(NativeOf(centre)->GetRightNeighbor(), 0);
    EXPECT_EQ(NativeOf(centre)->GetBottomNeighbor(), 0);
}

TEST_F(TerrainComponents, TileRecordsHandAbsentNeighboursToTheTerrainToo)
{
    Ref<List<Ref<TerrainTile>>> tiles = List<Ref<TerrainTile>>::New();
    for (Vector2 at : {Vector2(0, 0), Vector2(100, 0), Vector2(0, 100), Vector2(100, 100)})
    {
        Ref<TerrainTile> tile = TerrainTile::New();
        tile->terrain = TerrainAt(at.x, at.y, 100);
        tiles->Add(tile);
    }
    Ref<QTerrain> a = tiles->get_Item(0)->terrain, b = tiles->get_Item(1)->terrain, c = tiles->get_Item(2)->terrain;
    NativeOf(a)->SetNeighbors(NativeOf(c), NativeOf(c), NativeOf(c), NativeOf(c)); // stale links
    tiles->get_Item(0)->LinkAllNeighbours(tiles);
    EXPECT_EQ(NativeOf(a)->GetTopNeighbor(), c->GetInstanceID());
    EXPECT_EQ(NativeOf(a)->GetRightNeighbor(), b->GetInstanceID());
    EXPECT_EQ(NativeOf(a)->GetLeftNeighbor(), 0);
    EXPECT_EQ(NativeOf(a)->GetBottomNeighbor(), 0);
}
} // namespace
