#pragma once
// Polygon tessellation: the tess* calls the engine makes, over the GLU tessellator.
//
//     TESStesselator* tess = tessNewTess(nullptr);                 // default allocator
//     tessAddContour(tess, 2, points, sizeof(float) * 2, count);   // once per outline or hole
//     if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
//     {
//         const TESSreal* verts = tessGetVertices(tess);          // vertexSize floats each
//         const TESSindex* elems = tessGetElements(tess);         // polySize indices each
//         for (int i = 0; i < tessGetElementCount(tess); ++i) ... // TESS_UNDEF pads short polygons
//     }
//     tessDeleteTess(tess);
//
// Output polygons are triangles wound counter-clockwise about the normal (0, 0, 1 for 2D input;
// with y growing downwards they appear clockwise). Output vertices are numbered in order of first
// use; tessGetVertexIndices gives each one's input index, or TESS_UNDEF for a vertex created
// where edges cross. Contours with non-finite coordinates make tessTesselate fail (result 0).

#include <cstddef>

typedef float TESSreal;
typedef int TESSindex;

enum
{
    TESS_UNDEF = -1
};

enum TessWindingRule
{
    TESS_WINDING_ODD = 0,
    TESS_WINDING_NONZERO = 1,
    TESS_WINDING_POSITIVE = 2,
    TESS_WINDING_NEGATIVE = 3,
    TESS_WINDING_ABS_GEQ_TWO = 4,
};

// TESS_POLYGONS: polySize indices per polygon.
// TESS_CONNECTED_POLYGONS: polySize indices, then polySize neighbour polygon indices (neighbour j
//   shares the edge from vertex j to vertex j + 1; TESS_UNDEF on the border).
// TESS_BOUNDARY_CONTOURS: per contour (first vertex, vertex count) into the vertex list.
enum TessElementType
{
    TESS_POLYGONS = 0,
    TESS_CONNECTED_POLYGONS = 1,
    TESS_BOUNDARY_CONTOURS = 2,
};

// Optional allocator for the tessellator's own buffers (the GLU tessellator keeps its own heap).
struct TESSalloc
{
    void* (*memalloc)(void* userData, unsigned int size);
    void* (*memrealloc)(void* userData, void* ptr, unsigned int size);
    void (*memfree)(void* userData, void* ptr);
    void* userData;
};

struct TESStesselator;

// Null allocator: malloc/realloc/free. Returns null when the GLU tessellator cannot be created.
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);

// Copies count vertices of size coordinates (2 or 3; z = 0 for 2) read every stride bytes.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);

// Tessellates every contour added so far and clears them. polySize >= 3; vertexSize 2 or 3;
// normal null picks (0, 0, 1) for 2D output and lets GLU find it for 3D. Returns 1 on success,
// 0 on bad arguments, non-finite input or a tessellator error (the outputs are then empty).
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);

int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
const TESSindex* tessGetVertexIndices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);
