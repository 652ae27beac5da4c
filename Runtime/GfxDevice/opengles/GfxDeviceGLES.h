#pragma once
// GfxDeviceGLES: the OpenGL ES back end of the graphics device. It owns the GL layer, keeps the
// pipeline state it has applied (blend, depth, stencil, raster, front face, viewport, scissor,
// bound program), uploads the per-draw matrices the bound program uses, makes vertex and index
// buffers, vertex declarations and draws, and renders into the back buffer the platform shell
// hands it or into render textures.
//
//     GfxDeviceGLES* device = new GfxDeviceGLES();
//     if (!device->Init(kGlesLevelES3)) ...              // on the thread whose context is current
//     device->SetBackBufferWithFramebuffer(framebuffer, 64, 64);
//     device->BeginFrame();
//     device->Clear(kGfxClearAll, color, 1.0f, 0);
//     device->DrawBuffers(indices, streams, 1, &range, 1, declaration);
//     device->CaptureScreenshot(0, 0, 64, 64, pixels);
//
// One thread at a time: the one on which the device's GL context is current. The context moves
// with the device: ReleaseThreadOwnership lets go of it on the calling thread and
// AcquireThreadOwnership makes it current on the calling thread (a render thread takes the
// device that way).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesContext.h"
#include "Runtime/GfxDevice/opengles/GlesQuadBlitter.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

class DataBufferGLES;
namespace plat
{
class GLContext;
}
class GlslGpuProgramGLES;

// Engine buffer usage (0 static, 1 dynamic, 2 stream, 3 written by the GPU) to the data-buffer
// usage of the pool, for each kind of draw buffer.
struct IndexBufferUsageMapperGLES
{
    static int32_t Map(int32_t usage) { return usage >= 0 && usage <= 2 ? 4 + usage : 5; }
};
struct VertexBufferUsageMapperGLES
{
    static int32_t Map(int32_t usage) { return usage >= 0 && usage <= 3 ? usage : 1; }
};

// A vertex or index buffer of the device. Its contents live in a pooled data buffer, swapped for
// a fresh one (renamed) whenever an update would overwrite data the GPU may still read; writes go
// through an unsynchronised mapped range, or a CPU shadow copy where mapping is not offered.
class GfxBufferGLES : public GfxBuffer
{
public:
    GfxBufferGLES(GfxBufferKind kind, int32_t initialUsageIndex) : GfxBuffer(kind), usageIndex(initialUsageIndex) {}
    ~GfxBufferGLES() override;

    // Makes sure `data` holds at least `bytes` and is not read by unfinished GPU work.
    void EnsureDataBuffer(uint32_t bytes);
    void Update(int32_t newUsage, int32_t newMode, uint32_t bytes, const void* contents);
    // Null for a static buffer where mapping exists. Size 0: to the end of the buffer.
    void* BeginWrite(uint32_t offset, uint32_t bytes);
    void EndWrite(uint32_t bytesWritten);
    virtual int32_t MapUsage(int32_t engineUsage) const = 0;

    DataBufferGLES* data = nullptr;
    int32_t usageIndex;
    int32_t usage = 0;
    int32_t mode = 0;
    // The CPU copy a write fills when buffers cannot be mapped.
    dynamic_array<uint8_t> shadow;
    bool mapped = false;
    uint32_t writeOffset = 0;
};

template<typename UsageMapper>
class DrawBufferGLES final : public GfxBufferGLES
{
public:
    DrawBufferGLES(GfxBufferKind kind, int32_t initialUsageIndex) : GfxBufferGLES(kind, initialUsageIndex) {}
    int32_t MapUsage(int32_t engineUsage) const override { return UsageMapper::Map(engineUsage); }
};
using IndexBufferGLES = DrawBufferGLES<IndexBufferUsageMapperGLES>;
using VertexBufferGLES = DrawBufferGLES<VertexBufferUsageMapperGLES>;

