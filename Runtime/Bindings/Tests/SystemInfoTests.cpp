// QuellinEngine.SystemInfo, iOS.Device and the VR classes from script: the device facts of the
// platform layer, the graphics capabilities record, and VR over the module slot.
#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <sched.h>
#include <string>

#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/PreferencesTestFolder.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/VR/VRSettings.h"
#include "ScriptAPI/iOS/Device.h"

namespace
{
using QuellinEngine::RenderTextureFormat;
using QuellinEngine::SystemInfo;
using QuellinEngine::iOS::Device;
using QuellinEngine::iOS::DeviceGeneration;
using QuellinEngine::VR::VRDevice;
using QuellinEngine::VR::VRSettings;

// Restores the capabilities record's construction defaults afterwards.
class SystemInfoCaps : public ::testing::Test
{
protected:
    void TearDown() override { GetGraphicsCaps().ResetToDefaults(); }
};

TEST_F(SystemInfoCaps, RenderTextureFormatsOutside0To22Raise)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    for (bool supported : {true, false})
    {
        caps.supportsRenderTextureFormat[0] = supported;
        caps.supportsRenderTextureFormat[22] = !supported;
        EXPECT_EQ(supported, SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGB32));
        EXPECT_EQ(!supported, SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::RGB111110Float));
    }
    for (int32_t format : {23, -1, INT_MIN, INT_MAX})
        EXPECT_EQ("System.ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid "
                  "RenderTextureFormat",
                  RaisedBy([&] { SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat(format)); }))
            << format;
}

TEST_F(SystemInfoCaps, CapabilitiesReachScriptAsTheDeviceFilledThem)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererName = "Test Renderer";
    caps.vendorName = "Test Vendor";
    caps.deviceVersion = "OpenGL ES 3.0 test";
    caps.rendererID = 77;
    caps.vendorID = 4318;
    caps.shaderLevel = 35;
    caps.videoMemoryMB = 512.75f;
    caps.maxTextureSize = 8192;
    caps.maxMRTs = 4;
    caps.npotSupport = 1;
    caps.supports3DTextures = true;
    caps.supportsComputeShaders = false;
    caps.supportsInstancing = true;
    caps.supportsSparseTextures = 3;
    EXPECT_EQ("Test Renderer", SystemInfo::get_graphicsDeviceName()->ToUTF8());
    EXPECT_EQ("Test Vendor", SystemInfo::get_graphicsDeviceVendor()->ToUTF8());
    EXPECT_EQ("OpenGL ES 3.0 test", SystemInfo::get_graphicsDeviceVersion()->ToUTF8());
    EXPECT_EQ(77, SystemInfo::get_graphicsDeviceID());
    EXPECT_EQ(4318, SystemInfo::get_graphicsDeviceVendorID());
    EXPECT_EQ(35, SystemInfo::get_graphicsShaderLevel());
    EXPECT_EQ(512, SystemInfo::get_graphicsMemorySize());
    EXPECT_EQ(8192, SystemInfo::get_maxTextureSize());
    EXPECT_EQ(4, SystemInfo::get_supportedRenderTargetCount());
    EXPECT_EQ(QuellinEngine::NPOTSupport::Restricted, SystemInfo::get_npotSupport());
    EXPECT_TRUE(SystemInfo::get_supports3DTextures());
    EXPECT_FALSE(SystemInfo::get_supportsComputeShaders());
    EXPECT_TRUE(SystemInfo::get_supportsInstancing());
    EXPECT_TRUE(SystemInfo::get_supportsSparseTextures());
    EXPECT_TRUE(SystemInfo::get_supportsRenderTextures());
    EXPECT_EQ(1, SystemInfo::get_supportsStencil());
    EXPECT_EQ(QuellinEngine::DeviceType::Handheld, SystemInfo::get_deviceType());
    EXPECT_EQ(QuellinEngine::OperatingSystemFamily::Other, SystemInfo::get_operatingSystemFamily());
    EXPECT_TRUE(SystemInfo::get_supportsAccelerometer());
    EXPECT_TRUE(SystemInfo::get_supportsLocationService());
    EXPECT_FALSE(SystemInfo::get_supportsGyroscope());
}

TEST_F(SystemInfoCaps, ShadowsNeedShadowMapsCubeTargetsImageEffectsAndTheBuildsShadows)
{
    const struct
    {
        bool shadowMaps, cubemaps, imageEffects, buildShadows, expected;
    } cases[] = {
        {true, true, true, true, true},   {false, true, true, true, false}, {true, false, true, true, false},
        {true, true, false, true, false}, {true, true, true, false, false},
    };
    BuildSettings* build = GetBuildSettingsPtr();
    for (const auto& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportsShadowMaps = c.shadowMaps;
        caps.supportsRenderToCubemap = c.cubemaps;
        caps.supportsImageEffects = c.imageEffects;
        if (build != nullptr)
            build->m_HasShadows = c.buildShadows;
        else if (!c.buildShadows)
            continue; // without build settings only the device decides
        EXPECT_EQ(c.expected, SystemInfo::get_supportsShadows()) << c.shadowMaps << c.cubemaps << c.imageEffects;
        EXPECT_EQ(c.imageEffects, SystemInfo::get_supportsImageEffects());
        EXPECT_EQ(c.cubemaps, SystemInfo::get_supportsRenderToCubemap());
    }
    if (build != nullptr)
        build->m_HasShadows = true;
}

