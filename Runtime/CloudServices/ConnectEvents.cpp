#include "Runtime/CloudServices/ConnectEvents.h"

#include <atomic>
#include <ctime>

#include <rapidjson/document.h>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/Misc/SystemInformation.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/SpookyHash.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

namespace QuellinEngine::Connect
{
namespace
{
std::atomic<DeviceDescriptionFunction*> s_DescriptionFunction{nullptr};

const char* InstallModeText(int32_t buildType)
{
    switch (buildType)
    {
        case 1: return "store";
        case 2: return "dev_release";
        case 3: return "adhoc";
        case 4: return "enterprise";
        default: return "";
    }
}

void TransferText(JsonWriteTransfer& transfer, const std::string& text, const char* name)
{
    std::string copy = text;
    transfer.Transfer(copy, name);
}

void TransferNumber(JsonWriteTransfer& transfer, uint32_t value, const char* name)
{
    transfer.Transfer(value, name);
}
} // namespace

void SetDeviceDescriptionFunction(DeviceDescriptionFunction* function)
{
    s_DescriptionFunction.store(function);
}

DeviceDescription GatherDeviceDescription()
{
    DeviceDescription description;
    description.osVersion = GetOperatingSystemDescription();
    description.appVersion = GetBundleVersionString();
    if (description.appVersion.empty())
        if (const PlayerSettings* player = GetPlayerSettings())
            description.appVersion = player->m_BundleVersion.c_str();
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        description.hasBuildSettings = true;
        description.debugBuild = build->m_IsDebugBuild;
        for (const EngineString& device : build->m_EnabledVRDevices)
            description.vrDevices.push_back(device.c_str());
        description.buildVersion = build->m_Version.c_str();
    }
    description.model = GetPlatformDeviceModel();
    description.cpu = GetProcessorTypeName();
    description.cpuCount = static_cast<uint32_t>(QueryCpuCount());
    description.ramMB = static_cast<uint32_t>(GetPhysicalMemoryMB());
    description.platformId = static_cast<uint32_t>(GetRuntimePlatform());
    description.language = SystemLanguageToCode(GetSystemLanguage()).c_str();
    description.deviceId = GetDeviceUniqueIdentifier();
    description.appName = GetBundleIdentifier();
    description.installMode = InstallModeText(GetProvisioningBuildType());
    if (DeviceDescriptionFunction* function = s_DescriptionFunction.load())
        function(description);
    return description;
}

std::string TrimDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    const size_t found = version.find(driver);
    if (found == std::string::npos || found < 2)
        return version;
    std::string trimmed = version;
    trimmed.erase(found - 1, driver.size() + 1);
    return trimmed;
}

uint32_t DeviceSensorBits(const DeviceDescription& description)
{
    uint32_t bits = (1u << 1) | (1u << 2);
    if (description.gyroscope)
        bits |= 1u << 0;
    if (description.compass)
        bits |= 1u << 3;
    if (description.multiTouch)
        bits |= 1u << 4;
    if (description.model.compare(0, 6, "iPhone") == 0)
        bits |= 1u << 5;
    if (description.forceTouch)
        bits |= 1u << 6;
    return bits;
}

uint32_t DeviceFlagBits(const DeviceDescription& description)
{
    uint32_t bits = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
    if (description.hasBuildSettings)
        bits |= 1u << 0;
    if (description.depthTextures)
        bits |= 1u << 24;
    if (description.shadowComparison)
        bits |= 1u << 25;
    return bits;
}

void AppInstallEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::Transfer(transfer);
    if (!engineVersion.empty())
        TransferText(transfer, engineVersion, "quellin_ver");
    if (!appVersion.empty())
        TransferText(transfer, appVersion, "app_ver");
}

void AppRunningEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::Transfer(transfer);
    TransferNumber(transfer, duration, "duration");
    if (focusDuration != 0)
        TransferNumber(transfer, focusDuration, "focus_duration");
    if (playDuration != 0)
        TransferNumber(transfer, playDuration, "play_duration");
    if (userDuration != 0)
        TransferNumber(transfer, userDuration, "user_duration");
    transfer.Transfer(localTimeOffset, "local_time_offset");
}

uint32_t ComputeDeviceInfoHash(const DeviceDescription& description)
{
    const std::string text = description.osVersion + description.appVersion + kConnectEngineVersion +
                             (description.debugBuild ? "1" : "0") + description.vrDeviceName +
                             description.vrDeviceModel;
    uint64_t first = 0x12345678u;
    uint64_t second = 0x12345678u;
    SpookyHash::Hash128(text.data(), text.size(), &first, &second);
    return static_cast<uint32_t>(first);
}

DeviceInfoEvent::DeviceInfoEvent(const DeviceDescription& description)
    : CloudServiceEvent("deviceInfo", 2), device(description)
{
    deviceInfoHash = ComputeDeviceInfoHash(device);
}

DeviceInfoEvent::DeviceInfoEvent(const std::string& advertisingId, bool trackingEnabled)
    : CloudServiceEvent("deviceInfo", 2), advertisingForm(true), adsId(advertisingId), adsTracking(trackingEnabled)
{
}

void DeviceInfoEvent::FillDeviceDetails()
{
    detailsFilled = true;
}

