#include "Runtime/Player/ShellPlayerSettings.h"

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

int32_t ShellAppInBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->m_IosAppInBackgroundBehavior : 0;
}

int32_t ClampDisplayLinkFrameRate(int32_t framesPerSecond)
{
    if (framesPerSecond < 1)
        return 30;
    return framesPerSecond > 60 ? 60 : framesPerSecond;
}

int32_t ShellTargetFrameRate()
{
    return ClampDisplayLinkFrameRate(GetTargetFrameRate());
}

bool ShellUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings == nullptr || settings->m_UseOSAutorotation;
}

int32_t ShellAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->m_AccelerometerFrequency : 60;
}
