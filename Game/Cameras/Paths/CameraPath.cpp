// The camera path. Sections: [Life cycle] [Events] [Properties] [Point access] [Editing]
// [Values along the path] [Nearest percentage] [For the lists] [Set-up] [Stored samples].
#include "Game/Cameras/Paths/CameraPath.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Game/BattleUnits/CurveMath.h"
#include "Game/Cameras/Paths/CameraPathAnimator.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::Mathf;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using System::String;

namespace
{
Ref<String> TooFewPointsText()
{
    return "Camera path: a path needs at least two control points"_s;
}
Ref<String> KeepTwoPointsText()
{
    return "Camera path: a path keeps at least two control points; the point stays"_s;
}
Ref<String> NegativeIndexText()
{
    return "Camera path: a negative point index"_s;
}
Ref<String> IndexOutOfRangeText()
{
    return "Camera path: the point index lies beyond the last point"_s;
}
Ref<String> SelfLinkText()
{
    return "Camera path: a path cannot follow itself"_s;
}

bool Alive(const Ref<CameraPathControlPoint>& point)
{
    return point != nullptr;
}

// The remainder with the sign of the dividend, as the script language's % gives.
int32_t Remainder(int32_t a, int32_t n)
{
    return n == 0 ? 0 : a % n;
}
} // namespace

CameraPath::Statics& CameraPath::S()
{
    static Statics s;
    return s;
}

Ref<String> CameraPath::PointNamePrefix()
{
    return "Point "_s;
}

Ref<String> CameraPath::PointNameSeparator()
{
    return " / point "_s;
}

void CameraPath::ctor()
{
    version = S().currentVersion;
    controlPoints = ControlPointList::New();
    interpolation = CameraPathInterpolation::Bezier;
    sampleSpacing = 0.1f;
    directionSampleOffset = 0.05f;
    addRotationWithPoint = true;
    normalised = true;
    previewAspect = 1.7778f;
    previewWidth = 800;
    previewHeight = 225;
    previewDistance = 1000.0f;
    showNextPathLink = true;
    pathColour = CameraPathColours::Get(1);
    handleColour = CameraPathColours::Get(4);
    selectedColour = CameraPathColours::Get(0);
    linkColour = CameraPathColours::Get(1);
    drawingSize = 2.5f;
    textColour = CameraPathColours::Get(7);
    autoSampleSpacing = true;
    showHandles = showPoints = showLabels = true;
}

// ---- [Life cycle] ----

void CameraPath::Awake()
{
    BuildDefaultPath();
}

void CameraPath::OnEnable()
{
    EnsureLists();
    // A path stored without its sample tables (written by hand rather than saved after a
    // rebuild) builds them now, or its percentages would not be measured by distance.
    const bool unsampled = normalised && (sampleCurvePercentages == nullptr || sampleCount <= 0 ||
                                          sampleCurvePercentages->get_Length() == 0);
    if (!QuellinEngine::Application::get_isPlaying() || unsampled)
        RebuildSamples();
}

void CameraPath::Start()
{
    CheckVersion();
}

// ---- [Events] ----

void CameraPath::add_PathRecalculated(Ref<CameraPathNotice> handler)
{
    scriptrt::EventAdd(pathRecalculated, handler);
}
void CameraPath::remove_PathRecalculated(Ref<CameraPathNotice> handler)
{
    scriptrt::EventRemove(pathRecalculated, handler);
}
void CameraPath::add_PathCleared(Ref<CameraPathNotice> handler)
{
    scriptrt::EventAdd(pathCleared, handler);
}
void CameraPath::remove_PathCleared(Ref<CameraPathNotice> handler)
{
    scriptrt::EventRemove(pathCleared, handler);
}
void CameraPath::add_PointAdded(Ref<CameraPathPointEvent> handler)
{
    scriptrt::EventAdd(pointAdded, handler);
}
void CameraPath::remove_PointAdded(Ref<CameraPathPointEvent> handler)
{
    scriptrt::EventRemove(pointAdded, handler);
}
void CameraPath::add_PointRemoved(Ref<CameraPathPointEvent> handler)
{
    scriptrt::EventAdd(pointRemoved, handler);
}
void CameraPath::remove_PointRemoved(Ref<CameraPathPointEvent> handler)
{
    scriptrt::EventRemove(pointRemoved, handler);
}
void CameraPath::add_StartPointRemoved(Ref<CameraPathFloatEvent> handler)
{
    scriptrt::EventAdd(startPointRemoved, handler);
}
void CameraPath::remove_StartPointRemoved(Ref<CameraPathFloatEvent> handler)
{
    scriptrt::EventRemove(startPointRemoved, handler);
}
void CameraPath::add_EndPointRemoved(Ref<CameraPathFloatEvent> handler)
{
    scriptrt::EventAdd(endPointRemoved, handler);
}
void CameraPath::remove_EndPointRemoved(Ref<CameraPathFloatEvent> handler)
{
    scriptrt::EventRemove(endPointRemoved, handler);
}

void CameraPath::RaisePointAdded(ControlPointRef point)
{
    // Raised whether or not the lists have subscribed yet; with no listener nothing happens.
    if (Ref<CameraPathPointEvent> handler = pointAdded)
        handler->Invoke(point);
}

// ---- [Properties] ----

void CameraPath::set_loop(bool value)
{
    if (loop == value)
        return;
    loop = value;
    RebuildSamples();
}

