// Lightmap settings: the scene's lightmaps and probes, merged over additive loads.
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"

#include <new>
#include <vector>

#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"

namespace
{
SharedLightmapSettingsData* NewSharedData()
{
    return new (LabeledNew(sizeof(SharedLightmapSettingsData), kMemRenderer, 16, __FILE__, __LINE__))
        SharedLightmapSettingsData();
}

TextureID LightmapTextureID(const Texture2DPPtr& reference)
{
    Object* object = reference.Resolve();
    if (object != nullptr && object->IsDerivedFrom<Texture>())
        return static_cast<Texture*>(object)->GetTextureID();
    return builtintex::GetBlackTextureID();
}

bool IsIndexOffset(uint16_t index)
{
    return index != LightmapSettings::kLightmapIndexNotBaked && index != LightmapSettings::kNoLightmap;
}

void CollectRenderers(LoadedObjectLists& objects, dynamic_array<Renderer*>& out)
{
    for (int32_t kind = 0; kind < kLoadKindCount; ++kind)
        for (const LoadedObjectLists::Record& record : objects.GetList(kind))
        {
            Object* object = Object::IDToPointer(record.instanceID);
            if (object != nullptr && object->IsDerivedFrom<Renderer>())
                out.push_back(static_cast<Renderer*>(object));
        }
}

LightmapSettings* FindLightmapSettingsInObjects(LoadedObjectLists& objects)
{
    return static_cast<LightmapSettings*>(objects.FindFirstDerivedFrom(TypeOf<LightmapSettings>()));
}

LightmapSettings* SceneLightmapSettings(int32_t sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    QuellinScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr)
        return nullptr;
    const int slot = ManagerContext::kLightmapSettings - QuellinScene::kFirstSceneManagerIndex;
    Object* object = Object::IDToPointer(scene->GetSceneManagerID(slot));
    return object != nullptr && object->IsDerivedFrom<LightmapSettings>() ? static_cast<LightmapSettings*>(object)
                                                                          : nullptr;
}
} // namespace

const char* GetLightmapsModeName(int32_t mode)
{
    switch (mode)
    {
        case 0: return "Non-Directional";
        case 1: return "Directional";
        case 2: return "Directional Specular";
        default: return "Unknown";
    }
}

Vector4f GetLightmapDecodeValues()
{
    return IsActiveColorSpaceLinear() ? Vector4f(5.0f, 1.0f, 0, 0) : Vector4f(5.0f, 0.45454547f, 0, 0);
}

Vector4f GetLightmapTextureDecodeValues()
{
    const bool linear = IsActiveColorSpaceLinear();
    LightmapSettings* settings = GetLightmapSettings();
    if (settings != nullptr && !settings->GetLightmaps().empty())
    {
        Object* object = settings->GetLightmaps()[0].m_Lightmap.Resolve();
        if (object != nullptr && object->IsDerivedFrom<Texture>())
        {
            const Texture& texture = *static_cast<Texture*>(object);
            return GetTextureDecodeValues(texture.GetUsageMode(), linear && texture.GetStoredColorSpace() != 0);
        }
    }
    return GetTextureDecodeValues(0, false);
}

IMPLEMENT_OBJECT_CLASS_FULL(LightmapSettings, 157, "", false, &LightmapSettings::InitializeClass, nullptr,
                            &LightmapSettings::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::InitializeClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoadedAfterAwake.Register(&LightmapSettings::OnSceneLoaded);
    callbacks.sceneUnloaded.Register(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
}

void LightmapSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoadedAfterAwake.Unregister(&LightmapSettings::OnSceneLoaded);
    callbacks.sceneUnloaded.Unregister(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
}

LightmapSettings::LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_SharedData(NewSharedData())
    , m_Lightmaps(label)
    , m_LightmapRanges(label)
    , m_RuntimeCPUUsage(25)
{
}

LightmapSettings::~LightmapSettings()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemRenderer);
}

void LightmapSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

