#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Kits/Tess/Tess.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Physics2D/Core/b2Body.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(PolygonCollider2D, 60, "", false, &PolygonCollider2D::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

namespace
{
const float kWeldDistanceSquared = 6.25e-6f;

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Whether the counter-clockwise polygon turns left (or goes straight) at every vertex.
bool IsConvex(const TESSreal* vertices, const std::vector<int>& polygon)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        const float* p0 = vertices + polygon[i] * 2;
        const float* p1 = vertices + polygon[(i + 1) % n] * 2;
        const float* p2 = vertices + polygon[(i + 2) % n] * 2;
        const float ax = p1[0] - p0[0], ay = p1[1] - p0[1];
        const float bx = p2[0] - p1[0], by = p2[1] - p1[1];
        const float cross = ax * by - ay * bx;
        if (cross < -1e-6f * std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by)))
            return false;
    }
    return true;
}

uint64_t EdgeKey(int from, int to)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
}

// The tessellator gives triangles; neighbouring ones are merged greedily into convex polygons of at
// most eight vertices, so a convex outline becomes one piece (fewer fixtures, no inner seams).
void MergeIntoConvexPolygons(const TESSreal* vertices, const TESSindex* elements, int triangleCount,
                             std::vector<std::vector<int>>& polygons)
{
    polygons.clear();
    std::unordered_map<uint64_t, int> owner; // directed edge -> polygon holding it
    for (int t = 0; t < triangleCount; ++t)
    {
        const TESSindex* tri = elements + t * 3;
        if (tri[0] == TESS_UNDEF || tri[1] == TESS_UNDEF || tri[2] == TESS_UNDEF)
            continue;
        const int index = static_cast<int>(polygons.size());
        polygons.push_back({tri[0], tri[1], tri[2]});
        for (int k = 0; k < 3; ++k)
            owner[EdgeKey(tri[k], tri[(k + 1) % 3])] = index;
    }
    std::vector<bool> gone(polygons.size(), false);
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        if (gone[i])
            continue;
        bool merged = true;
        while (merged)
        {
            merged = false;
            std::vector<int>& polygon = polygons[i];
            for (size_t k = 0; k < polygon.size() && !merged; ++k)
            {
                const int a = polygon[k];
                const int b = polygon[(k + 1) % polygon.size()];
                auto found = owner.find(EdgeKey(b, a));
                if (found == owner.end() || found->second == static_cast<int>(i) || gone[found->second])
                    continue;
                const std::vector<int>& other = polygons[found->second];
                if (polygon.size() + other.size() - 2 > static_cast<size_t>(b2_maxPolygonVertices))
                    continue;
                // other runs b, a, x1 ... xm: the merge puts x1 ... xm between a and b.
                size_t start = 0;
                while (other[start] != b)
                    ++start;
                std::vector<int> joined(polygon.begin(), polygon.begin() + static_cast<long>(k) + 1);
                for (size_t m = 2; m < other.size(); ++m)
                    joined.push_back(other[(start + m) % other.size()]);
                joined.insert(joined.end(), polygon.begin() + static_cast<long>(k) + 1, polygon.end());
                if (!IsConvex(vertices, joined))
                    continue;
                const int j = found->second;
                owner.erase(EdgeKey(a, b));
                owner.erase(EdgeKey(b, a));
                for (size_t m = 0; m < other.size(); ++m)
                {
                    const uint64_t key = EdgeKey(other[m], other[(m + 1) % other.size()]);
                    auto edge = owner.find(key);
                    if (edge != owner.end() && edge->second == j)
                        edge->second = static_cast<int>(i);
                }
                gone[j] = true;
                polygon = joined;
                merged = true;
            }
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < polygons.size(); ++i)
        if (!gone[i])
            polygons[kept++] = polygons[i];
    polygons.resize(kept);
}
} // namespace

void PolygonCollider2D::InitializeClass()
{
    RegisterAllowNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
}

PolygonCollider2D::PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Polygon.ReplaceNonFinitePoints();
}

void PolygonCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Polygon.SetPathCount(0);
}

void PolygonCollider2D::ResetForNewComponent()
{
    m_Polygon.SetRegularPolygon(5, Vector2f(1, 1), Vector2f(0, 0));
}

void PolygonCollider2D::AwakeAfterLoad(int32_t mode)
{
    if ((mode & 4) != 0 && m_Polygon.GetPathCount() == 0)
        ResetForNewComponent();
    Super::AwakeAfterLoad(mode);
}

void PolygonCollider2D::Refresh()
{
    m_Polygon.ReplaceNonFinitePoints();
    Recreate(true, nullptr);
}

void PolygonCollider2D::SetPolygon2D(const Polygon2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    if (m_Polygon.GetPathCount() == 0)
        m_Polygon.SetPathCount(1);
    m_Polygon.SetPath(0, polygon.GetPath(0));
    Refresh();
}

