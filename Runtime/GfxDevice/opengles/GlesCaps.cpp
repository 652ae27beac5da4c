// Capability detection of the OpenGL ES back end and its format-support tables.
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

namespace
{
StaticObjectHolder<GlesCaps> s_GlesCaps(kMemGfxDevice, "GlesCaps", "gGlesCaps", 1);

bool InRange(int32_t level, int32_t low, int32_t high)
{
    return level >= low && level <= high;
}

bool Contains(const EngineString& text, const char* part)
{
    return std::strstr(text.c_str(), part) != nullptr;
}

// The first of the names the context advertises; false when forced (the run keeps the value
// the level alone gives).
bool AnyExtension(GlesApi& api, bool forced, std::initializer_list<const char*> names)
{
    if (forced)
        return false;
    for (const char* name : names)
    {
        if (api.HasExtension(name))
            return true;
    }
    return false;
}

int32_t QueryInt(GlesApi& api, GLenum name)
{
    return api.GetInteger(name);
}

void SetTextureFormatFlags(GlesApi& api, GraphicsCaps& caps, GlesCaps& gles, int32_t level, bool forced)
{
    const bool desktop = IsGlesLevelDesktop(level);
    const bool es3 = IsGlesLevelES3(level);
    const bool s3tc = desktop || AnyExtension(api, forced,
                                              {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc",
                                               "WEBKIT_WEBGL_compressed_texture_s3tc"});
    const bool rgtc =
        desktop || AnyExtension(api, forced, {"GL_ARB_texture_compression_rgtc", "GL_EXT_texture_compression_rgtc"});
    const bool bptc = InRange(level, 9, 12) || AnyExtension(api, forced, {"GL_ARB_texture_compression_bptc"});
    const bool pvrtc =
        AnyExtension(api, forced, {"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
    const bool atc = AnyExtension(
        api, forced,
        {"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc", "WEBGL_compressed_texture_atc"});
    const bool astc =
        (level == 4 || !forced) &&
        AnyExtension(api, false, {"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
    bool etc2;
    if (gles.isAmd)
        etc2 = false;
    else
        etc2 = InRange(level, 10, 12) || es3 ||
               AnyExtension(api, forced, {"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"});
    const bool etc1 =
        etc2 || AnyExtension(api, forced, {"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"});
    const bool floatTextures =
        desktop || es3 || AnyExtension(api, forced, {"GL_OES_texture_float", "GL_ARB_texture_float"});
    const bool halfTextures =
        desktop || es3 || AnyExtension(api, forced, {"GL_OES_texture_half_float", "GL_ARB_texture_float"});
    const bool norm16 = IsGlesLevelES(level) ? api.HasExtension("GL_EXT_texture_norm16") : true;
    const bool rg = HasRGTextures(api, level, forced);

    bool* t = caps.supportsTextureFormat;
    for (int code : {1, 3, 4, 7, 13, 21})
        t[code] = true;
    t[2] = t[5] = t[6] = false;
    t[8] = desktop;
    t[9] = norm16 && gles.textureSwizzleMode == 2;
    t[10] = t[11] = t[12] = s3tc;
    t[14] = gles.textureSwizzleMode != 0;
    t[15] = t[16] = rg && halfTextures;
    t[17] = halfTextures;
    t[18] = t[19] = rg && floatTextures;
    t[20] = floatTextures;
    t[24] = t[25] = bptc;
    t[26] = t[27] = rgtc;
    for (int code = 30; code <= 33; ++code)
        t[code] = pvrtc;
    t[34] = etc1;
    t[35] = t[36] = atc;
    for (int code = 41; code <= 47; ++code)
        t[code] = etc2;
    for (int code = 48; code <= 59; ++code)
        t[code] = astc;

    bool* random = caps.supportsRandomWriteFormat;
    std::fill(random, random + kRTFormatCount, false);
    if (caps.supportsComputeShaders)
    {
        for (int code : {0, 2, 11, 14, 17, 19})
            random[code] = true;
        if (desktop)
        {
            for (int code : {8, 12, 13, 15, 16, 18})
                random[code] = true;
        }
    }
}
} // namespace

void ResetGraphicsCapsGLES(GlesCaps& caps)
{
    caps = GlesCaps{};
}

GlesCaps& GetGlesCaps()
{
    return *s_GlesCaps;
}

bool HasMultisampledRenderToTexture(GlesApi& api, bool forced)
{
    return AnyExtension(api, forced,
                        {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
}

bool HasTextureStorage(GlesApi& api, int32_t level, bool forced)
{
    if (InRange(level, 9, 12) || IsGlesLevelES3(level))
        return true;
    if (forced)
        return false;
    if (api.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (!api.HasExtension("GL_EXT_texture_storage"))
        return false;
    if (level != kGlesLevelES2)
        return true;
    return api.HasExtension("GL_APPLE_texture_max_level") || GetGlesCaps().esMajorVersion > 2;
}

bool HasDrawBuffers(GlesApi& api, int32_t level)
{
    if (InRange(level, 2, 12))
        return true;
    if (level != kGlesLevelES2)
        return false;
    return api.HasExtension("WEBGL_draw_buffers") ||
           (api.HasExtension("GL_NV_draw_buffers") && api.HasExtension("GL_NV_fbo_color_attachments"));
}

bool HasDisjointTimerQuery(GlesApi& api, bool forced)
{
    const GlesCaps& gles = GetGlesCaps();
    if (gles.isNvidia || gles.isTegra || gles.isAdreno || forced)
        return false;
    return api.HasExtension("GL_EXT_disjoint_timer_query");
}

bool HasRGTextures(GlesApi& api, int32_t level, bool forced)
{
    if (IsGlesLevelDesktop(level) || IsGlesLevelES3(level))
        return true;
    return AnyExtension(api, forced, {"GL_EXT_texture_rg", "GL_ARB_texture_rg"});
}

void InitGraphicsCapsGLES(GlesApi& api, GraphicsCaps& caps, int32_t& requestedLevel)
{
    GlesCaps& gles = GetGlesCaps();
    const int32_t requested = requestedLevel;

    // Version and level.
    int32_t detected;
    if (requested == kGlesLevelES2)
    {
        gles.glMajorVersion = 2;
        gles.glMinorVersion = 0;
        detected = kGlesLevelES2;
    }
    else if (IsGlesLevelES(requested) && StringStartsWith(api.GetDriverString(2).c_str(), "OpenGL ES 2."))
    {
        // An ES 2.0 driver does not know the version queries (it would answer an error and 0,
        // which maps to no level): its version text says 2.0.
        gles.glMajorVersion = 2;
        gles.glMinorVersion = 0;
        detected = kGlesLevelES2;
    }
    else
    {
        gles.glMajorVersion = api.GetInteger(GL_MAJOR_VERSION);
        gles.glMinorVersion = api.GetInteger(GL_MINOR_VERSION);
        const int32_t major = gles.glMajorVersion, minor = gles.glMinorVersion;
        if (IsGlesLevelES(requested))
            detected = major == 2 ? 1 : (major == 3 && minor == 0 ? 2 : 12);
        else
            detected = major == 4 ? 7 + minor : (major == 3 ? (minor > 2 ? 6 : 5) : 12);
    }
    const int32_t level = std::min(requested, detected);
    requestedLevel = level;
    gles.level = level;
    caps.gles.featureLevel = level;
    caps.gles.majorVersion = gles.glMajorVersion;
    caps.gles.minorVersion = gles.glMinorVersion;
    const bool es2 = level == kGlesLevelES2;
    const bool desktop = IsGlesLevelDesktop(level);
    const bool es3 = IsGlesLevelES3(level);
    // Later rules ask extensions the way the resolved level lists them.
    api.SetLevel(level);

    caps.alwaysPresentVertexChannels = 0x86;
    if (InRange(level, 10, 12))
        caps.shaderLevel = 50;
    else if (InRange(level, 8, 9))
        caps.shaderLevel = 41;
    else if (InRange(level, 5, 7))
        caps.shaderLevel = 40;
    else if (InRange(level, 3, 4))
        caps.shaderLevel = 50;
    else if (level == 2)
        caps.shaderLevel = 40;
    else
        caps.shaderLevel = 30;

    caps.vendorID = caps.rendererID = 0;
    caps.vendorName = api.GetDriverString(0);
    caps.rendererName = api.GetDriverString(1);
    caps.driverVersion = api.GetDriverString(2);

    const bool forced = HasCommandLineArgumentIgnoreCase("force-clamped");
    gles.forceClamped = forced;
    caps.gles.forceClamped = forced;
    caps.driverName = "n/a";
    gles.esMajorVersion = 0;

    std::vector<std::string> words;
    SplitString(std::string_view(caps.driverVersion.c_str()), ' ', words, 4);
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        gles.esMajorVersion = std::atoi(words[2].c_str());
        if (words.size() >= 4)
            caps.driverName = words[3];
    }
    if (!words.empty() && words[0] == "OpenGL")
        gles.fixedVersionString = caps.driverVersion;
    else
        gles.fixedVersionString = std::string("OpenGL ") + caps.driverVersion.c_str();
    caps.deviceVersion = gles.fixedVersionString;

    caps.usesOpenGLTextureCoords = true;
    gles.backbufferFormat = 0;

    const EngineString& renderer = caps.rendererName;
    gles.isPowerVR = Contains(renderer, "PowerVR");
    gles.isMali = Contains(renderer, "Mali");
    gles.isAdreno = Contains(renderer, "Adreno");
    gles.isTegra = Contains(renderer, "Tegra");
    gles.isIntel = Contains(renderer, "Intel");
    gles.isNvidia = Contains(renderer, "NVIDIA");
    gles.isAmd = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gles.isVivante = Contains(caps.vendorName, "Vivante");

    gles.isLegacyES2Gpu = false;
    if (es2)
    {
        for (const char* name : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX",
                                 "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
        {
            if (Contains(renderer, name))
            {
                gles.isLegacyES2Gpu = true;
                break;
            }
        }
    }

    gles.forceClearWithQuad = false;
    // The tile-based paths are right on every GPU, so they are always taken.
    gles.isPowerVR = true;
    gles.discardContentsClears = true;
    gles.hasGPUSkinning = false;
    gles.srgbWriteFollowsTarget = false;
    gles.isAdrenoES = gles.isAdreno;
    gles.isTileBased = gles.isPowerVR || gles.isMali;
    gles.canRenderToMipLevels = true;
    caps.videoMemoryMB = float(EstimateVideoMemoryMB());

    // Capability rules, in order.
    gles.hasStereoSupport = desktop && api.GetInteger(GLES_GL_STEREO) == 1;
    gles.hasDebugLabel = api.HasExtension("GL_EXT_debug_label");
    gles.hasDepthNonlinear = AnyExtension(api, forced, {"GL_NV_depth_nonlinear"});
    gles.hasCoverageSample = AnyExtension(api, forced, {"GL_NV_coverage_sample"});
    caps.supportsComputeShaders =
        InRange(level, 10, 12) || InRange(level, 3, 4) ||
        (!forced && api.HasExtension("GL_ARB_compute_shader") && api.HasExtension("GL_ARB_shader_image_load_store") &&
         api.HasExtension("GL_ARB_shader_storage_buffer_object"));
    if (caps.supportsComputeShaders)
    {
        gles.maxShaderStorageBufferBindings = std::min(QueryInt(api, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(QueryInt(api, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        caps.maxRandomWriteTargets = std::min(gles.maxShaderStorageBufferBindings, QueryInt(api, GL_MAX_IMAGE_UNITS));
    }
    else
        caps.maxRandomWriteTargets = 0;
    gles.hasDrawIndirect =
        InRange(level, 7, 12) || InRange(level, 3, 4) || AnyExtension(api, forced, {"GL_ARB_draw_indirect"});
    gles.hasBaseVertex =
        InRange(level, 5, 12) || AnyExtension(api, forced,
                                              {"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                               "GL_ARB_draw_elements_base_vertex"});

    PrintConsole("Renderer: %s\n", caps.rendererName.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorName.c_str());
    PrintConsole("Version:  %s\n", caps.driverVersion.c_str());
    PrintConsole("GLES:     %d\n", gles.esMajorVersion);
    const EngineString extensions = api.GetExtensionString();
    if (extensions.empty())
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");
    else
        PrintMessageLines(extensions.c_str(), -1);

    const bool copyBuffers = InRange(level, 5, 12) || es3 || AnyExtension(api, forced, {"GL_ARB_copy_buffer"});
    gles.transferBufferTarget = copyBuffers ? 2 : 1;
    gles.hasMSAARenderToTexture = HasMultisampledRenderToTexture(api, forced);
    if (InRange(level, 2, 12))
        caps.hasMultiSample = true;
    else if (forced)
        caps.hasMultiSample = false;
    else if (gles.hasMSAARenderToTexture)
        caps.hasMultiSample = true;
    else
        caps.hasMultiSample =
            api.HasExtension("GL_ARB_framebuffer_object") || api.HasExtension("GL_APPLE_framebuffer_multisample") ||
            (api.HasExtension("GL_NV_framebuffer_multisample") && api.HasExtension("GL_NV_framebuffer_blit"));
    if (caps.hasMultiSample || gles.hasMSAARenderToTexture)
    {
        const int32_t samples = api.HasExtension("GL_IMG_multisampled_render_to_texture")
                                    ? QueryInt(api, GLES_GL_MAX_SAMPLES_IMG)
                                    : QueryInt(api, GL_MAX_SAMPLES);
        if (samples == 0)
        {
            caps.hasMultiSample = false;
            gles.hasMSAARenderToTexture = false;
            gles.maxSamples = 1;
        }
        else
            gles.maxSamples = samples;
    }
    else
        gles.maxSamples = 1;
    // Multisampled render textures are resolved by a framebuffer blit (ES 3, desktop GL) or by the
    // render-to-texture extension itself.
    caps.hasMsaaRenderTextures = gles.maxSamples >= 2 && ((caps.hasMultiSample && (es3 || InRange(level, 5, 12))) ||
                                                          gles.hasMSAARenderToTexture);
    caps.msaaIntermediateForImageFilters = caps.hasMsaaRenderTextures;
    caps.msaaDisabledForCameras = false;
    gles.hasSRGBDecode = AnyExtension(api, forced, {"GL_EXT_texture_sRGB_decode"});
    caps.hasSRGBReadWrite = InRange(level, 5, 12) || es3 ||
                            (!forced && api.HasExtension("GL_EXT_sRGB") && api.HasExtension("GL_EXT_pvrtc_sRGB"));
    caps.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = es2 ? api.HasExtension("GL_APPLE_texture_max_level") : true;
    gles.hasTextureBaseLevel = !es2;
    if (InRange(level, 5, 12) || es3)
        caps.npotSupport = 2;
    else if (forced)
        caps.npotSupport = 1;
    else
        caps.npotSupport =
            (api.HasExtension("GL_OES_texture_npot") || api.HasExtension("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    gles.hasTextureStorage = HasTextureStorage(api, level, forced);
    caps.supportsSparseTextures = AnyExtension(api, forced, {"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"});
    gles.hasTextureStorageES2 = es2 ? HasTextureStorage(api, 1, forced) : false;
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gles.textureSwizzleMode = 0;
    else if (InRange(level, 2, 4) || InRange(level, 6, 12))
        gles.textureSwizzleMode = 2;
    else if (level == 5)
        gles.textureSwizzleMode = 1;
    else if (forced)
        gles.textureSwizzleMode = 0;
    else if (api.HasExtension("GL_ARB_texture_swizzle") || api.HasExtension("GL_EXT_texture_swizzle"))
        gles.textureSwizzleMode = 2;
    else if (api.HasExtension("GL_APPLE_texture_format_BGRA8888") ||
             api.HasExtension("GL_EXT_texture_format_BGRA8888") || api.HasExtension("GL_IMG_texture_format_BGRA8888"))
        gles.textureSwizzleMode = 1;
    else
        gles.textureSwizzleMode = 0;
    gles.isES = !desktop;
    caps.supports3DTextures = es2 ? api.HasExtension("GL_OES_texture_3D") : true;
    caps.supports2DArrayTextures = !gles.isVivante && InRange(level, 2, 12);
    caps.supportsCubeArrayTextures =
        InRange(level, 7, 12) || AnyExtension(api, forced, {"GL_ARB_texture_cube_map_array"});
    gles.hasCopyImage = InRange(level, 10, 12) || level == 4 ||
                        AnyExtension(api, forced, {"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"});
    caps.hasHalfFloatFiltering =
        !es2 || api.HasExtension("GL_OES_texture_half_float_linear") || api.HasExtension("GL_ARB_texture_float");
    caps.hasFloatFiltering =
        desktop || api.HasExtension("GL_OES_texture_float_linear") || api.HasExtension("GL_ARB_texture_float");
    gles.isNotESLevel = !IsGlesLevelES(level);
    gles.isDesktopContext = desktop || HasCommandLineArgumentIgnoreCase("force-desktop-glcontext");
    gles.hasSamplerObjects = InRange(level, 6, 12) || es3 || AnyExtension(api, forced, {"GL_ARB_sampler_objects"});
    gles.hasInternalFormatQuery = InRange(level, 10, 12) || AnyExtension(api, forced, {"GL_ARB_internalformat_query2"});
    caps.maxTexImageUnits = std::min(QueryInt(api, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    gles.maxTextureUnits = caps.maxTexImageUnits;
    gles.hasVertexTextures = QueryInt(api, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
    caps.maxTextureSize = QueryInt(api, GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = QueryInt(api, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    gles.maxTextureArraySlices = caps.supports2DArrayTextures ? QueryInt(api, GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    if (AnyExtension(api, forced, {"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}))
        caps.maxAnisoLevel = QueryInt(api, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    else
        caps.maxAnisoLevel = 1;
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1;
    gles.copyTextureSupport = gles.hasCopyImage ? 0x1F : 0;
    if (IsGlesLevelES(level))
    {
        const GlesFramebufferBits bits = api.QueryFramebufferBits();
        gles.backbufferFormat = (bits.red == 5 && bits.green == 6 && bits.blue == 5) ? 4 : 0;
    }
    else
        gles.backbufferFormat = 0;
    gles.hasMipmappedRenderTextures = true;
    caps.supports3DRenderTextures = caps.supports3DTextures && caps.supports2DArrayTextures;
    gles.noDepthCubemap = es2 && gles.isAdreno && !api.HasExtension("GL_OES_depth_texture_cube_map");
    caps.hasNativeDepthTexture = !es2 || api.HasExtension("GL_OES_depth_texture") ||
                                 api.HasExtension("GL_GOOGLE_depth_texture") ||
                                 api.HasExtension("WEBGL_depth_texture") ||
                                 api.HasExtension("GL_WEBGL_depth_texture") || api.HasExtension("GL_ARB_depth_texture");
    gles.hasPackedDepthStencil = InRange(level, 2, 12) || api.HasExtension("GL_OES_packed_depth_stencil") ||
                                 api.HasExtension("GL_EXT_packed_depth_stencil");
    caps.hasStencilInDepthTexture = caps.hasNativeDepthTexture && gles.hasPackedDepthStencil && !gles.noDepthCubemap;
    gles.hasInvalidateFramebuffer =
        InRange(level, 10, 12) || es3 ||
        AnyExtension(api, forced, {"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"});
    gles.hasBlitFramebuffer =
        InRange(level, 5, 12) || es3 ||
        (!forced && ((api.HasExtension("GL_NV_framebuffer_blit") && api.HasExtension("GL_NV_read_buffer")) ||
                     api.HasExtension("GL_ARB_framebuffer_blit")));
    gles.hasReadDrawFramebuffers = gles.hasBlitFramebuffer || api.HasExtension("GL_APPLE_framebuffer_multisample");
    gles.hasBlitScaled = AnyExtension(api, forced, {"GL_EXT_framebuffer_multisample_blit_scaled"});
    if (desktop)
        gles.needsES2CompatibleShaders = !api.HasExtension("GL_ARB_ES2_compatibility") || gles.isIntel || gles.isAmd;
    else
        gles.needsES2CompatibleShaders = false;
    gles.hasDrawBuffers = HasDrawBuffers(api, level);
    gles.hasDepth24 = es2 ? api.HasExtension("GL_OES_depth24") : true;
    gles.isNotES2Level = !es2;
    caps.maxMRTs = gles.hasDrawBuffers ? std::clamp(QueryInt(api, GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.supportsImageEffects = caps.npotRenderTextureSupport > 0;
    caps.isOpenGLES2 = es2;
    gles.isDesktopLevelGeneral = desktop;
    if (IsGlesLevelES(level))
        gles.hasColorReadFormatQuery = true;
    else if (InRange(level, 8, 12))
        gles.hasColorReadFormatQuery = !gles.isIntel;
    else
        gles.hasColorReadFormatQuery = AnyExtension(api, forced, {"GL_ARB_ES2_compatibility"}) && !gles.isIntel;
    gles.drawFramebufferTarget = gles.hasReadDrawFramebuffers && gles.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasES2Compatibility =
        InRange(level, 8, 12) || IsGlesLevelES(level) || AnyExtension(api, forced, {"GL_ARB_ES2_compatibility"});
    caps.maxRenderTextureSize = QueryInt(api, GL_MAX_RENDERBUFFER_SIZE);
    // Comparison samplers are core from ES 3.0 (and in desktop GL); ES 2.0 needs the extension.
    caps.hasNativeShadowMap = (!es2 && caps.hasNativeDepthTexture) || api.HasExtension("GL_EXT_shadow_samplers");
    gles.hasShadowCompare = caps.hasNativeShadowMap;
    gles.hasMapBuffer =
        InRange(level, 5, 12) || AnyExtension(api, forced, {"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"});
    gles.hasMapBufferRange = InRange(level, 5, 12) || es3 ||
                             AnyExtension(api, forced, {"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"});
    gles.hasCopyBuffer = copyBuffers;
    caps.hasHalfFloatVertices = InRange(level, 5, 12) || es3 || AnyExtension(api, forced, {"GL_OES_vertex_half_float"});
    gles.isES31OrDesktop = InRange(level, 3, 12);
    gles.hasShadowCompareCopy = gles.hasShadowCompare;
    caps.activeTier = GetDeviceGeneration() > 17 ? 1 : 0;
    gles.hasES3CompatibilityExt = desktop && api.HasExtension("GL_ARB_ES3_compatibility");
    gles.hasES31CompatibilityExt = desktop && api.HasExtension("GL_ARB_ES3_1_compatibility");
    if (es2)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (api.gl.glGetShaderPrecisionFormat != nullptr)
            api.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        gles.hasHighpFragment = true;
    gles.isESLevel = IsGlesLevelES(level);
    gles.hasShaderTextureLod = es2 ? api.HasExtension("GL_EXT_shader_texture_lod") : true;
    caps.gles.hasShaderTextureLod = gles.hasShaderTextureLod;
    gles.isLevel2Plus = InRange(level, 2, 12);
    gles.isVivanteES = gles.isVivante;
    gles.hasMaxLevel = es2 ? api.HasExtension("GL_APPLE_texture_max_level") : true;

    gles.programTypeCount = 0;
    auto addProgramType = [&gles](int32_t type) { gles.programTypes[gles.programTypeCount++] = type; };
    if (desktop)
    {
        addProgramType(6);
        if (InRange(level, 8, 12))
            addProgramType(7);
        if (InRange(level, 10, 12))
            addProgramType(8);
    }
    if (es2)
        addProgramType(5);
    if (es3)
    {
        addProgramType(4);
        if (InRange(level, 3, 4))
            addProgramType(3);
        if (level == 4)
            addProgramType(2);
    }

    gles.hasProgramBinary = false;
    if (InRange(level, 5, 12))
        gles.hasGeometryShader = true;
    else if (forced && level != 4)
        gles.hasGeometryShader = false;
    else
        gles.hasGeometryShader = api.HasExtension("GL_ARB_geometry_shader4") ||
                                 api.HasExtension("GL_OES_geometry_shader") ||
                                 api.HasExtension("GL_EXT_geometry_shader");
    gles.isES3OrDesktop = InRange(level, 2, 12);
    if (InRange(level, 7, 12))
        gles.hasTessellationShader = true;
    else if (forced && level != 4)
        gles.hasTessellationShader = false;
    else
        gles.hasTessellationShader = api.HasExtension("GL_ARB_tessellation_shader") ||
                                     api.HasExtension("GL_OES_tessellation_shader") ||
                                     api.HasExtension("GL_EXT_tessellation_shader");
    if (es2)
        gles.maxTransformFeedbackBuffers = 0;
    else if (InRange(level, 7, 12) || AnyExtension(api, forced, {"GL_ARB_transform_feedback3"}))
        gles.maxTransformFeedbackBuffers = std::min(QueryInt(api, GLES_GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        gles.maxTransformFeedbackBuffers = 1;
    gles.maxVertexUniformComponents =
        es2 ? QueryInt(api, GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : QueryInt(api, GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.hasUniformBuffer = InRange(level, 5, 12) || es3 || AnyExtension(api, forced, {"GL_ARB_uniform_buffer_object"});
    if (gles.hasUniformBuffer)
    {
        gles.maxUniformBlockSize = QueryInt(api, GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min(QueryInt(api, GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    if (!gles.hasUniformBuffer)
        caps.supportsInstancing = false;
    else if (desktop)
        caps.supportsInstancing = InRange(level, 8, 12);
    else if (es3)
        caps.supportsInstancing = true;
    else
        caps.supportsInstancing = AnyExtension(
            api, forced,
            {"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced", "ANGLE_instanced_arrays"});
    gles.maxVertexAttribs = std::min(QueryInt(api, GL_MAX_VERTEX_ATTRIBS), 15);
    gles.isMaliES = gles.isMali;
    gles.hasSeparateAlphaBlend = true;
    if (InRange(level, 7, 12))
        caps.hasSeparateMRTBlend = true;
    else if (InRange(level, 5, 6))
        caps.hasSeparateMRTBlend = api.HasExtension("GL_ARB_draw_buffers_blend");
    else
        caps.hasSeparateMRTBlend = false;
    gles.hasBlendSubtract = true;
    caps.hasBlendMinMax = es2 ? api.HasExtension("GL_EXT_blend_minmax") : true;
    if (forced && level != 4)
        caps.hasAdvancedBlend = false;
    else
        caps.hasAdvancedBlend =
            api.HasExtension("GL_KHR_blend_equation_advanced") || api.HasExtension("GL_NV_blend_equation_advanced");
    caps.hasAdvancedBlendCoherent = AnyExtension(
        api, forced, {"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});
    gles.isDesktopLevel = desktop;
    caps.hasTimerQuery = InRange(level, 6, 12) ||
                         AnyExtension(api, forced, {"GL_ARB_timer_query", "GL_NV_timer_query"}) ||
                         HasDisjointTimerQuery(api, false);
    gles.hasDisjointTimerQuery = HasDisjointTimerQuery(api, forced);

    SetTextureFormatFlags(api, caps, gles, level, forced);
}

bool ProbeRenderTextureFormatGLES(GlesApi& api, GraphicsCaps& caps, int32_t renderTextureFormat)
{
    const uint32_t row = api.translate.GetRenderTextureFormatRow(renderTextureFormat, false);
    if (row == kGlesNoFormatRow || row == 0)
        return false;
    uint32_t texture = api.CreateTexture(2, row, 1, 16, 16, 1);
    GlesFramebuffer framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    api.gl.glFramebufferTexture2D(GetGlesCaps().drawFramebufferTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.CheckFramebufferStatus(framebuffer, 0);
    api.BindFramebuffer(0, GlesFramebuffer{0, api.GetCurrentContextHandle()});
    api.BindTexture(0, 0, 2);
    api.DeleteTexture(texture);
    api.DeleteFramebuffer(framebuffer, GlesFramebuffer{0, api.GetCurrentContextHandle()});
    return complete;
}

void InitFormatSupportGLES(GlesApi& api, GraphicsCaps& caps)
{
    const GlesCaps& gles = GetGlesCaps();
    const int32_t level = gles.level;
    const bool forced = gles.forceClamped;
    const bool desktop = IsGlesLevelDesktop(level);
    const bool es3 = IsGlesLevelES3(level);
    const bool rg = HasRGTextures(api, level, forced);
    const bool floatColor =
        desktop || es3 ||
        AnyExtension(api, forced, {"GL_EXT_color_buffer_float", "GL_ARB_texture_float", "WEBGL_color_buffer_float"});
    const bool halfColor =
        desktop || es3 || AnyExtension(api, forced, {"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
    const bool packedFloat = desktop || es3 ||
                             (!forced && ((api.HasExtension("GL_APPLE_color_buffer_packed_float") &&
                                           api.HasExtension("GL_APPLE_texture_packed_float")) ||
                                          api.HasExtension("GL_EXT_packed_float")));
    const bool rgb10a2 = level == kGlesLevelES2 ? api.HasExtension("GL_EXT_texture_type_2_10_10_10_REV") : true;

    bool* rt = caps.supportsRenderTextureFormat;
    auto probe = [&](int32_t format) { return ProbeRenderTextureFormatGLES(api, caps, format); };
    rt[0] = true;
    rt[1] = caps.hasNativeDepthTexture;
    rt[3] = caps.hasNativeShadowMap;
    for (int32_t format : {4, 5, 6})
        rt[format] = probe(format);
    for (int32_t format : {14, 12})
        rt[format] = rg && floatColor ? probe(format) : false;
    rt[11] = floatColor ? probe(11) : false;
    for (int32_t format : {15, 13})
        rt[format] = rg && halfColor ? probe(format) : false;
    rt[2] = halfColor ? probe(2) : false;
    rt[8] = rgb10a2 ? probe(8) : false;
    for (int32_t format : {17, 18, 19})
        rt[format] = level == kGlesLevelES2 ? false : probe(format);
    rt[16] = rg;
    rt[10] = false;
    rt[22] = packedFloat ? probe(22) : false;
}
