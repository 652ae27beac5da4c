#pragma once
// VrPointerInputModule: the VR viewing mode's input. Controller 0 is the left hand, 1 the right.
// The right controller points: a generated, non-rendering camera sits on `pointerOrigin` every
// frame; its view ray is cast through the scene's UI event system first (every canvas gets that
// camera as its world camera at start, so world-space canvases are hit) and, when no UI element is
// under it, into the 3D world. On the UI the trigger works as a mouse button does: hover (enter and
// exit), press (down, with the click delivered at once), release (up), drag and drop; the
// selected object gets its update event every frame. Lists scroll through the static events, never
// through the UI's scroll event. By layer, scene mode and buttons the world ray
// selects units or fleet slots, aims the selected unit, places the target marker and teleports
// the rig. Around it: the menu button, grip dragging of the rig or the fleet list, two-handed
// scaling of the rig, scrolling through the static PointerEvent / HorizontalPointerEvent from the
// left pad or stick, and press-and-hold messages to the battle's directional-command receiver.
//
//     VrPointerInputModule::add_PointerEvent(handler);   // a list scrolls by the amount
//     VrPointerInputModule::S().Instance->BlockWorldSelectUntilRelease();
//
// It processes itself in Update while `selfProcess` is set (`SetProcessedByEventSystem(false)`).
// The scene's HUD and menu controllers are reached through IVrSceneActions; without them those
// steps do nothing. Main thread only, except adding and removing the two events' handlers.
#include <cstdint>

#include "Kits/Packages/VrController/VrController.h"
#include "ScriptUI/EventSystems/EventInfo.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

SCRIPT_DELEGATE(VrPointerEventHandler, "Game", void(float));
SCRIPT_DELEGATE(VrHorizontalPointerEventHandler, "Game", void(float));

enum class HoldDirection : int32_t
{
    None = 0,
    Up = 1,
    Down = 2,
    Right = 3,
    Left = 4,
};
SCRIPT_ENUM(HoldDirection, "Game", None, Up, Down, Right, Left);

