#include "Game/Cameras/Vr/VrPointerInputModule.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/Vr/IVrSceneActions.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Screen.h"
#include "ScriptUI/Core/GraphicRaycaster.h"
#include "ScriptUI/EventSystems/EventDispatch.h"
#include "ScriptUI/EventSystems/EventReceivers.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/VR/VRSettings.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Camera;
using QuellinEngine::Physics;
using QuellinEngine::SendMessageOptions;
using QuellinEngine::Time;
using QuellinEngine::EventSystems::EventDispatch;
using QuellinEngine::EventSystems::EventSystem;
using QuellinEngine::EventSystems::IBeginDragReceiver;
using QuellinEngine::EventSystems::IDragReceiver;
using QuellinEngine::EventSystems::IDropReceiver;
using QuellinEngine::EventSystems::IEndDragReceiver;
using QuellinEngine::EventSystems::InputModuleBase;
using QuellinEngine::EventSystems::IPointerClickReceiver;
using QuellinEngine::EventSystems::IPointerDownReceiver;
using QuellinEngine::EventSystems::IPointerEnterReceiver;
using QuellinEngine::EventSystems::IPointerExitReceiver;
using QuellinEngine::EventSystems::IPointerUpReceiver;
using QuellinEngine::EventSystems::ISelectReceiver;
using QuellinEngine::EventSystems::IUpdateSelectedReceiver;
using QuellinEngine::EventSystems::PointerEventInfo;
using QuellinEngine::EventSystems::RaycastResult;
using QuellinEngine::EventSystems::UIEventInfo;
using System::String;
using VrController::VrControllerDevice;
using VrController::VrControllerInput;
using VrController::VrTrackedObject;

namespace
{
// The headset model text (lower case) whose controllers have sticks instead of touch pads.
constexpr char16_t kStickModel[] = u"oculus";

Ref<IVrSceneActions> Actions()
{
    return IVrSceneActions::Get();
}
} // namespace

void VrPointerInputModule::ctor()
{
    cursorScale = 0.00025f;
    normalCursorScale = 0.00025f;
    nearCursorScale = 0.0001f;
    scrollSpeed = -0.05f;
    teleportCooldownTime = 0.5f;
    rigInverseScale = 0.001f;
    holdDirection = HoldDirection::None;
    holdDelay = 0.5f;
    holdRepeatRate = 48.0f;
}

// ---- Events ----

void VrPointerInputModule::add_PointerEvent(Ref<VrPointerEventHandler> handler)
{
    scriptrt::EventAdd(S().PointerEvent, handler);
}

void VrPointerInputModule::remove_PointerEvent(Ref<VrPointerEventHandler> handler)
{
    scriptrt::EventRemove(S().PointerEvent, handler);
}

void VrPointerInputModule::add_HorizontalPointerEvent(Ref<VrHorizontalPointerEventHandler> handler)
{
    scriptrt::EventAdd(S().HorizontalPointerEvent, handler);
}

void VrPointerInputModule::remove_HorizontalPointerEvent(Ref<VrHorizontalPointerEventHandler> handler)
{
    scriptrt::EventRemove(S().HorizontalPointerEvent, handler);
}

void VrPointerInputModule::RaisePointerEvent(float amount)
{
    if (Ref<VrPointerEventHandler> handlers = S().PointerEvent)
        handlers->Invoke(amount);
}

void VrPointerInputModule::RaiseHorizontalPointerEvent(float amount)
{
    if (Ref<VrHorizontalPointerEventHandler> handlers = S().HorizontalPointerEvent)
        handlers->Invoke(amount);
}

// ---- Texts ----

bool VrPointerInputModule::UsesThumbstickFor(Ref<String> model)
{
    if (model == nullptr)
        return false;
    static const Ref<String> stick = String::FromUTF16(kStickModel);
    return model->ToLower()->IndexOf(stick) >= 0;
}

Ref<String> VrPointerInputModule::HoldMessage(HoldDirection direction)
{
    switch (direction)
    {
        case HoldDirection::Up: return "Up"_s;
        case HoldDirection::Down: return "Down"_s;
        case HoldDirection::Right: return "Right"_s;
        case HoldDirection::Left: return "Left"_s;
        default: return ""_s;
    }
}

// ---- Life cycle ----

void VrPointerInputModule::Awake()
{
    S().Instance = Ref<VrPointerInputModule>(this);
    if (UsesThumbstickFor(QuellinEngine::VR::VRDevice::get_model()))
        usesThumbstick = true;
}

