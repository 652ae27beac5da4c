#pragma once
// GfxDeviceClient: the device the main thread renders through when the device is created with
// a client. It keeps every piece of state callers read back (viewport, scissor, active render
// targets, matrices, sRGB write, wireframe, statistics) on the main thread, deduplicates state
// objects, and forwards each call to the real back-end device.
//
//     GfxDevice* device = InitializeGfxDevice(kGfxCreateNoRealDevice);  // headless: no real device
//     device->SetViewport({0, 0, 640, 480});
//     device->GetViewport();                 // {0, 0, 640, 480}: the client's copy
//
// With no real device (renderer code 4) every call that would reach the device does nothing and
// answers the base device's default, while the client's own copies behave as with a device.
//
// A threaded client (kGfxCreateThreaded, with a real device) starts a render thread, the device
// worker (GfxDeviceWorker.h), which owns the real device; the client then records its calls into
// an 8 MiB command ring (GfxCommandStream.h) that the worker replays. Every device call travels
// through the ring: objects the device makes later come back at once as client records the worker
// fills (ThreadedResources.h), and the calls whose answer the caller needs (read-backs, sparse
// textures, context switches, compute read-back and resolution) wait for the worker's reply. Only
// native pointers, compute uniforms, asynchronous command jobs and lost-device recovery take the
// device from the worker for the call (AcquireThreadOwnership), call it directly and give it back.
// The client lets the main thread run at most one present ahead of the render thread.
// Main thread only.

#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Threads/CommandStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

class GfxDeviceWorker;
class ThreadedVertexDeclarationCache;
struct ClientConstantBuffer;

// The client's record of a render surface: the head, then the real device's surface.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* realSurface;
    int32_t format;
};

// State records: the descriptor, then the real device's state object (null without one).
struct ClientBlendState : DeviceBlendState
{
    const DeviceBlendState* internalState;
};
struct ClientDepthState : DeviceDepthState
{
    const DeviceDepthState* internalState;
};
struct ClientStencilState : DeviceStencilState
{
    const DeviceStencilState* internalState;
};
struct ClientRasterState : DeviceRasterState
{
    const DeviceRasterState* internalState;
};

