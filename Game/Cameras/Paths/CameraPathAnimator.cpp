// The camera-path animator. Sections: [Entry points] [Commands] [Properties] [Events]
// [The path's lists] [Frames] [Orientation] [Hand-over].
#include "Game/Cameras/Paths/CameraPathAnimator.h"

#include <cmath>

#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::Mathf;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using Mode = CameraPathOrientationMode;
using Play = CameraPathPlayMode;
using System::String;

void CameraPathAnimator::ctor()
{
    minimumSpeed = 0.01f;
    autoPlay = true;
    hasCamera = true;
    orientationBlendTime = 0.3f;
    bounceDirection = 1.0f;
    fixedLookDirection = Vector3(0, 0, 1);
    runTime = 10.0f;
    baseSpeed = 10.0f;
    lookUp = Vector3(0, 1, 0);
    minimumPitch = -90.0f;
    maximumPitch = 90.0f;
    showPreview = true;
    showScenePreview = true;
    previewScale = 5.0f;
}

Ref<CameraPath> CameraPathAnimator::Path()
{
    if (path == nullptr)
        path = GetComponent<CameraPath>();
    return path;
}

// ---- [Entry points] ----

void CameraPathAnimator::Awake()
{
    if (Path() == nullptr)
    {
        if (!missingPathReported)
            Debug::LogError("Camera path animator: there is no camera path on "_s + get_gameObject()->get_name() +
                                "; the animator switches itself off"_s,
                            Ref<QuellinEngine::Object>(this));
        missingPathReported = true;
        set_enabled(false);
        return;
    }
    if (movedObject == nullptr)
        hasCamera = false;
    else
    {
        movedCamera = movedObject->GetComponentInChildren<QuellinEngine::Camera>();
        hasCamera = movedCamera != nullptr;
    }
    if (QuellinEngine::Camera::get_allCamerasCount() == 0)
    {
        Debug::LogWarning("Camera path animator: there is no camera in the scene"_s);
        hasCamera = false;
    }
    const bool backwards = playMode == Play::Reverse || playMode == Play::ReverseLoop || bounceDirection < 0;
    progress = backwards ? 1.0f - startProgress : startProgress;
}

void CameraPathAnimator::OnEnable()
{
    if (Path() == nullptr)
        return;
    AddPathListeners();
    if (movedObject != nullptr)
        movedCamera = movedObject->GetComponentInChildren<QuellinEngine::Camera>();
}

void CameraPathAnimator::Start()
{
    if (Path() == nullptr)
        return;
    if (autoPlay)
        Play();
    if (QuellinEngine::Application::get_isPlaying() && lookTarget == nullptr &&
        (orientationMode == Mode::LookAtTarget || orientationMode == Mode::TargetFromPath))
        Debug::LogWarning("Camera path animator: the orientation mode needs a look target"_s,
                          Ref<QuellinEngine::Object>(get_transform()));
}

void CameraPathAnimator::Update()
{
    if (Path() == nullptr)
        return;
    if (!RefreshHasCamera())
        FrameStep();
}

void CameraPathAnimator::LateUpdate()
{
    if (Path() == nullptr)
        return;
    if (RefreshHasCamera())
        FrameStep();
}

// ---- [Commands] ----

void CameraPathAnimator::Play()
{
    isPlaying = true;
    const bool backwards = get_runsBackwards();
    if ((backwards && progress == 1.0f) || (!backwards && progress == 0.0f))
    {
        Raise(started);
        if (Path() != nullptr && path->eventList != nullptr)
            path->eventList->lastPercentage = backwards ? 1.0f : 0.0f;
    }
    lastProgress = progress;
}

void CameraPathAnimator::Pause()
{
    isPlaying = false;
    Raise(paused);
}

void CameraPathAnimator::Stop()
{
    isPlaying = false;
    progress = 0;
    Raise(stopped);
}

void CameraPathAnimator::Seek(float value)
{
    if (Path() == nullptr)
        return;
    // A percentage that is not a number puts the object at the start rather than nowhere.
    if (std::isnan(value))
        value = 0;
    progress = lastProgress = Mathf::Clamp01(value);
    AdvanceProgress(false);
    ReportPassedControlPoints();
    const bool wasPlaying = isPlaying;
    isPlaying = true;
    ApplyProgress();
    isPlaying = wasPlaying;
}

