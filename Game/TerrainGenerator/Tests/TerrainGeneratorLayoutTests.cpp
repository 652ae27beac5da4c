// Scene terrains sorted into grid cells, tiles laid out in a square around the origin, the
// neighbour components of the laid-out tiles, and the checks of records against their terrains.
#include <vector>

#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"

namespace TerrainGeneratorTests
{
namespace
{
bool Alive(Ref<QuellinEngine::Object> o)
{
    return QuellinEngine::Object::op_Implicit(o);
}

struct FindCase
{
    const char* name;
    std::vector<Vector2> positions; // x, z of 1000-unit terrains, in creation order
    Vector2 gridCount;
    // For each record in order: the creation index of its terrain and its cell.
    std::vector<std::pair<int, Vector2>> records;
    bool sharedCell = false; // terrains 0 and 1 share the first cell
};

TEST_F(TerrainGenerator, FoundTerrainsAreSortedIntoGridCells)
{
    const FindCase cases[] = {
        {"square",
         {{1000, 1000}, {0, 0}, {1000, 0}, {0, 1000}},
         {2, 2},
         {{1, {0, 0}}, {2, {1, 0}}, {3, {0, 1}}, {0, {1, 1}}}},
        {"L", {{0, 0}, {1000, 0}, {0, 1000}}, {2, 2}, {{0, {0, 0}}, {1, {1, 0}}, {2, {0, 1}}}},
        {"same place", {{0, 0}, {0, 0}, {1000, 0}}, {2, 1}, {{0, {0, 0}}, {2, {1, 0}}}, true},
        // Offsets of 1.5 and 2.5 tiles both round to cell 2.
        {"half up", {{0, 0}, {1500, 0}, {3000, 0}}, {4, 1}, {{0, {0, 0}}, {1, {2, 0}}, {2, {3, 0}}}},
        {"half down", {{0, 0}, {2500, 0}, {3000, 0}}, {4, 1}, {{0, {0, 0}}, {1, {2, 0}}, {2, {3, 0}}}},
    };
    for (const FindCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Generator> g = NewGenerator();
        scriptrt::vector<Ref<Terrain>> made;
        for (Vector2 p : c.positions)
            made.push_back(NewTerrain(Vector3(p.x, 0, p.y), Vector3(1000, 100, 1000)));
        // Two terrains in one cell: the one the scene search finds first keeps it.
        Ref<Array<Ref<Terrain>>> searched = QuellinEngine::Object::FindObjectsOfType<Terrain>();
        int32_t firstOfCell = -1;
        for (int32_t k = 0; k < searched->get_Length() && firstOfCell < 0; ++k)
            for (int32_t m : {0, 1})
                if ((*searched)[k] == made[m])
                    firstOfCell = m;
        g->FindTerrains();
        ASSERT_EQ(g->terrainTiles->get_Count(), int32_t(c.records.size()));
        for (int32_t i = 0; i < int32_t(c.records.size()); ++i)
        {
            Ref<TerrainTile> t = g->terrainTiles->get_Item(i);
            const int32_t expected = c.sharedCell && i == 0 ? firstOfCell : c.records[i].first;
            EXPECT_TRUE(t->terrain == made[expected]) << "record " << i;
            EXPECT_EQ(Vector2(t->gridX, t->gridY), c.records[i].second) << "record " << i;
            EXPECT_EQ(t->gridCount, c.gridCount);
            EXPECT_EQ(t->size, Vector3(1000, 100, 1000));
        }
        for (Ref<Terrain> t : made)
            QuellinEngine::Object::DestroyImmediate(t->get_gameObject());
    }
}

TEST_F(TerrainGenerator, SortingReordersTheRecordsRowByRow)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (Vector2 p : {Vector2(1000, 1000), Vector2(0, 1000), Vector2(1000, 0), Vector2(0, 0)})
    {
        Ref<TerrainTile> t = TerrainTile::New();
        t->terrain = NewTerrain(Vector3(p.x, 0, p.y), Vector3(1000, 100, 1000));
        g->terrainTiles->Add(t);
    }
    Ref<TerrainTile> last = g->terrainTiles->get_Item(3);
    g->SortTilesIntoGrid();
    ASSERT_EQ(g->terrainTiles->get_Count(), 4);
    EXPECT_TRUE(g->terrainTiles->get_Item(0) == last);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<TerrainTile> t = g->terrainTiles->get_Item(i);
        EXPECT_EQ(Vector2(t->gridX, t->gridY), Vector2(float(i % 2), float(i / 2)));
        EXPECT_EQ(t->gridCount, Vector2(2, 2));
    }
}

