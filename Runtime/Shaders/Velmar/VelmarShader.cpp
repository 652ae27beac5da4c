#include "Runtime/Shaders/Velmar/VelmarShader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"

namespace Velmar
{
namespace
{
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS",
};
const int32_t kLightModePaths[kLightModeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5};
constexpr uint32_t kCountingLightModes = 0x14FE;

int32_t s_GlobalMaximumLOD = INT32_MAX;
bool s_GlobalMaximumLODInitialized = false;

std::string UpperAscii(const char* text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return upper;
}

bool IsShadowCasterValue(int32_t valueID)
{
    return StringCompareNoCase(ShaderTagMap::GetName(valueID).c_str(), "SHADOWCASTER") == 0;
}

// Whole float to integer as the device does (toward zero).
int32_t StateInt(const RenderStateValue& value)
{
    return int32_t(value.val);
}

bool IsBlendOpSupported(int32_t op, const GraphicsCaps& caps)
{
    // Subtract and reverse subtract are core on every OpenGL ES level; logic operations are not.
    if (op >= 3 && op <= 4)
        return caps.hasBlendMinMax;
    if (op >= 5 && op <= 20)
        return false;
    if (op >= 21 && op <= 35)
        return caps.hasAdvancedBlend;
    return true;
}

bool IsBlendSupported(const PassState& state)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (state.rtSeparateBlend && !caps.hasSeparateMRTBlend)
        return false;
    const int targets = state.rtSeparateBlend ? kMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
    {
        const RenderTargetBlend& blend = state.rtBlend[t];
        const int32_t op = StateInt(blend.blendOp);
        const int32_t opAlpha = StateInt(blend.blendOpAlpha);
        if (!IsBlendOpSupported(op, caps) || !IsBlendOpSupported(opAlpha, caps))
            return false;
        const bool advanced = op >= 21 && op <= 35;
        const bool advancedAlpha = opAlpha >= 21 && opAlpha <= 35;
        if ((advanced || advancedAlpha) && op != opAlpha)
            return false;
    }
    return true;
}

void PrintShaderWarning(const char* format, const char* a, const char* b = nullptr)
{
    PrintConsole("WARNING: Shader ");
    PrintConsole(format, a, b);
}

void LogUndefinedQueue(const char* shaderAssetName, int32_t instanceID, const char* text)
{
    char message[512];
    snprintf(message, sizeof(message), "Shader %s uses undefined Queue: '%s'",
             shaderAssetName != nullptr ? shaderAssetName : "Unknown", text);
    LogMessage(message, 0, "", __LINE__, kLogModeError, instanceID);
}
} // namespace

