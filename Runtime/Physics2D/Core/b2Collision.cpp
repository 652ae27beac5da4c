#include "Runtime/Physics2D/Core/b2Collision.h"

#include <cfloat>

int b2_lastCapsuleCandidate = 0;

void b2WorldContactManifold::Initialize(const b2ContactManifold* manifold, const b2Pose& xfA, float radiusA,
                                        const b2Pose& xfB, float radiusB)
{
    if (manifold->pointCount == 0)
        return;
    switch (manifold->type)
    {
        case b2ContactManifold::e_circles:
        {
            normal.Set(1.0f, 0.0f);
            b2Vector2 pointA = b2Mul(xfA, manifold->localPoint);
            b2Vector2 pointB = b2Mul(xfB, manifold->points[0].localPoint);
            if (b2DistanceSquared(pointA, pointB) > 1.4210855e-14f)
            {
                normal = pointB - pointA;
                normal.Normalize();
            }
            b2Vector2 cA = pointA + radiusA * normal;
            b2Vector2 cB = pointB - radiusB * normal;
            points[0] = 0.5f * (cA + cB);
            separations[0] = b2Dot(cB - cA, normal);
            break;
        }
        case b2ContactManifold::e_faceA:
        {
            normal = b2Mul(xfA.q, manifold->localNormal);
            b2Vector2 planePoint = b2Mul(xfA, manifold->localPoint);
            for (int i = 0; i < manifold->pointCount; ++i)
            {
                b2Vector2 clipPoint = b2Mul(xfB, manifold->points[i].localPoint);
                b2Vector2 cA = clipPoint + (radiusA - b2Dot(clipPoint - planePoint, normal)) * normal;
                b2Vector2 cB = clipPoint - radiusB * normal;
                points[i] = 0.5f * (cA + cB);
                separations[i] = b2Dot(cB - cA, normal);
            }
            break;
        }
        case b2ContactManifold::e_faceB:
        {
            normal = b2Mul(xfB.q, manifold->localNormal);
            b2Vector2 planePoint = b2Mul(xfB, manifold->localPoint);
            for (int i = 0; i < manifold->pointCount; ++i)
            {
                b2Vector2 clipPoint = b2Mul(xfA, manifold->points[i].localPoint);
                b2Vector2 cB = clipPoint + (radiusB - b2Dot(clipPoint - planePoint, normal)) * normal;
                b2Vector2 cA = clipPoint - radiusA * normal;
                points[i] = 0.5f * (cA + cB);
                separations[i] = b2Dot(cA - cB, normal);
            }
            normal = -normal;
            break;
        }
        default: break;
    }
}

