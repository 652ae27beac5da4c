#include "Tools/NavMeshBaker/NavMeshBaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

#include <Recast.h>

namespace
{
struct RecastDeleter
{
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template<typename T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

struct BvItem
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int poly;
};

// Depth-first tree with escape counts: a leaf holds its polygon index, an inner node minus the
// number of nodes of its subtree (itself included).
void BuildBvTree(std::vector<BvItem>& items, int begin, int end, std::vector<dtBVTreeNode>& out)
{
    const int index = int(out.size());
    out.push_back({});
    dtBVTreeNode node = {};
    for (int a = 0; a < 3; ++a)
    {
        node.bmin[a] = items[begin].bmin[a];
        node.bmax[a] = items[begin].bmax[a];
    }
    for (int i = begin + 1; i < end; ++i)
        for (int a = 0; a < 3; ++a)
        {
            node.bmin[a] = std::min(node.bmin[a], items[i].bmin[a]);
            node.bmax[a] = std::max(node.bmax[a], items[i].bmax[a]);
        }
    if (end - begin == 1)
    {
        node.i = items[begin].poly;
        out[index] = node;
        return;
    }
    int axis = 0;
    int extent = node.bmax[0] - node.bmin[0];
    for (int a = 1; a < 3; ++a)
        if (node.bmax[a] - node.bmin[a] > extent)
        {
            extent = node.bmax[a] - node.bmin[a];
            axis = a;
        }
    std::stable_sort(items.begin() + begin, items.begin() + end,
                     [axis](const BvItem& l, const BvItem& r) { return l.bmin[axis] < r.bmin[axis]; });
    const int mid = begin + (end - begin) / 2;
    BuildBvTree(items, begin, mid, out);
    BuildBvTree(items, mid, end, out);
    node.i = -(int(out.size()) - index);
    out[index] = node;
}

uint16_t Quantise(float v, bool roundUp)
{
    float q = roundUp ? std::ceil(v) : std::floor(v);
    q = std::min(std::max(q, 0.0f), 65535.0f);
    return uint16_t(q);
}

template<typename T>
void Append(std::vector<unsigned char>& out, const T* items, size_t count)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T) * count);
    if (count)
        std::memcpy(out.data() + at, items, sizeof(T) * count);
}

int BorderSideOf(const unsigned short* va, const unsigned short* vb, int tileCells)
{
    if (va[0] == 0 && vb[0] == 0)
        return 4;
    if (va[0] == tileCells && vb[0] == tileCells)
        return 0;
    if (va[2] == 0 && vb[2] == 0)
        return 6;
    if (va[2] == tileCells && vb[2] == tileCells)
        return 2;
    return -1;
}

struct TileJob
{
    const NavMeshBakeInput* input;
    const std::vector<unsigned char>* walkableAreas;
    const std::vector<unsigned char>* blockingAreas;
    float ch;
    int tileCells;
    int borderSize;
    int walkableHeight;
    int walkableClimb;
    int walkableRadius;
    float ymin;
    float ymax;
};

