// The six per-point lists of a camera path. Sections: [Pauses] [Events] [Rotations]
// [Field of view] [Speed] [Tilt].
#include "Game/Cameras/Paths/CameraPathLists.h"

#include <cmath>
#include <limits>

#include "Game/BattleUnits/CurveMath.h"
#include "Game/Cameras/Paths/CameraPath.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Box.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::AnimationCurve;
using QuellinEngine::Debug;
using QuellinEngine::Mathf;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using System::String;

namespace
{
// The interpolation modes the field-of-view, speed and tilt lists share.
constexpr int32_t kNone = 0;
constexpr int32_t kSmooth = 2;

float Eased(int32_t mode, float u)
{
    return mode == kSmooth ? CurveMath::SmoothStep(u) : u;
}
} // namespace

// ---- [Pauses] ----

void CameraPathPausePoint::ctor()
{
    easeInLength = 0.1f;
    easeInCurve = AnimationCurve::Linear(0, 1, 1, 1);
    easeOutLength = 0.1f;
    easeOutCurve = AnimationCurve::Linear(0, 1, 1, 1);
}

Ref<String> CameraPathPauseList::ListName()
{
    return "Pause"_s;
}
Ref<String> CameraPathPauseList::StartName()
{
    return "Start"_s;
}
Ref<String> CameraPathPauseList::EndName()
{
    return "End"_s;
}

void CameraPathPauseList::ctor()
{
    minimumEaseFactor = 0.01f;
}

void CameraPathPauseList::Init(Ref<CameraPath> owner)
{
    if (initialised)
        return;
    listName = ListName();
    CameraPathPointList::Init(owner);
    if (endpointsCreated)
        return;
    startPoint = NewPoint<CameraPathPausePoint>();
    startPoint->customName = StartName();
    CameraPathPointList::AddPoint(PointRef(startPoint), 0.0f);
    endPoint = NewPoint<CameraPathPausePoint>();
    endPoint->customName = EndName();
    CameraPathPointList::AddPoint(PointRef(endPoint), 1.0f);
    RecalculatePoints();
    endpointsCreated = true;
}

Ref<CameraPathPausePoint> CameraPathPauseList::AddPoint(Ref<CameraPathControlPoint> control)
{
    Ref<CameraPathPausePoint> point = NewPoint<CameraPathPausePoint>();
    CameraPathPointList::AddPoint(PointRef(point), control);
    return point;
}

Ref<CameraPathPausePoint> CameraPathPauseList::AddPoint(Ref<CameraPathControlPoint> from,
                                                        Ref<CameraPathControlPoint> to, float curvePercent)
{
    Ref<CameraPathPausePoint> point = NewPoint<CameraPathPausePoint>();
    CameraPathPointList::AddPoint(PointRef(point), from, to, curvePercent);
    return point;
}

Ref<CameraPathPausePoint> CameraPathPauseList::GetPoint(int32_t i)
{
    return scriptrt::As<CameraPathPausePoint>(CameraPathPointList::GetPoint(i));
}

Ref<CameraPathPausePoint> CameraPathPauseList::ItemAt(int32_t i)
{
    return scriptrt::As<CameraPathPausePoint>(CameraPathPointList::ItemAt(i));
}

void CameraPathPauseList::add_pauseReached(Ref<CameraPathFloatEvent> handler)
{
    scriptrt::EventAdd(pauseReached, handler);
}

void CameraPathPauseList::remove_pauseReached(Ref<CameraPathFloatEvent> handler)
{
    scriptrt::EventRemove(pauseReached, handler);
}

void CameraPathPauseList::CheckForPauses(float x)
{
    if (std::fabs(x - lastPercentage) > 0.1f)
    {
        lastPercentage = x;
        return;
    }
    if (x == lastPercentage)
        return;
    const float last = lastPercentage;
    for (int32_t i = 0; i < get_numberOfPoints(); ++i)
    {
        Ref<CameraPathPausePoint> p = scriptrt::As<CameraPathPausePoint>(points->get_Item(i));
        if (p == nullptr || p.object() == endPoint.object())
            continue;
        const float pct = p->GetPercent();
        const bool passed = (last <= pct && pct <= x) || (x <= pct && pct <= last);
        if (!passed)
            continue;
        if (p.object() == startPoint.object() && !(p->pauseDuration > 0))
            continue;
        if (Ref<CameraPathFloatEvent> handler = pauseReached)
            handler->Invoke(p->pauseDuration);
    }
    lastPercentage = x;
}

