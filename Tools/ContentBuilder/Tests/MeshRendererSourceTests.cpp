// Mesh filters and mesh renderers in scene sources: the mesh and the materials named as built
// assets, written by the builder, listed by the dump, loaded by the player; a camera of the loaded
// scene culls the cube and flattens it into a render node that captured the built mesh.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/LODGroup.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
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

const char* const kCube = R"({
  "positions": [[-0.5, -0.5, -0.5], [0.5, -0.5, -0.5], [-0.5, 0.5, -0.5], [0.5, 0.5, -0.5],
                [-0.5, -0.5, 0.5], [0.5, -0.5, 0.5], [-0.5, 0.5, 0.5], [0.5, 0.5, 0.5]],
  "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5]}]
})";

const char* const kScene = R"({"objects": [
  {"name": "Eye", "position": [0, 0, -10],
   "components": [{"class": "Camera", "field of view": 60}]},
  {"name": "Crate", "position": [0, 0, 0],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/Cube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Marker"]}]}
]})";

int32_t ScreenWidth = 64, ScreenHeight = 64;

class MeshRendererSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-meshrenderer-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = ScreenWidth;
            h = ScreenHeight;
        };
        SetCameraHooks(hooks);
    }
    void TearDown() override
    {
        SetCameraHooks(CameraHooks());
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
        // The project's marker material, its Unlit shader and the built-in shaders (which every
        // build with shaders takes).
        WriteMinimalContent(copy, {"shaders/builtin", "shaders/quellin/Unlit.velmar", "materials/Marker.json"});
        WriteText(copy / "meshes" / "Cube.json", kCube);
        WriteText(copy / "scenes" / "Boot.json", scene);
        return copy;
    }
    void LoadData(const fs::path& data) { ASSERT_EQ(LoadBuiltData(data, mapped), ""); }
    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

TEST_F(MeshRendererSources, ABuiltCubeIsCulledIntoARenderNodeOfItsMesh)
{
    const fs::path sources = Sources(kScene);
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": MeshFilter (class 33", ": MeshRenderer (class 23", ": Mesh (class 43"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;

    LoadData(data);
    GameObject* crate = Named("Crate");
    GameObject* eye = Named("Eye");
    ASSERT_TRUE(crate != nullptr && eye != nullptr);
    MeshFilter* filter = crate->QueryComponent<MeshFilter>();
    MeshRenderer* renderer = crate->QueryComponent<MeshRenderer>();
    ASSERT_TRUE(filter != nullptr && renderer != nullptr);
    Mesh* mesh = filter->GetSharedMeshPointer();
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("Cube", mesh->GetName());
    EXPECT_EQ(mesh, renderer->GetCachedMesh());
    ASSERT_EQ(1, renderer->GetMaterialCount());
    EXPECT_NE(0, renderer->GetMaterialInstanceID(0));

    Camera* camera = eye->QueryComponent<Camera>();
    ASSERT_NE(nullptr, camera);
    CullResults results;
    Camera::CullForRender(*camera, results, 0);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodes(results, 0, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(renderer, node.renderer);
    EXPECT_EQ(mesh->GetMeshHandle(), node.meshBatchingID);
    EXPECT_EQ(1, node.materialCount);
    ASSERT_NE(nullptr, node.kindData);
    const auto* captured = static_cast<const MeshRenderingData*>(node.kindData);
    EXPECT_EQ(&mesh->GetSharedMeshData(), captured->sharedMeshData);
    EXPECT_EQ(8u, captured->sharedMeshData->m_VertexData.GetVertexCount());
    EXPECT_NEAR(0.5f, node.rendererData.m_WorldAABB.GetExtent().x, 1e-5f);
}

// Each cull a frame 20 ms after the last.
double s_Now = 0;
double FrameClock()
{
    return s_Now += 0.02;
}

TEST_F(MeshRendererSources, ATwoLevelGroupShowsTheLevelOfEachCameraDistance)
{
    const fs::path sources = Sources(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "field of view": 60}]},
  {"name": "High", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/Cube"},
                                   {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Marker"]}]},
  {"name": "Low", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/Cube"},
                                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Marker"]}]},
  {"name": "Group", "components": [{"class": "LODGroup", "m_Size": 1, "m_LODs": [
     {"screenRelativeHeight": 0.3, "fadeTransitionWidth": 0, "renderers": [{"renderer": "@scene:/High#MeshRenderer"}]},
     {"screenRelativeHeight": 0.01, "fadeTransitionWidth": 0, "renderers": [{"renderer": "@scene:/Low#MeshRenderer"}]}]}]}
]})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    LoadData(data);
    GameObject* eye = Named("Eye");
    ASSERT_NE(nullptr, eye);
    Camera* camera = eye->QueryComponent<Camera>();
    ASSERT_NE(nullptr, Named("Group")->QueryComponent<LODGroup>());
    EXPECT_NE(0u, Named("Group")->QueryComponent<LODGroup>()->GetManagerIndex());
    SetLODGroupClock(&FrameClock);
    // Thresholds 3.3 and 100 against 1.155 x the distance.
    struct Case
    {
        float distance;
        const char* shown;
    };
    for (const Case& c : {Case{10, "Low"}, Case{2, "High"}})
    {
        static_cast<Transform*>(eye->GetTransformComponent())->SetPosition(Vector3f(0, 0, -c.distance));
        CullResults results;
        Camera::CullForRender(*camera, results, 0);
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodes(results, 0, queue);
        ASSERT_EQ(1u, queue.GetNodeCount()) << c.distance;
        EXPECT_STREQ(c.shown, queue.GetNode(0).renderer->GetRendererName()) << c.distance;
    }
    SetLODGroupClock(nullptr);
}

TEST_F(MeshRendererSources, AReferenceToAMissingMeshNamesTheMember)
{
    const fs::path sources = Sources(R"({"objects": [{"name": "Crate", "components": [
        {"class": "MeshFilter", "m_Mesh": "@asset:meshes/Nope"}]}]})");
    const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
    EXPECT_NE(error.find("components[0].m_Mesh"), std::string::npos) << error;
    EXPECT_NE(error.find("Nope"), std::string::npos) << error;
}
} // namespace
