#pragma once
// VRModule: the VR layer's one instance. It registers the built-in "None" device, builds the list
// of devices to try (the build settings' enabled list, with the command line's -vrmode names in
// front), makes the first available device, keeps it enabled, and runs the VR frame begin. The
// module's hooks are the module list's initialise and clean-up callbacks (RegisterVRModule, run by
// the engine start-up) and the global lists below.
//
//     RegisterVRModule();                 // the engine start-up, once per process
//     // initialise: the module and its hooks; before the graphics device: "None", the list, the
//     // first device made (not enabled); before the first scene: the device enabled, rendering
//     VRModule* module = GetVRModule();   // null outside the engine's life
//     module->CreateFromList(true);
//
// Without a device plug-in only "None" exists: no device is made, the VR slot stays null and
// every VR phase is empty. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Strings/EngineString.h"

class VRDevice;

class VRModule
{
public:
    VRModule();
    ~VRModule();

    // 1. The built-in "None" definition through the plug-in table.
    void RegisterNoneDevice();
    // 3. The enabled list (["None"] when empty), -vrmode's names in front.
    std::vector<EngineString> BuildDeviceList() const;
    // 4. The old device destroyed, then the first name of the module's list that yields a device.
    void CreateFromList(bool enable);
    // 5. The device enabled (made when needed) and rendering.
    void EnsureDeviceEnabled();
    // 6. The frame begin.
    void FrameUpdate();
    // The active device shut down, out of the slot and freed; the active name "None".
    void DestroyDevice();
    // A device's initialisation; on success the created-and-enabled flag.
    bool InitializeDevice(VRDevice& device, bool enabled);

    bool pendingChange = false;
    bool requestedEnabled = false;
    std::vector<EngineString> deviceList;
    EngineString activeName = EngineString("None");
    bool createdAndEnabled = false;
};

VRModule* GetVRModule();
// The module's three callbacks in the module list (once per process).
void RegisterVRModule();
// The module's first and third callbacks, also for tests that run them directly.
void CreateVRModule();
void DestroyVRModule();
