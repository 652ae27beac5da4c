#pragma once
// VRDeviceRegistry: the VR device definitions plug-ins registered, process-wide. A definition is
// kept only when the build settings enable a device of exactly its name; it replaces a kept
// definition whose name differs only in case. A registration that arrives before the build
// settings are loaded (a plug-in's static initialiser) is held and judged when the VR module
// builds its device list, so plug-ins need not know when the settings load.
//
//     VRDeviceRegistry& registry = GetVRDeviceRegistry();
//     registry.RegisterDevice(definition);           // through the plug-in table, usually
//     const VRDeviceDefinition* d = registry.Find("testheadset");   // any case; null if absent
//
// Main thread only.

#include <cstddef>
#include <vector>

#include "Runtime/Player/VR/VRDeviceRecords.h"

class VRDeviceRegistry
{
public:
    void RegisterDevice(const VRDeviceDefinition& definition);
    // Judges the held registrations against the build settings (when they exist now).
    void ApplyHeldRegistrations();
    // The first definition whose name matches ignoring ASCII case, or null.
    const VRDeviceDefinition* Find(const char* name) const;
    size_t GetCount() const { return m_Definitions.size(); }
    const VRDeviceDefinition& Get(size_t index) const { return m_Definitions[index]; }
    size_t GetHeldCount() const { return m_Held.size(); }
    void Clear();

private:
    void Accept(const VRDeviceDefinition& definition);
    std::vector<VRDeviceDefinition> m_Definitions;
    std::vector<VRDeviceDefinition> m_Held;
};

VRDeviceRegistry& GetVRDeviceRegistry();
// The table plug-ins find under kVRPluginInterfaceGUID.
const VRPluginInterface& GetVRPluginInterface();
// Copies a name into a definition's 64-byte field, cut at 63 characters and always terminated.
void CopyVRDeviceName(char (&field)[VRDeviceDefinition::kNameLength], const char* name);
// ASCII case-insensitive equality of two names.
bool VRDeviceNamesMatch(const char* a, const char* b);
