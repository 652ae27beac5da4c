#include "Runtime/Camera/SharedRendererScene.h"

#include <atomic>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
std::atomic<int32_t> s_LiveScenes{0};
PrepareSharedRendererScene* s_Prepare = nullptr;
} // namespace

// ==== Light lists =================================================================================

ForwardLightLists::ForwardLightLists() : candidates(kMemTempJobAlloc), offsets(kMemTempJobAlloc)
{
}

ForwardLightLists::~ForwardLightLists()
{
    Wait();
}

void ForwardLightLists::Wait() const
{
    WaitForJobFenceKeep(fence);
}

// ==== Scene =======================================================================================

SharedRendererScene::SharedRendererScene(MemLabelIdentifier label) : renderNodes(label), proxyVolumes(label)
{
    s_LiveScenes.fetch_add(1, std::memory_order_relaxed);
}

SharedRendererScene::~SharedRendererScene()
{
    // The light-list jobs read the queue and the lights: they finish before either goes.
    lightLists.Wait();
    ReleaseSharedLightReferences(activeLights);
    s_LiveScenes.fetch_sub(1, std::memory_order_relaxed);
}

int32_t SharedRendererScene::GetLiveCount()
{
    return s_LiveScenes.load(std::memory_order_relaxed);
}

void CopyActiveLights(const ActiveLights& from, ActiveLights& to)
{
    ReleaseSharedLightReferences(to);
    to.lights.assign(from.lights.begin(), from.lights.end());
    for (ActiveLight& record : to.lights)
        if (record.light != nullptr)
            record.light->AddRef();
    to.hasMainLight = from.hasMainLight;
    to.directionalCount = from.directionalCount;
    to.visibleSpotCount = from.visibleSpotCount;
    to.visiblePointCount = from.visiblePointCount;
    to.offScreenSpotCount = from.offScreenSpotCount;
    to.offScreenPointCount = from.offScreenPointCount;
    to.directionalShadows = from.directionalShadows;
    to.built = from.built;
}

void ReleaseSharedLightReferences(ActiveLights& lights)
{
    lights.Clear();
}

void SetSharedRendererScenePreparation(PrepareSharedRendererScene* prepare)
{
    s_Prepare = prepare;
}

PrepareSharedRendererScene* GetSharedRendererScenePreparation()
{
    return s_Prepare;
}

// ==== Per-node state ==============================================================================

bool NodeUsesLightProbes(const RenderNode& node, int32_t lightProbePass, uint32_t flags)
{
    const RendererData& data = node.rendererData;
    if (data.m_LightmapIndex < 0xFFFE || data.m_LightmapIndexDynamic < 0xFFFE)
        return false;
    const uint32_t usage = (data.m_Flags >> BaseRenderer::kLightProbeShift) & 3u;
    return (usage != 0 && lightProbePass == 1) ||
           ((data.m_Flags & BaseRenderer::kOwnProbeDataBit) != 0 && (flags & 1u) != 0);
}

void GetNodeReflectionProbeBlend(const ReflectionProbeData& snapshot, const RenderNode& node,
                                 const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& outBlend)
{
    const int32_t usage = int32_t((node.rendererData.m_Flags >> BaseRenderer::kReflectionProbeShift) & 3u);
    if (usage == 0)
    {
        outBlend = defaultBlend;
        return;
    }
    const bool anchored = node.reflectionProbeAnchorIndex != 0xFFFF;
    outBlend = SelectReflectionProbes(snapshot, node.reflectionProbeSamplingBounds,
                                      anchored ? int32_t(node.reflectionProbeAnchorIndex) : -1,
                                      anchored ? int32_t(node.reflectionProbeAnchorImportance) : -1, usage);
}

int32_t GetReplacementSubShaderIndex(const Shader* objectShader, const SharedMaterialData* material,
                                     const Shader* replacement, int32_t tagIndex)
{
    if (replacement == nullptr)
        return objectShader != nullptr ? objectShader->GetActiveSubShaderIndex() : -1;
    if (tagIndex < 0)
        return 0;
    // The material's value of the tag (its override first), else the shader's.
    int32_t value = material != nullptr ? material->FindTagOverride(tagIndex) : -1;
    if (value < 0 && objectShader != nullptr && objectShader->GetRuntimeShader() != nullptr)
        value = objectShader->GetRuntimeShader()->GetTag(tagIndex, 0);
    return replacement->FindSubShaderWithTag(tagIndex, value);
}
