#pragma once
// Polygon2D: a 2D shape of one or more closed paths (outer outlines and holes), each a list of
// points; the last point of a path connects to its first. The 2D polygon collider keeps its
// shape in one.
//
//     Polygon2D polygon;                                    // the square (-1, -1) … (1, 1)
//     polygon.SetRegularPolygon(5, Vector2f(r, r), centre); // one path, first point straight up
//     polygon.SetPathCount(2);
//     polygon.SetPath(1, holePoints);                       // out of range: logged, unchanged
//     polygon.GenerateFromSprite(sprite, Vector2f::zero(), 200, true, 0.25f);

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

// What a sprite offers to fill a polygon with its outline (the sprite implements it; see
// GenerateSpriteOutlinePaths for the traced-pixels part).
class SpriteOutlineSource
{
public:
    virtual ~SpriteOutlineSource() = default;
    // Writes the outline paths in the sprite's local units. extrude < 0 selects the sprite's
    // own default; detail < 0 asks for automatic detail.
    virtual bool GenerateOutline(int alphaTolerance, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths,
                                 int extrude, float detail) = 0;
};

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;
    typedef dynamic_array<Path> Paths;

    Polygon2D();
    ~Polygon2D();
    Polygon2D(const Polygon2D& other) = default;
    Polygon2D& operator=(const Polygon2D& other) = default;

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    const Path& GetPath(int index) const { return m_Paths[index]; }
    const Paths& GetPaths() const { return m_Paths; }
    Paths& GetPaths() { return m_Paths; }
    // Total number of points over all paths.
    int GetTotalPointCount() const;

    // Added paths are empty (label DynamicArray); shrinking destroys paths from the end. A
    // negative count is refused with a logged error.
    void SetPathCount(int count);
    // Replaces path index with a copy of points; index 0 on a polygon without paths creates it.
    // Out-of-range indices are logged and change nothing.
    void SetPath(int index, const Path& points);
    // One path of pointCount points, point k at angle k·2π/pointCount clockwise from straight up:
    // (centre.x + scale.x·sin a, centre.y + scale.y·cos a).
    void SetRegularPolygon(int pointCount, const Vector2f& scale, const Vector2f& centre);
    // Replaces the paths with the sprite's outline (extrude 0), moved by offset.
    bool GenerateFromSprite(SpriteOutlineSource& sprite, const Vector2f& offset, int alphaTolerance, bool holeDetection,
                            float detail);
    // Points with a non-finite coordinate become (0, 0).
    void ReplaceNonFinitePoints();

private:
    void Clear();
    Paths m_Paths;
};
