#pragma once
// Physics2DQuery: the queries of the 2D world: a ray (Physics2D::Raycast), a 3D ray against the
// 2D colliders at their depths (Physics2D::GetRayIntersectionAll/NonAlloc), a moving circle
// (Physics2D::CircleCast) and a point (Physics2D::OverlapPoint). Three query objects run on the
// core world's ray cast and bounds queries: Raycast2DQuery, CircleCast2DQuery (on
// Cast2DQueryBase) and OverlapPointQuery2D.
//
//     RaycastHit2D hit;
//     if (Physics2D::Raycast(origin, Vector2f(0, -1), 10, kDefaultRaycastLayers2D, -kInf, kInf, &hit, 1) == 1)
//         Land(hit.point, hit.collider);
//     dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
//     Physics2D::GetRayIntersectionAll(Ray(eye, forward), kInf, -5, hits);   // nearest depth first
//
// Every query filters by layer mask, by depth (the world z of the collider's transform, range
// inclusive, infinite ends stand for the largest float), by "m_QueriesHitTriggers" and by an
// optional collider to ignore, and reports at most one hit per collider. Sorts (by fraction, by
// depth) are stable: equal keys keep the order the world reported them in, so results repeat run
// to run. Non-finite origins, directions, distances and radii give no hit.
//
// Main thread only; query objects live on the stack for one call.
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Core/b2Body.h"
#include "Runtime/Physics2D/Core/b2Distance.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/RaycastHit2D.h"

class Collider2D;
class Rigidbody2D;
struct Ray;

// A depth range [minimum, maximum] on the colliders' world z; infinite ends become the largest
// float and a reversed range is swapped.
struct Depth2DRange
{
    float minimum;
    float maximum;
    Depth2DRange(float minDepth, float maxDepth);
    bool Contains(const Collider2D& collider) const;
};

// The filters every query applies to a collider (not the trigger test, which needs the fixture).
bool PassesQueryFilter2D(const Collider2D* collider, uint32_t layerMask, const Depth2DRange& depth);

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(uint32_t layerMask, float minDepth, float maxDepth, const Collider2D* ignore);
    // The ray from start to end; appends to hits (one per collider, sorted by fraction).
    void Run(const Vector2f& start, const Vector2f& end, bool startInColliders, dynamic_array<RaycastHit2D>& hits);
    float ReportShapeBinding(b2ShapeBinding* fixture, const b2Vector2& point, const b2Vector2& normal,
                             float fraction) override;

private:
    uint32_t m_LayerMask;
    Depth2DRange m_Depth;
    const Collider2D* m_Ignore;
    bool m_HitTriggers = true;
    Vector2f m_Start = Vector2f(0, 0);
    Vector2f m_End = Vector2f(0, 0);
    dynamic_array<RaycastHit2D>* m_Hits = nullptr;
};

class Cast2DQueryBase : public b2QueryProxyCallback
{
public:
    Cast2DQueryBase(const Vector2f& start, const Vector2f& end, float angle, uint32_t layerMask, float minDepth,
                    float maxDepth, const Collider2D* ignore, bool ignoreOwnBody);
    ~Cast2DQueryBase() override;
    bool ReportProxy(b2FixtureProxy* proxy) override;
    // The cast shape (local to the cast's pose).
    virtual b2Shape* GetShape() = 0;
    // Fills hits (cleared first) and returns their number.
    int Run(bool startInColliders, dynamic_array<RaycastHit2D>& hits);

private:
    struct Candidate
    {
        b2FixtureProxy* proxy;
        float fraction;
        float distance;
        b2Vector2 position;
        float angle;
        b2Pose bodyTransform;
    };
    void SetUp();

    Vector2f m_Start;
    Vector2f m_End;
    float m_Angle;
    uint32_t m_LayerMask;
    Depth2DRange m_Depth;
    bool m_SetUp = false;
    bool m_HitTriggers = true;
    b2ShapeBinding m_Fixture; // the cast shape's own fixture, on no body
    b2Bounds m_Bounds;
    b2TOIInput m_TOIInput;
    b2SmallBlockPool m_Allocator;
    dynamic_array<Candidate> m_Candidates;
    const Collider2D* m_IgnoreCollider;
    const b2RigidBody* m_IgnoreBody = nullptr;
};

class CircleCast2DQuery : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(const Vector2f& start, const Vector2f& end, float radius, uint32_t layerMask, float minDepth,
                      float maxDepth, const Collider2D* ignore, bool ignoreOwnBody)
        : Cast2DQueryBase(start, end, 0.0f, layerMask, minDepth, maxDepth, ignore, ignoreOwnBody), m_Radius(radius)
    {
    }
    b2Shape* GetShape() override
    {
        m_Circle.m_radius = m_Radius;
        return &m_Circle;
    }

private:
    b2CircleShape m_Circle;
    float m_Radius;
};

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, uint32_t layerMask, float minDepth, float maxDepth,
                        const Collider2D* ignore);
    // Clears results, appends each collider containing the point once, sorted by depth.
    void Run(dynamic_array<Collider2D*>& results);
    bool ReportShapeBinding(b2ShapeBinding* fixture) override;

private:
    Vector2f m_Point;
    uint32_t m_LayerMask;
    Depth2DRange m_Depth;
    const Collider2D* m_Ignore;
    bool m_HitTriggers = true;
    dynamic_array<Collider2D*>* m_Results = nullptr;
};

namespace Physics2D
{
// The length an infinite distance stands for.
constexpr float kInfiniteDistance = 100000.0f;

// Writes at most maxHits hits, nearest first; returns the count. An infinite distance reports
// fractions as distances along the ray (fraction * 100000).
int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, uint32_t layerMask, float minDepth,
            float maxDepth, RaycastHit2D* outHits, int maxHits, const Collider2D* ignore = nullptr,
            bool startInColliders = false);
// The hits of a 3D ray against the 2D colliders, ordered along the ray; returns their number.
int GetRayIntersectionAll(const Ray& ray, float distance, uint32_t layerMask, dynamic_array<RaycastHit2D>& outHits);
int GetRayIntersectionNonAlloc(const Ray& ray, float distance, uint32_t layerMask, RaycastHit2D* outHits, int capacity);
int CircleCast(const Vector2f& origin, const Vector2f& direction, uint32_t layerMask, const Collider2D* ignore,
               bool ignoreOwnBody, RaycastHit2D* outHits, int maxHits, float radius, float distance, float minDepth,
               float maxDepth);
int OverlapPoint(const Vector2f& point, uint32_t layerMask, const Collider2D* ignore,
                 dynamic_array<Collider2D*>& outColliders, float minDepth, float maxDepth);
// "m_QueriesStartInColliders" of the settings (nothing else changes).
void SetQueriesStartInColliders(bool value);
bool GetQueriesStartInColliders();
} // namespace Physics2D
