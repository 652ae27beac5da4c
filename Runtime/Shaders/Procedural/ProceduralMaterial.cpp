#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS(ProceduralMaterial, 184, "")

namespace
{
ProceduralInvalidOperationHook s_InvalidOperationHook = nullptr;

bool IsSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}
} // namespace

void SetProceduralInvalidOperationHook(ProceduralInvalidOperationHook hook)
{
    s_InvalidOperationHook = hook;
}

// ---- ProceduralMaterialData ------------------------------------------------------------------------

void ProceduralMaterialData::SetLinked(LinkedSubstanceData* linked)
{
    if (linked != nullptr)
        linked->AddRef();
    if (m_Linked != nullptr)
        m_Linked->Release();
    m_Linked = linked;
}

void ProceduralMaterialData::SetPackageData(SubstancePackageData* data)
{
    if (data != nullptr)
        data->AddRef();
    if (m_PackageData != nullptr)
        m_PackageData->Release(kMemSubstance);
    m_PackageData = data;
}

void ProceduralMaterialData::Assign(const ProceduralMaterialData& source)
{
    if (&source == this)
        return;
    m_MaterialID = source.m_MaterialID;
    SetLinked(source.m_Linked);
    m_Flags = source.m_Flags;
    m_Inputs = source.m_Inputs;
    m_ImageInputs = source.m_ImageInputs;
    // The copies' descriptors point into their own pixel copies.
    for (SubstanceImageInput& image : m_ImageInputs)
        if (!image.pixels.empty())
            image.desc.pixels = image.pixels.data();
        else
            image.desc = SubstanceImageDesc{0, 0, nullptr, 0};
    m_Outputs = source.m_Outputs;
    m_PrototypeName = source.m_PrototypeName;
    m_LoadingBehavior = source.m_LoadingBehavior;
    m_Hash = source.m_Hash;
    SetPackageData(source.m_PackageData);
}

void ProceduralMaterialData::CopyFromMaterial(const ProceduralMaterial& material)
{
    Assign(material.GetData());
    for (SubstanceTextureOutput& output : m_Outputs)
        output.present = output.textureID != 0 && Object::IDToPointer(output.textureID) != nullptr;
}

void ProceduralMaterialData::Destroy()
{
    SetLinked(nullptr);
    SetPackageData(nullptr);
    for (SubstanceImageInput& image : m_ImageInputs)
        image.ReleasePixels();
    std::vector<SubstanceImageInput>().swap(m_ImageInputs);
    std::vector<SubstanceInput>().swap(m_Inputs);
    std::vector<SubstanceTextureOutput>().swap(m_Outputs);
}

void ProceduralMaterialData::PushToTextures()
{
    for (SubstanceTextureOutput& record : m_Outputs)
    {
        Object* object = record.textureID != 0 ? Object::IDToPointer(record.textureID) : nullptr;
        if (object == nullptr || !object->IsDerivedFrom<ProceduralTexture>())
            continue;
        ProceduralTexture& texture = *static_cast<ProceduralTexture*>(object);
        SubstanceTextureOutput& block = texture.GetOutputBlock();
        const uint32_t flags = block.outputFlags;
        const int32_t state = block.uploadState;
        const int32_t id = block.textureID;
        block = record;
        block.outputFlags = flags;
        block.uploadState = state;
        block.textureID = id;
        block.usageMode = 0;
        record.present = texture.HasGeneratedData() && texture.GetDataWidth() != 0;
        block.present = record.present;
    }
}

