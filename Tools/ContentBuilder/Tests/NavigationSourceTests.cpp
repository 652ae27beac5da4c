// Navigation baked from scene sources: the sea polygon, the islands' colliders cutting it and
// colliders walked on, the data in the scene's shared asset file and the settings naming it in the
// level file, the player loading them into the mesh and finding paths on it, a single-mode load
// swapping one scene's mesh for the next one's, and the broken-source texts.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshScriptQueries.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "ScriptAPI/AI/NavMesh.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

// Open sea 80 m across; two islands (a box and a sphere) on the obstacle
// layer; a raft on the sea layer 5 m up, walked on; a disabled rock and a trigger that cut nothing.
const char* const kObjects = R"("objects": [
  {"name": "IslandA", "layer": "Obstacles", "position": [0, 0, 0],
   "components": [{"class": "BoxCollider", "m_Size": {"x": 10, "y": 4, "z": 10}}]},
  {"name": "IslandB", "layer": "Obstacles", "position": [0, 0, 25],
   "components": [{"class": "SphereCollider", "m_Radius": 4}]},
  {"name": "Raft", "layer": "Sea", "position": [-30, 4.5, -30],
   "components": [{"class": "BoxCollider", "m_Size": {"x": 6, "y": 1, "z": 6}}]},
  {"name": "Rock", "layer": "Obstacles", "active": false, "position": [20, 0, -20],
   "components": [{"class": "BoxCollider", "m_Size": {"x": 6, "y": 4, "z": 6}}]},
  {"name": "Buoy", "layer": "Obstacles", "position": [-20, 0, 20],
   "components": [{"class": "BoxCollider", "m_IsTrigger": true, "m_Size": {"x": 6, "y": 4, "z": 6}}]}
])";

const char* const kParams =
    R"({"tileSize": 16, "walkableHeight": 2, "walkableRadius": 0.5, "walkableClimb": 0.4, "cellSize": 0.5})";

std::string Scene(const std::string& navigation)
{
    return std::string("{") + kObjects + (navigation.empty() ? "" : ", \"navigation\": " + navigation) + "}";
}

std::string GoodNavigation()
{
    return std::string(R"({"params": )") + kParams +
           R"(, "maxSlope": 40, "walkable": [{"polygon": [[-40, -40], [40, -40], [40, 40], [-40, 40]], "height": 0},
              {"layer": "Sea"}], "blocking": ["Obstacles"]})";
}

class NavigationSources : public testing::Test
{
protected:
    void SetUp() override
    {
        // A parameterised test's name ends in "/N": kept as it is, the folder would be made one level
        // deeper than the one removed at the end, leaving its parent behind.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder = fs::temp_directory_path() / ("quellin-navigation-sources-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        // The unload destroys the loaded objects directly, without the clean-up that withdraws
        // navigation data from the manager: withdraw it first, as a scene unload would.
        if (NavMeshManager* manager = GetNavMeshManager())
            while (manager->GetSurfaceCount() > 0)
                manager->RemoveData(manager->GetSurfaces().begin()->second.data);
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }
    fs::path Sources(const std::string& scene)
    {
        const fs::path copy = folder / "Content";
        if (!fs::exists(copy))
            WriteMinimalContent(copy);
        WriteText(copy / "scenes" / "Boot.json", scene);
        return copy;
    }
    void LoadData(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
        GetRuntimeSceneManager()->ActivateFirstScene();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            mapped.push_back(name);
        }
        ASSERT_EQ(LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                                 (1u << ManagerContext::kTagManager) |
                                                     (1u << ManagerContext::kResourceManager) |
                                                     (1u << ManagerContext::kPhysicsManager)),
                  "");
        ASSERT_NE(LoadFirstScene(), nullptr);
    }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

// The file of a dump listing whose section holds `line` ("level0", "sharedassets1.assets"); empty:
// none does.
std::string FileHolding(const std::string& listing, const std::string& line)
{
    const size_t at = listing.find(line);
    if (at == std::string::npos)
        return std::string();
    const std::string marker = " objects, platform ";
    size_t section = listing.rfind(marker, at);
    if (section == std::string::npos)
        return std::string();
    const size_t lineStart = listing.rfind('\n', section);
    const size_t start = lineStart == std::string::npos ? 0 : lineStart + 1;
    return listing.substr(start, listing.find(':', start) - start);
}