void CameraPathAnimator::ReverseDirection()
{
    switch (playMode)
    {
        case Play::Forward: playMode = Play::Reverse; break;
        case Play::Reverse: playMode = Play::Forward; break;
        case Play::Loop: playMode = Play::ReverseLoop; break;
        case Play::ReverseLoop: playMode = Play::Loop; break;
        case Play::PingPong: bounceDirection = bounceDirection == -1.0f ? 1.0f : -1.0f; break;
        default: break;
    }
}

// ---- [Properties] ----

bool CameraPathAnimator::get_runsBackwards() const
{
    return playMode == Play::Reverse || playMode == Play::ReverseLoop || bounceDirection < 0;
}

void CameraPathAnimator::set_baseSpeed(float value)
{
    if (Path() != nullptr && path->speedList != nullptr && path->speedList->get_isActive())
        Debug::LogWarning("Camera path animator: the path's speed list sets the speed while it is active"_s);
    baseSpeed = Mathf::Max(value, minimumSpeed);
}

void CameraPathAnimator::set_runTime(float value)
{
    if (playMode != Play::Stationary)
        Debug::LogWarning("Camera path animator: the run time follows from the speed outside the stationary mode"_s);
    runTime = Mathf::Max(value, 0.0f);
}

void CameraPathAnimator::set_orientationMode(CameraPathOrientationMode value)
{
    if (value == orientationMode)
        return;
    orientationBlendTimer = 0;
    previousOrientationMode = orientationMode;
    orientationMode = value;
}

void CameraPathAnimator::set_disableNormalisation(bool value)
{
    disableNormalisation = value;
    if (value && Path() != nullptr)
        path->set_normalised(false);
}

void CameraPathAnimator::set_previewMode(bool value)
{
    if (value == previewMode)
        return;
    previewMode = value;
    if (movedObject == nullptr || playMode == Play::Stationary)
        return;
    if (value)
    {
        savedPosition = movedObject->get_position();
        savedRotation = movedObject->get_rotation();
    }
    else
    {
        movedObject->set_position(savedPosition);
        movedObject->set_rotation(savedRotation);
    }
}

// ---- [Events] ----

void CameraPathAnimator::Raise(const Ref<CameraPathAnimatorEvent>& e)
{
    if (Ref<CameraPathAnimatorEvent> handler = e)
        handler->Invoke();
}

#define QUELLIN_ANIMATOR_EVENT(Name, field, Type)       \
    void CameraPathAnimator::add_##Name(Ref<Type> h)    \
    {                                                   \
        scriptrt::EventAdd(field, h);                   \
    }                                                   \
    void CameraPathAnimator::remove_##Name(Ref<Type> h) \
    {                                                   \
        scriptrt::EventRemove(field, h);                \
    }
QUELLIN_ANIMATOR_EVENT(Started, started, CameraPathAnimatorEvent)
QUELLIN_ANIMATOR_EVENT(Paused, paused, CameraPathAnimatorEvent)
QUELLIN_ANIMATOR_EVENT(Stopped, stopped, CameraPathAnimatorEvent)
QUELLIN_ANIMATOR_EVENT(Finished, finished, CameraPathAnimatorEvent)
QUELLIN_ANIMATOR_EVENT(Wrapped, wrapped, CameraPathAnimatorEvent)
QUELLIN_ANIMATOR_EVENT(Bounced, bounced, CameraPathAnimatorEvent)
QUELLIN_ANIMATOR_EVENT(ControlPointPassed, controlPointPassed, CameraPathAnimatorEvent)
QUELLIN_ANIMATOR_EVENT(ControlPointPassedIndex, controlPointPassedIndex, CameraPathAnimatorIndexEvent)
QUELLIN_ANIMATOR_EVENT(NamedEvent, namedEvent, CameraPathNamedEvent)
#undef QUELLIN_ANIMATOR_EVENT

// ---- [The path's lists] ----

