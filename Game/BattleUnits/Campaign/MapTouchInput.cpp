#include "Game/BattleUnits/Campaign/MapTouchInput.h"

#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/Cameras/CameraController.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using TouchControls::GestureHandler;
using TouchControls::TouchGestures;

void MapTouchInput::Awake()
{
    S().Instance = this;
    gestureState = kIdle;
}

void MapTouchInput::Start()
{
    Invoke("EnableControlsAfterOpening"_s, kControlsDelay);
}

void MapTouchInput::OnEnable()
{
    tap = scriptrt::Bind<&MapTouchInput::OnTap>(this);
    drag = scriptrt::Bind<&MapTouchInput::OnDrag>(this);
    swipe = scriptrt::Bind<&MapTouchInput::OnSwipe>(this);
    pinchIn = scriptrt::Bind<&MapTouchInput::OnPinchIn>(this);
    pinchOut = scriptrt::Bind<&MapTouchInput::OnPinchOut>(this);
    pinchEnd = scriptrt::Bind<&MapTouchInput::OnPinchEnd>(this);
    fleetView = scriptrt::Bind<&MapTouchInput::OnFleetViewChanged>(this);
    CampaignMapController::add_FleetViewChanged(fleetView);
    TouchGestures::add_OnTap(tap);
    TouchGestures::add_OnDrag(drag);
    TouchGestures::add_OnSwipe(swipe);
    TouchGestures::add_OnPinchIn(pinchIn);
    TouchGestures::add_OnPinchOut(pinchOut);
    TouchGestures::add_OnPinchEnd(pinchEnd);
}

void MapTouchInput::OnDisable()
{
    TouchGestures::remove_OnTap(tap);
    TouchGestures::remove_OnDrag(drag);
    TouchGestures::remove_OnSwipe(swipe);
    TouchGestures::remove_OnPinchIn(pinchIn);
    TouchGestures::remove_OnPinchOut(pinchOut);
    TouchGestures::remove_OnPinchEnd(pinchEnd);
    CampaignMapController::remove_FleetViewChanged(fleetView);
    fleetViewOpen = false;
}

void MapTouchInput::OnDestroy()
{
    if (S().Instance.get() == this)
        S().Instance = nullptr;
}

void MapTouchInput::EnableControls()
{
    MainSceneController::EnableControls();
}

void MapTouchInput::EnableControlsAfterOpening()
{
    EnableControls();
}

bool MapTouchInput::InputBlocked()
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    return map == nullptr || MainSceneController::get_Instance() == nullptr || map->isTurnTransition || map->isGameOver;
}

bool MapTouchInput::TakesTaps()
{
    Ref<MapTouchInput> input = S().Instance;
    return input != nullptr && input->get_isActiveAndEnabled();
}

void MapTouchInput::OnFleetViewChanged(bool open)
{
    fleetViewOpen = open;
    if (open)
        gestureState = kIdle;
}

bool MapTouchInput::Busy()
{
    return InputBlocked() || fleetViewOpen;
}

void MapTouchInput::OnTap(Ref<Gesture> gesture)
{
    if (Busy() || !MainSceneController::IsCurrentPlayerHuman())
        return;
    Ref<QuellinEngine::GameObject> picked = gesture != nullptr ? gesture->pickedObject : nullptr;
    if (picked == nullptr || picked->GetComponent<Territory>() == nullptr)
        return;
    MainSceneController::get_Instance()->SelectUnit(picked);
}

void MapTouchInput::Pan(Ref<Gesture> gesture)
{
    if (Busy() || !MainSceneController::IsCurrentPlayerHuman() || gestureState != kIdle)
        return;
    if (Ref<CameraController> camera = QuellinEngine::Object::FindObjectOfType<CameraController>())
        camera->Pan(gesture->deltaPosition.x, gesture->deltaPosition.y);
}

void MapTouchInput::OnDrag(Ref<Gesture> gesture)
{
    Pan(gesture);
}

void MapTouchInput::OnSwipe(Ref<Gesture> gesture)
{
    Pan(gesture);
}

void MapTouchInput::ZoomBy(float amount)
{
    if (Busy())
        return;
    gestureState = kPinching;
    if (Ref<CameraController> camera = QuellinEngine::Object::FindObjectOfType<CameraController>())
        camera->Zoom(amount);
}

void MapTouchInput::OnPinchIn(Ref<Gesture> gesture)
{
    ZoomBy(-gesture->pinchDelta);
}

void MapTouchInput::OnPinchOut(Ref<Gesture> gesture)
{
    ZoomBy(gesture->pinchDelta);
}

void MapTouchInput::OnPinchEnd(Ref<Gesture> gesture)
{
    if (!Busy())
        gestureState = kIdle;
}
} // namespace Game

SCRIPT_REFLECT(Game::MapTouchInput, "Game", SCRIPT_FIELD(gestureState),
               SCRIPT_FIELD(fleetViewOpen, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(tap), SCRIPT_PRIVATE_FIELD(drag),
               SCRIPT_PRIVATE_FIELD(swipe), SCRIPT_PRIVATE_FIELD(pinchIn), SCRIPT_PRIVATE_FIELD(pinchOut),
               SCRIPT_PRIVATE_FIELD(pinchEnd), SCRIPT_PRIVATE_FIELD(fleetView), SCRIPT_STATIC_FIELD(Instance),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(EnableControls), SCRIPT_METHOD(EnableControlsAfterOpening),
               SCRIPT_METHOD(InputBlocked), SCRIPT_METHOD(TakesTaps), SCRIPT_METHOD(OnFleetViewChanged),
               SCRIPT_METHOD(OnTap), SCRIPT_METHOD(OnDrag), SCRIPT_METHOD(OnSwipe), SCRIPT_METHOD(OnPinchIn),
               SCRIPT_METHOD(OnPinchOut), SCRIPT_METHOD(OnPinchEnd), SCRIPT_METHOD(OnIgnoredGesture));
