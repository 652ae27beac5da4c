#include "Runtime/GfxDevice/opengles/GlesTranslate.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlesEntryPoints.h"

namespace
{
const uint32_t kTextureFormatRows[62] = {0,  13, 18, 1,  3,  9,  25, 15, 5,  14, 34, 36, 38, 17, 7,  19,
                                         20, 21, 22, 23, 25, 0,  0,  24, 42, 43, 40, 41, 0,  0,  45, 49,
                                         47, 51, 55, 53, 54, 0,  0,  0,  0,  63, 64, 65, 66, 57, 59, 61,
                                         67, 69, 71, 73, 75, 77, 67, 69, 71, 73, 75, 77, 0,  0};

const uint32_t kRenderTextureFormatRows[23] = {
    3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 29, 28, 27, 7, kGlesNoFormatRow, 26};

const uint32_t kCompareFunctions[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const uint32_t kStencilOperations[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                        GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const uint32_t kBlendFactors[11] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
const uint32_t kBlendOperations[36] = {GL_FUNC_ADD,
                                       GL_FUNC_SUBTRACT,
                                       GL_FUNC_REVERSE_SUBTRACT,
                                       GL_MIN,
                                       GL_MAX,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       kGlesInvalidEnum,
                                       GL_MULTIPLY_KHR,
                                       GL_SCREEN_KHR,
                                       GL_OVERLAY_KHR,
                                       GL_DARKEN_KHR,
                                       GL_LIGHTEN_KHR,
                                       GL_COLORDODGE_KHR,
                                       GL_COLORBURN_KHR,
                                       GL_HARDLIGHT_KHR,
                                       GL_SOFTLIGHT_KHR,
                                       GL_DIFFERENCE_KHR,
                                       GL_EXCLUSION_KHR,
                                       GL_HSL_HUE_KHR,
                                       GL_HSL_SATURATION_KHR,
                                       GL_HSL_COLOR_KHR,
                                       GL_HSL_LUMINOSITY_KHR};
const uint32_t kShaderStages[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                   GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
const uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kGlesInvalidEnum, GL_LINES, GL_LINE_STRIP, GL_POINTS};
const uint32_t kReadBuffers[11] = {GL_NONE,
                                   kGlesInvalidEnum,
                                   GL_BACK,
                                   GL_COLOR_ATTACHMENT0,
                                   GL_COLOR_ATTACHMENT1,
                                   GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3,
                                   GL_COLOR_ATTACHMENT4,
                                   GL_COLOR_ATTACHMENT5,
                                   GL_COLOR_ATTACHMENT6,
                                   GL_COLOR_ATTACHMENT7};
// Filter 0..2 without mips, then 0..2 with mips.
const uint32_t kMinFilters[6] = {GL_NEAREST,
                                 GL_LINEAR,
                                 kGlesInvalidEnum,
                                 GL_NEAREST_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_LINEAR};
const uint32_t kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const uint32_t kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const uint32_t kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
const uint32_t kCapabilities[17] = {GL_BLEND,
                                    GL_CULL_FACE,
                                    GL_DEBUG_OUTPUT,
                                    GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                    GL_DEPTH_TEST,
                                    GL_DITHER,
                                    GLES_GL_FRAMEBUFFER_SRGB,
                                    GLES_GL_LINE_SMOOTH,
                                    GLES_GL_MULTISAMPLE,
                                    GL_POLYGON_OFFSET_FILL,
                                    GLES_GL_POLYGON_OFFSET_LINE,
                                    GL_RASTERIZER_DISCARD,
                                    GL_SAMPLE_ALPHA_TO_COVERAGE,
                                    GL_SCISSOR_TEST,
                                    GL_STENCIL_TEST,
                                    GLES_GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                    GLES_GL_PROGRAM_POINT_SIZE};
const uint32_t kMemoryBarriers[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
const uint32_t kSRGBDecode[2] = {GL_DECODE_EXT, GL_SKIP_DECODE_EXT};
const uint32_t kBufferUsageHints[11] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,
                                        GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW,
                                        GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
const uint32_t kSwizzles[9][4] = {{GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},
                                  {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
                                  {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
                                  {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
                                  {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};
const uint32_t kPackKind[4] = {0, 1, 2, 3};
const uint32_t kPackComponents[5] = {0, 0, 4, 8, 12};
const uint32_t kPackFormat[5] = {0x00, 0x10, 0x30, 0x20, 0x40};
} // namespace

GlesTranslate::GlesTranslate()
{
    for (auto& target : m_FramebufferTargets)
        target = GL_FRAMEBUFFER;
    for (auto& target : m_TextureTargets)
        target = kGlesInvalidEnum;
    for (auto& row : m_Formats)
        row = GlesFormatRow{};
    for (auto& row : m_DepthRows)
        row = 0;
    for (auto& type : m_VertexTypes)
        type = 0;
    for (auto& target : m_BufferTargets)
        target = 0;
    for (auto& type : m_ObjectLabelTypes)
        type = 0;
}

void GlesTranslate::Init(const GraphicsCaps& caps, const GlesCaps& gles, int32_t level)
{
    const bool separate = gles.hasReadDrawFramebuffers;
    m_FramebufferTargets[0] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;

    m_TextureTargets[0] = GL_TEXTURE_2D;
    m_TextureTargets[1] = caps.supports3DTextures ? GL_TEXTURE_3D : kGlesInvalidEnum;
    m_TextureTargets[2] = GL_TEXTURE_CUBE_MAP;
    m_TextureTargets[3] = caps.supports2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kGlesInvalidEnum;
    m_TextureTargets[4] = caps.supportsCubeArrayTextures ? GL_TEXTURE_CUBE_MAP_ARRAY : kGlesInvalidEnum;

    const bool es2 = level == kGlesLevelES2;
    const bool storage = gles.hasTextureStorage;
    const uint32_t S = storage ? uint32_t(kGlesFormatImmutable) : 0u;
    const bool sized = !es2 || storage;
    const bool sRGB = caps.hasSRGBReadWrite;
    const int32_t swizzle = gles.textureSwizzleMode;
    const uint32_t half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const uint32_t D = gles.dxtWithoutTextureStorage ? 1 : S + 1;
    const uint32_t E = S + 3;
    const uint32_t C = S + 1;

    const uint32_t srgbInternal = sized ? GL_SRGB8 : GL_SRGB_EXT;
    const uint32_t srgbExternal = (sized || !sRGB) ? GL_RGB : GL_SRGB_EXT;
    const uint32_t srgbaInternal = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
    const uint32_t srgbaExternal = (sized || !sRGB) ? GL_RGBA : GL_SRGB_ALPHA_EXT;
    uint32_t bgraInternal;
    if (swizzle == 1)
        bgraInternal = IsGlesLevelDesktop(level) ? GL_RGBA8 : (storage ? GL_BGRA8_EXT : GL_BGRA_EXT);
    else
        bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
    const uint32_t bgraExternal = swizzle == 1 ? GL_BGRA_EXT : GL_RGBA;

    uint32_t depthInternal = gles.hasDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    uint32_t depthStencilInternal, depthStencilExternal, depthStencilType;
    if (gles.hasPackedDepthStencil)
    {
        depthStencilInternal = GL_DEPTH24_STENCIL8;
        depthStencilExternal = GL_DEPTH_STENCIL;
        depthStencilType = GL_UNSIGNED_INT_24_8;
    }
    else if (gles.hasDepth24)
    {
        depthStencilInternal = GL_DEPTH_COMPONENT24;
        depthStencilExternal = GL_DEPTH_COMPONENT;
        depthStencilType = GL_UNSIGNED_BYTE;
    }
    else
    {
        depthStencilInternal = depthInternal;
        depthStencilExternal = GL_DEPTH_COMPONENT;
        depthStencilType = GL_UNSIGNED_SHORT;
    }
    const bool alphaAsRed = swizzle == 2;
    const uint32_t alphaFlags = (!es2 && storage && swizzle != 0) ? uint32_t(kGlesFormatImmutable) : 0u;

    auto srgbOr = [sRGB](uint32_t srgbFormat, uint32_t linearFormat) { return sRGB ? srgbFormat : linearFormat; };
    GlesFormatRow* f = m_Formats;
    f[0] = {0, 0, 0, 0, 0, 0};
    f[1] = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3};
    f[2] = {srgbInternal, srgbExternal, GL_UNSIGNED_BYTE, S, 3, 3};
    f[3] = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4};
    f[4] = {srgbaInternal, srgbaExternal, GL_UNSIGNED_BYTE, S, 4, 4};
    f[5] = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3};
    f[6] = {srgbInternal, srgbExternal, GL_UNSIGNED_BYTE, S, 5, 3};
    f[7] = {bgraInternal, bgraExternal, GL_UNSIGNED_BYTE, S, 6, 4};
    f[8] = {srgbaInternal, bgraExternal, GL_UNSIGNED_BYTE, S, 6, 4};
    f[9] = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4};
    f[10] = {srgbaInternal, srgbaExternal, GL_UNSIGNED_BYTE, S, 8, 4};
    f[11] = {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4};
    f[12] = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1};
    f[13] = {uint32_t(alphaAsRed ? GL_R8 : GL_ALPHA),
             uint32_t(alphaAsRed ? GL_RED : GL_ALPHA),
             GL_UNSIGNED_BYTE,
             alphaFlags,
             7,
             1};
    f[14] = {GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2};
    f[15] = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2};
    f[16] = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2};
    f[17] = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2};
    f[18] = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2};
    f[19] = {GL_R16F, GL_RED, half, S + kGlesFormatHalf, 1, 2};
    f[20] = {GL_RG16F, GL_RG, half, S + kGlesFormatHalf, 2, 4};
    f[21] = {GL_RGBA16F, GL_RGBA, half, S + kGlesFormatHalf, 4, 8};
    f[22] = {GL_R32F, GL_RED, GL_FLOAT, S + kGlesFormatFloat, 1, 4};
    f[23] = {GL_RG32F, GL_RG, GL_FLOAT, S + kGlesFormatFloat, 2, 8};
    f[24] = {GL_RGB32F, GL_RGB, GL_FLOAT, S + kGlesFormatFloat, 3, 12};
    f[25] = {GL_RGBA32F, GL_RGBA, GL_FLOAT, S + kGlesFormatFloat, 4, 16};
    f[26] = {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4};
    f[27] = {GL_R32I, GL_RED_INTEGER, GL_INT, S + kGlesFormatInteger, 1, 4};
    f[28] = {GL_RG32I, GL_RG_INTEGER, GL_INT, S + kGlesFormatInteger, 2, 8};
    f[29] = {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S + kGlesFormatInteger, 4, 16};
    f[30] = {depthInternal, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S + kGlesFormatDepth, 4, 2};
    f[31] = {
        depthStencilInternal, depthStencilExternal, depthStencilType, S + kGlesFormatDepth + kGlesFormatStencil, 4, 3};
    f[32] = {GL_STENCIL_INDEX8, 0, 0, S + kGlesFormatStencil, 4, 1};
    f[33] = {GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0};
    f[34] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, D, 3, 8};
    f[35] = {srgbOr(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 0, 0, D, 3, 8};
    f[36] = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, D, 4, 16};
    f[37] = {srgbOr(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), 0, 0, D, 4, 16};
    f[38] = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, D, 4, 16};
    f[39] = {srgbOr(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), 0, 0, D, 4, 16};
    f[40] = {GL_COMPRESSED_RED_RGTC1_EXT, 0, 0, C, 1, 8};
    f[41] = {GL_COMPRESSED_RED_GREEN_RGTC2_EXT, 0, 0, C, 2, 16};
    f[42] = {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 0, 0, C, 3, 16};
    f[43] = {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 0, 0, C, 4, 16};
    f[44] = {srgbOr(GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT), 0, 0, C, 4, 16};
    f[45] = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32};
    f[46] = {srgbOr(GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG), 0, 0, C, 3, 32};
    f[47] = {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32};
    f[48] = {srgbOr(GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG), 0, 0, C, 3, 32};
    f[49] = {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32};
    f[50] = {srgbOr(GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG), 0, 0, C, 4, 32};
    f[51] = {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32};
    f[52] = {srgbOr(GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG), 0, 0, C, 4, 32};
    f[53] = {GL_ATC_RGB_AMD, 0, 0, C, 3, 8};
    f[54] = {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C, 4, 16};
    f[55] = {uint32_t(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2), 0, 0, E, 3, 16};
    f[56] = {uint32_t(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2), 0, 0, E, 3, 16};
    f[57] = {GL_COMPRESSED_RGB8_ETC2, 0, 0, E, 3, 8};
    f[58] = {GL_COMPRESSED_SRGB8_ETC2, 0, 0, E, 3, 8};
    f[59] = {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8};
    f[60] = {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8};
    f[61] = {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, E, 4, 16};
    f[62] = {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, E, 4, 16};
    f[63] = {GL_COMPRESSED_R11_EAC, 0, 0, E, 1, 8};
    f[64] = {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, E, 1, 8};
    f[65] = {GL_COMPRESSED_RG11_EAC, 0, 0, E, 2, 16};
    f[66] = {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, E, 2, 16};
    const uint32_t astcLinear[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR,   GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                                    GL_COMPRESSED_RGBA_ASTC_6x6_KHR,   GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                                    GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
    const uint32_t astcSRGB[6] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR};
    for (int i = 0; i < 6; ++i)
    {
        f[67 + 2 * i] = {astcLinear[i], 0, 0, C, 4, 16};
        f[68 + 2 * i] = {astcSRGB[i], 0, 0, C, 4, 16};
    }

    m_DepthRows[0] = 0;
    m_DepthRows[1] = 30;
    m_DepthRows[2] = 31;

    m_VertexTypes[0] = GL_FLOAT;
    m_VertexTypes[1] = half;
    m_VertexTypes[2] = GL_UNSIGNED_BYTE;
    m_VertexTypes[3] = GL_BYTE;
    m_VertexTypes[4] = GL_UNSIGNED_INT;

    const uint32_t bufferTargets[10] = {
        GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
        GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,    GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER,    GL_ATOMIC_COUNTER_BUFFER};
    for (int i = 0; i < 10; ++i)
        m_BufferTargets[i] = bufferTargets[i];

    const bool khr = gles.hasKHRDebug;
    m_ObjectLabelTypes[0] = khr ? GL_BUFFER : GL_BUFFER_OBJECT_EXT;
    m_ObjectLabelTypes[1] = khr ? GL_SHADER : GL_SHADER_OBJECT_EXT;
    m_ObjectLabelTypes[2] = khr ? GL_PROGRAM : GL_PROGRAM_OBJECT_EXT;
    m_ObjectLabelTypes[3] = khr ? GL_VERTEX_ARRAY : GL_VERTEX_ARRAY_OBJECT_EXT;
    m_ObjectLabelTypes[4] = khr ? GL_QUERY : GL_QUERY_OBJECT_EXT;
    m_ObjectLabelTypes[5] = GL_TRANSFORM_FEEDBACK;
    m_ObjectLabelTypes[6] = GL_SAMPLER;
    m_ObjectLabelTypes[7] = GL_TEXTURE;
    m_ObjectLabelTypes[8] = GL_RENDERBUFFER;
    m_ObjectLabelTypes[9] = GL_FRAMEBUFFER;
}

