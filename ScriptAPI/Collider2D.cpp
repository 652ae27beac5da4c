#include "ScriptAPI/Collider2D.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    return Ref<Rigidbody2D>(
        SCRIPT_ICALL("QuellinEngine.Collider2D::get_attachedRigidbody()", Rigidbody2D * (Collider2D*))(this));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Collider2D, "QuellinEngine", SCRIPT_PROPERTY(attachedRigidbody));