void LightmapSettings::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    RebuildSharedData();
}

SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = NewSharedData();
    return *m_SharedData;
}

SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    data.AddRef();
    return &data;
}

void LightmapSettings::UnshareData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    if (data.GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy =
        new (LabeledNew(sizeof(SharedLightmapSettingsData), kMemRenderer, 16, __FILE__, __LINE__))
            SharedLightmapSettingsData(data);
    data.Release(kMemRenderer);
    m_SharedData = copy;
}

void LightmapSettings::RebuildSharedData()
{
    UnshareData();
    dynamic_array<SharedLightmapSettingsData::LightmapPair>& pairs = m_SharedData->lightmaps;
    pairs.clear();
    for (const LightmapData& data : m_Lightmaps)
        pairs.push_back({LightmapTextureID(data.m_Lightmap), LightmapTextureID(data.m_IndirectLightmap)});
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    m_SharedData->lightmapsMode = mode;
}

void LightmapSettings::SetLightmaps(const SharedLightmapSettingsData::RealtimeTriple* triples, int32_t count)
{
    UnshareData();
    m_SharedData->realtimeLightmaps.clear();
    for (int32_t i = 0; i < count; ++i)
        m_SharedData->realtimeLightmaps.push_back(triples[i]);
}

void LightmapSettings::SetLightmapsForScene(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    m_LightmapRanges.clear();
    ResetSceneSegments(sceneHandle);
    RebuildSharedData();
}

void LightmapSettings::ResetSceneSegments(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.SetSingleSceneRange(sceneHandle);
    if (!m_Lightmaps.empty())
    {
        m_LightmapRanges.clear();
        m_LightmapRanges.push_back(SceneIndexRange{Hash128(), sceneHandle, 0, int32_t(m_Lightmaps.size())});
    }
}

bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const int64_t n = static_cast<int64_t>(lightmaps.size());
    if (n <= 0)
        return true;
    if (n + static_cast<int64_t>(m_Lightmaps.size()) > kMaxLightmaps)
    {
        LogErrorMessage(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                                     static_cast<int>(n), kMaxLightmaps));
        return false;
    }
    const int32_t first = static_cast<int32_t>(m_Lightmaps.size());
    for (const LightmapData& data : lightmaps)
        m_Lightmaps.push_back(data);
    m_LightmapRanges.push_back(SceneIndexRange{Hash128(), sceneHandle, first, static_cast<int32_t>(n)});
    RebuildSharedData();
    return true;
}

int64_t LightmapSettings::RemoveLightmaps(int32_t sceneHandle)
{
    int32_t found = -1;
    for (size_t i = 0; i < m_LightmapRanges.size(); ++i)
        if (m_LightmapRanges[i].sceneHandle == sceneHandle)
            found = int32_t(i);
    if (found < 0)
        return -1;
    const SceneIndexRange range = m_LightmapRanges[found];
    const size_t first = std::min<size_t>(size_t(std::max(range.first, 0)), m_Lightmaps.size());
    const size_t end = std::min<size_t>(first + size_t(std::max(range.count, 0)), m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + end);
    const bool wasLast = size_t(found) == m_LightmapRanges.size() - 1;
    m_LightmapRanges.erase(m_LightmapRanges.begin() + found);
    for (size_t i = size_t(found); i < m_LightmapRanges.size(); ++i)
        m_LightmapRanges[i].first -= range.count;
    RebuildSharedData();
    return wasLast ? -1 : MakeIndexShift(uint32_t(range.first + range.count), -range.count);
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    Object* object = m_LightProbes.Resolve();
    return object != nullptr && object->IsDerivedFrom<LightProbes>() ? static_cast<LightProbes*>(object) : nullptr;
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    const int32_t id = probes != nullptr ? probes->GetInstanceID() : 0;
    const bool changed = id != m_LightProbes.GetInstanceID();
    m_LightProbes = PPtr<Object>(id);
    // Whatever was computed from the old probes (proxy volumes) computes again.
    if (changed)
        GetGlobalCallbacks().lightProbesChanged.Invoke();
}

