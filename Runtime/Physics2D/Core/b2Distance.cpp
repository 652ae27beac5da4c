#include "Runtime/Physics2D/Core/b2Distance.h"

#include <cfloat>

float b2_lastTOITime = 0.0f;

void b2ConvexProxy::Set(const b2Shape* shape, int index)
{
    switch (shape->GetType())
    {
        case b2Shape::e_circle:
        {
            const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
            m_vertices = &circle->m_p;
            m_count = 1;
            m_radius = circle->m_radius;
            break;
        }
        case b2Shape::e_polygon:
        {
            const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
            m_vertices = polygon->m_vertices;
            m_count = polygon->m_count;
            m_radius = polygon->m_radius;
            break;
        }
        case b2Shape::e_chain:
        {
            const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
            m_buffer[0] = chain->m_vertices[index];
            m_buffer[1] = index + 1 < chain->m_count ? chain->m_vertices[index + 1] : chain->m_vertices[0];
            m_vertices = m_buffer;
            m_count = 2;
            m_radius = chain->m_radius;
            break;
        }
        case b2Shape::e_edge:
        {
            const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
            m_vertices = &edge->m_vertex1;
            m_count = 2;
            m_radius = edge->m_radius;
            break;
        }
        case b2Shape::e_capsule:
        {
            const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
            m_vertices = &capsule->m_vertex1;
            m_count = 2;
            m_radius = capsule->m_radius;
            break;
        }
        default:
            m_vertices = nullptr;
            m_count = 0;
            m_radius = 0.0f;
            break;
    }
}

namespace
{
struct SimplexVertex
{
    b2Vector2 wA;
    b2Vector2 wB;
    b2Vector2 w;
    float a;
    int indexA;
    int indexB;
};

struct Simplex
{
    SimplexVertex m_v1, m_v2, m_v3;
    int m_count;

    void ReadCache(const b2GjkCache* cache, const b2ConvexProxy* proxyA, const b2Pose& transformA,
                   const b2ConvexProxy* proxyB, const b2Pose& transformB)
    {
        m_count = cache->count > 3 ? 3 : cache->count;
        SimplexVertex* vertices = &m_v1;
        for (int i = 0; i < m_count; ++i)
        {
            SimplexVertex* v = vertices + i;
            v->indexA = cache->indexA[i] < proxyA->m_count ? cache->indexA[i] : 0;
            v->indexB = cache->indexB[i] < proxyB->m_count ? cache->indexB[i] : 0;
            b2Vector2 wALocal = proxyA->GetVertex(v->indexA);
            b2Vector2 wBLocal = proxyB->GetVertex(v->indexB);
            v->wA = b2Mul(transformA, wALocal);
            v->wB = b2Mul(transformB, wBLocal);
            v->w = v->wB - v->wA;
            v->a = 0.0f;
        }
        if (m_count > 1)
        {
            float metric1 = cache->metric;
            float metric2 = GetMetric();
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < b2_epsilon)
                m_count = 0;
        }
        if (m_count == 0)
        {
            SimplexVertex* v = vertices + 0;
            v->indexA = 0;
            v->indexB = 0;
            v->wA = b2Mul(transformA, proxyA->GetVertex(0));
            v->wB = b2Mul(transformB, proxyB->GetVertex(0));
            v->w = v->wB - v->wA;
            v->a = 1.0f;
            m_count = 1;
        }
    }

    void WriteCache(b2GjkCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = static_cast<uint16_t>(m_count);
        const SimplexVertex* vertices = &m_v1;
        for (int i = 0; i < m_count; ++i)
        {
            cache->indexA[i] = static_cast<uint8_t>(vertices[i].indexA);
            cache->indexB[i] = static_cast<uint8_t>(vertices[i].indexB);
        }
    }

    b2Vector2 GetSearchDirection() const
    {
        switch (m_count)
        {
            case 1: return -m_v1.w;
            case 2:
            {
                b2Vector2 e12 = m_v2.w - m_v1.w;
                float sgn = b2Cross(e12, -m_v1.w);
                if (sgn > 0.0f)
                    return b2Cross(1.0f, e12);
                return b2Cross(e12, 1.0f);
            }
            default: return b2Vector2(0.0f, 0.0f);
        }
    }

