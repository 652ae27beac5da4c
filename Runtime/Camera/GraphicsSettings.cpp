#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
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