void VrPointerInputModule::OnDestroy()
{
    if (S().Instance.object() == this)
        S().Instance = nullptr;
}

void VrPointerInputModule::Start()
{
    if (!initialized)
    {
        Ref<GameObject> cameraObject = GameObject::New("VrPointerCamera"_s);
        uiCamera = cameraObject->AddComponent<Camera>();
        uiCamera->set_clearFlags(QuellinEngine::CameraClearFlags::Nothing);
        uiCamera->set_cullingMask(0);
        const int32_t mode = SceneMode();
        if (mode == VrSceneMode::kMainScene || mode == VrSceneMode::kBattleScript)
        {
            uiCamera->set_nearClipPlane(0.01f);
            uiCamera->set_farClipPlane(20.0f);
        }
        uiCamera->set_fieldOfView(1.0f);

        controllerManager = QuellinEngine::Object::FindObjectOfType<VrController::VrControllerManager>();
        trackedControllers = scriptrt::Array<Ref<VrTrackedObject>>::New(2);
        if (controllerManager != nullptr)
        {
            if (controllerManager->left != nullptr)
                (*trackedControllers)[0] = controllerManager->left->GetComponent<VrTrackedObject>();
            if (controllerManager->right != nullptr)
            {
                (*trackedControllers)[1] = controllerManager->right->GetComponent<VrTrackedObject>();
                laserPointer = controllerManager->right->GetComponent<VrController::VrLaserPointer>();
            }
        }
        const int32_t count = trackedControllers->get_Length();
        controllerDevices = scriptrt::Array<Ref<VrControllerDevice>>::New(count);
        lastControllerPositions = scriptrt::Array<Vector3>::New(count);
        cursors = scriptrt::Array<Ref<Transform>>::New(count);
        hoveredObjects = scriptrt::Array<Ref<GameObject>>::New(count);
        pressedObjects = scriptrt::Array<Ref<GameObject>>::New(count);
        draggedObjects = scriptrt::Array<Ref<GameObject>>::New(count);
        pointerData = scriptrt::Array<Ref<PointerEventInfo>>::New(count);
        // Every canvas of the scene takes the pointer's camera, so its raycaster sees the ray.
        Ref<scriptrt::Array<Ref<QuellinEngine::Canvas>>> canvases =
            QuellinEngine::Object::FindObjectsOfType<QuellinEngine::Canvas>();
        for (int32_t i = 0; canvases != nullptr && i < canvases->get_Length(); ++i)
            (*canvases)[i]->set_worldCamera(uiCamera);
        initialized = true;
    }
    RefreshRigInverseScale();
    battleMode = SceneMode() == VrSceneMode::kBattle;
    if (battleMode)
        if (Ref<IVrSceneActions> actions = Actions())
            holdTarget = actions->DirectionalReceiver();
}

void VrPointerInputModule::Update()
{
    if (selfProcess)
        Process();
    RepeatHold();
}

// ---- Helpers ----

int32_t VrPointerInputModule::SceneMode()
{
    return PlatformModeHolder::get_Instance()->get_Mode();
}

void VrPointerInputModule::RefreshRigInverseScale()
{
    Ref<VrRigController> rigController = VrRigController::get_Instance();
    if (rigController->rig != nullptr)
        rigInverseScale = 1.0f / rigController->rig->get_transform()->get_localScale().x;
}

Ref<VrTrackedObject> VrPointerInputModule::Tracked(int32_t controller)
{
    if (trackedControllers == nullptr || controller < 0 || controller >= trackedControllers->get_Length())
        return nullptr;
    return (*trackedControllers)[controller];
}

QuellinEngine::Vector3 VrPointerInputModule::ControllerLocalPosition(int32_t controller)
{
    Ref<VrTrackedObject> tracked = Tracked(controller);
    return tracked != nullptr ? tracked->get_transform()->get_localPosition() : Vector3{0, 0, 0};
}

bool VrPointerInputModule::Query(int32_t controller, int32_t button, QueryKind kind)
{
    if (controllerDevices == nullptr || controller < 0 || controller >= controllerDevices->get_Length())
        return false;
    Ref<VrControllerDevice> device = (*controllerDevices)[controller];
    if (device == nullptr)
        return false;
    switch (kind)
    {
        case kDown: return device->GetPressDown(button);
        case kHeld: return device->GetPress(button);
        case kUp: return device->GetPressUp(button);
        case kTouchDown: return device->GetTouchDown(button);
        case kTouched: return device->GetTouch(button);
        case kTouchUp: return device->GetTouchUp(button);
    }
    return false;
}

