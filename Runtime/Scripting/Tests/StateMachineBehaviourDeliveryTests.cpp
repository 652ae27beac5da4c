// The script side of the state machine behaviour messages: which behaviours can receive, the
// parameter count that decides whether the controller playable goes along, and the arguments a
// state method (the animator, the state's information, the layer) and a sub-state machine
// method (the animator, the path hash, the controller playable) receive; and the shared-class and
// script-behaviour answers that decide which behaviours an animator copies.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/StateMachineBehaviourDelivery.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "ScriptAPI/SharedBetweenAnimatorsAttribute.h"
#include "ScriptAPI/StateMachineBehaviour.h"
#include "scriptrt/Reflect.h"

namespace MachineMessages
{
using QuellinEngine::Animator;
using QuellinEngine::AnimatorStateInfo;
using scriptrt::Ref;

class Listener : public QuellinEngine::StateMachineBehaviour
{
    SCRIPT_CLASS(Listener, QuellinEngine::StateMachineBehaviour);

public:
    void OnStateEnter(Ref<Animator> animator, AnimatorStateInfo stateInfo, int32_t layerIndex)
    {
        BehaviourTest::Record("enter " + std::to_string(stateInfo.get_fullPathHash()) + " " +
                              std::to_string(stateInfo.get_shortNameHash()) + " " +
                              std::to_string(stateInfo.get_normalizedTime()) + " " +
                              std::to_string(stateInfo.get_tagHash()) + (stateInfo.get_loop() ? " loop" : "") +
                              " layer " + std::to_string(layerIndex) + (animator == nullptr ? " no animator" : ""));
    }
    void OnStateMachineEnter(Ref<Animator>, int32_t stateMachinePathHash, ControllerPlayable controller)
    {
        BehaviourTest::Record("machine " + std::to_string(stateMachinePathHash) + " version " +
                              std::to_string(controller.handle.m_Version));
    }
};

class SharedListener : public Listener
{
    SCRIPT_CLASS(SharedListener, Listener);
};
} // namespace MachineMessages

SCRIPT_REFLECT(MachineMessages::Listener, "MachineMessages");
SCRIPT_REFLECT(MachineMessages::SharedListener, "MachineMessages",
               SCRIPT_ATTR(QuellinEngine::SharedBetweenAnimatorsAttribute));

namespace
{
CodeBehaviour* Machine(ScriptingClassPtr klass, bool enabled = true)
{
    CodeScript* script = FindScriptForClass(klass);
    if (script == nullptr)
        script = CreateCodeScriptForClass(klass);
    auto* behaviour =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetEnabled(enabled);
    behaviour->SetScript(PPtr<CodeScript>(script), nullptr);
    return behaviour;
}

using StateMachineBehaviourDelivery = BehaviourWorld;

TEST_F(StateMachineBehaviourDelivery, StateAndStateMachineMethodsGetTheirArguments)
{
    const StateMachineBehaviourScriptHooks& hooks = GetStateMachineBehaviourHooksForScripts();
    CodeBehaviour* listener = Machine(MachineMessages::Listener::Class());
    ASSERT_TRUE(listener->HasInstance());
    TakeTrace();
    EXPECT_TRUE(hooks.canReceive(*listener));
    EXPECT_EQ(hooks.methodParameterCount(*listener, "OnStateEnter"), 3);
    EXPECT_EQ(hooks.methodParameterCount(*listener, "OnStateMachineEnter"), 3);
    EXPECT_EQ(hooks.methodParameterCount(*listener, "OnStateIK"), -1); // only what the class declares

    AnimatorStateInfoRecord info;
    info.fullPathHash = 102;
    info.shortNameHash = 100;
    info.normalizedTime = 0.5f;
    info.tagHash = 7;
    info.loop = true;
    EXPECT_TRUE(hooks.invokeState(*listener, "OnStateEnter", nullptr, info, 2, nullptr));
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"enter 102 100 0.500000 7 loop layer 2 no animator"}));

    PlayableHandle handle;
    handle.version = 41;
    EXPECT_TRUE(hooks.invokeStateMachine(*listener, "OnStateMachineEnter", nullptr, 777, &handle));
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"machine 777 version 41"}));
    EXPECT_FALSE(hooks.invokeState(*listener, "OnStateExit", nullptr, info, 0, nullptr)); // no such method
    Object::Destroy(listener);
}

TEST_F(StateMachineBehaviourDelivery, DisabledSharedAndPlainObjects)
{
    const StateMachineBehaviourScriptHooks& hooks = GetStateMachineBehaviourHooksForScripts();
    CodeBehaviour* off = Machine(MachineMessages::Listener::Class(), false);
    CodeBehaviour* shared = Machine(MachineMessages::SharedListener::Class());
    EXPECT_FALSE(hooks.canReceive(*off));
    EXPECT_TRUE(hooks.canReceive(*shared));
    EXPECT_FALSE(hooks.isSharedBetweenAnimators(*off));
    EXPECT_TRUE(hooks.isSharedBetweenAnimators(*shared));
    EXPECT_TRUE(hooks.isScriptBehaviour(*off));
    GameObject& plain = MakeGameObject("plain");
    EXPECT_FALSE(hooks.isScriptBehaviour(static_cast<Object&>(plain)));
    EXPECT_FALSE(hooks.canReceive(static_cast<Object&>(plain)));
    EXPECT_EQ(hooks.methodParameterCount(static_cast<Object&>(plain), "OnStateEnter"), -1);
    Object::Destroy(off);
    Object::Destroy(shared);
}
} // namespace
