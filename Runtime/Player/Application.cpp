#include "Runtime/Player/Application.h"

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Player/VR/VRDevice.h"

namespace
{
ApplicationShellLink s_ShellLink;
int32_t s_QuitStatus = 0;
}

namespace Application
{
void SetTargetFrameRate(int32_t framesPerSecond)
{
    StoreTargetFrameRate(framesPerSecond);
    if (s_ShellLink.framerateChanged != nullptr)
        s_ShellLink.framerateChanged(GetTargetFrameRate());
}

void SetBackgroundLoadingPriority(int32_t priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}

int32_t GetBackgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void SetRunInBackground(bool value)
{
    PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr || settings->GetRunInBackground() == value)
        return;
    // A VR device that pauses the player itself keeps the setting it started with.
    if (const VRDevice* vr = GetVRDevice())
        if (vr->ControlsPause())
            return;
    settings->SetRunInBackground(value);
    if (value && s_ShellLink.resumePlayer != nullptr)
        s_ShellLink.resumePlayer();
}

void SetQuitStatus(int32_t status)
{
    s_QuitStatus = status;
}

int32_t GetQuitStatus()
{
    return s_QuitStatus;
}

void SetShellLink(const ApplicationShellLink& link)
{
    s_ShellLink = link;
}

const ApplicationShellLink& GetShellLink()
{
    return s_ShellLink;
}
} // namespace Application

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetRunInBackground();
}
