// The renderer's trails: their jobs in one trail chunk per preparation, and their draw at the
// start of both draw callbacks (material 1 draws the trails).

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometryJob.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
struct TrailJobBlock
{
    ParticleTrailJobList list;
    DynamicVBOGeometryJobSet set;
};

ParticleSystem* TrailSystemOf(ParticleSystemRenderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}
} // namespace

bool ParticleSystemRenderer::ScheduleTrailJobs(ParticleSystemRenderer* const* renderers, size_t count,
                                               const Matrix4x4f& viewMatrix)
{
    if (count == 0 || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const size_t setOffset = (sizeof(TrailJobBlock) + 15) & ~size_t(15);
    const size_t entriesBytes = (sizeof(DynamicVBOGeometryJobData) * count + 15) & ~size_t(15);
    const size_t bytes = setOffset + entriesBytes + sizeof(ParticleTrailGeometryJob) * count;
    uint8_t* memory = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    auto* block = new (memory) TrailJobBlock();
    auto* entries = reinterpret_cast<DynamicVBOGeometryJobData*>(memory + setOffset);
    auto* jobs = reinterpret_cast<ParticleTrailGeometryJob*>(memory + setOffset + entriesBytes);
    block->list.jobs = jobs;
    dynamic_array<ParticleSystemRenderer*> taken(kMemTempAlloc);
    taken.reserve(count);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(viewMatrix, cameraToWorld);
    uint32_t jobCount = 0;
    uint32_t offset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystemRenderer& r = *renderers[i];
        ParticleSystem* system = TrailSystemOf(r);
        if (system == nullptr || !system->GetTrailModule().enabled)
            continue;
        const TrailModule& trail = system->GetTrailModule();
        // A draw's vertex count and byte offsets are 32-bit.
        const uint32_t vertices =
            uint32_t(std::min<uint64_t>(trail.trailVertexCount, 0xFFFFFFFFu / kParticleTrailVertexStride));
        r.m_TrailVertexCount = vertices;
        if (vertices == 0)
            continue;
        const ParticleSystemRuntimeState& state = system->GetState();
        const bool worldSimulation = system->GetMainSettings().moveWithTransform == kSimulationSpaceWorld;
        ParticleTrailGeometryJob& job = jobs[jobCount];
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        job.group = system->AcquireRenderGroup();
        job.worldTrailsInLocalSystem = trail.worldSpace && !worldSimulation;
        // World-space points (trails recorded in the world, or a world-space system) go through
        // the view matrix; local points through the simulation-to-view matrix.
        if (job.worldTrailsInLocalSystem || worldSimulation)
            job.trailViewMatrix = viewMatrix;
        else
            MultiplyMatrices4x4(viewMatrix, state.localToWorld, job.trailViewMatrix);
        job.cameraToWorld = cameraToWorld;
        job.simulationToWorld = state.localToWorld;
        job.emitterScale = state.emitterScale;
        job.sizeAffectsWidth = trail.sizeAffectsWidth;
        job.inheritParticleColor = trail.inheritParticleColor;
        job.meshMode = r.m_RenderMode == kRenderMesh;
        entries[jobCount] = {nullptr, nullptr, vertices, 0, kParticleTrailVertexStride};
        r.m_TrailVertexByteOffset = offset;
        offset += kParticleTrailVertexStride * vertices;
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
    device.ScheduleDynamicVBOGeometryJobs(&ParticleTrailGeometryJob::Run, &ParticleTrailGeometryJob::ReleaseJobData,
                                          &block->set, jobCount, kPrimitiveTriangleStrip, &chunk);
    for (ParticleSystemRenderer* r : taken)
        r->m_TrailChunk = chunk;
    device.EndGeometryJob(handle);
    return true;
}

uint32_t ParticleSystemRenderer::CollectTrailDraw(const ParticleSystemRenderNodeData& data,
                                                  DynamicVBOChunkHandle& batchChunk,
                                                  dynamic_array<DynamicVBODrawRange>& draws)
{
    // Trails are only prepared for systems with particles (in every render mode, None included).
    if (data.trailVertexCount == 0)
        return 0;
    if (batchChunk.handle == DynamicVBO::kInvalidId)
        batchChunk = data.trailChunk;
    else if (batchChunk.handle != data.trailChunk.handle)
        return 0; // another preparation's chunk: one draw reads one chunk
    draws.push_back({kParticleTrailVertexStride, data.trailVertexByteOffset, data.trailVertexCount, 0, 0});
    return data.trailVertexCount;
}

void ParticleSystemRenderer::DrawTrailItems(const RenderNodeQueue& queue, const RenderNodeBatchItem* items,
                                            uint32_t count, uint32_t wantedChannels)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    dynamic_array<DynamicVBODrawRange> draws(kMemTempAlloc);
    draws.reserve(size_t(count) * 2);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    for (uint32_t i = 0; i < count; ++i)
    {
        if (items[i].subMesh != 1)
            continue;
        const RenderNode& node = queue.GetNode(items[i].nodeIndex);
        const auto* data = static_cast<const ParticleSystemRenderNodeData*>(node.kindData);
        if (data == nullptr || !vbo->IsHandleValid(data->trailChunk))
            continue;
        if (CollectTrailDraw(*data, chunk, draws) != 0 && node.rendererData.m_CustomProperties != nullptr)
            device.SetShaderPropertiesShared(*node.rendererData.m_CustomProperties);
    }
    if (draws.empty())
        return;
    MeshVertexFormat* format = GetParticleTrailVertexFormat();
    const uint32_t available = format != nullptr ? format->GetAvailableChannels() : 0u;
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexFormat(wantedChannels, nullptr) : nullptr;
    vbo->DrawChunk(chunk, wantedChannels, available, declaration, draws.data(), uint32_t(draws.size()));
}
