#include "Runtime/Navigation/Tests/NavTestTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
template<typename T>
void Put(std::vector<unsigned char>& out, const T& value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}
} // namespace

std::vector<unsigned char> TestTile::Build() const
{
    dtTileHeader h = {};
    h.magic = kNavMeshMagic;
    h.version = kNavMeshVersion;
    h.x = x;
    h.y = y;
    h.polyCount = int(polys.size());
    h.vertCount = int(verts.size() / 3);
    h.detailMeshCount = h.polyCount;
    int detailVerts = 0, detailTris = 0;
    for (const TestPoly& p : polys)
    {
        detailVerts += int(p.extraDetailVerts.size() / 3);
        detailTris += p.detailTriangles ? int(p.verts.size()) - 2 : 0;
    }
    h.detailVertCount = detailVerts;
    h.detailTriCount = detailTris;
    h.bvNodeCount = bvTree && !polys.empty() ? int(polys.size()) + 1 : 0;
    for (int c = 0; c < 3; ++c)
    {
        h.bmin[c] = 3.4e38f;
        h.bmax[c] = -3.4e38f;
    }
    for (size_t i = 0; i < verts.size(); i += 3)
        for (int c = 0; c < 3; ++c)
        {
            h.bmin[c] = std::min(h.bmin[c], verts[i + c]);
            h.bmax[c] = std::max(h.bmax[c], verts[i + c]);
        }
    h.bvQuantFactor = quantFactor;

    std::vector<unsigned char> out;
    Put(out, h);
    for (float v : verts)
        Put(out, v);
    for (const TestPoly& p : polys)
    {
        dtNavPoly poly = {};
        for (size_t j = 0; j < p.verts.size(); ++j)
        {
            poly.verts[j] = p.verts[j];
            poly.neis[j] = j < p.neis.size() ? p.neis[j] : 0;
        }
        poly.flags = p.flags;
        poly.vertCount = uint8_t(p.verts.size());
        poly.area = p.area;
        Put(out, poly);
    }
    uint32_t vbase = 0, tbase = 0;
    for (const TestPoly& p : polys)
    {
        dtDetailSubMesh dm = {vbase, tbase, uint16_t(p.extraDetailVerts.size() / 3),
                              uint16_t(p.detailTriangles ? p.verts.size() - 2 : 0)};
        Put(out, dm);
        vbase += dm.vertCount;
        tbase += dm.triCount;
    }
    for (const TestPoly& p : polys)
        for (float v : p.extraDetailVerts)
            Put(out, v);
    for (const TestPoly& p : polys)
        for (size_t k = 1; p.detailTriangles && k + 1 < p.verts.size(); ++k)
            Put(out, dtDetailTri{{0, uint16_t(k), uint16_t(k + 1)}, 0});
    if (h.bvNodeCount)
    {
        std::vector<dtBVTreeNode> leaves;
        dtBVTreeNode root = {{65535, 65535, 65535}, {0, 0, 0}, -h.bvNodeCount};
        for (size_t i = 0; i < polys.size(); ++i)
        {
            dtBVTreeNode leaf = {{65535, 65535, 65535}, {0, 0, 0}, int32_t(i)};
            for (uint16_t vi : polys[i].verts)
                for (int c = 0; c < 3; ++c)
                {
                    const float q = (verts[vi * 3 + c] - h.bmin[c]) * quantFactor;
                    leaf.bmin[c] = std::min<uint16_t>(leaf.bmin[c], uint16_t(std::floor(q)));
                    leaf.bmax[c] = std::max<uint16_t>(leaf.bmax[c], uint16_t(std::ceil(q)));
                }
            for (int c = 0; c < 3; ++c)
            {
                root.bmin[c] = std::min(root.bmin[c], leaf.bmin[c]);
                root.bmax[c] = std::max(root.bmax[c], leaf.bmax[c]);
            }
            leaves.push_back(leaf);
        }
        Put(out, root);
        for (const dtBVTreeNode& leaf : leaves)
            Put(out, leaf);
    }
    return out;
}

TestTile QuadTile(int x, int y, float x0, float z0, float x1, float z1, float h0, float h1)
{
    TestTile t;
    t.x = x;
    t.y = y;
    t.verts = {x0, h0, z0, x0, h1, z1, x1, h1, z1, x1, h0, z0};
    TestPoly p;
    p.verts = {0, 1, 2, 3};
    p.neis = {uint16_t(kNavExternalLink | 4), uint16_t(kNavExternalLink | 2), uint16_t(kNavExternalLink | 0),
              uint16_t(kNavExternalLink | 6)};
    t.polys.push_back(p);
    return t;
}

TestTile CellTile(int x, int y, float tileSize, float h)
{
    return QuadTile(x, y, float(x) * tileSize, float(y) * tileSize, float(x + 1) * tileSize, float(y + 1) * tileSize, h,
                    h);
}

AlignedBlob::AlignedBlob(const std::vector<unsigned char>& bytes)
    : words((bytes.size() + 3) / 4), byteCount(int(bytes.size()))
{
    if (!bytes.empty())
        std::memcpy(words.data(), bytes.data(), bytes.size());
}
