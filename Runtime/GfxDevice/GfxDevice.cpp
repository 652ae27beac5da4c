// The base device: the registry of the process's devices, and what every device shares
// (transform state, statistics, geometry jobs, render-surface records, identifiers, buffers).
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobLayout.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePluginList.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

// ---- Registry ---------------------------------------------------------------------------------

namespace
{
GfxDevice* s_MainDevice = nullptr;
GfxDevice* s_RealDevice = nullptr;
Thread::ThreadID s_RealDeviceThread{};
int32_t s_ThreadingMode = 0;
std::atomic<uint32_t> s_TextureIDCounter{10};
std::atomic<uint32_t> s_ComputeBufferIDCounter{0};
GfxDeviceHooks s_Hooks;

// No program binds per-draw matrices until it provides its own bindings.
const BuiltinMatrixParamIndices kNoPerDrawMatrices = {{
    {-1, 0, 0, 0, false},
    {-1, 0, 0, 0, false},
    {-1, 0, 0, 0, false},
    {-1, 0, 0, 0, false},
    {-1, 0, 0, 0, false},
    {-1, 0, 0, 0, false},
}};

const uint32_t kDefaultStreamPatterns[2][2] = {{0xFFFFFFFFu, 0u}, {0x00FF0000u, 0x000000FFu}};
const uint32_t kDefaultStreamStride = 8;

void ListInit(GfxListNode* head)
{
    head->prev = head;
    head->next = head;
}

void ListRemove(GfxListNode* node)
{
    if (!node->IsInList())
        return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

void ListPushBack(GfxListNode* head, GfxListNode* node)
{
    node->prev = head->prev;
    node->next = head;
    head->prev->next = node;
    head->prev = node;
}
} // namespace

GfxDevice& GetGfxDevice()
{
    QUELLIN_ASSERT(s_MainDevice != nullptr, "GetGfxDevice: no graphics device (test IsGfxDevice first)");
    return *s_MainDevice;
}

bool IsGfxDevice()
{
    return s_MainDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    s_MainDevice = device;
}

GfxDevice* GetGfxDevicePointer()
{
    return s_MainDevice;
}

GfxDevice* GetRealGfxDevicePointer()
{
    return s_RealDevice != nullptr ? s_RealDevice : s_MainDevice;
}

GfxDevice& GetRealGfxDevice()
{
    GfxDevice* device = GetRealGfxDevicePointer();
    QUELLIN_ASSERT(device != nullptr, "GetRealGfxDevice: no graphics device");
    return *device;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
    s_RealDeviceThread = Thread::GetCurrentThreadID();
}

void SetRealGfxDeviceThread()
{
    s_RealDeviceThread = Thread::GetCurrentThreadID();
}

bool IsRealGfxDeviceThread()
{
    return s_RealDevice == nullptr || pthread_equal(s_RealDeviceThread, Thread::GetCurrentThreadID());
}

void DestroyRealGfxDevice()
{
    if (s_RealDevice == nullptr)
        return;
    GfxDevice* device = s_RealDevice;
    s_RealDevice = nullptr;
    device->~GfxDevice();
    LabeledDelete(device, kMemGfxDevice);
}

void SetGfxThreadingMode(int32_t mode)
{
    s_ThreadingMode = mode;
}

int32_t GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

void SyncGfxDeviceAsyncJobs()
{
    if (s_MainDevice != nullptr)
        s_MainDevice->WaitForPendingAsyncJobs();
}

void SyncGfxDeviceAsyncJobsForFrame()
{
    if (s_MainDevice == nullptr)
        return;
    if (s_MainDevice->DefersAsyncJobSync() && !s_MainDevice->RequiresEarlyAsyncJobSync())
        return;
    s_MainDevice->WaitForPendingAsyncJobs();
}

GfxDeviceHooks& GetGfxDeviceHooks()
{
    return s_Hooks;
}

// ---- Construction ---------------------------------------------------------------------------

GfxDevice::GfxDevice()
    : m_GeometryJobSlots(kMemGfxDevice), m_GeometryJobHandles(kMemGfxDevice), m_PendingAsyncJobs(kMemDynamicArray)
{
    std::memset(&m_ProjectionMatrix, 0, sizeof(m_ProjectionMatrix));
    std::memset(&m_WorldViewMatrix, 0, sizeof(m_WorldViewMatrix));
    m_BuiltinValues.Reset();
    std::memset(&m_WorldMatrix, 0, sizeof(m_WorldMatrix));
    for (const BuiltinMatrixParamIndices*& bindings : m_BuiltinMatrixBindings)
        bindings = &kNoPerDrawMatrices;
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    m_GeometryJobSlots.reserve(128);
    for (GfxListNode*& head : m_BufferLists)
    {
        head = static_cast<GfxListNode*>(
            LabeledMalloc(sizeof(GfxListNode), alignof(GfxListNode), kMemGfxDevice, 0, __FILE__, __LINE__));
        ListInit(head);
    }
}

GfxDevice::~GfxDevice()
{
    EndAllGeometryJobSlots();
    m_GeometryJobHandles.FreeAll();
    for (GfxListNode*& head : m_BufferLists)
    {
        // Buffers still alive belong to their owners; they only leave the list here.
        while (head->next != head)
            ListRemove(head->next);
        LabeledFree(head, kMemGfxDevice);
        head = nullptr;
    }
    if (m_BackBufferColor != nullptr)
        LabeledFree(m_BackBufferColor, kMemGfxDevice);
    if (m_BackBufferDepth != nullptr)
        LabeledFree(m_BackBufferDepth, kMemGfxDevice);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

void GfxDevice::ReleaseDeviceResources()
{
    EndAllGeometryJobs();
    for (GfxBuffer*& stream : m_DefaultVertexStreams)
    {
        if (stream != nullptr)
            DeleteBuffer(stream);
        stream = nullptr;
    }
    // The DynamicVBO's owner module deletes it through the device that made it; until that
    // module exists no device creates one.
    m_DynamicVBO = nullptr;
}

// ---- Simple state -----------------------------------------------------------------------------

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForceCullMode = -1;
}

void GfxDevice::SetActiveTier(int32_t tier)
{
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    m_GlobalDepthBias = depthBias;
    m_GlobalSlopeDepthBias = slopeDepthBias;
}

const BuiltinMatrixParamIndices* GfxDevice::GetBuiltinMatrixBindings(int32_t stage) const
{
    if (stage < 0 || stage >= kShaderStageCount)
        return &kNoPerDrawMatrices;
    return m_BuiltinMatrixBindings[stage];
}

void GfxDevice::SetBuiltinMatrixBindings(int32_t stage, const BuiltinMatrixParamIndices* bindings)
{
    if (stage >= 0 && stage < kShaderStageCount)
        m_BuiltinMatrixBindings[stage] = bindings != nullptr ? bindings : &kNoPerDrawMatrices;
}

void GfxDevice::SaveStats()
{
    m_SavedStats.CopyDrawStats(m_Stats);
    m_SavedStats.CopyClientStats(m_Stats);
}

void GfxDevice::RestoreStats()
{
    m_Stats.CopyDrawStats(m_SavedStats);
    m_Stats.CopyClientStats(m_SavedStats);
}

// ---- Transform state ------------------------------------------------------------------------

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirty |= kWorldMatrixDirty;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale((transformType & kOddNegativeScaleTransform) != 0);
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirty |= kWorldMatrixDirty | kViewMatrixDirty;
    ViewMatrix() = matrix;
    Matrix4x4f::InvertAffine(matrix, InverseViewMatrix());
    m_WorldMatrix.SetIdentity();
    MultiplyMatrices4x4(DeviceProjection(), ViewMatrix(), ViewProjMatrix());
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    DeviceProjection() = matrix;
    m_ProjectionMatrix = matrix;
    // The real device's rule: a client applies its back end's adjustment.
    const GfxDevice* real = GetRealGfxDevicePointer();
    if (real == nullptr)
        real = this;
    real->CalculateDeviceProjectionMatrix(DeviceProjection(), GetGraphicsCaps().usesOpenGLTextureCoords,
                                          m_InvertProjectionMatrix);
    m_TransformDirty |= kProjMatrixDirty;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    MultiplyMatrices4x4(DeviceProjection(), ViewMatrix(), ViewProjMatrix());
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_TransformDirty & (kWorldMatrixDirty | kViewMatrixDirty))
    {
        MultiplyMatrices4x4(m_BuiltinValues.matrices[kShaderMatView], m_WorldMatrix, m_WorldViewMatrix);
        m_TransformDirty &= ~(kWorldMatrixDirty | kViewMatrixDirty);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_BuiltinValues.matrices[kShaderMatView];
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinValues.matrices[kShaderMatProj];
}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLClipSpace, bool invert) const
{
    if (usesGLClipSpace)
        return;
    if (invert)
    {
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Clip depth -1..1 becomes 0..1 (1..0 with reversed depth).
    const float scale = GetGraphicsCaps().flipsProjectionY ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        m[4 * column + 2] = m[4 * column + 2] * scale + m[4 * column + 3] * 0.5f;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinValues.vectors[kShaderVecProjectionParams].x = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = DeviceProjection();
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    MultiplyMatrices4x4(DeviceProjection(), ViewMatrix(), ViewProjMatrix());
}

void GfxDevice::SetStereoEyeIndex(int32_t eye)
{
    m_StereoEyeIndex = eye;
    m_BuiltinValues.vectors[kShaderVecStereoEyeIndex].x = eye != 0 ? 1.0f : 0.0f;
}

void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    m_WorldMatrix = other.m_WorldMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldViewMatrix = other.m_WorldViewMatrix;
    m_TransformDirty = other.m_TransformDirty;
    m_BuiltinValues = other.m_BuiltinValues;
    m_InsideFrame = other.m_InsideFrame;
    m_IsInitialized = other.m_IsInitialized;
    m_ActiveCubemapFace = other.m_ActiveCubemapFace;
    m_ActiveDepthSlice = other.m_ActiveDepthSlice;
    m_StereoEyeIndex = other.m_StereoEyeIndex;
    m_SinglePassStereo = other.m_SinglePassStereo;
    m_InvertProjectionMatrix = other.m_InvertProjectionMatrix;
    m_UserBackfaceMode = other.m_UserBackfaceMode;
    m_ForceCullMode = other.m_ForceCullMode;
    m_GlobalDepthBias = other.m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = other.m_GlobalSlopeDepthBias;
}

