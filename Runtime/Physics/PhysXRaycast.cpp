#include "Runtime/Physics/PhysXRaycast.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const float kBoundsMargin = 1e-5f;
const float kMoveOut = 1e-6f;

struct Box
{
    Vector3f min, max;
    bool Touches(const Box& other) const
    {
        return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y && max.y >= other.min.y &&
               min.z <= other.max.z && max.z >= other.min.z;
    }
};

struct Candidate
{
    const physkit::Shape* shape;
    physkit::Pose pose;
    Box bounds;
    Collider* collider;
};

Vector3f StartOf(const SegmentPacket& p, int i)
{
    return Vector3f(p.startX[i], p.startY[i], p.startZ[i]);
}
Vector3f EndOf(const SegmentPacket& p, int i)
{
    return Vector3f(p.endX[i], p.endY[i], p.endZ[i]);
}

// The box around every start and end point, widened by the largest radius (plus a margin).
Box PacketsBounds(const SegmentPacket* packets, size_t packetCount, size_t stride)
{
    Box box{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    float radius = 0;
    for (size_t k = 0; k < packetCount; ++k)
    {
        const SegmentPacket& p =
            *reinterpret_cast<const SegmentPacket*>(reinterpret_cast<const char*>(packets) + k * stride);
        for (int i = 0; i < 4; ++i)
        {
            box.min = Min(box.min, Min(StartOf(p, i), EndOf(p, i)));
            box.max = Max(box.max, Max(StartOf(p, i), EndOf(p, i)));
            radius = std::max(radius, p.radius[i]);
        }
    }
    const Vector3f widen(radius + kBoundsMargin, radius + kBoundsMargin, radius + kBoundsMargin);
    box.min -= widen;
    box.max += widen;
    return box;
}

// Midpoint ± (|half segment| + radius).
Box SegmentBounds(const SegmentPacket& p, int i)
{
    const Vector3f mid = (StartOf(p, i) + EndOf(p, i)) * 0.5f;
    const Vector3f half = Abs((EndOf(p, i) - StartOf(p, i)) * 0.5f);
    const Vector3f extent = half + Vector3f(p.radius[i], p.radius[i], p.radius[i]);
    return Box{mid - extent, mid + extent};
}

bool MakeCandidate(const physkit::Shape* shape, Collider* collider, Candidate& out)
{
    const physkit::RigidActor* actor = shape->getActor();
    if (actor == nullptr)
        return false;
    out.shape = shape;
    out.pose = actor->getGlobalPose() * shape->getLocalPose();
    physkit::Vec3 lo, hi;
    physkit::Shape::getWorldBounds(shape->getGeometry(), out.pose, lo, hi, 1.0f);
    const Vector3f margin(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    out.bounds = Box{Vector3f(lo.x, lo.y, lo.z) - margin, Vector3f(hi.x, hi.y, hi.z) + margin};
    out.collider = collider;
    return true;
}

// The scene's shapes in the box: others in query order, then height fields, the last found first;
// never more than `capacity` in all. The kit is told to ignore every shape, so nothing is kept.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(uint32_t layerMask, bool hitTriggers, size_t capacity)
        : CastFilter(physkit::kQueryHitTouch, layerMask, hitTriggers), m_Capacity(capacity)
    {
    }
    physkit::QueryHitType preFilter(const physkit::FilterData& queryData, const physkit::Shape* shape,
                                    const physkit::RigidActor* actor, uint32_t& hitFlags) override
    {
        if (CastFilter::preFilter(queryData, shape, actor, hitFlags) == physkit::kQueryHitNone)
            return physkit::kQueryHitNone;
        if (others.size() + terrain.size() < m_Capacity)
            (shape->getGeometryType() == physkit::kGeometryHeightField ? terrain : others).push_back(shape);
        return physkit::kQueryHitNone;
    }
    std::vector<const physkit::Shape*> others, terrain;

private:
    size_t m_Capacity;
};

bool SweepSphere(float radius, const Vector3f& start, const Vector3f& direction, float length, const Candidate& c,
                 uint32_t hitFlags, physkit::QueryHit& hit)
{
    const physkit::Geometry sphere = physkit::Geometry::Sphere(radius);
    return physkit::GeometryQuery::sweep(physkit::Vec3(direction.x, direction.y, direction.z), length, sphere,
                                         physkit::Pose(physkit::Vec3(start.x, start.y, start.z)),
                                         c.shape->getGeometry(), c.pose, hit, hitFlags);
}
} // namespace

