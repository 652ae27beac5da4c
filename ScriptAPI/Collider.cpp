#include "ScriptAPI/Collider.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    return Ref<Rigidbody>(
        SCRIPT_ICALL("QuellinEngine.Collider::get_attachedRigidbody()", Rigidbody * (Collider*))(this));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Collider, "QuellinEngine", SCRIPT_PROPERTY(attachedRigidbody));
