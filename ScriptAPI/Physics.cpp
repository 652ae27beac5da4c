#include "ScriptAPI/Physics.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction triggers)
{
    return SCRIPT_ICALL("QuellinEngine.Physics::INTERNAL_CALL_Internal_Raycast(QuellinEngine.Vector3&,"
                        "QuellinEngine.Vector3&,QuellinEngine.RaycastHit&,System.Single,System.Int32,"
                        "QuellinEngine.QueryTriggerInteraction)",
                        bool(Vector3*, Vector3*, RaycastHit*, float, int32_t, QueryTriggerInteraction))(
        &origin, &direction, &hit, maxDistance, layerMask, triggers);
}

bool Physics::Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                   QueryTriggerInteraction triggers)
{
    return SCRIPT_ICALL("QuellinEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(QuellinEngine.Vector3&,"
                        "QuellinEngine.Vector3&,System.Single,System.Int32,QuellinEngine.QueryTriggerInteraction)",
                        bool(Vector3*, Vector3*, float, int32_t, QueryTriggerInteraction))(
        &origin, &direction, maxDistance, layerMask, triggers);
}

bool Physics::Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                                   float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers)
{
    return SCRIPT_ICALL("QuellinEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast(QuellinEngine.Vector3&,"
                        "QuellinEngine.Vector3&,System.Single,QuellinEngine.Vector3&,QuellinEngine.RaycastHit&,"
                        "System.Single,System.Int32,QuellinEngine.QueryTriggerInteraction)",
                        bool(Vector3*, Vector3*, float, Vector3*, RaycastHit*, float, int32_t,
                             QueryTriggerInteraction))(&point1, &point2, radius, &direction, &hit, maxDistance,
                                                       layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers)
{
    return Internal_RaycastTest(origin, direction, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers)
{
    return Internal_Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers)
{
    return Internal_RaycastTest(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers)
{
    return Internal_Raycast(ray.m_Origin, ray.m_Direction, hit, maxDistance, layerMask, triggers);
}

Ref<scriptrt::Array<RaycastHit>> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                     QueryTriggerInteraction triggers)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, triggers);
}

Ref<scriptrt::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                     int32_t layerMask, QueryTriggerInteraction triggers)
{
    return Ref<scriptrt::Array<RaycastHit>>(
        SCRIPT_ICALL("QuellinEngine.Physics::INTERNAL_CALL_RaycastAll(QuellinEngine.Vector3&,QuellinEngine.Vector3&,"
                     "System.Single,System.Int32,QuellinEngine.QueryTriggerInteraction)",
                     scriptrt::Array<RaycastHit> * (Vector3*, Vector3*, float, int32_t, QueryTriggerInteraction))(
            &origin, &direction, maxDistance, layerMask, triggers));
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction triggers)
{
    const Vector3 direction = end - start;
    return Internal_Raycast(start, direction, hit, direction.get_magnitude(), layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int32_t layerMask, QueryTriggerInteraction triggers)
{
    return Internal_CapsuleCast(origin, origin, radius, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(Ray ray, float radius, RaycastHit& hit, float maxDistance, int32_t layerMask,
                         QueryTriggerInteraction triggers)
{
    return Internal_CapsuleCast(ray.m_Origin, ray.m_Origin, radius, ray.m_Direction, hit, maxDistance, layerMask,
                                triggers);
}

Ref<scriptrt::Array<Ref<Collider>>> Physics::OverlapSphere(Vector3 position, float radius)
{
    return OverlapSphere(position, radius, kAllLayers, kGlobal);
}

Ref<scriptrt::Array<Ref<Collider>>> Physics::OverlapSphere(Vector3 position, float radius, int32_t layerMask,
                                                           QueryTriggerInteraction triggers)
{
    return Ref<scriptrt::Array<Ref<Collider>>>(
        SCRIPT_ICALL("QuellinEngine.Physics::INTERNAL_CALL_OverlapSphere(QuellinEngine.Vector3&,System.Single,"
                     "System.Int32,QuellinEngine.QueryTriggerInteraction)",
                     scriptrt::Array<Ref<Collider>> *
                         (Vector3*, float, int32_t, QueryTriggerInteraction))(&position, radius, layerMask, triggers));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Physics, "QuellinEngine",
               SCRIPT_METHOD_SIG(Raycast,
                                 bool(QuellinEngine::Vector3, QuellinEngine::Vector3, QuellinEngine::RaycastHit&, float,
                                      int32_t, QuellinEngine::QueryTriggerInteraction)),
               SCRIPT_METHOD_SIG(RaycastAll, scriptrt::Ref<scriptrt::Array<QuellinEngine::RaycastHit>>(
                                                 QuellinEngine::Vector3, QuellinEngine::Vector3, float, int32_t,
                                                 QuellinEngine::QueryTriggerInteraction)));
