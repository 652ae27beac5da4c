#pragma once
// OutlinePath: one closed outline traced from a sprite's pixels (an outer outline '+' or a
// hole '-'), its reduction to corners, its simplification and its clip to its bounds.
//
//     OutlinePath path(points, count, width, height, '+', area, 1.0f);  // corners, pushed out by 1
//     path.Simplify(1, 0.75f);      // vertex collapse towards a quarter of the vertices
//     for (const OutlineVertex& v : path.GetVertices()) ... v.x, v.y
//
// Coordinates are in pixels with y growing downwards; outer outlines have a positive signed
// area (Σ xi·yi+1 − yi·xi+1) / 2, holes a negative one. Simplification only ever grows the shape:
// the old outline stays inside the new one. Every simplification restarts from the reference
// vertices kept at construction, so it may be repeated with another mode or tolerance.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

struct OutlineVertex
{
    float x, y;
    float normalX, normalY;
    int32_t turnSign; // +1 or -1
    float accumulatedCost;
    float removalCost; // -1: may not be removed
    float pushDistance;
};

// A corner of the traced grid.
struct OutlineContourPoint
{
    int32_t x, y;
    bool operator==(const OutlineContourPoint& o) const { return x == o.x && y == o.y; }
};

// The direction code of the step from p to q (the direction after the one from q back to p, in
// clockwise order); -1 for a zero step.
int OutlineDirectionCode(int px, int py, int qx, int qy);

class OutlinePath
{
public:
    enum Kind : int32_t
    {
        kOuter = '+',
        kHole = '-'
    };

    OutlinePath();
    // From a traced contour: reduced to corners, normals computed, pushed out by pushDistance,
    // bounds updated and the reference vertices kept.
    OutlinePath(const OutlineContourPoint* points, int count, int width, int height, int32_t kind, float area,
                float pushDistance);

    // Stores the pixel size and recomputes the bounds (for paths built from points directly).
    void SetSize(int width, int height);
    void UpdateBounds();

    // Mode 1: vertex collapse (no path below 5 vertices; outer outlines then clipped to their
    // bounds); any other mode: refinement. tolerance is 1 − detail; negative keeps every vertex.
    void Simplify(int mode, float tolerance);
    void ClipToBounds();

    dynamic_array<OutlineVertex>& GetVertices() { return m_Vertices; }
    const dynamic_array<OutlineVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<OutlineVertex>& GetReferenceVertices() const { return m_ReferenceVertices; }
    // Makes the current vertices the starting point of later simplifications.
    void KeepAsReference() { m_ReferenceVertices = m_Vertices; }
    int32_t GetKind() const { return m_Kind; }
    float GetArea() const { return m_Area; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    float GetMinX() const { return m_MinX; }
    float GetMinY() const { return m_MinY; }
    float GetMaxX() const { return m_MaxX; }
    float GetMaxY() const { return m_MaxY; }

    // Whether segment a-b crosses an edge of the path (edges sharing an end point with it and
    // nearly parallel edges do not count; nor do the edges ending at the skipCount vertices from
    // skipFirst on, which a collapse replaces).
    bool SegmentIntersectsPath(const Vector2f& a, const Vector2f& b, int skipFirst = 0, int skipCount = 0) const;

private:
    void ReduceToCorners(const OutlineContourPoint* points, int count);
    void CalculateVertexNormal(int index);
    float CalculateCornerCollapse(int index, float& outPush) const;
    float CalculateNotchRemoval(int index) const;
    void ComputeTurnSignAndCost(int index);
    bool CollapseCheapest();
    void CollapseVertices(int target);
    void Refine(int target);

    int Wrap(int index) const
    {
        const int n = static_cast<int>(m_Vertices.size());
        return ((index % n) + n) % n;
    }

    dynamic_array<OutlineVertex> m_Vertices;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Kind = kOuter;
    float m_Area = 0.0f;
    float m_MinX = 0.0f, m_MinY = 0.0f, m_MaxX = 0.0f, m_MaxY = 0.0f;
    dynamic_array<OutlineVertex> m_ReferenceVertices;
    dynamic_array<int32_t> m_Pending;
};

// Drops points lying within 1e-4 of the segment between their neighbours (see the .cpp).
void RemoveCollinearOutlinePoints(dynamic_array<OutlineVertex>& points);
// A copy of paths[index] with its nearly collinear points removed.
OutlinePath CopyOutlinePath(const dynamic_array<OutlinePath>& paths, int index);
