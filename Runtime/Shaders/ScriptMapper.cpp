#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
constexpr uint32_t kHiddenBuiltinFlags = 61;

// Old names whose replacement is "Legacy Shaders/" followed by the name itself.
const char* const kLegacyNames[] = {
    "Diffuse",
    "Bumped Specular",
    "Bumped Diffuse",
    "VertexLit",
    "Parallax Specular",
    "Parallax Diffuse",
    "Specular",
    "Diffuse Detail",
    "Decal",
    "Reflective/Bumped Diffuse",
    "Reflective/VertexLit",
    "Reflective/Parallax Specular",
    "Reflective/Parallax Diffuse",
    "Reflective/Specular",
    "Reflective/Diffuse",
    "Reflective/Bumped VertexLit",
    "Reflective/Bumped Specular",
    "Reflective/Bumped Unlit",
    "Self-Illumin/Bumped Diffuse",
    "Self-Illumin/Parallax Specular",
    "Self-Illumin/Parallax Diffuse",
    "Self-Illumin/Specular",
    "Self-Illumin/Diffuse",
    "Self-Illumin/Bumped Specular",
    "Self-Illumin/VertexLit",
    "Transparent/Bumped Diffuse",
    "Transparent/VertexLit",
    "Transparent/Parallax Specular",
    "Transparent/Parallax Diffuse",
    "Transparent/Specular",
    "Transparent/Diffuse",
    "Transparent/Bumped Specular",
    "Transparent/Cutout/VertexLit",
    "Transparent/Cutout/Soft Edge Unlit",
    "Transparent/Cutout/Specular",
    "Transparent/Cutout/Diffuse",
    "Transparent/Cutout/Bumped Specular",
    "Transparent/Cutout/Bumped Diffuse",
    "Lightmapped/VertexLit",
    "Lightmapped/Diffuse",
    "Lightmapped/Specular",
    "Lightmapped/Bumped Diffuse",
    "Lightmapped/Bumped Specular",
    "Diffuse Fast",
};

struct Replacement
{
    const char* oldName;
    const char* newName;
};

const Replacement kReplacements[] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
static_assert(sizeof(kLegacyNames) / sizeof(kLegacyNames[0]) + sizeof(kReplacements) / sizeof(kReplacements[0]) == 78,
              "the replacement table has 78 entries");

std::string s_LegacyReplacement;
} // namespace

const char* FindShaderReplacementName(const char* oldName)
{
    if (oldName == nullptr)
        return nullptr;
    for (const char* name : kLegacyNames)
        if (std::strcmp(name, oldName) == 0)
        {
            s_LegacyReplacement = std::string("Legacy Shaders/") + name;
            return s_LegacyReplacement.c_str();
        }
    for (const Replacement& entry : kReplacements)
        if (std::strcmp(entry.oldName, oldName) == 0)
            return entry.newName;
    return nullptr;
}

// ---- NameToObjectMap ---------------------------------------------------------------------------

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& [reference, name] : m_ObjectToName)
        m_NameToObject.emplace(name, reference);
}

void NameToObjectMap::Add(Shader* shader, const std::string& name)
{
    if (m_ObjectToName.emplace(PPtr<Shader>(shader), name).second)
        RebuildNameIndex();
}

// ---- ScriptMapper ------------------------------------------------------------------------------

IMPLEMENT_OBJECT_CLASS(ScriptMapper, 94, "")
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

ScriptMapper::ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Shaders.m_Owner = this;
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Decided by the flag held when the transfer starts: a read decides before the stored flag
    // is read.
    const bool skipShaders = (transfer.GetFlags() & kTransferSkipUnpreloadedShaders) != 0 && !m_PreloadShaders;
    if (!skipShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

Shader* ScriptMapper::FindExact(const std::string& name)
{
    Shader* result = nullptr;
    auto range = m_Shaders.m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second.Resolve();
        if (shader == nullptr)
            continue;
        // Of several shaders under one name, a hidden built-in one gives way.
        if (result == nullptr || (shader->GetHideFlags() & kHiddenBuiltinFlags) != kHiddenBuiltinFlags)
            result = shader;
    }
    return result;
}

Shader* ScriptMapper::FindShader(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (Shader* found = FindExact(name))
        return found;
    const char* replacement = FindShaderReplacementName(name);
    return replacement != nullptr ? FindExact(replacement) : nullptr;
}

void ScriptMapper::AddShader(Shader* shader, const char* name)
{
    if (shader != nullptr)
        m_Shaders.Add(shader, name != nullptr ? name : "");
}

ScriptMapper* GetScriptMapper()
{
    Object* manager = GetGlobalManager(ManagerContext::kScriptMapper);
    return manager != nullptr && manager->IsDerivedFrom(TypeOf<ScriptMapper>()) ? static_cast<ScriptMapper*>(manager)
                                                                                : nullptr;
}
