#include "Runtime/Physics2D/Core/b2Shapes.h"

#include <new>

namespace
{
template<typename T>
b2Shape* CloneInto(const T& shape, b2SmallBlockPool* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    T* clone = new (mem) T;
    *clone = shape;
    return clone;
}

// Circle cast shared by circles and capsule caps: s from the centre to p1.
bool RayCastCircle(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vector2& center, float radius)
{
    b2Vector2 s = input.p1 - center;
    float b = b2Dot(s, s) - radius * radius;
    b2Vector2 r = input.p2 - input.p1;
    float c = b2Dot(s, r);
    float rr = b2Dot(r, r);
    float sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < b2_epsilon)
        return false;
    float a = -(c + std::sqrt(sigma));
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        output->normal.Normalize();
        return true;
    }
    return false;
}

bool RayCastSegment(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, const b2Vector2& v1,
                    const b2Vector2& v2)
{
    b2Vector2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    b2Vector2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    b2Vector2 d = p2 - p1;
    b2Vector2 e = v2 - v1;
    b2Vector2 normal(e.y, -e.x);
    normal.Normalize();
    float numerator = b2Dot(normal, v1 - p1);
    float denominator = b2Dot(normal, d);
    if (denominator == 0.0f)
        return false;
    float t = numerator / denominator;
    if (t < 0.0f || input.maxFraction < t)
        return false;
    b2Vector2 q = p1 + t * d;
    float rr = b2Dot(e, e);
    if (rr == 0.0f)
        return false;
    float s = b2Dot(q - v1, e) / rr;
    if (s < 0.0f || 1.0f < s)
        return false;
    output->fraction = t;
    output->normal = numerator > 0.0f ? -b2Mul(xf.q, normal) : b2Mul(xf.q, normal);
    return true;
}

void CapsuleBounds(b2Bounds* aabb, const b2Pose& xf, const b2Vector2& a, const b2Vector2& b, float radius)
{
    b2Vector2 v1 = b2Mul(xf, a);
    b2Vector2 v2 = b2Mul(xf, b);
    b2Vector2 r(radius, radius);
    aabb->lowerBound = b2Min(v1, v2) - r;
    aabb->upperBound = b2Max(v1, v2) + r;
}
} // namespace

int b2ShapeSize(b2Shape::Type type)
{
    switch (type)
    {
        case b2Shape::e_circle: return sizeof(b2CircleShape);
        case b2Shape::e_edge: return sizeof(b2EdgeShape);
        case b2Shape::e_polygon: return sizeof(b2PolygonShape);
        case b2Shape::e_chain: return sizeof(b2ChainShape);
        case b2Shape::e_capsule: return sizeof(b2CapsuleShape);
        default: return 0;
    }
}

void b2DestroyShape(b2Shape* shape, b2SmallBlockPool* allocator)
{
    b2Shape::Type type = shape->m_type;
    shape->~b2Shape();
    allocator->Free(shape, b2ShapeSize(type));
}

// Circle.

