#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// How far ahead of the command being run the ring's lines are asked for (a few commands' worth).
constexpr uint32_t kPrefetchDistance = 1024;
// Vertex streams of one draw copied onto the stack; a draw with more uses the worker's array.
constexpr uint32_t kLocalStreams = 4;
// The most bytes a per-draw command of fixed size takes (identifier, padding, fields), and a draw
// up to its variable arrays; rounded up.
constexpr uint32_t kLargestFixedCommand = 128;
static_assert(4 + sizeof(Matrix4x4f) <= kLargestFixedCommand &&
              8 + sizeof(GfxCmdDrawBuffersBlock) <= kLargestFixedCommand);

// Ids inside the range that no writer produces.
bool IsUnassigned(uint32_t id)
{
    switch (id)
    {
        case 10002:
        case 10022:
        case 10023:
        case 10024:
        case 10025:
        case 10028:
        case 10029:
        case 10039:
        case 10044:
        case 10106:
        case 10114:
        case 10166: return true;
        default: return (id >= 10121 && id <= 10126) || (id >= 10132 && id <= 10140);
    }
}

RenderSurfaceBase* RealSurface(const void* surface)
{
    return surface != nullptr ? static_cast<const ClientRenderSurface*>(surface)->realSurface : nullptr;
}

template<class T>
const T& ReadBlock(CommandStreamBuffer& stream, uint32_t alignment = 4)
{
    return *static_cast<const T*>(stream.GetReadDataPointer(sizeof(T), alignment));
}

Matrix4x4f ReadMatrix(CommandStreamBuffer& stream)
{
    Matrix4x4f matrix;
    std::memcpy(&matrix, stream.GetReadDataPointer(sizeof(Matrix4x4f), 4), sizeof(Matrix4x4f));
    return matrix;
}
} // namespace

GfxDeviceWorker::GfxDeviceWorker(CommandStreamBuffer* mainStream, GfxDevice* realDevice)
    : m_RealDevice(realDevice)
    , m_MainStream(mainStream)
    , m_CurrentStream(mainStream)
    , m_ProgramRequests(CreateAtomicQueue())
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    JoinThread();
    // A request queued without its command (the client sends one with each) is answered with
    // no program rather than leaving its waiter behind: the device is no longer this worker's.
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        auto* request = static_cast<GpuProgramRequest*>(node->GetData(0));
        LabeledFree(node, kMemThread);
        *request->result = nullptr;
        request->done.Signal();
    }
    DestroyAtomicQueue(m_ProgramRequests);
}

GpuProgramRequest* GfxDeviceWorker::CreateGpuProgramRequest(int32_t programType, const void* source, uint32_t size,
                                                            void* extra, GpuProgram** result)
{
    void* memory = LabeledNew(sizeof(GpuProgramRequest), kMemTempJobAlloc, 16, __FILE__, __LINE__);
    const auto* bytes = static_cast<const uint8_t*>(source);
    auto* request = new (memory) GpuProgramRequest{programType, {}, extra, result, {}};
    if (bytes != nullptr && size != 0)
        request->source.assign(bytes, bytes + size);
    return request;
}

void GfxDeviceWorker::DestroyGpuProgramRequest(GpuProgramRequest* request)
{
    request->~GpuProgramRequest();
    LabeledDelete(request, kMemTempJobAlloc);
}

void GfxDeviceWorker::QueueProgramRequest(GpuProgramRequest* request)
{
    void* memory = LabeledMalloc(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    AtomicNode* node = AtomicNode::Create(memory);
    node->SetData(0, request);
    m_ProgramRequests->Enqueue(node);
}

void GfxDeviceWorker::ProcessProgramRequests()
{
    // A dequeue can miss an element whose enqueue is still linking it: the queued request's
    // command comes after its enqueue, so everything sent before the command is found.
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        auto* request = static_cast<GpuProgramRequest*>(node->GetData(0));
        LabeledFree(node, kMemThread);
        *request->result = m_RealDevice->CreateGpuProgram(request->programType,
                                                          request->source.empty() ? nullptr : request->source.data(),
                                                          uint32_t(request->source.size()), request->extra);
        request->done.Signal();
    }
}

void GfxDeviceWorker::StartThread()
{
    m_Thread.SetName("QuellinGfxDeviceWorker");
    m_Thread.SetPriority(GetThreadPriority());
    m_Thread.Run(&GfxDeviceWorker::ThreadMain, this, 256 * 1024, GetThreadAffinity());
    m_ThreadStarted = true;
}

void GfxDeviceWorker::JoinThread()
{
    // The loop ends on the quit command; the quit request only matters to a thread that never
    // started reading.
    // Joined even when its loop has already returned.
    if (m_ThreadStarted)
        m_Thread.WaitForExit(true);
    m_ThreadStarted = false;
}

namespace
{
// The worker whose loop runs on this thread.
thread_local const GfxDeviceWorker* t_RunningWorker = nullptr;
} // namespace

bool GfxDeviceWorker::IsWorkerThread() const
{
    return t_RunningWorker == this;
}

void* GfxDeviceWorker::ThreadMain(void* userData)
{
    auto* worker = static_cast<GfxDeviceWorker*>(userData);
    t_RunningWorker = worker;
    worker->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(worker->m_RealDevice))
        threadable->OnDeviceCreated(true);
    SetGfxStreamReaderOfThisThread(worker->m_MainStream);
    worker->Run();
    SetGfxStreamReaderOfThisThread(nullptr);
    // The thread that stopped the worker takes the device back once this thread has ended.
    worker->m_RealDevice->ReleaseThreadOwnership();
    t_RunningWorker = nullptr;
    return nullptr;
}

inline __attribute__((always_inline)) void GfxDeviceWorker::RunDrawBuffers(CommandStreamBuffer& stream)
{
    const auto block = ReadBlock<GfxCmdDrawBuffersBlock>(stream, 8);
    // Copied: reading the ranges may wait, and a waiting reader hands the ring back.
    const auto* streamData = static_cast<const VertexStreamSource*>(
        stream.GetReadDataPointer(block.streamCount * static_cast<uint32_t>(sizeof(VertexStreamSource)), 8));
    VertexStreamSource local[kLocalStreams];
    VertexStreamSource* streams = local;
    if (block.streamCount > kLocalStreams)
    {
        m_Streams.assign(streamData, streamData + block.streamCount);
        streams = m_Streams.data();
    }
    else
    {
        for (uint32_t i = 0; i < block.streamCount; ++i)
            std::memcpy(&local[i], &streamData[i], sizeof(VertexStreamSource));
    }
    const auto* ranges = static_cast<const DrawBuffersRange*>(
        stream.GetReadDataPointer(block.rangeCount * static_cast<uint32_t>(sizeof(DrawBuffersRange)), 4));
    DrawWithRealBuffers(block, streams, ranges);
    // No release per draw: the loop hands the room back every so many commands, and a release is
    // a locked store that drains this thread's store buffer.
}

// The draw on the real buffers: the wrappers' real buffers replace them in place (streams is
// the worker's own copy), each stream keeping its stride.
inline __attribute__((always_inline)) void GfxDeviceWorker::DrawWithRealBuffers(const GfxCmdDrawBuffersBlock& block,
                                                                                VertexStreamSource* streams,
                                                                                const DrawBuffersRange* ranges)
{
    GfxBuffer* indices = RealBuffer(static_cast<const GfxBuffer*>(block.indexBuffer));
    bool missing = block.indexBuffer != nullptr && indices == nullptr;
    for (uint32_t i = 0; i < block.streamCount; ++i)
    {
        GfxBuffer* wrapper = streams[i].buffer;
        streams[i].buffer = RealBuffer(wrapper);
        missing |= wrapper != nullptr && streams[i].buffer == nullptr;
    }
    if (__builtin_expect(missing, 0))
    {
        ReportMissingObject(kGfxCmdDrawBuffers);
        return;
    }
    m_RealDevice->DrawBuffers(
        indices, streams, static_cast<int32_t>(block.streamCount), ranges, static_cast<int32_t>(block.rangeCount),
        ResolveVertexDeclaration(*m_RealDevice, static_cast<VertexDeclaration*>(block.declaration)));
}

