// The terrain streamer on the virtual clock: tiles that fall half a grid behind the ship jump
// ahead by whole grid widths (halves round to the even multiple), a busy run holds the tracking
// still, the phases run in order on fresh clones with one output each, and the failures of the
// start (no root, no target).
#include <vector>

#include "Game/TerrainGenerator/Demo/GeneratorDemo.h"
#include "Game/TerrainGenerator/KeyRunTrigger.h"
#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "Game/TerrainGenerator/Tests/StreamerFixture.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/MeshRenderer.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace TerrainGeneratorTests
{
// Records, when a clone of the root wakes, the output switches of the generator it carries.
class CloneRecorder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CloneRecorder, QuellinEngine::CodeBehaviour);

public:
    struct Record
    {
        bool heights, colorMap, splat, trees, grass, objects;
        int32_t layers;
        // The streamer's run was still busy when the clone was made.
        bool busy;
    };
    static inline std::vector<Record>* records = nullptr;
    // Apart, where the collector sees them.
    static inline scriptrt::vector<Ref<GameObject>>* clones = nullptr;

    void Awake()
    {
        Ref<Generator> g = get_gameObject()->GetComponent<Generator>();
        Ref<TerrainStreamer> streamer = QuellinEngine::Object::FindObjectOfType<TerrainStreamer>();
        if (records && g)
        {
            clones->push_back(get_gameObject());
            records->push_back({g->generateHeights, g->generateColorMap, g->generateSplatMap, g->generateTrees,
                                g->generateGrass, g->generateObjects, g->layerGroups->get_Item(0)->layers->get_Count(),
                                streamer && streamer->busy});
        }
    }
};
} // namespace TerrainGeneratorTests

SCRIPT_REFLECT(TerrainGeneratorTests::CloneRecorder, "TerrainGeneratorTests", SCRIPT_METHOD(Awake));

namespace TerrainGeneratorTests
{
namespace
{
std::string RaisedClass(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return scriptrt::ClassGetFullName(e->GetClassInfo());
    }
    return "";
}
} // namespace

class TerrainStreamerTest : public StreamerFixture
{
};

// Tile 0 starts at x 0, tile 1 at x 64; the grid is 128 wide and the shift half a tile (32), so
// a tile moves once the ship is more than 96 units east of its start (or 32 west).
struct TrackingCase
{
    float shipX;
    float tile0X;
    float tile1X;
    float snappedX;
};

TEST_F(TerrainStreamerTest, TilesJumpByWholeGridWidthsOnceHalfAGridBehind)
{
    const TrackingCase cases[] = {
        {96, 0, 64, 128},      // 0.5 grid widths round to 0: tile 0 stays; 1.5 tiles snap to 2
        {97, 128, 64, 128},    // just past half a grid: one grid east
        {224, 256, 192, 256},  // 1.5 rounds to 2 for tile 0, tile 1 exactly one grid
        {-32, 0, -64, 0},      // -0.5 rounds to 0 for tile 0; tile 1 is a whole grid behind
        {-33, -128, -64, -64}, // just past half a grid west
        {-160, -256, -192, -128},
    };
    for (const TrackingCase& c : cases)
    {
        SCOPED_TRACE(c.shipX);
        Ref<Generator> g = NewRoot();
        Ref<GameObject> ship = NewShip(Vector3(64, 0, 64));
        Ref<TerrainStreamer> s = NewStreamer(true);
        s->tracking = true;
        s->target = ship->get_transform();
        s->runAtStart = false;
        s->checkInterval = 0.25f;
        world.Frame();
        ASSERT_EQ(s->gridWidth, 128.0f);
        ASSERT_EQ(s->shiftOffset, 32.0f);
        EXPECT_EQ(TileX(g, 0), 0.0f) << "the ship starts over the grid";
        ship->get_transform()->set_position(Vector3(c.shipX, 0, 64));
        world.Run(0.3);
        EXPECT_EQ(TileX(g, 0), c.tile0X);
        EXPECT_EQ(TileX(g, 1), c.tile1X);
        EXPECT_EQ(TileX(g, 2), c.tile0X) << "the row above moves with the row below";
        EXPECT_EQ(TileZ(g, 0), 0.0f);
        EXPECT_EQ(TileZ(g, 2), 64.0f);
        EXPECT_EQ(s->snappedX, c.snappedX);
        EXPECT_EQ(s->snappedZ, 64.0f);
        // With every phase off the run ends at once: the moved tiles are shown and nothing is busy.
        EXPECT_FALSE(s->busy);
        EXPECT_EQ(s->movedTiles->get_Count(), 0);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(g->terrainTiles->get_Item(i)->terrain->get_gameObject()->get_activeSelf()) << i;
        ReplaceSceneAsSingleLoad();
        objects.clear();
    }
}

