// Fuzzes the navigation tile reader: any bytes as a tile blob, swapped from the other byte order
// when the first byte asks for it, added to a mesh next to a well-formed neighbour, then every
// query run on whatever loaded, and the tile carved by obstacles drawn from its bytes. The checks
// are the sanitizers' (no crash, no read outside the blob, no leak once the mesh is gone) and
// one of our own: a carved blob always passes the mesh's tile checks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
// A flat 8 × 8 quad at tile (0, 0), every edge on the border, so fuzzed tiles have something to
// stitch against.
std::vector<uint32_t> NeighbourTile()
{
    std::vector<unsigned char> b(72 + 48 + 32 + 12 + 16);
    dtTileHeader h = {};
    h.magic = kNavMeshMagic;
    h.version = kNavMeshVersion;
    h.polyCount = 1;
    h.vertCount = 4;
    h.detailMeshCount = 1;
    h.detailTriCount = 2;
    h.bmax[0] = h.bmax[2] = 8;
    h.bvQuantFactor = 4;
    std::memcpy(b.data(), &h, sizeof(h));
    const float verts[12] = {0, 0, 0, 0, 0, 8, 8, 0, 8, 8, 0, 0};
    std::memcpy(b.data() + 72, verts, sizeof(verts));
    dtNavPoly poly = {{0, 1, 2, 3}, {0x8004, 0x8002, 0x8000, 0x8006}, 1, 4, 0, {0, 0}};
    std::memcpy(b.data() + 120, &poly, sizeof(poly));
    const dtDetailSubMesh dm = {0, 0, 0, 2};
    std::memcpy(b.data() + 152, &dm, sizeof(dm));
    const dtDetailTri tris[2] = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
    std::memcpy(b.data() + 164, tris, sizeof(tris));
    std::vector<uint32_t> words(b.size() / 4);
    std::memcpy(words.data(), b.data(), b.size());
    return words;
}

