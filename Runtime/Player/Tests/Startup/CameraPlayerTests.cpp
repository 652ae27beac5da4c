// Cameras in a headless player on the project's data: two cameras side by side with a script
// behaviour each that logs its camera callbacks, over three frames of the player loop; the
// callbacks arrive per camera in depth order, and script code finds the main and all cameras.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace Game
{
// (game object's instance identifier, callback) in the order they arrived.
std::vector<std::pair<int32_t, std::string>> s_CameraCalls;

class CameraCallbackLog : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraCallbackLog, QuellinEngine::CodeBehaviour);

public:
    void OnPreCull() { Note("OnPreCull"); }
    void OnPreRender() { Note("OnPreRender"); }
    void OnPostRender() { Note("OnPostRender"); }

private:
    void Note(const char* what) { s_CameraCalls.emplace_back(get_gameObject()->GetInstanceID(), what); }
};
} // namespace Game

SCRIPT_REFLECT(Game::CameraCallbackLog, "Game", SCRIPT_PRIVATE_METHOD(OnPreCull), SCRIPT_PRIVATE_METHOD(OnPreRender),
               SCRIPT_PRIVATE_METHOD(OnPostRender));

namespace
{
const double kFrameSeconds = 1.0 / 30.0;

TEST(CameraPlayer, TwoCamerasCallTheirScriptsInDepthOrderEachFrame)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        static plat::Clock clock(plat::Clock::Kind::Virtual);
        SetMonotonicClock(&clock);
        LaunchThroughTheShell(folder, true);
        CodeManager* code = static_cast<CodeManager*>(GetScriptingManager());
        SCENARIO_CHECK(s, code != nullptr);
        code->SetAssemblyNames({EngineString("QuellinEngine.dll"), EngineString("Assembly-CSharp.dll")});
        code->AwakeAfterLoad(kAwakeFromLoadDefault);

        // Added right first: the depth decides the order, not the order of adding.
        struct Eye
        {
            const char* name;
            float depth;
            Rectf rect;
        };
        const Eye eyes[] = {{"Right", 1, Rectf(0.5f, 0, 0.5f, 1)}, {"Left", 0, Rectf(0, 0, 0.5f, 1)}};
        int32_t ids[2] = {};
        Camera* cameras[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            GameObject* go = CreateGameObjectWithComponentList(eyes[i].name, true, 0, "Transform", nullptr);
            auto* camera =
                static_cast<Camera*>(AddComponentOfClass(*go, TypeManager::Get().ClassNameToClassID("Camera")));
            camera->SetDepth(eyes[i].depth);
            camera->SetNormalizedViewportRect(eyes[i].rect);
            AddComponentFromScript(*go, ScriptingClassGetTypeObject(Game::CameraCallbackLog::Class()));
            ids[i] = go->GetInstanceID();
            cameras[i] = camera;
        }
        cameras[0]->GetGameObjectPtr()->SetTag(5); // "MainCamera"
        Game::s_CameraCalls.clear();
        for (int frame = 1; frame <= 3; ++frame)
        {
            clock.advanceBy(plat::Clock::secondsToTicks(kFrameSeconds));
            QuellinFeedInput();
            QuellinRunFrame();
        }

        std::vector<std::pair<int32_t, std::string>> wanted;
        for (int frame = 0; frame < 3; ++frame)
            for (int32_t id : {ids[1], ids[0]})
                for (const char* what : {"OnPreCull", "OnPreRender", "OnPostRender"})
                    wanted.emplace_back(id, what);
        SCENARIO_CHECK(s, Game::s_CameraCalls == wanted);

        scriptrt::Ref<QuellinEngine::Camera> main = QuellinEngine::Camera::get_main();
        SCENARIO_CHECK(s, main.get() != nullptr && main->get_gameObject()->GetInstanceID() == ids[0]);
        SCENARIO_CHECK(s, QuellinEngine::Camera::get_allCamerasCount() >= 2);

        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}
} // namespace
