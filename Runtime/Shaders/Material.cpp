#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

// Sections: keyword strings; class registration; life cycle; property access; keywords and tags;
// pass application; creation and built-in materials; hashes and bookkeeping.

namespace
{
constexpr uint32_t kBuiltinHideFlags = 61;

Material* s_DefaultMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;
Material* s_DefaultMaterialPointer = nullptr;

Velmar::Shader* RuntimeOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}

const Velmar::Pass* FindShadowCasterPass(const Velmar::Shader& runtime)
{
    for (const Velmar::SubShader* subShader : runtime.subShaders)
    {
        const int32_t index = subShader->FindShadowCasterPass();
        if (index >= 0)
            return subShader->passes[size_t(index)];
    }
    return nullptr;
}

} // namespace

// ---- Keyword strings ---------------------------------------------------------------------------

ShaderKeywordSet ParseShaderKeywords(const std::string& text)
{
    ShaderKeywordSet set;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
        {
            const std::string piece = text.substr(start, end - start);
            set.Enable(ShaderKeywordMap::Create(piece.c_str()));
        }
        start = end + 1;
    }
    return set;
}

std::string KeywordSetToString(const ShaderKeywordSet& set)
{
    const std::vector<std::string> names = KeywordSetToSortedNames(set);
    size_t total = 0;
    for (const std::string& name : names)
        total += name.size() + 1;
    std::string text;
    text.reserve(total);
    for (const std::string& name : names)
    {
        if (!text.empty())
            text += ' ';
        text += name;
    }
    return text;
}

// ---- Class registration ------------------------------------------------------------------------

