#pragma once
// The engine's questions about the device it runs on, answered from the platform kit
// (Kits/SystemShell/UIKit/Device.h) and the system: operating system, processor, memory,
// language, identifiers, the application's bundle and distribution, reachability, and the
// backup flag of files.
//
//     const int32_t videoMB = EstimateVideoMemoryMB();       // a quarter of the memory, rounded up
//     const std::string os = GetOperatingSystemDescription(); // "iOS 10.0"
//
// Answers are made once and kept where the platform's are (any thread).

#include <cstdint>
#include <string>

// "<system name> <system version>".
std::string GetOperatingSystemDescription();
std::string GetPlatformOSName();
std::string GetPlatformOSVersion();
// The processor architecture's name, or "UNKNOWN".
std::string GetProcessorTypeName();
// The answer of a platform query this system does not support.
int ReturnFalse();

// Physical memory in MiB, from the system's page count (in 64 bits: machines have more than
// 4 GiB), else /proc/meminfo; kept once known.
int32_t GetPhysicalMemoryMB();
// The MiB of `pages` pages of `pageSize` bytes; 0 for non-positive input.
int32_t PhysicalMemoryMBFromPages(int64_t pages, int64_t pageSize);
// "MemTotal" of a /proc/meminfo text, in MiB; 0 when absent.
int32_t PhysicalMemoryMBFromMeminfo(const std::string& meminfo);
// The video memory a device of that much memory has: the memory rounded up to a power of two,
// divided by 4.
int32_t EstimateVideoMemoryMBFor(int32_t physicalMB);
int32_t EstimateVideoMemoryMB();

// The system-language value of the preferred language (42 when unknown).
int32_t GetSystemLanguage();
bool SupportsVibration();
// Whether a gyroscope reports, as the shell answers (installed at start-up); false without one.
bool SupportsGyroscopeOnDevice();
void SetGyroscopeSupportQuery(bool (*query)());
// The advertising identifier and whether tracking is allowed; without an advertising manager
// (always here) the text is empty and tracking off. True.
bool GetAdvertisingIdentifier(std::string& outIdentifier, bool& outTrackingEnabled);
std::string GetPlatformDeviceModel();
std::string GetDeviceUniqueIdentifier();
int32_t GetDeviceGeneration();
float GetScreenDensityOfDevice();
int32_t QueryCpuCount();
std::string GetBundleIdentifier();
std::string GetBundleVersionString();
std::string GetInstallerStoreName();
int32_t GetProvisioningBuildType();
// 0 not reachable, 1 carrier network, 2 local network.
int32_t GetInternetReachability();
// Keeps the file out of backups or lets it back in, by the engine's file flags.
bool SetFileBackupFlag(const char* path, uint32_t fileFlags, uint32_t flags);

namespace SystemInfo
{
std::string GetDeviceName();
}