float CameraPathPauseList::GetEaseFactor(float x)
{
    float factor = 1.0f;
    for (int32_t n = 0; n < get_numberOfPoints(); ++n)
    {
        Ref<CameraPathPausePoint> p = scriptrt::As<CameraPathPausePoint>(points->get_Item(n));
        if (p == nullptr)
            continue;
        const float pct = p->GetPercent();
        if (p.object() != startPoint.object())
        {
            PointRef q = CameraPathPointList::GetPoint(n - 1);
            if (q != nullptr)
            {
                const float s = Mathf::Lerp(q->GetPercent(), pct, 1.0f - p->easeInLength);
                if (s < x && x < pct)
                    factor = p->easeInCurve == nullptr ? 1.0f : p->easeInCurve->Evaluate((x - s) / (pct - s));
            }
        }
        if (p.object() != endPoint.object())
        {
            PointRef r = CameraPathPointList::GetPoint(n + 1);
            if (r != nullptr)
            {
                const float e = Mathf::Lerp(pct, r->GetPercent(), p->easeOutLength);
                if (pct < x && x < e)
                    factor = p->easeOutCurve == nullptr ? 1.0f : p->easeOutCurve->Evaluate((x - pct) / (e - pct));
            }
        }
    }
    return Mathf::Max(factor, minimumEaseFactor);
}

// ---- [Events] ----

Ref<String> CameraPathEventList::ListName()
{
    return "Event"_s;
}
Ref<String> CameraPathEventList::DefaultEventName()
{
    return "PathEvent"_s;
}

void CameraPathEventPoint::ctor()
{
    eventName = CameraPathEventList::DefaultEventName();
}

void CameraPathEventList::Init(Ref<CameraPath> owner)
{
    if (initialised)
        return;
    listName = ListName();
    CameraPathPointList::Init(owner);
}

Ref<CameraPathEventPoint> CameraPathEventList::AddPoint(Ref<CameraPathControlPoint> control)
{
    Ref<CameraPathEventPoint> point = NewPoint<CameraPathEventPoint>();
    CameraPathPointList::AddPoint(PointRef(point), control);
    return point;
}

Ref<CameraPathEventPoint> CameraPathEventList::AddPoint(Ref<CameraPathControlPoint> from,
                                                        Ref<CameraPathControlPoint> to, float curvePercent)
{
    Ref<CameraPathEventPoint> point = NewPoint<CameraPathEventPoint>();
    CameraPathPointList::AddPoint(PointRef(point), from, to, curvePercent);
    return point;
}

Ref<CameraPathEventPoint> CameraPathEventList::GetPoint(int32_t i)
{
    return scriptrt::As<CameraPathEventPoint>(CameraPathPointList::GetPoint(i));
}

Ref<CameraPathEventPoint> CameraPathEventList::ItemAt(int32_t i)
{
    return scriptrt::As<CameraPathEventPoint>(CameraPathPointList::ItemAt(i));
}

void CameraPathEventList::add_eventBroadcast(Ref<CameraPathNamedEvent> handler)
{
    scriptrt::EventAdd(eventBroadcast, handler);
}

void CameraPathEventList::remove_eventBroadcast(Ref<CameraPathNamedEvent> handler)
{
    scriptrt::EventRemove(eventBroadcast, handler);
}

void CameraPathEventList::CheckEvents(float x)
{
    const float last = lastPercentage;
    if (!(std::fabs(x - last) > 0.5f))
    {
        for (int32_t i = 0; i < get_numberOfPoints(); ++i)
        {
            Ref<CameraPathEventPoint> p = scriptrt::As<CameraPathEventPoint>(points->get_Item(i));
            if (p == nullptr)
                continue;
            const float pct = p->GetPercent();
            if (!((last <= pct && pct <= x) || (x <= pct && pct <= last)))
                continue;
            if (p->eventType == 0)
                Broadcast(p);
            else if (p->eventType == 1)
                Call(p);
        }
    }
    lastPercentage = x;
}

