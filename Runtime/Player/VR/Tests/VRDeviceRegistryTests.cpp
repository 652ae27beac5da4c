// The device registry's rules, the device list of the module (the enabled list with -vrmode) and
// the creation from it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/Player/VR/Tests/VRTestSupport.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Player/VR/VRDeviceRegistry.h"
#include "Runtime/Player/VR/VRModule.h"
#include "Tests/Support/TestHeadset/TestHeadset.h"

namespace
{
VRDeviceDefinition Definition(const char* name)
{
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    CopyVRDeviceName(definition.name, name);
    return definition;
}

std::vector<std::string> Names(const std::vector<EngineString>& list)
{
    std::vector<std::string> names;
    for (const EngineString& name : list)
        names.push_back(name.c_str());
    return names;
}

TEST(VRDeviceRegistry, AcceptsOnlyEnabledNamesAndReplacesANameInOtherCase)
{
    EnabledVRDevices enabled({"None", "Alpha", "ALPHA"});
    VRDeviceRegistry registry;
    VRDeviceDefinition first = Definition("Alpha");
    first.definitionFlag = 1;
    registry.RegisterDevice(first);
    // Byte for byte: "alpha" is not in the list, though "Alpha" is.
    registry.RegisterDevice(Definition("alpha"));
    registry.RegisterDevice(Definition("Beta"));
    ASSERT_EQ(registry.GetCount(), 1u);
    EXPECT_EQ(registry.Find("aLpHa")->definitionFlag, 1);

    registry.RegisterDevice(Definition("ALPHA"));
    ASSERT_EQ(registry.GetCount(), 1u);
    EXPECT_STREQ(registry.Get(0).name, "ALPHA");
    EXPECT_EQ(registry.Find("alpha")->definitionFlag, 0);
    EXPECT_EQ(registry.Find("Gamma"), nullptr);
}

TEST(VRDeviceRegistry, HoldsRegistrationsUntilTheBuildSettingsExist)
{
    VRDeviceRegistry registry;
    registry.RegisterDevice(Definition("Alpha"));
    registry.RegisterDevice(Definition("Beta"));
    registry.ApplyHeldRegistrations();
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_EQ(registry.GetHeldCount(), 2u);

    EnabledVRDevices enabled({"Beta"});
    registry.ApplyHeldRegistrations();
    EXPECT_EQ(registry.GetHeldCount(), 0u);
    ASSERT_EQ(registry.GetCount(), 1u);
    EXPECT_STREQ(registry.Get(0).name, "Beta");
}

TEST(VRDeviceRegistry, AnUnterminatedNameIsCutAtSixtyThreeCharacters)
{
    const std::string longName(63, 'x');
    EnabledVRDevices enabled({longName.c_str()});
    VRDeviceDefinition definition;
    std::memset(&definition, 'x', sizeof(definition.name) + sizeof(definition.secondName));
    VRDeviceRegistry registry;
    registry.RegisterDevice(definition);
    ASSERT_EQ(registry.GetCount(), 1u);
    EXPECT_EQ(std::strlen(registry.Get(0).name), 63u);
    EXPECT_EQ(std::strlen(registry.Get(0).secondName), 63u);

    char field[VRDeviceDefinition::kNameLength];
    CopyVRDeviceName(field, std::string(100, 'y').c_str());
    EXPECT_EQ(std::strlen(field), 63u);
}

TEST(VRDeviceRegistry, ThePluginTableIsPublishedUnderItsIdentifier)
{
    const auto* table = static_cast<const VRPluginInterface*>(
        GetPluginInterfaceRegistry()->LookupInterface({0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull}));
    ASSERT_EQ(table, &GetVRPluginInterface());
    ASSERT_NE(table->RegisterDevice, nullptr);
    ASSERT_NE(table->RequestActiveDeviceEyeTextureRebuild, nullptr);
    // Without a device the rebuild request goes nowhere.
    table->RequestActiveDeviceEyeTextureRebuild();
    EXPECT_TRUE(TestHeadset::IsRegistered());
}

struct DeviceListCase
{
    const char* name;
    std::vector<const char*> enabled;
    const char* vrmode; // null: no -vrmode
    std::vector<std::string> list;
};

class VRModuleDeviceList : public testing::TestWithParam<DeviceListCase>
{
};

TEST_P(VRModuleDeviceList, IsTheEnabledListWithTheCommandLineNamesInFront)
{
    const DeviceListCase& c = GetParam();
    std::vector<std::string> arguments = {"player"};
    if (c.vrmode != nullptr)
        arguments.insert(arguments.end(), {"-vrmode", c.vrmode});
    CommandLineScope commandLine(arguments);
    EnabledVRDevices* enabled = nullptr;
    switch (c.enabled.size())
    {
        case 0: enabled = new EnabledVRDevices({}); break;
        case 1: enabled = new EnabledVRDevices({c.enabled[0]}); break;
        case 2: enabled = new EnabledVRDevices({c.enabled[0], c.enabled[1]}); break;
        default: enabled = new EnabledVRDevices({c.enabled[0], c.enabled[1], c.enabled[2]}); break;
    }
    VRModule module;
    EXPECT_EQ(Names(module.BuildDeviceList()), c.list);
    delete enabled;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VRModuleDeviceList,
    testing::Values(DeviceListCase{"EmptyListIgnoresVrmode", {}, "Alpha", {"None"}},
                    DeviceListCase{"NoVrmode", {"Alpha", "None"}, nullptr, {"Alpha", "None"}},
                    DeviceListCase{"CommasEmptyPartsDropped", {"Gamma", "None"}, "a,,b", {"a", "b", "Gamma", "None"}},
                    DeviceListCase{"OnlyCommas", {"Gamma"}, ",,", {"Gamma"}},
                    DeviceListCase{"TrailingComma", {"None"}, "TestHeadset,", {"TestHeadset", "None"}}),
    [](const testing::TestParamInfo<DeviceListCase>& info) { return std::string(info.param.name); });

class VRModuleCreation : public VRHeadsetTest
{
};

TEST_F(VRModuleCreation, TheFirstRegisteredNameWinsAndNoneStopsWithoutADevice)
{
    // Not registered names are skipped; "None" ends the search without a device.
    m_Module->deviceList = {EngineString("Missing"), EngineString("None"), EngineString(TestHeadset::kName)};
    m_Module->CreateFromList(true);
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_STREQ(m_Module->activeName.c_str(), "None");

    m_Module->deviceList = {EngineString("Missing"), EngineString(TestHeadset::kName), EngineString("None")};
    m_Module->CreateFromList(false);
    ASSERT_NE(GetVRDevice(), nullptr);
    EXPECT_STREQ(m_Module->activeName.c_str(), TestHeadset::kName);
    EXPECT_FALSE(m_Module->createdAndEnabled);
    EXPECT_EQ(TestHeadset::GetRecord().initializeCount, 0);

    // Ensure-enabled initialises the device made before the graphics device, then renders.
    m_Module->EnsureDeviceEnabled();
    EXPECT_TRUE(m_Module->createdAndEnabled);
    EXPECT_EQ(TestHeadset::GetRecord().initializeCount, 1);
    ASSERT_NE(GetVRDevice(), nullptr);
    EXPECT_TRUE(GetVRDevice()->IsActive());
    EXPECT_STREQ(GetVRDevice()->GetModel(), "Test Headset");
}

TEST_F(VRModuleCreation, AFailedInitializeTriesTheNextName)
{
    EnabledVRDevices enabled({"None", "Refusing", TestHeadset::kName});
    VRDeviceDefinition refusing = Definition("Refusing");
    refusing.initialize = [](VRDeviceState*, bool) { return false; };
    GetVRDeviceRegistry().RegisterDevice(refusing);
    m_Module->deviceList = {EngineString("Refusing"), EngineString(TestHeadset::kName)};
    m_Module->CreateFromList(true);
    ASSERT_NE(GetVRDevice(), nullptr);
    EXPECT_STREQ(GetVRDevice()->GetDefinition().name, TestHeadset::kName);

    // With every name refusing, the module runs without VR and the pending change stays.
    m_Module->pendingChange = true;
    m_Module->deviceList = {EngineString("Refusing")};
    m_Module->CreateFromList(true);
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_STREQ(m_Module->activeName.c_str(), "None");
    EXPECT_TRUE(m_Module->pendingChange);
    m_Module->pendingChange = false;
}

TEST_F(VRModuleCreation, WithoutAPluginListedNamesGiveNoDevice)
{
    EnabledVRDevices enabled({"Alpha", "Beta"});
    m_Module->deviceList = m_Module->BuildDeviceList();
    m_Module->CreateFromList(true);
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(GetVRDeviceInterface(), nullptr);
    EXPECT_STREQ(m_Module->activeName.c_str(), "None");
}
} // namespace
