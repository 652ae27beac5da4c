#include "ScriptAPI/GameObject.h"

#include <cstdint>

#include "ScriptAPI/Transform.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
GameObject::FastPathFunction* GameObject::ResolveGetComponentFastPath()
{
    return SCRIPT_ICALL("QuellinEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", FastPathFunction);
}

void GameObject::ctor()
{
    Internal_CreateGameObject(Ref<GameObject>(this), nullptr);
}

void GameObject::ctor(Ref<System::String> name)
{
    Internal_CreateGameObject(Ref<GameObject>(this), name);
}

void GameObject::ctor(Ref<System::String> name, Ref<scriptrt::Array<Ref<System::Type>>> components)
{
    Internal_CreateGameObject(Ref<GameObject>(this), name);
    for (int32_t i = 0; i < components->get_Length(); ++i) // null: NullReferenceException, object made
        AddComponent((*components)[i]);
}

void GameObject::Internal_CreateGameObject(Ref<GameObject> self, Ref<System::String> name)
{
    SCRIPT_ICALL("QuellinEngine.GameObject::Internal_CreateGameObject(QuellinEngine.GameObject,System.String)",
                 void(GameObject*, System::String*))
    (self.get(), name.get());
}

Ref<GameObject> GameObject::CreatePrimitive(PrimitiveType type)
{
    return Ref<GameObject>(SCRIPT_ICALL("QuellinEngine.GameObject::CreatePrimitive(QuellinEngine.PrimitiveType)",
                                        GameObject * (int32_t))(int32_t(type)));
}

Ref<Transform> GameObject::get_transform()
{
    return Ref<Transform>(SCRIPT_ICALL("QuellinEngine.GameObject::get_transform()", Transform * (GameObject*))(this));
}

int32_t GameObject::get_layer()
{
    return SCRIPT_ICALL("QuellinEngine.GameObject::get_layer()", int32_t(GameObject*))(this);
}

void GameObject::set_layer(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.GameObject::set_layer(System.Int32)", void(GameObject*, int32_t))(this, value);
}

bool GameObject::get_active()
{
    return SCRIPT_ICALL("QuellinEngine.GameObject::get_active()", bool(GameObject*))(this);
}

bool GameObject::get_activeSelf()
{
    return SCRIPT_ICALL("QuellinEngine.GameObject::get_activeSelf()", bool(GameObject*))(this);
}

bool GameObject::get_activeInHierarchy()
{
    return SCRIPT_ICALL("QuellinEngine.GameObject::get_activeInHierarchy()", bool(GameObject*))(this);
}

void GameObject::SetActive(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GameObject::SetActive(System.Boolean)", void(GameObject*, bool))(this, value);
}

Ref<System::String> GameObject::get_tag()
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.GameObject::get_tag()", System::String * (GameObject*))(this));
}

void GameObject::set_tag(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.GameObject::set_tag(System.String)", void(GameObject*, System::String*))
    (this, value.get());
}

bool GameObject::CompareTag(Ref<System::String> tag)
{
    return SCRIPT_ICALL("QuellinEngine.GameObject::CompareTag(System.String)",
                        bool(GameObject*, System::String*))(this, tag.get());
}

Ref<GameObject> GameObject::FindGameObjectWithTag(Ref<System::String> tag)
{
    return Ref<GameObject>(SCRIPT_ICALL("QuellinEngine.GameObject::FindGameObjectWithTag(System.String)",
                                        GameObject * (System::String*))(tag.get()));
}

Ref<scriptrt::Array<Ref<GameObject>>> GameObject::FindGameObjectsWithTag(Ref<System::String> tag)
{
    return Ref<scriptrt::Array<Ref<GameObject>>>(
        SCRIPT_ICALL("QuellinEngine.GameObject::FindGameObjectsWithTag(System.String)",
                     scriptrt::Array<Ref<GameObject>> * (System::String*))(tag.get()));
}

Ref<GameObject> GameObject::Find(Ref<System::String> name)
{
    return Ref<GameObject>(
        SCRIPT_ICALL("QuellinEngine.GameObject::Find(System.String)", GameObject * (System::String*))(name.get()));
}

Ref<Component> GameObject::GetComponent(Ref<System::Type> type)
{
    return Ref<Component>(SCRIPT_ICALL("QuellinEngine.GameObject::GetComponent(System.Type)",
                                       Component * (GameObject*, System::Type*))(this, type.get()));
}