void CameraPathEventList::Broadcast(Ref<CameraPathEventPoint> point)
{
    if (Ref<CameraPathNamedEvent> handler = eventBroadcast)
        handler->Invoke(point->eventName);
}

void CameraPathEventList::Call(Ref<CameraPathEventPoint> point)
{
    using Options = QuellinEngine::SendMessageOptions;
    using System::Globalization::NumberStyles;
    Ref<QuellinEngine::GameObject> target = point->target;
    if (target == nullptr)
    {
        Debug::LogError("Camera path event: no target for the event point "_s + point->get_displayName(),
                        Ref<QuellinEngine::Object>(path));
        return;
    }
    Ref<String> method = point->methodName == nullptr ? String::Empty() : point->methodName;
    Ref<String> text = point->argument == nullptr ? String::Empty() : point->argument;
    switch (point->argumentType)
    {
        case 0: target->SendMessage(method, nullptr, Options::DontRequireReceiver); break;
        case 1:
        {
            double value = 0;
            if (scriptrt::ParseFloating(
                    text->View(), NumberStyles(int32_t(NumberStyles::Float) | int32_t(NumberStyles::AllowThousands)),
                    true, value) != scriptrt::ParseResult::Ok)
            {
                Debug::LogError("Camera path event: the argument is not a number"_s);
                return;
            }
            const float f = float(value);
            if (std::isnan(f))
                Debug::LogError("Camera path event: the argument is not a number"_s);
            target->SendMessage(method, scriptrt::Box(f), Options::DontRequireReceiver);
            break;
        }
        case 2:
        {
            int64_t value = 0;
            if (scriptrt::ParseInteger(text->View(), NumberStyles::Integer, true, 4, &value, nullptr) !=
                scriptrt::ParseResult::Ok)
            {
                Debug::LogError("Camera path event: the argument is not a whole number"_s);
                return;
            }
            target->SendMessage(method, scriptrt::Box(int32_t(value)), Options::DontRequireReceiver);
            break;
        }
        case 3: target->SendMessage(method, Ref<System::Object>(text), Options::DontRequireReceiver); break;
        default: break;
    }
}

// ---- [Rotations] ----

Ref<String> CameraPathRotationList::ListName()
{
    return "Rotation"_s;
}

void CameraPathRotationPoint::ctor()
{
    rotation = Quaternion::get_identity();
}

void CameraPathRotationList::ctor()
{
    interpolation = 4;
}

void CameraPathRotationList::Init(Ref<CameraPath> owner)
{
    if (initialised)
        return;
    listName = ListName();
    CameraPathPointList::Init(owner);
    // The path's AddPoint(position) already adds a rotation point at its new control point; this
    // list only moves its in-between points onto inserted control points.
    owner->add_PointAdded(scriptrt::Bind<&CameraPathPointList::OnControlPointInserted>(this));
    initialised = true;
}

void CameraPathRotationList::CleanUp()
{
    CameraPathPointList::CleanUp();
    if (path.object() != nullptr)
        path->remove_PointAdded(scriptrt::Bind<&CameraPathPointList::OnControlPointInserted>(this));
    initialised = false;
}

void CameraPathRotationList::RecalculatePoints()
{
    CameraPathPointList::RecalculatePoints();
    for (int32_t i = 0; i < get_numberOfPoints(); ++i)
    {
        Ref<CameraPathRotationPoint> p = scriptrt::As<CameraPathRotationPoint>(points->get_Item(i));
        if (p != nullptr && p->lookAtTarget != nullptr)
            p->rotation = Quaternion::LookRotation(p->lookAtTarget->get_position() - p->worldPosition);
    }
}

void CameraPathRotationList::RemovePoint(PointRef point)
{
    CameraPathPointList::RemovePoint(point);
    RecalculatePoints();
}

Ref<CameraPathRotationPoint> CameraPathRotationList::AddPoint(Ref<CameraPathControlPoint> control)
{
    Ref<CameraPathRotationPoint> point = NewPoint<CameraPathRotationPoint>();
    const Vector3 handle = control->get_forwardHandleOffset();
    const Vector3 along =
        handle != Vector3::get_zero() || path == nullptr ? handle : path->DirectionAt(control->percentage);
    point->rotation = Quaternion::LookRotation(along, Vector3::get_up());
    CameraPathPointList::AddPoint(PointRef(point), control);
    return point;
}

