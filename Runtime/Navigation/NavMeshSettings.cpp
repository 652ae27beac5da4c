#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
// Load modes that add a scene beside the loaded ones: such a scene brings its own settings.
bool IsAdditiveLoad(int32_t loadMode)
{
    return loadMode == 1 || loadMode == 5;
}

NavMeshSettings* FindSettingsAmong(LoadedObjectLists& objects)
{
    return static_cast<NavMeshSettings*>(objects.FindFirstDerivedFrom(TypeOf<NavMeshSettings>()));
}

void MarkLoadedNavMeshData(GenericSlowGarbageCollector& collector)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    for (int32_t i = 0; i < manager->GetSurfaceCount(); ++i)
        collector.MarkInstanceID(manager->GetSurfaceDataInstanceID(i));
}

// The player loads the global managers just before this: a build always stores the project
// settings, so their absence means a damaged file; path queries then cost every area 1.
void CheckProjectSettingsLoaded()
{
    if (GetNavMeshProjectSettings() == nullptr)
        LogWarningMessage("NavMeshProjectSettings could not be loaded: every navigation area costs 1.");
}

void InitializeNavMeshSettingsClass()
{
    InitializeNavMeshManager();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneUnloaded.Register(&NavMeshSettings::OnSceneUnloaded);
    callbacks.sceneLoadedAfterAwake.Register(&NavMeshSettings::OnSceneLoaded);
    callbacks.collectUnusedAssetRoots.Register(&MarkLoadedNavMeshData);
    callbacks.didInitializeGraphics.Register(&CheckProjectSettingsLoaded);
}

void CleanupNavMeshSettingsClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneUnloaded.Unregister(&NavMeshSettings::OnSceneUnloaded);
    callbacks.sceneLoadedAfterAwake.Unregister(&NavMeshSettings::OnSceneLoaded);
    callbacks.collectUnusedAssetRoots.Unregister(&MarkLoadedNavMeshData);
    callbacks.didInitializeGraphics.Unregister(&CheckProjectSettingsLoaded);
    CleanupNavMeshManager();
}
} // namespace

template<class TransferFunction>
void NavMeshAreaData::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(cost);
}

// ---- NavMeshProjectSettings

IMPLEMENT_OBJECT_CLASS(NavMeshProjectSettings, 126, "")
IMPLEMENT_OBJECT_SERIALIZE(NavMeshProjectSettings)

NavMeshProjectSettings::NavMeshProjectSettings(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void NavMeshProjectSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    for (NavMeshAreaData& area : m_Areas)
        area.cost = 1.0f;
    m_Areas[0].name = "Walkable";
    m_Areas[1].name = "Not Walkable";
    m_Areas[2].name = "Jump";
    m_Areas[2].cost = 2.0f;
}

float NavMeshProjectSettings::GetAreaCost(uint32_t index) const
{
    if (index >= uint32_t(kAreaCount))
    {
        LogErrorMessage("Index out of bounds");
        return 0;
    }
    return m_Areas[index].cost;
}

void NavMeshProjectSettings::SetAreaCost(uint32_t index, float cost)
{
    if (index >= uint32_t(kAreaCount))
    {
        LogErrorMessage("Index out of bounds");
        return;
    }
    m_Areas[index].cost = cost;
}

template<class TransferFunction>
void NavMeshProjectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    std::vector<NavMeshAreaData> areas(m_Areas, m_Areas + kAreaCount);
    transfer.Transfer(areas, "areas");
    if constexpr (TransferFunction::IsReading())
    {
        // A shorter stored list leaves the later areas as they were; a longer one gives its first 32.
        if (transfer.DidReadLastProperty())
            for (size_t i = 0; i < areas.size() && i < size_t(kAreaCount); ++i)
                m_Areas[i] = areas[i];
    }
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
}

NavMeshProjectSettings* GetNavMeshProjectSettings()
{
    Object* object = GetGlobalManager(ManagerContext::kNavMeshProjectSettings);
    return object != nullptr && object->IsDerivedFrom<NavMeshProjectSettings>()
               ? static_cast<NavMeshProjectSettings*>(object)
               : nullptr;
}

// ---- NavMeshSettings

IMPLEMENT_OBJECT_CLASS_FULL(NavMeshSettings, 196, "", false, &InitializeNavMeshSettingsClass, nullptr,
                            &CleanupNavMeshSettingsClass)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)

NavMeshSettings::NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_NavMeshData);
}

void NavMeshSettings::OnSceneLoaded(int32_t sceneHandle, LoadedObjectLists& objects, int32_t loadMode)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    NavMeshSettings* settings = IsAdditiveLoad(loadMode) ? FindSettingsAmong(objects) : GetNavMeshSettings();
    if (settings == nullptr)
        return;
    manager->AddSceneData(sceneHandle, settings->m_NavMeshData.Resolve());
}

void NavMeshSettings::OnSceneUnloaded(int32_t sceneHandle)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveSceneData(sceneHandle);
}

NavMeshSettings* GetNavMeshSettings()
{
    Object* object = GetGlobalManager(ManagerContext::kNavMeshSettings);
    return object != nullptr && object->IsDerivedFrom<NavMeshSettings>() ? static_cast<NavMeshSettings*>(object)
                                                                         : nullptr;
}
