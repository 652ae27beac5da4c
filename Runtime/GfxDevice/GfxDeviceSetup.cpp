#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>
#include <new>
#include <vector>

#include <unistd.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
int32_t s_RequestedThreadingMode = kGfxThreadingAutomatic;
GfxDeviceEnvironment s_Environment;
bool s_GraphicsJobsForced = false;
std::vector<GfxDeviceCleanupCallback>* s_CleanupCallbacks = nullptr;

const uint32_t kClientCommandQueueSize = 0x800000;

int32_t QueryRenderingApi()
{
    return s_Environment.renderingApi != nullptr ? s_Environment.renderingApi() : 0;
}

int32_t QueryProcessorCount()
{
    return s_Environment.processorCount != nullptr ? s_Environment.processorCount() : GetCpuCount();
}

bool QueryInteractive()
{
    if (s_Environment.interactive != nullptr)
        return s_Environment.interactive();
    return !HasCommandLineArgumentIgnoreCase("batchmode") && !HasCommandLineArgumentIgnoreCase("automated");
}

int32_t QueryPhysicalMemoryMB()
{
    if (s_Environment.physicalMemoryMB != nullptr)
        return s_Environment.physicalMemoryMB();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0; // unknown: does not count against the device
    return static_cast<int32_t>(static_cast<int64_t>(pages) * pageSize / (1024 * 1024));
}

void DestroyClient(GfxDevice* client)
{
    client->~GfxDevice();
    LabeledDelete(client, kMemGfxDevice);
}
} // namespace

void ParseGfxThreadingOptions()
{
    if (HasCommandLineArgumentIgnoreCase("force-gfx-direct"))
        s_RequestedThreadingMode = kGfxThreadingDirect;
    else if (HasCommandLineArgumentIgnoreCase("force-gfx-st"))
        s_RequestedThreadingMode = kGfxThreadingClientNoThread;
    else if (HasCommandLineArgumentIgnoreCase("force-gfx-mt"))
        s_RequestedThreadingMode = kGfxThreadingThreaded;
}

int32_t GetRequestedGfxThreadingMode()
{
    return s_RequestedThreadingMode;
}

void SetRequestedGfxThreadingMode(int32_t mode)
{
    s_RequestedThreadingMode = mode;
}

int32_t RendererCodeFromShellApi(int32_t shellApi)
{
    switch (shellApi)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

bool IsClientCapableRenderer(int32_t rendererCode)
{
    switch (rendererCode)
    {
        case 1:
        case 2:
        case 12:
        case 13:
        case 14:
        case 16:
        case 20:
        case 21: return true;
        default: return false;
    }
}

uint32_t ChooseGfxDeviceCreationFlags(int32_t rendererCode, int32_t requestedMode, int32_t processorCount,
                                      bool interactive)
{
    const bool threaded = requestedMode == kGfxThreadingThreaded ||
                          (processorCount > 1 && interactive && requestedMode != kGfxThreadingClientNoThread);
    const uint32_t decision = threaded ? static_cast<uint32_t>(kGfxCreateThreaded) : 0u;
    const uint32_t direct = decision | kGfxCreateDirect;
    const uint32_t candidate = requestedMode == kGfxThreadingDirect ? direct : decision;
    return IsClientCapableRenderer(rendererCode) ? candidate : direct;
}

void SetGfxDeviceEnvironment(const GfxDeviceEnvironment& environment)
{
    s_Environment = environment;
}

bool GetGraphicsJobsForced()
{
    return s_GraphicsJobsForced;
}

GfxDevice* CreateRealGfxDevice(int32_t rendererCode, bool passThrough)
{
    // The back ends live in modules above this one: the engine start-up installs their creator.
    // Without one (or for a code it does not make) there is no device.
    if (GetGfxDeviceHooks().createRealDevice == nullptr)
        return nullptr;
    return GetGfxDeviceHooks().createRealDevice(rendererCode, passThrough);
}

GfxDevice* CreateGfxDevice(int32_t rendererCode, uint32_t flags)
{
    // A client without a real device needs no back end: it wins over the direct bit, which the
    // renderer code of "no rendering" would otherwise bring.
    if ((flags & kGfxCreateDirect) != 0 && (flags & kGfxCreateNoRealDevice) == 0)
        return CreateRealGfxDevice(rendererCode, (flags & kGfxCreatePassThrough) != 0);

    // The client lives in the threaded-device module above this one: the engine start-up
    // installs its maker. Without one there is no client.
    GfxDeviceHooks& hooks = GetGfxDeviceHooks();
    if (hooks.createDeviceClient == nullptr || hooks.attachClientRealDevice == nullptr)
        return nullptr;
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? 1 : 2);
    GfxDevice* client = hooks.createDeviceClient(threaded, flags, kClientCommandQueueSize);

    if ((flags & kGfxCreateNoRealDevice) != 0)
    {
        hooks.attachClientRealDevice(client, nullptr);
        return client;
    }

    GfxDevice* real = CreateRealGfxDevice(rendererCode, (flags & kGfxCreatePassThrough) != 0);
    if (real == nullptr)
    {
        SetGfxThreadingMode(0);
        DestroyClient(client);
        return nullptr;
    }
    SetRealGfxDevice(real);
    hooks.attachClientRealDevice(client, real);
    client->AcquireThreadOwnership();
    if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(real))
        threadable->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}

