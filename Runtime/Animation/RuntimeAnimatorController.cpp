#include "Runtime/Animation/RuntimeAnimatorController.h"

#include <algorithm>

IMPLEMENT_ABSTRACT_OBJECT_CLASS(RuntimeAnimatorController, 93, "")

const StateMachineBehaviourIndexEntry* StateMachineBehaviourIndexTable::Find(uint32_t hash, int32_t layerIndex) const
{
    StateMachineBehaviourIndexEntry key;
    key.hash = hash;
    key.layerIndex = layerIndex;
    auto found = std::lower_bound(entries.begin(), entries.end(), key);
    if (found == entries.end() || found->hash != hash || found->layerIndex != layerIndex)
        return nullptr;
    return &*found;
}

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    m_Users.UnlinkAll();
}

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    m_Users.UnlinkAll();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RegisterUser(MotionUserNode& node)
{
    m_Users.LinkLast(node);
}

void RuntimeAnimatorController::NotifyUsers(const char* message)
{
    m_Users.NotifyAll(message);
}
