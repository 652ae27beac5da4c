// 2D physics in the sources: edge and polygon colliders, 2D rigid bodies, triggers, 2D materials
// and the 2D settings, built, listed, loaded and run in the player loop with a script on the
// crate; the broken-source texts, and damaged sources built or refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQuery.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collision2D.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/Rigidbody2D.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "scriptrt/Reflect.h"

namespace Physics2DFixture
{
using scriptrt::Ref;

// Lets its kinematic crate drop when it starts, and keeps what the 2D messages and its own
// queries told it.
class CrateDropper : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CrateDropper, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Collider2D> triggerEntered;
    Ref<QuellinEngine::Collider2D> triggerExited;
    Ref<QuellinEngine::Collision2D> landed;
    int32_t triggerEnters;
    int32_t triggerExits;
    int32_t collisionEnters;
    bool started;

    void Start()
    {
        GetComponent<QuellinEngine::Rigidbody2D>()->set_isKinematic(false);
        started = true;
    }
    void OnTriggerEnter2D(Ref<QuellinEngine::Collider2D> other)
    {
        triggerEntered = other;
        ++triggerEnters;
    }
    void OnTriggerExit2D(Ref<QuellinEngine::Collider2D> other)
    {
        triggerExited = other;
        ++triggerExits;
    }
    void OnCollisionEnter2D(Ref<QuellinEngine::Collision2D> collision)
    {
        landed = collision;
        ++collisionEnters;
    }
};
} // namespace Physics2DFixture

SCRIPT_REFLECT(Physics2DFixture::CrateDropper, "Physics2DFixture", SCRIPT_FIELD(triggerEntered),
               SCRIPT_FIELD(triggerExited), SCRIPT_FIELD(landed), SCRIPT_FIELD(triggerEnters),
               SCRIPT_FIELD(triggerExits), SCRIPT_FIELD(collisionEnters), SCRIPT_FIELD(started), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnTriggerEnter2D), SCRIPT_METHOD(OnTriggerExit2D), SCRIPT_METHOD(OnCollisionEnter2D));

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

// A ground edge, a trigger strip on layer 9 ("Obstacles"), and a kinematic crate of felt with the
// dropping script.
const char* const kDrop = R"({"objects": [
  {"name": "Ground", "position": [0, 0, 0],
   "components": [{"class": "EdgeCollider2D", "m_Points": [{"x": -20, "y": 0}, {"x": 20, "y": 0}]}]},
  {"name": "Strip", "layer": "Obstacles", "position": [0, 3, 0],
   "components": [{"class": "PolygonCollider2D", "m_IsTrigger": true,
                   "m_Points": {"m_Paths": [[{"x": -5, "y": -0.1}, {"x": 5, "y": -0.1}, {"x": 5, "y": 0.1},
                                             {"x": -5, "y": 0.1}]]}}]},
  {"name": "Crate", "position": [1, 6, 0],
   "components": [{"class": "PolygonCollider2D", "m_Material": "@asset:physics2d/felt", "m_Density": 2,
                   "m_Points": {"m_Paths": [[{"x": -0.5, "y": -0.5}, {"x": 0.5, "y": -0.5}, {"x": 0.5, "y": 0.5},
                                             {"x": -0.5, "y": 0.5}]]}},
                  {"class": "Rigidbody2D", "m_BodyType": 1, "m_GravityScale": 1.5},
                  {"script": "Physics2DFixture.CrateDropper"}]}
]})";

std::string Matrix(int words, uint32_t layer9Word)
{
    std::string matrix;
    for (int i = 0; i < words; ++i)
        matrix += std::string(i == 0 ? "" : ", ") + (i == 9 ? std::to_string(layer9Word) : "4294967295");
    return matrix;
}