GfxDevice* InitializeGfxDevice(uint32_t flags)
{
    if (HasCommandLineArgumentIgnoreCase("force-gfx-jobs"))
    {
        s_GraphicsJobsForced = true;
        if (GetGfxDeviceHooks().forceGraphicsJobs != nullptr)
            GetGfxDeviceHooks().forceGraphicsJobs();
    }

    // The VR layer picks its device here: a headset may need to know before the device exists.
    if ((flags & kGfxCreateNotMainDevice) == 0)
        GetGlobalCallbacks().beforeGfxDeviceCreation.Invoke();
    int32_t rendererCode = RendererCodeFromShellApi(QueryRenderingApi());
    uint32_t chosen;
    if ((flags & kGfxCreateNoRealDevice) != 0)
    {
        // The device-less client: no back end, whatever the shell selected.
        rendererCode = kGfxRendererNull;
        chosen = 0;
    }
    else
    {
        chosen = ChooseGfxDeviceCreationFlags(rendererCode, s_RequestedThreadingMode, QueryProcessorCount(),
                                              QueryInteractive());
    }

    GfxDevice* device = CreateGfxDevice(rendererCode, chosen | flags);
    if (device == nullptr)
        return nullptr;
    // The back end has filled the capabilities; one flag follows from them.
    GetGraphicsCaps().DeriveDeferredSupport(QueryPhysicalMemoryMB());
    if ((flags & kGfxCreateNotMainDevice) != 0)
        return device;

    SetGfxDevice(device);
    CreateTextureIdMap();
    GfxDeviceHooks& hooks = GetGfxDeviceHooks();
    if (hooks.createRenderSurfaceSet != nullptr)
        hooks.createRenderSurfaceSet();
    if (hooks.setBackBufferActive != nullptr)
        hooks.setBackBufferActive();
    PlayerLoopCallbacks[kPlayerLoopGfxDeviceAsyncJobs] = &SyncGfxDeviceAsyncJobsForFrame;
    return device;
}

void DestroyGfxDevice()
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    if (PlayerLoopCallbacks[kPlayerLoopGfxDeviceAsyncJobs] == &SyncGfxDeviceAsyncJobsForFrame)
        PlayerLoopCallbacks[kPlayerLoopGfxDeviceAsyncJobs] = nullptr;
    InvokeGfxDeviceCleanupCallbacks(*device);
    device->~GfxDevice();
    LabeledDelete(device, kMemGfxDevice);
    SetGfxDevice(nullptr);
    // A direct back end was never registered as the real device; a client's was destroyed with it.
    DestroyRealGfxDevice();
    SetGfxThreadingMode(0);
    GetGraphicsCaps().ReleaseStrings();
    DestroyTextureIdMap();
    GfxDeviceHooks& hooks = GetGfxDeviceHooks();
    if (hooks.destroyRenderSurfaceSet != nullptr)
        hooks.destroyRenderSurfaceSet();
}

void AddGfxDeviceCleanupCallback(GfxDeviceCleanupCallback callback)
{
    // Built on first use: modules register from their static initialisers, in any order.
    if (s_CleanupCallbacks == nullptr)
        s_CleanupCallbacks = new std::vector<GfxDeviceCleanupCallback>();
    if (std::find(s_CleanupCallbacks->begin(), s_CleanupCallbacks->end(), callback) == s_CleanupCallbacks->end())
        s_CleanupCallbacks->push_back(callback);
}

void RemoveGfxDeviceCleanupCallback(GfxDeviceCleanupCallback callback)
{
    if (s_CleanupCallbacks == nullptr)
        return;
    s_CleanupCallbacks->erase(std::remove(s_CleanupCallbacks->begin(), s_CleanupCallbacks->end(), callback),
                              s_CleanupCallbacks->end());
    if (s_CleanupCallbacks->empty())
    {
        delete s_CleanupCallbacks;
        s_CleanupCallbacks = nullptr;
    }
}

void InvokeGfxDeviceCleanupCallbacks(GfxDevice& device)
{
    if (s_CleanupCallbacks == nullptr)
        return;
    // A snapshot: a callback may unregister itself.
    const std::vector<GfxDeviceCleanupCallback> callbacks = *s_CleanupCallbacks;
    for (GfxDeviceCleanupCallback callback : callbacks)
        callback(device);
}
