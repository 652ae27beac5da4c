#include "Runtime/Camera/Lines/LineRendering.h"

#include <cstring>
#include <new>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lines/LineParameters.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The block one scheduling call hands the device: job entries, then our own job records.
struct LineJobBlock
{
    DynamicVBOGeometryJobSet set;
    DynamicVBOGeometryJobData* entries;
    LineGeometryJob* jobs;
};

void RunLineGeometryJob(DynamicVBOGeometryJobSet* set, uint32_t index)
{
    auto* block = static_cast<LineJobBlock*>(set->userData);
    LineGeometryJob& job = block->jobs[index];
    void* destination = set->entries[index].vertexData;
    if (destination != nullptr)
    {
        if (job.gather == nullptr)
            LineGeometry::Build(static_cast<LineVertex*>(destination), *job.params, job.toAlignment, job.fromAlignment,
                                job.positions, job.pointCount);
        else
        {
            Vector3f* points = static_cast<Vector3f*>(
                LabeledMalloc(sizeof(Vector3f) * job.pointCount, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            job.gather(job, points);
            LineGeometry::Build(static_cast<LineVertex*>(destination), *job.params, job.toAlignment, job.fromAlignment,
                                points, job.pointCount);
            LabeledFree(points, kMemTempAlloc);
        }
    }
    job.points->Release(job.pointsLabel);
    job.params->Release(job.params->GetLabel());
}

void FreeLineGeometryJobs(DynamicVBOGeometryJobSet* set)
{
    LabeledFree(set->userData, kMemRenderer);
}

bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

const uint32_t kLineChannels = (1u << 0) | (1u << 2) | (1u << 3);

VertexDeclaration* LineVertexDeclaration(GfxDevice& device)
{
    VertexChannelsInfo info = {};
    info.channels[0] = {0, 0, 0, 3};  // position, 3 floats
    info.channels[2] = {0, 12, 2, 4}; // colour, 4 bytes
    info.channels[3] = {0, 16, 0, 2}; // u, v
    return device.GetVertexDeclaration(info);
}
} // namespace

LineGeometryCache::LineGeometryCache()
{
    std::memset(&worldToCamera, 0, sizeof(worldToCamera));
    std::memset(&worldToClip, 0, sizeof(worldToClip));
}

bool LineGeometryCache::Matches(const DynamicVBO* vbo, uint32_t mask, const Matrix4x4f& view,
                                const Matrix4x4f& clip) const
{
    return vbo != nullptr && vbo->IsHandleValid(chunk) && cullingMask == mask && SameBits(worldToCamera, view) &&
           SameBits(worldToClip, clip);
}

void ScheduleLineGeometry(BaseRenderer* const* renderers, int32_t count, uint32_t cullingMask,
                          const Matrix4x4f& worldToCamera, const Matrix4x4f& worldToClip,
                          const LineGeometrySource& source)
{
    if (count <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const size_t n = size_t(count);
    const size_t bytes =
        sizeof(LineJobBlock) + sizeof(DynamicVBOGeometryJobData) * n + sizeof(LineGeometryJob) * n + 32;
    uint8_t* memory = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemRenderer, 0, __FILE__, __LINE__));
    auto* block = new (memory) LineJobBlock();
    block->entries = reinterpret_cast<DynamicVBOGeometryJobData*>(memory + ((sizeof(LineJobBlock) + 15) & ~size_t(15)));
    block->jobs = reinterpret_cast<LineGeometryJob*>(block->entries + n);
    // The caches given the chunk once it is known. Not part of the block: the device frees the block when the
    // jobs are done, which may be before the schedule call returns.
    dynamic_array<LineGeometryCache*> taken(kMemTempAlloc);
    taken.reserve(n);

    uint32_t jobs = 0;
    uint32_t offset = 0;
    for (size_t i = 0; i < n; ++i)
    {
        BaseRenderer& renderer = *renderers[i];
        LineGeometryCache& cache = source.cache(renderer);
        if (cache.Matches(vbo, cullingMask, worldToCamera, worldToClip) || !source.hasGeometry(renderer))
            continue;
        LineGeometryJob& job = block->jobs[jobs];
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        source.fill(renderer, worldToCamera, job);
        const uint32_t vertices = LineGeometry::GetVertexCount(*job.params, job.pointCount);
        block->entries[jobs] = {nullptr, nullptr, vertices, 0, uint32_t(sizeof(LineVertex))};
        cache.vertexByteOffset = offset;
        cache.cullingMask = cullingMask;
        cache.worldToCamera = worldToCamera;
        cache.worldToClip = worldToClip;
        offset += uint32_t(sizeof(LineVertex)) * vertices;
        taken.push_back(&cache);
        ++jobs;
    }
    if (jobs == 0)
    {
        LabeledFree(memory, kMemRenderer);
        return;
    }
    block->set.entries = block->entries;
    block->set.userData = block;
    block->set.handle = device.AllocateGeometryJobHandle();
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    const uint32_t handle = block->set.handle;
    device.ScheduleDynamicVBOGeometryJobs(&RunLineGeometryJob, &FreeLineGeometryJobs, &block->set, jobs,
                                          kPrimitiveTriangleStrip, &chunk);
    for (LineGeometryCache* cache : taken)
        cache->chunk = chunk;
    device.EndGeometryJob(handle);
}

int32_t AddLineRenderNode(BaseRenderer& renderer, int32_t baseIndex, RenderNodeQueue& queue,
                          const RenderNodeRequest& request, const LineGeometryCache& cache, uint32_t vertexCount,
                          uint32_t batchingFlags)
{
    if (baseIndex < 0)
        return baseIndex;
    RenderNode& node = queue.GetNode(uint32_t(baseIndex));
    auto* data = static_cast<LineRenderNodeData*>(request.cursor->Allocate(sizeof(LineRenderNodeData)));
    if (data == nullptr)
        return baseIndex;
    new (data) LineRenderNodeData{cache, vertexCount};
    node.kindData = data;
    node.drawOne = &DrawLineRenderNode;
    node.drawBatch = &DrawLineRenderNodeBatch;
    node.batchingFlags = batchingFlags;
    return baseIndex;
}

void DrawLineRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void*, int32_t)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const LineRenderNodeData*>(node.kindData);
    if (data == nullptr || data->vertexCount == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr || !vbo->IsHandleValid(data->cache.chunk))
        return;
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (node.rendererData.m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*node.rendererData.m_CustomProperties);
    const DynamicVBODrawRange range = {uint32_t(sizeof(LineVertex)), data->cache.vertexByteOffset, data->vertexCount, 0,
                                       0};
    vbo->DrawChunk(data->cache.chunk, kLineChannels, kLineChannels, LineVertexDeclaration(device), &range, 1);
}

void DrawLineRenderNodeBatch(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState)
{
    // Each line is its own strip: a run draws them one after another.
    const auto* list = static_cast<const uint32_t*>(items);
    for (uint32_t i = 0; i < count; ++i)
        DrawLineRenderNode(queue, list[i * 2], drawState, 0);
}
