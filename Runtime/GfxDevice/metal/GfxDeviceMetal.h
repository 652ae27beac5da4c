#pragma once
// GfxDeviceMetal: the graphics device over the Metal kit. It owns the Metal command context
// (command buffer, render and compute encoders), the frame cycle with at most four frames in
// flight, render surfaces made of Metal textures, and the mapping of the engine's bind-then-draw
// model onto Metal's render passes (a pass opens lazily on the first draw or clear and closes when
// the targets change, a blit intervenes or the frame is presented).
//
//     MetalDisplay display(kitDevice, 1136, 640);          // stands in for the platform's layer
//     GfxDeviceMetal* device = CreateGfxDeviceMetal(display);
//     device->BeginFrame();
//     device->Clear(kGfxClearAll, colour, 1.0f, 0);        // opens a pass that clears
//     device->PresentFrameOnDevice();                      // ends the pass, presents, commits
//
// Drawing: state records are interned, and before each draw the pipeline and depth-stencil states
// are found by the bound state (PipelinesMetal.h); programs write their constants into the ring.
// Textures are uploaded by identifier into Metal textures (converted or decompressed in software
// where Metal cannot take the data as it is) and bound with sampler states shared by equal
// settings; pixels are read back by waiting for the GPU.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "Kits/Metal/Metal.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

class GfxDeviceMetal;
class Image;

// The Metal part of a render surface record, after the base part. Texture fields hold retained
// kit textures or null.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    enum : uint8_t
    {
        kResolved = 4,
    };
    mtl::Texture* texture;
    uint8_t metalFlags;
    // 0 load, 1 clear, 2 don't care: what the next pass on this surface does first.
    uint8_t pendingLoadAction;
    // Colour: the single-sample resolve texture of a multisampled surface. Depth: the stencil
    // texture (depth format 2 only).
    mtl::Texture* secondTexture;
    // Depth surfaces only.
    int32_t depthFormat;
    mtl::Texture* depthResolveTexture;
    mtl::Texture* stencilResolveTexture;
};

// The display the device presents to: the platform's drawable cycle, which this platform lacks,
// in the form the device needs. Each frame it wraps the current drawable's texture, its own
// multisample texture (when asked for) and its depth texture into render surfaces.
class MetalDisplay
{
public:
    MetalDisplay(mtl::Device* device, int32_t width, int32_t height, int32_t samples = 1);
    virtual ~MetalDisplay();
    mtl::Device* GetDevice() const { return m_Device; }
    mtl::CommandQueue* GetCommandQueue() const { return m_Queue; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // The drawable the next StartFrameRendering takes; null makes the frame render without one
    // (its surfaces then have no texture and passes skip them).
    void SetNextDrawable(mtl::Drawable* drawable);
    mtl::Drawable* GetCurrentDrawable() const { return m_Drawable; }
    // Acquires the next drawable and rebuilds the surfaces over its texture (made by `device`).
    virtual void StartFrameRendering(GfxDeviceMetal& device);
    // Presents the drawable on the device's current command buffer; no drawable, no present.
    virtual void Present(GfxDeviceMetal& device);
    // Lets go of the drawable.
    virtual void EndFrameRendering();
    RenderSurfaceBase* GetColorSurface() const { return m_Color; }
    RenderSurfaceBase* GetDepthSurface() const { return m_Depth; }
    // Frees the surfaces (the device calls it before it goes away).
    virtual void ReleaseSurfaces(GfxDeviceMetal& device);
    int32_t GetPresentCount() const { return m_PresentCount; }

protected:
    // A display over a device (not retained, as above) and a command queue it takes over (one
    // reference).
    MetalDisplay(mtl::Device* device, mtl::CommandQueue* queue, int32_t width, int32_t height);
    mtl::Device* m_Device;
    mtl::CommandQueue* m_Queue;
    int32_t m_Width, m_Height, m_Samples;
    mtl::Drawable* m_NextDrawable = nullptr;
    mtl::Drawable* m_Drawable = nullptr;
    mtl::Texture* m_DepthTexture = nullptr;
    mtl::Texture* m_StencilTexture = nullptr;
    mtl::Texture* m_MultisampleTexture = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    int32_t m_PresentCount = 0;
};

// Null when the display has no Metal device.
GfxDeviceMetal* CreateGfxDeviceMetal(MetalDisplay& display);
// The display the platform layer made for Metal rendering (null: none, so no Metal device). The
// back-end factory makes the device for renderer code 16 over it.
void SetMetalDisplay(MetalDisplay* display);
MetalDisplay* GetMetalDisplay();
// The back-end factory's Metal entry: a device over the registered display, else null.
GfxDevice* CreateGfxDeviceMetalForRenderer(int32_t rendererCode);
// The texture format pixels of a Metal pixel format are read back as: RGBA32, RGBA half, RGBA
// float, else BGRA32.
int32_t GetReadbackFormatMetal(uint32_t pixelFormat);
// Fills the capabilities from the kit device's answers.
void InitMetalGraphicsCaps(GraphicsCaps& caps, mtl::Device* device);

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(MetalDisplay& display);
    ~GfxDeviceMetal() override;
    // The device being made or running (null: none); the platform layer's surfaces reach it so
    // while the device asks for them during its own creation.
    static GfxDeviceMetal* Current();

