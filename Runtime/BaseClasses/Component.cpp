#include "Runtime/BaseClasses/Component.h"

#include <cstdio>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(Component, 2, "Quellin")

Component::Component(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

Component::~Component()
{
}

void Component::CheckConsistency()
{
    GameObject* owner = m_GameObject;
    if (owner == nullptr || owner->GetComponentIndex(this) != -1)
        return;
    char message[512];
    std::snprintf(message, sizeof(message), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                  GetType()->className);
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeErrorPlain, owner->GetInstanceID());
    owner->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    return GetType()->className;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool)
{
    char message[512];
    std::snprintf(message, sizeof(message),
                  "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                  GetType()->className);
    LogWarningMessage(message);
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

int32_t Component::GetGameObjectInstanceID() const
{
    return m_GameObject.GetInstanceID();
}

void Component::MarkGameObjectReachable(dynamic_array<int32_t>& reachable) const
{
    reachable.push_back(m_GameObject.GetInstanceID());
}

IMPLEMENT_OBJECT_SERIALIZE(Component)
