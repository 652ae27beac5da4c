#include "Runtime/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
// Built-in vector numbers the batcher writes.
constexpr int kWorldTransformParams = 37;
constexpr int kSHAr = 63;

// The vertex channels the bound program reads: the mask its build reported, else its bindings.
uint32_t ChannelsOf(const Velmar::SubProgram* program)
{
    if (program == nullptr)
        return 0;
    if (program->sourceMap != 0)
        return program->sourceMap;
    uint32_t channels = 0;
    for (int c = 0; c < 8; ++c)
        if (program->channelSlots[c] >= 0)
            channels |= 1u << c;
    return channels;
}
} // namespace

BatchRenderer::BatchRenderer() : m_Pending(kMemTempJobAlloc)
{
}

void BatchRenderer::Init(GfxDevice& device, const RenderNodeQueue& queue, bool dynamicBatching, bool instancingWanted)
{
    m_Device = &device;
    m_Queue = &queue;
    m_Pending.clear();
    m_Pending.reserve(128);
    m_DynamicBatching = dynamicBatching;
    m_InstancingSupported = instancingWanted && GetGraphicsCaps().supportsInstancing;
    m_Instancing = false;
    m_HaveCurrent = false;
    m_CurrentDrawOne = m_CurrentDrawBatch = nullptr;
    m_CurrentCustomKey = 0;
    m_AppliedPass = nullptr;
    m_PassFlags = 0;
    m_DrawCalls = 0;
}

bool BatchRenderer::ApplyShaderPass(const SharedMaterialData& material, Velmar::Pass& pass, Shader* shader,
                                    GlobalShaderState& passContext, int32_t passIndex, uint32_t callerFlags,
                                    bool secondFlag, bool materialInstancing)
{
    (void)passIndex;
    m_Instancing = m_InstancingSupported && materialInstancing && (callerFlags & 2u) != 0;
    if (m_Instancing)
        passContext.keywords.Enable(kKeywordInstancingOn);
    else
        passContext.keywords.Disable(kKeywordInstancingOn);
    m_AppliedPass = material.ApplyPass(passContext, shader, pass, nullptr, nullptr);
    const Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const uint32_t disableMode = runtime != nullptr ? uint32_t(runtime->disableBatching) & 3u : 0u;
    // Grab passes and passes that bound nothing never join runs.
    const bool canBatch = m_AppliedPass != nullptr && pass.type == Velmar::kPassNormal;
    m_PassFlags = (canBatch ? 1u : 0u) | (secondFlag ? 2u : 0u) | (disableMode << 2);
    m_DrawState.channels = ChannelsOf(m_AppliedPass);
    // Materials cannot ask for instancing yet, so no pass hands the batcher an instancing layout.
    m_DrawState.instancing = nullptr;
    m_DrawState.dynamicBatching = m_DynamicBatching && !secondFlag;
    return m_AppliedPass != nullptr;
}

void BatchRenderer::RememberNode(uint32_t nodeIndex)
{
    m_PropertyBlockKey = m_Queue->GetNode(nodeIndex).propertySheetHash;
}

void BatchRenderer::Add(uint32_t nodeIndex, uint32_t subMesh)
{
    if (m_AppliedPass == nullptr)
        return;
    const RenderNode& node = m_Queue->GetNode(nodeIndex);
    const void* drawOne = reinterpret_cast<const void*>(node.drawOne);
    const void* drawBatch = reinterpret_cast<const void*>(node.drawBatch);
    if (!m_HaveCurrent || drawOne != m_CurrentDrawOne || drawBatch != m_CurrentDrawBatch ||
        node.batchingFlags != m_CurrentCustomKey)
    {
        Flush();
        m_CurrentDrawOne = drawOne;
        m_CurrentDrawBatch = drawBatch;
        m_CurrentCustomKey = node.batchingFlags;
        m_HaveCurrent = true;
    }
    const uint32_t disableMode = (m_PassFlags >> 2) & 3u;
    if (!m_Instancing && ((m_PassFlags & 1u) == 0 || (node.batchingFlags & 1u) == 0 || disableMode == 1 ||
                          (disableMode == 2 && node.lodFade != 0.0f)))
    {
        Flush();
        const RenderNodeBatchItem item = {nodeIndex, subMesh};
        RenderBatch(&item, 1);
        RememberNode(nodeIndex);
        return;
    }
    if (m_Pending.empty())
        RememberNode(nodeIndex);
    else if (node.propertySheetHash != m_PropertyBlockKey)
    {
        // Property blocks are compared by key: a different block starts a new run.
        Flush();
        RememberNode(nodeIndex);
    }
    m_Pending.push_back({nodeIndex, subMesh});
}