TEST_F(TerrainStreamerTest, TracksNorthAndSouthOnTheZAxisAlike)
{
    Ref<Generator> g = NewRoot();
    Ref<GameObject> ship = NewShip(Vector3(64, 0, 64));
    Ref<TerrainStreamer> s = NewStreamer(false);
    s->tracking = true;
    s->target = ship->get_transform();
    s->runAtStart = false;
    s->Start();
    ship->get_transform()->set_position(Vector3(64, 0, 97));
    s->Check();
    EXPECT_EQ(TileZ(g, 0), 128.0f);
    EXPECT_EQ(TileZ(g, 1), 128.0f);
    EXPECT_EQ(TileZ(g, 2), 64.0f);
    EXPECT_EQ(TileX(g, 0), 0.0f);
    EXPECT_TRUE(g->terrainTiles->get_Item(0)->active) << "a moved tile is generated again";
    EXPECT_FALSE(g->terrainTiles->get_Item(2)->active) << "the check cleared the others";
    EXPECT_EQ(s->snappedZ, 128.0f);
}

TEST_F(TerrainStreamerTest, ACheckWhileARunIsBusyChangesNothing)
{
    Ref<Generator> g = NewRoot();
    Ref<GameObject> ship = NewShip(Vector3(64, 0, 64));
    Ref<TerrainStreamer> s = NewStreamer(false);
    s->tracking = true;
    s->target = ship->get_transform();
    s->runAtStart = false;
    s->Start();
    s->busy = true;
    ship->get_transform()->set_position(Vector3(300, 0, 300));
    s->Check();
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(TileX(g, i), float(i % 2) * 64) << i;
        EXPECT_TRUE(g->terrainTiles->get_Item(i)->active) << "the flags stay as they were";
    }
    EXPECT_EQ(s->movedTiles->get_Count(), 0);
    EXPECT_TRUE(s->busy);
}

