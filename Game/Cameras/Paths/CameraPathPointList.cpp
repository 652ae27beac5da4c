// The base of the camera path's per-point lists: set-up, sorting and placing, the neighbour
// lookup, and following the path's control points.
#include "Game/Cameras/Paths/CameraPathPointList.h"

#include "Game/Cameras/Paths/CameraPath.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::Mathf;
using System::String;

namespace
{
bool Same(const Ref<CameraPathControlPoint>& a, const Ref<CameraPathControlPoint>& b)
{
    // Two missing control points (null or destroyed) count as the same.
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return a.object() == b.object();
}
} // namespace

// ---- CameraPathListPoint ----

void CameraPathListPoint::ctor()
{
    givenName = String::Empty();
    customName = String::Empty();
    fullName = String::Empty();
}

float CameraPathListPoint::GetPercent()
{
    if (positionMode == PointPositionMode::AtControlPoint && controlPoint != nullptr)
        return controlPoint->percentage;
    return percentage;
}

float CameraPathListPoint::GetNormalisedPercent()
{
    if (positionMode == PointPositionMode::AtControlPoint && controlPoint != nullptr)
        return controlPoint->normalisedPercentage;
    return normalisedPercentage;
}

Ref<String> CameraPathListPoint::get_displayName()
{
    return String::IsNullOrEmpty(customName) ? givenName : customName;
}

// ---- CameraPathPointList ----

Ref<String> CameraPathPointList::DefaultListName()
{
    return "Point list"_s;
}
Ref<String> CameraPathPointList::IndexSeparator()
{
    return " point "_s;
}
Ref<String> CameraPathPointList::PathSeparator()
{
    return ": "_s;
}

void CameraPathPointList::ctor()
{
    points = PointList::New();
    listName = DefaultListName();
}

void CameraPathPointList::EnsurePoints()
{
    if (points == nullptr)
        points = PointList::New();
}

void CameraPathPointList::LogEmptyList()
{
    Debug::LogError("Camera path list: the list holds no points"_s);
}

bool CameraPathPointList::PathReady()
{
    if (path != nullptr)
        return true;
    Debug::LogError("Camera path list: the list belongs to no path"_s);
    return false;
}

void CameraPathPointList::Init(Ref<CameraPath> owner)
{
    if (initialised)
        return;
    EnsurePoints();
    path = owner;
    owner->add_PathCleared(scriptrt::Bind<&CameraPathPointList::CleanUp>(this));
    owner->add_PathRecalculated(scriptrt::Bind<&CameraPathPointList::RecalculatePoints>(this));
    owner->add_PointRemoved(scriptrt::Bind<&CameraPathPointList::OnControlPointRemoved>(this));
    owner->add_StartPointRemoved(scriptrt::Bind<&CameraPathPointList::RemovePointsBefore>(this));
    owner->add_EndPointRemoved(scriptrt::Bind<&CameraPathPointList::RemovePointsAfter>(this));
    initialised = true;
}

void CameraPathPointList::CleanUp()
{
    if (path.object() != nullptr)
    {
        Ref<CameraPath> owner = path;
        owner->remove_PathCleared(scriptrt::Bind<&CameraPathPointList::CleanUp>(this));
        owner->remove_PathRecalculated(scriptrt::Bind<&CameraPathPointList::RecalculatePoints>(this));
        owner->remove_PointRemoved(scriptrt::Bind<&CameraPathPointList::OnControlPointRemoved>(this));
        owner->remove_StartPointRemoved(scriptrt::Bind<&CameraPathPointList::RemovePointsBefore>(this));
        owner->remove_EndPointRemoved(scriptrt::Bind<&CameraPathPointList::RemovePointsAfter>(this));
    }
    initialised = false;
}

