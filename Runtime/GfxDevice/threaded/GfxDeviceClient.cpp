// The device client: the main thread's copies of device state, state-object caches, client
// surface records, and forwarding to the real device (nothing without one) or recording into the
// command ring of its render thread.
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

namespace
{
// Live clients by identifier, for display lists that outlive theirs (main thread only).
std::unordered_map<uint64_t, GfxDeviceClient*> s_LiveClients;
uint64_t s_NextClientId = 1;

constexpr uint32_t kTextureBindingSize = sizeof(GfxTextureBinding);

bool IsValidStage(int32_t stage)
{
    return stage >= 0 && stage < kShaderStageCount;
}

ClientRenderSurface* AsClient(RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(surface);
}
} // namespace

// While the client records into the ring, the real device belongs to the render thread: a call
// that has no command of its own takes the device for its duration and gives it back.
class DirectDeviceScope
{
public:
    explicit DirectDeviceScope(GfxDeviceClient& client) : m_Client(client), m_Taken(client.m_RecordIntoStream)
    {
        // A direct call cannot be replayed with a recording.
        client.MarkUnreplayable();
        if (m_Taken)
            m_Client.AcquireThreadOwnership();
    }
    ~DirectDeviceScope()
    {
        if (m_Taken)
            m_Client.ReleaseThreadOwnership();
    }
    DirectDeviceScope(const DirectDeviceScope&) = delete;
    DirectDeviceScope& operator=(const DirectDeviceScope&) = delete;

private:
    GfxDeviceClient& m_Client;
    bool m_Taken;
};

// Calls the real device when there is one; the no-device mode does nothing.
#define QUELLIN_FORWARD(call)                \
    do                                       \
    {                                        \
        if (m_RealDevice != nullptr)         \
        {                                    \
            DirectDeviceScope direct(*this); \
            m_RealDevice->call;              \
        }                                    \
    } while (0)

// ---- Construction -------------------------------------------------------------------------------

GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t creationFlags, uint32_t commandQueueSize)
    : m_CreationFlags(creationFlags), m_Threaded(threaded), m_CommandQueueSize(commandQueueSize)
{
    m_ClientId = s_NextClientId++;
    s_LiveClients[m_ClientId] = this;
    m_DeclarationCache = ThreadedVertexDeclarationCache::Acquire();
    m_RecordStream.Create(CommandStreamBuffer::kModeGrowable, 0);
    ResetTransformsToIdentity();
    // The back-buffer records exist from the start; their real surfaces arrive with the device.
    RenderSurfaceBase* color = AllocRenderSurface(true, nullptr);
    RenderSurfaceBase* depth = AllocRenderSurface(false, nullptr);
    for (RenderSurfaceBase* surface : {color, depth})
    {
        surface->backBuffer = 1;
        surface->depth = 1;
        surface->dim = kTexDim2D;
    }
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
}

GfxDeviceClient::~GfxDeviceClient()
{
    s_LiveClients.erase(m_ClientId);
    // A recording still open is dropped.
    for (ThreadedDisplayList* child : m_RecordedChildren)
        child->Release();
    m_RecordedChildren.clear();
    m_RecordingDisplayList = false;
    m_CurrentStream = &m_Stream;
    m_RecordIntoStream = RingActive();
    // What it released goes as if released outside it: after the commands before the recording.
    ReleaseKeptObjects(m_RecordedReleases);
    // Constant buffers the engine left go with the client, through the worker while it runs.
    std::vector<ComputeBufferID> constantBuffers;
    for (const auto& entry : m_ConstantBuffers)
        constantBuffers.push_back(entry.first);
    DestroyComputeConstantBuffers(uint32_t(constantBuffers.size()), constantBuffers.data());
    EndAllGeometryJobs();
    StopWorker();
    delete m_DynamicVBO; // this client's own
    m_DynamicVBO = nullptr;
    if (m_DirectPlayer != nullptr)
    {
        m_DirectPlayer->~GfxDeviceWorker();
        LabeledDelete(m_DirectPlayer, kMemGfxThread);
        m_DirectPlayer = nullptr;
    }
    m_RecordStream.Destroy();
    GfxDevice* real = m_RealDevice;
    m_RealDevice = nullptr;
    if (real != nullptr && GetRealGfxDevicePointer() == real)
        DestroyRealGfxDevice();
    m_Stream.Destroy();
    // Merged, then this client's reference dropped; the last client frees the cache.
    ThreadedVertexDeclarationCache::Release(m_DeclarationCache);
    m_DeclarationCache = nullptr;
    // The back-buffer records are this client's (label GfxThread), not the base device's.
    for (RenderSurfaceBase** record : {&m_BackBufferColor, &m_BackBufferDepth})
    {
        LabeledFree(*record, kMemGfxThread);
        *record = nullptr;
    }
}

void GfxDeviceClient::StopWorker()
{
    if (m_Worker == nullptr)
        return;
    SetGfxStreamWriterOfThisThread(&m_Stream);
    // A caller that still holds the device gives it back, so that the worker can read the quit.
    if (m_OwnershipCount > 0)
    {
        m_OwnershipCount = 1;
        ReleaseThreadOwnership();
    }
    BeginMainCommand(kGfxCmdQuit);
    SubmitAndWait();
    m_Worker->~GfxDeviceWorker();
    LabeledDelete(m_Worker, kMemGfxThread);
    m_Worker = nullptr;
    m_RecordIntoStream = false;
    SetGfxStreamWriterOfThisThread(nullptr);
    // The device comes back to the destroying thread.
    if (m_RealDevice != nullptr)
    {
        m_RealDevice->AcquireThreadOwnership();
        SetRealGfxDeviceThread();
    }
}

void GfxDeviceClient::SubmitAndWait()
{
    m_Stream.WriteSubmitData();
    m_Worker->WaitForReply();
}

void GfxDeviceClient::AttachRealDevice(GfxDevice* realDevice)
{
    m_RealDevice = realDevice;
    ClientRenderSurface* color = AsClient(m_BackBufferColor);
    ClientRenderSurface* depth = AsClient(m_BackBufferDepth);
    if (realDevice == nullptr)
    {
        m_Renderer = kGfxRendererNull;
        m_MaxBufferedFrames = 1;
        m_BackEndCount = 0;
        m_FrameToken = 0;
        color->realSurface = depth->realSurface = nullptr;
        return;
    }
    m_Renderer = realDevice->GetRenderer();
    // Whether the device skins on the GPU at all, asked once while this thread still owns it:
    // a threaded client hands out pose buffers before the device made any.
    if (GpuSkinPoseBuffer* probe = realDevice->CreateGPUSkinPoseBuffer())
    {
        m_DeviceSkinsOnGPU = true;
        realDevice->DeleteGPUSkinPoseBuffer(probe);
    }
    m_MaxBufferedFrames = realDevice->GetMaxBufferedFrames();
    m_FrameToken = realDevice->GetFrameToken();
    color->realSurface = realDevice->GetBackBufferColorSurface();
    depth->realSurface = realDevice->GetBackBufferDepthSurface();

    // A render thread only where somebody will read the ring: with a real device, as the main
    // device, and when the thread may start.
    const uint32_t noWorker = kGfxCreateNoRealDevice | kGfxCreateDontStartThread | kGfxCreateNotMainDevice;
    if (!m_Threaded || m_Worker != nullptr || (m_CreationFlags & noWorker) != 0)
        return;
    m_Stream.Create(CommandStreamBuffer::kModeRing, m_CommandQueueSize);
    InstallGfxStreamWaitHooks(m_Stream);
    m_PublishBytes = std::min(kPublishBytes, m_CommandQueueSize / 8);
    void* memory = LabeledNew(sizeof(GfxDeviceWorker), kMemGfxThread, 64, __FILE__, __LINE__);
    m_Worker = new (memory) GfxDeviceWorker(&m_Stream, realDevice);
    // The creating thread gives the device up; the worker's thread takes it.
    realDevice->ReleaseThreadOwnership();
    m_Worker->StartThread();
    m_RecordIntoStream = true;
}

void GfxDeviceClient::ResetTransformsToIdentity()
{
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    DeviceProjection().SetIdentity();
    ViewMatrix().SetIdentity();
    InverseViewMatrix().SetIdentity();
    m_TransformDirty |= kWorldMatrixDirty | kViewMatrixDirty | kProjMatrixDirty;
}

RenderSurfaceBase* GfxDeviceClient::Real(RenderSurfaceBase* surface) const
{
    return surface != nullptr ? AsClient(surface)->realSurface : nullptr;
}

// ---- State ------------------------------------------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    ResetTransformsToIdentity();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdInvalidateState);
        return;
    }
    QUELLIN_FORWARD(InvalidateState());
}

void GfxDeviceClient::SetActiveTier(int32_t tier)
{
    GfxDevice::SetActiveTier(tier);
    QUELLIN_FORWARD(SetActiveTier(tier));
}

void GfxDeviceClient::SetMaxBufferedFrames(int32_t frames)
{
    m_MaxBufferedFrames = frames;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetMaxBufferedFrames).WriteValueType<int32_t>(frames);
        return;
    }
    QUELLIN_FORWARD(SetMaxBufferedFrames(frames));
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float* colorOrBlack = color != nullptr ? color : kBlack;
    if (m_RecordIntoStream)
    {
        GfxCmdClearBlock block = {clearFlags, {}, depth, stencil};
        std::memcpy(block.color, colorOrBlack, sizeof(block.color));
        BeginCommand(kGfxCmdClear).WriteValueType(block, 4);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(Clear(clearFlags, colorOrBlack, depth, stencil));
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetInvertProjectionMatrix).WriteValueType<uint32_t>(enable ? 1 : 0);
        return;
    }
    QUELLIN_FORWARD(SetInvertProjectionMatrix(enable));
}

void GfxDeviceClient::BlendBarrier()
{
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdBlendBarrier);
        return;
    }
    QUELLIN_FORWARD(BlendBarrier());
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    auto found = m_BlendStates.lower_bound(state);
    if (found != m_BlendStates.end() && !m_BlendStates.key_comp()(state, found->first))
        return &found->second;
    ClientBlendState record;
    record.sourceState = state;
    record.internalState = nullptr;
    ClientBlendState* entry = &m_BlendStates.emplace_hint(found, state, record)->second;
    if (m_RecordIntoStream)
    {
        // The worker stores the real state into the entry, which never moves.
        BeginCommand(kGfxCmdCreateBlendState).WriteValueType<void*>(entry, 8);
        SubmitCommands();
    }
    else if (m_RealDevice != nullptr)
    {
        entry->internalState = m_RealDevice->CreateBlendState(state);
    }
    return entry;
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    auto found = m_DepthStates.lower_bound(state);
    if (found != m_DepthStates.end() && !m_DepthStates.key_comp()(state, found->first))
        return &found->second;
    ClientDepthState record;
    record.sourceState = state;
    record.internalState = nullptr;
    ClientDepthState* entry = &m_DepthStates.emplace_hint(found, state, record)->second;
    if (m_RecordIntoStream)
    {
        // The worker stores the real state into the entry, which never moves.
        BeginCommand(kGfxCmdCreateDepthState).WriteValueType<void*>(entry, 8);
        SubmitCommands();
    }
    else if (m_RealDevice != nullptr)
    {
        entry->internalState = m_RealDevice->CreateDepthState(state);
    }
    return entry;
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    auto found = m_StencilStates.lower_bound(state);
    if (found != m_StencilStates.end() && !m_StencilStates.key_comp()(state, found->first))
        return &found->second;
    ClientStencilState record;
    record.sourceState = state;
    record.internalState = nullptr;
    ClientStencilState* entry = &m_StencilStates.emplace_hint(found, state, record)->second;
    if (m_RecordIntoStream)
    {
        // The worker stores the real state into the entry, which never moves.
        BeginCommand(kGfxCmdCreateStencilState).WriteValueType<void*>(entry, 8);
        SubmitCommands();
    }
    else if (m_RealDevice != nullptr)
    {
        entry->internalState = m_RealDevice->CreateStencilState(state);
    }
    return entry;
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    auto found = m_RasterStates.lower_bound(state);
    if (found != m_RasterStates.end() && !m_RasterStates.key_comp()(state, found->first))
        return &found->second;
    ClientRasterState record;
    record.sourceState = state;
    record.internalState = nullptr;
    ClientRasterState* entry = &m_RasterStates.emplace_hint(found, state, record)->second;
    if (m_RecordIntoStream)
    {
        // The worker stores the real state into the entry, which never moves.
        BeginCommand(kGfxCmdCreateRasterState).WriteValueType<void*>(entry, 8);
        SubmitCommands();
    }
    else if (m_RealDevice != nullptr)
    {
        entry->internalState = m_RealDevice->CreateRasterState(state);
    }
    return entry;
}

size_t GfxDeviceClient::GetStateRecordCount() const
{
    return m_BlendStates.size() + m_DepthStates.size() + m_StencilStates.size() + m_RasterStates.size();
}

