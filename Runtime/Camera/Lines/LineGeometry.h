#pragma once
// LineGeometry: turns an ordered point list and a LineParameters record into one triangle strip
// of LineVertex (24 bytes: world position, packed colour, u, v). The points are taken into an
// alignment space (the camera's, or the renderer's axes), widened there across the line, rounded
// at joints and ends as the parameters ask, and written back out in world space.
//
//     const uint32_t count = LineGeometry::GetVertexCount(params, 3);
//     dynamic_array<LineVertex> out(count);
//     LineGeometry::Build(out.data(), params, toAlignment, fromAlignment, points, 3);
//
// Touches only its arguments and temporary memory, so geometry jobs run it on worker threads.

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class LineParameters;

struct LineVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "line vertices are 24 bytes");

namespace LineGeometry
{
// 2N, plus 2c(N - 2) rounded-joint vertices (c corner vertices, when c >= 0), plus 4k + 8 cap
// vertices (k cap vertices, when k > 0). 0 for fewer than two points.
uint32_t GetVertexCount(int32_t cornerVertices, int32_t capVertices, uint32_t pointCount);
uint32_t GetVertexCount(const LineParameters& params, uint32_t pointCount);

// The alignment matrices for a camera (V: world to camera) and a renderer (L: local to world).
// `localPoints`: the points are in the renderer's space rather than the world's.
void GetAlignmentMatrices(int32_t alignment, const Matrix4x4f& worldToCamera, const Matrix4x4f& localToWorld,
                          bool localPoints, Matrix4x4f& toAlignment, Matrix4x4f& fromAlignment);

// Writes exactly GetVertexCount(params, pointCount) vertices; fewer than two points write none.
// Corner and cap counts outside 0 … 90 are used clamped.
void Build(LineVertex* destination, const LineParameters& params, const Matrix4x4f& toAlignment,
           const Matrix4x4f& fromAlignment, const Vector3f* points, uint32_t pointCount);

// The meeting point of the line through a perpendicular to a and the line through b
// perpendicular to b (a, b unit 2-vectors), eased back towards a for nearly straight or nearly
// reversing joints.
void IntersectSides(float ax, float ay, float bx, float by, float& outX, float& outY);

// Build's steps before its vertices, for callers that write strips of their own (particle
// trails): the points in alignment space, the segment lengths, and per point the direction its
// two strip vertices are offset along (without rounded corners or caps). One object serves many
// lines in turn; its temporary memory grows to the longest.
//
//     LineGeometry::Sides sides;
//     sides.Compute(toAlignment, points, n);        // n >= 2
//     const Vector2f o = sides.Offset(i, h);         // vertices at point +- o * h
class Sides
{
public:
    Sides() = default;
    Sides(const Sides&) = delete;
    Sides& operator=(const Sides&) = delete;
    ~Sides();

    // Fewer than two points leave nothing to read.
    void Compute(const Matrix4x4f& toAlignment, const Vector3f* points, uint32_t count);
    uint32_t Count() const { return m_Count; }
    Vector3f Point(uint32_t i) const;
    // |P[i - 1] - P[i]| in alignment space; 0 for the first point.
    float SegmentLength(uint32_t i) const;
    // The offset of point i's first vertex (its texture v 1) at half width h: the end points'
    // sides, the interior points' joints, narrowed where h exceeds a neighbouring segment.
    Vector2f Offset(uint32_t i, float h) const;

private:
    void* m_Block = nullptr;
    size_t m_Bytes = 0;
    uint32_t m_Count = 0;
    float* m_Data[8] = {};
};
} // namespace LineGeometry
