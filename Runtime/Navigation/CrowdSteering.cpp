// The crowd's per-member job phases: neighbours and walls, steering (corners, stopping, braking,
// separation) and local avoidance by velocity sampling, with the integration of the result.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/CrowdMath.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/ObstacleHull.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

float PriorityFactor(uint8_t own, uint8_t other, float equal)
{
    if (other > own)
        return equal == 0.5f ? 1.0f : 2.0f;
    if (other == own)
        return equal;
    return 0.0f;
}

// Entry and exit times of p + t w against a circle around c; false when it is never inside.
bool SweepCircle(float px, float pz, float wx, float wz, float cx, float cz, float r, float& tmin, float& tmax)
{
    const float sx = cx - px, sz = cz - pz;
    const float a = wx * wx + wz * wz;
    if (a < 1e-8f)
        return false;
    const float b = wx * sx + wz * sz;
    const float c = sx * sx + sz * sz - r * r;
    const float d = b * b - a * c;
    if (d < 0.0f)
        return false;
    const float rd = std::sqrt(d);
    tmin = (b - rd) / a;
    tmax = (b + rd) / a;
    return true;
}

// Clips [a, b] by the slab |x0 + t v| <= limit; false when nothing is left.
bool ClipSlab(float x0, float v, float limit, float& a, float& b)
{
    if (std::fabs(v) < 1e-8f)
        return std::fabs(x0) <= limit;
    float t1 = (-limit - x0) / v, t2 = (limit - x0) / v;
    if (t1 > t2)
        std::swap(t1, t2);
    a = std::max(a, t1);
    b = std::min(b, t2);
    return a <= b;
}

// The time along p + s v at which the ray meets segment s-e; false when it misses.
bool RaySegment(float px, float pz, float vx, float vz, float sx, float sz, float ex, float ez, float& s)
{
    const float dx = ex - sx, dz = ez - sz;
    const float wx = px - sx, wz = pz - sz;
    float d = vz * dx - vx * dz; // perp(v, d)
    if (std::fabs(d) < 1e-6f)
        return false;
    d = 1.0f / d;
    s = (dz * wx - dx * wz) * d;
    if (s < 0.0f)
        return false;
    const float u = (vz * wx - vx * wz) * d;
    return u >= 0.0f && u <= 1.0f;
}
} // namespace

// ---- VelocitySampler

void VelocitySampler::Reset(const Vector3f& position, float radius, float height)
{
    m_Position = position;
    m_Radius = radius;
    m_Height = height;
    m_CircleCount = m_WallCount = m_SegmentCount = 0;
    m_Scored = 0;
}

void VelocitySampler::AddCircle(float px, float pz, float vx, float vz, float radius, float weight)
{
    if (m_CircleCount < kMaxCircles)
        m_Circles[m_CircleCount++] = {px, pz, vx, vz, radius, weight};
}

void VelocitySampler::AddWall(float sx, float sz, float ex, float ez, bool touching)
{
    if (m_WallCount < kMaxSegments)
        m_Walls[m_WallCount++] = {sx, sz, ex, ez, 0.5f, uint8_t(touching ? 1 : 0)};
}

void VelocitySampler::AddSegment(float sx, float sz, float ex, float ez, float vx, float vz, float radius, float weight)
{
    if (m_SegmentCount < kMaxSegments)
        m_Segments[m_SegmentCount++] = {sx, sz, ex, ez, vx, vz, 0, 0, 0, 0, 0, radius, weight};
}