void DeviceInfoEvent::Transfer(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::Transfer(transfer);
    if (advertisingForm)
    {
        TransferText(transfer, adsId, "adsid");
        transfer.Transfer(adsTracking, "ads_tracking");
        return;
    }
    TransferText(transfer, device.osVersion, "os_ver");
    TransferText(transfer, device.appVersion, "app_ver");
    TransferText(transfer, kConnectEngineVersion, "engine_ver");
    bool debug = device.debugBuild;
    transfer.Transfer(debug, "debug_build");
    if (!device.vrDeviceName.empty())
        TransferText(transfer, device.vrDeviceName, "vr_device_name");
    if (!device.vrDeviceModel.empty())
        TransferText(transfer, device.vrDeviceModel, "vr_device_model");
    if (!device.vrDevices.empty())
    {
        std::vector<std::string> devices = device.vrDevices;
        transfer.TransferArray(devices, "vr_devices");
    }
    TransferNumber(transfer, deviceInfoHash, "device_info_hash");
    if (!detailsFilled)
        return;
    TransferText(transfer, kConnectPlatformName, "make");
    TransferText(transfer, device.model, "model");
    TransferText(transfer, device.cpu, "cpu");
    TransferNumber(transfer, device.cpuCount, "cpu_count");
    TransferNumber(transfer, device.cpuFrequency, "cpu_freq");
    TransferNumber(transfer, device.ramMB, "ram");
    TransferNumber(transfer, device.vramMB, "vram");
    TransferText(transfer, std::to_string(device.screenWidth) + " x " + std::to_string(device.screenHeight), "screen");
    TransferNumber(transfer, device.dpi, "dpi");
    TransferNumber(transfer, device.platformId, "platformid");
    TransferText(transfer, device.language, "lang");
    TransferNumber(transfer, DeviceSensorBits(device), "sensors");
    TransferNumber(transfer, DeviceFlagBits(device), "flags");
    TransferText(transfer, device.deviceId, "deviceid");
    TransferText(transfer, device.appName, "app_name");
    TransferText(transfer, device.installMode, "app_install_mode");
    TransferText(transfer, device.installMode == "store" ? "Apple Store" : "", "app_install_store");
    TransferText(transfer, device.buildVersion, "app_build_ver");
    TransferText(transfer, device.gfxName, "gfx_name");
    TransferText(transfer, device.gfxVendor, "gfx_vendor");
    TransferText(transfer, TrimDriverFromVersion(device.gfxVersion, device.gfxDriver), "gfx_ver");
    TransferText(transfer, device.gfxDriver, "gfx_driver");
    TransferNumber(transfer, device.gfxShader, "gfx_shader");
    TransferNumber(transfer, device.hasGraphicsDevice ? device.gfxApi : 0u, "gfx_api");
    TransferNumber(transfer, device.gfxTextureFormats, "gfx_tex");
    TransferNumber(transfer, device.gfxRenderTextureFormats, "gfx_rt");
    TransferNumber(transfer, device.gfxFlags, "gfx_flags");
}

int32_t GetLocalTimeOffsetMs()
{
    const time_t now = std::time(nullptr);
    tm local{};
    tm utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    utc.tm_isdst = local.tm_isdst;
    const time_t utcAsLocal = std::mktime(&utc);
    const time_t localBack = std::mktime(&local);
    return static_cast<int32_t>((int64_t(utcAsLocal) - int64_t(localBack)) * 1000);
}

void BasePersistentValues::Reset()
{
    appInfoHash = 0;
    appInstalled = false;
    configEtag.clear();
}

void BasePersistentValues::Read(JsonReadTransfer& reader)
{
    reader.Transfer(configEtag, "config_etag");
    reader.Transfer(appInfoHash, "app_info_hash");
    reader.Transfer(appInstalled, "app_installed");
    reader.Transfer(engineVersion, "engine_ver");
    reader.Transfer(appVersion, "app_ver");
}

void BasePersistentValues::Write(JsonWriteTransfer& writer)
{
    writer.Transfer(configEtag, "config_etag");
    writer.Transfer(appInfoHash, "app_info_hash");
    writer.Transfer(appInstalled, "app_installed");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(appVersion, "app_ver");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::Read(JsonReadTransfer& reader)
{
    BasePersistentValues::Read(reader);
    reader.Transfer(customEventTime, "custom_event_time");
    reader.Transfer(customEventCount, "custom_event_count");
}

void PersistentValues::Write(JsonWriteTransfer& writer)
{
    BasePersistentValues::Write(writer);
    writer.Transfer(customEventTime, "custom_event_time");
    writer.Transfer(customEventCount, "custom_event_count");
}

std::string WritePersistentValuesText(BasePersistentValues& values)
{
    JsonWriteTransfer writer;
    values.Write(writer);
    std::string text;
    writer.OutputToString(text, false);
    return text;
}

bool ReadPersistentValuesText(BasePersistentValues& values, const std::string& text)
{
    if (text.empty())
        return false;
    JsonReadTransfer reader(text.c_str(), text.size(), 0, MemLabelIdentifier(kMemCloudService));
    if (reader.GetParseError() != 0 || !reader.GetDocument().IsObject())
        return false;
    values.Read(reader);
    return true;
}
} // namespace QuellinEngine::Connect