void CameraPath::set_interpolation(CameraPathInterpolation value)
{
    if (interpolation == value)
        return;
    interpolation = value;
    RebuildSamples();
}

void CameraPath::set_continueIntoNextPath(bool value)
{
    if (continueIntoNextPath == value)
        return;
    continueIntoNextPath = value;
    RebuildSamples();
}

void CameraPath::set_nextPath(Ref<CameraPath> value)
{
    if (value.object() == nextPath.object())
        return;
    if (value.get() == this)
    {
        Debug::LogError(SelfLinkText(), Ref<QuellinEngine::Object>(this));
        return;
    }
    nextPath = value;
    if (value != nullptr)
    {
        Ref<CameraPathAnimator> animator = value->GetComponent<CameraPathAnimator>();
        if (animator != nullptr)
            animator->autoPlay = false;
        else
            Debug::LogWarning("Camera path: the following path has no animator to hand over to"_s,
                              Ref<QuellinEngine::Object>(this));
    }
    RebuildSamples();
}

void CameraPath::set_sampleSpacing(float value)
{
    sampleSpacing = Mathf::Clamp(value, pathLength / 10000.0f, 10.0f);
}

void CameraPath::set_previewAspect(float value)
{
    previewAspect = Mathf::Clamp(value, 0.1f, 10.0f);
}

void CameraPath::set_previewWidth(int32_t value)
{
    previewWidth = Mathf::Clamp(value, 1, 1024);
}

void CameraPath::set_previewHeight(int32_t value)
{
    previewHeight = Mathf::Clamp(value, 100, 500);
}

// ---- [Point access] ----

int32_t CameraPath::get_controlPointCount()
{
    return controlPoints == nullptr ? 0 : controlPoints->get_Count();
}

bool CameraPath::get_continuesIntoNextPath()
{
    return nextPath != nullptr && continueIntoNextPath;
}

int32_t CameraPath::get_linkedPointCount()
{
    int32_t n = get_controlPointCount();
    if (n == 0)
        return 0;
    return n + (loop ? 1 : 0) + (get_continuesIntoNextPath() ? 1 : 0);
}

int32_t CameraPath::get_curveCount()
{
    return get_controlPointCount() > 1 ? get_linkedPointCount() - 1 : 0;
}

CameraPath::ControlPointRef CameraPath::GetPoint(int32_t index)
{
    CameraPath* p = this;
    for (;;)
    {
        const int32_t n = p->get_controlPointCount();
        if (p->loop && !p->get_continuesIntoNextPath())
        {
            const int32_t i = Remainder(index, n);
            if (n == 0 || i < 0)
                break;
            return p->controlPoints->get_Item(i);
        }
        if (p->loop)
        {
            if (index == n)
                return n > 0 ? p->controlPoints->get_Item(0) : nullptr;
            if (index > n)
            {
                index = Remainder(index, n);
                p = p->nextPath.get();
                continue;
            }
            if (index >= 0)
                return p->controlPoints->get_Item(index);
            break;
        }
        if (index < 0)
        {
            Debug::LogError(NegativeIndexText());
            break;
        }
        if (index < n)
            return p->controlPoints->get_Item(index);
        if (p->get_continuesIntoNextPath() && n > 0)
        {
            index = Remainder(index, n);
            p = p->nextPath.get();
            continue;
        }
        break;
    }
    Debug::LogError(IndexOutOfRangeText());
    return nullptr;
}

int32_t CameraPath::WrapPointIndex(int32_t index)
{
    if (get_controlPointCount() == 0)
        return -1;
    const int32_t curves = get_curveCount();
    if (loop)
    {
        if (index >= curves)
            index -= curves;
        if (index < 0)
            index += curves;
        return index;
    }
    return Mathf::Clamp(index, 0, curves);
}

float CameraPath::ControlPointPercentage(ControlPointRef point)
{
    const int32_t i = controlPoints->IndexOf(point);
    return float(i) / float(get_curveCount());
}

float CameraPath::ControlPointPercentage(int32_t index)
{
    return float(index) / float(get_curveCount());
}

int32_t CameraPath::ControlPointIndexAt(float p)
{
    const float c = DenormalisePercentage(p);
    const int32_t i = Mathf::FloorToInt(c / (1.0f / float(get_curveCount())));
    return Mathf::Clamp(i, 0, get_controlPointCount() - 1);
}

int32_t CameraPath::NearestControlPointIndex(float p)
{
    return Mathf::RoundToInt(DenormalisePercentage(p) * float(get_curveCount()));
}

int32_t CameraPath::ControlPointIndexBelow(float p, bool denormalise)
{
    if (denormalise)
        p = DenormalisePercentage(p);
    return Mathf::FloorToInt(p * float(get_curveCount()));
}

int32_t CameraPath::ControlPointIndexAbove(float p, bool denormalise)
{
    if (denormalise)
        p = DenormalisePercentage(p);
    return Mathf::CeilToInt(p * float(get_curveCount()));
}

// ---- [Editing] ----

CameraPath::ControlPointRef CameraPath::NewControlPoint()
{
    return get_gameObject()->AddComponent<CameraPathControlPoint>();
}

CameraPath::ControlPointRef CameraPath::AddPoint(Vector3 localPosition)
{
    ControlPointRef point = NewControlPoint();
    point->set_localPosition(localPosition);
    controlPoints->Add(point);
    if (addRotationWithPoint && rotationList != nullptr)
        rotationList->AddPoint(point);
    RebuildSamples();
    RaisePointAdded(point);
    return point;
}

