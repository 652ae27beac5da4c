#include "Runtime/Terrain/SplatMaterials.h"

#include <algorithm>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainSplats.h"
#include "Runtime/Textures/Texture2D.h"

const char* const SplatMaterials::kMissingShadersText =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics "
    "settings.";

namespace
{
constexpr uint32_t kHiddenDontSave = 61;

const SplatMaterials::ShaderNames kNames[4] = {
    {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse"},
    {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
    {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
     "Hidden/TerrainEngine/Splatmap/Specular-Base"},
    {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
};

// The property names, interned once.
struct SplatNames
{
    FastPropertyName mainTex{"_MainTex"}, control{"_Control"}, specColor{"_SpecColor"}, shininess{"_Shininess"};
    FastPropertyName specularTex{"_SpecularTex"}, metallicTex{"_MetallicTex"};
    FastPropertyName splat[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"),
                                 FastPropertyName("_Splat3")};
    FastPropertyName normal[4] = {FastPropertyName("_Normal0"), FastPropertyName("_Normal1"),
                                  FastPropertyName("_Normal2"), FastPropertyName("_Normal3")};
    FastPropertyName specular[4] = {FastPropertyName("_Specular0"), FastPropertyName("_Specular1"),
                                    FastPropertyName("_Specular2"), FastPropertyName("_Specular3")};
    FastPropertyName metallic[4] = {FastPropertyName("_Metallic0"), FastPropertyName("_Metallic1"),
                                    FastPropertyName("_Metallic2"), FastPropertyName("_Metallic3")};
    FastPropertyName smoothness[4] = {FastPropertyName("_Smoothness0"), FastPropertyName("_Smoothness1"),
                                      FastPropertyName("_Smoothness2"), FastPropertyName("_Smoothness3")};
};

const SplatNames& Names()
{
    static const SplatNames* s_Names = new SplatNames();
    return *s_Names;
}

Shader* FindShaderByName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr && name != nullptr ? mapper->FindShader(name) : nullptr;
}

void DestroyMaterial(Material*& material)
{
    if (material != nullptr)
        DestroyObjectChecked(material, true);
    material = nullptr;
}

Object* Resolve(const PPtr<Texture2D>& reference)
{
    return Object::IDToPointer(reference.GetInstanceID());
}
} // namespace

const SplatMaterials::ShaderNames* SplatMaterials::GetShaderNames(int32_t materialType)
{
    return materialType >= 0 && materialType <= 3 ? &kNames[materialType] : &kNames[3];
}

SplatMaterials::SplatMaterials(int32_t terrainData, int32_t materialType, int32_t materialTemplate,
                               const ColorRGBA32& legacySpecular, float legacyShininess)
    : m_TerrainData(terrainData)
    , m_Template(materialType == 3 ? materialTemplate : 0)
    , m_Names(GetShaderNames(materialType))
    , m_LegacySpecular(legacySpecular)
    , m_LegacyShininess(legacyShininess)
{
    LoadShaders();
    Update();
}

SplatMaterials::~SplatMaterials()
{
    Release();
}

TerrainData* SplatMaterials::ResolveData() const
{
    Object* object = Object::IDToPointer(m_TerrainData);
    return object != nullptr && object->IsDerivedFrom<TerrainData>() ? static_cast<TerrainData*>(object) : nullptr;
}

Material* SplatMaterials::ResolveTemplate() const
{
    Object* object = Object::IDToPointer(m_Template);
    return object != nullptr && object->IsDerivedFrom<Material>() ? static_cast<Material*>(object) : nullptr;
}

void SplatMaterials::SetTemplate(int32_t materialTemplate, int32_t materialType)
{
    const int32_t wanted = materialType == 3 ? materialTemplate : 0;
    const ShaderNames* names = GetShaderNames(materialType);
    if (wanted == m_Template && names == m_Names)
        return;
    m_Template = wanted;
    m_Names = names;
    Release();
    LoadShaders();
    Update();
}

void SplatMaterials::SetTerrainData(int32_t terrainData)
{
    if (terrainData == m_TerrainData)
        return;
    m_TerrainData = terrainData;
    Update();
}

void SplatMaterials::LoadShaders()
{
    Shader* first = nullptr;
    if (Material* t = ResolveTemplate())
        first = t->GetShader() != nullptr ? t->GetShader() : Shader::GetDefault();
    else
        first = FindShaderByName(m_Names->firstPass);
    Shader* add = nullptr;
    Shader* base = nullptr;
    if (first != nullptr)
    {
        add = first->GetDependency("AddPassShader");
        base = first->GetDependency("BaseMapShader");
    }
    if (add == nullptr)
        add = FindShaderByName(m_Names->addPass);
    if (base == nullptr)
        base = FindShaderByName(m_Names->baseMap);
    bool replaced = false;
    for (Shader** shader : {&base, &first, &add})
        if (*shader == nullptr)
        {
            *shader = FindShaderByName("Diffuse");
            if (*shader == nullptr)
                *shader = Shader::GetDefault();
            replaced = true;
        }
    if (replaced)
        LogMessage(kMissingShadersText, 0, __FILE__, __LINE__, kLogModeError, 0);
    m_Shaders[0] = base;
    m_Shaders[1] = first;
    m_Shaders[2] = add;
}

void SplatMaterials::Release()
{
    for (Material*& material : m_Splat)
        DestroyMaterial(material);
    DestroyMaterial(m_Basemap);
    m_TemplateHash = -1;
    m_TemplateShader = 0;
}

void SplatMaterials::Update()
{
    Material* t = ResolveTemplate();
    const int32_t shader = t != nullptr && t->GetShader() != nullptr ? t->GetShader()->GetInstanceID() : 0;
    // The template is copied whenever there is one: its properties may have changed since.
    bool changed = t != nullptr;
    if (shader != m_TemplateShader)
    {
        Release();
        LoadShaders();
        changed = true;
    }
    UpdateSplatMaterials(changed ? t : nullptr, t == nullptr);
    UpdateBasemapMaterial(changed ? t : nullptr, t == nullptr);
    if (TerrainData* data = ResolveData())
    {
        const SplatNames& n = Names();
        bool smoothness = false, metallic = false;
        for (Material* material : m_Splat)
            if (material != nullptr)
            {
                smoothness = smoothness || material->HasProperty(n.smoothness[0]);
                metallic = metallic || material->HasProperty(n.metallic[0]);
            }
        SplatDatabase& splats = data->GetSplatDatabase();
        if (splats.m_MaterialRequiresSmoothness != smoothness || splats.m_MaterialRequiresMetallic != metallic)
            splats.m_BaseMapDirty = true;
        splats.m_MaterialRequiresSmoothness = smoothness;
        splats.m_MaterialRequiresMetallic = metallic;
    }
    m_TemplateHash = 0;
    m_TemplateShader = shader;
    m_MadeWithData = ResolveData() != nullptr;
}

void SplatMaterials::UpdateIfDataArrived()
{
    if (!m_MadeWithData && ResolveData() != nullptr)
        Update();
}

void SplatMaterials::UpdateSplatMaterials(Material* templateMaterial, bool applyLegacy)
{
    const SplatNames& n = Names();
    TerrainData* data = ResolveData();
    const int32_t passes =
        data != nullptr ? std::max<int32_t>(1, int32_t(data->GetSplatDatabase().m_AlphaTextures.size())) : 1;
    for (int32_t j = 0; j < kMaxPasses; ++j)
    {
        if (j >= passes)
        {
            DestroyMaterial(m_Splat[j]);
            continue;
        }
        Material*& material = m_Splat[j];
        if (material == nullptr)
        {
            material = Material::CreateMaterial(j == 0 ? m_Shaders[1] : m_Shaders[2], kHiddenDontSave);
            if (material == nullptr)
                continue;
            material->SetCustomRenderQueue(material->GetActualRenderQueue() + j);
        }
        if (templateMaterial != nullptr)
        {
            const int32_t queue = material->GetCustomRenderQueue();
            material->CopySettingsFrom(*templateMaterial);
            if (material->GetShader() != (j == 0 ? m_Shaders[1] : m_Shaders[2]))
                material->SetShader(j == 0 ? m_Shaders[1] : m_Shaders[2]);
            material->SetCustomRenderQueue(queue);
        }
        if (data != nullptr)
        {
            SplatDatabase& splats = data->GetSplatDatabase();
            if (material->HasProperty(n.mainTex))
                material->SetTexture(n.mainTex, GetBasemap(*data));
            if (material->HasProperty(n.control))
                material->SetTexture(n.control, size_t(j) < splats.m_AlphaTextures.size()
                                                    ? Resolve(splats.m_AlphaTextures[size_t(j)])
                                                    : nullptr);
            bool normalMapped = false;
            const Heightmap& map = data->GetHeightmap();
            const float sizeX = map.GetScale().x * float(map.GetWidth() - 1);
            const float sizeZ = map.GetScale().z * float(map.GetHeight() - 1);
            const int32_t layers = int32_t(splats.m_Splats.size());
            for (int32_t k = 0; k < 4; ++k)
            {
                const int32_t layer = 4 * j + k;
                if (layer < layers)
                {
                    const SplatPrototype& p = splats.m_Splats[size_t(layer)];
                    if (material->HasProperty(n.splat[k]))
                    {
                        material->SetTexture(n.splat[k], Resolve(p.texture));
                        material->SetTextureScaleAndOffset(
                            n.splat[k], Vector2f(sizeX / p.tileSize.x, sizeZ / p.tileSize.y),
                            Vector2f(p.tileOffset.x / p.tileSize.x, p.tileOffset.y / p.tileSize.y));
                    }
                    if (material->HasProperty(n.normal[k]))
                        material->SetTexture(n.normal[k], Resolve(p.normalMap));
                    normalMapped = normalMapped || Resolve(p.normalMap) != nullptr;
                    if (material->HasProperty(n.specular[k]))
                        material->SetColor(n.specular[k], ColorRGBAf(p.specularMetallic.x, p.specularMetallic.y,
                                                                     p.specularMetallic.z, 1));
                    if (material->HasProperty(n.metallic[k]))
                        material->SetFloat(n.metallic[k], p.specularMetallic.w);
                    if (material->HasProperty(n.smoothness[k]))
                        material->SetFloat(n.smoothness[k], p.smoothness);
                }
                else
                {
                    if (material->HasProperty(n.splat[k]))
                        material->SetTexture(n.splat[k], nullptr);
                    if (material->HasProperty(n.normal[k]))
                        material->SetTexture(n.normal[k], nullptr);
                    if (material->HasProperty(n.specular[k]))
                        material->SetColor(n.specular[k], ColorRGBAf(0, 0, 0, 0));
                    if (material->HasProperty(n.metallic[k]))
                        material->SetFloat(n.metallic[k], 0);
                }
            }
            if (normalMapped)
                material->EnableKeyword("_TERRAIN_NORMAL_MAP");
            else
                material->DisableKeyword("_TERRAIN_NORMAL_MAP");
            // The highlight kind follows what the material's shader declares, so a custom
            // template on the metallic or specular shader lights like the built-in kinds.
            const bool metallicLayers = material->HasProperty(n.metallic[0]);
            const bool specularLayers = !metallicLayers && material->HasProperty(n.specular[0]);
            if (metallicLayers)
                material->EnableKeyword("_TERRAIN_METALLIC");
            else
                material->DisableKeyword("_TERRAIN_METALLIC");
            if (specularLayers)
                material->EnableKeyword("_TERRAIN_SPECULAR");
            else
                material->DisableKeyword("_TERRAIN_SPECULAR");
        }
        else
        {
            for (const FastPropertyName& name : {n.mainTex, n.control})
                if (material->HasProperty(name))
                    material->SetTexture(name, nullptr);
            for (int32_t k = 0; k < 4; ++k)
                for (const FastPropertyName& name : {n.splat[k], n.normal[k]})
                    if (material->HasProperty(name))
                        material->SetTexture(name, nullptr);
        }
        if (applyLegacy)
            ApplyLegacyValues(*material);
    }
}

void SplatMaterials::UpdateBasemapMaterial(Material* templateMaterial, bool applyLegacy)
{
    const SplatNames& n = Names();
    TerrainData* data = ResolveData();
    if (data == nullptr || m_Shaders[0] == nullptr)
        return;
    if (m_Basemap == nullptr)
    {
        m_Basemap = Material::CreateMaterial(m_Shaders[0], kHiddenDontSave);
        if (m_Basemap == nullptr)
            return;
    }
    bool metallic = false;
    for (Material* material : m_Splat)
        metallic = metallic || (material != nullptr && material->HasProperty(n.metallic[0]));
    const FastPropertyName& companion = metallic ? n.metallicTex : n.specularTex;
    if (templateMaterial != nullptr)
    {
        m_Basemap->CopySettingsFrom(*templateMaterial);
        if (m_Basemap->GetShader() != m_Shaders[0])
            m_Basemap->SetShader(m_Shaders[0]);
    }
    if (m_Basemap->HasProperty(n.mainTex))
        m_Basemap->SetTexture(n.mainTex, GetBasemap(*data));
    if (m_Basemap->HasProperty(companion))
        m_Basemap->SetTexture(companion, GetMetallicBase(*data));
    if (applyLegacy)
        ApplyLegacyValues(*m_Basemap);
}

void SplatMaterials::ApplyLegacyValues(Material& material) const
{
    const SplatNames& n = Names();
    if (material.HasProperty(n.specColor))
        material.SetColor(n.specColor, ColorRGBAf(m_LegacySpecular.r / 255.0f, m_LegacySpecular.g / 255.0f,
                                                  m_LegacySpecular.b / 255.0f, m_LegacySpecular.a / 255.0f));
    if (material.HasProperty(n.shininess))
        material.SetFloat(n.shininess, m_LegacyShininess);
}

int32_t SplatMaterials::GetPassMaterials(int32_t* out) const
{
    int32_t count = 0;
    for (Material* material : m_Splat)
    {
        if (material == nullptr)
            break;
        out[count++] = material->GetInstanceID();
    }
    return count;
}
