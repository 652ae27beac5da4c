#include "Runtime/Core/Geometry/OutlinePath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <vector>

namespace
{
const float kLargestFloat = 3.4028235e38f;
const float kSmallestNormal = 1.1754944e-38f;

// Whether a and b are at most ulps representable floats apart.
bool WithinUlps(float a, float b, int ulps)
{
    if (a == b)
        return true;
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    const int64_t la = ia < 0 ? static_cast<int64_t>(INT32_MIN) - ia : ia;
    const int64_t lb = ib < 0 ? static_cast<int64_t>(INT32_MIN) - ib : ib;
    return std::llabs(la - lb) <= ulps;
}

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

Vector2f Position(const OutlineVertex& v)
{
    return Vector2f(v.x, v.y);
}

Vector2f Perpendicular(const Vector2f& v)
{
    const float length = Magnitude(v);
    if (length <= 1e-5f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(-v.y, v.x) / length;
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float sqrLength = SqrMagnitude(ab);
    if (sqrLength <= 0.0f)
        return Magnitude(p - a);
    const float t = Dot(p - a, ab) / sqrLength;
    if (t <= 0.0f)
        return Magnitude(p - a);
    if (t >= 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + ab * t));
}

OutlineVertex MakeVertex(float x, float y)
{
    OutlineVertex v;
    v.x = x;
    v.y = y;
    v.normalX = v.normalY = 0.0f;
    v.turnSign = 1;
    v.accumulatedCost = 0.0f;
    v.removalCost = 0.0f;
    v.pushDistance = 0.0f;
    return v;
}
} // namespace

int OutlineDirectionCode(int px, int py, int qx, int qy)
{
    static const int kStartTable[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};
    const int dx = px - qx, dy = py - qy;
    const int key = (dx > 0 ? 7 : (dx < 0 ? 1 : 4)) - (dy > 0 ? 1 : (dy < 0 ? -1 : 0));
    return kStartTable[key];
}

// Construction -------------------------------------------------------------------------

OutlinePath::OutlinePath() : m_Vertices(kMemDefault), m_ReferenceVertices(kMemDefault), m_Pending(kMemDefault)
{
}

OutlinePath::OutlinePath(const OutlineContourPoint* points, int count, int width, int height, int32_t kind, float area,
                         float pushDistance)
    : OutlinePath()
{
    m_Width = width;
    m_Height = height;
    m_Kind = kind;
    m_Area = area;
    ReduceToCorners(points, count);
    const int n = static_cast<int>(m_Vertices.size());
    for (int i = 0; i < n; ++i)
        CalculateVertexNormal(i);
    for (OutlineVertex& v : m_Vertices)
    {
        v.x += v.normalX * pushDistance;
        v.y += v.normalY * pushDistance;
    }
    UpdateBounds();
    m_ReferenceVertices = m_Vertices;
}

void OutlinePath::ReduceToCorners(const OutlineContourPoint* points, int count)
{
    m_Vertices.clear();
    if (count <= 0)
        return;

    // Corners: where the direction leaves a run of at most two neighbouring codes.
    dynamic_array<int> corners(kMemDefault);
    corners.push_back(0);
    int runFirst = -1;
    int seen[3];
    int seenCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const OutlineContourPoint& p = points[i];
        const OutlineContourPoint& q = points[(i + 1) % count];
        const int code = OutlineDirectionCode(p.x, p.y, q.x, q.y);
        if (code < 0)
            continue;
        if (runFirst >= 0)
        {
            const bool near = code == runFirst || code == (runFirst + 1) % 8 || code == (runFirst + 7) % 8;
            bool known = false;
            for (int k = 0; k < seenCount; ++k)
                known |= seen[k] == code;
            if (near && (known || seenCount < 2))
            {
                if (!known)
                    seen[seenCount++] = code;
                continue;
            }
            if (i != 0)
                corners.push_back(i);
        }
        runFirst = code;
        seen[0] = code;
        seenCount = 1;
    }

    // Between consecutive corners keep only the points that stray from the chord: Split(first,
    // last) keeps last, or splits at the farthest point and handles both halves in order.
    dynamic_array<int> kept(kMemDefault);
    auto at = [&](int index) {
        const OutlineContourPoint& p = points[index % count];
        return Vector2f(static_cast<float>(p.x), static_cast<float>(p.y));
    };
    struct Span
    {
        int first, last;
    };
    dynamic_array<Span> stack(kMemDefault);
    const int cornerCount = static_cast<int>(corners.size());
    for (int c = cornerCount - 1; c >= 0; --c)
        stack.push_back({corners[c], c + 1 < cornerCount ? corners[c + 1] : corners[0] + count});
    while (!stack.empty())
    {
        const Span span = stack.back();
        stack.pop_back();
        if (span.last == span.first || span.last == span.first + 1)
        {
            kept.push_back(span.last % count);
            continue;
        }
        const Vector2f origin = at(span.first);
        const Vector2f d = at(span.last) - origin;
        int farthest = span.first + 1;
        float largest = -1.0f;
        for (int k = span.first + 1; k <= span.last; ++k)
        {
            const float value = std::fabs(Cross(d, at(k) - origin));
            if (value > largest)
            {
                largest = value;
                farthest = k;
            }
        }
        if (largest <= 0.5f * std::fmax(std::fabs(d.x), std::fabs(d.y)))
        {
            kept.push_back(span.last % count);
            continue;
        }
        stack.push_back({farthest, span.last});
        stack.push_back({span.first, farthest});
    }

    m_Vertices.reserve(kept.size());
    for (int index : kept)
        m_Vertices.push_back(MakeVertex(static_cast<float>(points[index].x), static_cast<float>(points[index].y)));
}

