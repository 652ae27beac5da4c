// Applying one pass to the device: the variant choice over the six stages (with the error shader
// as the last resort), the program values, and the device states per state key.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace Velmar
{
namespace
{
constexpr int kMaxVariantRetries = 10;
constexpr uint32_t kStateHashSeed = 0x9747b28c;

float Resolve(const RenderStateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    if (value.name == -1)
        return value.val;
    FastPropertyName name;
    name.index = value.name;
    return LookupRenderStateFloat(material, global, name);
}

// Truncation toward zero, then clamped; values far outside any enumeration must not overflow.
int32_t ResolveInt(const RenderStateValue& value, const ShaderPropertySheet* material,
                   const ShaderPropertySheet* global)
{
    const float f = Resolve(value, material, global);
    if (!(f == f))
        return 0;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

uint8_t Clamped(const RenderStateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                int32_t high)
{
    return uint8_t(std::clamp(ResolveInt(value, material, global), 0, high));
}

bool IsDefaultStencilOp(const StencilOpValues& op)
{
    return op.comp.val == 8.0f && op.comp.name == -1 && op.pass.val == 0.0f && op.pass.name == -1 &&
           op.fail.val == 0.0f && op.fail.name == -1 && op.zFail.val == 0.0f && op.zFail.name == -1;
}

void WriteStencilFace(const StencilOpValues& op, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                      uint8_t* face)
{
    face[0] = Clamped(op.comp, material, global, 8);
    face[1] = Clamped(op.pass, material, global, 7);
    face[2] = Clamped(op.fail, material, global, 7);
    face[3] = Clamped(op.zFail, material, global, 7);
}

bool IsGlslProgram(const GpuProgram* program)
{
    return program != nullptr && program->m_Stage == 6;
}
} // namespace

// ---- Device states ---------------------------------------------------------------------------

StateRecord PassState::BuildDeviceStates(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const
{
    GfxBlendState blend;
    std::memset(&blend, 0, sizeof(blend));
    for (GfxBlendTargetState& target : blend.targets)
    {
        target.writeMask = 15;
        target.srcBlend = 1;
        target.srcBlendAlpha = 1;
    }
    const int targets = rtSeparateBlend ? kMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
    {
        const RenderTargetBlend& b = rtBlend[t];
        GfxBlendTargetState& out = blend.targets[t];
        out.srcBlend = Clamped(b.srcBlend, material, global, 10);
        out.dstBlend = Clamped(b.destBlend, material, global, 10);
        out.srcBlendAlpha = Clamped(b.srcBlendAlpha, material, global, 10);
        out.dstBlendAlpha = Clamped(b.destBlendAlpha, material, global, 10);
        out.blendOp = Clamped(b.blendOp, material, global, 35);
        out.blendOpAlpha = Clamped(b.blendOpAlpha, material, global, 35);
        out.writeMask = Clamped(b.colMask, material, global, 15);
    }
    blend.separateMRTBlend = rtSeparateBlend ? 1 : 0;
    blend.alphaToMask = Resolve(alphaToMask, material, global) != 0.0f ? 1 : 0;

    GfxDepthState depth;
    depth.depthWrite = Resolve(zWrite, material, global) != 0.0f ? 1 : 0;
    depth.depthFunc = Clamped(zTest, material, global, 8);

    GfxRasterState raster;
    raster.cullMode = std::clamp(ResolveInt(culling, material, global), 0, 2);
    raster.depthBias = float(ResolveInt(offsetUnits, material, global));
    raster.slopeScaledDepthBias = Resolve(offsetFactor, material, global);

    GfxStencilState stencil;
    std::memset(&stencil, 0, sizeof(stencil));
    stencil.readMask = uint8_t(ResolveInt(stencilReadMask, material, global));
    stencil.writeMask = uint8_t(ResolveInt(stencilWriteMask, material, global));
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    const StencilOpValues* front = &stencilOpFront;
    const StencilOpValues* back = &stencilOpBack;
    if (!IsDefaultStencilOp(stencilOp))
    {
        switch (raster.cullMode)
        {
            case 0: front = back = &stencilOp; break;
            case 1: back = &stencilOp; break;
            default: front = &stencilOp; break;
        }
    }
    if (!IsDefaultStencilOp(*front))
    {
        WriteStencilFace(*front, material, global, &stencil.stencilFuncFront);
        stencil.stencilEnable = 1;
    }
    if (!IsDefaultStencilOp(*back))
    {
        WriteStencilFace(*back, material, global, &stencil.stencilFuncBack);
        stencil.stencilEnable = 1;
    }

    StateRecord record;
    record.blendSource = blend;
    record.depthSource = depth;
    record.rasterSource = raster;
    record.stencilSource = stencil;
    if (!IsGfxDevice())
        return record;
    GfxDevice& device = GetGfxDevice();
    record.blend = device.CreateBlendState(blend);
    record.depth = device.CreateDepthState(depth);
    record.raster = device.CreateRasterState(raster);
    record.stencil = device.CreateStencilState(stencil);
    return record;
}

void PassState::ReleaseDeviceStates()
{
    for (StateRecord& record : stateRecords)
    {
        record.blend = nullptr;
        record.depth = nullptr;
        record.raster = nullptr;
        record.stencil = nullptr;
    }
    m_DeviceStatesReleased = !stateRecords.empty();
}

void PassState::EnsureDeviceStates(GfxDevice& device)
{
    if (!m_DeviceStatesReleased)
        return;
    for (StateRecord& record : stateRecords)
    {
        record.blend = device.CreateBlendState(record.blendSource);
        record.depth = device.CreateDepthState(record.depthSource);
        record.raster = device.CreateRasterState(record.rasterSource);
        record.stencil = device.CreateStencilState(record.stencilSource);
    }
    m_DeviceStatesReleased = false;
}

bool PassState::GetOrCreateStateRecord(int32_t key, const ShaderPropertySheet* material,
                                       const ShaderPropertySheet* global)
{
    for (const StateRecord& record : stateRecords)
        if (record.key == key)
            return false;
    StateRecord record = BuildDeviceStates(material, global);
    record.key = key;
    if (stateRecords.size() == stateRecords.capacity())
        stateRecords.reserve(std::max<size_t>(1, stateRecords.capacity() * 2));
    stateRecords.push_back(record);
    return true;
}

const StateRecord* PassState::FindStateRecord(int32_t key) const
{
    for (const StateRecord& record : stateRecords)
        if (record.key == key)
            return &record;
    return stateRecords.empty() ? nullptr : &stateRecords[0];
}

void PassState::SetDeviceStates(GfxDevice& device, const GlobalShaderState& context,
                                const ShaderPropertySheet* material, const StateRecord& record) const
{
    device.SetBlendState(record.blend);
    device.SetDepthState(record.depth);
    device.SetRasterState(record.raster);
    // The reference is resolved at every application; it never takes part in the state key.
    RenderStateValue reference = stencilRef;
    FastPropertyName name;
    name.index = reference.name;
    const float value =
        reference.name == -1 ? reference.val : LookupRenderStateFloat(material, &context.properties, name);
    const int32_t stencilValue = std::isfinite(value) ? int32_t(std::clamp(value, -2147483648.0f, 2147483520.0f)) : 0;
    if (context.applyStencil)
        device.SetStencilState(record.stencil, stencilValue);
}

uint32_t ComputeStateKey(const dynamic_array<int32_t>& names, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global)
{
    if (names.empty())
        return 0;
    float local[500];
    dynamic_array<float> heap(kMemTempAlloc);
    float* values = local;
    if (names.size() >= 500)
    {
        heap.resize_uninitialized(names.size());
        values = heap.data();
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        FastPropertyName name;
        name.index = names[i];
        values[i] = LookupRenderStateFloat(material, global, name);
    }
    return ShaderMurmurHash2A(values, names.size() * 4, kStateHashSeed);
}

// ---- Variants --------------------------------------------------------------------------------

void PassState::CollectUnsupportedKeywordSets(const Program& program)
{
    const std::vector<ShaderKeywordSet> sets = program.GetUnsupportedKeywordSets();
    ReadWriteSpinLock::WriteGuard write(m_Lock);
    m_UnsupportedKeywordSets.insert(m_UnsupportedKeywordSets.end(), sets.begin(), sets.end());
}

bool PassState::HasRemovableVariants() const
{
    ReadWriteSpinLock::ReadGuard read(m_Lock);
    if (m_UnsupportedKeywordSets.empty())
        return false;
    for (const Program* program : programs)
        if (program != nullptr && program->HasAnyVariantIn(m_UnsupportedKeywordSets))
            return true;
    return false;
}

void PassState::ChooseSubPrograms(::Shader* asset, const GlobalShaderState& context, SubProgram* out[kShaderStageSlots])
{
    const ShaderKeywordSet key = context.keywords;
    int retries = 0;
    bool fallback = false;
    bool removed = false;
    bool sawUnsupported = false;
    for (;;)
    {
        bool restart = false;
        for (int stage = 0; stage < kShaderStageSlots; ++stage)
        {
            out[stage] = nullptr;
            if (programs[stage] == nullptr || fallback)
                continue;
            ShaderKeywordSet lastFailed;
            int32_t status = Program::kStatusNormal;
            SubProgram* chosen = programs[stage]->GetSubProgram(key, &lastFailed, status);
            if (status != Program::kStatusUnsupported)
            {
                out[stage] = chosen;
                continue;
            }
            sawUnsupported = true;
            for (Program* program : programs)
                if (program != nullptr)
                {
                    program->AddUnsupportedKeywordSet(key);
                    program->AddUnsupportedKeywordSet(lastFailed);
                }
            for (int s = 0; s < kShaderStageSlots; ++s)
                out[s] = nullptr;
            if (++retries < kMaxVariantRetries)
            {
                restart = true;
                break;
            }
            fallback = true;
        }
        if (restart)
            continue;
        if (!sawUnsupported)
            break;
        for (Program* program : programs)
            if (program != nullptr)
                CollectUnsupportedKeywordSets(*program);
        if (!HasRemovableVariants())
        {
            removed = true;
            fallback = fallback || unsupportedProgram;
            break;
        }
        if (context.jobifiedRendering)
        {
            LogWarningMessage("ShaderProgram is unsupported, but because jobified rendering is enabled the "
                              "ShaderProgram can not be removed.");
            removed = true;
            fallback = fallback || unsupportedProgram;
            break;
        }
        RemoveUnsupportedVariants();
        fallback = fallback || unsupportedProgram;
        if (fallback || retries >= kMaxVariantRetries)
        {
            removed = true;
            fallback = true;
            break;
        }
        sawUnsupported = false;
    }

    if (!fallback)
    {
        const SubProgram* fragment = out[2];
        const bool fragmentIsGlsl = fragment != nullptr && IsGlslProgram(fragment->gpuProgram);
        if (out[1] != nullptr || !fragmentIsGlsl)
            return;
    }

    // The error shader draws what could not be drawn.
    for (int stage = 0; stage < kShaderStageSlots; ++stage)
        out[stage] = nullptr;
    ::Shader* errorShader = ::Shader::GetDefault();
    Velmar::Shader* runtime = errorShader != nullptr ? errorShader->GetRuntimeShader() : nullptr;
    if (runtime != nullptr && !runtime->subShaders.empty())
    {
        SubShader& active = runtime->GetActiveSubShader();
        if (!active.passes.empty())
        {
            PassState& errorState = active.passes[0]->state;
            for (int stage = 0; stage < kShaderStageSlots; ++stage)
            {
                Program* program = errorState.GetProgram(stage);
                if (program == nullptr || program->GetSubProgramCount() == 0)
                    continue;
                SubProgram* first = program->GetSubProgramAt(0);
                first->EnsureGpuProgram();
                out[stage] = first;
            }
        }
    }
    if (removed)
        ::Shader::QueueForRecheck(asset);
    else
        ::Shader::QueueForReset(asset);
}

// ---- Application -----------------------------------------------------------------------------

const SubProgram* Pass::ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, GlobalShaderState& context,
                                  ::Shader* asset, GrabTextureMap* grabMap, SubProgram** chosenOut)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    device.AddSetPassCallStat();
    if (type == kPassGrab || type == kPassUse)
    {
        if (type == kPassGrab)
        {
            if (grabMap != nullptr)
                ApplyPreparedGrabPass(grabTextureName, context, *grabMap);
            else
                ApplyGrabPass(grabTextureName, context);
        }
        if (chosenOut != nullptr)
            std::fill(chosenOut, chosenOut + kShaderStageSlots, nullptr);
        return nullptr;
    }

    SubProgram* chosen[kShaderStageSlots];
    state.ChooseSubPrograms(asset, context, chosen);
    if (chosenOut != nullptr)
        std::copy(chosen, chosen + kShaderStageSlots, chosenOut);
    BindSubPrograms(device, chosen, material, &context.properties);

    if (state.needsLiveState)
    {
        const StateRecord live = state.BuildDeviceStates(material, &context.properties);
        state.SetDeviceStates(device, context, material, live);
    }
    else
    {
        if (state.stateRecords.empty())
            state.GetOrCreateStateRecord(0, nullptr, &context.properties);
        state.EnsureDeviceStates(device);
        state.SetDeviceStates(device, context, material, *state.FindStateRecord(stateKey));
    }
    return chosen[1];
}

void BindSubPrograms(GfxDevice& device, SubProgram* const* chosen, const ShaderPropertySheet* material,
                     const ShaderPropertySheet* global)
{
    if (auto* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
    {
        const GpuProgram* programs[kShaderStageSlots] = {};
        const GpuProgramParameters* parameters[kShaderStageSlots] = {};
        const uint8_t* values[kShaderStageSlots] = {};
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        PrepareStageValues(chosen, material, global, buffer, programs, parameters, values);
        threadable->SetShadersThreadable(programs, parameters, values);
        return;
    }
    GfxShadersSetup setup;
    for (int stage = 0; stage < kShaderStageSlots; ++stage)
    {
        SubProgram* sub = chosen[stage];
        setup.stages[stage].program = sub != nullptr ? sub->gpuProgram : nullptr;
        setup.stages[stage].parameters = sub != nullptr ? &sub->params : nullptr;
        setup.stages[stage].programStage = sub != nullptr && sub->gpuProgram != nullptr ? sub->gpuProgram->m_Stage : -1;
    }
    device.SetShadersMainThread(setup, material, global);
}

void PrepareStageValues(SubProgram* const* chosen, const ShaderPropertySheet* material,
                        const ShaderPropertySheet* global, dynamic_array<uint8_t>& buffer, const GpuProgram** programs,
                        const GpuProgramParameters** parameters, const uint8_t** values)
{
    size_t offsets[kShaderStageSlots] = {};
    for (int stage = 0; stage < kShaderStageSlots; ++stage)
    {
        SubProgram* sub = chosen[stage];
        programs[stage] = nullptr;
        parameters[stage] = nullptr;
        values[stage] = nullptr;
        if (sub == nullptr || sub->gpuProgram == nullptr)
            continue;
        offsets[stage] = buffer.size();
        sub->params.WriteAllValues(material, global, buffer, 0, nullptr, nullptr);
        programs[stage] = sub->gpuProgram;
        parameters[stage] = &sub->params;
    }
    // The buffer may have moved while it grew: pointers are taken at the end.
    for (int stage = 0; stage < kShaderStageSlots; ++stage)
        if (programs[stage] != nullptr)
            values[stage] = buffer.data() + offsets[stage];
}

uint32_t ComputePassValuesHash(const Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                               const GlobalShaderState& context)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const Pass* address = &pass;
    buffer.resize_uninitialized(sizeof(address) + sizeof(keywords));
    std::memcpy(buffer.data(), &address, sizeof(address));
    std::memcpy(buffer.data() + sizeof(address), &keywords, sizeof(keywords));
    for (int stage = 0; stage < kShaderStageSlots; ++stage)
    {
        Program* program = pass.state.GetProgram(stage);
        if (program == nullptr)
            continue;
        int32_t status = 0;
        SubProgram* sub = program->GetSubProgram(keywords, nullptr, status);
        if (sub == nullptr)
            continue;
        sub->EnsureGpuProgram();
        sub->params.WriteAllValues(material, &context.properties, buffer, 0, nullptr, nullptr);
    }
    return ShaderMurmurHash2A(buffer.data(), buffer.size(), kStateHashSeed);
}

void Shader::PrepareStateRecords(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    for (SubShader* subShader : subShaders)
        for (Pass* pass : subShader->passes)
            pass->state.GetOrCreateStateRecord(key, material, global);
}
} // namespace Velmar
