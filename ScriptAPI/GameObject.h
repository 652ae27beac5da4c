#pragma once
// QuellinEngine.GameObject: a scene object with its transform, components, layer, tag and active
// flags. A game object made by script code is bound to its native object at creation.
//
//     Ref<GameObject> ship = GameObject::New("Ship"_s);          // with a transform
//     Ref<Turret> turret = ship->AddComponent<Turret>();          // Awake has run
//     ship->BroadcastMessage("OnBattleStart"_s);
#include <concepts>

#include "ScriptAPI/Component.h"

namespace QuellinEngine
{
// A script struct (a value type with a script class), as a message argument.
template<class V>
concept MessageStruct =
    std::is_class_v<V> && !std::is_base_of_v<System::Object, V> && !scriptrt::detail::IsRef<V>::value && requires
{
    V::Class();
};

// The basic shapes GameObject::CreatePrimitive builds.
enum class PrimitiveType : int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};
SCRIPT_ENUM(PrimitiveType, "QuellinEngine", Sphere, Capsule, Cylinder, Cube, Plane, Quad);

class GameObject : public Object
{
    SCRIPT_CLASS(GameObject, Object);

public:
    void ctor();
    void ctor(Ref<System::String> name);
    // Components are added in array order; a refused type adds nothing and the next is tried. A
    // null array raises NullReferenceException after the object is made.
    void ctor(Ref<System::String> name, Ref<scriptrt::Array<Ref<System::Type>>> components);
    static void Internal_CreateGameObject(Ref<GameObject> self, Ref<System::String> name);
    // A game object of that shape with a mesh filter holding the built-in mesh, a mesh renderer
    // with the default material and a fitting collider; null for a value outside the enumeration.
    static Ref<GameObject> CreatePrimitive(PrimitiveType type);

    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject() { return Ref<GameObject>(this); }
    int32_t get_layer();
    // 0..31; another value is logged and the layer stays.
    void set_layer(int32_t value);
    bool get_active();
    bool get_activeSelf();
    bool get_activeInHierarchy();
    void SetActive(bool value);
    Ref<System::String> get_tag();
    // An unknown or null tag is logged and changes nothing.
    void set_tag(Ref<System::String> value);
    // An unknown tag raises QuellinException, a null one NullReferenceException.
    bool CompareTag(Ref<System::String> tag);
    static Ref<GameObject> FindGameObjectWithTag(Ref<System::String> tag);
    static Ref<GameObject> FindWithTag(Ref<System::String> tag) { return FindGameObjectWithTag(tag); }
    static Ref<scriptrt::Array<Ref<GameObject>>> FindGameObjectsWithTag(Ref<System::String> tag);
    // By name, or by a slash-separated path from a scene root.
    static Ref<GameObject> Find(Ref<System::String> name);