void BatchRenderer::Flush()
{
    if (m_Pending.empty())
        return;
    RenderBatch(m_Pending.data(), uint32_t(m_Pending.size()));
    m_Pending.clear();
}

void BatchRenderer::RenderBatch(const RenderNodeBatchItem* items, uint32_t count)
{
    if (count == 0 || m_Device == nullptr)
        return;
    const RenderNode& first = m_Queue->GetNode(items[0].nodeIndex);
    if (count > 1 && first.drawBatch != nullptr)
    {
        ++m_DrawCalls;
        first.drawBatch(*m_Queue, items, count, &m_DrawState);
        return;
    }
    // No run hook: node by node, each with its own matrix.
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = m_Queue->GetNode(items[i].nodeIndex);
        if (node.drawOne == nullptr)
            continue;
        m_Device->SetWorldMatrixAndType(node.rendererData.m_WorldMatrix, uint32_t(node.rendererData.m_TransformType));
        ++m_DrawCalls;
        node.drawOne(*m_Queue, items[i].nodeIndex, &m_DrawState, int32_t(items[i].subMesh));
    }
}

void BatchRenderer::RenderSingle(const SharedMaterialData& material, Velmar::Pass& pass, Shader* shader,
                                 int32_t passIndex, GlobalShaderState& passContext, uint32_t nodeIndex,
                                 uint32_t subMesh, bool customDraw)
{
    Flush();
    const bool saved = m_InstancingSupported;
    m_InstancingSupported = false;
    const bool applied = ApplyShaderPass(material, pass, shader, passContext, passIndex, 0, false);
    m_InstancingSupported = saved;
    if (!applied)
        return;
    const RenderNode& node = m_Queue->GetNode(nodeIndex);
    if (customDraw && node.secondCallback != nullptr)
    {
        m_Device->SetWorldMatrixAndType(node.rendererData.m_WorldMatrix, uint32_t(node.rendererData.m_TransformType));
        ++m_DrawCalls;
        node.secondCallback(*m_Queue, nodeIndex);
        return;
    }
    const RenderNodeBatchItem item = {nodeIndex, subMesh};
    RenderBatch(&item, 1);
}

void SetWorldTransformSign(GfxDevice& device, bool negative)
{
    device.GetBuiltinParamValues().vectors[kWorldTransformParams].w = negative ? -1.0f : 1.0f;
}

void SetSHConstants(GfxDevice& device, const SphericalHarmonicsL2& sh)
{
    Vector4f* v = device.GetBuiltinParamValues().vectors + kSHAr;
    for (int c = 0; c < 3; ++c)
    {
        const auto L = [&](int k) { return sh.GetCoefficient(c, k); };
        v[c] = Vector4f(L(3), L(1), L(2), L(0) - L(6));
        v[3 + c] = Vector4f(L(4), L(5), 3.0f * L(6), L(7));
    }
    v[6] = Vector4f(sh.GetCoefficient(0, 8), sh.GetCoefficient(1, 8), sh.GetCoefficient(2, 8), 1.0f);
}

void SetSHConstantsBatched(BatchRenderer& batcher, const SphericalHarmonicsL2& sh)
{
    batcher.Flush();
    if (batcher.GetDevice() != nullptr)
        SetSHConstants(*batcher.GetDevice(), sh);
}