    void GetWitnessPoints(b2Vector2* pA, b2Vector2* pB) const
    {
        switch (m_count)
        {
            case 1:
                *pA = m_v1.wA;
                *pB = m_v1.wB;
                break;
            case 2:
                *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
                *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
                break;
            case 3:
                *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
                *pB = *pA;
                break;
            default:
                pA->SetZero();
                pB->SetZero();
                break;
        }
    }

    float GetMetric() const
    {
        switch (m_count)
        {
            case 2: return b2Distance(m_v1.w, m_v2.w);
            case 3: return b2Cross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
            default: return 0.0f;
        }
    }

    void Solve2()
    {
        b2Vector2 w1 = m_v1.w;
        b2Vector2 w2 = m_v2.w;
        b2Vector2 e12 = w2 - w1;
        float d12_2 = -b2Dot(w1, e12);
        if (d12_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }
        float d12_1 = b2Dot(w2, e12);
        if (d12_1 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            m_v1 = m_v2;
            return;
        }
        float inv_d12 = 1.0f / (d12_1 + d12_2);
        m_v1.a = d12_1 * inv_d12;
        m_v2.a = d12_2 * inv_d12;
        m_count = 2;
    }

    void Solve3()
    {
        b2Vector2 w1 = m_v1.w;
        b2Vector2 w2 = m_v2.w;
        b2Vector2 w3 = m_v3.w;
        b2Vector2 e12 = w2 - w1;
        float d12_1 = b2Dot(w2, e12);
        float d12_2 = -b2Dot(w1, e12);
        b2Vector2 e13 = w3 - w1;
        float d13_1 = b2Dot(w3, e13);
        float d13_2 = -b2Dot(w1, e13);
        b2Vector2 e23 = w3 - w2;
        float d23_1 = b2Dot(w3, e23);
        float d23_2 = -b2Dot(w2, e23);
        float n123 = b2Cross(e12, e13);
        float d123_1 = n123 * b2Cross(w2, w3);
        float d123_2 = n123 * b2Cross(w3, w1);
        float d123_3 = n123 * b2Cross(w1, w2);

        if (d12_2 <= 0.0f && d13_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }
        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
        {
            float inv_d12 = 1.0f / (d12_1 + d12_2);
            m_v1.a = d12_1 * inv_d12;
            m_v2.a = d12_2 * inv_d12;
            m_count = 2;
            return;
        }
        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
        {
            float inv_d13 = 1.0f / (d13_1 + d13_2);
            m_v1.a = d13_1 * inv_d13;
            m_v3.a = d13_2 * inv_d13;
            m_count = 2;
            m_v2 = m_v3;
            return;
        }
        if (d12_1 <= 0.0f && d23_2 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            m_v1 = m_v2;
            return;
        }
        if (d13_1 <= 0.0f && d23_1 <= 0.0f)
        {
            m_v3.a = 1.0f;
            m_count = 1;
            m_v1 = m_v3;
            return;
        }
        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
        {
            float inv_d23 = 1.0f / (d23_1 + d23_2);
            m_v2.a = d23_1 * inv_d23;
            m_v3.a = d23_2 * inv_d23;
            m_count = 2;
            m_v1 = m_v3;
            return;
        }
        float inv_d123 = 1.0f / (d123_1 + d123_2 + d123_3);
        m_v1.a = d123_1 * inv_d123;
        m_v2.a = d123_2 * inv_d123;
        m_v3.a = d123_3 * inv_d123;
        m_count = 3;
    }
};
} // namespace

