#include "Runtime/Navigation/DynamicMesh.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMaxPolygonVertices = 6;
constexpr uint16_t kNone = 0xFFFF;

// Positive at a convex corner in the winding of the tile's polygons.
float Corner(const Vector3f& u, const Vector3f& v, const Vector3f& t)
{
    return (v.z - u.z) * (t.x - u.x) - (v.x - u.x) * (t.z - u.z);
}

bool Same(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool Degenerate(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f n = Cross(b - a, c - a);
    return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
}

// Triangles covering the polygon P outside its inside part I (tags as ClipPolygonByHull gives).
void BuildOutsidePieces(const std::vector<Vector3f>& P, const std::vector<Vector3f>& I, const std::vector<int>& tags,
                        const DynamicMesh::DetailHull& hull, float weld, std::vector<std::vector<Vector3f>>& pieces)
{
    const int n = int(P.size());
    const int m = int(I.size());
    auto add = [&pieces](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        if (!Degenerate(a, b, c))
            pieces.push_back({a, b, c});
    };
    std::vector<uint8_t> covered(size_t(n), 0);
    for (int tag : tags)
        if (tag < 0x80 && tag < n)
            covered[size_t(tag)] = 1;
    if (m == 1)
    {
        for (int v = 0; v < n; ++v)
            if (!covered[size_t(v)])
                add(I[0], P[size_t(v)], P[size_t((v + 1) % n)]);
        return;
    }
    std::vector<int> first(size_t(m), -1);
    std::vector<int> last(size_t(m), -1);
    for (int k = 0; k < m; ++k)
    {
        if (tags[size_t(k)] < 0x80)
            continue;
        const Plane& plane = hull.planes[size_t(tags[size_t(k)] - 0x80)];
        const int a = k == 0 ? m - 1 : k - 1;
        int best = -1;
        float bestDistance = 0.0f;
        for (int v = 0; v < n; ++v)
        {
            const float d = plane.GetDistanceToPoint(P[size_t(v)]);
            if (d > weld && (best < 0 || d > bestDistance))
            {
                best = v;
                bestDistance = d;
            }
        }
        if (best < 0)
            continue;
        first[size_t(k)] = best;
        last[size_t(a)] = best;
        add(I[size_t(k)], I[size_t(a)], P[size_t(best)]);
    }
    for (int k = 0; k < m; ++k)
    {
        const Vector3f& apex = I[size_t(k)];
        if (first[size_t(k)] != -1 && first[size_t(k)] != last[size_t(k)])
        {
            int b = first[size_t(k)];
            for (;;)
            {
                const int v = (b + 1) % n;
                if (covered[size_t(v)] || Degenerate(apex, P[size_t(b)], P[size_t(v)]))
                    break;
                add(apex, P[size_t(b)], P[size_t(v)]);
                covered[size_t(v)] = 1;
                b = v;
                if (b == last[size_t(k)])
                    break;
            }
        }
        if (last[size_t(k)] != -1 && last[size_t(k)] != first[size_t(k)])
        {
            int c = last[size_t(k)];
            for (;;)
            {
                if (covered[size_t(c)])
                    break;
                const int e = (c + n - 1) % n;
                if (Degenerate(apex, P[size_t(e)], P[size_t(c)]))
                    break;
                add(apex, P[size_t(e)], P[size_t(c)]);
                covered[size_t(c)] = 1;
                c = e;
                if (c == first[size_t(k)])
                    break;
            }
        }
    }
}

void MergePieces(std::vector<std::vector<Vector3f>>& pieces)
{
    std::vector<Vector3f> merged;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        std::vector<Vector3f> current = pieces[i];
        for (size_t j = pieces.size() - 1; j > i; --j)
            if (MergeConvexPolygons(current, pieces[j], merged))
            {
                current = merged;
                pieces.erase(pieces.begin() + std::ptrdiff_t(j));
            }
        pieces[i] = current;
    }
}
} // namespace

// ---- weld hash ---------------------------------------------------------------------------------

