#pragma once
// The six clip planes of a projection (or projection-times-view) matrix, with inward normals, in
// the space the matrix maps from: for a camera's projection × world-to-camera matrix, world-space
// planes a visible point is in front of. Used for culling against a camera's frustum.
//
//     Plane planes[6];
//     ExtractProjectionPlanes(projection * worldToCamera, planes);
//     bool visible = TestPlanesAABB(planes, 6, worldBounds);
//
// Order: left, right, bottom, top, near, far. Each plane is scaled to a unit normal; a matrix whose
// rows give a zero normal yields a plane of infinities and NaN (as float division does).

#include "Runtime/Core/Geometry/Plane.h"

class Matrix4x4f;

enum FrustumPlaneIndex
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight = 1,
    kPlaneFrustumBottom = 2,
    kPlaneFrustumTop = 3,
    kPlaneFrustumNear = 4,
    kPlaneFrustumFar = 5,
    kPlaneFrustumCount = 6,
};

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane outPlanes[kPlaneFrustumCount]);