void CameraPathAnimator::AddPathListeners()
{
    if (Path() == nullptr)
        return;
    if (path->eventList == nullptr || path->pauseList == nullptr)
        path->EnsureLists();
    // Taken off first, so enabling the animator again never doubles events or pauses.
    Ref<CameraPathNamedEvent> onEvent = scriptrt::Bind<&CameraPathAnimator::OnNamedEvent>(this);
    path->eventList->remove_eventBroadcast(onEvent);
    path->eventList->add_eventBroadcast(onEvent);
    Ref<CameraPathFloatEvent> onPause = scriptrt::Bind<&CameraPathAnimator::OnPausePoint>(this);
    path->pauseList->remove_pauseReached(onPause);
    path->pauseList->add_pauseReached(onPause);
}

void CameraPathAnimator::OnNamedEvent(Ref<String> name)
{
    if (Ref<CameraPathNamedEvent> handler = namedEvent)
        handler->Invoke(name);
}

void CameraPathAnimator::OnPausePoint(float duration)
{
    if (duration > 0)
    {
        waitTime = duration;
        return;
    }
    isPlaying = false;
    Raise(paused);
}

// ---- [Frames] ----

bool CameraPathAnimator::RefreshHasCamera()
{
    hasCamera = movedObject != nullptr && movedCamera != nullptr;
    return hasCamera;
}

void CameraPathAnimator::FrameStep()
{
    if (Path() == nullptr)
        return;
    if (isPlaying)
    {
        ApplyProgress();
        // A missing object stopped and rewound the run: nothing is left to report or advance.
        if (movedObject == nullptr)
            return;
        ReportPassedControlPoints();
        AdvanceProgress(true);
    }
    else if (path->nextPath != nullptr && progress >= 1.0f)
        HandOverToNextPath();
}

void CameraPathAnimator::ApplyProgress()
{
    if (movedObject == nullptr)
    {
        Debug::LogError("Camera path animator: "_s + get_gameObject()->get_name() + " has no object to move"_s);
        isPlaying = false;
        progress = 0;
        Raise(stopped);
        return;
    }
    if (!isPlaying || Path() == nullptr)
        return;
    if (playMode != Play::Stationary)
    {
        float speed;
        if (path->speedList != nullptr && path->speedList->get_isActive())
            speed = path->SpeedAt(progress);
        else
            speed = baseSpeed * path->EaseFactorAt(progress);
        runTime = path->pathLength / Mathf::Max(speed, minimumSpeed);
        movedObject->set_position(path->PositionAt(progress, false));
    }
    if (orientationMode != Mode::None)
        movedObject->set_rotation(BlendedOrientation(progress, false));
    if (RefreshHasCamera() && path->fovList != nullptr && path->fovList->enabled)
    {
        if (movedCamera->get_orthographic())
            movedCamera->set_orthographicSize(path->OrthographicSizeAt(progress));
        else
            movedCamera->set_fieldOfView(path->FieldOfViewAt(progress));
    }
    RunLists();
}

void CameraPathAnimator::AdvanceProgress(bool advance)
{
    if (orientationMode == Mode::TargetFromPath)
        return;
    const float dt = QuellinEngine::Time::get_deltaTime();
    if (waitTime > 0)
    {
        waitTime -= dt;
        return;
    }
    if (advance)
    {
        float step = dt / runTime;
        // 0 / 0 (a still frame on a path of length 0) moves nothing; an infinite step still ends
        // the run through the clamping below.
        if (std::isnan(step))
            step = 0;
        switch (playMode)
        {
            case Play::Forward:
            case Play::Stationary:
                if (progress >= 1.0f)
                {
                    isPlaying = false;
                    Raise(finished);
                }
                else
                    progress += step;
                break;
            case Play::Loop:
                if (progress >= 1.0f)
                {
                    progress = lastProgress = 0;
                    Raise(wrapped);
                }
                progress += step;
                break;
            case Play::Reverse:
                if (progress > 0)
                    progress -= step;
                else
                {
                    progress = 0;
                    isPlaying = false;
                    Raise(finished);
                }
                break;
            case Play::ReverseLoop:
                if (progress <= 0)
                {
                    progress = lastProgress = 1;
                    Raise(wrapped);
                }
                progress -= step;
                break;
            case Play::PingPong:
                progress += step * bounceDirection;
                if (progress >= 1.0f)
                {
                    progress = 1.0f - step;
                    lastProgress = 1;
                    bounceDirection = -1;
                    Raise(bounced);
                }
                if (progress <= 0)
                {
                    progress = step;
                    lastProgress = 0;
                    bounceDirection = 1;
                    Raise(bounced);
                }
                break;
            default: break;
        }
        if (blendOrientationChanges)
        {
            if (orientationBlendTimer < orientationBlendTime)
                orientationBlendTimer += dt;
            else
                orientationBlendTimer = orientationBlendTime;
        }
    }
    progress = Mathf::Clamp01(progress);
}

