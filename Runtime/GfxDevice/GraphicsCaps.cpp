#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
StaticObjectHolder<GraphicsCaps> s_GraphicsCaps(kMemGfxDevice, "GraphicsCaps", "gGraphicsCaps", 1);
ActiveColorSpaceIsLinearFunction* s_ColorSpaceIsLinear = nullptr;

void SetDefaults(GraphicsCaps& caps)
{
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderLevel = 20;
    caps.activeTier = 2;
    caps.alwaysPresentVertexChannels = 4;
    caps.videoMemoryMB = 16.0f;
    caps.usesOpenGLTextureCoords = false;
    caps.flipsProjectionY = false;
    caps.maxAnisoLevel = 1;
    caps.maxTexImageUnits = 8;
    caps.maxTextureSize = 256;
    caps.maxCubeMapSize = 64;
    caps.maxTextureArraySlices = 256;
    caps.maxRenderTextureSize = 128;
    caps.maxMRTs = 1;
    caps.hasDeferredHDR = false;
    caps.maxRandomWriteTargets = 0;
    caps.hasAnisoFilter = caps.hasMipLevelBias = caps.hasMipMaxLevel = false;
    caps.hasMultiSample = caps.hasMultiSampleAutoResolve = caps.hasMultiSampleBackBuffer = false;
    caps.hasMsaaRenderTextures = caps.msaaDisabledForCameras = caps.msaaIntermediateForImageFilters = false;
    caps.hasResolveStoreAction = caps.hasStoreAndResolveAction = false;
    caps.hasSeparateMRTBlend = caps.hasBlendMinMax = caps.hasAdvancedBlend = caps.hasAdvancedBlendCoherent = false;
    caps.hasTimerQuery = false;
    std::memset(caps.supportsTextureFormat, 0, sizeof(caps.supportsTextureFormat));
    std::memset(caps.supportsRenderTextureFormat, 0, sizeof(caps.supportsRenderTextureFormat));
    // The two "default" render texture formats.
    caps.supportsRenderTextureFormat[7] = true;
    caps.supportsRenderTextureFormat[9] = true;
    std::memset(caps.supportsRandomWriteFormat, 1, sizeof(caps.supportsRandomWriteFormat));
    std::memset(caps.sampleCountMaskLinear, 0xFF, sizeof(caps.sampleCountMaskLinear));
    std::memset(caps.sampleCountMaskSRGB, 0xFF, sizeof(caps.sampleCountMaskSRGB));
    std::memset(caps.sampleCountMaskDepth, 0xFF, sizeof(caps.sampleCountMaskDepth));
    caps.hasHalfFloatFiltering = caps.hasFloatFiltering = caps.hasDepthFiltering = true;
    caps.hasNativeQuads = false;
    caps.supports3DTextures = caps.supports2DArrayTextures = caps.supportsCubeArrayTextures = false;
    caps.npotSupport = 0;
    caps.npotRenderTextureSupport = 0;
    caps.hasSRGBReadWrite = false;
    caps.supportsComputeShaders = false;
    caps.supportsInstancing = false;
    caps.supportsRenderToCubemap = true;
    caps.supports3DRenderTextures = false;
    caps.supportsShadowMaps = true;
    caps.hasNativeDepthTexture = false;
    caps.hasStencilInDepthTexture = false;
    caps.hasNativeShadowMap = true;
    caps.hasHalfFloatVertices = false;
    caps.supportsDeferredLighting = false;
    caps.isDesktopClassGPU = true;
    caps.disableSoftShadows = false;
    caps.supportsImageEffects = true;
    caps.supportsSparseTextures = 0;
    caps.isOpenGLES2 = false;
    caps.gles = GraphicsCapsGLES();
}
} // namespace

GraphicsCaps::GraphicsCaps()
{
    SetDefaults(*this);
}

void GraphicsCaps::ResetToDefaults()
{
    ReleaseStrings();
    SetDefaults(*this);
}

void GraphicsCaps::DeriveDeferredSupport(int32_t physicalMemoryMB)
{
    supportsDeferredLighting =
        shaderLevel >= 30 && supportsRenderTextureFormat[1] && (physicalMemoryMB >= 450 || physicalMemoryMB == 0);
    GetDeferredSupportCallbacks().Invoke(*this);
}

CallbackArray<GraphicsCaps&>& GraphicsCaps::GetDeferredSupportCallbacks()
{
    static CallbackArray<GraphicsCaps&> s_Callbacks;
    return s_Callbacks;
}

void GraphicsCaps::ReleaseStrings()
{
    EngineString* strings[] = {&rendererName, &vendorName, &driverVersion, &deviceVersion, &driverName};
    for (EngineString* text : strings)
    {
        text->clear();
        text->shrink_to_fit();
    }
}

GraphicsCaps& GetGraphicsCaps()
{
    if (GraphicsCaps* caps = s_GraphicsCaps.Get())
        return *caps;
    // Before the static initialisers run (and after their clean-up) readers see the defaults.
    static GraphicsCaps s_Defaults;
    return s_Defaults;
}

EngineString CheckLinearRenderingSupport(const GraphicsCaps& caps, int32_t rendererCode, bool linearColorSpace)
{
    const char* name = caps.rendererName.c_str();
    if (!caps.hasSRGBReadWrite && rendererCode != kGfxRendererNull && linearColorSpace)
        return EngineString(FormatString("Your GPU (%s) or driver doesn't support linear rendering", name));

    const int major = caps.gles.majorVersion;
    const int minor = caps.gles.minorVersion;
    const int version = major * 10 + minor;
    if (rendererCode == kGfxRendererOpenGLES20 || rendererCode == kGfxRendererOpenGLES3x)
    {
        const int level = caps.gles.featureLevel;
        if ((level == 3 || level == 4) && version < 31)
            return EngineString(
                FormatString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                             name, major, minor));
        if (level == 1 && version < 20)
            return EngineString(
                FormatString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                             name, major, minor));
        if (level == 2)
        {
            if (version == 0)
                return EngineString(FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", name));
            if (version < 30)
                return EngineString(FormatString(
                    "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name,
                    major, minor));
        }
        return EngineString();
    }
    if (rendererCode == kGfxRendererOpenGLCore && version < 32)
        return EngineString(FormatString(
            "OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name, major, minor));
    return EngineString();
}

EngineString CheckLinearRenderingSupport(const GraphicsCaps& caps)
{
    const int32_t renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    const bool linear = s_ColorSpaceIsLinear != nullptr && s_ColorSpaceIsLinear();
    return CheckLinearRenderingSupport(caps, renderer, linear);
}

void SetActiveColorSpaceIsLinearFunction(ActiveColorSpaceIsLinearFunction* function)
{
    s_ColorSpaceIsLinear = function;
}

bool IsActiveColorSpaceLinear()
{
    return s_ColorSpaceIsLinear != nullptr && s_ColorSpaceIsLinear();
}
