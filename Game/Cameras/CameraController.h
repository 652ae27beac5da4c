#pragma once
// CameraController: the battle camera. It owns a three-level rig: the rig root moves over the sea
// in the horizontal plane, the pivot under it gives pitch and yaw by its local rotation, and the
// camera under the pivot sits at a (negative) local z, its distance. Gestures pan the root and
// zoom the camera; the battle flow switches modes, flies the rig to points and units, shakes it
// and blocks input. Moves are HashTween runs whose callbacks come back here by method name.
//
//     Ref<CameraController> camera = CameraController::get_Instance();   // placed in the scene
//     camera->MoveTo(ship->get_transform()->get_position());             // 500-2000 units a second
//     camera->EnterCommandView();                                       // mode 1, looking down
//     camera->Zoom(500);                                                // nearer, within the limits
//
// The controller is also a battle view: the battle manager's camera steps arrive as view calls
// (focus view, overview, moves, shakes), and units ask it for the battle area, which is the root's
// free bounds (`freeBoundsX`, `freeBoundsZ`). Every zoom change is published on `CameraEvent`.
// A view whose objects stand outside the scene's bounds (the fleet builder's row of slots) holds
// their area on the controller while it is open, so the rig can reach them in every mode.
// The scene's fog is not switched yet (no scene fog in the engine): the pitch watch only hides and
// shows `pitchObject` and `cameraEffect`. ToggleFogOfWar switches the fog of war.
// Main thread only, except adding and removing `CameraEvent` handlers.
#include <cstdint>

#include "Game/BattleFlow/IBattleView.h"
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/String.h"

namespace Game
{
SCRIPT_DELEGATE(CameraControllerEventHandler, "Game", void(float, float));

enum class CameraMode : int32_t
{
    Free = 0,
    Command = 1,
    UnitSide = 2,
    UnitTopDown = 3,
    Tilted = 4,
    Overview = 5,
};
SCRIPT_ENUM(CameraMode, "Game", Free, Command, UnitSide, UnitTopDown, Tilted, Overview);

class CameraController : public LookupSingleton<CameraController>, public IBattleView
{
    SCRIPT_CLASS(CameraController, LookupSingleton<CameraController>);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    // The completion of MoveToTarget: `message` is sent to `targetObject` (no receiver needed).
    struct MoveToCompleteParams
    {
        SCRIPT_STRUCT(MoveToCompleteParams);

        Ref<GameObject> targetObject;
        Ref<System::String> message;
    };

    struct Statics
    {
        Ref<CameraControllerEventHandler> CameraEvent;
    };
    static Statics& Events()
    {
        static Statics s;
        return s;
    }

    // Flights at a speed go at the distance per second, kept within these (units per second).
    static constexpr float kMinFlightSpeed = 500.0f;
    static constexpr float kMaxFlightSpeed = 2000.0f;
    // The pivot pitch (degrees) below which the fog comes on, above which it goes off again.
    static constexpr float kFogPitch = 35.0f;
    // The free bounds are applied with this margin.
    static constexpr float kFreeMargin = 1.1f;

    // The names of the rig's pivot and camera children.
    static Ref<System::String> PivotName();
    static Ref<System::String> CameraName();

    // ---- Fields, in declaration order ----
    Ref<Transform> rigRoot;
    Ref<QuellinEngine::Behaviour> cameraEffect;
    float freeBoundsX, freeBoundsZ;     // half extents of the root's area outside modes 3 and 5
    float lockedBoundsX, lockedBoundsZ; // modes 3 and 5: x in [0, X], z in [-Z, Z]
    float zoomRatio;
    float farZoomZ;
    float nearZoomZ;
    Ref<GameObject> pitchObject; // hidden while the camera looks low; set in the scene
    Ref<GameObject> startupObject;
    bool inputEnabled;
    int32_t allowedInput; // 0 none, 1 pan, 2 zoom, 3 both
    float lookSmoothTime;
    Vector3 lookVelocity;
    Ref<Transform> cameraTransform;
    Ref<Transform> pivotTransform;
    float zoomReference;
    float midZoomZ;
    float panSpeed;
    float zoomSpeed;
    Vector3 savedCameraLocalPosition;
    Vector3 savedCameraLocalEuler;
    Vector3 savedPivotLocalEuler;
    Ref<System::Collections::Generic::Dictionary<int32_t, Vector3>> modeAngles;
    int32_t mode;
    bool lookPending;
    Vector3 lookTarget;
    bool fogOnBelowPitch;
    bool fogOffAbovePitch;
    // The held area (HoldArea): its holder, null while none is held, and its corners on x and z.
    Ref<System::Object> areaHolder;
    Vector3 heldAreaMin;
    Vector3 heldAreaMax;
    // What the flight after a salvo invokes when it arrives; null while none is under way.
    Ref<System::Action> salvoArrived;

    void ctor();
    // Both start-up steps run in Awake, so the set-up's Start finds the rig ready.
    void Awake();
    void OnDestroy();
    void Update();

    // ---- Events (any thread) ----
    static void add_CameraEvent(Ref<CameraControllerEventHandler> handler);
    static void remove_CameraEvent(Ref<CameraControllerEventHandler> handler);

