#include "ScriptAPI/SystemInfo.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<System::String> SystemInfo::get_operatingSystem()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.SystemInfo::get_operatingSystem()", System::String * ())());
}

OperatingSystemFamily SystemInfo::get_operatingSystemFamily()
{
    return OperatingSystemFamily(SCRIPT_ICALL("QuellinEngine.SystemInfo::get_operatingSystemFamily()", int32_t())());
}

Ref<System::String> SystemInfo::get_processorType()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.SystemInfo::get_processorType()", System::String * ())());
}

int32_t SystemInfo::get_processorCount()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_processorCount()", int32_t())();
}

int32_t SystemInfo::get_systemMemorySize()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_systemMemorySize()", int32_t())();
}

int32_t SystemInfo::get_graphicsMemorySize()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_graphicsMemorySize()", int32_t())();
}

Ref<System::String> SystemInfo::get_graphicsDeviceName()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.SystemInfo::get_graphicsDeviceName()", System::String * ())());
}

Ref<System::String> SystemInfo::get_graphicsDeviceVendor()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.SystemInfo::get_graphicsDeviceVendor()", System::String * ())());
}

int32_t SystemInfo::get_graphicsDeviceID()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_graphicsDeviceID()", int32_t())();
}

int32_t SystemInfo::get_graphicsDeviceVendorID()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_graphicsDeviceVendorID()", int32_t())();
}

Ref<System::String> SystemInfo::get_graphicsDeviceVersion()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.SystemInfo::get_graphicsDeviceVersion()", System::String * ())());
}

int32_t SystemInfo::get_graphicsShaderLevel()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_graphicsShaderLevel()", int32_t())();
}

bool SystemInfo::get_supportsShadows()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsShadows()", bool())();
}

bool SystemInfo::get_supportsRenderTextures()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsRenderTextures()", bool())();
}

bool SystemInfo::get_supportsRenderToCubemap()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsRenderToCubemap()", bool())();
}

bool SystemInfo::get_supportsImageEffects()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsImageEffects()", bool())();
}

bool SystemInfo::get_supports3DTextures()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supports3DTextures()", bool())();
}

bool SystemInfo::get_supportsComputeShaders()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsComputeShaders()", bool())();
}

bool SystemInfo::get_supportsInstancing()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsInstancing()", bool())();
}

bool SystemInfo::get_supportsSparseTextures()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsSparseTextures()", bool())();
}

int32_t SystemInfo::get_supportedRenderTargetCount()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportedRenderTargetCount()", int32_t())();
}

int32_t SystemInfo::get_supportsStencil()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsStencil()", int32_t())();
}

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format)
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::SupportsRenderTextureFormat(QuellinEngine.RenderTextureFormat)",
                        bool(int32_t))(int32_t(format));
}

NPOTSupport SystemInfo::get_npotSupport()
{
    return NPOTSupport(SCRIPT_ICALL("QuellinEngine.SystemInfo::get_npotSupport()", int32_t())());
}

Ref<System::String> SystemInfo::get_deviceUniqueIdentifier()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.SystemInfo::get_deviceUniqueIdentifier()", System::String * ())());
}

Ref<System::String> SystemInfo::get_deviceName()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.SystemInfo::get_deviceName()", System::String * ())());
}

Ref<System::String> SystemInfo::get_deviceModel()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.SystemInfo::get_deviceModel()", System::String * ())());
}

bool SystemInfo::get_supportsAccelerometer()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsAccelerometer()", bool())();
}

bool SystemInfo::get_supportsGyroscope()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsGyroscope()", bool())();
}

bool SystemInfo::get_supportsLocationService()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsLocationService()", bool())();
}

bool SystemInfo::get_supportsVibration()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_supportsVibration()", bool())();
}

DeviceType SystemInfo::get_deviceType()
{
    return DeviceType(SCRIPT_ICALL("QuellinEngine.SystemInfo::get_deviceType()", int32_t())());
}

int32_t SystemInfo::get_maxTextureSize()
{
    return SCRIPT_ICALL("QuellinEngine.SystemInfo::get_maxTextureSize()", int32_t())();
}

} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::SystemInfo, "QuellinEngine", SCRIPT_PROPERTY(operatingSystem),
               SCRIPT_PROPERTY(operatingSystemFamily), SCRIPT_PROPERTY(processorType), SCRIPT_PROPERTY(processorCount),
               SCRIPT_PROPERTY(systemMemorySize), SCRIPT_PROPERTY(graphicsMemorySize),
               SCRIPT_PROPERTY(graphicsDeviceName), SCRIPT_PROPERTY(graphicsDeviceVendor),
               SCRIPT_PROPERTY(graphicsDeviceID), SCRIPT_PROPERTY(graphicsDeviceVendorID),
               SCRIPT_PROPERTY(graphicsDeviceVersion), SCRIPT_PROPERTY(graphicsShaderLevel),
               SCRIPT_PROPERTY(supportsShadows), SCRIPT_PROPERTY(supportsRenderTextures),
               SCRIPT_PROPERTY(supportsRenderToCubemap), SCRIPT_PROPERTY(supportsImageEffects),
               SCRIPT_PROPERTY(supports3DTextures), SCRIPT_PROPERTY(supportsComputeShaders),
               SCRIPT_PROPERTY(supportsInstancing), SCRIPT_PROPERTY(supportsSparseTextures),
               SCRIPT_PROPERTY(supportedRenderTargetCount), SCRIPT_PROPERTY(supportsStencil),
               SCRIPT_PROPERTY(npotSupport), SCRIPT_PROPERTY(deviceUniqueIdentifier), SCRIPT_PROPERTY(deviceName),
               SCRIPT_PROPERTY(deviceModel), SCRIPT_PROPERTY(supportsAccelerometer), SCRIPT_PROPERTY(supportsGyroscope),
               SCRIPT_PROPERTY(supportsLocationService), SCRIPT_PROPERTY(supportsVibration),
               SCRIPT_PROPERTY(deviceType), SCRIPT_PROPERTY(maxTextureSize),
               SCRIPT_METHOD(SupportsRenderTextureFormat));
