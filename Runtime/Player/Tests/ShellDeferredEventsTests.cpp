// The shell's deferred events: raised at any time, each consumed by the next frame's phase 28.
#include "Runtime/Player/ShellDeferredEvents.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
TEST(ShellDeferredEvents, EachPendingFlagIsClearedByTheNextProcessingAndTheKeyboardsIsLeft)
{
    ShellDeferredEvents& events = GetShellDeferredEvents();
    events = ShellDeferredEvents();
    SetDisplaysChangedPending();
    SetWillResignActivePending();
    SetDidBecomeActivePending();
    events.keyboardShowPending = true;
    LogRecorder log;
    // Without a script side that knows displays, the display change is consumed quietly.
    ProcessDeferredShellEvents();
    EXPECT_FALSE(events.displaysChanged);
    EXPECT_FALSE(events.willResignActive);
    EXPECT_FALSE(events.didBecomeActive);
    EXPECT_TRUE(events.keyboardShowPending);
    EXPECT_TRUE(log.lines.empty());
    events = ShellDeferredEvents();
}

TEST(ShellDeferredEvents, ThePlayersPhase28ProcessesThem)
{
    PlayerLoopCallback* saved[kPlayerLoopEntryCount];
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        saved[i] = PlayerLoopCallbacks[i];
    ClearPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    EXPECT_EQ(PlayerLoopCallbacks[28], &ProcessDeferredShellEvents);
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        PlayerLoopCallbacks[i] = saved[i];
}
} // namespace