class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, uint32_t creationFlags, uint32_t commandQueueSize);
    ~GfxDeviceClient() override;

    // Takes what the client must know of the real device; null: the no-device mode (renderer 4,
    // one buffered frame, frame token 0). A threaded client starts its render thread here, unless
    // created with kGfxCreateNoRealDevice, kGfxCreateDontStartThread or kGfxCreateNotMainDevice.
    void AttachRealDevice(GfxDevice* realDevice);
    // The render-thread worker; null without one.
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    // True while calls go into the command ring rather than to the real device.
    bool IsRecordingIntoStream() const { return m_RecordIntoStream; }
    CommandStreamBuffer& GetCommandStream() { return m_Stream; }
    // Starts a command in the stream calls are recorded into (the threaded DynamicVBO's).
    CommandStreamBuffer& BeginStreamCommand(uint32_t command) { return BeginCommand(command); }
    // Where fence numbering continues (tests of the wrap-around).
    void SetLastCPUFence(int32_t fence) { m_LastCPUFence = fence; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    bool IsThreaded() const { return m_Threaded; }

    void InvalidateState() override;
    void BeginPluginRendering() override {}
    void EndPluginRendering() override {}
    int32_t GetDeviceLevel() const override { return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0; }
    void SetActiveTier(int32_t tier) override;
    void SetMaxBufferedFrames(int32_t frames) override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void BlendBarrier() override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetStencilRefMask(uint32_t bits) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetOddNegativeScale(bool oddNegativeScale) override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }

    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap, int32_t anisoLevel,
                          float mipBias, bool hasMips, int32_t colorSpace, int32_t depthCompareMode) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const void* source, uint32_t size, void* output) override;
    void SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet* localProperties,
                              const ShaderPropertySheet* globalProperties) override;
    bool IsShaderActive(int32_t shaderStage) const override;
    void DestroySubProgram(GfxSubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;

    void UpdateConstantBuffer(int32_t bufferID, uint32_t size, const void* data) override;
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // A client declaration from the cache all clients share (ThreadedResources.h): the real
    // device's own is asked for when something first draws with it. Null without a device.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    ThreadedVertexDeclarationCache* GetDeclarationCache() const { return m_DeclarationCache; }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;

    void ScheduleGeometryJobs(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs,
                              uint32_t count) override;
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* jobFunction,
                                        DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                        DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                        DynamicVBOChunkHandle* outChunk) override;
    void EndGeometryJob(uint32_t handle) override;
    void EndAllGeometryJobs() override;
    void WaitForPendingAsyncJobs() override;
    void BeginDynamicBatching(const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
                              int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                              int32_t topology) override;
    void DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                          uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t transformFlags) override;
    void EndDynamicBatching(uint32_t transformType) override;
    void AddSetPassCallStat() override;
    void ReleaseSharedMeshData(ThreadSharedObject* data) override;
    void ReleaseSharedTextureData(ThreadSharedObject* data) override;
    void ReleaseThreadSharedObject(ThreadSharedObject* object) override;

    GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, uint32_t boneCount) override;
    void SkinOnGPU(const GpuSkinningInfo& info, GfxBuffer* destination, GpuSkinPoseBuffer* poseBuffer,
                   GfxBuffer* source) override;

    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void ClearActiveSurfacesFlag() override {}
    void ClearSurfaceFlag(RenderSurfaceBase* surface) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int32_t GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    int32_t GetActiveRenderSurfaceWidth() const override;
    int32_t GetActiveRenderSurfaceHeight() const override;
    uint32_t RenderSurfaceStructMemorySize(bool colorSurface, const RenderSurfaceBase* source) const override
    {
        return sizeof(ClientRenderSurface);
    }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasSurfaceTexture(RenderSurfaceBase* surface, TextureID sourceTexture) override;
    bool IsRenderTargetCountSupported(int32_t colorCount, int32_t secondCount) const override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t setBits, uint32_t keepMask) override;

    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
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

    int32_t GetFramePresentMode() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameOnDevice() override;
    void PresentFrame() override;
    void DynamicVBONewFrame(uint16_t frame) override;
    bool IsValidState() override { return m_RealDevice != nullptr ? m_RealDevice->IsValidState() : true; }
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishCommands() override;
    int32_t InsertCPUFence() override;
    int32_t GetNextCPUFence() override;
    void WaitOnCPUFence(int32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateShape(float x, float y, float z, float size, int32_t shape) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels) override;
    void ImmediateEnd() override;

    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override {}
    void SetActiveContext(void* context) override;

    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float depthBias, float slopeDepthBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetBatchingMode(int32_t mode) override;
    void ReloadResources() override {}
    void SignalWorker() override;
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) override;
    void InvokePluginRenderCallbacks(int32_t eventData) override;
    void IssuePluginEvent(GfxPluginRenderingEvent* callback, int32_t eventId) override;

    void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    ComputeProgram* CompileComputeProgram(const uint8_t* data, uint32_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeProgramResources& resources) override;
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, ComputeBufferID* outIDs) override;
    void DestroyComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids) override;
    void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& param, const void* value) override;
    void UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                      const uint8_t* data, const uint32_t* dirtyMasks) override;
    void UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t samplerCount,
                                const uint32_t* samplers, uint32_t bufferCount,
                                const ComputeBufferID* buffers) override;
    void BeginComputeEncoding(ComputeProgram* program) override;
    void DispatchComputeProgram(ComputeProgram* program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments, uint32_t offset) override;
    void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                 uint32_t startIndex) override;
    void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t offset) override;
    void SetStereoTarget(int32_t eye) override;
    void SetSinglePassStereo(int32_t mode) override;
    uint64_t GetFrameToken() override { return m_FrameToken; }
    void SetActiveDisplay(uint32_t displayIndex) override;
    void SendVRDeviceEvent(int32_t eventCode, intptr_t data) override;
    void AsyncResourceUpload(int32_t timeSliceMs, uint32_t bufferSize, uint32_t flags) override;
    void SyncAsyncResourceUpload(int32_t timeSliceMs, uint32_t request, uint32_t bufferSize, uint32_t flags) override;
    void CopyStateFrom(const GfxDevice& other) override;
    void ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func* function,
                      GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* userData,
                      const JobFence& dependsOn) override;
    // A ThreadedDynamicVBO over this client; none without a real device.
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;

    // Records the following calls into a display list instead of running them (one level: false
    // while already recording). EndRecording runs the recording once and hands the list back in
    // outDisplayList (one reference, the caller's), or null and false when the recording held a
    // call that cannot be replayed (texture data, names, copies, synchronous calls, calls that
    // take the device); those calls ran all the same. Shared objects released while recording
    // stay with the list until it is freed; asynchronous commands run at once with the client as
    // their device, so what they draw is recorded.
    bool BeginRecording();
    bool EndRecording(ThreadedDisplayList** outDisplayList, const ShaderPropertySheet* properties);
    bool IsRecordingDisplayList() const { return m_RecordingDisplayList; }
    // Plays a list with the values of `properties`: into the current stream for the worker, or
    // at once on this thread.
    void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties);
    // The live client with this identifier, or null after it was destroyed (display lists ask).
    static GfxDeviceClient* FindLiveClient(uint64_t clientId);
    uint64_t GetClientId() const { return m_ClientId; }

    // State records held by the caches (tests).
    size_t GetStateRecordCount() const;

