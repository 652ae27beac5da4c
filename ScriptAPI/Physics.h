#pragma once
// QuellinEngine.Physics: the 3D scene queries for script code (ray casts, line casts, sphere and
// capsule casts, sphere overlaps). Overloads fill in the defaults: infinite distance, the default
// ray-cast layers (-5: every layer but "Ignore Raycast") and the global trigger setting.
//
//     RaycastHit hit;
//     if (Physics::Raycast(origin, Vector3::get_down(), hit, 100))
//         Land(hit.get_point());
//     Ref<scriptrt::Array<Ref<Collider>>> near = Physics::OverlapSphere(position, 5);
#include <cstdint>
#include <limits>

#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
SCRIPT_ENUM(QueryTriggerInteraction, "QuellinEngine", UseGlobal, Ignore, Collide);

class Physics : public System::Object
{
    SCRIPT_CLASS(Physics, System::Object);

public:
    static constexpr int32_t kDefaultRaycastLayers = -5;
    static constexpr int32_t kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr QueryTriggerInteraction kGlobal = QueryTriggerInteraction::UseGlobal;

    // Ray tests (no record).
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers, QueryTriggerInteraction triggers = kGlobal);
    // With the nearest hit's record.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers, QueryTriggerInteraction triggers = kGlobal);
    static bool Raycast(Ray ray, float maxDistance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = kGlobal);
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers, QueryTriggerInteraction triggers = kGlobal);
    // Every hit along the ray, in the physics engine's order.
    static Ref<scriptrt::Array<RaycastHit>> RaycastAll(Ray ray, float maxDistance = kInfinity,
                                                       int32_t layerMask = kDefaultRaycastLayers,
                                                       QueryTriggerInteraction triggers = kGlobal);
    static Ref<scriptrt::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                                       int32_t layerMask = kDefaultRaycastLayers,
                                                       QueryTriggerInteraction triggers = kGlobal);
    // The nearest hit between the two points (nothing when they coincide).
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = kGlobal);
    // A sphere swept along the direction: a capsule cast whose two points coincide.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                           int32_t layerMask = kDefaultRaycastLayers, QueryTriggerInteraction triggers = kGlobal);
    static bool SphereCast(Ray ray, float radius, RaycastHit& hit, float maxDistance, int32_t layerMask,
                           QueryTriggerInteraction triggers = kGlobal);
    static Ref<scriptrt::Array<Ref<Collider>>> OverlapSphere(Vector3 position, float radius);
    static Ref<scriptrt::Array<Ref<Collider>>> OverlapSphere(Vector3 position, float radius, int32_t layerMask,
                                                             QueryTriggerInteraction triggers = kGlobal);

private:
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                                 int32_t layerMask, QueryTriggerInteraction triggers);
    static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                     QueryTriggerInteraction triggers);
    static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                                     float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers);
};
} // namespace QuellinEngine
