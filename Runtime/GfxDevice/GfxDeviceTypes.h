#pragma once
// The small records that cross the graphics device interface: renderer codes, state
// descriptors and the device's state objects, render-surface records, buffers and their list
// links, draw ranges, render-target set-ups and the geometry-job records. Types owned by other
// modules (shaders, meshes, textures) are only declared here.

#include <cstdint>

#include "Runtime/Core/Jobs/JobFence.h"

// Renderer codes (GfxDevice::GetRenderer).
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4, // no rendering: a client without a real device
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

typedef uint32_t TextureID;
typedef uint32_t ComputeBufferID;

enum
{
    kShaderStageCount = 6,
    kMaxSupportedRenderTargets = 8,
    kMaxRandomWriteTargets = 8,
    kVertexChannelCount = 8,
};

// Transform-type bit of a renderer whose scale has an odd number of negative components.
enum : uint32_t
{
    kOddNegativeScaleTransform = 4,
};

// Clear flags.
enum : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Topology codes.
enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Render-surface flags: a mip chain, sRGB storage, mips rebuilt after rendering (with the mip
// chain), and the mark of a surface the back end failed to create.
enum : uint32_t
{
    kSurfaceCreateMipmap = 0x2,
    kSurfaceCreateSRGB = 0x4,
    kSurfaceCreateAutoGenMips = 0x80,
    kSurfaceCreateFailed = 0x40,
};

// Texture dimension codes used by surfaces.
enum : int32_t
{
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
};

struct RectInt
{
    int32_t x, y, width, height;
    bool operator==(const RectInt&) const = default;
};

// ---- State descriptors (their bytes are the key of the state caches) -------------------------

struct GfxBlendTargetState
{
    uint8_t writeMask;
    uint8_t srcBlend;
    uint8_t dstBlend;
    uint8_t srcBlendAlpha;
    uint8_t dstBlendAlpha;
    uint8_t blendOp;
    uint8_t blendOpAlpha;
    uint8_t padding;
};

struct GfxBlendState
{
    GfxBlendTargetState targets[kMaxSupportedRenderTargets];
    uint8_t separateMRTBlend;
    uint8_t alphaToMask;
    uint8_t padding[2];
};
static_assert(sizeof(GfxBlendState) == 68, "blend descriptors are 68 bytes");

struct GfxDepthState
{
    uint8_t depthWrite;
    uint8_t depthFunc;
};
static_assert(sizeof(GfxDepthState) == 2, "depth descriptors are 2 bytes");

struct GfxStencilState
{
    uint8_t stencilEnable;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t padding;
    uint8_t stencilFuncFront, stencilPassOpFront, stencilFailOpFront, stencilZFailOpFront;
    uint8_t stencilFuncBack, stencilPassOpBack, stencilFailOpBack, stencilZFailOpBack;
};
static_assert(sizeof(GfxStencilState) == 12, "stencil descriptors are 12 bytes");

struct GfxRasterState
{
    int32_t cullMode;
    float depthBias;
    float slopeScaledDepthBias;
};
static_assert(sizeof(GfxRasterState) == 12, "raster descriptors are 12 bytes");

// A device's state objects: the descriptor, then whatever the device keeps with it.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// ---- Render surfaces -----------------------------------------------------------------------

// The common head of every device's surface record; a device appends its own data and reports
// the full size through RenderSurfaceStructMemorySize.
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    int32_t dim;
    uint8_t colorSurface;
    uint8_t backBuffer;
};

struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t colorLoadAction[kMaxSupportedRenderTargets];
    int32_t colorStoreAction[kMaxSupportedRenderTargets];
    int32_t depthLoadAction;
    int32_t depthStoreAction;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t flags;
};

// ---- Buffers ---------------------------------------------------------------------------------

struct GfxListNode
{
    GfxListNode* prev;
    GfxListNode* next;

    bool IsInList() const { return prev != nullptr; }
};

enum GfxBufferKind : int32_t
{
    kGfxBufferVertex = 0,
    kGfxBufferIndex = 1,
};

