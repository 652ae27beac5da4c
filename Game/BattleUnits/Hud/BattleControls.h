#pragma once
// BattleControls: the battle scene's input behaviour. Touch gestures select units and move the
// camera, the battle HUD's buttons, toggles and sliders and the unit-list entries send the
// player's actions here, the match network side replays the peer's through the ...FromNetwork
// variants, and the in-game console reaches the same operations by typed lines. Each relay makes
// one call on the battle manager (or the HUD, or the camera), guarded where it says by the local
// turn (the manager's `interactive`) and by the manager's input block. The behaviour sits in the
// battle scene and is reached through `Instance`, set when it wakes.
//
//     BattleControls::get_Instance()->SelectUnitIfActive(entry->unitId);
//     Console::Execute("heading 45"_s);      // the same SetHeading the compass drag makes
//
// Gestures (while enabled): a tap selects the unit its ray picked (not while the turn banner's
// start is pending); a one-finger drag orbits the camera unless a pinch has started since the last
// pinch end; a pinch zooms. A finished swipe does nothing.
//
// Console commands (from wake-up to destruction): "status", "units", "select i", "helm",
// "heading deg", "power v", "turret i", "aim deg v", "fire", "endturn", "concede",
// "screenshot file" and "quit", each through the operation the HUD's control for it uses. While
// the behaviour lives, the console's "wait" holds until the battle is over or a local turn stands
// ready: its banner gone, input not blocked.
//
// Indices from relays, console lines or the peer outside the manager's unit list log one warning
// and change nothing. Main thread only.
#include <cstdint>

#include "Game/BattleFlow/Online/OnlineBattle.h"
#include "Kits/Packages/TouchControls/TouchGestures.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
class Slider;
class Toggle;
} // namespace QuellinEngine::UI

namespace Game
{
using scriptrt::Ref;
class BattleManager;

// What the controls ask of the battle camera and its fog of war; by default the scene's
// CameraController (nothing happens without one) and FogOfWar. Tests put a recording one in
// `BattleControls::S().camera`.
class BattleControlsCamera : public System::Object
{
    SCRIPT_CLASS(BattleControlsCamera, System::Object);

public:
    virtual void MoveTo(QuellinEngine::Vector3 target);
    virtual void Pan(float deltaX, float deltaY);
    virtual void Zoom(float amount);
    // True frees the camera for the player's input, false holds it.
    virtual void SetInputEnabled(bool enabled);
    virtual void SetAllowedInput(int32_t mode);
    virtual bool TryGetRigPosition(QuellinEngine::Vector3& position);
    // Whether the fog of war lets the camera show `position` (true without a fog).
    virtual bool IsPositionAllowed(QuellinEngine::Vector3 position);
};

class BattleControls : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleControls, QuellinEngine::CodeBehaviour);

