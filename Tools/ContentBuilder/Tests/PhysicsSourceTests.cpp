// Engine components in scene sources: colliders, rigid bodies and triggers written by the builder,
// listed by the dump, loaded by the player, and the broken-source texts.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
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

// An island on the obstacle layer, a kinematic ship with a capsule, a trigger zone and a falling
// crate with a sphere.
const char* const kHarbour = R"({"objects": [
  {"name": "Island", "layer": "Obstacles", "position": [0, -1, 0],
   "components": [{"class": "BoxCollider", "m_Size": {"x": 20, "y": 2, "z": 20}}]},
  {"name": "Ship", "layer": "Units", "position": [-6, 1, 0],
   "components": [{"class": "CapsuleCollider", "m_Radius": 0.75, "m_Height": 4, "m_Direction": 2},
                  {"class": "Rigidbody", "m_Mass": 1200, "m_IsKinematic": true}]},
  {"name": "Zone", "position": [0, 1, 0],
   "components": [{"class": "BoxCollider", "m_IsTrigger": true, "m_Size": {"x": 2, "y": 2, "z": 2}}]},
  {"name": "Crate", "position": [3, 5, 0],
   "components": [{"class": "SphereCollider", "m_Radius": 0.5, "m_Center": {"x": 0, "y": 0.25, "z": 0}},
                  {"class": "Rigidbody", "m_Mass": 2}]}
]})";

class PhysicsSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-physics-sources-" + std::to_string(getpid()) + "-" +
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
        fs::remove_all(folder);
    }
    fs::path Sources(const std::string& scene)
    {
        const fs::path copy = folder / "Content";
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
    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

TEST_F(PhysicsSources, CollidersBodiesAndTriggersBuildListAndLoad)
{
    const fs::path sources = Sources(kHarbour);
    std::string matrix;
    for (int i = 0; i < 32; ++i)
        matrix += std::string(i == 0 ? "" : ", ") + (i == 9 ? "4294966783" : "4294967295"); // 9 ignores 9
    WriteText(sources / "engine" / "PhysicsManager.json",
              R"({"m_Gravity": {"x": 0, "y": -20, "z": 0}, "m_QueriesHitTriggers": false,
                  "m_LayerCollisionMatrix": [)" +
                  matrix + "]}");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    const std::string first = ReadAll(data / "level0");
    // A rebuild is byte-identical.
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Again").string()), "");
    EXPECT_EQ(ReadAll(folder / "Again" / "level0"), first);

    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line :
         {": BoxCollider (class 65", ": CapsuleCollider (class 136", ": SphereCollider (class 135",
          ": Rigidbody (class 54",
          "    m_IsTrigger = false\n    m_Enabled = true\n    m_Size.x = 20\n    m_Size.y = 2\n    m_Size.z = 20\n",
          "    m_IsTrigger = true", "    m_Radius = 0.75", "    m_Height = 4", "    m_Direction = 2",
          "    m_Mass = 1200", "    m_IsKinematic = true"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    // The physics manager's settings, in "globalgamemanagers".
    const size_t manager = listing.find(": PhysicsManager (class 55");
    ASSERT_NE(manager, std::string::npos);
    const std::string block = listing.substr(manager, listing.find("\n  object ", manager) - manager);
    for (const char* line :
         {"    m_Gravity.y = -20\n", "    m_QueriesHitTriggers = false\n", "4294967295, 4294966783, 4294967295"})
        EXPECT_NE(block.find(line), std::string::npos) << line << "\n" << block;

    LoadData(data);
    GameObject* island = Named("Island");
    GameObject* ship = Named("Ship");
    GameObject* zone = Named("Zone");
    GameObject* crate = Named("Crate");
    ASSERT_TRUE(island != nullptr && ship != nullptr && zone != nullptr && crate != nullptr);
    BoxCollider* ground = island->QueryComponent<BoxCollider>();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetSize(), Vector3f(20, 2, 20));
    EXPECT_EQ(island->GetLayer(), 9u);
    CapsuleCollider* hull = ship->QueryComponent<CapsuleCollider>();
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetRadius(), 0.75f);
    EXPECT_EQ(hull->GetHeight(), 4.0f);
    Rigidbody* shipBody = ship->QueryComponent<Rigidbody>();
    ASSERT_NE(shipBody, nullptr);
    EXPECT_TRUE(shipBody->GetIsKinematic());
    EXPECT_EQ(shipBody->GetMass(), 1200.0f);
    EXPECT_EQ(hull->GetRigidbody(), shipBody);
    EXPECT_TRUE(zone->QueryComponent<BoxCollider>()->GetIsTrigger());
    SphereCollider* ball = crate->QueryComponent<SphereCollider>();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetRadius(), 0.5f);
    EXPECT_EQ(crate->QueryComponent<Rigidbody>()->GetMass(), 2.0f);
}

