#pragma once
// GlesCaps: what the OpenGL ES back end found out about the driver (InitGraphicsCapsGLES) and
// what its own code reads back: context level, limits, GPU family and one flag per feature.
// The general answers that GraphicsCaps has a field for (texture sizes, MSAA, format tables,
// renderer strings ...) are written there; this record keeps the back end's own detail and the
// general answers GraphicsCaps does not carry.
//
//     const GlesCaps& gles = GetGlesCaps();
//     if (gles.hasTextureStorage) ...
//
// Written once on the GL thread while the device starts; read-only afterwards.

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"

class GlesApi;
struct GraphicsCaps;

enum GlesContextLevel : int32_t
{
    kGlesLevelNone = 0,
    kGlesLevelES2 = 1,
    kGlesLevelES3 = 2,
    kGlesLevelES31 = 3,
    kGlesLevelES31AEP = 4,
    kGlesLevelGL32 = 5, // 5..12: desktop OpenGL 3.2 .. 4.5
    kGlesLevelGL45 = 12,
};

inline bool IsGlesLevelES(int32_t level)
{
    return level >= 1 && level <= 4;
}
inline bool IsGlesLevelES3(int32_t level)
{
    return level >= 2 && level <= 4;
}
inline bool IsGlesLevelDesktop(int32_t level)
{
    return level >= 5 && level <= 12;
}

struct GlesCaps
{
    int32_t level;
    bool forceClamped;
    int32_t maxVertexAttribs;
    int32_t maxSamples;
    int32_t hasVertexTextures;
    int32_t maxUniformBufferBindings;
    int32_t maxTransformFeedbackBuffers;
    int32_t maxShaderStorageBufferBindings;
    int32_t maxAtomicCounterBufferBindings;
    int32_t maxUniformBlockSize;
    int32_t maxVertexUniformComponents;
    int32_t esMajorVersion;
    int32_t programTypes[10];
    int32_t programTypeCount;
    int32_t backbufferFormat;
    int32_t transferBufferTarget;
    bool isPowerVR, isMali, isAdreno, isTegra, isIntel, isNvidia, isAmd, isVivante;
    bool isLegacyES2Gpu;
    bool isAdrenoES;
    bool isTileBased;
    bool hasSRGBDecode;
    bool hasES3CompatibilityExt, hasES31CompatibilityExt;
    bool hasProgramBinary;
    bool hasGeometryShader, hasTessellationShader;
    bool hasUniformBuffer;
    bool hasDebugLabel;
    bool hasBlitFramebuffer;
    bool hasReadDrawFramebuffers;
    uint32_t drawFramebufferTarget;
    bool hasBlitScaled;
    bool hasInvalidateFramebuffer;
    bool hasDrawBuffers;
    bool needsES2CompatibleShaders;
    bool hasDepth24;
    int32_t textureSwizzleMode; // 0 none, 1 BGRA formats only, 2 texture swizzle
    bool hasTextureStorage;
    bool isES;
    bool hasTextureBaseLevel;
    bool hasCopyImage;
    bool isDesktopContext;
    bool hasTextureStorageES2;
    bool hasSamplerObjects;
    bool hasMapBuffer, hasMapBufferRange, hasCopyBuffer;
    bool isES31OrDesktop;
    bool hasDrawIndirect, hasBaseVertex;
    bool hasPackedDepthStencil;
    bool isLevel2Plus, isES3OrDesktop;
    bool hasHighpFragment;
    bool hasShaderTextureLod;
    bool isVivanteES;
    bool hasMaxLevel;
    bool noDepthCubemap;
    bool isMaliES;
    bool isDesktopLevel;
    bool hasES2Compatibility;
    bool hasDisjointTimerQuery;
    bool hasColorReadFormatQuery;
    bool hasInternalFormatQuery;
    bool hasDepthNonlinear, hasCoverageSample;
    bool canRenderToMipLevels;
    int32_t glMajorVersion, glMinorVersion;

    // Left false by the detection on every device; the code they guard does not run here.
    bool hasFramebufferSRGBToggle, hasProgramBinaryHint, hasKHRDebug, useChunkedDynamicVBO, unbindBufferAfterUpdate,
        finishBeforeFirstTextureUpload, emulateColorMaskZero, rebindArrayBufferAfterElementBind,
        clearBackBufferBeforePresent;
    // DXT rows allocated without immutable storage (a renderer quirk; false here).
    bool dxtWithoutTextureStorage;

    // General answers GraphicsCaps has no field for.
    EngineString fixedVersionString;
    bool hasStereoSupport;
    bool hasMSAARenderToTexture;
    bool hasSeparateAlphaBlend;
    bool hasBlendSubtract;
    bool hasMipmappedRenderTextures;
    bool hasShadowCompare, hasShadowCompareCopy;
    bool forceClearWithQuad;
    bool discardContentsClears;
    bool hasGPUSkinning;
    bool srgbWriteFollowsTarget;
    bool isNotES2Level, isNotESLevel, isESLevel, isDesktopLevelGeneral;
    int32_t maxTextureUnits;
    int32_t maxTextureArraySlices;
    uint32_t copyTextureSupport;
};

// Zero-fills the record (also the construction state of the global one).
void ResetGraphicsCapsGLES(GlesCaps& caps);
// The back end's current record.
GlesCaps& GetGlesCaps();

// Fills `caps` (the general record) and GetGlesCaps() from the driver behind `api`. `level`
// comes in as the requested context level and goes out as the resolved one. Cannot fail.
void InitGraphicsCapsGLES(GlesApi& api, GraphicsCaps& caps, int32_t& level);
// The render-texture support flags: probes a small framebuffer per format. Needs the
// translation tables of `api` built for the resolved level.
void InitFormatSupportGLES(GlesApi& api, GraphicsCaps& caps);
// True when a framebuffer whose only colour attachment is a 16x16 texture of the format is
// complete. Leaves no GL objects behind.
bool ProbeRenderTextureFormatGLES(GlesApi& api, GraphicsCaps& caps, int32_t renderTextureFormat);

bool HasMultisampledRenderToTexture(GlesApi& api, bool forced);
bool HasTextureStorage(GlesApi& api, int32_t level, bool forced);
bool HasDrawBuffers(GlesApi& api, int32_t level);
bool HasDisjointTimerQuery(GlesApi& api, bool forced);
bool HasRGTextures(GlesApi& api, int32_t level, bool forced);