bool Sample(float x, float y, float z, float maxDistance, NavMeshHit& hit)
{
    const float at[3] = {x, y, z};
    return NavMesh::SamplePosition(GetNavMeshManager(), hit, at, NavMeshSampleFilter(~0u), maxDistance);
}

TEST_F(NavigationSources, TheSeaAroundTheIslandsIsBakedLoadedAndRouted)
{
    const fs::path sources = Sources(Scene(GoodNavigation()));
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    // The same sources bake the same bytes.
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Again").string()), "");
    EXPECT_EQ(ReadAll(folder / "Again" / "level0"), ReadAll(data / "level0"));
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": NavMeshData (class", ": NavMeshSettings (class", "    m_NavMeshParams.tileSize = 16\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    // The mesh is an asset of the scene, beside its other assets; the level holds the settings naming it.
    EXPECT_EQ(FileHolding(listing, ": NavMeshData (class"), "sharedassets0.assets") << listing;
    EXPECT_EQ(FileHolding(listing, ": NavMeshSettings (class"), "level0") << listing;

    LoadData(data);
    ASSERT_NE(GetNavMeshSettings(), nullptr);
    const NavMeshData* baked = GetNavMeshSettings()->GetNavMeshData();
    ASSERT_NE(baked, nullptr);
    // 80 m of sea from -40 m: tiles -3 to 2 of 16 m each way.
    EXPECT_EQ(baked->GetNavMeshTiles().size(), 36u);
    ASSERT_NE(GetNavMeshManager(), nullptr);

    // Between the harbours west and east of the first island: a complete path around it.
    alignas(NavMeshPath) unsigned char storage[sizeof(NavMeshPath)];
    NavMeshPath* path = NavMeshPath::Create(storage);
    const float west[3] = {-20, 0, 0};
    const float east[3] = {20, 0, 0};
    NavMesh::CalculatePathInternal(GetNavMeshManager(), *path, west, east, NavMeshPathFilter(~0u));
    EXPECT_EQ(path->status, kPathComplete);
    float corners[3 * 32];
    const int32_t count = NavMeshPath::CalculateCornersInternal(GetNavMeshManager(), corners, 32, *path);
    ASSERT_GE(count, 3) << "a straight line would cross the island";
    for (int32_t i = 0; i < count; ++i)
        EXPECT_FALSE(std::fabs(corners[3 * i]) < 5 && std::fabs(corners[3 * i + 2]) < 5)
            << "corner " << i << " inside the island: " << corners[3 * i] << ", " << corners[3 * i + 2];
    NavMeshPath::DestroyNavMeshPath(*path);

    struct Case
    {
        const char* where;
        float x, y, z, maxDistance;
        bool found;
        float height; // of the point found
    };
    const Case cases[] = {
        {"the first island's centre", 0, 0, 0, 1, false, 0},
        {"near the first island's shore", 6.5f, 0, 0, 2, true, 0},
        {"the second island (a sphere)", 0, 0, 25, 1, false, 0},
        {"inside the second island's box, clear of its sphere", 3.9f, 0, 28.9f, 0.25f, true, 0},
        {"on the second island's shore", 0, 0, 29.2f, 0.25f, false, 0},
        {"the raft, walked on", -30, 5, -30, 1, true, 5},
        {"where the disabled rock stands", 20, 0, -20, 0.5f, true, 0},
        {"where the trigger stands", -20, 0, 20, 0.5f, true, 0},
    };
    for (const Case& c : cases)
    {
        NavMeshHit hit = {};
        EXPECT_EQ(Sample(c.x, c.y, c.z, c.maxDistance, hit), c.found) << c.where;
        if (c.found)
        {
            EXPECT_NEAR(hit.position[1], c.height, 0.5f) << c.where;
        }
        // Script code asks the same through its classes.
        QuellinEngine::AI::NavMeshHit scriptHit = {};
        EXPECT_EQ(QuellinEngine::AI::NavMesh::SamplePosition(QuellinEngine::Vector3{c.x, c.y, c.z}, scriptHit,
                                                             c.maxDistance, QuellinEngine::AI::NavMesh::kAllAreas),
                  c.found)
            << c.where;
        if (c.found)
        {
            EXPECT_NEAR(scriptHit.get_position().y, c.height, 0.5f) << c.where;
        }
    }

    // A script's path between the harbours: around the island, ending at the east harbour.
    scriptrt::Ref<QuellinEngine::AI::NavMeshPath> scriptPath = QuellinEngine::AI::NavMeshPath::New();
    ASSERT_TRUE(QuellinEngine::AI::NavMesh::CalculatePath(QuellinEngine::Vector3{-20, 0, 0},
                                                          QuellinEngine::Vector3{20, 0, 0},
                                                          QuellinEngine::AI::NavMesh::kAllAreas, scriptPath));
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Vector3>> scriptCorners = scriptPath->get_corners();
    ASSERT_GE(scriptCorners->get_Length(), 3);
    const QuellinEngine::Vector3 last = (*scriptCorners)[scriptCorners->get_Length() - 1];
    EXPECT_NEAR(last.x, 20.0f, 0.01f);
    EXPECT_NEAR(last.z, 0.0f, 0.01f);
    for (int32_t i = 0; i < scriptCorners->get_Length(); ++i)
        EXPECT_FALSE(std::fabs((*scriptCorners)[i].x) < 5 && std::fabs((*scriptCorners)[i].z) < 5) << "corner " << i;
}

