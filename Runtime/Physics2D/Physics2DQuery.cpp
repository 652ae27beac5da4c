#include "Runtime/Physics2D/Physics2DQuery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Core/b2Collision.h"
#include "Runtime/Physics2D/Core/b2Contact.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
constexpr float kMaxFloat = 3.4028235e38f;
// Below this squared length a ray has no direction.
constexpr float kMinSquaredRayLength = 1.4210855e-14f;

bool HitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

bool StartInCollidersSetting()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetQueriesStartInColliders();
}

float DepthOf(const Collider2D& collider)
{
    const Transform* transform = collider.GetTransformPtr();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

Vector2f NormalizedOrZero(const Vector2f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector2f(0, 0);
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// A distance is finite or +infinity (which stands for kInfiniteDistance); NaN and -infinity
// describe no ray.
bool Usable(float distance)
{
    return std::isfinite(distance) || distance > 0.0f;
}

// Appends the hit, or replaces the collider's hit when this one is nearer: one hit per collider.
void KeepNearest(dynamic_array<RaycastHit2D>& hits, const RaycastHit2D& hit)
{
    for (RaycastHit2D& existing : hits)
        if (existing.collider == hit.collider)
        {
            if (existing.fraction > hit.fraction)
                existing = hit;
            return;
        }
    hits.push_back(hit);
}

// A stable sort: equal keys keep their order. Query results are short, and an insertion sort
// needs no buffer (std::stable_sort asks the heap for one on every call).
template<class T, class Less>
void StableSort(T* first, T* last, Less less)
{
    if (last - first > 32)
    {
        std::stable_sort(first, last, less);
        return;
    }
    for (T* i = first + 1; i < last; ++i)
    {
        T value = *i;
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j)
            *j = *(j - 1);
        *j = value;
    }
}

void SortByFraction(dynamic_array<RaycastHit2D>& hits)
{
    StableSort(hits.begin(), hits.end(),
               [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

int CopyOut(const dynamic_array<RaycastHit2D>& hits, RaycastHit2D* out, int maxHits, bool scaleFractions)
{
    const int count = std::min<int>(maxHits, static_cast<int>(hits.size()));
    for (int i = 0; i < count; ++i)
    {
        out[i] = hits[i];
        if (scaleFractions)
            out[i].fraction *= Physics2D::kInfiniteDistance;
    }
    return count;
}
} // namespace

// ---- Filters ----------------------------------------------------------------------------

Depth2DRange::Depth2DRange(float minDepth, float maxDepth)
{
    minimum = minDepth == -std::numeric_limits<float>::infinity() ? -kMaxFloat : minDepth;
    maximum = maxDepth == std::numeric_limits<float>::infinity() ? kMaxFloat : maxDepth;
    if (!(minimum < maximum))
        std::swap(minimum, maximum);
}

bool Depth2DRange::Contains(const Collider2D& collider) const
{
    // Every depth lies in the whole range: no need to read the transform.
    if (minimum == -kMaxFloat && maximum == kMaxFloat)
        return true;
    const float z = DepthOf(collider);
    return z >= minimum && z <= maximum;
}

bool PassesQueryFilter2D(const Collider2D* collider, uint32_t layerMask, const Depth2DRange& depth)
{
    if (collider == nullptr)
        return false;
    const GameObject* go = collider->GetGameObjectPtr();
    if (go == nullptr || (layerMask & (1u << (go->GetLayer() & 31))) == 0)
        return false;
    return depth.Contains(*collider);
}

// ---- Ray --------------------------------------------------------------------------------

Raycast2DQuery::Raycast2DQuery(uint32_t layerMask, float minDepth, float maxDepth, const Collider2D* ignore)
    : m_LayerMask(layerMask), m_Depth(minDepth, maxDepth), m_Ignore(ignore)
{
}

void Raycast2DQuery::Run(const Vector2f& start, const Vector2f& end, bool startInColliders,
                         dynamic_array<RaycastHit2D>& hits)
{
    m_Start = start;
    m_End = end;
    m_Hits = &hits;
    m_HitTriggers = HitTriggers();
    const float squaredLength = SqrMagnitude(end - start);
    if (startInColliders || StartInCollidersSetting())
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        Physics2D::OverlapPoint(start, m_LayerMask, m_Ignore, inside, m_Depth.minimum, m_Depth.maximum);
        const Vector2f normal = squaredLength > kMinSquaredRayLength ? NormalizedOrZero(start - end) : Vector2f(0, 0);
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = start;
            hit.normal = normal;
            hit.collider = collider;
            KeepNearest(hits, hit);
        }
    }
    b2PhysicsWorld* world = GetPhysics2DWorld();
    if (world != nullptr && squaredLength > kMinSquaredRayLength)
    {
        world->RayCast(this, b2Vector2(start.x, start.y), b2Vector2(end.x, end.y));
        SortByFraction(hits);
    }
}

float Raycast2DQuery::ReportShapeBinding(b2ShapeBinding* fixture, const b2Vector2& point, const b2Vector2& normal,
                                         float fraction)
{
    if (fixture->IsSensor() && !m_HitTriggers)
        return -1.0f;
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if (m_Ignore != nullptr && collider == m_Ignore)
        return 1.0f;
    if (!PassesQueryFilter2D(collider, m_LayerMask, m_Depth))
        return -1.0f;
    RaycastHit2D hit;
    hit.centroid = hit.point = Vector2f(point.x, point.y);
    hit.normal = Vector2f(normal.x, normal.y);
    hit.fraction = fraction;
    hit.distance = fraction > 0.0f ? Magnitude(hit.point - m_Start) : 0.0f;
    hit.collider = collider;
    KeepNearest(*m_Hits, hit);
    // Never clipped: every collider along the ray is reported at its nearest crossing.
    return 1.0f;
}

// ---- Point ------------------------------------------------------------------------------

OverlapPointQuery2D::OverlapPointQuery2D(const Vector2f& point, uint32_t layerMask, float minDepth, float maxDepth,
                                         const Collider2D* ignore)
    : m_Point(point), m_LayerMask(layerMask), m_Depth(minDepth, maxDepth), m_Ignore(ignore)
{
}

void OverlapPointQuery2D::Run(dynamic_array<Collider2D*>& results)
{
    results.clear();
    m_Results = &results;
    m_HitTriggers = HitTriggers();
    b2PhysicsWorld* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    b2Bounds box;
    box.lowerBound = box.upperBound = b2Vector2(m_Point.x, m_Point.y);
    world->QueryBounds(static_cast<b2QueryCallback*>(this), box);
    StableSort(results.begin(), results.end(),
               [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
}

bool OverlapPointQuery2D::ReportShapeBinding(b2ShapeBinding* fixture)
{
    if (fixture->IsSensor() && !m_HitTriggers)
        return true;
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if ((m_Ignore != nullptr && collider == m_Ignore) || !PassesQueryFilter2D(collider, m_LayerMask, m_Depth))
        return true;
    if (std::find(m_Results->begin(), m_Results->end(), collider) != m_Results->end())
        return true;
    if (fixture->GetShape()->ContainsPoint(fixture->GetBody()->GetTransform(), b2Vector2(m_Point.x, m_Point.y)))
        m_Results->push_back(collider);
    return true;
}

// ---- Shape cast -------------------------------------------------------------------------

Cast2DQueryBase::Cast2DQueryBase(const Vector2f& start, const Vector2f& end, float angle, uint32_t layerMask,
                                 float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreOwnBody)
    : m_Start(start)
    , m_End(end)
    , m_Angle(angle)
    , m_LayerMask(layerMask)
    , m_Depth(minDepth, maxDepth)
    , m_Candidates(kMemTempAlloc)
    , m_IgnoreCollider(ignore)
{
    std::memset(static_cast<void*>(&m_Fixture), 0, sizeof(m_Fixture));
    std::memset(static_cast<void*>(&m_Bounds), 0, sizeof(m_Bounds));
    m_Fixture.m_friction = 0.2f;
    m_Fixture.m_filter.categoryBits = 1;
    m_Fixture.m_filter.maskBits = 0xFFFF;
    if (ignore != nullptr && ignoreOwnBody)
    {
        if (!ignore->GetFixtures().empty())
            m_IgnoreBody = ignore->GetFixtures()[0]->GetBody();
        else if (Rigidbody2D* rigidbody = ignore->GetAttachedRigidbody(false); rigidbody != nullptr)
            m_IgnoreBody = rigidbody->GetBody();
        else
            m_IgnoreBody = GetPhysics2DGroundBody();
    }
}

Cast2DQueryBase::~Cast2DQueryBase() = default;

void Cast2DQueryBase::SetUp()
{
    b2Shape* shape = GetShape();
    m_Fixture.m_shape = shape;
    b2Pose atStart, atEnd;
    atStart.Set(b2Vector2(m_Start.x, m_Start.y), m_Angle);
    atEnd.Set(b2Vector2(m_End.x, m_End.y), m_Angle);
    b2Bounds endBounds;
    shape->ComputeBounds(&m_Bounds, atStart, 0);
    shape->ComputeBounds(&endBounds, atEnd, 0);
    m_Bounds.Combine(endBounds);
    m_TOIInput.proxyA.Set(shape, 0);
    b2MotionSweep& sweep = m_TOIInput.sweepA;
    sweep.localCenter.SetZero();
    sweep.c0 = atStart.p;
    sweep.c = atEnd.p;
    sweep.a0 = sweep.a = m_Angle;
    sweep.alpha0 = 0.0f;
    m_TOIInput.tMax = 1.0f;
    m_SetUp = true;
}

bool Cast2DQueryBase::ReportProxy(b2FixtureProxy* proxy)
{
    b2ShapeBinding* fixture = proxy->fixture;
    if (fixture->IsSensor() && !m_HitTriggers)
        return true;
    const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || collider == m_IgnoreCollider)
        return true;
    if (m_IgnoreBody != nullptr && fixture->GetBody() == m_IgnoreBody)
        return true;
    if (!PassesQueryFilter2D(collider, m_LayerMask, m_Depth))
        return true;
    Candidate candidate;
    candidate.proxy = proxy;
    candidate.fraction = kMaxFloat;
    candidate.distance = 0.0f;
    candidate.position.SetZero();
    candidate.angle = 0.0f;
    candidate.bodyTransform = fixture->GetBody()->GetTransform();
    m_Candidates.push_back(candidate);
    return true;
}

int Cast2DQueryBase::Run(bool startInColliders, dynamic_array<RaycastHit2D>& hits)
{
    hits.clear();
    m_Candidates.clear();
    b2PhysicsWorld* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    if (!m_SetUp)
        SetUp();
    m_HitTriggers = HitTriggers();
    const bool startInside = startInColliders || StartInCollidersSetting();
    world->QueryBounds(static_cast<b2QueryProxyCallback*>(this), m_Bounds);

    b2Shape* shape = m_Fixture.m_shape;
    b2Pose atStart;
    atStart.Set(b2Vector2(m_Start.x, m_Start.y), m_Angle);
    size_t kept = 0;
    for (size_t i = 0; i < m_Candidates.size(); ++i)
    {
        Candidate candidate = m_Candidates[i];
        b2ShapeBinding* other = candidate.proxy->fixture;
        m_TOIInput.proxyB.Set(other->GetShape(), candidate.proxy->childIndex);
        b2MotionSweep& rest = m_TOIInput.sweepB;
        rest.localCenter.SetZero();
        rest.c0 = rest.c = candidate.bodyTransform.p;
        rest.a0 = rest.a = candidate.bodyTransform.q.GetAngle();
        rest.alpha0 = 0.0f;
        b2TOIOutput output;
        b2ComputeTimeOfImpact(&output, &m_TOIInput);
        bool keep = false;
        if (output.state == b2TOIOutput::e_touching)
            keep = !(output.t <= 1.1920929e-6f && !startInside &&
                     b2TestShapeOverlap(shape, 0, other->GetShape(), candidate.proxy->childIndex, atStart,
                                        candidate.bodyTransform));
        else if (output.state == b2TOIOutput::e_overlapped)
            keep = startInside;
        if (!keep)
            continue;
        const float t = output.state == b2TOIOutput::e_overlapped ? 0.0f : output.t;
        b2Pose at;
        m_TOIInput.sweepA.GetTransform(&at, t);
        candidate.position = at.p;
        candidate.angle = m_Angle;
        candidate.distance = (at.p - atStart.p).Length();
        candidate.fraction = t;
        m_Candidates[kept++] = candidate;
    }
    m_Candidates.resize_uninitialized(kept);
    StableSort(m_Candidates.begin(), m_Candidates.end(),
               [](const Candidate& a, const Candidate& b) { return a.fraction < b.fraction; });

    for (const Candidate& candidate : m_Candidates)
    {
        b2ShapeBinding* other = candidate.proxy->fixture;
        Collider2D* collider = static_cast<Collider2D*>(other->GetUserData());
        RaycastHit2D* existing = nullptr;
        for (RaycastHit2D& hit : hits)
            if (hit.collider == collider)
                existing = &hit;
        if (existing != nullptr && existing->fraction <= candidate.fraction)
            continue;
        b2Contact* contact = b2Contact::Create(&m_Fixture, 0, other, candidate.proxy->childIndex, &m_Allocator);
        if (contact == nullptr)
            continue;
        const bool castIsA = contact->GetFixtureA() == &m_Fixture;
        b2Pose castPose;
        castPose.Set(candidate.position, candidate.angle);
        const b2Pose& xfA = castIsA ? castPose : candidate.bodyTransform;
        const b2Pose& xfB = castIsA ? candidate.bodyTransform : castPose;
        b2ContactManifold* manifold = contact->GetManifold();
        contact->Evaluate(manifold, xfA, xfB);
        if (manifold->pointCount > 0)
        {
            b2WorldContactManifold world;
            world.Initialize(manifold, xfA, manifold->radiusA, xfB, manifold->radiusB);
            RaycastHit2D hit;
            hit.collider = collider;
            const b2Vector2 normal = castIsA ? -world.normal : world.normal;
            hit.normal = Vector2f(normal.x, normal.y);
            hit.distance = candidate.distance;
            hit.fraction = candidate.fraction;
            hit.centroid = Vector2f(candidate.position.x, candidate.position.y);
            b2Vector2 point = world.points[0];
            if (manifold->pointCount > 1)
            {
                if (std::fabs(world.separations[0] - world.separations[1]) <= 2.5e-5f)
                    point = 0.5f * (world.points[0] + world.points[1]);
                else if (world.separations[1] < world.separations[0])
                    point = world.points[1];
            }
            hit.point = Vector2f(point.x, point.y);
            if (existing != nullptr)
                *existing = hit;
            else
                hits.push_back(hit);
        }
        // No points: destroying wakes no body (the cast fixture has none).
        manifold->pointCount = 0;
        b2Contact::Destroy(contact, &m_Allocator);
    }
    return static_cast<int>(hits.size());
}

// ---- Calls ------------------------------------------------------------------------------

namespace Physics2D
{
int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, uint32_t layerMask, float minDepth,
            float maxDepth, RaycastHit2D* outHits, int maxHits, const Collider2D* ignore, bool startInColliders)
{
    if (maxHits <= 0 || outHits == nullptr)
        return 0;
    // Nothing sensible starts at or heads towards a non-finite place, nor runs a NaN length.
    if (!Finite(origin.x) || !Finite(origin.y) || !Finite(direction.x) || !Finite(direction.y) || !Usable(distance))
        return 0;
    const Vector2f unit = NormalizedOrZero(direction);
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float length = infinite ? kInfiniteDistance : distance;
    Vector2f end = origin + unit * length;
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + unit * kInfiniteDistance;
    Physics2DWorldState* state = GetPhysics2DWorldState();
    const bool reuse = state != nullptr && !state->rayHitsBusy;
    dynamic_array<RaycastHit2D> own(kMemTempAlloc);
    dynamic_array<RaycastHit2D>& hits = reuse ? state->rayHits : own;
    if (reuse)
    {
        state->rayHitsBusy = true;
        hits.clear();
    }
    Raycast2DQuery query(layerMask, minDepth, maxDepth, ignore);
    query.Run(origin, end, startInColliders, hits);
    const int count = CopyOut(hits, outHits, maxHits, infinite);
    if (reuse)
        state->rayHitsBusy = false;
    return count;
}

namespace
{
// No shape in the broadphase: no query can meet anything (a 3D scene's mouse rays ask every frame).
bool NoShapes()
{
    const b2PhysicsWorld* world = GetPhysics2DWorld();
    return world == nullptr || world->GetProxyCount() == 0;
}
} // namespace

int GetRayIntersectionAll(const Ray& ray, float distance, uint32_t layerMask, dynamic_array<RaycastHit2D>& outHits)
{
    outHits.clear();
    if (NoShapes())
        return 0;
    const Vector3f& o = ray.origin;
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z) || !Usable(distance))
        return 0;
    const float directionLength = Magnitude(ray.direction);
    if (!std::isfinite(directionLength) || directionLength <= 0.0f)
        return 0;
    const Vector3f d = ray.direction / directionLength;
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float length = infinite ? kInfiniteDistance : distance;
    const float endDepth = o.z + d.z * length;
    if (!(std::fabs(o.z - endDepth) > 1e-6f))
        return 0;

    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Raycast2DQuery query(layerMask, o.z, endDepth, nullptr);
    query.Run(Vector2f(o.x, o.y), Vector2f(o.x + d.x * length, o.y + d.y * length), true, hits);
    const bool ascending = d.z > 0.0f;
    StableSort(hits.begin(), hits.end(), [ascending](const RaycastHit2D& a, const RaycastHit2D& b) {
        return ascending ? DepthOf(*a.collider) < DepthOf(*b.collider) : DepthOf(*a.collider) > DepthOf(*b.collider);
    });

    const Ray unitRay(o, d);
    for (const RaycastHit2D& found : hits)
    {
        const float z = DepthOf(*found.collider);
        // The collider's plane, its normal against the ray's travel.
        const Plane plane(0.0f, 0.0f, ascending ? -1.0f : 1.0f, ascending ? z : -z);
        float t = 0.0f;
        if (!IntersectRayPlane(unitRay, plane, t))
            continue;
        const Vector3f meet = unitRay.GetPoint(t);
        if (!found.collider->OverlapPoint(Vector2f(meet.x, meet.y)))
            continue;
        RaycastHit2D hit = found;
        hit.point = Vector2f(meet.x, meet.y);
        hit.distance = hit.fraction = infinite ? t : t / length;
        outHits.push_back(hit);
    }
    return static_cast<int>(outHits.size());
}

