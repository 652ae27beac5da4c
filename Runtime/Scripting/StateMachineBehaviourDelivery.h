#pragma once
// StateMachineBehaviourDelivery: the script side of the state machine behaviour messages,
// installed into the animation module by the engine start-up. A behaviour receives a message when
// it is an enabled script behaviour with a script object whose class has the method; a state
// message passes the Animator's script object, the state's AnimatorStateInfo and the layer, a
// sub-state machine message the Animator and the path hash, and a method with one parameter more
// also gets the AnimatorControllerPlayable that sends it. Calls run with immediate destruction
// refused; an exception is logged against the behaviour and the call counts as failed.
//
//     SetStateMachineBehaviourScriptHooks(&GetStateMachineBehaviourHooksForScripts());
//
// Main thread only.

#include "Runtime/Animation/StateMachineBehaviourMessages.h"

const StateMachineBehaviourScriptHooks& GetStateMachineBehaviourHooksForScripts();