b2Shape* b2CircleShape::Clone(b2SmallBlockPool* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2CircleShape::ContainsPoint(const b2Pose& xf, const b2Vector2& p) const
{
    b2Vector2 d = p - b2Mul(xf, m_p);
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int) const
{
    return RayCastCircle(output, input, b2Mul(xf, m_p), m_radius);
}

void b2CircleShape::ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int) const
{
    b2Vector2 p = b2Mul(xf, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void b2CircleShape::ComputeMassProperties(b2MassProperties* massData, float density) const
{
    massData->area = b2_pi * m_radius * m_radius;
    massData->mass = density * massData->area;
    massData->center = m_p;
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
}

// Edge.

b2Shape* b2EdgeShape::Clone(b2SmallBlockPool* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2EdgeShape::ContainsPoint(const b2Pose&, const b2Vector2&) const
{
    return false;
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int) const
{
    return RayCastSegment(output, input, xf, m_vertex1, m_vertex2);
}

void b2EdgeShape::ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int) const
{
    CapsuleBounds(aabb, xf, m_vertex1, m_vertex2, m_radius);
}

void b2EdgeShape::ComputeMassProperties(b2MassProperties* massData, float) const
{
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}

// Polygon.

void b2PolygonShape::SetFallbackBox()
{
    m_count = 4;
    m_vertices[0].Set(-1.0f, -1.0f);
    m_vertices[1].Set(1.0f, -1.0f);
    m_vertices[2].Set(1.0f, 1.0f);
    m_vertices[3].Set(-1.0f, 1.0f);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void b2PolygonShape::Set(const b2Vector2* points, int count)
{
    if (count < 3)
    {
        SetFallbackBox();
        return;
    }
    int n = count < b2_maxPolygonVertices ? count : b2_maxPolygonVertices;
    b2Vector2 ps[b2_maxPolygonVertices];
    int tempCount = 0;
    for (int i = 0; i < n; ++i)
    {
        b2Vector2 v = points[i];
        bool unique = true;
        for (int j = 0; j < tempCount; ++j)
        {
            if (b2DistanceSquared(v, ps[j]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop))
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[tempCount++] = v;
    }
    n = tempCount;
    if (n < 3)
    {
        SetFallbackBox();
        return;
    }

    // Gift wrapping from the rightmost point (lowest on ties).
    int i0 = 0;
    float x0 = ps[0].x;
    for (int i = 1; i < n; ++i)
    {
        float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int ih = i0;
    for (;;)
    {
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            b2Vector2 r = ps[ie] - ps[hull[m]];
            b2Vector2 v = ps[j] - ps[hull[m]];
            float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        // A wrap that never closes cannot happen with finite input, but the hull array is bounded.
        if (ie == i0 || m == b2_maxPolygonVertices)
            break;
    }
    m_count = m;
    for (int i = 0; i < m; ++i)
        m_vertices[i] = ps[hull[i]];
    for (int i = 0; i < m; ++i)
    {
        b2Vector2 edge = m_vertices[i + 1 < m ? i + 1 : 0] - m_vertices[i];
        m_normals[i] = b2Vector2(edge.y, -edge.x);
        m_normals[i].Normalize();
    }

    // Centroid by triangles around the vertex average.
    b2Vector2 ref(0.0f, 0.0f);
    for (int i = 0; i < m; ++i)
        ref += m_vertices[i];
    ref *= 1.0f / m;
    b2Vector2 c(0.0f, 0.0f);
    float area = 0.0f;
    const float inv3 = 1.0f / 3.0f;
    for (int i = 0; i < m; ++i)
    {
        b2Vector2 p2 = m_vertices[i];
        b2Vector2 p3 = m_vertices[i + 1 < m ? i + 1 : 0];
        float triangleArea = 0.5f * b2Cross(p2 - ref, p3 - ref);
        area += triangleArea;
        c += triangleArea * inv3 * (ref + p2 + p3);
    }
    // A flat hull (collinear points) has no area: its centroid is the vertex average.
    m_centroid = std::fabs(area) > 0.0f ? (1.0f / std::fabs(area)) * c : ref;
}

void b2PolygonShape::SetAsBox(float hx, float hy)
{
    m_count = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void b2PolygonShape::SetAsBox(float hx, float hy, const b2Vector2& center, float angle)
{
    SetAsBox(hx, hy);
    m_centroid = center;
    b2Pose xf(center, b2Rotation(angle));
    for (int i = 0; i < m_count; ++i)
    {
        m_vertices[i] = b2Mul(xf, m_vertices[i]);
        m_normals[i] = b2Mul(xf.q, m_normals[i]);
    }
}

void b2PolygonShape::SetAsSegment(const b2Vector2& a, const b2Vector2& b)
{
    m_count = 2;
    m_vertices[0] = a;
    m_vertices[1] = b;
    m_centroid = 0.5f * (a + b);
    b2Vector2 e = b - a;
    b2Vector2 n(e.y, -e.x);
    n.Normalize();
    m_normals[0] = n;
    m_normals[1] = -n;
}

b2Shape* b2PolygonShape::Clone(b2SmallBlockPool* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2PolygonShape::ContainsPoint(const b2Pose& xf, const b2Vector2& p) const
{
    b2Vector2 pLocal = b2MulT(xf.q, p - xf.p);
    for (int i = 0; i < m_count; ++i)
    {
        if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
            return false;
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int) const
{
    if (m_radius > b2_polygonRadius)
    {
        // A rounded polygon: every edge is a capsule of the extra radius.
        float capsuleRadius = m_radius - b2_polygonRadius;
        bool hit = false;
        b2RayCastOutput best;
        best.fraction = 0.0f;
        for (int i = 0; i < m_count; ++i)
        {
            b2RayCastOutput out;
            const b2Vector2& v2 = m_vertices[i + 1 < m_count ? i + 1 : 0];
            if (b2CapsuleShape::RayCastCapsule(&out, input, xf, m_vertices[i], v2, capsuleRadius))
            {
                if (!hit || out.fraction < best.fraction)
                    best = out;
                hit = true;
            }
        }
        if (hit)
            *output = best;
        return hit;
    }

    b2Vector2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    b2Vector2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    b2Vector2 d = p2 - p1;
    float lower = 0.0f, upper = input.maxFraction;
    int index = -1;
    for (int i = 0; i < m_count; ++i)
    {
        float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        float denominator = b2Dot(m_normals[i], d);
        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
                return false;
        }
        else
        {
            if (denominator < 0.0f && numerator < lower * denominator)
            {
                lower = numerator / denominator;
                index = i;
            }
            else if (denominator > 0.0f && numerator < upper * denominator)
            {
                upper = numerator / denominator;
            }
        }
        if (upper < lower)
            return false;
    }
    if (index >= 0)
    {
        output->fraction = lower;
        output->normal = b2Mul(xf.q, m_normals[index]);
        return true;
    }
    return false;
}

void b2PolygonShape::ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int) const
{
    b2Vector2 lower = b2Mul(xf, m_vertices[0]);
    b2Vector2 upper = lower;
    for (int i = 1; i < m_count; ++i)
    {
        b2Vector2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    b2Vector2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2PolygonShape::ComputeMassProperties(b2MassProperties* massData, float density) const
{
    b2Vector2 s(0.0f, 0.0f);
    for (int i = 0; i < m_count; ++i)
        s += m_vertices[i];
    s *= 1.0f / m_count;

    b2Vector2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    const float inv3 = 1.0f / 3.0f;
    for (int i = 0; i < m_count; ++i)
    {
        b2Vector2 e1 = m_vertices[i] - s;
        b2Vector2 e2 = (i + 1 < m_count ? m_vertices[i + 1] : m_vertices[0]) - s;
        float D = b2Cross(e1, e2);
        float triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * inv3 * (e1 + e2);
        float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        I += (0.25f * inv3 * D) * (intx2 + inty2);
    }
    area = std::fabs(area);
    massData->area = area;
    massData->mass = density * area;
    if (area > 0.0f)
    {
        center *= 1.0f / area;
        massData->center = center + s;
        massData->I =
            density * I + massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
    }
    else
    {
        // A flat two-point hull has no area and so no mass.
        massData->center = s;
        massData->I = 0.0f;
    }
}

// Chain.

b2ChainShape::~b2ChainShape()
{
    if (m_vertices)
        b2Free(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

void b2ChainShape::CreateChain(const b2Vector2* points, int count)
{
    if (m_vertices)
        b2Free(m_vertices);
    m_count = count;
    m_vertices = static_cast<b2Vector2*>(b2Alloc(sizeof(b2Vector2) * (count > 0 ? count : 1)));
    for (int i = 0; i < count; ++i)
        m_vertices[i] = points[i];
    m_hasPrevVertex = m_hasNextVertex = false;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
}

void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int index) const
{
    edge->m_type = e_edge;
    edge->m_radius = m_radius;
    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

b2Shape* b2ChainShape::Clone(b2SmallBlockPool* allocator) const
{
    void* mem = allocator->Allocate(sizeof(b2ChainShape));
    b2ChainShape* clone = new (mem) b2ChainShape;
    clone->m_radius = m_radius;
    clone->CreateChain(m_vertices, m_count);
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

bool b2ChainShape::ContainsPoint(const b2Pose& xf, const b2Vector2& p) const
{
    if (m_radius <= b2_polygonRadius)
        return false;
    b2Vector2 local = b2MulT(xf, p);
    for (int i = 0; i + 1 < m_count; ++i)
    {
        if (b2CapsuleShape::CapsuleContains(local, m_vertices[i], m_vertices[i + 1], m_radius))
            return true;
    }
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int childIndex) const
{
    const b2Vector2& v1 = m_vertices[childIndex];
    const b2Vector2& v2 = m_vertices[childIndex + 1];
    if (m_radius <= b2_polygonRadius)
        return RayCastSegment(output, input, xf, v1, v2);
    return b2CapsuleShape::RayCastCapsule(output, input, xf, v1, v2, m_radius - b2_polygonRadius);
}

void b2ChainShape::ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int childIndex) const
{
    const b2Vector2& v1 = m_vertices[childIndex];
    const b2Vector2& v2 = m_vertices[childIndex + 1];
    CapsuleBounds(aabb, xf, v1, v2, m_radius <= b2_polygonRadius ? 0.0f : m_radius);
}

void b2ChainShape::ComputeMassProperties(b2MassProperties* massData, float) const
{
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}

// Capsule.

void b2CapsuleShape::Set(const b2Vector2& v1, const b2Vector2& v2, float radius)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_radius = radius;
    m_middle.m_count = 0;
    m_middle.m_radius = b2_polygonRadius;
    b2Vector2 e = v2 - v1;
    if (e.LengthSquared() < 1.4210855e-14f)
        return;
    b2Vector2 n(e.y, -e.x);
    n.Normalize();
    n *= radius;
    b2Vector2 points[4] = {v1 + n, v2 + n, v2 - n, v1 - n};
    m_middle.Set(points, 4);
}

b2Shape* b2CapsuleShape::Clone(b2SmallBlockPool* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2CapsuleShape::CapsuleContains(const b2Vector2& p, const b2Vector2& v1, const b2Vector2& v2, float radius)
{
    b2Vector2 e = v2 - v1;
    float ee = b2Dot(e, e);
    b2Vector2 closest = v1;
    if (ee >= 1.4210855e-14f)
    {
        float t = b2Clamp(b2Dot(p - v1, e) / ee, 0.0f, 1.0f);
        closest = v1 + t * e;
    }
    return b2DistanceSquared(p, closest) <= radius * radius;
}

bool b2CapsuleShape::ContainsPoint(const b2Pose& xf, const b2Vector2& p) const
{
    return CapsuleContains(b2MulT(xf, p), m_vertex1, m_vertex2, m_radius);
}

bool b2CapsuleShape::RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf,
                                    const b2Vector2& v1, const b2Vector2& v2, float radius)
{
    if (CapsuleContains(b2MulT(xf, input.p1), v1, v2, radius))
        return false;
    b2Vector2 v1w = b2Mul(xf, v1);
    b2Vector2 v2w = b2Mul(xf, v2);
    b2Vector2 p1 = input.p1;
    b2Vector2 d = input.p2 - input.p1;
    b2Vector2 e = v2w - v1w;
    float lineCross = b2Cross(e, v1w - p1);
    if (lineCross * lineCross > b2Dot(e, e) * radius * radius)
    {
        // The flat side facing p1, one-sided.
        b2Vector2 start = v1w;
        b2Vector2 dir = e;
        b2Vector2 n(dir.y, -dir.x);
        if (b2Dot(n, p1 - v1w) < 0.0f)
        {
            start = v2w;
            dir = -e;
            n = -n;
        }
        n.Normalize();
        b2Vector2 sideStart = start + radius * n;
        float denominator = b2Cross(d, dir);
        if (denominator < -1.1920929e-5f)
        {
            b2Vector2 rel = p1 - sideStart;
            float t = b2Cross(rel, dir) / -denominator;
            if (0.0f <= t && t <= input.maxFraction)
            {
                float s = b2Cross(rel, d) / -denominator;
                if (-1.1920929e-5f <= s && s <= 1.0f + 1.1920929e-5f)
                {
                    output->normal = n;
                    output->fraction = t;
                    return true;
                }
            }
        }
    }
    if (b2Dot(d, d) < b2_epsilon)
        return false;
    // The caps, the one nearer to p1 first.
    const b2Vector2* first = &v1w;
    const b2Vector2* second = &v2w;
    if (b2DistanceSquared(p1, v2w) < b2DistanceSquared(p1, v1w))
    {
        first = &v2w;
        second = &v1w;
    }
    if (RayCastCircle(output, input, *first, radius))
        return true;
    return RayCastCircle(output, input, *second, radius);
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int) const
{
    return RayCastCapsule(output, input, xf, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int) const
{
    CapsuleBounds(aabb, xf, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeMassProperties(b2MassProperties* massData, float density) const
{
    float r = m_radius;
    float L = (m_vertex2 - m_vertex1).Length();
    float rectArea = 2.0f * r * L;
    float capsArea = b2_pi * r * r;
    float mRect = density * rectArea;
    float mCaps = density * capsArea;
    massData->area = rectArea + capsArea;
    massData->mass = density * massData->area;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = mRect * (L * L + (2.0f * r) * (2.0f * r)) / 12.0f + mCaps * (L * L / 4.0f + r * r / 2.0f) +
                  massData->mass * b2Dot(massData->center, massData->center);
}
