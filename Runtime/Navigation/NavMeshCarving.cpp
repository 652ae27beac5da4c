#include "Runtime/Navigation/NavMeshCarving.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Navigation/DetailMeshClipping.h"
#include "Runtime/Navigation/DynamicMesh.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"

namespace
{
constexpr float kDiagonal = 1.415f; // a little over the square root of two

Vector3f At(const float* p)
{
    return Vector3f(p[0], p[1], p[2]);
}

bool NearValue(float a, float b, float v)
{
    return std::max(std::fabs(a - v), std::fabs(b - v)) < 0.01f;
}

// The edge's border code when it lies on a side of the tile's bounds, else 0 (a wall).
uint16_t BorderCode(const float* a, const float* b, const dtTileHeader& header)
{
    if (b[2] - a[2] < 0.0f && NearValue(a[0], b[0], header.bmax[0]))
        return 0x8000;
    if (b[0] - a[0] > 0.0f && NearValue(a[2], b[2], header.bmax[2]))
        return 0x8002;
    if (b[2] - a[2] > 0.0f && NearValue(a[0], b[0], header.bmin[0]))
        return 0x8004;
    if (b[0] - a[0] < 0.0f && NearValue(a[2], b[2], header.bmin[2]))
        return 0x8006;
    return 0;
}

// Lays the carved mesh out as a tile blob of the baked one's format.
uint8_t* AssembleCarvedBlob(int32_t& outSize, const NavTileView& tile, const Vector3f& c, const DynamicMesh& mesh,
                            const std::vector<std::unique_ptr<ClippedDetailMesh>>& clipped)
{
    const std::vector<DynamicMesh::Polygon>& polygons = mesh.GetPolygons();
    const std::vector<Vector3f>& vertices = mesh.GetVertices();
    const std::vector<int32_t>& sources = mesh.GetSourcePolygons();
    const int32_t polyCount = int32_t(polygons.size());
    const int32_t vertCount = int32_t(vertices.size());

    // How each polygon gets its detail triangles: its source's, its clipped mesh's, or a fan.
    enum Detail
    {
        kSource,
        kClipped,
        kFan
    };
    std::vector<Detail> kinds(polygons.size());
    int64_t detailVertCount = 0, detailTriCount = 0;
    for (size_t k = 0; k < polygons.size(); ++k)
    {
        const DynamicMesh::Polygon& p = polygons[k];
        const dtDetailSubMesh& source = tile.detailMeshes[sources[k]];
        // An unchanged polygon whose outline the cleanup changed cannot keep its source's
        // triangles: their indices count the source's vertices.
        if (p.status == DynamicMesh::kUnchanged && p.count == tile.polys[sources[k]].vertCount)
            kinds[k] = kSource;
        else if (p.status == DynamicMesh::kCarved && clipped[k] != nullptr)
            kinds[k] = kClipped;
        else
            kinds[k] = kFan;
        switch (kinds[k])
        {
            case kSource:
                detailVertCount += source.vertCount;
                detailTriCount += source.triCount;
                break;
            case kClipped:
                detailVertCount += int64_t(clipped[k]->vertices.size());
                detailTriCount += int64_t(clipped[k]->triangles.size() / 3);
                break;
            case kFan: detailTriCount += p.count - 2; break;
        }
    }
    const int64_t size =
        72 + 12 * int64_t(vertCount) + 44 * int64_t(polyCount) + 12 * detailVertCount + 8 * detailTriCount;
    outSize = 0;
    if (size > 0x7FFFFFFF)
        return nullptr;
    auto* blob = static_cast<uint8_t*>(dtAllocate(size_t(size)));
    if (blob == nullptr)
        return nullptr;
    std::memset(blob, 0, size_t(size));

    auto* header = reinterpret_cast<dtTileHeader*>(blob);
    *header = *tile.header;
    header->polyCount = polyCount;
    header->vertCount = vertCount;
    header->detailMeshCount = polyCount;
    header->detailVertCount = int32_t(detailVertCount);
    header->detailTriCount = int32_t(detailTriCount);
    header->bvNodeCount = 0;
    uint8_t* cursor = blob + sizeof(dtTileHeader);
    auto* outVerts = reinterpret_cast<float*>(cursor);
    cursor += 12 * size_t(vertCount);
    auto* outPolys = reinterpret_cast<dtNavPoly*>(cursor);
    cursor += sizeof(dtNavPoly) * size_t(polyCount);
    auto* outDetailMeshes = reinterpret_cast<dtDetailSubMesh*>(cursor);
    cursor += sizeof(dtDetailSubMesh) * size_t(polyCount);
    auto* outDetailVerts = reinterpret_cast<float*>(cursor);
    cursor += 12 * size_t(detailVertCount);
    auto* outDetailTris = reinterpret_cast<dtDetailTri*>(cursor);

    for (int32_t i = 0; i < vertCount; ++i)
    {
        const Vector3f world = vertices[size_t(i)] + c;
        outVerts[3 * i + 0] = world.x;
        outVerts[3 * i + 1] = world.y;
        outVerts[3 * i + 2] = world.z;
    }
    for (int32_t k = 0; k < polyCount; ++k)
    {
        const DynamicMesh::Polygon& p = polygons[size_t(k)];
        dtNavPoly& out = outPolys[k];
        const uint8_t area = tile.polys[sources[size_t(k)]].area;
        for (int j = 0; j < p.count; ++j)
        {
            out.verts[j] = p.vertices[j];
            out.neis[j] = p.neighbours[j];
            if (out.neis[j] == 0)
                out.neis[j] = BorderCode(&outVerts[3 * p.vertices[j]], &outVerts[3 * p.vertices[(j + 1) % p.count]],
                                         *tile.header);
        }
        out.flags = 1u << area;
        out.vertCount = p.count;
        out.area = area;
    }
    uint32_t dv = 0, dt = 0;
    for (int32_t k = 0; k < polyCount; ++k)
    {
        const DynamicMesh::Polygon& p = polygons[size_t(k)];
        dtDetailSubMesh& sub = outDetailMeshes[k];
        if (kinds[size_t(k)] == kSource)
        {
            const dtDetailSubMesh& source = tile.detailMeshes[sources[size_t(k)]];
            sub = {dv, dt, source.vertCount, source.triCount};
            std::memcpy(&outDetailVerts[3 * dv], &tile.detailVerts[3 * source.vertBase], 12 * size_t(source.vertCount));
            std::memcpy(&outDetailTris[dt], &tile.detailTris[source.triBase], sizeof(dtDetailTri) * source.triCount);
            dv += source.vertCount;
            dt += source.triCount;
        }
        else if (kinds[size_t(k)] == kClipped)
        {
            const ClippedDetailMesh& mesh = *clipped[size_t(k)];
            const uint16_t n = uint16_t(mesh.vertices.size());
            const uint16_t t = uint16_t(mesh.triangles.size() / 3);
            sub = {dv, dt, n, t};
            // Which outline edges each detail vertex lies on, to mark the triangles' outline edges.
            std::vector<uint32_t> masks(n, 0);
            for (uint16_t i = 0; i < n; ++i)
            {
                const Vector3f& v = mesh.vertices[i];
                outDetailVerts[3 * (dv + i) + 0] = v.x;
                outDetailVerts[3 * (dv + i) + 1] = v.y;
                outDetailVerts[3 * (dv + i) + 2] = v.z;
                for (int j = 0; j < p.count; ++j)
                {
                    float along = 0.0f;
                    if (distPtSegSqr2D(&v.x, &outVerts[3 * p.vertices[j]], &outVerts[3 * p.vertices[(j + 1) % p.count]],
                                       along) < 1e-4f)
                        masks[i] |= 1u << j;
                }
            }
            for (uint16_t i = 0; i < t; ++i)
            {
                const uint16_t a = mesh.triangles[3 * i], b = mesh.triangles[3 * i + 1], cc = mesh.triangles[3 * i + 2];
                dtDetailTri& tri = outDetailTris[dt + i];
                tri.v[0] = uint16_t(p.count + a);
                tri.v[1] = uint16_t(p.count + b);
                tri.v[2] = uint16_t(p.count + cc);
                tri.outlineFlags = uint16_t(((masks[a] & masks[b]) ? 1 : 0) | ((masks[b] & masks[cc]) ? 4 : 0) |
                                            ((masks[cc] & masks[a]) ? 16 : 0));
            }
            dv += n;
            dt += t;
        }
        else
        {
            const uint16_t count = uint16_t(p.count - 2);
            sub = {0, dt, 0, count};
            for (uint16_t m = 0; m < count; ++m)
            {
                dtDetailTri& tri = outDetailTris[dt + m];
                tri.v[0] = 0;
                tri.v[1] = uint16_t(m + 1);
                tri.v[2] = uint16_t(m + 2);
                tri.outlineFlags = uint16_t(4 | (m == 0 ? 1 : 0) | (m == count - 1 ? 16 : 0));
            }
            dt += count;
        }
    }
    outSize = int32_t(size);
    return blob;
}
} // namespace

