#pragma once
// Markers laid along a curve.
//
// BezierCurve: points and first derivatives of quadratic and cubic Bezier curves (t limited to
// [0, 1], except in the quadratic derivative).
//
// BezierSpline: a chain of cubic Bezier curves in the spline's local space (`controlPoints`: joint,
// handle, handle, joint, ...; `jointModes`: one per joint) and a row of marker objects placed at
// equal steps of the curve parameter, each turned towards the next. Moving a joint carries its
// handles along; an Aligned joint keeps its two handles on one line, a Mirrored joint also keeps
// them at the same distance.
//
//     spline->CreateMarkers(9, nullptr, 1.0f);            // nine spheres (prefab copies: ends hidden)
//     spline->SetCurve(points, dotMaterial);             // one curve of four points, markers placed
//
// Markers are children of the spline on the "Ignore Raycast" layer, so they never take pointer
// hits. Without markers or without a whole curve (four control points), LayoutMarkers does nothing
// and GetPoint gives the spline's position; either logs one error per spline.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Enum.h"

namespace Game
{
using scriptrt::Ref;

class BezierCurve : public System::Object
{
    SCRIPT_CLASS(BezierCurve, System::Object);

public:
    using Vector3 = QuellinEngine::Vector3;
    static Vector3 GetPoint(Vector3 p0, Vector3 p1, Vector3 p2, float t);
    static Vector3 GetFirstDerivative(Vector3 p0, Vector3 p1, Vector3 p2, float t);
    static Vector3 GetPoint(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);
    static Vector3 GetFirstDerivative(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);
};

enum class BezierControlPointMode : int32_t
{
    Free = 0,
    Aligned = 1,
    Mirrored = 2,
};
SCRIPT_ENUM(BezierControlPointMode, "Game", Free, Aligned, Mirrored);

class BezierSpline : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BezierSpline, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;

    Ref<scriptrt::Array<Vector3>> controlPoints;
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> markers;
    Ref<scriptrt::Array<BezierControlPointMode>> jointModes;
    bool loop;
    int32_t markerCount;
    bool usesMarkerPrefab;

    // The name of the layer the markers are put on.
    static Ref<System::String> MarkerLayerName();

    void CreateMarkers(int32_t count, Ref<QuellinEngine::GameObject> prefab, float size);
    Ref<QuellinEngine::GameObject> CreateDefaultMarker();
    void SetCurve(Ref<scriptrt::Array<Vector3>> points, Ref<QuellinEngine::Material> material);
    void LayoutMarkers(Ref<QuellinEngine::Material> material);
    void SetVisible(bool visible);

    bool get_Loop() const { return loop; }
    void set_Loop(bool value);
    int32_t get_ControlPointCount() const { return controlPoints == nullptr ? 0 : controlPoints->get_Length(); }
    Vector3 GetControlPoint(int32_t index);
    void SetControlPoint(int32_t index, Vector3 point);
    int32_t get_CurveCount() const { return (get_ControlPointCount() - 1) / 3; }
    // World position at `t` along the whole spline (0 its start, 1 its end).
    Vector3 GetPoint(float t);

    // The material of the marker's own mesh renderer and of the mesh renderers of its active
    // children; and the same for trail renderers.
    static void ApplyMaterial(Ref<QuellinEngine::GameObject> marker, Ref<QuellinEngine::Material> material);
    static void ApplyTrailMaterial(Ref<QuellinEngine::GameObject> marker, Ref<QuellinEngine::Material> material);

private:
    void EnforceMode(int32_t index);
    bool HasCurve();
    void ReportIncomplete();

    bool reportedIncomplete; // the missing markers or curve were logged
};
} // namespace Game