namespace
{
void InitializeMaterialClass()
{
    Material::InitializeClass();
}
void CleanupMaterialClass()
{
    Material::CleanupClass();
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(Material, 21, "", false, &InitializeMaterialClass, nullptr, &CleanupMaterialClass)
IMPLEMENT_OBJECT_SERIALIZE(Material)

// ---- Life cycle --------------------------------------------------------------------------------

Material::Material(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Material::~Material()
{
    ReleaseSharedData();
    if (s_DefaultMaterial == this)
        s_DefaultMaterial = nullptr;
    if (s_StencilWriteMaterial == this)
        s_StencilWriteMaterial = nullptr;
    if (s_DefaultMaterialPointer == this)
        s_DefaultMaterialPointer = nullptr;
}

Shader* Material::ResolveShader() const
{
    return m_Shader.Resolve();
}

Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetDefault();
}

SharedMaterialData& Material::EnsureSharedData()
{
    if (m_SharedMaterialData == nullptr)
        m_SharedMaterialData =
            new (LabeledNew(sizeof(SharedMaterialData), kMemMaterial, 16, __FILE__, __LINE__)) SharedMaterialData();
    return *m_SharedMaterialData;
}

void Material::ReleaseSharedData()
{
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->Release(kMemMaterial);
    m_SharedMaterialData = nullptr;
    if (m_SpareMaterialData != nullptr)
        m_SpareMaterialData->Release(kMemMaterial);
    m_SpareMaterialData = nullptr;
}

void Material::CleanupBeforeDestroy()
{
    ReleaseSharedData();
    Super::CleanupBeforeDestroy();
}

void Material::UnshareMaterialData()
{
    if (m_SharedMaterialData == nullptr || m_SharedMaterialData->GetRefCount() == 1)
        return;
    // A material written every frame while renderers hold its record alternates between two
    // records: the one the previous write left behind is refilled once its holders let go, so a
    // steady write costs a copy into arrays that fit, not a record and its arrays allocated and
    // freed.
    SharedMaterialData* copy = m_SpareMaterialData;
    m_SpareMaterialData = nullptr;
    if (copy != nullptr && copy->GetRefCount() == 1)
    {
        // The holders' reads of the record happen before their releases: see them finished.
        std::atomic_thread_fence(std::memory_order_acquire);
        copy->AssignFrom(*m_SharedMaterialData);
    }
    else
    {
        if (copy != nullptr)
            copy->Release(kMemMaterial);
        copy = new (LabeledNew(sizeof(SharedMaterialData), kMemMaterial, 16, __FILE__, __LINE__))
            SharedMaterialData(*m_SharedMaterialData);
    }
    m_SpareMaterialData = m_SharedMaterialData;
    m_SharedMaterialData = copy;
}

void Material::BuildIfNeeded()
{
    if (m_SharedMaterialData == nullptr || m_SharedMaterialData->NeedsBuild())
        BuildProperties();
}

void Material::BuildProperties()
{
    Shader* shader = ResolveShader();
    if (shader == nullptr)
        shader = Shader::GetDefault();
    Velmar::Shader* runtime = RuntimeOf(shader);
    if (runtime == nullptr)
        return;
    EnsureSharedData();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    if (runtime->defaultProperties != nullptr)
    {
        data.properties.CopyFrom(*runtime->defaultProperties);
        m_SavedProperties.AddMissingShaderProperties(*runtime->defaultProperties);
    }
    else
        data.properties.Clear(false);
    m_SavedProperties.ApplyToSheet(data.properties);
    data.shader = shader;
    data.flags |= SharedMaterialData::kBuilt;
    data.ownerInstanceID = GetInstanceID();
    UpdateHashes();
}

void Material::UpdateHashes()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.flags &= uint8_t(~SharedMaterialData::kHashesStale);
    data.shadowCasterHash = 0;
    data.stateKey = 0;
    Shader* shader = ResolveShader();
    Velmar::Shader* runtime = RuntimeOf(shader);
    if (shader == nullptr || (data.flags & SharedMaterialData::kBuilt) == 0 || runtime == nullptr)
        return;
    GlobalShaderState* context = GetGlobalShaderState();
    const ShaderPropertySheet* global = context != nullptr ? &context->properties : nullptr;
    if (const Velmar::Pass* caster = FindShadowCasterPass(*runtime); caster != nullptr && context != nullptr)
        data.shadowCasterHash = Velmar::ComputePassValuesHash(*caster, data.keywords, &data.properties, *context);
    data.stateKey = Velmar::ComputeStateKey(runtime->statePropertyNames, &data.properties, global);
    if (IsGfxDevice())
        runtime->PrepareStateRecords(int32_t(data.stateKey), &data.properties, global);
}

void Material::OnPropertyChanged(FastPropertyName name)
{
    Shader* shader = ResolveShader();
    if (shader == nullptr || m_SharedMaterialData == nullptr ||
        (m_SharedMaterialData->flags & SharedMaterialData::kBuilt) == 0)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    Velmar::Shader* runtime = RuntimeOf(shader);
    if (runtime == nullptr)
        return;
    bool affectsHashes = std::find(runtime->statePropertyNames.begin(), runtime->statePropertyNames.end(),
                                   name.index) != runtime->statePropertyNames.end();
    if (!affectsHashes)
        if (const Velmar::Pass* caster = FindShadowCasterPass(*runtime))
            affectsHashes = std::find(caster->state.statePropertyNames.begin(), caster->state.statePropertyNames.end(),
                                      name.index) != caster->state.statePropertyNames.end();
    if (affectsHashes)
        m_SharedMaterialData->flags |= SharedMaterialData::kHashesStale;
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    OnShaderChanged();
}

void Material::OnShaderChanged()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedMaterialData->keywords = ParseShaderKeywords(m_ShaderKeywords);
    BuildProperties();
}

void Material::Reset()
{
    ResetToShader(ResolveShader());
}

void Material::ResetToShader(Shader* shader)
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kBuilt);
    m_SavedProperties.Clear();
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    OnShaderChanged();
}

void Material::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedMaterialData->keywords = ParseShaderKeywords(m_ShaderKeywords);
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kBuilt);
    BuildProperties();
}

void Material::ClearProperties()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kBuilt);
}

void Material::EnsureSavedDefaults()
{
    if (m_SharedMaterialData != nullptr && (m_SharedMaterialData->flags & SharedMaterialData::kBuilt) != 0)
        return;
    Velmar::Shader* runtime = RuntimeOf(ResolveShader());
    if (runtime != nullptr && runtime->defaultProperties != nullptr)
        m_SavedProperties.AddMissingShaderProperties(*runtime->defaultProperties);
}

void Material::ReplaceShaderInAllMaterials(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Material>(), materials, false);
    Shader* replacement = Shader::GetCachedDefault();
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        if (material->m_SharedMaterialData == nullptr)
            continue;
        material->UnshareMaterialData();
        if (material->m_SharedMaterialData->shader == shader)
            material->m_SharedMaterialData->shader = replacement;
    }
}