// A flat surface bakes a vertical cell or so above its height: cells of 32 (the generated maps')
// put the sea past a pick-up's sample reach of 10 above the water, unless the vertical cell is
// given. One load per case: the data of a process loads once per test.
struct VerticalCellCase
{
    const char* vertical;
    bool withinReach;
    const char* name;
};
// The case as CTest's name of the test shows it: without this, the bytes of the struct, its
// pointers among them, which differ from run to run.
void PrintTo(const VerticalCellCase& c, std::ostream* out)
{
    *out << c.name;
}

class NavigationSourcesVerticalCell : public NavigationSources, public testing::WithParamInterface<VerticalCellCase>
{
};

TEST_P(NavigationSourcesVerticalCell, CoarseCellsKeepTheSeaWithinReachOfTheWaterOnlyWithTheirOwnVerticalCell)
{
    const VerticalCellCase& c = GetParam();
    const std::string navigation =
        std::string(R"({"params": {"tileSize": 512, "walkableHeight": 2, "walkableRadius": 0.5,
                        "walkableClimb": 0.4, "cellSize": 32)") +
        c.vertical + R"(}, "walkable": [{"polygon": [[-1024, -1024], [1024, -1024], [1024, 1024], [-1024, 1024]],
                        "height": 0}], "blocking": ["Obstacles"]})";
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(Sources(Scene(navigation)).string(), data.string()), "");
    LoadData(data);
    NavMeshHit hit = {};
    EXPECT_EQ(Sample(300, 0, -500, 10, hit), c.withinReach);
    ASSERT_TRUE(Sample(300, 0, -500, 40, hit)) << "the sea is baked either way";
    EXPECT_GT(hit.position[1], 0.5f) << "above the water, not on it";
}

INSTANTIATE_TEST_SUITE_P(Cells, NavigationSourcesVerticalCell,
                         testing::Values(VerticalCellCase{"", false, "no cell height"},
                                         VerticalCellCase{R"(, "cellHeight": 8)", true, "cell height 8"},
                                         VerticalCellCase{R"(, "cellHeight": 2)", true, "cell height 2"}));

TEST_F(NavigationSources, ASceneWithoutNavigationLoadsNoMesh)
{
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(Sources(Scene("")).string(), data.string()), "");
    LoadData(data);
    ASSERT_NE(GetNavMeshSettings(), nullptr);
    EXPECT_FALSE(GetNavMeshSettings()->HoldsNavMeshData());
    NavMeshHit hit = {};
    EXPECT_FALSE(Sample(10, 0, 10, 5, hit));
}