bool LightmapSettings::HasLightProbes() const
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

// ---- scenes ------------------------------------------------------------------------------------------

void LightmapSettings::OnSceneLoaded(int32_t sceneHandle, LoadedObjectLists& objects, int32_t loadMode)
{
    if (loadMode == 1 || loadMode == 5)
        MergeLoadedScene(sceneHandle, objects);
    else if (LightmapSettings* active = GetLightmapSettings())
        active->ResetSceneSegments(sceneHandle);
    // The scene's real-time lighting data is loaded once its mapping is in place.
    if (IEnlighten* gi = GetGIManagerInterface())
        gi->LoadSceneGIData(sceneHandle);
}

void LightmapSettings::MergeLoadedScene(int32_t sceneHandle, LoadedObjectLists& objects)
{
    LightmapSettings* loaded = FindLightmapSettingsInObjects(objects);
    LightmapSettings* active = GetLightmapSettings();
    if (loaded == nullptr || active == nullptr || loaded == active)
        return;
    EnlightenSceneMapping& activeMapping = active->m_EnlightenSceneMapping;
    if (!loaded->m_Lightmaps.empty() || !loaded->m_EnlightenSceneMapping.m_Systems.empty())
    {
        if (loaded->GetLightmapsMode() != active->GetLightmapsMode())
            LogWarningMessage(FormatString(
                "The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. "
                "Will use: %s.",
                GetLightmapsModeName(active->GetLightmapsMode()), GetLightmapsModeName(loaded->GetLightmapsMode()),
                GetLightmapsModeName(active->GetLightmapsMode())));
        const uint32_t atlasOffset = uint32_t(activeMapping.m_SystemAtlases.size());
        const uint32_t lightmapOffset = uint32_t(active->m_Lightmaps.size());
        // The limit is checked before any index moves: renderers of a scene whose lightmaps
        // cannot be appended sample no lightmap instead of lightmaps that are not there.
        const bool fits = active->AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        if (atlasOffset != 0 || lightmapOffset != 0 || !fits)
        {
            dynamic_array<Renderer*> renderers(kMemTempAlloc);
            CollectRenderers(objects, renderers);
            for (Renderer* renderer : renderers)
            {
                RendererData& data = renderer->GetRendererData();
                if (IsIndexOffset(data.m_LightmapIndex))
                    data.m_LightmapIndex = fits ? uint16_t(data.m_LightmapIndex + lightmapOffset) : kNoLightmap;
                if (IsIndexOffset(data.m_LightmapIndexDynamic))
                    data.m_LightmapIndexDynamic = uint16_t(data.m_LightmapIndexDynamic + atlasOffset);
            }
            // Terrains are no renderers: the terrain module moves theirs.
            if (ITerrainManager* terrains = GetTerrainManagerInterface())
            {
                std::vector<int32_t> loadedObjects;
                for (int32_t kind = 0; kind < kLoadKindCount; ++kind)
                    for (const LoadedObjectLists::Record& record : objects.GetList(kind))
                        loadedObjects.push_back(record.instanceID);
                terrains->ShiftLightmapIndices(loadedObjects, fits ? int32_t(lightmapOffset) : 0, int32_t(atlasOffset));
            }
        }
        EnlightenSceneMapping& loadedMapping = loaded->m_EnlightenSceneMapping;
        if (!loadedMapping.m_Systems.empty())
        {
            if (loadedMapping.m_SystemRanges.empty())
                loadedMapping.SetSingleSceneRange(sceneHandle);
            activeMapping.AppendScene(sceneHandle, loadedMapping);
        }
    }
    if (loaded->HasLightProbes() && active->m_LightProbes.GetInstanceID() != loaded->m_LightProbes.GetInstanceID())
    {
        active->m_LightProbes = loaded->m_LightProbes;
        GetGlobalCallbacks().lightProbesChanged.Invoke();
    }
}

