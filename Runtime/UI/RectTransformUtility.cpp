#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/UI/Canvas.h"

namespace RectTransformUtility
{
namespace
{
void WorldCorners(RectTransform& rect, Vector3f corners[4])
{
    const Rectf r = rect.GetRect();
    corners[0] = rect.TransformPoint(Vector3f(r.x, r.y, 0));
    corners[1] = rect.TransformPoint(Vector3f(r.x, r.y + r.height, 0));
    corners[2] = rect.TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0));
    corners[3] = rect.TransformPoint(Vector3f(r.x + r.width, r.y, 0));
}

Vector3f PerspectiveMultiply(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

// What snapping needs: the element's matrix into the snapping canvas's space and back, the
// canvas rect's minimum corner and the root's scale factor. False when nothing is snapped.
struct Snapping
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    float rx, ry, s;

    Vector3f Snap(const Vector3f& p) const
    {
        Vector3f q = PerspectiveMultiply(toCanvas, p);
        q.x = rx + std::floor(s * (q.x - rx) + 0.5f) / s;
        q.y = ry + std::floor(s * (q.y - ry) + 0.5f) / s;
        return PerspectiveMultiply(fromCanvas, q);
    }
};

bool PrepareSnapping(Transform* transform, UI::Canvas* canvas, Snapping& out)
{
    if (transform == nullptr || canvas == nullptr)
        return false;
    if (canvas->GetRenderMode() == UI::Canvas::kWorldSpace || canvas->GetScaleFactor() == 0.0f ||
        !canvas->GetPixelPerfect())
        return false;
    UI::Canvas* snapping = canvas;
    while (snapping->GetParentCanvas() != nullptr && snapping->GetParentCanvas()->GetPixelPerfect())
        snapping = snapping->GetParentCanvas();
    RectTransform* canvasRect = snapping->GetRectTransform();
    if (canvasRect == nullptr)
        return false;
    MultiplyMatrices4x4(canvasRect->GetWorldToLocalMatrix(), transform->GetLocalToWorldMatrix(), out.toCanvas);
    Matrix4x4f::Invert_Full(out.toCanvas, out.fromCanvas);
    const Rectf r = canvasRect->GetRect();
    out.rx = r.x;
    out.ry = r.y;
    out.s = canvas->GetScaleFactor();
    return true;
}
} // namespace

float DistancePointToSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float length2 = Dot(d, d);
    if (length2 == 0.0f)
        return Magnitude(p - a);
    const float t = Dot(p - a, d) / length2;
    if (t < 0.0f)
        return Magnitude(p - a);
    if (t > 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + d * t));
}

float DistancePointToQuad(const Vector3f corners[4], const Vector3f& point)
{
    const Vector3f p(point.x, point.y, 0);
    Vector3f c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = Vector3f(corners[i].x, corners[i].y, 0);
    bool inside = false;
    const int edges[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    for (const auto& e : edges)
    {
        const Vector3f& a = c[e[0]];
        const Vector3f& b = c[e[1]];
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    float best = DistancePointToSegment(p, c[0], c[1]);
    best = std::min(best, DistancePointToSegment(p, c[1], c[2]));
    best = std::min(best, DistancePointToSegment(p, c[2], c[3]));
    best = std::min(best, DistancePointToSegment(p, c[3], c[0]));
    return best;
}

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera)
{
    if (rect == nullptr)
        return false;
    Vector3f corners[4];
    WorldCorners(*rect, corners);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    return DistancePointToQuad(corners, Vector3f(screenPoint.x, screenPoint.y, 0)) == 0.0f;
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, UI::Canvas* canvas)
{
    Snapping snapping;
    if (!PrepareSnapping(transform, canvas, snapping))
        return point;
    const Vector3f q = snapping.Snap(Vector3f(point.x, point.y, 0));
    return Vector2f(q.x, q.y);
}

Rectf PixelAdjustRect(RectTransform* rect, UI::Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = rect->GetRect();
    Snapping snapping;
    if (!PrepareSnapping(rect, canvas, snapping))
        return r;
    const Vector3f left = snapping.Snap(Vector3f(r.x, r.y + r.height * 0.5f, 0));
    const Vector3f bottom = snapping.Snap(Vector3f(r.x + r.width * 0.5f, r.y, 0));
    const Vector3f right = snapping.Snap(Vector3f(r.x + r.width, r.y + r.height * 0.5f, 0));
    const Vector3f top = snapping.Snap(Vector3f(r.x + r.width * 0.5f, r.y + r.height, 0));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace RectTransformUtility