Ref<CameraPathRotationPoint> CameraPathRotationList::AddPoint(Ref<CameraPathControlPoint> from,
                                                              Ref<CameraPathControlPoint> to, float curvePercent,
                                                              Quaternion value)
{
    Ref<CameraPathRotationPoint> point = NewPoint<CameraPathRotationPoint>();
    point->rotation = value;
    CameraPathPointList::AddPoint(PointRef(point), from, to, curvePercent);
    return point;
}

Ref<CameraPathRotationPoint> CameraPathRotationList::GetPoint(int32_t i)
{
    return scriptrt::As<CameraPathRotationPoint>(CameraPathPointList::GetPoint(i));
}

Ref<CameraPathRotationPoint> CameraPathRotationList::ItemAt(int32_t i)
{
    return scriptrt::As<CameraPathRotationPoint>(CameraPathPointList::ItemAt(i));
}

Quaternion CameraPathRotationList::RotationOf(int32_t i)
{
    Ref<CameraPathRotationPoint> p = GetPoint(i);
    return p == nullptr ? Quaternion::get_identity() : p->rotation;
}

Quaternion CameraPathRotationList::GetRotation(float x)
{
    const int32_t count = get_numberOfPoints();
    if (count == 0)
        return Quaternion::get_identity();
    if (count == 1)
        return RotationOf(0);
    if (std::isnan(x))
        x = 0;
    x = Mathf::Clamp01(x);
    Quaternion result = Quaternion::get_identity();
    switch (interpolation)
    {
        case 0: result = RotationOf(GetNextPointIndex(x)); break;
        case 1:
        case 2:
        {
            const int32_t n = GetPointIndex(x);
            const float u = LocalParameter(CameraPathPointList::GetPoint(n), CameraPathPointList::GetPoint(n + 1), x);
            result =
                Quaternion::Lerp(RotationOf(n), RotationOf(n + 1), interpolation == 2 ? CurveMath::SmoothStep(u) : u);
            break;
        }
        case 3:
        case 4:
        {
            const int32_t n = GetPointIndex(x);
            const float u = LocalParameter(CameraPathPointList::GetPoint(n), CameraPathPointList::GetPoint(n + 1), x);
            const Quaternion q0 = RotationOf(n - 1), q1 = RotationOf(n), q2 = RotationOf(n + 1), q3 = RotationOf(n + 2);
            result = CurveMath::Squad(q1, q0, q3, q2, u);
            if (std::isnan(result.x))
            {
                auto name = [&](int32_t i) {
                    PointRef p = CameraPathPointList::GetPoint(i);
                    return p == nullptr ? String::Empty() : p->fullName;
                };
                Ref<String> sep = " | "_s;
                Debug::Log(scriptrt::ToStringOf(x) + sep + name(n) + sep + name(n + 1) + sep + name(n - 1) + sep +
                           name(n + 2));
                result = q1;
            }
            break;
        }
        default: break;
    }
    if (std::isnan(result.x))
        return Quaternion::get_identity();
    return result;
}

// ---- [Field of view] ----

Ref<String> CameraPathFovList::ListName()
{
    return "Field of view"_s;
}

void CameraPathFovPoint::ctor()
{
    fieldOfView = 60.0f;
    orthographicSize = 5.0f;
}

void CameraPathFovList::ctor()
{
    interpolation = 2;
}

void CameraPathFovList::Init(Ref<CameraPath> owner)
{
    if (initialised)
        return;
    listName = ListName();
    CameraPathPointList::Init(owner);
    owner->add_PointAdded(scriptrt::Bind<&CameraPathFovList::OnPointAdded>(this));
    initialised = true;
}

void CameraPathFovList::CleanUp()
{
    CameraPathPointList::CleanUp();
    if (path.object() != nullptr)
        path->remove_PointAdded(scriptrt::Bind<&CameraPathFovList::OnPointAdded>(this));
    initialised = false;
}

Ref<CameraPathFovPoint> CameraPathFovList::AddPoint(Ref<CameraPathControlPoint> control)
{
    Ref<CameraPathFovPoint> point = NewPoint<CameraPathFovPoint>();
    point->fieldOfView = DefaultFieldOfView();
    point->orthographicSize = DefaultOrthographicSize();
    CameraPathPointList::AddPoint(PointRef(point), control);
    return point;
}