// ---- Programs and shared data ---------------------------------------------------------------

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const void* source, uint32_t size, void* output)
{
    if (s_Hooks.createGpuProgram == nullptr)
        return nullptr;
    return s_Hooks.createGpuProgram(programType, source, size, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr && s_Hooks.destroyGpuProgram != nullptr)
        s_Hooks.destroyGpuProgram(program);
}

void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemTexture);
}

void GfxDevice::ReleaseThreadSharedObject(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(kMemTempJobAlloc);
}

namespace
{
std::atomic<int32_t> s_LiveAsyncCommandRecords{0};
}

GfxDeviceAsyncCommand::Arg::Arg()
{
    s_LiveAsyncCommandRecords.fetch_add(1, std::memory_order_relaxed);
}

GfxDeviceAsyncCommand::Arg::~Arg()
{
    s_LiveAsyncCommandRecords.fetch_sub(1, std::memory_order_relaxed);
}

GfxDeviceAsyncCommand::ArgScratch::ArgScratch()
{
    s_LiveAsyncCommandRecords.fetch_add(1, std::memory_order_relaxed);
}

GfxDeviceAsyncCommand::ArgScratch::~ArgScratch()
{
    s_LiveAsyncCommandRecords.fetch_sub(1, std::memory_order_relaxed);
}