TEST(SystemInfo, MachineFacts)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(set), &set));
    EXPECT_EQ(CPU_COUNT(&set), SystemInfo::get_processorCount());
    EXPECT_GT(SystemInfo::get_systemMemorySize(), 0);
    EXPECT_NE("", SystemInfo::get_processorType()->ToUTF8());
    EXPECT_EQ(0u, SystemInfo::get_operatingSystem()->ToUTF8().rfind("iOS ", 0));
    EXPECT_EQ(plat::Device::deviceName(), SystemInfo::get_deviceName()->ToUTF8());
}

// The -device switch picks the model; the generation follows from it.
class DeviceModel : public PreferencesTestFolder
{
protected:
    void TearDown() override
    {
        plat::Device::resetCaches();
        PreferencesTestFolder::TearDown();
    }
    void Choose(const char* choice)
    {
        plat::ProcessInfo::setArguments({"player", "-device", choice});
        plat::Device::resetCaches();
    }
};

TEST_F(DeviceModel, ModelAndGenerationFollowTheDeviceSwitch)
{
    const struct
    {
        const char* choice;
        const char* model;
        DeviceGeneration generation;
    } cases[] = {
        {"iphone", "iPhone9,1", DeviceGeneration::iPhone7},
        {"ipad", "iPad6,7", DeviceGeneration::iPadPro1Gen},
        {"small", "iPhone8,4", DeviceGeneration::iPhoneSE1Gen},
    };
    for (const auto& c : cases)
    {
        Choose(c.choice);
        EXPECT_EQ(c.model, SystemInfo::get_deviceModel()->ToUTF8()) << c.choice;
        EXPECT_EQ(c.generation, Device::get_generation()) << c.choice;
    }
    // No switch: the machine's own model, which no table row knows.
    plat::ProcessInfo::setArguments({"player"});
    plat::Device::resetCaches();
    EXPECT_EQ(plat::Device::hardwareModel(), SystemInfo::get_deviceModel()->ToUTF8());
    EXPECT_EQ(DeviceGeneration(plat::Device::generation()), Device::get_generation());
}

TEST_F(DeviceModel, VendorIdentifierIsOneUUIDOnEveryRead)
{
    const std::string first = Device::get_vendorIdentifier()->ToUTF8();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
                                                   "[0-9a-fA-F]{12}")))
        << first;
    EXPECT_EQ(first, Device::get_vendorIdentifier()->ToUTF8());
    EXPECT_EQ(first, SystemInfo::get_deviceUniqueIdentifier()->ToUTF8());
    // Kept in the container: a fresh process of the same installation reads the same one.
    plat::Device::resetCaches();
    EXPECT_EQ(first, Device::get_vendorIdentifier()->ToUTF8());
}

// A device in the slot that records what it is told.
class RecordingVRDevice : public IVRDevice
{
public:
    bool GetEnabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    float GetRenderScale() const override { return scale; }
    void SetRenderScale(float value) override { scale = value; }
    const char* GetModel() const override { return "Test Headset"; }
    void* GetNativePtr() const override { return const_cast<RecordingVRDevice*>(this); }
    bool enabled = false;
    float scale = 1.0f;
};

TEST(VRSettings, WithoutADeviceVRIsOffAndChangesAreDropped)
{
    ASSERT_EQ(nullptr, GetVRDeviceInterface());
    EXPECT_EQ("", VRDevice::get_model()->ToUTF8());
    EXPECT_EQ(0, VRDevice::GetNativePtr());
    VRSettings::set_enabled(true);
    EXPECT_FALSE(VRSettings::get_enabled());
    VRSettings::set_renderScale(1.5f);
    EXPECT_EQ(0.0f, VRSettings::get_renderScale());

    RecordingVRDevice device;
    SetVRDeviceInterface(&device);
    VRSettings::set_enabled(true);
    VRSettings::set_renderScale(1.5f);
    EXPECT_TRUE(VRSettings::get_enabled());
    EXPECT_EQ(1.5f, VRSettings::get_renderScale());
    EXPECT_EQ("Test Headset", VRDevice::get_model()->ToUTF8());
    EXPECT_EQ(reinterpret_cast<intptr_t>(&device), VRDevice::GetNativePtr());
    SetVRDeviceInterface(nullptr);
}
} // namespace
