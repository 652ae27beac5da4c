#include "Runtime/Shaders/Velmar/VelmarPassState.h"

#include <algorithm>

#include "Runtime/Shaders/Velmar/VelmarProgram.h"

namespace Velmar
{
void InsertSortedUnique(dynamic_array<int32_t>& list, int32_t id)
{
    auto at = std::lower_bound(list.begin(), list.end(), id);
    if (at == list.end() || *at != id)
        list.insert(at, id);
}

PassState::~PassState()
{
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

void PassState::CollectStatePropertyNames(dynamic_array<int32_t>& shaderList)
{
    auto add = [&](const RenderStateValue& value) {
        if (value.name == -1)
            return;
        InsertSortedUnique(statePropertyNames, value.name);
        InsertSortedUnique(shaderList, value.name);
    };
    for (const RenderStateValue* value : {&culling, &offsetUnits, &offsetFactor, &alphaToMask, &zTest, &zWrite,
                                          &stencilRef, &stencilReadMask, &stencilWriteMask})
        add(*value);
    for (const StencilOpValues* op : {&stencilOp, &stencilOpFront, &stencilOpBack})
        for (const RenderStateValue* value : {&op->comp, &op->pass, &op->fail, &op->zFail})
            add(*value);
    const int targets = rtSeparateBlend ? kMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
    {
        const RenderTargetBlend& b = rtBlend[t];
        for (const RenderStateValue* value :
             {&b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.blendOp, &b.blendOpAlpha, &b.colMask})
            add(*value);
    }
}
} // namespace Velmar