Ref<CameraPathFovPoint> CameraPathFovList::AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                                    float curvePercent, float fov, float size)
{
    Ref<CameraPathFovPoint> point = NewPoint<CameraPathFovPoint>();
    point->fieldOfView = fov;
    point->orthographicSize = size;
    CameraPathPointList::AddPoint(PointRef(point), from, to, curvePercent);
    return point;
}

Ref<CameraPathFovPoint> CameraPathFovList::GetPoint(int32_t i)
{
    return scriptrt::As<CameraPathFovPoint>(CameraPathPointList::GetPoint(i));
}

Ref<CameraPathFovPoint> CameraPathFovList::ItemAt(int32_t i)
{
    return scriptrt::As<CameraPathFovPoint>(CameraPathPointList::ItemAt(i));
}

namespace
{
Ref<QuellinEngine::Camera> DefaultCamera()
{
    Ref<QuellinEngine::Camera> current = QuellinEngine::Camera::get_current();
    if (current != nullptr)
        return current;
    Ref<scriptrt::Array<Ref<QuellinEngine::Camera>>> all = QuellinEngine::Camera::get_allCameras();
    if (all != nullptr && all->get_Length() > 0)
        return (*all)[0];
    return nullptr;
}
} // namespace

float CameraPathFovList::DefaultFieldOfView()
{
    Ref<QuellinEngine::Camera> camera = DefaultCamera();
    return camera == nullptr ? 60.0f : camera->get_fieldOfView();
}

float CameraPathFovList::DefaultOrthographicSize()
{
    Ref<QuellinEngine::Camera> camera = DefaultCamera();
    return camera == nullptr ? 5.0f : camera->get_orthographicSize();
}

float CameraPathFovList::Interpolate(float x, bool size)
{
    auto value = [&](int32_t i) {
        Ref<CameraPathFovPoint> p = GetPoint(i);
        if (p == nullptr)
            return size ? DefaultOrthographicSize() : DefaultFieldOfView();
        return size ? p->orthographicSize : p->fieldOfView;
    };
    const int32_t count = get_numberOfPoints();
    if (count == 0)
        return size ? DefaultOrthographicSize() : DefaultFieldOfView();
    if (count == 1)
        return value(0);
    x = Mathf::Clamp01(x);
    const int32_t n = GetPointIndex(x);
    const float u = LocalParameter(CameraPathPointList::GetPoint(n), CameraPathPointList::GetPoint(n + 1), x);
    return Mathf::Lerp(value(n), value(n + 1), Eased(interpolation, u));
}

float CameraPathFovList::GetFieldOfView(float x)
{
    return Interpolate(x, false);
}

float CameraPathFovList::GetOrthographicSize(float x)
{
    return Interpolate(x, true);
}

// ---- [Speed] ----

Ref<String> CameraPathSpeedList::ListName()
{
    return "Speed"_s;
}

void CameraPathSpeedPoint::ctor()
{
    speed = 1.0f;
}

void CameraPathSpeedPoint::set_speed(float value)
{
    speed = Mathf::Max(value, 1e-07f);
}

void CameraPathSpeedList::ctor()
{
    interpolation = 2;
    enabled = true;
}

void CameraPathSpeedList::Init(Ref<CameraPath> owner)
{
    if (initialised)
        return;
    listName = ListName();
    CameraPathPointList::Init(owner);
}

Ref<CameraPathSpeedPoint> CameraPathSpeedList::AddPoint(Ref<CameraPathControlPoint> control)
{
    Ref<CameraPathSpeedPoint> point = NewPoint<CameraPathSpeedPoint>();
    CameraPathPointList::AddPoint(PointRef(point), control);
    return point;
}

Ref<CameraPathSpeedPoint> CameraPathSpeedList::AddPoint(Ref<CameraPathControlPoint> from,
                                                        Ref<CameraPathControlPoint> to, float curvePercent)
{
    Ref<CameraPathSpeedPoint> point = NewPoint<CameraPathSpeedPoint>();
    CameraPathPointList::AddPoint(PointRef(point), from, to, Mathf::Clamp01(curvePercent));
    return point;
}

Ref<CameraPathSpeedPoint> CameraPathSpeedList::GetPoint(int32_t i)
{
    return scriptrt::As<CameraPathSpeedPoint>(CameraPathPointList::GetPoint(i));
}

