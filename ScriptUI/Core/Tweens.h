#pragma once
// Colour and float tweens of the UI library: small value records (start, target, duration, time
// base, change event) and TweenCoroutineRunner<T>, which plays one record at a time as a
// coroutine on a host behaviour. Cross-fades of graphics and the drop-down's alpha use them.
//
//     ColorTween fade;
//     fade.set_startColor(renderer->GetColor());
//     fade.set_targetColor(Color(1, 1, 1, 0));
//     fade.set_duration(0.25f);
//     fade.set_unscaledTime(true);
//     fade.AddChangeListener(scriptrt::Bind<&CanvasRenderer::SetColor>(renderer.get()));
//     runner->Bind(host);
//     runner->Begin(fade);      // stops the tween that ran before
#include <concepts>
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"
#include "ScriptUI/Core/UIGenerics.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine::UI
{
using scriptrt::Ref;

// What a tween record offers its runner.
template<class T>
concept ITweenTarget = requires(T t, float fraction)
{
    t.ApplyProgress(fraction);
    {
        t.UsesUnscaledTime()
        } -> std::convertible_to<bool>;
    {
        t.GetDuration()
        } -> std::convertible_to<float>;
    {
        t.HasTarget()
        } -> std::convertible_to<bool>;
};

// The change events: the engine's persistent events with one colour or one float argument.
using ColorTweenEvent = Events::PersistentEvent1<Color>;
using FloatTweenEvent = Events::PersistentEvent1<float>;

enum class ColorTweenChannels : int32_t
{
    AllChannels = 0,
    ColorOnly = 1, // red, green and blue move; alpha stays at the start alpha
    AlphaOnly = 2, // alpha moves; red, green and blue stay at their start values
};
SCRIPT_ENUM(ColorTweenChannels, "QuellinEngine.UI", AllChannels, ColorOnly, AlphaOnly);

struct ColorTween
{
    SCRIPT_STRUCT(ColorTween);

public:
    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(Color value) { m_TargetColor = value; }
    ColorTweenChannels get_channels() const { return m_TweenMode; }
    void set_channels(ColorTweenChannels value) { m_TweenMode = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_unscaledTime() const { return m_IgnoreTimeScale; }
    void set_unscaledTime(bool value) { m_IgnoreTimeScale = value; }

    void AddChangeListener(Ref<Events::EventAction1<Color>> callback);
    bool HasTarget() const { return m_Target.object() != nullptr; }
    float GetDuration() const { return m_Duration; }
    bool UsesUnscaledTime() const { return m_IgnoreTimeScale; }
    // Nothing without a change event; the fraction is clamped to [0, 1].
    void ApplyProgress(float fraction);

private:
    friend struct scriptrt::Reflect<ColorTween>;
    Ref<ColorTweenEvent> m_Target;
    Color m_StartColor;
    Color m_TargetColor;
    ColorTweenChannels m_TweenMode;
    float m_Duration;
    bool m_IgnoreTimeScale;
};

struct FloatTween
{
    SCRIPT_STRUCT(FloatTween);

public:
    float get_startValue() const { return m_StartValue; }
    void set_startValue(float value) { m_StartValue = value; }
    float get_targetValue() const { return m_TargetValue; }
    void set_targetValue(float value) { m_TargetValue = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_unscaledTime() const { return m_IgnoreTimeScale; }
    void set_unscaledTime(bool value) { m_IgnoreTimeScale = value; }

    void AddChangeListener(Ref<Events::EventAction1<float>> callback);
    bool HasTarget() const { return m_Target.object() != nullptr; }
    float GetDuration() const { return m_Duration; }
    bool UsesUnscaledTime() const { return m_IgnoreTimeScale; }
    void ApplyProgress(float fraction);

private:
    friend struct scriptrt::Reflect<FloatTween>;
    Ref<FloatTweenEvent> m_Target;
    float m_StartValue;
    float m_TargetValue;
    float m_Duration;
    bool m_IgnoreTimeScale;
};

const scriptrt::ClassInfo* TweenCoroutineRunnerDefinition();
// The warning Begin logs when the runner has no live host.
void LogMissingTweenHost();

template<ITweenTarget T>
class TweenCoroutineRunner : public System::Object
{
    SCRIPT_CLASS_TEMPLATE(TweenCoroutineRunner, System::Object);
    UI_GENERIC_CLASS("TweenCoroutineRunner`1", &TweenCoroutineRunnerDefinition, (T),
                     SCRIPT_PRIVATE_FIELD(m_CoroutineContainer), SCRIPT_PRIVATE_FIELD(m_Tween), SCRIPT_CTOR());

public:
    void ctor() {}

    void Bind(Ref<CodeBehaviour> host) { m_CoroutineContainer = host; }
    Ref<CodeBehaviour> get_host() { return m_CoroutineContainer; }
    bool get_isRunning() { return m_Tween.object() != nullptr; }

    // A zero duration, or a host inactive in the hierarchy, applies the end value at once;
    // otherwise the first in-between value is applied before Begin returns.
    void Begin(T tween)
    {
        if (!HostAlive())
        {
            LogMissingTweenHost();
            return;
        }
        Cancel();
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            tween.ApplyProgress(1.0f);
            return;
        }
        m_Tween = Play(tween);
        m_CoroutineContainer->StartCoroutine(m_Tween);
    }

    void Cancel()
    {
        if (m_Tween.object() == nullptr)
            return;
        if (HostAlive())
            m_CoroutineContainer->StopCoroutine(m_Tween);
        m_Tween = nullptr;
    }

    // Plays its own copy: frame time added, then the clamped fraction applied, each step; the
    // end value once more in the step after the duration is reached.
    static Ref<System::Collections::IEnumerator> Play(T tween)
    {
        if (!tween.HasTarget())
            co_return;
        float elapsed = 0.0f;
        while (elapsed < tween.GetDuration())
        {
            elapsed += tween.UsesUnscaledTime() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
            float fraction = elapsed / tween.GetDuration();
            fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
            tween.ApplyProgress(fraction);
            co_yield nullptr;
        }
        tween.ApplyProgress(1.0f);
    }

private:
    bool HostAlive()
    {
        return m_CoroutineContainer.object() != nullptr &&
               QuellinEngine::Object::ScriptIsAlive(m_CoroutineContainer.get());
    }

    Ref<CodeBehaviour> m_CoroutineContainer;
    Ref<System::Collections::IEnumerator> m_Tween;
};
} // namespace QuellinEngine::UI
