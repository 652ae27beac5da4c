#pragma once
// GraphicsSettings: the project-wide global manager (table index 6, class 30) that names the
// shader of each built-in rendering feature (mode 0 switches the feature off), the shaders that
// must always be present, the shader variant collections warmed up at start, the sprites' default
// material, and one record per graphics tier with the default rendering path and whether cascaded
// shadow maps are used.
//
//     GraphicsSettings& settings = GetGraphicsSettings();
//     const BuiltinShaderSettings& depth = settings.GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
//     if (depth.m_Mode != 0) ...                                  // the pass runs with depth.m_Shader
//     bool cascades = settings.GetTierSettings(tier).useCascadedShadowMaps;
//
// Shaders, collections and materials are held as references to objects under their class's
// stored type names. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"

// A reference stored under the type name of its class ("PPtr<Shader>"), held as one to Object.
template<const char* (*TypeName)()>
struct TypedObjectPPtr : PPtr<Object>
{
    TypedObjectPPtr() = default;
    explicit TypedObjectPPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return TypeName(); }
};

inline const char* ShaderPPtrTypeName()
{
    return "PPtr<Shader>";
}
inline const char* ShaderVariantCollectionPPtrTypeName()
{
    return "PPtr<ShaderVariantCollection>";
}
typedef TypedObjectPPtr<&ShaderPPtrTypeName> ShaderPPtr;
typedef TypedObjectPPtr<&ShaderVariantCollectionPPtrTypeName> ShaderVariantCollectionPPtr;

// What callers pass to GetBuiltinShaderSettings (not the order in memory).
enum BuiltinShaderType
{
    kBuiltinShaderDeferredShading = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferredLighting = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
};

struct BuiltinShaderSettings
{
    ShaderPPtr m_Shader; // 0: none
    // 0: the feature has no shader (switched off); anything else: m_Shader is its shader.
    int32_t m_Mode = 1;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 16; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct TierGraphicsSettings
{
    // Taken by cameras whose own rendering path is -1 (1 forward, 2 and 3 the deferred paths).
    int32_t renderingPath = 0;
    bool useCascadedShadowMaps = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 8; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Align();
    }
};

class GraphicsSettings : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Entries in memory order: motion vectors come before depth-normals here, after them in files.
    enum
    {
        kDeferred = 0,
        kDeferredReflections = 1,
        kScreenSpaceShadows = 2,
        kLegacyDeferred = 3,
        kMotionVectors = 4,
        kDepthNormals = 5,
        kLightHalo = 6,
        kLensFlare = 7,
        kBuiltinShaderCount = 8,
        kTierCount = 3,
    };

    GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // Every mode back to 1 and every tier to {0, false}; shaders, lists and the sprite material stay.
    void ResetToDefaults() override;

    // The entry of a feature; any type outside 1-7 gives deferred shading.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    // The record of the device's active tier (the graphics capabilities' `activeTier`).
    const TierGraphicsSettings& GetTierSettings() const;
    // The record of a graphics tier (0-2); outside that range the nearest tier.
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    TierGraphicsSettings& GetTierSettings(int tier);
    // The material's instance identifier; 0 when `none` is set.
    int32_t GetSpritesDefaultMaterial(bool none) const;
    // Warms each preloaded collection up, in order, loading it when it is not in memory; an
    // entry that resolves to no collection is skipped. Graphics start-up runs it once; returns
    // the number of collections warmed (a collection already warmed counts too).
    int32_t WarmUpPreloadedShaders();

    BuiltinShaderSettings m_BuiltinShaders[kBuiltinShaderCount];
    dynamic_array<ShaderPPtr> m_AlwaysIncludedShaders; // no reader: holding them keeps them loaded
    dynamic_array<ShaderVariantCollectionPPtr> m_PreloadedShaders;
    PPtr<Object> m_SpritesDefaultMaterial; // a Material
    TierGraphicsSettings m_TierSettings[kTierCount];
};

// The manager at table index 6; the pointer form is null before the global managers are loaded.
GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsPtr();

// Makes `slot` hold a material of the entry's shader for a built-in feature that draws with it
// (made on first use with hide flags 61, or switched to the shader when the setting changed).
// Without a shader the slot stays as it is and the caller skips the feature. A shader whose
// active sub-shader has fewer than `minimumPasses` passes logs "This custom render path shader
// needs to have at least %i passes." on every call and leaves the slot as it is. Callers keep
// one slot per feature and call this before each use.
class Material;
void CheckCustomRenderPathShader(const BuiltinShaderSettings& entry, PPtr<Material>& slot, int32_t minimumPasses);

void RegisterClass_GraphicsSettings();