NavWeldHash::NavWeldHash(float weldDistance, int bucketCount, int mx, int my, int mz, std::vector<Vector3f>& points)
    : m_Weld(weldDistance)
    , m_CellSize(10.0f * weldDistance)
    , m_Mask(bucketCount - 1)
    , m_Multipliers{mx, my, mz}
    , m_Points(points)
    , m_Heads(size_t(bucketCount), -1)
{
}

void NavWeldHash::Clear()
{
    m_Points.clear();
    m_Next.clear();
    std::fill(m_Heads.begin(), m_Heads.end(), -1);
}

int NavWeldHash::Cell(float v) const
{
    const float q = m_CellSize > 0.0f ? v / m_CellSize : 0.0f;
    // Cells past the int range (a hostile coordinate) all land in the last one.
    const float cell = q >= 0.0f ? q : q - 0.99999994f;
    if (!(cell > -2.0e9f))
        return -2000000000;
    if (!(cell < 2.0e9f))
        return 2000000000;
    return int(cell);
}

uint32_t NavWeldHash::Bucket(int xi, int yi, int zi) const
{
    return (uint32_t(m_Multipliers[0]) * uint32_t(xi) + uint32_t(m_Multipliers[1]) * uint32_t(yi) +
            uint32_t(m_Multipliers[2]) * uint32_t(zi)) &
           uint32_t(m_Mask);
}

int NavWeldHash::Add(const Vector3f& p)
{
    const int index = int(m_Points.size());
    m_Points.push_back(p);
    const uint32_t bucket = Bucket(Cell(p.x), Cell(p.y), Cell(p.z));
    m_Next.push_back(m_Heads[bucket]);
    m_Heads[bucket] = index;
    return index;
}

int NavWeldHash::FindOrAdd(const Vector3f& p)
{
    const float w = m_Weld;
    int best = -1;
    float bestDistance = w * w;
    const int x0 = Cell(p.x - w), x1 = Cell(p.x + w);
    const int y0 = Cell(p.y - w), y1 = Cell(p.y + w);
    const int z0 = Cell(p.z - w), z1 = Cell(p.z + w);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
                for (int i = m_Heads[Bucket(x, y, z)]; i != -1; i = m_Next[size_t(i)])
                {
                    const float d = SqrMagnitude(m_Points[size_t(i)] - p);
                    if (d < bestDistance)
                    {
                        bestDistance = d;
                        best = i;
                    }
                }
    return best >= 0 ? best : Add(p);
}

// ---- cutting -----------------------------------------------------------------------------------

void ClipPolygonByHull(std::vector<Vector3f>& polygon, std::vector<int>& tags, const DynamicMesh::DetailHull& hull,
                       float weld)
{
    tags.resize(polygon.size());
    for (size_t j = 0; j < polygon.size(); ++j)
        tags[j] = int(j);
    std::vector<float> d;
    std::vector<Vector3f> out;
    std::vector<int> outTags;
    for (size_t i = 0; i < hull.planes.size() && !polygon.empty(); ++i)
    {
        const Plane& plane = hull.planes[i];
        const int planeTag = 0x80 + int(i);
        d.resize(polygon.size());
        float lowest = 0.0f, highest = 0.0f;
        for (size_t j = 0; j < polygon.size(); ++j)
        {
            d[j] = plane.GetDistanceToPoint(polygon[j]);
            if (std::fabs(d[j]) < weld)
                d[j] = 0.0f;
            lowest = j == 0 ? d[j] : std::min(lowest, d[j]);
            highest = j == 0 ? d[j] : std::max(highest, d[j]);
        }
        if (highest < 0.0f)
            continue;
        if (lowest > 0.0f)
        {
            polygon.clear();
            tags.clear();
            return;
        }
        if (polygon.size() <= 1)
            continue;
        out.clear();
        outTags.clear();
        const size_t n = polygon.size();
        for (size_t cur = 0, prev = n - 1; cur < n; prev = cur++)
        {
            const float dp = d[prev], dc = d[cur];
            if ((dp > 0.0f && dc < 0.0f) || (dp < 0.0f && dc > 0.0f))
            {
                out.push_back(polygon[prev] + (polygon[cur] - polygon[prev]) * (dp / (dp - dc)));
                outTags.push_back(dp > 0.0f ? planeTag : tags[cur]);
            }
            if (dc <= 0.0f)
            {
                out.push_back(polygon[cur]);
                outTags.push_back(dp > 0.0f && dc == 0.0f ? planeTag : tags[cur]);
            }
        }
        polygon.swap(out);
        tags.swap(outTags);
    }
}