int GetRayIntersectionNonAlloc(const Ray& ray, float distance, uint32_t layerMask, RaycastHit2D* outHits, int capacity)
{
    if (capacity <= 0 || outHits == nullptr || NoShapes())
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersectionAll(ray, distance, layerMask, hits);
    const int count = std::min<int>(capacity, static_cast<int>(hits.size()));
    std::copy(hits.begin(), hits.begin() + count, outHits);
    return count;
}

int CircleCast(const Vector2f& origin, const Vector2f& direction, uint32_t layerMask, const Collider2D* ignore,
               bool ignoreOwnBody, RaycastHit2D* outHits, int maxHits, float radius, float distance, float minDepth,
               float maxDepth)
{
    if (!(radius > 1e-4f) || !std::isfinite(radius) || maxHits <= 0 || outHits == nullptr)
        return 0;
    if (!Finite(origin.x) || !Finite(origin.y) || !Finite(direction.x) || !Finite(direction.y) || !Usable(distance))
        return 0;
    const Vector2f unit = NormalizedOrZero(direction);
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float length = infinite ? kInfiniteDistance : distance;
    Vector2f end = origin + unit * length;
    if (!Finite(end.x) || !Finite(end.y))
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    CircleCast2DQuery query(origin, end, radius, layerMask, minDepth, maxDepth, ignore, ignoreOwnBody);
    query.Run(false, hits);
    return CopyOut(hits, outHits, maxHits, infinite);
}

int OverlapPoint(const Vector2f& point, uint32_t layerMask, const Collider2D* ignore,
                 dynamic_array<Collider2D*>& outColliders, float minDepth, float maxDepth)
{
    outColliders.clear();
    if (!Finite(point.x) || !Finite(point.y))
        return 0;
    OverlapPointQuery2D query(point, layerMask, minDepth, maxDepth, ignore);
    query.Run(outColliders);
    return static_cast<int>(outColliders.size());
}

void SetQueriesStartInColliders(bool value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetQueriesStartInColliders(value);
}

bool GetQueriesStartInColliders()
{
    return StartInCollidersSetting();
}
} // namespace Physics2D
