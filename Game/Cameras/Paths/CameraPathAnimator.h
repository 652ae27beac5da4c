#pragma once
// CameraPathAnimator: flies an object (usually a camera rig) along the CameraPath on its own game
// object. Each frame it places the object at the path position of `progress`, turns it by one of
// nine orientation modes, sets the camera's field of view or orthographic size from the path,
// lets the path's event and pause lists fire, and advances `progress` by one of six play modes.
// At the end of a path with a following path it hands over to that path's animator.
//
//     Ref<CameraPathAnimator> a = pathObject->AddComponent<CameraPathAnimator>();
//     a->movedObject = rig->get_transform();
//     a->add_NamedEvent(handler);      // the path's broadcast event points
//     a->Play();                       // or autoPlay at start
//     a->Seek(0.5f);                   // places the object at once, even while paused
//
// The frame step runs in LateUpdate when the moved object carries a camera (after the camera's
// own moves), else in Update. Main thread only.
#include <cstdint>

#include "Game/Cameras/Paths/CameraPath.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

SCRIPT_DELEGATE(CameraPathAnimatorEvent, "Game", void());
SCRIPT_DELEGATE(CameraPathAnimatorIndexEvent, "Game", void(int32_t));

enum class CameraPathPlayMode : int32_t
{
    Forward = 0,
    Loop = 1,
    Reverse = 2,
    ReverseLoop = 3,
    PingPong = 4,
    Stationary = 5,
};
SCRIPT_ENUM(CameraPathPlayMode, "Game", Forward, Loop, Reverse, ReverseLoop, PingPong, Stationary);

enum class CameraPathOrientationMode : int32_t
{
    PathRotations = 0,
    LookAtTarget = 1,
    PointerLook = 2,
    FollowPath = 3,
    FollowPathReversed = 4,
    TargetFromPath = 5,
    WorldForward = 6,
    FixedDirection = 7,
    None = 8,
};
SCRIPT_ENUM(CameraPathOrientationMode, "Game", PathRotations, LookAtTarget, PointerLook, FollowPath, FollowPathReversed,
            TargetFromPath, WorldForward, FixedDirection, None);

class CameraPathAnimator : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraPathAnimator, QuellinEngine::CodeBehaviour);

public:
    using Vector3 = QuellinEngine::Vector3;
    using Quaternion = QuellinEngine::Quaternion;
    using Transform = QuellinEngine::Transform;

    // ---- Fields, in declaration order ----
    float minimumSpeed;
    Ref<Transform> lookTarget;
    Ref<CameraPath> path;
    bool autoPlay;
    Ref<Transform> movedObject;
    Ref<QuellinEngine::Camera> movedCamera;
    bool hasCamera;
    bool isPlaying;
    CameraPathPlayMode playMode;
    CameraPathOrientationMode orientationMode;
    bool blendOrientationChanges;
    float orientationBlendTime;
    float orientationBlendTimer;
    CameraPathOrientationMode previousOrientationMode;
    float bounceDirection;
    Vector3 fixedLookDirection;
    bool disableNormalisation;
    float runTime;
    float baseSpeed;
    float progress;
    float lastProgress;
    float lookAhead;
    float waitTime;
    float startProgress;
    Vector3 lookUp;
    float minimumPitch;
    float maximumPitch;
    bool previewMode;
    Vector3 savedPosition;
    Quaternion savedRotation;
    // Stored editor settings, read by nothing at run time.
    bool showPreview;
    bool showScenePreview;
    float previewScale;

    void ctor();

    // ---- Engine entry points ----
    void Awake();      // set-up
    void OnEnable();   // activation
    void Start();      // Play when autoPlay
    void Update();     // frame update A: objects without a camera
    void LateUpdate(); // frame update B: cameras, after their own moves

    // ---- Commands ----
    void Play();
    void Pause();
    void Stop();
    void Seek(float value);
    void ReverseDirection();

    // ---- Properties ----
    bool get_isPlaying() const { return isPlaying; }
    float get_progress() const { return progress; }
    bool get_runsBackwards() const;
    bool get_bouncingForward() const { return bounceDirection == 1.0f; }
    float get_elapsedTime() const { return runTime * progress; }
    void set_baseSpeed(float value);
    void set_runTime(float value);
    void set_orientationMode(CameraPathOrientationMode value);
    void set_disableNormalisation(bool value);
    void set_previewMode(bool value);

    // ---- Events ----
    void add_Started(Ref<CameraPathAnimatorEvent> h);
    void remove_Started(Ref<CameraPathAnimatorEvent> h);
    void add_Paused(Ref<CameraPathAnimatorEvent> h);
    void remove_Paused(Ref<CameraPathAnimatorEvent> h);
    void add_Stopped(Ref<CameraPathAnimatorEvent> h);
    void remove_Stopped(Ref<CameraPathAnimatorEvent> h);
    void add_Finished(Ref<CameraPathAnimatorEvent> h);
    void remove_Finished(Ref<CameraPathAnimatorEvent> h);
    void add_Wrapped(Ref<CameraPathAnimatorEvent> h);
    void remove_Wrapped(Ref<CameraPathAnimatorEvent> h);
    void add_Bounced(Ref<CameraPathAnimatorEvent> h);
    void remove_Bounced(Ref<CameraPathAnimatorEvent> h);
    void add_ControlPointPassed(Ref<CameraPathAnimatorEvent> h);
    void remove_ControlPointPassed(Ref<CameraPathAnimatorEvent> h);
    void add_ControlPointPassedIndex(Ref<CameraPathAnimatorIndexEvent> h);
    void remove_ControlPointPassedIndex(Ref<CameraPathAnimatorIndexEvent> h);
    void add_NamedEvent(Ref<CameraPathNamedEvent> h);
    void remove_NamedEvent(Ref<CameraPathNamedEvent> h);

    // ---- The path's lists ----
    void AddPathListeners();
    void OnNamedEvent(Ref<System::String> name);
    void OnPausePoint(float duration);

    // ---- Frames ----
    bool RefreshHasCamera();
    void FrameStep();
    void ApplyProgress();
    void AdvanceProgress(bool advance);
    void AdvanceProgress() { AdvanceProgress(true); }
    void ReportPassedControlPoints();
    void RunLists();
    Quaternion BlendedOrientation(float p, bool ignoreNormalisation);
    Quaternion OrientationFor(CameraPathOrientationMode mode, bool ignoreNormalisation, float p);
    Quaternion PointerLookRotation();
    void HandOverToNextPath();

    // The path on this object (looked up when missing), or null.
    Ref<CameraPath> Path();

private:
    Ref<CameraPathAnimatorEvent> started, paused, stopped, finished, wrapped, bounced, controlPointPassed;
    Ref<CameraPathAnimatorIndexEvent> controlPointPassedIndex;
    Ref<CameraPathNamedEvent> namedEvent;
    bool missingPathReported;

    void Raise(const Ref<CameraPathAnimatorEvent>& e);
};
} // namespace Game
