#pragma once
// Material: the asset that binds a Shader to a set of property values. It keeps two views of the
// values: the saved properties (QuellinPropertySheet, what the file or the user assigned, also for
// names the shader does not declare) and a copy-on-write SharedMaterialData record holding the
// sheet drawn with, the keyword set, tag overrides and two hashes.
//
//     Material* m = Material::CreateMaterial(shader, 0);
//     m->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
//     m->EnableKeyword("_EMISSION");
//     SharedMaterialData* record = m->AcquireSharedMaterialData();   // a renderer's snapshot
//     record->ApplyPass(*GetGlobalShaderState(), m->GetShader(), pass, nullptr, nullptr);
//     record->Release(kMemMaterial);
//     m->SetPass(0, *GetGlobalShaderState(), 0);                     // direct drawing (GUI, blits)
//
// Every write first makes the record private to the material, so a record a renderer holds never
// changes under it. Main thread only, except AcquireSharedMaterialDataIfValid.
//
// Sections: life cycle; property access; keywords and tags; pass application; creation and the
// built-in materials; hashes and bookkeeping.

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/QuellinPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/SharedMaterialData.h"

class GlobalShaderState;
class GenericSlowGarbageCollector;
class BinaryWriteTransfer;

// A keyword string ("A B", runs of spaces allowed) as a set; names are registered when new.
ShaderKeywordSet ParseShaderKeywords(const std::string& text);
// The set's names in ascending byte order, joined by single spaces.
std::string KeywordSetToString(const ShaderKeywordSet& set);

class Material : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Material(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Material() override;

    // ---- Life cycle --------------------------------------------------------------------------
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override { Reset(); }
    void Reset();
    void ResetToShader(Shader* shader);
    void SetShader(Shader* shader);
    void OnShaderChanged();
    void UnshareMaterialData();
    void BuildProperties();
    void UpdateHashes();
    void OnPropertyChanged(FastPropertyName name);
    void ReleaseSharedData();
    void ClearProperties();
    void EnsureSavedDefaults();
    // Every material whose record draws with `shader` draws with the default shader instead
    // (null: every record without a shader). Called when a shader goes away.
    static void ReplaceShaderInAllMaterials(Shader* shader);

    // ---- Property access ---------------------------------------------------------------------
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName name, int component, float value);
    ColorRGBAf GetColor(FastPropertyName name);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    // A device compute buffer handle (0: none) for the shaders' storage blocks of that name; like
    // matrices it lives in the built properties only and is not saved.
    void SetBuffer(FastPropertyName name, uint32_t handle);
    // texture: a Texture or null.
    void SetTexture(FastPropertyName name, Object* texture);
    Object* GetTexture(FastPropertyName name);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    // (scale x, scale y, offset x, offset y).
    Vector4f GetTextureScaleAndOffset(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // The material's shader, or the default shader when it has none.
    Shader* GetShader() const;
    Shader* GetShaderOrDefault() const { return GetShader(); }
    int32_t GetActualRenderQueue() const;
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue)
    {
        if (m_CustomRenderQueue != queue)
            m_CustomRenderQueue = queue;
    }
    int32_t GetPassCount() const;
    // False only for a pass of the active sub-shader that needs soft vegetation while the quality
    // level has it off; SetPass draws nothing with such a pass. The quality settings tell the
    // materials whenever a level applies.
    bool IsPassEnabled(int32_t passIndex) const;
    static void SetSoftVegetationEnabled(bool enabled);
    static bool GetSoftVegetationEnabled();

    // ---- Keywords and tags -------------------------------------------------------------------
    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    void SetShaderKeywords(const ShaderKeywordSet& set);
    const ShaderKeywordSet& GetShaderKeywords();
    void UpdateKeywordString();
    const std::string& GetShaderKeywordString() const { return m_ShaderKeywords; }
    void SetOverrideTag(const char* tag, const char* value);
    void SetOverrideTagValue(int32_t nameID, int32_t valueID);
    // The override, else the shader's sub-shader tag (the active one only, or the first that has
    // it); -1 when none.
    int32_t GetTagValue(int32_t nameID, bool currentSubShaderOnly) const;
    std::string GetTag(const char* tag, bool currentSubShaderOnly, const char* defaultValue) const;

    // ---- Pass application and renderer access -----------------------------------------------
    // One reference for the caller; builds and refreshes the hashes first.
    SharedMaterialData* AcquireSharedMaterialData();
    // Null unless the record is built and clean; never builds.
    SharedMaterialData* AcquireSharedMaterialDataIfValid();
    const Velmar::SubProgram* ApplyPass(Velmar::Pass& pass, GlobalShaderState& context, Shader* shader);
    const Velmar::SubProgram* SetPass(int32_t passIndex, GlobalShaderState& context, int32_t subShaderIndex);

    // ---- Creation and built-in materials -----------------------------------------------------
    static Material* CreateEmpty(int32_t awakeMode, MemLabelIdentifier label);
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateCopy(Material& source, uint32_t hideFlags);
    // The renderer's own instance of `material` (the default material for null). quiet bit 0
    // silences the edit-mode message.
    static Material* CreateInstance(Material* material, Object* renderer, int32_t quiet);
    // Makes the instance of a material whose class keeps more than a material's state (a
    // procedural material's own copy); null: the plain copy below. Installed by the start-up.
    typedef Material* InstanceCopyFunction(Material& source);
    static void SetInstanceCopyFunction(InstanceCopyFunction* function);
    void CopySettingsFrom(Material& source);
    void CopyPropertiesFrom(Material& source);
    static Material* GetDefault();
    static Material* GetStencilWriteMaterial();
    static void InitializeClass();
    static void CleanupClass();

    // ---- Hashes and bookkeeping --------------------------------------------------------------
    int32_t GetRuntimeMemorySize() const;
    uint32_t ComputeContentCRC();
    void MarkDependencies(GenericSlowGarbageCollector& collector) const;

    QuellinPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    SharedMaterialData* GetSharedMaterialData() const { return m_SharedMaterialData; }
    int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    // Sets the shader reference without the shader-change steps (loading, creation).
    void SetShaderPPtr(PPtr<Shader> shader) { m_Shader = shader; }

private:
    void ReadTagOverrides(const std::map<std::string, std::string>& tags);
    SharedMaterialData& EnsureSharedData();
    void BuildIfNeeded();
    Shader* ResolveShader() const;

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRendererID = 0;
    QuellinPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = 5;
    SharedMaterialData* m_SharedMaterialData = nullptr;
    // The record the last copying write left to its other holders, still referenced here: once
    // they let it go, the next copying write refills it instead of allocating a new record.
    SharedMaterialData* m_SpareMaterialData = nullptr;
};

// The material renderers use for an empty slot; null before graphics initialisation.
Material* GetDefaultMaterialPointer();
void CreateDefaultMaterialPointer();

void RegisterClass_Material();

// ---- Transfer ------------------------------------------------------------------------------------

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        EnsureSavedDefaults();
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    std::map<std::string, std::string> tags;
    if constexpr (!TransferFunction::IsReading())
    {
        if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
            if (m_SharedMaterialData != nullptr)
                for (const SharedMaterialData::TagOverride& entry : m_SharedMaterialData->tagOverrides)
                    tags[ShaderTagMap::GetName(entry.name)] = ShaderTagMap::GetName(entry.value);
    }
    transfer.Transfer(tags, "stringTagMap");
    if constexpr (TransferFunction::IsReading())
    {
        // A stored material without the field keeps the tags it has (as every absent field keeps
        // its value).
        if (transfer.DidReadLastProperty())
            ReadTagOverrides(tags);
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