uint32_t GlesTranslate::GetSRGBTwinRow(uint32_t row)
{
    switch (row)
    {
        case 1:
        case 3:
        case 5:
        case 7:
        case 9:
        case 34:
        case 36:
        case 38:
        case 45:
        case 47:
        case 49:
        case 51:
        case 55:
        case 57:
        case 59:
        case 61:
        case 67:
        case 69:
        case 71:
        case 73:
        case 75:
        case 77: return row + 1;
        case 43: return 44;
        default: return row;
    }
}

uint32_t GlesTranslate::GetTextureFormatRow(int32_t textureFormat, bool sRGB) const
{
    const uint32_t row = kTextureFormatRows[textureFormat];
    return sRGB ? GetSRGBTwinRow(row) : row;
}

uint32_t GlesTranslate::GetRenderTextureFormatRow(int32_t renderTextureFormat, bool sRGB) const
{
    const uint32_t row = kRenderTextureFormatRows[renderTextureFormat];
    if (row == kGlesNoFormatRow)
        return row;
    return sRGB ? GetSRGBTwinRow(row) : row;
}

uint32_t GlesTranslate::GetCompareFunction(uint32_t index)
{
    return kCompareFunctions[index];
}
uint32_t GlesTranslate::GetStencilOperation(uint32_t index)
{
    return kStencilOperations[index];
}
uint32_t GlesTranslate::GetBlendFactor(uint32_t index)
{
    return kBlendFactors[index];
}
uint32_t GlesTranslate::GetBlendOperation(uint32_t index)
{
    return kBlendOperations[index];
}
uint32_t GlesTranslate::GetShaderStage(uint32_t stage)
{
    return kShaderStages[stage];
}
uint32_t GlesTranslate::GetTopology(uint32_t topology)
{
    return kTopologies[topology];
}
uint32_t GlesTranslate::GetReadBuffer(uint32_t index)
{
    return kReadBuffers[index];
}
uint32_t GlesTranslate::GetMinFilter(uint32_t filter, bool hasMips)
{
    return kMinFilters[filter + (hasMips ? 3 : 0)];
}
uint32_t GlesTranslate::GetMagFilter(uint32_t filter)
{
    return kMagFilters[filter];
}
uint32_t GlesTranslate::GetWrapMode(uint32_t wrap)
{
    return kWrapModes[wrap];
}
uint32_t GlesTranslate::GetBlitMask(uint32_t kind)
{
    return kBlitMasks[kind];
}
uint32_t GlesTranslate::GetCapability(uint32_t index)
{
    return kCapabilities[index];
}
uint32_t GlesTranslate::GetAttribPackingBits(uint32_t kind, uint32_t components, uint32_t vertexFormat)
{
    return kPackKind[kind] | kPackComponents[components] | kPackFormat[vertexFormat];
}
uint32_t GlesTranslate::GetMemoryBarrier(uint32_t index)
{
    return kMemoryBarriers[index];
}
uint32_t GlesTranslate::GetSRGBDecode(uint32_t colorSpace)
{
    return kSRGBDecode[colorSpace];
}
uint32_t GlesTranslate::GetBufferUsageHint(uint32_t usage)
{
    return kBufferUsageHints[usage];
}
const uint32_t* GlesTranslate::GetSwizzle(uint32_t kind)
{
    return kSwizzles[kind];
}