TEST_F(TerrainStreamerTest, WithEveryPhaseOffARunLinksTheTilesAndShowsTheMovedOnes)
{
    Ref<Generator> g = NewRoot();
    Ref<GameObject> ship = NewShip(Vector3(64, 0, 64));
    Ref<TerrainStreamer> s = NewStreamer(false);
    s->tracking = true;
    s->target = ship->get_transform();
    s->runAtStart = false;
    s->Start();
    ship->get_transform()->set_position(Vector3(150, 0, 64));
    // Moved by hand, without the run the check would start.
    s->UpdateX();
    ASSERT_EQ(s->movedTiles->get_Count(), 2);
    EXPECT_FALSE(g->terrainTiles->get_Item(0)->terrain->get_gameObject()->get_activeSelf()) << "hidden while moved";
    s->StartCoroutine(s->RunPhases());
    EXPECT_EQ(s->phase, 5);
    EXPECT_FALSE(s->busy);
    EXPECT_EQ(s->movedTiles->get_Count(), 0);
    EXPECT_TRUE(g->terrainTiles->get_Item(0)->terrain->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(s->instanceObject) << "no phase made a clone";
    // Tile 0 (column 0, row 0) has its right and upper neighbours.
    Ref<TerrainTile> t0 = g->terrainTiles->get_Item(0);
    int32_t linked = 0;
    for (int32_t i = 0; i < t0->neighbours->get_Length(); ++i)
        linked += (*t0->neighbours)[i] != nullptr;
    EXPECT_EQ(linked, 2);
}

TEST_F(TerrainStreamerTest, EveryPhaseRunsInOrderOnAFreshCloneWithItsOwnOutputOnly)
{
    Ref<GameObject> rootObject = GameObject::New(System::String::FromUTF8(TerrainStreamer::kRootName));
    Ref<GameObject> demoObject = GameObject::New(System::String::FromUTF8("Demo"));
    Ref<Game::ScriptAssembly::GeneratorDemo> demo = demoObject->AddComponent<Game::ScriptAssembly::GeneratorDemo>();
    demo->set_enabled(false);
    demo->host = rootObject;
    demo->tileWidth = 64;
    demo->heightmapResolution = 33;
    demo->alphamapResolution = 32;
    demo->detailResolution = 32;
    demo->rockTexture = Texture2D::New(4, 4);
    demo->sandTexture = Texture2D::New(4, 4);
    demo->grassTexture = Texture2D::New(4, 4);
    demo->grassDetailTexture = Texture2D::New(4, 4);
    demo->flowerDetailTexture = Texture2D::New(4, 4);
    for (Ref<GameObject>* prefab : {&demo->treePrefab, &demo->bushPrefab, &demo->rockPrefab})
    {
        *prefab = MeshObject(*this, BoxMesh(Vector3(1, 2, 1)));
        (*prefab)->AddComponent<QuellinEngine::MeshRenderer>();
    }
    demo->Build();
    std::vector<CloneRecorder::Record> records;
    scriptrt::vector<Ref<GameObject>> clones;
    CloneRecorder::records = &records;
    CloneRecorder::clones = &clones;
    rootObject->AddComponent<CloneRecorder>();
    records.clear();
    clones.clear();

    Ref<TerrainStreamer> s = NewStreamer(true);
    s->doHeights = s->doSplat = s->doTrees = s->doGrass = s->doObjects = true;
    s->instanceFrameRate = 20;
    LogRecorder log;
    world.Frame();
    EXPECT_TRUE(s->busy);
    const int32_t frames = FramesUntil([&] { return !s->busy; }, 20000);
    world.Frame();
    CloneRecorder::records = nullptr;
    CloneRecorder::clones = nullptr;
    ASSERT_FALSE(s->busy) << "after " << frames << " frames";
    EXPECT_EQ(log.Count("could not start"), 0u);
    ASSERT_EQ(records.size(), 5u);
    const bool expected[5][6] = {{true, false, false, false, false, false},
                                 {false, false, true, false, false, false},
                                 {false, false, false, true, false, false},
                                 {false, false, false, false, true, false},
                                 {false, false, false, false, false, true}};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const CloneRecorder::Record& r = records[i];
        EXPECT_EQ(r.heights, expected[i][0]);
        EXPECT_EQ(r.colorMap, expected[i][1]);
        EXPECT_EQ(r.splat, expected[i][2]);
        EXPECT_EQ(r.trees, expected[i][3]);
        EXPECT_EQ(r.grass, expected[i][4]);
        EXPECT_EQ(r.objects, expected[i][5]);
        // The objects phase starts with the phase counter at its end: the run's end (the moved
        // tiles shown, `busy` cleared) still waits for it.
        EXPECT_TRUE(r.busy);
        EXPECT_FALSE(QuellinEngine::Object::op_Implicit(clones[i])) << "each clone is destroyed";
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(clones[i].get(), clones[j].get()) << "a fresh clone each phase";
    }
    Ref<Generator> g = rootObject->GetComponent<Generator>();
    EXPECT_EQ(QuellinEngine::Object::FindObjectsOfType<Generator>()->get_Length(), 1) << "only the root's is left";
    // The phases wrote the terrains: heights above 0, alphamaps matched across the seam between
    // tile 0 and its right neighbour, trees on the terrains.
    Ref<QuellinEngine::TerrainData> d0 = g->terrainTiles->get_Item(0)->terrain->get_terrainData();
    Ref<QuellinEngine::TerrainData> d1 = g->terrainTiles->get_Item(1)->terrain->get_terrainData();
    EXPECT_GT(d0->GetHeight(16, 16), 0.0f);
    EXPECT_GT(d0->get_treeInstances()->get_Length() + d1->get_treeInstances()->get_Length(), 0);
    Ref<scriptrt::Array3<float>> a0 = d0->GetAlphamaps(0, 0, 32, 32);
    Ref<scriptrt::Array3<float>> a1 = d1->GetAlphamaps(0, 0, 32, 32);
    int32_t differing = 0;
    for (int32_t row = 0; row < 32; ++row)
        for (int32_t layer = 0; layer < 3; ++layer)
            differing += a0->at(row, 31, layer) != a1->at(row, 0, layer);
    EXPECT_EQ(differing, 0) << "the seam's texels were matched";
}

