#include "ScriptAPI/Physics2D.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool Physics2D::get_queriesStartInColliders()
{
    return SCRIPT_ICALL("QuellinEngine.Physics2D::get_queriesStartInColliders()", bool())();
}

void Physics2D::set_queriesStartInColliders(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Physics2D::set_queriesStartInColliders(System.Boolean)", void(bool))(value);
}

void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& hit)
{
    SCRIPT_ICALL("QuellinEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(QuellinEngine.Vector2&,"
                 "QuellinEngine.Vector2&,System.Single,System.Int32,System.Single,System.Single,"
                 "QuellinEngine.RaycastHit2D&)",
                 int32_t(Vector2*, Vector2*, float, int32_t, float, float, RaycastHit2D*))
    (&origin, &direction, distance, layerMask, minDepth, maxDepth, &hit);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction)
{
    return Raycast(origin, direction, kInfinity, DefaultRaycastLayers, -kInfinity, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance)
{
    return Raycast(origin, direction, distance, DefaultRaycastLayers, -kInfinity, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
{
    return Raycast(origin, direction, distance, layerMask, minDepth, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    RaycastHit2D hit{};
    Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

Ref<scriptrt::Array<RaycastHit2D>> Physics2D::GetRayIntersectionAll(Ray ray)
{
    return GetRayIntersectionAll(ray, kInfinity, DefaultRaycastLayers);
}
Ref<scriptrt::Array<RaycastHit2D>> Physics2D::GetRayIntersectionAll(Ray ray, float distance)
{
    return GetRayIntersectionAll(ray, distance, DefaultRaycastLayers);
}
Ref<scriptrt::Array<RaycastHit2D>> Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    return Ref<scriptrt::Array<RaycastHit2D>>(
        SCRIPT_ICALL("QuellinEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(QuellinEngine.Ray&,System.Single,"
                     "System.Int32)",
                     scriptrt::Array<RaycastHit2D> * (Ray*, float, int32_t))(&ray, distance, layerMask));
}

int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, Ref<scriptrt::Array<RaycastHit2D>> results, float distance,
                                              int32_t layerMask)
{
    return SCRIPT_ICALL("QuellinEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc(QuellinEngine.Ray&,"
                        "QuellinEngine.RaycastHit2D[],System.Single,System.Int32)",
                        int32_t(Ray*, scriptrt::Array<RaycastHit2D>*, float, int32_t))(&ray, results.get(), distance,
                                                                                       layerMask);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Physics2D, "QuellinEngine", SCRIPT_PROPERTY(queriesStartInColliders),
               SCRIPT_METHOD_SIG(Raycast, QuellinEngine::RaycastHit2D(QuellinEngine::Vector2, QuellinEngine::Vector2,
                                                                      float, int32_t, float, float)),
               SCRIPT_METHOD_SIG(GetRayIntersectionAll,
                                 scriptrt::Ref<scriptrt::Array<QuellinEngine::RaycastHit2D>>(QuellinEngine::Ray, float,
                                                                                             int32_t)),
               SCRIPT_METHOD(GetRayIntersectionNonAlloc));