bool MergeConvexPolygons(const std::vector<Vector3f>& A, const std::vector<Vector3f>& B, std::vector<Vector3f>& merged)
{
    const int na = int(A.size());
    const int nb = int(B.size());
    if (na < 3 || nb < 3 || na + nb - 2 > kMaxPolygonVertices)
        return false;
    auto a = [&](int i) -> const Vector3f& { return A[size_t(((i % na) + na) % na)]; };
    auto b = [&](int i) -> const Vector3f& { return B[size_t(((i % nb) + nb) % nb)]; };
    int ei = -1, ej = -1;
    for (int i = 0; i < na && ei < 0; ++i)
        for (int j = 0; j < nb; ++j)
            if (Same(a(i), b(j + 1)) && Same(a(i + 1), b(j)))
            {
                ei = i;
                ej = j;
                break;
            }
    if (ei < 0)
        return false;
    if (Corner(a(ei - 1), a(ei), b(ej + 2)) <= 0.0f || Corner(b(ej - 1), a(ei + 1), a(ei + 2)) <= 0.0f)
        return false;
    std::vector<Vector3f> result;
    for (int k = 1; k < na; ++k)
        result.push_back(a(ei + k));
    for (int k = 1; k < nb; ++k)
        result.push_back(b(ej + k));
    const int n = int(result.size());
    for (int k = 0; k < n; ++k)
        if (!(Corner(result[size_t((k + n - 1) % n)], result[size_t(k)], result[size_t((k + 1) % n)]) > 0.01f))
            return false;
    merged.swap(result);
    return true;
}

// ---- mesh --------------------------------------------------------------------------------------

DynamicMesh::DynamicMesh(float weldDistance)
    : m_Weld(weldDistance), m_Hash(weldDistance, 2048, 835, 65, 799, m_Vertices)
{
}

void DynamicMesh::Reserve(int vertexCount, int polygonCount)
{
    m_Vertices.reserve(size_t(std::max(vertexCount, 0)));
    m_Polygons.reserve(size_t(std::max(polygonCount, 0)));
    m_Sources.reserve(size_t(std::max(polygonCount, 0)));
}

int DynamicMesh::AddVertex(const Vector3f& p)
{
    const int index = m_Hash.Add(p);
    if (index > 0xFFFE)
        m_Overflow = true;
    return index;
}

int DynamicMesh::FindOrAddVertex(const Vector3f& p)
{
    const int index = m_Hash.FindOrAdd(p);
    if (index > 0xFFFE)
        m_Overflow = true;
    return index;
}

void DynamicMesh::AddPolygon(const uint16_t* vertices, int count, int32_t source)
{
    Polygon polygon = {};
    polygon.count = uint8_t(std::min(count, kMaxPolygonVertices));
    std::copy(vertices, vertices + polygon.count, polygon.vertices);
    polygon.status = kUnchanged;
    m_Polygons.push_back(polygon);
    m_Sources.push_back(source);
    if (m_Polygons.size() > 0xFFFE)
        m_Overflow = true;
}

void DynamicMesh::AddCarvedPolygon(const std::vector<Vector3f>& points, int32_t source)
{
    Polygon polygon = {};
    polygon.count = uint8_t(std::min(int(points.size()), kMaxPolygonVertices));
    for (int i = 0; i < polygon.count; ++i)
        polygon.vertices[i] = uint16_t(FindOrAddVertex(points[size_t(i)]));
    polygon.status = kCarved;
    m_Polygons.push_back(polygon);
    m_Sources.push_back(source);
    if (m_Polygons.size() > 0xFFFE)
        m_Overflow = true;
}

