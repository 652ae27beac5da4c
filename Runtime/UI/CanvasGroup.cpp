#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace UI
{
IMPLEMENT_OBJECT_CLASS_FULL(CanvasGroup, 225, "UI", false, &CanvasGroup::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)

namespace
{
void HandleTransformMessage(Component* receiver, int32_t, MessageData&)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(receiver);
    if (group->GetEnabled())
        group->NotifyGroupChanged();
}
} // namespace

void CanvasGroup::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformParentChanged, &HandleTransformMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformChildrenChanged, &HandleTransformMessage,
                                    nullptr);
}

CanvasGroup::CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1.0f), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup()
{
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = std::min(1.0f, std::max(0.0f, alpha));
    if (GetEnabled())
        NotifyGroupChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    if (GetEnabled())
        NotifyGroupChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool value)
{
    if (value == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = value;
    if (GetEnabled())
        NotifyGroupChanged();
}

void CanvasGroup::NotifyGroupChanged()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    if (Transform* t = static_cast<Transform*>(go->GetTransformComponent()))
    {
        MessageData data;
        t->SendMessageToHierarchy(kOnCanvasGroupChanged, data);
    }
}

void CanvasGroup::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 0x5) != 0x5)
        NotifyGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    m_Alpha = std::min(1.0f, std::max(0.0f, m_Alpha));
}

void CanvasGroup::AddToManager()
{
    NotifyGroupChanged();
}

void CanvasGroup::RemoveFromManager()
{
    NotifyGroupChanged();
}
} // namespace UI