    // ---- Start-up (both run before the first frame; each also alone) ----
    // Finds the pivot and camera, saves their poses, builds `modeAngles`, mode 0.
    void InitRig();
    // Pan and zoom speeds by screen density, device generation and scene mode.
    void InitSpeeds();
    static void SpeedsFor(float dpi, int32_t generation, int32_t sceneMode, float& pan, float& zoom);

    // ---- Input ----
    void set_InputEnabled(bool value) { inputEnabled = value; }
    void set_AllowedInput(int32_t value) { allowedInput = value; }
    // Drag delta in screen units.
    void Pan(float deltaX, float deltaY);
    // Positive moves nearer.
    void Zoom(float amount);
    void ToggleZoom();
    // Switches the fog of war on or off, the fog pass on the camera's object with it when present;
    // the manager's new state as text ("True" / "False"). Without a manager nothing switches and
    // the answer is "False".
    Ref<System::String> ToggleFogOfWar();
    void SetLookTarget(Vector3 target);

    // ---- Placing the rig ----
    void SetRootXZ(Vector3 position);
    // The root at `position` (its x and z) and the camera at `distance`; a flight or zoom of the
    // rig under way ends first, so the place holds.
    void SetView(Vector3 position, float distance);
    void SaveCameraState();
    // The mode's bounds, widened while an area is held to the box that spans them and that area.
    Vector3 ClampToBounds(Vector3 p);
    void ClampRoot();
    // The root may also go anywhere within the box of `a` and `b` (x and z; y is ignored) until
    // `holder` releases it; a later hold replaces an earlier one. A release by anyone but the
    // current holder changes nothing, so a view closed late cannot take its successor's area.
    void HoldArea(Ref<System::Object> holder, Vector3 a, Vector3 b);
    void ReleaseArea(Ref<System::Object> holder);
    void NotifyZoom();
    void FocusOn(Ref<Transform> target, bool resetDistance);
    void MoveRig(Vector3 localPosition);
    void RotatePivot(Vector3 localEuler);

    // ---- Flights ----
    // Root to (x, 0, z) at clamp(distance, 500, 2000) units per second.
    void MoveTo(Vector3 target);
    void MoveToTarget(MoveToCompleteParams onComplete, Vector3 target, float delay);
    void FlyTo(int32_t newMode, Vector3 target, float distance, float duration);
    void FlyToAtSpeed(int32_t newMode, Vector3 target, float distance);
    void Shake(float amount);
    // Tween callbacks.
    void OnMoveToStart() {}
    void OnMoveToComplete(MoveToCompleteParams p);
    // Seconds a flight at speed from `from` to `to` takes.
    static float FlightSeconds(Vector3 from, Vector3 to);

    // ---- Modes ----
    void SetMode(int32_t newMode);
    void EnterFreeMode() { SetMode(0); }
    void EnterCommandView();
    void EnterOverviewMode();
    void EnterUnitSideMode(Ref<Transform> unit);
    void FollowUnit(Ref<Transform> unit);

    // ---- The battle manager's view calls ----
    // Mode 0 changes the camera mode; the manager's other values, and 0 once the battle is over,
    // are what input the player may give (`allowedInput`).
    void SetCameraMode(int32_t value) override;
    void ShowFocusView() override { EnterCommandView(); }
    void ShowOverview() override { EnterOverviewMode(); }
    void MoveCameraTo(Vector3 position) override { MoveTo(position); }
    // Ends a flight of the root under way (the move's start sends one) and asks for a look step.
    void TrackUnit(Vector3 position) override;
    // The aimed shell: its launch focuses the camera (FocusOn, at the focus distance), each frame
    // of its flight takes a look step toward it, and after the salvo the root flies back to
    // `position` once `delay` seconds have passed and invokes `done` on arrival (true: the camera
    // moves; false without a rig). A later flight of the root ends that one: its `done` is then
    // invoked at once, so the salvo's end never waits on a flight that will not arrive.
    void FollowShell(Ref<GameObject> shell) override;
    void LookAtShell(Vector3 position) override { SetLookTarget(position); }
    bool MoveCameraAfterSalvo(Vector3 position, float delay, Ref<System::Action> done) override;
    // The completion of the flight after a salvo (a tween callback).
    void OnSalvoMoveComplete();
    void ShakeCamera(float strength) override { Shake(strength); }
    // The view's camera lock: true frees the camera for the player's input, false holds it.
    void SetCameraInputLocked(bool locked) override { set_InputEnabled(locked); }
    bool TryGetCameraRigPosition(Vector3& position) override;
    bool TryGetBattleArea(QuellinEngine::Vector2& halfExtents) override;

private:
    void RaiseZoom(float localZ);
    // `extra` is made for this flight alone: it is filled in and becomes the tween's own table.
    void StartRootFlight(Vector3 target, Ref<System::Collections::Hashtable> extra);
    bool RigReady() const;
    // Stops the root's tweens; a flight after a salvo among them reports its end at once.
    void StopRoot();
};
} // namespace Game