ProceduralMaterialData* ProceduralMaterialData::NewSnapshot(const ProceduralMaterial& material)
{
    void* memory = LabeledNew(sizeof(ProceduralMaterialData), kMemSubstance, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    ProceduralMaterialData* snapshot = new (memory) ProceduralMaterialData();
    snapshot->CopyFromMaterial(material);
    return snapshot;
}

void ProceduralMaterialData::DestroySnapshot(ProceduralMaterialData* snapshot)
{
    if (snapshot == nullptr)
        return;
    snapshot->~ProceduralMaterialData();
    LabeledDelete(snapshot, kMemSubstance);
}

// ---- ProceduralMaterial ----------------------------------------------------------------------------

ProceduralMaterial::ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : Material(label, mode)
{
}

ProceduralMaterial::~ProceduralMaterial()
{
    m_Data.Destroy();
}

ProceduralMaterial* ProceduralMaterial::Create(int32_t awakeMode, MemLabelIdentifier label)
{
    ProceduralMaterial* material =
        static_cast<ProceduralMaterial*>(Object::Produce(TypeOf<ProceduralMaterial>(), 0, label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeAfterLoad(awakeMode);
    return material;
}

void ProceduralMaterial::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    m_Data.m_MaterialID = GetInstanceID();
    RebuildRecords();
    m_Data.m_Flags |= kSubstanceForceAll;
    FixAlphaSourceUIDs();
    const int32_t behavior = m_Data.m_LoadingBehavior;
    const bool generatedAtLoad = behavior != kSubstanceLoadNothing && behavior != kSubstanceLoadBakeAndKeep &&
                                 behavior != kSubstanceLoadBakeAndDiscard &&
                                 behavior != kSubstanceLoadDoNothingAndCache;
    SubstanceSystem* system = GetSubstanceSystem();
    if (generatedAtLoad && !IsBroken())
    {
        m_PendingGenerations = 1;
        if (system != nullptr)
            system->QueueSubstance(*this, false);
    }
    if ((m_Data.m_Flags & kSubstanceAnimated) && system != nullptr)
        system->AddAnimated(GetInstanceID());
}

void ProceduralMaterial::RebuildRecords()
{
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= kSubstanceBroken;
        return;
    }
    SubstanceArchive* package = m_SubstancePackage;
    if (package == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        if (m_Data.m_LoadingBehavior != kSubstanceLoadBakeAndDiscard)
        {
            m_Data.m_Flags |= kSubstanceBroken;
            return;
        }
    }
    else
    {
        SubstancePackageData* data = package->GetPackageData();
        m_Data.SetPackageData(data);
        data->Release(kMemSubstance);
    }
    size_t k = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        Texture2D* texture = input.value.texture;
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        if (k >= m_Data.m_ImageInputs.size())
            m_Data.m_ImageInputs.emplace_back();
        m_Data.m_ImageInputs[k].textureID = texture != nullptr ? texture->GetInstanceID() : 0;
        ++k;
    }
    m_Data.m_Outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.m_Outputs[i] = SubstanceTextureOutput();
            m_Data.m_Flags |= kSubstanceBroken;
            break;
        }
        m_Data.m_Outputs[i] = texture->GetOutputRecord();
        if (texture->GetOwner() == nullptr)
            texture->SetOwner(this);
    }
}

void ProceduralMaterial::FixAlphaSourceUIDs()
{
    for (SubstanceTextureOutput& output : m_Data.m_Outputs)
    {
        if (output.alphaSource == 0 || output.AlphaStoredID() != 0)
            continue;
        for (const SubstanceTextureOutput& other : m_Data.m_Outputs)
            if (other.type == output.alphaSource)
            {
                output.alphaSourceUID = (uint64_t(other.StoredID()) << 32) | output.AlphaLinkedID();
                break;
            }
    }
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    ReleaseSubstanceData();
    if (SubstanceSystem* system = GetSubstanceSystem())
        if (m_Data.m_Flags & kSubstanceAnimated)
            system->RemoveAnimated(GetInstanceID());
}

void ProceduralMaterial::ReleaseSubstanceData()
{
    if (m_Data.m_Linked != nullptr)
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveHandleMember(m_Data.m_Linked->m_Handle, GetInstanceID());
        m_Data.SetLinked(nullptr);
    }
    m_Data.SetPackageData(nullptr);
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kSubstanceInputForce;
    m_Data.m_Flags |= kSubstanceForceAll;
}

void ProceduralMaterial::RebuildTextures()
{
    if (m_Data.m_Flags & kSubstanceCloneTextures)
    {
        CloneTextures(true);
        return;
    }
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == kSubstanceLoadBakeAndDiscard)
        return;
    ++m_PendingGenerations;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueSubstance(*this, false);
}

