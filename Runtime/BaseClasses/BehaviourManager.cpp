#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

template<class T>
void CreateIfAbsent(T*& instance)
{
    if (instance == nullptr)
        instance = new T();
}

template<class T>
void DeleteIfPresent(T*& instance)
{
    delete instance;
    instance = nullptr;
}
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Nodes still linked are detached, so a behaviour leaving later touches no freed head.
    for (auto& entry : m_Lists)
    {
        delete entry.second.active;
        delete entry.second.pending;
    }
}

BehaviourList* BaseBehaviourManager::AppendBehaviour(BehaviourListNode& node, int32_t orderKey)
{
    auto found = m_Lists.find(orderKey);
    if (found == m_Lists.end())
        found = m_Lists.emplace(orderKey, Lists{new BehaviourList(), new BehaviourList()}).first;
    found->second.pending->push_back(node);
    return found->second.pending;
}

void BaseBehaviourManager::CommonUpdate(MemberCall call)
{
    for (auto& entry : m_Lists)
        entry.second.active->splice_back(*entry.second.pending);

    // New keys may be added by the calls; map iterators survive insertion.
    for (auto& entry : m_Lists)
    {
        BehaviourList& active = *entry.second.active;
        // Each member goes back to the active list just before it is called, so callbacks can
        // unlink any member (before or after its turn) and re-appending sends it to pending.
        BehaviourList work;
        work.splice_back(active);
        while (!work.empty())
        {
            BehaviourListNode* node = work.first();
            active.push_back(*node);
            (node->GetData()->*call)();
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *s_UpdateManager;
}

bool BehaviourManagersExist()
{
    return s_BehaviourManager != nullptr;
}

void CreateBehaviourManagers()
{
    CreateIfAbsent(s_BehaviourManager);
    CreateIfAbsent(s_FixedBehaviourManager);
    CreateIfAbsent(s_LateBehaviourManager);
    CreateIfAbsent(s_UpdateManager);
}

void DestroyBehaviourManagers()
{
    DeleteIfPresent(s_BehaviourManager);
    DeleteIfPresent(s_FixedBehaviourManager);
    DeleteIfPresent(s_LateBehaviourManager);
    DeleteIfPresent(s_UpdateManager);
}