void CameraPathPointList::RecalculatePoints()
{
    if (!PathReady())
        return;
    EnsurePoints();
    if (points->get_Count() == 0)
        return;

    Ref<PointList> sorted = PointList::New();
    for (int32_t i = 0; i < points->get_Count(); ++i)
    {
        PointRef p = points->get_Item(i);
        if (p == nullptr)
            continue;
        const float pct = p->GetPercent();
        int32_t at = sorted->get_Count();
        for (int32_t j = 0; j < sorted->get_Count(); ++j)
            if (sorted->get_Item(j)->GetPercent() > pct)
            {
                at = j;
                break;
            }
        sorted->Insert(at, p);
    }
    points = sorted;

    Ref<String> pathName = path->get_gameObject()->get_name();
    const bool placed = path->get_controlPointCount() >= 2;
    for (int32_t i = 0; i < points->get_Count(); ++i)
    {
        PointRef p = points->get_Item(i);
        p->givenName = String::Concat(listName, IndexSeparator(), scriptrt::ToStringOf(i));
        p->fullName = String::Concat(pathName, PathSeparator(), p->givenName);
        p->index = i;
        if (!placed)
            continue;
        switch (p->positionMode)
        {
            case PointPositionMode::FreePercentage:
            {
                const float pct = p->percentage;
                p->worldPosition = path->PositionAt(pct, true);
                p->normalisedPercentage = path->normalised ? path->DistanceToNormalisedPercentage(pct) : pct;
                break;
            }
            case PointPositionMode::AtControlPoint:
            {
                if (p->controlPoint == nullptr)
                    p->controlPoint = path->GetPoint(path->NearestControlPointIndex(p->percentage));
                Ref<CameraPathControlPoint> c = p->controlPoint;
                if (c == nullptr)
                    break; // no control point left to sit at: the point keeps its stored place
                p->percentage = c->percentage;
                p->normalisedPercentage = path->normalised ? c->normalisedPercentage : c->percentage;
                p->worldPosition = c->get_worldPosition();
                break;
            }
            default:
            {
                if (Same(p->fromControlPoint, p->toControlPoint))
                {
                    Ref<CameraPathControlPoint> c = p->fromControlPoint;
                    p->positionMode = PointPositionMode::AtControlPoint;
                    p->controlPoint = c;
                    p->fromControlPoint = nullptr;
                    p->toControlPoint = nullptr;
                    if (c != nullptr)
                    {
                        p->percentage = c->percentage;
                        p->normalisedPercentage = path->normalised ? c->normalisedPercentage : c->percentage;
                        p->worldPosition = c->get_worldPosition();
                    }
                    return;
                }
                const float pct = path->PercentageBetween(p->fromControlPoint, p->toControlPoint, p->curvePercentage);
                p->percentage = pct;
                p->normalisedPercentage = path->normalised ? path->DistanceToNormalisedPercentage(pct) : pct;
                p->worldPosition = path->PositionAt(pct, true);
                break;
            }
        }
    }
}

int32_t CameraPathPointList::get_numberOfPoints()
{
    return points == nullptr ? 0 : points->get_Count();
}

int32_t CameraPathPointList::get_realNumberOfPoints()
{
    const int32_t n = get_numberOfPoints();
    if (n == 0)
        return 0;
    return n + (path != nullptr && path->loop ? 1 : 0);
}

CameraPathPointList::PointRef CameraPathPointList::ItemAt(int32_t i)
{
    const int32_t n = get_numberOfPoints();
    if (path != nullptr && path->loop && i >= n && n > 0)
        i = i % n;
    if (i < 0)
    {
        Debug::LogError("Camera path list: a negative point index"_s);
        return nullptr;
    }
    if (i >= n)
    {
        Debug::LogError("Camera path list: the point index lies beyond the last point"_s);
        return nullptr;
    }
    return points->get_Item(i);
}

int32_t CameraPathPointList::IndexOf(PointRef point)
{
    return points == nullptr ? -1 : points->IndexOf(point);
}

bool CameraPathPointList::IsContinuedKind()
{
    return listName == CameraPathRotationList::ListName() || listName == CameraPathFovList::ListName() ||
           listName == CameraPathTiltList::ListName();
}

Ref<CameraPathPointList> CameraPathPointList::ContinuationList()
{
    if (path == nullptr || !path->get_continuesIntoNextPath() || !IsContinuedKind())
        return nullptr;
    Ref<CameraPath> next = path->nextPath;
    if (listName == CameraPathRotationList::ListName())
        return Ref<CameraPathPointList>(next->rotationList);
    if (listName == CameraPathFovList::ListName())
        return Ref<CameraPathPointList>(next->fovList);
    return Ref<CameraPathPointList>(next->tiltList);
}