void VrPointerInputModule::ReadPad(int32_t controller, float& x, float& y)
{
    x = y = 0;
    if (controllerDevices == nullptr || controller < 0 || controller >= controllerDevices->get_Length())
        return;
    if (Ref<VrControllerDevice> device = (*controllerDevices)[controller])
    {
        const QuellinEngine::Vector2 axis = device->GetAxis(kPadId);
        x = axis.x;
        y = axis.y;
    }
}

void VrPointerInputModule::SetBeam(float length)
{
    if (laserPointer != nullptr)
        laserPointer->set_BeamLength(length);
}

void VrPointerInputModule::PlaceUiCamera()
{
    if (uiCamera == nullptr || pointerOrigin == nullptr)
        return;
    Ref<Transform> origin = pointerOrigin->get_transform();
    Ref<Transform> place = uiCamera->get_transform();
    place->set_position(origin->get_position());
    place->set_rotation(QuellinEngine::Quaternion::LookRotation(origin->get_forward()));
}

void VrPointerInputModule::UpdateControllers()
{
    if (trackedControllers == nullptr)
        return;
    for (int32_t i = 0; i < trackedControllers->get_Length(); ++i)
    {
        Ref<VrTrackedObject> tracked = (*trackedControllers)[i];
        (*controllerDevices)[i] =
            tracked != nullptr && tracked->index != -1 ? VrControllerInput::Device(tracked->index) : nullptr;
    }
}

Ref<PointerEventInfo> VrPointerInputModule::PointerData(int32_t controller)
{
    if (pointerData == nullptr || controller < 0 || controller >= pointerData->get_Length())
        return nullptr;
    return (*pointerData)[controller];
}

bool VrPointerInputModule::SeenByTheRay(const RaycastResult& result)
{
    // A screen-space canvas is cast at the screen's centre whatever the controller points at (and
    // the headset does not show it): only world-space canvases and non-UI raycasters count.
    Ref<QuellinEngine::UI::GraphicRaycaster> graphics =
        scriptrt::As<QuellinEngine::UI::GraphicRaycaster>(result.module);
    if (graphics == nullptr)
        return true;
    Ref<QuellinEngine::Canvas> canvas = graphics->GetComponent<QuellinEngine::Canvas>();
    return canvas != nullptr && canvas->get_renderMode() == QuellinEngine::RenderMode::WorldSpace;
}

bool VrPointerInputModule::RaycastUi(int32_t controller)
{
    if (hoveredObjects != nullptr && controller >= 0 && controller < hoveredObjects->get_Length())
        (*hoveredObjects)[controller] = nullptr;
    Ref<EventSystem> system = EventSystem::get_current();
    if (system == nullptr || pointerData == nullptr || controller < 0 || controller >= pointerData->get_Length())
        return guiHit;
    Ref<PointerEventInfo> data = (*pointerData)[controller];
    if (data == nullptr)
    {
        data = PointerEventInfo::New(system);
        (*pointerData)[controller] = data;
    }
    else
    {
        data->Reset();
    }
    data->set_delta(QuellinEngine::Vector2{0, 0});
    // The centre of the pointer camera's view, in whole pixels.
    data->set_position(QuellinEngine::Vector2{float(QuellinEngine::Screen::get_width() / 2),
                                              float(QuellinEngine::Screen::get_height() / 2)});
    data->set_scrollDelta(QuellinEngine::Vector2{0, 0});
    if (raycastCache == nullptr)
        raycastCache = EventSystem::ResultList::New();
    system->RaycastAll(data, raycastCache);
    std::vector<RaycastResult> results;
    for (int32_t i = 0; i < raycastCache->get_Count(); ++i)
        if (SeenByTheRay(raycastCache->get_Item(i)))
            results.push_back(raycastCache->get_Item(i));
    std::stable_sort(results.begin(), results.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return a.distance < b.distance; });
    RaycastResult first{};
    if (!results.empty())
        first = results.front();
    else
        first.Clear();
    data->set_pointerCurrentRaycast(first);
    if (first.get_gameObject() != nullptr)
    {
        SetBeam(rigInverseScale * first.distance);
        guiHit = true;
    }
    raycastCache->Clear();
    return guiHit;
}

void VrPointerInputModule::ClearSelection()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (system != nullptr && system->get_currentSelectedGameObject() != nullptr)
        system->SetSelectedGameObject(nullptr);
}

