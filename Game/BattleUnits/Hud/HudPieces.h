#pragma once
// Small pieces of the battle HUD.
//
// HudUnitListEntry: one entry of the HUD's unit list (filled and ordered by BattleHudController):
// the unit's name, class, team flag, class icon and initiative. A click selects the unit through
// the battle controls when the local player may act. Compact/Expand fold the entry over a
// duration: icons and texts fade out or in, the layout parts move between the two layouts.
//
//     entry->Compact(1.0f);  entry->Expand(1.0f);  // the later call decides where it ends
//
// PrefabPool: copies of one prefab made up front, handed out while inactive; an exhausted pool
// grows by one copy without a parent.
//
//     Ref<PrefabPool> anchors = PrefabPool::New(anchorPrefab, 8, nullptr);
//     Ref<GameObject> a = anchors->Get();  ...  anchors->ReleaseAll();
//
// InsetAdjuster: shortly after start (0.05 s) sets the bottom inset of the first rect transform
// under the first scroll rect among its object and children; without a scroll rect it does nothing.
//
// NamedSceneAnchor: an object of the scene that names itself "SceneAnchor" and is reached through
// `Instance`.
//
// HudTweens: tweens of UI graphics (colour, alpha) over the tweening package.
#include <cstdint>

#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class HudTweens : public System::Object
{
    SCRIPT_CLASS(HudTweens, System::Object);

public:
    static Ref<Tweening::Tween> Color(Ref<QuellinEngine::UI::Graphic> graphic, QuellinEngine::Color end,
                                      float duration);
    // The graphic's alpha alone.
    static Ref<Tweening::Tween> Fade(Ref<QuellinEngine::UI::Graphic> graphic, float alpha, float duration);
};

class HudUnitListEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HudUnitListEntry, QuellinEngine::CodeBehaviour);

public:
    int32_t unitId;
    int32_t order;
    Ref<QuellinEngine::RectTransform> layoutRect;
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> initiativeText;
    Ref<QuellinEngine::UI::Text> classText;
    Ref<QuellinEngine::UI::Image> teamIcon;
    Ref<QuellinEngine::UI::Image> classIcon;
    Ref<QuellinEngine::RectTransform> upperRect;
    Ref<QuellinEngine::RectTransform> lowerRect;

    void OnClick();
    void Compact(float duration);
    void Expand(float duration);
    // The end state of Compact (true) or Expand (false) at once, without a tween.
    void Fold(bool compact);
    // Engine messages the entry's prefab sends; nothing is done with them.
    void OnEnable() {}
    void OnDisable() {}

private:
    void FoldOver(float duration, QuellinEngine::Color tint, QuellinEngine::Vector2 layout, float upperY, float lowerY);
};

class PrefabPool : public System::Object
{
    SCRIPT_CLASS(PrefabPool, System::Object);

public:
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> copies;
    Ref<QuellinEngine::GameObject> prefab;

    void ctor() {}
    void ctor(Ref<QuellinEngine::GameObject> original, int32_t count, Ref<QuellinEngine::Transform> parent);
    Ref<QuellinEngine::GameObject> Get();
    static void Release(Ref<QuellinEngine::GameObject> copy);
    void ReleaseAll();
    static bool IsFree(Ref<QuellinEngine::GameObject> copy);
};

class InsetAdjuster : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(InsetAdjuster, QuellinEngine::CodeBehaviour);

public:
    float bottomInset;

    void Start();
    Ref<System::Collections::IEnumerator> Adjust();
};

class NamedSceneAnchor : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(NamedSceneAnchor, QuellinEngine::CodeBehaviour);

public:
    struct Statics
    {
        Ref<NamedSceneAnchor> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<NamedSceneAnchor> get_Instance() { return S().instance; }
    static Ref<System::String> AnchorName();

    void Awake();
};
} // namespace Game
