#include "Runtime/Camera/QualitySettings.h"

#include "Runtime/Shaders/Material.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
QualitySettingsHooks s_Hooks;

const char* const kBuiltinNames[QualitySettings::kBuiltinLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                        "Good",    "Beautiful", "Fantastic"};

template<class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : value > high ? high : value;
}

int ClampIndex(int index, int count)
{
    return index < 0 || count <= 0 ? 0 : index >= count ? count - 1 : index;
}

void MakeConsistent(QualitySetting& level)
{
    level.pixelLightCount = level.pixelLightCount < 0 ? 0 : level.pixelLightCount;
    level.shadows = Clamp(level.shadows, 0, 2);
    level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
    // Cascades come in 1, 2 or 4.
    if (level.shadowCascades == 3)
        level.shadowCascades = 2;
    level.shadowCascades = Clamp(level.shadowCascades, 1, 4);
    // Anti-aliasing comes in 0, 2, 4 or 8 samples.
    const int32_t aa = level.antiAliasing;
    level.antiAliasing = aa > 7 ? 8 : aa >= 4 ? 4 : aa >= 2 ? 2 : 0;
    if (level.shadowDistance < 0.0f)
        level.shadowDistance = 0.0f;
    if (level.shadowNearPlaneOffset < 0.0f)
        level.shadowNearPlaneOffset = 0.0f;
    level.blendWeights = Clamp(level.blendWeights, 1, 4);
    if (level.blendWeights == 3)
        level.blendWeights = 2;
    level.textureQuality = Clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
    level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
    // Also catches NaN.
    if (!(level.lodBias > 0.01f))
        level.lodBias = 0.01f;
    level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
}

void RefreshScreen()
{
    if (s_Hooks.refreshScreen != nullptr)
        s_Hooks.refreshScreen();
}
} // namespace

IMPLEMENT_OBJECT_CLASS(QualitySettings, 47, "")

void SetQualitySettingsHooks(const QualitySettingsHooks& hooks)
{
    s_Hooks = hooks;
}

const QualitySettingsHooks& GetQualitySettingsHooks()
{
    return s_Hooks;
}

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation");
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Transfer(vSyncCount, "vSyncCount");
    if constexpr (TransferFunction::IsReading())
    {
        // The first layout had a switch where the count is now.
        if (transfer.IsOldVersion(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (transfer.DidReadLastProperty())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
}

QualitySettings::QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    ResetToDefaults();
}

QualitySetting QualitySettings::GetBuiltinLevel(int level)
{
    QualitySetting q;
    q.name = kBuiltinNames[ClampIndex(level, kBuiltinLevelCount)];
    switch (level)
    {
        case kFast:
            q.shadowDistance = 20.0f;
            q.blendWeights = 2;
            q.textureQuality = 0;
            q.lodBias = 0.4f;
            q.particleRaycastBudget = 16;
            break;
        case kSimple:
            q.pixelLightCount = 1;
            q.shadows = 1;
            q.shadowDistance = 20.0f;
            q.blendWeights = 2;
            q.textureQuality = 0;
            q.anisotropicTextures = 1;
            q.vSyncCount = 1;
            q.lodBias = 0.7f;
            q.particleRaycastBudget = 64;
            break;
        case kGood:
            q.pixelLightCount = 2;
            q.shadows = 2;
            q.shadowResolution = 1;
            q.shadowCascades = 2;
            q.shadowDistance = 40.0f;
            q.shadowCascade2Split = 0.33333334f;
            q.blendWeights = 2;
            q.textureQuality = 0;
            q.anisotropicTextures = 1;
            q.vSyncCount = 1;
            q.softVegetation = true;
            q.realtimeReflectionProbes = true;
            q.billboardsFaceCameraPosition = true;
            q.lodBias = 1.0f;
            q.particleRaycastBudget = 256;
            break;
        case kBeautiful:
        case kFantastic:
            q.pixelLightCount = level == kBeautiful ? 3 : 4;
            q.shadows = 2;
            q.shadowResolution = 2;
            q.shadowCascades = level == kBeautiful ? 2 : 4;
            q.shadowDistance = level == kBeautiful ? 70.0f : 150.0f;
            q.blendWeights = 4;
            q.textureQuality = 0;
            q.anisotropicTextures = 2;
            q.antiAliasing = 2;
            q.vSyncCount = 1;
            q.softParticles = true;
            q.softVegetation = true;
            q.realtimeReflectionProbes = true;
            q.billboardsFaceCameraPosition = true;
            q.lodBias = level == kBeautiful ? 1.5f : 2.0f;
            q.particleRaycastBudget = level == kBeautiful ? 1024 : 4096;
            break;
        default: break;
    }
    return q;
}

void QualitySettings::ResetToDefaults()
{
    m_QualitySettings.resize(kBuiltinLevelCount);
    for (int i = 0; i < kBuiltinLevelCount; ++i)
        m_QualitySettings[i] = GetBuiltinLevel(i);
    m_CurrentQuality = kFantastic;
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    if (m_QualitySettings.empty())
    {
        static const QualitySetting s_Good = GetBuiltinLevel(kGood);
        return s_Good;
    }
    return m_QualitySettings[ClampIndex(m_CurrentQuality, GetLevelCount())];
}

QualitySetting& QualitySettings::CurrentForChange()
{
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetBuiltinLevel(kGood));
    m_CurrentQuality = ClampIndex(m_CurrentQuality, GetLevelCount());
    return m_QualitySettings[m_CurrentQuality];
}

