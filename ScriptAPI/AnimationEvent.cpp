#include "ScriptAPI/AnimationEvent.h"

#include <cstring>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void AnimationEvent::ctor()
{
    m_Time = 0.0f;
    m_FunctionName = System::String::FromUTF8("");
    m_StringParameter = System::String::FromUTF8("");
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    m_Source = 0;
}

Ref<AnimationState> AnimationEvent::get_animationState()
{
    if (m_Source != 1)
        Debug::LogError(Ref<System::Object>(
            System::String::FromUTF8("AnimationEvent was not fired by Animation component, you shouldn't use "
                                     "AnimationEvent.animationState")));
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    if (m_Source != 2)
        Debug::LogError(Ref<System::Object>(
            System::String::FromUTF8("AnimationEvent was not fired by Animator component, you shouldn't use "
                                     "AnimationEvent.animatorStateInfo")));
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    if (m_Source != 2)
        Debug::LogError(Ref<System::Object>(
            System::String::FromUTF8("AnimationEvent was not fired by Animator component, you shouldn't use "
                                     "AnimationEvent.animatorClipInfo")));
    return m_AnimatorClipInfo;
}

int32_t AnimationEvent::GetHashCode()
{
    if (m_FunctionName == nullptr)
        scriptrt::RaiseNullReference();
    int32_t timeBits;
    std::memcpy(&timeBits, &m_Time, sizeof(timeBits));
    return int32_t(uint32_t(m_FunctionName->GetHashCode()) * 33u + uint32_t(timeBits));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Motion, "QuellinEngine");
SCRIPT_REFLECT(QuellinEngine::AnimationClip, "QuellinEngine");
SCRIPT_REFLECT(QuellinEngine::Animation, "QuellinEngine");
SCRIPT_REFLECT(QuellinEngine::AnimationState, "QuellinEngine");
SCRIPT_REFLECT(QuellinEngine::AnimationEvent, "QuellinEngine", SCRIPT_FIELD(m_Time), SCRIPT_FIELD(m_FunctionName),
               SCRIPT_FIELD(m_StringParameter), SCRIPT_FIELD(m_ObjectReferenceParameter),
               SCRIPT_FIELD(m_FloatParameter), SCRIPT_FIELD(m_IntParameter), SCRIPT_FIELD(m_MessageOptions),
               SCRIPT_FIELD(m_Source), SCRIPT_FIELD(m_StateSender), SCRIPT_FIELD(m_AnimatorStateInfo),
               SCRIPT_FIELD(m_AnimatorClipInfo), SCRIPT_CTOR(), SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(functionName),
               SCRIPT_PROPERTY(stringParameter), SCRIPT_PROPERTY(data), SCRIPT_PROPERTY(objectReferenceParameter),
               SCRIPT_PROPERTY(floatParameter), SCRIPT_PROPERTY(intParameter), SCRIPT_PROPERTY(messageOptions),
               SCRIPT_PROPERTY(isFiredByLegacy), SCRIPT_PROPERTY(isFiredByAnimator), SCRIPT_PROPERTY(animationState),
               SCRIPT_PROPERTY(animatorStateInfo), SCRIPT_PROPERTY(animatorClipInfo));