void PolygonCollider2D::CreateShapes(Rigidbody2D* ignore)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    if (m_Polygon.GetPathCount() == 0 || m_Polygon.GetPath(0).size() < 3)
        return;
    Matrix4x4f matrix;
    b2RigidBody* body = ComputeBodyTransform(ignore, matrix);
    std::vector<b2PolygonShape> pieces;
    Decompose(m_Polygon, m_Offset, matrix, pieces);
    if (pieces.empty())
        return;
    std::vector<const b2Shape*> shapes;
    shapes.reserve(pieces.size());
    for (const b2PolygonShape& piece : pieces)
        shapes.push_back(&piece);
    AttachShapes(matrix, body, shapes.data(), static_cast<int>(shapes.size()));
}

void PolygonCollider2D::Decompose(const Polygon2D& polygon, const Vector2f& offset, const Matrix4x4f& matrix,
                                  std::vector<b2PolygonShape>& out)
{
    out.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return;
    bool added = false;
    dynamic_array<Vector2f> points(kMemTempAlloc);
    for (const Polygon2D::Path& path : polygon.GetPaths())
    {
        if (path.size() < 3)
            continue;
        points.clear();
        bool usable = true;
        for (const Vector2f& p : path)
        {
            const Vector3f q = matrix.MultiplyPoint3(Vector3f(p.x + offset.x, p.y + offset.y, 0));
            // Points far beyond the world (or not finite) would wreck the tessellation.
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
                q.x * q.x + q.y * q.y + q.z * q.z > 1e12f)
            {
                usable = false;
                break;
            }
            const Vector2f point(q.x, q.y);
            if (!points.empty() && DistanceSquared(point, points.back()) <= kWeldDistanceSquared)
                continue;
            points.push_back(point);
        }
        if (!usable || points.size() < 3)
            continue;
        tessAddContour(tess, 2, points.data(), sizeof(float) * 2, static_cast<int>(points.size()));
        added = true;
    }
    if (!added || !tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr) ||
        tessGetElementCount(tess) == 0)
    {
        tessDeleteTess(tess);
        return;
    }
    const TESSreal* vertices = tessGetVertices(tess);
    std::vector<std::vector<int>> polygons;
    MergeIntoConvexPolygons(vertices, tessGetElements(tess), tessGetElementCount(tess), polygons);
    for (const std::vector<int>& polygon : polygons)
    {
        Vector2f piece[b2_maxPolygonVertices];
        int count = 0;
        for (int index : polygon)
        {
            const Vector2f v(vertices[index * 2], vertices[index * 2 + 1]);
            if (count > 0 && DistanceSquared(v, piece[count - 1]) <= kWeldDistanceSquared)
                continue;
            piece[count++] = v;
        }
        if (count < 3 || !IsValidPolygon(piece, count))
            continue;
        b2Vector2 corners[b2_maxPolygonVertices];
        for (int i = 0; i < count; ++i)
            corners[i] = b2Vector2(piece[i].x, piece[i].y);
        out.emplace_back();
        out.back().Set(corners, count);
        out.back().m_radius = b2_polygonRadius;
    }
    tessDeleteTess(tess);
}

bool PolygonCollider2D::IsValidPolygon(const Vector2f* points, int count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    Vector2f kept[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int j = 0; j < n && unique; ++j)
            unique = DistanceSquared(points[i], kept[j]) >= kWeldDistanceSquared;
        if (unique)
            kept[n++] = points[i];
    }
    if (n < 3)
        return false;
    // Gift wrapping from the point with the largest x (smaller y on a tie).
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        if (hullCount >= b2_maxPolygonVertices)
            return false;
        hull[hullCount++] = current;
        int e = 0;
        for (int j = 1; j < n; ++j)
        {
            if (e == current)
            {
                e = j;
                continue;
            }
            const Vector2f r(kept[e].x - kept[current].x, kept[e].y - kept[current].y);
            const Vector2f v(kept[j].x - kept[current].x, kept[j].y - kept[current].y);
            const float c = Cross(r, v);
            if (c < 0 || (c == 0 && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y))
                e = j;
        }
        current = e;
        if (e == start)
            break;
    }
    if (hullCount < 3)
        return false;
    Vector2f reference(0, 0);
    for (int i = 0; i < hullCount; ++i)
    {
        reference.x += kept[hull[i]].x;
        reference.y += kept[hull[i]].y;
    }
    reference.x /= static_cast<float>(hullCount);
    reference.y /= static_cast<float>(hullCount);
    float area = 0;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        if (DistanceSquared(a, b) <= 1.4210855e-14f)
            return false;
        area += 0.5f *
                Cross(Vector2f(a.x - reference.x, a.y - reference.y), Vector2f(b.x - reference.x, b.y - reference.y));
    }
    return std::isfinite(area) && area > 1.1920929e-7f;
}