// The channel layout of a vertex declaration: 8 channels {stream, offset, format, dimension}.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& layout) : channels(layout) {}
    VertexChannelsInfo channels;
};

// The device's declarations: the shared cache making GLES declarations. Lookups are safe from
// any thread; the device clears it when it goes.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { ClearDeclarations(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override
    {
        return new VertexDeclarationGLES(key);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// The size the platform layer gives for a surface it makes or hands in.
struct GlesSurfaceSize
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1; // depth or slices
    int32_t samples = 1;
    bool backBuffer = false;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Starts the device on the context current on this thread; false when GL cannot be used.
    bool Init(int32_t level);
    // The framebuffer (of the current context) the device presents: the back buffer records
    // are made for it at the given pixel size.
    void SetBackBufferWithFramebuffer(GlesFramebuffer framebuffer, int32_t width, int32_t height);
    // Render surfaces the back buffer of the current context draws into: its default framebuffer
    // becomes the one of those surfaces.
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    GlesApi& GetApi() { return m_Api; }
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    size_t GetVertexDeclarationCount() const { return m_Declarations.GetCount(); }
    // GL objects the device made and still holds (buffers, surfaces, framebuffers).
    size_t GetLiveGLObjectCount() const;

    // The quad blitter of the device's context (built on its first Init).
    GlesQuadBlitter& GetQuadBlitter() { return m_Blitter; }
    // Stores a framebuffer made outside the device (a display surface of the platform shell) in
    // the cache of its context, for the setup's attachments.
    void RegisterFramebuffer(const RenderTargetSetup& setup, uint32_t name, uint64_t contextHandle);
    // The GL texture behind an engine texture identifier; false when the device has none.
    bool FindTextureName(TextureID texture, uint32_t& name, int32_t& dimension) const;
    // Points the program's inputs (usedChannels, a channel bit mask) at the streams: the n-th used
    // channel gets location n; a channel the streams lack (its stream index equal to the count)
    // reads the default stream for vertexCount vertices; locations left unbound are disabled.
    void BindVertexInput(uint32_t usedChannels, const VertexDeclarationGLES& declaration,
                         const VertexStreamSource* streams, int32_t streamCount, uint32_t firstVertex,
                         uint32_t vertexCount);
    // Binds a program, keeping the device's record and the GL layer's cache in step.
    void UseProgramGLES(uint32_t program, bool tessellation, int32_t patchVertices);
    // Binds a GL texture to a unit with a sampler: selectors 0..3 are the built-in samplers
    // (bit 0 bilinear, bit 1 repeat) where sampler objects exist; others use the texture's own
    // parameters. No GL call for what is already bound.
    void BindTextureUnit(uint32_t name, uint32_t dimension, int32_t unit, int32_t samplerSelector);
    int32_t GetTextureUnitsInUse() const { return m_UnitsInUse; }
    // Binds the framebuffer of the active render targets (made on demand).
    void BindActiveFramebuffer();
    // Reads a rectangle of the first active colour target into `out` (width * height RGBA
    // pixels): bytes, or floats (`outFloats`) for float and half-float targets. False when the
    // rectangle is outside the target or GL refused the read.
    bool ReadActiveColor(int32_t left, int32_t bottom, int32_t width, int32_t height, void* out, bool& outFloats);
    // Runs what binding the requested targets leaves to do before the next draw, clear or read
    // (clears for surfaces whose contents were discarded: tile-based load), and binds them.
    void ApplyPending();

    void InvalidateState() override;
    int32_t GetDeviceLevel() const override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool enable) override {}

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool enable) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetOddNegativeScale(bool oddNegativeScale) override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap, int32_t anisoLevel,
                          float mipBias, bool hasMips, int32_t colorSpace, int32_t depthCompareMode) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int32_t shaderStage) const override;
    void DestroySubProgram(GfxSubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* valueBuffers) override;

    void UpdateConstantBuffer(int32_t bufferID, uint32_t size, const void* data) override;
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;

    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* jobFunction,
                                        DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                        DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                        DynamicVBOChunkHandle* outChunk) override;
    void BeginDynamicBatching(const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
                              int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                              int32_t topology) override;
    void DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                          uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t transformFlags) override;
    void EndDynamicBatching(uint32_t transformType) override;
    // GPU skinning by transform feedback, where the capabilities allow it (off unless a caller
    // turns GlesCaps::hasGPUSkinning on).
    GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, uint32_t boneCount) override;
    void SkinOnGPU(const GpuSkinningInfo& info, GfxBuffer* destination, GpuSkinPoseBuffer* poseBuffer,
                   GfxBuffer* source) override;
    const TransformFeedbackSkinning& GetSkinning() const { return m_Skinning; }

    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // Copies the bound targets' depth into `destination` (a depth surface) by a framebuffer blit.
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* destination) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    // Draws into the left (0) or right (1) back buffer of a stereo display (desktop GL only: ES
    // has no stereo back buffers).
    void SetStereoTarget(int32_t eye) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_Ctx->requested.depth; }
    int32_t GetActiveRenderTargetCount() const override { return m_Ctx->requested.colorCount; }
    // The state of the current native context.
    GlesContext& GetCurrentContext() { return *m_Ctx; }
    const GlesContextRegistry& GetContextRegistry() const { return m_Contexts; }
    uint32_t GetContextValue() const { return m_Ctx->contextValue; }
    // The current context's own vertex array (see GlesContextRegistry::GetDefaultVertexArray).
    uint32_t GetDefaultVertexArray() { return m_Contexts.GetDefaultVertexArray(m_Api); }
    uint32_t RenderSurfaceStructMemorySize(bool colorSurface, const RenderSurfaceBase* source) const override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    // The surface shares the GL storage of the texture identifier's surface: its own identifier
    // gets a copy of that texture's record and the shared count goes up.
    void AliasSurfaceTexture(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    // The storage part of destroying: one reference less; the GL objects go with the last one,
    // an alias only takes its identifier away. A second release of one surface logs and does
    // nothing.
    void ReleaseSurfaceGLES(RenderSurfaceGLES& surface);
    // The format row a surface renders in (a back buffer's is the display's).
    uint32_t GetSurfaceFormatRow(const RenderSurfaceGLES& surface) const;
    // Colour channels and alpha of a format row; false for formats without a description.
    bool GetFormatChannels(uint32_t row, int32_t& colors, bool& alpha) const;
    // Whether pixels of `source` must be resolved before they can be copied (towards `other`).
    bool NeedsResolveGLES(const RenderSurfaceGLES& source, const RenderSurfaceGLES* other);
    // A single-sample texture surface of `formatRow` holding the resolved bound framebuffer,
    // bound for reading; ReleaseResolvedCopyGLES rebinds `draw` and destroys it.
    RenderSurfaceGLES* MakeResolvedCopyGLES(RenderSurfaceGLES& source, uint32_t formatRow);
    void ReleaseResolvedCopyGLES(GlesFramebuffer draw, RenderSurfaceGLES* copy);
    // Surfaces the platform layer makes for the screen. A placeholder has no GL storage and is
    // left out of framebuffers (the colour of a depth-only display, the depth of a colour-only
    // one); Init keeps a reference count the record already has.
    void InitPlaceholderSurfaceGLES(RenderSurfaceGLES& surface, bool color, const GlesSurfaceSize& size);
    RenderSurfaceGLES* CreatePlaceholderSurfaceGLES(bool color, const GlesSurfaceSize& size);
    // Gives a GL texture made outside the device a texture identifier (the surface's, or a new one
    // when it has none and the name is not 0; 0 when neither) and a record of the surface's (or
    // the size's) format and size.
    TextureID RegisterNativeSurfaceTexture(RenderSurfaceGLES* surface, uint32_t name, const GlesSurfaceSize& size);
    // A surface over GL objects made outside the device (the surface given, or a new one): the
    // texture identifier's GL texture or the renderbuffer. Flag 0x40 makes a placeholder. The
    // device owns the objects from then on: releasing the surface deletes them.
    RenderSurfaceGLES* CreateSurfaceFromNativeGLES(RenderSurfaceGLES* surface, bool color, int32_t dimension,
                                                   TextureID texture, uint32_t renderbuffer, uint32_t formatRow,
                                                   uint32_t flags, const GlesSurfaceSize& size);
    // The same with the GL internal format of the objects instead of a format row (formats the
    // device has no row for count as 8-bit RGBA).
    RenderSurfaceGLES* CreateSurfaceFromNativeFormatGLES(RenderSurfaceGLES* surface, bool color, int32_t dimension,
                                                         TextureID texture, uint32_t renderbuffer,
                                                         uint32_t internalFormat, uint32_t flags,
                                                         const GlesSurfaceSize& size);
    // A 2-D surface over a display buffer that the platform shell made and keeps: its GL texture
    // (which the surface's texture identifier then names) or renderbuffer, of a GL internal
    // format; neither makes a placeholder. An existing surface is updated in place (its
    // framebuffers over the old objects go). Releasing the surface leaves the GL objects.
    RenderSurfaceGLES* CreateDisplaySurfaceGLES(RenderSurfaceGLES* existing, bool color, uint32_t texture,
                                                uint32_t renderbuffer, uint32_t internalFormat,
                                                const GlesSurfaceSize& size);
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t setBits, uint32_t keepMask) override {}
    void SetRenderTargets(const RenderTargetSetup& setup) override;

    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, uint32_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int32_t mipLevel, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t format, int32_t colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize,
                           int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                           int32_t colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t sliceSize,
                              int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                              uint32_t uploadFlags, int32_t colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceSize,
                                int32_t size, int32_t count, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                int32_t colorSpace) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                            int32_t destinationElement, int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY,
                           int32_t width, int32_t height, TextureID destination, int32_t destinationElement,
                           int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    void CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format, int32_t mipCount,
                             int32_t& outTileWidth, int32_t& outTileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data,
                                 int32_t dataSize, int32_t dataPitch) override;
    // The device's record of a texture identifier (null when it has none).
    const TextureRecordGLES* FindTextureRecord(TextureID texture) const;

    int32_t GetFramePresentMode() override { return 1; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameOnDevice() override;
    void DynamicVBONewFrame(uint16_t frame) override;
    bool IsValidState() override { return true; }
    // Makes the device work on another GL context (its native handle), which the caller has made
    // current on this thread; the contexts share textures, buffers and programs.
    void SetActiveContext(void* context) override;
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishCommands() override;

    void ImmediateShape(float x, float y, float z, float size, int32_t shape) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels) override;
    void ImmediateEnd() override;

    // Compute: programs from GLSL compute text, storage buffers, random-write targets, dispatches,
    // and the memory barriers that make shader writes visible to later reads.
    ComputeProgram* CompileComputeProgram(const uint8_t* data, uint32_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    // Reflects a compute program into the kernel's bindings and the shared uniform and
    // constant-buffer lists (see ComputeProgramResources.h).
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeProgramResources& resources) override;
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, ComputeBufferID* outIDs) override;
    void DestroyComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids) override;
    void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override { return m_RandomWriteHighest != -1; }
    void UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t samplerCount,
                                const uint32_t* samplers, uint32_t bufferCount,
                                const ComputeBufferID* buffers) override;
    // The full binding lists of a kernel: textures on their units, buffers it reads (with the
    // atomic counter its program declares for them, index -1 for none) and its write targets
    // (a negative binding is an image on unit binding & 0x7FFFFFFF, the others storage buffers).
    struct ComputeTextureBinding
    {
        TextureID texture;
        int32_t unit;
        int32_t sampler; // built-in sampler selector
    };
    struct ComputeBufferBinding
    {
        TextureID texture; // write targets only: an image when the binding is negative
        ComputeBufferID buffer;
        int32_t binding;
        int32_t counterIndex; // atomic-counter binding point, -1 none
        int32_t counterOffset;
    };
    void UpdateComputeResourceBindings(uint32_t textureCount, const ComputeTextureBinding* textures, uint32_t readCount,
                                       const ComputeBufferBinding* reads, uint32_t writeCount,
                                       const ComputeBufferBinding* writes);
    // Sets a loose uniform of a compute program from param.byteSize bytes: too many elements are
    // cut to the declared size (with a warning), too few set nothing (with an error).
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& param, const void* value) override;
    // Copies a buffer's counter (where it lives now: its own counter buffer or its slot of the
    // shared one) into 4 bytes of another buffer at `offset`.
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    // Buffer i takes sizes[i] bytes from data + offsets[i] when bit i of dirtyMask is set, and is
    // bound to uniform-block point bindPoints[i] (a negative point skips the buffer).
    void UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindPoints);
    // The engine-wide form: the buffers' data lie one after another in `data`, buffer i binds to
    // point i, and its dirty bit is bit i % 32 of dirtyMasks[i / 32] (all dirty without masks).
    void UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                      const uint8_t* data, const uint32_t* dirtyMasks) override;
    // The compute buffer whose counter lives in 4-byte slot `slot` of the shared counter buffer
    // (0 for none), for tests.
    ComputeBufferID GetCounterSlotOwner(int32_t slot) const
    {
        return slot >= 0 && slot < kCounterSlots ? m_CounterSlotOwners[slot] : 0;
    }
    static constexpr int32_t kCounterSlots = 256;
    void DispatchComputeProgram(ComputeProgram* program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments, uint32_t offset) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 uint32_t startIndex) override;
    void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t offset) override;
    // The GL program of a compute program (0 for none).
    static uint32_t GetComputeProgramName(const ComputeProgram* program);
    // Barrier bookkeeping, readable by tests: GL barrier bits waiting for the next flush, and the
    // bits the next flush may issue.
    uint32_t GetPendingBarriers() const { return m_PendingBarriers; }
    uint32_t GetAllowedBarriers() const { return m_AllowedBarriers; }
    uint64_t GetBarrierCounter() const { return m_BarrierCounter; }

    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override;
    void ReloadResources() override;
    DynamicVBO* CreateDynamicVBO() override;
    int32_t GetDefaultRTFormat() const override { return 0; }

