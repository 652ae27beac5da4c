#pragma once
// The two navigation game managers. NavMeshProjectSettings (global, manager entry 15) names the
// 32 navigation areas and their traversal costs, read by every path query. NavMeshSettings (one
// per scene, entry 27) names the scene's baked NavMeshData. The NavMeshSettings class also starts
// and stops navigation: its class start-up creates the navigation manager and binds scene loads,
// scene unloads and the unused-asset sweep to it, so the data of every loaded scene is in the mesh.
//
//     float cost = GetNavMeshProjectSettings()->GetAreaCost(2);   // "Jump": 2 after a reset
//
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Navigation/NavMeshData.h"

class LoadedObjectLists;

struct NavMeshAreaData
{
    DECLARE_SERIALIZE_NO_PPTR(NavMeshAreaData)
    std::string name;
    float cost = 1.0f;
};

class NavMeshProjectSettings : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(NavMeshProjectSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kAreaCount = 32;

    NavMeshProjectSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    void ResetToDefaults() override;

    // Cost of areas 0-31; any other index logs "Index out of bounds" and answers 0.
    float GetAreaCost(uint32_t index) const;
    void SetAreaCost(uint32_t index, float cost);
    const std::string& GetAreaName(uint32_t index) const { return m_Areas[index & 31].name; }
    void SetAreaName(uint32_t index, const std::string& name) { m_Areas[index & 31].name = name; }

private:
    NavMeshAreaData m_Areas[kAreaCount];
};

class NavMeshSettings : public LevelGameManager
{
    QUELLIN_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    PPtr<NavMeshData> GetNavMeshData() const { return m_NavMeshData; }
    void SetNavMeshData(NavMeshData* data) { m_NavMeshData = PPtr<NavMeshData>(data); }
    // Whether the named asset exists (loaded or loadable).
    bool HoldsNavMeshData() const { return m_NavMeshData.Resolve() != nullptr; }

    // The scene binding (registered by the class start-up; public for the tests).
    static void OnSceneLoaded(int32_t sceneHandle, LoadedObjectLists& objects, int32_t loadMode);
    static void OnSceneUnloaded(int32_t sceneHandle);

private:
    PPtr<NavMeshData> m_NavMeshData;
};

// Game-manager entries 15 and 27 (null when not loaded).
NavMeshProjectSettings* GetNavMeshProjectSettings();
NavMeshSettings* GetNavMeshSettings();

void RegisterClass_NavMeshProjectSettings();
void RegisterClass_NavMeshSettings();
