#include "Runtime/CloudServices/CloudWebServicesManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/SerializeTransfer.h"

using QuellinEngine::CloudWebService::CloudServiceHandler;
using QuellinEngine::CloudWebService::CloudServiceType;
using QuellinEngine::CloudWebService::kCloudServiceTypeCount;
using QuellinEngine::CloudWebService::kCloudServiceUnknown;

template<class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(CloudWebServicesManager, 301, "")
IMPLEMENT_OBJECT_SERIALIZE(CloudWebServicesManager)

CloudWebServicesManager::CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    PlayerLoopCallbacks[kPlayerLoopCloudServicesSlot] = &CloudWebServicesManager::UpdateSlot;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    const std::map<int32_t, CloudServiceHandler*> handlers = m_Handlers;
    for (const auto& entry : handlers)
    {
        // Whoever still holds a reference keeps a handler that no longer names this manager.
        if (entry.second->GetRefCount() > 1)
            entry.second->DetachFromManager();
        entry.second->Release();
    }
    m_Handlers.clear();
    m_UpdateList.clear();
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return static_cast<CloudWebServicesManager*>(GetGlobalManager(ManagerContext::kCloudWebServicesManager));
}

void CloudWebServicesManager::UpdateSlot()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}

CloudServiceHandler* CloudWebServicesManager::GetOrCreateHandler(int32_t type)
{
    auto found = m_Handlers.find(type);
    if (found != m_Handlers.end())
        return found->second;
    if (type <= kCloudServiceUnknown || type >= kCloudServiceTypeCount)
        return nullptr;
    CloudServiceHandler* handler = new CloudServiceHandler(this, static_cast<CloudServiceType>(type));
    m_Handlers[type] = handler;
    return handler;
}

void CloudWebServicesManager::Update()
{
    // A handler's update may shut another down: walk a copy, skipping handlers that left.
    const std::vector<CloudServiceHandler*> list = m_UpdateList;
    for (CloudServiceHandler* handler : list)
    {
        if (std::find(m_UpdateList.begin(), m_UpdateList.end(), handler) == m_UpdateList.end())
            continue;
        if (handler->Update())
            RemoveFromUpdateList(handler);
    }
}

void CloudWebServicesManager::AddToUpdateList(CloudServiceHandler* handler)
{
    m_UpdateList.push_back(handler);
}

void CloudWebServicesManager::RemoveFromUpdateList(CloudServiceHandler* handler)
{
    m_UpdateList.erase(std::remove(m_UpdateList.begin(), m_UpdateList.end(), handler), m_UpdateList.end());
}

void CloudWebServicesManager::ForgetHandler(CloudServiceHandler* handler)
{
    RemoveFromUpdateList(handler);
    for (auto it = m_Handlers.begin(); it != m_Handlers.end();)
        it = it->second == handler ? m_Handlers.erase(it) : std::next(it);
}

namespace
{
void CloudWebServicesIgnoreScene()
{
}
void CloudWebServicesIgnoreUnload()
{
}
void CloudWebServicesIgnoreSceneHandle(int32_t)
{
}
} // namespace

void RegisterCloudWebServicesModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.didDestroySceneObjects.Register(&CloudWebServicesIgnoreScene);
    callbacks.didUnloadScene.Register(&CloudWebServicesIgnoreUnload);
    callbacks.sceneUnloaded.Register(&CloudWebServicesIgnoreSceneHandle);
}
