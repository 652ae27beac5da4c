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
// Textures are uploaded by identifier into Metal textures (converted or decompressed in software
// where Metal cannot take the data as it is) and bound with sampler states shared by equal
// settings; pixels are read back by waiting for the GPU.
//
// What it does not do yet: pipelines and drawing, GPU programs and compute (those operations log
// once and do nothing).

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "Kits/Metal/Metal.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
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
    void ReleaseSurfaces(GfxDeviceMetal& device);
    int32_t GetPresentCount() const { return m_PresentCount; }

private:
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
    bool IsShaderActive(int32_t shaderStage) const override;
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
                          float mipBias, bool hasMips, int32_t colorSpace) override;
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

    // ---- Not built yet on Metal: each logs once and does nothing ----
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* valueBuffers) override;
    void DestroySubProgram(GfxSubProgram* subProgram) override;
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
    void DynamicVBONewFrame(uint16_t frame) override {}
    void ImmediateShape(float x, float y, float z, float size, int32_t shape) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels) override;
    void ImmediateEnd() override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override { return nullptr; }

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

    // Logs "Metal: <what> is not available yet" once per operation kind.
    void NotYet(int kind, const char* what);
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

    RenderTargetSetup m_Active = {};
    bool m_PassActive = false;
    bool m_ReopenForClear = false;
    RectInt m_RequestedViewport = {}, m_RequestedScissor = {};
    RectInt m_Viewport = {}, m_Scissor = {};

    uint32_t m_NotYetLogged = 0;
};
