#pragma once
// PlayerLoopCallbacks: the table of frame phases the player loop (Runtime/Player/PlayerLoop.h)
// runs, and the frame state the phases test. Kept in the core so that every engine module can
// fill its own positions and read the flags without reaching up to the player.
//
//     // a module's set-up and tear-down:
//     PlayerLoopCallbacks[kPlayerLoopAudioFixedUpdate] = &AudioFixedUpdate;   // a plain store
//     PlayerLoopCallbacks[kPlayerLoopAudioFixedUpdate] = nullptr;
//     // a phase that moves the game world:
//     if (!IsWorldPlayingThisFrame()) return;
//
// Entries 0-98 are frame phases (the loop calls all but 86, which phase 98 calls); 99-107 are
// render hooks that the render-frame, end-of-frame and screen-capture code call. An empty entry is
// skipped. Main thread only.

#include <cstdint>

typedef void PlayerLoopCallback();

enum
{
    kPlayerLoopPhaseCount = 99,
    kPlayerLoopFirstRenderHook = 99,
    kPlayerLoopEntryCount = 108,
    // Called by phase 98, never by the loop itself.
    kPlayerLoopPostPresentPhase = 86,
};

// Zero-initialised before any code runs.
extern PlayerLoopCallback* PlayerLoopCallbacks[kPlayerLoopEntryCount];

// Calls the entry when it is filled (render hooks, phase 86).
void InvokePlayerLoopCallback(int index);
// Empties every entry.
void ClearPlayerLoopCallbacks();

// The world-playing flag captured at the start of the frame.
bool IsWorldPlayingThisFrame();
void SetWorldPlayingThisFrame(bool playing);

// True at start; the frame entry point sets it before each frame.
bool IsPlayerRendering();
void SetPlayerRendering(bool rendering);

// Seeded from the "-batchmode" switch when the player's phases are installed.
bool IsBatchmode();
void SetBatchmode(bool batchmode);

// Frames per second; -1 = no target (the start value). Application::SetTargetFrameRate stores it.
int32_t GetTargetFrameRate();
void StoreTargetFrameRate(int32_t framesPerSecond);

// 0 running, 1 paused by the VR device, 2 paused by the application.
int32_t GetPlayerPauseState();
void SetPlayerPauseState(int32_t state);

// The start values of the flags above (rendering on, batch mode off, no target, running).
void ResetPlayerFrameState();