private:
    friend class DirectDeviceScope;

    // Orders descriptors by their bytes, as memcmp does.
    template<typename T>
    struct ByteLess
    {
        bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
    };

    RenderSurfaceBase* Real(RenderSurfaceBase* surface) const;
    void ResetTransformsToIdentity();
    // While a display list is recorded, the list being made keeps the caller's reference (true).
    bool KeepForRecording(ThreadSharedObject* object, ThreadedDisplayList::KeptKind kind);
    // Releases each through the client's release of its kind and empties the list.
    void ReleaseKeptObjects(std::vector<ThreadedDisplayList::KeptRelease>& kept);
    // Starts a command in the current stream: the ring, or the display list being recorded.
    CommandStreamBuffer& BeginCommand(uint32_t command)
    {
        SetGfxStreamWriterOfThisThread(&m_Stream);
        m_CurrentStream->WriteValueType<uint32_t>(command);
        return *m_CurrentStream;
    }
    // The per-draw commands are small and fixed: when all their bytes fit in the room the stream
    // already knows, no reservation between the first and the last can wrap, wait or grow, so the
    // command is laid out in place at the offsets separate reservations would take (the reader
    // mirrors them one by one), computed in registers, and the write position moves once.
    // Otherwise, out of line, every reservation goes through the stream; only that path can wait
    // on the reader, so only it registers the ring for the writer's wait hook. The callers' field
    // writers take either kind of fields object: Reserve(size, alignment) gives where to write.
    class InPlaceFields
    {
    public:
        // room: the stream's known room, taken once by the caller for its test.
        InPlaceFields(CommandStreamBuffer& stream, uint32_t room)
            : m_Stream(stream)
            , m_Base(static_cast<uint8_t*>(stream.ReserveKnownRoom(0, 4)))
            , m_Start(static_cast<uint32_t>(m_Base - static_cast<uint8_t*>(stream.GetBuffer())))
        {
            // The line the reader last had: fetched for writing well before the stores reach it,
            // which otherwise wait for it one after the other. What PrefetchWrite does, on the
            // room already in hand.
            if (kWritePrefetchDistance < room)
                PrefetchForWrite(m_Base + kWritePrefetchDistance);
        }
        void* Reserve(uint32_t size, uint32_t alignment)
        {
            // The stream's own placement, on its offset m_Start + m_Offset, kept in registers.
            uint32_t position = m_Start + m_Offset;
            const uint32_t at = CommandStreamBuffer::PlaceReservation(position, size, alignment) - m_Start;
            m_Offset = position - m_Start;
            return m_Base + at;
        }
        void End() { m_Stream.ReserveKnownRoom(m_Offset, 4); }

    private:
        CommandStreamBuffer& m_Stream;
        uint8_t* m_Base;
        uint32_t m_Start;
        uint32_t m_Offset = 0;
    };
    struct StreamFields
    {
        CommandStreamBuffer& stream;
        void* Reserve(uint32_t size, uint32_t alignment) { return stream.GetWriteDataPointer(size, alignment); }
    };
    // maxFieldBytes: the fields' sizes rounded up to their alignment, plus alignment - 4 for each
    // field aligned beyond 4 bytes. writeFields(fields, values...) captures nothing, so the
    // values stay in registers on the path that lays the command out in place.
    template<class WriteFields, class... Values>
    void WriteSmallCommand(uint32_t command, uint32_t maxFieldBytes, WriteFields writeFields, Values... values)
    {
        CommandStreamBuffer& stream = *m_CurrentStream;
        const uint32_t room = stream.GetKnownRoomSize();
        if (__builtin_expect(room < 4 + maxFieldBytes, 0))
        {
            WriteSmallCommandByReservations(command, writeFields, values...);
            return;
        }
        InPlaceFields fields(stream, room);
        *static_cast<uint32_t*>(fields.Reserve(4, 4)) = command;
        writeFields(fields, values...);
        fields.End();
    }
    template<class WriteFields, class... Values>
    __attribute__((noinline, cold)) void WriteSmallCommandByReservations(uint32_t command, WriteFields writeFields,
                                                                         Values... values)
    {
        SetGfxStreamWriterOfThisThread(&m_Stream);
        StreamFields fields{*m_CurrentStream};
        *static_cast<uint32_t*>(fields.Reserve(4, 4)) = command;
        writeFields(fields, values...);
    }
    // Commands whose answer or effect cannot wait for a replay go into the ring even while a
    // display list is recorded.
    CommandStreamBuffer& BeginMainCommand(uint32_t command)
    {
        SetGfxStreamWriterOfThisThread(&m_Stream);
        m_Stream.WriteValueType<uint32_t>(command);
        return m_Stream;
    }
    void SubmitCommands() { m_CurrentStream->WriteSubmitData(); }
    // The ring is read by the worker and the main thread does not hold the device.
    bool RingActive() const { return m_Worker != nullptr && m_OwnershipCount == 0; }
    // A call that a replay cannot repeat: the recording is executed once and handed back as none.
    void MarkUnreplayable()
    {
        if (m_RecordingDisplayList)
            m_RecordFailed = true;
    }
    // By-pointer payloads only outside recordings: a list is replayed after the caller's memory
    // may be gone.
    bool ByPointer(uint32_t flags) const { return (flags & 1u) != 0 && !m_RecordingDisplayList; }
    // Writes the value buffers of the present stages into the current stream (10036's blocks).
    void WriteStageValues(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                          const ShaderPropertySheet* localProperties, const ShaderPropertySheet* globalProperties);
    // Publishes and waits for the worker's reply.
    void SubmitAndWait();
    void StopWorker();

    // A ThreadedBuffer of the kind, created by the worker or, forwarding, at once.
    GfxBuffer* CreateBufferWrapper(GfxBufferKind kind);

    // The records behind the constant-buffer identifiers the engine holds (the client's own).
    std::map<ComputeBufferID, ClientConstantBuffer*> m_ConstantBuffers;
    // Writes one command of up to kMaxConstantBuffersPerCall records, or calls the device with them.
    void CreateConstantBufferGroup(ClientConstantBuffer* const* records, uint32_t count);
    void DestroyConstantBufferGroup(ClientConstantBuffer* const* records, uint32_t count);

    uint32_t m_CreationFlags;
    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    uint32_t m_CommandQueueSize;
    bool m_RecordingDisplayList = false;

    std::map<GfxBlendState, ClientBlendState, ByteLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, ClientDepthState, ByteLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, ClientStencilState, ByteLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, ClientRasterState, ByteLess<GfxRasterState>> m_RasterStates;

    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_ScissorRect = {0, 0, 0, 0};
    int32_t m_ScissorState = -1;
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 1;
    bool m_RandomWriteTargetActive = false;
    bool m_StageActive[kShaderStageCount] = {};
    uint64_t m_FrameToken = 0;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    bool m_DeviceSkinsOnGPU = false;
    ThreadedVertexDeclarationCache* m_DeclarationCache = nullptr;

    CommandStreamBuffer m_Stream;
    GfxDeviceWorker* m_Worker = nullptr;
    bool m_RecordIntoStream = false;
    int32_t m_OwnershipCount = 0;
    int32_t m_LastCPUFence = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    double m_WriterWaitAtFrameStart = 0.0;
    // Draws are published every so many bytes: an eighth of the ring, at most kPublishBytes.
    static constexpr uint32_t kPublishBytes = 16 * 1024;
    uint32_t m_PublishBytes = kPublishBytes;
    // How far ahead of the per-draw commands the ring's lines are fetched for writing.
    static constexpr uint32_t kWritePrefetchDistance = 1024;
    CommandStreamBuffer m_RecordStream;
    CommandStreamBuffer* m_CurrentStream = &m_Stream;
    bool m_RecordFailed = false;
    bool m_RecordedShaders = false;
    bool m_StageActiveBeforeRecording[kShaderStageCount] = {};
    uint32_t m_StencilRefMaskBeforeRecording = 0;
    // The deepest nesting of display lists the recording calls.
    int32_t m_RecordedNesting = 0;
    std::vector<ThreadedDisplayList*> m_RecordedChildren;
    // What the recording released, handed to the list it makes.
    std::vector<ThreadedDisplayList::KeptRelease> m_RecordedReleases;
    // Where the recording took values a call must bring again.
    RecordingContext m_Recording;
    // Plays display lists on the calling thread when calls are not recorded.
    GfxDeviceWorker* m_DirectPlayer = nullptr;
    uint64_t m_ClientId = 0;
};

// Installs (or removes) the device-creation entries that make clients: GfxDeviceHooks's
// createDeviceClient and attachClientRealDevice. The engine start-up calls it.
void InstallGfxDeviceClientHooks(bool install);
