#pragma once
// GfxDevice: the one road to the GPU. Every part of the engine that draws, uploads or reads
// back calls the main device through GetGfxDevice; back-end and texture code reach the device
// that owns the GPU objects through GetRealGfxDevice.
//
//     GfxDevice& device = GetGfxDevice();            // only while IsGfxDevice()
//     device.SetViewMatrix(view);
//     device.SetProjectionMatrix(projection);
//     device.UpdateViewProjectionMatrix();
//     device.SetWorldMatrix(world);
//     device.SetDepthState(device.CreateDepthState(depthDesc));
//     device.DrawBuffers(indices, streams, 1, ranges, 1, declaration);
//
// Concrete devices: the OpenGL ES and Metal back ends (GfxThreadableDevice) and the main-thread
// client (threaded/GfxDeviceClient.h). The base class carries what all devices share: transform state,
// frame statistics, geometry-job slots, built-in shader values, render-surface records,
// identifiers and the lists of live buffers. Pure operations are the back ends' own; every other
// operation has the base behaviour documented beside it. Nothing throws across the interface:
// failures are null, false, a surface flag or a logged line.
//
// Section index: registry functions; the interface in declaration order; the base state.

#include <cstdint>

#include "Runtime/Core/Containers/HandlePool.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Commands a render loop runs on the device asynchronously; the base device runs them at once.
struct GfxDeviceAsyncCommand
{
    // The shared part of a command's arguments: reference counted (job-temporary label), so the
    // loop that made it and the commands that read it each drop their own reference.
    class Arg : public ThreadSharedObject
    {
    public:
        Arg();

    protected:
        ~Arg() override;
    };
    // One command's working record: the device it runs on. Reference counted like the Arg and
    // allocated with the job-temporary label; the loop that made it hands it to the device's
    // ReleaseThreadSharedObject, so it goes only after the device ran the command.
    struct ArgScratch : ThreadSharedObject
    {
        // The record's own reference (ThreadSharedObject); Release() below is the command's.
        using ThreadSharedObject::Release;
        // Drops the scratch's reference to what its Arg shares (called once the command ran).
        virtual void Release() = 0;
        GfxDevice* device = nullptr;

        ArgScratch();

    protected:
        ~ArgScratch() override;
    };
    typedef void Func(ArgScratch* scratch, const Arg* userData);
    // Arg and ArgScratch records alive now: loops, passes, chunks, shadow-map jobs (tests check
    // that none survives a frame).
    static int32_t GetLiveRecordCount();
};

typedef void GfxPluginRenderingEvent(int32_t eventId);

// ---- Registry ---------------------------------------------------------------------------------

// The main device; only while IsGfxDevice().
GfxDevice& GetGfxDevice();
bool IsGfxDevice();
// Null, or the new main device (creation and destruction only).
void SetGfxDevice(GfxDevice* device);
GfxDevice* GetGfxDevicePointer();
// The registered real device, else the main device, else null.
GfxDevice* GetRealGfxDevicePointer();
GfxDevice& GetRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThread();
bool IsRealGfxDeviceThread();
void DestroyRealGfxDevice();
// 0 no client, 1 client with a render thread, 2 client without one.
void SetGfxThreadingMode(int32_t mode);
int32_t GetGfxThreadingMode();
void SyncGfxDeviceAsyncJobs();
// Hands one reference of a job-temporary record (a loop, pass, scratch or shared scene) to the
// main device's ReleaseThreadSharedObject, so it goes once the device ran the commands recorded
// before it; released at once when no device exists. Main thread.
void ReleaseAfterDeviceCommands(ThreadSharedObject* object);
// The frame phase the player loop runs (position kPlayerLoopGfxDeviceAsyncJobs).
void SyncGfxDeviceAsyncJobsForFrame();

enum
{
    // The frame phase after the legacy-network phases and before the particle phase.
    kPlayerLoopGfxDeviceAsyncJobs = 59,
};