float VelocitySampler::Score(float vx, float vz, float ux, float uz, float dvx, float dvz, const AvoidanceSettings& s,
                             float invMaxSpeed) const
{
    const float px = m_Position.x, pz = m_Position.z;
    float t = m_Horizon;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const Circle& c = m_Circles[i];
        const float k = c.weight;
        const float wx = vx - ((1.0f - k) * ux + k * c.vx), wz = vz - ((1.0f - k) * uz + k * c.vz);
        if (wx * wx + wz * wz < 1e-4f)
            continue;
        float a, b;
        if (!SweepCircle(px, pz, wx, wz, c.px, c.pz, c.radius, a, b))
            continue;
        if (a < 0.0f && b > 0.0f)
            a = -2.0f * a / b;
        if (a >= 0.0f)
            t = std::min(t, a);
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const Segment& g = m_Segments[i];
        const float k = g.weight;
        const float wx = vx - ((1.0f - k) * ux + k * g.vx), wz = vz - ((1.0f - k) * uz + k * g.vz);
        if (wx * wx + wz * wz < 1e-4f)
            continue;
        float a, b;
        if (g.halfLength <= 0.0f)
        {
            if (!SweepCircle(px, pz, wx, wz, g.cx, g.cz, g.radius, a, b))
                continue;
        }
        else
        {
            const float rx = px - g.cx, rz = pz - g.cz;
            a = -std::numeric_limits<float>::max();
            b = std::numeric_limits<float>::max();
            const float along0 = rx * g.dx + rz * g.dz, alongV = wx * g.dx + wz * g.dz;
            const float across0 = g.dx * rz - g.dz * rx, acrossV = g.dx * wz - g.dz * wx;
            if (!ClipSlab(along0, alongV, g.halfLength, a, b) || !ClipSlab(across0, acrossV, g.radius, a, b))
                continue;
        }
        if (a < 0.0f && b > 0.0f)
            a = -2.0f * a / b;
        if (g.halfLength > 0.0f)
        {
            const float hx = px + a * wx - g.sx, hz = pz + a * wz - g.sz;
            float f = (hx * g.dx + hz * g.dz) / (2.0f * g.halfLength);
            f = std::min(1.0f, std::max(0.0f, f));
            a *= (1.0f - 2.0f * f) * (1.0f - 2.0f * f) * 0.5f + 0.5f;
        }
        if (a >= 0.0f)
            t = std::min(t, a);
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        const Wall& w = m_Walls[i];
        if (w.touching)
        {
            // The polygons' cross product: positive toward the member's (open) side.
            const float cross = (w.ez - w.sz) * vx - (w.ex - w.sx) * vz;
            if (cross > 0.0f)
                continue;
            t = 0.0f;
            break;
        }
        float s;
        if (RaySegment(px, pz, vx, vz, w.sx, w.sz, w.ex, w.ez, s))
            t = std::min(t, s / w.timeScale);
    }
    const float ddx = dvx - vx, ddz = dvz - vz, cdx = ux - vx, cdz = uz - vz;
    return s.weightDesiredVelocity * std::sqrt(ddx * ddx + ddz * ddz) * invMaxSpeed +
           s.weightCurrentVelocity * std::sqrt(cdx * cdx + cdz * cdz) * invMaxSpeed +
           s.weightTimeToImpact / (t * m_InvHorizon + 0.1f);
}

