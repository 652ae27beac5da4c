#pragma once
// The VR form of the game for test programs: while a ScopedVrForm lives, PlatformFlags::IsVrBuild()
// answers true, so the HUD, the fleet screens and the panels take their VR branches. Only test
// programs include this header; the player has no way to switch the form on.
//
//     Game::ScopedVrForm vr;                 // IsVrBuild() is true until vr goes out of scope
#include "Game/Foundation/PlatformFlags.h"

namespace Game
{
class PlatformFlagsTestAccess
{
public:
    static void SetVrForm(bool on) { PlatformFlags::VrFormForTests() = on; }
    static bool VrForm() { return PlatformFlags::VrFormForTests(); }
};

class ScopedVrForm
{
public:
    explicit ScopedVrForm(bool on = true) : saved(PlatformFlagsTestAccess::VrForm())
    {
        PlatformFlagsTestAccess::SetVrForm(on);
    }
    ~ScopedVrForm() { PlatformFlagsTestAccess::SetVrForm(saved); }
    ScopedVrForm(const ScopedVrForm&) = delete;
    ScopedVrForm& operator=(const ScopedVrForm&) = delete;

private:
    bool saved;
};
} // namespace Game
