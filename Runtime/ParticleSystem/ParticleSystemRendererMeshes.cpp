// The renderer's mesh particles: the ranges of a preparation, the mesh jobs in one chunk, and the
// draw of mesh nodes, one draw a range.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
struct MeshJobBlock
{
    ParticleGeometryJobList list;
    DynamicVBOGeometryJobSet set;
};

ParticleSystem* MeshSystemOf(ParticleSystemRenderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}
} // namespace

void ParticleSystemRenderer::BuildMeshParticleRanges(ParticleSystemRenderer& renderer, MeshParticleRanges& ranges,
                                                     ParticleSystem& system)
{
    std::memset(&ranges, 0, sizeof(ranges));
    for (int m = 0; m < kMaxMeshes; ++m)
    {
        Mesh* mesh = renderer.m_CachedMeshes[m];
        if (mesh == nullptr || mesh->GetVertexCount() == 0)
            break;
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        MeshParticleRanges::Entry& entry = ranges.meshes[m];
        entry.data = data;
        const dynamic_array<uint16_t>& converted = renderer.m_MeshIndices[m];
        if (!converted.empty())
        {
            entry.indices = converted.data();
            entry.indexCount = int32_t(converted.size());
        }
        else
        {
            entry.indices = data->GetIndexData();
            entry.indexCount = int32_t(data->GetIndexCount());
        }
        ranges.maxMeshVertexCount = std::max(ranges.maxMeshVertexCount, int32_t(data->m_VertexData.GetVertexCount()));
        ++ranges.meshCount;
    }
    if (ranges.meshCount == 0)
        return;
    const ParticleSystemParticles& particles = system.GetParticles();
    const size_t count = particles.GetParticleCount();
    uint64_t v = 0, s = 0, r = 0;
    uint32_t n = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const MeshParticleRanges::Entry& entry =
            ranges.meshes[PickParticleMesh(particles.randomSeed[i], ranges.meshCount)];
        const uint64_t V = entry.data->m_VertexData.GetVertexCount();
        const uint64_t I = entry.indexCount >= 3 ? uint64_t(entry.indexCount) : 0u;
        if (v + V >= r + kMeshParticleRangeVertexLimit)
        {
            ranges.rangeFirstParticle[n] = int32_t(i);
            ranges.rangeVertexEnd[n] = int32_t(v);
            ranges.rangeIndexEnd[n] = int32_t(s);
            if (++n == kMaxMeshParticleRanges)
            {
                ranges.rangeCount = kMaxMeshParticleRanges;
                const uint64_t wanted =
                    std::max<uint64_t>(uint64_t(count) * ranges.meshes[0].data->m_VertexData.GetVertexCount(),
                                       kMeshParticleVertexLimit + 1);
                char message[160];
                std::snprintf(message, sizeof(message),
                              "Mesh particle system has too many vertices - some particles will be ignored (%zu "
                              "exceeds limit of %d)",
                              size_t(wanted), int(kMeshParticleVertexLimit));
                LogMessage(message, 0, __FILE__, __LINE__, kLogModeWarning, renderer.GetInstanceID());
                return;
            }
            r = v;
        }
        s += I;
        v += V;
    }
    ranges.rangeFirstParticle[n] = int32_t(count);
    ranges.rangeVertexEnd[n] = int32_t(v);
    ranges.rangeIndexEnd[n] = int32_t(s);
    ranges.rangeCount = uint16_t(n + 1);
}