// Bakes one tile; false with an error message when Recast fails, true with an empty blob when
// the tile holds no polygon.
bool BakeTile(const TileJob& job, int tx, int ty, std::vector<unsigned char>& blob, NavMeshRecastTile* recast,
              std::string& error)
{
    const NavMeshParams& p = job.input->params;
    const float cs = p.cellSize;
    rcContext ctx(false);
    const float pad = float(job.borderSize) * cs;
    const float bmin[3] = {float(tx) * p.tileSize - pad, job.ymin, float(ty) * p.tileSize - pad};
    const float bmax[3] = {float(tx + 1) * p.tileSize + pad, job.ymax, float(ty + 1) * p.tileSize + pad};
    const int gridSize = job.tileCells + job.borderSize * 2;

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, gridSize, gridSize, bmin, bmax, cs, job.ch))
    {
        error = "could not create the height field";
        return false;
    }
    const auto rasterise = [&](const std::vector<float>& verts, const std::vector<int>& tris,
                               const std::vector<unsigned char>& areas) -> bool {
        if (tris.empty())
            return true;
        return rcRasterizeTriangles(&ctx, verts.data(), int(verts.size() / 3), tris.data(), areas.data(),
                                    int(tris.size() / 3), *solid, job.walkableClimb);
    };
    if (!rasterise(job.input->walkableVerts, job.input->walkableTris, *job.walkableAreas))
    {
        error = "could not rasterise the triangles";
        return false;
    }
    // Blocking meshes are solids: a closed box rasterises only as its top and bottom surfaces
    // per column, which would leave walkable floor inside it. Each column is filled from the
    // lowest to the highest blocking surface instead.
    if (!job.input->blockingTris.empty())
    {
        RecastPtr<rcHeightfield> blocking(rcAllocHeightfield());
        if (!blocking || !rcCreateHeightfield(&ctx, *blocking, gridSize, gridSize, bmin, bmax, cs, job.ch) ||
            !rcRasterizeTriangles(&ctx, job.input->blockingVerts.data(), int(job.input->blockingVerts.size() / 3),
                                  job.input->blockingTris.data(), job.blockingAreas->data(),
                                  int(job.input->blockingTris.size() / 3), *blocking, 0))
        {
            error = "could not rasterise the blocking triangles";
            return false;
        }
        for (int z = 0; z < gridSize; ++z)
            for (int x = 0; x < gridSize; ++x)
            {
                const rcSpan* span = blocking->spans[x + z * gridSize];
                if (!span)
                    continue;
                unsigned lo = span->smin, hi = span->smax;
                for (; span; span = span->next)
                {
                    lo = std::min(lo, unsigned(span->smin));
                    hi = std::max(hi, unsigned(span->smax));
                }
                if (!rcAddSpan(&ctx, *solid, x, z, (unsigned short)lo, (unsigned short)hi, RC_NULL_AREA, 0))
                {
                    error = "could not add the blocking spans";
                    return false;
                }
            }
    }
    rcFilterLowHangingWalkableObstacles(&ctx, job.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, job.walkableHeight, job.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, job.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, job.walkableHeight, job.walkableClimb, *solid, *chf) ||
        !rcErodeWalkableArea(&ctx, job.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, job.borderSize, 8, 400))
    {
        error = "could not build the regions";
        return false;
    }
    RecastPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, 1.3f, int(12.0f / cs), *cset))
    {
        error = "could not build the contours";
        return false;
    }
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, kNavMaxVertsPerPoly, *pmesh))
    {
        error = "could not build the polygon mesh";
        return false;
    }
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cs * 6.0f, job.ch, *dmesh))
    {
        error = "could not build the detail mesh";
        return false;
    }
    blob.clear();
    if (pmesh->npolys == 0)
        return true;
    if (recast)
    {
        const int np = pmesh->npolys, nvpCount = pmesh->nvp;
        recast->verts.assign(pmesh->verts, pmesh->verts + pmesh->nverts * 3);
        recast->polys.assign(pmesh->polys, pmesh->polys + np * 2 * nvpCount);
        recast->areas.assign(pmesh->areas, pmesh->areas + np);
        recast->flags.resize(size_t(np));
        for (int i = 0; i < np; ++i)
            recast->flags[i] = uint16_t(1u << std::clamp(int(pmesh->areas[i]) - 1, 0, 15));
        recast->nvp = nvpCount;
        recast->detailMeshes.assign(dmesh->meshes, dmesh->meshes + dmesh->nmeshes * 4);
        recast->detailVerts.assign(dmesh->verts, dmesh->verts + dmesh->nverts * 3);
        recast->detailTris.assign(dmesh->tris, dmesh->tris + dmesh->ntris * 4);
        for (int c = 0; c < 3; ++c)
        {
            recast->bmin[c] = pmesh->bmin[c];
            recast->bmax[c] = pmesh->bmax[c];
        }
        recast->cellSize = pmesh->cs;
        recast->cellHeight = pmesh->ch;
    }

    const int nvp = pmesh->nvp;
    std::vector<float> verts(size_t(pmesh->nverts) * 3);
    for (int i = 0; i < pmesh->nverts; ++i)
    {
        const unsigned short* v = &pmesh->verts[i * 3];
        verts[i * 3 + 0] = pmesh->bmin[0] + float(v[0]) * cs;
        verts[i * 3 + 1] = pmesh->bmin[1] + float(v[1]) * job.ch;
        verts[i * 3 + 2] = pmesh->bmin[2] + float(v[2]) * cs;
    }
    std::vector<dtNavPoly> polys(size_t(pmesh->npolys));
    std::vector<dtDetailSubMesh> subMeshes(size_t(pmesh->npolys));
    std::vector<float> detailVerts;
    std::vector<dtDetailTri> detailTris;
    std::vector<BvItem> items(size_t(pmesh->npolys));
    float ylo = 3.4e38f, yhi = -3.4e38f;
    for (int i = 0; i < pmesh->npolys; ++i)
    {
        const unsigned short* src = &pmesh->polys[i * 2 * nvp];
        dtNavPoly& poly = polys[i];
        std::memset(&poly, 0, sizeof(poly));
        int nv = 0;
        while (nv < nvp && src[nv] != RC_MESH_NULL_IDX)
            ++nv;
        poly.vertCount = uint8_t(nv);
        const int area = std::clamp(int(pmesh->areas[i]) - 1, 0, 31);
        poly.area = uint8_t(area);
        poly.flags = 1u << area;
        for (int j = 0; j < nv; ++j)
        {
            poly.verts[j] = src[j];
            const unsigned short nei = src[nvp + j];
            const unsigned short* va = &pmesh->verts[src[j] * 3];
            const unsigned short* vb = &pmesh->verts[src[(j + 1) % nv] * 3];
            if (nei != RC_MESH_NULL_IDX && !(nei & 0x8000))
                poly.neis[j] = uint16_t(nei + 1);
            else
            {
                const int side = BorderSideOf(va, vb, job.tileCells);
                poly.neis[j] = side >= 0 ? uint16_t(kNavExternalLink | side) : 0;
            }
        }
        const unsigned int* m = &dmesh->meshes[i * 4];
        const unsigned int vbase = m[0], vcount = m[1], tbase = m[2], tcount = m[3];
        dtDetailSubMesh& sub = subMeshes[i];
        sub.vertBase = uint32_t(detailVerts.size() / 3);
        sub.vertCount = uint16_t(vcount > unsigned(nv) ? vcount - nv : 0);
        sub.triBase = uint32_t(detailTris.size());
        sub.triCount = uint16_t(tcount);
        for (unsigned k = unsigned(nv); k < vcount; ++k)
            for (int c = 0; c < 3; ++c)
                detailVerts.push_back(dmesh->verts[(vbase + k) * 3 + c]);
        for (unsigned k = 0; k < tcount; ++k)
        {
            const unsigned char* t = &dmesh->tris[(tbase + k) * 4];
            detailTris.push_back({{t[0], t[1], t[2]}, 0});
        }
        float lo[3] = {3.4e38f, 3.4e38f, 3.4e38f}, hi[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
        for (unsigned k = 0; k < vcount; ++k)
            for (int c = 0; c < 3; ++c)
            {
                lo[c] = std::min(lo[c], dmesh->verts[(vbase + k) * 3 + c]);
                hi[c] = std::max(hi[c], dmesh->verts[(vbase + k) * 3 + c]);
            }
        ylo = std::min(ylo, lo[1]);
        yhi = std::max(yhi, hi[1]);
        items[i].poly = i;
        for (int c = 0; c < 3; ++c)
        {
            items[i].bmin[c] = 0;
            items[i].bmax[c] = 0;
        }
    }
    dtTileHeader header = {};
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.x = tx;
    header.y = ty;
    header.polyCount = pmesh->npolys;
    header.vertCount = pmesh->nverts;
    header.detailMeshCount = pmesh->npolys;
    header.detailVertCount = int32_t(detailVerts.size() / 3);
    header.detailTriCount = int32_t(detailTris.size());
    header.bmin[0] = pmesh->bmin[0];
    header.bmin[1] = std::min(pmesh->bmin[1], ylo);
    header.bmin[2] = pmesh->bmin[2];
    header.bmax[0] = pmesh->bmax[0];
    header.bmax[1] = std::max(pmesh->bmax[1], yhi);
    header.bmax[2] = pmesh->bmax[2];
    header.bvQuantFactor = 1.0f / cs;

    // Quantised polygon bounds (detail heights included) for the tree.
    for (int i = 0; i < pmesh->npolys; ++i)
    {
        const unsigned int* m = &dmesh->meshes[i * 4];
        float lo[3] = {3.4e38f, 3.4e38f, 3.4e38f}, hi[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
        for (unsigned k = 0; k < m[1]; ++k)
            for (int c = 0; c < 3; ++c)
            {
                lo[c] = std::min(lo[c], dmesh->verts[(m[0] + k) * 3 + c]);
                hi[c] = std::max(hi[c], dmesh->verts[(m[0] + k) * 3 + c]);
            }
        for (int c = 0; c < 3; ++c)
        {
            items[i].bmin[c] = Quantise((lo[c] - header.bmin[c]) * header.bvQuantFactor, false);
            items[i].bmax[c] = Quantise((hi[c] - header.bmin[c]) * header.bvQuantFactor, true);
        }
    }
    std::vector<dtBVTreeNode> tree;
    tree.reserve(size_t(pmesh->npolys) * 2);
    BuildBvTree(items, 0, pmesh->npolys, tree);
    header.bvNodeCount = int32_t(tree.size());

    Append(blob, &header, 1);
    Append(blob, verts.data(), verts.size());
    Append(blob, polys.data(), polys.size());
    Append(blob, subMeshes.data(), subMeshes.size());
    Append(blob, detailVerts.data(), detailVerts.size());
    Append(blob, detailTris.data(), detailTris.size());
    Append(blob, tree.data(), tree.size());
    return true;
}
} // namespace