void VrPointerInputModule::Select(Ref<GameObject> target)
{
    ClearSelection();
    Ref<EventSystem> system = EventSystem::get_current();
    if (system != nullptr && EventDispatch::GetEventHandler<ISelectReceiver>(target) != nullptr)
        system->SetSelectedGameObject(target);
}

bool VrPointerInputModule::SendUpdateEventToSelectedObject()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (system == nullptr || system->get_currentSelectedGameObject() == nullptr)
        return false;
    Ref<UIEventInfo> data = UIEventInfo::New(system);
    EventDispatch::Execute<IUpdateSelectedReceiver>(system->get_currentSelectedGameObject(), data,
                                                    EventDispatch::get_updateSelectedDispatch());
    return data->get_used();
}

void VrPointerInputModule::ExitAndEnter(const Ref<PointerEventInfo>& data, Ref<GameObject> target)
{
    using ED = EventDispatch;
    Ref<PointerEventInfo::ObjectList> hovered = data->get_hoveredObjects();
    if (target == nullptr || data->get_pointerEnter() == nullptr)
    {
        for (int32_t i = 0; i < hovered->get_Count(); ++i)
            ED::Execute<IPointerExitReceiver>(hovered->get_Item(i), data, ED::get_pointerExitDispatch());
        hovered->Clear();
        if (target == nullptr)
        {
            data->set_pointerEnter(nullptr);
            return;
        }
    }
    if (data->get_pointerEnter() == target)
        return;
    Ref<GameObject> shared = InputModuleBase::FindSharedAncestor(data->get_pointerEnter(), target);
    if (Ref<GameObject> entered = data->get_pointerEnter())
        for (Ref<Transform> t = entered->get_transform(); t != nullptr; t = t->get_parent())
        {
            if (shared != nullptr && t->get_gameObject() == shared)
                break;
            ED::Execute<IPointerExitReceiver>(t->get_gameObject(), data, ED::get_pointerExitDispatch());
            hovered->Remove(t->get_gameObject());
        }
    data->set_pointerEnter(target);
    for (Ref<Transform> t = target->get_transform(); t != nullptr && t->get_gameObject() != shared; t = t->get_parent())
    {
        ED::Execute<IPointerEnterReceiver>(t->get_gameObject(), data, ED::get_pointerEnterDispatch());
        hovered->Add(t->get_gameObject());
    }
}

void VrPointerInputModule::PointerButtons(int32_t c)
{
    using ED = EventDispatch;
    Ref<PointerEventInfo> data = PointerData(c);
    if (data == nullptr)
        return;
    Ref<GameObject>& hovered = (*hoveredObjects)[c];
    Ref<GameObject>& pressed = (*pressedObjects)[c];
    Ref<GameObject>& dragged = (*draggedObjects)[c];
    if (TriggerDown(c))
    {
        ClearSelection();
        data->set_pressPosition(data->get_position());
        data->set_pointerPressRaycast(data->get_pointerCurrentRaycast());
        data->set_pointerPress(nullptr);
        if (hovered != nullptr)
        {
            pressed = hovered;
            Ref<GameObject> target =
                ED::ExecuteHierarchy<IPointerDownReceiver>(pressed, data, ED::get_pointerDownDispatch());
            if (target == nullptr)
            {
                target = ED::ExecuteHierarchy<IPointerClickReceiver>(pressed, data, ED::get_pointerClickDispatch());
                if (target != nullptr)
                    pressed = target;
            }
            else
            {
                // A click is delivered on press, not on release.
                pressed = target;
                ED::Execute<IPointerClickReceiver>(target, data, ED::get_pointerClickDispatch());
            }
            if (target != nullptr)
            {
                data->set_pointerPress(target);
                pressed = target;
                Select(target);
                buttonUsed = true;
            }
            ED::Execute<IBeginDragReceiver>(pressed, data, ED::get_beginDragDispatch());
            data->set_pointerDrag(pressed);
            dragged = pressed;
        }
    }
    if (TriggerUp(c))
    {
        if (dragged != nullptr)
        {
            ED::Execute<IEndDragReceiver>(dragged, data, ED::get_endDragDispatch());
            if (hovered != nullptr)
                ED::ExecuteHierarchy<IDropReceiver>(hovered, data, ED::get_dropDispatch());
            data->set_pointerDrag(nullptr);
            dragged = nullptr;
        }
        if (pressed != nullptr)
        {
            ED::Execute<IPointerUpReceiver>(pressed, data, ED::get_pointerUpDispatch());
            data->set_rawPointerPress(nullptr);
            data->set_pointerPress(nullptr);
            pressed = nullptr;
        }
        blockWorldSelect = false;
    }
}

