#include "Game/Widgets/FadePanel.h"

#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Vector3;
using Tweening::Ease;
using Tweening::Tweens;

void FadePanel::ctor()
{
    fadeInSeconds = 0.5f;
    fadeOutSeconds = 0.5f;
}

void FadePanel::RememberScale()
{
    if (hasOwnScale)
        return;
    ownScale = get_transform()->get_localScale();
    hasOwnScale = true;
}

void FadePanel::Awake()
{
    RememberScale();
}

void FadePanel::OnEnable()
{
    SetAlpha(0.0f);
    FadeIn();
}

float FadePanel::GetAlpha()
{
    return group != nullptr ? group->get_alpha() : 0.0f;
}

void FadePanel::SetAlpha(float value)
{
    if (group != nullptr)
        group->set_alpha(value);
}

Ref<Tweening::Tween> FadePanel::ScaleFrom(float start, float seconds)
{
    RememberScale();
    Ref<QuellinEngine::Transform> t = get_transform();
    Tweens::Kill(t);
    t->set_localScale(Vector3{start, start, start});
    return Tweens::Scale(t, ownScale, seconds)->SetEase(Ease(kEase));
}

void FadePanel::FadeIn()
{
    if (group != nullptr)
        Tweens::To(scriptrt::Bind<&FadePanel::GetAlpha>(this), scriptrt::Bind<&FadePanel::SetAlpha>(this), 1.0f,
                   fadeInSeconds);
    ScaleFrom(kFadeInStartScale, fadeInSeconds);
}

void FadePanel::FadeOut()
{
    Ref<Tweening::TweenCallback> done = scriptrt::Bind<&FadePanel::Deactivate>(this);
    if (group != nullptr)
        Tweens::To(scriptrt::Bind<&FadePanel::GetAlpha>(this), scriptrt::Bind<&FadePanel::SetAlpha>(this), 0.0f,
                   fadeOutSeconds)
            ->SetEase(Ease(kEase))
            ->OnComplete(done);
    Ref<Tweening::Tween> scale = ScaleFrom(kFadeOutStartScale, fadeOutSeconds);
    if (group == nullptr) // nothing fades: the scale's end deactivates
        scale->OnComplete(done);
}

void FadePanel::Deactivate()
{
    Ref<QuellinEngine::GameObject> object = target != nullptr ? target : get_gameObject();
    object->SetActive(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::FadePanel, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(group), SCRIPT_FIELD(fadeInSeconds),
               SCRIPT_FIELD(fadeOutSeconds), SCRIPT_FIELD(ownScale), SCRIPT_FIELD(hasOwnScale), SCRIPT_METHOD(FadeIn),
               SCRIPT_METHOD(FadeOut), SCRIPT_METHOD(Deactivate), SCRIPT_METHOD(GetAlpha), SCRIPT_METHOD(SetAlpha));
