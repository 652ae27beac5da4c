#include "Kits/Packages/Tweening/Tweening.h"

#include <cmath>

#include "ScriptAPI/Time.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Tweening
{
using QuellinEngine::Color;
using QuellinEngine::Quaternion;
using QuellinEngine::RectTransform;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

namespace
{
constexpr float kPi = 3.14159265358979f;

float BounceOut(float t)
{
    if (t < 1.0f / 2.75f)
        return 7.5625f * t * t;
    if (t < 2.0f / 2.75f)
    {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f)
    {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float ElasticWave(float v)
{
    return std::sin((v - 0.075f) * (2.0f * kPi) / 0.3f);
}
} // namespace

float Evaluate(Ease ease, float t)
{
    const float k = 1.70158f, k2 = k * 1.525f;
    const float u = t * 2.0f;
    switch (ease)
    {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine: return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2.0f);
        case Ease::InOutQuad: return u < 1.0f ? 0.5f * u * u : -0.5f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return (t - 1.0f) * (t - 1.0f) * (t - 1.0f) + 1.0f;
        case Ease::InOutCubic:
            return u < 1.0f ? 0.5f * u * u * u : 0.5f * ((u - 2.0f) * (u - 2.0f) * (u - 2.0f) + 2.0f);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return -(std::pow(t - 1.0f, 4.0f) - 1.0f);
        case Ease::InOutQuart: return u < 1.0f ? 0.5f * std::pow(u, 4.0f) : -0.5f * (std::pow(u - 2.0f, 4.0f) - 2.0f);
        case Ease::InQuint: return std::pow(t, 5.0f);
        case Ease::OutQuint: return std::pow(t - 1.0f, 5.0f) + 1.0f;
        case Ease::InOutQuint: return u < 1.0f ? 0.5f * std::pow(u, 5.0f) : 0.5f * (std::pow(u - 2.0f, 5.0f) + 2.0f);
        case Ease::InExpo: return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo: return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f)
                return t;
            return u < 1.0f ? 0.5f * std::pow(2.0f, 10.0f * (u - 1.0f))
                            : 0.5f * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f)));
        case Ease::InCirc: return -(std::sqrt(1.0f - t * t) - 1.0f);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return u < 1.0f ? -0.5f * (std::sqrt(1.0f - u * u) - 1.0f)
                            : 0.5f * (std::sqrt(1.0f - (u - 2.0f) * (u - 2.0f)) + 1.0f);
        case Ease::InElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return -std::pow(2.0f, 10.0f * (t - 1.0f)) * ElasticWave(t - 1.0f);
        case Ease::OutElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return std::pow(2.0f, -10.0f * t) * ElasticWave(t) + 1.0f;
        case Ease::InOutElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return u < 1.0f ? -0.5f * std::pow(2.0f, 10.0f * (u - 1.0f)) * ElasticWave(u - 1.0f)
                            : 0.5f * std::pow(2.0f, -10.0f * (u - 1.0f)) * ElasticWave(u - 1.0f) + 1.0f;
        case Ease::InBack: return t * t * ((k + 1.0f) * t - k);
        case Ease::OutBack: return (t - 1.0f) * (t - 1.0f) * ((k + 1.0f) * (t - 1.0f) + k) + 1.0f;
        case Ease::InOutBack:
            return u < 1.0f ? 0.5f * (u * u * ((k2 + 1.0f) * u - k2))
                            : 0.5f * ((u - 2.0f) * (u - 2.0f) * ((k2 + 1.0f) * (u - 2.0f) + k2) + 2.0f);
        case Ease::InBounce: return 1.0f - BounceOut(1.0f - t);
        case Ease::OutBounce: return BounceOut(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.0f - BounceOut(1.0f - 2.0f * t)) : 0.5f * BounceOut(2.0f * t - 1.0f) + 0.5f;
    }
    return t;
}

// ---------------------------------------------------------------- Tween

Ref<Tween> Tween::Make(Kind kind, Ref<Transform> target, Vector3 end, float duration)
{
    Ref<Tween> t = New();
    t->kind = int32_t(kind);
    t->target = target;
    t->endValue = end;
    t->duration = duration;
    t->ease = int32_t(Ease::OutQuad);
    t->loops = 1;
    t->playing = true;
    t->active = true;
    return t;
}