Ref<Component> GameObject::GetComponentByName(Ref<System::String> type)
{
    return Ref<Component>(SCRIPT_ICALL("QuellinEngine.GameObject::GetComponentByName(System.String)",
                                       Component * (GameObject*, System::String*))(this, type.get()));
}

Ref<Component> GameObject::GetComponentInChildren(Ref<System::Type> type, bool includeInactive)
{
    return Ref<Component>(
        SCRIPT_ICALL("QuellinEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
                     Component * (GameObject*, System::Type*, bool))(this, type.get(), includeInactive));
}

Ref<Component> GameObject::GetComponentInParent(Ref<System::Type> type)
{
    return Ref<Component>(SCRIPT_ICALL("QuellinEngine.GameObject::GetComponentInParent(System.Type)",
                                       Component * (GameObject*, System::Type*))(this, type.get()));
}

Ref<System::Array> GameObject::GetComponentsInternal(Ref<System::Type> type, bool useSearchTypeAsArrayReturnType,
                                                     bool recursive, bool includeInactive, bool reverse,
                                                     Ref<System::Object> resultList)
{
    return Ref<System::Array>(
        SCRIPT_ICALL("QuellinEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                     "System.Boolean,System.Boolean,System.Object)",
                     System::Array * (GameObject*, System::Type*, bool, bool, bool, bool, System::Object*))(
            this, type.get(), useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList.get()));
}

Ref<scriptrt::Array<Ref<Component>>> GameObject::GetComponents(Ref<System::Type> type)
{
    return scriptrt::Cast<scriptrt::Array<Ref<Component>>>(
        GetComponentsInternal(type, false, false, true, false, nullptr));
}

Ref<scriptrt::Array<Ref<Component>>> GameObject::GetComponentsInChildren(Ref<System::Type> type, bool includeInactive)
{
    return scriptrt::Cast<scriptrt::Array<Ref<Component>>>(
        GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

Ref<scriptrt::Array<Ref<Component>>> GameObject::GetComponentsInParent(Ref<System::Type> type, bool includeInactive)
{
    return scriptrt::Cast<scriptrt::Array<Ref<Component>>>(
        GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}

Ref<Component> GameObject::Internal_AddComponentWithType(Ref<System::Type> componentType)
{
    return Ref<Component>(SCRIPT_ICALL("QuellinEngine.GameObject::Internal_AddComponentWithType(System.Type)",
                                       Component * (GameObject*, System::Type*))(this, componentType.get()));
}

void GameObject::SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value,
                                    SendMessageOptions options)
{
    // Registered for components only: the transform's form does the same walk.
    get_transform()->SendMessageUpwards(methodName, value, options);
}

void GameObject::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    SCRIPT_ICALL("QuellinEngine.GameObject::SendMessage(System.String,System.Object,QuellinEngine.SendMessageOptions)",
                 void(GameObject*, System::String*, System::Object*, SendMessageOptions))
    (this, methodName.get(), value.get(), options);
}

void GameObject::INTERNAL_SendMessageValue(Ref<System::String> methodName, const scriptrt::DirectValue* value,
                                           SendMessageOptions options)
{
    SCRIPT_ICALL("QuellinEngine.GameObject::INTERNAL_SendMessageValue(System.String,System.IntPtr,QuellinEngine."
                 "SendMessageOptions)",
                 void(GameObject*, System::String*, const void*, SendMessageOptions))
    (this, methodName.get(), value, options);
}

void GameObject::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> parameter,
                                  SendMessageOptions options)
{
    SCRIPT_ICALL("QuellinEngine.GameObject::BroadcastMessage(System.String,System.Object,QuellinEngine."
                 "SendMessageOptions)",
                 void(GameObject*, System::String*, System::Object*, SendMessageOptions))
    (this, methodName.get(), parameter.get(), options);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GameObject, "QuellinEngine", SCRIPT_CTOR(), SCRIPT_PROPERTY(transform),
               SCRIPT_PROPERTY(layer), SCRIPT_PROPERTY(activeSelf), SCRIPT_PROPERTY(activeInHierarchy),
               SCRIPT_PROPERTY(tag), SCRIPT_METHOD(SetActive), SCRIPT_METHOD(CompareTag),
               SCRIPT_METHOD(CreatePrimitive));