// A vertex or index buffer a device created; devices derive their own records from it.
class GfxBuffer
{
public:
    explicit GfxBuffer(GfxBufferKind kind) : m_Kind(kind) {}
    virtual ~GfxBuffer() = default;

    GfxBufferKind GetKind() const { return m_Kind; }
    uint32_t GetBufferSize() const { return m_BufferSize; }
    void SetBufferSize(uint32_t size) { m_BufferSize = size; }

    // The device's list of live buffers of this kind.
    GfxListNode m_ListNode = {nullptr, nullptr};

protected:
    GfxBufferKind m_Kind;
    uint32_t m_BufferSize = 0;
};

struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

struct VertexChannelsInfo
{
    ChannelInfo channels[kVertexChannelCount];
};

struct VertexStreamSource
{
    GfxBuffer* buffer;
    uint32_t stride;
};

struct DrawBuffersRange
{
    int32_t topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t instanceCount;
};

// ---- Geometry jobs ------------------------------------------------------------------------

// What a geometry job writes to, filled before it runs.
struct GeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexSize;
    uint32_t indexSize;
};

// One job of ScheduleGeometryJobs.
struct GeometryJobInstruction
{
    uint32_t handle; // low 24 bits: the geometry-job slot
    GeometryJobData* output;
    GfxBuffer* vertexBuffer;
    uint32_t vertexOffset;
    uint32_t vertexSize;
    GfxBuffer* indexBuffer;
    uint32_t indexOffset;
    uint32_t indexSize;
};

typedef void GeometryJobFunc(GeometryJobData* data);

// A chunk of the device's dynamic vertex buffer.
struct DynamicVBOChunkHandle
{
    void* vertexData;
    void* indexData;
    uint32_t handle; // 0xFFFFFFFF: no chunk
    // Bit 31: valid in every frame (handles of a DynamicVBO made off the main thread); else the
    // frame the handle was issued in (its low 31 bits).
    uint32_t frame = 0;
};

struct DynamicVBOGeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t stride;
};

struct DynamicVBOGeometryJobSet
{
    DynamicVBOGeometryJobData* entries;
    void* userData;
    uint32_t handle;
};

typedef void DynamicVBOGeometryJobFunc(DynamicVBOGeometryJobSet* set, uint32_t index);
typedef void DynamicVBOGeometryJobReleaseFunc(DynamicVBOGeometryJobSet* set);

// ---- Records of other modules, passed through by address --------------------------------

class GpuProgram;
class GpuProgramParameters;

// The programs of one pass for the six shader stages; an absent stage has a null program.
struct GfxShadersSetup
{
    struct Stage
    {
        GpuProgram* program;
        const GpuProgramParameters* parameters;
        // The stage the program was compiled for (6: a program that serves stages 1 and 2).
        int32_t programStage;
    };
    Stage stages[kShaderStageCount];
};

class ShaderPropertySheet;
class GpuProgram;
class GpuProgramParameters;
class VertexDeclaration;
class DynamicVBO;
class ThreadSharedObject;
class ImageReference;
class ComputeProgram;
struct GfxTextureBinding;
struct GpuSkinningInfo;
struct GpuSkinPoseBuffer;
struct ComputeProgramResources;
// A loose uniform of a compute program and the size of the value given for it: kind 0 float,
// 1 signed integer, any other unsigned; a matrix has 2 to 4 columns.
struct ComputeUniformParam
{
    int32_t kind;
    int32_t location;
    int32_t arraySize;
    int32_t rows;
    int32_t columns;
    uint32_t byteSize;
};
struct DynamicBatchMatrix;
struct DynamicBatchVertexData;

// A compiled shader sub-program as devices see it. The shader module's sub-programs derive from it
// so that a device, which knows nothing of shaders, can run their own destructor when asked to
// destroy one (possibly later, on a render thread).
class GfxSubProgram
{
public:
    virtual ~GfxSubProgram() = default;
};