TEST_F(NavigationSources, ASingleLoadOfTheNextSceneSwapsItsMeshInAndTheFirstOneOut)
{
    // A second scene with its own sea, 32 m across around the origin, and a third with none.
    const fs::path sources = Sources(Scene(GoodNavigation()));
    WriteText(sources / "engine" / "BuildSettings.json", R"({
    "scenes": ["Assets/Scenes/Boot.quellin", "Assets/Scenes/Harbour.quellin", "Assets/Scenes/Dry.quellin"],
    "usesOnMouseEvents": false, "m_Version": "5.5.0p2", "m_GraphicsAPIs": [11, 8]})");
    WriteText(sources / "scenes" / "Harbour.json",
              std::string(R"({"objects": [], "navigation": {"params": )") + kParams +
                  R"(, "walkable": [{"polygon": [[-16, -16], [16, -16], [16, 16], [-16, 16]], "height": 2}]}})");
    WriteText(sources / "scenes" / "Dry.json", R"({"objects": [{"name": "Sand"}]})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    EXPECT_NE(listing.find("level1: 1 objects"), std::string::npos) << listing;               // the settings alone
    EXPECT_NE(listing.find("sharedassets1.assets: 2 objects"), std::string::npos) << listing; // preload and mesh
    EXPECT_NE(listing.find("sharedassets2.assets: 1 objects"), std::string::npos) << listing; // the preload alone

    for (const char* name : {"level1", "sharedassets1.assets", "level2", "sharedassets2.assets"})
    {
        GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
        mapped.push_back(name);
    }
    LoadData(data);
    NavMeshHit hit = {};
    EXPECT_TRUE(Sample(-30, 5, -30, 1, hit)); // Boot's raft

    auto loadSingle = [](const char* name) {
        SceneInfo info;
        ASSERT_TRUE(ResolveScene(name, -1, info)) << name;
        ASSERT_NE(LoadSceneSync(info.path.c_str(), info.levelFile.c_str(), info.sharedAssetsPath.c_str(), nullptr,
                                info.buildIndex, 0),
                  nullptr)
            << name;
    };
    struct Step
    {
        const char* scene;
        bool raft;      // Boot's raft, 5 m up at (-30, -30)
        bool harbour;   // the harbour's sea, 2 m up at the origin
        int32_t meshes; // surfaces the manager holds
    };
    for (const Step& step : {Step{"Harbour", false, true, 1}, Step{"Boot", true, false, 1},
                             Step{"Dry", false, false, 0}, Step{"Harbour", false, true, 1}})
    {
        SCOPED_TRACE(step.scene);
        loadSingle(step.scene);
        ASSERT_NE(GetNavMeshManager(), nullptr);
        EXPECT_EQ(int32_t(GetNavMeshManager()->GetSurfaceCount()), step.meshes);
        EXPECT_EQ(Sample(-30, 5, -30, 1, hit), step.raft);
        EXPECT_EQ(Sample(0, 2, 10, 0.5f, hit), step.harbour);
    }
}