bool CompareCarveRecords(const CarveRecord& a, const CarveRecord& b)
{
    if (a.center[0] != b.center[0])
        return a.center[0] < b.center[0];
    if (a.center[2] != b.center[2])
        return a.center[2] < b.center[2];
    if (a.center[1] != b.center[1])
        return a.center[1] < b.center[1];
    const float ea = a.extents[0] * a.extents[0] + a.extents[1] * a.extents[1] + a.extents[2] * a.extents[2];
    const float eb = b.extents[0] * b.extents[0] + b.extents[1] * b.extents[1] + b.extents[2] * b.extents[2];
    return ea > eb;
}

int32_t CarveTile(uint8_t** outBlob, int32_t* outSize, const uint8_t* baked, int32_t bakedSize, int32_t count,
                  const CarveRecord* records, float walkableHeight, float walkableRadius, float tileSize)
{
    *outBlob = nullptr;
    *outSize = 0;
    if (count == 0)
        return kCarveResultUnchanged;
    NavTileView tile;
    if (!ReadTileView(baked, bakedSize, tile))
        return kCarveResultError;
    const dtTileHeader& header = *tile.header;
    const float center[3] = {(header.bmin[0] + header.bmax[0]) * 0.5f, (header.bmin[1] + header.bmax[1]) * 0.5f,
                             (header.bmin[2] + header.bmax[2]) * 0.5f};
    const Vector3f c = At(center);

    DetailMesh detail;
    BuildDetailMesh(detail, tile, center);
    std::vector<DynamicMesh::DetailHull> hulls;
    std::vector<Plane> planes;
    for (int32_t r = 0; r < count; ++r)
    {
        const CarveRecord& record = records[r];
        // A record that is not finite (a NaN transform) would poison every cut it takes part in.
        bool finite = true;
        for (const float* field : {record.center, record.extents, record.axisX, record.axisY, record.axisZ})
            for (int i = 0; i < 3; ++i)
                finite = finite && std::isfinite(field[i]);
        for (int i = 0; i < 3; ++i)
            finite = finite && std::isfinite(record.bounds.m_Min[i]) && std::isfinite(record.bounds.m_Max[i]);
        if (!finite)
            continue;
        bool built = false;
        if (record.shape == 1)
            built = BuildBoxHull(planes, record, center, walkableHeight, walkableRadius);
        else if (record.shape == 0)
            built = BuildCapsuleHull(planes, record, center, walkableHeight, walkableRadius);
        if (!built)
            continue;
        const MinMaxAABB box(Vector3f(record.bounds.m_Min.x - kDiagonal * walkableRadius,
                                      record.bounds.m_Min.y - kDiagonal * walkableHeight,
                                      record.bounds.m_Min.z - kDiagonal * walkableRadius) -
                                 c,
                             Vector3f(record.bounds.m_Max.x + kDiagonal * walkableRadius, record.bounds.m_Max.y,
                                      record.bounds.m_Max.z + kDiagonal * walkableRadius) -
                                 c);
        BuildDetailHulls(hulls, planes, box, detail, tile);
    }

    const float weld = tileSize * 6.1035156e-5f;
    DynamicMesh mesh(weld);
    mesh.Reserve(header.vertCount, header.polyCount);
    for (int32_t i = 0; i < header.vertCount; ++i)
        mesh.AddVertex(At(&tile.verts[3 * i]) - c);
    for (int32_t k = 0; k < header.polyCount; ++k)
        mesh.AddPolygon(tile.polys[k].verts, tile.polys[k].vertCount, k);
    if (!mesh.ClipPolygons(hulls))
        return mesh.Overflowed() ? kCarveResultError : kCarveResultUnchanged;
    if (mesh.Overflowed())
        return kCarveResultError;
    if (!mesh.GetPolygons().empty())
    {
        // New vertices take the height of the ground under them.
        const std::vector<DynamicMesh::Polygon>& polygons = mesh.GetPolygons();
        std::vector<int32_t> sourceOf(mesh.GetVertices().size(), -1);
        for (size_t k = 0; k < polygons.size(); ++k)
            if (polygons[k].status == DynamicMesh::kCarved)
                for (int j = 0; j < polygons[k].count; ++j)
                    sourceOf[polygons[k].vertices[j]] = mesh.GetSourcePolygons()[k];
        std::vector<Vector3f>& vertices = mesh.GetVertices();
        for (size_t v = 0; v < vertices.size(); ++v)
            if (sourceOf[v] >= 0)
                vertices[v].y = PickDetailPolyHeight(detail, sourceOf[v], vertices[v]);
        mesh.Cleanup();
        std::vector<std::unique_ptr<ClippedDetailMesh>> clipped;
        ClipDetailMeshes(clipped, mesh, detail, center, weld);
        if (!mesh.GetPolygons().empty())
        {
            int32_t size = 0;
            uint8_t* blob = AssembleCarvedBlob(size, tile, c, mesh, clipped);
            // The mesh reads the blob in place: one that fails the tile checks is never handed over.
            if (blob != nullptr && !dtTileBlobValid(blob, size))
            {
                dtDeallocate(blob);
                return kCarveResultError;
            }
            *outBlob = blob;
            *outSize = blob != nullptr ? size : 0;
        }
    }
    return kCarveResultCarved;
}

