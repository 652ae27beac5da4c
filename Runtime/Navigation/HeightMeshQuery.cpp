#include "Runtime/Navigation/HeightMeshQuery.h"

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The mesh's indices name its vertices, and its tree's leaves and escape offsets stay inside.
bool IsUsable(const HeightMeshData& mesh)
{
    const size_t vertexCount = mesh.m_Vertices.size();
    if (mesh.m_Indices.size() % 3 != 0)
        return false;
    for (int32_t index : mesh.m_Indices)
        if (index < 0 || size_t(index) >= vertexCount)
            return false;
    const int64_t triangleCount = int64_t(mesh.m_Indices.size() / 3);
    const int64_t nodeCount = int64_t(mesh.m_Nodes.size());
    for (int64_t i = 0; i < nodeCount; ++i)
    {
        const HeightMeshBVNode& node = mesh.m_Nodes[size_t(i)];
        if (node.i >= 0)
        {
            if (node.n < 0 || int64_t(node.i) + node.n > triangleCount)
                return false;
        }
        else if (-int64_t(node.i) > nodeCount - i)
            return false;
    }
    return true;
}

// Clips the polygon against the half-space where axis value * sign >= limit * sign.
int ClipPolygon(const float* in, int count, float* out, int axis, float limit, float sign)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const float* a = in + 3 * i;
        const float* b = in + 3 * ((i + 1) % count);
        const float da = (a[axis] - limit) * sign;
        const float db = (b[axis] - limit) * sign;
        if (da >= 0)
        {
            out[3 * n] = a[0];
            out[3 * n + 1] = a[1];
            out[3 * n + 2] = a[2];
            ++n;
        }
        if ((da >= 0) != (db >= 0))
        {
            const float t = da / (da - db);
            for (int k = 0; k < 3; ++k)
                out[3 * n + k] = a[k] + (b[k] - a[k]) * t;
            ++n;
        }
    }
    return n;
}

// The greatest height of the triangle's part inside the square, false when it misses.
bool TriangleHeight(const Vector3f& a, const Vector3f& b, const Vector3f& c, const float* q, float tolerance,
                    float* height)
{
    // Four planes add at most one vertex each: 3 + 4.
    float first[3 * 8] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    float second[3 * 8];
    int count = 3;
    count = ClipPolygon(first, count, second, 0, q[0] - tolerance, 1.0f);
    if (count < 3)
        return false;
    count = ClipPolygon(second, count, first, 0, q[0] + tolerance, -1.0f);
    if (count < 3)
        return false;
    count = ClipPolygon(first, count, second, 2, q[2] - tolerance, 1.0f);
    if (count < 3)
        return false;
    count = ClipPolygon(second, count, first, 2, q[2] + tolerance, -1.0f);
    if (count < 3)
        return false;
    float top = first[1];
    for (int i = 1; i < count; ++i)
        top = std::max(top, first[3 * i + 1]);
    *height = top;
    return true;
}

void Consider(float h, float qy, float& best, bool& found)
{
    if (h < qy && h >= best && h != best)
    {
        best = h;
        found = true;
    }
}
} // namespace

void HeightMeshQuery::Init(float verticalOffset, float tolerance)
{
    m_VerticalOffset = verticalOffset;
    m_Tolerance = tolerance > 0.001f ? tolerance : 0.001f;
}

void HeightMeshQuery::AddTile(int32_t tileId, const dynamic_array<HeightMeshData>& meshes,
                              const dynamic_array<HeightmapData>& terrains)
{
    Tile tile;
    for (const HeightMeshData& mesh : meshes)
    {
        if (IsUsable(mesh))
            tile.meshes.push_back(&mesh);
        else
            LogErrorMessage("A height mesh of the navigation data names vertices, triangles or nodes it does not "
                            "have; it is left out.");
    }
    for (const HeightmapData& terrain : terrains)
        tile.terrains.push_back(&terrain);
    if (tile.meshes.empty() && tile.terrains.empty())
        return;
    m_Tiles[tileId] = std::move(tile);
}

void HeightMeshQuery::RemoveTile(int32_t tileId)
{
    m_Tiles.erase(tileId);
}

bool HeightMeshQuery::SearchHeightMeshes(const float* q, float* height) const
{
    float best = -std::numeric_limits<float>::infinity();
    bool found = false;
    const float t = m_Tolerance;
    for (const std::pair<const int32_t, Tile>& entry : m_Tiles)
        for (const HeightMeshData* mesh : entry.second.meshes)
        {
            const Vector3f lo = mesh->m_Bounds.GetMin(), hi = mesh->m_Bounds.GetMax();
            if (q[0] + t < lo.x || q[0] - t > hi.x || q[2] + t < lo.z || q[2] - t > hi.z || hi.y < best || lo.y > q[1])
                continue;
            const auto testTriangles = [&](int64_t first, int64_t count) {
                for (int64_t k = first; k < first + count; ++k)
                {
                    const int32_t* tri = &mesh->m_Indices[size_t(3 * k)];
                    float h;
                    if (TriangleHeight(mesh->m_Vertices[size_t(tri[0])], mesh->m_Vertices[size_t(tri[1])],
                                       mesh->m_Vertices[size_t(tri[2])], q, t, &h))
                        Consider(h, q[1], best, found);
                }
            };
            const int64_t nodeCount = int64_t(mesh->m_Nodes.size());
            if (nodeCount == 0)
            {
                testTriangles(0, int64_t(mesh->m_Indices.size() / 3));
                continue;
            }
            for (int64_t i = 0; i < nodeCount;)
            {
                const HeightMeshBVNode& node = mesh->m_Nodes[size_t(i)];
                const bool overlaps = q[0] + t >= node.min.x && q[0] - t <= node.max.x && q[2] + t >= node.min.z &&
                                      q[2] - t <= node.max.z && node.max.y >= best && node.min.y <= q[1];
                const bool leaf = node.i >= 0;
                if (overlaps && leaf)
                    testTriangles(node.i, node.n);
                i += (overlaps || leaf) ? 1 : -int64_t(node.i);
            }
        }
    if (found)
        *height = best;
    return found;
}

bool HeightMeshQuery::SearchTerrains(const float* q, float* height) const
{
    ITerrainManager* terrains = GetTerrainManagerInterface();
    if (terrains == nullptr)
        return false;
    float best = -std::numeric_limits<float>::infinity();
    bool found = false;
    const Vector3f point(q[0], q[1], q[2]);
    for (const std::pair<const int32_t, Tile>& entry : m_Tiles)
        for (const HeightmapData* terrain : entry.second.terrains)
        {
            float h;
            const Object* data = Object::IDToPointer(terrain->terrainData.GetInstanceID());
            if (terrains->GetInterpolatedHeight(data, terrain->position, point, h))
                Consider(h, q[1], best, found);
        }
    if (found)
        *height = best;
    return found;
}

bool HeightMeshQuery::GetHeight(float* point) const
{
    if (m_Tiles.empty())
        return false;
    const float q[3] = {point[0], point[1] + m_VerticalOffset, point[2]};
    float hm = 0, tr = 0;
    const bool fromMesh = SearchHeightMeshes(q, &hm);
    const bool fromTerrain = SearchTerrains(q, &tr);
    if (fromMesh && fromTerrain)
        point[1] = std::fabs(q[1] - hm) < std::fabs(q[1] - tr) ? hm : tr;
    else if (fromMesh)
        point[1] = hm;
    else if (fromTerrain)
        point[1] = tr;
    else
        return false;
    return true;
}
