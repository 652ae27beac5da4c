// The entry points the shell's views and displays call: the main display's new back buffer, the
// engine's surfaces over a display's buffers and the framebuffers the shell made for them, the
// settings a surface is made with, touches, the display list and cameras of a display that went.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdint>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/metal/DisplaySurfacesMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesContext.h"
#include "Runtime/Player/DisplayList.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/ScreenManagerIPhone.h"
#include "Runtime/Player/ShellDeferredEvents.h"
#include "Runtime/Player/TouchInput.h"

namespace
{
GfxDeviceGLES* RealGlesDevice()
{
    return dynamic_cast<GfxDeviceGLES*>(GetRealGfxDevicePointer());
}

GlesSurfaceSize SizeOf(const QuellinSurfaceDescriptor& d, int32_t samples)
{
    GlesSurfaceSize size;
    size.width = d.width;
    size.height = d.height;
    size.depth = std::max(d.depth, 1);
    size.samples = std::max(samples, 1);
    return size;
}
// The setup a display's pair is drawn with: the back buffer's, under which the shell's framebuffer
// is registered.
RenderTargetSetup PairSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup = MakeBackBufferSetup(color, depth);
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = -1;
    return setup;
}

// The device's thread ownership for the scope while a render thread drives it (the client hands
// the device over and takes it back); given back on every way out. Without a render thread the
// device is this thread's already.
class DeviceOwnershipScope
{
public:
    DeviceOwnershipScope()
        : m_Client(GetGfxThreadingMode() == 1 && IsGfxDevice() && !IsRealGfxDeviceThread() ? &GetGfxDevice() : nullptr)
    {
        if (m_Client != nullptr)
            m_Client->AcquireThreadOwnership();
    }
    ~DeviceOwnershipScope()
    {
        if (m_Client != nullptr)
            m_Client->ReleaseThreadOwnership();
    }
    DeviceOwnershipScope(const DeviceOwnershipScope&) = delete;
    DeviceOwnershipScope& operator=(const DeviceOwnershipScope&) = delete;

private:
    GfxDevice* m_Client;
};
} // namespace

void QuellinSurfaceReplaced(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color == nullptr)
        return;
    if (GfxDeviceGLES* device = RealGlesDevice())
    {
        DeviceOwnershipScope ownership;
        // The current context keeps copies of the pair as its back buffer, drawn through the
        // framebuffer the shell registered for it. (The Metal device takes its back buffer from
        // the shell at each frame's start.)
        device->SetBackBufferColorDepthSurface(color, depth);
    }
    if (auto* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManager()))
        screen->SetCurrentScreenSize(color->width, color->height);
}

void SetRenderTargetDirect(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = GetRealGfxDevicePointer();
    if (device == nullptr || (color == nullptr && depth == nullptr))
        return;
    RenderTargetSetup setup = PairSetup(color, depth);
    if (color == nullptr)
        setup.colorCount = 0;
    device->SetRenderTargets(setup);
}

RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* existing, bool color, uint32_t texture,
                                           uint32_t renderbuffer, uint32_t format, const QuellinSurfaceDescriptor& d)
{
    GfxDeviceGLES* device = RealGlesDevice();
    if (device == nullptr)
        return existing;
    return device->CreateDisplaySurfaceGLES(static_cast<RenderSurfaceGLES*>(existing), color, texture, renderbuffer,
                                            format, SizeOf(d, d.samples));
}

void QuellinRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = RealGlesDevice();
    if (device == nullptr || color == nullptr)
        return;
    // The setup the back buffer and the cameras drawing on it ask for.
    device->RegisterFramebuffer(PairSetup(color, depth), framebuffer, device->GetApi().GetCurrentContextHandle());
}

void QuellinFramebufferBind(uint32_t target, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = RealGlesDevice())
    {
        GlesApi& api = device->GetApi();
        api.BindFramebuffer(target != 0 ? 1 : 0, GlesFramebuffer{framebuffer, api.GetCurrentContextHandle()});
        return;
    }
    // Before the device starts nothing caches the binding.
    glBindFramebuffer(target != 0 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
}

RenderSurfaceBase* CreatePlaceholderRenderSurface(RenderSurfaceBase* existing, bool color,
                                                  const QuellinSurfaceDescriptor& d)
{
    if (GfxDeviceMetal* metal = GfxDeviceMetal::Current())
        return CreateDisplayPlaceholderMetal(*metal, existing, color, d.width, d.height);
    if (GfxDeviceGLES* device = RealGlesDevice())
        return device->CreateDisplaySurfaceGLES(static_cast<RenderSurfaceGLES*>(existing), color, 0, 0, 0,
                                                SizeOf(d, 1));
    return existing;
}

void DestroyDisplayRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (GfxDeviceMetal* metal = GfxDeviceMetal::Current())
        DestroyDisplaySurfaceMetal(*metal, surface);
    else if (GfxDeviceGLES* device = RealGlesDevice())
        device->DestroyRenderSurface(surface);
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
