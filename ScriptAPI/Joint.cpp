#include "ScriptAPI/Joint.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void Joint::set_connectedBody(Ref<Rigidbody> body)
{
    SCRIPT_ICALL("QuellinEngine.Joint::set_connectedBody(QuellinEngine.Rigidbody)", void(Joint*, Rigidbody*))
    (this, body.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Joint, "QuellinEngine", SCRIPT_PROPERTY(connectedBody));
SCRIPT_REFLECT(QuellinEngine::FixedJoint, "QuellinEngine");
