#pragma once
// RectTransformUtility: whether a screen point falls inside a rect transform's rectangle, and
// where a point or a rect lands when snapped to the pixel grid of a pixel-perfect canvas.
//
//     bool hit = RectTransformUtility::RectangleContainsScreenPoint(button, Vector2f(x, y), camera);
//     Rectf snapped = RectTransformUtility::PixelAdjustRect(image, canvas);
//
// Main thread only. A null argument is allowed everywhere.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class RectTransform;
class Transform;

namespace UI
{
class Canvas;
}

namespace RectTransformUtility
{
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, UI::Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rect, UI::Canvas* canvas);

// 0 inside by the even-odd rule or on an edge, else the distance to the nearest edge (x and y).
float DistancePointToQuad(const Vector3f corners[4], const Vector3f& point);
float DistancePointToSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b);
} // namespace RectTransformUtility