Vector3f VelocitySampler::Sample(const AvoidanceSettings& s, const Vector3f& velocity, const Vector3f& desired,
                                 float desiredSpeed, float maxSpeed, float horizon)
{
    m_Scored = 0;
    if (horizon < 1e-5f || (m_CircleCount == 0 && m_WallCount == 0))
        return desired;
    if (desiredSpeed < 1e-5f)
        return Vector3f(0, 0, 0);
    m_Horizon = horizon;
    m_InvHorizon = 1.0f / horizon;
    const float invMaxSpeed = maxSpeed > 0.0f ? 1.0f / maxSpeed : 0.0f;
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        Segment& g = m_Segments[i];
        g.cx = 0.5f * (g.sx + g.ex);
        g.cz = 0.5f * (g.sz + g.ez);
        const float dx = g.ex - g.sx, dz = g.ez - g.sz;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len < 1e-6f)
        {
            g.dx = g.dz = 0.0f;
            g.halfLength = 0.0f;
        }
        else
        {
            g.dx = dx / len;
            g.dz = dz / len;
            g.halfLength = 0.5f * len;
        }
    }

    constexpr int kMaxPattern = 1 + 3 * 7;
    float pattern[kMaxPattern * 2];
    int npat = 1;
    pattern[0] = pattern[1] = 0.0f;
    const int rings = s.rings == 0 ? 1 : std::min<int>(s.rings, 3);
    const int divisions = s.divisions == 0 ? 1 : std::min<int>(s.divisions, 7);
    const float a0 = std::atan2(desired.z, desired.x);
    for (int i = 0; i < rings; ++i)
    {
        const float r = float(rings - i) / float(rings);
        const float offset = (i & 1) ? kPi / float(divisions) : 0.0f;
        for (int k = 0; k < divisions; ++k)
        {
            const float a = a0 + offset + float(k) * 2.0f * kPi / float(divisions);
            pattern[npat * 2] = std::cos(a) * r;
            pattern[npat * 2 + 1] = std::sin(a) * r;
            ++npat;
        }
    }

    float cx = s.velocityBias * desired.x + 0.04f * desired.z;
    float cz = s.velocityBias * desired.z - 0.04f * desired.x;
    float cr = (1.0f - s.velocityBias) * desiredSpeed;
    const float limit = desiredSpeed + 0.001f;
    float bestX = 0.0f, bestZ = 0.0f;
    for (int level = 0; level < s.depth; ++level)
    {
        float levelBestX = 0.0f, levelBestZ = 0.0f, bestScore = std::numeric_limits<float>::max();
        bool any = false;
        for (int k = 0; k < npat; ++k)
        {
            float vx, vz;
            if (k == 0 && level == 0)
            {
                vx = desired.x;
                vz = desired.z;
            }
            else
            {
                vx = cx + cr * pattern[k * 2];
                vz = cz + cr * pattern[k * 2 + 1];
            }
            if (vx * vx + vz * vz > limit * limit)
                continue;
            ++m_Scored;
            const float score = Score(vx, vz, velocity.x, velocity.z, desired.x, desired.z, s, invMaxSpeed);
            if (score < bestScore)
            {
                bestScore = score;
                levelBestX = vx;
                levelBestZ = vz;
                any = true;
            }
        }
        cx = any ? levelBestX : 0.0f;
        cz = any ? levelBestZ : 0.0f;
        bestX = cx;
        bestZ = cz;
        cr *= 0.5f;
    }
    return Vector3f(bestX, 0.0f, bestZ);
}

// ---- Neighbours and walls

void Crowd::PhaseNeighbours(int range)
{
    dtNavMeshQuery* query = m_JobQueries[range];
    for (int i = m_RangeStart[range]; i < m_RangeStart[range + 1]; ++i)
        FindNeighbours(i, query);
}

void Crowd::FindNeighbours(int activeIndex, dtNavMeshQuery* query)
{
    const int32_t slot = m_Active[activeIndex];
    CrowdMember& m = m_Members[slot];
    m.neighbourCount = 0;
    if (!(m.params.options & kCrowdAvoidance) || m.state == kMemberOnLink)
        return;
    const float reach = m.params.radius + m.params.maxSpeed * m_Horizon;
    uint16_t ids[kMaxGridItems];
    const int n = m_Grid.QueryItems(m.position.x - reach, m.position.z - reach, m.position.x + reach,
                                    m.position.z + reach, ids, kMaxGridItems);
    bool hasDir = false;
    float dirX = 0, dirZ = 0;
    const float dlen = CrowdLength(m.desiredVelocity);
    if (dlen > 0.01f)
    {
        hasDir = true;
        dirX = m.desiredVelocity.x / dlen;
        dirZ = m.desiredVelocity.z / dlen;
    }
    const float ownTop = m.position.y + m.params.height;
    for (int k = 0; k < n; ++k)
    {
        const int index = ids[k];
        Vector3f pos, vel;
        float u, bottom, top;
        if (index < m_ActiveCount)
        {
            if (index == activeIndex)
                continue;
            const CrowdMember& o = m_Members[m_Active[index]];
            if (o.params.priority < m.params.priority)
                continue;
            pos = o.position;
            vel = o.velocity;
            u = o.params.radius;
            bottom = o.position.y;
            top = bottom + o.params.height;
        }
        else
        {
            const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[index - m_ActiveCount]];
            pos = o.position;
            vel = o.velocity;
            u = std::sqrt(o.worldExtents.x * o.worldExtents.x + o.worldExtents.z * o.worldExtents.z);
            bottom = o.position.y - o.worldExtents.y;
            top = o.position.y + o.worldExtents.y;
        }
        const float dx = pos.x - m.position.x, dz = pos.z - m.position.z;
        if (hasDir && dirX * dx + dirZ * dz < -(m.params.radius + u))
            continue;
        if (ownTop < bottom || top < m.position.y)
            continue;
        const float denom = m.params.maxSpeed + CrowdLength(vel);
        const float gap = std::sqrt(dx * dx + dz * dz) - u - m.params.radius;
        const float time = denom > 0.0f ? gap / denom : (gap <= 0.0f ? 0.0f : std::numeric_limits<float>::max());
        if (!(time <= m_Horizon))
            continue;
        // Insertion into the 8 nearest in time, ascending.
        int at = m.neighbourCount;
        while (at > 0 && m.neighbours[at - 1].time > time)
            --at;
        if (at >= CrowdMember::kMaxNeighbours)
            continue;
        const int last = std::min(m.neighbourCount, CrowdMember::kMaxNeighbours - 1);
        for (int j = last; j > at; --j)
            m.neighbours[j] = m.neighbours[j - 1];
        m.neighbours[at] = {index, time};
        m.neighbourCount = std::min(m.neighbourCount + 1, CrowdMember::kMaxNeighbours);
    }
    UpdateWalls(m, m_Filters[slot], query);
}

