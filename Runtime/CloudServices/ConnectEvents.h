#pragma once
// The connect client's session events (install, start, stop, running time, update, device
// information), the device description they are made from, and the persistent values that
// decide when install, update and device-information events are due.
//
//     AppRunningEvent running(12, 0, 0, 0);
//     running.localTimeOffset = GetLocalTimeOffsetMs();
//     client.SendEvent(running, client.serviceName, client.protocolVersion, 0);
//
// The device description gathers what the core knows of the device; the graphics values, the
// screen and the VR device come from a function the engine's start-up installs.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudServiceEvent.h"

class JsonReadTransfer;
class JsonWriteTransfer;

namespace QuellinEngine::Connect
{
inline constexpr const char* kConnectEngineVersion = "5.5.0p2";
inline constexpr const char* kConnectPlatformName = "iPhonePlayer";

struct DeviceDescription
{
    std::string osVersion;
    std::string appVersion;
    bool debugBuild = false;
    bool hasBuildSettings = false;
    std::string vrDeviceName;
    std::string vrDeviceModel;
    std::vector<std::string> vrDevices;
    std::string model;
    std::string cpu;
    uint32_t cpuCount = 0;
    uint32_t cpuFrequency = 0;
    uint32_t ramMB = 0;
    uint32_t vramMB = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t dpi = 0;
    uint32_t platformId = 8;
    std::string language;
    bool gyroscope = false;
    bool compass = false;
    bool multiTouch = false;
    bool forceTouch = false;
    bool depthTextures = false;
    bool shadowComparison = false;
    std::string deviceId;
    std::string appName;
    std::string installMode;
    std::string buildVersion;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    uint32_t gfxShader = 0;
    bool hasGraphicsDevice = false;
    uint32_t gfxApi = 0;
    uint32_t gfxTextureFormats = 1;
    uint32_t gfxRenderTextureFormats = 1;
    uint32_t gfxFlags = (1u << 0) | (1u << 14);
};

// Fills the parts the core does not know (graphics, screen, VR); the description arrives filled
// with the core's answers.
typedef void DeviceDescriptionFunction(DeviceDescription& description);
void SetDeviceDescriptionFunction(DeviceDescriptionFunction* function);
DeviceDescription GatherDeviceDescription();

// The version text without the driver text: removed with the character before it when the
// driver text is non-empty and found at position 2 or later.
std::string TrimDriverFromVersion(const std::string& version, const std::string& driver);
uint32_t DeviceSensorBits(const DeviceDescription& description);
uint32_t DeviceFlagBits(const DeviceDescription& description);

class AppStartEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void Transfer(JsonWriteTransfer& transfer) override;

    std::string engineVersion;
    std::string appVersion;

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppRunningEvent(uint32_t duration, uint32_t focus, uint32_t play, uint32_t user)
        : CloudServiceEvent("appRunning", 0)
        , duration(duration)
        , focusDuration(focus)
        , playDuration(play)
        , userDuration(user)
    {
    }
    void Transfer(JsonWriteTransfer& transfer) override;

    uint32_t duration;
    uint32_t focusDuration;
    uint32_t playDuration;
    uint32_t userDuration;
    int32_t localTimeOffset = 0;
};

class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    // The full form: the key members and their hash at once; FillDeviceDetails adds the rest.
    explicit DeviceInfoEvent(const DeviceDescription& description);
    // The advertising form.
    DeviceInfoEvent(const std::string& advertisingId, bool trackingEnabled);
    void Transfer(JsonWriteTransfer& transfer) override;
    void FillDeviceDetails();

    bool advertisingForm = false;
    std::string adsId;
    bool adsTracking = false;
    bool detailsFilled = false;
    DeviceDescription device;
    uint32_t deviceInfoHash = 0;
};

// The hash of the key values of the device information.
uint32_t ComputeDeviceInfoHash(const DeviceDescription& description);

struct DeviceInfoCache
{
    std::string osVersion;
    std::string appVersion;
    std::string engineVersion;
    uint8_t debugBuild = 0;
};

// (local time as UTC) minus local time, in milliseconds: negative east of UTC.
int32_t GetLocalTimeOffsetMs();

class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() {}
    // The versions stay.
    virtual void Reset();
    virtual void Read(JsonReadTransfer& reader);
    virtual void Write(JsonWriteTransfer& writer);

    std::string configEtag;
    std::string engineVersion;
    std::string appVersion;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
};

class PersistentValues : public BasePersistentValues
{
public:
    void Reset() override;
    void Read(JsonReadTransfer& reader) override;
    void Write(JsonWriteTransfer& writer) override;

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

// The values as one compact JSON object text, and back (false leaves them as they were).
std::string WritePersistentValuesText(BasePersistentValues& values);
bool ReadPersistentValuesText(BasePersistentValues& values, const std::string& text);
} // namespace QuellinEngine::Connect
