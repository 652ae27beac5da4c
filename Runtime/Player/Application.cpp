#include "Runtime/Player/Application.h"

#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

namespace Application
{
void SetTargetFrameRate(int32_t framesPerSecond)
{
    StoreTargetFrameRate(framesPerSecond);
    ShellFramerateChangeCallback(GetTargetFrameRate());
}
} // namespace Application
