#pragma once
// AnimationEventDelivery: the script side of animation events, installed into the animation
// module by the engine start-up (the module sits below the scripting layer). An event calls its
// method on every script behaviour of the receiving game object whose class has one, with the
// argument the method's one parameter asks for: float, int, string, an enum (the int parameter),
// an engine object (the object reference when it fits, null when the reference is empty) or the
// AnimationEvent itself (a new script object with the event's fields).
//
//     SetAnimationScriptingHooks(&GetAnimationScriptingHooksForScripts());
//
// The binding of script behaviours (registered for class 114): a float curve whose attribute names
// a float or bool field of the behaviour's script class drives that field; "m_Enabled" the
// behaviour's enabled flag.
//
// A method with more parameters, or one of another kind, is not called: "Failed to call
// AnimationEvent ..." is logged against the behaviour. Calls run with immediate destruction
// refused. Main thread only.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"

// Float and bool fields of script behaviours, by field name.
class CodeBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& out) const override;
};

// Registered for class 114 with custom type 24 by the engine start-up.
const CodeBehaviourPropertyBinding& GetCodeBehaviourPropertyBinding();
const AnimationScriptingHooks& GetAnimationScriptingHooksForScripts();
void SendAnimationEventToScripts(AnimationEvent& event, Component& receiver);
