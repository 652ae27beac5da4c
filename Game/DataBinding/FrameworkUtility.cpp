#include "Game/DataBinding/FrameworkUtility.h"

#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Component;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using System::String;

namespace
{
constexpr int32_t kRootSearch = 32;

template<class Keep>
FrameworkUtility::GameObjects Collect(Ref<Component> component, bool includeInactive, const Keep& keep)
{
    auto found = System::Collections::Generic::List<Ref<GameObject>>::New();
    for (const Ref<Transform>& transform : *component->GetComponentsInChildren<Transform>(includeInactive))
        if (keep(transform))
            found->Add(transform->get_gameObject());
    return found->ToArray();
}

Ref<GameObject> Single(FrameworkUtility::GameObjects found)
{
    if (found->get_Length() != 1)
        scriptrt::Throw(System::InvalidOperationException::New(
            found->get_Length() == 0 ? "Sequence contains no matching element"_s
                                     : "Sequence contains more than one matching element"_s));
    return (*found)[0];
}
} // namespace

Ref<Transform> FrameworkUtility::FindRoot(Ref<Component> component)
{
    Ref<Transform> current = component->get_transform();
    for (int32_t i = 0; i < kRootSearch && current != nullptr; ++i)
    {
        Ref<Transform> parent = current->get_parent();
        if (parent == nullptr)
            return current;
        current = parent;
    }
    return nullptr;
}

FrameworkUtility::GameObjects FrameworkUtility::FindChildren(Ref<Component> component, Ref<String> name,
                                                             bool includeInactive)
{
    return Collect(component, includeInactive, [&](const Ref<Transform>& t) { return t->get_name() == name; });
}

Ref<GameObject> FrameworkUtility::FindChild(Ref<Component> component, Ref<String> name, bool includeInactive)
{
    return Single(FindChildren(component, name, includeInactive));
}

FrameworkUtility::GameObjects FrameworkUtility::FindChildrenWithTag(Ref<Component> component, Ref<String> tag)
{
    return Collect(component, false, [&](const Ref<Transform>& t) { return t->CompareTag(tag); });
}

Ref<GameObject> FrameworkUtility::FindChildWithTag(Ref<Component> component, Ref<String> tag)
{
    return Single(FindChildrenWithTag(component, tag));
}

Ref<GameObject> FrameworkUtility::InstantiateChild(Ref<Component> parent, Ref<GameObject> prefab,
                                                   QuellinEngine::Vector3 localPosition,
                                                   QuellinEngine::Quaternion localRotation)
{
    auto copy = scriptrt::As<GameObject>(QuellinEngine::Object::Instantiate(prefab));
    if (copy == nullptr)
        return nullptr;
    Ref<Transform> transform = copy->get_transform();
    transform->set_parent(parent->get_transform());
    transform->set_localPosition(localPosition);
    transform->set_localRotation(localRotation);
    return copy;
}

bool FrameworkUtility::GetBool(Ref<String> key, bool defaultValue)
{
    return QuellinEngine::PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

void FrameworkUtility::SetBool(Ref<String> key, bool value)
{
    QuellinEngine::PlayerPrefs::SetInt(key, value ? 1 : 0);
}
} // namespace Game

SCRIPT_REFLECT(Game::FrameworkUtility, "Game", SCRIPT_METHOD(FindRoot), SCRIPT_METHOD(FindChildren),
               SCRIPT_METHOD(FindChild), SCRIPT_METHOD(FindChildrenWithTag), SCRIPT_METHOD(FindChildWithTag),
               SCRIPT_METHOD(InstantiateChild), SCRIPT_METHOD(GetBool), SCRIPT_METHOD(SetBool));
