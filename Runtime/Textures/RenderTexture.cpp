#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_CLASS(RenderTexture, 84, "")

namespace
{
RenderTexture* s_FirstLive = nullptr;
int32_t s_LiveCount = 0;
RenderTextureCameraHooks s_CameraHooks;

bool IsPow2(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

void LogTextureMessage(const std::string& message, int32_t instanceID, uint32_t mode = kLogModeError)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, mode, instanceID);
}

// Bytes per pixel of the colour formats, for memory accounting.
constexpr int32_t kRTFormatBytes[kRTFormatLast + 1] = {4, 4, 8, 4, 2, 2,  2, 4, 4, 8, 8, 16,
                                                       8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
constexpr int32_t kDepthFormatBytes[3] = {0, 2, 4};

int32_t DeviceFormatFor(int32_t colorFormat)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (colorFormat == kRTFormatDefaultHDR)
        return device != nullptr ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    if (colorFormat == kRTFormatDefault)
        return device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    return colorFormat;
}

void AddRenderTextureBytes(int64_t delta)
{
    if (GfxDevice* device = GetGfxDevicePointer())
        device->GetFrameStats().ChangeRenderTextureBytes(delta);
}
} // namespace

// ---- Hooks ---------------------------------------------------------------------------------------

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    s_CameraHooks = hooks;
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return s_CameraHooks;
}

bool GetCurrentCameraInfo(CurrentCameraInfo& info)
{
    info = CurrentCameraInfo{};
    return s_CameraHooks.getCurrentCamera != nullptr && s_CameraHooks.getCurrentCamera(info);
}

// ---- Sizes ---------------------------------------------------------------------------------------

int32_t GetRenderTextureFormatBytesPerPixel(int32_t colorFormat)
{
    if (colorFormat < 0 || colorFormat > kRTFormatLast)
        return 0;
    return kRTFormatBytes[colorFormat];
}

int32_t CalculateRenderTextureMemorySize(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                         int32_t depthFormat, int32_t dimension, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int64_t bytes = GetRenderTextureFormatBytesPerPixel(colorFormat);
    if ((colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
        (colorFormat == kRTFormatShadowmap && caps.hasNativeShadowMap))
        bytes = 0;
    const int64_t pixels = int64_t(std::max(width, 0)) * int64_t(std::max(height, 0));
    int64_t color = bytes * pixels;
    if (dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == 6)
        color *= std::max(volumeDepth, 1);
    else if (dimension == kTexDimCube)
        color *= 6;
    if (mipMap && !caps.isOpenGLES2)
        color += color / 3;
    const int64_t depthBytes = depthFormat >= 0 && depthFormat <= 2 ? kDepthFormatBytes[depthFormat] : 0;
    const int64_t total = color + depthBytes * pixels;
    return int32_t(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

void SetTexturePropertyDefaultPlacement(const Texture& texture, FastPropertyName name, ShaderPropertySheet& sheet)
{
    ShaderTextureInfo info;
    texture.GetShaderTextureInfo(info);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureWithScaleOffset(name, &info, scale, offset);
}

// ---- Object --------------------------------------------------------------------------------------

RenderTexture::RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (GfxDevice* device = GetRealGfxDevicePointer())
        m_DepthTextureID = device->CreateTextureID();
}

RenderTexture::~RenderTexture()
{
    if (m_DepthTextureID != 0)
        if (GfxDevice* device = GetRealGfxDevicePointer())
            device->FreeTextureID(m_DepthTextureID);
}

void RenderTexture::CleanupBeforeDestroy()
{
    Release();
    if (s_CameraHooks.releaseTargetTexture != nullptr)
        s_CameraHooks.releaseTargetTexture(this);
    UnlinkFromList();
    if (m_DepthTextureID != 0)
        TextureIdRegistry::Remove(m_DepthTextureID);
    Super::CleanupBeforeDestroy();
}

void RenderTexture::LinkIntoList()
{
    UnlinkFromList();
    m_Next = s_FirstLive;
    m_Prev = nullptr;
    if (s_FirstLive != nullptr)
        s_FirstLive->m_Prev = this;
    s_FirstLive = this;
    m_Linked = true;
    ++s_LiveCount;
}

void RenderTexture::UnlinkFromList()
{
    if (!m_Linked)
        return;
    if (m_Prev != nullptr)
        m_Prev->m_Next = m_Next;
    else
        s_FirstLive = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
    m_Linked = false;
    --s_LiveCount;
}

int32_t RenderTexture::GetLiveCount()
{
    return s_LiveCount;
}

// Out-of-range enumerations read from a file go back to their defaults; sizes are settled by
// AwakeAfterLoad.
void RenderTexture::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ColorFormat < 0 || m_ColorFormat > kRTFormatLast)
        m_ColorFormat = kRTFormatARGB32;
    if (m_DepthFormat < 0 || m_DepthFormat > kDepthFormat24)
        m_DepthFormat = kDepthFormat24;
    if (m_Dimension < kTexDim2D || m_Dimension > 6)
        m_Dimension = kTexDim2D;
}

