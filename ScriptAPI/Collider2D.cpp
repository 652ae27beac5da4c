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

void EdgeCollider2D::set_points(Ref<scriptrt::Array<Vector2>> value)
{
    SCRIPT_ICALL("QuellinEngine.EdgeCollider2D::set_points(QuellinEngine.Vector2[])",
                 void(EdgeCollider2D*, scriptrt::Array<Vector2>*))
    (this, value.get());
}

void PolygonCollider2D::SetPath(int32_t index, Ref<scriptrt::Array<Vector2>> points)
{
    SCRIPT_ICALL("QuellinEngine.PolygonCollider2D::SetPath(System.Int32,QuellinEngine.Vector2[])",
                 void(PolygonCollider2D*, int32_t, scriptrt::Array<Vector2>*))
    (this, index, points.get());
}

void PolygonCollider2D::set_pathCount(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.PolygonCollider2D::set_pathCount(System.Int32)", void(PolygonCollider2D*, int32_t))
    (this, value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Collider2D, "QuellinEngine", SCRIPT_PROPERTY(attachedRigidbody));
SCRIPT_REFLECT(QuellinEngine::EdgeCollider2D, "QuellinEngine", SCRIPT_PROPERTY(points));
SCRIPT_REFLECT(QuellinEngine::PolygonCollider2D, "QuellinEngine", SCRIPT_METHOD(SetPath), SCRIPT_PROPERTY(pathCount));