// ---- the manager -------------------------------------------------------------------------------

NavMeshCarving::NavMeshCarving() = default;

NavMeshCarving::~NavMeshCarving()
{
    WaitForJobFence(m_Fence);
    FreeResults();
}

void NavMeshCarving::FreeResults()
{
    // Blobs of results never applied are not in any mesh.
    for (TileResult& result : m_Results)
        if (result.blob != nullptr)
            dtDeallocate(result.blob);
    m_Results.clear();
    m_Jobs.clear();
}

void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle, int32_t& handle)
{
    if (!m_FreeSlots.empty())
    {
        handle = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        handle = int32_t(m_Entries.size());
        m_Entries.push_back({});
    }
    ObstacleEntry& entry = m_Entries[size_t(handle)];
    entry.record = CarveRecord{};
    entry.lastCarvedBox = MinMaxAABB();
    entry.obstacle = &obstacle;
    entry.carvedVersion = -1;
}

void NavMeshCarving::RemoveObstacle(int32_t& handle)
{
    if (handle < 0 || handle >= int32_t(m_Entries.size()))
    {
        handle = -1;
        return;
    }
    ObstacleEntry& entry = m_Entries[size_t(handle)];
    entry.obstacle = nullptr;
    m_DirtyBoxes.push_back(entry.lastCarvedBox);
    m_FreeSlots.push_back(handle);
    handle = -1;
}

