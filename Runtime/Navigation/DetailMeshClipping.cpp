#include "Runtime/Navigation/DetailMeshClipping.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/ObstacleHull.h"

namespace
{
constexpr int kBatch = 32;

Vector3f At(const float* p)
{
    return Vector3f(p[0], p[1], p[2]);
}

// The vertical plane through a -> b, its normal the outward (left) normal of the edge.
Plane EdgePlane(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    Vector3f normal(0, 0, 0);
    if (length > 1e-5f)
        normal = Vector3f(-dz / length, 0.0f, dx / length);
    return Plane(normal, -Dot(normal, a));
}

struct BuildItem
{
    Vector3f bmin;
    Vector3f bmax;
    int32_t triangle;
};

void BuildDetailBVTree(std::vector<BuildItem>& items, size_t first, size_t end, std::vector<DetailMesh::Node>& nodes)
{
    const size_t self = nodes.size();
    DetailMesh::Node node = {items[first].bmin, items[first].bmax, 0};
    for (size_t i = first + 1; i < end; ++i)
    {
        node.bmin = Min(node.bmin, items[i].bmin);
        node.bmax = Max(node.bmax, items[i].bmax);
    }
    nodes.push_back(node);
    if (end - first == 1)
    {
        nodes[self].i = items[first].triangle;
        return;
    }
    const Vector3f extent = node.bmax - node.bmin;
    int axis = extent.x < extent.y ? 1 : 0;
    if (extent.z > extent[axis])
        axis = 2;
    std::sort(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(end),
              [axis](const BuildItem& a, const BuildItem& b) {
                  return (a.bmin[axis] + a.bmax[axis]) * 0.5f < (b.bmin[axis] + b.bmax[axis]) * 0.5f;
              });
    const size_t mid = first + (end - first) / 2;
    BuildDetailBVTree(items, first, mid, nodes);
    BuildDetailBVTree(items, mid, end, nodes);
    nodes[self].i = -int32_t(nodes.size() - self - 1);
}

// The vertices of one detail triangle of the detail mesh.
void TriangleVertices(const DetailMesh& mesh, const DetailMesh::PolygonRecord& record, int32_t triangle,
                      std::vector<Vector3f>& out)
{
    const dtDetailTri& tri = mesh.triangles[size_t(triangle)];
    out.resize(3);
    for (int k = 0; k < 3; ++k)
        out[size_t(k)] = mesh.vertices[size_t(record.vertexBase + tri.v[k])];
}

class PickHeightCallback : public QueryDetailBVTreeCallback
{
public:
    explicit PickHeightCallback(const Vector3f& p) : m_Point(p), height(p.y) {}
    void ProcessTriangles(const DetailMesh& mesh, const DetailMesh::PolygonRecord& record, const int32_t* triangles,
                          int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const dtDetailTri& tri = mesh.triangles[size_t(triangles[i])];
            const Vector3f* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = &mesh.vertices[size_t(record.vertexBase + tri.v[k])];
            float h = 0.0f;
            if (heightOnTriangle(&m_Point.x, &v[0]->x, &v[1]->x, &v[2]->x, h))
            {
                height = h;
                m_Best = 0.0f;
                continue;
            }
            if (!(m_Best > 0.0f))
                continue;
            float nearest = std::numeric_limits<float>::max();
            float edgeHeight = m_Point.y;
            for (int k = 0; k < 3; ++k)
            {
                const Vector3f& s = *v[k];
                const Vector3f& e = *v[(k + 1) % 3];
                float t = 0.0f;
                const float d = distPtSegSqr2D(&m_Point.x, &s.x, &e.x, t);
                if (d < nearest)
                {
                    nearest = d;
                    edgeHeight = s.y + (e.y - s.y) * t;
                }
            }
            if (nearest < m_Best)
            {
                height = edgeHeight;
                m_Best = nearest;
            }
        }
    }

private:
    Vector3f m_Point;
    float m_Best = std::numeric_limits<float>::max();

public:
    float height;
};

// Each triangle clipped by planes; what the result is used for is the subclass's.
class ClipCallback : public QueryDetailBVTreeCallback
{
public:
    explicit ClipCallback(const std::vector<Plane>& planes) : m_Planes(planes) {}
    void ProcessTriangles(const DetailMesh& mesh, const DetailMesh::PolygonRecord& record, const int32_t* triangles,
                          int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            TriangleVertices(mesh, record, triangles[i], m_Polygon);
            ClipPolygonByPlanes(m_Polygon, m_Planes);
            if (!m_Polygon.empty())
                Clipped(m_Polygon);
        }
    }
    virtual void Clipped(const std::vector<Vector3f>& polygon) = 0;