class Physics2DSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-physics2d-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->Step(0.02f);
        fs::remove_all(folder);
    }
    fs::path Sources(const std::string& scene)
    {
        const fs::path copy = folder / "Content";
        WriteMinimalContent(copy);
        WriteText(copy / "scenes" / "Boot.json", scene);
        WriteText(copy / "physics2d" / "felt.json", R"({"friction": 0.1, "bounciness": 0})");
        // No game start-up methods: the frames run this scene alone.
        WriteText(copy / "engine" / "RuntimeInitializeOnLoadManager.json", "{}");
        WriteText(copy / "engine" / "Physics2DSettings.json",
                  R"({"m_Gravity": {"x": 0, "y": -20}, "m_DefaultMaterial": "@asset:physics2d/felt",
                      "m_VelocityIterations": 6, "m_QueriesHitTriggers": false, "m_ChangeStopsCallbacks": true,
                      "m_LayerCollisionMatrix": [)" +
                      Matrix(32, 4294966783) + "]}"); // layer 9 leaves out layer 9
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
                                                     (1u << ManagerContext::kPhysics2DSettings)),
                  "");
        ASSERT_NE(LoadFirstScene(), nullptr);
    }
    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }
    // The listing's block of the first object of the class after `from`.
    static std::string Block(const std::string& listing, const std::string& classHeader, size_t from = 0)
    {
        const size_t at = listing.find(classHeader, from);
        if (at == std::string::npos)
            return std::string();
        const size_t start = listing.rfind('\n', at) + 1;
        const size_t end = listing.find("\n  object ", at);
        return listing.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }
    static std::string WithoutFirstLine(const std::string& block) { return block.substr(block.find('\n') + 1); }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

TEST_F(Physics2DSources, ASceneBuildsListsAndLoadsEqual)
{
    const fs::path sources = Sources(kDrop);
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    // A rebuild is byte-identical.
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Again").string()), "");
    for (const char* file : {"globalgamemanagers", "level0", "sharedassets0.assets"})
        EXPECT_EQ(ReadAll(folder / "Again" / file), ReadAll(data / file)) << file;

    // The listing, block by block (the first line of each names the object and its size).
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    EXPECT_EQ(WithoutFirstLine(Block(listing, ": EdgeCollider2D (class 68")),
              "    m_GameObject = {\"m_FileID\": 0, \"m_PathID\": 2265716549387756638}\n"
              "    m_Enabled = 1\n"
              "    m_Density = 1\n"
              "    m_Material = {\"m_FileID\": 0, \"m_PathID\": 0}\n"
              "    m_IsTrigger = false\n"
              "    m_UsedByEffector = false\n"
              "    m_Offset.x = 0\n"
              "    m_Offset.y = 0\n"
              "    m_Points = (2 elements)\n"
              "    m_Points[0].x = -20\n"
              "    m_Points[0].y = 0\n"
              "    m_Points[1].x = 20\n"
              "    m_Points[1].y = 0\n")
        << listing;
    const std::string material = Block(listing, ": PhysicsMaterial2D (class 62");
    EXPECT_EQ(WithoutFirstLine(material), "    m_Name = \"felt\"\n    friction = 0.100000001\n    bounciness = 0\n");
    const std::string settings = WithoutFirstLine(Block(listing, ": Physics2DSettings (class 19"));
    for (const char* line : {"    m_Gravity.y = -20\n", "    m_VelocityIterations = 6\n",
                             "    m_QueriesHitTriggers = false\n", "    m_QueriesStartInColliders = true\n",
                             "    m_ChangeStopsCallbacks = true\n", "4294967295, 4294966783, 4294967295"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
    EXPECT_EQ(settings.find("m_DefaultMaterial = {\"m_FileID\": 0,"), std::string::npos) << settings;
    const std::string body = WithoutFirstLine(Block(listing, ": Rigidbody2D (class 50"));
    for (const char* line : {"    m_BodyType = 1\n", "    m_GravityScale = 1.5\n"})
        EXPECT_NE(body.find(line), std::string::npos) << line << "\n" << body;
    EXPECT_NE(listing.find("    m_Points.m_Paths[0] = (4 elements)\n"), std::string::npos) << listing;

    // Loaded, every value reads back.
    LoadData(data);
    Physics2DSettings* loaded = GetPhysics2DSettings();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGravity(), Vector2f(0, -20));
    EXPECT_EQ(loaded->GetVelocityIterations(), 6);
    EXPECT_FALSE(loaded->GetQueriesHitTriggers());
    EXPECT_TRUE(loaded->GetChangeStopsCallbacks());
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(9, 9));
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(9, 0));
    ASSERT_NE(loaded->GetDefaultMaterial(), nullptr);
    EXPECT_EQ(std::string(loaded->GetDefaultMaterial()->GetName()), "felt");

    GameObject* ground = Named("Ground");
    GameObject* strip = Named("Strip");
    GameObject* crate = Named("Crate");
    ASSERT_TRUE(ground != nullptr && strip != nullptr && crate != nullptr);
    EdgeCollider2D* edge = ground->QueryComponent<EdgeCollider2D>();
    ASSERT_NE(edge, nullptr);
    ASSERT_EQ(edge->GetPoints().size(), 2u);
    EXPECT_EQ(edge->GetPoints()[0], Vector2f(-20, 0));
    EXPECT_EQ(strip->GetLayer(), 9u);
    PolygonCollider2D* zone = strip->QueryComponent<PolygonCollider2D>();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->GetIsTrigger());
    ASSERT_EQ(zone->GetPolygon().GetPathCount(), 1);
    EXPECT_EQ(zone->GetPolygon().GetPath(0)[2], Vector2f(5, 0.1f));
    PolygonCollider2D* box = crate->QueryComponent<PolygonCollider2D>();
    Rigidbody2D* rigidbody = crate->QueryComponent<Rigidbody2D>();
    ASSERT_TRUE(box != nullptr && rigidbody != nullptr);
    EXPECT_EQ(box->GetDensity(), 2.0f);
    ASSERT_NE(box->GetMaterial(), nullptr);
    EXPECT_EQ(box->GetMaterial(), loaded->GetDefaultMaterial());
    EXPECT_EQ(box->GetMaterial()->GetFriction(), 0.1f);
    EXPECT_EQ(rigidbody->GetBodyType(), Rigidbody2D::kKinematic);
    EXPECT_EQ(rigidbody->GetGravityScale(), 1.5f);
    EXPECT_EQ(box->GetAttachedRigidbody(false), rigidbody);
    ASSERT_FALSE(box->GetFixtures().empty());
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetFriction(), 0.1f);
    for (const char* name : {"Crate", "Strip", "Ground"})
        DestroyObjectChecked(Named(name), true);
}