TEST_F(NavigationSources, ACarvingGateAcrossTheChannelTurnsPathsAsideUntilItIsDeactivated)
{
    // A gate across the channel between the two islands (z 5 to 21 at x 0), carving the sea.
    std::string scene = Scene(GoodNavigation());
    scene.insert(scene.find("\"objects\": [") + 12, R"(
  {"name": "Gate", "position": [0, 0.5, 13],
   "components": [{"class": "NavMeshObstacle", "m_Carve": true, "m_Extents": {"x": 1, "y": 0.5, "z": 8}}]},)");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(Sources(scene).string(), data.string()), "");
    LoadData(data);
    GameObject* gate = nullptr;
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<NavMeshObstacle>(), all, true);
    ASSERT_EQ(all.size(), 1u);
    gate = static_cast<NavMeshObstacle*>(all[0])->GetGameObjectPtr();
    EXPECT_TRUE(static_cast<NavMeshObstacle*>(all[0])->GetCarving());

    // The frame hooks as the player loop runs them: the post-update, then the next frame's update.
    ASSERT_NE(PlayerLoopCallbacks[52], nullptr);
    ASSERT_NE(PlayerLoopCallbacks[47], nullptr);
    auto frame = [] {
        PlayerLoopCallbacks[52]();
        PlayerLoopCallbacks[47]();
    };
    auto scriptPath = [](float z) {
        scriptrt::Ref<QuellinEngine::AI::NavMeshPath> path = QuellinEngine::AI::NavMeshPath::New();
        EXPECT_TRUE(QuellinEngine::AI::NavMesh::CalculatePath(QuellinEngine::Vector3{-20, 0, z},
                                                              QuellinEngine::Vector3{20, 0, z},
                                                              QuellinEngine::AI::NavMesh::kAllAreas, path));
        return path->get_corners();
    };
    frame();
    frame();
    // Through the channel the path now leaves it: no corner in the widened gate.
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Vector3>> around = scriptPath(13);
    ASSERT_GE(around->get_Length(), 3);
    for (int32_t i = 0; i < around->get_Length(); ++i)
    {
        const QuellinEngine::Vector3 c = (*around)[i];
        EXPECT_FALSE(std::fabs(c.x) < 1.45f && c.z > 4.55f && c.z < 21.45f) << c.x << ", " << c.z;
    }
    // It leaves the channel round the north of the second island or the south of the first.
    bool leftTheChannel = false;
    for (int32_t i = 0; i < around->get_Length(); ++i)
        leftTheChannel = leftTheChannel || (*around)[i].z > 28.0f || (*around)[i].z < -4.0f;
    EXPECT_TRUE(leftTheChannel);

    gate->SetActive(false);
    frame();
    frame();
    scriptrt::Ref<scriptrt::Array<QuellinEngine::Vector3>> direct = scriptPath(13);
    for (int32_t i = 0; i < direct->get_Length(); ++i)
        EXPECT_NEAR((*direct)[i].z, 13.0f, 0.01f) << "corner " << i;
    // Every tile holds its baked blob again.
    NavMeshManager* manager = GetNavMeshManager();
    for (const auto& [id, surface] : manager->GetSurfaces())
        for (const auto& [x, y] : surface.tiles)
        {
            const dtMeshTile* tile =
                manager->GetInternalNavMesh()->tileFromHandle(manager->GetInternalNavMesh()->tileHandleAt(id, x, y));
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->data, manager->FindBakedTile(id, x, y)) << x << ", " << y;
        }
}