private:
    const std::vector<Plane>& m_Planes;
    std::vector<Vector3f> m_Polygon;
};

class CollectPointsCallback : public ClipCallback
{
public:
    CollectPointsCallback(const std::vector<Plane>& planes, NavWeldHash& points)
        : ClipCallback(planes), m_Points(points)
    {
    }
    void Clipped(const std::vector<Vector3f>& polygon) override
    {
        for (const Vector3f& p : polygon)
            m_Points.FindOrAdd(p);
        produced = true;
    }
    bool produced = false;

private:
    NavWeldHash& m_Points;
};

class TriangulateCallback : public ClipCallback
{
public:
    TriangulateCallback(const std::vector<Plane>& planes, NavWeldHash& points, std::vector<uint16_t>& triangles)
        : ClipCallback(planes), m_Points(points), m_Triangles(triangles)
    {
    }
    void Clipped(const std::vector<Vector3f>& polygon) override
    {
        const int n = int(polygon.size());
        if (n < 2)
            return;
        const int a = m_Points.FindOrAdd(polygon[0]);
        int b = m_Points.FindOrAdd(polygon[1]);
        for (int m = 2; m < n; ++m)
        {
            const int t = m_Points.FindOrAdd(polygon[size_t(m)]);
            if (a != b && b != t && a != t && a <= 0xFFFF && b <= 0xFFFF && t <= 0xFFFF)
                m_Triangles.insert(m_Triangles.end(), {uint16_t(a), uint16_t(b), uint16_t(t)});
            b = t;
        }
    }

private:
    NavWeldHash& m_Points;
    std::vector<uint16_t>& m_Triangles;
};

NavWeldHash PointSet(float weld, std::vector<Vector3f>& points)
{
    return NavWeldHash(weld, 64, 3, 1, 31, points);
}
} // namespace

bool ReadTileView(const uint8_t* blob, int32_t size, NavTileView& view)
{
    if (!dtTileBlobValid(blob, size))
        return false;
    const auto* header = reinterpret_cast<const dtTileHeader*>(blob);
    const uint8_t* p = blob + sizeof(dtTileHeader);
    view.header = header;
    view.verts = reinterpret_cast<const float*>(p);
    p += 12 * size_t(header->vertCount);
    view.polys = reinterpret_cast<const dtNavPoly*>(p);
    p += sizeof(dtNavPoly) * size_t(header->polyCount);
    view.detailMeshes = reinterpret_cast<const dtDetailSubMesh*>(p);
    p += sizeof(dtDetailSubMesh) * size_t(header->detailMeshCount);
    view.detailVerts = reinterpret_cast<const float*>(p);
    p += 12 * size_t(header->detailVertCount);
    view.detailTris = reinterpret_cast<const dtDetailTri*>(p);
    return true;
}

void BuildDetailMesh(DetailMesh& mesh, const NavTileView& tile, const float* center)
{
    const Vector3f c = At(center);
    const int polyCount = tile.header->polyCount;
    mesh.vertices.clear();
    mesh.polygons.assign(size_t(polyCount), DetailMesh::PolygonRecord{});
    mesh.nodes.clear();
    mesh.triangles.assign(tile.detailTris, tile.detailTris + tile.header->detailTriCount);
    std::vector<BuildItem> items;
    for (int k = 0; k < polyCount; ++k)
    {
        const dtNavPoly& poly = tile.polys[k];
        const dtDetailSubMesh& sub = tile.detailMeshes[k];
        DetailMesh::PolygonRecord& record = mesh.polygons[size_t(k)];
        record.vertexBase = int32_t(mesh.vertices.size());
        for (int j = 0; j < poly.vertCount; ++j)
            mesh.vertices.push_back(At(&tile.verts[3 * poly.verts[j]]) - c);
        for (int j = 0; j < sub.vertCount; ++j)
            mesh.vertices.push_back(At(&tile.detailVerts[3 * (sub.vertBase + uint32_t(j))]) - c);
        record.vertexCount = poly.vertCount + sub.vertCount;
        record.triangleBase = int32_t(sub.triBase);
        record.triangleCount = sub.triCount;
        if (sub.triCount <= 6)
            continue;
        items.clear();
        for (int t = 0; t < sub.triCount; ++t)
        {
            const dtDetailTri& tri = tile.detailTris[sub.triBase + uint32_t(t)];
            BuildItem item = {};
            item.triangle = t;
            for (int v = 0; v < 3; ++v)
            {
                const Vector3f& p = mesh.vertices[size_t(record.vertexBase + tri.v[v])];
                item.bmin = v == 0 ? p : Min(item.bmin, p);
                item.bmax = v == 0 ? p : Max(item.bmax, p);
            }
            items.push_back(item);
        }
        record.nodeBase = int32_t(mesh.nodes.size());
        BuildDetailBVTree(items, 0, items.size(), mesh.nodes);
        record.nodeCount = int32_t(mesh.nodes.size()) - record.nodeBase;
    }
}

