#pragma once
// SplatMaterials: the materials a terrain draws its splat layers with. Up to eight pass materials
// (a first pass and add passes, four layers each, pass j blending layers 4j .. 4j + 3 by alphamap
// j) and one base-map material for distant patches. The shaders come from the terrain's material
// kind (or its custom template) and their "AddPassShader" and "BaseMapShader" dependencies.
//
//     SplatMaterials materials(dataID, terrain->m_MaterialType, templateID, specular, shininess);
//     int32_t passes[8];
//     int32_t count = materials.GetPassMaterials(passes);   // up to the first missing one
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"

class Material;
class Shader;
class TerrainData;

class SplatMaterials
{
public:
    static constexpr int32_t kMaxPasses = 8;
    static const char* const kMissingShadersText;

    // The shader names of a material kind: first pass, add pass, base map.
    struct ShaderNames
    {
        const char* firstPass;
        const char* addPass;
        const char* baseMap;
    };
    static const ShaderNames* GetShaderNames(int32_t materialType);

    SplatMaterials(int32_t terrainData, int32_t materialType, int32_t materialTemplate,
                   const ColorRGBA32& legacySpecular, float legacyShininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    // A new template (used for kind 3 only) or kind: the materials are made again when either
    // changed.
    void SetTemplate(int32_t materialTemplate, int32_t materialType);
    void SetTerrainData(int32_t terrainData);
    int32_t GetTerrainData() const { return m_TerrainData; }
    void Update();
    void Release();
    // Made again once the terrain's data resolves, when they were made before it did (a scene
    // whose terrain wakes before its data is loaded): until then they have no textures and no
    // base-map material, and nothing else would make them again.
    void UpdateIfDataArrived();

    // The pass materials in order up to the first missing one (instance identifiers).
    int32_t GetPassMaterials(int32_t* out) const;
    Material* GetSplatMaterial(int32_t pass) const { return pass >= 0 && pass < kMaxPasses ? m_Splat[pass] : nullptr; }
    Material* GetBasemapMaterial() const { return m_Basemap; }
    Shader* GetBasemapShader() const { return m_Shaders[0]; }
    Shader* GetFirstPassShader() const { return m_Shaders[1]; }
    Shader* GetAddPassShader() const { return m_Shaders[2]; }

private:
    TerrainData* ResolveData() const;
    Material* ResolveTemplate() const;
    void LoadShaders();
    void UpdateSplatMaterials(Material* templateMaterial, bool applyLegacy);
    void UpdateBasemapMaterial(Material* templateMaterial, bool applyLegacy);
    // "_SpecColor" and "_Shininess" from the terrain's legacy values, where declared.
    void ApplyLegacyValues(Material& material) const;

    int32_t m_TerrainData;
    int32_t m_Template;
    int32_t m_TemplateHash = -1;
    int32_t m_TemplateShader = 0;
    bool m_MadeWithData = false;
    const ShaderNames* m_Names;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    Shader* m_Shaders[3] = {}; // base map, first pass, add pass
    Material* m_Splat[kMaxPasses] = {};
    Material* m_Basemap = nullptr;
};