ProceduralMaterial* ProceduralMaterial::CreateInstanceCopy(const ProceduralMaterial& source)
{
    ProceduralMaterial* copy = Create(kAwakeFromLoadCreatedOrCloned, kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->m_SubstancePackage = source.m_SubstancePackage;
    copy->m_Data.m_PrototypeName = source.m_Data.m_PrototypeName;
    copy->m_Width = source.m_Width;
    copy->m_Height = source.m_Height;
    copy->m_GenerateMipmaps = source.m_GenerateMipmaps;
    copy->m_Textures = source.m_Textures;
    copy->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    copy->m_Data.m_Inputs = source.m_Data.m_Inputs;
    copy->m_Data.SetPackageData(source.m_Data.m_PackageData);
    copy->m_Data.m_LoadingBehavior = source.m_Data.m_LoadingBehavior;
    copy->m_Data.m_Hash = source.m_Data.m_Hash;
    copy->m_Data.m_Flags =
        (source.m_Data.m_Flags | kSubstanceCloneTextures | kSubstanceKeepLinkedData) & ~kSubstanceFixedSizeAndSeed;
    if ((source.m_Data.m_Flags & kSubstanceFrozen) == 0)
        copy->RebuildRecords();
    return copy;
}

void ProceduralMaterial::CloneTextures(bool name)
{
    m_Data.m_Flags &= ~kSubstanceCloneTextures;
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == kSubstanceLoadBakeAndDiscard)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* source = entry;
        if (source == nullptr)
            continue;
        ProceduralTexture* clone = ProceduralTexture::CreateCloneFor(*source, this);
        if (clone == nullptr)
            continue;
        entry = PPtr<ProceduralTexture>(clone->GetInstanceID());
        if (name)
            clone->SetName((std::string(clone->GetName()) + " (Clone)").c_str());
    }
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kSubstanceInputForce;
    m_Data.m_Flags |= kSubstanceForceAll;
    RebuildRecords();
    if (m_Data.m_LoadingBehavior == kSubstanceLoadNothing ||
        m_Data.m_LoadingBehavior == kSubstanceLoadDoNothingAndCache)
        m_Data.m_Flags |= kSubstanceGenerationRequested;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    const bool canLink = !IsBroken() && (m_Data.m_Linked == nullptr || m_Data.m_Linked->m_Handle == nullptr);
    if (!system->QueueLink(*this) && canLink)
        ++m_PendingGenerations;
}

SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

bool ProceduralMaterial::CheckInputsCanBeSet() const
{
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == kSubstanceLoadBakeAndDiscard)
    {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName());
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return false;
    }
    return true;
}

void ProceduralMaterial::CheckNotFrozen(const char* operation) const
{
    if ((m_Data.m_Flags & kSubstanceFrozen) == 0)
        return;
    char text[512];
    std::snprintf(text, sizeof(text),
                  "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used "
                  "anymore.",
                  GetName(), operation);
    if (s_InvalidOperationHook != nullptr)
        s_InvalidOperationHook(text);
    else
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void ProceduralMaterial::SetInputFloats(const char* name, std::array<float, 4> values)
{
    if (!CheckInputsCanBeSet())
        return;
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || IsBroken())
        return;
    SetInputValue(*input, values, 0);
}

void ProceduralMaterial::SetInputValue(SubstanceInput& input, const std::array<float, 4>& values, int32_t texture)
{
    std::array<float, 4> v = values;
    const uint32_t n = SubstanceInputComponents(input.internalType);
    if (input.type == kSubstanceInputTypeEnum && !input.enumValues.empty())
    {
        const int32_t chosen = int32_t(v[0]);
        bool found = false;
        for (const SubstanceEnumItem& item : input.enumValues)
            found = found || item.value == chosen;
        if (!found)
            v[0] = float(input.enumValues[0].value);
    }
    else if (SubstanceInputIsInteger(input.internalType))
    {
        for (uint32_t c = 0; c < n; ++c)
        {
            float rounded = std::trunc(v[c] + 0.5f);
            if (input.flags & kSubstanceInputClamp)
            {
                const float low = std::trunc(input.minimum), high = std::trunc(input.maximum);
                rounded = rounded < low ? low : (rounded > high ? high : rounded);
            }
            v[c] = rounded;
        }
    }
    else if (input.flags & kSubstanceInputClamp)
    {
        for (uint32_t c = 0; c < n; ++c)
        {
            if (v[c] < input.minimum)
                v[c] = input.minimum;
            else if (v[c] > input.maximum)
                v[c] = input.maximum;
        }
    }

    bool changed = false;
    if (input.type == kSubstanceInputTypeImage)
    {
        input.value.texture = PPtr<Texture2D>(texture);
        changed = true;
    }
    else
    {
        for (uint32_t c = 0; c < n; ++c)
            changed = changed || input.value.scalar[c] != v[c];
        if (changed)
            for (uint32_t c = 0; c < 4; ++c)
                input.value.scalar[c] = v[c];
    }
    if (!changed)
        return;
    input.flags |= kSubstanceInputChanged;
    if (m_Data.m_LoadingBehavior == kSubstanceLoadCache || m_Data.m_LoadingBehavior == kSubstanceLoadDoNothingAndCache)
    {
        m_Data.m_Flags |= kSubstanceInputsChanged | kSubstanceForceAll;
        for (SubstanceInput& other : m_Data.m_Inputs)
            other.flags |= kSubstanceInputForce;
    }
    if ((m_Data.m_Flags & kSubstanceFixedSizeAndSeed) && IsSizeOrSeed(input.name))
    {
        m_Data.m_Flags &= ~kSubstanceFixedSizeAndSeed;
        ReleaseSubstanceData();
        if (SubstanceArchive* package = m_SubstancePackage)
        {
            SubstancePackageData* data = package->GetPackageData();
            m_Data.SetPackageData(data);
            data->Release(kMemSubstance);
        }
    }
}

