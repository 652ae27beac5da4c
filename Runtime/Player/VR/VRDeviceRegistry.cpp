// The VR device registry and the plug-in table (see VRDeviceRegistry.h).
#include "Runtime/Player/VR/VRDeviceRegistry.h"

#include <cstring>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/Player/VR/VRDevice.h"

namespace
{
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A plug-in's record may lack the terminators; the copy never reads past them.
VRDeviceDefinition Terminated(const VRDeviceDefinition& definition)
{
    VRDeviceDefinition copy = definition;
    copy.name[VRDeviceDefinition::kNameLength - 1] = '\0';
    copy.secondName[VRDeviceDefinition::kNameLength - 1] = '\0';
    return copy;
}

bool IsEnabledInBuild(const BuildSettings& build, const char* name)
{
    for (const EngineString& enabled : build.m_EnabledVRDevices)
        if (std::strcmp(enabled.c_str(), name) == 0)
            return true;
    return false;
}

void RegisterDeviceEntry(const VRDeviceDefinition* definition)
{
    if (definition != nullptr)
        GetVRDeviceRegistry().RegisterDevice(*definition);
}

void RequestActiveDeviceEyeTextureRebuildEntry()
{
    if (VRDevice* device = GetVRDevice())
        device->RequestEyeTextureRebuild();
}

const VRPluginInterface s_PluginInterface = {&RegisterDeviceEntry, &RequestActiveDeviceEyeTextureRebuildEntry};

void PublishVRPluginInterface(void*)
{
    GetPluginInterfaceRegistry()->PublishInterface(kVRPluginInterfaceGUID,
                                                   const_cast<VRPluginInterface*>(&s_PluginInterface));
}

void ClearVRDeviceRegistry(void*)
{
    GetVRDeviceRegistry().Clear();
}

// After the graphics table (order 0): plug-ins look the table up from order 1 on.
StaticInitCleanupRegistrar s_PublishVR(&PublishVRPluginInterface, &ClearVRDeviceRegistry, 0);
} // namespace

bool VRDeviceNamesMatch(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
        if (*a == '\0')
            return true;
    }
}

void CopyVRDeviceName(char (&field)[VRDeviceDefinition::kNameLength], const char* name)
{
    std::memset(field, 0, sizeof(field));
    if (name != nullptr)
        std::strncpy(field, name, sizeof(field) - 1);
}

void VRDeviceRegistry::RegisterDevice(const VRDeviceDefinition& definition)
{
    const VRDeviceDefinition copy = Terminated(definition);
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
    {
        m_Held.push_back(copy);
        return;
    }
    if (IsEnabledInBuild(*build, copy.name))
        Accept(copy);
}

void VRDeviceRegistry::ApplyHeldRegistrations()
{
    if (m_Held.empty() || GetBuildSettingsPtr() == nullptr)
        return;
    std::vector<VRDeviceDefinition> held;
    held.swap(m_Held);
    for (const VRDeviceDefinition& definition : held)
        RegisterDevice(definition);
}

void VRDeviceRegistry::Accept(const VRDeviceDefinition& definition)
{
    for (auto it = m_Definitions.begin(); it != m_Definitions.end(); ++it)
        if (VRDeviceNamesMatch(it->name, definition.name))
        {
            m_Definitions.erase(it);
            break;
        }
    m_Definitions.push_back(definition);
}

const VRDeviceDefinition* VRDeviceRegistry::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const VRDeviceDefinition& definition : m_Definitions)
        if (VRDeviceNamesMatch(definition.name, name))
            return &definition;
    return nullptr;
}

void VRDeviceRegistry::Clear()
{
    m_Definitions.clear();
    m_Definitions.shrink_to_fit();
    m_Held.clear();
    m_Held.shrink_to_fit();
}

VRDeviceRegistry& GetVRDeviceRegistry()
{
    static VRDeviceRegistry registry;
    return registry;
}

const VRPluginInterface& GetVRPluginInterface()
{
    return s_PluginInterface;
}
