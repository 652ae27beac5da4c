#pragma once
// BatchRenderer: how every render-loop job draws. It applies a shader pass, gathers consecutive
// render nodes that can be drawn together and hands each run to the first node's batch-draw hook
// (one draw, dynamically batched or instanced there), or draws nodes one by one through their
// draw-one hook when a run cannot form. Also the per-draw built-in writers every loop uses: the
// world-transform sign and the spherical-harmonics lighting constants.
//
//     BatchRenderer batcher;
//     batcher.Init(device, queue, /*dynamic batching*/ true, /*instancing*/ true);
//     if (batcher.ApplyShaderPass(material, pass, shader, passContext, passIndex, 2, false))
//         for (...) batcher.Add(nodeIndex, subMesh);
//     batcher.Flush();
//
// One per job, on the job's stack; no locks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/Batching/RenderNodeBatches.h"

class GfxDevice;
class GlobalShaderState;
class RenderNodeQueue;
class Shader;
class SharedMaterialData;
class SphericalHarmonicsL2;
namespace Velmar
{
class Pass;
class SubProgram;
} // namespace Velmar

// Keyword bits the batcher switches (the built-in keyword order).
enum
{
    kKeywordLODFadePercentage = 22,
    kKeywordLODFadeCrossfade = 23,
    kKeywordInstancingOn = 24,
};

class BatchRenderer
{
public:
    BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    void Init(GfxDevice& device, const RenderNodeQueue& queue, bool dynamicBatching, bool instancingWanted);
    // Applies `pass` of the material. callerFlags bit 1 asks for instancing (used when the device
    // can, and `materialInstancing` says the material allows it: then the pass context gains
    // INSTANCING_ON, else loses it). `secondFlag` keeps the runs from being merged on the CPU.
    // False when the pass did not apply: Add then draws nothing until the next successful apply.
    bool ApplyShaderPass(const SharedMaterialData& material, Velmar::Pass& pass, Shader* shader,
                         GlobalShaderState& passContext, int32_t passIndex, uint32_t callerFlags, bool secondFlag,
                         bool materialInstancing = false);
    void Add(uint32_t nodeIndex, uint32_t subMesh);
    void Flush();
    // Applies the pass without instancing and draws one node at once; with `customDraw` set and a
    // node that has its own draw callback, that callback draws.
    void RenderSingle(const SharedMaterialData& material, Velmar::Pass& pass, Shader* shader, int32_t passIndex,
                      GlobalShaderState& passContext, uint32_t nodeIndex, uint32_t subMesh, bool customDraw);
    void RenderBatch(const RenderNodeBatchItem* items, uint32_t count);

    bool HasPending() const { return !m_Pending.empty(); }
    bool HasAppliedPass() const { return m_AppliedPass != nullptr; }
    // A device program takes its built-in values when its pass is applied, so a per-object value
    // written afterwards (SH, proxy volume, lightmap scale-offset...) reaches no later draw of that
    // application. The state writers draw what is pending, then call this: the caller applies the
    // pass again (HasAppliedPass is false) and Add draws nothing until it has.
    void ForgetAppliedPass() { m_AppliedPass = nullptr; }
    bool IsInstancing() const { return m_Instancing; }
    GfxDevice* GetDevice() const { return m_Device; }
    const RenderNodeBatchState& GetDrawState() const { return m_DrawState; }
    // Draws issued so far (hook calls: one per run or per single node).
    uint32_t GetDrawCallCount() const { return m_DrawCalls; }

private:
    void RememberNode(uint32_t nodeIndex);

    GfxDevice* m_Device = nullptr;
    const RenderNodeQueue* m_Queue = nullptr;
    dynamic_array<RenderNodeBatchItem> m_Pending;
    bool m_DynamicBatching = false;
    bool m_InstancingSupported = false;
    bool m_Instancing = false;
    const void* m_CurrentDrawOne = nullptr;
    const void* m_CurrentDrawBatch = nullptr;
    uint32_t m_CurrentCustomKey = 0;
    bool m_HaveCurrent = false;
    const Velmar::SubProgram* m_AppliedPass = nullptr;
    uint32_t m_PassFlags = 0; // bit 0 can batch, bit 1 second flag, bits 2-3 batching-disable mode
    uint32_t m_PropertyBlockKey = 0;
    RenderNodeBatchState m_DrawState = {0, false, nullptr};
    uint32_t m_DrawCalls = 0;
};

// The w of "quellin_WorldTransformParams": -1 for a transform with odd negative scale, else +1.
void SetWorldTransformSign(GfxDevice& device, bool negative);
// The seven spherical-harmonics vectors ("quellin_SHAr" .. "quellin_SHC") of the next draws.
void SetSHConstants(GfxDevice& device, const SphericalHarmonicsL2& sh);
// The same after drawing what the batcher holds.
void SetSHConstantsBatched(BatchRenderer& batcher, const SphericalHarmonicsL2& sh);
