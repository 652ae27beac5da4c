// The eye render textures of a VR device (see VREyeTextures.h).
#include "Runtime/Player/VR/VREyeTextures.h"

#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/RenderTargetSetup.h"
#include "Runtime/Player/VR/VRDeviceRecords.h"

namespace
{
constexpr uint32_t kEyeTextureHideFlags = 61;

void DestroyTexture(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    texture->Release();
    Object::Destroy(texture);
    texture = nullptr;
}

void DestroySetTextures(VREyeTextureSet& set)
{
    DestroyTexture(set.textures[0]);
    DestroyTexture(set.textures[1]);
    set.layout = 0;
}

void ClearTexture(RenderTexture* texture)
{
    if (texture == nullptr || !IsGfxDevice())
        return;
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    RenderTexture::SetActive(texture, 0, -1, texture->GetDimension() == kTexDim2DArray ? -1 : 0, 0);
    GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
}

// Draws source (its rectangle scale, offset) into a pixel rectangle of destination.
// Draws `source` (its texture coordinates scaled and offset) into `pixels` of the destination, or of
// the destination's array slice when one is given.
void DrawInto(RenderTexture* source, RenderTexture* destination, const RectInt& pixels, const Vector2f& scale,
              const Vector2f& offset, int32_t slice = -1)
{
    Material* material = ImageFilters::GetBlitCopyMaterial();
    if (material == nullptr || !IsGfxDevice() || source == nullptr || destination == nullptr)
        return;
    if (slice >= 0)
        RenderTexture::SetActive(destination, 0, -1, slice, 0);
    else
        ImageFilters::SetBlitTarget(destination, kBlitSetRenderTarget, 0);
    GetGfxDevice().SetViewport(pixels);
    ImageFilters::BlitMaterial(*GetGlobalShaderState(), source, destination, material, "VR eye copy",
                               material->GetShader(), 0, kBlitSetMainTexture, 0, scale, offset);
}
} // namespace

VREyeTextureManager::~VREyeTextureManager()
{
    Destroy();
}

VREyeTextureManager::Config VREyeTextureManager::ConfigFromState(const VRDeviceState& state, int32_t screenWidth,
                                                                 int32_t screenHeight)
{
    Config config;
    config.acceptedLayouts = state.acceptedLayouts;
    config.staging = state.staging != 0;
    config.eyeWidth = state.eyeWidth != 0 ? state.eyeWidth : uint32_t(screenWidth > 1 ? screenWidth / 2 : 1);
    config.eyeHeight = state.eyeHeight != 0 ? state.eyeHeight : uint32_t(screenHeight > 0 ? screenHeight : 1);
    config.setCount = state.eyeTextureSetCount;
    config.deviceFlip = state.flip != 0;
    config.colorFormat = state.colorFormat;
    return config;
}

int32_t VREyeTextureManager::EngineLayout(int32_t stereoPath, bool singlePassSupported, bool instancingSupported)
{
    if (stereoPath == 1 && singlePassSupported)
        return kVRLayoutDoubleWide;
    if (stereoPath == 2 && instancingSupported)
        return kVRLayoutArray;
    return kVRLayoutSeparate;
}

float VREyeTextureManager::ClampScale(float scale)
{
    if (!(scale >= kMinScale))
        return kMinScale;
    return scale > kMaxScale ? kMaxScale : scale;
}

int32_t VREyeTextureManager::ScaledSize(uint32_t size, float scale)
{
    const double pixels = std::floor(double(size) * double(scale) + 0.5);
    if (pixels >= 2147483647.0)
        return 2147483647;
    return pixels < 1.0 ? 1 : int32_t(pixels);
}

int64_t VREyeTextureManager::MemoryNeed(uint32_t eyeWidth, uint32_t eyeHeight, float scale, int32_t colorFormat,
                                        int32_t depthFormat, int32_t samples)
{
    const int32_t width = ScaledSize(eyeWidth, scale);
    const int32_t height = ScaledSize(eyeHeight, scale);
    const int32_t bytes =
        CalculateRenderTextureMemorySize(width, height, 1, colorFormat, depthFormat, kTexDim2D, false);
    // The size saturates at the 32-bit limit: a texture that large cannot be allocated.
    if (bytes <= 0 || bytes == 2147483647)
        return 0;
    return int64_t(bytes) * int64_t(samples < 1 ? 1 : samples);
}