void Crowd::UpdateWalls(CrowdMember& m, const dtQueryFilter& filter, dtNavMeshQuery* query)
{
    const int count = m.path.GetCount();
    if (count == 0 || m.path.GetLast() == m.path.GetFirst() ||
        (m.cornerCount > 0 && (m.cornerFlags[0] & (kCornerEnd | kCornerOffMeshLink))))
    {
        m.walls.Clear();
        return;
    }
    const float range = m.params.radius + m_Horizon * CrowdLength(m.velocity);
    const float moved2 = CrowdHorizontalDistSqr(m.walls.center, m.position);
    if (m.walls.center.x != std::numeric_limits<float>::max() && moved2 < (range * 0.25f) * (range * 0.25f))
        return;
    m.walls.Clear();
    m.walls.center = m.position;
    constexpr int kMaxPolys = 16, kMaxSegs = 18;
    dtPolyHandle polys[kMaxPolys];
    int npolys = 0;
    const float p[3] = {m.position.x, m.position.y, m.position.z};
    query->collectNeighbourPolys(m.path.GetFirst(), p, &filter, polys, nullptr, &npolys, kMaxPolys, range);
    float segs[kMaxSegs * 6];
    dtPolyHandle refs[kMaxSegs];
    for (int i = 0; i < npolys; ++i)
    {
        int nsegs = 0;
        query->polyBoundarySegments(polys[i], &filter, segs, refs, &nsegs, kMaxSegs);
        for (int j = 0; j < nsegs; ++j)
        {
            if (refs[j] != 0 && filter.passes(m_Mesh->polyFlags(refs[j])))
                continue;
            const float* s = &segs[j * 6];
            float t;
            const float d2 = distPtSegSqr2D(p, s, s + 3, t);
            if (d2 > range * range)
                continue;
            WallCache& w = m.walls;
            int at = w.count;
            while (at > 0 && w.segments[at - 1].distance > d2)
                --at;
            if (at >= WallCache::kMaxSegments)
                continue;
            const int last = std::min(w.count, WallCache::kMaxSegments - 1);
            for (int k = last; k > at; --k)
                w.segments[k] = w.segments[k - 1];
            w.segments[at] = {Vector3f(s[0], s[1], s[2]), Vector3f(s[3], s[4], s[5]), d2};
            w.count = std::min(w.count + 1, WallCache::kMaxSegments);
        }
    }
}

// ---- Steering

void Crowd::PhaseSteering(int range)
{
    dtNavMeshQuery* query = m_JobQueries[range];
    for (int i = m_RangeStart[range]; i < m_RangeStart[range + 1]; ++i)
        Steer(i, query, m_Dt);
}

