#pragma once
// Hand-made tile blobs for the navigation tests: polygons over a vertex list, neighbour codes
// given per edge, fan detail triangles, optional extra detail vertices and an optional BV tree.

#include <cstdint>
#include <vector>

#include "Runtime/Navigation/NavMeshTypes.h"

struct TestPoly
{
    std::vector<uint16_t> verts;
    std::vector<uint16_t> neis; // one per edge; 0 wall, k + 1 polygon k, 0x8000 | side border
    uint8_t area = 0;
    uint32_t flags = 1;
    std::vector<float> extraDetailVerts; // (x, y, z) each, listed in the detail mesh only
    bool detailTriangles = true;         // a fan over the polygon's own vertices
};

struct TestTile
{
    int x = 0;
    int y = 0;
    std::vector<float> verts;
    std::vector<TestPoly> polys;
    bool bvTree = true;
    float quantFactor = 4.0f;

    std::vector<unsigned char> Build() const;
};

// One quad covering [x0, x1] × [z0, z1] at height y (heights y0 at z0 and y1 at z1 when they
// differ), every edge a border edge: -X (4), +Z (2), +X (0), -Z (6) in that order.
TestTile QuadTile(int x, int y, float x0, float z0, float x1, float z1, float h0, float h1);
// A unit-grid tile of tileSize at (x, y): one quad covering the whole cell at height h.
TestTile CellTile(int x, int y, float tileSize, float h);

// Word-aligned copy of a blob (blobs are read in place as 32-bit words).
struct AlignedBlob
{
    explicit AlignedBlob(const std::vector<unsigned char>& bytes);
    unsigned char* data() { return reinterpret_cast<unsigned char*>(words.data()); }
    int size() const { return byteCount; }
    std::vector<uint32_t> words;
    int byteCount;
};
