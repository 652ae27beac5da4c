#pragma once
// The render state and per-stage programs of one normal pass. Each setting is a constant or a
// material property name whose value replaces it when the pass is applied. The pass state owns
// one reference to each stage's Velmar::Program.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

namespace Velmar
{
class Program;

constexpr int kShaderStageSlots = 6;
constexpr int kMaxRenderTargets = 8;

struct RenderStateValue
{
    float val = 0.0f;
    int32_t name = -1; // property name id; -1 = the constant applies
};

struct RenderTargetBlend
{
    RenderStateValue srcBlend{1.0f, -1};
    RenderStateValue destBlend{0.0f, -1};
    RenderStateValue srcBlendAlpha{1.0f, -1};
    RenderStateValue destBlendAlpha{0.0f, -1};
    RenderStateValue blendOp{0.0f, -1};
    RenderStateValue blendOpAlpha{0.0f, -1};
    RenderStateValue colMask{15.0f, -1};
};

// comp, pass, fail, zFail
struct StencilOpValues
{
    RenderStateValue comp, pass, fail, zFail;
};

class PassState
{
public:
    PassState() = default;
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Takes its own reference to the program (null clears the slot).
    void SetProgram(int32_t stage, Program* program);
    Program* GetProgram(int32_t stage) const { return programs[stage]; }
    bool HasProgram(int32_t stage) const { return programs[stage] != nullptr; }
    // Drops variants already known unusable; a stage left with none makes the pass unsupported.
    void RemoveUnsupportedVariants();
    // Adds each property name the render-state values read (sorted, no repeats) to both lists.
    void CollectStatePropertyNames(dynamic_array<int32_t>& shaderList);

    RenderStateValue culling, offsetUnits, offsetFactor, alphaToMask, zTest, zWrite;
    RenderStateValue stencilRef, stencilReadMask, stencilWriteMask;
    StencilOpValues stencilOp, stencilOpFront, stencilOpBack;
    bool rtSeparateBlend = false;
    RenderTargetBlend rtBlend[kMaxRenderTargets];
    int32_t gpuProgramID = 0;
    bool unsupportedProgram = false;
    dynamic_array<int32_t> statePropertyNames;

private:
    Program* programs[kShaderStageSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

// Inserts `id` into a sorted list unless present.
void InsertSortedUnique(dynamic_array<int32_t>& list, int32_t id);
} // namespace Velmar
