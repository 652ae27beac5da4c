#pragma once
// Recording fake of the engine (EngineEntryPoints.h) for shell-side tests: link
// quellin_engine_fake. Each call is recorded; queries answer what the test set.
//
//     EngineFakeRecorder().reset();
//     EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs",
//         plat::Value::array({plat::Value::numberWithInt(3), plat::Value::numberWithInt(2)}));
//     ... shell code ...
//     EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 60u);
//
// Default answers: QuellinSelectRenderingAPIs gives one candidate, 2 (OpenGL ES 2);
// QuellinIsApplicationPaused false until QuellinPause sets the state (the fake keeps it);
// ShellAppInBackgroundBehavior 0; ShellTargetFrameRate 30 (the clamped default target).

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/Seam/SeamRecorder.h"

plat::SeamRecorder& EngineFakeRecorder();
