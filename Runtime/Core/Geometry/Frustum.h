#pragma once
// Whole-volume geometry for shadows and lights: frustum corners and slices, convex polygon
// clipping, projected bounds of light volumes, frustum-to-box clipping with extrusion towards
// the light, and bounding spheres of slices. Pure functions on caller-provided memory.
//
//     Vector3f corners[8];
//     GetFrustumPointsFromInverseMatrix(inverseViewProjection, corners);  // near 0-3, far 4-7
//     Vector3f slice[8];
//     GetFrustumSlicePoints(corners, slice, 0.0f, 0.25f);                 // first cascade
//     dynamic_array<Vector3f> hull(kMemTempAlloc);
//     hull.reserve(256);
//     ClipFrustumToBoundsAndExtrude(slice, lightDirection, casterBounds, hull);
//
// Corner order within each plane: (-x, -y), (+x, -y), (+x, +y), (-x, +y) in device coordinates;
// corner i + 4 lies behind corner i.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

// Corners of the device cube (-1 … 1 on every axis) through the matrix; a w of at most 1e-7 in
// magnitude gives (0, 0, 0).
void GetFrustumPointsFromInverseMatrix(const Matrix4x4f& inverseViewProjection, Vector3f outCorners[8]);
// The part of the frustum between the fractions of its depth (0 near, 1 far).
void GetFrustumSlicePoints(const Vector3f corners[8], Vector3f outSlice[8], float nearFraction, float farFraction);

// Keeps the part of a convex polygon with signed distance >= 0. outPoints needs room for
// count + 1 points (half as many again for a non-convex point order); at most 255 are written.
// Every crossing point is also appended to addedPoints (when not null) and counted in
// inOutAddedCount. Fewer than 3 points give outCount 0. Returns outCount > 0.
bool ClipPolygonAgainstPlane(int count, const Vector3f* points, const Plane& plane, uint8_t& outCount,
                             Vector3f* outPoints, int& inOutAddedCount, Vector3f* addedPoints);

// Clips each polygon (counts[i] points, packed back to back) against plane, projects what
// remains with matrix and folds it into inOutBounds (which the caller initialises); x and y are
// then clamped to [-1, 1].
void CalculateProjectedPolygonsBounds(const Vector3f* points, const uint8_t* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& inOutBounds);

// Apex (the matrix's translation) and the four base corners at local z = range, half size
// range / coneFactor.
void CalculateSpotLightPyramid(const Matrix4x4f& matrix, Vector3f outPoints[5], float range, float coneFactor);

// Appends every vertex of every face of the frustum clipped to bounds, each followed by where
// a ray from it along -lightDirection leaves the box. Nothing when the frustum misses the box.
void ClipFrustumToBoundsAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& bounds,
                                   dynamic_array<Vector3f>& inOutPoints);

// A sphere around corners 0, 3, 5 and 7 of a slice. False (radius +infinity, centre the mean of
// those corners) when they need a circumsphere and are coplanar.
bool CalculateFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The sphere through four points; false (radius +infinity, centre their mean) when coplanar.
bool CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