// ---- The interface ----------------------------------------------------------------------------

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets cached render state: user backface off, no forced cull mode.
    virtual void InvalidateState();
    virtual void BeginPluginRendering() { InvalidateState(); }
    virtual void EndPluginRendering() { InvalidateState(); }
    virtual int32_t GetDeviceLevel() const { return 0; }
    // Stores the tier in GraphicsCaps::activeTier.
    virtual void SetActiveTier(int32_t tier);
    virtual void SetMaxBufferedFrames(int32_t frames) { m_MaxBufferedFrames = frames; }
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void BlendBarrier() {}

    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) = 0;
    // Bits render loops OR into every stencil reference they pass.
    virtual void SetStencilRefMask(uint32_t bits) { m_StencilRefMask = bits; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int32_t cullMode) = 0;
    virtual void SetWireframe(bool enable) = 0;
    virtual bool GetWireframe() const = 0;

    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const;
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;
    // Adjusts a projection in place for this device (clip depth 0..1, optional vertical flip).
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesGLClipSpace, bool invert) const;
    virtual void SetOddNegativeScale(bool oddNegativeScale) = 0;

    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    virtual void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) = 0;
    // depthCompareMode: 0 a depth texture samples compared (less or equal), 1 its stored depth, 2
    // as it was (textures that are not depth textures pass 2).
    virtual void SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap,
                                  int32_t anisoLevel, float mipBias, bool hasMips, int32_t colorSpace,
                                  int32_t depthCompareMode) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties)
    {
        SetShaderPropertiesCopied(properties);
    }
    // The GPU-program factory of the shader module; null until it installs one.
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const void* source, uint32_t size, void* output);
    virtual void SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet* localProperties,
                                      const ShaderPropertySheet* globalProperties) = 0;
    virtual bool IsShaderActive(int32_t shaderStage) const = 0;
    virtual void DestroySubProgram(GfxSubProgram* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);

    virtual void UpdateConstantBuffer(int32_t bufferID, uint32_t size, const void* data) {}
    virtual GfxBuffer* CreateIndexBuffer() { return nullptr; }
    virtual GfxBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                              uint32_t flags)
    {
    }
    virtual void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) { return nullptr; }
    virtual void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) {}
    virtual void DeleteBuffer(GfxBuffer* buffer) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) { return nullptr; }
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                             const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
    {
    }

    // Maps each job's buffer ranges, then schedules the jobs; the handle's slot keeps the fence
    // and the mapped buffers until EndGeometryJob or EndAllGeometryJobs.
    virtual void ScheduleGeometryJobs(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs, uint32_t count);
    // Writes into one chunk of the device's DynamicVBO.
    virtual void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* jobFunction,
                                                DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                                DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                                DynamicVBOChunkHandle* outChunk) = 0;
    // Waits for the job of a live handle and unmaps its buffers; stale handles do nothing.
    virtual void EndGeometryJob(uint32_t handle);
    virtual void EndAllGeometryJobs();
    virtual void WaitForPendingAsyncJobs();
    virtual void BeginDynamicBatching(const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
                                      int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                                      int32_t topology) = 0;
    virtual void DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                                  uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                  uint32_t indexCount, uint32_t transformFlags) = 0;
    virtual void EndDynamicBatching(uint32_t transformType) = 0;
    virtual void AddSetPassCallStat() { ++m_Stats.GetDrawStats().setPassCalls; }
    virtual void ReleaseSharedMeshData(ThreadSharedObject* data);
    virtual void ReleaseSharedTextureData(ThreadSharedObject* data);
    virtual void ReleaseThreadSharedObject(ThreadSharedObject* object);

    virtual GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) {}
    virtual void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, uint32_t boneCount) {}
    virtual void SkinOnGPU(const GpuSkinningInfo& info, GfxBuffer* destination, GpuSkinPoseBuffer* poseBuffer,
                           GfxBuffer* source)
    {
    }

    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t depth, int32_t dimension,
                                                        int32_t format, uint32_t flags);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t dimension, int32_t depthFormat,
                                                        uint32_t flags);
    // Nothing for null and back-buffer surfaces; otherwise destroys it and nulls the reference.
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) {}
    virtual void DiscardContents(RenderSurfaceBase* surface) = 0;
    virtual void ClearActiveSurfacesFlag() {}
    virtual void ClearSurfaceFlag(RenderSurfaceBase* surface) {}
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int32_t GetActiveRenderTargetCount() const = 0;
    virtual int32_t GetActiveRenderSurfaceWidth() const;
    virtual int32_t GetActiveRenderSurfaceHeight() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    // Copies the two records into the device's back-buffer records and marks them.
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual uint32_t RenderSurfaceStructMemorySize(bool colorSurface, const RenderSurfaceBase* source) const = 0;
    // A zeroed record of this device's size (label GfxDevice, 16-byte aligned), samples 1.
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface, const RenderSurfaceBase* source);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void AliasSurfaceTexture(RenderSurfaceBase* surface, TextureID sourceTexture) {}
    virtual bool IsRenderTargetCountSupported(int32_t colorCount, int32_t secondCount) const;
    virtual void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t setBits, uint32_t keepMask) = 0;

    // Texture identifiers: 11, 12, ... from any thread; never reused.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture) {}
    // The identifier maps to the native texture in the texture identifier map.
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, uint32_t dataSize,
                                 int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                 int32_t colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int32_t mipLevel,
                                        int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                        int32_t colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize,
                                   int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                   int32_t colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int32_t width,
                                 int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                 uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t sliceSize,
                                      int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags, int32_t colorSpace)
    {
    }
    virtual void UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceSize,
                                        int32_t size, int32_t count, int32_t format, int32_t mipCount,
                                        uint32_t uploadFlags, int32_t colorSpace)
    {
    }
    virtual void GenerateMips(RenderSurfaceBase* surface) {}
    virtual void CopyTexture(TextureID source, TextureID destination) {}
    virtual void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                                    int32_t destinationElement, int32_t destinationMip)
    {
    }
    virtual void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                                   int32_t sourceY, int32_t width, int32_t height, TextureID destination,
                                   int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                   int32_t destinationY)
    {
    }
    // Returns the tile size through the out arguments: 1 x 1 on the base device.
    virtual void CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                     int32_t& outTileWidth, int32_t& outTileHeight);
    virtual void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                         const uint8_t* data, int32_t dataSize, int32_t dataPitch)
    {
    }

    // 1: present right after the frame's rendering; 0: at the start of the next frame.
    virtual int32_t GetFramePresentMode() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrameOnDevice() = 0;
    virtual void PresentFrame() { PresentFrameOnDevice(); }
    virtual void DynamicVBONewFrame(uint16_t frame) = 0;
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void FlushCommands() {}
    virtual void FinishCommands() = 0;
    virtual int32_t InsertCPUFence() { return 0; }
    virtual int32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(int32_t fence) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    virtual void ImmediateShape(float x, float y, float z, float size, int32_t shape) = 0;
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels) = 0;
    virtual void ImmediateEnd() = 0;

    virtual bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                               int32_t destX, int32_t destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                                       int32_t height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void SetActiveContext(void* context) {}

    virtual void ResetFrameStats() { m_Stats.ResetFrame(); }
    virtual void BeginFrameStats() { m_Stats.BeginTimedSpan(); }
    virtual void EndFrameStats() { m_Stats.EndTimedSpan(); }
    virtual void SaveStats();
    virtual void RestoreStats();
    virtual void SynchronizeStats() {}
    virtual void SetGlobalDepthBias(float depthBias, float slopeDepthBias);
    virtual void SetTextureName(TextureID texture, const char* name) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) {}
    virtual void SetBufferName(GfxBuffer* buffer, const char* name) {}
    virtual void SetGpuProgramName(GpuProgram* program, const char* name) {}
    // 0 none, 1 static batch, 2 dynamic batch; no device acts on it.
    virtual void SetBatchingMode(int32_t mode) {}
    virtual void ReloadResources() = 0;
    virtual void SignalWorker() {}
    virtual int32_t GetDefaultRTFormat() const { return 0; }
    virtual int32_t GetDefaultHDRRTFormat() const { return 2; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual intptr_t GetNativeTexturePointer(TextureID texture) { return 0; }
    virtual void* GetNativeIndexBufferPointer(GfxBuffer* buffer) { return nullptr; }
    virtual void* GetNativeVertexBufferPointer(GfxBuffer* buffer) { return nullptr; }
    virtual void* GetNativeComputeBufferPointer(ComputeBufferID buffer) { return nullptr; }
    virtual RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) { return surface; }
    // Each native plug-in's render-event function, bracketed by plug-in rendering on the real device.
    virtual void InvokePluginRenderCallbacks(int32_t eventData);
    virtual void IssuePluginEvent(GfxPluginRenderingEvent* callback, int32_t eventId);

    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID id) {}
    virtual void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) {}
    virtual void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) {}
    virtual void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) {}
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) {}
    virtual void SetRandomWriteTargetTexture(int32_t index, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() const { return false; }
    virtual ComputeProgram* CompileComputeProgram(const uint8_t* data, uint32_t size) { return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgram*& program) {}
    virtual void ResolveComputeProgramResources(ComputeProgram* program, ComputeProgramResources& resources) {}
    virtual void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, ComputeBufferID* outIDs) {}
    virtual void DestroyComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids) {}
    virtual void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags) {}
    virtual void DestroyComputeBuffer(ComputeBufferID id) {}
    virtual void SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& param, const void* value) {}
    virtual void UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                              const uint8_t* data, const uint32_t* dirtyMasks)
    {
    }
    virtual void UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t samplerCount,
                                        const uint32_t* samplers, uint32_t bufferCount, const ComputeBufferID* buffers)
    {
    }
    virtual void BeginComputeEncoding(ComputeProgram* program) {}
    virtual void DispatchComputeProgram(ComputeProgram* program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
    {
    }
    virtual void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments, uint32_t offset) {}
    virtual void DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount) {}
    virtual void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) {}
    virtual void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                         int32_t instanceCount, uint32_t startIndex)
    {
    }
    virtual void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                 uint32_t offset)
    {
    }
    virtual void SetStereoTarget(int32_t eye) {}
    // 0 none, 1 single-pass, 2 instanced.
    virtual void SetSinglePassStereo(int32_t mode) {}
    virtual void SendVRDeviceEvent(int32_t eventCode, intptr_t data);
    virtual uint64_t GetFrameToken() { return 0; }
    virtual void SetActiveDisplay(uint32_t displayIndex) {}
    // One step of the texture module's asynchronous upload manager for this device.
    virtual void AsyncResourceUpload(int32_t timeSliceMs, uint32_t bufferSize, uint32_t flags);
    // Upload steps of 2 ms until the request is complete.
    virtual void SyncAsyncResourceUpload(int32_t timeSliceMs, uint32_t request, uint32_t bufferSize, uint32_t flags);
    virtual bool DefersAsyncJobSync() const { return false; }
    virtual bool RequiresEarlyAsyncJobSync() const { return false; }
    // Copies the transform and shader-visible state of another device.
    virtual void CopyStateFrom(const GfxDevice& other);
    // Runs the commands now: waits for the fence, then each scratch in order (call, release).
    virtual void ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func* function,
                              GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* userData,
                              const JobFence& dependsOn);
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;

    // ---- Non-virtual operations -------------------------------------------------------------

    // Creates the DynamicVBO through CreateDynamicVBO on first use; null when the device makes none.
    DynamicVBO* GetDynamicVBO();
    // Stores the setup's mip level, cube face and depth slice, then SetRenderTargets.
    void SetRenderTargetSetup(const RenderTargetSetup& setup);
    // Eye 0 or another; the shader-visible "quellin_StereoEyeIndex" x becomes 0.0 or 1.0.
    void SetStereoEyeIndex(int32_t eye);
    // A second record of the same surface under a new texture identifier.
    RenderSurfaceBase* CreateAliasRenderSurface(TextureID texture, const RenderSurfaceBase* source);
    // Stream 0 or 1 holding at least max(vertexCount, 1) elements of 8 bytes (grown to a power
    // of two); null when the device makes no vertex buffers.
    GfxBuffer* GetDefaultVertexStream(int32_t stream, uint32_t vertexCount, uint32_t* outStride = nullptr);
    // Links a new buffer into its kind's list (unlinking it first); devices call it on creation.
    void RegisterBuffer(GfxBuffer* buffer);
    void UnregisterBuffer(GfxBuffer* buffer);
    // Live buffers of a kind.
    uint32_t GetBufferCount(GfxBufferKind kind) const;

    // A handle for a geometry job (put it in the job's instruction).
    uint32_t AllocateGeometryJobHandle() { return m_GeometryJobHandles.Allocate(); }
    bool IsGeometryJobHandleValid(uint32_t handle) const { return m_GeometryJobHandles.IsValid(handle); }
    // Fences WaitForPendingAsyncJobs waits for (render-loop jobs that read device state).
    void AddPendingAsyncJob(const JobFence& fence);

    int32_t GetRenderer() const { return m_Renderer; }
    int32_t GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    uint32_t GetStencilRefMask() const { return m_StencilRefMask; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsInverted() const { return m_InvertProjectionMatrix; }
    int32_t GetSinglePassStereo() const { return m_SinglePassStereo; }
    int32_t GetStereoEyeIndex() const { return m_StereoEyeIndex; }
    uint32_t GetTransformDirtyFlags() const { return m_TransformDirty; }
    void ClearTransformDirtyFlags(uint32_t bits) { m_TransformDirty &= ~bits; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int32_t GetForceCullMode() const { return m_ForceCullMode; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int32_t GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    int32_t GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int32_t GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinValues; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinValues; }
    const BuiltinMatrixParamIndices* GetBuiltinMatrixBindings(int32_t stage) const;
    // The bound program's per-draw matrix bindings for a stage; null: none are uploaded.
    void SetBuiltinMatrixBindings(int32_t stage, const BuiltinMatrixParamIndices* bindings);
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    GfxDeviceStats& GetSavedStats() { return m_SavedStats; }

    // For back ends whose window origin is at the top: flips y of a rectangle in a target.
    static void FlipRectVertically(RectInt& rect, int32_t targetHeight);

    // The base device's geometry-job state; a client applies these to its real device.
    void EndGeometryJobSlot(uint32_t slotIndex);
    void EndAllGeometryJobSlots();
    // handles: the pool the jobs' handles were taken from; a job whose handle it does not hold is
    // not scheduled (its output is zeroed), so a bad handle cannot grow the slot array.
    void ScheduleGeometryJobsOnSlots(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs, uint32_t count,
                                     const HandlePool& handles);
    // The same for handles checked where they were taken (a device client checks its own on the
    // main thread and hands the jobs on): only the slot index of each handle is used.
    void ScheduleGeometryJobsOnCheckedSlots(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs,
                                            uint32_t count);
    // The body of ScheduleDynamicVBOGeometryJobs: one chunk of the DynamicVBO laid out for all
    // jobs (stride: the least common multiple of theirs), each job given its part; the job set's
    // handle slot releases the chunk when the jobs are ended.
    void ScheduleDynamicVBOJobsOnSlots(DynamicVBOGeometryJobFunc* jobFunction,
                                       DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                       DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                       DynamicVBOChunkHandle* outChunk);

protected:
    // handles null: checked by the caller.
    void ScheduleGeometryJobsOnSlots(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs, uint32_t count,
                                     const HandlePool* handles);

    enum : uint32_t
    {
        kWorldMatrixDirty = 1,
        kViewMatrixDirty = 2,
        kProjMatrixDirty = 4,
    };

    struct GeometryJobSlot
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        uint32_t vertexBytes;
        uint32_t indexBytes;
        JobFence fence;
        uint32_t dynamicVBOVertexCount;
        uint32_t dynamicVBOIndexCount;
    };

    // Releases the DynamicVBO, the default streams and the back-buffer records (back ends call
    // it from their destructors while their overrides still exist).
    void ReleaseDeviceResources();

    Matrix4x4f& DeviceProjection() { return m_BuiltinValues.matrices[kShaderMatProj]; }
    Matrix4x4f& ViewMatrix() { return m_BuiltinValues.matrices[kShaderMatView]; }
    Matrix4x4f& InverseViewMatrix() { return m_BuiltinValues.matrices[kShaderMatInvView]; }
    Matrix4x4f& ViewProjMatrix() { return m_BuiltinValues.matrices[kShaderMatViewProj]; }

    int32_t m_Renderer = kGfxRendererNull;
    int32_t m_MaxBufferedFrames = 0;
    int32_t m_BackEndCount = 0;

    // Transform state.
    alignas(16) Matrix4x4f m_WorldMatrix;
    alignas(16) Matrix4x4f m_ProjectionMatrix;
    alignas(16) mutable Matrix4x4f m_WorldViewMatrix;
    mutable uint32_t m_TransformDirty = 0;
    bool m_InvertProjectionMatrix = false;

    // Raster modifiers.
    bool m_UserBackfaceMode = false;
    int32_t m_ForceCullMode = -1;
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    uint32_t m_StencilRefMask = 0;

    // Frame flags.
    bool m_InsideFrame = false;
    bool m_IsInitialized = false;
    int32_t m_SinglePassStereo = 0;
    int32_t m_StereoEyeIndex = 0;

    int32_t m_ActiveCubemapFace = -1;
    int32_t m_ActiveMipLevel = 0;
    int32_t m_ActiveDepthSlice = 0;

    alignas(16) BuiltinShaderParamValues m_BuiltinValues;
    const BuiltinMatrixParamIndices* m_BuiltinMatrixBindings[kShaderStageCount];

    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;

    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;

    GfxBuffer* m_DefaultVertexStreams[2] = {nullptr, nullptr};
    GfxListNode* m_BufferLists[2] = {nullptr, nullptr};

    DynamicVBO* m_DynamicVBO = nullptr;

    dynamic_array<GeometryJobSlot> m_GeometryJobSlots;
    DynamicVBOChunkHandle m_GeometryJobChunk = {nullptr, nullptr, 0xFFFFFFFF};
    HandlePool m_GeometryJobHandles;
    dynamic_array<JobFence> m_PendingAsyncJobs;
};