// ---- Process ----

void VrPointerInputModule::Process()
{
    if (!initialized)
        return;
    UpdateControllers();
    guiHit = false;
    buttonUsed = false;
    SendUpdateEventToSelectedObject();
    RefreshRigInverseScale();
    ProcessRight();
    ProcessLeft();
    if (SceneMode() == VrSceneMode::kBattle)
        TwoHandedZoom();
}

void VrPointerInputModule::ProcessRight()
{
    constexpr int32_t c = 1;
    Ref<VrTrackedObject> tracked = Tracked(c);
    if (tracked == nullptr || !tracked->get_gameObject()->get_activeInHierarchy())
        return;
    guiHit = false;
    buttonUsed = false;
    PlaceUiCamera();
    if (!RaycastUi(c))
        RaycastWorld(c);
    if (Ref<PointerEventInfo> data = PointerData(c))
    {
        Ref<GameObject> hovered = data->get_pointerCurrentRaycast().get_gameObject();
        (*hoveredObjects)[c] = hovered;
        ExitAndEnter(data, hovered);
    }
    MenuButton(c);
    PointerButtons(c);
    if (TriggerUp(c))
        blockWorldSelect = false;
    GripDrag(c);
    if (Ref<GameObject> dragged = (*draggedObjects)[c])
        if (Ref<PointerEventInfo> data = PointerData(c))
            EventDispatch::Execute<IDragReceiver>(dragged, data, EventDispatch::get_dragDispatch());
}

void VrPointerInputModule::ProcessLeft()
{
    constexpr int32_t c = 0;
    Ref<VrTrackedObject> tracked = Tracked(c);
    if (tracked == nullptr || !tracked->get_gameObject()->get_activeInHierarchy())
        return;
    guiHit = false;
    buttonUsed = false;
    MenuButton(c);
    const int32_t mode = SceneMode();
    if (mode == VrSceneMode::kOnline || mode == VrSceneMode::kMainScene || mode == VrSceneMode::kBattle)
        LeftPad();
    GripDrag(c);
    if (mode == VrSceneMode::kBattle && !usesThumbstick)
        LeftPadClicks();
}

// ---- World pointing ----

bool VrPointerInputModule::RaycastWorld(int32_t controller)
{
    if (uiCamera == nullptr)
        return true;
    Ref<Transform> eye = uiCamera->get_transform();
    const Vector3 origin = eye->get_position();
    const Vector3 direction = eye->get_forward();
    Ref<scriptrt::Array<RaycastHit>> hits = Physics::RaycastAll(origin, direction);
    const int32_t count = hits == nullptr ? 0 : hits->get_Length();
    // Squared distances order the hits as distances do, without a root per hit.
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        RaycastHit& hit = (*hits)[i];
        hit.set_distance((hit.get_point() - origin).get_sqrMagnitude());
        order[static_cast<size_t>(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return (*hits)[a].get_distance() < (*hits)[b].get_distance(); });

    const bool battle = SceneMode() == VrSceneMode::kBattle;
    bool beamSet = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit hit = (*hits)[order[static_cast<size_t>(i)]];
        Ref<GameObject> object = hit.get_collider()->get_gameObject();
        const int32_t layer = object->get_layer();
        if (layer == kSelectableLayer)
        {
            SetBeam(rigInverseScale * std::sqrt(hit.get_distance()));
            beamSet = true;
            if (TriggerDown(controller))
            {
                if (battle)
                    BattleManager::get_Instance()->SelectUnit(object);
                else if (Ref<IVrSceneActions> actions = Actions(); actions != nullptr && actions->FleetMenuPresent())
                    actions->SelectSlotObject(object);
            }
            continue;
        }
        if (layer != kSurfaceLayerA && layer != kSurfaceLayerB)
        {
            SetBeam(kFullBeam);
            beamSet = true;
            continue;
        }
        PointAtSurface(controller, hit, origin, direction);
        return true;
    }
    // A battle's open sea has no collider (only islands and ground carry surface layers): a ray
    // that meets no surface but goes down meets the sea at its level, as a surface hit would.
    RaycastHit sea{};
    if (battle && SeaLevelHit(origin, direction, sea))
    {
        PointAtSurface(controller, sea, origin, direction);
        return true;
    }
    if (!beamSet)
        SetBeam(kFullBeam);
    return true;
}

