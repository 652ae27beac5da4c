#include "Runtime/Core/Utilities/DeviceInformation.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

#include "Kits/SystemShell/UIKit/Device.h"
#include "Runtime/Core/Utilities/SystemInfo.h"

std::string GetOperatingSystemDescription()
{
    return GetPlatformOSName() + " " + GetPlatformOSVersion();
}

std::string GetPlatformOSName()
{
    return plat::Device::systemName();
}

std::string GetPlatformOSVersion()
{
    return plat::Device::systemVersion();
}

std::string GetProcessorTypeName()
{
    utsname name{};
    if (uname(&name) != 0 || name.machine[0] == '\0')
        return "UNKNOWN";
    return name.machine;
}

int ReturnFalse()
{
    return 0;
}

int32_t PhysicalMemoryMBFromPages(int64_t pages, int64_t pageSize)
{
    if (pages <= 0 || pageSize <= 0)
        return 0;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(pages) * static_cast<uint64_t>(pageSize);
    const unsigned __int128 megabytes = bytes >> 20;
    return megabytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(megabytes);
}

int32_t PhysicalMemoryMBFromMeminfo(const std::string& meminfo)
{
    std::istringstream in(meminfo);
    for (std::string line; std::getline(in, line);)
    {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line.c_str(), "MemTotal: %llu kB", &kilobytes) == 1)
        {
            const unsigned long long megabytes = kilobytes >> 10;
            return megabytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(megabytes);
        }
    }
    return 0;
}

int32_t GetPhysicalMemoryMB()
{
    static std::atomic<int32_t> s_Cached{0};
    int32_t known = s_Cached.load(std::memory_order_relaxed);
    if (known != 0)
        return known;
    int32_t megabytes = PhysicalMemoryMBFromPages(sysconf(_SC_PHYS_PAGES), sysconf(_SC_PAGESIZE));
    if (megabytes == 0)
    {
        std::ifstream in("/proc/meminfo");
        std::ostringstream text;
        text << in.rdbuf();
        megabytes = PhysicalMemoryMBFromMeminfo(text.str());
    }
    // Not kept while unknown: the next call asks again.
    if (megabytes != 0)
        s_Cached.store(megabytes, std::memory_order_relaxed);
    return megabytes;
}

int32_t EstimateVideoMemoryMBFor(int32_t physicalMB)
{
    if (physicalMB <= 0)
        return 0;
    uint64_t rounded = static_cast<uint64_t>(physicalMB) - 1;
    rounded |= rounded >> 1;
    rounded |= rounded >> 2;
    rounded |= rounded >> 4;
    rounded |= rounded >> 8;
    rounded |= rounded >> 16;
    rounded += 1;
    return static_cast<int32_t>(rounded / 4);
}

int32_t EstimateVideoMemoryMB()
{
    return EstimateVideoMemoryMBFor(GetPhysicalMemoryMB());
}

int32_t GetSystemLanguage()
{
    return plat::Device::systemLanguage();
}

bool SupportsVibration()
{
    return plat::Device::isIPhone();
}

bool GetAdvertisingIdentifier(std::string& outIdentifier, bool& outTrackingEnabled)
{
    outIdentifier.clear();
    outTrackingEnabled = false;
    return true;
}

std::string GetPlatformDeviceModel()
{
    return plat::Device::hardwareModel();
}

std::string GetDeviceUniqueIdentifier()
{
    return plat::Device::vendorIdentifier();
}

int32_t GetDeviceGeneration()
{
    return plat::Device::generation();
}

float GetScreenDensityOfDevice()
{
    return plat::Device::screenDensity();
}

int32_t QueryCpuCount()
{
    return GetCpuCount();
}

std::string GetBundleIdentifier()
{
    return plat::Device::bundleIdentifier();
}

std::string GetBundleVersionString()
{
    return plat::Device::bundleVersion();
}

std::string GetInstallerStoreName()
{
    return plat::Device::installerStoreName();
}

int32_t GetProvisioningBuildType()
{
    return plat::Device::provisioningBuildType();
}

int32_t GetInternetReachability()
{
    return plat::Device::internetReachability();
}

bool SetFileBackupFlag(const char* path, uint32_t fileFlags, uint32_t flags)
{
    return plat::Device::setFileBackupFlag(path, fileFlags, flags);
}

std::string SystemInfo::GetDeviceName()
{
    return plat::Device::deviceName();
}

namespace
{
std::atomic<bool (*)()> s_GyroscopeQuery{nullptr};
}

bool SupportsGyroscopeOnDevice()
{
    bool (*query)() = s_GyroscopeQuery.load();
    return query != nullptr && query();
}

void SetGyroscopeSupportQuery(bool (*query)())
{
    s_GyroscopeQuery.store(query);
}
