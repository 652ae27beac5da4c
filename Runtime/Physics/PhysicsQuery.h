#pragma once
// PhysicsQuery: the scene queries of 3D physics over the physics manager's kit scene: ray cast
// (nearest blocking hit), ray test (any hit), ray cast collecting every hit, capsule cast, sphere
// overlap and box overlap with a callback. Shapes pass through CastFilter: layer mask, trigger
// interaction and the bodies' detect-collisions switch; hits at distance 0 (queries that start
// inside a shape) are dropped.
//
//     RaycastHit hit;
//     if (PhysicsQuery::Raycast(origin, Vector3f(0, -1, 0), kInfinity, kDefaultRaycastLayers, 0, hit))
//         Aim(hit.point, hit.collider);
//
// Main thread only; RaycastAll and OverlapSphere return vectors the next query reuses.
#include <cstdint>
#include <vector>

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider;
class GameObject;

// The native hit record; its layout is the script value type's (48 bytes with the collider as a
// script reference there).
struct RaycastHit
{
    Vector3f point = Vector3f::zero();
    Vector3f normal = Vector3f::zero();
    int32_t faceID = -1;
    float distance = 0;
    Vector2f uv = Vector2f(0, 0);
    Collider* collider = nullptr;
};

enum QueryTriggerInteraction
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// The kit's query filter for the engine's queries.
class CastFilter : public physkit::QueryFilterCallback
{
public:
    CastFilter(physkit::QueryHitType hitType, uint32_t layerMask, bool hitTriggers)
        : m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }
    physkit::QueryHitType preFilter(const physkit::FilterData& queryData, const physkit::Shape* shape,
                                    const physkit::RigidActor* actor, uint32_t& hitFlags) override;
    physkit::QueryHitType postFilter(const physkit::FilterData& queryData, const physkit::QueryHit& hit) override;

    const physkit::RigidActor* ignoredActor = nullptr;

private:
    physkit::QueryHitType m_HitType;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

namespace PhysicsQuery
{
// Whether triggers are hit for an interaction value (0 asks the physics manager).
bool HitsTriggers(int32_t triggerInteraction);

bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
             int32_t triggerInteraction, RaycastHit& hit);
bool RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                 int32_t triggerInteraction);
// Every hit, in the kit's order (not sorted by distance).
const std::vector<RaycastHit>& RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                          uint32_t layerMask, int32_t triggerInteraction);
// A capsule between the two points swept along the direction; a hit at distance 0 has point (0, 0, 0).
bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                 float maxDistance, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit);
// Touching colliders in the kit's order (once per shape); the radius is capped at 9.2233715e18.
const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, uint32_t layerMask,
                                            int32_t triggerInteraction);
// Every touching shape, whatever its layer or trigger flag.
void OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                OverlapBoxCallback& callback, void* userData);
// The game object a hit stands for: the collider's attached body's, else the collider's.
GameObject* GetHitGameObject(const RaycastHit& hit);
} // namespace PhysicsQuery

namespace PhysicsQuery
{
// A ray against one collider only (hits at distance 0 are dropped, as for scene queries).
bool ColliderRaycast(const Collider& collider, const Vector3f& origin, const Vector3f& direction, float maxDistance,
                     RaycastHit& hit);
// The point of the collider's world bounds nearest to the position (the position itself inside).
Vector3f ClosestPointOnBounds(const Collider& collider, const Vector3f& position);
} // namespace PhysicsQuery
