#include "Runtime/Navigation/ObstacleHull.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kBoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

Vector3f V(const float* p)
{
    return Vector3f(p[0], p[1], p[2]);
}

float DistSqrToSegment2D(const NavPoint2& p, const NavPoint2& a, const NavPoint2& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float length = dx * dx + dz * dz;
    float t = 0.0f;
    if (length > 0.0f)
        t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length, 0.0f, 1.0f);
    const float x = a.x + dx * t - p.x;
    const float z = a.z + dz * t - p.z;
    return x * x + z * z;
}

// The unit direction from a to b, zero when they are at most 1e-5 apart.
NavPoint2 Direction(const NavPoint2& a, const NavPoint2& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length <= 1e-5f)
        return {0.0f, 0.0f};
    return {dx / length, dz / length};
}

// The vertical plane through the edge a -> b, its normal the edge's outward (left) normal.
Plane EdgePlane(const NavPoint2& a, const NavPoint2& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    Vector3f normal(0, 0, 0);
    if (length > 1e-5f)
        normal = Vector3f(-dz / length, 0.0f, dx / length);
    return Plane(normal, -(normal.x * a.x + normal.z * a.z));
}

// The parameter num / span on the capsule's axis; a flat axis (span 0) takes its upper or lower
// end by the sign of num, so the points stay finite.
float AxisParameter(float num, float span)
{
    const float w = span > 0.0f ? num / span : (num > 0.0f ? 1.0f : 0.0f);
    return std::clamp(w, 0.0f, 1.0f);
}
} // namespace

