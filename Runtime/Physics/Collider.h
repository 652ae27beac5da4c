#pragma once
// Collider: the 3D physics module's base of every collider component. Its component side joins
// this class with the physics module; today it holds the box test the physics queries use to
// cull candidate colliders, four query boxes at a time.
//
//     Collider::QueryBoxes queries = ...;              // four boxes, structure of arrays
//     Collider::Box boxes[2] = {{{0, 0, 0}, {1, 1, 1}}, {{5, 0, 0}, {1, 1, 1}}};
//     bool hit = Collider::IntersectsBounds(queries, boxes, 2);
//
// Any thread (no state).

#include <cstdint>

class Collider
{
public:
    // Four axis-aligned boxes, one per lane: centres and extents (half sizes).
    struct QueryBoxes
    {
        float centerX[4];
        float centerY[4];
        float centerZ[4];
        float extentX[4];
        float extentY[4];
        float extentZ[4];
    };
    // One box: centre x, y, z, then extent x, y, z.
    struct Box
    {
        float center[3];
        float extent[3];
    };

    // True as soon as a listed box overlaps one of the four query boxes: on every axis the centres
    // lie no further apart than the sum of the extents (touching boxes overlap). False after the
    // whole list, for a count of 0 or less, and for a null list.
    static bool IntersectsBounds(const QueryBoxes& queries, const Box* boxes, int32_t count);
};