TEST_F(TerrainStreamerTest, AFailingPhaseIsLoggedAndTheRunGoesOn)
{
    struct Case
    {
        const char* name;
        bool failAtStart;
    };
    for (const Case& c : {Case{"start", true}, Case{"step", false}})
    {
        SCOPED_TRACE(c.name);
        Ref<Generator> g = NewRoot();
        Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 0, 0, 1);
        if (c.failAtStart)
            // A heights layer naming a filter that is not there: the run's start raises the index
            // error.
            layer->filterIndices->indices->set_Item(0, 99);
        Ref<TerrainStreamer> s = NewStreamer(true);
        s->doHeights = true;
        s->doSplat = true;
        // A budget of 10 microseconds a step: the heights phase takes many frames.
        s->instanceFrameRate = 100000;
        LogRecorder log;
        world.Frame();
        if (!c.failAtStart)
        {
            // The clone loses its filter under the run: the next step raises the null-reference
            // error.
            ASSERT_TRUE(s->instance);
            ASSERT_TRUE(s->instance->generating);
            s->instance->filters->set_Item(layer->filterIndices->indices->get_Item(0), nullptr);
        }
        const int32_t frames = FramesUntil([&] { return !s->busy; }, 50);
        EXPECT_FALSE(s->busy) << "after " << frames << " frames";
        EXPECT_EQ(s->phase, 5);
        EXPECT_EQ(s->runCount, 1);
        EXPECT_GE(log.Count("Exception"), 1u) << "the error is logged";
        EXPECT_EQ(log.Count("could not start phase 1"), 1u) << "the splat phase has no layer of its own";
        ReplaceSceneAsSingleLoad();
        objects.clear();
    }
}

TEST_F(TerrainStreamerTest, ARandomSeedComesFromTheClockAndDiffersWithinASecond)
{
    NewRoot();
    Ref<TerrainStreamer> s = NewStreamer(false);
    s->runAtStart = false;
    s->randomSeed = true;
    s->Start();
    s->phase = 5;
    s->Step();
    const int32_t first = s->seed;
    world.Frame(0.05);
    s->phase = 5;
    s->Step();
    EXPECT_NE(s->seed, first);
    EXPECT_EQ(s->seed - first, 100) << "0.05 s of the clock times 2000";
}

TEST_F(TerrainStreamerTest, TrackingWithoutATargetLogsAndFailsAtTheFirstRead)
{
    NewRoot();
    Ref<TerrainStreamer> s = NewStreamer(false);
    s->tracking = true;
    LogRecorder log;
    EXPECT_EQ(RaisedClass([&] { s->Start(); }), "System.NullReferenceException");
    EXPECT_EQ(log.Count(TerrainStreamer::kNoTargetLine), 1u);
}