// Records come only from this client's caches; the real state travels.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetBlendState).WriteValueType<const void*>(state, 8);
        return;
    }
    QUELLIN_FORWARD(SetBlendState(static_cast<const ClientBlendState*>(state)->internalState));
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (state == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetRasterState).WriteValueType<const void*>(state, 8);
        return;
    }
    QUELLIN_FORWARD(SetRasterState(static_cast<const ClientRasterState*>(state)->internalState));
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        WriteSmallCommand(
            kGfxCmdSetDepthState, 12,
            [](auto& fields, const DeviceDepthState* record) {
                *static_cast<const void**>(fields.Reserve(8, 8)) = record;
            },
            state);
        return;
    }
    // Called per draw: the device-less client leaves at the first test.
    if (m_RealDevice != nullptr)
        m_RealDevice->SetDepthState(static_cast<const ClientDepthState*>(state)->internalState);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (state == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetStencilState).WriteValueType<const void*>(state, 8);
        m_CurrentStream->WriteValueType<int32_t>(stencilRef);
        return;
    }
    QUELLIN_FORWARD(SetStencilState(static_cast<const ClientStencilState*>(state)->internalState, stencilRef));
}

void GfxDeviceClient::SetStencilRefMask(uint32_t bits)
{
    // The client's own value only: render loops read it back.
    m_StencilRefMask = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetSRGBWrite).WriteValueType<uint32_t>(enable ? 1 : 0);
        return;
    }
    QUELLIN_FORWARD(SetSRGBWrite(enable));
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetUserBackfaceMode).WriteValueType<uint32_t>(enable ? 1 : 0);
        return;
    }
    QUELLIN_FORWARD(SetUserBackfaceMode(enable));
}

void GfxDeviceClient::SetForceCullMode(int32_t cullMode)
{
    m_ForceCullMode = cullMode;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetForceCullMode).WriteValueType<int32_t>(cullMode);
        return;
    }
    QUELLIN_FORWARD(SetForceCullMode(cullMode));
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_Wireframe = enable;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetWireframe).WriteValueType<uint32_t>(enable ? 1 : 0);
        return;
    }
    QUELLIN_FORWARD(SetWireframe(enable));
}

// ---- Transforms ---------------------------------------------------------------------------------

void GfxDeviceClient::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    GfxDevice::SetWorldMatrix(matrix);
    QUELLIN_FORWARD(SetWorldMatrixAndType(matrix, transformType));
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // Set per draw: the base setter's two steps, written out so they inline.
    m_WorldMatrix = matrix;
    m_TransformDirty |= kWorldMatrixDirty;
    if (m_RecordIntoStream)
    {
        WriteSmallCommand(
            kGfxCmdSetWorldMatrix, sizeof(Matrix4x4f),
            [](auto& fields, const Matrix4x4f* value) {
                std::memcpy(fields.Reserve(sizeof(Matrix4x4f), 4), value, sizeof(Matrix4x4f));
            },
            &matrix);
        return;
    }
    QUELLIN_FORWARD(SetWorldMatrix(matrix));
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (m_RecordIntoStream)
    {
        std::memcpy(BeginCommand(kGfxCmdSetViewMatrix).GetWriteDataPointer(sizeof(Matrix4x4f), 4), &matrix,
                    sizeof(Matrix4x4f));
        return;
    }
    QUELLIN_FORWARD(SetViewMatrix(matrix));
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (m_RecordIntoStream)
    {
        std::memcpy(BeginCommand(kGfxCmdSetProjectionMatrix).GetWriteDataPointer(sizeof(Matrix4x4f), 4), &matrix,
                    sizeof(Matrix4x4f));
        return;
    }
    QUELLIN_FORWARD(SetProjectionMatrix(matrix));
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdUpdateViewProjectionMatrix);
        return;
    }
    QUELLIN_FORWARD(UpdateViewProjectionMatrix());
}

void GfxDeviceClient::SetOddNegativeScale(bool oddNegativeScale)
{
    if (m_RecordIntoStream)
    {
        // A 4-byte slot of which only the first byte means anything.
        *static_cast<uint8_t*>(BeginCommand(kGfxCmdSetOddNegativeScale).GetWriteDataPointer(4, 4)) =
            oddNegativeScale ? 1 : 0;
        return;
    }
    QUELLIN_FORWARD(SetOddNegativeScale(oddNegativeScale));
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_RecordIntoStream)
    {
        WriteSmallCommand(
            kGfxCmdSetViewport, sizeof(RectInt),
            [](auto& fields, const RectInt* value) {
                std::memcpy(fields.Reserve(sizeof(RectInt), 4), value, sizeof(RectInt));
            },
            &rect);
        return;
    }
    QUELLIN_FORWARD(SetViewport(rect));
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorState = 1;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetScissorRect).WriteValueType(rect, 4);
        return;
    }
    QUELLIN_FORWARD(SetScissorRect(rect));
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdDisableScissor);
        return;
    }
    QUELLIN_FORWARD(DisableScissor());
}

// ---- Textures, properties, programs -------------------------------------------------------------

void GfxDeviceClient::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures)
{
    if (!IsValidStage(shaderStage) || count < 0 || (count > 0 && textures == nullptr))
        return;
    if (m_RecordIntoStream)
    {
        auto* head = static_cast<int32_t*>(BeginCommand(kGfxCmdSetTextures).GetWriteDataPointer(8, 4));
        head[0] = shaderStage;
        head[1] = count;
        void* bindings = m_CurrentStream->GetWriteDataPointer(static_cast<uint32_t>(count) * kTextureBindingSize, 4);
        if (count > 0)
            std::memcpy(bindings, textures, static_cast<size_t>(count) * kTextureBindingSize);
        return;
    }
    QUELLIN_FORWARD(SetTextures(shaderStage, count, textures));
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap,
                                       int32_t anisoLevel, float mipBias, bool hasMips, int32_t colorSpace,
                                       int32_t depthCompareMode)
{
    if (m_RecordIntoStream)
    {
        GfxCmdTextureParamsBlock block = {
            texture, dimension,  filter,          wrap, anisoLevel, mipBias, uint8_t(hasMips ? 1 : 0),
            {},      colorSpace, depthCompareMode};
        BeginCommand(kGfxCmdSetTextureParams).WriteValueType(block, 4);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(
        SetTextureParams(texture, dimension, filter, wrap, anisoLevel, mipBias, hasMips, colorSpace, depthCompareMode));
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // An empty sheet changes nothing.
    if (properties.GetPropertyCount() == 0)
        return;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        // The sheet flattens itself into the stream; the worker reads it as a view in place. A
        // sheet larger than half the ring (never seen) takes the device instead.
        const uint64_t size = properties.GetFlatSize();
        if (m_CurrentStream->GetMode() != CommandStreamBuffer::kModeRing || size <= m_CommandQueueSize / 2)
        {
            CommandStreamBuffer& stream = BeginCommand(kGfxCmdSetShaderPropertiesCopied);
            stream.WriteValueType<uint64_t>(size, 8);
            properties.WriteFlat(stream.GetWriteDataPointer(uint32_t(size), 4));
            return;
        }
    }
    QUELLIN_FORWARD(SetShaderPropertiesCopied(properties));
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0)
        return;
    // A recording keeps a copy: a replay cannot give back a reference more than once.
    if (m_RecordingDisplayList)
    {
        SetShaderPropertiesCopied(properties);
        return;
    }
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        // The sheet travels by address with a reference of its own, which the worker drops.
        auto& shared = const_cast<ShaderPropertySheet&>(properties);
        shared.AddRef();
        BeginCommand(kGfxCmdSetShaderPropertiesShared).WriteValueType<void*>(&shared, 8);
        return;
    }
    QUELLIN_FORWARD(SetShaderPropertiesShared(properties));
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const void* source, uint32_t size, void* output)
{
    // While the render thread owns the device, the program is made there: a request through the
    // worker's queue, announced in the main stream (even while a display list is recorded, which
    // the creation does not become part of). The render thread itself calls the device.
    const bool onRenderThread = m_Worker != nullptr && m_Worker->IsWorkerThread();
    if (RingActive() && !onRenderThread)
    {
        GpuProgram* program = nullptr;
        GpuProgramRequest* request =
            GfxDeviceWorker::CreateGpuProgramRequest(programType, source, size, output, &program);
        m_Worker->QueueProgramRequest(request);
        BeginMainCommand(kGfxCmdProgramRequests);
        m_Stream.WriteSubmitData();
        request->done.WaitForSignal();
        GfxDeviceWorker::DestroyGpuProgramRequest(request);
        return program;
    }
    // Otherwise the calling thread holds the device: no render thread, the render thread itself,
    // or the main thread while it owns the device. A recording goes on: the program is not part
    // of it.
    return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(programType, source, size, output)
                                   : GfxDevice::CreateGpuProgram(programType, source, size, output);
}

void GfxDeviceClient::SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet* localProperties,
                                           const ShaderPropertySheet* globalProperties)
{
    const GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* parameters[kShaderStageCount] = {};
    for (bool& active : m_StageActive)
        active = false;
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        const GfxShadersSetup::Stage& entry = shaders.stages[stage];
        if (entry.program == nullptr)
            continue;
        programs[stage] = entry.program;
        parameters[stage] = entry.parameters;
        if (entry.programStage == stage)
            m_StageActive[stage] = true;
        // A program serving both tessellation stages.
        if (entry.programStage == 6)
            m_StageActive[1] = m_StageActive[2] = true;
    }
    if (m_RealDevice == nullptr)
        return;
    auto* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice);
    if (threadable != nullptr && m_RecordIntoStream)
    {
        m_RecordedShaders |= m_RecordingDisplayList;
        GfxCmdShadersBlock block = {};
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
        {
            block.programs[stage] = programs[stage];
            block.parameters[stage] = parameters[stage];
        }
        BeginCommand(kGfxCmdSetShadersMainThread).WriteValueType(block, 8);
        WriteStageValues(programs, parameters, localProperties, globalProperties);
        return;
    }
    DirectDeviceScope direct(*this);
    if (threadable != nullptr)
    {
        // The values are prepared here, as the worker would receive them.
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        size_t offsets[kShaderStageCount] = {};
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
        {
            offsets[stage] = buffer.size();
            if (programs[stage] != nullptr && parameters[stage] != nullptr)
                parameters[stage]->WriteAllValues(localProperties, globalProperties, buffer, 0, nullptr, nullptr);
        }
        const uint8_t* values[kShaderStageCount] = {};
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
        {
            const size_t end = stage + 1 < kShaderStageCount ? offsets[stage + 1] : buffer.size();
            if (end > offsets[stage])
                values[stage] = buffer.data() + offsets[stage];
        }
        threadable->SetShadersThreadable(programs, parameters, values);
        return;
    }
    m_RealDevice->SetShadersMainThread(shaders, localProperties, globalProperties);
}

void GfxDeviceClient::WriteStageValues(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                       const ShaderPropertySheet* localProperties,
                                       const ShaderPropertySheet* globalProperties)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        buffer.clear();
        if (parameters[stage] == nullptr)
        {
            m_CurrentStream->WriteValueType<uint32_t>(0);
            continue;
        }
        // Recorded values taken from the second sheet or the built-ins are patched on each call:
        // their offsets are those of the recording stream, where the block starts after its size.
        const bool recording = m_RecordingDisplayList;
        const int32_t blockAt = recording ? int32_t(m_CurrentStream->GetBufferSize() + 4) : 0;
        bool fallback = false;
        parameters[stage]->WriteAllValues(localProperties, globalProperties, buffer, blockAt,
                                          recording ? &m_Recording.patches : nullptr, recording ? &fallback : nullptr);
        if (fallback)
            m_RecordFailed = true;
        const uint32_t size = uint32_t(buffer.size());
        m_CurrentStream->WriteValueType<uint32_t>(size);
        if (size != 0)
            std::memcpy(m_CurrentStream->GetWriteDataPointer(size, 4), buffer.data(), size);
    }
}

bool GfxDeviceClient::IsShaderActive(int32_t shaderStage) const
{
    return IsValidStage(shaderStage) && m_StageActive[shaderStage];
}

void GfxDeviceClient::DestroySubProgram(GfxSubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdDestroySubProgram).WriteValueType<void*>(subProgram, 8);
        return;
    }
    // Without a real device nobody else would free it.
    if (m_RealDevice != nullptr)
    {
        DirectDeviceScope direct(*this);
        m_RealDevice->DestroySubProgram(subProgram);
    }
    else
    {
        delete subProgram;
    }
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    if (RingActive() && !m_Worker->IsWorkerThread())
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdDestroyGpuProgram).WriteValueType<void*>(program, 8);
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
    else
        GfxDevice::DestroyGpuProgram(program);
}

// ---- Buffers and drawing ----------------------------------------------------------------------

void GfxDeviceClient::UpdateConstantBuffer(int32_t bufferID, uint32_t size, const void* data)
{
    if (m_RecordIntoStream)
    {
        GfxCmdConstantBufferBlock block = {bufferID, 0, size, uint8_t(data != nullptr ? 1 : 0), {}};
        BeginCommand(kGfxCmdUpdateConstantBuffer).WriteValueType(block, 8);
        if (data != nullptr)
            std::memcpy(m_CurrentStream->GetWriteDataPointer(size, 4), data, size);
        return;
    }
    QUELLIN_FORWARD(UpdateConstantBuffer(bufferID, size, data));
}

GfxBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return CreateBufferWrapper(kGfxBufferIndex);
}

GfxBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return CreateBufferWrapper(kGfxBufferVertex);
}