void GfxDeviceWorker::RunSynchronousCommand(CommandStreamBuffer& stream, uint32_t id)
{
    GfxDevice& device = *m_RealDevice;
    switch (id)
    {
        case kGfxCmdCreateSparseTexture:
        {
            const auto block = ReadBlock<GfxCmdSparseTextureBlock>(stream, 8);
            device.CreateSparseTexture(TextureID{block.words[0]}, int32_t(block.words[1]), int32_t(block.words[2]),
                                       int32_t(block.words[3]), int32_t(block.words[4]), block.tileSize[0],
                                       block.tileSize[1]);
            break;
        }
        case kGfxCmdCaptureScreenshot:
        {
            const auto block = ReadBlock<GfxCmdScreenshotBlock>(stream, 8);
            *block.result =
                device.CaptureScreenshot(block.left, block.bottom, block.width, block.height, block.destination);
            break;
        }
        case kGfxCmdReadbackImage:
        {
            const auto block = ReadBlock<GfxCmdReadbackBlock>(stream, 8);
            const int32_t* w = block.words;
            *block.result =
                device.ReadbackImage(*static_cast<ImageReference*>(block.image), w[0], w[1], w[2], w[3], w[4], w[5]);
            break;
        }
        case kGfxCmdResolveComputeProgramResources:
        {
            const auto block = ReadBlock<GfxCmdResolveComputeBlock>(stream, 8);
            auto* record = static_cast<ClientComputeProgram*>(block.program);
            if (record->realProgram != nullptr)
                device.ResolveComputeProgramResources(record->realProgram,
                                                      *static_cast<ComputeProgramResources*>(block.resources));
            break;
        }
        case kGfxCmdSetActiveContext:
        {
            void* context = stream.ReadValueType<void*>(8);
            auto* color = stream.ReadValueType<ClientRenderSurface*>(8);
            auto* depth = stream.ReadValueType<ClientRenderSurface*>(8);
            device.SetActiveContext(context);
            color->realSurface = device.GetBackBufferColorSurface();
            depth->realSurface = device.GetBackBufferDepthSurface();
            break;
        }
        default: break;
    }
    stream.ReadReleaseData();
}

void GfxDeviceWorker::ReportMissingObject(uint32_t command)
{
    const uint32_t bit = command - kGfxCmdFirst;
    if ((m_MissingReported[bit / 64] & (uint64_t(1) << (bit % 64))) != 0)
        return;
    m_MissingReported[bit / 64] |= uint64_t(1) << (bit % 64);
    char message[112];
    std::snprintf(message, sizeof(message), "Gfx command %u names an object the device did not create; skipped",
                  unsigned(command));
    LogErrorMessage(message);
}

// The commands a frame sends per draw, decoded here without the general dispatch's call; they
// do what RunCommandWithId's cases for them do.
inline __attribute__((always_inline)) bool GfxDeviceWorker::RunFrequentCommand(CommandStreamBuffer& stream, uint32_t id)
{
    GfxDevice& device = *m_RealDevice;
    switch (id)
    {
        case kGfxCmdSetViewport: device.SetViewport(ReadBlock<RectInt>(stream)); break;
        case kGfxCmdSetWorldMatrix: device.SetWorldMatrix(ReadMatrix(stream)); break;
        case kGfxCmdSetDepthState:
            device.SetDepthState(stream.ReadValueType<const ClientDepthState*>(8)->internalState);
            break;
        case kGfxCmdSetBlendState:
            device.SetBlendState(stream.ReadValueType<const ClientBlendState*>(8)->internalState);
            break;
        case kGfxCmdSetRasterState:
            device.SetRasterState(stream.ReadValueType<const ClientRasterState*>(8)->internalState);
            break;
        case kGfxCmdDrawBuffers: RunDrawBuffers(stream); break;
        default: return false;
    }
    ++m_CommandCounts[id - kGfxCmdFirst];
    m_LastCommand = id;
    return true;
}

namespace
{
// The field of type T the writer reserved at `position` (moved past it) in known data.
template<class T>
const T& KnownField(const uint8_t* buffer, uint32_t& position, uint32_t alignment)
{
    return *reinterpret_cast<const T*>(buffer + CommandStreamBuffer::PlaceReservation(position, sizeof(T), alignment));
}
} // namespace

// The per-draw commands of a run whose bytes are all known data, decoded from an offset kept in
// registers: no reservation among them can wrap or wait, so each lands where the stream's own
// reads would find it (the writer lays them out the same way), the fields are used where they
// lie, and the read position moves once for the run. Stops after maxCommands, before a command
// the general path runs (its identifier left unread), and before one whose bytes are not all
// known yet; returns how many it ran. Each does what RunFrequentCommand's case for it does.
int32_t GfxDeviceWorker::RunKnownFrequentCommands(CommandStreamBuffer& stream, int32_t maxCommands)
{
    const uint32_t known = stream.GetKnownDataSize();
    if (known < kLargestFixedCommand)
        return 0;
    GfxDevice& device = *m_RealDevice;
    const uint8_t* const buffer = static_cast<const uint8_t*>(stream.GetBuffer());
    const uint32_t start = stream.GetReadOffset();
    const uint32_t knownEnd = start + known;
    // Every fixed command (identifier, padding and fields) fits in kLargestFixedCommand bytes.
    const uint32_t lastFixedStart = knownEnd - kLargestFixedCommand;
    uint32_t position = start;
    int32_t count = 0;
    while (count < maxCommands && position <= lastFixedStart)
    {
        if (kPrefetchDistance < knownEnd - position)
            PrefetchForRead(buffer + position + kPrefetchDistance);
        const uint32_t commandStart = position;
        const uint32_t id = KnownField<uint32_t>(buffer, position, 4);
        switch (id)
        {
            case kGfxCmdSetViewport: device.SetViewport(KnownField<RectInt>(buffer, position, 4)); break;
            case kGfxCmdSetWorldMatrix: device.SetWorldMatrix(KnownField<Matrix4x4f>(buffer, position, 4)); break;
            case kGfxCmdSetDepthState:
                device.SetDepthState(KnownField<const ClientDepthState*>(buffer, position, 8)->internalState);
                break;
            case kGfxCmdSetBlendState:
                device.SetBlendState(KnownField<const ClientBlendState*>(buffer, position, 8)->internalState);
                break;
            case kGfxCmdSetRasterState:
                device.SetRasterState(KnownField<const ClientRasterState*>(buffer, position, 8)->internalState);
                break;
            case kGfxCmdDrawBuffers:
            {
                const auto& block = KnownField<GfxCmdDrawBuffersBlock>(buffer, position, 8);
                const uint64_t streamBytes = uint64_t(block.streamCount) * sizeof(VertexStreamSource);
                const uint64_t rangeBytes = uint64_t(block.rangeCount) * sizeof(DrawBuffersRange);
                // The streams (8-aligned) and ranges: at most 4 bytes of padding before each.
                if (streamBytes + rangeBytes + 8 > knownEnd - position)
                {
                    position = commandStart;
                    goto done;
                }
                // In place: with every byte known, reading the ranges cannot wait and hand the
                // streams' room back to the writer.
                const auto* streamData = reinterpret_cast<const VertexStreamSource*>(
                    buffer + CommandStreamBuffer::PlaceReservation(position, uint32_t(streamBytes), 8));
                const auto* ranges = reinterpret_cast<const DrawBuffersRange*>(
                    buffer + CommandStreamBuffer::PlaceReservation(position, uint32_t(rangeBytes), 4));
                VertexStreamSource local[kLocalStreams];
                VertexStreamSource* streams = local;
                if (block.streamCount > kLocalStreams)
                {
                    m_Streams.assign(streamData, streamData + block.streamCount);
                    streams = m_Streams.data();
                }
                else
                {
                    for (uint32_t i = 0; i < block.streamCount; ++i)
                        std::memcpy(&local[i], &streamData[i], sizeof(VertexStreamSource));
                }
                DrawWithRealBuffers(block, streams, ranges);
                break;
            }
            default: position = commandStart; goto done;
        }
        ++m_CommandCounts[id - kGfxCmdFirst];
        m_LastCommand = id;
        ++count;
    }
done:
    stream.ReadKnownData(position - start, 4);
    return count;
}

