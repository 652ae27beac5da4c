#include "Runtime/GfxDevice/Batching/RenderNodeBatches.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
enum : uint32_t
{
    kMaxBatchMeshVertices = 300,
    kMaxBatchVertexChannelProduct = 900,
    kMaxDynamicRunVertices = 65536, // exclusive
    kMaxDynamicRunIndices = 32000,
    kMaxBatchableSubMeshIndices = 32000, // exclusive
    kMaxStaticRunIndices = 0xC000,
    kMeshesPerRecord = 64,
    kRecordsPerJobSet = 88,
    kMaxChunkIndices = 31999,
    kNeverBatchNodeFlag = 4,
    kMeshRendererType = 1,
    kRendererTypeMask = 0x3F,
    // Channels the batch jobs can fill with a default when a mesh lacks them.
    kFillableChannels = (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                        (1u << kShaderChannelTangent),
    kBlockChannels = 0x7Cu, // colour and the four texture coordinates
};

int32_t s_WorkerOverride = -1;

uint32_t BitCount(uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// Bytes a channel takes in an interleaved vertex (colours of four bytes are one word).
uint32_t ChannelBytes(const ChannelInfo& channel)
{
    static const uint8_t kFormatBytes[] = {4, 2, 1, 1, 4, 4};
    const uint32_t component = channel.format < sizeof(kFormatBytes) ? kFormatBytes[channel.format] : 4;
    return channel.format == kChannelFormatUNorm8 && channel.dimension == 4 ? 4 : component * channel.dimension;
}

// One node of a run, resolved: its captured mesh, the sub-mesh to draw and the vertex layout the
// pass's channels take in the mesh's stream.
struct ResolvedNode
{
    const RenderNode* node;
    uint32_t nodeIndex;
    uint32_t subMeshIndex;
    const MeshRenderingData* data;
    const SharedMeshData* mesh;
    const SubMesh* subMesh;
    uint32_t available;          // channels of the mask the mesh has (position always)
    const ChannelInfo* channels; // the mesh's channels (offsets inside one vertex of their stream)
    const uint8_t* vertices;     // the stream's first vertex; null without CPU data
    uint32_t stride;
    bool extraStream;
};

// False when the node has no mesh or the mesh cannot give the channels in one interleaved stream.
// `previous` (resolved for the same mask, or null) lends its mesh's layout when the node draws the
// same mesh: neighbours usually do.
bool ResolveNode(const RenderNodeQueue& queue, const RenderNodeBatchItem& item, uint32_t mask, ResolvedNode& out,
                 const ResolvedNode* previous = nullptr)
{
    const RenderNode& node = queue.GetNode(item.nodeIndex);
    const auto* data = static_cast<const MeshRenderingData*>(node.kindData);
    if (data == nullptr || data->sharedMeshData == nullptr)
        return false;
    const SharedMeshData& mesh = *data->sharedMeshData;
    if (previous != nullptr && previous->mesh == &mesh)
    {
        out.available = previous->available;
        out.channels = previous->channels;
        out.vertices = previous->vertices;
        out.stride = previous->stride;
    }
    else
    {
        if (mesh.m_SubMeshes.empty())
            return false;
        const VertexData& vertexData = mesh.m_VertexData;
        if (!vertexData.HasChannel(kShaderChannelVertex))
            return false;
        const uint32_t stream = vertexData.GetChannel(kShaderChannelVertex).stream;
        out.available = (vertexData.GetChannelMask() & mask) | 1u;
        for (uint32_t bits = out.available & kShaderChannelsAll; bits != 0; bits &= bits - 1)
        {
            const int32_t c = __builtin_ctz(bits);
            const ChannelInfo& channel = vertexData.GetChannel(c);
            if (channel.stream != stream)
                return false;
        }
        out.channels = vertexData.GetChannels();
        const StreamInfo& info = vertexData.GetStream(int32_t(stream));
        out.vertices = vertexData.GetData() != nullptr ? vertexData.GetData() + info.offset : nullptr;
        out.stride = info.stride;
    }
    out.node = &node;
    out.nodeIndex = item.nodeIndex;
    const uint32_t last = uint32_t(mesh.m_SubMeshes.size()) - 1;
    out.subMeshIndex = std::min(item.subMesh, last);
    out.data = data;
    out.mesh = &mesh;
    out.subMesh = &mesh.m_SubMeshes[out.subMeshIndex];
    // The renderer type lies on a line of the node nothing else here reads: only looked at when
    // it matters.
    out.extraStream = data->stream0Replacement != nullptr || data->extraStreamSource != nullptr ||
                      (data->additionalSharedMeshData != nullptr &&
                       (node.rendererData.m_Flags & kRendererTypeMask) == kMeshRendererType);
    return true;
}

bool SameLayout(const ResolvedNode& a, const ResolvedNode& b)
{
    if (a.available != b.available || a.stride != b.stride)
        return false;
    if (a.channels == b.channels)
        return true;
    for (uint32_t bits = a.available & kShaderChannelsAll; bits != 0; bits &= bits - 1)
    {
        const int32_t c = __builtin_ctz(bits);
        if (std::memcmp(&a.channels[c], &b.channels[c], sizeof(ChannelInfo)) != 0)
            return false;
    }
    return true;
}

// Dynamic runs only need the same formats of the copied channels (offsets are each mesh's own).
bool SameBatchFormats(const ResolvedNode& a, const ResolvedNode& b, uint32_t mask)
{
    if (a.available != b.available)
        return false;
    for (int32_t c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        const ChannelInfo& x = a.channels[c];
        const ChannelInfo& y = b.channels[c];
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// Nodes of one static batch draw from one combined mesh: its captured data is their identifier.
bool SameStaticBatch(const ResolvedNode& a, const ResolvedNode& b)
{
    return a.mesh == b.mesh && a.node->meshBatchingID == b.node->meshBatchingID;
}

bool IsStatic(const RenderNode& node)
{
    return node.rendererData.m_StaticBatchSubMeshCount != 0;
}

bool NodeIsBatchable(const ResolvedNode& r, uint32_t mask)
{
    const SubMesh& s = *r.subMesh;
    if (r.vertices == nullptr || s.indexCount >= kMaxBatchableSubMeshIndices)
        return false;
    if (uint64_t(s.firstByte / 2) + s.indexCount > r.mesh->GetIndexCount())
        return false;
    if (uint64_t(s.firstVertex) + s.vertexCount > r.mesh->m_VertexData.GetVertexCount())
        return false;
    return IsDynamicallyBatchable(*r.mesh, mask, s.vertexCount);
}

// Indices a run counts for a node: strips add three per join.
uint32_t RunIndices(const ResolvedNode& r, bool join)
{
    return r.subMesh->indexCount + (join && r.subMesh->topology == kPrimitiveTriangleStrip ? 3 : 0);
}

// ---- Dynamic batches --------------------------------------------------------------------------

// What the nodes drawing one sub-mesh of one mesh with one normal matrix share: the range read,
// the layout and the transform kernel chosen for it. The drawing call that makes them waits for
// its jobs, so they live in that call.
struct BatchGeometry
{
    BatchVertexKernel kernel;
    const uint8_t* source;   // the range's first position
    const uint8_t* copy;     // the range's first copied block; null: none
    const uint16_t* indices; // the sub-mesh's first index
    uint64_t copyWord;
    uint32_t stride;
    int32_t normalOffset; // relative to the position, -1: absent
    int32_t tangentOffset;
    uint32_t flags;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t indexCount;
};

struct BatchMesh
{
    const Matrix4x4f* matrix; // the node's: the queue outlives the jobs
    const BatchGeometry* geometry;
};

struct BatchRecord
{
    int32_t topology;
    uint32_t baseVertex;
    uint32_t joinIndex; // strips: the last index of the mesh before this record (0xFFFFFFFF none)
    uint32_t available;
    uint32_t stride;
    uint32_t meshCount;
    uint32_t indexCount;
    uint32_t vertexCount;
    BatchMesh meshes[kMeshesPerRecord];
};

struct BatchJobSet
{
    DynamicVBOGeometryJobSet set;
    BatchRecord* records;
};

// Where the copied block of channels 2-6 starts in a mesh vertex and how many bytes it takes.
bool CopyBlock(const ResolvedNode& r, uint32_t& start, uint32_t& bytes)
{
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (int32_t c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        if ((r.available & (1u << c)) != 0)
        {
            const ChannelInfo& channel = r.channels[c];
            lo = std::min<uint32_t>(lo, channel.offset);
            hi = std::max<uint32_t>(hi, channel.offset + ChannelBytes(channel));
        }
    if (lo == 0xFFFFFFFFu)
        return false;
    start = lo;
    bytes = (hi - lo + 3) & ~3u;
    return true;
}

// The batch's vertex layout: position, normal, filled colour, filled texture coordinate 0, the
// copied block, tangent (the order the transform kernels write). Returns the stride.
uint32_t BatchLayout(const ResolvedNode& r, uint32_t fillFlags, VertexChannelsInfo& out)
{
    out = {};
    out.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    uint32_t offset = 12;
    if ((r.available & (1u << kShaderChannelNormal)) != 0 || (fillFlags & kBatchFillNormal) != 0)
    {
        out.channels[kShaderChannelNormal] = {0, uint8_t(offset), kChannelFormatFloat, 3};
        offset += 12;
    }
    if ((fillFlags & kBatchFillColor) != 0)
    {
        out.channels[kShaderChannelColor] = {0, uint8_t(offset), kChannelFormatUNorm8, 4};
        offset += 4;
    }
    if ((fillFlags & kBatchFillTexCoord) != 0)
    {
        out.channels[kShaderChannelTexCoord0] = {0, uint8_t(offset), kChannelFormatFloat, 2};
        offset += 8;
    }
    uint32_t start = 0, bytes = 0;
    if (CopyBlock(r, start, bytes))
    {
        for (int32_t c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
            if ((r.available & (1u << c)) != 0)
            {
                ChannelInfo channel = r.channels[c];
                channel.stream = 0;
                channel.offset = uint8_t(offset + channel.offset - start);
                out.channels[c] = channel;
            }
        offset += bytes;
    }
    if ((r.available & (1u << kShaderChannelTangent)) != 0 || (fillFlags & kBatchFillTangent) != 0)
    {
        out.channels[kShaderChannelTangent] = {0, uint8_t(offset), kChannelFormatFloat, 4};
        offset += 16;
    }
    return offset;
}

uint32_t FillFlagsFor(uint32_t missing)
{
    uint32_t flags = 0;
    if ((missing & (1u << kShaderChannelNormal)) != 0)
        flags |= kBatchFillNormal;
    if ((missing & (1u << kShaderChannelColor)) != 0)
        flags |= kBatchFillColor;
    if ((missing & (1u << kShaderChannelTexCoord0)) != 0)
        flags |= kBatchFillTexCoord;
    if ((missing & (1u << kShaderChannelTangent)) != 0)
        flags |= kBatchFillTangent;
    return flags;
}

// Indices a mesh writes into the chunk.
uint32_t WrittenIndices(int32_t topology, uint32_t indexCount, bool join)
{
    if (topology == kPrimitiveQuads)
        return (indexCount / 4) * 6;
    if (topology == kPrimitiveTriangleStrip)
        return indexCount + (join ? 2 : 0) + (indexCount & 1);
    return indexCount;
}

void BatchJob(DynamicVBOGeometryJobSet* set, uint32_t index)
{
    const DynamicVBOGeometryJobData& entry = set->entries[index];
    if (entry.vertexData == nullptr || entry.indexData == nullptr)
        return;
    const BatchRecord& record = reinterpret_cast<BatchJobSet*>(set)->records[index];
    auto* vertexWrite = static_cast<uint8_t*>(entry.vertexData);
    auto* indexWrite = static_cast<uint16_t*>(entry.indexData);
    const bool strip = record.topology == kPrimitiveTriangleStrip;
    const bool quads = record.topology == kPrimitiveQuads;
    uint32_t base = record.baseVertex;
    dynamic_array<uint16_t> triangles(kMemTempJobAlloc);
    for (uint32_t m = 0; m < record.meshCount; ++m)
    {
        const BatchMesh& mesh = record.meshes[m];
        const BatchGeometry& g = *mesh.geometry;
        const uint16_t* indices = g.indices;
        uint32_t count = g.indexCount;
        if (quads)
        {
            triangles.resize_uninitialized((count / 4) * 6);
            for (uint32_t q = 0; q < count / 4; ++q)
            {
                const uint16_t* c = indices + q * 4;
                const uint16_t t[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
                std::copy(t, t + 6, triangles.data() + q * 6);
            }
            indices = triangles.data();
            count = uint32_t(triangles.size());
        }
        if (strip && m == 0 && record.joinIndex != 0xFFFFFFFFu && count != 0)
        {
            // The previous record's last index is written by another job: it was noted when the
            // records were filled, so this join reads nothing of the other job's output.
            const uint32_t offset = base - g.firstVertex;
            uint16_t* out = indexWrite;
            *out++ = uint16_t(record.joinIndex);
            *out++ = uint16_t(indices[0] + offset);
            for (uint32_t i = 0; i < count; ++i)
                *out++ = uint16_t(indices[i] + offset);
            if ((count & 1) != 0)
            {
                const uint16_t last = out[-1];
                *out++ = last;
            }
            indexWrite = out;
        }
        else if (!strip)
        {
            // Lists need no joins: a straight copy with the offset added.
            RebaseBatchIndices(indexWrite, indices, count, uint16_t(base - g.firstVertex));
            indexWrite += count;
        }
        else
            indexWrite += AppendBatchIndices(indexWrite, indices, count, g.firstVertex, base, strip);
        g.kernel(vertexWrite, *mesh.matrix, g.vertexCount, g.source, g.normalOffset, g.tangentOffset, g.stride, g.copy,
                 g.copyWord, g.flags);
        base += g.vertexCount;
    }
}

void ReleaseBatchJobSet(DynamicVBOGeometryJobSet* set)
{
    LabeledFree(set, kMemTempJobAlloc);
}

uint32_t WorkerCount()
{
    if (s_WorkerOverride >= 0)
        return uint32_t(std::max(1, s_WorkerOverride));
    return uint32_t(std::max(1, JobQueue::GetWorkerThreadCount()));
}

void DrawDynamicBatchResolved(GfxDevice& device, const ResolvedNode* nodes, uint32_t count, uint32_t mask,
                              uint32_t available, int32_t topology)
{
    if (count == 0)
        return;
    device.SetBatchingMode(2);
    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t missing = mask & ~available & kFillableChannels;
    const uint32_t fillFlags = FillFlagsFor(missing);
    VertexChannelsInfo layout;
    const uint32_t stride = BatchLayout(nodes[0], fillFlags, layout);
    const bool wantsNormals = (mask & (1u << kShaderChannelNormal)) != 0;
    const uint32_t budget = std::max<uint32_t>(4000, 32000 / WorkerCount());
    const bool strip = topology == kPrimitiveTriangleStrip;
    const int32_t chunkTopology = topology == kPrimitiveQuads ? int32_t(kPrimitiveTriangles) : topology;
    // Every shared mesh referenced by a record stays alive until the chunks are drawn.
    dynamic_array<SharedMeshData*> references(kMemTempAlloc);
    references.reserve(count);
    GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();

    // Room for a geometry per node: the records point into it while their jobs run.
    dynamic_array<BatchGeometry> geometries(kMemTempAlloc);
    geometries.reserve(count);
    const SharedMeshData* lastReferenced = nullptr;
    const BatchGeometry* geometry = nullptr;
    const SubMesh* geometrySubMesh = nullptr;
    bool geometryInverse = false;
    uint32_t position = 0;
    while (position < count && vbo != nullptr)
    {
        const uint64_t startTicks = GetMonotonicTicks();
        const uint32_t recordCapacity = std::min<uint32_t>(count - position, kRecordsPerJobSet);
        const size_t bytes = sizeof(BatchJobSet) + recordCapacity * sizeof(DynamicVBOGeometryJobData) +
                             recordCapacity * sizeof(BatchRecord) + 16;
        auto* jobSet = static_cast<BatchJobSet*>(LabeledMalloc(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        if (jobSet == nullptr)
            break;
        auto* entries = reinterpret_cast<DynamicVBOGeometryJobData*>(jobSet + 1);
        auto* recordsBytes = reinterpret_cast<uint8_t*>(entries + recordCapacity);
        recordsBytes += (16 - reinterpret_cast<uintptr_t>(recordsBytes) % 16) % 16;
        jobSet->records = reinterpret_cast<BatchRecord*>(recordsBytes);
        jobSet->set.entries = entries;
        jobSet->set.userData = nullptr;
        jobSet->set.handle = device.AllocateGeometryJobHandle();

        uint32_t chunkIndices = 0, chunkVertices = 0, recordCount = 0, chunkMeshes = 0;
        uint32_t lastIndex = 0xFFFFFFFFu;
        const uint32_t firstNode = position;
        // The open record's counts stay in registers until it closes.
        BatchRecord* record = nullptr;
        uint32_t recordMeshes = 0, recordIndices = 0, recordVertices = 0;
        auto closeRecord = [&]() {
            record->meshCount = recordMeshes;
            record->indexCount = recordIndices;
            record->vertexCount = recordVertices;
            record = nullptr;
        };
        while (position < count)
        {
            const ResolvedNode& r = nodes[position];
            const bool inverse = wantsNormals && (r.node->rendererData.m_TransformType & 2) != 0;
            // Neighbours usually draw the same sub-mesh: its geometry is worked out once for them.
            if (r.subMesh != geometrySubMesh || inverse != geometryInverse)
            {
                const SubMesh& s = *r.subMesh;
                BatchGeometry& g = geometries.emplace_back();
                const int32_t positionOffset = r.channels[kShaderChannelVertex].offset;
                const uint8_t* first = r.vertices + size_t(s.firstVertex) * r.stride;
                g.source = first + positionOffset;
                g.indices = r.mesh->GetIndexData() + s.firstByte / 2;
                g.stride = r.stride;
                g.normalOffset = (available & (1u << kShaderChannelNormal)) != 0
                                     ? int32_t(r.channels[kShaderChannelNormal].offset) - positionOffset
                                     : -1;
                g.tangentOffset = (available & (1u << kShaderChannelTangent)) != 0
                                      ? int32_t(r.channels[kShaderChannelTangent].offset) - positionOffset
                                      : -1;
                uint32_t blockStart = 0, blockBytes = 0;
                const bool block = CopyBlock(r, blockStart, blockBytes);
                g.copy = block ? first + blockStart : nullptr;
                g.copyWord = MakeBatchCopyWord(block ? blockBytes : 0, r.stride);
                g.flags = fillFlags | (inverse ? uint32_t(kBatchInverseTransposeNormals) : 0u);
                g.firstVertex = s.firstVertex;
                g.vertexCount = s.vertexCount;
                g.indexCount = s.indexCount;
                g.kernel = SelectBatchVertexKernel(g.normalOffset >= 0, g.tangentOffset >= 0, g.copy != nullptr,
                                                   g.copyWord, g.stride, g.flags);
                geometry = &g;
                geometrySubMesh = r.subMesh;
                geometryInverse = inverse;
            }
            const BatchGeometry& g = *geometry;
            const uint32_t written = WrittenIndices(topology, g.indexCount, chunkVertices != 0);
            if (chunkMeshes != 0 && chunkIndices + written > kMaxChunkIndices)
                break;
            if (record != nullptr && (recordMeshes == kMeshesPerRecord || recordIndices >= budget))
                closeRecord();
            if (record == nullptr)
            {
                if (recordCount == recordCapacity)
                    break;
                record = &jobSet->records[recordCount++];
                record->topology = topology;
                record->baseVertex = chunkVertices;
                record->joinIndex = strip && chunkVertices != 0 ? lastIndex : 0xFFFFFFFFu;
                record->available = available;
                record->stride = stride;
                recordMeshes = recordIndices = recordVertices = 0;
            }
            record->meshes[recordMeshes++] = {&r.node->rendererData.m_WorldMatrix, &g};
            // One reference per run of nodes sharing a mesh keeps its data alive for the jobs.
            if (r.mesh != lastReferenced)
            {
                auto* shared = const_cast<SharedMeshData*>(r.mesh);
                shared->AddRef();
                references.push_back(shared);
                lastReferenced = r.mesh;
            }
            if (strip && g.indexCount != 0)
                lastIndex = g.indices[g.indexCount - 1] - g.firstVertex + chunkVertices;
            recordIndices += written;
            recordVertices += g.vertexCount;
            chunkIndices += written;
            chunkVertices += g.vertexCount;
            ++chunkMeshes;
            ++position;
        }
        if (record != nullptr)
            closeRecord();
        for (uint32_t i = 0; i < recordCount; ++i)
        {
            const BatchRecord& rec = jobSet->records[i];
            entries[i] = {nullptr, nullptr, rec.vertexCount, rec.indexCount, stride};
        }
        DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
        const uint32_t handle = jobSet->set.handle;
        device.ScheduleDynamicVBOGeometryJobs(&BatchJob, &ReleaseBatchJobSet, &jobSet->set, recordCount, chunkTopology,
                                              &chunk);
        const bool written = chunk.vertexData != nullptr && chunk.indexData != nullptr;
        device.EndGeometryJob(handle);
        if (!written)
            continue;
        if (ShaderPropertySheet* sheet = nodes[firstNode].node->rendererData.m_CustomProperties)
            device.SetShaderPropertiesShared(*sheet);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrixAndType(identity, 0);
        vbo->DrawChunk(chunk, mask, available | missing, device.GetVertexDeclaration(layout));
        stats.batches += 1;
        stats.batchedCalls += int32_t(chunkMeshes);
        stats.batchedTriangles += PrimitiveCountForIndices(chunkTopology, int32_t(chunkIndices));
        stats.batchedVertices += int32_t(chunkVertices);
        stats.dynamicBatchingTicks += GetMonotonicTicks() - startTicks;
    }
    for (SharedMeshData* shared : references)
        device.ReleaseSharedMeshData(shared);
    device.SetBatchingMode(0);
}

// ---- Static batches and single draws ----------------------------------------------------------

void DrawStaticBatchResolved(GfxDevice& device, const ResolvedNode* nodes, uint32_t count, uint32_t mask)
{
    device.SetBatchingMode(1);
    device.SetWorldMatrixAndType(nodes[0].node->rendererData.m_WorldMatrix, 0);
    MeshBuffers buffers;
    if (GatherMeshBuffers(*nodes[0].data, mask, buffers, 0, false))
    {
        dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
        ranges.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const SubMesh& s = *nodes[i].subMesh;
            int32_t topology = s.topology;
            uint32_t firstByte = s.firstByte, indexCount = s.indexCount;
            if (topology == kPrimitiveQuads)
            {
                topology = kPrimitiveTriangles;
                firstByte = s.trianglesFirstByte;
                indexCount = s.trianglesIndexCount;
            }
            if (!ranges.empty())
            {
                DrawBuffersRange& previous = ranges.back();
                if (previous.topology == topology && previous.firstIndexByte + previous.indexCount * 2 == firstByte)
                {
                    const uint32_t lo = std::min(previous.firstVertex, s.firstVertex);
                    const uint32_t hi =
                        std::max(previous.firstVertex + previous.vertexCount, s.firstVertex + s.vertexCount);
                    previous.indexCount += indexCount;
                    previous.firstVertex = lo;
                    previous.vertexCount = hi - lo;
                    continue;
                }
            }
            ranges.push_back({topology, firstByte, indexCount, 0, s.firstVertex, s.vertexCount, 1});
        }
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.data(),
                           int32_t(ranges.size()), buffers.vertexDeclaration);
    }
    device.SetBatchingMode(0);
}

void DrawSingle(GfxDevice& device, const RenderNodeQueue& queue, const ResolvedNode& r, void* drawState)
{
    device.SetWorldMatrixAndType(r.node->rendererData.m_WorldMatrix, uint32_t(r.node->rendererData.m_TransformType));
    if (r.node->drawOne != nullptr)
        r.node->drawOne(queue, r.nodeIndex, drawState, int32_t(r.subMeshIndex));
}
} // namespace

uint32_t ExpandBatchChannelMask(uint32_t mask)
{
    const uint32_t block = mask & kBlockChannels;
    if (block == 0)
        return mask;
    const uint32_t low = uint32_t(__builtin_ctz(block));
    const uint32_t high = 31u - uint32_t(__builtin_clz(block));
    const uint32_t span = ((1u << (high + 1)) - 1) & ~((1u << low) - 1);
    return mask | span;
}

bool IsDynamicallyBatchable(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kMaxBatchMeshVertices)
        return false;
    const VertexData& vertexData = mesh.m_VertexData;
    if (vertexData.GetData() == nullptr || vertexData.GetVertexCount() == 0)
        return false;
    if (vertexCount * BitCount(channelMask) > kMaxBatchVertexChannelProduct)
        return false;
    return vertexData.IsBatchable();
}

void SetBatchWorkerCountOverride(int32_t workers)
{
    s_WorkerOverride = workers;
}

void DrawDynamicBatchWithJobs(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatchItem* items,
                              uint32_t count, uint32_t channelMask, uint32_t availableChannels, int32_t topology)
{
    dynamic_array<ResolvedNode> nodes(kMemTempAlloc);
    nodes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ResolvedNode r;
        if (items[i].nodeIndex < queue.GetNodeCount() && ResolveNode(queue, items[i], channelMask, r) &&
            NodeIsBatchable(r, channelMask))
            nodes.push_back(r);
    }
    DrawDynamicBatchResolved(device, nodes.data(), uint32_t(nodes.size()), channelMask, availableChannels, topology);
}

void RenderNodeBatches(const RenderNodeQueue& queue, const void* itemsPointer, uint32_t count, void* drawState)
{
    if (count == 0 || itemsPointer == nullptr || !IsGfxDevice())
        return;
    const auto* items = static_cast<const RenderNodeBatchItem*>(itemsPointer);
    const auto* state = static_cast<const RenderNodeBatchState*>(drawState);
    GfxDevice& device = GetGfxDevice();

    // Items naming a node outside the queue are dropped with one error for the run.
    dynamic_array<RenderNodeBatchItem> checked(kMemTempAlloc);
    uint32_t nodeCount = queue.GetNodeCount();
    bool outside = false;
    for (uint32_t i = 0; i < count; ++i)
        outside |= items[i].nodeIndex >= nodeCount;
    if (outside)
    {
        LogErrorMessage("Batched drawing: a run names render nodes outside its queue; they are skipped");
        checked.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            if (items[i].nodeIndex < nodeCount)
                checked.push_back(items[i]);
        items = checked.data();
        count = uint32_t(checked.size());
        if (count == 0)
            return;
    }

    if (state != nullptr && state->instancing != nullptr && state->instancing->maxInstances > 0)
    {
        DrawInstancedNodes(*state->instancing, queue, items, count, state->channels);
        return;
    }
    const RenderNode& first = queue.GetNode(items[0].nodeIndex);
    if (first.rendererData.m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*first.rendererData.m_CustomProperties);

    uint32_t requested = state != nullptr ? state->channels : 0xFFu;
    if (state == nullptr)
        if (const auto* data = static_cast<const MeshRenderingData*>(first.kindData))
            if (data->sharedMeshData != nullptr)
                requested = data->sharedMeshData->m_VertexData.GetChannelMask();
    const uint32_t mask = ExpandBatchChannelMask(requested);
    const bool batchingAllowed = state == nullptr || state->dynamicBatching;
    // Single draws hand the pass on as it came; a null pass stays null.
    void* singleState = drawState;

    dynamic_array<ResolvedNode> run(kMemTempAlloc);
    run.reserve(count);
    uint32_t i = 0;
    while (i < count)
    {
        ResolvedNode r;
        if (!ResolveNode(queue, items[i], mask, r))
        {
            ++i;
            continue;
        }
        const SubMesh& s = *r.subMesh;
        if (IsStatic(*r.node))
        {
            run.clear();
            run.push_back(r);
            uint32_t total = RunIndices(r, false);
            uint32_t j = i + 1;
            for (; j < count; ++j)
            {
                ResolvedNode next;
                if (!ResolveNode(queue, items[j], mask, next) || !IsStatic(*next.node) || !SameStaticBatch(next, r) ||
                    next.subMesh->topology != s.topology || !SameLayout(next, r))
                    break;
                const uint32_t add = RunIndices(next, true);
                if (total + add > kMaxStaticRunIndices)
                    break;
                total += add;
                run.push_back(next);
            }
            DrawStaticBatchResolved(device, run.data(), uint32_t(run.size()), mask);
            i = j;
            continue;
        }
        const bool single = r.extraStream || s.topology == kPrimitiveLineStrip ||
                            s.indexCount >= kMaxBatchableSubMeshIndices || !batchingAllowed ||
                            (r.node->batchingFlags & kNeverBatchNodeFlag) != 0 || !NodeIsBatchable(r, mask);
        if (single)
        {
            DrawSingle(device, queue, r, singleState);
            ++i;
            continue;
        }
        // Nodes are resolved straight into the run's storage (room for the rest of the items): a
        // copy of a just-written record would wait on its partial stores.
        run.resize_uninitialized(count - i);
        ResolvedNode* slots = run.data();
        slots[0] = r;
        uint32_t taken = 1;
        uint32_t vertices = s.vertexCount;
        uint32_t indices = RunIndices(r, false);
        // The last node taken whose geometry differed from the one before: every node after it
        // so far draws the same sub-mesh.
        ResolvedNode proto = r;
        uint32_t protoVertices = s.vertexCount, protoIndices = RunIndices(r, true);
        uint32_t protoLastSubMesh = uint32_t(r.mesh->m_SubMeshes.size()) - 1;
        uint32_t j = i + 1;
        for (; j < count; ++j)
        {
            ResolvedNode& next = slots[taken];
            // The common case first: the same sub-mesh again, without streams of its own. It passed
            // every check of the run already, so only the node's own flags are read.
            const RenderNode& node = queue.GetNode(items[j].nodeIndex);
            const auto* data = static_cast<const MeshRenderingData*>(node.kindData);
            if (data != nullptr && data->sharedMeshData == proto.mesh && data->stream0Replacement == nullptr &&
                data->extraStreamSource == nullptr && data->additionalSharedMeshData == nullptr &&
                std::min(items[j].subMesh, protoLastSubMesh) == proto.subMeshIndex && !IsStatic(node) &&
                (node.batchingFlags & kNeverBatchNodeFlag) == 0)
            {
                if (vertices + protoVertices >= kMaxDynamicRunVertices ||
                    indices + protoIndices > kMaxDynamicRunIndices)
                    break;
                next = proto;
                next.node = &node;
                next.nodeIndex = items[j].nodeIndex;
                next.data = data;
                vertices += protoVertices;
                indices += protoIndices;
                ++taken;
                continue;
            }
            const ResolvedNode& last = slots[taken - 1];
            if (!ResolveNode(queue, items[j], mask, next, &last) || IsStatic(*next.node) ||
                (next.node->batchingFlags & kNeverBatchNodeFlag) != 0 || next.extraStream ||
                next.subMesh->topology != s.topology)
                break;
            // The run's last node passed both checks: the same sub-mesh of the same mesh passes them
            // too.
            if (next.mesh != last.mesh || next.subMesh != last.subMesh)
                if (!NodeIsBatchable(next, mask) || !SameBatchFormats(next, r, mask))
                    break;
            const uint32_t addIndices = RunIndices(next, true);
            if (vertices + next.subMesh->vertexCount >= kMaxDynamicRunVertices ||
                indices + addIndices > kMaxDynamicRunIndices)
                break;
            vertices += next.subMesh->vertexCount;
            indices += addIndices;
            ++taken;
            if (next.mesh != proto.mesh || next.subMesh != proto.subMesh)
            {
                proto = next;
                protoVertices = next.subMesh->vertexCount;
                protoIndices = addIndices;
                protoLastSubMesh = uint32_t(next.mesh->m_SubMeshes.size()) - 1;
            }
        }
        if (taken >= 2)
            DrawDynamicBatchResolved(device, slots, taken, mask, r.available, s.topology);
        else
            DrawSingle(device, queue, r, singleState);
        i = j;
    }
}