Ref<CameraPathSpeedPoint> CameraPathSpeedList::ItemAt(int32_t i)
{
    return scriptrt::As<CameraPathSpeedPoint>(CameraPathPointList::ItemAt(i));
}

bool CameraPathSpeedList::get_isActive()
{
    return enabled && get_numberOfPoints() > 0;
}

float CameraPathSpeedList::get_minimumSpeed()
{
    float least = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < get_numberOfPoints(); ++i)
        if (Ref<CameraPathSpeedPoint> p = scriptrt::As<CameraPathSpeedPoint>(points->get_Item(i)))
            least = Mathf::Min(least, p->speed);
    return least;
}

float CameraPathSpeedList::GetSpeed(float x)
{
    auto speedOf = [&](int32_t i) {
        Ref<CameraPathSpeedPoint> p = GetPoint(i);
        return p == nullptr ? 0.0f : p->speed;
    };
    const int32_t count = get_numberOfPoints();
    if (count == 0)
    {
        Debug::Log("Camera path speeds: the speed list holds no points"_s);
        return 0.0f;
    }
    if (count == 1)
        return speedOf(0);
    if (x >= 1.0f)
        return speedOf(count - 1);
    x = Mathf::Clamp(x, 0.0f, 0.999f);
    if (interpolation == kNone)
        return speedOf(GetNextPointIndex(x));
    const int32_t n = GetPointIndex(x);
    PointRef a = CameraPathPointList::GetPoint(n), b = CameraPathPointList::GetPoint(n + 1);
    if (a != nullptr && x < a->GetPercent())
        return speedOf(n);
    if (b != nullptr && x > b->GetPercent())
        return speedOf(n + 1);
    return Mathf::Lerp(speedOf(n), speedOf(n + 1), Eased(interpolation, LocalParameter(a, b, x)));
}

// ---- [Tilt] ----

Ref<String> CameraPathTiltList::ListName()
{
    return "Tilt"_s;
}

void CameraPathTiltPoint::ctor()
{
    tilt = 60.0f;
}

void CameraPathTiltList::ctor()
{
    interpolation = 2;
    enabled = true;
    autoTiltSensitivity = 1.0f;
}

void CameraPathTiltList::Init(Ref<CameraPath> owner)
{
    if (initialised)
        return;
    listName = ListName();
    CameraPathPointList::Init(owner);
    owner->add_PointAdded(scriptrt::Bind<&CameraPathTiltList::OnPointAdded>(this));
    initialised = true;
}

void CameraPathTiltList::CleanUp()
{
    CameraPathPointList::CleanUp();
    if (path.object() != nullptr)
        path->remove_PointAdded(scriptrt::Bind<&CameraPathTiltList::OnPointAdded>(this));
    initialised = false;
}

Ref<CameraPathTiltPoint> CameraPathTiltList::AddPoint(Ref<CameraPathControlPoint> control)
{
    Ref<CameraPathTiltPoint> point = NewPoint<CameraPathTiltPoint>();
    point->tilt = 0.0f;
    CameraPathPointList::AddPoint(PointRef(point), control);
    return point;
}

Ref<CameraPathTiltPoint> CameraPathTiltList::AddPoint(Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                                      float curvePercent, float value)
{
    Ref<CameraPathTiltPoint> point = NewPoint<CameraPathTiltPoint>();
    point->tilt = value;
    CameraPathPointList::AddPoint(PointRef(point), from, to, curvePercent);
    return point;
}

Ref<CameraPathTiltPoint> CameraPathTiltList::GetPoint(int32_t i)
{
    return scriptrt::As<CameraPathTiltPoint>(CameraPathPointList::GetPoint(i));
}

Ref<CameraPathTiltPoint> CameraPathTiltList::ItemAt(int32_t i)
{
    return scriptrt::As<CameraPathTiltPoint>(CameraPathPointList::ItemAt(i));
}