    // ---- Components ----
    template<class T>
    Ref<T> GetComponent()
    {
        return Ref<T>(static_cast<T*>(CallComponentQuery<T>(this)));
    }
    Ref<Component> GetComponent(Ref<System::Type> type);
    Ref<Component> GetComponent(Ref<System::String> type) { return GetComponentByName(type); }
    Ref<Component> GetComponentByName(Ref<System::String> type);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type, bool includeInactive);
    Ref<Component> GetComponentInChildren(Ref<System::Type> type) { return GetComponentInChildren(type, false); }
    Ref<Component> GetComponentInParent(Ref<System::Type> type);
    Ref<System::Array> GetComponentsInternal(Ref<System::Type> type, bool useSearchTypeAsArrayReturnType,
                                             bool recursive, bool includeInactive, bool reverse,
                                             Ref<System::Object> resultList);
    Ref<scriptrt::Array<Ref<Component>>> GetComponents(Ref<System::Type> type);
    Ref<scriptrt::Array<Ref<Component>>> GetComponentsInChildren(Ref<System::Type> type, bool includeInactive = false);
    Ref<scriptrt::Array<Ref<Component>>> GetComponentsInParent(Ref<System::Type> type, bool includeInactive = false);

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
    Ref<scriptrt::Array<Ref<T>>> GetComponents()
    {
        return TypedArray<T>(GetComponentsInternal(TypeObjectOf<T>(), true, false, true, false, nullptr));
    }
    template<class T>
    void GetComponents(Ref<Component::ListOf<T>> results)
    {
        GetComponentsInternal(TypeObjectOf<T>(), false, false, true, false, results);
    }
    template<class T>
    Ref<scriptrt::Array<Ref<T>>> GetComponentsInChildren(bool includeInactive = false)
    {
        return TypedArray<T>(GetComponentsInternal(TypeObjectOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, Ref<Component::ListOf<T>> results)
    {
        GetComponentsInternal(TypeObjectOf<T>(), true, true, includeInactive, false, results);
    }
    template<class T>
    void GetComponentsInChildren(Ref<Component::ListOf<T>> results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template<class T>
    Ref<scriptrt::Array<Ref<T>>> GetComponentsInParent(bool includeInactive = false)
    {
        return TypedArray<T>(GetComponentsInternal(TypeObjectOf<T>(), true, true, includeInactive, true, nullptr));
    }
    template<class T>
    void GetComponentsInParent(bool includeInactive, Ref<Component::ListOf<T>> results)
    {
        GetComponentsInternal(TypeObjectOf<T>(), true, true, includeInactive, true, results);
    }

    // The new component, or null with the reason logged.
    Ref<Component> AddComponent(Ref<System::Type> componentType)
    {
        return Internal_AddComponentWithType(componentType);
    }
    Ref<Component> Internal_AddComponentWithType(Ref<System::Type> componentType);
    template<class T>
    Ref<T> AddComponent()
    {
        return scriptrt::As<T>(AddComponent(TypeObjectOf<T>()));
    }

    // ---- Messages by method name (a message nobody receives is dropped) ----
    void SendMessageUpwards(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value = nullptr)
    {
        SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }
    // A bool or a script struct goes by address: a receiver whose method takes exactly that type
    // gets the value without a box; any other gets a box of it (for a bool one of the two made
    // once, see MessageBoolean), as the object form delivers. Only a bool or a struct picks this
    // form: pointers and numbers do not turn into booleans here.
    template<class V>
    requires std::same_as<V, bool> || MessageStruct<V>
    void SendMessage(Ref<System::String> methodName, const V& value, SendMessageOptions options)
    {
        System::Object* box = nullptr;
        if constexpr (std::same_as<V, bool>)
            box = MessageBoolean(value);
        const scriptrt::DirectValue direct = scriptrt::DirectValueOf(value, box);
        INTERNAL_SendMessageValue(methodName, &direct, options);
    }
    void INTERNAL_SendMessageValue(Ref<System::String> methodName, const scriptrt::DirectValue* value,
                                   SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> parameter, SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> parameter = nullptr)
    {
        BroadcastMessage(methodName, parameter, SendMessageOptions::RequireReceiver);
    }

private:
    template<class T, class Self>
    friend struct ComponentQuerySite;
    using FastPathFunction = ComponentQueryFunction<GameObject>;
    // The native function of GetComponent<T>(), looked up by its signature.
    static FastPathFunction* ResolveGetComponentFastPath();
    // The native side builds arrays of the searched class, so the view as T[] holds.
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> TypedArray(Ref<System::Array> array)
    {
        return Ref<scriptrt::Array<Ref<T>>>(static_cast<scriptrt::Array<Ref<T>>*>(array.get()));
    }
};

template<class T>
Ref<scriptrt::Array<Ref<T>>> Component::GetComponents()
{
    return GameObjectOrRaise().template GetComponents<T>();
}
template<class T>
Ref<scriptrt::Array<Ref<T>>> Component::GetComponentsInChildren(bool includeInactive)
{
    return GameObjectOrRaise().template GetComponentsInChildren<T>(includeInactive);
}
template<class T>
void Component::GetComponentsInChildren(bool includeInactive, Ref<ListOf<T>> results)
{
    GameObjectOrRaise().template GetComponentsInChildren<T>(includeInactive, results);
}
template<class T>
Ref<scriptrt::Array<Ref<T>>> Component::GetComponentsInParent(bool includeInactive)
{
    return GameObjectOrRaise().template GetComponentsInParent<T>(includeInactive);
}
template<class T>
void Component::GetComponentsInParent(bool includeInactive, Ref<ListOf<T>> results)
{
    GameObjectOrRaise().template GetComponentsInParent<T>(includeInactive, results);
}
} // namespace QuellinEngine
