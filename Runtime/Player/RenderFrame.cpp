#include "Runtime/Player/RenderFrame.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/Probes/SkyboxReflection.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
enum
{
    kHookCanvasPrepare = 99,
    kHookCanvasRender = 100,
    kHookCameraCanvases = 101,
    kHookOffscreenCanvases = 102,
    kHookOverlayCanvases = 103,
    kHookDisplayGUI = 104,
};

DisplayCountFunction* s_DisplayCount = nullptr;
int32_t s_HookDisplayIndex = 0;

int32_t DisplayCount()
{
    return s_DisplayCount != nullptr ? s_DisplayCount() : 1;
}

void InvokeDisplayHook(int hook, int32_t displayIndex)
{
    s_HookDisplayIndex = displayIndex;
    InvokePlayerLoopCallback(hook);
    s_HookDisplayIndex = 0;
}

// A lost device gets the chance to recover, possibly over several rounds; false when it could not.
bool MakeDeviceUsable(GfxDevice& device)
{
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, "", __LINE__,
                       kLogModeLog, 0);
            return false;
        }
    }
    return true;
}

void RenderDisplay(GfxDevice& device, int32_t displayIndex)
{
    device.SetActiveDisplay(static_cast<uint32_t>(displayIndex));
    if (RenderManager* cameras = GetRenderManagerPtr())
        cameras->RenderCameras(displayIndex, nullptr);
    InvokeDisplayHook(kHookOverlayCanvases, displayIndex);
    // The immediate-mode GUI draws its colours as they are: no conversion on write.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    InvokeDisplayHook(kHookDisplayGUI, displayIndex);
    device.SetSRGBWrite(sRGBWrite);
}
} // namespace

void RenderFrame(bool presentNow)
{
    if (!IsGfxDevice())
    {
        // Nothing draws without a device; per-frame draws must not pile up.
        ClearAllIntermediateRenderers();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    RenderManager* cameras = GetRenderManagerPtr();
    if (cameras != nullptr)
        cameras->BeginFrameBookkeeping();
    if (!MakeDeviceUsable(device))
    {
        if (cameras != nullptr)
            cameras->ResetAfterSkippedFrame();
        return;
    }
    // A new frame of per-frame geometry: last frame's dynamic-buffer chunks go stale and the
    // buffers are written from their start again.
    AdvanceDynamicVBOFrame();
    if (cameras != nullptr)
    {
        // Last frame's visibility settles first; then the queued renderers enter the scene and
        // the cameras with target textures draw, before the displays.
        GetRendererScene().NotifyBecameInvisible();
        PrepareFrameRendering();
        // A sky without a stored reflection renders its own before anything reflects it.
        UpdateSkyReflection();
        cameras->RenderOffscreenCameras();
        // Probes that update every frame queue their requests; the probe data the loops read
        // is rebuilt, and pending probe updates render with the hidden probe camera.
        if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        {
            probes->QueueEveryFrameProbes();
            probes->RebuildProbeData();
            probes->ProcessRequests();
        }
    }
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Only the main display is drawn here; the count may change while the displays are walked.
    for (int32_t display = 0; display < DisplayCount(); ++display)
        if (display == 0)
            RenderDisplay(device, display);
    device.EndAllGeometryJobs();
    // What was asked to be drawn for this frame only is gone once every camera has drawn it.
    ClearAllIntermediateRenderers();
    if (presentNow)
    {
        device.EndFrame();
        PresentFrameStep();
    }
}

void InvokeCanvasRenderCallbacks()
{
    InvokePlayerLoopCallback(kHookCanvasPrepare);
    InvokePlayerLoopCallback(kHookCanvasRender);
}

void InvokeCaptureRenderHooks()
{
    InvokePlayerLoopCallback(kHookOffscreenCanvases);
    InvokePlayerLoopCallback(kHookCameraCanvases);
}

void InvokeCaptureRenderHookBefore(int32_t displayIndex)
{
    InvokeDisplayHook(kHookOverlayCanvases, displayIndex);
}

void InvokeCaptureRenderHookAfter(int32_t displayIndex)
{
    InvokeDisplayHook(kHookDisplayGUI, displayIndex);
}

int32_t GetRenderHookDisplayIndex()
{
    return s_HookDisplayIndex;
}

void PresentFrameStep()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertProjectionMatrix(false);
    device.PresentFrame();
}

void SetDisplayCountFunction(DisplayCountFunction* function)
{
    s_DisplayCount = function;
}
