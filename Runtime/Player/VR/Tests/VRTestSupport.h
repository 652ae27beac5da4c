#pragma once
// Fixtures of the VR tests: the engine with the build's classes (the VR module among the modules),
// build settings that enable a list of devices, and a started test headset.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class BuildSettings;
class InputManager;
class VRDevice;
class VRModule;

// Build settings in the manager table with the given enabled-VR-devices list, for its lifetime.
class EnabledVRDevices
{
public:
    explicit EnabledVRDevices(std::initializer_list<const char*> names);
    ~EnabledVRDevices();
    EnabledVRDevices(const EnabledVRDevices&) = delete;
    EnabledVRDevices& operator=(const EnabledVRDevices&) = delete;

private:
    BuildSettings* m_Settings = nullptr;
};

// The command line for its lifetime (the program's own afterwards).
class CommandLineScope
{
public:
    explicit CommandLineScope(std::vector<std::string> arguments);
    ~CommandLineScope();

private:
    std::vector<std::string> m_Arguments;
};

// The test headset, enabled in the build and started: a device in the VR slot, rendering.
class VRHeadsetTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The module made from the list ["TestHeadset"] with enable true, then rendering started.
    VRDevice& StartHeadset();

    EnabledVRDevices* m_Enabled = nullptr;
    VRModule* m_Module = nullptr;
    InputManager* m_Input = nullptr;
};