GfxBuffer* GfxDeviceClient::CreateBufferWrapper(GfxBufferKind kind)
{
    if (m_RealDevice == nullptr)
        return nullptr;
    auto* wrapper = NewThreadedResource<ThreadedBuffer>(kind);
    RegisterBuffer(wrapper);
    // The creation goes into the ring even while a display list is recorded: the wrapper is the
    // caller's at once, and a replay must not create it again.
    if (RingActive())
    {
        BeginMainCommand(kind == kGfxBufferIndex ? kGfxCmdCreateIndexBuffer : kGfxCmdCreateVertexBuffer)
            .WriteValueType<void*>(wrapper, 8);
        m_Stream.WriteSubmitData();
        return wrapper;
    }
    DirectDeviceScope direct(*this);
    wrapper->realBuffer =
        kind == kGfxBufferIndex ? m_RealDevice->CreateIndexBuffer() : m_RealDevice->CreateVertexBuffer();
    return wrapper;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                                   uint32_t flags)
{
    if (buffer == nullptr)
        return;
    auto* wrapper = static_cast<ThreadedBuffer*>(buffer);
    wrapper->usage = usage;
    wrapper->mode = mode;
    wrapper->SetBufferSize(size);
    if (m_RecordIntoStream)
    {
        GfxCmdBufferUpdateBlock block = {buffer, usage, mode, size, flags, data != nullptr ? 1u : 0u};
        BeginCommand(kGfxCmdUpdateBuffer).WriteValueType(block, 8);
        if (data != nullptr)
            WriteGfxPayload(*m_CurrentStream, data, size, ByPointer(flags));
        else
            SubmitCommands();
        return;
    }
    if (wrapper->realBuffer != nullptr)
        QUELLIN_FORWARD(UpdateBuffer(wrapper->realBuffer, usage, mode, size, data, flags));
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    if (buffer == nullptr || m_RealDevice == nullptr)
        return nullptr;
    auto* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (m_RecordIntoStream)
    {
        // The bytes are staged here and copied into the ring when the write ends.
        if (offset == 0 && size == 0)
            size = wrapper->GetBufferSize();
        LabeledFree(wrapper->staging, kMemGfxThread);
        wrapper->staging =
            static_cast<uint8_t*>(LabeledMalloc(size > 0 ? size : 1, 32, kMemGfxThread, 0, __FILE__, __LINE__));
        wrapper->writeOffset = offset;
        wrapper->writeSize = size;
        return wrapper->staging;
    }
    if (wrapper->realBuffer == nullptr)
        return nullptr;
    DirectDeviceScope direct(*this);
    return m_RealDevice->BeginBufferWrite(wrapper->realBuffer, offset, size);
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    auto* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (m_RecordIntoStream)
    {
        if (wrapper->staging == nullptr)
            return;
        if (bytesWritten > 0)
        {
            GfxCmdBufferWriteBlock block = {buffer, wrapper->writeOffset, bytesWritten};
            BeginCommand(kGfxCmdEndBufferWrite).WriteValueType(block, 8);
            WriteGfxPayload(*m_CurrentStream, wrapper->staging, bytesWritten, false);
        }
        LabeledFree(wrapper->staging, kMemGfxThread);
        wrapper->staging = nullptr;
        wrapper->writeOffset = wrapper->writeSize = 0;
        return;
    }
    if (wrapper->realBuffer != nullptr)
        QUELLIN_FORWARD(EndBufferWrite(wrapper->realBuffer, bytesWritten));
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    auto* wrapper = static_cast<ThreadedBuffer*>(buffer);
    UnregisterBuffer(wrapper);
    LabeledFree(wrapper->staging, kMemGfxThread);
    wrapper->staging = nullptr;
    if (m_RecordIntoStream)
    {
        // The worker deletes the real buffer, then the wrapper; a replay would do it twice.
        MarkUnreplayable();
        BeginCommand(kGfxCmdDeleteBuffer).WriteValueType<void*>(buffer, 8);
        SubmitCommands();
        return;
    }
    if (wrapper->realBuffer != nullptr)
        QUELLIN_FORWARD(DeleteBuffer(wrapper->realBuffer));
    DeleteThreadedResource(wrapper);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_RealDevice != nullptr ? m_DeclarationCache->GetVertexDeclaration(channels) : nullptr;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                                  const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    if (m_RealDevice == nullptr || streamCount < 0 || rangeCount < 0 || (streamCount > 0 && vertexStreams == nullptr) ||
        (rangeCount > 0 && ranges == nullptr))
        return;
    if (m_RecordIntoStream)
    {
        const uint32_t streamBytes = uint32_t(streamCount) * uint32_t(sizeof(VertexStreamSource));
        const uint32_t rangeBytes = uint32_t(rangeCount) * uint32_t(sizeof(DrawBuffersRange));
        const auto writeFields = [](auto& fields, GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams,
                                    int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                    VertexDeclaration* declaration) {
            // Field by field into the stream: a block built on the stack and copied whole would be
            // read back in wider pieces than it was written, which stalls the store buffer.
            auto* block = static_cast<GfxCmdDrawBuffersBlock*>(fields.Reserve(sizeof(GfxCmdDrawBuffersBlock), 8));
            block->indexBuffer = indexBuffer;
            block->streamCount = uint32_t(streamCount);
            block->rangeCount = uint32_t(rangeCount);
            block->declaration = declaration;
            block->flags = 0;
            block->padding = 0;
            // Whole records, padding too: the bytes travel as given. A draw's usual single stream
            // and range are copied without the loops, whose set-up costs more than the copy.
            auto* streams = static_cast<VertexStreamSource*>(
                fields.Reserve(uint32_t(streamCount) * uint32_t(sizeof(VertexStreamSource)), 8));
            if (streamCount == 1)
                std::memcpy(streams, vertexStreams, sizeof(VertexStreamSource));
            else
                for (int32_t i = 0; i < streamCount; ++i)
                    std::memcpy(streams + i, vertexStreams + i, sizeof(VertexStreamSource));
            auto* rangeData = static_cast<DrawBuffersRange*>(
                fields.Reserve(uint32_t(rangeCount) * uint32_t(sizeof(DrawBuffersRange)), 4));
            if (rangeCount == 1)
                std::memcpy(rangeData, ranges, sizeof(DrawBuffersRange));
            else
                for (int32_t i = 0; i < rangeCount; ++i)
                    std::memcpy(rangeData + i, ranges + i, sizeof(DrawBuffersRange));
        };
        WriteSmallCommand(kGfxCmdDrawBuffers,
                          sizeof(GfxCmdDrawBuffersBlock) + 4 + ((streamBytes + 7) & ~7u) + 4 + rangeBytes, writeFields,
                          indexBuffer, vertexStreams, streamCount, ranges, rangeCount, declaration);
        // Publishing moves a cache line the render thread is watching, and a render thread that
        // has caught up reads right behind the stores still going into the ring: draws are
        // published in batches of bytes, so that it catches up once per batch. Every wait on
        // the worker, and a writer out of room, publishes the rest.
        if (m_CurrentStream->GetUnsubmittedSize() >= m_PublishBytes)
            SubmitCommands();
        return;
    }
    // The real buffers, each stream keeping its stride; a draw naming a buffer the device did not
    // create is left out, as the worker leaves it out.
    VertexStreamSource local[4];
    std::vector<VertexStreamSource> many;
    VertexStreamSource* streams = local;
    if (streamCount > 4)
    {
        many.resize(size_t(streamCount));
        streams = many.data();
    }
    for (int32_t i = 0; i < streamCount; ++i)
    {
        streams[i] = vertexStreams[i];
        streams[i].buffer = RealBuffer(vertexStreams[i].buffer);
        if (vertexStreams[i].buffer != nullptr && streams[i].buffer == nullptr)
            return;
    }
    GfxBuffer* realIndices = RealBuffer(indexBuffer);
    if (indexBuffer != nullptr && realIndices == nullptr)
        return;
    m_RealDevice->DrawBuffers(realIndices, streams, streamCount, ranges, rangeCount,
                              ResolveVertexDeclaration(*m_RealDevice, declaration));
}

// ---- Geometry jobs and batching --------------------------------------------------------------

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc* jobFunction, const GeometryJobInstruction* jobs,
                                           uint32_t count)
{
    if (jobs == nullptr)
        return;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        // The handles are checked here, where they are taken and freed; a job whose handle is not
        // this client's sees no memory and is not scheduled, as on the device. The worker maps the
        // real buffers behind the wrappers and schedules the rest.
        MarkUnreplayable();
        uint32_t valid = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (jobs[i].output == nullptr)
                continue;
            if (jobFunction == nullptr || !m_GeometryJobHandles.IsValid(jobs[i].handle))
                *jobs[i].output = GeometryJobData{nullptr, nullptr, 0, 0};
            else
                ++valid;
        }
        // Long lists go in several commands, each small next to the smallest ring.
        constexpr uint32_t kJobsPerCommand = 256;
        uint32_t next = 0;
        while (valid != 0)
        {
            const uint32_t group = std::min(valid, kJobsPerCommand);
            CommandStreamBuffer& stream = BeginCommand(kGfxCmdScheduleGeometryJobs);
            stream.WriteValueType<void*>(reinterpret_cast<void*>(jobFunction), 8);
            stream.WriteValueType<uint32_t>(group);
            auto* out = static_cast<GeometryJobInstruction*>(
                stream.GetWriteDataPointer(group * uint32_t(sizeof(GeometryJobInstruction)), 8));
            for (uint32_t written = 0; written < group; ++next)
                if (jobs[next].output != nullptr && m_GeometryJobHandles.IsValid(jobs[next].handle))
                {
                    out[written++] = jobs[next];
                }
            SubmitCommands();
            valid -= group;
        }
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
    {
        // The handles are the client's; the slots live on the real device, which maps its own
        // buffers, not the client's wrappers.
        std::vector<GeometryJobInstruction> real(jobs, jobs + (jobs != nullptr ? count : 0u));
        for (GeometryJobInstruction& job : real)
        {
            job.vertexBuffer = RealBuffer(job.vertexBuffer);
            job.indexBuffer = RealBuffer(job.indexBuffer);
        }
        m_RealDevice->ScheduleGeometryJobsOnSlots(jobFunction, jobs != nullptr ? real.data() : nullptr, count,
                                                  m_GeometryJobHandles);
        return;
    }
    // Nothing to map: every job sees null memory.
    for (uint32_t i = 0; jobs != nullptr && i < count; ++i)
        if (jobs[i].output != nullptr)
            *jobs[i].output = GeometryJobData{nullptr, nullptr, 0, 0};
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* jobFunction,
                                                     DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                                     DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                                     DynamicVBOChunkHandle* outChunk)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        // The caller needs its chunk now: it is a chunk of this client's DynamicVBO, which the jobs
        // fill on the job threads; ending the job releases it, and the release carries the bytes to
        // the render thread with the draws that follow.
        MarkUnreplayable();
        ScheduleDynamicVBOJobsOnSlots(jobFunction, releaseFunction, jobSet, count, topology, outChunk);
        return;
    }
    QUELLIN_FORWARD(ScheduleDynamicVBOGeometryJobs(jobFunction, releaseFunction, jobSet, count, topology, outChunk));
}

void GfxDeviceClient::EndGeometryJob(uint32_t handle)
{
    // Handles come from the client's pool; the slots live on the real device.
    if (!m_GeometryJobHandles.IsValid(handle))
        return;
    m_GeometryJobHandles.Free(handle);
    // Jobs into this client's DynamicVBO end here (their chunk goes into the ring), those on the
    // device's buffers on the render thread.
    EndGeometryJobSlot(handle & HandlePool::kIndexMask);
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdEndGeometryJob).WriteValueType<uint32_t>(handle & HandlePool::kIndexMask);
        return;
    }
    QUELLIN_FORWARD(EndGeometryJobSlot(handle & HandlePool::kIndexMask));
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    m_GeometryJobHandles.FreeAll();
    EndAllGeometryJobSlots();
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdEndAllGeometryJobs);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(EndAllGeometryJobSlots());
}

void GfxDeviceClient::WaitForPendingAsyncJobs()
{
    GfxDevice::WaitForPendingAsyncJobs();
    QUELLIN_FORWARD(WaitForPendingAsyncJobs());
}

void GfxDeviceClient::BeginDynamicBatching(const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
                                           int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                                           int32_t topology)
{
    if (m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        const GfxCmdBeginBatchBlock block = {channelMask != nullptr ? 1u : 0u,
                                             channelMask != nullptr ? *channelMask : 0u,
                                             availableChannels,
                                             stride,
                                             vertexFormat,
                                             vertexCount,
                                             indexCount,
                                             topology};
        BeginCommand(kGfxCmdBeginDynamicBatching).WriteValueType(block, 4);
        return;
    }
    QUELLIN_FORWARD(
        BeginDynamicBatching(channelMask, availableChannels, stride, vertexFormat, vertexCount, indexCount, topology));
}