bool VREyeTextureManager::CreateSet(VREyeTextureSet& set, int32_t layout, int32_t index, int32_t samples, bool depth,
                                    bool staging)
{
    const float scale = ClampScale(m_Config.scale);
    const int32_t eyeWidth = ScaledSize(m_Config.eyeWidth, scale);
    const int32_t eyeHeight = ScaledSize(m_Config.eyeHeight, scale);
    const int32_t depthFormat = !depth ? kDepthFormatNone : (m_Config.depth16 ? kDepthFormat16 : kDepthFormat24);
    set.layout = layout;
    const int32_t count = layout == kVRLayoutSeparate ? 2 : 1;
    for (int32_t eye = 0; eye < count; ++eye)
    {
        char name[64];
        int32_t width = eyeWidth;
        if (layout == kVRLayoutSeparate)
            std::snprintf(name, sizeof(name), "RTEyeTexture%s%d", eye == 0 ? "Left" : "Right", index);
        else if (layout == kVRLayoutDoubleWide)
        {
            std::snprintf(name, sizeof(name), "RTEyeTextureDoubleWide%d", index);
            width = DoubleWideWidth(eyeWidth);
        }
        else
            std::snprintf(name, sizeof(name), "RTEyeTextureArray%d", index);
        if (MemoryNeed(uint32_t(width), uint32_t(eyeHeight), 1.0f, m_Config.colorFormat, depthFormat, samples) <= 0)
            return false;
        auto* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return false;
        texture->ResetToDefaults();
        texture->SetHideFlags(kEyeTextureHideFlags);
        texture->SetName(name);
        texture->SetWidth(width);
        texture->SetHeight(eyeHeight);
        texture->SetColorFormat(m_Config.colorFormat);
        texture->SetDepthFormat(depthFormat);
        texture->SetSRGBReadWrite(m_Config.sRGB);
        texture->SetAntiAliasing(samples);
        texture->SetVRUsage(layout == kVRLayoutSeparate ? 1 : 2);
        texture->SetEyeTexture(true);
        texture->SetFlipProjection(!m_Config.deviceFlip);
        if (layout == kVRLayoutArray)
        {
            texture->SetDimension(kTexDim2DArray);
            texture->SetVolumeDepth(2);
        }
        texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
        set.textures[eye] = texture;
        // The device's sets get their surfaces now: their native handles go to the device.
        if (!staging && IsGfxDevice() && !texture->Create())
            return false;
    }
    return true;
}

bool VREyeTextureManager::Create(const Config& config)
{
    Destroy();
    m_Config = config;
    if (config.setCount <= 0)
        return true;
    const int32_t samples = config.samples < 1 ? 1 : config.samples;
    const bool direct = (config.acceptedLayouts & config.engineLayout) != 0 && !config.staging;
    int32_t setLayout = config.engineLayout;
    if (!direct)
    {
        if (!CreateSet(m_Staging, config.engineLayout, 0, samples, true, true))
        {
            Destroy();
            return false;
        }
        // The device's own layout: the first it accepts, in the order 1, 2, 4.
        for (int32_t layout : {kVRLayoutSeparate, kVRLayoutDoubleWide, kVRLayoutArray})
            if ((config.acceptedLayouts & layout) != 0)
            {
                setLayout = layout;
                break;
            }
    }
    m_Sets.resize(size_t(config.setCount));
    m_NativeColor.assign(size_t(config.setCount) * 2, nullptr);
    for (int32_t index = 0; index < config.setCount; ++index)
    {
        VREyeTextureSet& set = m_Sets[size_t(index)];
        if (!CreateSet(set, setLayout, index, direct ? samples : 1, direct, false))
        {
            Destroy();
            return false;
        }
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            RenderTexture* texture = set.textures[set.layout == kVRLayoutSeparate ? eye : 0];
            m_NativeColor[size_t(index) * 2 + size_t(eye)] =
                texture != nullptr && texture->IsCreated() ? reinterpret_cast<void*>(texture->GetNativeTexturePtr())
                                                           : nullptr;
        }
    }
    for (VREyeTextureSet* set : {&m_Staging})
        for (RenderTexture* texture : set->textures)
            ClearTexture(texture);
    for (VREyeTextureSet& set : m_Sets)
        for (RenderTexture* texture : set.textures)
            ClearTexture(texture);
    if (IsGfxDevice())
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    m_CurrentSet = 0;
    return true;
}

void VREyeTextureManager::Destroy()
{
    for (VREyeTextureSet& set : m_Sets)
        DestroySetTextures(set);
    m_Sets.clear();
    DestroySetTextures(m_Staging);
    m_NativeColor.clear();
    m_CurrentSet = 0;
}

void VREyeTextureManager::SelectFrame(uint32_t frameCounter)
{
    m_CurrentSet = m_Sets.empty() ? 0 : int32_t(frameCounter % uint32_t(m_Sets.size()));
}

const VREyeTextureSet* VREyeTextureManager::GetCurrentSet() const
{
    return m_Sets.empty() ? nullptr : &m_Sets[size_t(m_CurrentSet)];
}

RenderTexture* VREyeTextureManager::GetRenderTarget(int32_t eye) const
{
    const VREyeTextureSet* set = UsesStaging() ? &m_Staging : GetCurrentSet();
    if (set == nullptr)
        return nullptr;
    return set->layout == kVRLayoutSeparate ? set->textures[eye == 1 ? 1 : 0] : set->textures[0];
}

bool VREyeTextureManager::FindTexture(const RenderTexture* texture, int32_t& eye, int32_t& set) const
{
    for (size_t index = 0; index < m_Sets.size(); ++index)
        for (int32_t slot = 0; slot < 2; ++slot)
            if (texture != nullptr && m_Sets[index].textures[slot] == texture)
            {
                eye = slot;
                set = int32_t(index);
                return true;
            }
    return false;
}

