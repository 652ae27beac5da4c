#pragma once
// QuellinEngine.Collider2D and its two kinds: the script side of the 2D colliders. The native
// collider owns the outline; these members forward to it.
//
//     Ref<Rigidbody2D> body = collider->get_attachedRigidbody();   // null when none
//     edge->set_points(points);             // fewer than two: logged, the old chain stays
//     polygon->set_pathCount(1);
//     polygon->SetPath(0, outline);         // a negative index raises ArgumentException
#include <cstdint>

#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Rigidbody2D.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
class Collider2D : public Behaviour
{
    SCRIPT_CLASS(Collider2D, Behaviour);

public:
    Ref<Rigidbody2D> get_attachedRigidbody();
};

class EdgeCollider2D : public Collider2D
{
    SCRIPT_CLASS(EdgeCollider2D, Collider2D);

public:
    // Non-finite points are stored as (0, 0).
    void set_points(Ref<scriptrt::Array<Vector2>> value);
};

// Only the two members the internal calls give: a path's points and the number of paths.
class PolygonCollider2D : public Collider2D
{
    SCRIPT_CLASS(PolygonCollider2D, Collider2D);

public:
    void SetPath(int32_t index, Ref<scriptrt::Array<Vector2>> points);
    void set_pathCount(int32_t value);
};
} // namespace QuellinEngine
