// Cameras in scene sources: native-component entries filled through the camera's stored fields,
// written by the builder, listed by the dump and loaded by the player; and the refusals.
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
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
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

// The left half drawn by a depth-0 camera, the right half by a depth-1 orthographic one.
const char* const kTwoCameras = R"({"objects": [
  {"name": "Left", "position": [0, 10, -20],
   "components": [{"class": "Camera", "field of view": 45, "m_Depth": 0, "m_ClearFlags": 2,
                   "m_BackGroundColor": {"r": 1, "g": 0, "b": 0, "a": 1},
                   "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 0.5, "height": 1}}]},
  {"name": "Right", "position": [0, 10, -20],
   "components": [{"class": "Camera", "m_Depth": 1, "orthographic": true, "orthographic size": 12,
                   "near clip plane": 0.5, "far clip plane": 400, "m_CullingMask": {"m_Bits": 5},
                   "m_NormalizedViewPortRect": {"x": 0.5, "y": 0, "width": 0.5, "height": 1}}]}
]})";

class CameraSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-camera-sources-" + std::to_string(getpid()) + "-" +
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
    void LoadData(const fs::path& data) { ASSERT_EQ(LoadBuiltData(data, mapped), ""); }
    // The content's prefabs name objects "Left" and "Right" too: the one with a camera is the scene's.
    static Camera* CameraOf(const char* name)
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfType(TypeOf<GameObject>(), all, true);
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
                if (Camera* found = static_cast<GameObject*>(object)->QueryComponent<Camera>())
                    return found;
        return nullptr;
    }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};

TEST_F(CameraSources, TwoCamerasBuildListAndLoadInDepthOrder)
{
    const fs::path sources = Sources(kTwoCameras);
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": Camera (class 20", "    field of view = 45", "    orthographic size = 12",
                             "    m_Depth = 1", "    m_NormalizedViewPortRect.x = 0.5"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;

    LoadData(data);
    Camera* left = CameraOf("Left");
    Camera* right = CameraOf("Right");
    ASSERT_TRUE(left != nullptr && right != nullptr);
    EXPECT_FLOAT_EQ(45, left->GetFov());
    EXPECT_EQ(2u, left->GetClearFlags());
    EXPECT_FLOAT_EQ(1, left->GetBackgroundColor().r);
    EXPECT_TRUE(right->GetOrthographic());
    EXPECT_FLOAT_EQ(12, right->GetOrthographicSize());
    EXPECT_FLOAT_EQ(400, right->GetFar());
    EXPECT_EQ(5u, right->GetCullingMask());
    // Both woke into the render manager, by depth.
    const RenderManager::CameraList& cameras = GetRenderManager().GetOnscreenCameras();
    std::vector<int32_t> order(cameras.begin(), cameras.end());
    ASSERT_GE(order.size(), 2u);
    const auto l = std::find(order.begin(), order.end(), left->GetInstanceID());
    const auto r = std::find(order.begin(), order.end(), right->GetInstanceID());
    ASSERT_TRUE(l != order.end() && r != order.end());
    EXPECT_LT(l - order.begin(), r - order.begin());
}

TEST_F(CameraSources, BrokenCameraEntriesNameTheFileAndMember)
{
    struct Case
    {
        const char* fault;
        const char* component;
        const char* expected;
    };
    const std::string at = "Boot.json: objects[0].components[0]";
    const Case cases[] = {
        {"an unknown field", R"({"class": "Camera", "field of vision": 45})",
         ".field of vision: no field reads this member"},
        {"a field of the wrong kind", R"({"class": "Camera", "m_Depth": "front"})", ".m_Depth: expected a number"},
        {"an unresolved reference", R"({"class": "Camera", "m_TargetTexture": "@asset:textures/missing"})",
         ".m_TargetTexture: "},
        {"a misspelt class", R"({"class": "camera"})", ".class: no class \"camera\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const std::string scene = std::string(R"({"objects": [{"name": "A", "components": [)") + c.component + "]}]}";
        const std::string error = BuildSceneSource(scene, "Boot.json");
        EXPECT_EQ(error.rfind(at + c.expected, 0), 0u) << error;
    }
    // The output folder is left as it was.
    const fs::path data = folder / "Data";
    WriteText(data / "kept", "earlier build");
    const fs::path sources =
        Sources(R"({"objects": [{"name": "A", "components": [{"class": "Camera", "m_Depth": []}]}]})");
    EXPECT_NE(BuildContentFolder(sources.string(), data.string()), "");
    std::ifstream kept(data / "kept");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ("earlier build", text);
}
} // namespace