void OutlinePath::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    UpdateBounds();
}

void OutlinePath::UpdateBounds()
{
    if (m_Vertices.empty())
    {
        m_MinX = static_cast<float>(m_Width);
        m_MinY = static_cast<float>(m_Height);
        m_MaxX = m_MaxY = kSmallestNormal;
        return;
    }
    float minX = kLargestFloat, minY = kLargestFloat, maxX = kSmallestNormal, maxY = kSmallestNormal;
    for (const OutlineVertex& v : m_Vertices)
    {
        minX = std::fmin(minX, v.x);
        minY = std::fmin(minY, v.y);
        maxX = std::fmax(maxX, v.x);
        maxY = std::fmax(maxY, v.y);
    }
    const float w = static_cast<float>(m_Width), h = static_cast<float>(m_Height);
    m_MinX = std::clamp(minX, 0.0f, w);
    m_MaxX = std::clamp(maxX, 0.0f, w);
    m_MinY = std::clamp(minY, 0.0f, h);
    m_MaxY = std::clamp(maxY, 0.0f, h);
}

void OutlinePath::CalculateVertexNormal(int index)
{
    OutlineVertex& v = m_Vertices[index];
    v.normalX = v.normalY = 0.0f;
    if (m_Vertices.size() < 3)
        return;
    const Vector2f prev = Position(m_Vertices[Wrap(index - 1)]);
    const Vector2f cur = Position(v);
    const Vector2f next = Position(m_Vertices[Wrap(index + 1)]);
    const Vector2f n = Perpendicular(prev - cur) + Perpendicular(cur - next);
    const float length = Magnitude(n);
    if (length > 1e-5f)
    {
        v.normalX = n.x / length;
        v.normalY = n.y / length;
    }
}

// Simplification -----------------------------------------------------------------------

float OutlinePath::CalculateNotchRemoval(int index) const
{
    const Vector2f prev = Position(m_Vertices[Wrap(index - 1)]);
    const Vector2f cur = Position(m_Vertices[index]);
    const Vector2f next = Position(m_Vertices[Wrap(index + 1)]);
    float cost = Cross(next - prev, cur - prev);
    if (WithinUlps(cost, 0.0f, 10))
        cost = 0.0f;
    return cost < 0.0f ? -1.0f : cost;
}

