// Internal calls of QuellinEngine.Component and GameObject that search, message and create: the
// component queries, messages sent by method name, tag searches, added components and the search
// by name.
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/ComponentQueries.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/MessagesByName.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// The component's game object; a component without one raises as get_transform does.
GameObject& GameObjectOfComponentOrRaise(ScriptingObjectPtr self)
{
    GameObject* gameObject = GetNativeOrRaise<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseQuellinException("%s", "The component is not attached to any game object!");
    return *gameObject;
}

ScriptingObjectPtr QueryOn(GameObject& gameObject, ScriptingTypeObjectPtr type, bool recursive, bool firstOnly,
                           bool includeInactive, int32_t direction, bool arrayType, ScriptingObjectPtr list)
{
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.resultList = list;
    query.recursive = recursive ? 1 : 0;
    query.firstOnly = firstOnly ? 1 : 0;
    query.includeInactive = includeInactive ? 1 : 0;
    query.direction = direction;
    query.arrayType = arrayType ? 1 : 0;
    return QueryComponents(query);
}

// ---- QuellinEngine.Component ----

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(self);
    return GetComponentByName(gameObject, ScriptingStringArgument(name).c_str());
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingTypeObjectPtr type,
                                            ScriptingObjectPtr list)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(self);
    if (list == nullptr)
        RaiseArgumentNullException("results");
    QueryOn(gameObject, type, false, false, true, kComponentQueryDown, false, list);
}

void Component_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                                  int32_t /*options*/)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(self);
    SendMessageUpwards(gameObject, name, value);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                           int32_t /*options*/)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(self);
    SendMessageToGameObject(gameObject, name, value);
}

void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                                int32_t /*options*/)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(self);
    BroadcastMessage(gameObject, name, value);
}

// ---- QuellinEngine.GameObject ----

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingTypeObjectPtr type)
{
    return QueryOn(GetNativeOrRaise<GameObject>(self), type, false, true, true, kComponentQueryDown, true, nullptr);
}

ScriptingObjectPtr GameObject_GetComponentByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    return GetComponentByName(gameObject, ScriptingStringArgument(name).c_str());
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingTypeObjectPtr type,
                                                     bool includeInactive)
{
    return QueryOn(GetNativeOrRaise<GameObject>(self), type, true, true, includeInactive, kComponentQueryDown, true,
                   nullptr);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingTypeObjectPtr type)
{
    return QueryOn(GetNativeOrRaise<GameObject>(self), type, true, true, false, kComponentQueryUp, true, nullptr);
}

ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingTypeObjectPtr type,
                                                    bool useSearchTypeAsArrayReturnType, bool recursive,
                                                    bool includeInactive, bool reverse, ScriptingObjectPtr list)
{
    return QueryOn(GetNativeOrRaise<GameObject>(self), type, recursive, false, includeInactive,
                   reverse ? kComponentQueryUp : kComponentQueryDown, useSearchTypeAsArrayReturnType, list);
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    const int32_t number = TagFromName(tag);
    return GetOrCreateScriptingWrapper(GameObject::FindGameObjectWithTag(static_cast<uint16_t>(number)));
}

ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    const int32_t number = TagFromName(tag);
    dynamic_array<GameObject*> found;
    GameObject::FindGameObjectsWithTag(static_cast<uint16_t>(number), found);
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr gameObjectClass =
        manager != nullptr ? GetScriptingClassOfNativeType(TypeOf<GameObject>()) : nullptr;
    if (gameObjectClass == nullptr)
        RaiseQuellinException("%s", "The script class of game objects is not loaded.");
    return ScriptingArrayFromObjects(gameObjectClass, reinterpret_cast<Object* const*>(found.data()), found.size());
}

void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                            int32_t /*options*/)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    SendMessageToGameObject(gameObject, name, value);
}

// The typed form's value, described by the script side: it never outlives the call.
void GameObject_INTERNAL_SendMessageValue(ScriptingObjectPtr self, ScriptingStringPtr name, const void* value,
                                          int32_t /*options*/)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    SendMessageToGameObject(gameObject, name, *static_cast<const scriptrt::DirectValue*>(value));
}

