#pragma once
// QuellinEngine.Collider2D: the script side of a 2D collider. So far only the attached rigid body,
// which the hit records read; the rest comes with the physics API (the internal call is
// registered by the physics bindings, so until then it raises the missing-method error).
//
//     Ref<Rigidbody2D> body = collider->get_attachedRigidbody();   // null when none
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Rigidbody2D.h"

namespace QuellinEngine
{
class Collider2D : public Component
{
    SCRIPT_CLASS(Collider2D, Component);

public:
    Ref<Rigidbody2D> get_attachedRigidbody();
};
} // namespace QuellinEngine