void PhysXRaycast::SegmentCastAll(const SegmentPacket* packets, size_t packetCount, int32_t liveCount,
                                  std::vector<SegmentHit>& hits, uint32_t layerMask, bool includeDynamic,
                                  int32_t capacity, int32_t triggerInteraction, bool acceptInitialOverlaps)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (scene == nullptr || capacity < 1 || packets == nullptr || packetCount == 0)
        return;
    const Box all = PacketsBounds(packets, packetCount, sizeof(SegmentPacket));
    if (!std::isfinite(all.min.x + all.min.y + all.min.z + all.max.x + all.max.y + all.max.z))
        return;
    CollectBroadphaseTerrain collect(layerMask, PhysicsQuery::HitsTriggers(triggerInteraction),
                                     static_cast<size_t>(capacity));
    physkit::QueryBuffer buffer;
    const Vector3f centre = (all.min + all.max) * 0.5f, half = (all.max - all.min) * 0.5f;
    scene->overlap(physkit::Geometry::Box(physkit::Vec3(half.x, half.y, half.z)),
                   physkit::Pose(physkit::Vec3(centre.x, centre.y, centre.z)), buffer,
                   physkit::QueryFilterData(includeDynamic ? 7u : 5u), &collect);
    std::vector<Candidate> candidates;
    std::vector<const physkit::Shape*> shapes = collect.others;
    shapes.insert(shapes.end(), collect.terrain.rbegin(), collect.terrain.rend());
    for (const physkit::Shape* shape : shapes)
    {
        Candidate c;
        if (MakeCandidate(shape, static_cast<Collider*>(shape->userData), c))
            candidates.push_back(c);
    }
    if (candidates.empty())
        return;

    // Distance flag (4) left out when initial overlaps are wanted: they keep distance 0.
    const uint32_t hitFlags = acceptInitialOverlaps ? 515u : 519u;
    const float minDistance = acceptInitialOverlaps ? -1.0f : 0.0f;
    for (size_t k = 0; k < packetCount; ++k)
    {
        const SegmentPacket& p = packets[k];
        Box boxes[4];
        bool near = false;
        for (int i = 0; i < 4; ++i)
        {
            boxes[i] = SegmentBounds(p, i);
            for (const Candidate& c : candidates)
                near = near || boxes[i].Touches(c.bounds);
        }
        if (!near)
            continue;
        for (int i = 0; i < 4; ++i)
        {
            if (p.index[i] >= liveCount)
                continue;
            const Vector3f start = StartOf(p, i), segment = EndOf(p, i) - start;
            const float length = Magnitude(segment);
            const Vector3f direction = length > 1e-6f ? segment / length : Vector3f::zero();
            const float radius = p.radius[i];
            bool found = false;
            float best = INFINITY;
            physkit::QueryHit bestHit;
            for (const Candidate& c : candidates)
            {
                if (!boxes[i].Touches(c.bounds))
                    continue;
                physkit::QueryHit hit;
                if (!SweepSphere(radius, start, direction, length, c, hitFlags, hit))
                    continue;
                const Vector3f position(hit.position.x, hit.position.y, hit.position.z);
                const float squared = SqrMagnitude(position - start);
                if (!(hit.distance > minDistance) || !(squared < best))
                    continue;
                if (c.collider == nullptr || c.collider->GetIsTrigger())
                    continue;
                found = true;
                best = squared;
                bestHit = hit;
                bestHit.shape = const_cast<physkit::Shape*>(c.shape);
            }
            if (!found)
                continue;
            Collider* collider = static_cast<Collider*>(bestHit.shape->userData);
            const Vector3f position(bestHit.position.x, bestHit.position.y, bestHit.position.z);
            Vector3f normal(bestHit.normal.x, bestHit.normal.y, bestHit.normal.z);
            if (!(bestHit.distance > 0))
            {
                // Started inside: push out from the hit towards the start.
                const Vector3f away = start - position;
                const float awayLength = Magnitude(away);
                normal = awayLength > 1e-5f ? away / awayLength : Vector3f(0, 1, 0);
            }
            SegmentHit record;
            record.particleIndex = p.index[i];
            record.start = start;
            record.direction = direction;
            record.normal = normal;
            record.position = position + normal * (radius + kMoveOut);
            record.colliderID = collider->GetInstanceID();
            Rigidbody* body = collider->GetRigidbody();
            record.reporterID = body != nullptr ? body->GetInstanceID() : record.colliderID;
            hits.push_back(record);
        }
    }
}