void Material::ReadTagOverrides(const std::map<std::string, std::string>& tags)
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedMaterialData->tagOverrides.clear();
    for (const auto& [tag, value] : tags)
    {
        const int32_t valueID = ShaderTagMap::GetOrCreate(value.c_str());
        const int32_t nameID = ShaderTagMap::GetOrCreate(tag.c_str());
        m_SharedMaterialData->SetTagOverride(nameID, valueID);
    }
}

// ---- Property access ---------------------------------------------------------------------------

void Material::SetFloat(FastPropertyName name, float value)
{
    if (auto it = m_SavedProperties.m_Floats.find(name); it != m_SavedProperties.m_Floats.end())
        it->second = value;
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetFloat(name, 0, value);
    OnPropertyChanged(name);
}

float Material::GetFloat(FastPropertyName name)
{
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return 0.0f;
    const int32_t index = m_SharedMaterialData->properties.FindProperty(name, ShaderPropertySheet::kFloatType);
    return index >= 0 ? m_SharedMaterialData->properties.GetFloat(index) : 0.0f;
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    if (auto it = m_SavedProperties.m_Colors.find(name); it != m_SavedProperties.m_Colors.end())
        it->second = color;
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetVector(name, Vector4f(color.r, color.g, color.b, color.a), 0);
    OnPropertyChanged(name);
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (auto it = m_SavedProperties.m_Colors.find(name); it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetVectorComponent(name, component, Vector4f(0, 0, 0, 0), 0, value);
    OnPropertyChanged(name);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    const int32_t index = m_SharedMaterialData->properties.FindProperty(name, ShaderPropertySheet::kVectorType);
    if (index < 0)
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f v = m_SharedMaterialData->properties.GetVector(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetMatrix(name, matrix, 0);
    OnPropertyChanged(name);
}

void Material::SetBuffer(FastPropertyName name, uint32_t handle)
{
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetBuffer(name, handle, 0);
    OnPropertyChanged(name);
}

void Material::SetTexture(FastPropertyName name, Object* texture)
{
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = PPtr<Object>(texture != nullptr ? texture->GetInstanceID() : 0);
    if (RuntimeOf(ResolveShader()) != nullptr)
    {
        BuildIfNeeded();
        if (m_SharedMaterialData != nullptr)
        {
            UnshareMaterialData();
            ShaderTextureInfo info;
            MaterialTextureInfoFunction* describe = GetMaterialTextureInfoFunction();
            const bool known = texture != nullptr && describe != nullptr && describe(texture, info);
            m_SharedMaterialData->properties.SetTexture(name, known ? &info : nullptr);
        }
    }
    OnPropertyChanged(name);
}

Object* Material::GetTexture(FastPropertyName name)
{
    BuildIfNeeded();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Texture.Resolve() : nullptr;
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Scale = scale;
        it->second.m_Offset = offset;
    }
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    const float s[2] = {scale.x, scale.y};
    const float o[2] = {offset.x, offset.y};
    m_SharedMaterialData->properties.SetTextureScaleAndOffset(name, s, o);
    OnPropertyChanged(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        float* fields[4] = {&it->second.m_Scale.x, &it->second.m_Scale.y, &it->second.m_Offset.x,
                            &it->second.m_Offset.y};
        *fields[component] = value;
    }
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetTextureScaleOffsetComponent(name, component, value);
    OnPropertyChanged(name);
}

Vector4f Material::GetTextureScaleAndOffset(FastPropertyName name)
{
    BuildIfNeeded();
    if (m_SharedMaterialData != nullptr)
    {
        const ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
        const int32_t index = sheet.FindProperty(name, ShaderPropertySheet::kTextureType);
        if (index >= 0)
        {
            const int32_t st = sheet.GetTextureAuxVectorIndex(index, ShaderPropertySheet::kAuxScaleOffset);
            if (st < 0)
                return Vector4f(1, 1, 0, 0);
            const float* v = reinterpret_cast<const float*>(
                sheet.GetValueBuffer() + (sheet.GetDescriptor(st) & ShaderPropertySheet::kOffsetMask));
            return Vector4f(v[0], v[1], v[2], v[3]);
        }
    }
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(it->second.m_Scale.x, it->second.m_Scale.y, it->second.m_Offset.x, it->second.m_Offset.y);
    return Vector4f(1, 1, 0, 0);
}

bool Material::HasProperty(FastPropertyName name)
{
    BuildIfNeeded();
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->properties.HasProperty(name);
}

int32_t Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Velmar::Shader* runtime = RuntimeOf(GetShader());
    // A shader without a runtime form draws nothing of its own: the geometry queue stands in.
    return runtime != nullptr ? runtime->renderQueue : 2000;
}