Ref<Tween> Tween::SetEase(Ease value)
{
    ease = int32_t(value);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetDelay(float seconds)
{
    delay = seconds;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetSpeedBased(bool value)
{
    speedBased = value;
    return Ref<Tween>(this);
}
Ref<Tween> Tween::SetLoops(int32_t count, LoopType type)
{
    loops = count == 0 ? 1 : count;
    loopType = int32_t(type);
    return Ref<Tween>(this);
}
Ref<Tween> Tween::OnComplete(Ref<TweenCallback> callback)
{
    onComplete = callback;
    return Ref<Tween>(this);
}
void Tween::Pause()
{
    playing = false;
}
void Tween::Play()
{
    playing = true;
}
void Tween::Kill()
{
    active = false;
}

void Tween::Begin()
{
    started = true;
    switch (Kind(kind))
    {
        case Kind::Move: startValue = target->get_position(); break;
        case Kind::LocalMove: startValue = target->get_localPosition(); break;
        case Kind::Scale: startValue = target->get_localScale(); break;
        case Kind::Rotate:
            startRotation = target->get_rotation();
            endRotation = Quaternion::Euler(endValue);
            break;
        case Kind::LocalRotateAdd: startRotation = target->get_localRotation(); break;
        case Kind::Value: startValue = Vector3{getter->Invoke(), 0.0f, 0.0f}; break;
        case Kind::AnchorPos:
        {
            const Vector2 p = scriptrt::Cast<RectTransform>(target)->get_anchoredPosition();
            startValue = Vector3{p.x, p.y, 0.0f};
            break;
        }
        case Kind::SizeDelta:
        {
            const Vector2 p = scriptrt::Cast<RectTransform>(target)->get_sizeDelta();
            startValue = Vector3{p.x, p.y, 0.0f};
            break;
        }
        case Kind::Fade: startValue = Vector3{group->get_alpha(), 0.0f, 0.0f}; break;
        case Kind::ColorValue: startColor = colorGetter->Invoke(); break;
    }
    if (speedBased)
    {
        // Units per second become the duration of one loop.
        float distance;
        if (Kind(kind) == Kind::Rotate)
            distance = Quaternion::Angle(startRotation, endRotation);
        else if (Kind(kind) == Kind::LocalRotateAdd)
            distance = endValue.get_magnitude();
        else if (Kind(kind) == Kind::ColorValue)
            distance = std::sqrt((endColor.r - startColor.r) * (endColor.r - startColor.r) +
                                 (endColor.g - startColor.g) * (endColor.g - startColor.g) +
                                 (endColor.b - startColor.b) * (endColor.b - startColor.b) +
                                 (endColor.a - startColor.a) * (endColor.a - startColor.a));
        else
            distance = Vector3::Distance(startValue, endValue);
        duration = duration > 0.0f ? distance / duration : 0.0f;
    }
}

void Tween::ApplyAt(float fraction)
{
    const float e = fraction >= 1.0f ? 1.0f : fraction <= 0.0f ? 0.0f : Evaluate(Ease(ease), fraction);
    const Vector3 v = startValue + (endValue - startValue) * e;
    switch (Kind(kind))
    {
        case Kind::Move: target->set_position(v); break;
        case Kind::LocalMove: target->set_localPosition(v); break;
        case Kind::Scale: target->set_localScale(v); break;
        case Kind::Rotate: target->set_rotation(Quaternion::SlerpUnclamped(startRotation, endRotation, e)); break;
        case Kind::LocalRotateAdd: target->set_localRotation(startRotation * Quaternion::Euler(endValue * e)); break;
        case Kind::Value: setter->Invoke(v.x); break;
        case Kind::AnchorPos: scriptrt::Cast<RectTransform>(target)->set_anchoredPosition(Vector2{v.x, v.y}); break;
        case Kind::SizeDelta: scriptrt::Cast<RectTransform>(target)->set_sizeDelta(Vector2{v.x, v.y}); break;
        case Kind::Fade: group->set_alpha(v.x); break;
        case Kind::ColorValue:
            colorSetter->Invoke(
                Color(startColor.r + (endColor.r - startColor.r) * e, startColor.g + (endColor.g - startColor.g) * e,
                      startColor.b + (endColor.b - startColor.b) * e, startColor.a + (endColor.a - startColor.a) * e));
            break;
    }
}

bool Tween::Advance(float dt)
{
    if (!active)
        return false;
    if (!playing)
        return true;
    const bool gone = Kind(kind) == Kind::Fade         ? !group
                      : Kind(kind) == Kind::Value      ? false
                      : Kind(kind) == Kind::ColorValue ? false
                                                       : !target;
    if (gone)
    {
        active = false; // the object is gone
        return false;
    }
    if (delay > 0.0f)
    {
        delay -= dt;
        if (delay > 0.0f)
            return true;
        dt = -delay;
        delay = 0.0f;
    }
    if (!started)
        Begin();
    elapsed += dt;
    while (true)
    {
        const bool backward = LoopType(loopType) == LoopType::Yoyo && loopsDone % 2 == 1;
        if (duration > 0.0f && elapsed < duration)
        {
            const float f = elapsed / duration;
            ApplyAt(backward ? 1.0f - f : f);
            return true;
        }
        ApplyAt(backward ? 0.0f : 1.0f);
        ++loopsDone;
        elapsed = duration > 0.0f ? elapsed - duration : 0.0f;
        if (loops >= 0 && loopsDone >= loops)
        {
            active = false;
            if (onComplete)
                onComplete->Invoke();
            return false;
        }
        if (LoopType(loopType) == LoopType::Restart && Kind(kind) == Kind::LocalRotateAdd)
            startRotation = target->get_localRotation() * Quaternion::Inverse(Quaternion::Euler(endValue));
        if (duration <= 0.0f)
            return true; // an endless loop of no length moves once per frame
    }
}

// ---------------------------------------------------------------- Tweens

Tweens::Statics& Tweens::S()
{
    static Statics s{System::Collections::Generic::List<Ref<Tween>>::New(), nullptr};
    return s;
}

Ref<Tween> Tweens::Add(Ref<Tween> tween)
{
    Statics& s = S();
    if (!s.driver)
    {
        s.driver = QuellinEngine::GameObject::New("[Tweening]"_s);
        QuellinEngine::Object::DontDestroyOnLoad(s.driver);
        s.driver->AddComponent<TweenDriver>();
    }
    s.active->Add(tween);
    return tween;
}

namespace
{
Ref<Tween> ForTransform(Tween::Kind kind, Ref<Transform> target, Vector3 end, float duration)
{
    if (!target)
        scriptrt::Throw(nullptr);
    return Tweens::Add(Tween::Make(kind, target, end, duration));
}
} // namespace

Ref<Tween> Tweens::Move(Ref<Transform> target, Vector3 end, float duration)
{
    return ForTransform(Tween::Kind::Move, target, end, duration);
}
Ref<Tween> Tweens::LocalMove(Ref<Transform> target, Vector3 end, float duration)
{
    return ForTransform(Tween::Kind::LocalMove, target, end, duration);
}
Ref<Tween> Tweens::Rotate(Ref<Transform> target, Vector3 endAngles, float duration)
{
    return ForTransform(Tween::Kind::Rotate, target, endAngles, duration);
}
Ref<Tween> Tweens::LocalRotateAdd(Ref<Transform> target, Vector3 angles, float duration)
{
    return ForTransform(Tween::Kind::LocalRotateAdd, target, angles, duration);
}
Ref<Tween> Tweens::Scale(Ref<Transform> target, Vector3 end, float duration)
{
    return ForTransform(Tween::Kind::Scale, target, end, duration);
}
Ref<Tween> Tweens::To(Ref<FloatGetter> getter, Ref<FloatSetter> setter, float end, float duration)
{
    if (!getter || !setter)
        scriptrt::Throw(nullptr);
    Ref<Tween> t = Tween::Make(Tween::Kind::Value, nullptr, Vector3{end, 0.0f, 0.0f}, duration);
    t->getter = getter;
    t->setter = setter;
    return Add(t);
}

Ref<Tween> Tweens::AnchorPos(Ref<RectTransform> target, Vector2 end, float duration)
{
    return ForTransform(Tween::Kind::AnchorPos, target, Vector3{end.x, end.y, 0.0f}, duration);
}
Ref<Tween> Tweens::SizeDelta(Ref<RectTransform> target, Vector2 end, float duration)
{
    return ForTransform(Tween::Kind::SizeDelta, target, Vector3{end.x, end.y, 0.0f}, duration);
}
Ref<Tween> Tweens::Fade(Ref<QuellinEngine::CanvasGroup> group, float alpha, float duration)
{
    if (!group)
        scriptrt::Throw(nullptr);
    Ref<Tween> t = Tween::Make(Tween::Kind::Fade, nullptr, Vector3{alpha, 0.0f, 0.0f}, duration);
    t->group = group;
    return Add(t);
}
Ref<Tween> Tweens::ToColor(Ref<ColorGetter> getter, Ref<ColorSetter> setter, Color end, float duration)
{
    if (!getter || !setter)
        scriptrt::Throw(nullptr);
    Ref<Tween> t = Tween::Make(Tween::Kind::ColorValue, nullptr, Vector3{}, duration);
    t->colorGetter = getter;
    t->colorSetter = setter;
    t->endColor = end;
    return Add(t);
}

int32_t Tweens::Kill(Ref<Transform> target)
{
    int32_t killed = 0;
    auto active = S().active;
    for (int32_t i = active->get_Count() - 1; i >= 0; --i)
    {
        Ref<Tween> t = (*active)[i];
        if (t->active && t->target.object() == target.object() && target.object())
        {
            t->Kill();
            active->RemoveAt(i);
            ++killed;
        }
    }
    return killed;
}

int32_t Tweens::KillAll()
{
    auto active = S().active;
    const int32_t n = active->get_Count();
    for (int32_t i = 0; i < n; ++i)
        (*active)[i]->Kill();
    active->Clear();
    return n;
}

int32_t Tweens::ActiveCount()
{
    return S().active->get_Count();
}

void Tweens::Step(float dt)
{
    auto active = S().active;
    // Tweens added by callbacks during the step wait for the next frame.
    const int32_t n = active->get_Count();
    for (int32_t i = 0; i < n && i < active->get_Count(); ++i)
        (*active)[i]->Advance(dt);
    int32_t kept = 0;
    for (int32_t i = 0; i < active->get_Count(); ++i)
        if ((*active)[i]->active)
        {
            if (kept != i)
                active->set_Item(kept, (*active)[i]);
            ++kept;
        }
    if (kept < active->get_Count())
        active->RemoveRange(kept, active->get_Count() - kept);
}

void TweenDriver::Update()
{
    Tweens::Step(QuellinEngine::Time::get_deltaTime());
}
} // namespace Tweening

SCRIPT_REFLECT(Tweening::Tween, "Tweening", SCRIPT_FIELD(target), SCRIPT_FIELD(getter), SCRIPT_FIELD(setter),
               SCRIPT_FIELD(onComplete), SCRIPT_FIELD(group), SCRIPT_FIELD(colorGetter), SCRIPT_FIELD(colorSetter),
               SCRIPT_FIELD(startColor), SCRIPT_FIELD(endColor), SCRIPT_FIELD(startValue), SCRIPT_FIELD(endValue),
               SCRIPT_FIELD(startRotation), SCRIPT_FIELD(endRotation), SCRIPT_FIELD(duration), SCRIPT_FIELD(delay),
               SCRIPT_FIELD(elapsed), SCRIPT_FIELD(kind), SCRIPT_FIELD(ease), SCRIPT_FIELD(loops),
               SCRIPT_FIELD(loopType), SCRIPT_FIELD(loopsDone), SCRIPT_FIELD(speedBased), SCRIPT_FIELD(started),
               SCRIPT_FIELD(playing), SCRIPT_FIELD(active));
SCRIPT_REFLECT(Tweening::Tweens, "Tweening");
SCRIPT_REFLECT(Tweening::TweenDriver, "Tweening");