int32_t GfxDeviceAsyncCommand::GetLiveRecordCount()
{
    return s_LiveAsyncCommandRecords.load(std::memory_order_relaxed);
}

void ReleaseAfterDeviceCommands(ThreadSharedObject* object)
{
    if (object == nullptr)
        return;
    if (IsGfxDevice())
        GetGfxDevice().ReleaseThreadSharedObject(object);
    else
        object->Release(kMemTempJobAlloc);
}

// ---- Geometry jobs ----------------------------------------------------------------------------

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs, uint32_t count)
{
    ScheduleGeometryJobsOnSlots(jobFunction, jobs, count, m_GeometryJobHandles);
}

void GfxDevice::ScheduleGeometryJobsOnSlots(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs,
                                            uint32_t count, const HandlePool& handles)
{
    ScheduleGeometryJobsOnSlots(jobFunction, jobs, count, &handles);
}

void GfxDevice::ScheduleGeometryJobsOnCheckedSlots(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs,
                                                   uint32_t count)
{
    ScheduleGeometryJobsOnSlots(jobFunction, jobs, count, nullptr);
}

void GfxDevice::ScheduleGeometryJobsOnSlots(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs,
                                            uint32_t count, const HandlePool* handles)
{
    if (jobs == nullptr)
        return;
    if (m_GeometryJobSlots.capacity() < 128)
        m_GeometryJobSlots.reserve(128);
    const GeometryJobSlot emptySlot = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& job = jobs[i];
        GeometryJobData* output = job.output;
        if (output == nullptr)
            continue;
        *output = GeometryJobData{nullptr, nullptr, 0, 0};
        if (jobFunction == nullptr || (handles != nullptr && !handles->IsValid(job.handle)))
            continue;
        const uint32_t slotIndex = job.handle & HandlePool::kIndexMask;
        if (slotIndex >= m_GeometryJobSlots.size())
            m_GeometryJobSlots.resize_initialized(slotIndex + 1, emptySlot);
        GeometryJobSlot& slot = m_GeometryJobSlots[slotIndex];
        if (job.vertexBuffer != nullptr)
        {
            if (void* memory = BeginBufferWrite(job.vertexBuffer, job.vertexOffset, job.vertexSize))
            {
                slot.vertexBuffer = job.vertexBuffer;
                slot.vertexBytes = job.vertexSize;
                output->vertexData = memory;
                output->vertexSize = job.vertexSize;
            }
        }
        if (job.indexBuffer != nullptr)
        {
            if (void* memory = BeginBufferWrite(job.indexBuffer, job.indexOffset, job.indexSize))
            {
                slot.indexBuffer = job.indexBuffer;
                slot.indexBytes = job.indexSize;
                output->indexData = memory;
                output->indexSize = job.indexSize;
            }
        }
        ScheduleJob(slot.fence, reinterpret_cast<JobFunc>(jobFunction), output);
    }
}