void Crowd::Steer(int activeIndex, dtNavMeshQuery* query, float dt)
{
    const int32_t slot = m_Active[activeIndex];
    CrowdMember& m = m_Members[slot];
    const dtQueryFilter& filter = m_Filters[slot];
    m.flags &= uint8_t(~kMemberBraking);
    if (m.state != kMemberWalking)
    {
        m.desiredSpeed = 0.0f;
        m.desiredVelocity = Vector3f(0, 0, 0);
        return;
    }

    // Corners and visibility.
    dtNavStatus status;
    m.cornerCount =
        m.path.FindCorners(m.corners, m.cornerFlags, m.cornerPolygons, CrowdMember::kMaxCorners, query, &status);
    m.remainingDistance = m.path.RemainingDistance(m.position, m.corners, m.cornerFlags, m.cornerCount);
    const Vector3f& pathPos = m.path.GetPosition();
    if (m.cornerCount == 1)
    {
        if (dtStatusDetail(status, kNavPartialResult))
            m.path.SetValid(false);
        else if (CrowdHorizontalDistSqr(m.corners[0], pathPos) > 1e-4f)
            m.path.OptimiseVisibility(m.corners[0], query, &filter);
    }
    else if (m.cornerCount >= 2 && CrowdHorizontalDistSqr(m.corners[1], pathPos) > 1e-4f)
    {
        dtSurfaceRayHit direct = {}, first = {}, second = {};
        const float p[3] = {pathPos.x, pathPos.y, pathPos.z};
        const float c0[3] = {m.corners[0].x, m.corners[0].y, m.corners[0].z};
        const float c1[3] = {m.corners[1].x, m.corners[1].y, m.corners[1].z};
        int n = 0;
        query->surfaceRaycast(m.path.GetFirst(), p, c1, &filter, &direct, nullptr, &n, 0);
        if (direct.t >= 1.0f)
        {
            query->surfaceRaycast(m.path.GetFirst(), p, c0, &filter, &first, nullptr, &n, 0);
            query->surfaceRaycast(m.cornerPolygons[0] != 0 ? m.cornerPolygons[0] : m.path.GetFirst(), c0, c1, &filter,
                                  &second, nullptr, &n, 0);
            if (direct.pathCost < first.pathCost + second.pathCost)
                m.path.OptimiseVisibility(m.corners[1], query, &filter);
        }
    }

    // Direction.
    Vector3f dir(0, 0, 0);
    if (m.cornerCount > 0)
    {
        const float dx = m.corners[0].x - m.position.x, dz = m.corners[0].z - m.position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0.0f)
            dir = Vector3f(dx / len, 0, dz / len);
    }
    else if (m.path.GetCount() > 0)
    {
        const Vector3f& t = m.path.GetTarget();
        const float dx = t.x - m.position.x, dz = t.z - m.position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0.0f)
            dir = Vector3f(dx / len, 0, dz / len);
    }

    float speed = (m.flags & kMemberStopped) ? 0.0f : m.params.maxSpeed;
    if (m.remainingDistance >= 0.0f && m.remainingDistance < m.params.stoppingDistance &&
        (m.cornerCount > 0 || m.path.GetCount() >= 2))
        speed = 0.0f;

    if (m.params.options & kCrowdBraking)
    {
        const float s = CrowdLength(m.velocity);
        const float step = dt * s;
        const float twoR = 2.0f * m.params.radius;
        const float e = m.path.DistanceToEnd(m.corners, m.cornerFlags, m.cornerCount, twoR);
        if ((e < twoR && e < step + 1e-4f) ||
            (twoR < step && m.path.DistanceToEnd(m.corners, m.cornerFlags, m.cornerCount, step) < step))
        {
            speed = 0.0f;
            const Vector3f target = m.path.GetTarget();
            const dtPolyHandle last = m.path.GetLast();
            m.path.SetPath(target, nullptr, &last, 1, m.path.IsPartial());
            m.path.SetPosition(target);
            m.position = target;
            m.velocity = Vector3f(0, 0, 0);
            m.walls.Clear();
            m.flags |= kMemberBraking;
        }
        else if (e < twoR && e * m.params.maxSpeed < twoR * s)
        {
            speed = e > 0.0f ? s - dt * s * s / (2.0f * e) : 0.0f;
            speed = std::max(0.0f, speed);
            m.walls.Clear();
            m.flags |= kMemberBraking;
        }
    }
    m.desiredSpeed = speed;
    m.desiredVelocity = dir * speed;

    // Separation from member neighbours, as their positions were at the start of the phase.
    const float sep = 2.5f * m.params.radius;
    float sx = 0, sz = 0, count = 0;
    for (int k = 0; k < m.neighbourCount; ++k)
    {
        const int index = m.neighbours[k].index;
        if (index >= m_ActiveCount)
            continue;
        const CrowdMember& o = m_Members[m_Active[index]];
        const Vector3f& op = m_Snapshot[index].position;
        const float dx = m.position.x - op.x, dz = m.position.z - op.z;
        const float q = dx * dx + dz * dz;
        if (q < 1e-5f || q > sep * sep)
            continue;
        const float d = std::sqrt(q);
        const float kf = PriorityFactor(m.params.priority, o.params.priority, 1.0f);
        const float w = (1.0f - (d / sep) * (d / sep)) * 0.7f * kf / d;
        sx += dx * w;
        sz += dz * w;
        count += 1.0f;
    }
    if (count > 1e-4f)
    {
        m.desiredVelocity.x += sx / count;
        m.desiredVelocity.z += sz / count;
        const float l2 = m.desiredVelocity.x * m.desiredVelocity.x + m.desiredVelocity.y * m.desiredVelocity.y +
                         m.desiredVelocity.z * m.desiredVelocity.z;
        if (l2 > speed * speed)
            m.desiredVelocity *= (l2 > 0.0f ? speed * speed / l2 : 0.0f);
    }
}

