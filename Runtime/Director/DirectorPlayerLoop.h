#pragma once
// The Director's nine places in the player loop: the per-frame time update before the fixed-step
// group, the fixed-step time update and ProcessFrame(0) and (1) inside it, then ProcessFrame(2)
// to (6) through the frame. The start-up installs them with what the Director cannot read itself.
//
//     DirectorPlayerLoopHooks hooks;
//     hooks.getFrameTimes = &ReadTimeManager;   // deltas, fixed step and time scale
//     hooks.isDeviceValid = &GraphicsDeviceIsValid;
//     InstallDirectorPlayerLoop(hooks);
//     ...
//     UninstallDirectorPlayerLoop();

#include "Runtime/Director/DirectorManager.h"

enum
{
    kPlayerLoopDirectorTimeUpdate = 30,
    kPlayerLoopDirectorFixedTimeUpdate = 32,
    kPlayerLoopDirectorFixedPhase0 = 35,
    kPlayerLoopDirectorFixedPhase1 = 40,
    kPlayerLoopDirectorPhase2 = 50,
    kPlayerLoopDirectorPhase3 = 53,
    kPlayerLoopDirectorPhase4 = 55,
    kPlayerLoopDirectorPhase5 = 66,
    kPlayerLoopDirectorPhase6 = 77,
};

struct DirectorPlayerLoopHooks
{
    DirectorFrameTimes (*getFrameTimes)() = nullptr; // null: every step 0
    bool (*isDeviceValid)() = nullptr;               // null: the last phase never runs
};

void InstallDirectorPlayerLoop(const DirectorPlayerLoopHooks& hooks);
void UninstallDirectorPlayerLoop();
