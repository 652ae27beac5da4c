#pragma once
// PlayerLoop: one frame of the engine. It owns no logic: it runs the filled entries of
// PlayerLoopCallbacks (Runtime/Core/Callbacks/PlayerLoopCallbacks.h) in one fixed order and
// repeats the fixed-step group (31-41) while the time manager grants a fixed step:
//
//     0, 1, 3, 2, 4-30;  (31-41 per fixed step);  42-62, 66, 67, 63, 64, 65, 68-85, 98, 87-97
//
// Position 86 runs only through phase 98; render hooks 99-107 only through the phases and the
// render code that call them.
//
//     InstallPlayerLoopCallbacks();     // start-up, before the first frame (the engine start-up)
//     PlayerLoop();                     // once per display-link tick
//
// A nested call logs an error and runs nothing. Main thread only.

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

void PlayerLoop();

// Writes the player's own phases whose services exist (time update 0; the asynchronous texture
// upload 1, with the quality level's time slice and buffer size; the background job queue's
// main-thread callbacks 11; focus from the pointer 12; finished background loads integrated by the
// preload manager 18; input update 23, the text-field flag saved 44 and compared 91, input end of
// frame 88; the resolution request applied 87; the shell's deferred events 28; the frame
// rendered 80, ended and presented 84 and its statistics reset 97, while a device exists; delayed
// calls 26, 41, 51, 67 and 82; behaviour updates 34, 49 and 61; the job queue 78; memory
// maintenance 94; the hook invocations 62, 64, 79 and 98), leaving the modules' positions alone,
// and seeds the batch-mode flag from "-batchmode". The input and screen phases do nothing while
// their manager is absent.
void InstallPlayerLoopCallbacks();

// Phase 1: one step of the asynchronous texture upload on the current device, with the quality
// level's time slice and buffer size; nothing without a device. The preload manager runs it too
// before each integration step (the engine start-up installs it there).
void UpdateAsyncResourceUpload();

// The application's is-playing flag the loop captures at the start of each frame; null restores
// IsWorldPlaying (the player's flag, true from start-up).
typedef bool WorldPlayingFunction();
void SetWorldPlayingFunction(WorldPlayingFunction* function);
