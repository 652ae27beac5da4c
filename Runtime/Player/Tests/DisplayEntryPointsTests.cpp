// The entry points of the shell's displays: the published display list and its pending event,
// and the cameras of a display that went.
#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Player/DisplayList.h"
#include "Runtime/Player/ShellDeferredEvents.h"
#include "Tests/Support/StoredRecords.h"

TEST(DisplayEntryPoints, APublishedListIsKeptInOrderAndMarksTheEventPending)
{
    GetShellDeferredEvents() = ShellDeferredEvents();
    int main = 0, external = 0;
    const void* handles[] = {&main, &external};
    QuellinPublishDisplayList(handles, 2);
    EXPECT_EQ(GetDisplayCount(), 2);
    EXPECT_EQ(GetDisplayHandle(0), &main);
    EXPECT_EQ(GetDisplayIndex(&external), 1);
    EXPECT_EQ(GetDisplayHandle(2), nullptr);
    EXPECT_EQ(GetDisplayIndex(nullptr), -1);
    EXPECT_TRUE(GetShellDeferredEvents().displaysChanged);
    // Without a script side the event is consumed quietly at the next frame.
    ProcessDeferredShellEvents();
    EXPECT_FALSE(GetShellDeferredEvents().displaysChanged);
    QuellinPublishDisplayList(handles, 1);
    EXPECT_EQ(GetDisplayCount(), 1);
    GetShellDeferredEvents() = ShellDeferredEvents();
}

TEST(DisplayEntryPoints, CamerasOfAGoneDisplayGoBackToTheMainOne)
{
    Camera* onExternal = NewObject<Camera>();
    Camera* onThird = NewObject<Camera>();
    Camera* onMain = NewObject<Camera>();
    onExternal->SetTargetDisplay(1);
    onThird->SetTargetDisplay(2);
    QuellinDetachCamerasFromDisplay(0); // the main display never goes
    EXPECT_EQ(onExternal->GetTargetDisplay(), 1);
    QuellinDetachCamerasFromDisplay(1);
    EXPECT_EQ(onExternal->GetTargetDisplay(), 0);
    EXPECT_EQ(onThird->GetTargetDisplay(), 2);
    EXPECT_EQ(onMain->GetTargetDisplay(), 0);
    for (Camera* camera : {onExternal, onThird, onMain})
        Object::Destroy(camera);
}
