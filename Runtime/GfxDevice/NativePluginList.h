#pragma once
// The native plug-in list and the graphics-device events. Native code hears when a device is
// initialised (event 0) or shut down (event 1), renders on plug-in render events, and offers
// audio effects. The engine adds no record itself: whoever embeds native plug-ins does.
//
//     NativePluginRecord record = {};
//     record.deviceEvent = &MyPluginDeviceEvent;
//     record.renderEvent = &MyPluginRender;
//     AddNativePlugin(record);
//     InvokeGfxDeviceEventCallbacks(nullptr, kGfxRendererOpenGLES3x, kGfxDeviceEventInitialize);
//     InvokeNativeRenderingPluginEvent(1);   // each render function, on the real device
//
// The list lives from the static initialisation pass to the static clean-up pass. It is not
// locked and must not change while a walk runs; device events come from the thread that creates
// or destroys the device, render events from the thread that executes device commands.

#include <cstdint>

enum
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

typedef void NativePluginDeviceEventFunc(void* nativeDevice, int32_t rendererCode, int32_t eventType);
typedef void NativePluginRenderEventFunc(int32_t eventId);
typedef int32_t NativePluginAudioEffectDefinitionsFunc(void*** outDefinitions);

// One plug-in's entry functions; fields 0, 4 and 5 are its own.
struct NativePluginRecord
{
    void* reserved0;
    NativePluginDeviceEventFunc* deviceEvent;
    NativePluginRenderEventFunc* renderEvent;
    NativePluginAudioEffectDefinitionsFunc* audioEffectDefinitions;
    void* reserved4;
    void* reserved5;
};

// Appends a record; false (logged) outside the list's lifetime.
bool AddNativePlugin(const NativePluginRecord& record);
// Removes every record (an embedder's tear-down, tests).
void ClearNativePlugins();
int32_t GetNativePluginCount();
// The count the plug-in's audio-effect function reports, its definitions through out; 0 (out
// untouched) for an index past the list or a plug-in without the function.
int32_t GetNativePluginAudioEffectDefinitions(int32_t index, void*** outDefinitions);

// Event 0 stores the renderer code as the current renderer; then the global device-event
// callbacks, then each plug-in's device-event function, in order.
void InvokeGfxDeviceEventCallbacks(void* nativeDevice, int32_t rendererCode, int32_t eventType);
// The renderer code of the last device that reported initialisation; 4 until one does.
int32_t GetCurrentNativeRenderer();
// With a device: each plug-in's render function between BeginPluginRendering and
// EndPluginRendering on the real device. Without one: nothing.
void InvokeNativeRenderingPluginEvent(int32_t eventId);