bool VrPointerInputModule::SeaLevelHit(Vector3 origin, Vector3 direction, RaycastHit& hit)
{
    if (!(direction.y < 0) || !(origin.y > kSeaLevel))
        return false;
    const float along = (kSeaLevel - origin.y) / direction.y;
    const Vector3 point = origin + direction * along;
    if (!std::isfinite(along) || !std::isfinite(point.x) || !std::isfinite(point.z))
        return false;
    hit = RaycastHit{};
    hit.m_Point = point;
    hit.m_Normal = Vector3{0, 1, 0};
    hit.m_FaceID = -1;
    hit.set_distance(along * along);
    return true;
}

void VrPointerInputModule::PointAtSurface(int32_t controller, const RaycastHit& hit, Vector3 origin, Vector3 direction)
{
    SetBeam(rigInverseScale * std::sqrt(hit.get_distance()));
    if (Tracked(controller) == nullptr || SceneMode() != VrSceneMode::kBattle)
        return;
    Ref<IVrSceneActions> actions = Actions();
    if (TriggerDown(controller) || TriggerHeld(controller))
    {
        if (blockWorldSelect)
            return;
        Ref<BattleManager> manager = BattleManager::get_Instance();
        if (actions != nullptr && actions->HeadingPanelShown())
            manager->SetHeadingFromMarker(hit);
        else
            manager->SetHeadingTowards(hit);
        if (actions != nullptr && actions->MarkerShown())
            actions->PlaceTargetMarker(true, hit.get_point());
        return;
    }
    if (TriggerUp(controller))
        return;
    if (PadDown(controller))
    {
        if (teleportCoolingDown)
            return;
        if (actions != nullptr)
        {
            actions->SetTeleportMarkerVisible(true);
            actions->MoveTeleportMarker(hit.get_point().x, hit.get_point().z);
        }
        return;
    }
    if (PadHeld(controller))
    {
        if (!teleportCoolingDown && actions != nullptr)
            actions->MoveTeleportMarker(hit.get_point().x, hit.get_point().z);
        return;
    }
    if (PadUp(controller))
    {
        // The rig moves so that the head, not the rig's origin, lands on the point.
        const Vector3 target = origin + direction * std::sqrt(hit.get_distance());
        Ref<VrRigController> rigController = VrRigController::get_Instance();
        const Vector3 head = rigController->headCamera->get_transform()->get_localPosition();
        const float s = rigController->rig->get_transform()->get_localScale().x;
        const Vector3 destination = target - Vector3{head.x * s, 0, head.z * s};
        if (actions != nullptr)
            actions->MoveRigTo(destination.x, destination.z);
        teleportCoolingDown = true;
        StartCoroutine(TeleportCooldown());
        if (actions != nullptr)
            actions->SetTeleportMarkerVisible(false);
    }
}

Ref<System::Collections::IEnumerator> VrPointerInputModule::TeleportCooldown()
{
    co_yield QuellinEngine::WaitForSeconds::New(teleportCooldownTime);
    teleportCoolingDown = false;
}

// ---- Gestures ----

void VrPointerInputModule::MenuButton(int32_t controller)
{
    if (!MenuDown(controller))
        return;
    switch (SceneMode())
    {
        case VrSceneMode::kOnline: VrRigController::get_Instance()->ToggleHandItems(); break;
        case VrSceneMode::kMainScene:
            if (Ref<IVrSceneActions> actions = Actions())
                actions->OpenMenu();
            break;
        case VrSceneMode::kBattle:
            if (Ref<IVrSceneActions> actions = Actions())
                actions->OpenVrOptions();
            break;
        default: break;
    }
}

void VrPointerInputModule::GripDrag(int32_t controller)
{
    const int32_t mode = SceneMode();
    const bool battle = mode == VrSceneMode::kBattle;
    if (!battle)
    {
        if (mode != VrSceneMode::kOnline && mode != VrSceneMode::kMainScene)
            return;
        Ref<IVrSceneActions> actions = Actions();
        if (actions == nullptr || !actions->FleetScreenPresent())
            return;
    }
    const int32_t other = 1 - controller;
    if (GripDown(controller))
    {
        gripDragActive = true;
        if (battle)
            VrRigController::get_Instance()->ShowMenu();
        (*lastControllerPositions)[controller] = ControllerLocalPosition(controller);
    }
    else if (GripHeld(controller) && !GripHeld(other))
    {
        const Vector3 now = ControllerLocalPosition(controller);
        const Vector3 stored = (*lastControllerPositions)[controller];
        if (now != stored)
        {
            if (battle)
            {
                Ref<VrRigController> rigController = VrRigController::get_Instance();
                const float k = rigController->currentScale;
                rigController->ShiftRig((now.x - stored.x) * k, (now.z - stored.z) * k);
            }
            else if (Ref<IVrSceneActions> actions = Actions())
            {
                actions->ScrollFleetList(now.x - stored.x);
            }
            (*lastControllerPositions)[controller] = now;
        }
    }
    else if (GripUp(controller))
    {
        gripDragActive = false;
        if (battle)
            VrRigController::get_Instance()->HideMenu();
    }
}