void CameraPathAnimator::ReportPassedControlPoints()
{
    if (progress == lastProgress || Path() == nullptr)
        return;
    if (std::fabs(progress - lastProgress) <= 0.999f)
    {
        const float lo = Mathf::Min(progress, lastProgress), hi = Mathf::Max(progress, lastProgress);
        for (int32_t i = 0; i < path->get_controlPointCount(); ++i)
        {
            Ref<CameraPathControlPoint> point = path->GetPoint(i);
            if (point == nullptr)
                continue;
            const float pct = point->percentage;
            if (lo <= pct && pct <= hi)
            {
                Raise(controlPointPassed);
                if (Ref<CameraPathAnimatorIndexEvent> handler = controlPointPassedIndex)
                    handler->Invoke(i);
            }
        }
    }
    lastProgress = progress;
}

void CameraPathAnimator::RunLists()
{
    if (Path() != nullptr)
        path->RunListsAt(progress);
}

// ---- [Orientation] ----

Quaternion CameraPathAnimator::BlendedOrientation(float p, bool ignoreNormalisation)
{
    Quaternion q = OrientationFor(orientationMode, ignoreNormalisation, p);
    if (blendOrientationChanges && orientationBlendTimer < orientationBlendTime)
        q = Quaternion::Slerp(OrientationFor(previousOrientationMode, ignoreNormalisation, p), q,
                              Mathf::SmoothStep(0, 1, orientationBlendTimer / orientationBlendTime));
    return q * get_transform()->get_rotation();
}

Quaternion CameraPathAnimator::OrientationFor(CameraPathOrientationMode mode, bool ignoreNormalisation, float p)
{
    if (Path() == nullptr)
        return Quaternion::get_identity();
    auto tiltRoll = [&]() { return Quaternion::Euler(get_transform()->get_forward() * -path->TiltAt(p)); };
    switch (mode)
    {
        case Mode::PathRotations: return path->RotationAt(p, ignoreNormalisation);
        case Mode::LookAtTarget:
        {
            const Vector3 at = path->PositionAt(p, false);
            const Vector3 direction = lookTarget != nullptr ? lookTarget->get_position() - at : Vector3(0, 0, 1);
            return Quaternion::LookRotation(direction, lookUp);
        }
        case Mode::PointerLook:
            return Quaternion::LookRotation(path->DirectionAt(p)) *
                   (QuellinEngine::Application::get_isPlaying() ? PointerLookRotation() : tiltRoll());
        case Mode::FollowPath: return Quaternion::LookRotation(path->DirectionAt(p)) * tiltRoll();
        case Mode::FollowPathReversed: return Quaternion::LookRotation(path->DirectionAt(p) * -1.0f) * tiltRoll();
        case Mode::TargetFromPath:
        {
            if (lookTarget == nullptr)
                return Quaternion::get_identity();
            const Vector3 target = lookTarget->get_position();
            const float n = path->NearestPercentage(target, false, 4);
            const Vector3 at = path->PositionAt(Mathf::Clamp01(n + lookAhead), false);
            return Quaternion::LookRotation(target - at);
        }
        case Mode::WorldForward: return Quaternion::LookRotation(Vector3(0, 0, 1));
        case Mode::FixedDirection: return Quaternion::LookRotation(fixedLookDirection);
        case Mode::None: return movedObject != nullptr ? movedObject->get_rotation() : Quaternion::get_identity();
    }
    return Quaternion::get_identity();
}

