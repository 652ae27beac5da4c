// Skinned mesh renderers in scene sources: the mesh, its bones and root bone named in the scene,
// written by the builder, listed by the dump and loaded by the player; posed through its bones,
// the loaded arm is culled into a render node that draws its skinned vertices.
#include <cstring>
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
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// Four vertices along x; the first two follow the shoulder, the last two the elbow (bind pose at
// x = 2). Normals and uvs too: the renderer moves the mesh to its skinned layout.
const char* const kArm = R"({
  "positions": [[0, 0, 0], [1, 0, 0], [2, 0, 0], [3, 0, 0]],
  "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0], [0, 1, 0]],
  "uv": [[0, 0], [1, 0], [0, 1], [1, 1]],
  "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2, 1, 3, 2]}],
  "bindPoses": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, -2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]],
  "boneWeights": [{"weights": [1], "bones": [0]}, {"weights": [1], "bones": [0]},
                  {"weights": [1], "bones": [1]}, {"weights": [1], "bones": [1]}]
})";

std::string Scene(const std::string& bones)
{
    return R"({"objects": [
  {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "field of view": 60}]},
  {"name": "Shoulder", "children": [{"name": "Elbow", "position": [2, 0, 0]}]},
  {"name": "Arm", "components": [{"class": "SkinnedMeshRenderer", "m_Mesh": "@asset:meshes/Arm",
      "m_Materials": ["@asset:materials/Marker"], "m_Quality": 1, "m_Bones": )" +
           bones + R"(, "m_RootBone": "@scene:/Shoulder#Transform"}]}
]})";
}

int32_t ScreenWidth = 64, ScreenHeight = 64;

// Buffers allocated without contents (the skinned output) start zeroed.
class SkinOutputDevice : public TestGfxDevice
{
public:
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override
    {
        if (data != nullptr)
            return TestGfxDevice::UpdateBuffer(buffer, usage, mode, size, data, flags);
        static_cast<TestGfxBuffer*>(buffer)->bytes.assign(size, 0);
        static_cast<TestGfxBuffer*>(buffer)->SetBufferSize(size);
    }
};

class SkinnedMeshRendererSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-skinned-sources-" + std::to_string(getpid()) + "-" +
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
        TearDownData();
        fs::remove_all(folder);
    }
    // The loaded data, the managers it brought and the device go; a case can load again after.
    void TearDownData()
    {
        UnloadBuiltData(mapped);
        mapped.clear();
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        if (IsGfxDevice() && &GetGfxDevice() == &device)
        {
            device.EndAllGeometryJobs();
            ReleaseDefaultVertexBuffers();
            SetRealGfxDevice(nullptr);
            SetGfxDevice(nullptr);
        }
    }
    fs::path Sources(const std::string& scene)
    {
        const fs::path copy = folder / "Content";
        // The project's marker material, its Unlit shader and the built-in shaders (which every
        // build with shaders takes).
        WriteMinimalContent(copy, {"shaders/builtin", "shaders/quellin/Unlit.velmar", "materials/Marker.json"});
        WriteText(copy / "meshes" / "Arm.json", kArm);
        WriteText(copy / "scenes" / "Boot.json", scene);
        return copy;
    }
    void LoadData(const fs::path& data) { ASSERT_EQ(LoadBuiltData(data, mapped), ""); }
    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }

    SkinOutputDevice device;
    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

