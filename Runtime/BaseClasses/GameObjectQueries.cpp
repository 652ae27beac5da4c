#include "Runtime/BaseClasses/GameObjectQueries.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

namespace
{
const RTTI* ClassOf(int32_t classID)
{
    TypeManager* types = TypeManager::GetPtr();
    return types ? types->ClassIDToRTTI(classID) : nullptr;
}

GameObject* ParentOf(GameObject& gameObject)
{
    const TransformHierarchyAccess* access = GameObject::GetTransformHierarchyAccess();
    Component* transform = gameObject.GetTransformComponent();
    return access != nullptr && transform != nullptr ? access->getParentGameObject(*transform) : nullptr;
}

template<class Visit>
void VisitChildren(GameObject& gameObject, Visit visit)
{
    const TransformHierarchyAccess* access = GameObject::GetTransformHierarchyAccess();
    Component* transform = gameObject.GetTransformComponent();
    if (access == nullptr || transform == nullptr)
        return;
    for (int32_t i = 0; i < access->getChildCount(*transform); ++i)
        if (GameObject* child = access->getChildGameObject(*transform, i))
            visit(*child);
}

void CollectInChildren(GameObject& gameObject, bool includeInactive, const RTTI* type,
                       dynamic_array<Component*>& result)
{
    if (includeInactive || gameObject.IsActiveInHierarchy())
        for (const ComponentPair& pair : gameObject.GetComponentContainer())
            if (RTTI::IsDerivedFromRuntimeTypeIndex(pair.GetTypeIndex(), type) && pair.GetComponentPtr() != nullptr)
                result.push_back(pair.GetComponentPtr());
    VisitChildren(gameObject, [&](GameObject& child) { CollectInChildren(child, includeInactive, type, result); });
}

GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom<GameObject>())
        return static_cast<GameObject*>(object);
    if (object->IsDerivedFrom<Component>())
        return static_cast<Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

void AppendPath(GameObject& gameObject, EngineString& path)
{
    if (GameObject* parent = ParentOf(gameObject))
    {
        AppendPath(*parent, path);
        path.append("/");
    }
    path.append(gameObject.GetName());
}
} // namespace

// ---- Searches by tag, in children and in parents --------------------------------------------

GameObject* GameObject::FindGameObjectWithTag(uint16_t tag)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectList();
    if (lists == nullptr)
        return nullptr;
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
            if (node->owner != nullptr && node->owner->GetTag() == tag)
                return node->owner;
    return nullptr;
}

void GameObject::FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& result)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectList();
    if (lists == nullptr)
        return;
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
            if (node->owner != nullptr && node->owner->GetTag() == tag)
                result.push_back(node->owner);
}

void GameObject::GetComponentsInChildren(GameObject& gameObject, int32_t classID, dynamic_array<Component*>& result)
{
    if (const RTTI* type = ClassOf(classID))
        CollectInChildren(gameObject, true, type, result);
}

void GameObject::GetComponentsInChildrenOfType(GameObject& gameObject, bool includeInactive, const RTTI* type,
                                               dynamic_array<Component*>& result)
{
    if (type != nullptr)
        CollectInChildren(gameObject, includeInactive, type, result);
}

Component* GameObject::FindComponentInParents(GameObject& gameObject, int32_t classID)
{
    const RTTI* type = ClassOf(classID);
    if (type == nullptr)
        return nullptr;
    for (GameObject* each = &gameObject; each != nullptr; each = ParentOf(*each))
        if (Component* found = each->QueryComponentByType(type))
            return found;
    return nullptr;
}

Component* GameObject::FindExactComponentInParents(GameObject& gameObject, int32_t classID)
{
    const RTTI* type = ClassOf(classID);
    if (type == nullptr)
        return nullptr;
    for (GameObject* each = &gameObject; each != nullptr; each = ParentOf(*each))
        if (Component* found = each->QueryComponentByExactType(type))
            return found;
    return nullptr;
}

// ---- Free queries ----------------------------------------------------------------------------

Component* GetComponentOfClassID(GameObject& gameObject, int32_t classID, ScriptClassRef scriptClass)
{
    const RTTI* type = ClassOf(classID);
    if (type == nullptr)
        return nullptr;
    if (classID != kCodeBehaviourClassID)
        return gameObject.QueryComponentByType(type);
    const ComponentScriptHooks* hooks = GetComponentScriptHooks();
    if (scriptClass == nullptr || hooks == nullptr || hooks->getBehaviourScriptClass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
    {
        Component* component = pair.GetComponentPtr();
        if (component == nullptr || !RTTI::IsDerivedFromRuntimeTypeIndex(pair.GetTypeIndex(), type))
            continue;
        ScriptClassRef klass = hooks->getBehaviourScriptClass(*component);
        if (klass == nullptr)
            continue;
        if (klass == scriptClass ||
            (hooks->isScriptClassDerivedFrom != nullptr && hooks->isScriptClassDerivedFrom(klass, scriptClass)))
            return component;
    }
    return nullptr;
}

Component* GetTransformOf(Object* object)
{
    GameObject* gameObject = GameObjectOf(object);
    return gameObject ? gameObject->GetTransformComponent() : nullptr;
}

EngineString GetHierarchyPath(Object* object)
{
    EngineString path;
    if (GameObject* gameObject = GameObjectOf(object))
        AppendPath(*gameObject, path);
    return path;
}

EngineString DescribeScenePath(Object* object)
{
    const EngineString path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    EngineString text("Scene hierarchy path \"");
    text.append(path.c_str());
    text.append("\"");
    return text;
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), gameObjects, false);
    // Collected first: a receiver may create or destroy game objects. Each is looked up again.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(gameObjects.size());
    for (Object* object : gameObjects)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom<GameObject>())
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActiveInHierarchy())
            gameObject->SendMessageAny(message, data);
    }
}

EngineString Object::ToString(const Object* object)
{
    if (object == nullptr)
        return EngineString("null");
    EngineString text(object->GetName());
    text.append(" (");
    const ComponentScriptHooks* hooks = GetComponentScriptHooks();
    ScriptClassRef scriptClass = nullptr;
    const RTTI* behaviour = ClassOf(kCodeBehaviourClassID);
    if (behaviour != nullptr && object->IsDerivedFrom(behaviour) && hooks != nullptr &&
        hooks->getBehaviourScriptClass != nullptr)
        scriptClass = hooks->getBehaviourScriptClass(*static_cast<const Component*>(object));
    if (scriptClass != nullptr && hooks->getScriptClassName != nullptr)
    {
        EngineString name;
        hooks->getScriptClassName(scriptClass, true, name);
        text.append(name.c_str());
    }
    else
    {
        text.append("QuellinEngine.");
        text.append(object->GetType()->className);
    }
    text.append(")");
    return text;
}
