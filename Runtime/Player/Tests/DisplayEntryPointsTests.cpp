// The entry points of the shell's displays: the published display list and its pending event,
// and the cameras of a display that went.
#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Player/DisplayBindings.h"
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

TEST(DisplayEntryPoints, CamerasDrawingIntoADisplaysSurfacesLoseThemWhenItHasNoDrawable)
{
    RenderSurfaceBase color = {}, depth = {}, other = {};
    Camera* onColor = NewObject<Camera>();
    Camera* onDepth = NewObject<Camera>();
    Camera* elsewhere = NewObject<Camera>();
    RenderSurfaceBase* colors[] = {&color, &other, &other};
    onColor->SetTargetBuffers(0, 1, &colors[0], &other, nullptr);
    onDepth->SetTargetBuffers(0, 1, &colors[1], &depth, nullptr);
    elsewhere->SetTargetBuffers(0, 1, &colors[2], &other, nullptr);
    DetachCamerasFromSurfaces(nullptr, nullptr); // nothing to match
    EXPECT_EQ(onColor->GetTargetColorBuffer(0), &color);
    DetachCamerasFromSurfaces(&color, &depth);
    EXPECT_NE(onColor->GetTargetColorBuffer(0), &color);
    EXPECT_NE(onDepth->GetTargetDepthBuffer(), &depth);
    EXPECT_EQ(elsewhere->GetTargetColorBuffer(0), &other);
    EXPECT_EQ(elsewhere->GetTargetDepthBuffer(), &other);
    for (Camera* camera : {onColor, onDepth, elsewhere})
        Object::Destroy(camera);
}

namespace
{
// Sizes by handle: the main display 1280 x 720 drawn at 640 x 360, the external one 800 x 600.
int s_Main = 0, s_External = 0;
void SystemSize(const void* handle, int32_t* w, int32_t* h)
{
    *w = handle == &s_Main ? 1280 : handle == &s_External ? 800 : 0;
    *h = handle == &s_Main ? 720 : handle == &s_External ? 600 : 0;
}
void RenderingSize(const void* handle, int32_t* w, int32_t* h)
{
    *w = handle == &s_Main ? 640 : handle == &s_External ? 800 : 0;
    *h = handle == &s_Main ? 360 : handle == &s_External ? 600 : 0;
}
} // namespace

TEST(DisplayEntryPoints, RenderingSizeRecordsExistForListedDisplaysUpToEight)
{
    GetShellDeferredEvents() = ShellDeferredEvents();
    const void* handles[] = {&s_Main, &s_External};
    QuellinPublishDisplayList(handles, 2);
    SetDisplaySizeQueries(&SystemSize, &RenderingSize);
    struct Case
    {
        int32_t index;
        bool exists;
        int32_t renderingWidth, systemWidth;
    };
    const Case cases[] = {
        {0, true, 640, 1280}, {1, true, 800, 800}, {2, false, 0, 0}, {8, false, 0, 0}, {-1, false, 0, 0}};
    for (const Case& c : cases)
    {
        const DisplayRenderingRecord* record = GetDisplayRenderingSize(c.index);
        ASSERT_EQ(record != nullptr, c.exists) << "display " << c.index;
        if (record == nullptr)
            continue;
        EXPECT_EQ(record->handle, handles[c.index]);
        EXPECT_EQ(record->renderingWidth, c.renderingWidth);
        EXPECT_EQ(record->systemWidth, c.systemWidth);
    }
    // Nine listed screens: the ninth (index 8) still has no record.
    const void* many[9] = {&s_Main,     &s_External, &s_External, &s_External, &s_External,
                           &s_External, &s_External, &s_External, &s_External};
    QuellinPublishDisplayList(many, 9);
    EXPECT_NE(GetDisplayRenderingSize(7), nullptr);
    EXPECT_EQ(GetDisplayRenderingSize(8), nullptr);
    // After the external display went its record is gone.
    QuellinPublishDisplayList(handles, 1);
    EXPECT_EQ(GetDisplayRenderingSize(1), nullptr);
    SetDisplaySizeQueries(nullptr, nullptr);
    GetShellDeferredEvents() = ShellDeferredEvents();
}
