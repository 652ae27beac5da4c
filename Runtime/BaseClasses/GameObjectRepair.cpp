// Repair of loaded game objects: GameObject::CheckConsistency, the transform repair that the
// add-component operations also run, and the merge of one transform into another.

#include <cstdio>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kHideFlagsOfForeignComponent = 61;

const char* ClassNameOfTypeIndex(int32_t typeIndex)
{
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* type = types ? types->RuntimeTypeIndexToRTTI(static_cast<uint32_t>(typeIndex)) : nullptr;
    return type ? type->className : "";
}

void LogRepair(const char* message, int32_t instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeErrorPlain, instanceID);
}

// What adding a Transform through the add-component operation does.
Transform* AddTransformComponent(GameObject& gameObject)
{
    Object* made = Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return nullptr;
    Transform* transform = static_cast<Transform*>(made);
    transform->ResetToDefaults();
    gameObject.AddComponentInternal(transform);
    MessageData data;
    data.SetObject(TypeOf<Component>(), transform);
    gameObject.SendMessageAny(kOnDidAddComponent, data);
    transform->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return transform;
}
}

void GameObject::CheckConsistency()
{
    char message[512];

    // Duplicate entries of one component (two null entries count as the same).
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        const int32_t id = m_Components[i].component.GetInstanceID();
        for (size_t j = i + 1; j < m_Components.size();)
        {
            if (m_Components[j].component.GetInstanceID() != id)
            {
                ++j;
                continue;
            }
            std::snprintf(message, sizeof(message),
                          "Object %s (named %s) has multiple entries of the same %s component. Removing it!",
                          GetClassName(), QuoteForMessage(GetName(), kMessageQuoteLimit, '\'').c_str(),
                          ClassNameOfTypeIndex(m_Components[j].typeIndex));
            LogRepair(message, GetInstanceID());
            m_Components.erase(m_Components.begin() + j);
            ComponentListChanged();
        }
    }

    // Components that can be neither found nor loaded.
    for (size_t i = 0; i < m_Components.size();)
    {
        if (IsInstanceIDLoadedOrLoadable(m_Components[i].component.GetInstanceID()))
        {
            ++i;
            continue;
        }
        LogRepair("Component could not be loaded when loading game object. Cleaning up!", GetInstanceID());
        m_Components.erase(m_Components.begin() + i);
        ComponentListChanged();
    }

    for (ComponentPair& pair : m_Components)
        if (Component* component = pair.GetComponentPtr())
            pair.typeIndex = static_cast<int32_t>(component->GetRuntimeTypeIndex());
    ComponentListChanged();

    // Owners.
    for (size_t i = 0; i < m_Components.size();)
    {
        Component* component = m_Components[i].GetComponentPtr();
        if (component != nullptr && component->GetGameObjectPtr() == this)
        {
            ++i;
            continue;
        }
        if (component != nullptr && component->GetGameObjectPtr() == nullptr)
        {
            component->SetGameObjectInternal(this);
            std::snprintf(message, sizeof(message), "Component (%s) has a broken GameObject reference. Fixing!",
                          component->GetClassName());
            LogRepair(message, GetInstanceID());
            ++i;
            continue;
        }
        if (component != nullptr)
            component->SetHideFlags(kHideFlagsOfForeignComponent);
        std::snprintf(message, sizeof(message), "Failed to load component (%s)! Removing it!",
                      component ? component->GetClassName() : ClassNameOfTypeIndex(m_Components[i].typeIndex));
        LogRepair(message, GetInstanceID());
        m_Components.erase(m_Components.begin() + i);
        ComponentListChanged();
    }

    if (!RepairTransforms(false, false))
        LogRepair(IsPersistent()
                      ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                      : "GameObject has multiple Transform components! Merged into single one.",
                  GetInstanceID());
}

