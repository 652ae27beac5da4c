// The VR module: device list, device creation and the frame begin (see VRModule.h).
#include "Runtime/Player/VR/VRModule.h"

#include <cstring>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Player/VR/VRDeviceRegistry.h"

namespace
{
VRModule* s_Module = nullptr;
const char* const kNoneDevice = "None";

bool IsNoneDefinition(const VRDeviceDefinition& definition)
{
    return std::strncmp(definition.name, kNoneDevice, VRDeviceDefinition::kNameLength) == 0;
}

void BeforeGfxDeviceCreation()
{
    if (s_Module == nullptr)
        return;
    s_Module->RegisterNoneDevice();
    GetVRDeviceRegistry().ApplyHeldRegistrations();
    s_Module->deviceList = s_Module->BuildDeviceList();
    s_Module->CreateFromList(false);
}

void EnsureDeviceEnabledHook()
{
    if (s_Module != nullptr)
        s_Module->EnsureDeviceEnabled();
}

void StopIfActiveHook()
{
    if (VRDevice* device = GetVRDevice())
        device->StopIfActive();
}

void DestroyDeviceHook()
{
    if (s_Module != nullptr)
        s_Module->DestroyDevice();
}

void AudioConfigurationChangedHook()
{
    if (VRDevice* device = GetVRDevice())
        device->ApplyAudioDrivers();
}

void SceneLoadedHook(int32_t, LoadedObjectLists&, int32_t loadMode)
{
    if (VRDevice* device = GetVRDevice())
        device->OnSceneLoaded(loadMode);
}

// The graphics device going away (event 1) takes the eye textures' surfaces with it.
void GfxDeviceEventHook(int32_t eventType)
{
    if (eventType == 1)
        StopIfActiveHook();
}

void FrameUpdatePhase()
{
    if (s_Module != nullptr)
        s_Module->FrameUpdate();
}

void InitializeVRModuleHook()
{
    CreateVRModule();
}

void CleanupVRModuleHook()
{
    DestroyVRModule();
}
} // namespace

VRModule::VRModule() = default;
VRModule::~VRModule() = default;

void VRModule::RegisterNoneDevice()
{
    VRDeviceDefinition none;
    std::memset(&none, 0, sizeof(none));
    CopyVRDeviceName(none.name, kNoneDevice);
    CopyVRDeviceName(none.secondName, kNoneDevice);
    const auto* table =
        static_cast<const VRPluginInterface*>(GetPluginInterfaceRegistry()->LookupInterface(kVRPluginInterfaceGUID));
    if (table != nullptr)
        table->RegisterDevice(&none);
    else
        GetVRDeviceRegistry().RegisterDevice(none);
}