void ProceduralMaterial::UpdateTime(float time)
{
    if (m_AnimationUpdateRate < 1)
        return;
    if (time < m_LastTime || time > m_LastTime + float(m_AnimationUpdateRate) / 1000.0f)
    {
        m_LastTime = time;
        SetInputFloats("$time", {time, 0, 0, 0});
        RebuildTextures();
    }
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfType(TypeOf<ProceduralMaterial>(), materials, false);
    if (materials.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr)
        system->WaitForAllSubstances();
    for (Object* object : materials)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        bool upload = reload;
        if (unload)
            for (PPtr<ProceduralTexture>& entry : material.m_Textures)
            {
                ProceduralTexture* texture = entry;
                if (texture == nullptr)
                    continue;
                const int32_t state = texture->GetOutputBlock().uploadState;
                if (state == kSubstanceUploadBaked || state == kSubstanceUploadGenerated)
                {
                    texture->GetOutputBlock().present = false;
                    texture->UnloadFromGfxDevice(false);
                }
                else
                    upload = false;
            }
        if (!(upload && reload))
            continue;
        if (material.m_Data.m_LoadingBehavior == kSubstanceLoadBakeAndDiscard)
        {
            for (PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (ProceduralTexture* texture = entry)
                    texture->UploadToGfxDevice();
        }
        else
        {
            for (SubstanceInput& input : material.m_Data.m_Inputs)
                input.flags |= kSubstanceInputForce;
            material.m_Data.m_Flags |= kSubstanceForceAll;
            material.RebuildTextures();
        }
    }
    if (system != nullptr)
        system->WaitForAllSubstances();
}

void ProceduralMaterial::CopyBackFromData(ProceduralMaterialData* snapshot)
{
    if (snapshot == nullptr)
        return;
    Object* object = Object::IDToPointer(snapshot->m_MaterialID);
    if (object != nullptr && object->IsDerivedFrom<ProceduralMaterial>())
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        std::vector<SubstanceInput> kept = material.m_Data.m_Inputs;
        material.m_Data.Assign(*snapshot);
        for (size_t i = 0; i < kept.size() && i < material.m_Data.m_Inputs.size(); ++i)
            material.m_Data.m_Inputs[i].value = kept[i].value;
        material.m_Data.PushToTextures();
    }
    ProceduralMaterialData::DestroySnapshot(snapshot);
}

// ---- Stored form ------------------------------------------------------------------------------------

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    constexpr bool kTypeTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
    constexpr bool kWriteOrBuild = std::is_same_v<TransferFunction, BinaryWriteTransfer> ||
                                   std::is_same_v<TransferFunction, TypeTreeBuildTransfer>;
    bool legacySize = false;
    if constexpr (kTypeTreeRead)
        legacySize = transfer.IsVersionSmallerOrEqual(2);
    if (legacySize)
    {
        int32_t size = m_Width;
        transfer.Transfer(size, "m_MaximumSize");
        if (transfer.DidReadLastProperty())
            m_Width = m_Height = size;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    if constexpr (kTypeTreeRead)
        if (!transfer.DidReadLastProperty())
            m_GenerateMipmaps = true;
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Data.m_Flags, "m_Flags");
    if constexpr (TransferFunction::IsReading())
    {
        bool flagsRead = true;
        if constexpr (kTypeTreeRead)
            flagsRead = transfer.DidReadLastProperty();
        if (flagsRead)
        {
            m_Data.m_LoadingBehavior = int32_t(m_Data.m_Flags & 1u);
            m_Data.m_Flags &= ~0x20001u;
        }
    }
    if constexpr (kWriteOrBuild)
        m_Data.m_Flags &= ~kSubstanceInputsChanged;
    transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
    transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
    if (m_Data.m_PrototypeName.empty())
        m_Data.m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.m_Hash, "m_Hash");
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)