float OutlinePath::CalculateCornerCollapse(int index, float& outPush) const
{
    const OutlineVertex& p1v = m_Vertices[Wrap(index - 1)];
    const OutlineVertex& n1v = m_Vertices[Wrap(index + 1)];
    const Vector2f p2 = Position(m_Vertices[Wrap(index - 2)]);
    const Vector2f p1 = Position(p1v);
    const Vector2f c = Position(m_Vertices[index]);
    const Vector2f n1 = Position(n1v);
    const Vector2f n2 = Position(m_Vertices[Wrap(index + 2)]);
    const Vector2f np(p1v.normalX, p1v.normalY);
    const Vector2f nn(n1v.normalX, n1v.normalY);

    const float d = Dot(np, nn);
    if (d < 0.0f || WithinUlps(d, 0.0f, 10) || WithinUlps(d, 1.0f, 10))
        return -1.0f;

    // The common push J that puts the new edge through the removed vertex: F·J² − G·J + H = 0.
    const float f = np.y * nn.x - nn.y * np.x;
    const float g =
        np.y * (p1.x - n1.x) - (p1.y - n1.y) * np.x + (nn.x - np.x) * (c.y - p1.y) - (nn.y - np.y) * (c.x - p1.x);
    const float h = (p1.x - n1.x) * (c.y - p1.y) - (p1.y - n1.y) * (c.x - p1.x);
    float j;
    if (std::fabs(f) < 1e-5f)
    {
        if (std::fabs(g) <= 1e-5f)
            return -1.0f;
        j = h / g;
    }
    else
    {
        const float discriminant = g * g - 4.0f * f * h;
        if (discriminant < 0.0f)
            return -1.0f;
        const float root = std::sqrt(discriminant);
        const float r1 = (g + root) * 0.5f / f;
        const float r2 = (g - root) * 0.5f / f;
        j = std::fmax(r1, r2);
        if (r1 > 0.0f && r2 > 0.0f)
            j = std::fmin(r1, r2);
    }
    if (!(j > 0.0f || WithinUlps(j, 0.0f, 10)))
        return -1.0f;

    const Vector2f p1m = p1 + np * j;
    const Vector2f n1m = n1 + nn * j;
    const float cost = ((n1.y - c.y) * (n1m.x - c.x) - (c.x - n1.x) * (c.y - n1m.y)) +
                       ((c.x - p1m.x) * (p1.y - p1m.y) - (p1m.x - p1.x) * (p1m.y - c.y)) +
                       ((p1m.x - p2.x) * (p1.y - p2.y) - (p2.x - p1.x) * (p2.y - p1m.y)) +
                       ((n1.y - n1m.y) * (n2.x - n1m.x) - (n1m.x - n1.x) * (n1m.y - n2.y));
    outPush = j;
    return cost;
}

void OutlinePath::ComputeTurnSignAndCost(int index)
{
    OutlineVertex& v = m_Vertices[index];
    const Vector2f prev = Position(m_Vertices[Wrap(index - 1)]);
    const Vector2f cur = Position(v);
    const Vector2f next = Position(m_Vertices[Wrap(index + 1)]);
    const float cross = Cross(next - prev, cur - prev);
    const bool positive =
        cross > 0.0f || (cross == 0.0f && (prev.y - next.y < 0.0f || (prev.y == next.y && next.x - prev.x < 0.0f)));
    v.turnSign = positive ? 1 : -1;
    if (positive)
    {
        v.removalCost = CalculateNotchRemoval(index);
        v.pushDistance = 0.0f;
    }
    else
    {
        float push = 0.0f;
        v.removalCost = CalculateCornerCollapse(index, push);
        v.pushDistance = push;
    }
}

bool OutlinePath::SegmentIntersectsPath(const Vector2f& a, const Vector2f& b, int skipFirst, int skipCount) const
{
    const int n = static_cast<int>(m_Vertices.size());
    const Vector2f d1 = b - a;
    for (int k = 0; k < n; ++k)
    {
        if (skipCount > 0 && ((k - skipFirst) % n + n) % n < skipCount)
            continue;
        const Vector2f e0 = Position(m_Vertices[(k + n - 1) % n]);
        const Vector2f e1 = Position(m_Vertices[k]);
        if (e0 == a || e0 == b || e1 == a || e1 == b)
            continue;
        const Vector2f d2 = e1 - e0;
        const float denom = Cross(d1, d2);
        if (std::fabs(denom) < 1e-5f)
            continue;
        const Vector2f w = e0 - a;
        const float t = Cross(w, d2) / denom;
        const float u = Cross(w, d1) / denom;
        if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)
            return true;
    }
    return false;
}