void CameraPath::AddPoint(ControlPointRef point)
{
    controlPoints->Add(point);
    RebuildSamples();
    RaisePointAdded(point);
}

void CameraPath::InsertPoint(ControlPointRef point, int32_t index)
{
    controlPoints->Insert(Mathf::Clamp(index, 0, get_controlPointCount()), point);
    RebuildSamples();
    RaisePointAdded(point);
}

CameraPath::ControlPointRef CameraPath::InsertPoint(int32_t index)
{
    ControlPointRef point = NewControlPoint();
    InsertPoint(point, index);
    return point;
}

void CameraPath::RemovePoint(ControlPointRef point)
{
    const int32_t count = get_controlPointCount();
    if (count <= 2)
    {
        Debug::Log(KeepTwoPointsText());
        return;
    }
    const int32_t i = controlPoints->IndexOf(point);
    if (i < 0)
        return; // not a point of this path: nothing to take out
    if (Ref<CameraPathPointEvent> handler = pointRemoved)
        handler->Invoke(point);
    const float curves = float(get_curveCount());
    if (i == 0)
        if (Ref<CameraPathFloatEvent> handler = startPointRemoved)
            handler->Invoke(1.0f / curves);
    if (i == count - 1)
        if (Ref<CameraPathFloatEvent> handler = endPointRemoved)
            handler->Invoke(float(count - 2) / curves);
    controlPoints->Remove(point);
    RebuildSamples();
}

void CameraPath::RemovePoint(int32_t index)
{
    ControlPointRef point = GetPoint(index);
    if (point.object() != nullptr)
        RemovePoint(point);
}

bool CameraPath::RemovePoint(Ref<String> name)
{
    for (int32_t i = 0; i < get_controlPointCount(); ++i)
    {
        ControlPointRef point = controlPoints->get_Item(i);
        if (Alive(point) && point->get_displayName() == name)
        {
            RemovePoint(point);
            return true;
        }
    }
    return false;
}

void CameraPath::RemovePoint(Vector3 worldPosition)
{
    for (int32_t i = 0; i < get_controlPointCount(); ++i)
    {
        ControlPointRef point = controlPoints->get_Item(i);
        if (Alive(point) && point->get_worldPosition() == worldPosition)
        {
            RemovePoint(point);
            return;
        }
    }
    ControlPointRef nearest = GetPoint(NearestControlPointIndex(NearestPercentage(worldPosition, true, 4)));
    if (nearest.object() != nullptr)
        RemovePoint(nearest);
}

void CameraPath::Clear()
{
    controlPoints->Clear();
    if (Ref<CameraPathNotice> handler = pathCleared)
        handler->Invoke();
}

// ---- [Values along the path] ----

Vector3 CameraPath::Interpolate(CameraPathInterpolation mode, Vector3 p0, Vector3 a, Vector3 b, Vector3 p3,
                                Vector3 aForward, Vector3 bBackward, float t, float tension, float bias)
{
    switch (mode)
    {
        case CameraPathInterpolation::Linear: return Vector3::Lerp(a, b, t);
        case CameraPathInterpolation::SmoothStep: return Vector3::Lerp(a, b, CurveMath::SmoothStep(t));
        case CameraPathInterpolation::CatmullRom: return CurveMath::CatmullRom(p0, a, b, p3, t);
        case CameraPathInterpolation::Hermite: return CurveMath::TcbSpline(p0, a, b, p3, t, tension, bias);
        case CameraPathInterpolation::Bezier: return CurveMath::Bezier(t, a, aForward, bBackward, b);
    }
    return Vector3::get_zero();
}

Vector3 CameraPath::PositionAt(float p, bool ignoreNormalisation)
{
    const int32_t count = get_controlPointCount();
    if (count <= 1)
    {
        Debug::LogError(TooFewPointsText());
        if (count == 1)
        {
            ControlPointRef only = controlPoints->get_Item(0);
            return Alive(only) ? only->get_worldPosition() : Vector3::get_zero();
        }
        return Vector3::get_zero();
    }
    return PositionAtCurve(ignoreNormalisation ? p : DenormalisePercentage(p));
}

Vector3 CameraPath::PositionAtCurve(float c)
{
    const int32_t curves = get_curveCount();
    const float s = 1.0f / float(curves);
    const int32_t k = Mathf::FloorToInt(c / s);
    const float t = Mathf::Clamp01(float(curves) * (c - s * float(k)));
    ControlPointRef a = GetPoint(WrapPointIndex(k));
    ControlPointRef b = GetPoint(WrapPointIndex(k + 1));
    if (!Alive(a) || !Alive(b))
        return Vector3::get_zero();
    Vector3 p0, p3;
    const CameraPathInterpolation mode = interpolation;
    if (mode == CameraPathInterpolation::CatmullRom || mode == CameraPathInterpolation::Hermite)
    {
        ControlPointRef before = GetPoint(WrapPointIndex(k - 1));
        ControlPointRef after = GetPoint(WrapPointIndex(k + 2));
        if (!Alive(before) || !Alive(after))
            return Vector3::get_zero();
        p0 = before->get_worldPosition();
        p3 = after->get_worldPosition();
    }
    Vector3 aForward, bBackward;
    if (mode == CameraPathInterpolation::Bezier)
    {
        aForward = a->get_forwardHandleWorld();
        bBackward = b->get_backwardHandleWorld();
    }
    return Interpolate(mode, p0, a->get_worldPosition(), b->get_worldPosition(), p3, aForward, bBackward, t,
                       hermiteTension, hermiteBias);
}