TEST_F(PhysicsSources, BrokenComponentEntriesNameTheFileAndMember)
{
    struct Case
    {
        const char* fault;
        const char* component;
        const char* expected;
    };
    const std::string at = "Boot.json: objects[0].components[0]";
    const Case cases[] = {
        {"an unknown class", R"({"class": "Boxcollider"})", ".class: no class \"Boxcollider\""},
        {"a class that is not a component", R"({"class": "PhysicMaterial"})",
         ".class: \"PhysicMaterial\" is not a component class"},
        {"an abstract class", R"({"class": "Collider"})", ".class: \"Collider\" is not a component class"},
        {"a class of the wrong kind", R"({"class": 65})", ".class: expected a text"},
        {"an unknown field", R"({"class": "BoxCollider", "m_Sise": {"x": 1, "y": 1, "z": 1}})",
         ".m_Sise: no field reads this member"},
        {"a field of the wrong kind", R"({"class": "SphereCollider", "m_Radius": "big"})",
         ".m_Radius: expected a number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const std::string scene = std::string(R"({"objects": [{"name": "A", "components": [)") + c.component + "]}]}";
        EXPECT_EQ(BuildSceneSource(scene, "Boot.json"), at + c.expected);
    }
    // The physics manager's matrix holds one entry per layer.
    {
        const fs::path sources = Sources(R"({"objects": []})");
        WriteText(sources / "engine" / "PhysicsManager.json", R"({"m_LayerCollisionMatrix": [1, 2, 3]})");
        const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
        EXPECT_NE(error.find("PhysicsManager.json: m_LayerCollisionMatrix: expected 32 entries, one per layer, not 3"),
                  std::string::npos)
            << error;
        WriteText(sources / "engine" / "PhysicsManager.json", R"({"m_Gravity": [0, -9.81, 0]})");
        EXPECT_NE(BuildContentFolder(sources.string(), (folder / "Data").string()).find("PhysicsManager.json: "),
                  std::string::npos);
        fs::remove_all(sources);
    }
    // A second rigid body on one object is refused by the component rules.
    const std::string twice = BuildSceneSource(
        R"({"objects": [{"name": "A", "components": [{"class": "Rigidbody"}, {"class": "Rigidbody"}]}]})", "Boot.json");
    EXPECT_EQ(twice.rfind("Boot.json: objects[0].components[1].class: \"Rigidbody\" refused: ", 0), 0u) << twice;
    // And the output folder is left as it was.
    const fs::path data = folder / "Data";
    WriteText(data / "kept", "earlier build");
    const fs::path sources = Sources(R"({"objects": [{"name": "A", "components": [{"class": "Boxcollider"}]}]})");
    const std::string error = BuildContentFolder(sources.string(), data.string());
    EXPECT_NE(error.find("/Boot.json: objects[0].components[0].class: no class \"Boxcollider\""), std::string::npos)
        << error;
    EXPECT_EQ(ReadAll(data / "kept"), "earlier build");
}

// Three materials: the manager's default is rough, a bouncy ball leaves the ground again and an
// icy crate (its minimum combine outranking the ground's average) keeps sliding where a crate of
// the default material stops.
const char* const kSurfaces = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0],
   "components": [{"class": "BoxCollider", "m_Size": {"x": 200, "y": 1, "z": 200}}]},
  {"name": "Bouncy", "position": [0, 5, 0],
   "components": [{"class": "SphereCollider", "m_Radius": 0.5, "m_Material": "@asset:physics/balls/bouncy"},
                  {"class": "Rigidbody"}]},
  {"name": "Dull", "position": [10, 5, 0],
   "components": [{"class": "SphereCollider", "m_Radius": 0.5}, {"class": "Rigidbody"}]},
  {"name": "Icy", "position": [0, 0.5, 20],
   "components": [{"class": "BoxCollider", "m_Material": "@asset:physics/ice"}, {"class": "Rigidbody"}]},
  {"name": "Plain", "position": [0, 0.5, 40],
   "components": [{"class": "BoxCollider"}, {"class": "Rigidbody"}]}
]})";

