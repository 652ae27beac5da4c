#pragma once
// Creating the process's graphics device at start-up and destroying it at shut-down, and the
// choice between a direct back end, a client without a render thread and a threaded client.
//
//     SetupCommandLine(argc, argv);
//     ParseGfxThreadingOptions();                 // "-force-gfx-direct|st|mt"
//     GfxDevice* device = InitializeGfxDevice(0); // null: no device could be created
//     ...
//     DestroyGfxDevice();
//
//     InitializeGfxDevice(kGfxCreateNoRealDevice);   // a headless player: a client with no device
//
// The back ends come with their own module, whose creator the engine start-up installs
// (GfxDeviceHooks::createRealDevice). Main thread only.

#include <cstdint>

class GfxDevice;

// Creation flags of CreateGfxDevice and InitializeGfxDevice.
enum : uint32_t
{
    kGfxCreateThreaded = 1,
    kGfxCreatePassThrough = 2,
    kGfxCreateDirect = 4,
    kGfxCreateNoRealDevice = 8,
    kGfxCreateDontStartThread = 16,
    kGfxCreateNotMainDevice = 32,
};

// Requested threading modes.
enum : int32_t
{
    kGfxThreadingDirect = 0,
    kGfxThreadingThreaded = 1,
    kGfxThreadingClientNoThread = 2,
    kGfxThreadingAutomatic = 3,
};

// Sets the requested mode from the command line (case ignored): force-gfx-direct, else
// force-gfx-st, else force-gfx-mt; otherwise the mode stays.
void ParseGfxThreadingOptions();
int32_t GetRequestedGfxThreadingMode();
void SetRequestedGfxThreadingMode(int32_t mode);

// Renderer code of the shell's selected API (2, 3, 4), else 4 (no renderer).
int32_t RendererCodeFromShellApi(int32_t shellApi);
// Codes that may run through a client.
bool IsClientCapableRenderer(int32_t rendererCode);
// The flags InitializeGfxDevice gives CreateGfxDevice for a renderer, before the caller's flags.
uint32_t ChooseGfxDeviceCreationFlags(int32_t rendererCode, int32_t requestedMode, int32_t processorCount,
                                      bool interactive);

// What InitializeGfxDevice asks of its surroundings; a null entry takes the process's answer
// (the shell's API: none until the player installs its query; the processor count; interactive
// unless "-batchmode" or "-automated"; the machine's physical memory in MiB).
struct GfxDeviceEnvironment
{
    int32_t (*renderingApi)() = nullptr;
    int32_t (*processorCount)() = nullptr;
    bool (*interactive)() = nullptr;
    int32_t (*physicalMemoryMB)() = nullptr;
};
void SetGfxDeviceEnvironment(const GfxDeviceEnvironment& environment);

// Creates the main device (see the header's example); null when none could be created.
GfxDevice* InitializeGfxDevice(uint32_t flags);
// The arrangement for a renderer: the back end alone (flag 4), or a client (flag 8: with no real
// device).
GfxDevice* CreateGfxDevice(int32_t rendererCode, uint32_t flags);
// The back-end factory: the creator GfxDeviceHooks::createRealDevice holds, else null.
GfxDevice* CreateRealGfxDevice(int32_t rendererCode, bool passThrough);
// Destroys the main device and the tables that depend on it; nothing without a device.
void DestroyGfxDevice();

// Work to do while the main device is going and still whole: what modules above the device made
// for it (buffers, vertex declarations) must be released or forgotten, never handed to the next
// device. DestroyGfxDevice runs the callbacks first; a back end destroyed directly while it is the
// main device runs them at the start of its destructor. Callbacks must tolerate a second run for
// the same device. Main thread only.
using GfxDeviceCleanupCallback = void (*)(GfxDevice& device);
void AddGfxDeviceCleanupCallback(GfxDeviceCleanupCallback callback);
void RemoveGfxDeviceCleanupCallback(GfxDeviceCleanupCallback callback);
void InvokeGfxDeviceCleanupCallbacks(GfxDevice& device);

// Set by "-force-gfx-jobs" at device initialisation (the player setting "graphicsJobs").
bool GetGraphicsJobsForced();
