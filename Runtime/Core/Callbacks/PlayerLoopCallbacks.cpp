#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

PlayerLoopCallback* PlayerLoopCallbacks[kPlayerLoopEntryCount] = {};

namespace
{
bool s_WorldPlayingThisFrame = false;
bool s_Rendering = true;
bool s_Batchmode = false;
int32_t s_TargetFrameRate = -1;
int32_t s_PauseState = 0;
} // namespace

void InvokePlayerLoopCallback(int index)
{
    if (index < 0 || index >= kPlayerLoopEntryCount)
        return;
    if (PlayerLoopCallback* callback = PlayerLoopCallbacks[index])
        callback();
}

void ClearPlayerLoopCallbacks()
{
    for (PlayerLoopCallback*& entry : PlayerLoopCallbacks)
        entry = nullptr;
}

bool IsWorldPlayingThisFrame()
{
    return s_WorldPlayingThisFrame;
}

void SetWorldPlayingThisFrame(bool playing)
{
    s_WorldPlayingThisFrame = playing;
}

bool IsPlayerRendering()
{
    return s_Rendering;
}

void SetPlayerRendering(bool rendering)
{
    s_Rendering = rendering;
}

bool IsBatchmode()
{
    return s_Batchmode;
}

void SetBatchmode(bool batchmode)
{
    s_Batchmode = batchmode;
}

int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void StoreTargetFrameRate(int32_t framesPerSecond)
{
    s_TargetFrameRate = framesPerSecond;
}

int32_t GetPlayerPauseState()
{
    return s_PauseState;
}

void SetPlayerPauseState(int32_t state)
{
    s_PauseState = state;
}

void ResetPlayerFrameState()
{
    s_WorldPlayingThisFrame = false;
    s_Rendering = true;
    s_Batchmode = false;
    s_TargetFrameRate = -1;
    s_PauseState = 0;
}
