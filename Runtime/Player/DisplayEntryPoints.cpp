// The entry points the shell's views and displays call: the main display's new back buffer, the
// settings a surface is made with, touches, the display list and cameras of a display that went.
#include <cstdint>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/Player/DisplayList.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/ScreenManagerIPhone.h"
#include "Runtime/Player/ShellDeferredEvents.h"
#include "Runtime/Player/TouchInput.h"

void QuellinSurfaceReplaced(uint32_t framebuffer, int32_t width, int32_t height)
{
    if (auto* gles = dynamic_cast<GfxDeviceGLES*>(GetRealGfxDevicePointer()))
        gles->SetBackBufferWithFramebuffer({framebuffer, GetCurrentGLContextHandle()}, width, height);
    if (auto* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManager()))
        screen->SetCurrentScreenSize(width, height);
}

int32_t GetQualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return 0;
    const int32_t value = quality->GetCurrent().antiAliasing;
    return value < 0 ? 0 : (value > 4 ? 4 : value);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool GetNoDepthStencilSetting()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->m_DisableDepthAndStencilBuffers;
}

void QuellinSetViewTouchProcessing(const void* view, int32_t mode)
{
    SetViewTouchProcessing(view, mode);
}

void QuellinForwardTouches(int32_t phase, const QuellinTouchRecord* changed, int32_t changedCount,
                           const QuellinTouchRecord* all, int32_t allCount)
{
    ProcessTouchEvents(phase, changed, changedCount, all, allCount);
}

void QuellinPublishDisplayList(const void* const* handles, int32_t count)
{
    SetDisplayList(handles, count);
    SetDisplaysChangedPending();
}

void QuellinDetachCamerasFromDisplay(int32_t displayIndex)
{
    if (displayIndex <= 0)
        return;
    if (IsGfxDevice())
        GetGfxDevice().FinishCommands();
    dynamic_array<Object*> cameras(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Camera>(), cameras, false);
    for (Object* object : cameras)
    {
        Camera* camera = static_cast<Camera*>(object);
        if (camera->GetTargetDisplay() == displayIndex)
            camera->SetTargetDisplay(0);
    }
}