TEST_F(PhysicsSources, PhysicMaterialsBuildListLoadAndShapeTheSimulation)
{
    const fs::path sources = Sources(kSurfaces);
    WriteText(sources / "physics" / "rough.json", R"({"dynamicFriction": 1, "staticFriction": 1})");
    WriteText(sources / "physics" / "ice.json", R"({"dynamicFriction": 0, "staticFriction": 0, "frictionCombine": 1})");
    WriteText(sources / "physics" / "balls" / "bouncy.json", R"({"bounciness": 1, "bounceCombine": 3})");
    WriteText(sources / "engine" / "PhysicsManager.json", R"({"m_DefaultMaterial": "@asset:physics/rough"})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Again").string()), "");
    for (const char* file : {"globalgamemanagers", "level0", "sharedassets0.assets"})
        EXPECT_EQ(ReadAll(folder / "Again" / file), ReadAll(data / file)) << file;

    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    const size_t shared = listing.find("sharedassets0.assets: ");
    ASSERT_NE(shared, std::string::npos);
    for (const char* line :
         {": PhysicMaterial (class 134", "    m_Name = \"bouncy\"\n", "    m_Name = \"ice\"\n",
          "    m_Name = \"rough\"\n", "    bounciness = 1\n    frictionCombine = 0\n    bounceCombine = 3\n"})
        EXPECT_NE(listing.find(line, shared), std::string::npos) << line << "\n" << listing;
    const size_t manager = listing.find(": PhysicsManager (class 55");
    ASSERT_NE(manager, std::string::npos);
    EXPECT_NE(listing.find("m_DefaultMaterial = {\"m_FileID\": ", manager), std::string::npos);
    EXPECT_NE(listing.find("external sharedassets0.assets"), std::string::npos);

    LoadData(data);
    auto materialOf = [](const char* object) {
        Collider* collider = Named(object)->QueryComponent<Collider>();
        return static_cast<PhysicMaterial*>(Object::IDToPointer(collider->GetMaterial()));
    };
    PhysicMaterial* bouncy = materialOf("Bouncy");
    PhysicMaterial* ice = materialOf("Icy");
    ASSERT_TRUE(bouncy != nullptr && ice != nullptr);
    EXPECT_EQ(std::string(bouncy->GetName()), "bouncy");
    EXPECT_EQ(bouncy->GetBounciness(), 1.0f);
    EXPECT_EQ(bouncy->GetBounceCombine(), 3);
    EXPECT_EQ(ice->GetDynamicFriction(), 0.0f);
    EXPECT_EQ(materialOf("Dull"), nullptr);
    PhysicsManager* physics = GetPhysicsManagerPtr();
    ASSERT_NE(physics, nullptr);
    ASSERT_NE(physics->GetDefaultMaterialPtr(), nullptr);
    EXPECT_EQ(std::string(physics->GetDefaultMaterialPtr()->GetName()), "rough");

    // Both crates start sliding at 6 m/s; the balls fall 4.5 m onto the ground.
    Rigidbody* icy = Named("Icy")->QueryComponent<Rigidbody>();
    Rigidbody* plain = Named("Plain")->QueryComponent<Rigidbody>();
    icy->SetVelocity(Vector3f(6, 0, 0));
    plain->SetVelocity(Vector3f(6, 0, 0));
    Transform& bouncyPose = *Named("Bouncy")->QueryComponent<Transform>();
    Transform& dullPose = *Named("Dull")->QueryComponent<Transform>();
    float bouncyLowest = 5, bouncyAfter = 0, dullAfter = 0;
    for (int step = 0; step < 150; ++step)
    {
        physics->FixedStep(0.02f);
        const float y = bouncyPose.GetPosition().y;
        bouncyLowest = std::min(bouncyLowest, y);
        if (bouncyLowest < 1.0f)
            bouncyAfter = std::max(bouncyAfter, y);
        if (step > 75)
            dullAfter = std::max(dullAfter, dullPose.GetPosition().y);
    }
    EXPECT_GT(bouncyAfter, 3.0f) << "the bouncy ball came back up only to " << bouncyAfter;
    EXPECT_LT(dullAfter, 0.7f) << "the dull ball rose to " << dullAfter;
    EXPECT_GT(icy->GetVelocity().x, 5.0f);
    EXPECT_LT(plain->GetVelocity().x, 0.5f);
    // The kit's first material goes back to its own values for the tests after this one.
    physics->SetDefaultMaterial(nullptr);
}