bool ParseRenderQueue(const char* text, int32_t& value)
{
    static const struct
    {
        const char* name;
        int32_t value;
    } kQueues[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    const std::string upper = UpperAscii(text);
    for (const auto& queue : kQueues)
    {
        const size_t length = strlen(queue.name);
        if (upper.compare(0, length, queue.name) != 0 || upper.size() < length)
            continue;
        if (upper.size() == length)
        {
            value = queue.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long number = strtol(rest, &end, 10);
        if (end != rest)
        {
            value = queue.value + int32_t(number);
            return true;
        }
    }
    return false;
}

int32_t GetLightModePath(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModePaths[lightMode] : 6;
}

bool LightModeCounts(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount && ((kCountingLightModes >> lightMode) & 1) != 0;
}

// ---- Pass ---------------------------------------------------------------------------------

Pass::Pass(int32_t type_) : type(type_)
{
}

void Pass::Release()
{
    if (--refCount <= 0)
        delete this;
}

void Pass::ParseLightModeTags()
{
    lightMode = kLightModeAlways;
    auto found = tags.find(kShaderTagLightMode);
    if (found != tags.end())
    {
        const std::string value = ShaderTagMap::GetName(found->second);
        int32_t index = -1;
        for (int32_t i = 0; i < kLightModeCount && index < 0; ++i)
            if (StringCompareNoCase(value.c_str(), kLightModeNames[i]) == 0)
                index = i;
        if (index < 0)
        {
            LogErrorMessage("Invalid lightMode: " + value);
            index = kLightModeAlways;
        }
        lightMode = index;
    }
    passFlags = 0;
    found = tags.find(kShaderTagRequireOptions);
    if (found != tags.end() &&
        UpperAscii(ShaderTagMap::GetName(found->second).c_str()).find("SOFTVEGETATION") != std::string::npos)
        passFlags |= 1;
    found = tags.find(kShaderTagPassFlags);
    if (found != tags.end() &&
        UpperAscii(ShaderTagMap::GetName(found->second).c_str()).find("ONLYDIRECTIONAL") != std::string::npos)
        passFlags |= 2;
}

bool Pass::IsSupported(const char* shaderName) const
{
    if (type == kPassUse)
        return false;
    if (type == kPassGrab)
        return GetGraphicsCaps().npotRenderTextureSupport > 0;
    if (!state.HasProgram(1))
    {
        PrintShaderWarning("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, name.c_str());
        return false;
    }
    if (!state.HasProgram(2))
    {
        PrintShaderWarning("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, name.c_str());
        return false;
    }
    if (state.unsupportedProgram)
        return false;
    return IsBlendSupported(state);
}

// ---- SubShader ----------------------------------------------------------------------------

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

void SubShader::RemovePassAt(size_t index)
{
    passes[index]->Release();
    passes.erase(passes.begin() + ptrdiff_t(index));
    passCount = int32_t(passes.size());
}

void SubShader::CopyFrom(const SubShader& source)
{
    for (Pass* pass : passes)
        pass->Release();
    passes = source.passes;
    for (Pass* pass : passes)
        pass->AddRef();
    passCount = source.passCount;
    tags = source.tags;
    lod = source.lod;
    castShadows = source.castShadows;
    shadowCasterPass = source.shadowCasterPass;
    pathBits = 0;
    hasForwardAddPass = forwardBaseOnlyDirectional = forwardAddShadows = hasBasicPathPass = false;
    renderQueue = -1;
}

void SubShader::CollectPassesByName(const std::string& passName, std::vector<Pass*>& out) const
{
    for (Pass* pass : passes)
    {
        if (pass->name == passName)
        {
            pass->AddRef();
            out.push_back(pass);
        }
    }
}

int32_t SubShader::FindShadowCasterPass() const
{
    for (int32_t i = 0; i < passCount; ++i)
    {
        auto found = passes[size_t(i)]->tags.find(kShaderTagLightMode);
        if (found != passes[size_t(i)]->tags.end() && IsShadowCasterValue(found->second))
            return i;
    }
    return -1;
}

bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    uint32_t removedModes = 0;
    uint32_t removedPaths = 0;
    bool removed = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* pass = passes[i];
        pass->ParseLightModeTags();
        if (pass->IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        auto found = pass->tags.find(kShaderTagLightMode);
        if (found == pass->tags.end() || found->second == kShaderTagVertex || found->second == kShaderTagVertexLM ||
            found->second == kShaderTagVertexLMRGBM)
            return false;
        removedModes |= 1u << pass->lightMode;
        if (LightModeCounts(pass->lightMode))
            removedPaths |= 1u << GetLightModePath(pass->lightMode);
        RemovePassAt(i);
        removed = true;
    }
    if (removed)
    {
        for (size_t i = 0; i < passes.size();)
        {
            const int32_t mode = passes[i]->lightMode;
            const bool pathGone = LightModeCounts(mode) && ((removedPaths >> GetLightModePath(mode)) & 1) != 0;
            if (((removedModes >> mode) & 1) != 0 || pathGone)
                RemovePassAt(i);
            else
                ++i;
        }
        if (shadowCasterPass != -1)
            shadowCasterPass = FindShadowCasterPass();
    }
    if (!passes.empty())
        return true;
    PrintShaderWarning("Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

void SubShader::UpdateDerivedState(const char* shaderAssetName, int32_t instanceID)
{
    pathBits = 0;
    hasForwardAddPass = forwardBaseOnlyDirectional = forwardAddShadows = hasBasicPathPass = false;
    bool hasAlwaysPass = false;
    for (int32_t i = 0; i < passCount; ++i)
    {
        const Pass& pass = *passes[size_t(i)];
        if (LightModeCounts(pass.lightMode))
            pathBits |= 1 << GetLightModePath(pass.lightMode);
        hasBasicPathPass |= (pathBits & 0b1101) != 0;
        if (pass.lightMode == kLightModeAlways)
            hasAlwaysPass = true;
        if (pass.lightMode == kLightModeForwardBase && (pass.passFlags & 2) != 0)
            forwardBaseOnlyDirectional = true;
        if (pass.lightMode == kLightModeForwardAdd)
        {
            hasForwardAddPass = true;
            bool shadows = pass.HasTag(kShaderTagShadowSupport);
            for (int32_t stage = 0; stage < kShaderStageSlots && !shadows; ++stage)
                if (const Program* program = pass.state.GetProgram(stage))
                    shadows = program->HasShadowVariant();
            forwardAddShadows |= shadows;
        }
    }
    if (pathBits == 0 && hasAlwaysPass)
        pathBits = 5;
    shadowCasterPass = FindShadowCasterPass();
    auto found = tags.find(kShaderTagForceNoShadowCasting);
    if (found != tags.end() && found->second == kShaderTagTrue)
        castShadows = false;
    renderQueue = -1;
    found = tags.find(kShaderTagQueue);
    if (found != tags.end())
    {
        const std::string text = ShaderTagMap::GetName(found->second);
        int32_t value = 0;
        if (ParseRenderQueue(text.c_str(), value))
            renderQueue = value;
        else
            LogUndefinedQueue(shaderAssetName, instanceID, text.c_str());
    }
}

// ---- Shader -------------------------------------------------------------------------------

Shader::~Shader()
{
    if (defaultProperties != nullptr)
        defaultProperties->Release(kMemShader);
    DeleteRemovedSubShaders();
    for (SubShader* subShader : subShaders)
        delete subShader;
}

void Shader::ChooseActiveSubShader(const char* shaderAssetName, int32_t instanceID)
{
    hasBasicPathPass = false;
    for (SubShader* subShader : subShaders)
    {
        subShader->UpdateDerivedState(shaderAssetName, instanceID);
        hasBasicPathPass |= subShader->hasBasicPathPass;
    }
    const int32_t maxLOD = lod == -1 ? GetGlobalMaximumLOD() : lod;
    activeSubShader = -1;
    auto eligible = [&](size_t i) { return subShaders[i]->passCount >= 1 && subShaders[i]->lod <= maxLOD; };
    for (size_t i = 0; i < subShaders.size() && activeSubShader < 0; ++i)
        if (eligible(i))
            activeSubShader = int32_t(i);
    for (int p = 0; p < kRenderingPathCount; ++p)
    {
        pathSubShader[p] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            if (eligible(i) && ((subShaders[i]->pathBits >> p) & 1) != 0)
            {
                pathSubShader[p] = int32_t(i);
                break;
            }
        }
    }
    // A path may not use a sub-shader that comes after the one an earlier path uses.
    for (int p = 2; p < kRenderingPathCount; ++p)
    {
        if (pathSubShader[p] == -1)
            continue;
        for (int q = 0; q < p; ++q)
        {
            if (pathSubShader[q] != -1 && pathSubShader[q] < pathSubShader[p])
            {
                pathSubShader[p] = -1;
                break;
            }
        }
    }
    if (activeSubShader < 0)
        activeSubShader = 0;
    if (subShaders.empty())
        return;
    const SubShader& active = *subShaders[size_t(activeSubShader)];
    renderQueue = 2000;
    auto found = active.tags.find(kShaderTagQueue);
    if (found != active.tags.end())
    {
        const std::string text = ShaderTagMap::GetName(found->second);
        int32_t value = 0;
        if (ParseRenderQueue(text.c_str(), value))
            renderQueue = value;
        else
            LogUndefinedQueue(shaderAssetName, instanceID, text.c_str());
    }
    found = active.tags.find(kShaderTagIgnoreProjector);
    ignoreProjector = found != active.tags.end() && found->second == kShaderTagTrue;
    // Looked up on each choice (rare): ids stay valid only as long as the tag map lives.
    const int32_t disableBatchingTag = ShaderTagMap::GetOrCreate("DisableBatching");
    const int32_t lodFadingTag = ShaderTagMap::GetOrCreate("LodFading");
    disableBatching = 0;
    found = active.tags.find(disableBatchingTag);
    if (found != active.tags.end())
        disableBatching = found->second == kShaderTagTrue ? 1 : found->second == lodFadingTag ? 2 : 0;
}

void Shader::SetLOD(int32_t newLOD)
{
    if (newLOD == lod)
        return;
    lod = newLOD;
    ChooseActiveSubShader(nullptr);
}

int32_t Shader::GetTag(int32_t tagName, uint32_t flags) const
{
    if ((flags & 1) != 0)
    {
        if (activeSubShader < 0 || size_t(activeSubShader) >= subShaders.size())
            return -1;
        auto found = subShaders[size_t(activeSubShader)]->tags.find(tagName);
        return found == subShaders[size_t(activeSubShader)]->tags.end() ? -1 : found->second;
    }
    for (const SubShader* subShader : subShaders)
    {
        auto found = subShader->tags.find(tagName);
        if (found != subShader->tags.end())
            return found->second;
    }
    return -1;
}

int32_t Shader::GetSubShaderQueue(int32_t index) const
{
    const int32_t own = subShaders[size_t(index)]->renderQueue;
    return own == -1 ? renderQueue : own;
}

const std::string* Shader::FindDependency(const std::string& from) const
{
    for (const Dependency& dependency : dependencies)
        if (dependency.from == from)
            return &dependency.to;
    return nullptr;
}

void Shader::AddFallbackSubShaders(const ShaderLookup& lookup)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = nullptr;
    if (!lookup || !lookup(fallbackName, fallback))
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", name.c_str(), fallbackName.c_str());
        return;
    }
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", name.c_str(), fallbackName.c_str());
        return;
    }
    subShaders.reserve(subShaders.size() + fallback->subShaders.size());
    for (const SubShader* source : fallback->subShaders)
    {
        SubShader* copy = new SubShader();
        copy->CopyFrom(*source);
        subShaders.push_back(copy);
    }
}

void Shader::PostBuild(const ShaderLookup& lookup)
{
    for (const Dependency& dependency : dependencies)
    {
        Shader* found = nullptr;
        if (!lookup || !lookup(dependency.to, found))
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(), dependency.from.c_str(),
                         dependency.to.c_str());
    }
    DeleteRemovedSubShaders();
    for (SubShader* subShader : subShaders)
        for (Pass* pass : subShader->passes)
            pass->state.CollectStatePropertyNames(defaultProperties, statePropertyNames);
}

void Shader::RemoveUnsupportedSubShaders()
{
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (!subShaders[i]->RemoveUnsupportedPasses(name.c_str()))
        {
            removedSubShaders.push_back(subShaders[i]);
            subShaders.erase(subShaders.begin() + ptrdiff_t(i));
        }
    }
}

void Shader::DeleteRemovedSubShaders()
{
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : removedSubShaders)
        delete subShader;
    removedSubShaders.clear();
}

ShaderPropertySheet* Shader::CreatePropertySheet() const
{
    ShaderPropertySheet* sheet =
        new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, "", 0)) ShaderPropertySheet(kMemShader);
    if (defaultProperties != nullptr)
        sheet->CopyFrom(*defaultProperties);
    return sheet;
}

void InitGlobalMaximumLOD()
{
    if (s_GlobalMaximumLODInitialized)
        return;
    s_GlobalMaximumLODInitialized = true;
    s_GlobalMaximumLOD = INT32_MAX;
}

void ResetGlobalMaximumLODInit()
{
    s_GlobalMaximumLODInitialized = false;
}

int32_t GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}
} // namespace Velmar