void DynamicMesh::GetPolygonPoints(int polygon, std::vector<Vector3f>& out) const
{
    const Polygon& p = m_Polygons[size_t(polygon)];
    out.resize(p.count);
    for (int i = 0; i < p.count; ++i)
        out[size_t(i)] = m_Vertices[p.vertices[i]];
}

bool DynamicMesh::ClipPolygons(const std::vector<DetailHull>& hulls)
{
    bool cut = false;
    std::vector<Vector3f> inside, outline;
    std::vector<int> tags;
    std::vector<std::vector<Vector3f>> pieces;
    for (const DetailHull& hull : hulls)
    {
        if (m_Polygons.empty() || m_Overflow)
            continue;
        const int n = int(m_Polygons.size());
        int front = 0;
        for (int k = 0; k < n; ++k)
        {
            if (std::find(hull.polygons.begin(), hull.polygons.end(), m_Sources[size_t(k)]) == hull.polygons.end())
                continue;
            GetPolygonPoints(k, inside);
            ClipPolygonByHull(inside, tags, hull, m_Weld);
            if (inside.empty())
                continue;
            GetPolygonPoints(k, outline);
            pieces.clear();
            BuildOutsidePieces(outline, inside, tags, hull, m_Weld, pieces);
            MergePieces(pieces);
            // The cut polygon's slot takes the front one; the front slots go at the end of the pass.
            const int32_t source = m_Sources[size_t(k)];
            m_Polygons[size_t(k)] = m_Polygons[size_t(front)];
            m_Sources[size_t(k)] = m_Sources[size_t(front)];
            ++front;
            for (const std::vector<Vector3f>& piece : pieces)
                AddCarvedPolygon(piece, source);
            cut = true;
        }
        m_Polygons.erase(m_Polygons.begin(), m_Polygons.begin() + front);
        m_Sources.erase(m_Sources.begin(), m_Sources.begin() + front);
    }
    return cut;
}

void DynamicMesh::Cleanup()
{
    RemoveDegeneratePolygons();
    RemoveRepeatedVertices();
    CompactVertices();
    ConnectPolygons();
}

void DynamicMesh::RemoveDegeneratePolygons()
{
    const float limit = 0.01f * m_Weld;
    for (size_t i = 0; i < m_Polygons.size();)
    {
        const Polygon& p = m_Polygons[i];
        bool keep = false;
        if (p.count >= 3)
        {
            const Vector3f& base = m_Vertices[p.vertices[0]];
            float area = 0.0f;
            for (int k = 2; k < p.count; ++k)
                area += Corner(base, m_Vertices[p.vertices[k - 1]], m_Vertices[p.vertices[k]]);
            float reach = 0.0f;
            for (int k = 1; k < p.count; ++k)
                reach = std::max(reach, SqrMagnitude(m_Vertices[p.vertices[k]] - base));
            keep = area > 0.0f && area * area > limit * limit * reach;
        }
        if (keep)
            ++i;
        else
            RemovePolygon(int(i));
    }
}

