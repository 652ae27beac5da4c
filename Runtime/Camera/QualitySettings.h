#pragma once
// QualitySettings: the global manager (table index 11, class 47) holding the quality levels and
// the current one. Rendering reads the current level (pixel lights, shadows, anti-aliasing,
// texture quality, LOD bias ...); changing the level applies its texture, LOD and screen
// consequences at once and remembers the choice in the player preferences under
// "QuellinGraphicsQuality".
//
//     QualitySettings& quality = GetQualitySettings();
//     quality.SetCurrentIndex(3, true);                  // "Good", the screen refreshed if needed
//     float distance = quality.GetCurrent().shadowDistance;
//
// The preferences, the texture system, the LOD system and the screen belong to other modules and
// are reached through hooks they install (SetQualitySettingsHooks); a missing hook means there is
// nothing to apply (a headless player has no screen to refresh). Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/EngineString.h"

// One quality level.
struct QualitySetting
{
    EngineString name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0; // 0 none, 1 hard only, 2 hard and soft
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 0.33333334f;
    Vector3f shadowCascade4Split = Vector3f(0.06666667f, 0.2f, 0.46666667f);
    int32_t blendWeights = 1;
    int32_t textureQuality = 1; // the master texture mip limit
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;  // milliseconds per frame
    int32_t asyncUploadBufferSize = 4; // megabytes

    static const char* GetTypeString() { return "QualitySetting"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // Only the name is sure to be stored: older layouts may lack any other field.
    static constexpr size_t MinimumSerializedSize() { return 4; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Services of other modules that a level change applies; each may be null.
struct QualitySettingsHooks
{
    // The player preferences' integers.
    int32_t (*getIntPreference)(const char* key, int32_t defaultValue) = nullptr;
    void (*setIntPreference)(const char* key, int32_t value) = nullptr;
    // The texture system: the anisotropic filtering mode, and the master mip limit (when it
    // changes, every loaded texture reapplies its settings).
    void (*setAnisotropicFiltering)(int32_t mode) = nullptr;
    void (*setMasterTextureLimit)(int32_t limit) = nullptr;
    // The LOD system, when present.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int32_t level) = nullptr;
    // The screen re-requests its resolution (and an active VR device recreates its render targets).
    void (*refreshScreen)() = nullptr;
};
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks);
const QualitySettingsHooks& GetQualitySettingsHooks();

class QualitySettings : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr const char* kPreferenceKey = "QuellinGraphicsQuality";
    enum
    {
        kFastest = 0,
        kFast = 1,
        kSimple = 2,
        kGood = 3,
        kBeautiful = 4,
        kFantastic = 5,
        kBuiltinLevelCount = 6,
    };

    QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // The six built-in levels, "Fantastic" current.
    void ResetToDefaults() override;
    // An empty list gets the "Good" level; every level's values are clamped to their ranges.
    void CheckConsistency() override;
    // The level saved in the preferences (the stored one without a saved choice), applied.
    void AwakeAfterLoad(int32_t mode) override;

    // "Fastest" ... "Fantastic" with their values.
    static QualitySetting GetBuiltinLevel(int level);

    // The current level (a stored index outside the list gives the nearest level; an empty list,
    // before the consistency check repaired it, the built-in "Good").
    const QualitySetting& GetCurrent() const;
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return static_cast<int>(m_QualitySettings.size()); }
    // Clamped into the list; the choice is saved in the preferences, then the level applied.
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    void SetVSyncCount(int count);
    void SetShadowDistance(float distance);
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    bool GetSoftVegetation() const { return GetCurrent().softVegetation; }

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0; // the build's lower bound for the maximum LOD level
    int32_t m_CurrentQuality = kFantastic;

private:
    // The current level for a change: an empty list gets its "Good" level first.
    QualitySetting& CurrentForChange();
    // `previous` -1: no level before (nothing to compare for the screen).
    void ApplySettings(int previous, bool applyExpensiveChanges);
    template<class TransferFunction>
    void TransferOldLayout(TransferFunction& transfer);
};

// The manager at table index 11; the pointer form is null before the global managers are loaded.
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();

void RegisterClass_QualitySettings();