TEST_F(NavigationSources, BrokenNavigationNamesTheFileAndMemberAndKeepsTheOutput)
{
    const std::string params = kParams;
    const std::string sea = R"({"polygon": [[-40, -40], [40, -40], [40, 40], [-40, 40]]})";
    auto with = [&](const std::string& walkable, const std::string& rest = "") {
        return R"({"params": )" + params + R"(, "walkable": [)" + walkable + "]" + rest + "}";
    };
    struct Case
    {
        const char* fault;
        std::string navigation;
        const char* expected;
    };
    const Case cases[] = {
        {"not an object", "5", "Boot.json: navigation: expected an object"},
        {"an unknown member", with(sea, R"(, "slope": 3)"), "Boot.json: navigation.slope: no field reads this member"},
        {"no parameters", R"({"walkable": [)" + sea + "]}", "navigation.params: the five bake parameters are needed"},
        {"an unknown parameter", R"({"params": {"cellsize": 1}, "walkable": [)" + sea + "]}",
         "navigation.params.cellsize: no bake parameter has this name"},
        {"a parameter of the wrong kind", R"({"params": {"tileSize": "big"}, "walkable": [)" + sea + "]}",
         "navigation.params.tileSize: expected a number"},
        {"a zero cell", R"({"params": {"cellSize": 0}, "walkable": [)" + sea + "]}",
         "navigation.params.cellSize: must be above 0"},
        {"a zero vertical cell", R"({"params": {"cellHeight": 0}, "walkable": [)" + sea + "]}",
         "navigation.params.cellHeight: must be above 0 and at most the cell size"},
        {"a vertical cell past the cell", R"({"params": {"cellSize": 1, "cellHeight": 2}, "walkable": [)" + sea + "]}",
         "navigation.params.cellHeight: must be above 0 and at most the cell size"},
        {"a tile too many cells across", R"({"params": {"tileSize": 5000, "cellSize": 1}, "walkable": [)" + sea + "]}",
         "navigation.params.tileSize: a tile may be at most 4096 cells across"},
        {"a slope past upright", with(sea, R"(, "maxSlope": 100)"), "navigation.maxSlope: expected degrees 0-90"},
        {"an unknown blocking layer", with(sea, R"(, "blocking": ["Rocks"])"),
         "navigation.blocking[0]: no layer \"Rocks\" in the tag manager"},
        {"a blocking layer that is no name", with(sea, R"(, "blocking": [9])"),
         "navigation.blocking[0]: expected a layer name"},
        {"an unknown walkable layer", with(R"({"layer": "Lava"})"),
         "navigation.walkable[0].layer: no layer \"Lava\" in the tag manager"},
        {"a walkable entry with both forms", with(R"({"layer": "Sea", "polygon": []})"),
         "navigation.walkable[0]: expected {\"polygon\""},
        {"a polygon of two points", with(R"({"polygon": [[0, 0], [1, 1]]})"),
         "navigation.walkable[0].polygon: expected at least three [x, z] points"},
        {"a point of three numbers", with(R"({"polygon": [[0, 0], [1, 1, 1], [0, 1]]})"),
         "navigation.walkable[0].polygon[1]: expected [x, z]"},
        {"a flat outline", with(R"({"polygon": [[0, 0], [1, 1], [2, 2]]})"),
         "navigation.walkable[0].polygon: the outline encloses no area"},
        {"an area past 31", with(R"({"polygon": [[0, 0], [9, 0], [9, 9]], "area": 32})"),
         "navigation.walkable[0].area: expected an area number 0-31"},
        {"nothing to walk on", with(""), "navigation.walkable: nothing to walk on"},
        {"an ocean of too many tiles", with(R"({"polygon": [[-1000, -1000], [1000, -1000], [0, 1000]]})"),
         "navigation.params.tileSize: the walkable surfaces span 15876 tiles; at most 4096 are baked"},
        {"cells too fine for the sea", R"({"params": {"cellSize": 0.125, "tileSize": 400}, "walkable": [)" + sea + "]}",
         "navigation.params.cellSize: the walkable surfaces' tiles hold 40960000 cells; at most 16777216 are baked"},
        {"a polygon past the world's edge", with(R"({"polygon": [[0, 0], [1e30, 0], [0, 9]]})"),
         "navigation.walkable: a surface lies more than 1000000 m from the origin"},
        {"a radius past the voxel steps' reach",
         R"({"params": {"cellSize": 0.5, "walkableRadius": 200}, "walkable": [)" + sea + "]}",
         "navigation.params.walkableRadius: may be at most 255 cells"},
        {"a raft too small for the ship's radius",
         R"({"params": {"tileSize": 16, "walkableRadius": 3, "cellSize": 0.5},
             "walkable": [{"polygon": [[0, 0], [2, 0], [2, 2], [0, 2]]}]})",
         "navigation.params: these parameters bake no tile from the walkable surfaces"},
    };
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(Sources(Scene(GoodNavigation())).string(), data.string()), "");
    const std::string before = ReadAll(data / "level0");
    for (const Case& c : cases)
    {
        const std::string error = BuildContentFolder(Sources(Scene(c.navigation)).string(), data.string());
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.fault << ": " << error;
        EXPECT_EQ(ReadAll(data / "level0"), before) << c.fault;
    }
}
} // namespace

// Damaged navigation sources are built or refused with the file named, never more.
TEST(NavigationSourceDamage, EveryDamagedSourceIsBuiltOrRefusedByName)
{
    const std::string seed = R"({"objects": [
  {"name": "Island", "layer": "Water", "position": [0, 0, 0], "rotation": [0, 30, 0],
   "components": [{"class": "BoxCollider", "m_Size": {"x": 6, "y": 2, "z": 6}}]},
  {"name": "Pier", "layer": "UI", "position": [-10, 1, -10],
   "components": [{"class": "CapsuleCollider", "m_Radius": 1, "m_Height": 6, "m_Direction": 0}]}],
 "navigation": {"params": {"tileSize": 16, "walkableHeight": 2, "walkableRadius": 0.5, "walkableClimb": 0.4,
                           "cellSize": 1}, "maxSlope": 45,
                "walkable": [{"polygon": [[-16, -16], [16, -16], [16, 16], [0, 4], [-16, 16]], "area": 2},
                             {"layer": "UI"}],
                "blocking": ["Water"]}})";
    size_t written = 0;
    ASSERT_EQ(BuildSceneSource(seed, "damaged.json", &written), "");
    EXPECT_GT(written, 0u);
    const size_t start = seed.find("\"navigation\"");
    const char* const replacements[] = {"0", "-", "9e9", "\"", "[", "{}", "1e-9", ""};
    for (size_t at = start; at < seed.size(); at += 5)
        for (const char* replacement : replacements)
        {
            std::string damaged = seed;
            damaged.replace(at, 1, replacement);
            const std::string error = BuildSceneSource(damaged, "damaged.json", &written);
            EXPECT_TRUE(error.empty() || error.compare(0, 12, "damaged.json") == 0) << damaged << "\n" << error;
        }
}