void NavMeshCarving::AddSurface(int32_t surfaceId)
{
    m_NewSurfaces.insert(surfaceId);
}

void NavMeshCarving::PrepareCarving()
{
    const bool anyObstacle =
        std::any_of(m_Entries.begin(), m_Entries.end(), [](const ObstacleEntry& e) { return e.obstacle != nullptr; });
    if (!anyObstacle && m_DirtyBoxes.empty())
        return;
    std::vector<MinMaxAABB> changed;
    for (ObstacleEntry& entry : m_Entries)
    {
        if (entry.obstacle == nullptr || int32_t(entry.obstacle->GetCarveVersion()) == entry.carvedVersion)
            continue;
        entry.carvedVersion = int32_t(entry.obstacle->GetCarveVersion());
        m_DirtyBoxes.push_back(entry.lastCarvedBox);
        entry.obstacle->FillCarveRecord(entry.record);
        entry.lastCarvedBox = entry.record.bounds;
        changed.push_back(entry.lastCarvedBox);
    }
    if (changed.empty() && m_DirtyBoxes.empty() && m_NewSurfaces.empty())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    std::vector<NavMeshTileInfo> tiles;
    if (manager != nullptr)
        manager->GetTileInfos(tiles);
    const NavMeshParams params = manager != nullptr ? manager->GetBakeParams() : NavMeshParams{0, 0, 0, 0, 0};
    const float r = params.walkableRadius * kDiagonal;
    const float height = params.walkableHeight;
    auto overlapsAny = [](const std::vector<MinMaxAABB>& boxes, const MinMaxAABB& test) {
        return std::any_of(boxes.begin(), boxes.end(),
                           [&test](const MinMaxAABB& b) { return IntersectMinMaxAABB(b, test); });
    };
    for (const NavMeshTileInfo& info : tiles)
    {
        const MinMaxAABB test(Vector3f(info.boundsMin[0] - r, info.boundsMin[1], info.boundsMin[2] - r),
                              Vector3f(info.boundsMax[0] + r, info.boundsMax[1] + height, info.boundsMax[2] + r));
        TileJob job;
        job.surfaceId = info.surfaceId;
        job.tileX = info.tileX;
        job.tileY = info.tileY;
        bool keepWithoutRecords = false;
        if (m_NewSurfaces.count(info.surfaceId) == 0)
        {
            const bool dirty = overlapsAny(m_DirtyBoxes, test);
            if (!dirty && !overlapsAny(changed, test))
                continue;
            keepWithoutRecords = dirty;
        }
        for (const ObstacleEntry& entry : m_Entries)
            if (entry.obstacle != nullptr && IntersectMinMaxAABB(entry.lastCarvedBox, test))
                job.obstacles.push_back(entry.record);
        if (!job.obstacles.empty() || keepWithoutRecords)
            m_Jobs.push_back(std::move(job));
    }
    m_Results.assign(m_Jobs.size(), TileResult{nullptr, 0, kCarveResultError});
    m_NewSurfaces.clear();
    m_DirtyBoxes.clear();
}