uint32_t GlesTranslate::FindStageIndex(uint32_t glShaderType)
{
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (kShaderStages[i] == glShaderType)
            return i;
    }
    return kGlesInvalidEnum;
}

uint32_t GlesTranslate::FindFormatRow(uint32_t format)
{
    switch (format)
    {
        case GL_RGB8: return 1;
        case GL_SRGB8: return 2;
        case GL_SRGB_ALPHA_EXT:
        case GL_SRGB8_ALPHA8: return 4;
        case GL_BGRA8_EXT: return 7;
        case GL_RGB10_A2: return 11;
        case GL_ALPHA:
        case GL_ALPHA8_EXT: return 13;
        case GLES_GL_ALPHA16: return 14;
        case GL_RGB565: return 15;
        case GL_RGB5_A1: return 16;
        case GL_RGBA4: return 17;
        case GL_R16_EXT:
        case GL_R16F: return 19;
        case GL_RG16F: return 20;
        case GL_RGBA16F: return 21;
        case GL_R32F: return 22;
        case GL_RG32F: return 23;
        case GL_RGB32F: return 24;
        case GL_RGBA32F: return 25;
        case GL_R11F_G11F_B10F: return 26;
        case GL_DEPTH_COMPONENT16:
        case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return 30;
        case GL_DEPTH_COMPONENT24:
        case GL_DEPTH24_STENCIL8: return 31;
        case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: return 34;
        case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: return 35;
        case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return 36;
        case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: return 37;
        case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return 38;
        case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: return 39;
        case GL_COMPRESSED_RED_RGTC1_EXT: return 40;
        case GL_COMPRESSED_RED_GREEN_RGTC2_EXT: return 41;
        case GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT: return 42;
        case GL_COMPRESSED_RGBA_BPTC_UNORM_EXT: return 43;
        case GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT: return 44;
        case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG: return 45;
        case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT: return 46;
        case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: return 47;
        case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT: return 48;
        case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG: return 49;
        case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT: return 50;
        case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG: return 51;
        case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT: return 52;
        case GL_ATC_RGB_AMD: return 53;
        case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD: return 54;
        case GL_ETC1_RGB8_OES: return 55;
        case GL_COMPRESSED_RGB8_ETC2: return 57;
        case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: return 59;
        case GL_COMPRESSED_RGBA8_ETC2_EAC: return 61;
        case GL_COMPRESSED_R11_EAC: return 63;
        case GL_COMPRESSED_SIGNED_R11_EAC: return 64;
        case GL_COMPRESSED_RG11_EAC: return 65;
        case GL_COMPRESSED_SIGNED_RG11_EAC: return 66;
        default: break;
    }
    const uint32_t astc[12] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,
                               GL_COMPRESSED_RGBA_ASTC_5x5_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                               GL_COMPRESSED_RGBA_ASTC_6x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,
                               GL_COMPRESSED_RGBA_ASTC_8x8_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                               GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR,
                               GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR};
    for (uint32_t i = 0; i < 12; ++i)
    {
        if (astc[i] == format)
            return 67 + i;
    }
    return 3;
}

namespace
{
uint32_t CurrentRowFlags(uint32_t row)
{
    GlesApi* api = GetCurrentGlesApi();
    return api != nullptr ? api->translate.GetFormatRow(row).flags : 0;
}
} // namespace

bool HasDepthAndStencil(uint32_t row)
{
    const uint32_t flags = CurrentRowFlags(row);
    return (flags & kGlesFormatDepth) != 0 && (flags & kGlesFormatStencil) != 0;
}

bool IsFloatFormat(uint32_t row)
{
    return (CurrentRowFlags(row) & (kGlesFormatFloat | kGlesFormatHalf)) != 0;
}

bool IsIntegerFormat(uint32_t row)
{
    return (CurrentRowFlags(row) & kGlesFormatInteger) != 0;
}
