#pragma once
// QuellinEngine.GeometryUtility: the six frustum planes of a matrix (left, right, bottom, top,
// near, far; inward, unit normals) and the test of a box against planes.
//
//     auto planes = GeometryUtility::CalculateFrustumPlanes(projection * worldToCamera);
//     auto seen = GeometryUtility::CalculateFrustumPlanes(camera);   // the camera's own matrices
//     if (GeometryUtility::TestPlanesAABB(planes, renderer->get_bounds())) ...
#include <cstdint>

#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Plane.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Camera;

class GeometryUtility : public System::Object
{
    SCRIPT_CLASS(GeometryUtility, System::Object);

public:
    static scriptrt::Ref<scriptrt::Array<Plane>> CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix);
    // The planes of the camera's projection times its world-to-camera matrix; a null camera
    // raises NullReferenceException.
    static scriptrt::Ref<scriptrt::Array<Plane>> CalculateFrustumPlanes(scriptrt::Ref<Camera> camera);
    // Writes the six planes into the array's first elements; a shorter array raises ArgumentException.
    static void Internal_ExtractPlanes(scriptrt::Ref<scriptrt::Array<Plane>> planes, Matrix4x4 worldToProjectionMatrix);
    // False when the box lies wholly outside one of the planes; true for a null or empty array.
    static bool TestPlanesAABB(scriptrt::Ref<scriptrt::Array<Plane>> planes, const Bounds& bounds);
};
} // namespace QuellinEngine