TEST_F(TerrainStreamerTest, AStartWithoutTheRootObjectOrItsGeneratorFails)
{
    Ref<TerrainStreamer> s = NewStreamer(false);
    EXPECT_EQ(RaisedClass([&] { s->Start(); }), "System.NullReferenceException");
    GameObject::New(System::String::FromUTF8(TerrainStreamer::kRootName));
    EXPECT_EQ(RaisedClass([&] { s->Start(); }), "System.NullReferenceException") << "a root without a generator";
}

TEST_F(TerrainStreamerTest, TheKeyRestartsThePhasesWithoutBuildingTheGrid)
{
    NewRoot();
    Ref<TerrainStreamer> s = NewStreamer(false);
    s->runAtStart = false;
    s->Start();
    s->createGrid = true;
    Ref<KeyRunTrigger> trigger = GameObject::New("Trigger"_s)->AddComponent<KeyRunTrigger>();
    trigger->streamer = s;
    s->phase = 0;
    world.Frame();
    EXPECT_EQ(s->phase, 0) << "no key, no run";
    GetInputManager()->SetKeyState(int32_t(QuellinEngine::KeyCode::R), true);
    world.Frame();
    EXPECT_FALSE(s->createGrid);
    EXPECT_EQ(s->phase, 5) << "the run went through its phases (all off)";
    EXPECT_FALSE(s->busy);
    GetInputManager()->SetKeyState(int32_t(QuellinEngine::KeyCode::R), false);
}

TEST_F(TerrainStreamerTest, BuildsTheGridFromTheFirstTileAndParentsItsTerrains)
{
    Ref<Generator> g = NewRoot();
    g->RemoveExtraTiles(true);
    ASSERT_EQ(g->terrainTiles->get_Count(), 1);
    g->gridTilesX = 2;
    g->gridTilesZ = 2;
    Ref<TerrainStreamer> s = NewStreamer(false);
    s->runAtStart = false;
    s->createGrid = true;
    s->Start();
    ASSERT_EQ(g->terrainTiles->get_Count(), 4);
    Ref<GameObject> parent = GameObject::Find(System::String::FromUTF8(TerrainStreamer::kTileParentName));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->get_transform()->get_childCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<TerrainTile> tile = g->terrainTiles->get_Item(i);
        EXPECT_EQ(tile->terrain->get_transform()->get_parent(), parent->get_transform()) << i;
        EXPECT_EQ(tile->gridCount, Vector2(2, 2)) << i;
        EXPECT_EQ(tile->terrain->get_terrainData()->get_size().x, 64.0f) << i;
    }
    // The square grid around the origin, column by column from the north: tile k at column
    // k / 2, k % 2 rows down from the top.
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(TileX(g, k), 64.0f * float(k / 2) - 64.0f) << k;
        EXPECT_EQ(TileZ(g, k), -64.0f * float(k % 2)) << k;
    }
}

TEST_F(TerrainStreamerTest, TheMarkersAndHoldersStartWithEmptyLists)
{
    Ref<GameObject> o = GameObject::New("Marked"_s);
    EXPECT_EQ(o->AddComponent<ObjectListHolderA>()->objects->get_Count(), 0);
    EXPECT_EQ(o->AddComponent<ObjectListHolderB>()->transforms->get_Count(), 0);
    EXPECT_TRUE(o->AddComponent<MarkerBehaviourA>());
    EXPECT_TRUE(o->AddComponent<MarkerBehaviourB>());
    EXPECT_TRUE(o->AddComponent<MarkerBehaviourC>());
    EXPECT_TRUE(o->AddComponent<MarkerBehaviourD>());
    EXPECT_TRUE(o->AddComponent<MarkerBehaviourE>());
}
} // namespace TerrainGeneratorTests