void VrPointerInputModule::TwoHandedZoom()
{
    if (!GripHeld(0) || !GripHeld(1) || !battleMode)
        return;
    const Vector3 left = ControllerLocalPosition(0);
    const Vector3 right = ControllerLocalPosition(1);
    const Vector3 storedLeft = (*lastControllerPositions)[0];
    const Vector3 storedRight = (*lastControllerPositions)[1];
    if (left == storedLeft && right == storedRight)
        return;
    const float now = Vector3::Distance(left, right);
    const float before = Vector3::Distance(storedLeft, storedRight);
    const Vector3 pivot = Vector3::MoveTowards(storedLeft, storedRight, before * 0.5f);
    VrRigController::get_Instance()->ScaleRig(now - before, Vector3{pivot.x, 0, pivot.z});
    (*lastControllerPositions)[0] = left;
    (*lastControllerPositions)[1] = right;
}

void VrPointerInputModule::LeftPad()
{
    constexpr int32_t c = 0;
    const bool battle = SceneMode() == VrSceneMode::kBattle;
    if (PadTouchDown(c))
    {
        if (!usesThumbstick)
            ReadPad(c, lastPadX, lastPadY);
        return;
    }
    if (PadTouched(c))
    {
        float x = 0, y = 0;
        ReadPad(c, x, y);
        Ref<IVrSceneActions> actions = Actions();
        const bool listShown = battle && actions != nullptr && actions->ListPanelShown();
        if (usesThumbstick)
        {
            const bool scrollY = y > kScrollDeadZone || y < -kScrollDeadZone;
            if (scrollY)
                RaisePointerEvent(y * scrollSpeed);
            if (x > kScrollDeadZone || x < -kScrollDeadZone)
                RaiseHorizontalPointerEvent(x * scrollSpeed);
            if (y > kHoldThreshold)
                StartPressAndHold(HoldDirection::Up);
            else if (y < -kHoldThreshold)
                StartPressAndHold(HoldDirection::Down);
            else if (x > kHoldThreshold)
                StartPressAndHold(HoldDirection::Right);
            else if (x < -kHoldThreshold)
                StartPressAndHold(HoldDirection::Left);
            else
                holding = false;
            if (listShown && scrollY)
                actions->ScrollList(y * scrollSpeed);
        }
        else
        {
            const bool movedY = y != lastPadY;
            if (movedY)
                RaisePointerEvent(lastPadY - y);
            if (x != lastPadX)
                RaiseHorizontalPointerEvent(lastPadX - x);
            if (listShown && movedY)
                actions->ScrollList(lastPadY - y);
            lastPadY = y;
            lastPadX = x;
        }
        return;
    }
    if (usesThumbstick && PadTouchUp(c))
        holding = false;
}

void VrPointerInputModule::LeftPadClicks()
{
    constexpr int32_t c = 0;
    if (PadDown(c))
    {
        float x = 0, y = 0;
        ReadPad(c, x, y);
        if (y > kHoldThreshold)
            StartPressAndHold(HoldDirection::Up);
        else if (y < -kHoldThreshold)
            StartPressAndHold(HoldDirection::Down);
        if (x > kHoldThreshold)
            StartPressAndHold(HoldDirection::Right);
        else if (x < -kHoldThreshold)
            StartPressAndHold(HoldDirection::Left);
    }
    else if (PadUp(c))
    {
        holding = false;
    }
}

// ---- Press and hold ----

void VrPointerInputModule::SendHold(bool repeat, int32_t times)
{
    if (holdTarget == nullptr)
        return;
    Ref<String> message = HoldMessage(holdDirection);
    for (int32_t i = 0; i < times; ++i)
        holdTarget->SendMessage(message, repeat, SendMessageOptions::DontRequireReceiver);
}