int32_t Material::GetPassCount() const
{
    Velmar::Shader* runtime = RuntimeOf(GetShader());
    if (runtime == nullptr || runtime->subShaders.empty())
        return 0;
    return runtime->GetActiveSubShader().passCount;
}

namespace
{
bool s_SoftVegetation = true;
}

void Material::SetSoftVegetationEnabled(bool enabled)
{
    s_SoftVegetation = enabled;
}

bool Material::GetSoftVegetationEnabled()
{
    return s_SoftVegetation;
}

bool Material::IsPassEnabled(int32_t passIndex) const
{
    if (s_SoftVegetation)
        return true;
    Velmar::Shader* runtime = RuntimeOf(GetShader());
    if (runtime == nullptr || runtime->subShaders.empty())
        return true;
    const Velmar::SubShader& subShader = runtime->GetActiveSubShader();
    if (passIndex < 0 || size_t(passIndex) >= subShader.passes.size())
        return true;
    // Pass flag bit 0: the pass's "RequireOptions" asks for soft vegetation.
    return (subShader.passes[size_t(passIndex)]->passFlags & 1) == 0;
}

// ---- Keywords and tags -------------------------------------------------------------------------

void Material::EnableKeyword(const char* name)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordMap::Create(name != nullptr ? name : "");
    if (m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    m_SharedMaterialData->keywords.Enable(index);
    UpdateKeywordString();
}

void Material::DisableKeyword(const char* name)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordMap::Create(name != nullptr ? name : "");
    if (!m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    m_SharedMaterialData->keywords.Disable(index);
    UpdateKeywordString();
}

void Material::SetShaderKeywords(const ShaderKeywordSet& set)
{
    EnsureSharedData();
    UnshareMaterialData();
    if (m_SharedMaterialData->keywords == set)
        return;
    m_SharedMaterialData->keywords = set;
    UpdateKeywordString();
}

const ShaderKeywordSet& Material::GetShaderKeywords()
{
    return EnsureSharedData().keywords;
}

void Material::UpdateKeywordString()
{
    m_ShaderKeywords = KeywordSetToString(EnsureSharedData().keywords);
    UnshareMaterialData();
    m_SharedMaterialData->flags |= SharedMaterialData::kHashesStale;
}

void Material::SetOverrideTag(const char* tag, const char* value)
{
    const int32_t nameID = ShaderTagMap::GetOrCreate(tag != nullptr ? tag : "");
    const int32_t valueID = value != nullptr && value[0] != 0 ? ShaderTagMap::GetOrCreate(value) : -1;
    SetOverrideTagValue(nameID, valueID);
}

void Material::SetOverrideTagValue(int32_t nameID, int32_t valueID)
{
    EnsureSharedData();
    UnshareMaterialData();
    if (valueID < 0)
        m_SharedMaterialData->EraseTagOverride(nameID);
    else
        m_SharedMaterialData->SetTagOverride(nameID, valueID);
}

int32_t Material::GetTagValue(int32_t nameID, bool currentSubShaderOnly) const
{
    if (m_SharedMaterialData != nullptr)
    {
        const int32_t value = m_SharedMaterialData->FindTagOverride(nameID);
        if (value >= 0)
            return value;
    }
    const Velmar::Shader* runtime = RuntimeOf(ResolveShader());
    return runtime != nullptr ? runtime->GetTag(nameID, currentSubShaderOnly ? 1u : 0u) : -1;
}

std::string Material::GetTag(const char* tag, bool currentSubShaderOnly, const char* defaultValue) const
{
    const int32_t value = GetTagValue(ShaderTagMap::GetOrCreate(tag != nullptr ? tag : ""), currentSubShaderOnly);
    if (value < 0)
        return defaultValue != nullptr ? defaultValue : "";
    return ShaderTagMap::GetName(value);
}

// ---- Pass application --------------------------------------------------------------------------

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    BuildIfNeeded();
    SharedMaterialData& data = EnsureSharedData();
    if ((data.flags & SharedMaterialData::kHashesStale) != 0)
        UpdateHashes();
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

SharedMaterialData* Material::AcquireSharedMaterialDataIfValid()
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsValidForDrawing())
        return nullptr;
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