void GameObject_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                                 int32_t /*options*/)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    BroadcastMessage(gameObject, name, value);
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingTypeObjectPtr type)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    return AddComponentFromScript(gameObject, reinterpret_cast<ScriptingObjectPtr>(type));
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    Transform* found = GameObject::Find(ScriptingStringArgument(name).c_str());
    return GetOrCreateScriptingWrapper(found != nullptr ? found->GetGameObjectPtr() : nullptr);
}

// ---- Registration ----
void Register_Component_GetComponent()
{
    RegisterInternalCall("QuellinEngine.Component::GetComponent", &Component_GetComponent);
}
void Register_Component_GetComponentsForListInternal()
{
    RegisterInternalCall("QuellinEngine.Component::GetComponentsForListInternal",
                         &Component_GetComponentsForListInternal);
}
void Register_Component_SendMessageUpwards()
{
    RegisterInternalCall("QuellinEngine.Component::SendMessageUpwards", &Component_SendMessageUpwards);
}
void Register_Component_SendMessage()
{
    RegisterInternalCall("QuellinEngine.Component::SendMessage", &Component_SendMessage);
}
void Register_Component_BroadcastMessage()
{
    RegisterInternalCall("QuellinEngine.Component::BroadcastMessage", &Component_BroadcastMessage);
}
void Register_GameObject_GetComponent()
{
    RegisterInternalCall("QuellinEngine.GameObject::GetComponent", &GameObject_GetComponent);
}
void Register_GameObject_GetComponentByName()
{
    RegisterInternalCall("QuellinEngine.GameObject::GetComponentByName", &GameObject_GetComponentByName);
}
void Register_GameObject_GetComponentInChildren()
{
    RegisterInternalCall("QuellinEngine.GameObject::GetComponentInChildren", &GameObject_GetComponentInChildren);
}
void Register_GameObject_GetComponentInParent()
{
    RegisterInternalCall("QuellinEngine.GameObject::GetComponentInParent", &GameObject_GetComponentInParent);
}
void Register_GameObject_GetComponentsInternal()
{
    RegisterInternalCall("QuellinEngine.GameObject::GetComponentsInternal", &GameObject_GetComponentsInternal);
}
void Register_GameObject_FindGameObjectWithTag()
{
    RegisterInternalCall("QuellinEngine.GameObject::FindGameObjectWithTag", &GameObject_FindGameObjectWithTag);
}
void Register_GameObject_FindGameObjectsWithTag()
{
    RegisterInternalCall("QuellinEngine.GameObject::FindGameObjectsWithTag", &GameObject_FindGameObjectsWithTag);
}
void Register_GameObject_SendMessage()
{
    RegisterInternalCall("QuellinEngine.GameObject::SendMessage", &GameObject_SendMessage);
}
void Register_GameObject_INTERNAL_SendMessageValue()
{
    RegisterInternalCall("QuellinEngine.GameObject::INTERNAL_SendMessageValue", &GameObject_INTERNAL_SendMessageValue);
}
void Register_GameObject_BroadcastMessage()
{
    RegisterInternalCall("QuellinEngine.GameObject::BroadcastMessage", &GameObject_BroadcastMessage);
}
void Register_GameObject_Internal_AddComponentWithType()
{
    RegisterInternalCall("QuellinEngine.GameObject::Internal_AddComponentWithType",
                         &GameObject_Internal_AddComponentWithType);
}
void Register_GameObject_Find()
{
    RegisterInternalCall("QuellinEngine.GameObject::Find", &GameObject_Find);
}
} // namespace

void RegisterComponentQueryInternalCalls()
{
    Register_Component_GetComponent();
    Register_Component_GetComponentsForListInternal();
    Register_Component_SendMessageUpwards();
    Register_Component_SendMessage();
    Register_Component_BroadcastMessage();
    Register_GameObject_GetComponent();
    Register_GameObject_GetComponentByName();
    Register_GameObject_GetComponentInChildren();
    Register_GameObject_GetComponentInParent();
    Register_GameObject_GetComponentsInternal();
    Register_GameObject_FindGameObjectWithTag();
    Register_GameObject_FindGameObjectsWithTag();
    Register_GameObject_SendMessage();
    Register_GameObject_INTERNAL_SendMessageValue();
    Register_GameObject_BroadcastMessage();
    Register_GameObject_Internal_AddComponentWithType();
    Register_GameObject_Find();
}
