#pragma once
// QuellinEngine.Joint and FixedJoint: the joint components; a script sets the body the joint
// connects to (null: the world). A broken joint's game object receives "OnJointBreak" with the
// force that broke it.
//
//     joint->set_connectedBody(crane->GetComponent<Rigidbody>());
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Rigidbody.h"

namespace QuellinEngine
{
class Joint : public Component
{
    SCRIPT_CLASS(Joint, Component);

public:
    void set_connectedBody(Ref<Rigidbody> body);
};

class FixedJoint : public Joint
{
    SCRIPT_CLASS(FixedJoint, Joint);
};
} // namespace QuellinEngine