float CameraPathTiltList::GetTilt(float x)
{
    auto tiltOf = [&](int32_t i) {
        Ref<CameraPathTiltPoint> p = GetPoint(i);
        return p == nullptr ? 0.0f : p->tilt;
    };
    const int32_t count = get_numberOfPoints();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return tiltOf(0);
    x = Mathf::Clamp01(x);
    if (interpolation == kNone)
        return tiltOf(GetNextPointIndex(x));
    const int32_t n = GetPointIndex(x);
    const float u = LocalParameter(CameraPathPointList::GetPoint(n), CameraPathPointList::GetPoint(n + 1), x);
    return Mathf::LerpAngle(tiltOf(n), tiltOf(n + 1), Eased(interpolation, u));
}

void CameraPathTiltList::AutoSetTilts()
{
    for (int32_t i = 0; i < get_numberOfPoints(); ++i)
        if (Ref<CameraPathTiltPoint> p = scriptrt::As<CameraPathTiltPoint>(points->get_Item(i)))
            AutoSetTilt(p);
}

void CameraPathTiltList::AutoSetTilt(Ref<CameraPathTiltPoint> point)
{
    if (point == nullptr || path == nullptr)
        return;
    const float x = point->GetPercent();
    const Vector3 a = path->PositionAt(x - 0.1f), b = path->PositionAt(x), c = path->PositionAt(x + 0.1f);
    const Vector3 bend = ((c - b) - (b - a)).get_normalized();
    // A straight stretch has no bend to lean into (normalising leaves a bend of a few
    // millionths, the noise of the samples, at zero length).
    if (bend == Vector3::get_zero())
    {
        point->tilt = 0.0f;
        return;
    }
    const Vector3 d = path->DirectionAt(x);
    const Vector3 v = Quaternion::LookRotation(d * -1.0f) * bend;
    float angle = 90.0f;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length > 1e-5f)
        angle = std::acos(Mathf::Clamp(v.y / length, -1.0f, 1.0f)) * 57.29578f;
    const float strength = Mathf::Min(std::fabs(v.x) + std::fabs(v.y) / std::fabs(v.z), 1.0f);
    point->tilt = -(strength * angle * autoTiltSensitivity);
}
} // namespace Game

SCRIPT_REFLECT(Game::CameraPathPausePoint, "Game", SCRIPT_FIELD(pauseDuration), SCRIPT_FIELD(easeInLength),
               SCRIPT_FIELD(easeInCurve), SCRIPT_FIELD(easeOutLength), SCRIPT_FIELD(easeOutCurve));
SCRIPT_REFLECT(Game::CameraPathPauseList, "Game", SCRIPT_FIELD(minimumEaseFactor), SCRIPT_PRIVATE_FIELD(pauseReached),
               SCRIPT_FIELD(lastPercentage), SCRIPT_FIELD(startPoint), SCRIPT_FIELD(endPoint),
               SCRIPT_FIELD(endpointsCreated));
SCRIPT_REFLECT(Game::CameraPathEventPoint, "Game", SCRIPT_FIELD(eventType), SCRIPT_FIELD(eventName),
               SCRIPT_FIELD(target), SCRIPT_FIELD(methodName), SCRIPT_FIELD(argument), SCRIPT_FIELD(argumentType));
SCRIPT_REFLECT(Game::CameraPathEventList, "Game", SCRIPT_PRIVATE_FIELD(eventBroadcast), SCRIPT_FIELD(lastPercentage));
SCRIPT_REFLECT(Game::CameraPathRotationPoint, "Game", SCRIPT_FIELD(rotation), SCRIPT_FIELD(lookAtTarget));
SCRIPT_REFLECT(Game::CameraPathRotationList, "Game", SCRIPT_FIELD(interpolation));
SCRIPT_REFLECT(Game::CameraPathFovPoint, "Game", SCRIPT_FIELD(fieldOfView), SCRIPT_FIELD(orthographicSize));
SCRIPT_REFLECT(Game::CameraPathFovList, "Game", SCRIPT_FIELD(interpolation), SCRIPT_FIELD(enabled));
SCRIPT_REFLECT(Game::CameraPathSpeedPoint, "Game", SCRIPT_FIELD(speed));
SCRIPT_REFLECT(Game::CameraPathSpeedList, "Game", SCRIPT_FIELD(interpolation), SCRIPT_FIELD(enabled));
SCRIPT_REFLECT(Game::CameraPathTiltPoint, "Game", SCRIPT_FIELD(tilt));
SCRIPT_REFLECT(Game::CameraPathTiltList, "Game", SCRIPT_FIELD(interpolation), SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(autoTiltSensitivity));
