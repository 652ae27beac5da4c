#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"

#include <gtest/gtest.h>

namespace
{
int g_PauseCalls = 0;
bool g_LastPaused = false;
void OnPause(bool paused)
{
    ++g_PauseCalls;
    g_LastPaused = paused;
}

void OnLog(const char*, const char*, LogType, bool)
{
}
}

TEST(GlobalCallbacks, OneProcessWideRecord)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(&callbacks, &GetGlobalCallbacks());

    ASSERT_TRUE(callbacks.applicationPause.Register(&OnPause));
    GetGlobalCallbacks().applicationPause.Invoke(true);
    callbacks.applicationPause.Unregister(&OnPause);
    GetGlobalCallbacks().applicationPause.Invoke(false);
    EXPECT_EQ(g_PauseCalls, 1);
    EXPECT_TRUE(g_LastPaused);
}

TEST(LogCallbacks, RegisterAndUnregisterUseTheLogMember)
{
    LogCallbackArray& logMessage = GetGlobalCallbacks().logMessage;
    const uint32_t before = logMessage.GetCount();
    ASSERT_TRUE(LogCallbacks::Register(&OnLog));
    EXPECT_EQ(logMessage.GetCount(), before + 1);
    EXPECT_TRUE(LogCallbacks::Contains(&OnLog));
    EXPECT_TRUE(logMessage.Contains(&OnLog));
    LogCallbacks::Unregister(&OnLog);
    EXPECT_EQ(logMessage.GetCount(), before);
    EXPECT_FALSE(LogCallbacks::Contains(&OnLog));
}