TEST_F(PhysicsSources, BrokenMaterialSourcesAndReferencesNameTheFileAndMember)
{
    struct Case
    {
        const char* fault;
        const char* material;  // Content/physics/ice.json
        const char* manager;   // Content/engine/PhysicsManager.json
        const char* component; // the scene's one component entry
        const char* expected;  // a part of the error
    };
    const char* const box = R"({"class": "BoxCollider"})";
    const Case cases[] = {
        {"an unknown material field", R"({"frictoin": 1})", "{}", box,
         "ice.json: frictoin: no field reads this member"},
        {"a material field of the wrong kind", R"({"bounciness": "high"})", "{}", box,
         "ice.json: bounciness: expected a number"},
        {"a material naming itself", R"({"m_Name": "snow"})", "{}", box,
         "ice.json: m_Name: a material is named after its file"},
        {"a material that is no JSON object", "[]", "{}", box, "ice.json: the source must be one JSON object"},
        {"a damaged material", R"({"bounciness": )", "{}", box, "ice.json: offset "},
        {"an unknown default material", "{}", R"({"m_DefaultMaterial": "@asset:physics/snow"})", box,
         "PhysicsManager.json: m_DefaultMaterial: no asset \"physics/snow\""},
        {"an unknown collider material", "{}", "{}", R"({"class": "BoxCollider", "m_Material": "@asset:physics/snow"})",
         "Boot.json: objects[0].components[0].m_Material: no asset \"physics/snow\""},
        {"a reference of another kind", "{}", "{}", R"({"class": "BoxCollider", "m_Material": "@prefab:ice"})",
         "Boot.json: objects[0].components[0].m_Material: the reference \"@prefab:ice\" is not of a kind"},
        {"a material of the wrong kind", "{}", "{}", R"({"class": "BoxCollider", "m_Material": 3})",
         "Boot.json: objects[0].components[0].m_Material: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const fs::path sources =
            Sources(std::string(R"({"objects": [{"name": "A", "components": [)") + c.component + "]}]}");
        WriteText(sources / "physics" / "ice.json", c.material);
        WriteText(sources / "engine" / "PhysicsManager.json", c.manager);
        const fs::path data = folder / "Data";
        WriteText(data / "kept", "earlier build");
        const std::string error = BuildContentFolder(sources.string(), data.string());
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(ReadAll(data / "kept"), "earlier build");
        fs::remove_all(sources);
    }
}

// Bytes of the harbour source cut or changed at many places: each is built or refused with a
// message naming the file, never a crash.
TEST_F(PhysicsSources, DamagedSourcesAreBuiltOrRefused)
{
    const std::string source = kHarbour;
    int refused = 0;
    for (size_t at = 0; at < source.size(); at += 5)
        for (const char* change : {"", "\"", "0", "}", "-1e39"})
        {
            std::string damaged = source.substr(0, at) + change + source.substr(at + (at % 2));
            const std::string error = BuildSceneSource(damaged, "Boot.json");
            if (!error.empty())
            {
                ++refused;
                EXPECT_EQ(error.rfind("Boot.json: ", 0), 0u) << error;
            }
        }
    EXPECT_GT(refused, 0);
}
} // namespace

