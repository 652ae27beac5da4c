#pragma once
// CameraPath: a path in space as a chain of curves through control points (all components on the
// path's own game object), with five interpolations, a table of samples taken at nearly equal
// distances so that percentages can be measured by distance, six per-point lists (rotations,
// fields of view, tilts, speeds, events, pauses) and an optional following path.
//
//     Ref<CameraPath> path = object->AddComponent<CameraPath>();   // Awake: the default square
//     path->set_interpolation(CameraPathInterpolation::Linear);    // rebuilds the samples
//     Vector3 p = path->PositionAt(0.5f);                          // half way by distance
//     Vector3 q = path->PositionAt(0.5f, true);                    // half way by curve
//
// Percentages: a curve percentage c puts control point i at i / curveCount; a normalised one
// measures the same range by distance. Queries take normalised percentages unless they say
// otherwise; the lists store curve percentages. Every change of the points rebuilds the samples
// and is announced through the point events the lists follow. Editor display state (preview
// sizes, colours, drawing flags) is stored and never read. Main thread only.
#include <cstdint>

#include "Game/Cameras/Paths/CameraPathControlPoint.h"
#include "Game/Cameras/Paths/CameraPathLists.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

SCRIPT_DELEGATE(CameraPathNotice, "Game", void());
SCRIPT_DELEGATE(CameraPathPointEvent, "Game", void(Ref<CameraPathControlPoint>));

enum class CameraPathInterpolation : int32_t
{
    Linear = 0,
    SmoothStep = 1,
    CatmullRom = 2,
    Hermite = 3,
    Bezier = 4,
};
SCRIPT_ENUM(CameraPathInterpolation, "Game", Linear, SmoothStep, CatmullRom, Hermite, Bezier);

