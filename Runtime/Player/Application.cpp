#include "Runtime/Player/Application.h"

#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

namespace Application
{
void SetTargetFrameRate(int32_t framesPerSecond)
{
    StoreTargetFrameRate(framesPerSecond);
    ShellFramerateChangeCallback(GetTargetFrameRate());
}

void SetBackgroundLoadingPriority(int32_t priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}

int32_t GetBackgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}
} // namespace Application