void GfxDevice::EndGeometryJobSlot(uint32_t slotIndex)
{
    if (slotIndex >= m_GeometryJobSlots.size())
        return;
    GeometryJobSlot& slot = m_GeometryJobSlots[slotIndex];
    if (slot.fence.HasGroup())
        WaitForJobFence(slot.fence);
    if (slot.vertexBuffer != nullptr)
        EndBufferWrite(slot.vertexBuffer, slot.vertexBytes);
    if (slot.indexBuffer != nullptr)
        EndBufferWrite(slot.indexBuffer, slot.indexBytes);
    slot.vertexBuffer = slot.indexBuffer = nullptr;
    slot.vertexBytes = slot.indexBytes = 0;
    // A DynamicVBO job: its chunk is closed with what the jobs wrote, while it is still current.
    if ((slot.dynamicVBOVertexCount != 0 || slot.dynamicVBOIndexCount != 0) && m_DynamicVBO != nullptr &&
        m_DynamicVBO->IsHandleValid(m_GeometryJobChunk))
    {
        m_DynamicVBO->ReleaseChunk(m_GeometryJobChunk, slot.dynamicVBOVertexCount, slot.dynamicVBOIndexCount);
        m_GeometryJobChunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    }
    slot.dynamicVBOVertexCount = slot.dynamicVBOIndexCount = 0;
}

