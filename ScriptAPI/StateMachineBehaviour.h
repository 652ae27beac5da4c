#pragma once
// QuellinEngine.StateMachineBehaviour: the base of scripts carried by animator states and
// sub-state machines. The animator calls the callbacks a subclass overrides, by name: a state's
// enter, update, exit, move and IK steps with the state's information and layer, a sub-state
// machine's enter and exit with its path hash; the second form of each also receives the
// controller playable that sends it. Every callback does nothing here; the animator finds a
// subclass's own by name, so a subclass declares the ones it wants with these signatures.
//
//     class StepSounds : public QuellinEngine::StateMachineBehaviour
//     {
//         SCRIPT_CLASS(StepSounds, QuellinEngine::StateMachineBehaviour);
//     public:
//         void OnStateEnter(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
//     };
#include <cstdint>

#include "ScriptAPI/Animator.h"
#include "ScriptAPI/AnimatorStateInfo.h"
#include "ScriptAPI/Experimental/Director/AnimationPlayable.h"
#include "ScriptAPI/ScriptableObject.h"

namespace QuellinEngine
{
class StateMachineBehaviour : public ScriptableObject
{
    SCRIPT_CLASS(StateMachineBehaviour, ScriptableObject);

public:
    using ControllerPlayable = Experimental::Director::AnimatorControllerPlayable;

    void OnStateEnter(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex) {}
    void OnStateEnter(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                      ControllerPlayable controller)
    {
    }
    void OnStateUpdate(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex) {}
    void OnStateUpdate(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                       ControllerPlayable controller)
    {
    }
    void OnStateExit(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex) {}
    void OnStateExit(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                     ControllerPlayable controller)
    {
    }
    void OnStateMove(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex) {}
    void OnStateMove(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                     ControllerPlayable controller)
    {
    }
    void OnStateIK(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex) {}
    void OnStateIK(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                   ControllerPlayable controller)
    {
    }
    void OnStateMachineEnter(Ref<Animator> animator, int32_t stateMachinePathHash) {}
    void OnStateMachineEnter(Ref<Animator> animator, int32_t stateMachinePathHash, ControllerPlayable controller) {}
    void OnStateMachineExit(Ref<Animator> animator, int32_t stateMachinePathHash) {}
    void OnStateMachineExit(Ref<Animator> animator, int32_t stateMachinePathHash, ControllerPlayable controller) {}
};
} // namespace QuellinEngine
