#pragma once
// QuellinEngine.QualitySettings: the quality level the engine renders with, one of the levels the
// project's quality settings list (0 the lowest).
//
//     int32_t level = QualitySettings::GetQualityLevel();
//     QualitySettings::SetQualityLevel(1, true);     // anti-aliasing and such applied at once
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
enum class ColorSpace : int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};
SCRIPT_ENUM(ColorSpace, "QuellinEngine", Uninitialized, Gamma, Linear);

class QualitySettings : public System::Object
{
    SCRIPT_CLASS(QualitySettings, System::Object);

public:
    static int32_t GetQualityLevel();
    // A level outside the list is clamped into it; the choice is remembered in the preferences.
    static void SetQualityLevel(int32_t index, bool applyExpensiveChanges);
    static void SetQualityLevel(int32_t index) { SetQualityLevel(index, true); }
    // Frames the device may queue ahead (clamped to -1..10).
    static void set_maxQueuedFrames(int32_t value);
    static void set_vSyncCount(int32_t value);
    // Of the current level. The shadow distance is set for the level until it changes (0 or more;
    // 0: no shadows at all).
    static float get_shadowDistance();
    static void set_shadowDistance(float value);
    static int32_t get_antiAliasing();
    static ColorSpace get_activeColorSpace();
};
} // namespace QuellinEngine
