#pragma once
// QuellinEngine.RectTransform: the transform of user-interface objects, laid out in its parent's
// rectangle by anchors, pivot, anchored position and size delta.
//
//     panel->set_anchorMin(Vector2{0, 0});
//     panel->set_anchorMax(Vector2{1, 1});        // stretch over the parent
//     Rect r = panel->get_rect();
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"

namespace QuellinEngine
{
class RectTransform;

// RectTransform.Edge and RectTransform.Axis: they index a Vector2's components.
enum class RectTransformEdge : int32_t
{
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
};
SCRIPT_ENUM(RectTransformEdge, "QuellinEngine", Left, Right, Top, Bottom);
enum class RectTransformAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};
SCRIPT_ENUM(RectTransformAxis, "QuellinEngine", Horizontal, Vertical);

// RectTransform.ReapplyDrivenProperties: the rect transform whose driven values must be set again.
SCRIPT_DELEGATE(ReapplyDrivenProperties, "QuellinEngine", void(scriptrt::Ref<RectTransform>));

class RectTransform : public Transform
{
    SCRIPT_CLASS(RectTransform, Transform);

public:
    using Edge = RectTransformEdge;
    using Axis = RectTransformAxis;
    struct Statics
    {
        Ref<ReapplyDrivenProperties> reapplyDrivenProperties;
    };
    static Statics& S();

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    // The lower-left corner relative to the lower-left anchor; offsetMax is write only.
    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    void set_offsetMax(Vector2 value);
    // The rect's corners clockwise from the lower left, in local or world space; a null array or
    // one shorter than 4 logs an error and is left untouched.
    void GetLocalCorners(Ref<scriptrt::Array<Vector3>> fourCornersArray);
    void GetWorldCorners(Ref<scriptrt::Array<Vector3>> fourCornersArray);
    // Anchors on the edge, the size, and the pivot placed `inset` in from that edge.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // The size on the axis whatever the anchors span of the parent (a plain parent counts as 0).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Lock-free: subscribers on any thread never lose each other's changes.
    static void add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler);
    static void remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler);
    // The native side calls it by name when a rect transform's driven values must be set again.
    static void SendReapplyDrivenProperties(Ref<RectTransform> driven);

private:
    Vector2 GetParentSize();
};
} // namespace QuellinEngine
