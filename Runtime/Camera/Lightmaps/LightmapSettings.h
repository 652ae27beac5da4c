#pragma once
// LightmapSettings: the per-scene manager (manager table index 26) with a scene's baked
// lightmaps, its light probes, the lightmaps mode, the global-illumination settings and the
// real-time lighting scene mapping. The manager of the active scene serves every reader; scenes
// loaded additively append their lightmaps to it (the added renderers' lightmap indices are
// offset to match), unloading cuts them out again, and an active-scene change hands the
// accumulated data to the new active scene's manager. Render loops read a reference-counted,
// copy-on-write copy of the texture identifiers (SharedLightmapSettingsData).
//
//     LightmapSettings* settings = GetLightmapSettings();
//     SharedLightmapSettingsData* data = settings->AcquireSharedData();   // for a render job
//     TextureID lightmap = data->lightmaps[renderer.m_LightmapIndex].lightmap;
//     data->Release(kMemRenderer);
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lightmaps/EnlightenSceneMapping.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class LightProbes;
class LoadedObjectLists;

struct LightmapData
{
    Texture2DPPtr m_Lightmap;
    Texture2DPPtr m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    bool IsRealtimeGIActive() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
    }

    static const char* GetTypeString() { return "GISettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = transfer.DidReadLastProperty() && !dynamicEnvironment ? 1u : 0u;
        }
    }
};

class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    struct LightmapPair
    {
        TextureID lightmap;
        TextureID indirect;
    };
    struct RealtimeTriple
    {
        TextureID ids[3];
    };

    SharedLightmapSettingsData() : lightmaps(kMemRenderer), realtimeLightmaps(kMemRenderer) {}
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
        : ThreadSharedObject()
        , lightmapsMode(other.lightmapsMode)
        , lightmaps(other.lightmaps)
        , realtimeLightmaps(other.realtimeLightmaps)
    {
    }

    int32_t lightmapsMode = 1; // 0 non-directional, 1 directional, 2 directional specular
    dynamic_array<LightmapPair> lightmaps;
    dynamic_array<RealtimeTriple> realtimeLightmaps;
};

class LightmapSettings : public LevelGameManager
{
    QUELLIN_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kMaxLightmaps = 65533;
    static constexpr uint16_t kNoLightmap = 0xFFFF;
    static constexpr uint16_t kLightmapIndexNotBaked = 0xFFFE;

    LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;

    SharedLightmapSettingsData& GetSharedData();
    // One more reference for the caller, who releases it with kMemRenderer.
    SharedLightmapSettingsData* AcquireSharedData();
    void UnshareData();
    void RebuildSharedData();

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the lightmaps (one range for `sceneHandle` when there are any).
    void SetLightmapsForScene(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Appends a scene's lightmaps; false (with the limit error, nothing appended) when the total
    // would pass 65533.
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // The index shift for renderers after the removal (-1: nothing to shift).
    int64_t RemoveLightmaps(int32_t sceneHandle);
    // Replaces the real-time lightmap texture triples.
    void SetLightmaps(const SharedLightmapSettingsData::RealtimeTriple* triples, int32_t count);
    const dynamic_array<SceneIndexRange>& GetLightmapRanges() const { return m_LightmapRanges; }
    // The one-range form of a single load.
    void ResetSceneSegments(int32_t sceneHandle);

    int32_t GetLightmapsMode() const { return m_SharedData->lightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }

    // The resolved light-probe set (null for none).
    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);
    int32_t GetLightProbesID() const { return m_LightProbes.GetInstanceID(); }
    // A probe set with at least one probe.
    bool HasLightProbes() const;

    // The scene binding (registered by the class start-up; public for the tests).
    static void OnSceneLoaded(int32_t sceneHandle, LoadedObjectLists& objects, int32_t loadMode);
    static void OnSceneUnloaded(int32_t sceneHandle);
    static void OnActiveSceneChanged(int32_t previous, int32_t next);
    // Merges the lightmaps, systems and probes of an additively loaded scene into the active
    // manager, offsetting the added renderers' indices.
    static void MergeLoadedScene(int32_t sceneHandle, LoadedObjectLists& objects);

private:
    static void InitializeClass();
    static void CleanupClass();
    template<class T>
    friend struct LightmapSettingsTransferAccess;

    SharedLightmapSettingsData* m_SharedData;
    PPtr<Object> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneIndexRange> m_LightmapRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage;
};

// The lightmap settings of the active scene (manager table index 26), or null.
LightmapSettings* GetLightmapSettings();
// (5, 1, 0, 0) in linear colour space, (5, 1/2.2, 0, 0) in gamma space.
Vector4f GetLightmapDecodeValues();
// The decode vector of the baked lightmaps: the first lightmap's format and colour space.
Vector4f GetLightmapTextureDecodeValues();
// The lightmap's name for a mode: "Non-Directional", "Directional", "Directional Specular".
const char* GetLightmapsModeName(int32_t mode);

void RegisterClass_LightmapSettings();