CameraPathPointList::PointRef CameraPathPointList::GetPoint(int32_t i)
{
    const int32_t n = get_numberOfPoints();
    if (n == 0)
        return nullptr;
    const bool looped = path != nullptr && path->loop;
    Ref<CameraPathPointList> next = ContinuationList();
    if (next == nullptr)
    {
        if (!looped)
            return points->get_Item(Mathf::Clamp(i, 0, n - 1));
        if (i >= n)
            i -= n;
        else if (i < 0)
            i += n;
        return ItemAt(i);
    }
    const int32_t m = next->get_numberOfPoints();
    if (!looped)
    {
        if (i < 0)
            return points->get_Item(0);
        if (i < n)
            return points->get_Item(i);
        return m == 0 ? nullptr : next->ItemAt(Mathf::Clamp(i - n, 0, m - 1));
    }
    if (i == n)
        return points->get_Item(0);
    if (i >= 0 && i < n)
        return points->get_Item(i);
    if (i < 0)
        return ItemAt(i + n);
    return m == 0 ? nullptr : next->ItemAt(Mathf::Clamp(i, 0, m - 1));
}

CameraPathPointList::PointRef CameraPathPointList::GetPointAt(Ref<CameraPathControlPoint> control)
{
    for (int32_t i = 0; i < get_numberOfPoints(); ++i)
    {
        PointRef p = points->get_Item(i);
        if (p != nullptr && p->positionMode == PointPositionMode::AtControlPoint &&
            p->controlPoint.object() == control.object())
            return p;
    }
    return nullptr;
}

CameraPathPointList::PointRef CameraPathPointList::GetDuplicatePoint()
{
    const int32_t n = get_numberOfPoints();
    for (int32_t i = 0; i < n; ++i)
    {
        PointRef p = points->get_Item(i);
        if (p == nullptr)
            continue;
        for (int32_t j = 0; j < n; ++j)
        {
            PointRef c = points->get_Item(j);
            if (j != i && c != nullptr && c.object() != p.object() && c->GetPercent() == p->GetPercent())
                return p;
        }
    }
    return nullptr;
}

int32_t CameraPathPointList::GetPointIndex(float percent)
{
    const int32_t n = get_numberOfPoints();
    if (n == 0)
        LogEmptyList();
    if (percent == 0.0f)
        return 0;
    if (percent == 1.0f)
    {
        const bool wraps = path != nullptr && (path->loop || path->get_continuesIntoNextPath());
        return wraps ? n - 1 : n - 2;
    }
    for (int32_t i = 0; i + 1 < n; ++i)
        if (points->get_Item(i + 1)->GetPercent() > percent)
            return i;
    return n - 1;
}

int32_t CameraPathPointList::GetNextPointIndex(float percent)
{
    const int32_t n = get_numberOfPoints();
    if (n == 0)
        LogEmptyList();
    if (percent == 0.0f)
        return 1;
    if (percent == 1.0f)
        return n - 1;
    for (int32_t j = 1; j < n; ++j)
        if (points->get_Item(j)->GetPercent() > percent)
            return j;
    return n - 1;
}

float CameraPathPointList::LocalParameter(PointRef a, PointRef b, float x)
{
    if (a == nullptr || b == nullptr)
        return 0.0f;
    const float pa = a->GetPercent();
    float pb = b->GetPercent();
    if (pa > pb)
        pb += 1.0f;
    // Two points at one place (the last point met again at a clamped end) leave nothing to
    // interpolate: the first point's value holds.
    if (pb == pa)
        return 0.0f;
    return (x - pa) / (pb - pa);
}

void CameraPathPointList::AddPoint(PointRef point, float percent)
{
    EnsurePoints();
    point->positionMode = PointPositionMode::FreePercentage;
    point->percentage = percent;
    points->Add(point);
    RecalculatePoints();
}

void CameraPathPointList::AddPoint(PointRef point, Ref<CameraPathControlPoint> control)
{
    EnsurePoints();
    point->positionMode = PointPositionMode::AtControlPoint;
    point->controlPoint = control;
    points->Add(point);
    RecalculatePoints();
}

void CameraPathPointList::AddPoint(PointRef point, Ref<CameraPathControlPoint> from, Ref<CameraPathControlPoint> to,
                                   float curvePercent)
{
    EnsurePoints();
    point->positionMode = PointPositionMode::BetweenControlPoints;
    point->fromControlPoint = from;
    point->toControlPoint = to;
    point->curvePercentage = curvePercent;
    points->Add(point);
    RecalculatePoints();
}

void CameraPathPointList::RemovePoint(PointRef point)
{
    EnsurePoints();
    points->Remove(point);
    RecalculatePoints();
}