void RenderTexture::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    CheckConsistency();
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthFormat())
        m_MipMap = false;
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    if ((!IsPow2(m_Width) || !IsPow2(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthFormat())
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    LinkIntoList();
    UpdateMipCountAndTexelSize(m_MipMap);
}

bool RenderTexture::IsDepthFormat() const
{
    return m_ColorFormat == kRTFormatDepth || m_ColorFormat == kRTFormatShadowmap;
}

int32_t RenderTexture::GetImageCount() const
{
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray || m_Dimension == 6)
        return m_VolumeDepth;
    return m_Dimension == kTexDimCube ? 6 : 1;
}

int64_t RenderTexture::GetRuntimeMemorySize() const
{
    return int64_t(CalculateRenderTextureMemorySize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                                                    m_Dimension, m_MipMap)) *
           m_AntiAliasing;
}

// ---- Setters -------------------------------------------------------------------------------------

void RenderTexture::LogRefusal(const char* message) const
{
    LogTextureMessage(message, GetInstanceID());
}

void RenderTexture::SetWidth(int32_t width)
{
    if (IsCreated())
    {
        LogRefusal("Setting width of already created render texture is not supported!");
        return;
    }
    m_Width = width;
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetHeight(int32_t height)
{
    if (IsCreated())
    {
        LogRefusal("Setting height of already created render texture is not supported!");
        return;
    }
    m_Height = height;
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetColorFormat(int32_t format)
{
    if (format == kRTFormatDefault)
        format = DeviceFormatFor(kRTFormatDefault);
    if (uint32_t(format) > uint32_t(kRTFormatLast))
    {
        LogTextureMessage("Invalid RenderTextureFormat!", 0);
        return;
    }
    if (IsCreated())
    {
        LogRefusal("Setting color format of already created render texture is not supported!");
        return;
    }
    m_ColorFormat = format;
    if (IsDepthFormat() || m_EyeTexture)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    if (uint32_t(format) > uint32_t(kDepthFormat24))
    {
        LogTextureMessage("Invalid DepthBufferFormat!", 0);
        return;
    }
    if (format == m_DepthFormat)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting depth format of already created render texture is not supported!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension < kTexDim2D || dimension > 6)
    {
        LogTextureMessage(FormatString("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, "
                                       "CubeArray are supported)",
                                       dimension),
                          GetInstanceID());
        return;
    }
    if (dimension == m_Dimension)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting dimension of already created render texture is not supported!");
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        LogTextureMessage("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (samples == m_AntiAliasing)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting anti-aliasing of already created render texture is not supported!");
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetSRGBReadWrite(bool enable)
{
    const GfxDevice* device = GetGfxDevicePointer();
    const int32_t defaultHDR = device != nullptr ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    const bool value = enable && IsActiveColorSpaceLinear() && m_ColorFormat != defaultHDR;
    if (value == m_SRGB)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting sRGB mode of already created render texture is not supported!");
        return;
    }
    m_SRGB = value;
}

void RenderTexture::SetVRUsage(int32_t usage)
{
    if (usage == m_VRUsage)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting VR usage of already created render texture is not supported!");
        return;
    }
    m_VRUsage = usage;
}