// A material source cut or changed at every place: made or refused with a message naming the
// file, never a crash, and every material made is handed back for destruction.
TEST_F(PhysicsSources, DamagedMaterialSourcesAreMadeOrRefused)
{
    const std::string source = R"({"dynamicFriction": 0.2, "staticFriction": 0.3, "bounciness": 0.5,
                                   "frictionCombine": 1, "bounceCombine": 3})";
    const fs::path file = folder / "physics" / "ice.json";
    int refused = 0;
    for (size_t at = 0; at <= source.size(); ++at)
        for (const char* change : {"", "\"", "0", "}", "-1e39", "[", "true"})
        {
            WriteText(file, source.substr(0, at) + change + source.substr(std::min(source.size(), at + (at % 2))));
            std::vector<PhysicMaterialAsset> made;
            const std::string error = CollectPhysicMaterials(folder / "physics", made);
            for (const PhysicMaterialAsset& material : made)
                Object::Destroy(material.material);
            if (error.empty())
                EXPECT_EQ(made.size(), 1u);
            else
            {
                ++refused;
                EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
            }
        }
    EXPECT_GT(refused, 0);
}

// A terrain-like mesh collider, a walker with a character controller in front of a step, and a
// crane: a hook held to a kinematic jib by a fixed joint, with a heavy block above the hook.
const char* const kTerrainAndCrane = R"({"objects": [
  {"name": "Terrain", "position": [-10, 0, -10],
   "components": [{"class": "MeshCollider", "m_Mesh": "@asset:meshes/plate"}]},
  {"name": "Step", "position": [3, 0.15, 0],
   "components": [{"class": "BoxCollider", "m_Size": {"x": 2, "y": 0.3, "z": 4}}]},
  {"name": "Walker", "position": [0, 1.08, 0],
   "components": [{"class": "CharacterController", "m_Height": 2, "m_Radius": 0.3, "m_StepOffset": 0.3,
                   "m_SkinWidth": 0.08}]},
  {"name": "Jib", "position": [13, 3, 0],
   "components": [{"class": "BoxCollider"}, {"class": "Rigidbody", "m_IsKinematic": true}]},
  {"name": "Hook", "position": [10, 3, 0],
   "components": [{"class": "BoxCollider"}, {"class": "Rigidbody"},
                  {"class": "FixedJoint", "m_ConnectedBody": "@scene:/Jib#Rigidbody", "m_BreakForce": 400}]},
  {"name": "Block", "position": [10, 6, 0],
   "components": [{"class": "BoxCollider"}, {"class": "Rigidbody", "m_Mass": 100}]}
]})";