class CameraPath : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraPath, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;
    using Quaternion = QuellinEngine::Quaternion;
    using Color = QuellinEngine::Color;
    using ControlPointRef = Ref<CameraPathControlPoint>;
    using ControlPointList = System::Collections::Generic::List<ControlPointRef>;

    struct Statics
    {
        float currentVersion = 3.5f;
    };
    // The most samples one rebuild takes (ten walk steps each).
    static constexpr int32_t kMaxSamples = 100000;
    static Statics& S();
    static float get_currentVersion() { return S().currentVersion; }

    // ---- Fields, in declaration order ----
    float version;
    Ref<ControlPointList> controlPoints;
    CameraPathInterpolation interpolation;
    bool initialised;
    float pathLength;
    Ref<scriptrt::Array<float>> sampleDistances;
    Ref<scriptrt::Array<Vector3>> samplePositions;
    Ref<scriptrt::Array<float>> sampleCurvePercentages;
    float sampleSpacing;
    int32_t sampleCount;
    Ref<scriptrt::Array<Vector3>> sampleDirections;
    float directionSampleOffset;
    Ref<CameraPathRotationList> rotationList;
    Ref<CameraPathFovList> fovList;
    Ref<CameraPathTiltList> tiltList;
    Ref<CameraPathSpeedList> speedList;
    Ref<CameraPathEventList> eventList;
    Ref<CameraPathPauseList> pauseList;
    bool addRotationWithPoint;
    bool loop;
    bool normalised;
    float hermiteTension;
    float hermiteBias;
    float previewAspect;
    int32_t previewWidth;
    int32_t previewHeight;
    float previewDistance; // editor display state
    Ref<CameraPath> nextPath;
    bool continueIntoNextPath;
    bool showNextPathLink;                                      // editor display state
    Color pathColour, handleColour, selectedColour, linkColour; // editor display state
    float drawingSize;
    Color textColour;
    bool autoSampleSpacing;
    bool showHandles, showPoints, showLabels; // editor display state
    QuellinEngine::Bounds bounds;             // editor display state
    Ref<QuellinEngine::Object> editorPreviewCamera, editorPreviewTexture;
    // The value of `running` at each inner sample of the last rebuild; read through an accessor.
    Ref<scriptrt::Array<float>> sampleRunningDistances;

    void ctor();

    // ---- Life cycle ----
    void Awake();    // BuildDefaultPath
    void OnEnable(); // EnsureLists, and RebuildSamples outside play
    void Start();    // CheckVersion

    // ---- Events ----
    void add_PathRecalculated(Ref<CameraPathNotice> handler);
    void remove_PathRecalculated(Ref<CameraPathNotice> handler);
    void add_PathCleared(Ref<CameraPathNotice> handler);
    void remove_PathCleared(Ref<CameraPathNotice> handler);
    void add_PointAdded(Ref<CameraPathPointEvent> handler);
    void remove_PointAdded(Ref<CameraPathPointEvent> handler);
    void add_PointRemoved(Ref<CameraPathPointEvent> handler);
    void remove_PointRemoved(Ref<CameraPathPointEvent> handler);
    void add_StartPointRemoved(Ref<CameraPathFloatEvent> handler);
    void remove_StartPointRemoved(Ref<CameraPathFloatEvent> handler);
    void add_EndPointRemoved(Ref<CameraPathFloatEvent> handler);
    void remove_EndPointRemoved(Ref<CameraPathFloatEvent> handler);

    // ---- Properties with side effects ----
    void set_loop(bool value);
    void set_interpolation(CameraPathInterpolation value);
    void set_continueIntoNextPath(bool value);
    void set_nextPath(Ref<CameraPath> value);
    void set_normalised(bool value) { normalised = value; }
    void set_sampleSpacing(float value);
    void set_directionSampleOffset(float value) { directionSampleOffset = value; }
    void set_previewAspect(float value);
    void set_previewWidth(int32_t value);
    void set_previewHeight(int32_t value);

    // ---- Counts ----
    int32_t get_controlPointCount();
    bool get_continuesIntoNextPath();
    int32_t get_linkedPointCount();
    int32_t get_curveCount();

    // ---- Point access ----
    // Follows `loop` and the next path; outside the list an error line and null.
    ControlPointRef GetPoint(int32_t index);
    int32_t WrapPointIndex(int32_t index);
    ControlPointRef GetWrappedPoint(int32_t index) { return GetPoint(WrapPointIndex(index)); }
    float ControlPointPercentage(ControlPointRef point);
    float ControlPointPercentage(int32_t index);
    int32_t ControlPointIndexAt(float p);
    int32_t NearestControlPointIndex(float p);
    int32_t ControlPointIndexBelow(float p, bool denormalise);
    int32_t ControlPointIndexAbove(float p, bool denormalise);

    // ---- Editing the points ----
    ControlPointRef AddPoint(Vector3 localPosition);
    void AddPoint(ControlPointRef point);
    void InsertPoint(ControlPointRef point, int32_t index);
    ControlPointRef InsertPoint(int32_t index);
    void RemovePoint(ControlPointRef point);
    void RemovePoint(int32_t index);
    bool RemovePoint(Ref<System::String> name);
    void RemovePoint(Vector3 worldPosition);
    void Clear();

    // ---- Values along the path ----
    Vector3 PositionAt(float p) { return PositionAt(p, false); }
    Vector3 PositionAt(float p, bool ignoreNormalisation);
    Quaternion RotationAt(float p, bool ignoreNormalisation);
    Vector3 DirectionAt(float p);
    float TiltAt(float p);
    float FieldOfViewAt(float p);
    float OrthographicSizeAt(float p);
    float SpeedAt(float p);
    float EaseFactorAt(float p);
    void RunListsAt(float p);
    float NearestPercentage(Vector3 position) { return NearestPercentage(position, false, 4); }
    float NearestPercentage(Vector3 position, bool ignoreNormalisation)
    {
        return NearestPercentage(position, ignoreNormalisation, 4);
    }
    float NearestPercentage(Vector3 position, bool ignoreNormalisation, int32_t refinements);
    float NearestPercentage(Vector3 position, bool ignoreNormalisation, int32_t refinements, float startProgress,
                            Vector3 startPosition);

    // ---- For the per-point lists ----
    float FractionBetween(ControlPointRef a, ControlPointRef b, float c);
    static float FractionBetween(Ref<CameraPathListPoint> a, Ref<CameraPathListPoint> b, float c);
    float FractionBetween(Ref<CameraPathListPoint> point);
    float PercentageBetween(ControlPointRef a, ControlPointRef b, float t);
    static float LerpPercentage(float a, float b, float t);
    float EaseOutEnd(Ref<CameraPathPausePoint> point);
    float EaseInStart(Ref<CameraPathPausePoint> point);

    // ---- Set-up ----
    void EnsureLists();
    void BuildDefaultPath();
    void CheckVersion();

    // ---- Stored samples ----
    void RebuildSamples();
    float DenormalisePercentage(float p);
    float NormalisePercentage(float c);
    float DistanceToNormalisedPercentage(float f);
    int32_t SampleIndexAt(float p);
    int32_t NearestSampleIndex(float p);
    // The running distance kept with inner sample i (clamped to the table), 0 for an empty table.
    float GetSampleRunningDistance(int32_t i);

    // Names written into the control points.
    static Ref<System::String> PointNamePrefix();
    static Ref<System::String> PointNameSeparator();

private:
    Ref<CameraPathNotice> pathRecalculated;
    Ref<CameraPathNotice> pathCleared;
    Ref<CameraPathPointEvent> pointAdded;
    Ref<CameraPathPointEvent> pointRemoved;
    Ref<CameraPathFloatEvent> startPointRemoved;
    Ref<CameraPathFloatEvent> endPointRemoved;

    ControlPointRef NewControlPoint();
    void RaisePointAdded(ControlPointRef point);
    Vector3 PositionAtCurve(float c);
    float NearestSearch(Vector3 position, bool ignoreNormalisation, int32_t refinements, float best,
                        float bestDistance);

public:
    // The position formula of one curve, shared by the queries and the sample rebuild.
    static Vector3 Interpolate(CameraPathInterpolation mode, Vector3 p0, Vector3 a, Vector3 b, Vector3 p3,
                               Vector3 aForward, Vector3 bBackward, float t, float tension, float bias);
};
} // namespace Game