void NavMeshCarving::RunCarveTileJob(void* data, uint32_t index)
{
    NavMeshCarving& carving = *static_cast<NavMeshCarving*>(data);
    TileJob& job = carving.m_Jobs[index];
    TileResult& result = carving.m_Results[index];
    result = {nullptr, 0, kCarveResultError};
    if (job.baked == nullptr)
        return;
    std::sort(job.obstacles.begin(), job.obstacles.end(), CompareCarveRecords);
    uint8_t* blob = nullptr;
    int32_t size = 0;
    const int32_t code =
        CarveTile(&blob, &size, job.baked, job.bakedSize, int32_t(job.obstacles.size()), job.obstacles.data(),
                  carving.m_WalkableHeight, carving.m_WalkableRadius, carving.m_TileSize);
    result.blob = blob;
    result.size = size;
    result.code = code;
}

void NavMeshCarving::ScheduleCarving()
{
    if (m_Jobs.empty())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (manager != nullptr)
    {
        const NavMeshParams& params = manager->GetBakeParams();
        m_WalkableHeight = params.walkableHeight;
        m_WalkableRadius = params.walkableRadius;
        m_TileSize = params.tileSize;
    }
    for (TileJob& job : m_Jobs)
        job.baked =
            manager != nullptr ? manager->FindBakedTile(job.surfaceId, job.tileX, job.tileY, &job.bakedSize) : nullptr;
    ScheduleJobForEach(m_Fence, &NavMeshCarving::RunCarveTileJob, this, int32_t(m_Jobs.size()), nullptr);
}

void NavMeshCarving::CompleteCarving()
{
    WaitForJobFence(m_Fence);
    NavMeshManager* manager = GetNavMeshManager();
    for (size_t i = 0; i < m_Jobs.size() && i < m_Results.size(); ++i)
    {
        const TileJob& job = m_Jobs[i];
        TileResult& result = m_Results[i];
        if (manager == nullptr)
            break;
        if (result.code == kCarveResultUnchanged)
            manager->RestoreBakedTile(job.surfaceId, job.tileX, job.tileY);
        else
        {
            manager->RemoveTileAt(job.surfaceId, job.tileX, job.tileY);
            if (result.code == kCarveResultCarved && result.blob != nullptr && result.size > 0)
            {
                manager->AddCarvedTile(result.blob, result.size, job.surfaceId);
                result.blob = nullptr; // the mesh owns it now (or freed it)
            }
        }
    }
    FreeResults();
}
