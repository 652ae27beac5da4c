// Render manager: camera order, deferred list changes, the current camera and display filtering.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"

namespace
{
struct Scene
{
    Scene() { ProbeLog().clear(); }
    ~Scene()
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object::IDToPointer(it->first) != nullptr)
                DestroyObject(it->second);
    }
    Camera* Add(const char* name, float depth)
    {
        Camera* camera = nullptr;
        GameObject* go = MakeCameraObject(name, &camera, depth);
        auto* probe = static_cast<CameraProbe*>(AddComponentOfClass(*go, 99049));
        probe->name = name;
        probes.push_back(probe);
        objects.emplace_back(go->GetInstanceID(), go);
        return camera;
    }
    // The order in which the cameras were pre-rendered this far.
    std::vector<std::string> Rendered() const
    {
        std::vector<std::string> out;
        for (const std::string& line : ProbeLog())
            if (line.size() > 12 && line.compare(line.size() - 12, 12, " OnPreRender") == 0)
                out.push_back(line.substr(0, line.size() - 12));
        return out;
    }
    std::vector<std::pair<int32_t, GameObject*>> objects;
    std::vector<CameraProbe*> probes;
};

std::vector<int32_t> Ids(const RenderManager::CameraList& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

TEST(RenderManager, CamerasAreOrderedByDepthAndEqualDepthsKeepTheirOrder)
{
    ScreenScope screen;
    Scene scene;
    Camera* a = scene.Add("a", 0);
    Camera* b = scene.Add("b", -1);
    Camera* c = scene.Add("c", 0);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ((std::vector<int32_t>{b->GetInstanceID(), a->GetInstanceID(), c->GetInstanceID()}),
              Ids(manager.GetOnscreenCameras()));
    manager.RenderCameras(0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), scene.Rendered());

    // A depth change re-adds behind the cameras of the new depth.
    b->SetDepth(0);
    EXPECT_EQ((std::vector<int32_t>{a->GetInstanceID(), c->GetInstanceID(), b->GetInstanceID()}),
              Ids(manager.GetOnscreenCameras()));
}

TEST(RenderManager, ListChangesDuringRenderingWaitForTheEndOfTheWalk)
{
    ScreenScope screen;
    Scene scene;
    Camera* first = scene.Add("first", 0);
    Camera* late = scene.Add("late", 1);
    Camera* dropped = scene.Add("dropped", 2);
    late->SetEnabled(false);
    // The first camera enables one and disables another from its callback.
    scene.probes[0]->onMessage = [&](const char* message) {
        if (std::string(message) != "OnPreRender")
            return;
        late->SetEnabled(true);
        dropped->SetEnabled(false);
    };
    RenderManager& manager = GetRenderManager();
    manager.RenderCameras(0, nullptr);
    // "dropped" stayed in the list during the walk but was culled as disabled; "late" waits.
    EXPECT_EQ((std::vector<std::string>{"first"}), scene.Rendered());
    EXPECT_EQ((std::vector<int32_t>{first->GetInstanceID(), late->GetInstanceID()}), Ids(manager.GetOnscreenCameras()));
    scene.probes[0]->onMessage = nullptr;
    ProbeLog().clear();
    manager.RenderCameras(0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"first", "late"}), scene.Rendered());
}

TEST(RenderManager, RemovingTheCurrentCameraMakesTheFirstOnscreenOneCurrent)
{
    ScreenScope screen;
    Scene scene;
    Camera* a = scene.Add("a", 0);
    Camera* b = scene.Add("b", 1);
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(a, manager.GetCurrentCamera());
    manager.SetCurrentCamera(a);
    a->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetCurrentCamera());
}

TEST(RenderManager, ACameraOnAnotherDisplayNeverRenders)
{
    ScreenScope screen;
    Scene scene;
    scene.Add("main", 0);
    Camera* other = scene.Add("other", 0);
    other->SetTargetDisplay(1);
    RenderManager& manager = GetRenderManager();
    manager.RenderCameras(0, nullptr);
    manager.RenderCameras(1, nullptr);
    EXPECT_EQ((std::vector<std::string>{"main"}), scene.Rendered());
}

// A scene load asks for the static set-up; the next camera to render runs it before it culls,
// and a walk in which no camera renders leaves it pending.
TEST(RenderManager, TheStaticSetUpRunsBeforeTheNextCameraCulls)
{
    ScreenScope screen;
    Scene scene;
    Camera* camera = scene.Add("main", 0);
    std::vector<bool> pendingAtCull;
    scene.probes[0]->onMessage = [&](const char* message) {
        if (std::string(message) == "OnPreCull")
            pendingAtCull.push_back(GetRendererScene().IsStaticSetupPending());
    };
    RendererScene& renderers = GetRendererScene();
    RenderManager& manager = GetRenderManager();
    renderers.SetStaticSetupPending();
    camera->SetTargetDisplay(1);
    manager.RenderCameras(0, nullptr);
    EXPECT_TRUE(pendingAtCull.empty());
    EXPECT_TRUE(renderers.IsStaticSetupPending()) << "no camera rendered";
    camera->SetTargetDisplay(0);
    manager.RenderCameras(0, nullptr);
    EXPECT_EQ(std::vector<bool>{false}, pendingAtCull);
    EXPECT_FALSE(renderers.IsStaticSetupPending());
}

TEST(RenderManager, ADestroyedCameraIsSkippedWithNoCurrentCamera)
{
    ScreenScope screen;
    Scene scene;
    Camera* a = scene.Add("a", 0);
    Camera* b = scene.Add("b", 1);
    // b destroys a's game object while the walk is on.
    scene.probes[1]->onMessage = [&](const char* message) {
        if (std::string(message) == "OnPreCull" && Object::IDToPointer(scene.objects[0].first) != nullptr)
            DestroyObject(scene.objects[0].second);
    };
    (void)a;
    RenderManager& manager = GetRenderManager();
    manager.RenderCameras(0, nullptr);
    EXPECT_EQ((std::vector<int32_t>{b->GetInstanceID()}), Ids(manager.GetOnscreenCameras()));
}
} // namespace