Quaternion CameraPathAnimator::PointerLookRotation()
{
    if (movedObject == nullptr)
        return Quaternion::get_identity();
    const float w = float(QuellinEngine::Screen::get_width());
    const float h = float(QuellinEngine::Screen::get_height());
    if (!(w > 0) || !(h > 0))
        return Quaternion::get_identity();
    const Vector3 pointer = QuellinEngine::Input::get_mousePosition();
    const float yaw = (pointer.x - w / 2) / w * 180.0f;
    const float pitch = Mathf::Clamp((h - pointer.y - h / 2) / h * 180.0f, minimumPitch, maximumPitch);
    return Quaternion::Euler(Vector3(pitch, yaw, 0));
}

// ---- [Hand-over] ----

void CameraPathAnimator::HandOverToNextPath()
{
    if (Path() == nullptr || path->nextPath == nullptr)
        return;
    Ref<CameraPathAnimator> next = path->nextPath->GetComponent<CameraPathAnimator>();
    if (next == nullptr)
        Debug::LogWarning("Camera path animator: the following path has no animator; the run ends here"_s,
                          Ref<QuellinEngine::Object>(this));
    else
    {
        const float s = path->continueIntoNextPath ? std::fmod(progress, 1.0f) : 0.0f;
        next->Seek(s);
        next->Play();
    }
    isPlaying = false;
    progress = 0;
    Raise(stopped);
}
} // namespace Game

SCRIPT_REFLECT(Game::CameraPathAnimator, "Game", SCRIPT_FIELD(minimumSpeed), SCRIPT_FIELD(lookTarget),
               SCRIPT_FIELD(path), SCRIPT_FIELD(autoPlay), SCRIPT_FIELD(movedObject), SCRIPT_FIELD(movedCamera),
               SCRIPT_FIELD(hasCamera), SCRIPT_FIELD(isPlaying), SCRIPT_FIELD(playMode), SCRIPT_FIELD(orientationMode),
               SCRIPT_FIELD(blendOrientationChanges), SCRIPT_FIELD(orientationBlendTime),
               SCRIPT_FIELD(orientationBlendTimer), SCRIPT_FIELD(previousOrientationMode),
               SCRIPT_FIELD(bounceDirection), SCRIPT_FIELD(fixedLookDirection), SCRIPT_FIELD(disableNormalisation),
               SCRIPT_FIELD(runTime), SCRIPT_FIELD(baseSpeed), SCRIPT_FIELD(progress), SCRIPT_FIELD(lastProgress),
               SCRIPT_FIELD(lookAhead), SCRIPT_FIELD(waitTime), SCRIPT_FIELD(startProgress), SCRIPT_FIELD(lookUp),
               SCRIPT_FIELD(minimumPitch), SCRIPT_FIELD(maximumPitch), SCRIPT_FIELD(previewMode),
               SCRIPT_FIELD(savedPosition), SCRIPT_FIELD(savedRotation), SCRIPT_FIELD(showPreview),
               SCRIPT_FIELD(showScenePreview), SCRIPT_FIELD(previewScale), SCRIPT_PRIVATE_FIELD(started),
               SCRIPT_PRIVATE_FIELD(paused), SCRIPT_PRIVATE_FIELD(stopped), SCRIPT_PRIVATE_FIELD(finished),
               SCRIPT_PRIVATE_FIELD(wrapped), SCRIPT_PRIVATE_FIELD(bounced), SCRIPT_PRIVATE_FIELD(controlPointPassed),
               SCRIPT_PRIVATE_FIELD(controlPointPassedIndex), SCRIPT_PRIVATE_FIELD(namedEvent),
               SCRIPT_PRIVATE_FIELD(missingPathReported), SCRIPT_METHOD(Play), SCRIPT_METHOD(Pause),
               SCRIPT_METHOD(Stop), SCRIPT_METHOD(Seek), SCRIPT_METHOD(ReverseDirection));
