#pragma once
// The six per-point lists of a camera path, each a CameraPathPointList with its own point type:
//   CameraPathPauseList     pauses (duration, ease in and out); always holds a start and an end point
//   CameraPathEventList     named events broadcast to listeners, or messages sent by name
//   CameraPathRotationList  orientations, interpolated none, linear, smooth or by spherical quadrangle
//   CameraPathFovList       field of view and orthographic size, applied only while `enabled`
//   CameraPathSpeedList     animation speeds, used by the animator while `isActive`
//   CameraPathTiltList      roll angles in degrees, which it can compute from the path's bends
// All take curve percentages; the path converts normalised ones before asking (CameraPath).
//
//     path->pauseList->add_pauseReached(handler);         // a float: the pause's duration
//     path->eventList->CheckEvents(0.4f);                  // fires the points passed since the last check
//     Quaternion q = path->rotationList->GetRotation(0.25f);
#include <cstdint>

#include "Game/Cameras/Paths/CameraPathPointList.h"
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

SCRIPT_DELEGATE(CameraPathFloatEvent, "Game", void(float));
SCRIPT_DELEGATE(CameraPathNamedEvent, "Game", void(Ref<System::String>));

// ---- Pauses ----

class CameraPathPausePoint : public CameraPathListPoint
{
    SCRIPT_CLASS(CameraPathPausePoint, CameraPathListPoint);

public:
    float pauseDuration;
    float easeInLength;
    Ref<QuellinEngine::AnimationCurve> easeInCurve; // speed factor from the stretch's start (0) to the point (1)
    float easeOutLength;
    Ref<QuellinEngine::AnimationCurve> easeOutCurve; // from the point (0) to the stretch's end (1)

    void ctor();
};

class CameraPathPauseList : public CameraPathPointList
{
    SCRIPT_CLASS(CameraPathPauseList, CameraPathPointList);

public:
    float minimumEaseFactor;
    float lastPercentage;
    Ref<CameraPathPausePoint> startPoint;
    Ref<CameraPathPausePoint> endPoint;
    bool endpointsCreated;

    void ctor();
    void Init(Ref<CameraPath> owner) override;
    Ref<CameraPathPausePoint> AddPoint(Ref<CameraPathControlPoint> control);
    Ref<CameraPathPausePoint> AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                       float curvePercent);
    Ref<CameraPathPausePoint> GetPoint(int32_t i);
    Ref<CameraPathPausePoint> ItemAt(int32_t i);
    void add_pauseReached(Ref<CameraPathFloatEvent> handler);
    void remove_pauseReached(Ref<CameraPathFloatEvent> handler);
    // Raises `pauseReached` for each point passed since the last check (jumps over 0.1 fire nothing).
    void CheckForPauses(float x);
    // The factor (at least `minimumEaseFactor`) by which the speed eases around pause points.
    float GetEaseFactor(float x);

    static Ref<System::String> ListName();
    static Ref<System::String> StartName();
    static Ref<System::String> EndName();

private:
    Ref<CameraPathFloatEvent> pauseReached;
};

// ---- Events ----

class CameraPathEventPoint : public CameraPathListPoint
{
    SCRIPT_CLASS(CameraPathEventPoint, CameraPathListPoint);

public:
    int32_t eventType; // 0 broadcast, 1 call, other values nothing
    Ref<System::String> eventName;
    Ref<QuellinEngine::GameObject> target;
    Ref<System::String> methodName;
    Ref<System::String> argument;
    int32_t argumentType; // 0 none, 1 float, 2 int, 3 the text

    void ctor();
};

class CameraPathEventList : public CameraPathPointList
{
    SCRIPT_CLASS(CameraPathEventList, CameraPathPointList);

public:
    float lastPercentage;

    void Init(Ref<CameraPath> owner) override;
    Ref<CameraPathEventPoint> AddPoint(Ref<CameraPathControlPoint> control);
    Ref<CameraPathEventPoint> AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                       float curvePercent);
    Ref<CameraPathEventPoint> GetPoint(int32_t i);
    Ref<CameraPathEventPoint> ItemAt(int32_t i);
    void add_eventBroadcast(Ref<CameraPathNamedEvent> handler);
    void remove_eventBroadcast(Ref<CameraPathNamedEvent> handler);
    // Fires every point passed since the last check (jumps over 0.5 fire nothing).
    void CheckEvents(float x);
    void Broadcast(Ref<CameraPathEventPoint> point);
    void Call(Ref<CameraPathEventPoint> point);

    static Ref<System::String> ListName();
    static Ref<System::String> DefaultEventName();

private:
    Ref<CameraPathNamedEvent> eventBroadcast;
};

// ---- Rotations ----

class CameraPathRotationPoint : public CameraPathListPoint
{
    SCRIPT_CLASS(CameraPathRotationPoint, CameraPathListPoint);

public:
    QuellinEngine::Quaternion rotation;
    Ref<QuellinEngine::Transform> lookAtTarget;

