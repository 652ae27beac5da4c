#include "Runtime/Textures/GrabPassTextures.h"

#include <cmath>

#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
RectInt RoundRect(const Rectf& rect)
{
    const int32_t x = int32_t(std::floor(rect.x + 0.5f));
    const int32_t y = int32_t(std::floor(rect.y + 0.5f));
    return {x, y, int32_t(std::floor(rect.x + rect.width + 0.5f)) - x,
            int32_t(std::floor(rect.y + rect.height + 0.5f)) - y};
}

bool GetCamera(GrabPassCamera& camera)
{
    CurrentCameraInfo info;
    if (!GetCurrentCameraInfo(info))
        return false;
    camera.screenViewport = RoundRect(info.screenViewport);
    camera.targetRect = RoundRect(info.targetRect);
    camera.hdr = info.hdr;
    return true;
}

bool GetActiveTargetSize(int32_t& width, int32_t& height)
{
    const RenderTexture* active = RenderTexture::GetActive(0);
    if (active == nullptr)
        return false;
    width = active->GetWidth();
    height = active->GetHeight();
    return true;
}

RenderTexture* GetTemporary(int32_t width, int32_t height, bool hdr)
{
    return GetRenderTextureTempManager().GetTemporary(width, height, kDepthFormatNone,
                                                      hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0, 0, 0, 1);
}

void ReleaseTemporary(RenderTexture* texture)
{
    GetRenderTextureTempManager().ReleaseTemporary(texture);
}

void SetName(RenderTexture* texture, const char* name)
{
    texture->SetName(name);
}

void PrepareForGrab(RenderTexture* texture)
{
    texture->CreateSurfaces(nullptr, nullptr);
    RenderTexture::CorrectVerticalTexelSize(texture, true);
    texture->SetFilterMode(kTexFilterBilinear);
}

void GrabPixels(RenderTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RenderTexture::GrabPixels(texture, x, y, width, height);
}

RenderSurfaceBase* GetColorSurface(RenderTexture* texture)
{
    return texture->GetColorSurface();
}

void GetSize(RenderTexture* texture, int32_t& width, int32_t& height)
{
    width = texture->GetWidth();
    height = texture->GetHeight();
}

void GetTextureInfo(RenderTexture* texture, ShaderTextureInfo& info)
{
    texture->GetShaderTextureInfo(info);
}
} // namespace

void InstallGrabPassTextureHooks()
{
    GrabPassHooks hooks;
    hooks.getCurrentCamera = &GetCamera;
    hooks.getActiveTargetSize = &GetActiveTargetSize;
    hooks.getTemporary = &GetTemporary;
    hooks.releaseTemporary = &ReleaseTemporary;
    hooks.setName = &SetName;
    hooks.prepareForGrab = &PrepareForGrab;
    hooks.grabPixels = &GrabPixels;
    hooks.getColorSurface = &GetColorSurface;
    hooks.getSize = &GetSize;
    hooks.getTextureInfo = &GetTextureInfo;
    SetGrabPassHooks(hooks);
}
