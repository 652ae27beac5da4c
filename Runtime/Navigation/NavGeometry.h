#pragma once
// Pure geometry on points (float[3], y up), segments, triangles and convex polygons shared by the
// navigation mesh, its query and carving. "2D" means the XZ plane. Polygon loops visit edge
// (v[j] -> v[i]) with j starting at the last vertex. No state, no allocation, single precision.

// Squared XZ distance from p to segment a-b; t receives the segment parameter in [0, 1].
float distPtSegSqr2D(const float* p, const float* a, const float* b, float& t);
// The same in 3D (the parameter uses the full 3D dot product).
float distPtSegSqr3D(const float* p, const float* a, const float* b, float& t);
// The point of triangle a, b, c nearest to p, in 3D.
void closestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);
// True and the triangle's y at p's XZ when p lies over the triangle (with a small tolerance).
bool heightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
// True when p is inside the convex polygon or on its boundary (XZ).
bool pointInConvexPoly2D(const float* p, const float* verts, int nverts);
// Inside flag by crossing count; per edge j (from vertex j) the squared XZ distance and parameter.
bool distPtPolyEdgesSqr(const float* p, const float* verts, int nverts, float* edgeDist, float* edgeT);
// Clips segment p0-p1 by a convex polygon in XZ; the outputs hold the values reached also on failure.
bool clipSegmentByPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin, float& tmax,
                         int& enteringEdge, int& leavingEdge);
// Separating-axis test in XZ; touching polygons count as separate.
bool convexPolysOverlap2D(const float* polyA, int nA, const float* polyB, int nB);
// Min and max of axis (x, z) dotted with the polygon's vertices.
void projectPolyOnAxis(const float* axis, const float* verts, int nverts, float& rmin, float& rmax);
// Corner k = center ± extents along X (bit 0), Y (bit 1), Z (bit 2): + when the bit is set.
void orientedBoxCorners(float* out8x3, const float* center, const float* extents, const float* axisX,
                        const float* axisY, const float* axisZ);

// Small vector helpers shared by the mesh and the query.
inline void dtVcopy(float* d, const float* s)
{
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}
inline void dtVsub(float* d, const float* a, const float* b)
{
    d[0] = a[0] - b[0];
    d[1] = a[1] - b[1];
    d[2] = a[2] - b[2];
}
inline void dtVlerp(float* d, const float* a, const float* b, float t)
{
    d[0] = a[0] + (b[0] - a[0]) * t;
    d[1] = a[1] + (b[1] - a[1]) * t;
    d[2] = a[2] + (b[2] - a[2]) * t;
}
inline float dtVdistSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
float dtVdist(const float* a, const float* b);
