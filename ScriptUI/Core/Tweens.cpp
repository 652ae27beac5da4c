#include "ScriptUI/Core/Tweens.h"

#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

UI_GENERIC_DEFINITION(TweenCoroutineRunnerDefinition, "TweenCoroutineRunner`1", System::Object)

void LogMissingTweenHost()
{
    Debug::LogWarning("A tween was started on a runner without a live host behaviour: nothing runs"_s);
}

void ColorTween::AddChangeListener(Ref<Events::EventAction1<Color>> callback)
{
    if (m_Target.object() == nullptr)
        m_Target = ColorTweenEvent::New();
    m_Target->AddListener(callback);
}

void ColorTween::ApplyProgress(float fraction)
{
    if (!HasTarget())
        return;
    Color c = Color::Lerp(m_StartColor, m_TargetColor, Clamp01(fraction));
    if (m_TweenMode == ColorTweenChannels::AlphaOnly)
        c = Color(m_StartColor.r, m_StartColor.g, m_StartColor.b, c.a);
    else if (m_TweenMode == ColorTweenChannels::ColorOnly)
        c.a = m_StartColor.a;
    m_Target->Invoke(c);
}

void FloatTween::AddChangeListener(Ref<Events::EventAction1<float>> callback)
{
    if (m_Target.object() == nullptr)
        m_Target = FloatTweenEvent::New();
    m_Target->AddListener(callback);
}

void FloatTween::ApplyProgress(float fraction)
{
    if (!HasTarget())
        return;
    m_Target->Invoke(m_StartValue + (m_TargetValue - m_StartValue) * Clamp01(fraction));
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::ColorTween, "QuellinEngine.UI", SCRIPT_PRIVATE_FIELD(m_Target),
               SCRIPT_PRIVATE_FIELD(m_StartColor), SCRIPT_PRIVATE_FIELD(m_TargetColor),
               SCRIPT_PRIVATE_FIELD(m_TweenMode), SCRIPT_PRIVATE_FIELD(m_Duration),
               SCRIPT_PRIVATE_FIELD(m_IgnoreTimeScale), SCRIPT_PROPERTY(startColor), SCRIPT_PROPERTY(targetColor),
               SCRIPT_PROPERTY(channels), SCRIPT_PROPERTY(duration), SCRIPT_PROPERTY(unscaledTime),
               SCRIPT_METHOD(AddChangeListener), SCRIPT_METHOD(HasTarget), SCRIPT_METHOD(GetDuration),
               SCRIPT_METHOD(UsesUnscaledTime), SCRIPT_METHOD(ApplyProgress));
SCRIPT_REFLECT(QuellinEngine::UI::FloatTween, "QuellinEngine.UI", SCRIPT_PRIVATE_FIELD(m_Target),
               SCRIPT_PRIVATE_FIELD(m_StartValue), SCRIPT_PRIVATE_FIELD(m_TargetValue),
               SCRIPT_PRIVATE_FIELD(m_Duration), SCRIPT_PRIVATE_FIELD(m_IgnoreTimeScale), SCRIPT_PROPERTY(startValue),
               SCRIPT_PROPERTY(targetValue), SCRIPT_PROPERTY(duration), SCRIPT_PROPERTY(unscaledTime),
               SCRIPT_METHOD(AddChangeListener), SCRIPT_METHOD(HasTarget), SCRIPT_METHOD(GetDuration),
               SCRIPT_METHOD(UsesUnscaledTime), SCRIPT_METHOD(ApplyProgress));
