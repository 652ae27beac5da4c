// GI systems and probe sets: loading their data into the store, adding them to the kit, removing
// them again and unloading their data.
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GI/EnlightenCommands.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/QuellinGPUTexture.h"

namespace
{
void LogSystemError(const char* format, const Hash128& key)
{
    LogErrorMessage(FormatString(format, GIHashToString(key).c_str()));
}
} // namespace

// ==== Loading ====================================================================================

bool EnlightenRuntimeManager::LoadSystemData(const char* folder, const Hash128& key)
{
    // All four parts are tried whatever fails, so one run reports every missing file.
    bool ok = m_DataStore.LoadInputWorkspace(folder, key);
    ok &= m_DataStore.LoadVisibilityData(folder, key);
    bool core = m_DataStore.LoadRadSystemCore(folder, key);
    if (core)
        core = m_DataStore.LoadRGBTexture(folder, key) && m_DataStore.LoadLabelImage(folder, key);
    ok &= core;
    ok &= m_DataStore.LoadClusterAlbedo(folder, key);
    if (!ok)
    {
        // A partly loaded system is unusable and, never listed as loaded, would never be freed:
        // it goes at once, and the next synchronisation tries it again.
        UnloadSystemData(key);
        return false;
    }
    m_DataStore.currentLoadSystems.push_back(key);
    return true;
}

bool EnlightenRuntimeManager::LoadProbeSetData(const char* folder, const Hash128& key)
{
    if (!m_DataStore.LoadRadProbeSetCore(folder, key))
        return false;
    if (!m_DataStore.LoadProbeSetPositions(folder, key))
    {
        UnloadProbeSetData(key);
        return false;
    }
    m_DataStore.currentLoadProbeSets.push_back(key);
    return true;
}

void EnlightenRuntimeManager::UnloadSystemData(const Hash128& key)
{
    m_DataStore.UnloadSystem(key);
    m_DataStore.currentLoadSystems.Remove(key);
}

void EnlightenRuntimeManager::UnloadProbeSetData(const Hash128& key)
{
    m_DataStore.UnloadProbeSet(key);
    m_DataStore.currentLoadProbeSets.Remove(key);
}

// ==== Systems ====================================================================================

void EnlightenRuntimeManager::SynchronizeSystems(const SortedHashSet& wanted, bool unload)
{
    if (m_UpdateManager == nullptr)
        return;
    dynamic_array<Hash128> adds(kMemTempAlloc);
    dynamic_array<SortedHashPair> removes(kMemTempAlloc);
    if (ComputeHashSetDifference(m_AddedSystems, wanted, adds, removes) == 0)
        return;

    for (const SortedHashPair& entry : removes)
    {
        const Hash128& guid = entry.value;
        auto it = m_Systems.find(guid);
        if (it != m_Systems.end() && it->second != nullptr)
        {
            const int32_t index = it->second->GetCurrentSolutionSpaceIndex();
            if (index >= 0)
                m_UpdateManager->EnqueueReleaseSolutionSpace(ToGeoGuid(guid), index);
        }
        m_UpdateManager->EnqueueRemoveSystem(ToGeoGuid(guid));
        ++m_Counts.systemRemoves;
        m_SystemDataKeys.erase(guid);
        m_Systems.erase(guid);
        m_AddedSystems.Remove(entry.key);
    }

    for (const Hash128& key : adds)
    {
        RadiosityData* data = m_DataStore.FindSystem(key);
        if (data == nullptr || data->radSystemCore == nullptr)
        {
            LogSystemError("Error adding Enlighten system data: %s. RadiosityData is missing.", key);
            continue;
        }
        Enlighten::BaseSystem* base = m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibility);
        if (base == nullptr)
        {
            LogSystemError("Error adding Enlighten system %s: Failed to allocate system.", key);
            continue;
        }
        AtlasedSystem* system = static_cast<AtlasedSystem*>(base);
        const Geo::GeoGuid geoGuid = system->GetId();
        const Hash128 guid = ToHash128(geoGuid);
        if (!m_UpdateManager->EnqueueAddSystem(system))
        {
            m_UpdateManager->EnqueueRemoveSystem(geoGuid);
            LogSystemError("Error adding Enlighten system %s: Failed to add system to manager.", key);
            continue;
        }
        ++m_Counts.systemAdds;
        Enlighten::IGpuTexture* outputs[2] = {nullptr, nullptr};
        for (int32_t index = 0; index < 2; ++index)
        {
            // A system outside the mapping has no region: its space gets no target.
            if (uint8_t* region = GetSystemOutputRegion(guid, *system, index))
                outputs[index] = CreateGpuTexture(QuellinGPUTextureUpdater::Create(GetAtlasRowPitch(guid), region));
        }
        Enlighten::SystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(
            data->radSystemCore, outputs[0], outputs[1], Enlighten::kIrradianceOutputFormatRGBM);
        if (space == nullptr)
        {
            for (Enlighten::IGpuTexture* output : outputs)
                if (output != nullptr)
                    output->Release();
            LogSystemError("Error adding Enlighten system %s: Failed to allocate system solution space.", key);
            continue;
        }
        system->SetSolutionSpace(space);
        EnqueueSetParameter<Enlighten::BaseSystem, Geo::GeoGuid>(
            *m_UpdateManager, geoGuid, &Enlighten::BaseSystem::SetEnvironment, kEnvironmentGuid);
        m_AddedSystems.Insert(key, guid);
        m_Systems[guid] = system;
        m_SystemDataKeys[guid] = key;
        m_PendingMaterialSystems.push_back(guid);
    }

    m_UpdateManager->EnqueueSetUpdateCounter(-1);
    if (unload)
        for (const SortedHashPair& entry : removes)
        {
            m_UpdateManager->FlushCommands();
            UnloadSystemData(entry.key);
        }
}