void GfxDeviceClient::DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                                       uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                       uint32_t indexCount, uint32_t transformFlags)
{
    if (m_RealDevice == nullptr || (indices == nullptr && indexCount != 0))
        return;
    if (m_RecordIntoStream)
    {
        GfxCmdBatchMeshBlock block;
        std::memcpy(block.matrix, matrix.objectToWorld.m_Data, sizeof(block.matrix));
        block.stride = vertices.stride;
        block.channels = vertices.channels;
        block.firstVertex = firstVertex;
        block.vertexCount = vertexCount;
        block.indexCount = indexCount;
        block.transformFlags = transformFlags;
        block.hasVertices = vertices.vertices != nullptr ? 1u : 0u;
        block.hasIndices = indices != nullptr ? 1u : 0u;
        const uint64_t vertexBytes = block.hasVertices != 0 ? uint64_t(vertexCount) * vertices.stride : 0u;
        // Never a real mesh: sent without vertices, which the batcher passes over.
        if (vertexBytes > 0xFFFFFFFFu)
            block.hasVertices = 0;
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdDynamicBatchMesh);
        stream.WriteValueType(block, 4);
        if (block.hasVertices != 0)
            WriteGfxPayload(stream, vertices.vertices + size_t(firstVertex) * vertices.stride, uint32_t(vertexBytes),
                            false);
        if (block.hasIndices != 0)
            WriteGfxPayload(stream, indices, indexCount * 2u, false);
        stream.WriteSubmitData();
        return;
    }
    QUELLIN_FORWARD(DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags));
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    if (m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdEndDynamicBatching).WriteValueType<uint32_t>(transformType);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(EndDynamicBatching(transformType));
}

void GfxDeviceClient::AddSetPassCallStat()
{
    GfxDevice::AddSetPassCallStat();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdAddSetPassCallStat);
        return;
    }
    QUELLIN_FORWARD(AddSetPassCallStat());
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (KeepForRecording(data, ThreadedDisplayList::kKeptMeshData))
        return;
    if (m_RecordIntoStream && data != nullptr)
    {
        // The caller's reference travels with the command: released once, by the worker.
        BeginCommand(kGfxCmdReleaseSharedMeshData).WriteValueType<void*>(data, 8);
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseSharedMeshData(data);
    else
        GfxDevice::ReleaseSharedMeshData(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (KeepForRecording(data, ThreadedDisplayList::kKeptTextureData))
        return;
    if (m_RecordIntoStream && data != nullptr)
    {
        // The caller's reference travels with the command: released once, by the worker.
        BeginCommand(kGfxCmdReleaseSharedTextureData).WriteValueType<void*>(data, 8);
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseSharedTextureData(data);
    else
        GfxDevice::ReleaseSharedTextureData(data);
}

bool GfxDeviceClient::KeepForRecording(ThreadSharedObject* object, ThreadedDisplayList::KeptKind kind)
{
    if (!m_RecordingDisplayList || object == nullptr)
        return false;
    // A release command in the list would run once per call: the list keeps the reference instead.
    m_RecordedReleases.push_back({object, kind});
    return true;
}

void GfxDeviceClient::ReleaseKeptObjects(std::vector<ThreadedDisplayList::KeptRelease>& kept)
{
    std::vector<ThreadedDisplayList::KeptRelease> releases;
    releases.swap(kept);
    for (const ThreadedDisplayList::KeptRelease& release : releases)
    {
        if (release.kind == ThreadedDisplayList::kKeptMeshData)
            ReleaseSharedMeshData(release.object);
        else if (release.kind == ThreadedDisplayList::kKeptTextureData)
            ReleaseSharedTextureData(release.object);
        else
            ReleaseThreadSharedObject(release.object);
    }
}

void GfxDeviceClient::ReleaseThreadSharedObject(ThreadSharedObject* object)
{
    if (KeepForRecording(object, ThreadedDisplayList::kKeptThreadSharedObject))
        return;
    if (m_RecordIntoStream && object != nullptr)
    {
        // The caller's reference travels with the command: released once, by the worker.
        BeginCommand(kGfxCmdReleaseThreadSharedObject).WriteValueType<void*>(object, 8);
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadSharedObject(object);
    else
        GfxDevice::ReleaseThreadSharedObject(object);
}

GpuSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // A device that skins on the CPU answers null, and the engine then skins on the CPU: a
    // wrapper whose real buffer never comes would leave the mesh unskinned.
    if (m_RealDevice == nullptr || !m_DeviceSkinsOnGPU)
        return nullptr;
    auto* wrapper = NewThreadedResource<ThreadedGPUSkinPoseBuffer>();
    if (RingActive())
    {
        BeginMainCommand(kGfxCmdCreateGPUSkinPoseBuffer).WriteValueType<void*>(wrapper, 8);
        m_Stream.WriteSubmitData();
        return wrapper;
    }
    DirectDeviceScope direct(*this);
    wrapper->realBuffer = m_RealDevice->CreateGPUSkinPoseBuffer();
    return wrapper;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    auto* wrapper = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (RingActive())
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdDeleteGPUSkinPoseBuffer).WriteValueType<void*>(wrapper, 8);
        SubmitCommands();
        return;
    }
    if (wrapper->realBuffer != nullptr && m_RealDevice != nullptr)
        QUELLIN_FORWARD(DeleteGPUSkinPoseBuffer(wrapper->realBuffer));
    DeleteThreadedResource(wrapper);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, uint32_t boneCount)
{
    if (poseBuffer == nullptr || (bones == nullptr && boneCount != 0))
        return;
    auto* wrapper = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    wrapper->boneCount = boneCount;
    if (RingActive())
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdUpdateSkinPoseBuffer);
        stream.WriteValueType<void*>(wrapper, 8);
        stream.WriteValueType<uint32_t>(boneCount);
        WriteGfxPayload(stream, bones, boneCount * uint32_t(sizeof(Matrix4x4f)), false);
        SubmitCommands();
        return;
    }
    if (wrapper->realBuffer != nullptr)
        QUELLIN_FORWARD(UpdateSkinPoseBuffer(wrapper->realBuffer, bones, boneCount));
}

void GfxDeviceClient::SkinOnGPU(const GpuSkinningInfo& info, GfxBuffer* destination, GpuSkinPoseBuffer* poseBuffer,
                                GfxBuffer* source)
{
    if (destination == nullptr || source == nullptr || m_RealDevice == nullptr)
        return;
    if (RingActive())
    {
        GfxCmdSkinBlock block = {};
        block.sourceStride = info.sourceStride;
        block.skinBuffer = info.skinBuffer;
        block.destination = destination;
        block.poseBuffer = poseBuffer;
        block.source = source;
        block.vertexCount = info.vertexCount;
        block.bonesPerVertex = info.bonesPerVertex;
        block.channelFlags = info.channelFlags;
        block.lastThisFrame = info.lastThisFrame ? 1 : 0;
        BeginCommand(kGfxCmdSkinOnGPU).WriteValueType(block, 8);
        SubmitCommands();
        return;
    }
    GpuSkinningInfo real = info;
    real.skinBuffer = RealBuffer(info.skinBuffer);
    GfxBuffer* realDestination = RealBuffer(destination);
    GfxBuffer* realSource = RealBuffer(source);
    if (realDestination == nullptr || realSource == nullptr ||
        (info.skinBuffer != nullptr && real.skinBuffer == nullptr))
        return;
    QUELLIN_FORWARD(SkinOnGPU(real, realDestination, RealPoseBuffer(poseBuffer), realSource));
}

// ---- Render surfaces ----------------------------------------------------------------------------

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdResolveColorSurface).WriteValueType<void*>(source, 8);
        m_CurrentStream->WriteValueType<void*>(destination, 8);
        return;
    }
    QUELLIN_FORWARD(ResolveColorSurface(Real(source), Real(destination)));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color == nullptr || depth == nullptr)
        return;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        const void* block[2] = {color, depth};
        std::memcpy(BeginCommand(kGfxCmdResolveDepthIntoTexture).GetWriteDataPointer(16, 8), block, 16);
        return;
    }
    QUELLIN_FORWARD(ResolveDepthIntoTexture(Real(color), Real(depth)));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdDiscardContents).WriteValueType<void*>(surface, 8);
        return;
    }
    QUELLIN_FORWARD(DiscardContents(Real(surface)));
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int32_t index) const
{
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return nullptr;
    return m_ActiveColor[index];
}

int32_t GfxDeviceClient::GetActiveRenderSurfaceWidth() const
{
    const ClientRenderSurface* surface = static_cast<const ClientRenderSurface*>(m_ActiveColor[0]);
    if (surface == nullptr)
        return 0;
    if (surface->width != 0)
        return surface->width;
    return surface->realSurface != nullptr ? surface->realSurface->width : 0;
}

int32_t GfxDeviceClient::GetActiveRenderSurfaceHeight() const
{
    const ClientRenderSurface* surface = static_cast<const ClientRenderSurface*>(m_ActiveColor[0]);
    if (surface == nullptr)
        return 0;
    if (surface->height != 0)
        return surface->height;
    return surface->realSurface != nullptr ? surface->realSurface->height : 0;
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface, const RenderSurfaceBase*)
{
    void* memory = LabeledMalloc(sizeof(ClientRenderSurface), 16, kMemGfxThread, 0, __FILE__, __LINE__);
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    auto* client = static_cast<ClientRenderSurface*>(memory);
    client->samples = 1;
    client->colorSurface = colorSurface ? 1 : 0;
    if (m_RealDevice == nullptr)
        return client; // the back buffers of a client not yet attached, or the no-device mode
    // The real record comes with the creation, before any command naming the surface; into the
    // ring even while a list is recorded, since the record is the caller's at once.
    if (RingActive())
    {
        CommandStreamBuffer& stream = BeginMainCommand(kGfxCmdAllocRenderSurface);
        stream.WriteValueType<void*>(client, 8);
        *static_cast<uint8_t*>(stream.GetWriteDataPointer(4, 4)) = colorSurface ? 1 : 0;
        return client;
    }
    DirectDeviceScope direct(*this);
    client->realSurface = m_RealDevice->AllocRenderSurface(colorSurface, nullptr);
    return client;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* client = AsClient(surface);
    if (RingActive())
    {
        // The worker frees the real record, then this one: commands before still name it.
        MarkUnreplayable();
        BeginCommand(kGfxCmdDeallocRenderSurface).WriteValueType<void*>(client, 8);
        return;
    }
    if (m_RealDevice != nullptr && client->realSurface != nullptr)
    {
        DirectDeviceScope direct(*this);
        m_RealDevice->DeallocRenderSurface(client->realSurface);
    }
    LabeledFree(client, kMemGfxThread);
}

void GfxDeviceClient::AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // The description only: each record keeps its own real surface.
    std::memcpy(destination, source, sizeof(RenderSurfaceBase));
    if (m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdAliasRenderSurface);
        stream.WriteValueType<const void*>(destination, 8);
        stream.WriteValueType<const void*>(source, 8);
        return;
    }
    RenderSurfaceBase* realDestination = Real(destination);
    RenderSurfaceBase* realSource = AsClient(const_cast<RenderSurfaceBase*>(source))->realSurface;
    if (realDestination != nullptr && realSource != nullptr)
        QUELLIN_FORWARD(AliasRenderSurface(realDestination, realSource));
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_RealDevice != nullptr)
    {
        if (m_RecordIntoStream)
        {
            MarkUnreplayable();
            CommandStreamBuffer& stream = BeginCommand(kGfxCmdSetBackBufferColorDepthSurface);
            stream.WriteValueType<void*>(color, 8);
            stream.WriteValueType<void*>(depth, 8);
            SubmitCommands();
        }
        else
        {
            QUELLIN_FORWARD(SetBackBufferColorDepthSurface(Real(color), Real(depth)));
        }
    }
    // The client's own back-buffer records take the description; their real surfaces stay the
    // real device's back-buffer records.
    for (auto [from, to] : {std::pair{color, m_BackBufferColor}, std::pair{depth, m_BackBufferDepth}})
    {
        if (from == nullptr || to == nullptr || from == to)
            continue;
        std::memcpy(to, from, sizeof(RenderSurfaceBase));
        to->backBuffer = 1;
    }
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format)
{
    ClientRenderSurface* client = AsClient(surface);
    client->format = format;
    if (m_RealDevice == nullptr)
        return true; // the client's record is the whole surface
    if (m_RecordIntoStream)
    {
        // Answered at once as the direct path answers success; a refusal arrives as the
        // creation-failed flag in both records.
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdCreateColorRenderSurfacePlatform);
        stream.WriteValueType<void*>(client, 8);
        stream.WriteValueType<int32_t>(format);
        return true;
    }
    if (client->realSurface == nullptr)
        return false;
    DirectDeviceScope direct(*this);
    std::memcpy(client->realSurface, client, sizeof(RenderSurfaceBase));
    const bool created = m_RealDevice->CreateColorRenderSurfacePlatform(client->realSurface, format);
    if (!created)
        client->realSurface->flags |= kSurfaceCreateFailed;
    return created;
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat)
{
    ClientRenderSurface* client = AsClient(surface);
    client->format = depthFormat;
    if (m_RealDevice == nullptr)
        return true;
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdCreateDepthRenderSurfacePlatform);
        stream.WriteValueType<void*>(client, 8);
        stream.WriteValueType<int32_t>(depthFormat);
        return true;
    }
    if (client->realSurface == nullptr)
        return false;
    DirectDeviceScope direct(*this);
    std::memcpy(client->realSurface, client, sizeof(RenderSurfaceBase));
    const bool created = m_RealDevice->CreateDepthRenderSurfacePlatform(client->realSurface, depthFormat);
    if (!created)
        client->realSurface->flags |= kSurfaceCreateFailed;
    return created;
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    ClientRenderSurface* client = AsClient(surface);
    for (RenderSurfaceBase*& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    if (m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdDestroyRenderSurfacePlatform).WriteValueType<void*>(client, 8);
        return;
    }
    if (client->realSurface != nullptr)
        QUELLIN_FORWARD(DestroyRenderSurfacePlatform(client->realSurface));
}

