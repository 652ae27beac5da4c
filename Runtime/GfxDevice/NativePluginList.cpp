#include "Runtime/GfxDevice/NativePluginList.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
typedef dynamic_array<NativePluginRecord> NativePluginList;

struct NativePluginListHolder
{
    NativePluginList list{kMemManager};
};

StaticObjectHolder<NativePluginListHolder> s_Plugins(kMemManager, "NativePlugins", "NativePluginList", 1);
int32_t s_CurrentRenderer = kGfxRendererNull;

NativePluginList* Plugins()
{
    NativePluginListHolder* holder = s_Plugins.Get();
    return holder != nullptr ? &holder->list : nullptr;
}
} // namespace

bool AddNativePlugin(const NativePluginRecord& record)
{
    NativePluginList* plugins = Plugins();
    if (plugins == nullptr)
    {
        LogErrorMessage("Native plug-in list does not exist yet (before static initialisation or after clean-up)");
        return false;
    }
    plugins->push_back(record);
    return true;
}

void ClearNativePlugins()
{
    if (NativePluginList* plugins = Plugins())
        plugins->clear_dealloc();
}

int32_t GetNativePluginCount()
{
    NativePluginList* plugins = Plugins();
    return plugins != nullptr ? static_cast<int32_t>(plugins->size()) : 0;
}

int32_t GetNativePluginAudioEffectDefinitions(int32_t index, void*** outDefinitions)
{
    NativePluginList* plugins = Plugins();
    if (plugins == nullptr || index < 0 || static_cast<size_t>(index) >= plugins->size())
        return 0;
    NativePluginAudioEffectDefinitionsFunc* function = (*plugins)[index].audioEffectDefinitions;
    return function != nullptr ? function(outDefinitions) : 0;
}

void InvokeGfxDeviceEventCallbacks(void* nativeDevice, int32_t rendererCode, int32_t eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        s_CurrentRenderer = rendererCode;
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(eventType);
    NativePluginList* plugins = Plugins();
    if (plugins == nullptr)
        return;
    // The size is read again after each call: a plug-in may add another.
    for (size_t i = 0; i < plugins->size(); ++i)
    {
        if (NativePluginDeviceEventFunc* function = (*plugins)[i].deviceEvent)
            function(nativeDevice, rendererCode, eventType);
    }
}

int32_t GetCurrentNativeRenderer()
{
    return s_CurrentRenderer;
}

void InvokeNativeRenderingPluginEvent(int32_t eventId)
{
    if (!IsGfxDevice())
        return;
    NativePluginList* plugins = Plugins();
    if (plugins == nullptr)
        return;
    // The back end, not the recording client: plug-ins touch GPU objects directly.
    GfxDevice& device = GetRealGfxDevice();
    for (size_t i = 0; i < plugins->size(); ++i)
    {
        NativePluginRenderEventFunc* function = (*plugins)[i].renderEvent;
        if (function == nullptr)
            continue;
        device.BeginPluginRendering();
        function(eventId);
        device.EndPluginRendering();
    }
}
