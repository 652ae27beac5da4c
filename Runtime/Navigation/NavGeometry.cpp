#include "Runtime/Navigation/NavGeometry.h"

#include <cmath>

float dtVdist(const float* a, const float* b)
{
    return std::sqrt(dtVdistSqr(a, b));
}

float distPtSegSqr2D(const float* p, const float* a, const float* b, float& t)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    const float ex = p[0] - a[0], ez = p[2] - a[2];
    const float dd = dx * dx + dz * dz;
    if (dd == 0.0f)
    {
        t = 0.0f;
        return ex * ex + ez * ez;
    }
    t = (dx * ex + dz * ez) / dd;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const float rx = dx * t - ex, rz = dz * t - ez;
    return rx * rx + rz * rz;
}

float distPtSegSqr3D(const float* p, const float* a, const float* b, float& t)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (dd == 0.0f)
    {
        t = 0.0f;
        return e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    }
    t = (d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / dd;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const float r[3] = {d[0] * t - e[0], d[1] * t - e[1], d[2] * t - e[2]};
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
}

static inline float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void closestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3], bp[3], cp[3];
    dtVsub(ab, b, a);
    dtVsub(ac, c, a);
    dtVsub(ap, p, a);
    const float d1 = Dot3(ab, ap);
    const float d2 = Dot3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        dtVcopy(closest, a);
        return;
    }
    dtVsub(bp, p, b);
    const float d3 = Dot3(ab, bp);
    const float d4 = Dot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        dtVcopy(closest, b);
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const float v = d1 / (d1 - d3);
        for (int k = 0; k < 3; ++k)
            closest[k] = a[k] + ab[k] * v;
        return;
    }
    dtVsub(cp, p, c);
    const float d5 = Dot3(ab, cp);
    const float d6 = Dot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        dtVcopy(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        for (int k = 0; k < 3; ++k)
            closest[k] = a[k] + ac[k] * w;
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        for (int k = 0; k < 3; ++k)
            closest[k] = b[k] + (c[k] - b[k]) * w;
        return;
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    for (int k = 0; k < 3; ++k)
        closest[k] = a[k] + ab[k] * v + ac[k] * w;
}

bool heightOnTriangle(const float* p, const float* a, const float* b, const float* c, float& h)
{
    const float ca[2] = {c[0] - a[0], c[2] - a[2]};
    const float ba[2] = {b[0] - a[0], b[2] - a[2]};
    const float pa[2] = {p[0] - a[0], p[2] - a[2]};
    const float caca = ca[0] * ca[0] + ca[1] * ca[1];
    const float caba = ca[0] * ba[0] + ca[1] * ba[1];
    const float capa = ca[0] * pa[0] + ca[1] * pa[1];
    const float baba = ba[0] * ba[0] + ba[1] * ba[1];
    const float bapa = ba[0] * pa[0] + ba[1] * pa[1];
    const float denom = caca * baba - caba * caba;
    if (denom == 0.0f) // a degenerate triangle covers no area
        return false;
    const float u = (baba * capa - caba * bapa) / denom;
    const float v = (caca * bapa - caba * capa) / denom;
    const float eps = 1e-4f;
    if (u >= -eps && v >= -eps && (u + v) <= 1.0f + eps)
    {
        h = a[1] + u * (c[1] - a[1]) + v * (b[1] - a[1]);
        return true;
    }
    return false;
}

bool pointInConvexPoly2D(const float* p, const float* verts, int nverts)
{
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((vi[2] - vj[2]) * (p[0] - vj[0]) < (vi[0] - vj[0]) * (p[2] - vj[2]))
            return false;
    }
    return true;
}

bool distPtPolyEdgesSqr(const float* p, const float* verts, int nverts, float* edgeDist, float* edgeT)
{
    bool inside = false;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        edgeDist[j] = distPtSegSqr2D(p, vj, vi, edgeT[j]);
    }
    return inside;
}

bool clipSegmentByPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin, float& tmax,
                         int& enteringEdge, int& leavingEdge)
{
    tmin = 0.0f;
    tmax = 1.0f;
    enteringEdge = -1;
    leavingEdge = -1;
    const float dir[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        const float edge[3] = {vi[0] - vj[0], vi[1] - vj[1], vi[2] - vj[2]};
        const float diff[3] = {p0[0] - vj[0], p0[1] - vj[1], p0[2] - vj[2]};
        const float num = edge[2] * diff[0] - edge[0] * diff[2];
        const float den = dir[2] * edge[0] - dir[0] * edge[2];
        if (std::fabs(den) < 1e-8f)
        {
            if (num < 0.0f)
                return false;
            continue;
        }
        const float t = num / den;
        if (den < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                enteringEdge = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                leavingEdge = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

void projectPolyOnAxis(const float* axis, const float* verts, int nverts, float& rmin, float& rmax)
{
    rmin = rmax = axis[0] * verts[0] + axis[2] * verts[2];
    for (int i = 1; i < nverts; ++i)
    {
        const float d = axis[0] * verts[i * 3] + axis[2] * verts[i * 3 + 2];
        if (d < rmin)
            rmin = d;
        if (d > rmax)
            rmax = d;
    }
}

static bool SeparatedByEdgesOf(const float* poly, int n, const float* a, int nA, const float* b, int nB)
{
    const float eps = 1e-4f;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &poly[i * 3];
        const float* vj = &poly[j * 3];
        const float axis[3] = {vi[2] - vj[2], 0.0f, -(vi[0] - vj[0])};
        float amin, amax, bmin, bmax;
        projectPolyOnAxis(axis, a, nA, amin, amax);
        projectPolyOnAxis(axis, b, nB, bmin, bmax);
        if (bmin > amax - eps || bmax < amin + eps)
            return true;
    }
    return false;
}

bool convexPolysOverlap2D(const float* polyA, int nA, const float* polyB, int nB)
{
    if (SeparatedByEdgesOf(polyA, nA, polyA, nA, polyB, nB))
        return false;
    if (SeparatedByEdgesOf(polyB, nB, polyA, nA, polyB, nB))
        return false;
    return true;
}

void orientedBoxCorners(float* out, const float* center, const float* extents, const float* axisX, const float* axisY,
                        const float* axisZ)
{
    for (int k = 0; k < 8; ++k)
    {
        const float sx = (k & 1) ? extents[0] : -extents[0];
        const float sy = (k & 2) ? extents[1] : -extents[1];
        const float sz = (k & 4) ? extents[2] : -extents[2];
        for (int c = 0; c < 3; ++c)
            out[k * 3 + c] = center[c] + sx * axisX[c] + sy * axisY[c] + sz * axisZ[c];
    }
}
