// Input, system information and VR from script in a headless player run on the project's data: a
// gunner behaviour turns its turret with the horizontal axis, fires on space and picks a target
// with the mouse, while the test writes key and mouse state into the input manager between frames
// as the platform layer does.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/VR/VRSettings.h"
#include "ScriptAPI/iOS/Device.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::Input;
using QuellinEngine::KeyCode;

// What the gunner did, for the test to compare.
struct GunnerRecord
{
    int frames = 0;
    float turret = 0.0f;
    std::vector<int> fireFrames;
    std::vector<int> selectFrames;
    float targetX = 0.0f, targetY = 0.0f;
    int qualityTier = -1;
    bool vrEnabledAfterStart = true;
};
GunnerRecord s_Gunner;

class Gunner : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Gunner, QuellinEngine::CodeBehaviour);

public:
    float speed;

    void Start()
    {
        speed = 90.0f;
        const auto generation = QuellinEngine::iOS::Device::get_generation();
        // Devices from the iPhone 7 on draw the high tier, the 6S generation the middle one.
        s_Gunner.qualityTier = int32_t(generation) >= 31 && int32_t(generation) < 10000   ? 2
                               : int32_t(generation) >= 25 && int32_t(generation) < 10000 ? 1
                                                                                          : 0;
        QuellinEngine::VR::VRSettings::set_enabled(false);
        s_Gunner.vrEnabledAfterStart = QuellinEngine::VR::VRSettings::get_enabled();
        QuellinEngine::Debug::Log(System::String::FromUTF8(
            "Gunner on " + QuellinEngine::SystemInfo::get_deviceModel()->ToUTF8() + ", generation " +
            std::to_string(int32_t(generation)) + ", quality tier " + std::to_string(s_Gunner.qualityTier)));
    }

    void Update()
    {
        const int frame = ++s_Gunner.frames;
        s_Gunner.turret +=
            Input::GetAxis(System::String::FromUTF8("Horizontal")) * speed * QuellinEngine::Time::get_deltaTime();
        if (Input::GetKeyDown(KeyCode::Space))
            s_Gunner.fireFrames.push_back(frame);
        if (Input::GetMouseButtonDown(0))
        {
            s_Gunner.selectFrames.push_back(frame);
            const QuellinEngine::Vector3 target = Input::get_mousePosition();
            s_Gunner.targetX = target.x;
            s_Gunner.targetY = target.y;
        }
    }
};
} // namespace Game

SCRIPT_REFLECT(Game::Gunner, "Game", SCRIPT_FIELD(speed), SCRIPT_PRIVATE_METHOD(Start), SCRIPT_PRIVATE_METHOD(Update));

namespace
{
const double kFrameSeconds = 1.0 / 30.0;

TEST(ScriptInputPlayer, GunnerTurnsFiresOnceAndSelectsItsTargetOverThirtyFrames)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        // The frame clock is driven by the test: every frame is exactly 1/30 s.
        static plat::Clock clock(plat::Clock::Kind::Virtual);
        SetMonotonicClock(&clock);
        ShellFakeRecorder().reset();
        ShellFakeRecorder().setAnswer("ShellNoGraphicsDeviceRequested", plat::Value::numberWithBool(true));
        // The shell hands the program's switches to the platform kit, which picks the model.
        static const char* const kArguments[] = {"quellin-player", "-device", "iphone"};
        plat::ProcessInfo::setArguments(3, kArguments);
        plat::Device::resetCaches();
        GetPlayerStartupOptions().classRegistrations = {};
        QuellinStartProcess(3, kArguments);
        QuellinLaunchEngine(folder.root.c_str());
        QuellinStartGraphics(false);
        QuellinStartFirstScene();
        QuellinApplyFocus(true);
        CodeManager* code = static_cast<CodeManager*>(GetScriptingManager());
        SCENARIO_CHECK(s, code != nullptr);
        code->SetAssemblyNames({EngineString("QuellinEngine.dll"), EngineString("Assembly-CSharp.dll")});
        code->AwakeAfterLoad(kAwakeFromLoadDefault);
        GameObject* gameObject = CreateGameObjectWithComponentList("Gunner", true, 0, "Transform", nullptr);
        AddComponentFromScript(*gameObject, ScriptingClassGetTypeObject(Game::Gunner::Class()));
        CaptureConsole();

        const int32_t right = QuellinKeyCodeForName("right");
        const int32_t space = QuellinKeyCodeForName("space");
        std::vector<float> deltas;
        for (int frame = 1; frame <= 30; ++frame)
        {
            // The platform layer's writes, before the frame that sees them.
            if (frame == 1)
                QuellinStoreKeyState(right, true);
            if (frame == 10)
                QuellinStoreKeyState(space, true);
            if (frame == 13)
                QuellinStoreKeyState(space, false);
            if (frame == 20)
            {
                GetInputManager()->SetMousePosition(Vector2f(412.0f, 233.5f));
                QuellinStoreKeyState(kKeyCodeMouse0, true);
            }
            if (frame == 21)
                QuellinStoreKeyState(kKeyCodeMouse0, false);
            clock.advanceBy(plat::Clock::secondsToTicks(kFrameSeconds));
            QuellinFeedInput();
            QuellinRunFrame();
            deltas.push_back(GetTimeManager()->GetDeltaTime());
        }

        const Game::GunnerRecord& gunner = Game::s_Gunner;
        SCENARIO_CHECK(s, gunner.frames == 30);
        // "right" held from the first frame: the axis climbs by sensitivity 3 x the frame time
        // until it reaches 1; the turret turns by axis x 90 x the frame time.
        float axis = 0.0f;
        float turret = 0.0f;
        for (float dt : deltas)
        {
            axis = std::min(1.0f, axis + 3.0f * dt);
            turret += axis * 90.0f * dt;
        }
        SCENARIO_CHECK(s, std::fabs(gunner.turret - turret) < 1e-3f);
        // After the time manager's first two frames (the kept start time, then its nominal step)
        // every frame took the clock's 1/30 s.
        for (size_t i = 2; i < deltas.size(); ++i)
            SCENARIO_CHECK(s, std::fabs(deltas[i] - 1.0f / 30.0f) < 1e-6f);
        SCENARIO_CHECK(s, turret > 60.0f && turret < 90.0f);
        SCENARIO_CHECK(s, gunner.fireFrames == std::vector<int>{10});
        SCENARIO_CHECK(s, gunner.selectFrames == std::vector<int>{20});
        SCENARIO_CHECK(s, gunner.targetX == 412.0f && gunner.targetY == 233.5f);
        SCENARIO_CHECK(s, gunner.qualityTier == 2);
        SCENARIO_CHECK(s, !gunner.vrEnabledAfterStart);
        SCENARIO_CHECK_TEXT(s,
                            CapturedConsole().find("Gunner on iPhone9,1, generation 31, quality tier 2") !=
                                    std::string::npos
                                ? "logged"
                                : CapturedConsole().substr(0, 400),
                            "logged");
        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}
} // namespace
