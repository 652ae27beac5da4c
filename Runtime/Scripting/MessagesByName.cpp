#include "Runtime/Scripting/MessagesByName.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
GameObject* GameObjectOfID(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && RTTI::IsDerivedFrom(object->GetType(), TypeOf<GameObject>())
               ? static_cast<GameObject*>(object)
               : nullptr;
}
} // namespace

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActiveInHierarchy() || methodName == nullptr)
        return false;
    if ((GetExecutionRestrictions() & kDisableSendMessage) != 0)
        LogMessage("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", 0, __FILE__, __LINE__,
                   kLogModeWarning, gameObject.GetInstanceID());
    const ScriptingManager* manager = GetScriptingManager();
    const RTTI* codeBehaviourType = manager != nullptr ? manager->GetCodeBehaviourType() : TypeOf<CodeBehaviour>();
    const int32_t id = gameObject.GetInstanceID();
    bool received = false;
    // The list may change under a receiver (added or removed components): index and count are
    // read again on every step.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.GetType() != codeBehaviourType)
            continue;
        CodeBehaviour& behaviour = static_cast<CodeBehaviour&>(component);
        ScriptingClassPtr klass = behaviour.GetClass();
        if (!behaviour.HasInstance() || klass == nullptr)
            continue;
        ScriptingMethodPtr method = CodeScriptCache::FindMethod(klass, methodName);
        if (method == nullptr)
            continue;
        received = true;
        InvokeMethodAndStartCoroutine(behaviour, method, argument);
        if (Object::IDToPointer(id) != &gameObject)
            return true;
    }
    return received;
}

bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // Identifiers, read after each delivery: an ancestor a receiver destroyed is not visited.
    int32_t next = gameObject.GetInstanceID();
    bool received = false;
    while (GameObject* go = GameObjectOfID(next))
    {
        received |= SendMessageToGameObject(*go, methodName, argument);
        go = GameObjectOfID(next);
        Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        next = parentObject != nullptr ? parentObject->GetInstanceID() : 0;
    }
    return received;
}

bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // Depth first with an explicit stack of identifiers (a deep hierarchy cannot exhaust the
    // thread's stack). The children's identifiers are taken right after their parent's delivery,
    // and each must still resolve at its turn.
    std::vector<int32_t> pending{gameObject.GetInstanceID()};
    bool received = false;
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        GameObject* go = GameObjectOfID(id);
        if (go == nullptr)
            continue;
        received |= SendMessageToGameObject(*go, methodName, argument);
        go = GameObjectOfID(id);
        Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
        if (transform == nullptr)
            continue;
        for (int32_t i = transform->GetChildrenCount() - 1; i >= 0; --i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                pending.push_back(child->GetInstanceID());
    }
    return received;
}
