#pragma once
// The render state and per-stage programs of one normal pass. Each setting is a constant or a
// material property name whose value replaces it when the pass is applied. The pass state owns
// one reference to each stage's Velmar::Program.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;
class GlobalShaderState;
class ShaderPropertySheet;
class Shader;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

namespace Velmar
{
class Program;
class SubProgram;

// The device states of one state key. The device owns and caches the objects by descriptor.
struct StateRecord
{
    int32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    // What the objects were made from: the next device makes its own from them.
    GfxBlendState blendSource;
    GfxDepthState depthSource;
    GfxRasterState rasterSource;
    GfxStencilState stencilSource;
};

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
    RenderStateValue comp{8.0f, -1};
    RenderStateValue pass, fail, zFail;
};

class PassState
{
public:
    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Takes its own reference to the program (null clears the slot).
    void SetProgram(int32_t stage, Program* program);
    Program* GetProgram(int32_t stage) const { return programs[stage]; }
    bool HasProgram(int32_t stage) const { return programs[stage] != nullptr; }
    // Drops variants already known unusable; a stage left with none makes the pass unsupported.
    void RemoveUnsupportedVariants();
    // Lists the property names the render-state values read (in visiting order, each once), appends
    // the new ones to the shader's list, and sets needsLiveState when the shader's defaults lack
    // one of them as a float (such a pass follows the live value at every application).
    void CollectStatePropertyNames(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderList);

    // Device states ---------------------------------------------------------------------------
    // Resolves every render-state value (material sheet, then global sheet, else 0) into device
    // state objects.
    StateRecord BuildDeviceStates(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const;
    // False when a record of the key exists already.
    bool GetOrCreateStateRecord(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // The record of the key, else the first one; null when there is none.
    const StateRecord* FindStateRecord(int32_t key) const;
    void SetDeviceStates(GfxDevice& device, const GlobalShaderState& context, const ShaderPropertySheet* material,
                         const StateRecord& record) const;
    // The device that made the records' objects is going: they are forgotten, and the next
    // EnsureDeviceStates makes them again on the device then current.
    void ReleaseDeviceStates();
    void EnsureDeviceStates(GfxDevice& device);

    // Variants ----------------------------------------------------------------------------------
    // The sub-programs of the six stages for the context's keywords; falls back to the error
    // shader's programs when a variant cannot run (the asset is then queued for a re-check).
    void ChooseSubPrograms(::Shader* asset, const GlobalShaderState& context, SubProgram* out[kShaderStageSlots]);
    void CollectUnsupportedKeywordSets(const Program& program);
    bool HasRemovableVariants() const;

    RenderStateValue culling, offsetUnits, offsetFactor, alphaToMask, zTest, zWrite;
    RenderStateValue stencilRef;
    RenderStateValue stencilReadMask{255.0f, -1}, stencilWriteMask{255.0f, -1};
    StencilOpValues stencilOp, stencilOpFront, stencilOpBack;
    bool rtSeparateBlend = false;
    RenderTargetBlend rtBlend[kMaxRenderTargets];
    int32_t gpuProgramID = 0;
    bool unsupportedProgram = false;
    bool needsLiveState = false;
    dynamic_array<int32_t> statePropertyNames;
    dynamic_array<StateRecord> stateRecords;

private:
    std::vector<ShaderKeywordSet> m_UnsupportedKeywordSets;
    mutable ReadWriteSpinLock m_Lock;
    bool m_DeviceStatesReleased = false;
    Program* programs[kShaderStageSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

// Inserts `id` into a sorted list unless present.
void InsertSortedUnique(dynamic_array<int32_t>& list, int32_t id);

// The key of the render-state values a material gives: MurmurHash2A of the float of each name in
// order (0 for an empty list).
uint32_t ComputeStateKey(const dynamic_array<int32_t>& names, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global);
} // namespace Velmar