void GfxDeviceWorker::Run()
{
    const bool ring = m_MainStream->GetMode() == CommandStreamBuffer::kModeRing;
    int32_t sinceRelease = 0;
    while (!m_Quit)
    {
        // A display list's call switches the stream to the list's bytes until its end.
        CommandStreamBuffer& stream = *m_CurrentStream;
        sinceRelease += RunKnownFrequentCommands(stream, 128 - sinceRelease);
        if (sinceRelease < 128)
        {
            stream.PrefetchRead(kPrefetchDistance);
            const uint32_t id = stream.ReadValueType<uint32_t>();
            if (!RunFrequentCommand(stream, id))
                RunCommandWithId(stream, id);
            ++sinceRelease;
        }
        // Ring space goes back to the writer at least every 128 commands.
        if (sinceRelease >= 128)
        {
            if (ring)
                m_MainStream->ReadReleaseData();
            sinceRelease = 0;
        }
    }
}

uint64_t GfxDeviceWorker::GetCommandCount(uint32_t command) const
{
    if (command < kGfxCmdFirst || command >= kGfxCmdEnd)
        return 0;
    return m_CommandCounts[command - kGfxCmdFirst];
}

void GfxDeviceWorker::CopyStatisticsTo(GfxDeviceStats& destination)
{
    MutexLockGuard guard(m_StatsMutex);
    destination.CopyDrawStats(m_StatsCopy);
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, CommandStreamBuffer&)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", static_cast<int>(command),
                  static_cast<int>(lastCommand));
    LogErrorMessage(message);
}

void GfxDeviceWorker::EnterDisplayList(ThreadedDisplayList& list)
{
    m_Playing[m_Depth] = &list;
    m_Nested[m_Depth] = std::make_unique<CommandStreamBuffer>(list.data.GetBytes(), list.data.GetSize());
    m_CurrentStream = m_Nested[m_Depth].get();
    ++m_Depth;
}

void GfxDeviceWorker::PlayDisplayList(ThreadedDisplayList& list)
{
    if (m_Depth >= ThreadedDisplayList::kMaxNesting)
        return;
    CommandStreamBuffer* previous = m_CurrentStream;
    const int32_t outer = m_Depth;
    list.AddRef();
    EnterDisplayList(list);
    while (m_Depth > outer)
        RunCommand(*m_CurrentStream);
    m_CurrentStream = previous;
}

const void* GfxDeviceWorker::ReadPayload(CommandStreamBuffer& stream, uint32_t size, bool byPointer)
{
    return ReadGfxPayload(stream, size, byPointer, false, m_Scratch);
}

void GfxDeviceWorker::RunCommand(CommandStreamBuffer& stream)
{
    RunCommandWithId(stream, stream.ReadValueType<uint32_t>());
}