namespace
{
// Two valleys split by a ridge along x = 60 .. 68 with a pass at z = 56 .. 72; the floors rise
// gently eastwards (0.02 per metre). 129 x 129 samples over 128 m, 32 m high.
float ValleyHeight(int x, int z)
{
    const bool ridge = x >= 60 && x <= 68 && !(z >= 56 && z <= 72);
    return ridge ? 20.0f : 0.02f * float(x);
}
} // namespace

TEST_F(NavigationSources, PathsOverATerrainTakeThePassAndSamplesFollowTheGround)
{
    const fs::path sources = Sources(R"({"objects": [
  {"name": "Ground", "position": [0, 0, 0],
   "components": [{"class": "TerrainCollider", "m_TerrainData": "@asset:terrains/Valleys"}]}],
  "navigation": {"params": {"tileSize": 32, "walkableHeight": 2, "walkableRadius": 0.5, "walkableClimb": 0.4,
                            "cellSize": 0.5},
                 "maxSlope": 40, "walkable": [{"layer": "Default"}]}})");
    std::string raw(129 * 129 * 2, '\0');
    for (int z = 0; z < 129; ++z)
        for (int x = 0; x < 129; ++x)
        {
            const uint16_t v = uint16_t(std::lround(ValleyHeight(x, z) / 32.0f * 65535.0f));
            raw[2 * (size_t(z) * 129 + x)] = char(v & 0xFF);
            raw[2 * (size_t(z) * 129 + x) + 1] = char(v >> 8);
        }
    WriteText(sources / "terrains" / "valleys.r16", raw);
    WriteText(sources / "terrains" / "Valleys.json",
              R"({"resolution": 129, "size": [128, 32, 128], "heights": {"raw16": "valleys.r16"}})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    LoadData(data);
    ASSERT_NE(GetNavMeshSettings(), nullptr);
    const NavMeshData* baked = GetNavMeshSettings()->GetNavMeshData();
    ASSERT_NE(baked, nullptr);
    ASSERT_EQ(baked->GetHeightmaps().size(), 1u);

    alignas(NavMeshPath) unsigned char storage[sizeof(NavMeshPath)];
    NavMeshPath* path = NavMeshPath::Create(storage);
    const float west[3] = {30, 0.6f, 20};
    const float east[3] = {100, 2, 20};
    NavMesh::CalculatePathInternal(GetNavMeshManager(), *path, west, east, NavMeshPathFilter(~0u));
    EXPECT_EQ(path->status, kPathComplete);
    float corners[3 * 64];
    const int32_t count = NavMeshPath::CalculateCornersInternal(GetNavMeshManager(), corners, 64, *path);
    ASSERT_GE(count, 3);
    bool throughThePass = false;
    for (int32_t i = 0; i < count; ++i)
        if (corners[3 * i] > 55 && corners[3 * i] < 73)
        {
            EXPECT_GT(corners[3 * i + 2], 55.0f) << "corner " << i;
            EXPECT_LT(corners[3 * i + 2], 73.0f) << "corner " << i;
            throughThePass = true;
        }
    EXPECT_TRUE(throughThePass);
    NavMeshPath::DestroyNavMeshPath(*path);

    // Samples on the floors lie on the ground (the terrain refines the mesh's coarse heights).
    int sampled = 0;
    for (int i = 0; i < 100; ++i)
    {
        const float x = 10 + float(i % 10) * 4.5f + (i / 50) * 62, z = 10 + float((i / 10) % 5) * 20;
        NavMeshHit hit = {};
        if (!Sample(x, 3, z, 4, hit))
            continue;
        ++sampled;
        EXPECT_NEAR(hit.position[1], 0.02f * hit.position[0], 0.01f) << x << ", " << z;
    }
    EXPECT_GE(sampled, 90);
}
