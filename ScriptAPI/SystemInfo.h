#pragma once
// QuellinEngine.SystemInfo: the device and the graphics device's capabilities, read from the
// engine each time they are asked for.
//
//     Ref<String> model = SystemInfo::get_deviceModel();          // "iPhone9,1" with -device iphone
//     if (SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf)) ...
//     SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat(23));   // ArgumentException
#include <cstdint>

#include "ScriptAPI/RenderTextureFormat.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

enum class OperatingSystemFamily : int32_t
{
    Other = 0,
    MacOSX = 1,
    Windows = 2,
    Linux = 3,
};
SCRIPT_ENUM(OperatingSystemFamily, "QuellinEngine", Other, MacOSX, Windows, Linux);

// Textures whose sides are not powers of two: none, restricted (no mipmaps, no repeat), full.
enum class NPOTSupport : int32_t
{
    None = 0,
    Restricted = 1,
    Full = 2,
};
SCRIPT_ENUM(NPOTSupport, "QuellinEngine", None, Restricted, Full);

enum class DeviceType : int32_t
{
    Unknown = 0,
    Handheld = 1,
    Console = 2,
    Desktop = 3,
};
SCRIPT_ENUM(DeviceType, "QuellinEngine", Unknown, Handheld, Console, Desktop);

class SystemInfo : public System::Object
{
    SCRIPT_CLASS(SystemInfo, System::Object);

public:
    static Ref<System::String> get_operatingSystem();
    static OperatingSystemFamily get_operatingSystemFamily();
    static Ref<System::String> get_processorType();
    static int32_t get_processorCount();
    static int32_t get_systemMemorySize();
    static int32_t get_graphicsMemorySize();
    static Ref<System::String> get_graphicsDeviceName();
    static Ref<System::String> get_graphicsDeviceVendor();
    static int32_t get_graphicsDeviceID();
    static int32_t get_graphicsDeviceVendorID();
    static Ref<System::String> get_graphicsDeviceVersion();
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsShadows();
    static bool get_supportsRenderTextures();
    static bool get_supportsRenderToCubemap();
    static bool get_supportsImageEffects();
    static bool get_supports3DTextures();
    static bool get_supportsComputeShaders();
    static bool get_supportsInstancing();
    static bool get_supportsSparseTextures();
    static int32_t get_supportedRenderTargetCount();
    static int32_t get_supportsStencil();
    // A format outside 0-22 raises ArgumentException.
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static NPOTSupport get_npotSupport();
    static Ref<System::String> get_deviceUniqueIdentifier();
    static Ref<System::String> get_deviceName();
    static Ref<System::String> get_deviceModel();
    static bool get_supportsAccelerometer();
    static bool get_supportsGyroscope();
    static bool get_supportsLocationService();
    static bool get_supportsVibration();
    static DeviceType get_deviceType();
    static int32_t get_maxTextureSize();
};
} // namespace QuellinEngine
