#pragma once
// CloudWebServicesManager: the global manager (index 20, class 301) that owns the cloud service
// handlers, one per service type, and gives each initialized handler its per-frame update from
// the player loop's cloud-services slot. It stores no fields of its own.
//
//     CloudServiceHandler* handler = GetCloudWebServicesManager()->GetOrCreateHandler(kCloudServiceAnalytics);
//
// RegisterCloudWebServicesModule joins the engine's module list. Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/CloudServices/CloudServiceHandler.h"

// The player loop position of the cloud services' frame update.
inline constexpr int kPlayerLoopCloudServicesSlot = 8;

class CloudWebServicesManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef QuellinEngine::CloudWebService::CloudServiceHandler CloudServiceHandler;

    // Installs the player loop's cloud-services slot.
    CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode);
    // Releases the map's reference of every handler.
    ~CloudWebServicesManager() override;

    // Null for the unknown type and the type count; otherwise the handler of that type, created
    // on first use (the map holds its first reference).
    CloudServiceHandler* GetOrCreateHandler(int32_t type);
    // Each frame: every handler on the update list; a handler whose Update answers true leaves it.
    void Update();

    void AddToUpdateList(CloudServiceHandler* handler);
    void RemoveFromUpdateList(CloudServiceHandler* handler);
    // A handler being destroyed.
    void ForgetHandler(CloudServiceHandler* handler);
    size_t GetUpdateListSize() const { return m_UpdateList.size(); }
    size_t GetHandlerCount() const { return m_Handlers.size(); }

    // The player loop slot: the update of the manager at index 20.
    static void UpdateSlot();

private:
    std::map<int32_t, CloudServiceHandler*> m_Handlers;
    std::vector<CloudServiceHandler*> m_UpdateList;
};

void RegisterClass_CloudWebServicesManager();

// The manager at index 20 of the global manager table, or null.
CloudWebServicesManager* GetCloudWebServicesManager();

void RegisterCloudWebServicesModule();
