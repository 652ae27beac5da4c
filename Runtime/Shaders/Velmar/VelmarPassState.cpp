#include "Runtime/Shaders/Velmar/VelmarPassState.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"

namespace Velmar
{
namespace
{
// Every live pass state, so that their device states can go with the device that made them.
std::mutex& LivePassStatesLock()
{
    static std::mutex lock;
    return lock;
}
std::unordered_set<PassState*>& LivePassStates()
{
    static std::unordered_set<PassState*>* live = new std::unordered_set<PassState*>();
    return *live;
}

void ReleaseDeviceStatesOfDevice(GfxDevice&)
{
    std::lock_guard<std::mutex> lock(LivePassStatesLock());
    for (PassState* state : LivePassStates())
        state->ReleaseDeviceStates();
}

void RegisterDeviceCleanup(void*)
{
    AddGfxDeviceCleanupCallback(&ReleaseDeviceStatesOfDevice);
}
void UnregisterDeviceCleanup(void*)
{
    RemoveGfxDeviceCleanupCallback(&ReleaseDeviceStatesOfDevice);
}
StaticInitCleanupRegistrar s_DeviceCleanupRegistrar(&RegisterDeviceCleanup, &UnregisterDeviceCleanup);
} // namespace

PassState::PassState()
{
    std::lock_guard<std::mutex> lock(LivePassStatesLock());
    LivePassStates().insert(this);
}

void InsertSortedUnique(dynamic_array<int32_t>& list, int32_t id)
{
    auto at = std::lower_bound(list.begin(), list.end(), id);
    if (at == list.end() || *at != id)
        list.insert(at, id);
}

PassState::~PassState()
{
    {
        std::lock_guard<std::mutex> lock(LivePassStatesLock());
        LivePassStates().erase(this);
    }
    for (Program*& program : programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

void PassState::SetProgram(int32_t stage, Program* program)
{
    if (stage < 0 || stage >= kShaderStageSlots)
        return;
    if (program != nullptr)
        program->AddRef();
    if (programs[stage] != nullptr)
        programs[stage]->Release();
    programs[stage] = program;
}

void PassState::RemoveUnsupportedVariants()
{
    for (Program* program : programs)
    {
        if (program == nullptr)
            continue;
        const std::vector<ShaderKeywordSet> unsupported = program->GetUnsupportedKeywordSets();
        if (!unsupported.empty() && program->HasAnyVariantIn(unsupported))
            program->RemoveVariants(unsupported);
        if (program->GetSubProgramCount() == 0)
            unsupportedProgram = true;
        program->usesShadowKeywords = program->HasShadowVariant();
    }
}

void PassState::CollectStatePropertyNames(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderList)
{
    statePropertyNames.clear();
    needsLiveState = false;
    auto visit = [&](const RenderStateValue& value) {
        // Constants and built-in names need no material value.
        if (value.name == -1 || (uint32_t(value.name) & kFastPropertyNameTagMask) != 0)
            return;
        if (std::find(statePropertyNames.begin(), statePropertyNames.end(), value.name) == statePropertyNames.end())
            statePropertyNames.push_back(value.name);
        FastPropertyName name;
        name.index = value.name;
        if (defaults == nullptr || defaults->FindFloat(name) < 0)
            needsLiveState = true;
    };
    const int targets = rtSeparateBlend ? kMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
    {
        const RenderTargetBlend& b = rtBlend[t];
        for (const RenderStateValue* value :
             {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.colMask, &b.blendOp, &b.blendOpAlpha})
            visit(*value);
    }
    for (const RenderStateValue* value :
         {&alphaToMask, &zWrite, &zTest, &culling, &offsetUnits, &offsetFactor, &stencilReadMask, &stencilWriteMask})
        visit(*value);
    for (const StencilOpValues* op : {&stencilOp, &stencilOpFront, &stencilOpBack})
        for (const RenderStateValue* value : {&op->comp, &op->pass, &op->fail, &op->zFail})
            visit(*value);
    for (int32_t name : statePropertyNames)
        if (std::find(shaderList.begin(), shaderList.end(), name) == shaderList.end())
            shaderList.push_back(name);
}
} // namespace Velmar
