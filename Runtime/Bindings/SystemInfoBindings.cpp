// Internal calls of QuellinEngine.SystemInfo and QuellinEngine.iOS.Device: the device information
// of the platform layer and the graphics device's capabilities record. The capabilities hold
// their construction defaults until a device fills them, so every call answers at any time.
#include <string>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

namespace
{
const int32_t kOperatingSystemFamilyOther = 0;
const int32_t kDeviceTypeHandheld = 1;

ScriptingStringPtr NewString(const std::string& text)
{
    return ScriptingStringNewLength(text.data(), text.size());
}

ScriptingStringPtr NewString(const EngineString& text)
{
    return ScriptingStringNewLength(text.c_str(), text.size());
}

ScriptingStringPtr SystemInfo_get_operatingSystem()
{
    return NewString(GetOperatingSystemDescription());
}

int32_t SystemInfo_get_operatingSystemFamily()
{
    return kOperatingSystemFamilyOther;
}

ScriptingStringPtr SystemInfo_get_processorType()
{
    return NewString(GetProcessorTypeName());
}

int32_t SystemInfo_get_processorCount()
{
    return GetCpuCount();
}

int32_t SystemInfo_get_systemMemorySize()
{
    return GetPhysicalMemoryMB();
}

int32_t SystemInfo_get_graphicsMemorySize()
{
    return static_cast<int32_t>(GetGraphicsCaps().videoMemoryMB);
}

ScriptingStringPtr SystemInfo_get_graphicsDeviceName()
{
    return NewString(GetGraphicsCaps().rendererName);
}

ScriptingStringPtr SystemInfo_get_graphicsDeviceVendor()
{
    return NewString(GetGraphicsCaps().vendorName);
}

int32_t SystemInfo_get_graphicsDeviceID()
{
    return GetGraphicsCaps().rendererID;
}

int32_t SystemInfo_get_graphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}

ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion()
{
    return NewString(GetGraphicsCaps().deviceVersion);
}

int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}

// A build made without shadows has none on any device.
bool SystemInfo_get_supportsShadows()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && !build->m_HasShadows)
        return false;
    return DeviceSupportsShadows();
}

bool SystemInfo_get_supportsRenderTextures()
{
    return true;
}

bool SystemInfo_get_supportsRenderToCubemap()
{
    return GetGraphicsCaps().supportsRenderToCubemap;
}

bool SystemInfo_get_supportsImageEffects()
{
    return GetGraphicsCaps().supportsImageEffects;
}

bool SystemInfo_get_supports3DTextures()
{
    return GetGraphicsCaps().supports3DTextures;
}

bool SystemInfo_get_supportsComputeShaders()
{
    return GetGraphicsCaps().supportsComputeShaders;
}

bool SystemInfo_get_supportsInstancing()
{
    return GetGraphicsCaps().supportsInstancing;
}

bool SystemInfo_get_supportsSparseTextures()
{
    return GetGraphicsCaps().supportsSparseTextures != 0;
}

int32_t SystemInfo_get_supportedRenderTargetCount()
{
    return GetGraphicsCaps().maxMRTs;
}

int32_t SystemInfo_get_supportsStencil()
{
    return 1;
}

bool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    // Compared unsigned, so negative codes are out of range too.
    if (static_cast<uint32_t>(format) >= static_cast<uint32_t>(kRTFormatCount))
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return GetGraphicsCaps().supportsRenderTextureFormat[format];
}

int32_t SystemInfo_get_npotSupport()
{
    return GetGraphicsCaps().npotSupport;
}

ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier()
{
    return NewString(GetDeviceUniqueIdentifier());
}

ScriptingStringPtr SystemInfo_get_deviceName()
{
    return NewString(SystemInfo::GetDeviceName());
}

ScriptingStringPtr SystemInfo_get_deviceModel()
{
    return NewString(GetPlatformDeviceModel());
}

bool SystemInfo_get_supportsAccelerometer()
{
    return true;
}

// A game controller's gyroscope, when one is attached.
bool SystemInfo_get_supportsGyroscope()
{
    return SupportsGyroscopeOnDevice();
}

bool SystemInfo_get_supportsLocationService()
{
    return true;
}

bool SystemInfo_get_supportsVibration()
{
    return SupportsVibration();
}

int32_t SystemInfo_get_deviceType()
{
    return kDeviceTypeHandheld;
}

int32_t SystemInfo_get_maxTextureSize()
{
    return GetGraphicsCaps().maxTextureSize;
}

int32_t Device_get_generation()
{
    return GetDeviceGeneration();
}

ScriptingStringPtr Device_get_vendorIdentifier()
{
    return NewString(GetDeviceUniqueIdentifier());
}
} // namespace

void RegisterSystemInfoInternalCalls()
{
    RegisterInternalCall("QuellinEngine.SystemInfo::get_operatingSystem", &SystemInfo_get_operatingSystem);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_operatingSystemFamily", &SystemInfo_get_operatingSystemFamily);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_processorType", &SystemInfo_get_processorType);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_processorCount", &SystemInfo_get_processorCount);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_systemMemorySize", &SystemInfo_get_systemMemorySize);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_graphicsMemorySize", &SystemInfo_get_graphicsMemorySize);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_graphicsDeviceName", &SystemInfo_get_graphicsDeviceName);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_graphicsDeviceVendor", &SystemInfo_get_graphicsDeviceVendor);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_graphicsDeviceID", &SystemInfo_get_graphicsDeviceID);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_graphicsDeviceVendorID",
                         &SystemInfo_get_graphicsDeviceVendorID);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_graphicsDeviceVersion", &SystemInfo_get_graphicsDeviceVersion);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_graphicsShaderLevel", &SystemInfo_get_graphicsShaderLevel);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsShadows", &SystemInfo_get_supportsShadows);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsRenderTextures",
                         &SystemInfo_get_supportsRenderTextures);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsRenderToCubemap",
                         &SystemInfo_get_supportsRenderToCubemap);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsImageEffects", &SystemInfo_get_supportsImageEffects);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supports3DTextures", &SystemInfo_get_supports3DTextures);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsComputeShaders",
                         &SystemInfo_get_supportsComputeShaders);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsInstancing", &SystemInfo_get_supportsInstancing);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsSparseTextures",
                         &SystemInfo_get_supportsSparseTextures);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportedRenderTargetCount",
                         &SystemInfo_get_supportedRenderTargetCount);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsStencil", &SystemInfo_get_supportsStencil);
    RegisterInternalCall("QuellinEngine.SystemInfo::SupportsRenderTextureFormat",
                         &SystemInfo_SupportsRenderTextureFormat);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_npotSupport", &SystemInfo_get_npotSupport);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_deviceUniqueIdentifier",
                         &SystemInfo_get_deviceUniqueIdentifier);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_deviceName", &SystemInfo_get_deviceName);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_deviceModel", &SystemInfo_get_deviceModel);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsAccelerometer", &SystemInfo_get_supportsAccelerometer);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsGyroscope", &SystemInfo_get_supportsGyroscope);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsLocationService",
                         &SystemInfo_get_supportsLocationService);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_supportsVibration", &SystemInfo_get_supportsVibration);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_deviceType", &SystemInfo_get_deviceType);
    RegisterInternalCall("QuellinEngine.SystemInfo::get_maxTextureSize", &SystemInfo_get_maxTextureSize);
    RegisterInternalCall("QuellinEngine.iOS.Device::get_generation", &Device_get_generation);
    RegisterInternalCall("QuellinEngine.iOS.Device::get_vendorIdentifier", &Device_get_vendorIdentifier);
}
