#pragma once
// FrameworkUtility: small scene and preference helpers the views use: the root of a hierarchy
// (at most 32 transforms up), children by name or tag (the component's own object included, in
// hierarchy order), a prefab copy placed as a child, and booleans kept as 1 or 0 preferences.
//
//     Ref<Transform> root = FrameworkUtility::FindRoot(view);      // null when nested deeper than 31
//     Ref<GameObject> label = FrameworkUtility::FindChild(view, "Title"_s);   // not exactly one:
//     InvalidOperationException FrameworkUtility::SetBool("Hints"_s, true);                  // stored as 1; GetBool:
//     == 1
#include "ScriptAPI/Component.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"

namespace Game
{
using scriptrt::Ref;

class FrameworkUtility : public System::Object
{
    SCRIPT_CLASS(FrameworkUtility, System::Object);

public:
    using GameObjects = Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>>;

    static Ref<QuellinEngine::Transform> FindRoot(Ref<QuellinEngine::Component> component);
    static GameObjects FindChildren(Ref<QuellinEngine::Component> component, Ref<System::String> name,
                                    bool includeInactive = false);
    static Ref<QuellinEngine::GameObject> FindChild(Ref<QuellinEngine::Component> component, Ref<System::String> name,
                                                    bool includeInactive = false);
    static GameObjects FindChildrenWithTag(Ref<QuellinEngine::Component> component, Ref<System::String> tag);
    static Ref<QuellinEngine::GameObject> FindChildWithTag(Ref<QuellinEngine::Component> component,
                                                           Ref<System::String> tag);
    static Ref<QuellinEngine::GameObject> InstantiateChild(
        Ref<QuellinEngine::Component> parent, Ref<QuellinEngine::GameObject> prefab,
        QuellinEngine::Vector3 localPosition = QuellinEngine::Vector3(0, 0, 0),
        QuellinEngine::Quaternion localRotation = QuellinEngine::Quaternion(0, 0, 0, 1));
    static bool GetBool(Ref<System::String> key, bool defaultValue = false);
    static void SetBool(Ref<System::String> key, bool value);
};
} // namespace Game