void VrPointerInputModule::StartPressAndHold(HoldDirection direction)
{
    if (!battleMode)
        return;
    holdDirection = direction;
    holding = true;
    holdStartTime = lastRepeatTime = Time::get_realtimeSinceStartup();
    const bool vertical = direction == HoldDirection::Up || direction == HoldDirection::Down;
    SendHold(false, vertical ? 5 : 1);
}

void VrPointerInputModule::RepeatHold()
{
    if (!battleMode || !holding)
        return;
    const float now = Time::get_realtimeSinceStartup();
    if (now - holdStartTime < holdDelay)
        return;
    switch (holdDirection)
    {
        case HoldDirection::Up:
        case HoldDirection::Down:
            if (now - lastRepeatTime >= 1.0f / (2.0f * holdRepeatRate))
            {
                lastRepeatTime = now;
                SendHold(true, 2);
            }
            break;
        case HoldDirection::Right:
        case HoldDirection::Left:
            if (now - lastRepeatTime >= 1.0f / holdRepeatRate)
            {
                lastRepeatTime = now;
                SendHold(true, 1);
            }
            break;
        default: break;
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::VrPointerInputModule, "Game", SCRIPT_FIELD(cursorScale), SCRIPT_FIELD(normalCursorScale),
               SCRIPT_FIELD(nearCursorScale), SCRIPT_FIELD(scrollSpeed), SCRIPT_FIELD(usesThumbstick),
               SCRIPT_FIELD(guiHit), SCRIPT_FIELD(buttonUsed), SCRIPT_FIELD(cursors), SCRIPT_FIELD(hoveredObjects),
               SCRIPT_FIELD(pressedObjects), SCRIPT_FIELD(draggedObjects),
               SCRIPT_FIELD(pointerData, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(raycastCache, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(initialized), SCRIPT_FIELD(pointerOrigin), SCRIPT_FIELD(uiCamera),
               SCRIPT_FIELD(controllerManager), SCRIPT_FIELD(trackedControllers), SCRIPT_FIELD(controllerDevices),
               SCRIPT_FIELD(laserPointer), SCRIPT_FIELD(teleportCooldownTime), SCRIPT_FIELD(teleportCoolingDown),
               SCRIPT_FIELD(lastControllerPositions), SCRIPT_FIELD(gripDragActive), SCRIPT_FIELD(rigInverseScale),
               SCRIPT_FIELD(lastPadY), SCRIPT_FIELD(lastPadX), SCRIPT_FIELD(holdTarget), SCRIPT_FIELD(holdDirection),
               SCRIPT_FIELD(holdDelay), SCRIPT_FIELD(holdRepeatRate), SCRIPT_FIELD(holding),
               SCRIPT_FIELD(holdStartTime), SCRIPT_FIELD(lastRepeatTime), SCRIPT_FIELD(battleMode),
               SCRIPT_FIELD(blockWorldSelect), SCRIPT_FIELD(selfProcess), SCRIPT_STATIC_FIELD(Instance),
               SCRIPT_STATIC_FIELD(PointerEvent), SCRIPT_STATIC_FIELD(HorizontalPointerEvent), SCRIPT_METHOD(Process),
               SCRIPT_METHOD(SetProcessedByEventSystem), SCRIPT_METHOD(UseNormalCursorScale),
               SCRIPT_METHOD(UseNearCursorScale), SCRIPT_METHOD(BlockWorldSelectUntilRelease), SCRIPT_METHOD(RaycastUi),
               SCRIPT_METHOD(Select), SCRIPT_METHOD(ClearSelection), SCRIPT_METHOD(SendUpdateEventToSelectedObject),
               SCRIPT_METHOD(RaycastWorld), SCRIPT_METHOD(PlaceUiCamera), SCRIPT_METHOD(UpdateControllers),
               SCRIPT_METHOD(TeleportCooldown), SCRIPT_METHOD(StartPressAndHold), SCRIPT_METHOD(TriggerDown),
               SCRIPT_METHOD(TriggerHeld), SCRIPT_METHOD(TriggerUp), SCRIPT_METHOD(PadDown), SCRIPT_METHOD(PadHeld),
               SCRIPT_METHOD(PadUp), SCRIPT_METHOD(GripDown), SCRIPT_METHOD(GripHeld), SCRIPT_METHOD(GripUp),
               SCRIPT_METHOD(MenuDown), SCRIPT_METHOD(PadTouchDown), SCRIPT_METHOD(PadTouched),
               SCRIPT_METHOD(PadTouchUp));