TEST_F(TerrainGenerator, SquaresAreLaidOutAroundTheOrigin)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t i = 0; i < 9; ++i)
    {
        Ref<TerrainTile> t = TerrainTile::New();
        t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 100, 100), 33);
        t->size = Vector3(1000, 100, 2000);
        g->terrainTiles->Add(t);
    }
    Ref<TerrainTile> layout = g->terrainTiles->get_Item(0);
    ASSERT_EQ(g->ArrangeTilesInSquare(layout, true), 1);
    Ref<TerrainTile> first = g->terrainTiles->get_Item(0), last = g->terrainTiles->get_Item(8);
    EXPECT_EQ(Vector2(first->gridX, first->gridY), Vector2(0, 2));
    EXPECT_EQ(first->terrain->get_transform()->get_position(), Vector3(-1500, 0, 1000));
    EXPECT_EQ(Vector2(last->gridX, last->gridY), Vector2(2, 0));
    EXPECT_EQ(last->terrain->get_transform()->get_position(), Vector3(500, 0, -3000));
    EXPECT_EQ(last->terrain->get_terrainData()->get_size(), Vector3(1000, 100, 2000));
    EXPECT_EQ(last->gridCount, Vector2(3, 3));
    EXPECT_EQ(g->gridWidth, 3000);

    Ref<TerrainTile> corner = g->terrainTiles->get_Item(2); // cell (0, 0)
    Ref<TerrainNeighbors> n = corner->terrain->GetComponent<TerrainNeighbors>();
    ASSERT_TRUE(Alive(n));
    EXPECT_FALSE(Alive(n->left));
    EXPECT_FALSE(Alive(n->bottom));
    EXPECT_TRUE(n->right == g->terrainTiles->get_Item(5)->terrain);
    EXPECT_TRUE(n->top == g->terrainTiles->get_Item(1)->terrain);
    g->UpdateNeighbourComponents(-1);
    EXPECT_FALSE(Alive(corner->terrain->GetComponent<TerrainNeighbors>()));

    g->UpdateSettingsComponents(1);
    EXPECT_TRUE(Alive(corner->terrain->GetComponent<TerrainSettings>()));
    g->UpdateSettingsComponents(-1);
    EXPECT_FALSE(Alive(corner->terrain->GetComponent<TerrainSettings>()));
}

TEST_F(TerrainGenerator, SquareLayoutRefusesOtherCounts)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t i = 0; i < 5; ++i)
    {
        Ref<TerrainTile> t = TerrainTile::New();
        t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 100, 100));
        t->gridX = float(i);
        t->gridCount = Vector2(5, 1);
        g->terrainTiles->Add(t);
    }
    EXPECT_FALSE(g->IsSquareTileCount());
    EXPECT_EQ(g->ArrangeTilesInSquare(g->terrainTiles->get_Item(0), true), -3);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(g->terrainTiles->get_Item(i)->gridX, 0.0f);
        EXPECT_EQ(g->terrainTiles->get_Item(i)->gridCount, Vector2(1, 1));
    }
    g->terrainTiles->get_Item(4)->terrain = nullptr;
    EXPECT_EQ(g->ArrangeTilesInSquare(g->terrainTiles->get_Item(0), true), -2);

    Ref<Generator> one = NewGenerator();
    one->terrainTiles->get_Item(0)->terrain = NewTerrain(Vector3(5, 5, 5), Vector3(300, 10, 200));
    EXPECT_EQ(one->ArrangeTilesInSquare(one->terrainTiles->get_Item(0), true), 1);
    EXPECT_EQ(one->terrainTiles->get_Item(0)->terrain->get_transform()->get_position(), Vector3(-150, 0, -100));
}

TEST_F(TerrainGenerator, HeightmapResolutionCheckNamesTheFirstProblem)
{
    struct Case
    {
        std::vector<int> resolutions; // 0: a record without terrain
        int32_t expected;
    };
    const Case cases[] = {{{33, 33, 33}, 1}, {{33, 65, 33}, -1}, {{33, 0, 65}, -2}, {{33, 65, 0}, -1}};
    for (const Case& c : cases)
    {
        Ref<Generator> g = NewGenerator();
        g->terrainTiles->Clear();
        for (int r : c.resolutions)
        {
            Ref<TerrainTile> t = TerrainTile::New();
            if (r > 0)
                t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100), r);
            g->terrainTiles->Add(t);
        }
        EXPECT_EQ(g->CheckHeightmapResolutions(), c.expected) << c.resolutions[1] << " " << c.resolutions[2];
    }
}

TEST_F(TerrainGenerator, SizeAndResolutionFlagsCompareTheRecordWithItsTerrain)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> t = g->terrainTiles->get_Item(0);
    t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100), 33);
    g->RefreshTileFromTerrain(t, System::String::FromUTF8("[all]"));
    EXPECT_TRUE(t->sizeSynced);
    EXPECT_TRUE(t->resolutionsSynced);
    t->size.y = 11;
    t->baseMapResolution += 1;
    g->CheckTileSize(t);
    g->CheckTileResolutions(t);
    EXPECT_FALSE(t->sizeSynced);
    EXPECT_FALSE(t->resolutionsSynced);
}
} // namespace
} // namespace TerrainGeneratorTests