Quaternion CameraPath::RotationAt(float p, bool ignoreNormalisation)
{
    if (!ignoreNormalisation)
        p = DenormalisePercentage(p);
    if (rotationList == nullptr)
        return Quaternion::get_identity();
    return rotationList->GetRotation(p);
}

float CameraPath::TiltAt(float p)
{
    return tiltList == nullptr ? 0.0f : tiltList->GetTilt(DenormalisePercentage(p));
}

float CameraPath::FieldOfViewAt(float p)
{
    const float c = DenormalisePercentage(p);
    return fovList == nullptr ? CameraPathFovList::DefaultFieldOfView() : fovList->GetFieldOfView(c);
}

float CameraPath::OrthographicSizeAt(float p)
{
    const float c = DenormalisePercentage(p);
    return fovList == nullptr ? CameraPathFovList::DefaultOrthographicSize() : fovList->GetOrthographicSize(c);
}

float CameraPath::SpeedAt(float p)
{
    const float c = DenormalisePercentage(p);
    const float speed = speedList == nullptr ? 0.0f : speedList->GetSpeed(c);
    return speed * (pauseList == nullptr ? 1.0f : pauseList->GetEaseFactor(c));
}

float CameraPath::EaseFactorAt(float p)
{
    return pauseList == nullptr ? 1.0f : pauseList->GetEaseFactor(DenormalisePercentage(p));
}

void CameraPath::RunListsAt(float p)
{
    const float c = DenormalisePercentage(p);
    if (eventList != nullptr)
        eventList->CheckEvents(c);
    if (pauseList != nullptr)
        pauseList->CheckForPauses(c);
}

// ---- [Nearest percentage] ----

float CameraPath::NearestPercentage(Vector3 position, bool ignoreNormalisation, int32_t refinements)
{
    float best = 0.0f;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (float x = 0.0f; x < 1.0f; x += 0.1f)
    {
        const float d = Vector3::SqrMagnitude(PositionAt(x, ignoreNormalisation) - position);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = x;
        }
    }
    return NearestSearch(position, ignoreNormalisation, refinements, best, bestDistance);
}

float CameraPath::NearestPercentage(Vector3 position, bool ignoreNormalisation, int32_t refinements,
                                    float startProgress, Vector3 startPosition)
{
    return NearestSearch(position, ignoreNormalisation, refinements, startProgress,
                         Vector3::SqrMagnitude(startPosition - position));
}

float CameraPath::NearestSearch(Vector3 position, bool ignoreNormalisation, int32_t refinements, float best,
                                float bestDistance)
{
    float second = best, secondDistance = bestDistance;
    float range = 0.1f;
    for (int32_t pass = 0; pass < refinements; ++pass)
    {
        const float centre = best;
        const float half = range / 1.8f;
        const float step = range / 10.0f;
        for (float x = centre - half; x < centre + half; x += step)
        {
            float w = std::fmod(x, 1.0f);
            if (w < 0)
                w += 1.0f;
            const float d = Vector3::SqrMagnitude(PositionAt(w, ignoreNormalisation) - position);
            if (d < bestDistance)
            {
                second = best;
                secondDistance = bestDistance;
                best = w;
                bestDistance = d;
            }
            else if (d < secondDistance)
            {
                second = w;
                secondDistance = d;
            }
        }
        range /= 10.0f;
    }
    const float sum = bestDistance + secondDistance;
    // A position on the path itself leaves both distances 0: the best sample is the answer.
    if (sum == 0.0f)
        return Mathf::Clamp01(best);
    return Mathf::Clamp01(Mathf::Lerp(best, second, bestDistance / sum));
}

// ---- [For the lists] ----

float CameraPath::FractionBetween(ControlPointRef a, ControlPointRef b, float c)
{
    const float pa = ControlPointPercentage(a);
    const float pb = ControlPointPercentage(b);
    if (pa == pb)
        return pa;
    const float lo = Mathf::Min(pa, pb), hi = Mathf::Max(pa, pb);
    return Mathf::Clamp01((c - lo) / (hi - lo));
}

float CameraPath::FractionBetween(Ref<CameraPathListPoint> a, Ref<CameraPathListPoint> b, float c)
{
    const float pa = a->GetPercent(), pb = b->GetPercent();
    const float lo = Mathf::Min(pa, pb), hi = Mathf::Max(pa, pb);
    return Mathf::Clamp01((c - lo) / (hi - lo));
}

float CameraPath::FractionBetween(Ref<CameraPathListPoint> point)
{
    const float f = FractionBetween(point->fromControlPoint, point->toControlPoint, point->GetPercent());
    point->curvePercentage = f;
    return f;
}

float CameraPath::PercentageBetween(ControlPointRef a, ControlPointRef b, float t)
{
    return Mathf::Lerp(ControlPointPercentage(a), ControlPointPercentage(b), t);
}

float CameraPath::LerpPercentage(float a, float b, float t)
{
    return Mathf::Lerp(a, b, t);
}

float CameraPath::EaseOutEnd(Ref<CameraPathPausePoint> point)
{
    const float q = point->GetPercent();
    Ref<CameraPathListPoint> next = pauseList->GetPoint(point->index + 1);
    const float r = next == nullptr ? q : next->GetPercent();
    return Mathf::Lerp(Mathf::Min(q, r), Mathf::Max(q, r), point->easeOutLength);
}

