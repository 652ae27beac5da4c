// Hooks the engine start-up installs for the settings managers.
#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

namespace
{
TEST(EngineStartupHooks, IncompatibleBuildSettingsEndThePlayerWithStatusOne)
{
    IncompatibleDataExitFunction* exit = GetBuildSettingsExitHook();
    ASSERT_NE(exit, nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(1), testing::ExitedWithCode(1), "");
}

TEST(EngineStartupHooks, QualityPreferencesComeWithThePlayerPreferencesStep)
{
    // This program starts the engine without the player preferences: nothing is remembered.
    EXPECT_EQ(GetQualitySettingsHooks().getIntPreference, nullptr);
    EXPECT_EQ(GetQualitySettingsHooks().setIntPreference, nullptr);
}

TEST(EngineStartupHooks, TheDeviceCreatesProgramsThroughTheFactory)
{
    EXPECT_EQ(GetGfxDeviceHooks().createGpuProgram, &CreateGpuProgramHook);
    EXPECT_EQ(GetGfxDeviceHooks().destroyGpuProgram, &DestroyGpuProgramHook);
}
} // namespace
