#include "Runtime/Player/ConnectPlatformHooks.h"

#include <iterator>

#include "Runtime/CloudServices/ConnectConfig.h"
#include "Runtime/CloudServices/ConnectEvents.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"

using QuellinEngine::Connect::DeviceDescription;

namespace
{
// Texture formats by bit (bit 0 is always set).
const int kTextureFormatBits[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
const int kRenderTextureFormatBits[] = {1, 3, 2, 11, 8, 14, 13};

uint32_t FormatBits(const bool* supported, int count, const int* formats, int formatCount)
{
    uint32_t bits = 1;
    for (int bit = 0; bit < formatCount; ++bit)
        if (formats[bit] < count && supported[formats[bit]])
            bits |= 1u << (bit + 1);
    return bits;
}

void DescribeDevice(DeviceDescription& description)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    description.gfxName = caps.rendererName.c_str();
    description.gfxVendor = caps.vendorName.c_str();
    description.gfxVersion = caps.deviceVersion.c_str();
    description.gfxDriver = caps.driverVersion.c_str();
    description.gfxShader = static_cast<uint32_t>(caps.shaderLevel);
    description.vramMB = static_cast<uint32_t>(caps.videoMemoryMB);
    description.depthTextures = caps.hasNativeDepthTexture;
    description.shadowComparison = caps.hasNativeShadowMap;
    description.gfxTextureFormats =
        FormatBits(caps.supportsTextureFormat, kTexFormatCount, kTextureFormatBits, std::size(kTextureFormatBits));
    description.gfxRenderTextureFormats = FormatBits(caps.supportsRenderTextureFormat, kRTFormatCount,
                                                     kRenderTextureFormatBits, std::size(kRenderTextureFormatBits));
    description.hasGraphicsDevice = IsGfxDevice();
    bool threaded = false;
    if (description.hasGraphicsDevice)
    {
        description.gfxApi = static_cast<uint32_t>(GetGfxDevice().GetRenderer());
        if (const GfxDeviceClient* client = dynamic_cast<const GfxDeviceClient*>(&GetGfxDevice()))
            threaded = client->IsThreaded();
    }
    const bool flags[] = {
        true,                             // 0
        caps.npotSupport == 2,            // 1
        caps.supportsComputeShaders,      // 2
        caps.supportsInstancing,          // 3
        caps.supportsRenderToCubemap,     // 4
        caps.hasNativeShadowMap,          // 5
        caps.supportsSparseTextures != 0, // 6
        caps.hasHalfFloatVertices,        // 7
        caps.supports2DArrayTextures,     // 8
        caps.hasSRGBReadWrite,            // 9
        caps.hasMultiSample,              // 10
        caps.supportsShadowMaps,          // 11
        caps.hasTimerQuery,               // 12
        caps.supports3DTextures,          // 13
        true,                             // 14
        threaded,                         // 15
    };
    description.gfxFlags = 0;
    for (size_t bit = 0; bit < std::size(flags); ++bit)
        if (flags[bit])
            description.gfxFlags |= 1u << bit;
    if (const ScreenManager* screen = GetScreenManager())
    {
        description.screenWidth = static_cast<uint32_t>(screen->GetWidth());
        description.screenHeight = static_cast<uint32_t>(screen->GetHeight());
        description.dpi = static_cast<uint32_t>(screen->GetDPI());
    }
    if (const VRDevice* vr = GetVRDevice())
    {
        description.vrDeviceName = vr->GetDeviceName().c_str();
        description.vrDeviceModel = vr->GetModelString().c_str();
    }
}

void SavePreferences()
{
    PlayerPrefs::Save();
}

// The engine's script assembly's RemoteSettings.CallOnUpdate, found on the first call.
void CallRemoteSettingsUpdate()
{
    ScriptingClassPtr klass = FindScriptingClass("QuellinEngine.dll", "QuellinEngine", "RemoteSettings");
    ScriptingMethodPtr method = klass != nullptr ? ScriptingClassFindMethod(klass, "CallOnUpdate", 0) : nullptr;
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}
} // namespace

void InstallConnectPlatformHooks(bool install)
{
    QuellinEngine::Connect::SetDeviceDescriptionFunction(install ? &DescribeDevice : nullptr);
    SetConnectPreferencesSaveFunction(install ? &SavePreferences : nullptr);
    QuellinEngine::Connect::SetRemoteSettingsUpdateFunction(install ? &CallRemoteSettingsUpdate : nullptr);
}
