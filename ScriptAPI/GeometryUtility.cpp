#include "ScriptAPI/GeometryUtility.h"

#include "ScriptAPI/Camera.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
scriptrt::Ref<scriptrt::Array<Plane>> GeometryUtility::CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
{
    scriptrt::Ref<scriptrt::Array<Plane>> planes = scriptrt::Array<Plane>::New(6);
    Internal_ExtractPlanes(planes, worldToProjectionMatrix);
    return planes;
}

scriptrt::Ref<scriptrt::Array<Plane>> GeometryUtility::CalculateFrustumPlanes(scriptrt::Ref<Camera> camera)
{
    return CalculateFrustumPlanes(camera->get_projectionMatrix() * camera->get_worldToCameraMatrix());
}

void GeometryUtility::Internal_ExtractPlanes(scriptrt::Ref<scriptrt::Array<Plane>> planes,
                                             Matrix4x4 worldToProjectionMatrix)
{
    SCRIPT_ICALL("QuellinEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes(QuellinEngine.Plane[],"
                 "QuellinEngine.Matrix4x4&)",
                 void(scriptrt::Array<Plane>*, Matrix4x4*))
    (planes.get(), &worldToProjectionMatrix);
}

bool GeometryUtility::TestPlanesAABB(scriptrt::Ref<scriptrt::Array<Plane>> planes, const Bounds& bounds)
{
    // The native only reads the box: it gets the caller's value itself, not a copy.
    return SCRIPT_ICALL(
        "QuellinEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB(QuellinEngine.Plane[],QuellinEngine.Bounds&)",
        bool(scriptrt::Array<Plane>*, const Bounds*))(planes.get(), &bounds);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GeometryUtility, "QuellinEngine",
               SCRIPT_METHOD_SIG(CalculateFrustumPlanes,
                                 scriptrt::Ref<scriptrt::Array<QuellinEngine::Plane>>(QuellinEngine::Matrix4x4)),
               SCRIPT_METHOD_SIG(CalculateFrustumPlanes, scriptrt::Ref<scriptrt::Array<QuellinEngine::Plane>>(
                                                             scriptrt::Ref<QuellinEngine::Camera>)),
               SCRIPT_METHOD(Internal_ExtractPlanes), SCRIPT_METHOD(TestPlanesAABB));