// ==== Probe sets =================================================================================

void EnlightenRuntimeManager::SynchronizeProbeSets(const SortedHashSet& wanted, bool unload,
                                                   const std::map<Hash128, int32_t>& probeIndexList)
{
    if (m_UpdateManager == nullptr)
        return;
    dynamic_array<Hash128> adds(kMemTempAlloc);
    dynamic_array<SortedHashPair> removes(kMemTempAlloc);
    if (ComputeHashSetDifference(m_AddedProbeSets, wanted, adds, removes) == 0)
        return;

    for (const SortedHashPair& entry : removes)
    {
        m_UpdateManager->EnqueueRemoveProbeSet(ToGeoGuid(entry.value));
        ++m_Counts.probeSetRemoves;
        m_SystemDataKeys.erase(entry.value);
        m_ProbeSets.erase(entry.value);
        m_AddedProbeSets.Remove(entry.key);
    }

    const int32_t outputRecords = int32_t(m_ProbeOutput.size() / 27);
    for (const Hash128& key : adds)
    {
        ProbeSetData* data = m_DataStore.FindProbeSet(key);
        if (data == nullptr || data->core == nullptr)
        {
            LogSystemError("Error adding Enlighten probeset %s: Data not available.", key);
            continue;
        }
        const auto index = probeIndexList.find(key);
        if (index == probeIndexList.end())
            continue; // tried again at the next synchronisation
        Enlighten::ProbeSetOutputProperties output;
        output.m_Use8BitOutput = false;
        output.m_NumShCoefficients = 9;
        const int32_t first = index->second;
        if (first >= 0 && first <= outputRecords)
        {
            output.m_Output = m_ProbeOutput.data() + size_t(first) * 27;
            output.m_OutputCapacity = outputRecords - first;
        }
        Enlighten::BaseProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(data->core, output);
        if (probeSet == nullptr)
        {
            LogSystemError("Error adding Enlighten probe set: Failed to allocate probe set %s.", key);
            continue;
        }
        const Geo::GeoGuid geoGuid = probeSet->GetId();
        if (!m_UpdateManager->EnqueueAddProbeSet(probeSet))
        {
            probeSet->Release();
            LogSystemError("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", key);
            continue;
        }
        ++m_Counts.probeSetAdds;
        EnqueueSetParameter<Enlighten::BaseProbeSet, Geo::GeoGuid>(
            *m_UpdateManager, geoGuid, &Enlighten::BaseProbeSet::SetEnvironment, kEnvironmentGuid);
        const Hash128 guid = ToHash128(geoGuid);
        m_ProbeSets[guid] = probeSet;
        m_SystemDataKeys[guid] = key;
        m_AddedProbeSets.Insert(key, guid);
    }

    m_UpdateManager->EnqueueSetUpdateCounter(-1);
    if (unload)
        for (const SortedHashPair& entry : removes)
        {
            m_UpdateManager->FlushCommands();
            UnloadProbeSetData(entry.key);
        }
}