bool ParticleSystemRenderer::ScheduleMeshJobs(ParticleSystemRenderer* const* renderers, size_t count, Camera& camera,
                                              const Matrix4x4f& viewMatrix, float farWidth)
{
    if (count == 0 || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const size_t setOffset = (sizeof(MeshJobBlock) + 15) & ~size_t(15);
    const size_t entriesBytes = (sizeof(DynamicVBOGeometryJobData) * count + 15) & ~size_t(15);
    const size_t bytes = setOffset + entriesBytes + sizeof(ParticleSystemGeometryJob) * count;
    uint8_t* memory = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    auto* block = new (memory) MeshJobBlock();
    auto* entries = reinterpret_cast<DynamicVBOGeometryJobData*>(memory + setOffset);
    auto* jobs = reinterpret_cast<ParticleSystemGeometryJob*>(memory + setOffset + entriesBytes);
    block->list.jobs = jobs;
    dynamic_array<ParticleSystemRenderer*> taken(kMemTempAlloc);
    taken.reserve(count);
    uint32_t jobCount = 0;
    uint32_t vertexOffset = 0, indexOffset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystemRenderer& r = *renderers[i];
        ParticleSystem* system = MeshSystemOf(r);
        if (system == nullptr || system->GetParticleCount() == 0)
            continue;
        // The mesh matrices turn particles about their axes; a system that just turned mesh
        // mode on has not made them yet.
        system->GetParticles().AddAxisOfRotation();
        ParticleSystemGeometryJob& job = jobs[jobCount];
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        BuildMeshParticleRanges(r, job.meshRanges, *system);
        if (job.meshRanges.meshCount == 0)
            continue;
        job.group = system->AcquireRenderGroup();
        SetupJobTransforms(r, *system, camera, viewMatrix, job, farWidth);
        ParticleSystemRendererData::Copy(job, r);
        job.meshCount = job.meshRanges.meshCount;
        job.meshVertexStride = r.m_VertexStride;
        std::memcpy(job.meshTexCoordFloats, r.m_MeshTexCoordFloats, sizeof(job.meshTexCoordFloats));
        if (system->GetShapeModule().alignToDirection)
            job.rendererData.renderAlignment = kParticleAlignLocal;
        if (system->GetMainSettings().moveWithTransform != kSimulationSpaceWorld)
            job.flags |= ParticleSystemGeometryJob::kLocalSpaceBit;
        // Meshes of different vertex counts are drawn in storage order (the order the ranges
        // are counted in, GenerateMeshParticles): no sort is needed for them.
        bool sameCounts = true;
        for (uint32_t m = 1; m < job.meshRanges.meshCount; ++m)
            sameCounts &= job.meshRanges.meshes[m].data->m_VertexData.GetVertexCount() ==
                          job.meshRanges.meshes[0].data->m_VertexData.GetVertexCount();
        if (!sameCounts)
            job.rendererData.sortMode = kSortNone;
        const uint32_t stride = r.m_VertexStride;
        const uint32_t vertices = job.meshRanges.TotalVertices();
        const uint32_t indices = job.meshRanges.TotalIndices();
        entries[jobCount] = {nullptr, nullptr, vertices, indices, stride};
        vertexOffset = (vertexOffset + stride - 1) / stride * stride;
        r.m_VertexByteOffset = vertexOffset;
        r.m_IndexByteOffset = indexOffset;
        r.m_SimulationToWorld = job.simulationToWorld;
        r.m_MeshRanges = job.meshRanges;
        r.m_PreparedParticleCount = uint32_t(system->GetParticleCount());
        vertexOffset += stride * vertices;
        indexOffset += 2 * indices;
        taken.push_back(&r);
        ++jobCount;
    }
    if (jobCount == 0)
    {
        LabeledFree(memory, kMemTempJobAlloc);
        return false;
    }
    block->list.count = jobCount;
    block->set.entries = entries;
    block->set.userData = &block->list;
    block->set.handle = device.AllocateGeometryJobHandle();
    const uint32_t handle = block->set.handle;
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    device.ScheduleDynamicVBOGeometryJobs(&ParticleSystemGeometryJob::Run, &ParticleSystemGeometryJob::ReleaseJobData,
                                          &block->set, jobCount, kPrimitiveTriangles, &chunk);
    for (ParticleSystemRenderer* r : taken)
        r->m_GeometryChunk = chunk;
    device.EndGeometryJob(handle);
    return true;
}

void ParticleSystemRenderer::CollectMeshDraws(const ParticleSystemRenderNodeData& data,
                                              dynamic_array<DynamicVBODrawRange>& draws)
{
    const MeshParticleRanges& ranges = data.meshRanges;
    uint32_t vertices = 0, indices = 0;
    for (uint32_t j = 0; j < ranges.rangeCount && j < kMaxMeshParticleRanges; ++j)
    {
        const uint32_t vertexEnd = uint32_t(ranges.rangeVertexEnd[j]);
        const uint32_t indexEnd = uint32_t(ranges.rangeIndexEnd[j]);
        draws.push_back({data.vertexStride, data.vertexByteOffset + data.vertexStride * vertices, vertexEnd - vertices,
                         data.indexByteOffset + 2 * indices, indexEnd - indices});
        vertices = vertexEnd;
        indices = indexEnd;
    }
}

void ParticleSystemRenderer::DrawMeshParticleNodes(const RenderNodeQueue& queue, const void* items, uint32_t count,
                                                   void* drawState)
{
    if (count == 0 || items == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const auto* list = static_cast<const RenderNodeBatchItem*>(items);
    const uint32_t wanted =
        drawState != nullptr ? static_cast<const MeshDrawPassState*>(drawState)->channels : kShaderChannelsAll;
    DrawTrailItems(queue, list, count, wanted);
    dynamic_array<DynamicVBODrawRange> draws(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (list[i].subMesh != 0)
            continue;
        const RenderNode& node = queue.GetNode(list[i].nodeIndex);
        const auto* data = static_cast<const ParticleSystemRenderNodeData*>(node.kindData);
        if (data == nullptr || data->particleCount == 0 || data->meshRanges.rangeCount == 0 ||
            !vbo->IsHandleValid(data->chunk))
            continue;
        device.SetWorldMatrixAndType(data->simulationToWorld,
                                     data->oddNegativeScale ? uint32_t(kOddNegativeScaleTransform) : 0u);
        if (node.rendererData.m_CustomProperties != nullptr)
            device.SetShaderPropertiesShared(*node.rendererData.m_CustomProperties);
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(data->channels);
        const uint32_t available = format != nullptr ? format->GetAvailableChannels() : data->channelMask;
        VertexDeclaration* declaration = format != nullptr ? format->GetVertexFormat(wanted, nullptr) : nullptr;
        draws.clear();
        CollectMeshDraws(*data, draws);
        for (const DynamicVBODrawRange& draw : draws)
            vbo->DrawChunk(data->chunk, wanted, available, declaration, &draw, 1);
    }
}