void PhysXRaycast::SegmentCastAny(SegmentPacketWithResults* packets, size_t packetCount, Collider* const* colliders,
                                  size_t colliderCount)
{
    if (packets == nullptr || packetCount == 0)
        return;
    for (size_t k = 0; k < packetCount; ++k)
        std::fill(packets[k].result, packets[k].result + 4, 0);
    const Box all = PacketsBounds(packets, packetCount, sizeof(SegmentPacketWithResults));
    std::vector<Candidate> candidates;
    for (size_t j = 0; j < colliderCount; ++j)
    {
        Collider* collider = colliders[j];
        if (collider == nullptr || collider->GetShape() == nullptr)
            continue;
        GameObject* go = collider->GetGameObjectPtr();
        if (go == nullptr || !go->IsActive())
            continue;
        Candidate c;
        if (MakeCandidate(collider->GetShape(), collider, c) && c.bounds.Touches(all))
            candidates.push_back(c);
    }
    if (candidates.empty())
        return;
    for (size_t k = 0; k < packetCount; ++k)
    {
        SegmentPacketWithResults& p = packets[k];
        for (int i = 0; i < 4; ++i)
        {
            const Box box = SegmentBounds(p, i);
            const Vector3f start = StartOf(p, i), segment = EndOf(p, i) - start;
            const float length = Magnitude(segment);
            // A segment that does not move is still tested where it stands.
            const Vector3f direction = length > 1e-5f ? segment / length : Vector3f(0, 1, 0);
            for (const Candidate& c : candidates)
            {
                physkit::QueryHit hit;
                if (box.Touches(c.bounds) && SweepSphere(p.radius[i], start, direction, length, c, 0u, hit))
                {
                    p.result[i] = 1;
                    break;
                }
            }
        }
    }
}

bool PhysXRaycast::Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                           float maxDistance)
{
    return PhysicsQuery::Raycast(ray.origin, ray.direction, maxDistance, layerMask, triggerInteraction, hit);
}

bool PhysXRaycast::RaycastAny(const Ray& ray, uint32_t layerMask, float maxDistance)
{
    return PhysicsQuery::RaycastTest(ray.origin, ray.direction, maxDistance, layerMask, 0);
}

void PhysXRaycast::RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction,
                              std::vector<RaycastHit>& hits, float maxDistance)
{
    const std::vector<RaycastHit>& found =
        PhysicsQuery::RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggerInteraction);
    hits.insert(hits.end(), found.begin(), found.end());
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    return PhysicsQuery::GetHitGameObject(hit);
}

PhysXRaycast& GetPhysXRaycast()
{
    static PhysXRaycast raycast;
    return raycast;
}