bool VREyeTextureManager::FindNativeTexture(const void* native, int32_t& eye, int32_t& set) const
{
    for (size_t index = 0; index < m_NativeColor.size(); ++index)
        if (native != nullptr && m_NativeColor[index] == native)
        {
            set = int32_t(index / 2);
            eye = int32_t(index % 2);
            return true;
        }
    return false;
}

void* VREyeTextureManager::GetNativeColor(int32_t set, int32_t eye) const
{
    const size_t index = size_t(set) * 2 + size_t(eye);
    return set >= 0 && eye >= 0 && eye < 2 && index < m_NativeColor.size() ? m_NativeColor[index] : nullptr;
}

void VREyeTextureManager::CopyStagingIntoFrameSet(float viewportScale)
{
    const VREyeTextureSet* target = GetCurrentSet();
    if (!UsesStaging() || target == nullptr || !IsGfxDevice())
        return;
    const VREyeTextureSet& source = m_Staging;
    const bool sourceWide = source.layout == kVRLayoutDoubleWide;
    const bool targetWide = target->layout == kVRLayoutDoubleWide;
    if (sourceWide && targetWide)
    {
        RenderTexture* from = source.textures[0];
        if (from != nullptr && target->textures[0] != nullptr)
            Graphics::CopyTexture(from, 0, 0, 0, 0, from->GetWidth(), from->GetHeight(), target->textures[0], 0, 0, 0,
                                  0);
    }
    else if (!sourceWide && !targetWide)
    {
        // Per eye, texel for texel: a separate texture or an array's slice on either side.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            const bool fromArray = source.layout == kVRLayoutArray;
            const bool toArray = target->layout == kVRLayoutArray;
            RenderTexture* from = fromArray ? source.textures[0] : source.textures[eye];
            RenderTexture* to = toArray ? target->textures[0] : target->textures[eye];
            if (from == nullptr || to == nullptr)
                continue;
            Graphics::CopyTexture(from, fromArray ? eye : 0, 0, 0, 0, from->GetWidth(), from->GetHeight(), to,
                                  toArray ? eye : 0, 0, 0, 0);
        }
    }
    else if (sourceWide && target->layout == kVRLayoutArray)
    {
        // A double-wide texture is padded to a multiple of 256 texels, so its halves are wider than
        // an eye: each is drawn into its slice, as into a separate eye below.
        RenderTexture* to = target->textures[0];
        for (int32_t eye = 0; eye < 2 && to != nullptr; ++eye)
            DrawInto(source.textures[0], to, RectInt{0, 0, to->GetWidth(), to->GetHeight()}, Vector2f(0.5f, 1.0f),
                     Vector2f(float(eye) * 0.5f * viewportScale, 0.0f), eye);
    }
    else if (sourceWide)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            RenderTexture* to = target->textures[eye];
            ImageFilters::Blit(*GetGlobalShaderState(), source.textures[0], to, ImageFilters::GetBlitCopyMaterial(), 0,
                               kBlitSetRenderTarget, 0, Vector2f(0.5f, 1.0f),
                               Vector2f(float(eye) * 0.5f * viewportScale, 0.0f));
        }
    }
    else if (targetWide && source.layout == kVRLayoutArray)
    {
        // Each slice drawn over its half (wider than an eye: the texture is padded), through a 2D
        // copy of the slice, which the copy shader can sample.
        RenderTexture* from = source.textures[0];
        RenderTexture* to = target->textures[0];
        RenderTexture* slice = from != nullptr
                                   ? GetRenderTextureTempManager().GetTemporary(from->GetWidth(), from->GetHeight(), 0,
                                                                                from->GetColorFormat(), 0, 0, 0, 1)
                                   : nullptr;
        if (slice != nullptr && to != nullptr && (slice->IsCreated() || slice->Create()))
        {
            const int32_t half = to->GetWidth() / 2;
            for (int32_t eye = 0; eye < 2; ++eye)
                if (Graphics::CopyTexture(from, eye, 0, 0, 0, from->GetWidth(), from->GetHeight(), slice, 0, 0, 0, 0))
                    DrawInto(slice, to, RectInt{eye * half, 0, half, to->GetHeight()}, Vector2f(1.0f, 1.0f),
                             Vector2f(0.0f, 0.0f));
        }
        if (slice != nullptr)
            GetRenderTextureTempManager().ReleaseTemporary(slice);
    }
    else if (targetWide)
    {
        RenderTexture* to = target->textures[0];
        const int32_t half = to->GetWidth() / 2;
        for (int32_t eye = 0; eye < 2; ++eye)
            if (source.textures[eye] != nullptr)
                DrawInto(source.textures[eye], to, RectInt{eye * half, 0, half, to->GetHeight()}, Vector2f(1.0f, 1.0f),
                         Vector2f(0.0f, 0.0f));
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}
