#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
// Memory entry of each BuiltinShaderType.
const int kEntryOfType[8] = {
    GraphicsSettings::kDeferred,           GraphicsSettings::kDeferredReflections, GraphicsSettings::kLegacyDeferred,
    GraphicsSettings::kScreenSpaceShadows, GraphicsSettings::kDepthNormals,        GraphicsSettings::kMotionVectors,
    GraphicsSettings::kLightHalo,          GraphicsSettings::kLensFlare,
};

int EntryOfType(int type)
{
    return type >= 1 && type <= 7 ? kEntryOfType[type] : GraphicsSettings::kDeferred;
}

int ClampTier(int tier)
{
    return tier < 0 ? 0 : tier >= GraphicsSettings::kTierCount ? GraphicsSettings::kTierCount - 1 : tier;
}
} // namespace

IMPLEMENT_OBJECT_CLASS(GraphicsSettings, 30, "")

GraphicsSettings::GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(kMemRenderer), m_PreloadedShaders(kMemRenderer)
{
}

void GraphicsSettings::ResetToDefaults()
{
    for (BuiltinShaderSettings& entry : m_BuiltinShaders)
        entry.m_Mode = 1;
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    return m_BuiltinShaders[EntryOfType(type)];
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    return m_BuiltinShaders[EntryOfType(type)];
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings() const
{
    return GetTierSettings(GetGraphicsCaps().activeTier);
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    return m_TierSettings[ClampTier(tier)];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier)
{
    return m_TierSettings[ClampTier(tier)];
}

int32_t GraphicsSettings::GetSpritesDefaultMaterial(bool none) const
{
    return none ? 0 : m_SpritesDefaultMaterial.GetInstanceID();
}

int32_t GraphicsSettings::WarmUpPreloadedShaders()
{
    int32_t warmed = 0;
    for (const ShaderVariantCollectionPPtr& reference : m_PreloadedShaders)
    {
        // The list holds references to Object: a reference to something else is no collection.
        Object* object = reference;
        if (object == nullptr || !object->IsDerivedFrom<ShaderVariantCollection>())
            continue;
        static_cast<ShaderVariantCollection*>(object)->WarmUp();
        ++warmed;
    }
    return warmed;
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BuiltinShaders[kDeferred], "m_Deferred");
    transfer.Transfer(m_BuiltinShaders[kDeferredReflections], "m_DeferredReflections");
    transfer.Transfer(m_BuiltinShaders[kScreenSpaceShadows], "m_ScreenSpaceShadows");
    transfer.Transfer(m_BuiltinShaders[kLegacyDeferred], "m_LegacyDeferred");
    transfer.Transfer(m_BuiltinShaders[kDepthNormals], "m_DepthNormals");
    transfer.Transfer(m_BuiltinShaders[kMotionVectors], "m_MotionVectors");
    transfer.Transfer(m_BuiltinShaders[kLightHalo], "m_LightHalo");
    transfer.Transfer(m_BuiltinShaders[kLensFlare], "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.TransferWithTypeString(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial", "PPtr<Material>");
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
}

GraphicsSettings& GetGraphicsSettings()
{
    return *GetGraphicsSettingsPtr();
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetGlobalManager(ManagerContext::kGraphicsSettings));
}

IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

void CheckCustomRenderPathShader(const BuiltinShaderSettings& entry, PPtr<Material>& slot, int32_t minimumPasses)
{
    Shader* shader = PPtr<Shader>(entry.m_Shader.GetInstanceID());
    if (shader == nullptr)
        return;
    const Velmar::Shader* runtime = shader->GetRuntimeShader();
    const Velmar::SubShader* active = nullptr;
    if (runtime != nullptr && runtime->activeSubShader >= 0 &&
        size_t(runtime->activeSubShader) < runtime->subShaders.size())
        active = runtime->subShaders[size_t(runtime->activeSubShader)];
    if (active == nullptr || active->passCount < minimumPasses)
    {
        LogMessage(
            FormatString("This custom render path shader needs to have at least %i passes.", minimumPasses).c_str(), 0,
            "", __LINE__, kLogModeError, shader->GetInstanceID());
        return;
    }
    Material* material = slot;
    if (material == nullptr)
    {
        slot = PPtr<Material>(Material::CreateMaterial(shader, 61));
        return;
    }
    if (material->GetShaderPPtr().GetInstanceID() != shader->GetInstanceID())
        material->SetShader(shader);
}