// The scene load's reset prepares rendering: the arm is in the renderer scene once the load is
// done, its bounds taken from its bones as loaded (the straight arm). A script's pose then bends
// the drawn vertices; the bounds follow the bones only with "update when offscreen", and are
// otherwise kept relative to the root bone as the renderer took them.
TEST_F(SkinnedMeshRendererSources, APosedArmIsCulledIntoANodeOfItsSkinnedVertices)
{
    struct Case
    {
        const char* name;
        const char* updateWhenOffscreen;
        float centerX, centerY; // of the node's world bounds
    };
    const Case cases[] = {
        {"bounds kept from the load", "false", 1.5f, 0.0f}, // x 0..3 along the straight arm
        {"bounds follow the bones", "true", 1.0f, 0.5f},    // x 0..2, y 0..1 along the raised forearm
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string scene = Scene(R"(["@scene:/Shoulder#Transform", "@scene:/Shoulder/Elbow#Transform"])");
        const std::string quality = R"("m_Quality": 1)";
        scene.replace(scene.find(quality), quality.size(),
                      quality + R"(, "m_UpdateWhenOffscreen": )" + c.updateWhenOffscreen);
        fs::remove_all(folder / "Content");
        const fs::path sources = Sources(scene);
        // A data folder of each case's own: the first case's files stay known to the loader.
        const fs::path data = folder / (std::string("Data-") + c.updateWhenOffscreen);
        ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
        std::string listing;
        ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
        EXPECT_NE(listing.find(": SkinnedMeshRenderer (class 137"), std::string::npos) << listing;

        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        LoadData(data);
        GameObject* arm = Named("Arm");
        GameObject* elbow = Named("Elbow");
        ASSERT_TRUE(arm != nullptr && elbow != nullptr);
        SkinnedMeshRenderer* renderer = arm->QueryComponent<SkinnedMeshRenderer>();
        ASSERT_NE(nullptr, renderer);
        ASSERT_NE(nullptr, renderer->GetCachedMesh());
        EXPECT_STREQ("Arm", renderer->GetCachedMesh()->GetName());
        ASSERT_EQ(2u, renderer->GetBones().size());
        EXPECT_EQ(elbow->GetTransformComponent(), static_cast<Component*>(renderer->GetBones()[1].Resolve()));
        EXPECT_EQ(Named("Shoulder")->GetTransformComponent(), static_cast<Component*>(renderer->GetRootBone()));
        EXPECT_EQ(1, renderer->GetQuality());
        EXPECT_NE(-1, renderer->GetSceneHandle()) << "the load's render preparation put it into the scene";

        // The script's pose: the forearm bent up.
        static_cast<Transform*>(elbow->GetTransformComponent())
            ->SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
        Camera* camera = Named("Eye")->QueryComponent<Camera>();
        ASSERT_NE(nullptr, camera);
        CullResults results;
        Camera::CullForRender(*camera, results, 0);
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodes(results, 0, queue);
        ASSERT_EQ(1u, queue.GetNodeCount());
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(renderer, node.renderer);
        EXPECT_NEAR(c.centerX, node.rendererData.m_WorldAABB.GetCenter().x, 1e-4f);
        EXPECT_NEAR(c.centerY, node.rendererData.m_WorldAABB.GetCenter().y, 1e-4f);
        const auto* captured = static_cast<const MeshRenderingData*>(node.kindData);
        ASSERT_NE(nullptr, captured);
        ASSERT_NE(nullptr, captured->stream0Replacement);
        // The first frame's node already draws with the skinned layout: position and normal in
        // stream 0, as the skinned output is written.
        ASSERT_NE(nullptr, captured->renderingData);
        EXPECT_EQ(24u, captured->renderingData->m_VertexStreams[0].stride);
        renderer->EndPendingSkinJob();
        const std::vector<uint8_t>& bytes =
            static_cast<TestGfxBuffer*>(captured->stream0Replacement->GetBuffer())->bytes;
        ASSERT_GE(bytes.size(), 4u * 24u);
        float hand[3];
        std::memcpy(hand, bytes.data() + 3 * 24, sizeof(hand));
        EXPECT_NEAR(2.0f, hand[0], 1e-5f) << "the vertices follow the pose";
        EXPECT_NEAR(1.0f, hand[1], 1e-5f);
        if (node.cleanup != nullptr)
            node.cleanup(queue, 0);
        TearDownData();
    }
}

TEST_F(SkinnedMeshRendererSources, AMissingBoneLoadsAndDrawsNothingWithOneMessage)
{
    const fs::path sources = Sources(Scene(R"(["@scene:/Shoulder#Transform", {"m_FileID": 0, "m_PathID": 0}])"));
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    LoadData(data);
    SkinnedMeshRenderer* renderer = Named("Arm")->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(2u, renderer->GetBones().size());
    LogRecorder log;
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    for (int frame = 0; frame < 2; ++frame)
    {
        CullResults results;
        Camera::CullForRender(*camera, results, 0);
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodes(results, 0, queue);
        EXPECT_EQ(0u, queue.GetNodeCount());
    }
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Bones do not match bindpose."));
}
} // namespace
