#pragma once
// GraphicsCaps: what the active graphics device can do. Created with conservative defaults at
// start-up, filled once by the back end that creates the device, completed by
// DeriveDeferredSupport, and from then on only read (the device's SetActiveTier also writes
// activeTier).
//
//     const GraphicsCaps& caps = GetGraphicsCaps();
//     if (caps.shaderLevel >= 30 && caps.supportsRenderTextureFormat[format]) ...
//
//     EngineString refusal = CheckLinearRenderingSupport(GetGraphicsCaps());
//     if (!refusal.empty()) ...   // the player does not start on this device
//
// Written on the main thread during device creation; read from any thread afterwards.

#include <cstdint>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Strings/EngineString.h"

enum
{
    kTexFormatCount = 62,
    kRTFormatCount = 23,
    kDepthFormatCount = 3,
};

// Detection results of the OpenGL ES back end (all zero on other devices).
struct GraphicsCapsGLES
{
    int32_t featureLevel; // 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 with extension pack, 5-12 desktop
    int32_t majorVersion;
    int32_t minorVersion;
    bool forceClamped;
    bool hasShaderTextureLod;
};

struct GraphicsCaps
{
    GraphicsCaps();

    EngineString rendererName;
    EngineString vendorName;
    EngineString driverVersion;
    EngineString deviceVersion;
    EngineString driverName;
    int32_t vendorID;
    int32_t rendererID;
    int32_t shaderLevel;
    // Graphics tier 0..2: picks the tier settings of the graphics settings and the tiered
    // sub-programs of shaders.
    int32_t activeTier;
    uint32_t alwaysPresentVertexChannels;
    float videoMemoryMB;
    bool usesOpenGLTextureCoords;
    // Reversed depth: device projections map the near plane to depth 1 and the far plane to 0.
    bool flipsProjectionY;
    int32_t maxAnisoLevel;
    int32_t maxTexImageUnits;
    int32_t maxTextureSize;
    int32_t maxCubeMapSize;
    int32_t maxTextureArraySlices; // slices of a 2D-array texture (six per cube of a cube array)
    int32_t maxRenderTextureSize;
    int32_t maxMRTs;
    bool hasDeferredHDR;
    int32_t maxRandomWriteTargets;
    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasMultiSample;
    bool hasMultiSampleAutoResolve;
    bool hasMultiSampleBackBuffer;
    // Multisampled render textures that the device resolves when they are read.
    bool hasMsaaRenderTextures;
    // Cameras never draw multisampled, whatever the quality level asks.
    bool msaaDisabledForCameras;
    // A camera with image filters draws into a multisampled intermediate of its anti-aliasing.
    bool msaaIntermediateForImageFilters;
    bool hasResolveStoreAction;
    bool hasStoreAndResolveAction;
    bool hasSeparateMRTBlend;
    bool hasBlendMinMax;
    bool hasAdvancedBlend;
    bool hasAdvancedBlendCoherent;
    bool hasTimerQuery;
    bool supportsTextureFormat[kTexFormatCount];
    bool supportsRenderTextureFormat[kRTFormatCount];
    bool supportsRandomWriteFormat[kRTFormatCount];
    uint32_t sampleCountMaskLinear[kRTFormatCount];
    uint32_t sampleCountMaskSRGB[kRTFormatCount];
    uint32_t sampleCountMaskDepth[kDepthFormatCount];
    bool hasHalfFloatFiltering;
    bool hasFloatFiltering;
    bool hasDepthFiltering;
    bool hasNativeQuads;
    bool supports3DTextures;
    bool supports2DArrayTextures;
    bool supportsCubeArrayTextures;
    int32_t npotSupport; // 0 none, 1 restricted, 2 full
    int32_t npotRenderTextureSupport;
    bool hasSRGBReadWrite;
    bool supportsComputeShaders;
    bool supportsInstancing;
    bool supportsRenderToCubemap;
    bool supports3DRenderTextures;
    bool supportsShadowMaps;
    bool hasNativeDepthTexture;
    bool hasStencilInDepthTexture;
    bool hasNativeShadowMap;
    bool hasHalfFloatVertices;
    bool supportsDeferredLighting;
    bool isDesktopClassGPU;
    // A device whose soft-shadow filtering is too slow or broken: its lights cast hard shadows.
    bool disableSoftShadows;
    // Image effects (and the screen-space shadow mask) render into targets of the screen's size,
    // which is rarely a power of two: a device sets this with its render-texture support.
    bool supportsImageEffects;
    int32_t supportsSparseTextures;
    bool isOpenGLES2;
    GraphicsCapsGLES gles;

    // supportsDeferredLighting = shader level 30 or more, depth render textures (format 1), and
    // at least 450 MiB of physical memory (a reported 0 does not count against it); then the
    // deferred-support callbacks run, in registration order, and may clear it.
    void DeriveDeferredSupport(int32_t physicalMemoryMB);
    // What the deferred paths need of the device beyond the rule above: a callback clears
    // supportsDeferredLighting when its path cannot run on the record it is given.
    static CallbackArray<GraphicsCaps&>& GetDeferredSupportCallbacks();
    // Empties and frees the five strings (device destruction).
    void ReleaseStrings();
    // Back to the construction defaults (tests, and a device created again).
    void ResetToDefaults();
};

GraphicsCaps& GetGraphicsCaps();

// Empty when the device may be used, else the refusal text. The record form reads the main
// device's renderer code (4 without a device) and the project's colour space.
EngineString CheckLinearRenderingSupport(const GraphicsCaps& caps, int32_t rendererCode, bool linearColorSpace);
EngineString CheckLinearRenderingSupport(const GraphicsCaps& caps);

// Whether the project renders in linear colour space; the player settings install it.
typedef bool ActiveColorSpaceIsLinearFunction();
void SetActiveColorSpaceIsLinearFunction(ActiveColorSpaceIsLinearFunction* function);
// The installed answer; false (gamma) while none is installed.
bool IsActiveColorSpaceLinear();
