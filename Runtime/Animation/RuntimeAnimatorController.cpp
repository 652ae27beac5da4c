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
    while (m_Users.IsLinked())
        m_Users.next->Unlink();
}

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    while (m_Users.IsLinked())
        m_Users.next->Unlink();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RegisterUser(MotionUserNode& node)
{
    node.Unlink();
    node.previous = m_Users.previous;
    node.next = &m_Users;
    m_Users.previous->next = &node;
    m_Users.previous = &node;
}

void RuntimeAnimatorController::NotifyUsers(const char* message)
{
    // Move every node to a local list first, so that a user unlinking itself (or another) while
    // told leaves the walk intact; each node goes back before it is told.
    MotionUserNode pending;
    while (m_Users.IsLinked())
    {
        MotionUserNode* node = m_Users.next;
        node->Unlink();
        node->previous = pending.previous;
        node->next = &pending;
        pending.previous->next = node;
        pending.previous = node;
    }
    while (pending.IsLinked())
    {
        MotionUserNode* node = pending.next;
        RegisterUser(*node);
        if (node->notify != nullptr)
            node->notify(*node, message);
    }
}