const Velmar::SubProgram* Material::ApplyPass(Velmar::Pass& pass, GlobalShaderState& context, Shader* shader)
{
    // The material's keywords count for this call only, also when the application throws.
    struct Restore
    {
        GlobalShaderState& context;
        ShaderKeywordSet saved;
        ~Restore() { context.keywords = saved; }
    } restore{context, context.keywords};
    BuildIfNeeded();
    SharedMaterialData& data = EnsureSharedData();
    context.keywords.Union(data.keywords);
    if ((data.flags & SharedMaterialData::kHashesStale) != 0)
        UpdateHashes();
    Velmar::SubProgram* chosen[Velmar::kShaderStageSlots] = {};
    return pass.ApplyPass(int32_t(m_SharedMaterialData->stateKey), &m_SharedMaterialData->properties, context, shader,
                          nullptr, chosen);
}

const Velmar::SubProgram* Material::SetPass(int32_t passIndex, GlobalShaderState& context, int32_t subShaderIndex)
{
    Shader* shader = GetShader();
    Velmar::Shader* runtime = RuntimeOf(shader);
    if (runtime == nullptr || subShaderIndex < 0 || size_t(subShaderIndex) >= runtime->subShaders.size())
        return nullptr;
    Velmar::SubShader& subShader = *runtime->subShaders[size_t(subShaderIndex)];
    if (passIndex < 0 || size_t(passIndex) >= subShader.passes.size())
        return nullptr;
    // Only the active sub-shader's passes answer to the quality level's soft vegetation.
    if (subShader.passes[size_t(passIndex)]->passFlags & 1 && !s_SoftVegetation &&
        &subShader == &runtime->GetActiveSubShader())
        return nullptr;
    return ApplyPass(*subShader.passes[size_t(passIndex)], context, shader);
}

// ---- Creation and built-in materials -----------------------------------------------------------