void RenderTexture::SetVolumeDepth(int32_t depth)
{
    if (depth == m_VolumeDepth)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting volume depth of already created render texture is not supported!");
        return;
    }
    m_VolumeDepth = depth;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting mipmap generation of already created render texture is not supported!");
        return;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetEyeTexture(bool eye)
{
    if (eye == m_EyeTexture)
        return;
    if (IsCreated())
    {
        LogRefusal("Setting eye texture of already created render texture is not supported!");
        return;
    }
    m_EyeTexture = eye;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (IsCreated())
    {
        LogRefusal("Setting mipmap mode of already created render texture is not supported!");
        return;
    }
    m_MipMap = CanUseMipMap(mipMap);
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetDepthCompareMode(int32_t mode)
{
    if (mode == m_DepthCompareMode || m_ColorFormat != kRTFormatShadowmap)
        return;
    m_DepthCompareMode = mode;
    ApplySettings();
}

// Mipmapped render textures need OpenGL ES 3 (or any device but ES 2).
bool RenderTexture::CanUseMipMap(bool mipMap) const
{
    return mipMap && !GetGraphicsCaps().isOpenGLES2;
}

void RenderTexture::UpdateMipCountAndTexelSize(bool mipMap)
{
    m_MipCount = 1;
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
        if (mipMap && m_Width > 0 && m_Height > 0)
            m_MipCount = CalculateMipMapCount(uint32_t(m_Width), uint32_t(m_Height), 1);
    }
}

void RenderTexture::ResetSettingsForReuse()
{
    m_TextureSettings.Reset();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    m_TextureSettings.m_Aniso = 0;
    ApplySettings();
}

void RenderTexture::ApplySettings()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsDepthFormat() || m_DepthTextureBound || m_EyeTexture)
        m_TextureSettings.m_Aniso = 0;
    const int32_t f = m_ColorFormat;
    const bool half = f == kRTFormatDepth || f == kRTFormatARGBHalf || f == kRTFormatShadowmap ||
                      f == kRTFormatRGHalf || f == kRTFormatRHalf;
    const bool full = f == kRTFormatARGBFloat || f == kRTFormatRGFloat || f == kRTFormatRFloat;
    if ((half && !caps.hasHalfFloatFiltering) || (full && !caps.hasFloatFiltering) ||
        (f == kRTFormatDepth && !caps.hasDepthFiltering))
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
    if (!IsGfxDevice())
        return;
    const bool notPowerOfTwo = !IsPow2(m_Width) || !IsPow2(m_Height);
    const int32_t colorSpace = IsActiveColorSpaceLinear() ? m_ColorSpace : 0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetDepthCompareMode(), notPowerOfTwo);
    if (m_DepthTextureBound)
        m_TextureSettings.Apply(m_DepthTextureID, GetDimension(), HasMipMap(), colorSpace, GetDepthCompareMode(),
                                notPowerOfTwo);
}

// ---- Surfaces ------------------------------------------------------------------------------------

// The device marks a surface its back end could not make with the bit the texture also uses for
// surfaces that are never sampled, so a failure shows only where that bit was not asked for.
bool RenderTexture::ResolveFailed(RenderSurfaceBase* surface, uint32_t requestedFlags) const
{
    if (surface == nullptr)
        return true;
    return (requestedFlags & kSurfaceCreateFailed) == 0 && (surface->flags & kSurfaceCreateFailed) != 0;
}

