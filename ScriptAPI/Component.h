#pragma once
// QuellinEngine.Component: the script-side base of components, with the component queries, tags
// and messages of its game object.
//
//     Ref<Hull> hull = turret->GetComponent<Hull>();           // first Hull on the game object, or null
//     turret->GetComponentsInChildren<Gun>(false, guns);        // fills a List<Ref<Gun>> in place
//     turret->SendMessage("OnHit"_s, damage);                  // every script behaviour with OnHit
#include <concepts>

#include "ScriptAPI/Object.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"

namespace scriptrt
{
struct ClassInfo;
}

namespace QuellinEngine
{
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};
SCRIPT_ENUM(SendMessageOptions, "QuellinEngine", RequireReceiver, DontRequireReceiver);

class GameObject;
class Transform;

// The boxed `true` or `false` a message with a boolean argument carries: two boxes made once and
// shared by every such message, so a message sent each turn allocates nothing. Receivers get the
// value (a by-reference parameter gets a copy of the box, never the shared one).
System::Object* MessageBoolean(bool value);

class Component : public Object
{
    SCRIPT_CLASS(Component, Object);

public:
    template<class T>
    using ListOf = System::Collections::Generic::List<Ref<T>>;

    // A component without a game object raises QuellinException.
    Ref<Transform> get_transform();
    // Null when the component has none.
    Ref<GameObject> get_gameObject();

    // The first component of class T (or a subclass) on this component's game object; null when
    // there is none. A destroyed component raises NullReferenceException. Allocates nothing.
    template<class T>
    Ref<T> GetComponent()
    {
        return Ref<T>(static_cast<T*>(CallComponentQuery<T>(this)));
    }
    Ref<Component> GetComponent(Ref<System::Type> type);
    Ref<Component> GetComponent(Ref<System::String> type);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type, bool includeInactive);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type) { return GetComponentInChildren(type, false); }
    Ref<Component> GetComponentInParent(Ref<System::Type> type);
    Ref<scriptrt::Array<Ref<Component>>> GetComponents(Ref<System::Type> type);
    void GetComponents(Ref<System::Type> type, Ref<ListOf<Component>> results);
    Ref<scriptrt::Array<Ref<Component>>> GetComponentsInChildren(Ref<System::Type> type, bool includeInactive);
    Ref<scriptrt::Array<Ref<Component>>> GetComponentsInChildren(Ref<System::Type> type)
    {
        return GetComponentsInChildren(type, false);
    }
    Ref<scriptrt::Array<Ref<Component>>> GetComponentsInParent(Ref<System::Type> type, bool includeInactive);
    Ref<scriptrt::Array<Ref<Component>>> GetComponentsInParent(Ref<System::Type> type)
    {
        return GetComponentsInParent(type, false);
    }
    void GetComponentsForListInternal(Ref<System::Type> searchType, Ref<System::Object> resultList);

    template<class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return scriptrt::Cast<T>(GetComponentInChildren(TypeObjectOf<T>(), includeInactive));
    }
    template<class T>
    Ref<T> GetComponentInParent()
    {
        return scriptrt::Cast<T>(GetComponentInParent(TypeObjectOf<T>()));
    }
    template<class T>
    Ref<scriptrt::Array<Ref<T>>> GetComponents();
    template<class T>
    void GetComponents(Ref<ListOf<T>> results)
    {
        GetComponentsForListInternal(TypeObjectOf<T>(), results);
    }
    template<class T>
    Ref<scriptrt::Array<Ref<T>>> GetComponentsInChildren(bool includeInactive = false);
    template<class T>
    void GetComponentsInChildren(Ref<ListOf<T>> results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, Ref<ListOf<T>> results);
    template<class T>
    Ref<scriptrt::Array<Ref<T>>> GetComponentsInParent(bool includeInactive = false);
    template<class T>
    void GetComponentsInParent(bool includeInactive, Ref<ListOf<T>> results);

    Ref<System::String> get_tag();
    void set_tag(Ref<System::String> value);
    bool CompareTag(Ref<System::String> tag);

    void SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);
    void SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value = nullptr)
    {
        SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value = nullptr)
    {
        SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }
    // A boolean argument goes as one of two boxes made once (see MessageBoolean). Only a bool
    // picks this form: pointers and numbers do not turn into booleans here.
    template<class B>
    requires std::same_as<B, bool>
    void SendMessage(Ref<System::String> methodName, B value, SendMessageOptions options)
    {
        SendMessage(methodName, Ref<System::Object>(MessageBoolean(value)), options);
    }
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> parameter, SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> parameter = nullptr)
    {
        BroadcastMessage(methodName, parameter, SendMessageOptions::RequireReceiver);
    }

private:
    template<class T, class Self>
    friend struct ComponentQuerySite;
    using FastPathFunction = ComponentQueryFunction<Component>;
    // The native function of GetComponent<T>(), looked up by its signature.
    static FastPathFunction* ResolveGetComponentFastPath();
    // The game object; NullReferenceException when the component has none.
    GameObject& GameObjectOrRaise();
};
} // namespace QuellinEngine

// The generic list and array queries forward to the game object (their bodies follow GameObject).
#include "ScriptAPI/GameObject.h"