void GfxDeviceWorker::RunCommandWithId(CommandStreamBuffer& stream, uint32_t id)
{
    if (id - kGfxCmdFirst >= kGfxCmdEnd - kGfxCmdFirst || IsUnassigned(id))
    {
        ReportUnhandledCommand(m_LastCommand, id, stream);
        m_LastCommand = id;
        return;
    }

    GfxDevice& device = *m_RealDevice;
    bool release = false;
    switch (static_cast<GfxCommand>(id))
    {
        case kGfxCmdInvalidateState: device.InvalidateState(); break;
        case kGfxCmdSetMaxBufferedFrames: device.SetMaxBufferedFrames(stream.ReadValueType<int32_t>()); break;
        case kGfxCmdClear:
        {
            const auto& block = ReadBlock<GfxCmdClearBlock>(stream);
            device.Clear(block.flags, block.color, block.depth, block.stencil);
            release = true;
            break;
        }
        case kGfxCmdSetUserBackfaceMode: device.SetUserBackfaceMode(stream.ReadValueType<uint32_t>() != 0); break;
        case kGfxCmdSetForceCullMode: device.SetForceCullMode(stream.ReadValueType<int32_t>()); break;
        case kGfxCmdSetInvertProjectionMatrix:
            device.SetInvertProjectionMatrix(stream.ReadValueType<uint32_t>() != 0);
            break;
        case kGfxCmdBlendBarrier: device.BlendBarrier(); break;
        case kGfxCmdCreateBlendState:
        {
            auto* record = stream.ReadValueType<ClientBlendState*>(8);
            record->internalState = device.CreateBlendState(record->sourceState);
            release = true;
            break;
        }
        case kGfxCmdCreateDepthState:
        {
            auto* record = stream.ReadValueType<ClientDepthState*>(8);
            record->internalState = device.CreateDepthState(record->sourceState);
            release = true;
            break;
        }
        case kGfxCmdCreateStencilState:
        {
            auto* record = stream.ReadValueType<ClientStencilState*>(8);
            record->internalState = device.CreateStencilState(record->sourceState);
            release = true;
            break;
        }
        case kGfxCmdCreateRasterState:
        {
            auto* record = stream.ReadValueType<ClientRasterState*>(8);
            record->internalState = device.CreateRasterState(record->sourceState);
            release = true;
            break;
        }
        case kGfxCmdSetBlendState:
            device.SetBlendState(stream.ReadValueType<const ClientBlendState*>(8)->internalState);
            break;
        case kGfxCmdSetDepthState:
            device.SetDepthState(stream.ReadValueType<const ClientDepthState*>(8)->internalState);
            break;
        case kGfxCmdSetStencilState:
        {
            const auto* record = stream.ReadValueType<const ClientStencilState*>(8);
            device.SetStencilState(record->internalState, stream.ReadValueType<int32_t>());
            break;
        }
        case kGfxCmdSetRasterState:
            device.SetRasterState(stream.ReadValueType<const ClientRasterState*>(8)->internalState);
            break;
        case kGfxCmdSetSRGBWrite: device.SetSRGBWrite(stream.ReadValueType<uint32_t>() != 0); break;
        case kGfxCmdSetWorldMatrix: device.SetWorldMatrix(ReadMatrix(stream)); break;
        case kGfxCmdSetViewMatrix: device.SetViewMatrix(ReadMatrix(stream)); break;
        case kGfxCmdSetProjectionMatrix: device.SetProjectionMatrix(ReadMatrix(stream)); break;
        case kGfxCmdUpdateViewProjectionMatrix: device.UpdateViewProjectionMatrix(); break;
        case kGfxCmdSetOddNegativeScale:
            // Only the slot's first byte was written.
            device.SetOddNegativeScale(*static_cast<const uint8_t*>(stream.GetReadDataPointer(4, 4)) != 0);
            break;
        case kGfxCmdSetViewport: device.SetViewport(ReadBlock<RectInt>(stream)); break;
        case kGfxCmdSetScissorRect: device.SetScissorRect(ReadBlock<RectInt>(stream)); break;
        case kGfxCmdDisableScissor: device.DisableScissor(); break;
        case kGfxCmdSetTextures:
        {
            const auto* head = static_cast<const int32_t*>(stream.GetReadDataPointer(8, 4));
            const int32_t stage = head[0];
            const int32_t count = head[1];
            const void* bindings = stream.GetReadDataPointer(static_cast<uint32_t>(count) * 12, 4);
            device.SetTextures(stage, count, count > 0 ? static_cast<const GfxTextureBinding*>(bindings) : nullptr);
            break;
        }
        case kGfxCmdSetTextureParams:
        {
            const auto& block = ReadBlock<GfxCmdTextureParamsBlock>(stream);
            device.SetTextureParams(TextureID{block.texture}, block.dimension, block.filter, block.wrap,
                                    block.anisoLevel, block.mipBias, block.hasMips != 0, block.colorSpace,
                                    block.depthCompareMode);
            release = true;
            break;
        }
        case kGfxCmdSetShadersMainThread:
        {
            const GfxCmdShadersBlock block = ReadBlock<GfxCmdShadersBlock>(stream, 8);
            const uint8_t* values[kShaderStageCount] = {};
            for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
            {
                if (block.programs[stage] == nullptr)
                    continue;
                const uint32_t size = stream.ReadValueType<uint32_t>();
                const void* data = stream.GetReadDataPointer(size, 4);
                values[stage] = size != 0 ? static_cast<const uint8_t*>(data) : nullptr;
            }
            if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
                threadable->SetShadersThreadable(reinterpret_cast<const GpuProgram* const*>(block.programs),
                                                 reinterpret_cast<const GpuProgramParameters* const*>(block.parameters),
                                                 values);
            break;
        }
        case kGfxCmdDestroySubProgram: device.DestroySubProgram(stream.ReadValueType<GfxSubProgram*>(8)); break;
        case kGfxCmdUpdateConstantBuffer:
        {
            const auto block = ReadBlock<GfxCmdConstantBufferBlock>(stream, 8);
            const void* data = nullptr;
            if (block.hasData != 0)
                data = stream.GetReadDataPointer(static_cast<uint32_t>(block.size), 4);
            device.UpdateConstantBuffer(block.bufferID, static_cast<uint32_t>(block.size), data);
            release = true;
            break;
        }
        case kGfxCmdAddSetPassCallStat: device.AddSetPassCallStat(); break;
        case kGfxCmdDiscardContents:
            device.DiscardContents(RealSurface(stream.ReadValueType<const void*>(8)));
            release = true;
            break;
        case kGfxCmdResolveColorSurface:
        {
            RenderSurfaceBase* source = RealSurface(stream.ReadValueType<const void*>(8));
            RenderSurfaceBase* destination = RealSurface(stream.ReadValueType<const void*>(8));
            device.ResolveColorSurface(source, destination);
            release = true;
            break;
        }
        case kGfxCmdSetRenderTargets:
        {
            RenderTargetSetup setup = ReadBlock<RenderTargetSetup>(stream, 8);
            for (int32_t i = 0; i < setup.colorCount; ++i)
            {
                RenderSurfaceBase* real = RealSurface(setup.color[i]);
                setup.color[i] = real != nullptr ? real : device.GetBackBufferColorSurface();
            }
            RenderSurfaceBase* depth = RealSurface(setup.depth);
            setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
            device.SetRenderTargetSetup(setup);
            release = true;
            break;
        }
        case kGfxCmdSetRenderSurfaceFlags:
        {
            const auto block = ReadBlock<GfxCmdSurfaceFlagsBlock>(stream, 8);
            device.SetRenderSurfaceFlags(RealSurface(block.surface), block.setBits, block.keepMask);
            release = true;
            break;
        }
        case kGfxCmdGenerateMips:
            device.GenerateMips(RealSurface(stream.ReadValueType<const void*>(8)));
            release = true;
            break;
        case kGfxCmdUploadTexture2D:
        {
            const auto block = ReadBlock<GfxCmdUploadBlock>(stream);
            const uint32_t* w = block.words;
            const void* data = ReadPayload(stream, w[2], ByPointer(w[7]));
            device.UploadTexture2D(TextureID{w[0]}, static_cast<int32_t>(w[1]), static_cast<const uint8_t*>(data), w[2],
                                   static_cast<int32_t>(w[3]), static_cast<int32_t>(w[4]), static_cast<int32_t>(w[5]),
                                   static_cast<int32_t>(w[6]), w[7], static_cast<int32_t>(w[9]));
            release = true;
            break;
        }
        case kGfxCmdUploadTextureSubData2D:
        {
            const auto block = ReadBlock<GfxCmdUploadBlock>(stream);
            const int32_t* w = reinterpret_cast<const int32_t*>(block.words);
            const uint32_t size = block.words[1];
            const void* data = ReadPayload(stream, size, false);
            device.UploadTextureSubData2D(TextureID{block.words[0]}, static_cast<const uint8_t*>(data), size, w[2],
                                          w[3], w[4], w[5], w[6], w[7], w[8]);
            release = true;
            break;
        }
        case kGfxCmdUploadTextureCube:
        {
            const auto block = ReadBlock<GfxCmdUploadBlock>(stream);
            const uint32_t* w = block.words;
            const void* data = ReadPayload(stream, w[1], ByPointer(w[6]));
            device.UploadTextureCube(TextureID{w[0]}, static_cast<const uint8_t*>(data), w[1], w[2],
                                     static_cast<int32_t>(w[3]), static_cast<int32_t>(w[4]), static_cast<int32_t>(w[5]),
                                     w[6], static_cast<int32_t>(w[7]));
            release = true;
            break;
        }
        case kGfxCmdUploadTexture3D:
        {
            const auto block = ReadBlock<GfxCmdUploadBlock>(stream);
            const uint32_t* w = block.words;
            const void* data = ReadPayload(stream, w[1], ByPointer(w[8]));
            device.UploadTexture3D(TextureID{w[0]}, static_cast<const uint8_t*>(data), w[1], static_cast<int32_t>(w[2]),
                                   static_cast<int32_t>(w[3]), static_cast<int32_t>(w[4]), static_cast<int32_t>(w[5]),
                                   static_cast<int32_t>(w[6]), w[8]);
            release = true;
            break;
        }
        case kGfxCmdUploadTexture2DArray:
        case kGfxCmdUploadTextureCubeArray:
        {
            const auto block = ReadBlock<GfxCmdUploadArrayBlock>(stream, 8);
            const uint32_t* w = block.words;
            const uint32_t size = w[7];
            const void* data = ReadPayload(stream, size, ByPointer(w[5]));
            const auto* bytes = static_cast<const uint8_t*>(data);
            if (id == kGfxCmdUploadTexture2DArray)
                device.UploadTexture2DArray(
                    TextureID{block.texture}, bytes, size, static_cast<uint32_t>(block.elementSize),
                    static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]),
                    static_cast<int32_t>(w[3]), static_cast<int32_t>(w[4]), w[5], static_cast<int32_t>(w[6]));
            else
                device.UploadTextureCubeArray(TextureID{block.texture}, bytes, size,
                                              static_cast<uint32_t>(block.elementSize), static_cast<int32_t>(w[0]),
                                              static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]),
                                              static_cast<int32_t>(w[3]), w[5], static_cast<int32_t>(w[6]));
            release = true;
            break;
        }
        case kGfxCmdDeleteTexture: device.DeleteTexture(TextureID{stream.ReadValueType<uint32_t>()}); break;
        case kGfxCmdCopyTexture:
        {
            const auto* w = static_cast<const uint32_t*>(stream.GetReadDataPointer(8, 4));
            device.CopyTexture(TextureID{w[0]}, TextureID{w[1]});
            release = true;
            break;
        }
        case kGfxCmdCopyTextureElement:
        {
            const auto* w = static_cast<const int32_t*>(stream.GetReadDataPointer(24, 4));
            device.CopyTextureElement(TextureID{static_cast<uint32_t>(w[0])}, w[1], w[2],
                                      TextureID{static_cast<uint32_t>(w[3])}, w[4], w[5]);
            release = true;
            break;
        }
        case kGfxCmdCopyTextureRegion:
        {
            const auto* w = static_cast<const int32_t*>(stream.GetReadDataPointer(48, 4));
            device.CopyTextureRegion(TextureID{static_cast<uint32_t>(w[0])}, w[1], w[2], w[3], w[4], w[5], w[6],
                                     TextureID{static_cast<uint32_t>(w[7])}, w[8], w[9], w[10], w[11]);
            release = true;
            break;
        }
        case kGfxCmdBeginFrame: device.BeginFrame(); break;
        case kGfxCmdEndFrame: device.EndFrame(); break;
        case kGfxCmdPresentFrame:
        {
            const auto block = ReadBlock<GfxCmdPresentBlock>(stream);
            if ((block.flags & 2u) != 0)
                device.PresentFrameOnDevice();
            else
                device.PresentFrame();
            if ((block.flags & 1u) != 0)
            {
                ++m_PresentSignals;
                m_PresentSemaphore.Signal();
            }
            release = true;
            break;
        }
        case kGfxCmdFlushCommands:
            device.FlushCommands();
            release = true;
            break;
        case kGfxCmdFinishCommands:
            device.FinishCommands();
            stream.ReadReleaseData();
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            m_ReplySemaphore.Signal();
            return;
        case kGfxCmdInsertCPUFence:
        {
            stream.ReadReleaseData();
            uint32_t fence = m_PassedFence.load(std::memory_order_relaxed) + 1;
            if (fence == 0)
                fence = 1; // 0 is never a fence
            m_PassedFence.store(fence, std::memory_order_release);
            m_FenceSemaphore.Signal();
            break;
        }
        case kGfxCmdImmediateVertex:
        {
            const auto* v = static_cast<const float*>(stream.GetReadDataPointer(12, 4));
            device.ImmediateVertex(v[0], v[1], v[2]);
            release = true;
            break;
        }
        case kGfxCmdImmediateNormal:
        {
            const auto* v = static_cast<const float*>(stream.GetReadDataPointer(12, 4));
            device.ImmediateNormal(v[0], v[1], v[2]);
            release = true;
            break;
        }
        case kGfxCmdImmediateColor:
        {
            const auto* v = static_cast<const float*>(stream.GetReadDataPointer(16, 4));
            device.ImmediateColor(v[0], v[1], v[2], v[3]);
            release = true;
            break;
        }
        case kGfxCmdImmediateTexCoordAll:
        {
            const auto* v = static_cast<const float*>(stream.GetReadDataPointer(12, 4));
            device.ImmediateTexCoordAll(v[0], v[1], v[2]);
            release = true;
            break;
        }
        case kGfxCmdImmediateTexCoord:
        {
            const auto* v = static_cast<const uint8_t*>(stream.GetReadDataPointer(16, 4));
            int32_t unit;
            float xyz[3];
            std::memcpy(&unit, v, 4);
            std::memcpy(xyz, v + 4, 12);
            device.ImmediateTexCoord(unit, xyz[0], xyz[1], xyz[2]);
            release = true;
            break;
        }
        case kGfxCmdImmediateBegin:
        {
            const auto* head = static_cast<const int32_t*>(stream.GetReadDataPointer(8, 4));
            const int32_t topology = head[0];
            const VertexChannelsInfo* channels = nullptr;
            if (head[1] != 0)
                channels = &ReadBlock<VertexChannelsInfo>(stream);
            device.ImmediateBegin(topology, channels);
            break;
        }
        case kGfxCmdImmediateEnd:
            device.ImmediateEnd();
            release = true;
            break;
        case kGfxCmdGrabIntoRenderTexture:
        {
            const auto block = ReadBlock<GfxCmdGrabBlock>(stream, 8);
            device.GrabIntoRenderTexture(RealSurface(block.color), block.x, block.y, block.width, block.height);
            release = true;
            break;
        }
        case kGfxCmdResetFrameStats: device.ResetFrameStats(); break;
        case kGfxCmdBeginFrameStats:
            device.BeginFrameStats();
            m_ReaderWaitAtFrameStart = stream.GetReaderWaitTime();
            break;
        case kGfxCmdEndFrameStats:
        {
            device.EndFrameStats();
            // Time spent waiting for commands is not rendering time.
            const double waited = stream.GetReaderWaitTime() - m_ReaderWaitAtFrameStart;
            device.GetFrameStats().GetClientStats().renderTime -= static_cast<float>(waited);
            break;
        }
        case kGfxCmdSaveStats: device.SaveStats(); break;
        case kGfxCmdRestoreStats: device.RestoreStats(); break;
        case kGfxCmdSynchronizeStats:
        {
            MutexLockGuard guard(m_StatsMutex);
            m_StatsCopy.CopyDrawStats(device.GetFrameStats());
            break;
        }
        case kGfxCmdSetGlobalDepthBias:
        {
            const float depthBias = stream.ReadValueType<float>();
            device.SetGlobalDepthBias(depthBias, stream.ReadValueType<float>());
            break;
        }
        case kGfxCmdSetWireframe: device.SetWireframe(stream.ReadValueType<uint32_t>() != 0); break;
        case kGfxCmdProgramRequests: ProcessProgramRequests(); break;
        case kGfxCmdQuit:
            m_Quit = true;
            stream.ReadReleaseData();
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            m_ReplySemaphore.Signal();
            return;
        case kGfxCmdCreateIndexBuffer:
        case kGfxCmdCreateVertexBuffer:
        {
            auto* wrapper = stream.ReadValueType<ThreadedBuffer*>(8);
            wrapper->realBuffer =
                id == kGfxCmdCreateIndexBuffer ? device.CreateIndexBuffer() : device.CreateVertexBuffer();
            break;
        }
        case kGfxCmdDeleteBuffer:
        {
            // The real buffer first, then the wrapper the client gave up.
            auto* wrapper = stream.ReadValueType<ThreadedBuffer*>(8);
            if (wrapper->realBuffer != nullptr)
                device.DeleteBuffer(wrapper->realBuffer);
            DeleteThreadedResource(wrapper);
            break;
        }
        case kGfxCmdUpdateBuffer:
        {
            const auto block = ReadBlock<GfxCmdBufferUpdateBlock>(stream, 8);
            const void* data = nullptr;
            if (block.hasData != 0)
                data = ReadPayload(stream, static_cast<uint32_t>(block.size), ByPointer(block.flags));
            GfxBuffer* real = RealBuffer(static_cast<const GfxBuffer*>(block.buffer));
            if (real == nullptr)
                ReportMissingObject(id);
            else
                device.UpdateBuffer(real, block.usage, block.mode, static_cast<uint32_t>(block.size), data,
                                    block.flags);
            break;
        }
        case kGfxCmdEndBufferWrite:
        {
            const auto block = ReadBlock<GfxCmdBufferWriteBlock>(stream, 8);
            const void* data = ReadPayload(stream, static_cast<uint32_t>(block.size), false);
            GfxBuffer* buffer = RealBuffer(static_cast<const GfxBuffer*>(block.buffer));
            if (buffer == nullptr)
            {
                ReportMissingObject(id);
                break;
            }
            const uint64_t capacity = buffer->GetBufferSize();
            if (block.offset <= capacity && block.size <= capacity && block.offset + block.size <= capacity)
            {
                void* target = device.BeginBufferWrite(buffer, static_cast<uint32_t>(block.offset),
                                                       static_cast<uint32_t>(block.size));
                if (target != nullptr)
                {
                    std::memcpy(target, data, static_cast<size_t>(block.size));
                    device.EndBufferWrite(buffer, static_cast<uint32_t>(block.size));
                }
            }
            else
            {
                LogErrorMessage("Illegal offset/size in BeginBufferWrite()");
            }
            break;
        }
        case kGfxCmdDrawBuffers:
            RunDrawBuffers(stream);
            // One command at a time (a caller stepping the worker): the room goes back at once.
            release = true;
            break;
        case kGfxCmdCallDisplayList:
        {
            // The end of the list drops a reference: from the ring, the one the writer added;
            // from inside another list (played any number of times), one taken here.
            auto* list = stream.ReadValueType<ThreadedDisplayList*>(8);
            // This call's values go into the list's bytes before they are read.
            list->data.ReadPatchValues(stream);
            if (m_Depth > 0)
                list->AddRef();
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            EnterDisplayList(*list);
            return;
        }
        case kGfxCmdEndDisplayList:
        {
            --m_Depth;
            ThreadedDisplayList* list = m_Playing[m_Depth];
            m_Playing[m_Depth] = nullptr;
            m_CurrentStream = m_Depth > 0 ? m_Nested[m_Depth - 1].get() : m_MainStream;
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            list->Release();
            return;
        }
        case kGfxCmdDynamicVBOChunk:
        {
            GfxCmdDynamicChunkBlock block = ReadBlock<GfxCmdDynamicChunkBlock>(stream, 8);
            DynamicVBO* vbo = device.IsValidState() ? device.GetDynamicVBO() : nullptr;
            DynamicVBOChunkHandle handle = block.handle;
            const bool filled = vbo != nullptr && vbo->GetChunk(block.stride, block.vertexCount, block.indexCount,
                                                                block.topology, &handle);
            if (!filled)
                handle.vertexData = handle.indexData = nullptr;
            // A lost device or a refused chunk still consumes both blocks.
            stream.ReadStreamingData(handle.vertexData, block.vertexCount * block.stride, 4, kGfxStreamChunkSize);
            if (block.indexCount != 0)
                stream.ReadStreamingData(handle.indexData, block.indexCount * 2, 4, kGfxStreamChunkSize);
            if (filled)
                vbo->ReleaseChunk(handle, block.vertexCount, block.indexCount);
            release = true;
            break;
        }
        case kGfxCmdDynamicVBODraw:
        {
            const GfxCmdDynamicDrawBlock block = ReadBlock<GfxCmdDynamicDrawBlock>(stream, 8);
            const uint32_t count = block.rangeCount & 0x3FFFFFFFu;
            const void* ranges =
                stream.GetReadDataPointer(count * static_cast<uint32_t>(sizeof(DynamicVBODrawRange)), 4);
            DynamicVBO* vbo = device.IsValidState() ? device.GetDynamicVBO() : nullptr;
            if (vbo != nullptr)
                vbo->DrawChunk(block.handle, block.wantedChannels, block.availableChannels,
                               ResolveVertexDeclaration(device, block.declaration),
                               count != 0 ? static_cast<const DynamicVBODrawRange*>(ranges) : nullptr, count);
            release = true;
            break;
        }
        case kGfxCmdDynamicVBONewFrame:
            device.DynamicVBONewFrame(static_cast<uint16_t>(stream.ReadValueType<uint32_t>()));
            break;
        case kGfxCmdReleaseThreadOwnership:
            // The main thread gives the device back.
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThread();
            stream.ReadReleaseData();
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            m_ReplySemaphore.Signal();
            return;
        case kGfxCmdAcquireThreadOwnership:
            // The main thread takes the device: nothing more runs here until it gives it back.
            device.ReleaseThreadOwnership();
            stream.ReadReleaseData();
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            m_ReplySemaphore.Signal();
            return;
        case kGfxCmdDrawNullGeometry:
        {
            const auto* w = static_cast<const int32_t*>(stream.GetReadDataPointer(12, 4));
            device.DrawNullGeometry(w[0], w[1], w[2]);
            break;
        }
        case kGfxCmdAllocRenderSurface:
        {
            auto* client = stream.ReadValueType<ClientRenderSurface*>(8);
            const bool color = *static_cast<const uint8_t*>(stream.GetReadDataPointer(4, 4)) != 0;
            client->realSurface = device.AllocRenderSurface(color, nullptr);
            break;
        }
        case kGfxCmdCreateColorRenderSurfacePlatform:
        case kGfxCmdCreateDepthRenderSurfacePlatform:
        {
            // The description the client filled in, flags included, then the creation; a refusal
            // marks both records.
            auto* client = stream.ReadValueType<ClientRenderSurface*>(8);
            const auto format = stream.ReadValueType<int32_t>();
            RenderSurfaceBase* real = client->realSurface;
            std::memcpy(real, client, sizeof(RenderSurfaceBase));
            const bool created = id == kGfxCmdCreateColorRenderSurfacePlatform
                                     ? device.CreateColorRenderSurfacePlatform(real, format)
                                     : device.CreateDepthRenderSurfacePlatform(real, format);
            if (!created)
            {
                real->flags |= kSurfaceCreateFailed;
                client->flags |= kSurfaceCreateFailed;
            }
            release = true;
            break;
        }
        case kGfxCmdAliasSurfaceTexture:
        {
            auto* client = stream.ReadValueType<ClientRenderSurface*>(8);
            const TextureID texture{stream.ReadValueType<uint32_t>()};
            std::memcpy(client->realSurface, client, sizeof(RenderSurfaceBase));
            device.AliasSurfaceTexture(client->realSurface, texture);
            release = true;
            break;
        }
        case kGfxCmdDestroyRenderSurfacePlatform:
            device.DestroyRenderSurfacePlatform(RealSurface(stream.ReadValueType<void*>(8)));
            release = true;
            break;
        case kGfxCmdAliasRenderSurface:
        {
            RenderSurfaceBase* destination = RealSurface(stream.ReadValueType<void*>(8));
            RenderSurfaceBase* source = RealSurface(stream.ReadValueType<void*>(8));
            device.AliasRenderSurface(destination, source);
            release = true;
            break;
        }
        case kGfxCmdDeallocRenderSurface:
        {
            auto* client = stream.ReadValueType<ClientRenderSurface*>(8);
            if (client->realSurface != nullptr)
                device.DeallocRenderSurface(client->realSurface);
            LabeledFree(client, kMemGfxThread);
            release = true;
            break;
        }
        case kGfxCmdResolveDepthIntoTexture:
        {
            const auto* surfaces = static_cast<void* const*>(stream.GetReadDataPointer(16, 8));
            device.ResolveDepthIntoTexture(RealSurface(surfaces[0]), RealSurface(surfaces[1]));
            release = true;
            break;
        }
        case kGfxCmdSetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = RealSurface(stream.ReadValueType<void*>(8));
            RenderSurfaceBase* depth = RealSurface(stream.ReadValueType<void*>(8));
            device.SetBackBufferColorDepthSurface(color, depth);
            break;
        }
        case kGfxCmdSetShaderPropertiesCopied:
        {
            const auto size = static_cast<uint32_t>(stream.ReadValueType<uint64_t>(8));
            const void* flat = stream.GetReadDataPointer(size, 4);
            ShaderPropertySheet sheet(kMemShader);
            if (sheet.ReadFlatView(flat, size))
                device.SetShaderPropertiesCopied(sheet);
            break;
        }
        case kGfxCmdSetShaderPropertiesShared:
        {
            auto* sheet = stream.ReadValueType<ShaderPropertySheet*>(8);
            device.SetShaderPropertiesShared(*sheet);
            sheet->Release(kMemShader);
            break;
        }
        case kGfxCmdCompileComputeProgram:
        {
            auto* record = stream.ReadValueType<ClientComputeProgram*>(8);
            const auto size = static_cast<uint32_t>(stream.ReadValueType<uint64_t>(8));
            m_Scratch.resize(size);
            stream.ReadStreamingData(m_Scratch.data(), size, 4, kGfxStreamChunkSize);
            record->realProgram = device.CompileComputeProgram(m_Scratch.data(), size);
            break;
        }
        case kGfxCmdDestroyComputeProgram:
        {
            auto* record = stream.ReadValueType<ClientComputeProgram*>(8);
            if (record->realProgram != nullptr)
                device.DestroyComputeProgram(record->realProgram);
            DeleteThreadedResource(record);
            break;
        }
        case kGfxCmdBeginComputeEncoding:
        {
            auto* record = stream.ReadValueType<ClientComputeProgram*>(8);
            if (record->realProgram == nullptr)
                ReportMissingObject(id);
            else
                device.BeginComputeEncoding(record->realProgram);
            break;
        }
        case kGfxCmdDispatchComputeProgram:
        {
            auto* record = stream.ReadValueType<ClientComputeProgram*>(8);
            const auto x = stream.ReadValueType<uint32_t>();
            const auto y = stream.ReadValueType<uint32_t>();
            const auto z = stream.ReadValueType<uint32_t>();
            if (record->realProgram == nullptr)
                ReportMissingObject(id);
            else
                device.DispatchComputeProgram(record->realProgram, x, y, z);
            break;
        }
        case kGfxCmdDispatchComputeProgramIndirect:
        {
            auto* record = stream.ReadValueType<ClientComputeProgram*>(8);
            const auto arguments = stream.ReadValueType<uint32_t>();
            const auto offset = stream.ReadValueType<uint32_t>();
            if (record->realProgram == nullptr)
                ReportMissingObject(id);
            else
                device.DispatchComputeProgramIndirect(record->realProgram, arguments, offset);
            break;
        }
        case kGfxCmdResolveComputeProgramResources:
        case kGfxCmdCreateSparseTexture:
        case kGfxCmdCaptureScreenshot:
        case kGfxCmdReadbackImage:
        case kGfxCmdSetActiveContext:
            RunSynchronousCommand(stream, id);
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            m_ReplySemaphore.Signal();
            return;
        case kGfxCmdUploadSparseTextureTile:
        {
            const auto* w = static_cast<const uint32_t*>(stream.GetReadDataPointer(24, 4));
            const uint32_t words[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
            const void* data = words[4] != 0 ? ReadPayload(stream, words[4], false) : nullptr;
            device.UploadSparseTextureTile(TextureID{words[0]}, int32_t(words[1]), int32_t(words[2]), int32_t(words[3]),
                                           static_cast<const uint8_t*>(data), int32_t(words[4]), int32_t(words[5]));
            break;
        }
        case kGfxCmdDrawNullGeometryIndirect:
        {
            const auto* w = static_cast<const uint32_t*>(stream.GetReadDataPointer(12, 4));
            device.DrawNullGeometryIndirect(int32_t(w[0]), w[1], w[2]);
            break;
        }
        case kGfxCmdDrawIndexedNullGeometry:
        {
            const auto topology = stream.ReadValueType<int32_t>();
            GfxBuffer* indices = RealBuffer(stream.ReadValueType<const GfxBuffer*>(8));
            const auto indexCount = stream.ReadValueType<int32_t>();
            const auto instanceCount = stream.ReadValueType<int32_t>();
            const auto startIndex = stream.ReadValueType<uint32_t>();
            if (indices == nullptr)
                ReportMissingObject(id);
            else
                device.DrawIndexedNullGeometry(topology, indices, indexCount, instanceCount, startIndex);
            break;
        }
        case kGfxCmdDrawIndexedNullGeometryIndirect:
        {
            const auto topology = stream.ReadValueType<int32_t>();
            GfxBuffer* indices = RealBuffer(stream.ReadValueType<const GfxBuffer*>(8));
            const auto arguments = stream.ReadValueType<uint32_t>();
            const auto offset = stream.ReadValueType<uint32_t>();
            if (indices == nullptr)
                ReportMissingObject(id);
            else
                device.DrawIndexedNullGeometryIndirect(topology, indices, arguments, offset);
            break;
        }
        case kGfxCmdCreateGPUSkinPoseBuffer:
        {
            auto* wrapper = stream.ReadValueType<ThreadedGPUSkinPoseBuffer*>(8);
            wrapper->realBuffer = device.CreateGPUSkinPoseBuffer();
            break;
        }
        case kGfxCmdDeleteGPUSkinPoseBuffer:
        {
            // A pose buffer the device never made goes without the device's delete.
            auto* wrapper = stream.ReadValueType<ThreadedGPUSkinPoseBuffer*>(8);
            if (wrapper->realBuffer != nullptr)
                device.DeleteGPUSkinPoseBuffer(wrapper->realBuffer);
            DeleteThreadedResource(wrapper);
            break;
        }
        case kGfxCmdUpdateSkinPoseBuffer:
        {
            auto* wrapper = stream.ReadValueType<ThreadedGPUSkinPoseBuffer*>(8);
            const auto boneCount = stream.ReadValueType<uint32_t>();
            const void* bones = ReadPayload(stream, boneCount * uint32_t(sizeof(Matrix4x4f)), false);
            if (wrapper->realBuffer == nullptr)
                ReportMissingObject(id);
            else
                device.UpdateSkinPoseBuffer(wrapper->realBuffer, static_cast<const Matrix4x4f*>(bones), boneCount);
            break;
        }
        case kGfxCmdSkinOnGPU:
        {
            const auto block = ReadBlock<GfxCmdSkinBlock>(stream, 8);
            GpuSkinningInfo info = {};
            info.sourceStride = block.sourceStride;
            info.skinBuffer = RealBuffer(block.skinBuffer);
            info.vertexCount = block.vertexCount;
            info.bonesPerVertex = block.bonesPerVertex;
            info.channelFlags = block.channelFlags;
            info.lastThisFrame = block.lastThisFrame != 0;
            GfxBuffer* destination = RealBuffer(block.destination);
            GfxBuffer* source = RealBuffer(block.source);
            auto* pose = static_cast<GpuSkinPoseBuffer*>(block.poseBuffer);
            if (destination == nullptr || source == nullptr ||
                (block.skinBuffer != nullptr && info.skinBuffer == nullptr))
                ReportMissingObject(id);
            else
                device.SkinOnGPU(info, destination, RealPoseBuffer(pose), source);
            break;
        }
        case kGfxCmdEndAllGeometryJobs: device.EndAllGeometryJobSlots(); break;
        case kGfxCmdBeginDynamicBatching:
        {
            const auto block = ReadBlock<GfxCmdBeginBatchBlock>(stream, 4);
            device.BeginDynamicBatching(block.hasMask != 0 ? &block.mask : nullptr, block.availableChannels,
                                        block.stride, block.vertexFormat, block.vertexCount, block.indexCount,
                                        block.topology);
            break;
        }
        case kGfxCmdDynamicBatchMesh:
        {
            const auto block = ReadBlock<GfxCmdBatchMeshBlock>(stream, 4);
            // The vertices are kept apart: reading the indices may reuse the scratch memory.
            m_BatchVertices.clear();
            if (block.hasVertices != 0)
            {
                const uint32_t bytes = block.vertexCount * block.stride;
                const auto* data = static_cast<const uint8_t*>(ReadPayload(stream, bytes, false));
                m_BatchVertices.assign(data, data + bytes);
            }
            // The copy starts at the range's first vertex: the indices are moved down with it.
            m_BatchIndices.clear();
            if (block.hasIndices != 0)
            {
                const auto* data = static_cast<const uint16_t*>(ReadPayload(stream, block.indexCount * 2u, false));
                m_BatchIndices.assign(data, data + block.indexCount);
                for (uint16_t& index : m_BatchIndices)
                    index = uint16_t(index - block.firstVertex);
            }
            DynamicBatchMatrix matrix;
            std::memcpy(matrix.objectToWorld.m_Data, block.matrix, sizeof(block.matrix));
            const DynamicBatchVertexData vertices = {block.hasVertices != 0 ? m_BatchVertices.data() : nullptr,
                                                     block.stride, block.channels};
            static const uint16_t kNoIndex = 0;
            device.DynamicBatchMesh(matrix, vertices, 0, block.vertexCount,
                                    block.hasIndices != 0 ? (m_BatchIndices.empty() ? &kNoIndex : m_BatchIndices.data())
                                                          : nullptr,
                                    block.indexCount, block.transformFlags);
            break;
        }
        case kGfxCmdEndDynamicBatching: device.EndDynamicBatching(stream.ReadValueType<uint32_t>()); break;
        case kGfxCmdScheduleGeometryJobs:
        {
            auto* function = reinterpret_cast<GeometryJobFunc*>(stream.ReadValueType<void*>(8));
            const uint32_t count = stream.ReadValueType<uint32_t>();
            const auto* written = static_cast<const GeometryJobInstruction*>(
                stream.GetReadDataPointer(count * uint32_t(sizeof(GeometryJobInstruction)), 8));
            m_GeometryJobs.assign(written, written + count);
            for (GeometryJobInstruction& job : m_GeometryJobs)
            {
                // A refused buffer maps nothing: the job sees no memory for it.
                for (GfxBuffer** buffer : {&job.vertexBuffer, &job.indexBuffer})
                {
                    if (*buffer == nullptr)
                        continue;
                    GfxBuffer* real = RealBuffer(*buffer);
                    if (real == nullptr)
                        ReportMissingObject(id);
                    *buffer = real;
                }
            }
            device.ScheduleGeometryJobsOnCheckedSlots(function, m_GeometryJobs.data(), count);
            break;
        }
        case kGfxCmdEndGeometryJob: device.EndGeometryJobSlot(stream.ReadValueType<uint32_t>()); break;
        case kGfxCmdReleaseSharedMeshData:
            device.ReleaseSharedMeshData(stream.ReadValueType<ThreadSharedObject*>(8));
            break;
        case kGfxCmdReleaseSharedTextureData:
            device.ReleaseSharedTextureData(stream.ReadValueType<ThreadSharedObject*>(8));
            break;
        case kGfxCmdReleaseThreadSharedObject:
            device.ReleaseThreadSharedObject(stream.ReadValueType<ThreadSharedObject*>(8));
            break;
        case kGfxCmdRegisterNativeTexture:
        {
            const auto block = ReadBlock<GfxCmdNativeTextureBlock>(stream, 8);
            device.RegisterNativeTexture(TextureID{block.texture}, block.nativeTexture, block.dimension);
            break;
        }
        case kGfxCmdUnregisterNativeTexture:
            device.UnregisterNativeTexture(TextureID{stream.ReadValueType<uint32_t>()});
            break;
        case kGfxCmdInvokePluginRenderCallbacks:
            device.InvokePluginRenderCallbacks(stream.ReadValueType<int32_t>());
            break;
        case kGfxCmdIssuePluginEvent:
        {
            auto* callback = reinterpret_cast<GfxPluginRenderingEvent*>(stream.ReadValueType<void*>(8));
            device.IssuePluginEvent(callback, stream.ReadValueType<int32_t>());
            break;
        }
        case kGfxCmdSetComputeBufferData:
        {
            const auto buffer = stream.ReadValueType<uint32_t>();
            const auto size = static_cast<uint32_t>(stream.ReadValueType<uint64_t>(8));
            m_Scratch.resize(size);
            stream.ReadStreamingData(m_Scratch.data(), size, 4, kGfxStreamChunkSize);
            device.SetComputeBufferData(buffer, size != 0 ? m_Scratch.data() : nullptr, size);
            break;
        }
        case kGfxCmdGetComputeBufferData:
        {
            const auto buffer = stream.ReadValueType<uint32_t>();
            const auto size = static_cast<uint32_t>(stream.ReadValueType<uint64_t>(8));
            void* destination = stream.ReadValueType<void*>(8);
            device.GetComputeBufferData(buffer, destination, size);
            stream.ReadReleaseData();
            ++m_CommandCounts[id - kGfxCmdFirst];
            m_LastCommand = id;
            m_ReplySemaphore.Signal();
            return;
        }
        case kGfxCmdSetComputeBufferCounterValue:
        {
            const auto* w = static_cast<const uint32_t*>(stream.GetReadDataPointer(8, 4));
            device.SetComputeBufferCounterValue(w[0], w[1]);
            break;
        }
        case kGfxCmdCopyComputeBufferCount:
        {
            const auto source = stream.ReadValueType<uint32_t>();
            const auto destination = stream.ReadValueType<uint32_t>();
            device.CopyComputeBufferCount(source, destination, stream.ReadValueType<uint32_t>());
            break;
        }
        case kGfxCmdSetRandomWriteTargetTexture:
        {
            const auto index = stream.ReadValueType<int32_t>();
            device.SetRandomWriteTargetTexture(index, TextureID{stream.ReadValueType<uint32_t>()});
            break;
        }
        case kGfxCmdSetRandomWriteTargetBuffer:
        {
            const auto index = stream.ReadValueType<int32_t>();
            device.SetRandomWriteTargetBuffer(index, stream.ReadValueType<uint32_t>());
            break;
        }
        case kGfxCmdClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
        case kGfxCmdCreateComputeBuffer:
        {
            const auto buffer = stream.ReadValueType<uint32_t>();
            const auto count = static_cast<uint32_t>(stream.ReadValueType<uint64_t>(8));
            const auto stride = static_cast<uint32_t>(stream.ReadValueType<uint64_t>(8));
            device.CreateComputeBuffer(buffer, count, stride, stream.ReadValueType<uint32_t>());
            break;
        }
        case kGfxCmdCreateComputeConstantBuffers:
        {
            // One device call makes them all; each record receives its identifier.
            const uint32_t count = std::min(stream.ReadValueType<uint32_t>(), kMaxConstantBuffersPerCall);
            ClientConstantBuffer* records[kMaxConstantBuffersPerCall] = {};
            uint32_t sizes[kMaxConstantBuffersPerCall] = {};
            ComputeBufferID ids[kMaxConstantBuffersPerCall] = {};
            for (uint32_t i = 0; i < count; ++i)
            {
                records[i] = stream.ReadValueType<ClientConstantBuffer*>(8);
                sizes[i] = records[i]->size;
            }
            device.CreateComputeConstantBuffers(count, sizes, ids);
            for (uint32_t i = 0; i < count; ++i)
                records[i]->realId = ids[i];
            break;
        }
        case kGfxCmdDestroyComputeConstantBuffers:
        {
            const uint32_t count = std::min(stream.ReadValueType<uint32_t>(), kMaxConstantBuffersPerCall);
            ComputeBufferID ids[kMaxConstantBuffersPerCall] = {};
            for (uint32_t i = 0; i < count; ++i)
            {
                auto* record = stream.ReadValueType<ClientConstantBuffer*>(8);
                ids[i] = record->realId;
                DeleteThreadedResource(record);
            }
            device.DestroyComputeConstantBuffers(count, ids);
            break;
        }
        case kGfxCmdUpdateComputeConstantBuffers:
        {
            const uint32_t count = std::min(stream.ReadValueType<uint32_t>(), kMaxConstantBuffersPerCall);
            const uint32_t mask = stream.ReadValueType<uint32_t>();
            ComputeBufferID ids[kMaxConstantBuffersPerCall] = {};
            uint32_t sizes[kMaxConstantBuffersPerCall] = {};
            bool hasValues = false;
            for (uint32_t i = 0; i < count; ++i)
            {
                const auto* record = stream.ReadValueType<ClientConstantBuffer*>(8);
                ids[i] = record != nullptr ? record->realId : 0u;
                // A buffer the device did not make: its identifier 0 names nothing there.
                if (ids[i] == 0)
                    ReportMissingObject(id);
                sizes[i] = stream.ReadValueType<uint32_t>();
                stream.ReadValueType<uint32_t>(); // where its values start: they follow each other
                hasValues = stream.ReadValueType<uint32_t>() != 0;
            }
            const auto size = static_cast<uint32_t>(stream.ReadValueType<uint64_t>(8));
            m_Scratch.resize(size);
            stream.ReadStreamingData(m_Scratch.data(), size, 4, kGfxStreamChunkSize);
            device.UpdateComputeConstantBuffers(count, ids, sizes, hasValues ? m_Scratch.data() : nullptr, &mask);
            break;
        }
        case kGfxCmdUpdateComputeResources:
        {
            // Three lists of identifiers, each a count and its entries.
            uint32_t counts[3] = {};
            std::vector<uint32_t>& lists = m_ResourceLists;
            lists.clear();
            size_t starts[3] = {};
            for (int32_t list = 0; list < 3; ++list)
            {
                counts[list] = stream.ReadValueType<uint32_t>();
                starts[list] = lists.size();
                for (uint32_t i = 0; i < counts[list]; ++i)
                    lists.push_back(stream.ReadValueType<uint32_t>());
            }
            auto listData = [&](int32_t list) { return counts[list] != 0 ? lists.data() + starts[list] : nullptr; };
            device.UpdateComputeResources(counts[0], listData(0), counts[1], listData(1), counts[2], listData(2));
            break;
        }
        case kGfxCmdDestroyComputeBuffer: device.DestroyComputeBuffer(stream.ReadValueType<uint32_t>()); break;
        case kGfxCmdDestroyGpuProgram: device.DestroyGpuProgram(stream.ReadValueType<GpuProgram*>(8)); break;
        case kGfxCmdAsyncResourceUpload:
        {
            const auto timeSlice = stream.ReadValueType<int32_t>();
            const auto bufferSize = stream.ReadValueType<uint32_t>();
            device.AsyncResourceUpload(timeSlice, bufferSize, stream.ReadValueType<uint32_t>());
            break;
        }
        case kGfxCmdSyncAsyncResourceUpload:
        {
            const auto timeSlice = stream.ReadValueType<int32_t>();
            const auto block = ReadBlock<GfxCmdSyncUploadBlock>(stream, 8);
            device.SyncAsyncResourceUpload(timeSlice, static_cast<uint32_t>(block.request),
                                           static_cast<uint32_t>(block.bufferSize), stream.ReadValueType<uint32_t>());
            break;
        }
        case kGfxCmdSendVRDeviceEvent:
        {
            const auto block = ReadBlock<GfxCmdVREventBlock>(stream, 8);
            device.SendVRDeviceEvent(block.code, intptr_t(block.data));
            break;
        }
        case kGfxCmdSetStereoTarget: device.SetStereoTarget(stream.ReadValueType<int32_t>()); break;
        case kGfxCmdSetSinglePassStereo: device.SetSinglePassStereo(stream.ReadValueType<int32_t>()); break;
        case kGfxCmdSetTextureName:
        {
            const auto* w = static_cast<const uint32_t*>(stream.GetReadDataPointer(8, 4));
            const TextureID texture{w[0]};
            device.SetTextureName(texture, ReadGfxNameData(stream, w[1]));
            break;
        }
        case kGfxCmdSetRenderSurfaceName:
        case kGfxCmdSetBufferName:
        case kGfxCmdSetGpuProgramName:
        {
            const auto block = ReadBlock<GfxCmdNamedObjectBlock>(stream, 8);
            const char* name = ReadGfxNameData(stream, block.size);
            if (id == kGfxCmdSetRenderSurfaceName)
                device.SetRenderSurfaceName(RealSurface(block.object), name);
            else if (id == kGfxCmdSetBufferName)
            {
                if (GfxBuffer* real = RealBuffer(static_cast<const GfxBuffer*>(block.object)))
                    device.SetBufferName(real, name);
                else
                    ReportMissingObject(id);
            }
            else
                device.SetGpuProgramName(static_cast<GpuProgram*>(const_cast<void*>(block.object)), name);
            break;
        }
        case kGfxCmdSetActiveDisplay: device.SetActiveDisplay(stream.ReadValueType<uint32_t>()); break;
        default:
            // An assigned identifier this device does not send: its fields are unknown, so
            // nothing can be skipped.
            ReportUnhandledCommand(m_LastCommand, id, stream);
            m_LastCommand = id;
            return;
    }
    if (release)
        stream.ReadReleaseData();
    ++m_CommandCounts[id - kGfxCmdFirst];
    m_LastCommand = id;
}