float CameraPath::EaseInStart(Ref<CameraPathPausePoint> point)
{
    const float q = point->GetPercent();
    Ref<CameraPathListPoint> previous = pauseList->GetPoint(point->index - 1);
    const float r = previous == nullptr ? q : previous->GetPercent();
    return Mathf::Lerp(r, q, 1.0f - point->easeInLength);
}

// ---- [Set-up] ----

void CameraPath::EnsureLists()
{
    Ref<QuellinEngine::GameObject> owner = get_gameObject();
    if (rotationList == nullptr)
        rotationList = owner->AddComponent<CameraPathRotationList>();
    if (fovList == nullptr)
        fovList = owner->AddComponent<CameraPathFovList>();
    if (tiltList == nullptr)
        tiltList = owner->AddComponent<CameraPathTiltList>();
    if (speedList == nullptr)
        speedList = owner->AddComponent<CameraPathSpeedList>();
    if (eventList == nullptr)
        eventList = owner->AddComponent<CameraPathEventList>();
    if (pauseList == nullptr)
        pauseList = owner->AddComponent<CameraPathPauseList>();
    Ref<CameraPath> self(this);
    rotationList->Init(self);
    fovList->Init(self);
    tiltList->Init(self);
    speedList->Init(self);
    eventList->Init(self);
    pauseList->Init(self);
}

void CameraPath::BuildDefaultPath()
{
    EnsureLists();
    if (initialised)
        return;
    static const Vector3 kPositions[4] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
    static const Vector3 kHandles[4] = {{0, 0, -20}, {40, 0, -20}, {0, 0, 20}, {-40, 0, 20}};
    ControlPointRef created[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        created[i] = NewControlPoint();
        created[i]->set_localPosition(kPositions[i]);
        created[i]->set_forwardHandle(kHandles[i]);
    }
    for (int32_t i = 0; i < 4; ++i)
        AddPoint(created[i]);
    initialised = true;
}

void CameraPath::CheckVersion()
{
    if (QuellinEngine::Application::get_isPlaying())
        return;
    const float current = S().currentVersion;
    if (version == current)
        return;
    Ref<String> text = "Camera path: the stored data version "_s + version + " differs from this build's version "_s +
                       current +
                       (version > current ? "; the path may not load correctly"_s : "; the path is upgraded"_s);
    if (version > current)
    {
        Debug::LogError(text, Ref<QuellinEngine::Object>(this));
        return;
    }
    Debug::Log(text, Ref<QuellinEngine::Object>(this));
    version = current;
}

// ---- [Stored samples] ----

namespace
{
// The path's curves, read once for a rebuild: the transform cannot change during it, so the walk
// evaluates each curve on plain values (the same formulas as PositionAt) rather than asking the
// points for their world frames ten thousand times.
struct CurveSnapshot
{
    struct Curve
    {
        Vector3 p0, a, b, p3, forward, backward;
        bool valid;
    };
    std::vector<Curve> curves; // index k, 0 to curveCount (k = curveCount only at c = 1)
    int32_t count = 0;
    CameraPathInterpolation mode = CameraPathInterpolation::Bezier;
    float tension = 0, bias = 0;

    // The curve and its parameter for a curve percentage, as PositionAt finds them (the curve's
    // ends meet, so a boundary falling to either side gives the same place).
    [[gnu::always_inline]] const Curve* Locate(float c, float& t) const
    {
        const float q = c * float(count);
        // The saturating floor of the queries (NaN to 0), inline.
        int32_t k = 0;
        if (q >= 2147483647.0f)
            k = INT32_MAX;
        else if (q > -2147483648.0f)
        {
            k = int32_t(q);
            if (float(k) > q)
                --k;
        }
        else if (q <= -2147483648.0f)
            k = INT32_MIN;
        t = q - float(k);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        if (k < 0 || k > count || !curves[size_t(k)].valid)
            return nullptr;
        return &curves[size_t(k)];
    }

    template<CameraPathInterpolation M>
    [[gnu::always_inline]] Vector3 AtMode(float c) const
    {
        float t;
        const Curve* s = Locate(c, t);
        if (s == nullptr)
            return Vector3(0, 0, 0);
        if constexpr (M == CameraPathInterpolation::Linear)
            return s->a + (s->b - s->a) * t;
        else if constexpr (M == CameraPathInterpolation::SmoothStep)
        {
            float e = CurveMath::SmoothStep(t);
            e = e < 0 ? 0 : (e > 1 ? 1 : e);
            return s->a + (s->b - s->a) * e;
        }
        else if constexpr (M == CameraPathInterpolation::CatmullRom)
            return CurveFormulas::CatmullRom(s->p0, s->a, s->b, s->p3, t);
        else if constexpr (M == CameraPathInterpolation::Hermite)
            return CurveFormulas::TcbSpline(s->p0, s->a, s->b, s->p3, t, tension, bias);
        else
            return CurveFormulas::Bezier(t, s->a, s->forward, s->backward, s->b);
    }

