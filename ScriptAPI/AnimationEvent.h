#pragma once
// QuellinEngine.AnimationEvent: the record an animation clip's event hands a script method that
// takes one. The native side fills a new one for each call (time, function name, the string,
// object, float and int parameters, the message options, who fired it); scripts may also make
// and fill their own.
//
//     void Footstep(Ref<AnimationEvent> e)
//     {
//         if (e->get_isFiredByLegacy()) ... e->get_animationState() ...
//         float strength = e->get_floatParameter();
//     }
//
// Also here: the member-less classes Motion, AnimationClip, Animation and AnimationState, so
// that the native objects have script wrappers.
#include <cstdint>

#include "ScriptAPI/Animator.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Motion : public Object
{
    SCRIPT_CLASS(Motion, Object);
};

class AnimationClip : public Motion
{
    SCRIPT_CLASS(AnimationClip, Motion);
};

class Animation : public Behaviour
{
    SCRIPT_CLASS(Animation, Behaviour);
};

class AnimationState : public System::Object
{
    SCRIPT_CLASS(AnimationState, System::Object);
};

class AnimationEvent : public System::Object
{
    SCRIPT_CLASS(AnimationEvent, System::Object);

public:
    void ctor();

    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    Ref<System::String> get_functionName() { return m_FunctionName; }
    void set_functionName(Ref<System::String> value) { m_FunctionName = value; }
    Ref<System::String> get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(Ref<System::String> value) { m_StringParameter = value; }
    Ref<System::String> get_data() { return m_StringParameter; }
    void set_data(Ref<System::String> value) { m_StringParameter = value; }
    Ref<Object> get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Ref<Object> value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == 1; }
    bool get_isFiredByAnimator() { return m_Source == 2; }
    // Logs an error when a legacy Animation did not fire the event, then answers anyway.
    Ref<AnimationState> get_animationState();
    // The state and clip of the Animator that fired the event; each logs an error when an Animator
    // did not fire it, then answers anyway.
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // The hash of the function name times 33 plus the hash of the time.
    int32_t GetHashCode() override;

    float m_Time;
    Ref<System::String> m_FunctionName;
    Ref<System::String> m_StringParameter;
    Ref<Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source; // 0 made by script, 1 fired by a legacy Animation, 2 by an Animator
    Ref<AnimationState> m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;
};
} // namespace QuellinEngine
