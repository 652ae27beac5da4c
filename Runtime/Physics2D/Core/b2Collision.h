#pragma once
// The narrow phase: for one pair of shapes at given transforms, a contact manifold of at most two
// points stored in the shapes' local frames, matched frame to frame by feature ids.
//
//     b2ContactManifold manifold;
//     manifold.radiusA = boxA.m_radius, manifold.radiusB = boxB.m_radius;
//     CollidePolygonPair(&manifold, &boxA, xfA, &boxB, xfB);
//     b2WorldContactManifold world;
//     world.Initialize(&manifold, xfA, manifold.radiusA, xfB, manifold.radiusB);
//
// The capsule pairs are built from the classic routines plus acceptance tests on the normal;
// they may lower the manifold's skin radii, which the solver then uses.

#include "Runtime/Physics2D/Core/b2Shapes.h"

#include <cstring>

struct b2FeaturePair
{
    enum Type
    {
        e_vertex = 0,
        e_face = 1
    };
    uint8_t indexA;
    uint8_t indexB;
    uint8_t typeA;
    uint8_t typeB;

    uint32_t Key() const
    {
        uint32_t key;
        std::memcpy(&key, this, sizeof(key));
        return key;
    }
    void Clear() { indexA = indexB = typeA = typeB = 0; }
};

struct b2ManifoldPoint
{
    b2Vector2 localPoint;
    float normalImpulse;
    float tangentImpulse;
    b2FeaturePair id;
};

struct b2ContactManifold
{
    enum Type
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };
    b2ManifoldPoint points[b2_maxManifoldPoints];
    b2Vector2 localNormal;
    b2Vector2 localPoint;
    int32_t type;
    int32_t pointCount;
    float radiusA;
    float radiusB;
};

struct b2WorldContactManifold
{
    void Initialize(const b2ContactManifold* manifold, const b2Pose& xfA, float radiusA, const b2Pose& xfB,
                    float radiusB);
    b2Vector2 normal;
    b2Vector2 points[b2_maxManifoldPoints];
    float separations[b2_maxManifoldPoints];
};

struct b2ClipVertex
{
    b2Vector2 v;
    b2FeaturePair id;
};

int ClipSegmentAtPlane(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vector2& normal, float offset,
                       int vertexIndexA);

void CollideCirclePair(b2ContactManifold* manifold, const b2CircleShape* circleA, const b2Pose& xfA,
                       const b2CircleShape* circleB, const b2Pose& xfB);
void CollidePolygonCircle(b2ContactManifold* manifold, const b2PolygonShape* polygonA, const b2Pose& xfA,
                          const b2CircleShape* circleB, const b2Pose& xfB);
void CollidePolygonPair(b2ContactManifold* manifold, const b2PolygonShape* polygonA, const b2Pose& xfA,
                        const b2PolygonShape* polygonB, const b2Pose& xfB);
void CollideEdgeCircle(b2ContactManifold* manifold, const b2EdgeShape* edgeA, const b2Pose& xfA,
                       const b2CircleShape* circleB, const b2Pose& xfB);
void CollideEdgePolygon(b2ContactManifold* manifold, const b2EdgeShape* edgeA, const b2Pose& xfA,
                        const b2PolygonShape* polygonB, const b2Pose& xfB);

// The capsule pairs: candidates in order, the first accepted one is the result.
void CollideCapsuleCircle(b2ContactManifold* manifold, const b2CapsuleShape* capsuleA, const b2Pose& xfA,
                          const b2CircleShape* circleB, const b2Pose& xfB);
void CollidePolygonCapsule(b2ContactManifold* manifold, const b2PolygonShape* polygonA, const b2Pose& xfA,
                           const b2CapsuleShape* capsuleB, const b2Pose& xfB);
void CollideEdgeCapsule(b2ContactManifold* manifold, const b2EdgeShape* edgeA, const b2Pose& xfA,
                        const b2CapsuleShape* capsuleB, const b2Pose& xfB);
void CollideChainCapsule(b2ContactManifold* manifold, const b2ChainShape* chainA, int childIndex, const b2Pose& xfA,
                         const b2CapsuleShape* capsuleB, const b2Pose& xfB);
void CollideCapsulePair(b2ContactManifold* manifold, const b2CapsuleShape* capsuleA, const b2Pose& xfA,
                        const b2CapsuleShape* capsuleB, const b2Pose& xfB);
// Chain children against circles and polygons.
void CollideChainCircle(b2ContactManifold* manifold, const b2ChainShape* chainA, int childIndex, const b2Pose& xfA,
                        const b2CircleShape* circleB, const b2Pose& xfB);
void CollideChainPolygon(b2ContactManifold* manifold, const b2ChainShape* chainA, int childIndex, const b2Pose& xfA,
                         const b2PolygonShape* polygonB, const b2Pose& xfB);

// The capsule candidate that produced the last capsule manifold (1-based as the candidates are
// listed; 0 when none was accepted). Tests read it to see which candidate won.
extern int b2_lastCapsuleCandidate;