// ---- Avoidance and integration

void Crowd::PhaseAvoidance(int range)
{
    VelocitySampler& sampler = m_JobSamplers[range];
    dtNavMeshQuery* query = m_JobQueries[range];
    for (int i = m_RangeStart[range]; i < m_RangeStart[range + 1]; ++i)
        Avoid(i, sampler);
    // Integration after all of the range has chosen: neighbours read the snapshot, not these.
    for (int i = m_RangeStart[range]; i < m_RangeStart[range + 1]; ++i)
    {
        const int32_t slot = m_Active[i];
        CrowdMember& m = m_Members[slot];
        m.previousPosition = m.position;
        if (m.state != kMemberOnLink)
        {
            // The step ends where the mesh lets the member go, so overlap resolution pushes
            // members apart from where they can stand, not from inside a wall the move phase
            // would slide them out of afterwards (into a neighbour).
            m.path.MovePosition(m.position + m.velocity * m_Dt, query, &m_Filters[slot]);
            m.position = m.path.GetPosition();
        }
        const float maxDelta = m.params.maxAcceleration * m_Dt;
        Vector3f target = m.newVelocity;
        if (m.flags & kMemberBraking)
        {
            if (CrowdLength(m.desiredVelocity) > CrowdLength(m.velocity))
                target = m.desiredVelocity;
            else
            {
                m.velocity = m.desiredVelocity;
                m.newVelocity = m.desiredVelocity;
                continue;
            }
            m.newVelocity = m.desiredVelocity;
        }
        const Vector3f dv = target - m.velocity;
        const float len = CrowdLength(dv);
        if (len > maxDelta && len > 0.0f)
            m.velocity += dv * (maxDelta / len);
        else
            m.velocity = target;
    }
}