void GfxDevice::ScheduleDynamicVBOJobsOnSlots(DynamicVBOGeometryJobFunc* jobFunction,
                                              DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                              DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                              DynamicVBOChunkHandle* outChunk)
{
    if (jobSet == nullptr || outChunk == nullptr || (count != 0 && jobSet->entries == nullptr))
        return;
    dynamic_array<uint32_t> vertexOffsets(kMemTempAlloc), firstIndices(kMemTempAlloc);
    vertexOffsets.resize_uninitialized(count);
    firstIndices.resize_uninitialized(count);
    uint32_t stride = 0, vertices = 0, indices = 0;
    LayoutDynamicVBOGeometryJobs(jobSet->entries, count, vertexOffsets.data(), firstIndices.data(), stride, vertices,
                                 indices);
    DynamicVBO* vbo = GetDynamicVBO();
    bool ok = false;
    if ((vertices != 0 || indices != 0) && vbo != nullptr)
        ok = vbo->GetChunk(stride, vertices, indices, uint32_t(topology), outChunk);
    if (!ok)
        outChunk->vertexData = outChunk->indexData = nullptr;
    m_GeometryJobChunk = *outChunk;
    GeometryJobSlot* slot = nullptr;
    if (m_GeometryJobHandles.IsValid(jobSet->handle))
    {
        const uint32_t slotIndex = jobSet->handle & HandlePool::kIndexMask;
        if (slotIndex >= m_GeometryJobSlots.size())
            m_GeometryJobSlots.resize_initialized(slotIndex + 1, GeometryJobSlot{});
        slot = &m_GeometryJobSlots[slotIndex];
        if (ok)
        {
            slot->dynamicVBOVertexCount = vertices;
            slot->dynamicVBOIndexCount = indices;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJobData& entry = jobSet->entries[i];
        const bool hasVertices = entry.vertexCount != 0 && entry.stride != 0;
        entry.vertexData = ok && hasVertices && outChunk->vertexData != nullptr
                               ? static_cast<uint8_t*>(outChunk->vertexData) + vertexOffsets[i]
                               : nullptr;
        entry.indexData = ok && entry.indexCount != 0 && outChunk->indexData != nullptr
                              ? static_cast<uint16_t*>(outChunk->indexData) + firstIndices[i]
                              : nullptr;
    }
    if (jobFunction == nullptr || count == 0)
        return;
    JobFence scratch;
    JobFence& fence = slot != nullptr ? slot->fence : scratch;
    ScheduleJobForEach(fence, reinterpret_cast<JobForEachFunc>(jobFunction), jobSet, int32_t(count),
                       reinterpret_cast<JobFunc>(releaseFunction));
    // Without a slot nobody waits later: the jobs are finished here.
    if (slot == nullptr)
        WaitForJobFence(scratch);
}

void GfxDevice::EndAllGeometryJobSlots()
{
    for (uint32_t i = 0; i < m_GeometryJobSlots.size(); ++i)
        EndGeometryJobSlot(i);
}

void GfxDevice::EndGeometryJob(uint32_t handle)
{
    if (!m_GeometryJobHandles.IsValid(handle))
        return;
    m_GeometryJobHandles.Free(handle);
    EndGeometryJobSlot(handle & HandlePool::kIndexMask);
}

void GfxDevice::EndAllGeometryJobs()
{
    EndAllGeometryJobSlots();
    m_GeometryJobHandles.FreeAll();
}

void GfxDevice::AddPendingAsyncJob(const JobFence& fence)
{
    if (fence.HasGroup())
        m_PendingAsyncJobs.push_back(fence);
}

void GfxDevice::WaitForPendingAsyncJobs()
{
    for (JobFence& fence : m_PendingAsyncJobs)
    {
        if (fence.HasGroup())
            WaitForJobFence(fence);
    }
    m_PendingAsyncJobs.clear();
}

// ---- Render surfaces --------------------------------------------------------------------------

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface, const RenderSurfaceBase* source)
{
    const uint32_t size = std::max<uint32_t>(RenderSurfaceStructMemorySize(colorSurface, source),
                                             static_cast<uint32_t>(sizeof(RenderSurfaceBase)));
    void* memory = LabeledMalloc(size, 16, kMemGfxDevice, 0, __FILE__, __LINE__);
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(memory);
    surface->samples = 1;
    surface->colorSurface = colorSurface ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    LabeledFree(surface, kMemGfxDevice);
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                       int32_t samples, int32_t depth, int32_t dimension,
                                                       int32_t format, uint32_t flags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(true, nullptr);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->depth = depth;
    surface->dim = dimension;
    surface->flags = flags;
    surface->backBuffer = 0;
    if (!CreateColorRenderSurfacePlatform(surface, format))
        surface->flags |= kSurfaceCreateFailed;
    return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                       int32_t samples, int32_t dimension, int32_t depthFormat,
                                                       uint32_t flags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(false, nullptr);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->depth = dimension == kTexDim2DArray ? 2 : 1;
    surface->dim = dimension;
    surface->flags = flags;
    surface->backBuffer = 0;
    if (!CreateDepthRenderSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceCreateFailed;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    // Render-loop jobs may still read the surface.
    if (s_MainDevice != nullptr)
        s_MainDevice->WaitForPendingAsyncJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

void GfxDevice::AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    std::memcpy(destination, source, RenderSurfaceStructMemorySize(source->colorSurface != 0, source));
}

RenderSurfaceBase* GfxDevice::CreateAliasRenderSurface(TextureID texture, const RenderSurfaceBase* source)
{
    if (source == nullptr)
        return nullptr;
    RenderSurfaceBase* surface = AllocRenderSurface(source->colorSurface != 0, source);
    AliasRenderSurface(surface, source);
    const TextureID sourceTexture = source->textureID;
    surface->textureID = texture;
    surface->backBuffer = 0;
    AliasSurfaceTexture(surface, sourceTexture);
    return surface;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true, color);
        AliasRenderSurface(m_BackBufferColor, color);
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false, depth);
        AliasRenderSurface(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

int32_t GfxDevice::GetActiveRenderSurfaceWidth() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int32_t GfxDevice::GetActiveRenderSurfaceHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsRenderTargetCountSupported(int32_t colorCount, int32_t secondCount) const
{
    const int32_t maximum = GetGraphicsCaps().maxMRTs;
    return colorCount <= maximum && secondCount <= maximum;
}

void GfxDevice::SetRenderTargetSetup(const RenderTargetSetup& setup)
{
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveCubemapFace = setup.cubemapFace;
    m_ActiveDepthSlice = setup.depthSlice;
    SetRenderTargets(setup);
}

void GfxDevice::FlipRectVertically(RectInt& rect, int32_t targetHeight)
{
    const int32_t top = targetHeight - rect.y;
    const int32_t bottom = targetHeight - rect.y - rect.height;
    const int32_t y = std::max(std::min(top, bottom), 0);
    rect.height = std::max(std::max(top, bottom) - y, 0);
    rect.y = y;
}

// ---- Identifiers and native textures --------------------------------------------------------

TextureID GfxDevice::CreateTextureID()
{
    return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Insert(texture, reinterpret_cast<void*>(nativeTexture));
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Erase(texture);
}

void GfxDevice::CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                    int32_t& outTileWidth, int32_t& outTileHeight)
{
    outTileWidth = 1;
    outTileHeight = 1;
}