void GfxDeviceClient::AliasSurfaceTexture(RenderSurfaceBase* surface, TextureID sourceTexture)
{
    if (surface == nullptr || m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdAliasSurfaceTexture);
        stream.WriteValueType<void*>(surface, 8);
        stream.WriteValueType<uint32_t>(uint32_t(sourceTexture));
        return;
    }
    RenderSurfaceBase* real = Real(surface);
    if (real == nullptr)
        return;
    DirectDeviceScope direct(*this);
    std::memcpy(real, surface, sizeof(RenderSurfaceBase));
    m_RealDevice->AliasSurfaceTexture(real, sourceTexture);
}

bool GfxDeviceClient::IsRenderTargetCountSupported(int32_t colorCount, int32_t secondCount) const
{
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderTargetCountSupported(colorCount, secondCount)
                                   : GfxDevice::IsRenderTargetCountSupported(colorCount, secondCount);
}

void GfxDeviceClient::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t setBits, uint32_t keepMask)
{
    if (surface == nullptr)
        return;
    surface->flags = (surface->flags & keepMask) | setBits;
    if (m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        GfxCmdSurfaceFlagsBlock block = {surface, setBits, keepMask};
        BeginCommand(kGfxCmdSetRenderSurfaceFlags).WriteValueType(block, 8);
        return;
    }
    if (Real(surface) != nullptr)
        QUELLIN_FORWARD(SetRenderSurfaceFlags(Real(surface), setBits, keepMask));
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    const int32_t count = setup.colorCount < 0                            ? 0
                          : setup.colorCount > kMaxSupportedRenderTargets ? kMaxSupportedRenderTargets
                                                                          : setup.colorCount;
    for (int32_t i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = count;
    RenderSurfaceBase* color0 = m_ActiveColor[0];
    if (color0 != nullptr && color0->backBuffer == 0 && setup.depth != nullptr &&
        (color0->width != setup.depth->width || color0->height != setup.depth->height))
        LogErrorMessage("Dimensions of color surface does not match dimensions of depth surface");
    if (m_RealDevice == nullptr)
        return;
    RenderTargetSetup copy = setup;
    copy.colorCount = count;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetRenderTargets).WriteValueType(copy, 8);
        SubmitCommands();
        return;
    }
    // A missing surface is the back buffer's.
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* real = Real(setup.color[i]);
        copy.color[i] = real != nullptr ? real : m_RealDevice->GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = Real(setup.depth);
    copy.depth = depth != nullptr ? depth : m_RealDevice->GetBackBufferDepthSurface();
    DirectDeviceScope direct(*this);
    m_RealDevice->SetRenderTargetSetup(copy);
}

// ---- Textures ---------------------------------------------------------------------------------

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    QUELLIN_FORWARD(FreeTextureID(texture));
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        MarkUnreplayable();
        const GfxCmdNativeTextureBlock block = {uint32_t(texture), 0, nativeTexture, dimension, 0};
        BeginCommand(kGfxCmdRegisterNativeTexture).WriteValueType(block, 8);
        SubmitCommands();
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->RegisterNativeTexture(texture, nativeTexture, dimension);
    else
        GfxDevice::RegisterNativeTexture(texture, nativeTexture, dimension);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdUnregisterNativeTexture).WriteValueType<uint32_t>(uint32_t(texture));
        SubmitCommands();
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->UnregisterNativeTexture(texture);
    else
        GfxDevice::UnregisterNativeTexture(texture);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, uint32_t dataSize,
                                      int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags, int32_t colorSpace)
{
    if (m_RecordIntoStream)
    {
        GfxCmdUploadBlock block = {{texture, uint32_t(dimension), dataSize, uint32_t(width), uint32_t(height),
                                    uint32_t(format), uint32_t(mipCount), uploadFlags, 0, uint32_t(colorSpace)}};
        MarkUnreplayable();
        BeginCommand(kGfxCmdUploadTexture2D).WriteValueType(block, 4);
        WriteGfxPayload(*m_CurrentStream, data, dataSize, ByPointer(uploadFlags));
        return;
    }
    QUELLIN_FORWARD(
        UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, colorSpace));
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize,
                                             int32_t mipLevel, int32_t x, int32_t y, int32_t width, int32_t height,
                                             int32_t format, int32_t colorSpace)
{
    if (m_RecordIntoStream)
    {
        GfxCmdUploadBlock block = {{texture, dataSize, uint32_t(mipLevel), uint32_t(x), uint32_t(y), uint32_t(width),
                                    uint32_t(height), uint32_t(format), uint32_t(colorSpace), 0}};
        MarkUnreplayable();
        BeginCommand(kGfxCmdUploadTextureSubData2D).WriteValueType(block, 4);
        WriteGfxPayload(*m_CurrentStream, data, dataSize, false);
        return;
    }
    QUELLIN_FORWARD(UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace));
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize,
                                        uint32_t faceDataSize, int32_t size, int32_t format, int32_t mipCount,
                                        uint32_t uploadFlags, int32_t colorSpace)
{
    if (m_RecordIntoStream)
    {
        GfxCmdUploadBlock block = {{texture, dataSize, faceDataSize, uint32_t(size), uint32_t(format),
                                    uint32_t(mipCount), uploadFlags, uint32_t(colorSpace), 0, 0}};
        MarkUnreplayable();
        BeginCommand(kGfxCmdUploadTextureCube).WriteValueType(block, 4);
        WriteGfxPayload(*m_CurrentStream, data, dataSize, ByPointer(uploadFlags));
        return;
    }
    QUELLIN_FORWARD(
        UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace));
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int32_t width,
                                      int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags)
{
    if (m_RecordIntoStream)
    {
        GfxCmdUploadBlock block = {{texture, dataSize, uint32_t(width), uint32_t(height), uint32_t(depth),
                                    uint32_t(format), uint32_t(mipCount), 0, uploadFlags, 0}};
        MarkUnreplayable();
        BeginCommand(kGfxCmdUploadTexture3D).WriteValueType(block, 4);
        WriteGfxPayload(*m_CurrentStream, data, dataSize, ByPointer(uploadFlags));
        return;
    }
    QUELLIN_FORWARD(UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags));
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Jobs that read the texture finish first.
    SyncGfxDeviceAsyncJobs();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdDeleteTexture).WriteValueType<uint32_t>(texture);
        return;
    }
    QUELLIN_FORWARD(DeleteTexture(texture));
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, uint32_t dataSize,
                                           uint32_t sliceSize, int32_t width, int32_t height, int32_t depth,
                                           int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace)
{
    if (m_RecordIntoStream)
    {
        GfxCmdUploadArrayBlock block = {texture,
                                        0,
                                        sliceSize,
                                        {uint32_t(width), uint32_t(height), uint32_t(depth), uint32_t(format),
                                         uint32_t(mipCount), uploadFlags, uint32_t(colorSpace), dataSize}};
        MarkUnreplayable();
        BeginCommand(kGfxCmdUploadTexture2DArray).WriteValueType(block, 8);
        WriteGfxPayload(*m_CurrentStream, data, dataSize, ByPointer(uploadFlags));
        return;
    }
    QUELLIN_FORWARD(UploadTexture2DArray(texture, data, dataSize, sliceSize, width, height, depth, format, mipCount,
                                         uploadFlags, colorSpace));
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint32_t dataSize,
                                             uint32_t faceSize, int32_t size, int32_t count, int32_t format,
                                             int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace)
{
    if (m_RecordIntoStream)
    {
        GfxCmdUploadArrayBlock block = {texture,
                                        0,
                                        faceSize,
                                        {uint32_t(size), uint32_t(count), uint32_t(format), uint32_t(mipCount), 0,
                                         uploadFlags, uint32_t(colorSpace), dataSize}};
        MarkUnreplayable();
        BeginCommand(kGfxCmdUploadTextureCubeArray).WriteValueType(block, 8);
        WriteGfxPayload(*m_CurrentStream, data, dataSize, ByPointer(uploadFlags));
        return;
    }
    QUELLIN_FORWARD(UploadTextureCubeArray(texture, data, dataSize, faceSize, size, count, format, mipCount,
                                           uploadFlags, colorSpace));
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdGenerateMips).WriteValueType<void*>(surface, 8);
        return;
    }
    QUELLIN_FORWARD(GenerateMips(Real(surface)));
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        auto* words = static_cast<uint32_t*>(BeginCommand(kGfxCmdCopyTexture).GetWriteDataPointer(8, 4));
        words[0] = source;
        words[1] = destination;
        return;
    }
    QUELLIN_FORWARD(CopyTexture(source, destination));
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                         TextureID destination, int32_t destinationElement, int32_t destinationMip)
{
    if (m_RecordIntoStream)
    {
        const int32_t words[6] = {int32_t(source),      sourceElement,      sourceMip,
                                  int32_t(destination), destinationElement, destinationMip};
        MarkUnreplayable();
        std::memcpy(BeginCommand(kGfxCmdCopyTextureElement).GetWriteDataPointer(sizeof(words), 4), words,
                    sizeof(words));
        return;
    }
    QUELLIN_FORWARD(
        CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip));
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                                        int32_t sourceY, int32_t width, int32_t height, TextureID destination,
                                        int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                        int32_t destinationY)
{
    if (m_RecordIntoStream)
    {
        const int32_t words[12] = {
            int32_t(source), sourceElement,        sourceMip,          sourceX,        sourceY,      width,
            height,          int32_t(destination), destinationElement, destinationMip, destinationX, destinationY};
        MarkUnreplayable();
        std::memcpy(BeginCommand(kGfxCmdCopyTextureRegion).GetWriteDataPointer(sizeof(words), 4), words, sizeof(words));
        return;
    }
    QUELLIN_FORWARD(CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination,
                                      destinationElement, destinationMip, destinationX, destinationY));
}

void GfxDeviceClient::CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format,
                                          int32_t mipCount, int32_t& outTileWidth, int32_t& outTileHeight)
{
    if (RingActive() && !m_RecordingDisplayList)
    {
        // The tile size is the answer: the worker writes it here before it replies.
        int32_t tile[2] = {1, 1};
        GfxCmdSparseTextureBlock block = {
            {uint32_t(texture), uint32_t(width), uint32_t(height), uint32_t(format), uint32_t(mipCount), 0}, tile};
        BeginMainCommand(kGfxCmdCreateSparseTexture).WriteValueType(block, 8);
        SubmitAndWait();
        outTileWidth = tile[0];
        outTileHeight = tile[1];
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, outTileWidth, outTileHeight);
    else
        GfxDevice::CreateSparseTexture(texture, width, height, format, mipCount, outTileWidth, outTileHeight);
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                              const uint8_t* data, int32_t dataSize, int32_t dataPitch)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        MarkUnreplayable();
        const bool hasData = data != nullptr && dataSize > 0;
        const uint32_t words[6] = {
            uint32_t(texture),  uint32_t(tileX), uint32_t(tileY), uint32_t(mip), hasData ? uint32_t(dataSize) : 0u,
            uint32_t(dataPitch)};
        std::memcpy(BeginCommand(kGfxCmdUploadSparseTextureTile).GetWriteDataPointer(24, 4), words, 24);
        if (hasData)
            WriteGfxPayload(*m_CurrentStream, data, uint32_t(dataSize), false);
        return;
    }
    QUELLIN_FORWARD(UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, dataPitch));
}

// ---- Frames -----------------------------------------------------------------------------------

int32_t GfxDeviceClient::GetFramePresentMode()
{
    // Both back ends present right after the frame; so does a client with nothing to present.
    if (m_Threaded || m_RealDevice == nullptr)
        return 1;
    return m_RealDevice->GetFramePresentMode();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        // At most one present of look-ahead: wait for the one still outstanding.
        if (m_PresentPending)
        {
            m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        BeginCommand(kGfxCmdBeginFrame);
    }
    else
    {
        DirectDeviceScope direct(*this);
        m_RealDevice->BeginFrame();
    }
    m_FrameToken = m_RealDevice->GetFrameToken();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    // Layouts first seen this frame become lock-free lookups; only this thread looks up.
    m_DeclarationCache->MergePendingDeclarations();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdEndFrame);
        return;
    }
    QUELLIN_FORWARD(EndFrame());
}

void GfxDeviceClient::PresentFrameOnDevice()
{
    // The present protocol pairs with BeginFrame: presents run now, never from a list.
    MarkUnreplayable();
    if (RingActive())
    {
        const bool signal = !m_PresentPending;
        m_PresentPending = true;
        GfxCmdPresentBlock block = {uint16_t((signal ? 1u : 0u) | 2u), 0, ++m_PresentCount};
        BeginMainCommand(kGfxCmdPresentFrame).WriteValueType(block, 4);
        m_Stream.WriteSubmitData();
        return;
    }
    QUELLIN_FORWARD(PresentFrameOnDevice());
}