void b2ComputeDistance(b2DistanceOutput* output, b2GjkCache* cache, const b2DistanceInput* input)
{
    const b2ConvexProxy* proxyA = &input->proxyA;
    const b2ConvexProxy* proxyB = &input->proxyB;
    b2Pose transformA = input->transformA;
    b2Pose transformB = input->transformB;

    Simplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);
    SimplexVertex* vertices = &simplex.m_v1;
    const int kMaxIters = 20;
    int saveA[3], saveB[3];
    int iter = 0;
    while (iter < kMaxIters)
    {
        int saveCount = simplex.m_count;
        for (int i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }
        switch (simplex.m_count)
        {
            case 2: simplex.Solve2(); break;
            case 3: simplex.Solve3(); break;
            default: break;
        }
        if (simplex.m_count == 3)
            break;
        b2Vector2 d = simplex.GetSearchDirection();
        if (d.LengthSquared() < b2_epsilon * b2_epsilon)
            break;
        SimplexVertex* vertex = vertices + simplex.m_count;
        vertex->indexA = proxyA->GetSupport(b2MulT(transformA.q, -d));
        vertex->wA = b2Mul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(b2MulT(transformB.q, d));
        vertex->wB = b2Mul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;
        ++iter;
        bool duplicate = false;
        for (int i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            break;
        ++simplex.m_count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = b2Distance(output->pointA, output->pointB);
    output->iterations = iter;
    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        float rA = proxyA->m_radius;
        float rB = proxyB->m_radius;
        if (output->distance > rA + rB && output->distance > b2_epsilon)
        {
            output->distance -= rA + rB;
            b2Vector2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            b2Vector2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

bool b2TestShapeOverlap(const b2Shape* shapeA, int indexA, const b2Shape* shapeB, int indexB, const b2Pose& xfA,
                        const b2Pose& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;
    b2GjkCache cache;
    cache.count = 0;
    cache.metric = 0.0f;
    b2DistanceOutput output;
    b2ComputeDistance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}

// Time of impact.

namespace
{
struct SeparationFunction
{
    enum Type
    {
        e_points,
        e_faceA,
        e_faceB
    };

    float Initialize(const b2GjkCache* cache, const b2ConvexProxy* proxyA, const b2MotionSweep& sweepA,
                     const b2ConvexProxy* proxyB, const b2MotionSweep& sweepB, float t1)
    {
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        int count = cache->count;
        m_sweepA = sweepA;
        m_sweepB = sweepB;
        b2Pose xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);
        if (count == 1)
        {
            m_type = e_points;
            b2Vector2 pointA = b2Mul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
            b2Vector2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
            m_axis = pointB - pointA;
            float s = m_axis.Normalize();
            m_localPoint.SetZero();
            return s;
        }
        if (cache->indexA[0] == cache->indexA[1])
        {
            m_type = e_faceB;
            b2Vector2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            b2Vector2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
            m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
            m_axis.Normalize();
            b2Vector2 normal = b2Mul(xfB.q, m_axis);
            m_localPoint = 0.5f * (localPointB1 + localPointB2);
            b2Vector2 pointB = b2Mul(xfB, m_localPoint);
            b2Vector2 pointA = b2Mul(xfA, proxyA->GetVertex(cache->indexA[0]));
            float s = b2Dot(pointA - pointB, normal);
            if (s < 0.0f)
            {
                m_axis = -m_axis;
                s = -s;
            }
            return s;
        }
        m_type = e_faceA;
        b2Vector2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
        b2Vector2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);
        m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
        m_axis.Normalize();
        b2Vector2 normal = b2Mul(xfA.q, m_axis);
        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        b2Vector2 pointA = b2Mul(xfA, m_localPoint);
        b2Vector2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
        float s = b2Dot(pointB - pointA, normal);
        if (s < 0.0f)
        {
            m_axis = -m_axis;
            s = -s;
        }
        return s;
    }

    float FindMinSeparation(int* indexA, int* indexB, float t) const
    {
        b2Pose xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        switch (m_type)
        {
            case e_points:
            {
                b2Vector2 axisA = b2MulT(xfA.q, m_axis);
                b2Vector2 axisB = b2MulT(xfB.q, -m_axis);
                *indexA = m_proxyA->GetSupport(axisA);
                *indexB = m_proxyB->GetSupport(axisB);
                b2Vector2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
                b2Vector2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
                return b2Dot(pointB - pointA, m_axis);
            }
            case e_faceA:
            {
                b2Vector2 normal = b2Mul(xfA.q, m_axis);
                b2Vector2 pointA = b2Mul(xfA, m_localPoint);
                b2Vector2 axisB = b2MulT(xfB.q, -normal);
                *indexA = -1;
                *indexB = m_proxyB->GetSupport(axisB);
                b2Vector2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
                return b2Dot(pointB - pointA, normal);
            }
            default:
            {
                b2Vector2 normal = b2Mul(xfB.q, m_axis);
                b2Vector2 pointB = b2Mul(xfB, m_localPoint);
                b2Vector2 axisA = b2MulT(xfA.q, -normal);
                *indexB = -1;
                *indexA = m_proxyA->GetSupport(axisA);
                b2Vector2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
                return b2Dot(pointA - pointB, normal);
            }
        }
    }

    float Evaluate(int indexA, int indexB, float t) const
    {
        b2Pose xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        switch (m_type)
        {
            case e_points:
            {
                b2Vector2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
                b2Vector2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
                return b2Dot(pointB - pointA, m_axis);
            }
            case e_faceA:
            {
                b2Vector2 normal = b2Mul(xfA.q, m_axis);
                b2Vector2 pointA = b2Mul(xfA, m_localPoint);
                b2Vector2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
                return b2Dot(pointB - pointA, normal);
            }
            default:
            {
                b2Vector2 normal = b2Mul(xfB.q, m_axis);
                b2Vector2 pointB = b2Mul(xfB, m_localPoint);
                b2Vector2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
                return b2Dot(pointA - pointB, normal);
            }
        }
    }

    const b2ConvexProxy* m_proxyA;
    const b2ConvexProxy* m_proxyB;
    b2MotionSweep m_sweepA, m_sweepB;
    Type m_type;
    b2Vector2 m_localPoint;
    b2Vector2 m_axis;
};
} // namespace

void b2ComputeTimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    b2Stopwatch timer;
    output->state = b2TOIOutput::e_unknown;
    output->t = input->tMax;

    const b2ConvexProxy* proxyA = &input->proxyA;
    const b2ConvexProxy* proxyB = &input->proxyB;
    b2MotionSweep sweepA = input->sweepA;
    b2MotionSweep sweepB = input->sweepB;
    sweepA.Normalize();
    sweepB.Normalize();
    float tMax = input->tMax;
    float totalRadius = proxyA->m_radius + proxyB->m_radius;
    float target = b2MaxF(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    float tolerance = 0.25f * b2_linearSlop;

    float t1 = 0.0f;
    const int kMaxIterations = 20;
    int iter = 0;
    b2GjkCache cache;
    cache.count = 0;
    cache.metric = 0.0f;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    distanceInput.useRadii = false;
    for (;;)
    {
        b2Pose xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);
        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2ComputeDistance(&distanceOutput, &cache, &distanceInput);
        if (distanceOutput.distance <= 0.0f)
        {
            output->state = b2TOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }

        SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);
        bool done = false;
        float t2 = tMax;
        int pushBackIter = 0;
        for (;;)
        {
            int indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);
            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }
            if (s2 > target - tolerance)
            {
                t1 = t2;
                break;
            }
            float s1 = fcn.Evaluate(indexA, indexB, t1);
            if (s1 < target - tolerance)
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }
            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }
            int rootIterCount = 0;
            float a1 = t1, a2 = t2;
            for (;;)
            {
                float t;
                if (rootIterCount & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                ++rootIterCount;
                float s = fcn.Evaluate(indexA, indexB, t);
                if (std::fabs(s - target) < tolerance)
                {
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
                if (rootIterCount == 50)
                    break;
            }
            ++pushBackIter;
            if (pushBackIter == b2_maxPolygonVertices)
                break;
        }
        ++iter;
        if (done)
            break;
        if (iter == kMaxIterations)
        {
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }
    b2_lastTOITime = timer.GetMilliseconds();
}
