#include "ScriptAPI/Component.h"

#include <cstdint>

#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Component::FastPathFunction* Component::ResolveGetComponentFastPath()
{
    return SCRIPT_ICALL("QuellinEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", FastPathFunction);
}

GameObject& Component::GameObjectOrRaise()
{
    Ref<GameObject> gameObject = get_gameObject();
    return *gameObject; // a null game object raises NullReferenceException here
}

Ref<Transform> Component::get_transform()
{
    return Ref<Transform>(SCRIPT_ICALL("QuellinEngine.Component::get_transform()", Transform * (Component*))(this));
}

Ref<GameObject> Component::get_gameObject()
{
    return Ref<GameObject>(SCRIPT_ICALL("QuellinEngine.Component::get_gameObject()", GameObject * (Component*))(this));
}

Ref<Component> Component::GetComponent(Ref<System::Type> type)
{
    return GameObjectOrRaise().GetComponent(type);
}

Ref<Component> Component::GetComponent(Ref<System::String> type)
{
    return Ref<Component>(SCRIPT_ICALL("QuellinEngine.Component::GetComponent(System.String)",
                                       Component * (Component*, System::String*))(this, type.get()));
}

Ref<Component> Component::GetComponentInChildren(Ref<System::Type> type, bool includeInactive)
{
    return GameObjectOrRaise().GetComponentInChildren(type, includeInactive);
}

Ref<Component> Component::GetComponentInParent(Ref<System::Type> type)
{
    return GameObjectOrRaise().GetComponentInParent(type);
}

Ref<scriptrt::Array<Ref<Component>>> Component::GetComponents(Ref<System::Type> type)
{
    return GameObjectOrRaise().GetComponents(type);
}

void Component::GetComponents(Ref<System::Type> type, Ref<ListOf<Component>> results)
{
    GetComponentsForListInternal(type, results);
}

Ref<scriptrt::Array<Ref<Component>>> Component::GetComponentsInChildren(Ref<System::Type> type, bool includeInactive)
{
    return GameObjectOrRaise().GetComponentsInChildren(type, includeInactive);
}

Ref<scriptrt::Array<Ref<Component>>> Component::GetComponentsInParent(Ref<System::Type> type, bool includeInactive)
{
    return GameObjectOrRaise().GetComponentsInParent(type, includeInactive);
}

void Component::GetComponentsForListInternal(Ref<System::Type> searchType, Ref<System::Object> resultList)
{
    SCRIPT_ICALL("QuellinEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
                 void(Component*, System::Type*, System::Object*))
    (this, searchType.get(), resultList.get());
}

Ref<System::String> Component::get_tag()
{
    return GameObjectOrRaise().get_tag();
}

void Component::set_tag(Ref<System::String> value)
{
    GameObjectOrRaise().set_tag(value);
}

bool Component::CompareTag(Ref<System::String> tag)
{
    return SCRIPT_ICALL("QuellinEngine.Component::CompareTag(System.String)",
                        bool(Component*, System::String*))(this, tag.get());
}

void Component::SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value,
                                   SendMessageOptions options)
{
    SCRIPT_ICALL("QuellinEngine.Component::SendMessageUpwards(System.String,System.Object,QuellinEngine."
                 "SendMessageOptions)",
                 void(Component*, System::String*, System::Object*, SendMessageOptions))
    (this, methodName.get(), value.get(), options);
}

System::Object* MessageBoolean(bool value)
{
    // A static array of references: a root of the collector, so the boxes live as long as the process.
    static const Ref<System::Object> boxes[2] = {scriptrt::Box(false), scriptrt::Box(true)};
    return boxes[value ? 1 : 0].get();
}

void Component::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    SCRIPT_ICALL("QuellinEngine.Component::SendMessage(System.String,System.Object,QuellinEngine.SendMessageOptions)",
                 void(Component*, System::String*, System::Object*, SendMessageOptions))
    (this, methodName.get(), value.get(), options);
}

void Component::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> parameter,
                                 SendMessageOptions options)
{
    SCRIPT_ICALL("QuellinEngine.Component::BroadcastMessage(System.String,System.Object,QuellinEngine."
                 "SendMessageOptions)",
                 void(Component*, System::String*, System::Object*, SendMessageOptions))
    (this, methodName.get(), parameter.get(), options);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Component, "QuellinEngine", SCRIPT_PROPERTY(transform), SCRIPT_PROPERTY(gameObject),
               SCRIPT_PROPERTY(tag), SCRIPT_METHOD(CompareTag));