void DynamicMesh::RemovePolygon(int index)
{
    // Its short edges collapse into the neighbours, so the edges they share stay shared.
    const Polygon p = m_Polygons[size_t(index)];
    std::vector<uint16_t> vertices(p.vertices, p.vertices + p.count);
    std::vector<float> lengths(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        lengths[i] = SqrMagnitude(m_Vertices[vertices[(i + 1) % vertices.size()]] - m_Vertices[vertices[i]]);
    while (vertices.size() > 2)
    {
        size_t shortest = 0;
        for (size_t i = 1; i < lengths.size(); ++i)
            if (lengths[i] < lengths[shortest])
                shortest = i;
        if (lengths[shortest] > m_Weld * m_Weld)
            break;
        const uint16_t d = vertices[shortest];
        const uint16_t e = vertices[(shortest + 1) % vertices.size()];
        if (d != e)
            ReplaceVertex(d, e);
        vertices.erase(vertices.begin() + std::ptrdiff_t(shortest));
        lengths.erase(lengths.begin() + std::ptrdiff_t(shortest));
    }
    RemovePolygonSlot(index);
}

void DynamicMesh::RemovePolygonSlot(int index)
{
    m_Polygons[size_t(index)] = m_Polygons.back();
    m_Sources[size_t(index)] = m_Sources.back();
    m_Polygons.pop_back();
    m_Sources.pop_back();
}

void DynamicMesh::ReplaceVertex(uint16_t from, uint16_t to)
{
    for (Polygon& p : m_Polygons)
        for (int k = 0; k < p.count; ++k)
            if (p.vertices[k] == from)
                p.vertices[k] = to;
}

void DynamicMesh::RemoveRepeatedVertices()
{
    for (size_t i = 0; i < m_Polygons.size();)
    {
        Polygon& p = m_Polygons[i];
        for (int l = 0; l < p.count;)
        {
            const int m = (l + 1) % p.count;
            if (p.count > 1 && p.vertices[l] == p.vertices[m])
            {
                for (int k = m; k + 1 < p.count; ++k)
                    p.vertices[k] = p.vertices[k + 1];
                --p.count;
                if (l >= p.count)
                    break;
            }
            else
                ++l;
        }
        if (p.count < 3)
            RemovePolygonSlot(int(i));
        else
            ++i;
    }
}

void DynamicMesh::CompactVertices()
{
    std::vector<int32_t> renumbered(m_Vertices.size(), -1);
    std::vector<Vector3f> kept;
    for (Polygon& p : m_Polygons)
        for (int k = 0; k < p.count; ++k)
        {
            int32_t& fresh = renumbered[p.vertices[k]];
            if (fresh < 0)
            {
                fresh = int32_t(kept.size());
                kept.push_back(m_Vertices[p.vertices[k]]);
            }
            p.vertices[k] = uint16_t(fresh);
        }
    m_Vertices.swap(kept);
}

void DynamicMesh::ConnectPolygons()
{
    struct Edge
    {
        uint16_t low, high, polygonA, polygonB, edgeA, edgeB;
    };
    std::vector<Edge> edges;
    std::vector<int32_t> firstEdge(m_Vertices.size(), -1);
    std::vector<int32_t> nextEdge;
    for (size_t p = 0; p < m_Polygons.size(); ++p)
    {
        const Polygon& polygon = m_Polygons[p];
        for (int a = 0; a < polygon.count; ++a)
        {
            const uint16_t v0 = polygon.vertices[a];
            const uint16_t v1 = polygon.vertices[(a + 1) % polygon.count];
            if (v0 < v1)
            {
                edges.push_back({v0, v1, uint16_t(p), kNone, uint16_t(a), kNone});
                nextEdge.push_back(firstEdge[v0]);
                firstEdge[v0] = int32_t(edges.size() - 1);
            }
        }
    }
    for (size_t p = 0; p < m_Polygons.size(); ++p)
    {
        const Polygon& polygon = m_Polygons[p];
        for (int a = 0; a < polygon.count; ++a)
        {
            const uint16_t v0 = polygon.vertices[a];
            const uint16_t v1 = polygon.vertices[(a + 1) % polygon.count];
            if (v1 >= v0)
                continue;
            for (int32_t e = firstEdge[v1]; e != -1; e = nextEdge[size_t(e)])
            {
                Edge& edge = edges[size_t(e)];
                if (edge.low == v1 && edge.high == v0)
                {
                    edge.polygonB = uint16_t(p);
                    edge.edgeB = uint16_t(a);
                    break;
                }
            }
        }
    }
    for (const Edge& edge : edges)
        if (edge.polygonB != kNone)
        {
            m_Polygons[edge.polygonA].neighbours[edge.edgeA] = uint16_t(edge.polygonB + 1);
            m_Polygons[edge.polygonB].neighbours[edge.edgeB] = uint16_t(edge.polygonA + 1);
        }
}