void RunQueries(dtNavMesh* mesh, dtNavMeshQuery* query, const dtMeshTile* tile, dtTileHandle handle)
{
    dtQueryFilter filter = {};
    for (float& c : filter.areaCost)
        c = 1.0f;
    filter.includeFlags = 0xFFFFFFFFu;
    const dtTileHeader& h = *tile->header;
    const float center[3] = {(h.bmin[0] + h.bmax[0]) * 0.5f, (h.bmin[1] + h.bmax[1]) * 0.5f,
                             (h.bmin[2] + h.bmax[2]) * 0.5f};
    const float ext[3] = {(h.bmax[0] - h.bmin[0]) * 0.5f + 1, (h.bmax[1] - h.bmin[1]) * 0.5f + 1,
                          (h.bmax[2] - h.bmin[2]) * 0.5f + 1};
    const float start[3] = {h.bmin[0], center[1], h.bmin[2]};
    dtPolyHandle nearest = 0;
    float point[3];
    query->findNearestPoly(center, ext, &filter, &nearest, point);
    mesh->findNearestPoly(center, ext, point);

    const dtPolyHandle first = handle | 0;
    const dtPolyHandle last = handle | dtPolyHandle(h.polyCount - 1);
    const dtNavStatus begun = query->beginPathSearch(first, last, start, center, &filter);
    if (!dtStatusFailed(begun))
    {
        query->continuePathSearch(256, nullptr);
        int n = 0;
        query->endPathSearch(&n);
        dtPolyHandle path[32];
        if (dtStatusSucceeded(query->copyFoundPath(path, &n, 32)) && n > 0)
        {
            float corners[8 * 3];
            uint8_t flags[8];
            dtPolyHandle refs[8];
            int count = 0;
            query->findCorners(start, center, path, n, corners, flags, refs, &count, 8);
        }
    }
    float out[3];
    dtPolyHandle visited[16];
    int n = 0;
    query->slideAlongSurface(first, start, center, &filter, out, visited, &n, 16);
    dtSurfaceRayHit hit;
    query->surfaceRaycast(first, start, center, &filter, &hit, visited, &n, 16);
    dtPolyHandle parents[16];
    query->collectNeighbourPolys(first, start, &filter, visited, parents, &n, 16, 4.0f);
    float segments[16 * 6];
    query->polyBoundarySegments(last, &filter, segments, visited, &n, 16);
    float height;
    query->polyHeightAt(last, center, &height);
    dtPolyHandle neighbours[6 * 4];
    float polyVerts[6 * 3];
    mesh->polyGeometry(last, polyVerts, nullptr, 0);
    mesh->polyGeometry(first, nullptr, neighbours, 4);

    dtOffMeshLinkParams link = {
        {start[0], start[1], start[2]}, {center[0], center[1], center[2]}, 1, -1, 1, 1, 0, 0, 0};
    const dtPolyHandle linkHandle = mesh->addOffMeshLink(link);
    if (linkHandle)
        mesh->removeOffMeshLink(linkHandle);
}
// Up to three obstacles over the tile, their shapes, sizes and turns drawn from the blob's bytes,
// then the tile carved; whatever comes back must load.
void CarveWithObstacles(const unsigned char* blob, int size, const dtTileHeader& h)
{
    uint32_t state = 2166136261u;
    for (int i = 0; i < size; ++i)
        state = (state ^ blob[i]) * 16777619u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state & 0xFFFFFF) / float(0xFFFFFF);
    };
    CarveRecord records[3];
    const int count = 1 + int(next() * 2.99f);
    for (int r = 0; r < count; ++r)
    {
        CarveRecord& c = records[r];
        c = CarveRecord{};
        c.shape = next() < 0.5f ? 0 : 1;
        for (int i = 0; i < 3; ++i)
        {
            c.center[i] = h.bmin[i] + (h.bmax[i] - h.bmin[i]) * next();
            c.extents[i] = 0.05f + next() * 4.0f;
        }
        const float angle = next() * 6.2831853f;
        const float tilt = next() < 0.3f ? next() * 1.5f : 0.0f;
        const float ca = std::cos(angle), sa = std::sin(angle), ct = std::cos(tilt), st = std::sin(tilt);
        const float ax[3] = {ca, 0, -sa}, ay[3] = {-st * sa, ct, -st * ca}, az[3] = {sa * ct, st, ca * ct};
        for (int i = 0; i < 3; ++i)
        {
            c.axisX[i] = ax[i];
            c.axisY[i] = ay[i];
            c.axisZ[i] = az[i];
        }
        Vector3f half;
        for (int i = 0; i < 3; ++i)
            half[i] =
                c.extents[0] * std::fabs(ax[i]) + c.extents[1] * std::fabs(ay[i]) + c.extents[2] * std::fabs(az[i]);
        const Vector3f centre(c.center[0], c.center[1], c.center[2]);
        c.bounds = MinMaxAABB(centre - half, centre + half);
    }
    std::sort(records, records + count, CompareCarveRecords);
    uint8_t* carved = nullptr;
    int32_t carvedSize = 0;
    const float tileSize = std::max(1.0f, std::fabs(h.bmax[0] - h.bmin[0]));
    CarveTile(&carved, &carvedSize, blob, size, count, records, 2.0f, 0.5f, tileSize);
    if (carved == nullptr)
        return;
    dtNavMesh* check = dtNewNavMesh();
    check->init({tileSize, 2.0f, 0.5f, 0.4f, 0.25f});
    if (dtStatusFailed(check->addTile(carved, carvedSize, kTileOwnsData, 1, nullptr)))
    {
        dtDeallocate(carved);
        std::abort(); // a carved tile the mesh refuses
    }
    dtDeleteNavMesh(check);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (size > (1u << 20))
        return 0;
    // A word-aligned copy sized exactly, so reads past the blob are caught.
    std::vector<uint32_t> storage((size + 3) / 4);
    unsigned char* blob = reinterpret_cast<unsigned char*>(storage.data());
    if (size)
        std::memcpy(blob, data, size);
    if (size >= sizeof(dtTileHeader))
    {
        if (mode & 1) // stored in the other byte order: header first, then the body, as the asset reader does
        {
            if (dtNavMeshHeaderSwapEndian(blob))
                dtNavMeshDataSwapEndian(blob, int(size));
        }
        else if (mode & 2) // a body swapped and back gives the same bytes
        {
            if (dtNavMeshDataSwapEndian(blob, int(size)))
                dtNavMeshDataSwapEndian(blob, int(size));
        }
    }

    dtNavMesh* mesh = dtNewNavMesh();
    mesh->init({8.0f, 2.0f, 0.5f, 0.4f, 0.25f});
    std::vector<uint32_t> neighbour = NeighbourTile();
    if (mode & 4)
        mesh->addTile(reinterpret_cast<unsigned char*>(neighbour.data()), int(neighbour.size() * 4), 0, 1, nullptr);
    dtNavMeshQuery* query = dtNewNavMeshQuery(mesh, 128);
    dtTileHandle handle = 0;
    if (mesh->addTile(blob, int(size), 0, (mode & 8) ? 2 : 1, &handle) == kNavSuccess)
    {
        const dtMeshTile* tile = mesh->tileFromHandle(handle);
        if (tile->header->polyCount > 0)
        {
            RunQueries(mesh, query, tile, handle);
            CarveWithObstacles(blob, int(size), *tile->header);
        }
        mesh->removeTile(handle, nullptr, nullptr);
    }
    dtDeleteNavMeshQuery(query);
    dtDeleteNavMesh(mesh);
    return 0;
}