bool OutlinePath::CollapseCheapest()
{
    const int n = static_cast<int>(m_Vertices.size());
    for (int attempt = 0; attempt < n; ++attempt)
    {
        int best = -1;
        float bestValue = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const OutlineVertex& v = m_Vertices[i];
            if (!(v.removalCost >= 0.0f))
                continue;
            const float value = v.removalCost + v.accumulatedCost;
            if (best < 0 || value < bestValue)
            {
                best = i;
                bestValue = value;
            }
        }
        if (best < 0)
            return false;

        OutlineVertex& cur = m_Vertices[best];
        const int prev = Wrap(best - 1), next = Wrap(best + 1);
        int queued[4];
        int queuedCount = 0;
        if (cur.turnSign < 0)
        {
            const OutlineVertex& p1 = m_Vertices[prev];
            const OutlineVertex& n1 = m_Vertices[next];
            const Vector2f p1m = Position(p1) + Vector2f(p1.normalX, p1.normalY) * cur.pushDistance;
            const Vector2f n1m = Position(n1) + Vector2f(n1.normalX, n1.normalY) * cur.pushDistance;
            const Vector2f p2 = Position(m_Vertices[Wrap(best - 2)]);
            const Vector2f n2 = Position(m_Vertices[Wrap(best + 2)]);
            // The four edges around cur are the ones being replaced.
            const int skipFirst = Wrap(best - 1);
            if (SegmentIntersectsPath(p2, p1m, skipFirst, 4) || SegmentIntersectsPath(p1m, n1m, skipFirst, 4) ||
                SegmentIntersectsPath(n1m, n2, skipFirst, 4))
            {
                cur.removalCost = -1.0f;
                continue;
            }
            m_Vertices[prev].x = p1m.x;
            m_Vertices[prev].y = p1m.y;
            m_Vertices[next].x = n1m.x;
            m_Vertices[next].y = n1m.y;
            queued[queuedCount++] = Wrap(best - 2);
            queued[queuedCount++] = prev;
            queued[queuedCount++] = next;
            queued[queuedCount++] = Wrap(best + 2);
        }
        else
        {
            if (SegmentIntersectsPath(Position(m_Vertices[prev]), Position(m_Vertices[next])))
            {
                cur.removalCost = -1.0f;
                continue;
            }
            queued[queuedCount++] = prev;
            queued[queuedCount++] = next;
        }
        m_Vertices[prev].accumulatedCost += cur.removalCost;
        m_Vertices[next].accumulatedCost += cur.removalCost;
        m_Vertices.erase(m_Vertices.begin() + best);
        for (int k = 0; k < queuedCount; ++k)
            m_Pending.push_back(queued[k] > best ? queued[k] - 1 : queued[k]);
        return true;
    }
    return false;
}

void OutlinePath::CollapseVertices(int target)
{
    m_Pending.clear();
    const int n = static_cast<int>(m_Vertices.size());
    for (int i = 0; i < n; ++i)
    {
        m_Vertices[i].accumulatedCost = 0.0f;
        m_Pending.push_back(i);
    }
    while (static_cast<int>(m_Vertices.size()) > target)
    {
        // Normals first: a vertex's cost reads its neighbours' normals.
        for (int index : m_Pending)
            CalculateVertexNormal(index);
        for (int index : m_Pending)
            ComputeTurnSignAndCost(index);
        m_Pending.clear();
        if (!CollapseCheapest())
            break;
    }
    m_Pending.clear();
}