    Vector3 At(float c) const
    {
        switch (mode)
        {
            case CameraPathInterpolation::Linear: return AtMode<CameraPathInterpolation::Linear>(c);
            case CameraPathInterpolation::SmoothStep: return AtMode<CameraPathInterpolation::SmoothStep>(c);
            case CameraPathInterpolation::CatmullRom: return AtMode<CameraPathInterpolation::CatmullRom>(c);
            case CameraPathInterpolation::Hermite: return AtMode<CameraPathInterpolation::Hermite>(c);
            case CameraPathInterpolation::Bezier: return AtMode<CameraPathInterpolation::Bezier>(c);
        }
        return Vector3(0, 0, 0);
    }
};

inline float Distance(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

inline float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Every step of the walk: its curve percentage (accumulated in single precision), place and
// length from the place before.
template<CameraPathInterpolation M>
void WalkSteps(const CurveSnapshot& snap, float h, size_t expected, std::vector<float>& ts, std::vector<Vector3>& at,
               std::vector<float>& lengths)
{
    // Written by index into tables sized for the expected count (the single-precision sum of the
    // steps may run a few past it, which the tables then grow for).
    size_t n = 0, room = expected + 16;
    ts.resize(room);
    at.resize(room);
    lengths.resize(room);
    float t = 0;
    Vector3 previous = snap.AtMode<M>(0);
    do
    {
        if (n == room)
        {
            room *= 2;
            ts.resize(room);
            at.resize(room);
            lengths.resize(room);
        }
        const Vector3 q = snap.AtMode<M>(t);
        ts[n] = t;
        at[n] = q;
        lengths[n] = Distance(previous, q);
        ++n;
        previous = q;
        t += h;
    } while (t < 1.0f);
    ts.resize(n);
    at.resize(n);
    lengths.resize(n);
}

template<class T>
Ref<scriptrt::Array<T>> ToArray(const std::vector<T>& values)
{
    Ref<scriptrt::Array<T>> a = scriptrt::Array<T>::New(int64_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        a->data()[i] = values[i];
    return a;
}
} // namespace

void CameraPath::RebuildSamples()
{
    if (!normalised)
    {
        pathLength = 0;
        sampleDistances = scriptrt::Array<float>::New(0);
        samplePositions = scriptrt::Array<Vector3>::New(0);
        sampleCurvePercentages = scriptrt::Array<float>::New(0);
        sampleDirections = scriptrt::Array<Vector3>::New(0);
        return;
    }
    if (autoSampleSpacing && pathLength > 0)
        sampleSpacing = pathLength / 1000.0f;

    const int32_t count = get_controlPointCount();
    const int32_t curves = get_curveCount();
    Ref<String> objectName = get_gameObject()->get_name();
    for (int32_t i = 0; i < count; ++i)
    {
        ControlPointRef point = controlPoints->get_Item(i);
        if (!Alive(point))
            continue;
        point->percentage = float(i) / float(curves);
        point->normalisedPercentage = DistanceToNormalisedPercentage(point->percentage);
        Ref<String> number = scriptrt::ToStringOf(i);
        point->givenName = String::Concat(PointNamePrefix(), number);
        point->fullName = String::Concat(objectName, PointNameSeparator(), number);
        point->index = i;
    }
    if (count < 2)
        return;

    // Each curve's points through the path's own lookup, world positions read once.
    std::vector<Vector3> world(size_t(curves) + 1), forward(size_t(curves) + 1), backward(size_t(curves) + 1);
    std::vector<char> alive(size_t(curves) + 1);
    for (int32_t j = 0; j <= curves; ++j)
    {
        ControlPointRef p = GetPoint(WrapPointIndex(j));
        alive[size_t(j)] = Alive(p);
        if (alive[size_t(j)])
        {
            world[size_t(j)] = p->get_worldPosition();
            forward[size_t(j)] = p->get_forwardHandleWorld();
            backward[size_t(j)] = p->get_backwardHandleWorld();
        }
    }
    CurveSnapshot snap;
    snap.count = curves;
    snap.mode = interpolation;
    snap.tension = hermiteTension;
    snap.bias = hermiteBias;
    snap.curves.resize(size_t(curves) + 1);
    for (int32_t k = 0; k <= curves; ++k)
    {
        // WrapPointIndex keeps every neighbour of a curve within 0 to curveCount.
        const size_t i0 = size_t(WrapPointIndex(k - 1)), ia = size_t(WrapPointIndex(k)),
                     ib = size_t(WrapPointIndex(k + 1)), i3 = size_t(WrapPointIndex(k + 2));
        CurveSnapshot::Curve& c = snap.curves[size_t(k)];
        const bool needsOuter =
            interpolation == CameraPathInterpolation::CatmullRom || interpolation == CameraPathInterpolation::Hermite;
        c.valid = alive[ia] && alive[ib] && (!needsOuter || (alive[i0] && alive[i3]));
        c.p0 = world[i0];
        c.a = world[ia];
        c.b = world[ib];
        c.p3 = world[i3];
        c.forward = forward[ia];
        c.backward = backward[ib];
    }
    // The estimated length is the Bezier control polygon, whatever the interpolation.
    float estimated = 0;
    for (int32_t j = 0; j < curves; ++j)
    {
        const size_t a = size_t(WrapPointIndex(j)), b = size_t(WrapPointIndex(j + 1));
        estimated += Vector3::Distance(world[a], forward[a]) + Vector3::Distance(forward[a], backward[b]) +
                     Vector3::Distance(backward[b], world[b]);
    }
    auto at = [&snap](float c) { return snap.At(c); };

    // A stored spacing of 0 (or a length that is not a number) would ask for samples without end:
    // the walk is bounded at kMaxSamples samples.
    int32_t n0 = Mathf::Max(Mathf::RoundToInt(estimated / sampleSpacing), 1);
    if (n0 > kMaxSamples)
        n0 = kMaxSamples;
    const int32_t steps = 10 * n0;
    const float h = 1.0f / float(steps);
    const float spacing = estimated / float(n0 - 1);

    std::vector<float> percentages{0.0f};
    std::vector<Vector3> positions{at(0)};
    std::vector<Vector3> directions{(at(h) - at(0)).get_normalized()};
    std::vector<float> arcs, runs;
    percentages.reserve(size_t(n0) + 2);
    positions.reserve(size_t(n0) + 2);
    directions.reserve(size_t(n0) + 2);
    arcs.reserve(size_t(n0));
    runs.reserve(size_t(n0));

    // The walk in two passes: first every step's place and length, a loop without branches on
    // the data; then the sampling over those tables, whose branch costs little to mispredict.
    static thread_local std::vector<float> stepT, stepLength;
    static thread_local std::vector<Vector3> stepAt;
    stepT.clear();
    stepLength.clear();
    stepAt.clear();
    switch (snap.mode)
    {
        case CameraPathInterpolation::Linear:
            WalkSteps<CameraPathInterpolation::Linear>(snap, h, size_t(steps), stepT, stepAt, stepLength);
            break;
        case CameraPathInterpolation::SmoothStep:
            WalkSteps<CameraPathInterpolation::SmoothStep>(snap, h, size_t(steps), stepT, stepAt, stepLength);
            break;
        case CameraPathInterpolation::CatmullRom:
            WalkSteps<CameraPathInterpolation::CatmullRom>(snap, h, size_t(steps), stepT, stepAt, stepLength);
            break;
        case CameraPathInterpolation::Hermite:
            WalkSteps<CameraPathInterpolation::Hermite>(snap, h, size_t(steps), stepT, stepAt, stepLength);
            break;
        case CameraPathInterpolation::Bezier:
            WalkSteps<CameraPathInterpolation::Bezier>(snap, h, size_t(steps), stepT, stepAt, stepLength);
            break;
        default:
        {
            // An unknown interpolation places everything at the origin, as PositionAt does.
            float t = 0;
            do
            {
                stepT.push_back(t);
                stepAt.push_back(Vector3(0, 0, 0));
                stepLength.push_back(0);
                t += h;
            } while (t < 1.0f);
        }
    }
    float walked = 0, running = 0, target = spacing;
    const float offset = directionSampleOffset;
    const size_t stepCount = stepT.size();
    for (size_t i = 0; i < stepCount; ++i)
    {
        const float e = stepLength[i];
        if (running + e >= target)
        {
            const float t = stepT[i];
            percentages.push_back(t + (t + h - t) * Clamp01((target - running) / e));
            positions.push_back(stepAt[i]);
            directions.push_back(
                (at(Mathf::Clamp(t + offset, 0.0f, 1.0f)) - at(Mathf::Clamp(t - offset, 0.0f, 1.0f))).get_normalized());
            arcs.push_back(walked);
            runs.push_back(running);
            running = target + e;
            target += spacing;
        }
        else
            running += e;
        walked += e;
    }

    percentages.push_back(1.0f);
    positions.push_back(at(1.0f));
    directions.push_back((at(1.0f) - at(1.0f - h)).get_normalized());

    sampleCount = int32_t(percentages.size());
    sampleCurvePercentages = ToArray(percentages);
    samplePositions = ToArray(positions);
    sampleDirections = ToArray(directions);
    sampleDistances = ToArray(arcs);
    sampleRunningDistances = ToArray(runs);
    pathLength = walked;
    if (Ref<CameraPathNotice> handler = pathRecalculated)
        handler->Invoke();
}

float CameraPath::DenormalisePercentage(float p)
{
    if (p == 0.0f)
        return 0.0f;
    if (p == 1.0f)
        return 1.0f;
    const float r = loop ? std::fmod(p, 1.0f) : Mathf::Clamp01(p);
    if (!normalised)
        return r;
    const int32_t stored = sampleCurvePercentages == nullptr ? 0 : sampleCurvePercentages->get_Length();
    // Nothing sampled yet: the curve percentage is the only answer there is.
    if (stored == 0 || sampleCount <= 0)
        return r;
    const int32_t n = Mathf::Min(sampleCount, stored);
    const int32_t i = Mathf::Clamp(Mathf::FloorToInt(r * float(n)), 0, n - 1);
    const int32_t j = Mathf::Clamp(i + 1, 0, n - 1);
    const float* table = sampleCurvePercentages->data();
    const float a = table[i], b = table[j];
    if (a == b)
        return a;
    const float fi = float(i) / float(n), fj = float(j) / float(n);
    return Mathf::Lerp(a, b, (r - fi) / (fj - fi));
}

float CameraPath::NormalisePercentage(float c)
{
    const int32_t n = sampleCurvePercentages == nullptr ? 0 : sampleCurvePercentages->get_Length();
    if (n < 1)
        return 1.0f;
    const float* table = sampleCurvePercentages->data();
    int32_t i = 0;
    while (i < n && !(table[i] > c))
        ++i;
    if (i == n)
        return 1.0f;
    if (i == 0)
        return 0.0f;
    return Mathf::Lerp(float(i - 1) / float(n), float(i) / float(n), (c - table[i - 1]) / (table[i] - table[i - 1]));
}

float CameraPath::DistanceToNormalisedPercentage(float f)
{
    if (get_controlPointCount() < 2)
        return f;
    if (f <= 0)
        return 0;
    if (f >= 1)
        return 1;
    if (pathLength == 0)
        return f;
    const int32_t m = sampleDistances == nullptr ? 0 : sampleDistances->get_Length();
    if (m < 2)
        return f;
    const float n = float(sampleCount);
    const float target = pathLength * f;
    const float* table = sampleDistances->data();
    // The largest index whose entry is not above the target, 0 when all are above.
    int32_t lo = 0, hi = m - 1, i = 0;
    while (lo <= hi)
    {
        const int32_t mid = lo + (hi - lo) / 2;
        if (table[mid] <= target)
        {
            i = mid;
            lo = mid + 1;
        }
        else
            hi = mid - 1;
    }
    if (table[i] == target)
        return float(i) / n;
    // Beyond the last inner sample the path runs on to its full length at 1.
    if (i == m - 1)
    {
        const float last = float(i) / n;
        const float span = pathLength - table[i];
        if (span <= 0)
            return last;
        return last + (1.0f - last) * ((target - table[i]) / span);
    }
    return (float(i) + (target - table[i]) / (table[i + 1] - table[i])) / n;
}

Vector3 CameraPath::DirectionAt(float p)
{
    const int32_t stored = sampleDirections == nullptr ? 0 : sampleDirections->get_Length();
    const int32_t n = Mathf::Min(sampleCount, stored);
    // Nothing sampled: the path's forward axis.
    if (n <= 0)
        return Vector3(0, 0, 1);
    const int32_t a = n - 1;
    const int32_t i = Mathf::Clamp(Mathf::FloorToInt(float(a) * p), 0, a);
    const int32_t j = Mathf::Clamp(Mathf::CeilToInt(float(a) * p), 0, a);
    const Vector3* table = sampleDirections->data();
    if (i == j)
        return table[i];
    const float fi = float(i) / float(n), fj = float(j) / float(n);
    return Vector3::Lerp(table[i], table[j], (p - fi) / (fj - fi));
}

int32_t CameraPath::SampleIndexAt(float p)
{
    return Mathf::Clamp(Mathf::FloorToInt(DenormalisePercentage(p) * float(sampleCount)), 0, sampleCount - 1);
}

int32_t CameraPath::NearestSampleIndex(float p)
{
    return Mathf::Clamp(Mathf::RoundToInt(float(sampleCount - 1) * p), 0, sampleCount - 1);
}

float CameraPath::GetSampleRunningDistance(int32_t i)
{
    const int32_t n = sampleRunningDistances == nullptr ? 0 : sampleRunningDistances->get_Length();
    if (n == 0)
        return 0;
    return sampleRunningDistances->data()[Mathf::Clamp(i, 0, n - 1)];
}
} // namespace Game

SCRIPT_REFLECT(Game::CameraPath, "Game", SCRIPT_FIELD(version), SCRIPT_FIELD(controlPoints),
               SCRIPT_FIELD(interpolation), SCRIPT_FIELD(initialised), SCRIPT_FIELD(pathLength),
               SCRIPT_FIELD(sampleDistances), SCRIPT_FIELD(samplePositions), SCRIPT_FIELD(sampleCurvePercentages),
               SCRIPT_FIELD(sampleSpacing), SCRIPT_FIELD(sampleCount), SCRIPT_FIELD(sampleDirections),
               SCRIPT_FIELD(directionSampleOffset), SCRIPT_FIELD(rotationList), SCRIPT_FIELD(fovList),
               SCRIPT_FIELD(tiltList), SCRIPT_FIELD(speedList), SCRIPT_FIELD(eventList), SCRIPT_FIELD(pauseList),
               SCRIPT_FIELD(addRotationWithPoint), SCRIPT_FIELD(loop), SCRIPT_FIELD(normalised),
               SCRIPT_FIELD(hermiteTension), SCRIPT_FIELD(hermiteBias), SCRIPT_FIELD(previewAspect),
               SCRIPT_FIELD(previewWidth), SCRIPT_FIELD(previewHeight), SCRIPT_FIELD(previewDistance),
               SCRIPT_FIELD(nextPath), SCRIPT_FIELD(continueIntoNextPath), SCRIPT_FIELD(showNextPathLink),
               SCRIPT_FIELD(pathColour), SCRIPT_FIELD(handleColour), SCRIPT_FIELD(selectedColour),
               SCRIPT_FIELD(linkColour), SCRIPT_FIELD(drawingSize), SCRIPT_FIELD(textColour),
               SCRIPT_FIELD(autoSampleSpacing), SCRIPT_FIELD(showHandles), SCRIPT_FIELD(showPoints),
               SCRIPT_FIELD(showLabels), SCRIPT_FIELD(bounds), SCRIPT_FIELD(editorPreviewCamera),
               SCRIPT_FIELD(editorPreviewTexture), SCRIPT_FIELD(sampleRunningDistances),
               SCRIPT_PRIVATE_FIELD(pathRecalculated), SCRIPT_PRIVATE_FIELD(pathCleared),
               SCRIPT_PRIVATE_FIELD(pointAdded), SCRIPT_PRIVATE_FIELD(pointRemoved),
               SCRIPT_PRIVATE_FIELD(startPointRemoved), SCRIPT_PRIVATE_FIELD(endPointRemoved),
               SCRIPT_METHOD(RebuildSamples), SCRIPT_METHOD(BuildDefaultPath), SCRIPT_METHOD(EnsureLists));