TEST_F(PhysicsSources, MeshCollidersControllersAndJointsBuildLoadAndPlay)
{
    const fs::path sources = Sources(kTerrainAndCrane);
    // A 20 x 20 plate of two triangles, corner at the object's origin.
    WriteText(sources / "meshes" / "plate.json",
              R"({"positions": [[0, 0, 0], [20, 0, 0], [20, 0, 20], [0, 0, 20]],
                  "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}]})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": MeshCollider (class 64", ": CharacterController (class 143", ": FixedJoint (class 138",
                             "    m_StepOffset = 0.3", "    m_BreakForce = 400", "    m_Convex = false"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;

    LoadData(data);
    GameObject* terrain = Named("Terrain");
    GameObject* walkerObject = Named("Walker");
    GameObject* hook = Named("Hook");
    ASSERT_TRUE(terrain != nullptr && walkerObject != nullptr && hook != nullptr);
    MeshCollider* ground = terrain->QueryComponent<MeshCollider>();
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->GetShape(), nullptr);
    EXPECT_EQ(ground->GetShape()->getGeometryType(), physkit::kGeometryTriangleMesh);
    FixedJoint* joint = hook->QueryComponent<FixedJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetConnectedBody(), Named("Jib")->QueryComponent<Rigidbody>());
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    CharacterController* walker = walkerObject->QueryComponent<CharacterController>();
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->GetKitController(), nullptr);

    // The walker falls onto the terrain, walks up the step; meanwhile the block breaks the joint.
    std::string trace;
    bool grounded = false;
    const int32_t jointID = joint->GetInstanceID();
    bool broke = false;
    for (int i = 0; i < 60; ++i)
    {
        // It stops on top of the step.
        if (walkerObject->QueryComponent<Transform>()->GetPosition().x < 3.2f)
            walker->Move(Vector3f(0.1f, -0.2f, 0));
        if (walker->IsGrounded() != grounded)
        {
            grounded = walker->IsGrounded();
            trace += grounded ? "grounded\n" : "airborne\n";
        }
        GetPhysicsManagerPtr()->FixedStep(0.02f);
        if (!broke && Object::IDToPointer(jointID) == nullptr)
        {
            broke = true;
            trace += "joint broke\n";
        }
    }
    EXPECT_EQ(trace, "grounded\njoint broke\n");
    const Vector3f at = walkerObject->QueryComponent<Transform>()->GetPosition();
    EXPECT_GT(at.x, 3.2f);
    EXPECT_NEAR(at.y, 1.38f, 0.02f);
}

// Components name objects of their document wherever those stand in it: a joint names a body
// built after it, and a prefab root's LODGroup names the renderers below the root (made after
// the root's own components).
TEST_F(PhysicsSources, ComponentsNameObjectsBuiltAfterThem)
{
    const fs::path sources = Sources(R"({"objects": [
      {"name": "Hook", "position": [10, 3, 0],
       "components": [{"class": "BoxCollider"}, {"class": "Rigidbody"},
                      {"class": "FixedJoint", "m_ConnectedBody": "@scene:/Jib#Rigidbody"}]},
      {"name": "Jib", "position": [13, 3, 0],
       "components": [{"class": "BoxCollider"}, {"class": "Rigidbody", "m_IsKinematic": true}]}
    ]})");
    WriteText(sources / "prefabs" / "LODTreeFixture.json", R"({"objects": [{"name": "LODTreeFixture",
      "components": [{"class": "LODGroup", "m_Size": 2, "m_LODs": [
        {"screenRelativeHeight": 0.5, "renderers": [{"renderer": "@scene:/LODTreeFixture/Near#MeshRenderer"}]},
        {"screenRelativeHeight": 0.1, "renderers": [{"renderer": "@scene:/LODTreeFixture/Far#MeshRenderer"}]}]}],
      "children": [{"name": "Near", "components": [{"class": "MeshRenderer"}]},
                   {"name": "Far", "components": [{"class": "MeshRenderer"}]}]}]})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    EXPECT_NE(listing.find(": LODGroup (class 205"), std::string::npos) << listing;
    LoadData(data);
    GameObject* hook = Named("Hook");
    ASSERT_NE(hook, nullptr);
    FixedJoint* joint = hook->QueryComponent<FixedJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetConnectedBody(), Named("Jib")->QueryComponent<Rigidbody>());

    // A name that stands nowhere in the document is still refused, naming the member.
    WriteText(sources / "scenes" / "Boot.json", R"({"objects": [
      {"name": "Hook", "components": [{"class": "Rigidbody"},
                                      {"class": "FixedJoint", "m_ConnectedBody": "@scene:/Nobody#Rigidbody"}]}]})");
    const std::string error = BuildContentFolder(sources.string(), (folder / "Broken").string());
    EXPECT_NE(error.find("components[1].m_ConnectedBody"), std::string::npos) << error;
}