void Crowd::Avoid(int activeIndex, VelocitySampler& sampler)
{
    const int32_t slot = m_Active[activeIndex];
    CrowdMember& m = m_Members[slot];
    if (m.state == kMemberOnLink)
        return;
    if (!(m.params.options & kCrowdAvoidance))
    {
        m.newVelocity = m.desiredVelocity;
        return;
    }
    sampler.Reset(m.position, m.params.radius, m.params.height);
    const float low = m.position.y, high = m.position.y + m.params.height;
    thread_local std::vector<float> segments;
    thread_local std::vector<NavPoint2> points;
    for (int k = 0; k < m.neighbourCount; ++k)
    {
        const int index = m.neighbours[k].index;
        if (index < m_ActiveCount)
        {
            const CrowdMember& o = m_Members[m_Active[index]];
            float w = PriorityFactor(m.params.priority, o.params.priority, 0.5f);
            bool listed = false;
            for (int j = 0; j < o.neighbourCount && !listed; ++j)
                listed = o.neighbours[j].index == activeIndex;
            if (!listed)
                w = 1.0f;
            const Snapshot& snap = m_Snapshot[index];
            sampler.AddCircle(snap.position.x, snap.position.z, snap.velocity.x, snap.velocity.z,
                              m.params.radius + o.params.radius, w);
            continue;
        }
        const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[index - m_ActiveCount]];
        if (o.kind == 1)
        {
            NavPoint2 a, b;
            float r = 0.0f;
            const int n = CapsuleSectionBetweenHeights(a, b, r, o.position, o.extents, o.axisY, low, high);
            if (n >= 1)
                sampler.AddCircle(a.x, a.z, o.velocity.x, o.velocity.z, r + m.params.radius, 1.0f);
            if (n == 2)
            {
                sampler.AddCircle(b.x, b.z, o.velocity.x, o.velocity.z, r + m.params.radius, 1.0f);
                sampler.AddSegment(a.x, a.z, b.x, b.z, o.velocity.x, o.velocity.z, r + m.params.radius, 1.0f);
            }
        }
        else
        {
            Vector3f corners[8];
            BoxCorners(corners, o.position, o.extents, o.axisX, o.axisY, o.axisZ);
            const int n = GetBoxFootprintSegments(segments, points, corners, low, high, m.params.radius);
            for (int e = 0; e < n; ++e)
            {
                const NavPoint2& A = points[size_t(e)];
                const NavPoint2& B = points[size_t((e + 1) % n)];
                const float* s = &segments[size_t(4 * e)];
                // The member is outside this edge (or on its line) or close to the moved edge.
                const float nx = -(B.z - A.z), nz = B.x - A.x;
                const bool outside = (m.position.x - A.x) * nx + (m.position.z - A.z) * nz >= 0.0f;
                const float pp[3] = {m.position.x, 0, m.position.z};
                const float sa[3] = {s[0], 0, s[1]}, sb[3] = {s[2], 0, s[3]};
                float t;
                const bool close = distPtSegSqr2D(pp, sa, sb, t) < 0.05f * 0.05f;
                if (!outside && !close)
                    continue;
                sampler.AddSegment(A.x, A.z, B.x, B.z, o.velocity.x, o.velocity.z, m.params.radius, 1.0f);
                sampler.AddCircle(A.x, A.z, o.velocity.x, o.velocity.z, m.params.radius, 1.0f);
                sampler.AddCircle(B.x, B.z, o.velocity.x, o.velocity.z, m.params.radius, 1.0f);
            }
        }
    }
    for (int k = 0; k < m.walls.count; ++k)
    {
        const WallSegment& w = m.walls.segments[k];
        const float pp[3] = {m.position.x, 0, m.position.z};
        const float s[3] = {w.start.x, 0, w.start.z}, e[3] = {w.end.x, 0, w.end.z};
        float t;
        if (distPtSegSqr2D(pp, s, e, t) < 0.05f * 0.05f)
            sampler.AddWall(s[0], s[2], e[0], e[2], true);
        else if ((m.position.x - s[0]) * (e[2] - s[2]) - (e[0] - s[0]) * (m.position.z - s[2]) >= 0.0f)
            sampler.AddWall(s[0], s[2], e[0], e[2], false);
    }
    m.newVelocity = sampler.Sample(m_Avoidance[std::min<int>(m.params.avoidanceType, 4)], m.velocity, m.desiredVelocity,
                                   m.desiredSpeed, m.params.maxSpeed, m_Horizon);
}