int ClipSegmentAtPlane(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vector2& normal, float offset,
                       int vertexIndexA)
{
    int count = 0;
    float distance0 = b2Dot(normal, vIn[0].v) - offset;
    float distance1 = b2Dot(normal, vIn[1].v) - offset;
    if (distance0 <= 0.0f)
        vOut[count++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[count++] = vIn[1];
    if (distance0 * distance1 < 0.0f)
    {
        float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[count].id.indexA = static_cast<uint8_t>(vertexIndexA);
        vOut[count].id.indexB = vIn[0].id.indexB;
        vOut[count].id.typeA = b2FeaturePair::e_vertex;
        vOut[count].id.typeB = b2FeaturePair::e_face;
        ++count;
    }
    return count;
}

void CollideCirclePair(b2ContactManifold* manifold, const b2CircleShape* circleA, const b2Pose& xfA,
                       const b2CircleShape* circleB, const b2Pose& xfB)
{
    manifold->pointCount = 0;
    b2Vector2 pA = b2Mul(xfA, circleA->m_p);
    b2Vector2 pB = b2Mul(xfB, circleB->m_p);
    float distSqr = b2DistanceSquared(pA, pB);
    float radius = circleA->m_radius + circleB->m_radius;
    if (distSqr > radius * radius)
        return;
    manifold->type = b2ContactManifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.Clear();
}

void CollidePolygonCircle(b2ContactManifold* manifold, const b2PolygonShape* polygonA, const b2Pose& xfA,
                          const b2CircleShape* circleB, const b2Pose& xfB)
{
    manifold->pointCount = 0;
    b2Vector2 c = b2Mul(xfB, circleB->m_p);
    b2Vector2 cLocal = b2MulT(xfA, c);
    int normalIndex = 0;
    float separation = -FLT_MAX;
    float radius = polygonA->m_radius + circleB->m_radius;
    int vertexCount = polygonA->m_count;
    const b2Vector2* vertices = polygonA->m_vertices;
    const b2Vector2* normals = polygonA->m_normals;
    for (int i = 0; i < vertexCount; ++i)
    {
        float s = b2Dot(normals[i], cLocal - vertices[i]);
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }
    int vertIndex1 = normalIndex;
    int vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    b2Vector2 v1 = vertices[vertIndex1];
    b2Vector2 v2 = vertices[vertIndex2];

    auto finish = [&](const b2Vector2& normal, const b2Vector2& point) {
        manifold->pointCount = 1;
        manifold->type = b2ContactManifold::e_faceA;
        manifold->localNormal = normal;
        manifold->localPoint = point;
        manifold->points[0].localPoint = circleB->m_p;
        manifold->points[0].id.Clear();
    };
    float u1 = b2Dot(cLocal - v1, v2 - v1);
    float u2 = b2Dot(cLocal - v2, v1 - v2);
    // A centre inside the polygon takes the face. A two-vertex slab has no inside: a centre on
    // its line beyond an end is a vertex contact, not one along the side normal.
    if (separation < b2_epsilon && (vertexCount > 2 || (u1 > 0.0f && u2 > 0.0f)))
    {
        finish(normals[normalIndex], 0.5f * (v1 + v2));
        return;
    }
    if (u1 <= 0.0f)
    {
        if (b2DistanceSquared(cLocal, v1) > radius * radius)
            return;
        b2Vector2 n = cLocal - v1;
        n.Normalize();
        finish(n, v1);
    }
    else if (u2 <= 0.0f)
    {
        if (b2DistanceSquared(cLocal, v2) > radius * radius)
            return;
        b2Vector2 n = cLocal - v2;
        n.Normalize();
        finish(n, v2);
    }
    else
    {
        b2Vector2 faceCenter = 0.5f * (v1 + v2);
        if (b2Dot(cLocal - faceCenter, normals[vertIndex1]) > radius)
            return;
        finish(normals[vertIndex1], faceCenter);
    }
}

namespace
{
float MaxSeparationEdge(int* edgeIndex, const b2PolygonShape* poly1, const b2Pose& xf1, const b2PolygonShape* poly2,
                        const b2Pose& xf2)
{
    int count1 = poly1->m_count;
    int count2 = poly2->m_count;
    const b2Vector2* n1s = poly1->m_normals;
    const b2Vector2* v1s = poly1->m_vertices;
    const b2Vector2* v2s = poly2->m_vertices;
    b2Pose xf = b2MulT(xf2, xf1);
    int bestIndex = 0;
    float maxSeparation = -FLT_MAX;
    for (int i = 0; i < count1; ++i)
    {
        b2Vector2 n = b2Mul(xf.q, n1s[i]);
        b2Vector2 v1 = b2Mul(xf, v1s[i]);
        float si = FLT_MAX;
        for (int j = 0; j < count2; ++j)
        {
            float sij = b2Dot(n, v2s[j] - v1);
            if (sij < si)
                si = sij;
        }
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

void FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Pose& xf1, int edge1,
                      const b2PolygonShape* poly2, const b2Pose& xf2)
{
    int count2 = poly2->m_count;
    const b2Vector2* vertices2 = poly2->m_vertices;
    const b2Vector2* normals2 = poly2->m_normals;
    b2Vector2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, poly1->m_normals[edge1]));
    int index = 0;
    float minDot = FLT_MAX;
    for (int i = 0; i < count2; ++i)
    {
        float dot = b2Dot(normal1, normals2[i]);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    int i1 = index;
    int i2 = i1 + 1 < count2 ? i1 + 1 : 0;
    c[0].v = b2Mul(xf2, vertices2[i1]);
    c[0].id.indexA = static_cast<uint8_t>(edge1);
    c[0].id.indexB = static_cast<uint8_t>(i1);
    c[0].id.typeA = b2FeaturePair::e_face;
    c[0].id.typeB = b2FeaturePair::e_vertex;
    c[1].v = b2Mul(xf2, vertices2[i2]);
    c[1].id.indexA = static_cast<uint8_t>(edge1);
    c[1].id.indexB = static_cast<uint8_t>(i2);
    c[1].id.typeA = b2FeaturePair::e_face;
    c[1].id.typeB = b2FeaturePair::e_vertex;
}

void SwapFeature(b2FeaturePair* id)
{
    b2FeaturePair cf = *id;
    id->indexA = cf.indexB;
    id->indexB = cf.indexA;
    id->typeA = cf.typeB;
    id->typeB = cf.typeA;
}
} // namespace

void CollidePolygonPair(b2ContactManifold* manifold, const b2PolygonShape* polyA, const b2Pose& xfA,
                        const b2PolygonShape* polyB, const b2Pose& xfB)
{
    manifold->pointCount = 0;
    float totalRadius = polyA->m_radius + polyB->m_radius;
    int edgeA = 0;
    float separationA = MaxSeparationEdge(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > totalRadius)
        return;
    int edgeB = 0;
    float separationB = MaxSeparationEdge(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return;

    const b2PolygonShape* poly1;
    const b2PolygonShape* poly2;
    b2Pose xf1, xf2;
    int edge1;
    bool flip;
    const float kTol = 0.1f * b2_linearSlop;
    if (separationB > separationA + kTol)
    {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        manifold->type = b2ContactManifold::e_faceB;
        flip = true;
    }
    else
    {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        manifold->type = b2ContactManifold::e_faceA;
        flip = false;
    }

    b2ClipVertex incidentEdge[2];
    FindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    int count1 = poly1->m_count;
    int iv1 = edge1;
    int iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;
    b2Vector2 v11 = poly1->m_vertices[iv1];
    b2Vector2 v12 = poly1->m_vertices[iv2];
    b2Vector2 localTangent = v12 - v11;
    localTangent.Normalize();
    b2Vector2 localNormal = b2Cross(localTangent, 1.0f);
    b2Vector2 planePoint = 0.5f * (v11 + v12);
    b2Vector2 tangent = b2Mul(xf1.q, localTangent);
    b2Vector2 normal = b2Cross(tangent, 1.0f);
    v11 = b2Mul(xf1, v11);
    v12 = b2Mul(xf1, v12);
    float frontOffset = b2Dot(normal, v11);
    float sideOffset1 = -b2Dot(tangent, v11) + totalRadius;
    float sideOffset2 = b2Dot(tangent, v12) + totalRadius;

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    if (ClipSegmentAtPlane(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1) < 2)
        return;
    if (ClipSegmentAtPlane(clipPoints2, clipPoints1, tangent, sideOffset2, iv2) < 2)
        return;

    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;
    int pointCount = 0;
    for (int i = 0; i < b2_maxManifoldPoints; ++i)
    {
        float separation = b2Dot(normal, clipPoints2[i].v) - frontOffset;
        if (separation <= totalRadius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            cp->localPoint = b2MulT(xf2, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
            if (flip)
                SwapFeature(&cp->id);
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}

void CollideEdgeCircle(b2ContactManifold* manifold, const b2EdgeShape* edgeA, const b2Pose& xfA,
                       const b2CircleShape* circleB, const b2Pose& xfB)
{
    manifold->pointCount = 0;
    b2Vector2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    b2Vector2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
    b2Vector2 e = B - A;
    float u = b2Dot(e, B - Q);
    float v = b2Dot(e, Q - A);
    float radius = edgeA->m_radius + circleB->m_radius;

    b2FeaturePair cf;
    cf.indexB = 0;
    cf.typeB = b2FeaturePair::e_vertex;

    auto finish = [&](int type, const b2Vector2& localNormal, const b2Vector2& localPoint) {
        manifold->pointCount = 1;
        manifold->type = type;
        manifold->localNormal = localNormal;
        manifold->localPoint = localPoint;
        manifold->points[0].id = cf;
        manifold->points[0].localPoint = circleB->m_p;
    };
    if (v <= 0.0f)
    {
        if (b2DistanceSquared(Q, A) > radius * radius)
            return;
        if (edgeA->m_hasVertex0)
        {
            b2Vector2 e1 = A - edgeA->m_vertex0;
            if (b2Dot(e1, A - Q) > 0.0f)
                return;
        }
        cf.indexA = 0;
        cf.typeA = b2FeaturePair::e_vertex;
        finish(b2ContactManifold::e_circles, b2Vector2(0, 0), A);
        return;
    }
    if (u <= 0.0f)
    {
        if (b2DistanceSquared(Q, B) > radius * radius)
            return;
        if (edgeA->m_hasVertex3)
        {
            b2Vector2 e2 = edgeA->m_vertex3 - B;
            if (b2Dot(e2, Q - B) > 0.0f)
                return;
        }
        cf.indexA = 1;
        cf.typeA = b2FeaturePair::e_vertex;
        finish(b2ContactManifold::e_circles, b2Vector2(0, 0), B);
        return;
    }
    float den = b2Dot(e, e);
    b2Vector2 P = (1.0f / den) * (u * A + v * B);
    if (b2DistanceSquared(Q, P) > radius * radius)
        return;
    b2Vector2 n(-e.y, e.x);
    if (b2Dot(n, Q - A) < 0.0f)
        n = -n;
    n.Normalize();
    cf.indexA = 0;
    cf.typeA = b2FeaturePair::e_face;
    finish(b2ContactManifold::e_faceA, n, A);
}

namespace
{
// The edge-polygon collider with ghost-vertex smoothing, in the edge's frame.
struct EdgePolygonCollider
{
    enum AxisType
    {
        e_unknown,
        e_edgeA,
        e_edgeB
    };
    struct Axis
    {
        AxisType type;
        int index;
        float separation;
    };
    struct TempPolygon
    {
        b2Vector2 vertices[b2_maxPolygonVertices];
        b2Vector2 normals[b2_maxPolygonVertices];
        int count;
    };

    TempPolygon m_polygonB;
    b2Pose m_xf;
    b2Vector2 m_centroidB;
    b2Vector2 m_v0, m_v1, m_v2, m_v3;
    b2Vector2 m_normal0, m_normal1, m_normal2;
    b2Vector2 m_normal;
    b2Vector2 m_lowerLimit, m_upperLimit;
    float m_radius;
    bool m_front;

    Axis ComputeEdgeSeparation() const
    {
        Axis axis;
        axis.type = e_edgeA;
        axis.index = m_front ? 0 : 1;
        axis.separation = FLT_MAX;
        for (int i = 0; i < m_polygonB.count; ++i)
        {
            float s = b2Dot(m_normal, m_polygonB.vertices[i] - m_v1);
            if (s < axis.separation)
                axis.separation = s;
        }
        return axis;
    }

    Axis ComputePolygonSeparation() const
    {
        Axis axis;
        axis.type = e_unknown;
        axis.index = -1;
        axis.separation = -FLT_MAX;
        b2Vector2 perp(-m_normal.y, m_normal.x);
        for (int i = 0; i < m_polygonB.count; ++i)
        {
            b2Vector2 n = -m_polygonB.normals[i];
            float s1 = b2Dot(n, m_polygonB.vertices[i] - m_v1);
            float s2 = b2Dot(n, m_polygonB.vertices[i] - m_v2);
            float s = b2MinF(s1, s2);
            if (s > m_radius)
            {
                axis.type = e_edgeB;
                axis.index = i;
                axis.separation = s;
                return axis;
            }
            if (b2Dot(n, perp) >= 0.0f)
            {
                if (b2Dot(n - m_upperLimit, m_normal) < -b2_angularSlop)
                    continue;
            }
            else
            {
                if (b2Dot(n - m_lowerLimit, m_normal) < -b2_angularSlop)
                    continue;
            }
            if (s > axis.separation)
            {
                axis.type = e_edgeB;
                axis.index = i;
                axis.separation = s;
            }
        }
        return axis;
    }

    void SetLimits(bool front, const b2Vector2& fn, const b2Vector2& fl, const b2Vector2& fu, const b2Vector2& bn,
                   const b2Vector2& bl, const b2Vector2& bu)
    {
        m_front = front;
        if (front)
        {
            m_normal = fn;
            m_lowerLimit = fl;
            m_upperLimit = fu;
        }
        else
        {
            m_normal = bn;
            m_lowerLimit = bl;
            m_upperLimit = bu;
        }
    }

    void Collide(b2ContactManifold* manifold, const b2EdgeShape* edgeA, const b2Pose& xfA,
                 const b2PolygonShape* polygonB, const b2Pose& xfB)
    {
        m_xf = b2MulT(xfA, xfB);
        m_centroidB = b2Mul(m_xf, polygonB->m_centroid);
        m_v0 = edgeA->m_vertex0;
        m_v1 = edgeA->m_vertex1;
        m_v2 = edgeA->m_vertex2;
        m_v3 = edgeA->m_vertex3;
        bool hasVertex0 = edgeA->m_hasVertex0;
        bool hasVertex3 = edgeA->m_hasVertex3;

        b2Vector2 edge1 = m_v2 - m_v1;
        edge1.Normalize();
        m_normal1.Set(edge1.y, -edge1.x);
        float offset1 = b2Dot(m_normal1, m_centroidB - m_v1);
        float offset0 = 0.0f, offset2 = 0.0f;
        bool convex1 = false, convex2 = false;
        if (hasVertex0)
        {
            b2Vector2 edge0 = m_v1 - m_v0;
            edge0.Normalize();
            m_normal0.Set(edge0.y, -edge0.x);
            convex1 = b2Cross(edge0, edge1) >= 0.0f;
            offset0 = b2Dot(m_normal0, m_centroidB - m_v0);
        }
        if (hasVertex3)
        {
            b2Vector2 edge2 = m_v3 - m_v2;
            edge2.Normalize();
            m_normal2.Set(edge2.y, -edge2.x);
            convex2 = b2Cross(edge1, edge2) > 0.0f;
            offset2 = b2Dot(m_normal2, m_centroidB - m_v2);
        }

        const b2Vector2 N0 = m_normal0, N1 = m_normal1, N2 = m_normal2;
        if (hasVertex0 && hasVertex3)
        {
            if (convex1 && convex2)
                SetLimits(offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f, N1, N0, N2, -N1, -N1, -N1);
            else if (convex1)
                SetLimits(offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f), N1, N0, N1, -N1, -N2, -N1);
            else if (convex2)
                SetLimits(offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f), N1, N1, N2, -N1, -N1, -N0);
            else
                SetLimits(offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f, N1, N1, N1, -N1, -N2, -N0);
        }
        else if (hasVertex0)
        {
            if (convex1)
                SetLimits(offset0 >= 0.0f || offset1 >= 0.0f, N1, N0, -N1, -N1, N1, -N1);
            else
                SetLimits(offset0 >= 0.0f && offset1 >= 0.0f, N1, N1, -N1, -N1, N1, -N0);
        }
        else if (hasVertex3)
        {
            if (convex2)
                SetLimits(offset1 >= 0.0f || offset2 >= 0.0f, N1, -N1, N2, -N1, -N1, N1);
            else
                SetLimits(offset1 >= 0.0f && offset2 >= 0.0f, N1, -N1, N1, -N1, -N2, N1);
        }
        else
        {
            SetLimits(offset1 >= 0.0f, N1, -N1, -N1, -N1, N1, N1);
        }

        m_polygonB.count = polygonB->m_count;
        for (int i = 0; i < polygonB->m_count; ++i)
        {
            m_polygonB.vertices[i] = b2Mul(m_xf, polygonB->m_vertices[i]);
            m_polygonB.normals[i] = b2Mul(m_xf.q, polygonB->m_normals[i]);
        }
        m_radius = polygonB->m_radius + edgeA->m_radius;
        manifold->pointCount = 0;

        Axis edgeAxis = ComputeEdgeSeparation();
        if (edgeAxis.separation > m_radius)
            return;
        Axis polygonAxis = ComputePolygonSeparation();
        if (polygonAxis.type != e_unknown && polygonAxis.separation > m_radius)
            return;

        Axis primaryAxis;
        if (polygonAxis.type == e_unknown)
            primaryAxis = edgeAxis;
        else if (polygonAxis.separation > 0.98f * edgeAxis.separation + 0.001f)
            primaryAxis = polygonAxis;
        else
            primaryAxis = edgeAxis;

        b2ClipVertex ie[2];
        int rfI1, rfI2;
        b2Vector2 rfV1, rfV2, rfNormal;
        if (primaryAxis.type == e_edgeA)
        {
            manifold->type = b2ContactManifold::e_faceA;
            int bestIndex = 0;
            float bestValue = b2Dot(m_normal, m_polygonB.normals[0]);
            for (int i = 1; i < m_polygonB.count; ++i)
            {
                float value = b2Dot(m_normal, m_polygonB.normals[i]);
                if (value < bestValue)
                {
                    bestValue = value;
                    bestIndex = i;
                }
            }
            int i1 = bestIndex;
            int i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;
            ie[0].v = m_polygonB.vertices[i1];
            ie[0].id = {0, static_cast<uint8_t>(i1), b2FeaturePair::e_face, b2FeaturePair::e_vertex};
            ie[1].v = m_polygonB.vertices[i2];
            ie[1].id = {0, static_cast<uint8_t>(i2), b2FeaturePair::e_face, b2FeaturePair::e_vertex};
            if (m_front)
            {
                rfI1 = 0;
                rfI2 = 1;
                rfV1 = m_v1;
                rfV2 = m_v2;
                rfNormal = m_normal1;
            }
            else
            {
                rfI1 = 1;
                rfI2 = 0;
                rfV1 = m_v2;
                rfV2 = m_v1;
                rfNormal = -m_normal1;
            }
        }
        else
        {
            manifold->type = b2ContactManifold::e_faceB;
            uint8_t index = static_cast<uint8_t>(primaryAxis.index);
            ie[0].v = m_v1;
            ie[0].id = {0, index, b2FeaturePair::e_vertex, b2FeaturePair::e_face};
            ie[1].v = m_v2;
            ie[1].id = {0, index, b2FeaturePair::e_vertex, b2FeaturePair::e_face};
            rfI1 = primaryAxis.index;
            rfI2 = rfI1 + 1 < m_polygonB.count ? rfI1 + 1 : 0;
            rfV1 = m_polygonB.vertices[rfI1];
            rfV2 = m_polygonB.vertices[rfI2];
            rfNormal = m_polygonB.normals[rfI1];
        }

        b2Vector2 sideNormal1(rfNormal.y, -rfNormal.x);
        float sideOffset1 = b2Dot(sideNormal1, rfV1);
        b2Vector2 sideNormal2 = -sideNormal1;
        float sideOffset2 = b2Dot(sideNormal2, rfV2);

        b2ClipVertex clipPoints1[2], clipPoints2[2];
        if (ClipSegmentAtPlane(clipPoints1, ie, sideNormal1, sideOffset1, rfI1) < b2_maxManifoldPoints)
            return;
        if (ClipSegmentAtPlane(clipPoints2, clipPoints1, sideNormal2, sideOffset2, rfI2) < b2_maxManifoldPoints)
            return;

        if (primaryAxis.type == e_edgeA)
        {
            manifold->localNormal = rfNormal;
            manifold->localPoint = rfV1;
        }
        else
        {
            manifold->localNormal = polygonB->m_normals[rfI1];
            manifold->localPoint = polygonB->m_vertices[rfI1];
        }
        int pointCount = 0;
        for (int i = 0; i < b2_maxManifoldPoints; ++i)
        {
            float separation = b2Dot(rfNormal, clipPoints2[i].v - rfV1);
            if (separation <= m_radius)
            {
                b2ManifoldPoint* cp = manifold->points + pointCount;
                if (primaryAxis.type == e_edgeA)
                {
                    cp->localPoint = b2MulT(m_xf, clipPoints2[i].v);
                    cp->id = clipPoints2[i].id;
                }
                else
                {
                    cp->localPoint = clipPoints2[i].v;
                    cp->id = clipPoints2[i].id;
                    SwapFeature(&cp->id);
                }
                ++pointCount;
            }
        }
        manifold->pointCount = pointCount;
    }
};
} // namespace

void CollideEdgePolygon(b2ContactManifold* manifold, const b2EdgeShape* edgeA, const b2Pose& xfA,
                        const b2PolygonShape* polygonB, const b2Pose& xfB)
{
    EdgePolygonCollider collider;
    collider.m_normal0.SetZero();
    collider.m_normal2.SetZero();
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}

void CollideChainCircle(b2ContactManifold* manifold, const b2ChainShape* chainA, int childIndex, const b2Pose& xfA,
                        const b2CircleShape* circleB, const b2Pose& xfB)
{
    b2EdgeShape edge;
    chainA->GetChildEdge(&edge, childIndex);
    CollideEdgeCircle(manifold, &edge, xfA, circleB, xfB);
}

void CollideChainPolygon(b2ContactManifold* manifold, const b2ChainShape* chainA, int childIndex, const b2Pose& xfA,
                         const b2PolygonShape* polygonB, const b2Pose& xfB)
{
    if (chainA->m_radius <= b2_polygonRadius && polygonB->m_radius <= b2_polygonRadius)
    {
        b2EdgeShape edge;
        chainA->GetChildEdge(&edge, childIndex);
        CollideEdgePolygon(manifold, &edge, xfA, polygonB, xfB);
        return;
    }
    // A chain with an edge radius, or a rounded polygon: the segment as a slab, no ghost smoothing.
    b2PolygonShape slab;
    slab.SetAsSegment(chainA->m_vertices[childIndex], chainA->m_vertices[childIndex + 1]);
    slab.m_radius = chainA->m_radius;
    CollidePolygonPair(manifold, &slab, xfA, polygonB, xfB);
}

// Capsule pairs.

namespace
{
// The manifold's world normal, from A to B.
b2Vector2 ManifoldNormal(const b2ContactManifold& m, const b2Pose& xfA, const b2Pose& xfB)
{
    switch (m.type)
    {
        case b2ContactManifold::e_circles:
        {
            b2Vector2 pA = b2Mul(xfA, m.localPoint);
            b2Vector2 pB = b2Mul(xfB, m.points[0].localPoint);
            b2Vector2 n(1.0f, 0.0f);
            if (b2DistanceSquared(pA, pB) > 1.4210855e-14f)
            {
                n = pB - pA;
                n.Normalize();
            }
            return n;
        }
        case b2ContactManifold::e_faceA: return b2Mul(xfA.q, m.localNormal);
        default: return -b2Mul(xfB.q, m.localNormal);
    }
}

b2Vector2 CapsuleAxis(const b2CapsuleShape* capsule)
{
    b2Vector2 axis = capsule->m_vertex1 - capsule->m_vertex2;
    axis.Normalize();
    return axis;
}

// |axis x n| >= 0.9999999 with n (world) expressed in the capsule's frame.
bool SideAligned(const b2CapsuleShape* capsule, const b2Pose& xf, const b2Vector2& worldNormal)
{
    b2Vector2 n = b2MulT(xf.q, worldNormal);
    return std::fabs(b2Cross(CapsuleAxis(capsule), n)) >= 0.9999999f;
}

// d: unit direction from the capsule towards the other shape, in world space.
bool OutwardFromCap(const b2CapsuleShape* capsule, const b2Pose& xf, const b2Vector2& worldDirection, int cap)
{
    if (!capsule->HasMiddle())
        return true;
    float d = b2Dot(CapsuleAxis(capsule), b2MulT(xf.q, worldDirection));
    return cap == 1 ? d >= 0.0f : d <= 0.0f;
}

void CapCircle(b2CircleShape* circle, const b2CapsuleShape* capsule, int cap)
{
    circle->m_radius = capsule->m_radius;
    circle->m_p = cap == 1 ? capsule->m_vertex1 : capsule->m_vertex2;
}

void CapsuleSlab(b2PolygonShape* slab, const b2CapsuleShape* capsule)
{
    slab->SetAsSegment(capsule->m_vertex1, capsule->m_vertex2);
    slab->m_radius = capsule->m_radius;
}

// Polygon-like A (a polygon or a chain slab) against capsule B: middle part, then the caps.
template<typename CollidePolygon, typename CollideCircle>
void CollideAgainstCapsule(b2ContactManifold* manifold, const b2Pose& xfA, const b2CapsuleShape* capsuleB,
                           const b2Pose& xfB, CollidePolygon collidePolygon, CollideCircle collideCircle)
{
    b2_lastCapsuleCandidate = 0;
    if (capsuleB->HasMiddle())
    {
        collidePolygon(&capsuleB->m_middle);
        if (manifold->pointCount > 0 && SideAligned(capsuleB, xfB, ManifoldNormal(*manifold, xfA, xfB)))
        {
            manifold->radiusB = b2_polygonRadius;
            b2_lastCapsuleCandidate = 1;
            return;
        }
    }
    for (int cap = 1; cap <= 2; ++cap)
    {
        b2CircleShape circle;
        CapCircle(&circle, capsuleB, cap);
        collideCircle(&circle);
        if (manifold->pointCount > 0 && OutwardFromCap(capsuleB, xfB, -ManifoldNormal(*manifold, xfA, xfB), cap))
        {
            b2_lastCapsuleCandidate = cap + 1;
            return;
        }
    }
    manifold->pointCount = 0;
}
} // namespace

void CollideCapsuleCircle(b2ContactManifold* manifold, const b2CapsuleShape* capsuleA, const b2Pose& xfA,
                          const b2CircleShape* circleB, const b2Pose& xfB)
{
    b2_lastCapsuleCandidate = 0;
    for (int cap = 1; cap <= 2; ++cap)
    {
        b2CircleShape circle;
        CapCircle(&circle, capsuleA, cap);
        CollideCirclePair(manifold, &circle, xfA, circleB, xfB);
        if (manifold->pointCount > 0 && OutwardFromCap(capsuleA, xfA, ManifoldNormal(*manifold, xfA, xfB), cap))
        {
            b2_lastCapsuleCandidate = cap;
            return;
        }
        if (!capsuleA->HasMiddle())
        {
            manifold->pointCount = 0;
            return;
        }
    }
    b2PolygonShape slab;
    CapsuleSlab(&slab, capsuleA);
    CollidePolygonCircle(manifold, &slab, xfA, circleB, xfB);
    if (manifold->pointCount > 0 && SideAligned(capsuleA, xfA, ManifoldNormal(*manifold, xfA, xfB)))
    {
        b2_lastCapsuleCandidate = 3;
        return;
    }
    manifold->pointCount = 0;
}

void CollidePolygonCapsule(b2ContactManifold* manifold, const b2PolygonShape* polygonA, const b2Pose& xfA,
                           const b2CapsuleShape* capsuleB, const b2Pose& xfB)
{
    CollideAgainstCapsule(
        manifold, xfA, capsuleB, xfB,
        [&](const b2PolygonShape* middle) { CollidePolygonPair(manifold, polygonA, xfA, middle, xfB); },
        [&](const b2CircleShape* cap) { CollidePolygonCircle(manifold, polygonA, xfA, cap, xfB); });
}

void CollideEdgeCapsule(b2ContactManifold* manifold, const b2EdgeShape* edgeA, const b2Pose& xfA,
                        const b2CapsuleShape* capsuleB, const b2Pose& xfB)
{
    CollideAgainstCapsule(
        manifold, xfA, capsuleB, xfB,
        [&](const b2PolygonShape* middle) { CollideEdgePolygon(manifold, edgeA, xfA, middle, xfB); },
        [&](const b2CircleShape* cap) { CollideEdgeCircle(manifold, edgeA, xfA, cap, xfB); });
}

void CollideChainCapsule(b2ContactManifold* manifold, const b2ChainShape* chainA, int childIndex, const b2Pose& xfA,
                         const b2CapsuleShape* capsuleB, const b2Pose& xfB)
{
    b2PolygonShape slab;
    slab.SetAsSegment(chainA->m_vertices[childIndex], chainA->m_vertices[childIndex + 1]);
    slab.m_radius = chainA->m_radius;
    CollidePolygonCapsule(manifold, &slab, xfA, capsuleB, xfB);
}

void CollideCapsulePair(b2ContactManifold* manifold, const b2CapsuleShape* capsuleA, const b2Pose& xfA,
                        const b2CapsuleShape* capsuleB, const b2Pose& xfB)
{
    b2_lastCapsuleCandidate = 0;
    bool middleA = capsuleA->HasMiddle();
    bool middleB = capsuleB->HasMiddle();
    auto normal = [&]() { return ManifoldNormal(*manifold, xfA, xfB); };

    // (1) middle against middle.
    if (middleA && middleB)
    {
        CollidePolygonPair(manifold, &capsuleA->m_middle, xfA, &capsuleB->m_middle, xfB);
        if (manifold->pointCount > 0 && SideAligned(capsuleA, xfA, normal()) && SideAligned(capsuleB, xfB, normal()))
        {
            manifold->radiusA = b2_polygonRadius;
            manifold->radiusB = b2_polygonRadius;
            b2_lastCapsuleCandidate = 1;
            return;
        }
    }
    // (2), (3) A's slab against B's caps.
    if (middleA)
    {
        b2PolygonShape slabA;
        CapsuleSlab(&slabA, capsuleA);
        for (int cap = 1; cap <= (middleB ? 2 : 1); ++cap)
        {
            b2CircleShape circle;
            CapCircle(&circle, capsuleB, cap);
            CollidePolygonCircle(manifold, &slabA, xfA, &circle, xfB);
            if (manifold->pointCount > 0 && SideAligned(capsuleA, xfA, normal()) &&
                OutwardFromCap(capsuleB, xfB, -normal(), cap))
            {
                b2_lastCapsuleCandidate = 1 + cap;
                return;
            }
        }
    }
    // (4), (5) B's slab against A's caps, computed with B as the polygon and read in B's frame.
    if (middleB)
    {
        b2PolygonShape slabB;
        CapsuleSlab(&slabB, capsuleB);
        for (int cap = 1; cap <= 2; ++cap)
        {
            b2CircleShape circle;
            CapCircle(&circle, capsuleA, cap);
            CollidePolygonCircle(manifold, &slabB, xfB, &circle, xfA);
            if (manifold->pointCount == 0)
                continue;
            manifold->type = b2ContactManifold::e_faceB;
            if (OutwardFromCap(capsuleA, xfA, normal(), cap) && SideAligned(capsuleB, xfB, normal()))
            {
                b2_lastCapsuleCandidate = 3 + cap;
                return;
            }
        }
    }
    // (6) cap to cap.
    const int pairs[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (int i = 0; i < 4; ++i)
    {
        int capA = pairs[i][0], capB = pairs[i][1];
        if ((capB == 2 && !middleB) || (capA == 2 && !middleA))
            continue;
        b2CircleShape circleA, circleB;
        CapCircle(&circleA, capsuleA, capA);
        CapCircle(&circleB, capsuleB, capB);
        CollideCirclePair(manifold, &circleA, xfA, &circleB, xfB);
        if (manifold->pointCount > 0 && OutwardFromCap(capsuleA, xfA, normal(), capA) &&
            OutwardFromCap(capsuleB, xfB, -normal(), capB))
        {
            b2_lastCapsuleCandidate = 6 + i;
            return;
        }
    }
    manifold->pointCount = 0;
}