Material* Material::CreateEmpty(int32_t awakeMode, MemLabelIdentifier label)
{
    Material* material = static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeAfterLoad(awakeMode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = CreateEmpty(4, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = PPtr<Shader>(shader);
    material->UnshareMaterialData();
    material->EnsureSharedData().shader = material->ResolveShader();
    material->BuildProperties();
    return material;
}

Material* Material::CreateCopy(Material& source, uint32_t hideFlags)
{
    Material* material = CreateEmpty(4, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->UnshareMaterialData();
    material->EnsureSharedData().shader = material->ResolveShader();
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

void Material::CopySettingsFrom(Material& source)
{
    BuildIfNeeded();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    EnsureSharedData();
    UnshareMaterialData();
    if (source.m_SharedMaterialData != nullptr && source.m_SharedMaterialData != m_SharedMaterialData)
    {
        m_SharedMaterialData->keywords = source.m_SharedMaterialData->keywords;
        m_SharedMaterialData->tagOverrides = source.m_SharedMaterialData->tagOverrides;
    }
}

namespace
{
Material::InstanceCopyFunction* s_InstanceCopy = nullptr;
}

void Material::SetInstanceCopyFunction(InstanceCopyFunction* function)
{
    s_InstanceCopy = function;
}

Material* Material::CreateInstance(Material* material, Object* renderer, int32_t quiet)
{
    if (material == nullptr)
        material = GetDefault();
    if (material == nullptr)
        return nullptr;
    const int32_t rendererID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    if (material->m_OwnerRendererID == rendererID && rendererID != 0)
        return material;
    if ((quiet & 1) == 0 && !IsWorldPlaying())
        LogMessage("Instantiating material due to calling renderer.material during edit mode. This will leak "
                   "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                   0, __FILE__, __LINE__, kLogModeError, rendererID);
    material->BuildIfNeeded();
    if (s_InstanceCopy != nullptr)
        if (Material* copy = s_InstanceCopy(*material))
        {
            copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
            copy->m_Shader = material->m_Shader;
            copy->m_OwnerRendererID = rendererID;
            copy->CopySettingsFrom(*material);
            copy->m_SavedProperties = material->m_SavedProperties;
            copy->ReleaseSharedData();
            return copy;
        }
    Material* instance =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    instance->Reset();
    instance->AwakeAfterLoad(4);
    instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRendererID = rendererID;
    instance->ReleaseSharedData();
    if (material->m_SharedMaterialData != nullptr)
    {
        instance->m_SharedMaterialData =
            new (LabeledNew(sizeof(SharedMaterialData), kMemMaterial, 16, __FILE__, __LINE__))
                SharedMaterialData(*material->m_SharedMaterialData);
        instance->m_SharedMaterialData->ownerInstanceID = instance->GetInstanceID();
    }
    instance->CopySettingsFrom(*material);
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

void Material::CopyPropertiesFrom(Material& source)
{
    if (&source != this)
        m_SavedProperties = source.m_SavedProperties;
    EnsureSharedData();
    UnshareMaterialData();
    source.BuildIfNeeded();
    if (source.m_SharedMaterialData != nullptr && source.m_SharedMaterialData != m_SharedMaterialData)
        m_SharedMaterialData->properties.CopyFrom(source.m_SharedMaterialData->properties);
    m_SharedMaterialData->flags |= SharedMaterialData::kBuilt;
    CopySettingsFrom(source);
    UnshareMaterialData();
    m_SharedMaterialData->flags |= SharedMaterialData::kHashesStale;
}

namespace
{
Material* CreateBuiltinMaterial(const char* shaderName)
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    if (shader == nullptr)
        shader = Shader::GetDefault();
    // Without any shader the material still exists and builds against the default shader later.
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kBuiltinHideFlags)
                                           : Material::CreateEmpty(4, kMemBaseObject);
    material->SetHideFlags(kBuiltinHideFlags);
    return material;
}
} // namespace

Material* Material::GetDefault()
{
    if (s_DefaultMaterial == nullptr)
        s_DefaultMaterial = CreateBuiltinMaterial("Standard");
    return s_DefaultMaterial;
}

Material* Material::GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = CreateBuiltinMaterial("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

void CreateDefaultMaterialPointer()
{
    // A later graphics start-up in the same process keeps the one it made before.
    if (s_DefaultMaterialPointer != nullptr)
        return;
    Material* material = Material::CreateEmpty(4, kMemBaseObject);
    material->SetHideFlags(kBuiltinHideFlags);
    s_DefaultMaterialPointer = material;
}

Material* GetDefaultMaterialPointer()
{
    return s_DefaultMaterialPointer;
}

void Material::InitializeClass()
{
    GetGlobalCallbacks().didInitializeGraphics.Register(&CreateDefaultMaterialPointer);
}

void Material::CleanupClass()
{
    GetGlobalCallbacks().didInitializeGraphics.Unregister(&CreateDefaultMaterialPointer);
    // The player destroys every object before this, which clears these; a shut-down without that
    // sweep (the tools, the tests) destroys the built-in materials here. Each destructor clears its
    // own pointer.
    Object::Destroy(s_DefaultMaterial);
    Object::Destroy(s_StencilWriteMaterial);
    Object::Destroy(s_DefaultMaterialPointer);
}

// ---- Hashes and bookkeeping --------------------------------------------------------------------

int32_t Material::GetRuntimeMemorySize() const
{
    if (m_SharedMaterialData == nullptr || (m_SharedMaterialData->flags & SharedMaterialData::kBuilt) == 0)
        return 0;
    const ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
    return int32_t(sheet.GetValueBufferSize() + 8 * size_t(sheet.GetPropertyCount()) + sizeof(ShaderPropertySheet));
}

uint32_t Material::ComputeContentCRC()
{
    uint32_t crc = 0xFFFFFFFFu;
    const int32_t shaderID = m_Shader.GetInstanceID();
    crc = CRC32Update(crc, &shaderID, 4);
    const ShaderKeywordSet& keywords = EnsureSharedData().keywords;
    crc = CRC32Update(crc, &keywords, sizeof(keywords));
    for (const auto& [name, slot] : m_SavedProperties.m_TexEnvs)
    {
        const int32_t texture = slot.m_Texture.GetInstanceID();
        crc = CRC32Update(crc, &name.index, 4);
        crc = CRC32Update(crc, &slot.m_Scale, 8);
        crc = CRC32Update(crc, &slot.m_Offset, 8);
        crc = CRC32Update(crc, &texture, 4);
    }
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
    {
        crc = CRC32Update(crc, &name.index, 4);
        crc = CRC32Update(crc, &value, 4);
    }
    for (const auto& [name, color] : m_SavedProperties.m_Colors)
    {
        crc = CRC32Update(crc, &name.index, 4);
        crc = CRC32Update(crc, &color, 16);
    }
    return ~crc;
}

void Material::MarkDependencies(GenericSlowGarbageCollector& collector) const
{
    collector.MarkInstanceID(m_Shader.GetInstanceID());
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
        collector.MarkInstanceID(entry.second.m_Texture.GetInstanceID());
}