// A real device that can be driven from the render thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Binding programs belongs to SetShadersThreadable on these devices: logs an error.
    void SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet* localProperties,
                              const ShaderPropertySheet* globalProperties) override;
    // Called once with false on the creating thread and once with true on the render thread.
    virtual void OnDeviceCreated(bool onRenderThread) {}
    virtual void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                      const uint8_t* const* valueBuffers) = 0;
};

// ---- Hooks of modules above the device ----------------------------------------------------

// Installed at start-up by the modules that own the work; a hook left null does nothing.
struct GfxDeviceHooks
{
    // The texture module: make the back buffer the active render target.
    void (*setBackBufferActive)() = nullptr;
    // The texture module's set of live render-texture surfaces.
    void (*createRenderSurfaceSet)() = nullptr;
    void (*destroyRenderSurfaceSet)() = nullptr;
    // The texture upload manager: one step; whether a request is complete; finished uploads.
    void (*asyncUploadStep)(GfxDevice& device, int32_t timeSliceMs, uint32_t bufferSize, uint32_t flags) = nullptr;
    bool (*isAsyncUploadComplete)(uint32_t request) = nullptr;
    void (*processFinishedAsyncUploads)() = nullptr;
    // The active VR device's event operation.
    void (*sendVRDeviceEvent)(int32_t eventCode, intptr_t data) = nullptr;
    // The player settings: "-force-gfx-jobs" turns their "graphicsJobs" on.
    void (*forceGraphicsJobs)() = nullptr;
    // The shader module's GPU-program factory.
    GpuProgram* (*createGpuProgram)(int32_t programType, const void* source, uint32_t size, void* output) = nullptr;
    void (*destroyGpuProgram)(GpuProgram* program) = nullptr;
    // The back-end module: a started real device for a renderer code, or null (no back end).
    GfxDevice* (*createRealDevice)(int32_t rendererCode, bool passThrough) = nullptr;
    // The threaded-device module: a device client for the creation flags (its command ring of
    // commandQueueSize bytes when threaded), and connecting its real device (null: the no-device
    // mode), which starts the render thread of a threaded client.
    GfxDevice* (*createDeviceClient)(bool threaded, uint32_t flags, uint32_t commandQueueSize) = nullptr;
    void (*attachClientRealDevice)(GfxDevice* client, GfxDevice* realDevice) = nullptr;
    // The player: runs on the real device just before it presents the main display (captures).
    void (*beforePresent)(GfxDevice& device) = nullptr;
};

GfxDeviceHooks& GetGfxDeviceHooks();
