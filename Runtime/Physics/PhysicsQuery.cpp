#include "Runtime/Physics/PhysicsQuery.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// The kit's name for the largest finite distance, used for +infinity.
const float kKitMaxDistance = 3.4028235e38f;

physkit::Vec3 ToKit(const Vector3f& v)
{
    return physkit::Vec3(v.x, v.y, v.z);
}
Vector3f FromKit(const physkit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

float KitDistance(float distance)
{
    return std::isinf(distance) && distance > 0 ? kKitMaxDistance : distance;
}

uint32_t HitFlags()
{
    // position | normal | distance | UV; the kit has no triangle meshes, so back faces never arise.
    return 15u;
}

void FillHit(const physkit::QueryHit& kit, RaycastHit& hit)
{
    hit.point = FromKit(kit.position);
    hit.normal = FromKit(kit.normal);
    hit.distance = kit.distance;
    hit.uv = Vector2f(kit.u, kit.v);
    hit.faceID = kit.faceIndex;
    hit.collider = kit.shape != nullptr ? static_cast<Collider*>(kit.shape->userData) : nullptr;
}

// Result vectors shared by every query (queries are not re-entrant).
std::vector<RaycastHit>& RaycastResults()
{
    static std::vector<RaycastHit> results;
    return results;
}
std::vector<Collider*>& ColliderResults()
{
    static std::vector<Collider*> results;
    return results;
}
physkit::QueryBuffer& KitBuffer()
{
    static physkit::QueryBuffer buffer;
    return buffer;
}
} // namespace

physkit::QueryHitType CastFilter::preFilter(const physkit::FilterData& queryData, const physkit::Shape* shape,
                                            const physkit::RigidActor* actor, uint32_t& hitFlags)
{
    (void)hitFlags;
    if (actor == ignoredActor)
        return physkit::kQueryHitNone;
    if ((shape->getFlags() & physkit::kShapeTrigger) != 0 && !m_HitTriggers)
        return physkit::kQueryHitNone;
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData))
        if (!body->GetDetectCollisions())
            return physkit::kQueryHitNone;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        if (manager->IsPairIgnored(queryData, shape->getQueryFilterData()))
            return physkit::kQueryHitNone;
    const uint32_t layer = (shape->getQueryFilterData().word0 & 0xFFu) & 31u;
    return ((m_LayerMask >> layer) & 1u) != 0 ? m_HitType : physkit::kQueryHitNone;
}

physkit::QueryHitType CastFilter::postFilter(const physkit::FilterData&, const physkit::QueryHit& hit)
{
    return hit.distance > 0 ? m_HitType : physkit::kQueryHitNone;
}

namespace PhysicsQuery
{
bool HitsTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == kQueryTriggerCollide)
        return true;
    if (triggerInteraction == kQueryTriggerUseGlobal)
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr && manager->GetQueriesHitTriggers();
    }
    return false;
}

bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
             int32_t triggerInteraction, RaycastHit& hit)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene == nullptr)
        return false;
    CastFilter filter(physkit::kQueryHitBlock, layerMask, HitsTriggers(triggerInteraction));
    physkit::QueryBuffer& buffer = KitBuffer();
    if (!scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), buffer, physkit::QueryFilterData(),
                        &filter, HitFlags()))
        return false;
    FillHit(buffer.block, hit);
    return true;
}

bool RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                 int32_t triggerInteraction)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene == nullptr)
        return false;
    CastFilter filter(physkit::kQueryHitBlock, layerMask, HitsTriggers(triggerInteraction));
    physkit::QueryFilterData data(31u); // with any-hit: the first blocking hit ends the query
    return scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), KitBuffer(), data, &filter, 0);
}

const std::vector<RaycastHit>& RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                          uint32_t layerMask, int32_t triggerInteraction)
{
    std::vector<RaycastHit>& results = RaycastResults();
    results.clear();
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene == nullptr)
        return results;
    CastFilter filter(physkit::kQueryHitTouch, layerMask, HitsTriggers(triggerInteraction));
    physkit::QueryBuffer& buffer = KitBuffer();
    scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), buffer, physkit::QueryFilterData(),
                   &filter, HitFlags());
    results.resize(buffer.touches.size());
    for (size_t i = 0; i < buffer.touches.size(); ++i)
        FillHit(buffer.touches[i], results[i]);
    return results;
}

bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                 float maxDistance, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene == nullptr)
        return false;
    const Vector3f axis = point2 - point1;
    const float length = Magnitude(axis);
    // Shortest rotation taking X to the axis; a half turn about Z when that is undefined.
    physkit::Quat rotation(0, 0, 1, 0);
    if (length > 0 && std::isfinite(length))
    {
        const Vector3f to = axis / length;
        const float w = 1.0f + to.x; // dot(X, to) + 1
        if (w > 1e-6f)
        {
            // cross(X, to) = (0, -to.z, to.y)
            const float n = std::sqrt(w * w + to.z * to.z + to.y * to.y);
            rotation = physkit::Quat(0, -to.z / n, to.y / n, w / n);
        }
    }
    const Vector3f centre = (point1 + point2) * 0.5f;
    const physkit::Geometry capsule = physkit::Geometry::Capsule(radius, length * 0.5f);
    CastFilter filter(physkit::kQueryHitBlock, layerMask, HitsTriggers(triggerInteraction));
    physkit::QueryBuffer& buffer = KitBuffer();
    if (!scene->sweep(capsule, physkit::Pose(ToKit(centre), rotation), ToKit(direction), maxDistance, buffer,
                      physkit::QueryFilterData(), &filter, HitFlags()))
        return false;
    FillHit(buffer.block, hit);
    hit.uv = Vector2f(0, 0);
    if (hit.distance <= 0)
        hit.point = Vector3f::zero();
    return true;
}

const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, uint32_t layerMask,
                                            int32_t triggerInteraction)
{
    std::vector<Collider*>& results = ColliderResults();
    results.clear();
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene == nullptr)
        return results;
    CastFilter filter(physkit::kQueryHitTouch, layerMask, HitsTriggers(triggerInteraction));
    physkit::QueryBuffer& buffer = KitBuffer();
    const float capped = std::min(radius, GetPhysicsGlobals().overlapRadiusCap);
    scene->overlap(physkit::Geometry::Sphere(capped), physkit::Pose(ToKit(centre)), buffer,
                   physkit::QueryFilterData(7u), &filter);
    for (const physkit::QueryHit& touch : buffer.touches)
        results.push_back(static_cast<Collider*>(touch.shape->userData));
    return results;
}

namespace
{
// Hands each overlap to the caller and keeps no hit.
class PostFilteredUserCollector : public physkit::QueryFilterCallback
{
public:
    PostFilteredUserCollector(OverlapBoxCallback& callback, void* userData) : m_Callback(callback), m_UserData(userData)
    {
    }
    physkit::QueryHitType preFilter(const physkit::FilterData&, const physkit::Shape*, const physkit::RigidActor*,
                                    uint32_t&) override
    {
        return physkit::kQueryHitTouch;
    }
    physkit::QueryHitType postFilter(const physkit::FilterData&, const physkit::QueryHit& hit) override
    {
        if (Collider* collider = static_cast<Collider*>(hit.shape->userData))
            m_Callback.OnOverlap(*collider, m_UserData);
        return physkit::kQueryHitNone;
    }

private:
    OverlapBoxCallback& m_Callback;
    void* m_UserData;
};
} // namespace

void OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                OverlapBoxCallback& callback, void* userData)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene == nullptr)
        return;
    PostFilteredUserCollector collector(callback, userData);
    const physkit::Pose pose(ToKit(centre), physkit::Quat(rotation.x, rotation.y, rotation.z, rotation.w));
    scene->overlap(physkit::Geometry::Box(ToKit(halfExtents)), pose, KitBuffer(), physkit::QueryFilterData(11u),
                   &collector);
}

GameObject* GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
} // namespace PhysicsQuery

namespace PhysicsQuery
{
bool ColliderRaycast(const Collider& collider, const Vector3f& origin, const Vector3f& direction, float maxDistance,
                     RaycastHit& hit)
{
    physkit::Shape* shape = collider.GetShape();
    if (shape == nullptr || shape->getActor() == nullptr)
        return false;
    physkit::QueryHit kit;
    const physkit::Pose pose = shape->getActor()->getGlobalPose() * shape->getLocalPose();
    if (!physkit::GeometryQuery::raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance),
                                         shape->getGeometry(), pose, kit) ||
        kit.distance <= 0)
        return false;
    kit.shape = shape;
    FillHit(kit, hit);
    return true;
}

Vector3f ClosestPointOnBounds(const Collider& collider, const Vector3f& position)
{
    Vector3f centre, extents;
    collider.GetBounds(centre, extents);
    const Vector3f lo = centre - extents, hi = centre + extents;
    return Vector3f(std::clamp(position.x, lo.x, hi.x), std::clamp(position.y, lo.y, hi.y),
                    std::clamp(position.z, lo.z, hi.z));
}
} // namespace PhysicsQuery
