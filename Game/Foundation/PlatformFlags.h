#pragma once
// PlatformFlags: the build's fixed answers (mobile build, VR build and three further switches) and
// the one run-time fact of whether VR was left on when a battle scene was set up. The queries read
// no state; readers ask them on the persistent instance.
//
//     if (PlatformFlags::get_Instance()->IsVrBuild()) ...
//     PlatformFlags::get_Instance()->SetVrDeviceActive(vrWasOn);     // battle scene set-up
//
// The shipped player is never a VR build. Test programs exercise the VR form of the game's screens
// through PlatformFlagsTestAccess (Game/Foundation/Tests/PlatformFlagsTestAccess.h), which is the
// only writer of the VR-form switch; every VR branch still asks IsVrBuild().
//
// PlatformModeHolder: the mode of the running scene (0 none, 2 menu, 3 other scene controller,
// 4 battle scene, 5 battle running), stored by each scene's controller and read by many scripts.
// A holder created by its singleton base starts with 0; the mode does not survive a scene change.
//
//     PlatformModeHolder::get_Instance()->set_Mode(2);
#include <cstdint>

#include "Game/Foundation/Singletons.h"

namespace Game
{
class PlatformFlags : public PersistentSingleton<PlatformFlags>
{
    SCRIPT_CLASS(PlatformFlags, PersistentSingleton<PlatformFlags>);

public:
    bool IsMobileBuild() { return true; }
    bool IsFlag2() { return false; }
    bool IsFlag3() { return false; }
    bool IsFlag4() { return false; }
    bool IsVrBuild() { return VrFormForTests(); }
    void SetVrDeviceActive(bool active) { vrDeviceActive = active; }
    bool GetVrDeviceActive() { return vrDeviceActive; }

private:
    friend class PlatformFlagsTestAccess;
    // Process-wide and off unless a test program switched it on; read and written on the main thread.
    static bool& VrFormForTests()
    {
        static bool on = false;
        return on;
    }

    bool vrDeviceActive;
};

class PlatformModeHolder : public SceneSingleton<PlatformModeHolder>
{
    SCRIPT_CLASS(PlatformModeHolder, SceneSingleton<PlatformModeHolder>);

public:
    int32_t get_Mode() { return mode; }
    void set_Mode(int32_t value) { mode = value; }

private:
    // Saved with the scene, so a holder placed in a scene starts with the mode stored there.
    int32_t mode;
};

// The modes scene controllers store.
namespace PlatformMode
{
constexpr int32_t kNone = 0;
constexpr int32_t kMenu = 2;
constexpr int32_t kSceneController = 3;
constexpr int32_t kBattleScene = 4;
constexpr int32_t kBattleRunning = 5;
} // namespace PlatformMode
} // namespace Game
