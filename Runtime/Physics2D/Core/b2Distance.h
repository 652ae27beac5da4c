#pragma once
// Closest distance between two convex shape children (GJK on their vertex sets, radii applied
// afterwards) and the time of impact of two moving shapes over a step (conservative
// advancement with separating-axis functions).
//
//     b2DistanceInput input;
//     input.proxyA.Set(&circle, 0);
//     input.proxyB.Set(&box, 0);
//     input.transformA = xfA, input.transformB = xfB, input.useRadii = true;
//     b2GjkCache cache = {};
//     b2DistanceOutput output;
//     b2ComputeDistance(&output, &cache, &input);

#include "Runtime/Physics2D/Core/b2Shapes.h"

struct b2ConvexProxy
{
    b2ConvexProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}
    // A copy of a chain proxy points at its own two-point buffer.
    b2ConvexProxy(const b2ConvexProxy& other) { *this = other; }
    b2ConvexProxy& operator=(const b2ConvexProxy& other)
    {
        m_buffer[0] = other.m_buffer[0];
        m_buffer[1] = other.m_buffer[1];
        m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
        m_count = other.m_count;
        m_radius = other.m_radius;
        return *this;
    }
    void Set(const b2Shape* shape, int index);
    int GetSupport(const b2Vector2& d) const
    {
        int bestIndex = 0;
        float bestValue = b2Dot(m_vertices[0], d);
        for (int i = 1; i < m_count; ++i)
        {
            float value = b2Dot(m_vertices[i], d);
            if (value > bestValue)
            {
                bestIndex = i;
                bestValue = value;
            }
        }
        return bestIndex;
    }
    const b2Vector2& GetVertex(int index) const { return m_vertices[index]; }

    b2Vector2 m_buffer[2];
    const b2Vector2* m_vertices;
    int32_t m_count;
    float m_radius;
};

struct b2GjkCache
{
    float metric;
    uint16_t count;
    uint8_t indexA[3];
    uint8_t indexB[3];
};

struct b2DistanceInput
{
    b2ConvexProxy proxyA;
    b2ConvexProxy proxyB;
    b2Pose transformA;
    b2Pose transformB;
    bool useRadii;
};

struct b2DistanceOutput
{
    b2Vector2 pointA;
    b2Vector2 pointB;
    float distance;
    int32_t iterations;
};

void b2ComputeDistance(b2DistanceOutput* output, b2GjkCache* cache, const b2DistanceInput* input);

// True when the two children are closer than ten epsilons, radii included.
bool b2TestShapeOverlap(const b2Shape* shapeA, int indexA, const b2Shape* shapeB, int indexB, const b2Pose& xfA,
                        const b2Pose& xfB);

struct b2TOIInput
{
    b2ConvexProxy proxyA;
    b2ConvexProxy proxyB;
    b2MotionSweep sweepA;
    b2MotionSweep sweepB;
    float tMax;
};

struct b2TOIOutput
{
    enum State
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };
    State state;
    float t;
};

void b2ComputeTimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);

// Time spent in the last time-of-impact call, in milliseconds.
extern float b2_lastTOITime;
