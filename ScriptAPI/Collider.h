#pragma once
// QuellinEngine.Collider: the script side of a collider. So far only the attached rigid body,
// which the hit records read; the rest comes with the physics API (the internal call is
// registered by the physics bindings, so until then it raises the missing-method error).
//
//     Ref<Rigidbody> body = collider->get_attachedRigidbody();   // null when none
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Rigidbody.h"

namespace QuellinEngine
{
class Collider : public Component
{
    SCRIPT_CLASS(Collider, Component);

public:
    Ref<Rigidbody> get_attachedRigidbody();
};
} // namespace QuellinEngine