public:
    using Gesture = TouchControls::Gesture;
    using GameObject = QuellinEngine::GameObject;
    using Vector3 = QuellinEngine::Vector3;

    static constexpr int32_t kOrbitMode = 3; // one-finger gestures orbit the camera
    static constexpr int32_t kZoomMode = 5;  // a two-finger zoom is in progress

    struct Statics
    {
        Ref<BattleControls> instance;
        Ref<BattleControlsCamera> camera; // null: the scene's CameraController
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<BattleControls> get_Instance() { return S().instance; }

    // ---- Scene fields ----
    Ref<GameObject> touchControlsObject; // the on-screen touch controls; shown outside VR only
    Ref<GameObject> networkObjectPrefab; // what the peer's power-up objects are made from
    int32_t gestureMode;
    Vector3 dragOrigin; // the heading drag's origin in screen pixels (z 0)

    // ---- Engine messages ----
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // ---- Gesture handlers ----
    void OnTap(Ref<Gesture> gesture);
    void OnSwipe(Ref<Gesture> gesture); // the package's one-finger drag: the orbit
    void OnPinchIn(Ref<Gesture> gesture);
    void OnPinchOut(Ref<Gesture> gesture);
    void OnPinchEnd(Ref<Gesture> gesture);
    // The three gestures the battle takes no action on: a finished swipe (the package's swipe
    // event), a twist and a long press.
    void OnSwipeEnd(Ref<Gesture> gesture) {}
    void OnTwist(Ref<Gesture> gesture) {}
    void OnLongPress(Ref<Gesture> gesture) {}

    // ---- Selection ----
    // The next (or previous) selectable unit of the manager's list after the selected one (from
    // index 0 without a selection), wrapping round: one the fog lets be seen, neither destroyed nor
    // out of the battle. Nothing happens when no unit qualifies.
    void CycleSelection(bool forward);
    // Selects the unit at `index` of the manager's units: not after the game over, not while input
    // is blocked, only on the local turn. The camera goes to the unit when the fog shows it; a
    // helm, turret or aim-view selection is cleared first.
    void SelectUnitAt(int32_t index);
    // The unit-list entries' click: on the local turn the selection is cleared, and an active unit
    // at `index` is selected (the camera goes to it).
    void SelectUnitIfActive(int32_t index);
    // The peer selected the unit at `index`: the manager takes it as the selected object.
    void SelectUnitFromNetwork(int32_t index);
    // The power-up list's buttons: the button's name is the power-up's index.
    void UsePowerUpNamed(Ref<GameObject> button);

    // ---- Heading by pointer ----
    void SetDragOrigin(Ref<QuellinEngine::Transform> origin);
    // The heading of the drag from `dragOrigin` to the pointer (the first touch, else the mouse),
    // measured clockwise from `dial`'s up axis on screen.
    void SetHeadingFromPointer(Ref<GameObject> dial);
    void SetHeadingFromScreenPoint(Ref<GameObject> dial, QuellinEngine::Vector2 pointer);
    // Degrees clockwise from `up` to `drag`, both on screen: 0 <= result < 360.
    static float DragHeading(Vector3 up, Vector3 drag);
    // +1, -1 or 0: the sign of (a × b) · n.
    static float SignedTurn(Vector3 a, Vector3 b, Vector3 n);
    // The on-screen stick gives no vector: the heading is set to 0.
    void SetHeadingFromStick(Ref<GameObject> stick);

    // ---- Orders, options and leaving ----
    // The camera rig's point on the water becomes the order's target.
    void ConfirmTarget();
    // On the local turn back to the menu; otherwise a notice and the options window toggles.
    void ExitBattle();
    void ToggleOptions(); // the options window; the camera is held while it is open
    void AskConcede();    // the options window closes and the concede question shows
    // The question hides; unless concede is blocked the battle is surrendered (online the peer is
    // told first).
    void ConfirmConcede();
    void SetMusicVolume(Ref<QuellinEngine::UI::Slider> slider);
    // A speed option toggle (its object's name is the option; not online); the toggle's companion
    // behaviour is enabled exactly when it is on.
    void ApplyOptionToggle(Ref<QuellinEngine::UI::Toggle> toggle);

    // ---- One call each (local: only on the local turn; unblocked: not while input is blocked) ----
    void ZoomIn();                    // camera zoom 500
    void ZoomOut();                   // camera zoom -500
    void TurnRight(bool fast);        // local; heading step +0.1
    void TurnLeft(bool fast);         // local; heading step -0.1
    void RaiseElevation(bool fast);   // local; elevation step +1
    void LowerElevation(bool fast);   // local; elevation step -1
    void SelectHelm();                // the ship's move mode
    void DeselectTurret();            // back to the turret mode
    void EnterAimView();              // the overview on
    void LeaveAimView();              // the overview off
    void SelectTurret(int32_t index); // the slot's turret
    void SelectTurretFromNetwork(int32_t index);
    void SelectSpecial(int32_t index); // the slot's launcher
    void SelectSpecialFromNetwork(int32_t index);
    void ApplyThrottleFromSlider(); // the HUD throttle's value as the power
    void Fire();
    void SignalShip();          // the selected ship's unit command
    void ToggleOption();        // every turret's option
    void ToggleOptionAndFire(); // the option, then fire
    void ClearSelection();
    void SpecialCommandA();
    void SpecialCommandAFromNetwork();
    void SpecialCommandB();
    void SpecialCommandBFromNetwork();
    void SpecialCommandC();
    void SpecialCommandCFromNetwork();
    void OpenPowerUps();    // unblocked
    void HidePowerUpInfo(); // the HUD's power-up info off
    void ClosePowerUpList();
    void ReapplyHeading();
    void ReapplyElevation();
    void EndTurn();           // unblocked; the next turn
    void CancelTimedAction(); // the turn begins without waiting for its banner
    void FocusSelected();     // the camera to the selected object
    void ToggleUnitListSize();
    void OpenRulesPanel();
    void CloseRulesPanel();
    void CloseTextPanel();
    void LeaveToMenu();
    // The game-over window's continue: the next progress notice while any is queued, else the
    // way back to the menu.
    void LeaveOrContinue();

    // ---- Online (game mode 3) ----
    // The match's receivers reach these through the registered BattleControlsNetwork.
    void RegisterNetworkControls(bool on);
    // The host's crates replace this device's, made from `networkObjectPrefab` (the peer's bad
    // records refused with one warning); the power-up button shows when the current player
    // holds any.
    void SpawnNetworkObjects(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records);
    // The peer fired: a power-up order gives the selected ship its selection back first.
    void FireFromNetwork();
    // The disconnect window's leave (through the HUD's relay): with fewer than two players left in
    // the room, unless the battle is over, the game over with the match's result; with two or
    // more, this side concedes.
    void OnPlayerLeft();

    // ---- Console commands ----
    Ref<System::String> CommandStatus();
    Ref<System::String> CommandUnits();
    Ref<System::String> CommandSelect(int32_t index);
    Ref<System::String> CommandHelm();
    Ref<System::String> CommandHeading(float degrees);
    Ref<System::String> CommandPower(float value);
    Ref<System::String> CommandTurret(int32_t index);
    Ref<System::String> CommandAim(float degrees, float value);
    Ref<System::String> CommandFire();
    Ref<System::String> CommandEndTurn();
    Ref<System::String> CommandConcede();
    // Written at the end of the frame as a PNG inside the persistent data folder; a name with a
    // path separator or ".." is refused.
    Ref<System::String> CommandScreenshot(Ref<System::String> file);
    Ref<System::String> CommandQuit();
    // Whether a console "wait" may go on: the battle is over, or a local turn stands ready.
    static bool ConsoleMayGoOn();

private:
    static Ref<BattleManager> LocalManager();
    static Ref<BattleControlsCamera> Camera();
    static Ref<GameObject> CheckedUnit(const Ref<BattleManager>& manager, int32_t index, const char* operation);
    void Subscribe(bool on);
    // The manager's heading, from a console line or the compass, on the local turn.
    void SetHeading(float degrees);
    void SetPower(float value);
    Ref<System::Collections::IEnumerator> CaptureAtEndOfFrame(Ref<System::String> path);

    Ref<TouchControls::GestureHandler> tapHandler, swipeHandler, swipeEndHandler, pinchInHandler, pinchOutHandler,
        pinchEndHandler;
};
} // namespace Game
