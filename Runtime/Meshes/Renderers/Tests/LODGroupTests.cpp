// LOD groups on game objects: a camera's culling keeps the renderers of the level its distance
// selects; a group with malformed heights is refused and leaves its renderers alone.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/Renderers/LODGroup.h"
#include "Runtime/Meshes/Renderers/LODGroupManager.h"
#include "Runtime/Meshes/Renderers/Tests/MeshRendererTestSupport.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Every cull is a new frame, 20 ms after the one before.
double s_Now = 0;
double FrameClock()
{
    return s_Now += 0.02;
}

class LODGroupTest : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 800;
            h = 600;
        };
        SetCameraHooks(hooks);
        SetLODGroupClock(&FrameClock);
        eye = MakeObject("eye");
        camera = static_cast<Camera*>(AddComponentChecked(*eye, 20, nullptr, nullptr));
        camera->SetFov(60);
        Mesh* cube = MakeCube();
        ship = MakeObject("ship", Vector3f(0, 0, 0));
        for (const char* name : {"high", "low"})
        {
            // The parts sit with the group; a group names its renderers wherever they are.
            GameObject* part = MakeObject(name);
            AddFilter(*part)->SetSharedMesh(cube->GetInstanceID());
            parts.push_back(AddRenderer(*part));
        }
    }
    void TearDown() override
    {
        SetCameraHooks(CameraHooks());
        SetLODGroupClock(nullptr);
        MeshRendererTest::TearDown();
    }
    LODGroup* AddGroup(std::initializer_list<float> heights)
    {
        dynamic_array<LODLevel> levels(kMemRenderer);
        size_t i = 0;
        for (float h : heights)
        {
            LODLevel level;
            level.screenRelativeHeight = h;
            LODRenderer entry;
            entry.renderer = PPtr<Renderer>(parts[std::min(i++, parts.size() - 1)]->GetInstanceID());
            level.renderers.push_back(entry);
            levels.push_back(level);
        }
        auto* group = static_cast<LODGroup*>(AddComponentChecked(*ship, 205, nullptr, nullptr));
        group->SetLODs(levels);
        return group;
    }
    std::vector<std::string> VisibleFrom(float z)
    {
        static_cast<Transform*>(eye->GetTransformComponent())->SetPosition(Vector3f(0, 0, -z));
        CullResults results;
        Camera::CullForRender(*camera, results, 0);
        std::vector<std::string> names;
        for (int list = 0; list < kCullListCount; ++list)
            for (int32_t index : results.visible[list])
                names.push_back(results.lists[list].records[index].renderer->GetRendererName());
        std::sort(names.begin(), names.end());
        return names;
    }

    GameObject* eye = nullptr;
    Camera* camera = nullptr;
    GameObject* ship = nullptr;
    std::vector<MeshRenderer*> parts;
};
} // namespace

TEST_F(LODGroupTest, CullingKeepsTheLevelTheDistanceSelects)
{
    // Size 1 at 60 degrees: level 0 down to 0.5 (distance 1.73), level 1 down to 0.05 (17.3).
    LODGroup* group = AddGroup({0.5f, 0.05f});
    ASSERT_NE(0u, group->GetManagerIndex());
    EXPECT_EQ(1, group->GetRendererLODMask(*parts[0]));
    EXPECT_EQ(2, group->GetRendererLODMask(*parts[1]));
    EXPECT_EQ((std::vector<std::string>{"high"}), VisibleFrom(1.5f));
    EXPECT_EQ((std::vector<std::string>{"low"}), VisibleFrom(10.0f));
    EXPECT_EQ((std::vector<std::string>{}), VisibleFrom(30.0f));
    // Disabled, the group lets every renderer through.
    group->SetEnabled(false);
    EXPECT_EQ(0u, group->GetManagerIndex());
    EXPECT_EQ((std::vector<std::string>{"high", "low"}), VisibleFrom(30.0f));
}

TEST_F(LODGroupTest, MalformedHeightsAreRefusedWithAnError)
{
    struct Case
    {
        std::vector<float> heights;
    };
    const std::vector<std::vector<float>> cases = {{0.05f, 0.5f}, {0.5f, 0.5f}, {1.5f, 0.1f}, {0.0f}, {-1.0f}};
    for (const std::vector<float>& heights : cases)
    {
        LogRecorder log;
        LODGroup* group = heights.size() == 2 ? AddGroup({heights[0], heights[1]}) : AddGroup({heights[0]});
        EXPECT_EQ(0u, group->GetManagerIndex());
        EXPECT_EQ(1u, log.Count(kLogTypeError, "heights must lie in (0, 1] and decrease from level 0."));
        EXPECT_EQ((std::vector<std::string>{"high", "low"}), VisibleFrom(30.0f));
        DestroyObjectChecked(group, true);
    }
}

TEST_F(LODGroupTest, RemovingAGroupMovesTheLastOneIntoItsPlace)
{
    LODGroup* first = AddGroup({0.5f, 0.05f});
    GameObject* other = MakeObject("other", Vector3f(3, 0, 0));
    auto* second = static_cast<LODGroup*>(AddComponentChecked(*other, 205, nullptr, nullptr));
    dynamic_array<LODLevel> one(kMemRenderer);
    one.push_back(LODLevel());
    one[0].screenRelativeHeight = 0.3f;
    second->SetLODs(one);
    const uint32_t firstIndex = first->GetManagerIndex();
    ASSERT_NE(0u, second->GetManagerIndex());
    DestroyObjectChecked(first, true);
    EXPECT_EQ(firstIndex, second->GetManagerIndex());
    EXPECT_EQ(0u, parts[0]->GetLODGroupIndex());
    EXPECT_EQ((std::vector<std::string>{"high", "low"}), VisibleFrom(30.0f));
}