// ---- Buffers and default streams -----------------------------------------------------------

void GfxDevice::RegisterBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ListRemove(&buffer->m_ListNode);
    ListPushBack(m_BufferLists[buffer->GetKind() == kGfxBufferIndex ? 1 : 0], &buffer->m_ListNode);
}

void GfxDevice::UnregisterBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        ListRemove(&buffer->m_ListNode);
}

uint32_t GfxDevice::GetBufferCount(GfxBufferKind kind) const
{
    const GfxListNode* head = m_BufferLists[kind == kGfxBufferIndex ? 1 : 0];
    uint32_t count = 0;
    for (const GfxListNode* node = head->next; node != head; node = node->next)
        ++count;
    return count;
}

GfxBuffer* GfxDevice::GetDefaultVertexStream(int32_t stream, uint32_t vertexCount, uint32_t* outStride)
{
    if (outStride != nullptr)
        *outStride = kDefaultStreamStride;
    if (stream != 0 && stream != 1)
        return nullptr;
    GfxBuffer*& buffer = m_DefaultVertexStreams[stream];
    if (buffer == nullptr)
    {
        buffer = CreateVertexBuffer();
        if (buffer == nullptr)
            return nullptr;
    }
    const uint32_t needed = std::max<uint32_t>(vertexCount, 1);
    if (buffer->GetBufferSize() >= static_cast<uint64_t>(needed) * kDefaultStreamStride)
        return buffer;
    // The next power of two, by smearing the bits of needed - 1.
    uint32_t p = needed - 1;
    p |= p >> 1;
    p |= p >> 2;
    p |= p >> 4;
    p |= p >> 8;
    p |= p >> 16;
    ++p;
    dynamic_array<uint32_t> words(kMemTempAlloc);
    words.resize_uninitialized(static_cast<size_t>(p) * 2);
    for (uint32_t i = 0; i < p; ++i)
    {
        words[2 * i] = kDefaultStreamPatterns[stream][0];
        words[2 * i + 1] = kDefaultStreamPatterns[stream][1];
    }
    UpdateBuffer(buffer, 0, 1, p * kDefaultStreamStride, words.data(), 0);
    return buffer;
}