void GfxDeviceClient::PresentFrame()
{
    // The present protocol pairs with BeginFrame: presents run now, never from a list.
    MarkUnreplayable();
    if (RingActive())
    {
        // Only a present with none outstanding is signalled, so each signal meets one wait.
        const bool signal = !m_PresentPending;
        m_PresentPending = true;
        GfxCmdPresentBlock block = {uint16_t(signal ? 1u : 0u), 0, ++m_PresentCount};
        BeginMainCommand(kGfxCmdPresentFrame).WriteValueType(block, 4);
        m_Stream.WriteSubmitData();
        return;
    }
    QUELLIN_FORWARD(PresentFrame());
}

void GfxDeviceClient::DynamicVBONewFrame(uint16_t frame)
{
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdDynamicVBONewFrame).WriteValueType<uint32_t>(frame);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(DynamicVBONewFrame(frame));
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndAllGeometryJobs();
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    bool recovered;
    {
        DirectDeviceScope direct(*this);
        recovered = m_RealDevice->HandleInvalidState();
    }
    if (wasInsideFrame && recovered)
        BeginFrame();
    return recovered;
}

void GfxDeviceClient::FlushCommands()
{
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdFlushCommands);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(FlushCommands());
}

void GfxDeviceClient::FinishCommands()
{
    MarkUnreplayable();
    if (RingActive())
    {
        BeginMainCommand(kGfxCmdFinishCommands);
        SubmitAndWait();
        return;
    }
    QUELLIN_FORWARD(FinishCommands());
}

// ---- Immediate mode (the real device's own state) -------------------------------------------

void GfxDeviceClient::ImmediateShape(float x, float y, float z, float size, int32_t shape)
{
    QUELLIN_FORWARD(ImmediateShape(x, y, z, size, shape));
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (m_RecordIntoStream)
    {
        const float v[3] = {x, y, z};
        std::memcpy(BeginCommand(kGfxCmdImmediateVertex).GetWriteDataPointer(12, 4), v, 12);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(ImmediateVertex(x, y, z));
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (m_RecordIntoStream)
    {
        const float v[3] = {x, y, z};
        std::memcpy(BeginCommand(kGfxCmdImmediateNormal).GetWriteDataPointer(12, 4), v, 12);
        return;
    }
    QUELLIN_FORWARD(ImmediateNormal(x, y, z));
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (m_RecordIntoStream)
    {
        const float v[4] = {r, g, b, a};
        std::memcpy(BeginCommand(kGfxCmdImmediateColor).GetWriteDataPointer(16, 4), v, 16);
        return;
    }
    QUELLIN_FORWARD(ImmediateColor(r, g, b, a));
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_RecordIntoStream)
    {
        const float v[3] = {x, y, z};
        std::memcpy(BeginCommand(kGfxCmdImmediateTexCoordAll).GetWriteDataPointer(12, 4), v, 12);
        return;
    }
    QUELLIN_FORWARD(ImmediateTexCoordAll(x, y, z));
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (m_RecordIntoStream)
    {
        auto* target = static_cast<uint8_t*>(BeginCommand(kGfxCmdImmediateTexCoord).GetWriteDataPointer(16, 4));
        const float v[3] = {x, y, z};
        std::memcpy(target, &unit, 4);
        std::memcpy(target + 4, v, 12);
        return;
    }
    QUELLIN_FORWARD(ImmediateTexCoord(unit, x, y, z));
}

void GfxDeviceClient::ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels)
{
    if (m_RecordIntoStream)
    {
        auto* head = static_cast<int32_t*>(BeginCommand(kGfxCmdImmediateBegin).GetWriteDataPointer(8, 4));
        head[0] = topology;
        head[1] = channels != nullptr ? 1 : 0;
        if (channels != nullptr)
            m_CurrentStream->WriteValueType(*channels, 4);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(ImmediateBegin(topology, channels));
}

void GfxDeviceClient::ImmediateEnd()
{
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdImmediateEnd);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(ImmediateEnd());
}

// ---- Read-back --------------------------------------------------------------------------------

bool GfxDeviceClient::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || m_RealDevice == nullptr)
        return false;
    if (RingActive() && !m_RecordingDisplayList)
    {
        bool result = false;
        GfxCmdScreenshotBlock block = {left, bottom, width, height, rgba32, &result};
        BeginMainCommand(kGfxCmdCaptureScreenshot).WriteValueType(block, 8);
        SubmitAndWait();
        return result;
    }
    DirectDeviceScope direct(*this);
    return m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                                    int32_t destX, int32_t destY)
{
    if (m_RealDevice == nullptr)
        return false;
    if (RingActive() && !m_RecordingDisplayList)
    {
        bool result = false;
        GfxCmdReadbackBlock block = {&image, {left, bottom, width, height, destX, destY}, &result};
        BeginMainCommand(kGfxCmdReadbackImage).WriteValueType(block, 8);
        SubmitAndWait();
        return result;
    }
    DirectDeviceScope direct(*this);
    return m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                                            int32_t height)
{
    if (surface == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        GfxCmdGrabBlock block = {surface, nullptr, x, y, width, height};
        BeginCommand(kGfxCmdGrabIntoRenderTexture).WriteValueType(block, 8);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(GrabIntoRenderTexture(Real(surface), x, y, width, height));
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (m_RealDevice == nullptr)
        return;
    if (RingActive() && !m_RecordingDisplayList)
    {
        // The worker switches and stores the context's back-buffer surfaces into the client's
        // records before it replies.
        CommandStreamBuffer& stream = BeginMainCommand(kGfxCmdSetActiveContext);
        stream.WriteValueType<void*>(context, 8);
        stream.WriteValueType<void*>(m_BackBufferColor, 8);
        stream.WriteValueType<void*>(m_BackBufferDepth, 8);
        SubmitAndWait();
        return;
    }
    DirectDeviceScope direct(*this);
    m_RealDevice->SetActiveContext(context);
    AsClient(m_BackBufferColor)->realSurface = m_RealDevice->GetBackBufferColorSurface();
    AsClient(m_BackBufferDepth)->realSurface = m_RealDevice->GetBackBufferDepthSurface();
}

// ---- Statistics -------------------------------------------------------------------------------

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetFrame();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdResetFrameStats);
        return;
    }
    QUELLIN_FORWARD(ResetFrameStats());
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Stats.BeginTimedSpan();
    if (m_RecordIntoStream)
    {
        m_WriterWaitAtFrameStart = m_Stream.GetWriterWaitTime();
        BeginCommand(kGfxCmdBeginFrameStats);
        return;
    }
    QUELLIN_FORWARD(BeginFrameStats());
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndTimedSpan();
    if (m_RecordIntoStream)
    {
        // Time the main thread spent blocked on a full ring is not its rendering time.
        const double waited = m_Stream.GetWriterWaitTime() - m_WriterWaitAtFrameStart;
        m_Stats.GetClientStats().renderTime -= static_cast<float>(waited);
        BeginCommand(kGfxCmdEndFrameStats);
        return;
    }
    QUELLIN_FORWARD(EndFrameStats());
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSaveStats);
        return;
    }
    QUELLIN_FORWARD(SaveStats());
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdRestoreStats);
        return;
    }
    QUELLIN_FORWARD(RestoreStats());
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_RecordIntoStream)
    {
        // The figures of the previous synchronisation; the worker takes new ones in stream order.
        if (m_Worker != nullptr)
            m_Worker->CopyStatisticsTo(m_Stats);
        BeginCommand(kGfxCmdSynchronizeStats);
        return;
    }
    if (m_RealDevice != nullptr)
    {
        DirectDeviceScope direct(*this);
        m_Stats.CopyDrawStats(m_RealDevice->GetFrameStats());
    }
}

void GfxDeviceClient::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    GfxDevice::SetGlobalDepthBias(depthBias, slopeDepthBias);
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetGlobalDepthBias).WriteValueType<float>(depthBias);
        m_CurrentStream->WriteValueType<float>(slopeDepthBias);
        return;
    }
    QUELLIN_FORWARD(SetGlobalDepthBias(depthBias, slopeDepthBias));
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (name == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        const uint32_t size = GfxNameSize(name);
        MarkUnreplayable();
        auto* head = static_cast<uint32_t*>(BeginCommand(kGfxCmdSetTextureName).GetWriteDataPointer(8, 4));
        head[0] = texture;
        head[1] = size;
        WriteGfxNameData(*m_CurrentStream, name, size);
        return;
    }
    QUELLIN_FORWARD(SetTextureName(texture, name));
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || name == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        const uint32_t size = GfxNameSize(name);
        MarkUnreplayable();
        BeginCommand(kGfxCmdSetRenderSurfaceName).WriteValueType(GfxCmdNamedObjectBlock{surface, size, 0}, 8);
        WriteGfxNameData(*m_CurrentStream, name, size);
        return;
    }
    QUELLIN_FORWARD(SetRenderSurfaceName(Real(surface), name));
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        const uint32_t size = GfxNameSize(name);
        MarkUnreplayable();
        BeginCommand(kGfxCmdSetBufferName).WriteValueType(GfxCmdNamedObjectBlock{buffer, size, 0}, 8);
        WriteGfxNameData(*m_CurrentStream, name, size);
        return;
    }
    if (RealBuffer(buffer) != nullptr)
        QUELLIN_FORWARD(SetBufferName(RealBuffer(buffer), name));
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        const uint32_t size = GfxNameSize(name);
        MarkUnreplayable();
        BeginCommand(kGfxCmdSetGpuProgramName).WriteValueType(GfxCmdNamedObjectBlock{program, size, 0}, 8);
        WriteGfxNameData(*m_CurrentStream, name, size);
        return;
    }
    QUELLIN_FORWARD(SetGpuProgramName(program, name));
}

void GfxDeviceClient::SetBatchingMode(int32_t mode)
{
    QUELLIN_FORWARD(SetBatchingMode(mode));
}

int32_t GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int32_t GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    DirectDeviceScope direct(*this);
    return m_RealDevice != nullptr ? m_RealDevice->GetNativeGfxDevice() : nullptr;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    DirectDeviceScope direct(*this);
    return m_RealDevice != nullptr ? m_RealDevice->GetNativeTexturePointer(texture) : 0;
}

void* GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    DirectDeviceScope direct(*this);
    // The worker has run every command before the hand-over, the buffer's creation included.
    GfxBuffer* real = RealBuffer(buffer);
    return real != nullptr && m_RealDevice != nullptr ? m_RealDevice->GetNativeIndexBufferPointer(real) : nullptr;
}

void* GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    DirectDeviceScope direct(*this);
    GfxBuffer* real = RealBuffer(buffer);
    return real != nullptr && m_RealDevice != nullptr ? m_RealDevice->GetNativeVertexBufferPointer(real) : nullptr;
}

void* GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    DirectDeviceScope direct(*this);
    return buffer != 0 && m_RealDevice != nullptr ? m_RealDevice->GetNativeComputeBufferPointer(buffer) : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    // While threaded the worker may not have made it yet: taking the device waits for it.
    DirectDeviceScope direct(*this);
    return Real(surface);
}

void GfxDeviceClient::InvokePluginRenderCallbacks(int32_t eventData)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        BeginCommand(kGfxCmdInvokePluginRenderCallbacks).WriteValueType<int32_t>(eventData);
        return;
    }
    if (m_RealDevice != nullptr)
        QUELLIN_FORWARD(InvokePluginRenderCallbacks(eventData));
    else
        GfxDevice::InvokePluginRenderCallbacks(eventData);
}

void GfxDeviceClient::IssuePluginEvent(GfxPluginRenderingEvent* callback, int32_t eventId)
{
    if (callback == nullptr)
        return;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        // The plug-in runs on the render thread, where its device is current.
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdIssuePluginEvent);
        stream.WriteValueType<void*>(reinterpret_cast<void*>(callback), 8);
        stream.WriteValueType<int32_t>(eventId);
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->IssuePluginEvent(callback, eventId);
    else
        callback(eventId); // plug-ins are told about their event even with nothing to draw on
}