TEST_F(Physics2DSources, AScriptDropsTheCrateThroughTheStripOntoTheGround)
{
    const fs::path sources = Sources(kDrop);
    // The settings leave triggers out of queries (the step still reports them): the ray from above
    // passes the strip.
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    // The frame world first: loading the scene schedules the behaviours' Start with its managers.
    VirtualFrameWorld world;
    world.Start(false);
    LoadData(data);
    GameObject* crate = Named("Crate");
    GameObject* strip = Named("Strip");
    GameObject* ground = Named("Ground");
    ASSERT_TRUE(crate != nullptr && strip != nullptr && ground != nullptr);
    Physics2DFixture::CrateDropper* dropper = nullptr;
    for (int i = 0; i < crate->GetComponentCount(); ++i)
        if (ScriptingObjectPtr instance = crate->GetComponentAtIndex(i).GetCachedScriptObject())
            if (auto* candidate = scriptrt::Cast<Physics2DFixture::CrateDropper>(
                                      scriptrt::Ref<System::Object>(reinterpret_cast<System::Object*>(instance)))
                                      .get())
                dropper = candidate;
    ASSERT_NE(dropper, nullptr);

    for (int frame = 0; frame < 150; ++frame)
        world.Frame(0.02);

    auto nativeOf = [](System::Object* managed) {
        return managed != nullptr ? ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managed))
                                  : nullptr;
    };
    PolygonCollider2D* zone = strip->QueryComponent<PolygonCollider2D>();
    PolygonCollider2D* box = crate->QueryComponent<PolygonCollider2D>();
    EdgeCollider2D* edge = ground->QueryComponent<EdgeCollider2D>();
    EXPECT_TRUE(dropper->started) << crate->QueryComponent<Transform>()->GetPosition().y;
    EXPECT_EQ(dropper->triggerEnters, 1);
    EXPECT_EQ(dropper->triggerExits, 1);
    EXPECT_EQ(nativeOf(dropper->triggerEntered.get()), zone);
    EXPECT_EQ(nativeOf(dropper->triggerExited.get()), zone);
    ASSERT_EQ(dropper->collisionEnters, 1);
    ASSERT_TRUE(dropper->landed);
    EXPECT_EQ(nativeOf(dropper->landed->get_collider().get()), edge);
    auto contacts = dropper->landed->get_contacts();
    ASSERT_GT(contacts->get_Length(), 0);
    for (int32_t i = 0; i < contacts->get_Length(); ++i)
    {
        const QuellinEngine::ContactPoint2D contact = (*contacts)[i];
        EXPECT_NEAR(contact.m_Point.y, 0.0f, 0.05f); // the ground's top
        EXPECT_GT(contact.m_Normal.y, 0.99f);        // towards the crate
        EXPECT_EQ(nativeOf(contact.m_OtherCollider.get()), box);
    }
    const Vector3f rest = crate->QueryComponent<Transform>()->GetPosition();
    EXPECT_NEAR(rest.y, 0.5f, 0.05f);

    // The script queries: straight down from above the crate, and a 3D ray through its plane.
    const QuellinEngine::RaycastHit2D hit =
        QuellinEngine::Physics2D::Raycast(QuellinEngine::Vector2{rest.x, 10}, QuellinEngine::Vector2{0, -1});
    EXPECT_EQ(nativeOf(hit.m_Collider.get()), box);
    EXPECT_NEAR(hit.m_Point.y, 1.0f, 0.05f);
    auto through =
        QuellinEngine::Physics2D::GetRayIntersectionAll(QuellinEngine::Ray{{rest.x, rest.y, -10}, {0, 0, 1}});
    ASSERT_EQ(through->get_Length(), 1);
    EXPECT_EQ(nativeOf((*through)[0].m_Collider.get()), box);
    EXPECT_NEAR((*through)[0].m_Distance, 10.0f, 1e-4f);

    for (const char* name : {"Crate", "Strip", "Ground"})
        DestroyObjectChecked(Named(name), true);
    world.Stop();
}