void QueryDetailBVTree(const DetailMesh& mesh, const DetailMesh::PolygonRecord& record, const Vector3f& bmin,
                       const Vector3f& bmax, QueryDetailBVTreeCallback& callback)
{
    int32_t batch[kBatch];
    int count = 0;
    auto add = [&](int32_t triangle) {
        if (count == kBatch)
        {
            callback.ProcessTriangles(mesh, record, batch, count);
            count = 0;
        }
        batch[count++] = triangle;
    };
    if (record.nodeCount == 0)
    {
        for (int t = 0; t < record.triangleCount; ++t)
            add(record.triangleBase + t);
    }
    else
    {
        const int32_t end = record.nodeBase + record.nodeCount;
        for (int32_t i = record.nodeBase; i < end;)
        {
            const DetailMesh::Node& node = mesh.nodes[size_t(i)];
            const bool overlap =
                bmin.x <= node.bmax.x && bmax.x >= node.bmin.x && bmin.z <= node.bmax.z && bmax.z >= node.bmin.z;
            const bool leaf = node.i >= 0;
            if (leaf && overlap)
                add(record.triangleBase + node.i);
            if (overlap || leaf)
                ++i;
            else
                i += 1 - node.i;
        }
    }
    if (count > 0)
        callback.ProcessTriangles(mesh, record, batch, count);
}

float PickDetailPolyHeight(const DetailMesh& mesh, int polygon, const Vector3f& p)
{
    PickHeightCallback pick(p);
    QueryDetailBVTree(mesh, mesh.polygons[size_t(polygon)], Vector3f(p.x - 0.1f, p.y, p.z - 0.1f),
                      Vector3f(p.x + 0.1f, p.y, p.z + 0.1f), pick);
    return pick.height;
}

void BuildDetailHulls(std::vector<DynamicMesh::DetailHull>& hulls, const std::vector<Plane>& planes,
                      const MinMaxAABB& box, const DetailMesh& mesh, const NavTileView& tile)
{
    const int polyCount = tile.header->polyCount;
    std::vector<uint8_t> marked(size_t(polyCount), 0);
    for (int k = 0; k < polyCount; ++k)
    {
        const DetailMesh::PolygonRecord& record = mesh.polygons[size_t(k)];
        MinMaxAABB bounds;
        for (int v = 0; v < record.vertexCount; ++v)
            bounds.Encapsulate(mesh.vertices[size_t(record.vertexBase + v)]);
        marked[size_t(k)] = record.vertexCount > 0 && IntersectMinMaxAABB(bounds, box) ? 1 : 0;
    }
    // Connected groups of touched polygons, each a hull of its own: an obstacle over two separate
    // stretches of ground cuts each by its own footprint there.
    std::vector<DynamicMesh::DetailHull> fresh;
    std::vector<uint8_t> grouped(size_t(polyCount), 0);
    std::vector<int32_t> stack;
    for (int start = 0; start < polyCount; ++start)
    {
        if (!marked[size_t(start)] || grouped[size_t(start)])
            continue;
        DynamicMesh::DetailHull hull;
        grouped[size_t(start)] = 1;
        stack.assign(1, start);
        while (!stack.empty())
        {
            const int32_t p = stack.back();
            stack.pop_back();
            hull.polygons.push_back(p);
            const dtNavPoly& poly = tile.polys[p];
            for (int j = 0; j < poly.vertCount; ++j)
            {
                const uint16_t code = poly.neis[j];
                if (code == 0 || (code & kNavExternalLink) != 0)
                    continue;
                const int32_t q = int32_t(code) - 1;
                if (q < polyCount && marked[size_t(q)] && !grouped[size_t(q)])
                {
                    grouped[size_t(q)] = 1;
                    stack.push_back(q);
                }
            }
        }
        fresh.push_back(std::move(hull));
    }
    std::vector<Vector3f> points;
    NavWeldHash set = PointSet(0.01f, points);
    std::vector<NavPoint2> flat, outline;
    for (DynamicMesh::DetailHull& hull : fresh)
    {
        set.Clear();
        for (size_t i = 0; i < hull.polygons.size();)
        {
            CollectPointsCallback collect(planes, set);
            QueryDetailBVTree(mesh, mesh.polygons[size_t(hull.polygons[i])], box.m_Min, box.m_Max, collect);
            if (collect.produced)
                ++i;
            else
            {
                hull.polygons[i] = hull.polygons.back();
                hull.polygons.pop_back();
            }
        }
        if (points.empty())
        {
            hull.polygons.clear();
            continue;
        }
        flat.clear();
        for (const Vector3f& p : points)
            flat.push_back({p.x, p.z});
        ConvexHull2D(flat, outline);
        SimplifyPolygon2D(outline, 0.01f);
        if (outline.size() <= 2)
        {
            hull.polygons.clear();
            continue;
        }
        for (size_t i = 0; i < outline.size(); ++i)
        {
            const NavPoint2& a = outline[i];
            const NavPoint2& b = outline[(i + 1) % outline.size()];
            hull.planes.push_back(EdgePlane(Vector3f(a.x, 0, a.z), Vector3f(b.x, 0, b.z)));
        }
    }
    for (DynamicMesh::DetailHull& hull : fresh)
        hulls.push_back(std::move(hull));
}

