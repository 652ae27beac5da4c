#pragma once
// Sprite outlines: closed polygons around every sufficiently opaque pixel of an RGBA image,
// outer outlines and holes, on whole pixel coordinates; and their triangulation.
//
//     SpriteOutlineGenerator generator;
//     GenerateSpriteOutline(generator, rgba, width, height, 200, true, 1, 1, 0.75f, 1.0f);
//     for (const OutlinePath& path : generator.paths) ...       // path.GetKind(): '+' or '-'
//     dynamic_array<Vector2f> vertices;
//     dynamic_array<uint16_t> indices;
//     TriangulateSpriteOutline(generator.paths, vertices, indices, true);
//
// Pixels are row-major, 4 bytes each with alpha in the fourth; y grows with the row. The traced
// outline runs along pixel corners, so a w × h image has coordinates 0 … w and 0 … h.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/OutlineBitGrid.h"
#include "Runtime/Core/Geometry/OutlinePath.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

struct SpriteOutlineGenerator
{
    dynamic_array<OutlinePath> paths;
    OutlineBitGrid referenceGrid; // (width + 1) × (height + 1) corners
    OutlineBitGrid workingGrid;
};

// The corner grid: corners of every pixel whose alpha > alphaTolerance, after growing the mask
// by extrude pixels (city-block distance) when extrude > 0.
OutlineBitGrid TraceOutlineFromAlpha(const uint8_t* pixels, int width, int height, int alphaTolerance, int extrude);

// Traces the next contour of the working grid and clears it from the grid: kind '+' when its
// first corner is set in the reference grid, else '-' (a hole); area is the absolute traced
// area. Contours of area below 4 are skipped. Outer contours come out with a positive signed
// area, holes with a negative one. False when no corner is left.
bool ExtractNextOutlineContour(OutlineBitGrid& working, const OutlineBitGrid& reference,
                               dynamic_array<OutlineContourPoint>& outPoints, int32_t& outKind, float& outArea);

// Fills generator.paths. simplifyMode 1 collapses vertices, others refine; tolerance is
// 1 − detail, negative for automatic; pushDistance moves the traced corners outwards.
// Holes are kept only with holeDetection (and, automatically, only those of at least a quarter
// of the image's area). Nothing for a null or empty image.
void GenerateSpriteOutline(SpriteOutlineGenerator& generator, const uint8_t* pixels, int width, int height,
                           int alphaTolerance, bool holeDetection, int extrude, int simplifyMode, float tolerance,
                           float pushDistance);

// The traced-pixels part of a sprite's outline, for a Polygon2D: traces rgba (the sprite's texture
// rectangle) with the physics settings (mode 1, tolerance 1 − min(detail, 1), or automatic for a
// negative detail; push 1; extrude clamped to 1 … 32), copies each path without its nearly
// collinear points, relative to pivot (pixels) and divided by pixelsPerUnit. outPaths is
// replaced. Unreadable pixels: logged error, false and no path.
bool GenerateSpriteOutlinePaths(const uint8_t* rgba, int width, int height, int alphaTolerance, bool holeDetection,
                                int extrude, float detail, const Vector2f& pivot, float pixelsPerUnit,
                                dynamic_array<dynamic_array<Vector2f>>& outPaths);

// The bounds of all paths; false when there is none.
bool GetSpriteOutlineBounds(const SpriteOutlineGenerator& generator, Rectf& outRect);

// Triangulates all paths together (non-zero winding) into shared vertices and 16-bit indices,
// three per triangle, rounding the vertices to whole numbers when asked. No path: returns true
// at once with the outputs untouched. False, with both outputs empty, when the tessellator fails
// or more than 65536 vertices would be needed.
bool TriangulateSpriteOutline(const dynamic_array<OutlinePath>& paths, dynamic_array<Vector2f>& outVertices,
                              dynamic_array<uint16_t>& outIndices, bool roundVertices);
