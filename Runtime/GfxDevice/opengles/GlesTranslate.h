#pragma once
// GlesTranslate: the engine's small enumerations (formats, targets, blend factors, topologies,
// ...) to GL enums. Per-device tables are built by Init from the capabilities and the context
// level (an sRGB texture is GL_SRGB8_ALPHA8 on ES 3 but GL_SRGB_ALPHA_EXT on ES 2); the rest
// are constants. Lookups are one array access and do not check their index: callers pass only
// the documented indices.
//
//     const GlesFormatRow& row = api.translate.GetFormatRow(api.translate.GetTextureFormatRow(format, sRGB));
//     glTexImage2D(target, 0, row.internalFormat, w, h, 0, row.externalFormat, row.type, data);
//
// kGlesInvalidEnum marks an entry this device does not have; handed to GL it raises an error.

#include <cstdint>

struct GlesCaps;
struct GraphicsCaps;

inline constexpr uint32_t kGlesInvalidEnum = 0xBEEFBEEF;
inline constexpr uint32_t kGlesFormatRowCount = 79;
inline constexpr uint32_t kGlesNoFormatRow = 0xFFFFFFFF;

// Format row flags.
enum : uint32_t
{
    kGlesFormatCompressed = 0x01,
    kGlesFormatBlockMinEdge4 = 0x02,
    kGlesFormatImmutable = 0x04,
    kGlesFormatDepth = 0x08,
    kGlesFormatStencil = 0x10,
    kGlesFormatFloat = 0x20,
    kGlesFormatHalf = 0x40,
    kGlesFormatInteger = 0x80,
};

struct GlesFormatRow
{
    uint32_t internalFormat;
    uint32_t externalFormat;
    uint32_t type;
    uint32_t flags;
    uint32_t swizzle;
    uint32_t bytes; // per pixel, per block for compressed rows
};

class GlesTranslate
{
public:
    GlesTranslate();
    // `caps` supplies the sRGB support flag; `gles` the rest.
    void Init(const GraphicsCaps& caps, const GlesCaps& gles, int32_t level);

    uint32_t GetFramebufferTarget(uint32_t index) const { return m_FramebufferTargets[index]; }
    uint32_t GetTextureTarget(uint32_t dimension) const { return m_TextureTargets[dimension - 2]; }
    const GlesFormatRow& GetFormatRow(uint32_t row) const { return m_Formats[row]; }
    uint32_t GetTextureFormatRow(int32_t textureFormat, bool sRGB) const;
    // Code 21 has no row (kGlesNoFormatRow); callers never ask for it.
    uint32_t GetRenderTextureFormatRow(int32_t renderTextureFormat, bool sRGB) const;
    uint32_t GetDepthFormatRow(int32_t depthFormat) const { return m_DepthRows[depthFormat]; }
    uint32_t GetVertexType(uint32_t vertexFormat) const { return m_VertexTypes[vertexFormat]; }
    uint32_t GetBufferTarget(uint32_t index) const { return m_BufferTargets[index]; }
    uint32_t GetObjectLabelType(uint32_t objectType) const { return m_ObjectLabelTypes[objectType]; }

    static uint32_t GetSRGBTwinRow(uint32_t row);
    static uint32_t GetCompareFunction(uint32_t index);
    static uint32_t GetStencilOperation(uint32_t index);
    static uint32_t GetBlendFactor(uint32_t index);
    static uint32_t GetBlendOperation(uint32_t index);
    static uint32_t GetShaderStage(uint32_t stage);
    static uint32_t GetTopology(uint32_t topology);
    static uint32_t GetReadBuffer(uint32_t index);
    static uint32_t GetMinFilter(uint32_t filter, bool hasMips);
    static uint32_t GetMagFilter(uint32_t filter);
    static uint32_t GetWrapMode(uint32_t wrap);
    static uint32_t GetBlitMask(uint32_t kind);
    static uint32_t GetCapability(uint32_t index);
    static uint32_t GetAttribPackingBits(uint32_t kind, uint32_t components, uint32_t vertexFormat);
    static uint32_t GetMemoryBarrier(uint32_t index);
    static uint32_t GetSRGBDecode(uint32_t colorSpace);
    static uint32_t GetBufferUsageHint(uint32_t usage);
    static const uint32_t* GetSwizzle(uint32_t kind); // four sources: red, green, blue, alpha

    // The stage index of a GL shader type; kGlesInvalidEnum when it is none of the six.
    static uint32_t FindStageIndex(uint32_t glShaderType);
    // The row of a GL internal format (native textures); 3 for anything not listed.
    static uint32_t FindFormatRow(uint32_t glInternalFormat);

private:
    uint32_t m_FramebufferTargets[2];
    uint32_t m_TextureTargets[5];
    GlesFormatRow m_Formats[kGlesFormatRowCount];
    uint32_t m_DepthRows[3];
    uint32_t m_VertexTypes[5];
    uint32_t m_BufferTargets[10];
    uint32_t m_ObjectLabelTypes[10];
};

// Format predicates on the current GL layer's table.
bool HasDepthAndStencil(uint32_t row);
bool IsFloatFormat(uint32_t row);
bool IsIntegerFormat(uint32_t row);
