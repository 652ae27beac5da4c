#pragma once
// Scene scripts that show an Animator at work in the log, one line each:
//
// AnimatorParameterDriver: on its object's Animator, at every `interval` frames, one parameter
// call drawn from a seeded generator (a float among `floatName`'s range, or the trigger), and the
// root's position every `positionInterval` frames.
//     {"script": "Game.AnimatorParameterDriver",
//      "fields": {"seed": 7, "floatName": "Speed", "floatMax": 2, "triggerName": "Jump"}}
// AnimatorStateLogger: a state machine behaviour that logs the states it enters and leaves.
// AnimationEventLogger: logs the animation events its object receives ("Footstep" and "LogEvent"),
// with the state and clip of the Animator that fired them.
#include <cstdint>

#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/Animator.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/StateMachineBehaviour.h"

namespace Game
{
using scriptrt::Ref;

class AnimatorParameterDriver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AnimatorParameterDriver, QuellinEngine::CodeBehaviour);

public:
    int32_t seed = 1;
    int32_t interval = 45;
    int32_t positionInterval = 30;
    Ref<System::String> floatName;
    float floatMax = 1.0f;
    Ref<System::String> triggerName;

    void Update();

private:
    // The next draw of the driver's own generator in [0, 1).
    float Next();

    uint32_t m_State = 0;
    bool m_Seeded = false;
};

class AnimatorStateLogger : public QuellinEngine::StateMachineBehaviour
{
    SCRIPT_CLASS(AnimatorStateLogger, QuellinEngine::StateMachineBehaviour);

public:
    Ref<System::String> label;

    void OnStateEnter(Ref<QuellinEngine::Animator> animator, QuellinEngine::AnimatorStateInfo stateInfo,
                      int32_t layerIndex);
    void OnStateExit(Ref<QuellinEngine::Animator> animator, QuellinEngine::AnimatorStateInfo stateInfo,
                     int32_t layerIndex);
};

class AnimationEventLogger : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AnimationEventLogger, QuellinEngine::CodeBehaviour);

public:
    void Footstep(Ref<QuellinEngine::AnimationEvent> event);
    void LogEvent(Ref<QuellinEngine::AnimationEvent> event);
};
} // namespace Game
