#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace
{
void InitializeBehaviourClass()
{
    CreateBehaviourManagers();
}

void CleanupBehaviourClass()
{
    DestroyBehaviourManagers();
}
}

IMPLEMENT_OBJECT_CLASS_FULL(Behaviour, 8, "", true, &InitializeBehaviourClass, nullptr, &CleanupBehaviourClass)

Behaviour::Behaviour(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode), m_Enabled(1), m_IsAddedToManager(0)
{
}

Behaviour::~Behaviour()
{
}

bool Behaviour::IsOwnerActiveInHierarchy() const
{
    GameObject* owner = GetGameObjectPtr();
    return owner != nullptr && owner->IsActiveInHierarchy();
}

void Behaviour::UpdateManagerMembership(bool activeInHierarchy)
{
    if (activeInHierarchy)
    {
        if (m_Enabled != 0 && m_IsAddedToManager == 0)
        {
            m_IsAddedToManager = 1;
            AddToManager();
        }
        else if (m_Enabled == 0 && m_IsAddedToManager != 0)
        {
            m_IsAddedToManager = 0;
            RemoveFromManager();
        }
    }
    else if (m_IsAddedToManager != 0)
    {
        m_IsAddedToManager = 0;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerMembership(IsOwnerActiveInHierarchy());
}

void Behaviour::AwakeAfterLoad(int32_t mode)
{
    Component::AwakeAfterLoad(mode);
    UpdateManagerMembership(IsOwnerActiveInHierarchy());
}

void Behaviour::Deactivate(int32_t mode)
{
    if (m_IsAddedToManager != 0)
    {
        m_IsAddedToManager = 0;
        RemoveFromManager();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
