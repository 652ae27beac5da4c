#include "Game/Toolkit/AnimatorLogging.h"

#include <cstdio>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using QuellinEngine::AnimatorStateInfo;

void Log(const std::string& line)
{
    QuellinEngine::Debug::Log(Ref<System::Object>(System::String::FromUTF8(line)));
}

std::string Text(const Ref<System::String>& text)
{
    return text.object() != nullptr ? text->ToUTF8() : std::string();
}

std::string Fixed(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.3f", value);
    return buffer;
}

std::string State(const AnimatorStateInfo& info)
{
    return std::to_string(info.get_shortNameHash()) + " at " + Fixed(info.get_normalizedTime());
}
} // namespace

float AnimatorParameterDriver::Next()
{
    if (!m_Seeded)
    {
        m_State = uint32_t(seed) * 2654435761u + 1u;
        m_Seeded = true;
    }
    // A 32-bit linear congruential step: the same calls in every run.
    m_State = m_State * 1664525u + 1013904223u;
    return float(m_State >> 8) / float(1u << 24);
}

void AnimatorParameterDriver::Update()
{
    const int32_t frame = QuellinEngine::Time::get_frameCount();
    Ref<QuellinEngine::Animator> animator = GetComponent<QuellinEngine::Animator>();
    if (animator.object() == nullptr)
        return;
    if (interval > 0 && frame % interval == 0)
    {
        const bool trigger = triggerName.object() != nullptr && Next() < 0.25f;
        if (trigger)
        {
            animator->SetTrigger(triggerName);
            Log("AnimatorParameterDriver: frame " + std::to_string(frame) + " SetTrigger " + Text(triggerName));
        }
        else if (floatName.object() != nullptr)
        {
            const float value = Next() * floatMax;
            animator->SetFloat(floatName, value);
            Log("AnimatorParameterDriver: frame " + std::to_string(frame) + " SetFloat " + Text(floatName) + " " +
                Fixed(value));
        }
    }
    if (positionInterval > 0 && frame % positionInterval == 0)
    {
        const QuellinEngine::Vector3 p = get_transform()->get_position();
        Log("AnimatorParameterDriver: frame " + std::to_string(frame) + " root " + Fixed(p.x) + " " + Fixed(p.y) + " " +
            Fixed(p.z));
    }
}

void AnimatorStateLogger::OnStateEnter(Ref<QuellinEngine::Animator>, AnimatorStateInfo stateInfo, int32_t layerIndex)
{
    Log("AnimatorStateLogger " + Text(label) + ": frame " + std::to_string(QuellinEngine::Time::get_frameCount()) +
        " enter " + State(stateInfo) + " layer " + std::to_string(layerIndex));
}

void AnimatorStateLogger::OnStateExit(Ref<QuellinEngine::Animator>, AnimatorStateInfo stateInfo, int32_t layerIndex)
{
    Log("AnimatorStateLogger " + Text(label) + ": frame " + std::to_string(QuellinEngine::Time::get_frameCount()) +
        " exit " + State(stateInfo) + " layer " + std::to_string(layerIndex));
}

void AnimationEventLogger::Footstep(Ref<QuellinEngine::AnimationEvent> event)
{
    LogEvent(event);
}

void AnimationEventLogger::LogEvent(Ref<QuellinEngine::AnimationEvent> event)
{
    if (event.object() == nullptr)
        return;
    std::string line = "AnimationEventLogger: frame " + std::to_string(QuellinEngine::Time::get_frameCount()) + " " +
                       Text(event->get_functionName()) + " at " + Fixed(event->get_time());
    if (event->get_isFiredByAnimator())
        line += " state " + State(event->get_animatorStateInfo()) + " clip weight " +
                Fixed(event->get_animatorClipInfo().get_weight());
    Log(line);
}
} // namespace Game

SCRIPT_REFLECT(Game::AnimatorParameterDriver, "Game", SCRIPT_FIELD(seed), SCRIPT_FIELD(interval),
               SCRIPT_FIELD(positionInterval), SCRIPT_FIELD(floatName), SCRIPT_FIELD(floatMax),
               SCRIPT_FIELD(triggerName), SCRIPT_PRIVATE_FIELD(m_State, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_Seeded, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Game::AnimatorStateLogger, "Game", SCRIPT_FIELD(label), SCRIPT_METHOD(OnStateEnter),
               SCRIPT_METHOD(OnStateExit));
SCRIPT_REFLECT(Game::AnimationEventLogger, "Game", SCRIPT_METHOD(Footstep), SCRIPT_METHOD(LogEvent));