    // ---- Command context ----
    void BeginCommandBuffer();
    void CommitCommandBuffer(bool wait);
    void EndComputeEncoding();
    void BeginRenderEncoding(mtl::RenderPassDescriptor* descriptor, bool parallel);
    void EndRenderEncoding();
    mtl::CommandBuffer* GetCurrentCommandBuffer() const { return m_CommandBuffer; }
    mtl::RenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder; }
    mtl::ComputeCommandEncoder* GetComputeEncoder() const { return m_ComputeEncoder; }
    mtl::Device* GetMetalDevice() const { return m_Display.GetDevice(); }
    MetalDisplay& GetDisplay() const { return m_Display; }
    uint32_t GetMetalFrameNumber() const { return m_FrameNumber.load(); }
    uint32_t GetLastCompletedFrame() const { return m_LastCompletedFrame.load(); }
    bool CanResolveMultisampledDepth() const { return m_CanResolveDepth; }

    // ---- Device ----
    void InvalidateState() override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetGlobalDepthBias(float depthBias, float slopeDepthBias) override;
    bool IsRasterStateDirty() const { return m_RasterDirty; }
    bool IsDepthStencilStateDirty() const { return m_DepthStencilDirty; }
    void ClearRasterStateDirty() { m_RasterDirty = false; }
    int32_t GetStencilRef() const { return m_StencilRef; }
    int32_t GetFramePresentMode() override { return 1; }
    void BeginFrame() override;
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrameOnDevice() override;
    bool IsValidState() override { return true; }
    void FinishCommands() override {}
    void ReloadResources() override {}
    void* GetNativeGfxDevice() override { return GetMetalDevice(); }

    // ---- State records (kept; applied once drawing exists) ----
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;

    // ---- Passes, clears, viewport and scissor ----
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override;
    // The clear-by-drawing resources, made by the first clear inside a pass (false when a clear
    // program did not compile); stage 1 vertex, 2 fragment.
    bool EnsureClearResources();
    const GpuProgramMetal* GetClearProgram(int32_t stage) const { return stage == 1 ? m_ClearVertex : m_ClearFragment; }
    const GpuProgramParameters* GetClearParameters(int32_t stage) const
    {
        return stage == 1 ? m_ClearVertexParameters : m_ClearFragmentParameters;
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ApplyRenderTargets(const RenderTargetSetup& setup);
    void BeginRenderPass(uint32_t clearFlags, const float color[4], uint32_t stencil, float depth);
    void EnsureRenderPass();
    void EndRenderPass();
    bool IsPassActive() const { return m_PassActive; }
    const RenderTargetSetup& GetActiveTargets() const { return m_Active; }
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_RequestedViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return m_RequestedScissor; }
    RectInt GetAppliedViewport() const { return m_Viewport; }
    RectInt GetAppliedScissor() const { return m_Scissor; }
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_Active.depth; }
    int32_t GetActiveRenderTargetCount() const override { return m_Active.colorCount; }

    // ---- Render surfaces ----
    uint32_t RenderSurfaceStructMemorySize(bool colorSurface, const RenderSurfaceBase* source) const override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t setBits, uint32_t keepMask) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    // The single-sample replacement textures of a depth surface (step 4 of depth creation).
    void CreateDepthResolveTextures(RenderSurfaceMetal* surface, int32_t depthFormat);

    // ---- Buffers and constants ----
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    ConstantRingMetal& GetConstantRing() { return m_ConstantRing; }
    mtl::Buffer* GetDefaultStreamBuffer() const { return m_DefaultStream; }

    // ---- Pipelines, state objects and drawing (PipelinesMetal.cpp, DrawMetal.cpp) ----
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    size_t GetVertexDeclarationCount() const { return m_Declarations.GetCount(); }
    // Derives and binds the pipeline and depth-stencil states for a draw (the key it used in
    // `key`); false when there is nothing to draw with: no vertex function, no render pass, or a
    // pipeline state that could not be made.
    bool ApplyDrawState(const VertexDeclarationMetal* declaration, const VertexStreamSource* streams,
                        int32_t streamCount, uint32_t channelMask, RenderPipelineKeyMetal& key);
    // Cached per key, also a nil from a failed creation.
    mtl::RenderPipelineState* GetRenderPipelineState(const RenderPipelineKeyMetal& key);
    mtl::DepthStencilState* GetDepthStencilState(const DepthStencilKeyMetal& key);
    size_t GetRenderPipelineStateCount() const { return m_PipelineCache.size(); }
    size_t GetDepthStencilStateCount() const { return m_DepthStencilCache.size(); }
    // The channels a draw supplies: those the declaration has and those the vertex program reads.
    uint32_t DrawChannelMask(const VertexDeclarationMetal* declaration) const;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersWithChannels(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                                 const DrawBuffersRange* ranges, int32_t rangeCount,
                                 const VertexDeclarationMetal* declaration, uint32_t channelMask);
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 uint32_t startIndex) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t offset) override;
    // Binds a buffer for a stage: 1 vertex, 2 fragment, any other the compute encoder.
    void BindBuffer(int32_t stage, mtl::Buffer* buffer, size_t offset, uint32_t index);
    void BindConstantBuffer(int32_t stage, int32_t binding);
    DynamicVBO* CreateDynamicVBO() override;
    void DynamicVBONewFrame(uint16_t frame) override;

    // ---- Textures, samplers and read-back ----
    enum
    {
        kMetalStageCompute = 0,
        kMetalStageVertex = 1,
        kMetalStageFragment = 2,
        kMetalTextureStages = 3,
        kMetalTextureSlots = 32,
    };
    // Registers a kit texture under an identifier (retained): replaces an existing record's
    // texture, else takes a record from the pool with a zero sampler key. Null unregisters.
    void RegisterTexture(TextureID id, mtl::Texture* texture);
    // Releases the record's texture and returns the record to the pool.
    void UnregisterTexture(TextureID id);
    TextureRecordMetal* FindTextureRecord(TextureID id) const;
    mtl::Texture* FindMetalTexture(TextureID id) const;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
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
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t sliceSize,
                              int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                              uint32_t uploadFlags, int32_t colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceSize,
                                int32_t size, int32_t count, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                int32_t colorSpace) override;
    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap, int32_t anisoLevel,
                          float mipBias, bool hasMips, int32_t colorSpace, int32_t depthCompareMode) override;
    // Binds on the encoder given (a compute encoder for stage 0, a render encoder otherwise); false
    // for an unregistered identifier or no encoder.
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    bool BindTextureAndSampler(int32_t stage, int32_t textureSlot, int32_t samplerSlot, TextureID id,
                               mtl::CommandEncoder* encoder);
    // The shared sampler state of a key, made on first use.
    mtl::SamplerState* GetSamplerState(const SamplerKeyMetal& key);
    size_t GetSamplerCount() const { return m_Samplers.size(); }
    // Reads a region (y from the bottom) of a surface into an image of its read-back format, rows
    // top to bottom; commits the command buffer and waits (the caller begins a new one).
    bool ReadPixels(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height, Image& image);
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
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
    void ImmediateShape(float x, float y, float z, float size, int32_t shape) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels) override;
    void ImmediateEnd() override;

    // ---- GPU programs and constants (GpuProgramsMetal.cpp) ----
    mtl::Library* CompileMetalLibrary(const char* source, size_t length);
    bool GetMetalEntryPoint(GpuProgramMetal& program, mtl::Library* library, const char* name);
    bool CreateMetalProgram(GpuProgramMetal& program, int32_t stage, const char* source, size_t length,
                            const char* entryPoint);
    void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* valueBuffers) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void WriteProgramValues(const GpuProgramMetal& program, const GpuProgramParameters& parameters,
                            const uint8_t* valueBuffer);
    void BeforeDrawCall() override;
    bool IsShaderActive(int32_t shaderStage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroySubProgram(GfxSubProgram* subProgram) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    const GpuProgramMetal* GetBoundProgram(int32_t stage) const;

    // ---- Compute (ComputeMetal.cpp) ----
    ComputeProgram* CompileComputeProgram(const uint8_t* data, uint32_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    mtl::ComputePipelineState* GetComputePipelineState(mtl::Function* function);
    void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    ComputeBufferMetal* FindComputeBuffer(ComputeBufferID id);
    void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID id) override;
    // Makes pending GPU writes recorded in a command buffer visible to the CPU.
    void SyncComputeBufferWrite(ComputeBufferMetal& buffer, mtl::CommandBuffer*& lastWrite);
    void BindComputeBuffer(ComputeBufferID id, uint32_t bindingIndex, bool written);
    void BeginComputeEncoding(ComputeProgram* program) override;
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, ComputeBufferID* outIDs) override {}
    void DestroyComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids) override {}
    // Constant buffers of a dispatch written into the constant ring; a negative binding skips one.
    void UpdateComputeConstantBuffers(uint32_t count, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindingIndices);
    void UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                      const uint8_t* data, const uint32_t* dirtyMasks) override;
    void UpdateComputeResourceBindings(const ComputeBindingMetal* textures, uint32_t textureCount,
                                       const ComputeBindingMetal* buffers, uint32_t bufferCount,
                                       const ComputeBindingMetal* randomWrites, uint32_t randomWriteCount);
    void UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t samplerCount,
                                const uint32_t* samplers, uint32_t bufferCount,
                                const ComputeBufferID* buffers) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override { return m_RandomWriteCount > 0; }
    void DispatchComputeProgram(ComputeProgram* program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments, uint32_t offset) override;