void OutlinePath::Refine(int target)
{
    const dynamic_array<OutlineVertex>& ref = m_ReferenceVertices;
    const int n = static_cast<int>(ref.size());
    auto at = [&](int index) { return Position(ref[((index % n) + n) % n]); };
    auto farthestFrom = [&](int from) {
        int best = 0;
        float bestDistance = -1.0f;
        for (int i = 0; i < n; ++i)
        {
            const float distance = Magnitude(at(i) - at(from));
            if (distance >= bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    };
    const int first = farthestFrom(0);
    const int second = farthestFrom(first);

    struct Chain
    {
        int start, end; // end may exceed n: indices taken modulo n
        int farthest;
        int examined;
        bool operator<(const Chain& o) const { return examined < o.examined; }
    };
    auto makeChain = [&](int start, int end, Chain& out) {
        out.start = start;
        out.end = end;
        out.examined = end - start - 1;
        if (out.examined <= 0)
            return false;
        float best = -1.0f;
        for (int k = start + 1; k < end; ++k)
        {
            const float distance = DistanceToSegment(at(k), at(start), at(end));
            if (distance >= best)
            {
                best = distance;
                out.farthest = k;
            }
        }
        return true;
    };

    std::vector<bool> marked(n, false);
    marked[first] = marked[second] = true;
    std::priority_queue<Chain> queue;
    Chain chain;
    const int secondAfterFirst = second > first ? second : second + n;
    if (makeChain(first, secondAfterFirst, chain))
        queue.push(chain);
    if (makeChain(secondAfterFirst, first + n, chain))
        queue.push(chain);

    const int wanted = target < 5 ? 2 : target - 2;
    int markedCount = 0;
    while (markedCount < wanted && !queue.empty())
    {
        const Chain top = queue.top();
        queue.pop();
        marked[top.farthest % n] = true;
        ++markedCount;
        if (makeChain(top.start, top.farthest, chain))
            queue.push(chain);
        if (makeChain(top.farthest, top.end, chain))
            queue.push(chain);
    }

    m_Vertices.clear();
    for (int i = 0; i < n; ++i)
    {
        if (marked[i])
            m_Vertices.push_back(ref[i]);
    }
}

void OutlinePath::Simplify(int mode, float tolerance)
{
    m_Vertices = m_ReferenceVertices;
    const int n = static_cast<int>(m_Vertices.size());
    if (n > 4)
    {
        const float fraction = tolerance < 0.0f ? 1.0f : 1.0f - std::fmin(tolerance, 1.0f);
        int target = static_cast<int>(fraction * static_cast<float>(n));
        if (mode == 1)
            CollapseVertices(std::max(target, 5));
        else
            Refine(target);
    }
    if (mode == 1 && m_Kind == kOuter)
        ClipToBounds();
}

void OutlinePath::ClipToBounds()
{
    struct Side
    {
        int axis; // 0: x, 1: y
        bool keepAbove;
        float value;
    };
    const Side sides[4] = {{0, true, m_MinX}, {0, false, m_MaxX}, {1, true, m_MinY}, {1, false, m_MaxY}};
    dynamic_array<OutlineVertex> input(kMemDefault);
    for (const Side& side : sides)
    {
        input.swap(m_Vertices);
        m_Vertices.clear();
        const int n = static_cast<int>(input.size());
        if (n == 0)
            break;
        auto inside = [&](const OutlineVertex& v) {
            const float c = side.axis == 0 ? v.x : v.y;
            return side.keepAbove ? c >= side.value : c <= side.value;
        };
        auto crossing = [&](const OutlineVertex& p, const OutlineVertex& q) {
            const float s = (q.y - p.y) / (q.x - p.x);
            const double e = static_cast<double>(p.y) - static_cast<double>(s) * p.x;
            if (side.axis == 0)
                return MakeVertex(side.value, static_cast<float>(e + static_cast<double>(s) * side.value));
            if (!std::isfinite(s))
                return MakeVertex(p.x, side.value);
            return MakeVertex(static_cast<float>((side.value - e) / s), side.value);
        };
        for (int k = 0; k < n; ++k)
        {
            const OutlineVertex& s = input[(k + n - 1) % n];
            const OutlineVertex& e = input[k];
            if (inside(e))
            {
                if (!inside(s))
                    m_Vertices.push_back(crossing(s, e));
                m_Vertices.push_back(e);
            }
            else if (inside(s))
            {
                m_Vertices.push_back(crossing(s, e));
            }
        }
    }
}

// Handing paths on ---------------------------------------------------------------------

void RemoveCollinearOutlinePoints(dynamic_array<OutlineVertex>& points)
{
    const float kTolerance = 1e-4f;
    for (size_t i = 0; i + 2 < points.size(); ++i)
    {
        while (i + 2 < points.size() &&
               DistanceToSegment(Position(points[i + 1]), Position(points[i]), Position(points[i + 2])) <= kTolerance)
        {
            points.erase(points.begin() + i + 1);
        }
    }
    if (points.size() >= 3 &&
        DistanceToSegment(Position(points[0]), Position(points.back()), Position(points[1])) <= kTolerance)
    {
        points.erase(points.begin());
    }
    if (points.size() >= 3 && DistanceToSegment(Position(points.back()), Position(points[points.size() - 2]),
                                                Position(points[0])) <= kTolerance)
    {
        points.pop_back();
    }
}

OutlinePath CopyOutlinePath(const dynamic_array<OutlinePath>& paths, int index)
{
    OutlinePath copy = paths[index];
    RemoveCollinearOutlinePoints(copy.GetVertices());
    return copy;
}
