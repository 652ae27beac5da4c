#pragma once
// The runtime form of a shader: a Velmar::Shader holds its sub-shaders (alternative
// implementations, most preferred first), each an ordered list of shared, reference-counted
// passes. After building, passes and sub-shaders the device cannot run are pruned, the
// fallback shader's sub-shaders are appended as copies, and the active sub-shader is chosen by
// level of detail:
//
//     shader->AddFallbackSubShaders(fallbackName, lookup);
//     shader->PostBuild(lookup);             // dependencies, pruning, state property names
//     shader->ChooseActiveSubShader(nullptr);
//     Velmar::SubShader& active = shader->GetActiveSubShader();
//
// Main thread only (the Shader asset serialises building and pruning).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/Velmar/VelmarPassState.h"

class ShaderPropertySheet;
class GlobalShaderState;
class GrabTextureMap;
class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
struct ShaderKeywordSet;
class Shader;

namespace Velmar
{
class Shader;
class SubProgram;
typedef std::map<int32_t, int32_t> TagMap;

// Light modes of passes (index into the light-mode table).
enum LightMode : int32_t
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrePassBase = 6,
    kLightModePrePassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeDeferred = 10,
    kLightModeMeta = 11,
    kLightModeMotionVectors = 12,
    kLightModeCount = 13,
};

enum PassType : int32_t
{
    kPassNormal = 0,
    kPassUse = 1,
    kPassGrab = 2,
};

constexpr int kRenderingPathCount = 6;

// Render queue text ("Geometry+1", "transparent-10", "Overlay") to its value.
bool ParseRenderQueue(const char* text, int32_t& value);
// The rendering path a light mode serves (6 for modes that serve none) and whether it counts.
int32_t GetLightModePath(int32_t lightMode);
bool LightModeCounts(int32_t lightMode);

class Pass
{
public:
    explicit Pass(int32_t type);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++refCount; }
    void Release();
    void ParseLightModeTags();
    // Binds this pass for a draw: the programs of the variant the context's keywords choose, their
    // values (material sheet, then the context's global sheet) and the device states of the state
    // key. Grab passes grab instead. Returns the vertex sub-program, or null when none was bound.
    const SubProgram* ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, GlobalShaderState& context,
                                ::Shader* asset, GrabTextureMap* grabMap, SubProgram** chosenOut);
    bool IsSupported(const char* shaderName) const;
    bool HasTag(int32_t tag) const { return tags.count(tag) != 0; }

    PassState state;
    int32_t lightMode = kLightModeAlways;
    std::string name;
    int32_t type;
    int32_t refCount = 1;
    int32_t passFlags = 0;
    TagMap tags;
    int32_t grabTextureName = -1;
    dynamic_array<int32_t> programPropertyNames;
    bool hasInstancingVariant = false;

private:
    ~Pass() = default;
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    void AddPass(Pass* pass)
    {
        passes.push_back(pass);
        passCount = int32_t(passes.size());
    }
    void CopyFrom(const SubShader& source);
    void CollectPassesByName(const std::string& passName, std::vector<Pass*>& out) const;
    int32_t FindShadowCasterPass() const;
    bool RemoveUnsupportedPasses(const char* shaderName);
    // shaderAssetName is null when no asset is given ("Unknown" then names it in messages).
    void UpdateDerivedState(const char* shaderAssetName, int32_t instanceID);

    std::vector<Pass*> passes;
    int32_t passCount = 0;
    TagMap tags;
    int32_t lod = 0;
    int32_t pathBits = 0;
    bool hasForwardAddPass = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddShadows = false;
    bool hasBasicPathPass = false;
    bool castShadows = true;
    int32_t shadowCasterPass = -1;
    int32_t renderQueue = -1;

private:
    void RemovePassAt(size_t index);
};

struct Dependency
{
    std::string from;
    std::string to;
};

// Finds another shader by exact name for fallbacks and dependencies: false when there is no
// such shader; `runtime` is its runtime form (null when it has none).
typedef std::function<bool(const std::string& name, class Shader*& runtime)> ShaderLookup;

class Shader
{
public:
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void ChooseActiveSubShader(const char* shaderAssetName, int32_t instanceID = 0);
    void SetLOD(int32_t newLOD);
    int32_t GetTag(int32_t tagName, uint32_t flags) const;
    int32_t GetSubShaderQueue(int32_t index) const;
    const std::string* FindDependency(const std::string& from) const;
    void AddFallbackSubShaders(const ShaderLookup& lookup);
    void PostBuild(const ShaderLookup& lookup);
    void RemoveUnsupportedSubShaders();
    void DeleteRemovedSubShaders();
    // Gives every pass of every sub-shader its device states for the key.
    void PrepareStateRecords(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // New sheet holding the default property values (the caller owns one reference).
    ShaderPropertySheet* CreatePropertySheet() const;

    SubShader& GetActiveSubShader() { return *subShaders[size_t(activeSubShader)]; }

    std::vector<SubShader*> subShaders;
    std::vector<SubShader*> removedSubShaders;
    int32_t pathSubShader[kRenderingPathCount] = {-1, -1, -1, -1, -1, -1};
    int32_t activeSubShader = 0;
    int32_t renderQueue = 2000;
    int32_t lod = -1;
    bool ignoreProjector = false;
    int32_t disableBatching = 0;
    bool hasBasicPathPass = false;
    dynamic_array<int32_t> statePropertyNames;
    ShaderPropertySheet* defaultProperties = nullptr;
    std::string name;
    std::string customEditorName;
    std::string fallbackName;
    std::vector<Dependency> dependencies;
};

// Binds the chosen sub-programs with their values: through SetShadersThreadable on a threadable
// device (the values copied now), else through SetShadersMainThread.
void BindSubPrograms(GfxDevice& device, SubProgram* const* chosen, const ShaderPropertySheet* material,
                     const ShaderPropertySheet* global);
// Writes each chosen stage's values into one buffer and points `values` at each stage's part
// (null entries for stages without a program).
void PrepareStageValues(SubProgram* const* chosen, const ShaderPropertySheet* material,
                        const ShaderPropertySheet* global, dynamic_array<uint8_t>& buffer, const GpuProgram** programs,
                        const GpuProgramParameters** parameters, const uint8_t** values);
// The hash of the values a pass's variant for the keywords reads (materials keep it for their
// shadow-caster pass).
uint32_t ComputePassValuesHash(const Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                               const GlobalShaderState& context);

// The level-of-detail limit of shaders whose own limit is -1.
void InitGlobalMaximumLOD();
void ResetGlobalMaximumLODInit();
int32_t GetGlobalMaximumLOD();
} // namespace Velmar