// ---- Plug-ins, VR, asynchronous work ----------------------------------------------------------

void GfxDevice::InvokePluginRenderCallbacks(int32_t eventData)
{
    InvokeNativeRenderingPluginEvent(eventData);
}

void GfxDevice::IssuePluginEvent(GfxPluginRenderingEvent* callback, int32_t eventId)
{
    if (callback == nullptr)
        return;
    BeginPluginRendering();
    callback(eventId);
    EndPluginRendering();
}

void GfxDevice::SendVRDeviceEvent(int32_t eventCode, intptr_t data)
{
    if (s_Hooks.sendVRDeviceEvent != nullptr)
        s_Hooks.sendVRDeviceEvent(eventCode, data);
}

void GfxDevice::AsyncResourceUpload(int32_t timeSliceMs, uint32_t bufferSize, uint32_t flags)
{
    if (s_Hooks.asyncUploadStep != nullptr)
        s_Hooks.asyncUploadStep(*this, timeSliceMs, bufferSize, flags);
}

void GfxDevice::SyncAsyncResourceUpload(int32_t timeSliceMs, uint32_t request, uint32_t bufferSize, uint32_t flags)
{
    if (s_Hooks.asyncUploadStep == nullptr || s_Hooks.isAsyncUploadComplete == nullptr)
        return;
    while (!s_Hooks.isAsyncUploadComplete(request))
    {
        s_Hooks.asyncUploadStep(*this, 2, bufferSize, flags);
        if (s_Hooks.processFinishedAsyncUploads != nullptr)
            s_Hooks.processFinishedAsyncUploads();
    }
}

void GfxDevice::ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func* function,
                             GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* userData,
                             const JobFence& dependsOn)
{
    if (dependsOn.HasGroup())
        WaitForJobFenceKeep(dependsOn);
    if (function == nullptr || scratches == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = scratches[i];
        if (scratch == nullptr)
            continue;
        scratch->device = this;
        function(scratch, userData);
        scratch->Release();
    }
}

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return m_DynamicVBO;
}

// ---- Threadable devices -----------------------------------------------------------------------

void GfxThreadableDevice::SetShadersMainThread(const GfxShadersSetup& shaders,
                                               const ShaderPropertySheet* localProperties,
                                               const ShaderPropertySheet* globalProperties)
{
    LogErrorMessage("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}