void LightmapSettings::OnSceneUnloaded(int32_t sceneHandle)
{
    // Whatever happens below, real-time GI then drops what no loaded scene lists any more.
    struct SyncGIAfterwards
    {
        ~SyncGIAfterwards()
        {
            if (IEnlighten* gi = GetGIManagerInterface())
                gi->SyncGIData("");
        }
    } syncGIAfterwards;
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    EnlightenSceneMapping& mapping = active->m_EnlightenSceneMapping;
    const int32_t range = mapping.FindSceneRange(sceneHandle);
    const int64_t atlasShift = range >= 0 ? mapping.RemoveScene(range) : -1;
    const int64_t lightmapShift = active->RemoveLightmaps(sceneHandle);
    if (IndexShiftHigh(atlasShift) == 0 && IndexShiftHigh(lightmapShift) == 0)
        return;
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Renderer>(), renderers, false);
    for (Object* object : renderers)
    {
        if (object->IsPersistent())
            continue;
        RendererData& data = static_cast<Renderer*>(object)->GetRendererData();
        const uint32_t i = data.m_LightmapIndex;
        if (IndexShiftHigh(lightmapShift) != 0 && i >= IndexShiftLow(lightmapShift) && i <= 0xFFFD)
            data.m_LightmapIndex = uint16_t(int32_t(i) + IndexShiftHigh(lightmapShift));
        const uint32_t j = data.m_LightmapIndexDynamic;
        if (IndexShiftHigh(atlasShift) != 0 && j >= IndexShiftLow(atlasShift) && j <= 0xFFFD)
            data.m_LightmapIndexDynamic = uint16_t(int32_t(j) + IndexShiftHigh(atlasShift));
    }
    // Terrains are no renderers: the terrain module moves theirs by the same rule (a shift that
    // moves nothing passes a threshold no index reaches).
    const auto threshold = [](int64_t shift) {
        return IndexShiftHigh(shift) != 0 && IndexShiftLow(shift) <= 0xFFFDu ? int32_t(IndexShiftLow(shift)) : 0x10000;
    };
    if (ITerrainManager* terrains = GetTerrainManagerInterface())
        terrains->OffsetLightmapIndices(threshold(lightmapShift), IndexShiftHigh(lightmapShift), threshold(atlasShift),
                                        IndexShiftHigh(atlasShift));
}

void LightmapSettings::OnActiveSceneChanged(int32_t previous, int32_t next)
{
    LightmapSettings* old = SceneLightmapSettings(previous);
    LightmapSettings* now = SceneLightmapSettings(next);
    if (old == nullptr || now == nullptr)
        return;
    now->m_LightProbes = old->m_LightProbes;
    if (old != now)
    {
        now->m_Lightmaps = old->m_Lightmaps;
        now->m_LightmapRanges = old->m_LightmapRanges;
        now->m_EnlightenSceneMapping = old->m_EnlightenSceneMapping;
    }
    now->RebuildSharedData();
    const dynamic_array<SharedLightmapSettingsData::RealtimeTriple>& triples = old->GetSharedData().realtimeLightmaps;
    dynamic_array<SharedLightmapSettingsData::RealtimeTriple> copy(triples);
    now->SetLightmaps(copy.data(), int32_t(copy.size()));
}

// ---- serialization -----------------------------------------------------------------------------------

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        UnshareData();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes", 1);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(GetSharedData().lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if (transfer.IsVersionSmallerOrEqual(3))
        GetSharedData().lightmapsMode = 1;
    if (transfer.IsVersionSmallerOrEqual(1))
        m_GISettings.m_EnableBakedLightmaps = true;
}

LightmapSettings* GetLightmapSettings()
{
    Object* object = GetGlobalManager(ManagerContext::kLightmapSettings);
    return object != nullptr && object->IsDerivedFrom<LightmapSettings>() ? static_cast<LightmapSettings*>(object)
                                                                          : nullptr;
}