// ---- Compute ----------------------------------------------------------------------------------

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size)
{
    if (data == nullptr && size != 0)
        return;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdSetComputeBufferData);
        stream.WriteValueType<uint32_t>(id);
        stream.WriteValueType<uint64_t>(size, 8);
        stream.WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
        return;
    }
    QUELLIN_FORWARD(SetComputeBufferData(id, data, size));
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size)
{
    if (destination == nullptr)
        return;
    // The worker copies into the caller's memory and answers; inside a recording the answer
    // cannot wait for the replay, so the device is taken for the call.
    if (RingActive() && !m_RecordingDisplayList)
    {
        CommandStreamBuffer& stream = BeginMainCommand(kGfxCmdGetComputeBufferData);
        stream.WriteValueType<uint32_t>(id);
        stream.WriteValueType<uint64_t>(size, 8);
        stream.WriteValueType<void*>(destination, 8);
        SubmitAndWait();
        return;
    }
    QUELLIN_FORWARD(GetComputeBufferData(id, destination, size));
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        const uint32_t words[2] = {id, value};
        std::memcpy(BeginCommand(kGfxCmdSetComputeBufferCounterValue).GetWriteDataPointer(8, 4), words, 8);
        return;
    }
    QUELLIN_FORWARD(SetComputeBufferCounterValue(id, value));
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdCopyComputeBufferCount);
        stream.WriteValueType<uint32_t>(source);
        stream.WriteValueType<uint32_t>(destination);
        stream.WriteValueType<uint32_t>(offset);
        return;
    }
    QUELLIN_FORWARD(CopyComputeBufferCount(source, destination, offset));
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
        return;
    m_RandomWriteTargetActive = true;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdSetRandomWriteTargetTexture);
        stream.WriteValueType<int32_t>(index);
        stream.WriteValueType<uint32_t>(uint32_t(texture));
        return;
    }
    QUELLIN_FORWARD(SetRandomWriteTargetTexture(index, texture));
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
        return;
    m_RandomWriteTargetActive = true;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdSetRandomWriteTargetBuffer);
        stream.WriteValueType<int32_t>(index);
        stream.WriteValueType<uint32_t>(buffer);
        return;
    }
    QUELLIN_FORWARD(SetRandomWriteTargetBuffer(index, buffer));
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargetActive = false;
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        BeginCommand(kGfxCmdClearRandomWriteTargets);
        return;
    }
    QUELLIN_FORWARD(ClearRandomWriteTargets());
}

bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    return GetGraphicsCaps().supportsComputeShaders && m_RandomWriteTargetActive;
}

ComputeProgram* GfxDeviceClient::CompileComputeProgram(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || m_RealDevice == nullptr)
        return nullptr;
    auto* record = NewThreadedResource<ClientComputeProgram>();
    if (RingActive())
    {
        // The source streams through the ring; the worker compiles and stores the program.
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdCompileComputeProgram);
        stream.WriteValueType<void*>(record, 8);
        stream.WriteValueType<uint64_t>(size, 8);
        stream.WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
        return AsComputeProgram(record);
    }
    DirectDeviceScope direct(*this);
    record->realProgram = m_RealDevice->CompileComputeProgram(data, size);
    if (record->realProgram == nullptr)
    {
        // Forwarding, the caller learns of the failure as from the device itself.
        DeleteThreadedResource(record);
        return nullptr;
    }
    return AsComputeProgram(record);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    ClientComputeProgram* record = AsClientComputeProgram(program);
    program = nullptr;
    if (RingActive())
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdDestroyComputeProgram).WriteValueType<void*>(record, 8);
        return;
    }
    if (record->realProgram != nullptr && m_RealDevice != nullptr)
        QUELLIN_FORWARD(DestroyComputeProgram(record->realProgram));
    DeleteThreadedResource(record);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeProgramResources& resources)
{
    if (program == nullptr || m_RealDevice == nullptr)
        return;
    ClientComputeProgram* record = AsClientComputeProgram(program);
    if (RingActive() && !m_RecordingDisplayList)
    {
        GfxCmdResolveComputeBlock block = {record, &resources};
        BeginMainCommand(kGfxCmdResolveComputeProgramResources).WriteValueType(block, 8);
        SubmitAndWait();
        return;
    }
    if (record->realProgram != nullptr)
        QUELLIN_FORWARD(ResolveComputeProgramResources(record->realProgram, resources));
}

void GfxDeviceClient::CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, ComputeBufferID* outIDs)
{
    if (sizes == nullptr || outIDs == nullptr)
        return;
    if (m_RealDevice == nullptr)
    {
        // Nothing can hold the values: the engine gets no buffers, as from a device without compute.
        std::fill(outIDs, outIDs + count, ComputeBufferID(0));
        return;
    }
    // The engine holds the client's identifiers; the device's arrive in the records.
    ClientConstantBuffer* records[kMaxConstantBuffersPerCall];
    for (uint32_t first = 0; first < count; first += kMaxConstantBuffersPerCall)
    {
        const uint32_t group = std::min(count - first, kMaxConstantBuffersPerCall);
        for (uint32_t i = 0; i < group; ++i)
        {
            records[i] = NewThreadedResource<ClientConstantBuffer>();
            records[i]->size = sizes[first + i];
            const ComputeBufferID id = CreateComputeBufferID();
            m_ConstantBuffers[id] = records[i];
            outIDs[first + i] = id;
        }
        CreateConstantBufferGroup(records, group);
    }
}

void GfxDeviceClient::CreateConstantBufferGroup(ClientConstantBuffer* const* records, uint32_t count)
{
    if (m_RecordIntoStream)
    {
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdCreateComputeConstantBuffers);
        stream.WriteValueType<uint32_t>(count);
        for (uint32_t i = 0; i < count; ++i)
            stream.WriteValueType<void*>(records[i], 8);
        return;
    }
    uint32_t sizes[kMaxConstantBuffersPerCall] = {};
    ComputeBufferID ids[kMaxConstantBuffersPerCall] = {};
    for (uint32_t i = 0; i < count; ++i)
        sizes[i] = records[i]->size;
    QUELLIN_FORWARD(CreateComputeConstantBuffers(count, sizes, ids));
    for (uint32_t i = 0; i < count; ++i)
        records[i]->realId = ids[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids)
{
    if (ids == nullptr)
        return;
    ClientConstantBuffer* records[kMaxConstantBuffersPerCall];
    uint32_t group = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Identifiers this client never handed out (or already destroyed) name nothing.
        auto found = m_ConstantBuffers.find(ids[i]);
        if (found == m_ConstantBuffers.end())
            continue;
        records[group++] = found->second;
        m_ConstantBuffers.erase(found);
        if (group == kMaxConstantBuffersPerCall)
        {
            DestroyConstantBufferGroup(records, group);
            group = 0;
        }
    }
    if (group != 0)
        DestroyConstantBufferGroup(records, group);
}

void GfxDeviceClient::DestroyConstantBufferGroup(ClientConstantBuffer* const* records, uint32_t count)
{
    if (m_RecordIntoStream)
    {
        // The worker destroys the device's buffers and frees the records.
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdDestroyComputeConstantBuffers);
        stream.WriteValueType<uint32_t>(count);
        for (uint32_t i = 0; i < count; ++i)
            stream.WriteValueType<void*>(records[i], 8);
        return;
    }
    ComputeBufferID ids[kMaxConstantBuffersPerCall] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        ids[i] = records[i]->realId;
        DeleteThreadedResource(records[i]);
    }
    QUELLIN_FORWARD(DestroyComputeConstantBuffers(count, ids));
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdCreateComputeBuffer);
        stream.WriteValueType<uint32_t>(id);
        stream.WriteValueType<uint64_t>(count, 8);
        stream.WriteValueType<uint64_t>(stride, 8);
        stream.WriteValueType<uint32_t>(flags);
        return;
    }
    QUELLIN_FORWARD(CreateComputeBuffer(id, count, stride, flags));
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        MarkUnreplayable();
        BeginCommand(kGfxCmdDestroyComputeBuffer).WriteValueType<uint32_t>(id);
        return;
    }
    QUELLIN_FORWARD(DestroyComputeBuffer(id));
}

void GfxDeviceClient::SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& param, const void* value)
{
    if (program == nullptr || value == nullptr || m_RealDevice == nullptr)
        return;
    // Taking the device waits for the worker, which has compiled the program by then.
    DirectDeviceScope direct(*this);
    if (ComputeProgram* real = AsClientComputeProgram(program)->realProgram)
        m_RealDevice->SetComputeUniform(real, param, value);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                                   const uint8_t* data, const uint32_t* dirtyMasks)
{
    if (count == 0 || ids == nullptr || sizes == nullptr || m_RealDevice == nullptr)
        return;
    // The values of buffer i follow those of the buffers before it; each group of buffers goes with
    // its own slice of the values and its own bits of the dirty words.
    uint32_t offset = 0;
    for (uint32_t first = 0; first < count; first += kMaxConstantBuffersPerCall)
    {
        const uint32_t group = std::min(count - first, kMaxConstantBuffersPerCall);
        const uint32_t word = dirtyMasks != nullptr ? dirtyMasks[first / 32] : ~0u;
        const uint32_t mask = (word >> (first % 32)) & ((1u << group) - 1u);
        ClientConstantBuffer* records[kMaxConstantBuffersPerCall] = {};
        uint32_t groupBytes = 0;
        for (uint32_t i = 0; i < group; ++i)
        {
            auto found = m_ConstantBuffers.find(ids[first + i]);
            records[i] = found != m_ConstantBuffers.end() ? found->second : nullptr;
            groupBytes += sizes[first + i];
        }
        const uint8_t* values = data != nullptr ? data + offset : nullptr;
        if (m_RecordIntoStream)
        {
            CommandStreamBuffer& stream = BeginCommand(kGfxCmdUpdateComputeConstantBuffers);
            stream.WriteValueType<uint32_t>(group);
            stream.WriteValueType<uint32_t>(mask);
            uint32_t inside = 0;
            for (uint32_t i = 0; i < group; ++i)
            {
                // Per buffer: its size, where its values start and whether any follow.
                stream.WriteValueType<void*>(records[i], 8);
                stream.WriteValueType<uint32_t>(sizes[first + i]);
                stream.WriteValueType<uint32_t>(inside);
                stream.WriteValueType<uint32_t>(values != nullptr ? 1u : 0u);
                inside += sizes[first + i];
            }
            const uint32_t sent = values != nullptr ? groupBytes : 0u;
            stream.WriteValueType<uint64_t>(sent, 8);
            stream.WriteStreamingData(values, sent, 4, kGfxStreamChunkSize);
        }
        else
        {
            ComputeBufferID real[kMaxConstantBuffersPerCall] = {};
            for (uint32_t i = 0; i < group; ++i)
                real[i] = records[i] != nullptr ? records[i]->realId : 0u;
            QUELLIN_FORWARD(UpdateComputeConstantBuffers(group, real, sizes + first, values, &mask));
        }
        offset += groupBytes;
    }
}

void GfxDeviceClient::UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t samplerCount,
                                             const uint32_t* samplers, uint32_t bufferCount,
                                             const ComputeBufferID* buffers)
{
    if (m_RealDevice == nullptr)
        return;
    // Absent lists count as empty, on both paths alike.
    textureCount = textures != nullptr ? textureCount : 0u;
    samplerCount = samplers != nullptr ? samplerCount : 0u;
    bufferCount = buffers != nullptr ? bufferCount : 0u;
    if (m_RecordIntoStream)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdUpdateComputeResources);
        stream.WriteValueType<uint32_t>(textureCount);
        for (uint32_t i = 0; i < textureCount; ++i)
            stream.WriteValueType<uint32_t>(textures[i]);
        stream.WriteValueType<uint32_t>(samplerCount);
        for (uint32_t i = 0; i < samplerCount; ++i)
            stream.WriteValueType<uint32_t>(samplers[i]);
        stream.WriteValueType<uint32_t>(bufferCount);
        for (uint32_t i = 0; i < bufferCount; ++i)
            stream.WriteValueType<uint32_t>(buffers[i]);
        return;
    }
    QUELLIN_FORWARD(UpdateComputeResources(textureCount, textureCount != 0 ? textures : nullptr, samplerCount,
                                           samplerCount != 0 ? samplers : nullptr, bufferCount,
                                           bufferCount != 0 ? buffers : nullptr));
}

void GfxDeviceClient::BeginComputeEncoding(ComputeProgram* program)
{
    if (program == nullptr || m_RealDevice == nullptr)
        return;
    ClientComputeProgram* record = AsClientComputeProgram(program);
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdBeginComputeEncoding).WriteValueType<void*>(record, 8);
        return;
    }
    if (record->realProgram != nullptr)
        QUELLIN_FORWARD(BeginComputeEncoding(record->realProgram));
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, uint32_t groupsX, uint32_t groupsY,
                                             uint32_t groupsZ)
{
    if (program == nullptr || m_RealDevice == nullptr)
        return;
    ClientComputeProgram* record = AsClientComputeProgram(program);
    if (m_RecordIntoStream)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdDispatchComputeProgram);
        stream.WriteValueType<void*>(record, 8);
        stream.WriteValueType<uint32_t>(groupsX);
        stream.WriteValueType<uint32_t>(groupsY);
        stream.WriteValueType<uint32_t>(groupsZ);
        return;
    }
    if (record->realProgram != nullptr)
        QUELLIN_FORWARD(DispatchComputeProgram(record->realProgram, groupsX, groupsY, groupsZ));
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments,
                                                     uint32_t offset)
{
    if (program == nullptr || m_RealDevice == nullptr)
        return;
    ClientComputeProgram* record = AsClientComputeProgram(program);
    if (m_RecordIntoStream)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdDispatchComputeProgramIndirect);
        stream.WriteValueType<void*>(record, 8);
        stream.WriteValueType<uint32_t>(arguments);
        stream.WriteValueType<uint32_t>(offset);
        return;
    }
    if (record->realProgram != nullptr)
        QUELLIN_FORWARD(DispatchComputeProgramIndirect(record->realProgram, arguments, offset));
}

