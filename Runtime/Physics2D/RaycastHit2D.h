#pragma once
// RaycastHit2D: what a 2D query reports for one collider, in the field order of the script's
// RaycastHit2D (40 bytes; the script copy holds the collider's script object where this one
// holds the native collider).
#include "Runtime/Core/Math/Vector2.h"

class Collider2D;

struct RaycastHit2D
{
    Vector2f centroid = Vector2f(0, 0); // the query shape's position at the hit (the point for rays)
    Vector2f point = Vector2f(0, 0);
    Vector2f normal = Vector2f(0, 0);
    float distance = 0;
    float fraction = 0;
    Collider2D* collider = nullptr;
};
static_assert(sizeof(RaycastHit2D) == 40, "the script record's layout");
