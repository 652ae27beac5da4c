#include "Game/BattleUnits/Hud/HudPieces.h"

#include "Game/BattleUnits/Hud/BattleControls.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::RectTransform;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using QuellinEngine::UI::Graphic;
using Tweening::Tween;
using Tweening::Tweens;

// ---------------------------------------------------------------- HudTweens

Ref<Tween> HudTweens::Color(Ref<Graphic> graphic, QuellinEngine::Color end, float duration)
{
    return Tweens::ToColor(Ref<Tweening::ColorGetter>(scriptrt::Lambda([graphic] { return graphic->get_color(); })),
                           Ref<Tweening::ColorSetter>(scriptrt::Lambda([graphic](QuellinEngine::Color c) {
                               if (graphic) // a graphic destroyed during the tween is left alone
                                   graphic->set_color(c);
                           })),
                           end, duration);
}

Ref<Tween> HudTweens::Fade(Ref<Graphic> graphic, float alpha, float duration)
{
    QuellinEngine::Color end = graphic->get_color();
    end.a = alpha;
    return Color(graphic, end, duration);
}

// ---------------------------------------------------------------- HudUnitListEntry

void HudUnitListEntry::OnClick()
{
    if (Ref<BattleControls> controls = BattleControls::get_Instance())
        controls->SelectUnitIfActive(unitId);
}

void HudUnitListEntry::FoldOver(float duration, QuellinEngine::Color tint, Vector2 layout, float upperY, float lowerY)
{
    // The side's flag stays on a folded card: it tells the player's ships from the opponent's.
    for (Ref<Graphic> g : {Ref<Graphic>(classIcon), Ref<Graphic>(initiativeText), Ref<Graphic>(nameText)})
        if (g)
            HudTweens::Color(g, tint, duration);
    if (layoutRect)
        Tweens::AnchorPos(layoutRect, layout, duration);
    if (upperRect)
        Tweens::AnchorPos(upperRect, Vector2{upperRect->get_anchoredPosition().x, upperY}, duration);
    if (lowerRect)
        Tweens::AnchorPos(lowerRect, Vector2{lowerRect->get_anchoredPosition().x, lowerY}, duration);
}

// The card's rows hang from its top edge, so the card may be the compact list's 80 units high or
// the open list's 200: the name row (the name stays lit by the HUD's turn colours when folded),
// then the type row below it; they stay apart in both forms.
namespace
{
constexpr float kNameRowY = -15.0f;
constexpr float kTypeRowY = -37.0f;
} // namespace

void HudUnitListEntry::Compact(float duration)
{
    FoldOver(duration, QuellinEngine::Color(0, 0, 0, 0), Vector2{1.0f, 0.5f}, kNameRowY, kTypeRowY);
}

void HudUnitListEntry::Expand(float duration)
{
    FoldOver(duration, QuellinEngine::Color(1, 1, 1, 1), Vector2{1.0f, 1.0f}, kNameRowY, kTypeRowY);
}

void HudUnitListEntry::Fold(bool compact)
{
    const QuellinEngine::Color tint = compact ? QuellinEngine::Color(0, 0, 0, 0) : QuellinEngine::Color(1, 1, 1, 1);
    // The side's flag stays on a folded card: it tells the player's ships from the opponent's.
    for (Ref<Graphic> g : {Ref<Graphic>(classIcon), Ref<Graphic>(initiativeText), Ref<Graphic>(nameText)})
        if (g)
            g->set_color(tint);
    if (layoutRect)
        layoutRect->set_anchoredPosition(Vector2{1.0f, compact ? 0.5f : 1.0f});
    if (upperRect)
        upperRect->set_anchoredPosition(Vector2{upperRect->get_anchoredPosition().x, kNameRowY});
    if (lowerRect)
        lowerRect->set_anchoredPosition(Vector2{lowerRect->get_anchoredPosition().x, kTypeRowY});
}

// ---------------------------------------------------------------- PrefabPool

void PrefabPool::ctor(Ref<GameObject> original, int32_t count, Ref<Transform> parent)
{
    copies = System::Collections::Generic::List<Ref<GameObject>>::New(count > 0 ? count : 0);
    prefab = original;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> copy = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab));
        copy->SetActive(false);
        if (parent)
            copy->get_transform()->SetParent(parent);
        copies->Add(copy);
    }
}

Ref<GameObject> PrefabPool::Get()
{
    Ref<GameObject> found;
    for (int32_t i = 0; i < copies->get_Count() && !found; ++i)
        if (IsFree((*copies)[i]))
            found = (*copies)[i];
    if (!found)
    {
        found = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab));
        copies->Add(found);
    }
    found->SetActive(true);
    return found;
}

void PrefabPool::Release(Ref<GameObject> copy)
{
    copy->SetActive(false);
}

void PrefabPool::ReleaseAll()
{
    for (int32_t i = 0; i < copies->get_Count(); ++i)
        (*copies)[i]->SetActive(false);
}

bool PrefabPool::IsFree(Ref<GameObject> copy)
{
    return !copy->get_activeSelf();
}

// ---------------------------------------------------------------- InsetAdjuster

void InsetAdjuster::Start()
{
    StartCoroutine(Adjust());
}

Ref<System::Collections::IEnumerator> InsetAdjuster::Adjust()
{
    co_yield QuellinEngine::WaitForSeconds::New(0.05f);
    Ref<QuellinEngine::UI::ScrollRect> scroll = GetComponentInChildren<QuellinEngine::UI::ScrollRect>(true);
    if (!scroll)
        co_return;
    Ref<RectTransform> rect = scroll->GetComponentInChildren<RectTransform>(true);
    if (!rect)
        co_return;
    rect->set_offsetMin(Vector2{rect->get_offsetMin().x, bottomInset});
}

// ---------------------------------------------------------------- NamedSceneAnchor

Ref<System::String> NamedSceneAnchor::AnchorName()
{
    return "SceneAnchor"_s;
}

void NamedSceneAnchor::Awake()
{
    S().instance = Ref<NamedSceneAnchor>(this);
    get_gameObject()->set_name(AnchorName());
}
} // namespace Game

SCRIPT_REFLECT(Game::HudTweens, "Game", SCRIPT_METHOD(Color), SCRIPT_METHOD(Fade));
SCRIPT_REFLECT(Game::HudUnitListEntry, "Game", SCRIPT_FIELD(unitId), SCRIPT_FIELD(order), SCRIPT_FIELD(layoutRect),
               SCRIPT_FIELD(nameText), SCRIPT_FIELD(initiativeText), SCRIPT_FIELD(classText), SCRIPT_FIELD(teamIcon),
               SCRIPT_FIELD(classIcon), SCRIPT_FIELD(upperRect), SCRIPT_FIELD(lowerRect), SCRIPT_METHOD(OnClick),
               SCRIPT_METHOD(Compact), SCRIPT_METHOD(Expand), SCRIPT_METHOD(Fold), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable));
SCRIPT_REFLECT(Game::PrefabPool, "Game", SCRIPT_FIELD(copies), SCRIPT_FIELD(prefab), SCRIPT_METHOD(Get),
               SCRIPT_METHOD(Release), SCRIPT_METHOD(ReleaseAll), SCRIPT_METHOD(IsFree));
SCRIPT_REFLECT(Game::InsetAdjuster, "Game", SCRIPT_FIELD(bottomInset), SCRIPT_METHOD(Start), SCRIPT_METHOD(Adjust));
SCRIPT_REFLECT(Game::NamedSceneAnchor, "Game", SCRIPT_METHOD(Awake));