void GfxDeviceClient::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (m_RecordIntoStream)
    {
        const int32_t words[3] = {topology, vertexCount, instanceCount};
        std::memcpy(BeginCommand(kGfxCmdDrawNullGeometry).GetWriteDataPointer(12, 4), words, 12);
        return;
    }
    QUELLIN_FORWARD(DrawNullGeometry(topology, vertexCount, instanceCount));
}

void GfxDeviceClient::DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        const uint32_t words[3] = {uint32_t(topology), arguments, offset};
        std::memcpy(BeginCommand(kGfxCmdDrawNullGeometryIndirect).GetWriteDataPointer(12, 4), words, 12);
        return;
    }
    QUELLIN_FORWARD(DrawNullGeometryIndirect(topology, arguments, offset));
}

void GfxDeviceClient::DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                              int32_t instanceCount, uint32_t startIndex)
{
    if (indexBuffer == nullptr || m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdDrawIndexedNullGeometry);
        stream.WriteValueType<int32_t>(topology);
        stream.WriteValueType<void*>(indexBuffer, 8);
        stream.WriteValueType<int32_t>(indexCount);
        stream.WriteValueType<int32_t>(instanceCount);
        stream.WriteValueType<uint32_t>(startIndex);
        return;
    }
    if (RealBuffer(indexBuffer) != nullptr)
        QUELLIN_FORWARD(
            DrawIndexedNullGeometry(topology, RealBuffer(indexBuffer), indexCount, instanceCount, startIndex));
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer,
                                                      ComputeBufferID arguments, uint32_t offset)
{
    if (indexBuffer == nullptr || m_RealDevice == nullptr)
        return;
    if (m_RecordIntoStream)
    {
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdDrawIndexedNullGeometryIndirect);
        stream.WriteValueType<int32_t>(topology);
        stream.WriteValueType<void*>(indexBuffer, 8);
        stream.WriteValueType<uint32_t>(arguments);
        stream.WriteValueType<uint32_t>(offset);
        return;
    }
    if (RealBuffer(indexBuffer) != nullptr)
        QUELLIN_FORWARD(DrawIndexedNullGeometryIndirect(topology, RealBuffer(indexBuffer), arguments, offset));
}

// ---- Stereo, display, uploads, state copies -------------------------------------------------

void GfxDeviceClient::SetStereoTarget(int32_t eye)
{
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetStereoTarget).WriteValueType<int32_t>(eye);
        return;
    }
    QUELLIN_FORWARD(SetStereoTarget(eye));
}

void GfxDeviceClient::SetSinglePassStereo(int32_t mode)
{
    if (mode == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetSinglePassStereo).WriteValueType<int32_t>(mode);
        return;
    }
    QUELLIN_FORWARD(SetSinglePassStereo(mode));
}

void GfxDeviceClient::SetActiveDisplay(uint32_t displayIndex)
{
    if (m_RecordIntoStream)
    {
        BeginCommand(kGfxCmdSetActiveDisplay).WriteValueType<uint32_t>(displayIndex);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(SetActiveDisplay(displayIndex));
}

void GfxDeviceClient::SendVRDeviceEvent(int32_t eventCode, intptr_t data)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        // On the render thread, in order with the frame's commands; the data word whole.
        MarkUnreplayable();
        const GfxCmdVREventBlock block = {eventCode, 0, int64_t(data)};
        BeginCommand(kGfxCmdSendVRDeviceEvent).WriteValueType(block, 8);
        return;
    }
    if (m_RealDevice != nullptr)
        QUELLIN_FORWARD(SendVRDeviceEvent(eventCode, data));
    else
        GfxDevice::SendVRDeviceEvent(eventCode, data);
}

void GfxDeviceClient::AsyncResourceUpload(int32_t timeSliceMs, uint32_t bufferSize, uint32_t flags)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        MarkUnreplayable();
        const uint32_t words[3] = {uint32_t(timeSliceMs), bufferSize, flags};
        std::memcpy(BeginCommand(kGfxCmdAsyncResourceUpload).GetWriteDataPointer(4, 4), &words[0], 4);
        std::memcpy(m_CurrentStream->GetWriteDataPointer(4, 4), &words[1], 4);
        std::memcpy(m_CurrentStream->GetWriteDataPointer(4, 4), &words[2], 4);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(AsyncResourceUpload(timeSliceMs, bufferSize, flags));
}

void GfxDeviceClient::SyncAsyncResourceUpload(int32_t timeSliceMs, uint32_t request, uint32_t bufferSize,
                                              uint32_t flags)
{
    if (m_RecordIntoStream && m_RealDevice != nullptr)
    {
        MarkUnreplayable();
        CommandStreamBuffer& stream = BeginCommand(kGfxCmdSyncAsyncResourceUpload);
        stream.WriteValueType<int32_t>(timeSliceMs);
        stream.WriteValueType(GfxCmdSyncUploadBlock{request, bufferSize}, 8);
        stream.WriteValueType<uint32_t>(flags);
        SubmitCommands();
        return;
    }
    QUELLIN_FORWARD(SyncAsyncResourceUpload(timeSliceMs, request, bufferSize, flags));
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    for (RenderSurfaceBase*& surface : m_ActiveColor)
        surface = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    if (const auto* client = dynamic_cast<const GfxDeviceClient*>(&other))
        m_SRGBWrite = client->m_SRGBWrite;
}

void GfxDeviceClient::ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func* function,
                                   GfxDeviceAsyncCommand::ArgScratch** scratches,
                                   const GfxDeviceAsyncCommand::Arg* userData, const JobFence& dependsOn)
{
    if (m_RecordingDisplayList)
    {
        // Recorded like any other call: the commands run now with this client as their device, so
        // what they draw lands in the list and each call of the list draws it again.
        GfxDevice::ExecuteAsync(count, function, scratches, userData, dependsOn);
        return;
    }
    DirectDeviceScope direct(*this);
    if (m_RealDevice != nullptr)
        m_RealDevice->ExecuteAsync(count, function, scratches, userData, dependsOn);
    else
        GfxDevice::ExecuteAsync(count, function, scratches, userData, dependsOn);
}

// ---- Fences and thread ownership ------------------------------------------------------------------

int32_t GfxDeviceClient::InsertCPUFence()
{
    if (m_Worker == nullptr)
        return 0;
    MarkUnreplayable();
    BeginMainCommand(kGfxCmdInsertCPUFence);
    m_Stream.WriteSubmitData();
    m_LastCPUFence = GetNextCPUFence();
    return m_LastCPUFence;
}

int32_t GfxDeviceClient::GetNextCPUFence()
{
    if (m_Worker == nullptr)
        return 0;
    // 0 is never a fence: after -1 comes 1.
    return m_LastCPUFence == -1 ? 1 : m_LastCPUFence + 1;
}

void GfxDeviceClient::WaitOnCPUFence(int32_t fence)
{
    if (m_Worker == nullptr)
        return;
    // Signed differences keep the comparisons right across the wrap-around.
    if (static_cast<int32_t>(static_cast<uint32_t>(fence) - static_cast<uint32_t>(m_LastCPUFence)) > 0)
    {
        LogErrorMessage("CPU fence is invalid or very old!");
        return;
    }
    // The fence may still sit in unpublished commands.
    m_Stream.WriteSubmitData();
    while (static_cast<int32_t>(static_cast<uint32_t>(fence) - m_Worker->GetPassedFence()) > 0)
        m_Worker->WaitForFenceSignal();
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (m_Worker == nullptr)
        return;
    if (m_OwnershipCount++ > 0)
        return;
    // The worker finishes what precedes, gives the device up and answers.
    BeginMainCommand(kGfxCmdAcquireThreadOwnership);
    SubmitAndWait();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    m_RecordIntoStream = m_RecordingDisplayList;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (m_Worker == nullptr)
        return;
    if (m_OwnershipCount <= 0)
    {
        LogErrorMessage("GfxDevice: ReleaseThreadOwnership called without AcquireThreadOwnership");
        return;
    }
    if (--m_OwnershipCount > 0)
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_RecordIntoStream = true;
    BeginMainCommand(kGfxCmdReleaseThreadOwnership);
    SubmitAndWait();
}

void GfxDeviceClient::SignalWorker()
{
    if (m_RecordIntoStream)
        SubmitCommands();
}

// ---- Display lists ------------------------------------------------------------------------------

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    if (m_RealDevice == nullptr)
        return nullptr;
    return new ThreadedDynamicVBO(*this);
}

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDisplayList)
        return false; // one level of recording
    std::copy(std::begin(m_StageActive), std::end(m_StageActive), std::begin(m_StageActiveBeforeRecording));
    m_StencilRefMaskBeforeRecording = m_StencilRefMask;
    m_StencilRefMask = 0;
    m_RecordFailed = false;
    m_RecordedShaders = false;
    m_RecordedNesting = 0;
    m_Recording.Clear();
    m_RecordStream.Reset();
    m_RecordingDisplayList = true;
    m_CurrentStream = &m_RecordStream;
    m_RecordIntoStream = true;
    return true;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outDisplayList, const ShaderPropertySheet* properties)
{
    if (outDisplayList != nullptr)
        *outDisplayList = nullptr;
    if (!m_RecordingDisplayList)
        return false;
    m_RecordStream.WriteValueType<uint32_t>(kGfxCmdEndDisplayList);
    ThreadedDisplayList* list = ThreadedDisplayList::Create(m_ClientId, m_RecordStream.GetBuffer(),
                                                            m_RecordStream.GetBufferSize(), m_Recording);
    list->hasShaderState = m_RecordedShaders;
    std::copy(std::begin(m_StageActive), std::end(m_StageActive), std::begin(list->stageActive));
    list->stencilRefBits = m_StencilRefMask;
    list->nesting = m_RecordedNesting + 1;
    list->children.swap(m_RecordedChildren);
    list->keptReleases.swap(m_RecordedReleases);
    m_Recording.Clear();
    const bool failed = m_RecordFailed;

    // Back to the calls of the main stream, whose own state the recording did not change.
    m_RecordStream.Reset();
    m_RecordFailed = false;
    m_RecordedShaders = false;
    m_RecordedNesting = 0;
    std::copy(std::begin(m_StageActiveBeforeRecording), std::end(m_StageActiveBeforeRecording),
              std::begin(m_StageActive));
    m_StencilRefMask = m_StencilRefMaskBeforeRecording;
    m_RecordingDisplayList = false;
    m_CurrentStream = &m_Stream;
    m_RecordIntoStream = RingActive();

    // Nothing recorded has run yet.
    list->Call(properties);
    if (failed || outDisplayList == nullptr)
    {
        list->Release();
        return !failed;
    }
    *outDisplayList = list;
    return true;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties)
{
    if (m_RecordIntoStream)
    {
        if (m_RecordingDisplayList)
        {
            if (list.nesting >= ThreadedDisplayList::kMaxNesting)
            {
                LogErrorMessage("GfxDevice: display lists nest at most 4 deep; the call is not recorded");
                m_RecordFailed = true;
                return;
            }
            m_RecordedNesting = std::max(m_RecordedNesting, list.nesting);
            // The recorded list keeps the one it calls alive.
            list.AddRef();
            m_RecordedChildren.push_back(&list);
        }
        else
        {
            // The worker drops this reference at the list's end.
            list.AddRef();
        }
        BeginCommand(kGfxCmdCallDisplayList).WriteValueType<const void*>(&list, 8);
        // Inside a recording the values become the recording's own patches, so that calls of
        // the enclosing list bring new values down to this one too.
        list.data.WritePatchValues(*m_CurrentStream, properties, m_RecordingDisplayList ? &m_Recording : nullptr);
    }
    else if (m_RealDevice != nullptr)
    {
        if (m_DirectPlayer == nullptr)
        {
            void* memory = LabeledNew(sizeof(GfxDeviceWorker), kMemGfxThread, 64, __FILE__, __LINE__);
            m_DirectPlayer = new (memory) GfxDeviceWorker(nullptr, m_RealDevice);
        }
        list.data.PatchInPlace(properties);
        m_DirectPlayer->PlayDisplayList(list);
    }
    if (list.hasShaderState)
        std::copy(std::begin(list.stageActive), std::end(list.stageActive), std::begin(m_StageActive));
    SetStencilRefMask(list.stencilRefBits);
}

GfxDeviceClient* GfxDeviceClient::FindLiveClient(uint64_t clientId)
{
    auto found = s_LiveClients.find(clientId);
    return found != s_LiveClients.end() ? found->second : nullptr;
}

namespace
{
GfxDevice* MakeDeviceClient(bool threaded, uint32_t flags, uint32_t commandQueueSize)
{
    // The command streams are cache-line aligned members: the block must honour the class's alignment.
    void* memory = LabeledNew(sizeof(GfxDeviceClient), kMemGfxDevice, alignof(GfxDeviceClient), __FILE__, __LINE__);
    return new (memory) GfxDeviceClient(threaded, flags, commandQueueSize);
}

void AttachClientRealDevice(GfxDevice* client, GfxDevice* realDevice)
{
    static_cast<GfxDeviceClient*>(client)->AttachRealDevice(realDevice);
}
} // namespace

void InstallGfxDeviceClientHooks(bool install)
{
    GetGfxDeviceHooks().createDeviceClient = install ? &MakeDeviceClient : nullptr;
    GetGfxDeviceHooks().attachClientRealDevice = install ? &AttachClientRealDevice : nullptr;
}