TEST_F(Physics2DSources, BrokenSourcesNameTheFileAndMember)
{
    struct Case
    {
        const char* fault;
        const char* material;  // Content/physics2d/felt.json
        std::string settings;  // Content/engine/Physics2DSettings.json
        const char* component; // the scene's one component entry
        const char* expected;  // the whole error
    };
    const char* const edge = R"({"class": "EdgeCollider2D"})";
    const Case cases[] = {
        {"an unknown material field", R"({"fricton": 1})", "{}", edge,
         "felt.json: fricton: no field reads this member"},
        {"a material naming itself", R"({"m_Name": "tyre"})", "{}", edge,
         "felt.json: m_Name: a material is named after its file"},
        {"an unknown settings field", "{}", R"({"m_Gravty": {"x": 0, "y": 1}})", edge,
         "Physics2DSettings.json: m_Gravty: no field reads this member"},
        {"an unknown default material", "{}", R"({"m_DefaultMaterial": "@asset:physics2d/tyre"})", edge,
         "Physics2DSettings.json: m_DefaultMaterial: no asset \"physics2d/tyre\" (materials are named "
         "\"@asset:physics/<name>\", 2D materials \"@asset:physics2d/<name>\", art \"@asset:art/<path>\")"},
        {"a 3D material for a 2D member", "{}", "{}",
         R"({"class": "EdgeCollider2D", "m_Material": "@asset:physics/missing"})",
         "Boot.json: objects[0].components[0].m_Material: no asset \"physics/missing\" (materials are named "
         "\"@asset:physics/<name>\", 2D materials \"@asset:physics2d/<name>\", art \"@asset:art/<path>\")"},
        {"a short matrix", "{}", R"({"m_LayerCollisionMatrix": [1, 2, 3]})", edge,
         "Physics2DSettings.json: m_LayerCollisionMatrix: expected 32 entries, one per layer, not 3"},
        {"a long matrix", "{}", std::string(R"({"m_LayerCollisionMatrix": [)") + Matrix(33, 1) + "]}", edge,
         "Physics2DSettings.json: m_LayerCollisionMatrix: expected 32 entries, one per layer, not 33"},
        {"an unknown collider field", "{}", "{}", R"({"class": "EdgeCollider2D", "m_Pionts": []})",
         "Boot.json: objects[0].components[0].m_Pionts: no field reads this member"},
        {"an edge point beyond the float range", "{}", "{}",
         R"({"class": "EdgeCollider2D", "m_Points": [{"x": 0, "y": 0}, {"x": 1e39, "y": 0}]})",
         "Boot.json: objects[0].components[0].m_Points[1].x: 1e+39 is no finite point coordinate"},
        {"a polygon point beyond the float range", "{}", "{}",
         R"({"class": "PolygonCollider2D", "m_Points": {"m_Paths": [[{"x": 0, "y": 0}], [{"x": 1, "y": -4e38}]]}})",
         "Boot.json: objects[0].components[0].m_Points.m_Paths[1][0].y: -4e+38 is no finite point "
         "coordinate"},
        {"an offset beyond the float range", "{}", "{}",
         R"({"class": "PolygonCollider2D", "m_Offset": {"x": -1e300, "y": 0}})",
         "Boot.json: objects[0].components[0].m_Offset.x: -1e+300 is no finite point coordinate"},
        {"an edge point of the wrong kind", "{}", "{}",
         R"({"class": "EdgeCollider2D", "m_Points": [{"x": "left", "y": 0}]})",
         "Boot.json: objects[0].components[0].m_Points[0].x: expected a number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const fs::path sources = folder / "Content";
        WriteMinimalContent(sources);
        WriteText(sources / "scenes" / "Boot.json",
                  std::string(R"({"objects": [{"name": "A", "components": [)") + c.component + "]}]}");
        WriteText(sources / "physics2d" / "felt.json", c.material);
        WriteText(sources / "engine" / "Physics2DSettings.json", c.settings);
        const fs::path data = folder / "Data";
        WriteText(data / "kept", "earlier build");
        const std::string error = BuildContentFolder(sources.string(), data.string());
        // The file is named by its path, which ends in the expected text's first part.
        const std::string expected = std::string("/") + c.expected;
        EXPECT_TRUE(error.size() > expected.size() &&
                    error.compare(error.size() - expected.size(), expected.size(), expected) == 0)
            << error;
        EXPECT_EQ(ReadAll(data / "kept"), "earlier build");
        EXPECT_EQ(fs::directory_iterator(data) == fs::directory_iterator(), false);
        fs::remove_all(sources);
        fs::remove_all(data);
    }
}

// The drop scene cut or changed at many places: each is built or refused with a message naming
// the file, never a crash.
TEST_F(Physics2DSources, DamagedSourcesAreBuiltOrRefused)
{
    // Without the names of the build's assets, scripts and layers, which a scene alone cannot
    // resolve.
    std::string source = kDrop;
    for (const char* reference : {R"("m_Material": "@asset:physics2d/felt", )", R"(,
                  {"script": "Physics2DFixture.CrateDropper"})",
                                  R"("layer": "Obstacles", )"})
    {
        const size_t at = source.find(reference);
        ASSERT_NE(at, std::string::npos) << reference;
        source.erase(at, std::string(reference).size());
    }
    ASSERT_EQ(BuildSceneSource(source, "Boot.json"), "");
    // The scene fuzzer's 2D seed builds too.
    const fs::path seed = fs::path(QUELLIN_CONTENT_FIXTURES) / ".." / ".." / ".." / "Fuzz" / "Corpus" /
                          "fuzz_content_scene" / "physics2d.json";
    size_t written = 0;
    EXPECT_EQ(BuildSceneSource(ReadAll(seed), "physics2d.json", &written), "");
    EXPECT_GT(written, 0u);
    int refused = 0;
    int built = 0;
    for (size_t at = 0; at < source.size(); at += 3)
        for (const char* change : {"", "\"", "0", "}", "-1e39", "]", "[{\"x\": 1e40}]", "NaN"})
        {
            const std::string damaged = source.substr(0, at) + change + source.substr(at + (at % 2));
            const std::string error = BuildSceneSource(damaged, "Boot.json");
            if (error.empty())
                ++built;
            else
            {
                ++refused;
                EXPECT_EQ(error.rfind("Boot.json: ", 0), 0u) << error;
            }
        }
    EXPECT_GT(refused, 0);
    EXPECT_GT(built, 0);
}

// A 2D material source cut or changed at every place: made or refused with a message naming the
// file, every material made handed back for destruction.
TEST_F(Physics2DSources, DamagedMaterialSourcesAreMadeOrRefused)
{
    const std::string source = R"({"friction": 0.2, "bounciness": 0.5})";
    const fs::path file = folder / "physics2d" / "felt.json";
    int refused = 0;
    for (size_t at = 0; at <= source.size(); ++at)
        for (const char* change : {"", "\"", "0", "}", "-1e39", "[", "true"})
        {
            WriteText(file, source.substr(0, at) + change + source.substr(std::min(source.size(), at + (at % 2))));
            std::vector<PhysicMaterialAsset> made;
            const std::string error = CollectPhysicsMaterials2D(folder / "physics2d", made);
            for (const PhysicMaterialAsset& material : made)
            {
                EXPECT_EQ(material.name, "physics2d/felt");
                EXPECT_TRUE(material.material->GetType() == TypeOf<PhysicsMaterial2D>());
                Object::Destroy(material.material);
            }
            if (!error.empty())
            {
                ++refused;
                EXPECT_NE(error.find("felt.json: "), std::string::npos) << error;
            }
        }
    EXPECT_GT(refused, 0);
}
} // namespace