void ConvexHull2D(std::vector<NavPoint2>& points, std::vector<NavPoint2>& hull)
{
    std::sort(points.begin(), points.end(),
              [](const NavPoint2& a, const NavPoint2& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    hull.clear();
    for (const NavPoint2& p : points)
    {
        while (hull.size() >= 2 && NavCorner2D(hull[hull.size() - 2], hull.back(), p) <= 0.0f)
            hull.pop_back();
        hull.push_back(p);
    }
    const size_t lower = hull.size();
    for (int i = int(points.size()) - 2; i >= 0; --i)
    {
        while (hull.size() >= lower + 1 && NavCorner2D(hull[hull.size() - 2], hull.back(), points[i]) <= 0.0f)
            hull.pop_back();
        hull.push_back(points[i]);
    }
    if (!hull.empty())
        hull.pop_back();
}

void SimplifyPolygon2D(std::vector<NavPoint2>& polygon, float tolerance)
{
    size_t i = 0;
    while (polygon.size() > 2)
    {
        const size_t n = polygon.size();
        const NavPoint2& prev = polygon[(i + n - 1) % n];
        const NavPoint2& next = polygon[(i + 1) % n];
        if (DistSqrToSegment2D(polygon[i], prev, next) < tolerance * tolerance)
        {
            polygon.erase(polygon.begin() + std::ptrdiff_t(i));
            if (i >= polygon.size())
                break;
        }
        else if (++i >= polygon.size())
            break;
    }
}

bool BuildObstacleHull(std::vector<Plane>& planes, const CarveRecord& record, const float* tileCenter,
                       const Vector3f* points, int count, float walkableHeight, float walkableRadius)
{
    planes.clear();
    std::vector<NavPoint2> flat(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        flat[size_t(i)] = {points[i].x, points[i].z};
    std::vector<NavPoint2> hull;
    ConvexHull2D(flat, hull);
    SimplifyPolygon2D(hull, 0.1f * walkableRadius);

    // Widened by the radius: a mitred corner, or two bevel points where the outline turns by
    // more than about 90 degrees (a mitre there would reach far beyond the shape).
    const float R = walkableRadius;
    std::vector<NavPoint2> widened;
    const size_t n = hull.size();
    for (size_t i = 0; i < n; ++i)
    {
        const NavPoint2& p = hull[i];
        const NavPoint2 d0 = Direction(hull[(i + n - 1) % n], p);
        const NavPoint2 d1 = Direction(p, hull[(i + 1) % n]);
        const NavPoint2 e0 = {-d0.z, d0.x};
        const NavPoint2 e1 = {-d1.z, d1.x};
        const float k = d0.x * d1.x + d0.z * d1.z;
        if (k < -0.00174542f)
        {
            const float along = (std::fabs(k) * 0.75f + 0.25f) * R;
            const NavPoint2 q = {p.x + d0.x * along, p.z + d0.z * along};
            widened.push_back({q.x + e0.x * R, q.z + e0.z * R});
            widened.push_back({q.x + e1.x * R, q.z + e1.z * R});
        }
        else
        {
            NavPoint2 m = {(e0.x + e1.x) * 0.5f, (e0.z + e1.z) * 0.5f};
            const float lengthSq = m.x * m.x + m.z * m.z;
            if (lengthSq > 0.0f)
                m = {m.x / lengthSq, m.z / lengthSq};
            widened.push_back({p.x + m.x * R, p.z + m.z * R});
        }
    }
    if (widened.size() < 3)
        return false;
    for (size_t i = 0; i < widened.size(); ++i)
        planes.push_back(EdgePlane(widened[i], widened[(i + 1) % widened.size()]));

    // Along the shape's own up direction: from one agent height below its lowest point to its top.
    const Vector3f ax = V(record.axisX), ay = V(record.axisY), az = V(record.axisZ);
    const float ex = record.extents[0], ey = record.extents[1], ez = record.extents[2];
    Vector3f up = ax * (ax.y * std::max(ey, ez)) + ay * (ay.y * std::max(ex, ez)) + az * (az.y * std::max(ex, ey));
    const float upLength = Magnitude(up);
    up = upLength > 1e-5f ? up / upLength : Vector3f(0, 0, 0);
    if (SqrMagnitude(up) <= 1e-10f)
        up = Vector3f(0, 1, 0);
    float lo = Dot(up, points[0]);
    float hi = lo;
    for (int i = 1; i < count; ++i)
    {
        lo = std::min(lo, Dot(up, points[i]));
        hi = std::max(hi, Dot(up, points[i]));
    }
    planes.push_back(Plane(-up, lo - walkableHeight));
    planes.push_back(Plane(up, -hi));
    // A tilted shape is also closed horizontally by its bounds.
    if (std::fabs(up.y) <= 0.9848077f)
    {
        planes.push_back(Plane(Vector3f(0, -1, 0), record.bounds.m_Min.y - tileCenter[1] - walkableHeight));
        planes.push_back(Plane(Vector3f(0, 1, 0), -(record.bounds.m_Max.y - tileCenter[1])));
    }
    return true;
}

void BoxCorners(Vector3f* corners, const Vector3f& center, const Vector3f& extents, const Vector3f& axisX,
                const Vector3f& axisY, const Vector3f& axisZ)
{
    for (int i = 0; i < 8; ++i)
        corners[i] = center + axisX * ((i & 1) ? extents.x : -extents.x) + axisY * ((i & 2) ? extents.y : -extents.y) +
                     axisZ * ((i & 4) ? extents.z : -extents.z);
}

bool BuildBoxHull(std::vector<Plane>& planes, const CarveRecord& record, const float* tileCenter, float walkableHeight,
                  float walkableRadius)
{
    Vector3f corners[8];
    BoxCorners(corners, V(record.center) - V(tileCenter), V(record.extents), V(record.axisX), V(record.axisY),
               V(record.axisZ));
    return BuildObstacleHull(planes, record, tileCenter, corners, 8, walkableHeight, walkableRadius);
}

bool BuildCapsuleHull(std::vector<Plane>& planes, const CarveRecord& record, const float* tileCenter,
                      float walkableHeight, float walkableRadius)
{
    const Vector3f o = V(record.center) - V(tileCenter);
    const Vector3f ax = V(record.axisX), ay = V(record.axisY), az = V(record.axisZ);
    const float r = std::max(record.extents[0], record.extents[2]);
    const float s = std::max(record.extents[1] - r, 0.0f);
    // An octagon circumscribing the circle (1 / cos 22.5 degrees) and a smaller one at 45 degrees
    // up the caps.
    const float R1 = 1.0823922f * r;
    const float R2 = 0.70710677f * 1.0823922f * r;
    Vector3f points[34];
    int count = 0;
    for (int i = 0; i < 8; ++i)
    {
        const float theta = float(i) * 3.14159265f / 4.0f;
        const Vector3f dir = ax * std::cos(theta) + az * std::sin(theta);
        points[count++] = o + dir * R1 - ay * s;
        points[count++] = o + dir * R1 + ay * s;
        points[count++] = o + dir * R2 - ay * (R2 + s);
        points[count++] = o + dir * R2 + ay * (R2 + s);
    }
    points[count++] = o - ay * (R1 + s);
    points[count++] = o + ay * (R1 + s);
    return BuildObstacleHull(planes, record, tileCenter, points, count, walkableHeight, walkableRadius);
}

void SliceBoxBetweenHeights(std::vector<NavPoint2>& out, const Vector3f* corners, int cornerCount, float low,
                            float high)
{
    out.clear();
    if (cornerCount != 8)
        return;
    for (int i = 0; i < 8; ++i)
        if (corners[i].y > low && corners[i].y < high)
            out.push_back({corners[i].x, corners[i].z});
    for (const auto& edge : kBoxEdges)
    {
        const Vector3f* P = &corners[edge[0]];
        const Vector3f* Q = &corners[edge[1]];
        if (P->y > Q->y)
            std::swap(P, Q);
        for (float y : {high, low})
            if (P->y < y && y < Q->y)
            {
                const float t = (y - P->y) / (Q->y - P->y);
                out.push_back({P->x + (Q->x - P->x) * t, P->z + (Q->z - P->z) * t});
            }
    }
}

int GetBoxFootprintSegments(std::vector<float>& segments, std::vector<NavPoint2>& points, const Vector3f* corners,
                            float low, float high, float offset)
{
    std::vector<NavPoint2> slice;
    SliceBoxBetweenHeights(slice, corners, 8, low, high);
    std::vector<NavPoint2> hull;
    ConvexHull2D(slice, hull);
    const int m = int(hull.size());
    segments.clear();
    points.clear();
    if (m <= 2)
        return 0;
    segments.resize(size_t(4 * m));
    points.resize(size_t(m));
    for (int j = 0; j < m; ++j)
    {
        const NavPoint2& A = hull[size_t((j + m - 1) % m)];
        const NavPoint2& B = hull[size_t(j)];
        const NavPoint2 d = Direction(A, B);
        const NavPoint2 n = {-d.z * offset, d.x * offset};
        const size_t k = size_t((j + m - 1) % m);
        segments[4 * k + 0] = A.x + n.x;
        segments[4 * k + 1] = A.z + n.z;
        segments[4 * k + 2] = B.x + n.x;
        segments[4 * k + 3] = B.z + n.z;
        points[k] = A;
    }
    return m;
}

bool PenetrationInConvexFootprint(float& depth, const std::vector<NavPoint2>& hull, const NavPoint2& q, float radius)
{
    depth = 0.0f;
    const size_t n = hull.size();
    if (n == 0)
        return false;
    NavPoint2 g = {0.0f, 0.0f};
    for (const NavPoint2& p : hull)
    {
        g.x += p.x;
        g.z += p.z;
    }
    g.x /= float(n);
    g.z /= float(n);
    for (size_t i = 0; i < n; ++i)
    {
        const NavPoint2& A = hull[(i + n - 1) % n];
        const NavPoint2& B = hull[i];
        const bool afterA = (A.x - g.x) * (q.z - g.z) - (A.z - g.z) * (q.x - g.x) <= 0.0f;
        const bool beforeB = (q.z - g.z) * (B.x - g.x) - (q.x - g.x) * (B.z - g.z) >= 0.0f;
        if (!afterA || !beforeB)
            continue;
        const float u = DistSqrToSegment2D(q, A, B);
        if ((B.x - A.x) * (q.z - A.z) - (B.z - A.z) * (q.x - A.x) < 0.0f)
        {
            depth = std::sqrt(u) + radius;
            return true;
        }
        if (u >= radius * radius)
            return false;
        depth = radius - std::sqrt(u);
        return true;
    }
    return false;
}

bool GetBoxFootprintPenetration(float& depth, const Vector3f* corners, const Vector3f& agent, float radius, float low,
                                float high)
{
    std::vector<NavPoint2> slice;
    SliceBoxBetweenHeights(slice, corners, 8, low, high);
    std::vector<NavPoint2> hull;
    ConvexHull2D(slice, hull);
    if (hull.size() > 2)
        return PenetrationInConvexFootprint(depth, hull, {agent.x, agent.z}, radius);
    depth = 0.0f;
    return false;
}

int CapsuleSectionBetweenHeights(NavPoint2& first, NavPoint2& second, float& radius, const Vector3f& center,
                                 const Vector3f& extents, const Vector3f& Y, float low, float high)
{
    const float r = std::max(extents.x, extents.z);
    const float s = std::max(extents.y - r, 0.0f);
    const float a = std::fabs(Y.y);
    const float sigma = Y.y < 0.0f ? -1.0f : 1.0f;
    const Vector3f half(s * sigma * Y.x, s * a, s * sigma * Y.z);
    const Vector3f L = center - half;
    const Vector3f U = center + half;
    const float span = U.y - L.y;
    const float k = r * (1.0f - a);
    auto lerp = [&](float num) {
        const float w = AxisParameter(num, span);
        return NavPoint2{L.x + (U.x - L.x) * w, L.z + (U.z - L.z) * w};
    };
    if (high < L.y)
    {
        const float t = L.y - high;
        if (r < t)
            return 0;
        first = {L.x, L.z};
        radius = std::sqrt(r * r - t * t);
        if (a > 0.99f)
            return 1;
        second = r > U.y - high ? NavPoint2{U.x, U.z} : lerp(k + t);
        return 2;
    }
    const NavPoint2 top = high < U.y ? lerp(k + high - L.y) : NavPoint2{U.x, U.z};
    const NavPoint2 bottom = low > L.y ? lerp(low - L.y - k) : NavPoint2{L.x, L.z};
    if (low <= U.y)
    {
        first = bottom;
        second = top;
        radius = r;
        return 2;
    }
    const float t = low - U.y;
    if (r < t)
        return 0;
    first = {U.x, U.z};
    radius = std::sqrt(r * r - t * t);
    if (a > 0.99f)
        return 1;
    second = r > low - L.y ? NavPoint2{L.x, L.z} : lerp(low - L.y - k);
    return 2;
}

bool GetCapsuleFootprintPenetration(float& depth, const Vector3f& center, const Vector3f& extents,
                                    const Vector3f& axisY, const Vector3f& agent, float radius, float low, float high)
{
    depth = 0.0f;
    NavPoint2 p0 = {0, 0}, p1 = {0, 0};
    float sectionRadius = 0.0f;
    const int section = CapsuleSectionBetweenHeights(p0, p1, sectionRadius, center, extents, axisY, low, high);
    if (section == 0)
        return false;
    const NavPoint2 q = {agent.x, agent.z};
    const NavPoint2 nearest = section == 1 ? p0 : ClosestPointOnSegment2D(q, p0, p1);
    const float dist = std::sqrt((q.x - nearest.x) * (q.x - nearest.x) + (q.z - nearest.z) * (q.z - nearest.z));
    const float e = dist - sectionRadius - radius;
    if (e > 0.0f)
        return false;
    depth = -e;
    return true;
}

NavPoint2 ClosestPointOnSegment2D(const NavPoint2& q, const NavPoint2& a, const NavPoint2& b)
{
    NavPoint2 d = {b.x - a.x, b.z - a.z};
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > 1e-5f)
        d = {d.x / length, d.z / length};
    const float t = std::clamp((q.x - a.x) * d.x + (q.z - a.z) * d.z, 0.0f, length);
    return {a.x + d.x * t, a.z + d.z * t};
}