int ClipPolygonByPlane(std::vector<Vector3f>& polygon, const Plane& plane)
{
    const size_t n = polygon.size();
    if (n == 0)
        return 1;
    float d[64];
    std::vector<float> spill;
    float* distance = d;
    if (n > 64)
    {
        spill.resize(n);
        distance = spill.data();
    }
    float lowest = 0.0f, highest = 0.0f;
    for (size_t j = 0; j < n; ++j)
    {
        distance[j] = plane.GetDistanceToPoint(polygon[j]);
        lowest = j == 0 ? distance[j] : std::min(lowest, distance[j]);
        highest = j == 0 ? distance[j] : std::max(highest, distance[j]);
    }
    if (highest <= 0.0f)
        return -1;
    if (lowest > 0.0f)
        return 1;
    std::vector<Vector3f> out;
    out.reserve(n + 1);
    for (size_t cur = 0, prev = n - 1; cur < n; prev = cur++)
    {
        const float dp = distance[prev], dc = distance[cur];
        if ((dp > 0.0f && dc < 0.0f) || (dp < 0.0f && dc > 0.0f))
            out.push_back(polygon[prev] + (polygon[cur] - polygon[prev]) * (dp / (dp - dc)));
        if (dc <= 0.0f)
            out.push_back(polygon[cur]);
    }
    polygon.swap(out);
    return 0;
}

void ClipPolygonByPlanes(std::vector<Vector3f>& polygon, const std::vector<Plane>& planes)
{
    for (const Plane& plane : planes)
        if (ClipPolygonByPlane(polygon, plane) == 1)
        {
            polygon.clear();
            return;
        }
}

void ClipDetailMeshes(std::vector<std::unique_ptr<ClippedDetailMesh>>& out, const DynamicMesh& dynamicMesh,
                      const DetailMesh& mesh, const float* center, float weld)
{
    const std::vector<DynamicMesh::Polygon>& polygons = dynamicMesh.GetPolygons();
    const std::vector<Vector3f>& vertices = dynamicMesh.GetVertices();
    out.clear();
    out.resize(polygons.size());
    std::vector<Plane> planes;
    for (size_t k = 0; k < polygons.size(); ++k)
    {
        const DynamicMesh::Polygon& polygon = polygons[k];
        if (polygon.status != DynamicMesh::kCarved)
            continue;
        const int32_t source = dynamicMesh.GetSourcePolygons()[k];
        const DetailMesh::PolygonRecord& record = mesh.polygons[size_t(source)];
        // A piece with as many vertices as its source holds, detail ones included, takes a fan.
        if (polygon.count == record.vertexCount)
            continue;
        planes.clear();
        MinMaxAABB bounds;
        for (int j = 0; j < polygon.count; ++j)
        {
            const Vector3f& a = vertices[polygon.vertices[j]];
            const Vector3f& b = vertices[polygon.vertices[(j + 1) % polygon.count]];
            planes.push_back(EdgePlane(a, b));
            bounds.Encapsulate(a);
        }
        const Vector3f widen(2.0f * weld, 0.0f, 2.0f * weld);
        auto clipped = std::make_unique<ClippedDetailMesh>();
        clipped->polygon = int32_t(k);
        NavWeldHash set = PointSet(weld, clipped->vertices);
        TriangulateCallback triangulate(planes, set, clipped->triangles);
        QueryDetailBVTree(mesh, record, bounds.m_Min - widen, bounds.m_Max + widen, triangulate);
        const Vector3f c = At(center);
        for (Vector3f& v : clipped->vertices)
            v += c;
        out[k] = std::move(clipped);
    }
}