bool BakeNavMesh(const NavMeshBakeInput& input, NavMeshBakeResult& result)
{
    result.tiles.clear();
    result.error.clear();
    result.params = input.params;
    const NavMeshParams& p = input.params;
    if (!(p.cellSize > 0.0f) || !(p.tileSize >= p.cellSize) || !(p.walkableHeight > 0.0f) ||
        !(p.walkableRadius >= 0.0f) || !(p.walkableClimb >= 0.0f))
    {
        result.error = "the bake parameters are out of range";
        return false;
    }
    const float cells = p.tileSize / p.cellSize;
    if (std::fabs(cells - std::round(cells)) > 1e-3f)
    {
        result.error = "the tile size is not a whole number of cells";
        return false;
    }
    const auto checkMesh = [&](const std::vector<float>& verts, const std::vector<int>& tris, const char* what) {
        if (verts.size() % 3 || tris.size() % 3)
        {
            result.error = std::string(what) + " arrays are not whole vertices and triangles";
            return false;
        }
        for (int i : tris)
            if (i < 0 || size_t(i) >= verts.size() / 3)
            {
                result.error = std::string(what) + " triangle index out of range";
                return false;
            }
        return true;
    };
    if (!checkMesh(input.walkableVerts, input.walkableTris, "walkable") ||
        !checkMesh(input.blockingVerts, input.blockingTris, "blocking"))
        return false;
    const size_t walkableCount = input.walkableTris.size() / 3;
    if (!input.walkableAreas.empty() && input.walkableAreas.size() != walkableCount)
    {
        result.error = "walkable areas must give one area per triangle";
        return false;
    }
    if (walkableCount == 0)
        return true;

    // Areas as Recast sees them: 0 is not walkable, so area a becomes a + 1.
    const float cosSlope = std::cos(input.maxSlopeDegrees * 3.14159265358979f / 180.0f);
    std::vector<unsigned char> walkableAreas(walkableCount);
    for (size_t t = 0; t < walkableCount; ++t)
    {
        const float* a = &input.walkableVerts[input.walkableTris[t * 3] * 3];
        const float* b = &input.walkableVerts[input.walkableTris[t * 3 + 1] * 3];
        const float* c = &input.walkableVerts[input.walkableTris[t * 3 + 2] * 3];
        const float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                            e0[0] * e1[1] - e0[1] * e1[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const int area = input.walkableAreas.empty() ? 0 : input.walkableAreas[t];
        if (area > 31)
        {
            result.error = "walkable areas must be 0..31";
            return false;
        }
        // Either winding counts: the slope is the angle between the face and the horizontal.
        walkableAreas[t] = (len > 0.0f && std::fabs(n[1]) / len > cosSlope) ? (unsigned char)(area + 1) : RC_NULL_AREA;
    }
    const std::vector<unsigned char> blockingAreas(input.blockingTris.size() / 3, RC_WALKABLE_AREA);

    float bmin[3], bmax[3];
    rcCalcBounds(input.walkableVerts.data(), int(input.walkableVerts.size() / 3), bmin, bmax);
    float ymin = bmin[1], ymax = bmax[1];
    if (!input.blockingVerts.empty())
    {
        float obmin[3], obmax[3];
        rcCalcBounds(input.blockingVerts.data(), int(input.blockingVerts.size() / 3), obmin, obmax);
        ymin = std::min(ymin, obmin[1]);
        ymax = std::max(ymax, obmax[1]);
    }
    TileJob job;
    job.input = &input;
    job.walkableAreas = &walkableAreas;
    job.blockingAreas = &blockingAreas;
    job.ch = input.cellHeight > 0.0f ? input.cellHeight : p.cellSize * 0.5f;
    job.tileCells = int(std::round(cells));
    job.walkableHeight = int(std::ceil(p.walkableHeight / job.ch));
    job.walkableClimb = int(std::floor(p.walkableClimb / job.ch));
    job.walkableRadius = int(std::ceil(p.walkableRadius / p.cellSize));
    job.borderSize = job.walkableRadius + 3;
    job.ymin = ymin - 1.0f;
    job.ymax = ymax + p.walkableHeight + 1.0f;

    const int x0 = int(std::floor(bmin[0] / p.tileSize)), x1 = int(std::floor(bmax[0] / p.tileSize));
    const int y0 = int(std::floor(bmin[2] / p.tileSize)), y1 = int(std::floor(bmax[2] / p.tileSize));
    for (int ty = y0; ty <= y1; ++ty)
    {
        for (int tx = x0; tx <= x1; ++tx)
        {
            NavMeshBakedTile tile;
            tile.x = tx;
            tile.y = ty;
            if (!BakeTile(job, tx, ty, tile.data, input.keepRecastMeshes ? &tile.recast : nullptr, result.error))
            {
                result.error = "tile (" + std::to_string(tx) + ", " + std::to_string(ty) + "): " + result.error;
                result.tiles.clear();
                return false;
            }
            if (!tile.data.empty())
                result.tiles.push_back(std::move(tile));
        }
    }
    return true;
}