std::vector<EngineString> VRModule::BuildDeviceList() const
{
    std::vector<EngineString> list;
    if (const BuildSettings* build = GetBuildSettingsPtr())
        list = build->m_EnabledVRDevices;
    if (list.empty())
    {
        list.push_back(EngineString(kNoneDevice));
        return list;
    }
    if (!HasCommandLineArgument("vrmode"))
        return list;
    const std::string value = GetFirstValueForCommandLineArgument("vrmode");
    std::vector<EngineString> front;
    size_t start = 0;
    while (start <= value.size())
    {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        if (comma > start)
            front.push_back(EngineString(value.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
    list.insert(list.begin(), front.begin(), front.end());
    return list;
}

bool VRModule::InitializeDevice(VRDevice& device, bool enabled)
{
    if (!device.Initialize(enabled))
        return false;
    createdAndEnabled = true;
    if (enabled)
        PrintConsole("[VRDevice] Successfully created device %s.\n", device.GetDefinition().name);
    return true;
}

void VRModule::CreateFromList(bool enable)
{
    DestroyDevice();
    const VRDeviceRegistry& registry = GetVRDeviceRegistry();
    bool settled = false;
    for (const EngineString& name : deviceList)
    {
        const VRDeviceDefinition* definition = registry.Find(name.c_str());
        if (definition == nullptr)
            continue;
        if (IsNoneDefinition(*definition))
        {
            activeName = EngineString(kNoneDevice);
            settled = true;
            break;
        }
        VRDevice* device = new VRDevice(*definition);
        SetVRDeviceInterface(device);
        if (enable)
        {
            const bool enabledValue = pendingChange ? requestedEnabled : true;
            if (!device->Initialize(enabledValue))
            {
                device->Shutdown();
                SetVRDeviceInterface(nullptr);
                delete device;
                continue;
            }
            PrintConsole("[VRDevice] Successfully created device %s.\n", device->GetDefinition().name);
        }
        activeName = EngineString(device->GetDefinition().name);
        settled = true;
        break;
    }
    if (!settled)
        return;
    createdAndEnabled = enable;
    pendingChange = false;
}

void VRModule::EnsureDeviceEnabled()
{
    VRDevice* device = GetVRDevice();
    const std::vector<EngineString> fresh = BuildDeviceList();
    const bool current = device != nullptr && !fresh.empty() &&
                         VRDeviceNamesMatch(device->GetDefinition().name, fresh.front().c_str()) && createdAndEnabled;
    if (!current)
    {
        if (!createdAndEnabled && device != nullptr)
        {
            InitializeDevice(*device, true);
        }
        else
        {
            deviceList = fresh;
            CreateFromList(true);
        }
    }
    if (VRDevice* active = GetVRDevice())
        active->StartRendering();
}

void VRModule::FrameUpdate()
{
    if (VRDevice* device = GetVRDevice())
    {
        if (device->IsActive() && device->GetState().inputBlocked != nullptr && device->GetState().inputBlocked())
        {
            // The device took the input away (its system menu): the application is asked to quit.
            if (InputManager* input = GetInputManager())
            {
                input->SetQuitRequested(true);
                input->SetQuitNow(true);
            }
        }
        else
            device->PauseLogic();
        device->PresenceCheck();
        if (device->IsReady() && device->IsRecreationPending())
        {
            pendingChange = true;
            deviceList.assign(1, EngineString(device->GetDefinition().name));
            requestedEnabled = device->GetEnabled();
            device->ClearRecreationPending();
        }
    }
    if (pendingChange && IsGfxDevice() && GetGfxDevice().GetRenderer() != kGfxRendererNull)
        CreateFromList(true);
    VRDevice* device = GetVRDevice();
    if (requestedEnabled && device != nullptr)
    {
        device->StartRendering();
        if (device->IsActive())
            requestedEnabled = false;
    }
    if (device != nullptr)
        device->UpdateSplash();
}

void VRModule::DestroyDevice()
{
    if (VRDevice* device = GetVRDevice())
    {
        device->Shutdown();
        SetVRDeviceInterface(nullptr);
        delete device;
    }
    activeName = EngineString(kNoneDevice);
}

VRModule* GetVRModule()
{
    return s_Module;
}

void CreateVRModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = new VRModule();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeGfxDeviceCreation.Register(&BeforeGfxDeviceCreation);
    callbacks.beforeFirstSceneLoad.Register(&EnsureDeviceEnabledHook);
    callbacks.playerQuit.Register(&StopIfActiveHook);
    callbacks.exitPlayMode.Register(&DestroyDeviceHook);
    callbacks.audioConfigurationChanged.Register(&AudioConfigurationChangedHook);
    callbacks.sceneLoadedAfterAwake.Register(&SceneLoadedHook);
    callbacks.gfxDeviceEvent.Register(&GfxDeviceEventHook);
    PlayerLoopCallbacks[4] = &FrameUpdatePhase;
}

void DestroyVRModule()
{
    if (s_Module == nullptr)
        return;
    s_Module->DestroyDevice();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeGfxDeviceCreation.Unregister(&BeforeGfxDeviceCreation);
    callbacks.beforeFirstSceneLoad.Unregister(&EnsureDeviceEnabledHook);
    callbacks.playerQuit.Unregister(&StopIfActiveHook);
    callbacks.exitPlayMode.Unregister(&DestroyDeviceHook);
    callbacks.audioConfigurationChanged.Unregister(&AudioConfigurationChangedHook);
    callbacks.sceneLoadedAfterAwake.Unregister(&SceneLoadedHook);
    callbacks.gfxDeviceEvent.Unregister(&GfxDeviceEventHook);
    if (PlayerLoopCallbacks[4] == &FrameUpdatePhase)
        PlayerLoopCallbacks[4] = nullptr;
    delete s_Module;
    s_Module = nullptr;
}

void RegisterVRModule()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&InitializeVRModuleHook);
    modules.m_CleanupHooks.Register(&CleanupVRModuleHook);
}