void CameraPathPointList::Clear()
{
    EnsurePoints();
    points->Clear();
}

void CameraPathPointList::ReplaceControlPoint(Ref<CameraPathControlPoint> oldPoint,
                                              Ref<CameraPathControlPoint> newPoint)
{
    for (int32_t i = 0; i < get_numberOfPoints(); ++i)
    {
        PointRef p = points->get_Item(i);
        if (p == nullptr)
            continue;
        if (p->controlPoint.object() == oldPoint.object())
            p->controlPoint = newPoint;
        if (p->fromControlPoint.object() == oldPoint.object())
            p->fromControlPoint = newPoint;
        if (p->toControlPoint.object() == oldPoint.object())
            p->toControlPoint = newPoint;
    }
}

void CameraPathPointList::OnControlPointInserted(Ref<CameraPathControlPoint> control)
{
    if (path == nullptr || control == nullptr)
        return;
    for (int32_t i = 0; i < get_numberOfPoints(); ++i)
    {
        PointRef p = points->get_Item(i);
        if (p == nullptr || p->positionMode != PointPositionMode::BetweenControlPoints ||
            p->fromControlPoint == nullptr || p->toControlPoint == nullptr)
            continue;
        const float c = control->percentage;
        if (p->fromControlPoint->percentage < c && c < p->toControlPoint->percentage)
        {
            if (c < p->GetPercent())
                p->fromControlPoint = control;
            else
                p->toControlPoint = control;
            path->FractionBetween(p);
        }
    }
}

void CameraPathPointList::OnControlPointRemoved(Ref<CameraPathControlPoint> control)
{
    if (path == nullptr)
        return;
    EnsurePoints();
    for (int32_t i = 0; i < points->get_Count();)
    {
        PointRef p = points->get_Item(i);
        if (p != nullptr && p->positionMode == PointPositionMode::BetweenControlPoints)
        {
            if (p->fromControlPoint.object() == control.object())
            {
                p->fromControlPoint = path->GetPoint(path->WrapPointIndex(control->index - 1));
                path->FractionBetween(p);
            }
            if (p->toControlPoint.object() == control.object())
            {
                p->toControlPoint = path->GetPoint(path->WrapPointIndex(control->index + 1));
                path->FractionBetween(p);
            }
        }
        else if (p != nullptr && p->positionMode == PointPositionMode::AtControlPoint &&
                 p->controlPoint.object() == control.object())
        {
            points->RemoveAt(i);
            continue;
        }
        ++i;
    }
    RecalculatePoints();
}

void CameraPathPointList::RemovePointsBefore(float percent)
{
    EnsurePoints();
    for (int32_t i = 0; i < points->get_Count();)
    {
        PointRef p = points->get_Item(i);
        if (p != nullptr && p->positionMode != PointPositionMode::FreePercentage && p->GetPercent() < percent)
            points->RemoveAt(i);
        else
            ++i;
    }
    RecalculatePoints();
}

void CameraPathPointList::RemovePointsAfter(float percent)
{
    EnsurePoints();
    for (int32_t i = 0; i < points->get_Count();)
    {
        PointRef p = points->get_Item(i);
        if (p != nullptr && p->positionMode != PointPositionMode::FreePercentage && p->GetPercent() > percent)
            points->RemoveAt(i);
        else
            ++i;
    }
    RecalculatePoints();
}
} // namespace Game

SCRIPT_REFLECT(Game::CameraPathListPoint, "Game", SCRIPT_FIELD(positionMode), SCRIPT_FIELD(givenName),
               SCRIPT_FIELD(customName), SCRIPT_FIELD(fullName), SCRIPT_FIELD(percentage),
               SCRIPT_FIELD(normalisedPercentage), SCRIPT_FIELD(controlPoint), SCRIPT_FIELD(index),
               SCRIPT_FIELD(fromControlPoint), SCRIPT_FIELD(toControlPoint), SCRIPT_FIELD(curvePercentage),
               SCRIPT_FIELD(worldPosition));
SCRIPT_REFLECT(Game::CameraPathPointList, "Game", SCRIPT_FIELD(points), SCRIPT_FIELD(path), SCRIPT_FIELD(listName),
               SCRIPT_FIELD(initialised), SCRIPT_METHOD(RecalculatePoints), SCRIPT_METHOD(CleanUp));