class VrPointerInputModule : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrPointerInputModule, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;
    using RaycastHit = QuellinEngine::RaycastHit;

    struct Statics
    {
        Ref<VrPointerInputModule> Instance;
        Ref<VrPointerEventHandler> PointerEvent;
        Ref<VrHorizontalPointerEventHandler> HorizontalPointerEvent;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // Engine layers of the world ray.
    static constexpr int32_t kSelectableLayer = 16;
    static constexpr int32_t kSurfaceLayerA = 9;
    static constexpr int32_t kSurfaceLayerB = 27;
    // The beam's length when the ray meets nothing that sets it.
    static constexpr float kFullBeam = 100.0f;
    // The sea's level, where the ray meets the open sea when no surface collider is under it.
    static constexpr float kSeaLevel = 0.0f;
    // Stick deflection beyond which it scrolls, and beyond which it holds a direction.
    static constexpr float kScrollDeadZone = 0.2f;
    static constexpr float kHoldThreshold = 0.5f;

    // ---- Fields, in declaration order ----
    float cursorScale;
    float normalCursorScale;
    float nearCursorScale;
    float scrollSpeed;
    bool usesThumbstick;
    bool guiHit;
    bool buttonUsed;
    Ref<scriptrt::Array<Ref<Transform>>> cursors;
    Ref<scriptrt::Array<Ref<GameObject>>> hoveredObjects;
    Ref<scriptrt::Array<Ref<GameObject>>> pressedObjects;
    Ref<scriptrt::Array<Ref<GameObject>>> draggedObjects;
    // Per controller, made on first use and reset afterwards.
    Ref<scriptrt::Array<Ref<QuellinEngine::EventSystems::PointerEventInfo>>> pointerData;
    // The event system's raycast results of one cast (empty between casts).
    Ref<System::Collections::Generic::List<QuellinEngine::EventSystems::RaycastResult>> raycastCache;
    bool initialized;
    Ref<GameObject> pointerOrigin;
    Ref<QuellinEngine::Camera> uiCamera;
    Ref<VrController::VrControllerManager> controllerManager;
    Ref<scriptrt::Array<Ref<VrController::VrTrackedObject>>> trackedControllers;
    Ref<scriptrt::Array<Ref<VrController::VrControllerDevice>>> controllerDevices;
    Ref<VrController::VrLaserPointer> laserPointer;
    float teleportCooldownTime;
    bool teleportCoolingDown;
    Ref<scriptrt::Array<Vector3>> lastControllerPositions;
    bool gripDragActive;
    float rigInverseScale;
    float lastPadY;
    float lastPadX;
    Ref<GameObject> holdTarget;
    HoldDirection holdDirection;
    float holdDelay;
    float holdRepeatRate;
    bool holding;
    float holdStartTime;
    float lastRepeatTime;
    bool battleMode;
    bool blockWorldSelect;
    bool selfProcess;

    void ctor();
    void Awake();
    void Start();
    void Update();
    void OnDisable() { holding = false; }
    void OnDestroy();

    // ---- Events (any thread) ----
    static void add_PointerEvent(Ref<VrPointerEventHandler> handler);
    static void remove_PointerEvent(Ref<VrPointerEventHandler> handler);
    static void add_HorizontalPointerEvent(Ref<VrHorizontalPointerEventHandler> handler);
    static void remove_HorizontalPointerEvent(Ref<VrHorizontalPointerEventHandler> handler);
    static void RaisePointerEvent(float amount);
    static void RaiseHorizontalPointerEvent(float amount);

    // Whether a headset model text selects stick behaviour (instead of the touch pad's).
    static bool UsesThumbstickFor(Ref<System::String> model);
    // The name of the press-and-hold message of a direction ("" for None).
    static Ref<System::String> HoldMessage(HoldDirection direction);

    void SetProcessedByEventSystem(bool value) { selfProcess = !value; }
    void UseNormalCursorScale() { cursorScale = normalCursorScale; }
    void UseNearCursorScale() { cursorScale = nearCursorScale; }
    void BlockWorldSelectUntilRelease() { blockWorldSelect = true; }

    // ---- Per frame ----
    void Process();
    void PlaceUiCamera();
    void UpdateControllers();
    // The UI under the controller's ray (the nearest hit of the event system's raycasters) as the
    // pointer's current raycast; true when there is one. False without an event system.
    bool RaycastUi(int32_t controller);
    // Whether a UI raycast's result can be under the controller's ray: not a screen-space canvas's.
    static bool SeenByTheRay(const QuellinEngine::EventSystems::RaycastResult& result);
    // The selected object of the event system: made `target` when it or a parent selects, cleared.
    void Select(Ref<GameObject> target);
    void ClearSelection();
    // The update event to the selected object; whether a receiver used it.
    bool SendUpdateEventToSelectedObject();
    bool RaycastWorld(int32_t controller);
    // Where a ray from `origin` along `direction` meets the sea's level (world y kSeaLevel), as a
    // hit without a collider (its distance squared, as the world ray orders hits); false for a
    // ray that does not go down to it.
    static bool SeaLevelHit(Vector3 origin, Vector3 direction, RaycastHit& hit);
    Ref<System::Collections::IEnumerator> TeleportCooldown();
    void StartPressAndHold(HoldDirection direction);

    // ---- Button queries (false for a controller without a device) ----
    bool TriggerDown(int32_t c) { return Query(c, kTriggerId, kDown); }
    bool TriggerHeld(int32_t c) { return Query(c, kTriggerId, kHeld); }
    bool TriggerUp(int32_t c) { return Query(c, kTriggerId, kUp); }
    bool PadDown(int32_t c) { return Query(c, kPadId, kDown); }
    bool PadHeld(int32_t c) { return Query(c, kPadId, kHeld); }
    bool PadUp(int32_t c) { return Query(c, kPadId, kUp); }
    bool GripDown(int32_t c) { return Query(c, kGripId, kDown); }
    bool GripHeld(int32_t c) { return Query(c, kGripId, kHeld); }
    bool GripUp(int32_t c) { return Query(c, kGripId, kUp); }
    bool MenuDown(int32_t c) { return Query(c, kMenuId, kDown); }
    bool PadTouchDown(int32_t c) { return Query(c, kPadId, kTouchDown); }
    bool PadTouched(int32_t c) { return Query(c, kPadId, kTouched); }
    bool PadTouchUp(int32_t c) { return Query(c, kPadId, kTouchUp); }

private:
    static constexpr int32_t kMenuId = VrController::VrButton::kApplicationMenu;
    static constexpr int32_t kGripId = VrController::VrButton::kGrip;
    static constexpr int32_t kPadId = VrController::VrButton::kPad;
    static constexpr int32_t kTriggerId = VrController::VrButton::kTrigger;
    enum QueryKind
    {
        kDown,
        kHeld,
        kUp,
        kTouchDown,
        kTouched,
        kTouchUp,
    };
    bool Query(int32_t controller, int32_t button, QueryKind kind);
    Ref<VrController::VrTrackedObject> Tracked(int32_t controller);
    Vector3 ControllerLocalPosition(int32_t controller);
    void ReadPad(int32_t controller, float& x, float& y);
    int32_t SceneMode();
    void RefreshRigInverseScale();
    void SetBeam(float length);
    // The surface steps of the world ray at a surface hit: heading and marker, teleport.
    void PointAtSurface(int32_t controller, const RaycastHit& hit, Vector3 origin, Vector3 direction);

    void ProcessRight();
    void PointerButtons(int32_t controller);
    // Exit events up from the last entered object and enter events down to `target` (the shared
    // ancestors keep theirs).
    void ExitAndEnter(const Ref<QuellinEngine::EventSystems::PointerEventInfo>& data, Ref<GameObject> target);
    Ref<QuellinEngine::EventSystems::PointerEventInfo> PointerData(int32_t controller);
    void ProcessLeft();
    void MenuButton(int32_t controller);
    void GripDrag(int32_t controller);
    void LeftPad();
    void LeftPadClicks();
    void TwoHandedZoom();
    void RepeatHold();
    void SendHold(bool repeat, int32_t times);
};
} // namespace Game
