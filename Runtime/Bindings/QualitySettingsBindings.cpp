// Internal calls of QuellinEngine.QualitySettings: the current level of the quality-settings
// manager. Without the manager (no global managers loaded) the level reads 0 and a change does
// nothing.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/QualitySettings.h"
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
} // namespace

void RegisterQualitySettingsInternalCalls()
{
    RegisterInternalCall("QuellinEngine.QualitySettings::GetQualityLevel", &QualitySettings_GetQualityLevel);
    RegisterInternalCall("QuellinEngine.QualitySettings::SetQualityLevel", &QualitySettings_SetQualityLevel);
}