    void ctor();
};

class CameraPathRotationList : public CameraPathPointList
{
    SCRIPT_CLASS(CameraPathRotationList, CameraPathPointList);

public:
    using Quaternion = QuellinEngine::Quaternion;

    int32_t interpolation; // 0 none, 1 linear, 2 smooth, 3 and 4 spherical quadrangle

    void ctor();
    void Init(Ref<CameraPath> owner) override;
    void CleanUp() override;
    void RecalculatePoints() override;
    void RemovePoint(PointRef point) override;
    Ref<CameraPathRotationPoint> AddPoint(Ref<CameraPathControlPoint> control);
    Ref<CameraPathRotationPoint> AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                          float curvePercent, Quaternion value);
    Ref<CameraPathRotationPoint> GetPoint(int32_t i);
    Ref<CameraPathRotationPoint> ItemAt(int32_t i);
    Quaternion GetRotation(float x);

    static Ref<System::String> ListName();

private:
    Quaternion RotationOf(int32_t i);
};

// ---- Field of view ----

class CameraPathFovPoint : public CameraPathListPoint
{
    SCRIPT_CLASS(CameraPathFovPoint, CameraPathListPoint);

public:
    float fieldOfView;
    float orthographicSize;

    void ctor();
};

class CameraPathFovList : public CameraPathPointList
{
    SCRIPT_CLASS(CameraPathFovList, CameraPathPointList);

public:
    int32_t interpolation; // 2 smooth, any other linear
    bool enabled;          // the animator applies the values only while set

    void ctor();
    void Init(Ref<CameraPath> owner) override;
    void CleanUp() override;
    Ref<CameraPathFovPoint> AddPoint(Ref<CameraPathControlPoint> control);
    // The path's PointAdded handler: a point at each new control point.
    void OnPointAdded(Ref<CameraPathControlPoint> control) { AddPoint(control); }
    Ref<CameraPathFovPoint> AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                     float curvePercent, float fov, float size);
    Ref<CameraPathFovPoint> GetPoint(int32_t i);
    Ref<CameraPathFovPoint> ItemAt(int32_t i);
    static float DefaultFieldOfView();
    static float DefaultOrthographicSize();
    float GetFieldOfView(float x);
    float GetOrthographicSize(float x);

    static Ref<System::String> ListName();

private:
    float Interpolate(float x, bool size);
};

// ---- Speed ----

class CameraPathSpeedPoint : public CameraPathListPoint
{
    SCRIPT_CLASS(CameraPathSpeedPoint, CameraPathListPoint);

public:
    float speed;

    void ctor();
    float get_speed() const { return speed; }
    // Never 0 or negative: the larger of the value and 1e-07.
    void set_speed(float value);
};

class CameraPathSpeedList : public CameraPathPointList
{
    SCRIPT_CLASS(CameraPathSpeedList, CameraPathPointList);

public:
    int32_t interpolation; // 0 none, 2 smooth, any other linear
    bool enabled;

    void ctor();
    void Init(Ref<CameraPath> owner) override;
    Ref<CameraPathSpeedPoint> AddPoint(Ref<CameraPathControlPoint> control);
    Ref<CameraPathSpeedPoint> AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                       float curvePercent);
    Ref<CameraPathSpeedPoint> GetPoint(int32_t i);
    Ref<CameraPathSpeedPoint> ItemAt(int32_t i);
    bool get_isActive();
    float get_minimumSpeed();
    float GetSpeed(float x);

    static Ref<System::String> ListName();
};

// ---- Tilt ----

class CameraPathTiltPoint : public CameraPathListPoint
{
    SCRIPT_CLASS(CameraPathTiltPoint, CameraPathListPoint);

public:
    float tilt; // degrees

    void ctor();
};

class CameraPathTiltList : public CameraPathPointList
{
    SCRIPT_CLASS(CameraPathTiltList, CameraPathPointList);

public:
    int32_t interpolation; // 0 none, 2 smooth, any other linear
    bool enabled;
    float autoTiltSensitivity;

    void ctor();
    void Init(Ref<CameraPath> owner) override;
    void CleanUp() override;
    Ref<CameraPathTiltPoint> AddPoint(Ref<CameraPathControlPoint> control);
    // The path's PointAdded handler: a point at each new control point.
    void OnPointAdded(Ref<CameraPathControlPoint> control) { AddPoint(control); }
    Ref<CameraPathTiltPoint> AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                      float curvePercent, float value);
    Ref<CameraPathTiltPoint> GetPoint(int32_t i);
    Ref<CameraPathTiltPoint> ItemAt(int32_t i);
    float GetTilt(float x);
    void AutoSetTilts();
    void AutoSetTilt(Ref<CameraPathTiltPoint> point);

    static Ref<System::String> ListName();
};
} // namespace Game
