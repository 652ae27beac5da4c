#pragma once
// QuellinEngine.QualitySettings: the quality level the engine renders with, one of the levels the
// project's quality settings list (0 the lowest).
//
//     int32_t level = QualitySettings::GetQualityLevel();
//     QualitySettings::SetQualityLevel(1, true);     // anti-aliasing and such applied at once
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
class QualitySettings : public System::Object
{
    SCRIPT_CLASS(QualitySettings, System::Object);

public:
    static int32_t GetQualityLevel();
    // A level outside the list is clamped into it; the choice is remembered in the preferences.
    static void SetQualityLevel(int32_t index, bool applyExpensiveChanges);
    static void SetQualityLevel(int32_t index) { SetQualityLevel(index, true); }
};
} // namespace QuellinEngine
