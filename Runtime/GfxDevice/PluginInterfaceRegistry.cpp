#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include <map>
#include <utility>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/NativePluginList.h"

namespace
{
struct GUIDLess
{
    bool operator()(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b) const
    {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    }
};

typedef std::map<PluginInterfaceGUID, void*, GUIDLess> InterfaceMap;

struct InterfaceMapHolder
{
    InterfaceMap map;
};

// Made at order -1 so that the graphics table (order 0) and every later initialiser find it.
StaticObjectHolder<InterfaceMapHolder> s_Interfaces(kMemPermanent, "PluginInterfaces", "InterfaceMap", 1, -1);

void* LookupInterface(PluginInterfaceGUID identifier)
{
    InterfaceMapHolder* holder = s_Interfaces.Get();
    if (holder == nullptr)
        return nullptr;
    const InterfaceMap::const_iterator found = holder->map.find(identifier);
    return found != holder->map.end() ? found->second : nullptr;
}

void PublishInterface(PluginInterfaceGUID identifier, void* pointer)
{
    if (InterfaceMapHolder* holder = s_Interfaces.Get())
        holder->map.emplace(identifier, pointer);
}

PluginInterfaceRegistry s_Registry = {&LookupInterface, &PublishInterface};

int32_t CurrentRenderer()
{
    return GetCurrentNativeRenderer();
}

void AddDeviceEventCallback(GraphicsDeviceEventCallback callback)
{
    // The array logs "Callback registration failed. Increase kMaxCallback." when full.
    GetGlobalCallbacks().gfxDeviceEvent.Register(callback);
}

void RemoveDeviceEventCallback(GraphicsDeviceEventCallback callback)
{
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(callback, nullptr);
}

GraphicsPluginInterface s_GraphicsInterface = {&CurrentRenderer, &AddDeviceEventCallback, &RemoveDeviceEventCallback};

void PublishGraphicsInterface(void*)
{
    PublishInterface(kGraphicsPluginInterfaceGUID, &s_GraphicsInterface);
}

StaticInitCleanupRegistrar s_PublishGraphics(&PublishGraphicsInterface, nullptr, 0);
} // namespace

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return &s_Registry;
}