bool GameObject::RepairTransforms(bool keepLater, bool allowPersistent)
{
    const RTTI* transformType = TypeOf<Transform>();
    Transform* keeper = nullptr;
    int32_t found = 0;
    bool merged = false;

    for (size_t i = 0; i < m_Components.size();)
    {
        const ComponentPair pair = m_Components[i];
        if (!RTTI::IsDerivedFromRuntimeTypeIndex(pair.GetTypeIndex(), transformType) ||
            pair.GetComponentPtr() == nullptr)
        {
            ++i;
            continue;
        }
        Transform* extra = static_cast<Transform*>(pair.GetComponentPtr());
        ++found;
        if (keeper == nullptr)
        {
            keeper = extra;
            ++i;
            continue;
        }
        if (IsPersistent() && !allowPersistent)
            return false;

        const bool keeperIsRect = keeper->IsDerivedFrom<RectTransform>();
        if (keeper->GetType() == extra->GetType() || merged || (!keepLater && keeperIsRect))
        {
            MergeTransform(*extra, *keeper, !(keeper->GetType() == extra->GetType() || merged));
            m_Components.erase(m_Components.begin() + i);
            ComponentListChanged();
            extra->SetGameObjectInternal(nullptr);
            Object::Destroy(extra);
        }
        else
        {
            MergeTransform(*keeper, *extra, true);
            const int32_t keeperIndex = GetComponentIndex(keeper);
            m_Components.erase(m_Components.begin() + keeperIndex);
            ComponentListChanged();
            keeper->SetGameObjectInternal(nullptr);
            Object::Destroy(keeper);
            keeper = extra;
            i = static_cast<size_t>(GetComponentIndex(extra)) + 1;
        }
        merged = true;
    }

    if (keeper == nullptr)
    {
        LogRepair("Transform component could not be found on game object. Adding one!", GetInstanceID());
        keeper = AddTransformComponent(*this);
        if (keeper == nullptr)
            return true;
    }

    const int32_t keeperIndex = GetComponentIndex(keeper);
    if (keeperIndex > 0)
    {
        const ComponentPair pair = m_Components[keeperIndex];
        m_Components.erase(m_Components.begin() + keeperIndex);
        ComponentListChanged();
        m_Components.insert(m_Components.begin(), pair);
        ComponentListChanged();
    }
    return found <= 1;
}

void GameObject::MergeTransform(Transform& a, Transform& b, bool keepPose)
{
    if (&a == &b)
        return;
    a.EnsureHierarchy();
    b.EnsureHierarchy();
    const Vector3f position = a.GetLocalPosition();
    const Quaternionf rotation = a.GetLocalRotation();
    const Vector3f scale = a.GetLocalScale();
    Transform* const oldRootOfA = &a.GetRoot();

    TransformHierarchy::Dissolve(a.GetHierarchy());

    QuellinScene* sceneOfA = a.GetScene();
    if (sceneOfA != b.GetScene())
    {
        QuellinScene::RemoveRootObject(b);
        if (sceneOfA != nullptr)
            QuellinScene::AddRootObject(*sceneOfA, b);
    }

    if (Transform* parent = a.GetParent())
    {
        Transform::TransformList& siblings = parent->GetChildrenInternal();
        auto slot = Transform::FindChildSlot(*parent, a);
        if (b.GetParent() != nullptr || parent == &b)
        {
            if (slot != siblings.end())
                siblings.erase(slot);
        }
        else
        {
            // b takes a's place under a's parent and leaves the root list.
            if (slot != siblings.end())
                *slot = &b;
            else
                siblings.push_back(&b);
            b.SetParentInternal(parent);
            QuellinScene::RemoveRootObject(b);
        }
        a.SetParentInternal(nullptr);
    }

    Transform::TransformList& children = b.GetChildrenInternal();
    for (const DirectPPtr<Transform>& entry : a.GetChildrenInternal())
    {
        Transform* child = entry.Get();
        if (child == nullptr || child == &b || Transform::FindChildSlot(b, *child) != children.end())
            continue;
        child->SetParentInternal(&b);
        children.push_back(child);
    }
    a.GetChildrenInternal().clear();

    TransformHierarchy::BuildFromRoot(b);
    // a's former tree, when b did not join it, keeps its storage too.
    if (oldRootOfA != &a && oldRootOfA->GetHierarchy() == nullptr)
        oldRootOfA->EnsureHierarchy();

    if (keepPose)
    {
        TransformHierarchy& h = *b.GetHierarchy();
        const int32_t slot = static_cast<int32_t>(b.GetHierarchyIndex());
        TransformHierarchy::SetLocalPositionWithoutNotification(h, slot, position);
        TransformHierarchy::SetLocalRotationWithoutNotification(h, slot, rotation);
        TransformHierarchy::SetLocalScaleWithoutNotification(h, slot, scale);
        if (b.IsDerivedFrom<RectTransform>() && !a.IsDerivedFrom<RectTransform>())
            static_cast<RectTransform&>(b).TakeLayoutFromLocalPosition();
    }
}