private:
    struct DepthStateGLES : DeviceDepthState
    {
        uint16_t glFunction;
    };
    struct StencilStateGLES : DeviceStencilState
    {
        GlesStencilState gl;
    };
    struct BlendStateGLES : DeviceBlendState
    {
        bool enabled;
    };
    struct RasterStateGLES : DeviceRasterState
    {
    };
    template<typename Record, typename Descriptor>
    const Record* FindOrCreate(std::map<std::string, std::unique_ptr<Record>>& set, const Descriptor& descriptor);

    void ApplyFrontFace();
    void ApplySRGBWrite();
    void ApplyViewportAndScissor();
    // The channels the program reads, as a bit mask over the channel numbers.
    uint32_t GetUsedChannels(uint32_t program);
    bool CheckDrawRange(GfxBufferGLES* indexBuffer, const VertexDeclarationGLES& declaration,
                        const VertexStreamSource* streams, int32_t streamCount, const DrawBuffersRange& range);
    const std::array<int8_t, kVertexChannelCount>& GetAttribLocations(uint32_t program);
    // The identifier's record, made (with a GL texture) when missing or nameless.
    TextureRecordGLES& FindOrCreateTexture(TextureID texture, int32_t dimension);
    void UploadTextureElements(TextureID texture, int32_t dimension, int32_t format, const uint8_t* data,
                               size_t dataSize, size_t stride, int32_t width, int32_t height, int32_t depth,
                               int32_t mipCount, int32_t colorSpace);
    // The GL textures of a copy, or false after logging why there is nothing to copy.
    bool ValidateCopy(TextureID source, TextureID destination, const TextureRecordGLES*& outSource,
                      const TextureRecordGLES*& outDestination);
    void DeleteDynamicVBO();

    GlesApi m_Api;
    int32_t m_Level = 0;
    // The context current when the device started (null without one): the one it moves.
    plat::GLContext* m_Context = nullptr;
    ConstantBuffersGLES m_ConstantBuffers;
    VertexDeclarationCacheGLES m_Declarations;

    std::map<std::string, std::unique_ptr<DepthStateGLES>> m_DepthStates;
    std::map<std::string, std::unique_ptr<StencilStateGLES>> m_StencilStates;
    std::map<std::string, std::unique_ptr<BlendStateGLES>> m_BlendStates;
    std::map<std::string, std::unique_ptr<RasterStateGLES>> m_RasterStates;
    const DepthStateGLES* m_DefaultDepth = nullptr;
    const StencilStateGLES* m_DefaultStencil = nullptr;
    const RasterStateGLES* m_DefaultRaster = nullptr;
    const BlendStateGLES* m_DefaultBlend = nullptr;
    const BlendStateGLES* m_NoColorBlend = nullptr;
    const DepthStateGLES* m_CurrentDepth = nullptr;
    const StencilStateGLES* m_CurrentStencil = nullptr;
    const BlendStateGLES* m_CurrentBlend = nullptr;
    const RasterStateGLES* m_CurrentRaster = nullptr;
    const RasterStateGLES* m_RequestedRaster = nullptr;
    int32_t m_StencilRef = -1;
    bool m_OddNegativeScale = false;
    bool m_SRGBRequested = false;
    int8_t m_SRGBApplied = -1;
    int8_t m_TargetLinear = -1;
    uint32_t m_DirtyMatrices = 7;

    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_Scissor = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;

    GlslGpuProgramGLES* m_Program = nullptr;
    const GpuProgramParameters* m_ProgramParameters = nullptr;
    std::unordered_map<uint32_t, std::array<int8_t, kVertexChannelCount>> m_AttribLocations;
    dynamic_array<uint8_t> m_PropertyValues;

    // Render targets: the state of each native context, and the current one's (never null; a
    // context of its own until the device starts).
    GlesContextRegistry m_Contexts;
    GlesContext m_DetachedContext{kGlesNoContext};
    GlesContext* m_Ctx = &m_DetachedContext;
    // Colour surfaces whose mips are rebuilt once drawing into them is over.
    std::vector<RenderSurfaceBase*> m_MipQueue;
    // The back-buffer records of a context, made on its first activation.
    void EnsureBackBuffer(GlesContext& context);
    void ReleaseContextBackBuffers();
    // The framebuffer of a setup in the current context, made on first use.
    GlesFramebuffer SetupFramebuffer(const RenderTargetSetup& setup);
    void RunMipQueue();
    // Invalidates the default framebuffer's depth and stencil at the end of a frame, when bound.
    void EndFrameDiscard();
    // Invalidates the flagged attachments of the bound framebuffer (colour slots, depth).
    void Discard(const bool colors[kMaxSupportedRenderTargets], bool depth);
    // After the requested or bound setup lost a surface: binds what is left, or the back buffer.
    void RepairTargets();
    // After framebuffers were deleted: the requested targets get theirs again.
    void RefreshTargetFramebuffers();
    // First step of both creations: the shared count, the sample count the device can give.
    void PrepareSurface(RenderSurfaceGLES& surface);
    // ES 2 has no framebuffer blit: a multisampled framebuffer resolves into another through the
    // Apple resolve where the context has it. True when it did (bindings restored).
    bool ResolveByAppleGLES(GlesFramebuffer from, const RenderSurfaceGLES& source, GlesFramebuffer to);
    size_t m_LiveSurfaces = 0;
    size_t m_LiveBuffers = 0;
    using TextureGLES = TextureRecordGLES;
    struct ComputeBufferGLES
    {
        DataBufferGLES* data = nullptr;
        uint64_t count = 0, stride = 0;
        uint32_t flags = 0;
        uint64_t writeTime = 0;
        DataBufferGLES* counter = nullptr;
        int32_t counterIndex = -1; // last counter binding, -1 none
        uint32_t counterOffset = 0;
        int32_t counterSlot = -1; // the slot of the shared counter buffer it owns
        uint64_t counterTime = 0;
    };
    struct RandomWriteSlot
    {
        TextureID texture = 0;
        ComputeBufferID buffer = 0;
    };
    // The barrier of `index` at once when the resource was written after the last one.
    void CheckBarrier(int32_t index, uint64_t writeTime);
    // Marks `index` for the next flush when the resource was written after its last barrier.
    void MarkBarrierPending(int32_t index, uint64_t writeTime);
    void FlushBarriers();
    void StampWrites();
    void BindRandomWriteTargets();
    void BindComputeBuffer(ComputeBufferID id, int32_t binding, bool written, int32_t counterIndex = -1,
                           int32_t counterOffset = -1);
    void BindComputeCounter(ComputeBufferID id, ComputeBufferGLES& buffer, int32_t index, int32_t offset);
    void BindComputeImage(TextureID texture, uint32_t unit);
    // Binds the buffers a value buffer's buffer block names to the program's storage blocks.
    void BindProgramBuffers(const GpuProgramParameters& parameters, const uint8_t* block);
    void FreeCounterSlot(ComputeBufferGLES& buffer);
    // Vertex input off for draws whose vertices come from the program alone; false for a
    // topology GL cannot draw.
    bool PrepareNullGeometry(int32_t topology);
    // Indirect draws need a vertex array object of their own (GL refuses them on array 0):
    // the one of the current context, made on first use.
    uint32_t IndirectVertexArray();
    std::unordered_map<TextureID, TextureGLES> m_Textures;

    std::map<ComputeBufferID, ComputeBufferGLES> m_ComputeBuffers;
    std::map<ComputeBufferID, DataBufferGLES*> m_ComputeConstantBuffers;
    // Atomic counters live here while bound, one 4-byte slot each, made on first use.
    DataBufferGLES* m_CounterBuffer = nullptr;
    ComputeBufferID m_CounterSlotOwners[kCounterSlots] = {};
    RandomWriteSlot m_RandomWrite[8];
    int32_t m_RandomWriteHighest = -1;
    uint64_t m_LastBarrier[13] = {};
    uint64_t m_BarrierCounter = 1;
    uint32_t m_PendingBarriers = 0;
    uint32_t m_AllowedBarriers = 0x3C2F;
    std::vector<uint64_t*> m_WrittenNow; // write times of resources the next GPU work writes

    GlesQuadBlitter m_Blitter;
    ImmediateMode m_Immediate{*this};
    TransformFeedbackSkinning m_Skinning;
    DynamicBatcher m_Batcher;
    int8_t m_UnitSelectors[kGlesTextureUnits];
    uint32_t m_BuiltinSamplers[4] = {};
    int32_t m_UnitsInUse = 0;
    bool m_UploadedThisFrame = false; // for the finish before the frame's first texture upload
};

// What the device asks the platform shell; installed by the code that talks to the shell (the
// player's graphics start-up). Null entries: no shell (the rendering value counts as 3, no main
// display surface, nothing to present).
struct GlesShellHooks
{
    int32_t (*renderingValue)() = nullptr;
    // Makes the main display's buffers, leaving their framebuffer bound; false: none.
    bool (*initMainDisplayRendering)(uint32_t flags) = nullptr;
    void (*presentMainDisplaySurface)() = nullptr;
};
GlesShellHooks& GetGlesShellHooks();

// Makes and starts the device for a renderer code (8, 11, 17) on the context current on this
// thread; null when it cannot start. The level follows the shell's rendering value.
GfxDevice* CreateGfxDeviceGLES(int32_t rendererCode);
