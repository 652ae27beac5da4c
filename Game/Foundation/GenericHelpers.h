#pragma once
// The game's generic helpers: searches up the transform hierarchy, a random pick from a sequence,
// interface queries over components, typed casts, and reflection helpers. Each is instantiated for
// the type it is used with.
//
//     Ref<BindingContext> context = HierarchyUtility::FindInParents<BindingContext>(view);  // 31 steps at most
//     Ref<Captain> captain = ListUtility::RandomElement(captains);
//     auto targets = InterfaceQueries::GetInterfaces<IDamageable>(ship);  // SystemException unless an interface
//     Ref<Fleet> fleet = TypeUtility::CastTo<Fleet>(value);               // null stays null
#include <cstdint>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflection.h"

namespace Game
{
using scriptrt::Ref;

// ---- Search up the transform hierarchy ----
class HierarchyUtility
{
public:
    // Ancestors above the start that the bounded search still looks at.
    static constexpr int32_t kMaxSteps = 31;

    // The first component of type T on the object or one of its ancestors (at most 31 above), or null.
    template<class T>
    static Ref<T> FindInParents(Ref<QuellinEngine::GameObject> gameObject)
    {
        return FindFrom<T>(gameObject->get_transform());
    }
    template<class T>
    static Ref<T> FindInParents(Ref<QuellinEngine::Component> component)
    {
        return FindFrom<T>(component->get_transform());
    }
    // With `skipSelf`, the search starts at the component's parent.
    template<class T>
    static Ref<T> FindInParents(Ref<QuellinEngine::Component> component, bool skipSelf)
    {
        Ref<QuellinEngine::Transform> start = component->get_transform();
        if (skipSelf)
        {
            start = start->get_parent();
            if (start == nullptr)
                return nullptr;
        }
        return FindFrom<T>(start);
    }
    // Up to the root without a step limit; null for a null transform.
    template<class T>
    static Ref<T> FindInParentsUnbounded(Ref<QuellinEngine::Transform> transform)
    {
        for (Ref<QuellinEngine::Transform> current = transform; current != nullptr; current = current->get_parent())
        {
            Ref<T> found = current->get_gameObject()->template GetComponent<T>();
            if (found != nullptr)
                return found;
        }
        return nullptr;
    }

private:
    template<class T>
    static Ref<T> FindFrom(Ref<QuellinEngine::Transform> current)
    {
        int32_t steps = -1;
        for (;;)
        {
            Ref<T> found = current->get_gameObject()->template GetComponent<T>();
            if (found != nullptr)
                return found;
            Ref<QuellinEngine::Transform> parent = current->get_parent();
            if (parent == nullptr)
                return nullptr;
            current = parent;
            if (++steps == kMaxSteps)
                return nullptr;
        }
    }
};

// ---- Random pick ----
class ListUtility
{
public:
    // One element drawn with the engine's generator from the first count - 1 elements (a single
    // element is returned without a draw); the default of T for an empty sequence.
    template<class T>
    static T RandomElement(Ref<System::Collections::Generic::IEnumerable<T>> sequence)
    {
        int32_t count = 0;
        for (auto e = sequence->GetTypedEnumerator(); e->MoveNext();)
            ++count;
        if (count == 0)
            return T();
        const int32_t index = QuellinEngine::Random::Range(0, count - 1);
        auto e = sequence->GetTypedEnumerator();
        for (int32_t i = 0; i <= index; ++i)
            e->MoveNext();
        return e->get_TypedCurrent();
    }
    template<class T>
    static T RandomElement(Ref<scriptrt::Array<T>> sequence)
    {
        const int32_t count = sequence->get_Length();
        if (count == 0)
            return T();
        return (*sequence)[QuellinEngine::Random::Range(0, count - 1)];
    }
};

// ---- Interface queries over components (T must be an interface) ----
class InterfaceQueries
{
public:
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> GetInterfaces(Ref<QuellinEngine::GameObject> gameObject)
    {
        RequireInterface(scriptrt::typeof<T>());
        return Keep<T>(gameObject->GetComponents<QuellinEngine::Component>());
    }
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> GetInterfacesInChildren(Ref<QuellinEngine::Component> component)
    {
        RequireInterface(scriptrt::typeof<T>());
        return Keep<T>(component->GetComponentsInChildren<QuellinEngine::Component>());
    }
    template<class T>
    static Ref<T> GetInterface(Ref<QuellinEngine::GameObject> gameObject)
    {
        Ref<scriptrt::Array<Ref<T>>> all = GetInterfaces<T>(gameObject);
        return all->get_Length() > 0 ? (*all)[0] : Ref<T>();
    }
    // Whether the object's type lists T among its interfaces.
    template<class T>
    static bool ImplementsInterface(Ref<System::Object> object)
    {
        return scriptrt::typeof<T>()->get_IsInterface() && scriptrt::Is<T>(object);
    }

    // SystemException with a fixed text when `type` is not an interface.
    static void RequireInterface(Ref<System::Type> type);

private:
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> Keep(Ref<scriptrt::Array<Ref<QuellinEngine::Component>>> components)
    {
        int32_t kept = 0;
        for (const Ref<QuellinEngine::Component>& c : *components)
            kept += scriptrt::Is<T>(c) ? 1 : 0;
        auto result = scriptrt::Array<Ref<T>>::New(kept);
        int32_t i = 0;
        for (const Ref<QuellinEngine::Component>& c : *components)
            if (scriptrt::Is<T>(c))
                (*result)[i++] = scriptrt::FromObject<T>(c.object());
        return result;
    }
};

// ---- Typed accessors and casts ----
class TypeUtility
{
public:
    // The argument cast to T: null stays null, another type raises InvalidCastException.
    template<class T>
    static Ref<T> CastTo(Ref<System::Object> value)
    {
        return scriptrt::Cast<T>(value);
    }
    // Whether the member carries an attribute of type T, inherited attributes included.
    template<class T>
    static bool HasAttribute(Ref<System::Reflection::MemberInfo> member)
    {
        return member->IsDefined(scriptrt::typeof<T>(), true);
    }
    // The first non-public instance member of the object's type with that name (field, then
    // property, then parameterless method), cast to T; null when there is none.
    template<class T>
    static Ref<T> GetMemberAs(Ref<System::Object> object, Ref<System::String> name)
    {
        return scriptrt::Cast<T>(NonPublicMemberValue(object, name));
    }
    // The first component of type T on the object or below it, inactive ones included; null when none.
    template<class T>
    static Ref<T> FindComponent(Ref<QuellinEngine::GameObject> gameObject)
    {
        auto found = gameObject->GetComponentsInChildren<T>(true);
        return found->get_Length() > 0 ? (*found)[0] : Ref<T>();
    }

    static Ref<System::Object> NonPublicMemberValue(Ref<System::Object> object, Ref<System::String> name);
};

// A stored object read back as a T: null stays null, another type raises InvalidCastException.
class ValueHolder : public System::Object
{
    SCRIPT_CLASS(ValueHolder, System::Object);

public:
    Ref<System::Object> value;
    template<class T>
    Ref<T> GetValue()
    {
        return scriptrt::Cast<T>(value);
    }
};
} // namespace Game
