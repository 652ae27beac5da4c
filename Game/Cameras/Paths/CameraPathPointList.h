#pragma once
// CameraPathPointList and CameraPathListPoint: the common base of the six per-point lists of a
// camera path (pauses, events, rotations, fields of view, speeds, tilts) and of their points.
// A list point sits between two control points, at one control point, or at a free curve
// percentage; the list keeps its points sorted by that percentage, names and places them each
// time the path recalculates, follows control points being added and removed through the path's
// events, and finds the pair of points around any percentage, across the end of a looped path
// and on into the next path of a chain.
//
//     list->Init(path);                                   // subscribes to the path's events
//     int32_t i = list->GetPointIndex(0.4f);              // the point at or before 0.4
//     Ref<CameraPathListPoint> a = list->GetPoint(i), b = list->GetPoint(i + 1);
//     float u = list->LocalParameter(a, b, 0.4f);         // 0 at a, 1 at b
//
// Percentages here are curve percentages (control point i at i / curveCount). Lists and points
// are components on the path's own object; removing a point from a list never destroys it.
#include <cstdint>

#include "Game/Cameras/Paths/CameraPathControlPoint.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class CameraPath;

enum class PointPositionMode : int32_t
{
    BetweenControlPoints = 0,
    AtControlPoint = 1,
    FreePercentage = 2,
};
SCRIPT_ENUM(PointPositionMode, "Game", BetweenControlPoints, AtControlPoint, FreePercentage);

class CameraPathListPoint : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraPathListPoint, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;

    PointPositionMode positionMode;
    Ref<System::String> givenName;
    Ref<System::String> customName;
    Ref<System::String> fullName;
    float percentage;           // stored curve percentage (modes 0 and 2)
    float normalisedPercentage; // stored distance-normalised percentage (modes 0 and 2)
    Ref<CameraPathControlPoint> controlPoint;
    int32_t index;
    Ref<CameraPathControlPoint> fromControlPoint;
    Ref<CameraPathControlPoint> toControlPoint;
    float curvePercentage;
    Vector3 worldPosition;

    void ctor();
    // pct: the control point's percentage at a control point (mode 1), else the stored one.
    float GetPercent();
    float GetNormalisedPercent();
    Ref<System::String> get_displayName();
};

class CameraPathPointList : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraPathPointList, QuellinEngine::CodeBehaviour);

public:
    using PointRef = Ref<CameraPathListPoint>;
    using PointList = System::Collections::Generic::List<PointRef>;

    Ref<PointList> points;
    Ref<CameraPath> path;
    Ref<System::String> listName;
    bool initialised;

    void ctor();

    // ---- Set-up and the path's events ----
    virtual void Init(Ref<CameraPath> owner);
    virtual void CleanUp();
    virtual void RecalculatePoints();

    // ---- Counting and access ----
    int32_t get_numberOfPoints();
    int32_t get_realNumberOfPoints();
    // The raw read: wraps on a looped path; outside the list an error line and null.
    PointRef ItemAt(int32_t i);
    int32_t IndexOf(PointRef point);
    // The neighbour lookup: clamps, loops or continues into the next path's list of this kind.
    PointRef GetPoint(int32_t i);
    PointRef GetPointAt(Ref<CameraPathControlPoint> control);
    PointRef GetDuplicatePoint();
    int32_t GetPointIndex(float percent);
    int32_t GetNextPointIndex(float percent);
    // The local parameter of x between a and b, wrapping b past the end (see the interpolating lists).
    static float LocalParameter(PointRef a, PointRef b, float x);

    // ---- Changing the list ----
    void AddPoint(PointRef point, float percent);
    void AddPoint(PointRef point, Ref<CameraPathControlPoint> control);
    void AddPoint(PointRef point, Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to, float curvePercent);
    virtual void RemovePoint(PointRef point);
    void Clear();
    void ReplaceControlPoint(Ref<CameraPathControlPoint> oldPoint, Ref<CameraPathControlPoint> newPoint);
    void OnControlPointInserted(Ref<CameraPathControlPoint> control);
    void OnControlPointRemoved(Ref<CameraPathControlPoint> control);
    void RemovePointsBefore(float percent);
    void RemovePointsAfter(float percent);

    // The three kinds a path continues into its next path's list of the same kind.
    bool IsContinuedKind();
    // This list's counterpart on the path's next path, or null.
    Ref<CameraPathPointList> ContinuationList();

    // List names and separators of the written names.
    static Ref<System::String> DefaultListName();
    static Ref<System::String> IndexSeparator();
    static Ref<System::String> PathSeparator();

protected:
    // A new point component of type P on this list's object.
    template<class P>
    Ref<P> NewPoint()
    {
        return get_gameObject()->template AddComponent<P>();
    }
    void EnsurePoints();
    void LogEmptyList();

private:
    bool PathReady();
};
} // namespace Game