bool RenderTexture::CreateSurfaces(const RenderSurfaceBase* colorAlias, const RenderSurfaceBase* depthAlias)
{
    if (IsCreated())
        return true;
    DestroySurfaces();
    const int32_t id = GetInstanceID();
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();

    if (m_Width < 1 || m_Height < 1)
    {
        LogTextureMessage("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPow2(m_Width) || !IsPow2(m_Height) || m_Width != m_Height))
    {
        LogTextureMessage("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          id);
        return false;
    }
    const int32_t maxSize = caps.maxRenderTextureSize;
    if (m_Width > maxSize || m_Height > maxSize)
    {
        if (!IsPow2(m_Width) || !IsPow2(m_Height))
        {
            LogTextureMessage("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        if (maxSize <= 3)
        {
            LogTextureMessage(
                FormatString("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", maxSize), id);
            return false;
        }
        while (m_Width > maxSize || m_Height > maxSize)
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    if (m_ColorFormat < 0 || m_ColorFormat > kRTFormatLast || !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        LogTextureMessage(FormatString("RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat), id);
        return false;
    }
    if (m_RandomWrite && !caps.supportsRandomWriteFormat[m_ColorFormat])
    {
        LogTextureMessage(
            FormatString("RenderTexture.Create failed: format unsupported for random writes - %d.", m_ColorFormat), id);
        return false;
    }
    if ((!IsPow2(m_Width) || !IsPow2(m_Height)) && caps.npotRenderTextureSupport == 0)
    {
        LogTextureMessage("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.supportsRenderToCubemap || IsDepthFormat()))
    {
        LogTextureMessage("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.supports3DTextures || (!caps.supports3DRenderTextures && !m_RandomWrite)))
    {
        LogTextureMessage("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim2DArray && !caps.supports2DArrayTextures)
    {
        LogTextureMessage("RenderTexture.Create failed: 2DArray textures are not supported.", id);
        return false;
    }
    if (m_Dimension == 6 && !caps.supportsCubeArrayTextures)
    {
        LogTextureMessage("RenderTexture.Create failed: CubeArray textures are not supported.", id);
        return false;
    }
    if (m_DepthFormat < 0 || m_DepthFormat > kDepthFormat24)
        m_DepthFormat = kDepthFormat24;

    const bool depthOnly = (m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
                           (m_ColorFormat == kRTFormatShadowmap && caps.hasNativeShadowMap);
    if (depthOnly && m_DepthFormat == kDepthFormatNone)
    {
        LogTextureMessage("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                          "Changing to a 16 bit depth buffer.",
                          id, kLogModeWarning);
        m_DepthFormat = kDepthFormat16;
    }
    bool mips = CanUseMipMap(m_MipMap) && IsPow2(m_Width) && IsPow2(m_Height);
    const int32_t deviceFormat = DeviceFormatFor(m_ColorFormat);

    int32_t samples = 1;
    if (caps.hasMultiSample && m_Dimension == kTexDim2D)
    {
        const int32_t aa = std::clamp(m_AntiAliasing, 1, 8);
        const uint32_t colorMask =
            deviceFormat >= 0 && deviceFormat <= kRTFormatLast
                ? (m_SRGB ? caps.sampleCountMaskSRGB[deviceFormat] : caps.sampleCountMaskLinear[deviceFormat])
                : 0u;
        const uint32_t mask = colorMask & caps.sampleCountMaskDepth[m_DepthFormat];
        for (int32_t n = aa; n >= 2; n /= 2)
            if ((mask >> n) & 1u)
            {
                samples = n;
                break;
            }
    }
    mips = mips && samples < 2;
    const bool separateResolve = samples >= 2 && !caps.hasMultiSampleAutoResolve;

    TextureID colorID = 0, resolveID = 0, depthID = 0;
    if (depthOnly)
    {
        depthID = samples == 1 ? m_TexID : 0;
        m_DepthTextureBound = false;
    }
    else
    {
        if (separateResolve)
            resolveID = m_TexID;
        else
            colorID = m_TexID;
        m_DepthTextureBound =
            m_Dimension == kTexDim2D && samples == 1 && m_DepthFormat != kDepthFormatNone && caps.hasNativeDepthTexture;
        depthID = m_DepthTextureBound ? m_DepthTextureID : 0;
    }

    uint32_t colorFlags = 0;
    if (mips)
        colorFlags |= kRTSurfaceMipmap;
    if (m_GenerateMips)
        colorFlags |= kRTSurfaceAutoGenMips;
    if (m_SRGB)
        colorFlags |= kRTSurfaceSRGB;
    if (m_RandomWrite)
        colorFlags |= kRTSurfaceRandomWrite;
    if (depthOnly || (colorID == 0 && samples == 1))
        colorFlags |= kRTSurfaceNeverUsed;
    if (m_VRUsage != 0)
        colorFlags |= kRTSurfaceVR;

    bool failed = false;
    if (colorAlias != nullptr)
        m_ColorSurface = device->CreateAliasRenderSurface(colorID, colorAlias);
    else
    {
        m_ColorSurface = device->CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth,
                                                          m_Dimension, deviceFormat, colorFlags);
        failed = failed || ResolveFailed(m_ColorSurface, colorFlags);
    }
    if (separateResolve && !failed)
    {
        m_ResolveSurface = device->CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                            deviceFormat, colorFlags);
        failed = failed || ResolveFailed(m_ResolveSurface, colorFlags);
    }

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowmap)
    {
        depthFlags |= kRTSurfaceShadowMap;
        m_DepthCompareMode = 0;
    }
    if (m_DepthSurfaceFlag)
        depthFlags |= kRTSurfaceDepthFlag;
    if (depthID == 0 && m_DepthFormat == kDepthFormatNone)
        depthFlags |= kRTSurfaceNeverUsed;
    if (!failed)
    {
        if (depthAlias != nullptr)
            m_DepthSurface = device->CreateAliasRenderSurface(depthID, depthAlias);
        else
        {
            if (m_DepthFormat == kDepthFormatNone)
                depthFlags |= kRTSurfaceNoDepth;
            m_DepthSurface = device->CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension,
                                                              m_DepthFormat, depthFlags);
            failed = ResolveFailed(m_DepthSurface, depthFlags);
        }
    }
    if (failed || m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        LogTextureMessage("RenderTexture.Create failed", id);
        DestroySurfaces();
        m_DepthTextureBound = false;
        return false;
    }

    m_RegisteredMemory = int32_t(std::min<int64_t>(GetRuntimeMemorySize(), std::numeric_limits<int32_t>::max()));
    AddRenderTextureBytes(m_RegisteredMemory);
    TextureIdRegistry::Insert(m_TexID, this);
    if (m_DepthTextureBound)
        TextureIdRegistry::Insert(m_DepthTextureID, this);
    if (m_CreatedFromScript)
    {
        device->SetRenderSurfaceFlags(m_ColorSurface, 2, ~3u);
        device->SetRenderSurfaceFlags(m_DepthSurface, 2, ~3u);
    }
    device->SetRenderSurfaceName(m_ColorSurface, GetName());
    device->SetRenderSurfaceName(m_DepthSurface, GetName());
    RenderSurfaceOwnerMap::Insert(m_ColorSurface, this);
    RenderSurfaceOwnerMap::Insert(m_DepthSurface, this);
    SetStoredColorSpace(m_SRGB ? 1 : 0);
    UpdateMipCountAndTexelSize(mips);
    ApplySettings();
    return true;
}

void RenderTexture::Release()
{
    if (IsCreated() && GetActive(0) == this)
    {
        LogTextureMessage("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr, 0, -1, 0, 0);
    }
    DestroySurfaces();
}

void RenderTexture::DestroySurfaces()
{
    if (m_ColorSurface == nullptr && m_ResolveSurface == nullptr && m_DepthSurface == nullptr)
        return;
    RenderSurfaceOwnerMap::Remove(m_ColorSurface);
    RenderSurfaceOwnerMap::Remove(m_DepthSurface);
    AddRenderTextureBytes(-int64_t(m_RegisteredMemory));
    m_RegisteredMemory = 0;
    GfxDevice* device = GetGfxDevicePointer();
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        if (s_CameraHooks.releaseTargetSurface != nullptr)
            s_CameraHooks.releaseTargetSurface(*surface);
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::DiscardContents()
{
    if (IsCreated())
        DiscardSurfaceContents(this, true, true);
}

RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    texture->CreateSurfaces(nullptr, nullptr);
    return texture->IsCreated() ? texture : nullptr;
}

void RenderTexture::ReleaseAll()
{
    SetActive(nullptr, 0, -1, 0, 0);
    for (RenderTexture* texture = s_FirstLive; texture != nullptr; texture = texture->m_Next)
        texture->Release();
}

// ---- Stored form ---------------------------------------------------------------------------------

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)
