// Internal calls of QuellinEngine.QualitySettings: the current level of the quality-settings
// manager. Without the manager (no global managers loaded) the level reads 0 and a change does
// nothing.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
int32_t QualitySettings_GetQualityLevel()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrentIndex() : 0;
}

void QualitySettings_SetQualityLevel(int32_t index, bool applyExpensiveChanges)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetCurrentIndex(index, applyExpensiveChanges);
}

void QualitySettings_set_maxQueuedFrames(int32_t value)
{
    const int32_t frames = value < -1 ? -1 : (value > 10 ? 10 : value);
    if (IsGfxDevice())
        GetGfxDevice().SetMaxBufferedFrames(frames);
}

void QualitySettings_set_vSyncCount(int32_t value)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetVSyncCount(value);
}

float QualitySettings_get_shadowDistance()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetShadowDistance() : 0.0f;
}

// The current level's distance, kept at 0 or more.
void QualitySettings_set_shadowDistance(float value)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetShadowDistance(value);
}

int32_t QualitySettings_get_antiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

int32_t QualitySettings_get_activeColorSpace()
{
    const PlayerSettings* player = GetPlayerSettings();
    return player != nullptr ? player->GetColorSpace() : 0;
}
} // namespace

void RegisterQualitySettingsInternalCalls()
{
    RegisterInternalCall("QuellinEngine.QualitySettings::GetQualityLevel", &QualitySettings_GetQualityLevel);
    RegisterInternalCall("QuellinEngine.QualitySettings::SetQualityLevel", &QualitySettings_SetQualityLevel);
    RegisterInternalCall("QuellinEngine.QualitySettings::set_maxQueuedFrames", &QualitySettings_set_maxQueuedFrames);
    RegisterInternalCall("QuellinEngine.QualitySettings::set_vSyncCount", &QualitySettings_set_vSyncCount);
    RegisterInternalCall("QuellinEngine.QualitySettings::get_shadowDistance", &QualitySettings_get_shadowDistance);
    RegisterInternalCall("QuellinEngine.QualitySettings::set_shadowDistance", &QualitySettings_set_shadowDistance);
    RegisterInternalCall("QuellinEngine.QualitySettings::get_antiAliasing", &QualitySettings_get_antiAliasing);
    RegisterInternalCall("QuellinEngine.QualitySettings::get_activeColorSpace", &QualitySettings_get_activeColorSpace);
}
