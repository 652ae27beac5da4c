#pragma once
// The seam, shell to engine: the native entry points, the only way the application shell
// reaches the engine. The engine (Runtime/Player) implements them; shell-side tests link
// quellin_engine_fake instead, which records each call (Seam/Fakes/EngineFake.h). Later work
// adds its entry points here and to both implementations.
//
//     QuellinStartProcess(argc, argv);           // program entry
//     QuellinLaunchEngine(bundlePath);           // launch finished
//     QuellinRunFrame();                         // each display-link tick
//
// Every entry point runs on the main thread.

#include <cstdint>

// Life cycle, in the order the shell calls them.
void QuellinStartProcess(int argc, const char* const* argv);
void QuellinLaunchEngine(const char* bundlePath);
// Fills up to `maximumCount` candidate rendering APIs in order of preference; the count.
int32_t QuellinSelectRenderingAPIs(int32_t maximumCount, int32_t* outAPIs);
void QuellinStartGraphics(bool forceDirect);
void QuellinStartFirstScene();
void QuellinApplyFocus(bool focused);
void QuellinFeedInput();
void QuellinRunFrame();
// Asks for a PNG of the next presented frame at `path` (super-size 1; larger sizes log one
// warning and capture at size 1).
void QuellinRequestScreenCapture(const char* path, int32_t superSize);
void QuellinQueuePauseMessage();
void QuellinQueueResumeMessage();
// 1 pauses, 0 resumes.
void QuellinPause(int32_t paused);
bool QuellinIsApplicationPaused();
void QuellinUpdateKeyboard();
void QuellinShutdownEngine();

// Player settings the shell reads (main thread, after QuellinLaunchEngine).
// "iosAppInBackgroundBehavior": 0 suspend, 1 exit, 2 or more keep running without focus.
int32_t ShellAppInBackgroundBehavior();
// The target frame rate for the display link: below 1 gives 30, above 60 gives 60.
int32_t ShellTargetFrameRate();