void QualitySettings::CheckConsistency()
{
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetBuiltinLevel(kGood));
    for (QualitySetting& level : m_QualitySettings)
        MakeConsistent(level);
    m_CurrentQuality = ClampIndex(m_CurrentQuality, GetLevelCount());
}

void QualitySettings::AwakeAfterLoad(int32_t mode)
{
    // A load that skipped the consistency check must still leave a level to point at.
    CurrentForChange();
    int32_t saved = m_CurrentQuality;
    if (s_Hooks.getIntPreference != nullptr)
        saved = s_Hooks.getIntPreference(kPreferenceKey, m_CurrentQuality);
    m_CurrentQuality = ClampIndex(saved, GetLevelCount());
    ApplySettings(-1, false);
}

void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    CurrentForChange();
    const int previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(index, GetLevelCount());
    if (s_Hooks.setIntPreference != nullptr)
        s_Hooks.setIntPreference(kPreferenceKey, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previous, bool applyExpensiveChanges)
{
    const QualitySetting& level = GetCurrent();
    Material::SetSoftVegetationEnabled(level.softVegetation);
    if (s_Hooks.setAnisotropicFiltering != nullptr)
        s_Hooks.setAnisotropicFiltering(level.anisotropicTextures);
    if (s_Hooks.setMasterTextureLimit != nullptr)
        s_Hooks.setMasterTextureLimit(level.textureQuality);
    if (s_Hooks.setLODBias != nullptr)
        s_Hooks.setLODBias(level.lodBias);
    if (s_Hooks.setMaximumLODLevel != nullptr)
    {
        int32_t maximum = level.maximumLODLevel;
        if (IsWorldPlaying() && maximum < m_StrippedMaximumLODLevel)
            maximum = m_StrippedMaximumLODLevel;
        s_Hooks.setMaximumLODLevel(maximum);
    }
    if (applyExpensiveChanges && previous >= 0 && previous < GetLevelCount())
    {
        const QualitySetting& before = m_QualitySettings[previous];
        // The back buffer's sample count and the swap interval need a new surface; a headset
        // renders into eye textures of its own and is told of the new sample count.
        if (before.antiAliasing != level.antiAliasing || before.vSyncCount != level.vSyncCount)
            RefreshScreen();
        if (before.antiAliasing != level.antiAliasing)
            if (IVRDevice* vr = GetVRDeviceInterface())
                vr->ForwardValueEvent(level.antiAliasing);
    }
}

void QualitySettings::SetVSyncCount(int count)
{
    QualitySetting& level = CurrentForChange();
    if (level.vSyncCount == count)
        return;
    level.vSyncCount = count;
    CheckConsistency();
    RefreshScreen();
}

void QualitySettings::SetShadowDistance(float distance)
{
    CurrentForChange().shadowDistance = distance > 0.0f ? distance : 0.0f;
}

template<class TransferFunction>
void QualitySettings::TransferOldLayout(TransferFunction& transfer)
{
    int32_t standalone = 3;
    int32_t webPlayer = 3;
    int32_t mobile = 2;
    int32_t editor = 3;
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
    transfer.Transfer(mobile, "m_DefaultMobileQuality");
    transfer.Transfer(editor, "m_EditorQuality");
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        // One field per built-in level, read over that level's values.
        std::vector<QualitySetting> levels(kBuiltinLevelCount);
        for (int i = 0; i < kBuiltinLevelCount; ++i)
        {
            levels[i] = GetBuiltinLevel(i);
            transfer.Transfer(levels[i], kBuiltinNames[i]);
        }
        // Before version 3 every level used the close-fit projection.
        if (transfer.IsVersionSmallerOrEqual(2))
            for (QualitySetting& level : levels)
                level.shadowProjection = 0;
        m_QualitySettings = std::move(levels);
    }
    else
    {
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    // These layouts kept a default per platform; this player is a mobile one.
    m_CurrentQuality = mobile;
    if (m_QualitySettings.size() == kBuiltinLevelCount)
        for (int i = 0; i < kBuiltinLevelCount; ++i)
            m_QualitySettings[i].name = kBuiltinNames[i];
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            TransferOldLayout(transfer);
            return;
        }
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetGlobalManager(ManagerContext::kQualitySettings));
}

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
// A default level written alone: the content builder reads a source's levels over one.
template void QualitySetting::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