private:
    // ---- Textures ----
    void UploadTexture(TextureID id, int32_t type, int32_t format, const uint8_t* data, size_t dataSize,
                       size_t sliceStride, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                       int32_t colorSpace);
    // Makes the next pass on the current targets load what was rendered.
    void KeepRenderedContents();
    void ReleaseTextureResources();
    static constexpr uint64_t kNoBoundTexture = ~uint64_t(0);
    std::map<SamplerKeyMetal, mtl::SamplerState*> m_Samplers;
    uint64_t m_BoundTextures[kMetalTextureStages][kMetalTextureSlots] = {};

    void AcquireCommandBuffer();
    void SubmitFrame();
    // The back buffer's colour and depth with one load action (0 load, 1 clear) for both.
    RenderTargetSetup BackBufferSetup(int32_t loadAction) const;
    void ApplyViewportAndScissor();
    void SetAttachmentPlace(mtl::RenderPassAttachmentDescriptor* attachment, const RenderSurfaceBase* surface) const;
    mtl::TextureDescriptor* DescribeTexture(RenderSurfaceMetal* surface, uint32_t pixelFormat);
    mtl::Texture* CreateResolveTexture(RenderSurfaceMetal* surface, const mtl::TextureDescriptor* descriptor);

    template<class Record, class Source>
    struct ByteLess
    {
        bool operator()(const Source& a, const Source& b) const { return std::memcmp(&a, &b, sizeof(Source)) < 0; }
    };

    MetalDisplay& m_Display;
    mtl::CommandQueue* m_Queue = nullptr;
    mtl::CommandBuffer* m_CommandBuffer = nullptr;
    mtl::RenderCommandEncoder* m_RenderEncoder = nullptr;
    mtl::ParallelRenderCommandEncoder* m_ParallelEncoder = nullptr;
    mtl::ComputeCommandEncoder* m_ComputeEncoder = nullptr;
    mtl::RenderPassDescriptor* m_PassDescriptor = nullptr;
    bool m_UsesParallelEncoder = false;

    Semaphore m_InFlight;
    std::atomic<uint32_t> m_FrameNumber{1};
    std::atomic<uint32_t> m_LastCompletedFrame{0};
    int64_t m_LastBackBufferFrame = -1;
    bool m_CanResolveDepth = false;

    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    int32_t m_StencilRef = -1;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesDirty = true;
    bool m_OddNegativeScale = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    std::map<GfxBlendState, DeviceBlendState*, ByteLess<DeviceBlendState, GfxBlendState>> m_BlendCache;
    std::map<GfxDepthState, DeviceDepthState*, ByteLess<DeviceDepthState, GfxDepthState>> m_DepthCache;
    std::map<GfxStencilState, DeviceStencilState*, ByteLess<DeviceStencilState, GfxStencilState>> m_StencilCache;
    std::map<GfxRasterState, DeviceRasterState*, ByteLess<DeviceRasterState, GfxRasterState>> m_RasterCache;

    mtl::Buffer* m_DefaultStream = nullptr;
    ConstantRingMetal m_ConstantRing;

    // ---- Clearing by drawing (inside an open pass) ----
    void ReleaseClearResources();
    void ClearByDrawing(uint32_t clearFlags, const float color[4]);
    GpuProgramMetal* m_ClearVertex = nullptr;
    GpuProgramMetal* m_ClearFragment = nullptr;
    GpuProgramParameters* m_ClearVertexParameters = nullptr;
    GpuProgramParameters* m_ClearFragmentParameters = nullptr;
    // The clear's state records by the colour, depth and stencil bits of its flags (from the
    // device's caches, which keep them).
    struct ClearStates
    {
        const DeviceBlendState* blend = nullptr;
        const DeviceDepthState* depth = nullptr;
        const DeviceStencilState* stencil = nullptr;
        const DeviceRasterState* raster = nullptr;
    };
    ClearStates m_ClearStates[8];
    dynamic_array<uint8_t> m_ClearValues{kMemGfxDevice};

    RenderTargetSetup m_Active = {};
    bool m_PassActive = false;
    RectInt m_RequestedViewport = {}, m_RequestedScissor = {};
    RectInt m_Viewport = {}, m_Scissor = {};

    // ---- Pipelines and drawing ----
    void ApplyRasterState();
    // The cache misses: make the state for a key the cache does not hold, and keep it.
    mtl::RenderPipelineState* CreateRenderPipelineState(const RenderPipelineKeyMetal& key, uint64_t hash);
    mtl::DepthStencilState* CreateDepthStencilState(const DepthStencilKeyMetal& key, uint64_t hash);
    // The caches, programs and compute objects, released with the device.
    void ReleaseDrawResources();
    // Ends the open render pass and compute encoder before a blit or dispatch encoder; false
    // without a command buffer.
    bool StartOwnEncoder();
    void RecordDrawStats(int32_t topology, uint32_t count, uint32_t vertices, uint32_t instances, bool firstRange);
    VertexDeclarationCacheMetal m_Declarations;
    ByteKeyedCacheMetal<RenderPipelineKeyMetal, mtl::RenderPipelineState*> m_PipelineCache;
    ByteKeyedCacheMetal<DepthStencilKeyMetal, mtl::DepthStencilState*> m_DepthStencilCache;
    mtl::RenderPipelineState* m_CurrentPipeline = nullptr;
    ImmediateMode m_Immediate{*this};
    DynamicBatcher m_Batcher;

    // ---- Programs ----
    const GpuProgramMetal* m_Programs[kShaderStageCount] = {};
    const GpuProgramParameters* m_Parameters[kShaderStageCount] = {};
    dynamic_array<uint8_t> m_SheetValues;

    // ---- Compute ----
    std::map<ComputeBufferID, ComputeBufferMetal*> m_ComputeBuffers;
    ByteKeyedMapMetal<mtl::Function*, mtl::ComputePipelineState*> m_ComputePipelineCache;
    ComputeProgramMetal* m_ComputeProgram = nullptr;
    mtl::ComputePipelineState* m_CurrentComputePipeline = nullptr;
    ComputeBindingMetal m_RandomWrites[kMaxRandomWriteTargets] = {};
    int32_t m_RandomWriteCount = 0;
};
