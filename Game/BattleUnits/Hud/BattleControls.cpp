#include "Game/BattleUnits/Hud/BattleControls.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Notices/ProgressNotices.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Graphic.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/IO.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using System::String;

// ---- The camera ----

namespace
{
Ref<CameraController> SceneCamera()
{
    return QuellinEngine::Object::FindObjectOfType<CameraController>();
}
} // namespace

void BattleControlsCamera::MoveTo(Vector3 target)
{
    if (Ref<CameraController> camera = SceneCamera())
        camera->MoveTo(target);
}
void BattleControlsCamera::Pan(float deltaX, float deltaY)
{
    if (Ref<CameraController> camera = SceneCamera())
        camera->Pan(deltaX, deltaY);
}
void BattleControlsCamera::Zoom(float amount)
{
    if (Ref<CameraController> camera = SceneCamera())
        camera->Zoom(amount);
}
void BattleControlsCamera::SetInputEnabled(bool enabled)
{
    if (Ref<CameraController> camera = SceneCamera())
        camera->set_InputEnabled(enabled);
}
void BattleControlsCamera::SetAllowedInput(int32_t mode)
{
    if (Ref<CameraController> camera = SceneCamera())
        camera->set_AllowedInput(mode);
}
bool BattleControlsCamera::TryGetRigPosition(Vector3& position)
{
    Ref<CameraController> camera = SceneCamera();
    return camera != nullptr && camera->TryGetCameraRigPosition(position);
}

bool BattleControlsCamera::IsPositionAllowed(Vector3 position)
{
    return FogOfWar::IsPositionVisible(position);
}

Ref<BattleControlsCamera> BattleControls::Camera()
{
    Ref<BattleControlsCamera>& camera = S().camera;
    if (camera == nullptr)
        camera = BattleControlsCamera::New();
    return camera;
}

// ---- Engine messages ----

void BattleControls::Awake()
{
    S().instance = Ref<BattleControls>(this);
    gestureMode = kOrbitMode;
    CommandConsole::Console::Register(Ref<System::Object>(this));
    CommandConsole::Console::S().waitCondition =
        Ref<CommandConsole::WaitCondition>(scriptrt::Lambda([] { return ConsoleMayGoOn(); }));
    if (touchControlsObject != nullptr)
        touchControlsObject->SetActive(!PlatformFlags::get_Instance()->IsVrBuild());
    RegisterNetworkControls(true);
}

void BattleControls::OnEnable()
{
    Subscribe(true);
}

void BattleControls::OnDisable()
{
    Subscribe(false);
}

void BattleControls::OnDestroy()
{
    CommandConsole::Console::Unregister(Ref<System::Object>(this));
    // Without a battle nothing stands ready: a wait holds until the next battle's controls wake.
    CommandConsole::Console::S().waitCondition =
        Ref<CommandConsole::WaitCondition>(scriptrt::Lambda([] { return false; }));
    if (S().instance.object() == this)
        S().instance = nullptr;
    RegisterNetworkControls(false);
}

void BattleControls::Subscribe(bool on)
{
    using TouchControls::GestureHandler;
    using TouchControls::TouchGestures;
    if (on)
    {
        if (tapHandler == nullptr)
        {
            tapHandler = scriptrt::Bind<&BattleControls::OnTap>(this);
            swipeHandler = scriptrt::Bind<&BattleControls::OnSwipe>(this);
            swipeEndHandler = scriptrt::Bind<&BattleControls::OnSwipeEnd>(this);
            pinchInHandler = scriptrt::Bind<&BattleControls::OnPinchIn>(this);
            pinchOutHandler = scriptrt::Bind<&BattleControls::OnPinchOut>(this);
            pinchEndHandler = scriptrt::Bind<&BattleControls::OnPinchEnd>(this);
        }
        TouchGestures::add_OnTap(tapHandler);
        TouchGestures::add_OnDrag(swipeHandler);
        TouchGestures::add_OnSwipe(swipeEndHandler);
        TouchGestures::add_OnPinchIn(pinchInHandler);
        TouchGestures::add_OnPinchOut(pinchOutHandler);
        TouchGestures::add_OnPinchEnd(pinchEndHandler);
        return;
    }
    if (tapHandler == nullptr)
        return;
    TouchGestures::remove_OnTap(tapHandler);
    TouchGestures::remove_OnDrag(swipeHandler);
    TouchGestures::remove_OnSwipe(swipeEndHandler);
    TouchGestures::remove_OnPinchIn(pinchInHandler);
    TouchGestures::remove_OnPinchOut(pinchOutHandler);
    TouchGestures::remove_OnPinchEnd(pinchEndHandler);
}

// ---- Gesture handlers ----

void BattleControls::OnTap(Ref<Gesture> gesture)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || gesture == nullptr || manager->turnTimerPaused)
        return;
    if (gesture->pickedObject != nullptr)
        manager->SelectUnit(gesture->pickedObject);
}

void BattleControls::OnSwipe(Ref<Gesture> gesture)
{
    if (gesture != nullptr && gestureMode == kOrbitMode)
        Camera()->Pan(gesture->deltaPosition.x, gesture->deltaPosition.y);
}

void BattleControls::OnPinchIn(Ref<Gesture> gesture)
{
    gestureMode = kZoomMode;
    if (gesture != nullptr)
        Camera()->Zoom(-gesture->pinchDelta);
}

void BattleControls::OnPinchOut(Ref<Gesture> gesture)
{
    gestureMode = kZoomMode;
    if (gesture != nullptr)
        Camera()->Zoom(gesture->pinchDelta);
}

void BattleControls::OnPinchEnd(Ref<Gesture> gesture)
{
    gestureMode = kOrbitMode;
}

// ---- Selection ----

Ref<BattleManager> BattleControls::LocalManager()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    return manager != nullptr && manager->interactive ? manager : nullptr;
}

Ref<GameObject> BattleControls::CheckedUnit(const Ref<BattleManager>& manager, int32_t index, const char* operation)
{
    const int32_t count = manager->units == nullptr ? 0 : manager->units->get_Count();
    if (index < 0 || index >= count)
    {
        Debug::LogWarning(String::FromUTF8(std::string("BattleControls.") + operation + ": no unit " +
                                           std::to_string(index) + " among " + std::to_string(count)));
        return nullptr;
    }
    return (*manager->units)[index];
}

namespace
{
void FocusCameraOn(const Ref<GameObject>& unit, Ref<BattleControlsCamera> camera)
{
    const Vector3 position = unit->get_transform()->get_position();
    if (camera->IsPositionAllowed(position))
        camera->MoveTo(position);
}

bool Selectable(const Ref<GameObject>& unit, const Ref<BattleControlsCamera>& camera)
{
    if (unit == nullptr)
        return false;
    Ref<BattleUnit> component = unit->GetComponent<BattleUnit>();
    if (component != nullptr && component->IsOutOfPlay())
        return false;
    return camera->IsPositionAllowed(unit->get_transform()->get_position());
}
} // namespace

void BattleControls::CycleSelection(bool forward)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    const int32_t count = manager->units == nullptr ? 0 : manager->units->get_Count();
    if (count == 0)
    {
        Debug::LogWarning("BattleControls.CycleSelection: the battle has no units"_s);
        return;
    }
    const int32_t step = forward ? 1 : -1;
    int32_t index = 0;
    if (manager->selectedObject != nullptr)
    {
        Ref<BattleUnit> selected = manager->selectedObject->GetComponent<BattleUnit>();
        if (selected != nullptr && selected->data != nullptr)
            index = selected->data->unitId + step;
    }
    for (int32_t tried = 0; tried < count; ++tried, index += step)
    {
        if (index >= count)
            index = 0;
        else if (index < 0)
            index = count - 1;
        if (Selectable((*manager->units)[index], Camera()))
        {
            SelectUnitAt(index);
            return;
        }
    }
}

void BattleControls::SelectUnitAt(int32_t index)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr || manager->gameOver || manager->IsInputBlocked())
        return;
    Ref<GameObject> unit = CheckedUnit(manager, index, "SelectUnitAt");
    if (unit == nullptr)
        return;
    FocusCameraOn(unit, Camera());
    if (manager->selectedObject.object() == unit.object())
        return;
    if (manager->order.kind == OrderPackage::kShipMove || manager->order.kind == OrderPackage::kTurretAim ||
        manager->order.kind == OrderPackage::kOverview)
        manager->ClearSelection();
    manager->SelectUnit(unit);
}

void BattleControls::SelectUnitIfActive(int32_t index)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return;
    Ref<GameObject> unit = CheckedUnit(manager, index, "SelectUnitIfActive");
    if (unit == nullptr)
        return;
    manager->ClearSelection();
    if (!unit->get_activeSelf())
        return;
    FocusCameraOn(unit, Camera());
    if (manager->selectedObject.object() != unit.object())
        manager->SelectUnit(unit);
}

void BattleControls::SelectUnitFromNetwork(int32_t index)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    Ref<GameObject> unit = CheckedUnit(manager, index, "SelectUnitFromNetwork");
    if (unit == nullptr)
        return;
    ObjectSelectionPackage package{};
    package.selectedObject = unit;
    package.isSelected = true;
    manager->OnObjectSelected(package);
}

void BattleControls::UsePowerUpNamed(Ref<GameObject> button)
{
    int64_t index = 0;
    if (button == nullptr ||
        scriptrt::ParseInteger(button->get_name()->View(), System::Globalization::NumberStyles::Integer, true, 4,
                               &index, nullptr) != scriptrt::ParseResult::Ok)
    {
        Debug::LogError("BattleControls: a power-up button without an index for its name"_s);
        return;
    }
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->UsePowerUp(int32_t(index));
}

// ---- Heading by pointer ----

void BattleControls::SetDragOrigin(Ref<QuellinEngine::Transform> origin)
{
    if (origin == nullptr)
        return;
    const Vector3 at = origin->get_position();
    dragOrigin = Vector3{at.x, at.y, 0};
}

float BattleControls::SignedTurn(Vector3 a, Vector3 b, Vector3 n)
{
    const float d = Vector3::Dot(Vector3::Cross(a, b), n);
    return d > 0 ? 1.0f : d < 0 ? -1.0f : 0.0f;
}

float BattleControls::DragHeading(Vector3 up, Vector3 drag)
{
    // A drag straight against the up axis has no turn sign; it is the half turn, not 0.
    const float sign = SignedTurn(up, drag, Vector3{0, 0, -1});
    float heading = (sign == 0 ? 1.0f : sign) * Vector3::Angle(drag, up);
    if (heading < 0)
        heading += 360.0f;
    return heading >= 360.0f ? 0.0f : heading;
}

void BattleControls::SetHeadingFromPointer(Ref<GameObject> dial)
{
    Vector2 pointer{};
    if (QuellinEngine::Input::get_touchCount() > 0)
        pointer = QuellinEngine::Input::GetTouch(0).get_position();
    else
    {
        const Vector3 mouse = QuellinEngine::Input::get_mousePosition();
        pointer = Vector2{mouse.x, mouse.y};
    }
    SetHeadingFromScreenPoint(dial, pointer);
}

void BattleControls::SetHeadingFromScreenPoint(Ref<GameObject> dial, Vector2 pointer)
{
    if (dial == nullptr)
        return;
    const Vector3 drag{pointer.x - dragOrigin.x, pointer.y - dragOrigin.y, 0};
    const float heading = DragHeading(dial->get_transform()->get_up(), drag);
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->SetHeading(heading);
}

void BattleControls::SetHeadingFromStick(Ref<GameObject> stick)
{
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->SetHeading(0);
}

// ---- Orders, options and leaving ----

namespace
{
Ref<BattleHudController> Hud()
{
    return BattleHudController::get_Instance();
}

// The terms of the concede questions and the leave notice (Content/loc).
Ref<String> CampaignConcedeTerm()
{
    return "Msg_ConcedeCampaign"_s;
}
Ref<String> BattleConcedeTerm()
{
    return "Msg_ConcedeBattle"_s;
}
Ref<String> LeaveOnYourTurnTerm()
{
    return "Msg_LeaveOnYourTurn"_s;
}
} // namespace

void BattleControls::ConfirmTarget()
{
    Ref<BattleControlsCamera> camera = Camera();
    camera->SetAllowedInput(2);
    Vector3 rig{};
    if (!camera->TryGetRigPosition(rig))
        return;
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->SetTargetPosition(Vector3{rig.x, 0, rig.z});
}

void BattleControls::ExitBattle()
{
    if (LocalManager() != nullptr)
    {
        BattleManager::ReturnToMenu();
        return;
    }
    if (Ref<BattleHudController> hud = Hud())
    {
        hud->ShowNotice(true, BattleHudController::Translate(LeaveOnYourTurnTerm()));
        hud->ToggleOptionsWindow();
    }
}

void BattleControls::ToggleOptions()
{
    Ref<BattleHudController> hud = Hud();
    if (hud == nullptr)
        return;
    hud->ToggleOptionsWindow();
    const bool open = hud->optionsWindow != nullptr && hud->optionsWindow->get_activeSelf();
    Camera()->SetInputEnabled(!open);
}

void BattleControls::AskConcede()
{
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->concedeBlocked = false;
    Ref<BattleHudController> hud = Hud();
    if (hud == nullptr)
        return;
    hud->ToggleOptionsWindow();
    const int32_t mode = AppBootstrap::get_Instance()->gameMode;
    if (mode == 0)
        hud->ShowTextPanel(true, CampaignConcedeTerm());
    else if (mode >= 1 && mode <= 3)
        hud->ShowTextPanel(true, BattleConcedeTerm());
}

void BattleControls::ConfirmConcede()
{
    if (Ref<BattleHudController> hud = Hud())
        hud->ShowTextPanel(false, ""_s);
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || manager->concedeBlocked)
        return;
    if (AppBootstrap::get_Instance()->gameMode == OnlineBattle::kOnlineMode)
        if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
            match->Surrender();
    manager->Surrender();
}

void BattleControls::SetMusicVolume(Ref<QuellinEngine::UI::Slider> slider)
{
    if (slider == nullptr)
        return;
    const float volume = slider->get_value();
    AppBootstrap::get_Instance()->musicVolume = volume;
    SoundGroups::MusicPlayer::SetMasterVolume(volume);
    QuellinEngine::PlayerPrefs::SetFloat(String::FromUTF16(GameNames::State::PreferenceKeys::MusicVolume), volume);
    QuellinEngine::PlayerPrefs::Save();
}

void BattleControls::ApplyOptionToggle(Ref<QuellinEngine::UI::Toggle> toggle)
{
    if (toggle == nullptr || AppBootstrap::get_Instance()->gameMode == 3)
        return;
    const bool on = toggle->get_isOn();
    if (on)
        BattleManager::SetSpeedOption(toggle->get_gameObject()->get_name());
    // The companion: the toggle object's own behaviour besides the toggle and its graphics.
    auto behaviours = toggle->get_gameObject()->GetComponents<QuellinEngine::Behaviour>();
    for (const Ref<QuellinEngine::Behaviour>& behaviour : *behaviours)
    {
        if (behaviour.object() == toggle.object() || scriptrt::Is<QuellinEngine::UI::Graphic>(behaviour))
            continue;
        behaviour->set_enabled(on);
        break;
    }
}

// ---- One call each ----

namespace
{
Ref<BattleManager> AnyManager()
{
    return BattleManager::Existing();
}
Ref<BattleManager> UnblockedManager()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    return manager != nullptr && !manager->IsInputBlocked() ? manager : nullptr;
}
} // namespace

void BattleControls::ZoomIn()
{
    Camera()->Zoom(500);
}
void BattleControls::ZoomOut()
{
    Camera()->Zoom(-500);
}
void BattleControls::TurnRight(bool fast)
{
    if (Ref<BattleManager> m = LocalManager())
        m->StepHeading(fast, 0.1f);
}
void BattleControls::TurnLeft(bool fast)
{
    if (Ref<BattleManager> m = LocalManager())
        m->StepHeading(fast, -0.1f);
}
void BattleControls::RaiseElevation(bool fast)
{
    if (Ref<BattleManager> m = LocalManager())
        m->StepElevation(fast, 1.0f);
}
void BattleControls::LowerElevation(bool fast)
{
    if (Ref<BattleManager> m = LocalManager())
        m->StepElevation(fast, -1.0f);
}
void BattleControls::SelectHelm()
{
    if (Ref<BattleManager> m = AnyManager())
        m->EnterShipMoveMode();
}
void BattleControls::DeselectTurret()
{
    if (Ref<BattleManager> m = AnyManager())
        m->EnterTurretMode();
}
void BattleControls::EnterAimView()
{
    if (Ref<BattleManager> m = AnyManager())
        m->SetOverviewMode(true);
}
void BattleControls::LeaveAimView()
{
    if (Ref<BattleManager> m = AnyManager())
        m->SetOverviewMode(false);
}
void BattleControls::SelectTurret(int32_t index)
{
    if (Ref<BattleManager> m = AnyManager())
        m->SelectTurret(index);
}
void BattleControls::SelectTurretFromNetwork(int32_t index)
{
    SelectTurret(index);
}
void BattleControls::SelectSpecial(int32_t index)
{
    if (Ref<BattleManager> m = AnyManager())
        m->SelectLauncher(index);
}
void BattleControls::SelectSpecialFromNetwork(int32_t index)
{
    SelectSpecial(index);
}
void BattleControls::ApplyThrottleFromSlider()
{
    Ref<BattleHudController> hud = Hud();
    Ref<BattleManager> m = AnyManager();
    if (m && hud && hud->throttleSlider)
        m->SetPower(hud->throttleSlider->get_value());
}
namespace
{
// The point the manager sends a confirmed order to: the camera rig's point on the water, else
// the aim marker's (always the marker's in VR).
bool OrderPoint(const Ref<BattleManager>& manager, Vector3& point)
{
    if (!PlatformFlags::get_Instance()->IsVrBuild())
    {
        bool found = false;
        ForEachView(manager->views, [&](const Ref<IBattleView>& v) {
            if (!found)
                found = v->TryGetCameraRigPosition(point);
        });
        if (found)
            return true;
    }
    if (manager->aimMarker == nullptr)
        return false;
    point = manager->aimMarker->get_position();
    return true;
}
} // namespace

void BattleControls::Fire()
{
    Ref<BattleManager> m = AnyManager();
    if (m == nullptr)
        return;
    // The player's power-up aimed where it cannot go is refused before the manager uses it up.
    if (m->order.kind == OrderPackage::kPowerUp && m->selectedPowerUp != nullptr && m->interactive)
    {
        Vector3 point = m->order.targetPosition;
        OrderPoint(m, point);
        if (Ref<String> refused = m->selectedPowerUp->RefusalFor(Vector3{point.x, 0, point.z}))
        {
            const int32_t kind = m->selectedPowerUp->kind;
            ForEachView(m->views, [&](const Ref<IBattleView>& v) { v->ShowPowerUpRefused(kind, refused); });
            return;
        }
    }
    m->FireSelectedWeapon();
}
void BattleControls::SignalShip()
{
    if (Ref<BattleManager> m = AnyManager())
        m->SendActiveUnitCommand();
}
void BattleControls::ToggleOption()
{
    if (Ref<BattleManager> m = AnyManager())
        m->ToggleAllTurrets();
}
void BattleControls::ToggleOptionAndFire()
{
    if (Ref<BattleManager> m = AnyManager())
    {
        m->ToggleAllTurrets();
        m->FireSelectedWeapon();
    }
}
void BattleControls::ClearSelection()
{
    Ref<BattleManager> m = AnyManager();
    if (m == nullptr)
        return;
    if (m->order.kind == OrderPackage::kPowerUp && m->selectedPowerUp != nullptr)
    {
        // Put back: it stays in the player's list.
        m->selectedPowerUp->active = false;
        const int32_t kind = m->selectedPowerUp->kind;
        ForEachView(m->views, [&](const Ref<IBattleView>& v) { v->ShowPowerUpCancelled(kind); });
    }
    m->ClearSelection();
}
void BattleControls::SpecialCommandA()
{
    if (Ref<BattleManager> m = AnyManager())
        m->LauncherCommand1();
}
void BattleControls::SpecialCommandAFromNetwork()
{
    SpecialCommandA();
}
void BattleControls::SpecialCommandB()
{
    if (Ref<BattleManager> m = AnyManager())
        m->LauncherCommand2();
}
void BattleControls::SpecialCommandBFromNetwork()
{
    SpecialCommandB();
}
void BattleControls::SpecialCommandC()
{
    if (Ref<BattleManager> m = AnyManager())
        m->LauncherCommand3();
}
void BattleControls::SpecialCommandCFromNetwork()
{
    SpecialCommandC();
}
void BattleControls::OpenPowerUps()
{
    if (Ref<BattleManager> m = UnblockedManager())
        m->ShowPowerUps();
}
void BattleControls::HidePowerUpInfo()
{
    if (Ref<BattleHudController> hud = Hud())
        hud->ShowPowerUpInfo(false, 0);
}
void BattleControls::ClosePowerUpList()
{
    if (Ref<BattleHudController> hud = Hud())
        hud->ClosePowerUpList();
}
void BattleControls::ReapplyHeading()
{
    if (Ref<BattleManager> m = AnyManager())
        m->RestoreTurretHeading();
}
void BattleControls::ReapplyElevation()
{
    if (Ref<BattleManager> m = AnyManager())
        m->RestoreTurretAim();
}
void BattleControls::EndTurn()
{
    if (Ref<BattleManager> m = UnblockedManager())
        m->NextTurn();
}
void BattleControls::CancelTimedAction()
{
    if (Ref<BattleManager> m = AnyManager())
        m->CancelTimedAction();
}
void BattleControls::FocusSelected()
{
    Ref<BattleManager> m = AnyManager();
    if (m && m->get_SelectedObject())
        Camera()->MoveTo(m->get_SelectedObject()->get_transform()->get_position());
}
void BattleControls::ToggleUnitListSize()
{
    if (Ref<BattleHudController> hud = Hud())
        hud->ToggleUnitListSize();
}
void BattleControls::OpenRulesPanel()
{
    if (Ref<BattleHudController> hud = Hud())
        hud->ShowRulesPanel(true);
}
void BattleControls::CloseRulesPanel()
{
    Camera()->SetInputEnabled(true);
    if (Ref<BattleHudController> hud = Hud())
        hud->ShowRulesPanel(false);
}
void BattleControls::CloseTextPanel()
{
    if (Ref<BattleHudController> hud = Hud())
        hud->ShowTextPanel(false, ""_s);
    Camera()->SetAllowedInput(3);
}
void BattleControls::LeaveToMenu()
{
    BattleManager::LeaveBattle();
}

void BattleControls::LeaveOrContinue()
{
    Ref<ProgressNoticeQueue> queue = ProgressNoticeQueue::get_Instance();
    if (queue->get_Count() <= 0)
    {
        BattleManager::LeaveBattle();
        return;
    }
    // The game over has shown the first notice already: each press moves on by one, the press
    // after the last one hides them, and the next leaves.
    queue->ShowNext();
}

// ---- Console commands ----

namespace
{
std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string() : s->ToUTF8();
}

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    return text;
}

// A unit by its name in the battle (the object's name for anything else), quoted.
std::string NameOf(const Ref<GameObject>& o)
{
    if (o == nullptr)
        return "none";
    Ref<BattleUnit> unit = o->GetComponent<BattleUnit>();
    return "\"" + Utf8(unit != nullptr && unit->data != nullptr ? unit->data->name : o->get_name()) + "\"";
}

Ref<String> Answer(const std::string& text)
{
    return String::FromUTF8(text);
}

Ref<String> NotLocal()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return "no battle"_s;
    if (manager->gameOver)
        return "the battle is over"_s;
    return "not a local turn"_s;
}
} // namespace

bool BattleControls::ConsoleMayGoOn()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return false;
    return manager->gameOver || (manager->interactive && !manager->IsInputBlocked() && !manager->turnTimerPaused);
}

void BattleControls::SetHeading(float degrees)
{
    float heading = std::fmod(degrees, 360.0f);
    if (heading < 0)
        heading += 360.0f;
    if (Ref<BattleManager> manager = LocalManager())
        manager->SetHeading(heading);
}

void BattleControls::SetPower(float value)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return;
    // The HUD's throttle shows the value, and its relay applies it, as a drag of the slider does.
    Ref<BattleHudController> hud = Hud();
    if (hud != nullptr && hud->throttleSlider != nullptr)
    {
        hud->throttleSlider->SetValue(value, false);
        ApplyThrottleFromSlider();
        return;
    }
    manager->SetPower(value);
}

Ref<String> BattleControls::CommandStatus()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return "no battle"_s;
    std::string text = "round " + std::to_string(manager->roundNumber + 1) + " player " +
                       std::to_string(manager->currentPlayer) + (manager->interactive ? " local" : " remote") +
                       " active " + NameOf(manager->activeUnit) + " selected " + NameOf(manager->selectedObject) +
                       " order " + std::to_string(manager->order.kind) + " heading " + Number(manager->order.heading) +
                       " power " + Number(manager->order.power);
    if (manager->IsInputBlocked())
        text += " blocked";
    if (manager->turnTimerPaused)
        text += " banner";
    if (manager->gameOver)
        text += " over";
    return Answer(text);
}

Ref<String> BattleControls::CommandUnits()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || manager->units == nullptr)
        return "no battle"_s;
    std::string text;
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
    {
        Ref<GameObject> unit = (*manager->units)[i];
        Ref<BattleUnit> component = unit == nullptr ? nullptr : unit->GetComponent<BattleUnit>();
        if (!text.empty())
            text += "; ";
        text += std::to_string(i) + " " + NameOf(unit);
        if (component != nullptr && component->data != nullptr)
            text += " player " + std::to_string(component->data->owner) + " state " + std::to_string(component->state);
        if (unit != nullptr && !Camera()->IsPositionAllowed(unit->get_transform()->get_position()))
            text += " unseen";
    }
    return Answer(text.empty() ? std::string("none") : text);
}

Ref<String> BattleControls::CommandSelect(int32_t index)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return NotLocal();
    SelectUnitAt(index);
    return Answer("selected " + NameOf(manager->selectedObject));
}

Ref<String> BattleControls::CommandHelm()
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return NotLocal();
    if (manager->selectedObject == nullptr)
        return "nothing selected"_s;
    SelectHelm();
    return "ok"_s;
}

Ref<String> BattleControls::CommandHeading(float degrees)
{
    if (LocalManager() == nullptr)
        return NotLocal();
    SetHeading(degrees);
    return Answer("heading " + Number(BattleManager::Existing()->order.heading));
}

Ref<String> BattleControls::CommandPower(float value)
{
    if (LocalManager() == nullptr)
        return NotLocal();
    SetPower(value);
    return Answer("power " + Number(BattleManager::Existing()->order.power));
}

Ref<String> BattleControls::CommandTurret(int32_t index)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return NotLocal();
    SelectTurret(index);
    return Answer("turret " + NameOf(manager->selectedWeapon));
}

Ref<String> BattleControls::CommandAim(float degrees, float value)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return NotLocal();
    if (manager->selectedWeapon == nullptr)
        return "no turret selected"_s;
    SetHeading(degrees);
    SetPower(value);
    return Answer("aim " + Number(manager->order.heading) + " " + Number(manager->order.power));
}

Ref<String> BattleControls::CommandFire()
{
    if (LocalManager() == nullptr)
        return NotLocal();
    Fire();
    return "ok"_s;
}

Ref<String> BattleControls::CommandEndTurn()
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr)
        return NotLocal();
    if (manager->IsInputBlocked())
        return "input is blocked"_s;
    EndTurn();
    return "ok"_s;
}

Ref<String> BattleControls::CommandConcede()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || manager->gameOver)
        return NotLocal();
    // The options window's concede button, then the question's confirm button.
    Ref<BattleHudController> hud = Hud();
    if (hud != nullptr && hud->optionsWindow != nullptr && !hud->optionsWindow->get_activeSelf())
        ToggleOptions();
    AskConcede();
    ConfirmConcede();
    return manager->gameOver ? "conceded"_s : "concede blocked"_s;
}

Ref<String> BattleControls::CommandScreenshot(Ref<String> file)
{
    const std::string name = Utf8(file);
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return Answer("refused: \"" + name + "\" is not a plain file name");
    const std::string path = Utf8(QuellinEngine::Application::get_persistentDataPath()) + "/" + name;
    StartCoroutine(CaptureAtEndOfFrame(String::FromUTF8(path)));
    return Answer("writing " + path);
}

Ref<System::Collections::IEnumerator> BattleControls::CaptureAtEndOfFrame(Ref<String> path)
{
    co_yield QuellinEngine::WaitForEndOfFrame::New();
    const int32_t width = QuellinEngine::Screen::get_width();
    const int32_t height = QuellinEngine::Screen::get_height();
    if (width <= 0 || height <= 0)
        co_return;
    Ref<QuellinEngine::Texture2D> shot = QuellinEngine::Texture2D::New(width, height);
    shot->ReadPixels(QuellinEngine::Rect{0, 0, float(width), float(height)}, 0, 0, false);
    shot->Apply(false);
    System::IO::File::WriteAllBytes(path, shot->EncodeToPNG());
    QuellinEngine::Object::Destroy(shot);
}

Ref<String> BattleControls::CommandQuit()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return "no battle"_s;
    // Once the battle is over no turn comes back to this device (an online guest's never would),
    // so the line leaves as the game-over window's button does, through its notices first.
    if (manager->gameOver)
    {
        const bool notice = ProgressNoticeQueue::get_Instance()->get_Count() > 0;
        LeaveOrContinue();
        return notice ? "next notice"_s : "leaving"_s;
    }
    if (LocalManager() == nullptr)
    {
        ExitBattle();
        return "leave on your turn"_s;
    }
    ExitBattle();
    return "leaving"_s;
}
} // namespace Game

using CommandConsole::ConsoleCommandAttribute;
SCRIPT_REFLECT(Game::BattleControlsCamera, "Game", SCRIPT_METHOD(MoveTo), SCRIPT_METHOD(Pan), SCRIPT_METHOD(Zoom),
               SCRIPT_METHOD(SetInputEnabled), SCRIPT_METHOD(SetAllowedInput), SCRIPT_METHOD(IsPositionAllowed));
SCRIPT_REFLECT(
    Game::BattleControls, "Game", SCRIPT_FIELD(touchControlsObject), SCRIPT_FIELD(networkObjectPrefab),
    SCRIPT_FIELD(gestureMode), SCRIPT_FIELD(dragOrigin), SCRIPT_PRIVATE_FIELD(tapHandler),
    SCRIPT_PRIVATE_FIELD(swipeHandler), SCRIPT_PRIVATE_FIELD(swipeEndHandler), SCRIPT_PRIVATE_FIELD(pinchInHandler),
    SCRIPT_PRIVATE_FIELD(pinchOutHandler), SCRIPT_PRIVATE_FIELD(pinchEndHandler), SCRIPT_METHOD(Awake),
    SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnTap),
    SCRIPT_METHOD(OnSwipe), SCRIPT_METHOD(OnPinchIn), SCRIPT_METHOD(OnPinchOut), SCRIPT_METHOD(OnPinchEnd),
    SCRIPT_METHOD(OnSwipeEnd), SCRIPT_METHOD(OnTwist), SCRIPT_METHOD(OnLongPress), SCRIPT_METHOD(CycleSelection),
    SCRIPT_METHOD(SelectUnitAt), SCRIPT_METHOD(SelectUnitIfActive), SCRIPT_METHOD(SelectUnitFromNetwork),
    SCRIPT_METHOD(UsePowerUpNamed), SCRIPT_METHOD(SetDragOrigin), SCRIPT_METHOD(SetHeadingFromPointer),
    SCRIPT_METHOD(SetHeadingFromStick), SCRIPT_METHOD(ConfirmTarget), SCRIPT_METHOD(ExitBattle),
    SCRIPT_METHOD(ToggleOptions), SCRIPT_METHOD(AskConcede), SCRIPT_METHOD(ConfirmConcede),
    SCRIPT_METHOD(SpawnNetworkObjects), SCRIPT_METHOD(FireFromNetwork), SCRIPT_METHOD(OnPlayerLeft),
    SCRIPT_METHOD(SetMusicVolume), SCRIPT_METHOD(ApplyOptionToggle), SCRIPT_METHOD(ZoomIn), SCRIPT_METHOD(ZoomOut),
    SCRIPT_METHOD(TurnRight), SCRIPT_METHOD(TurnLeft), SCRIPT_METHOD(RaiseElevation), SCRIPT_METHOD(LowerElevation),
    SCRIPT_METHOD(SelectHelm), SCRIPT_METHOD(DeselectTurret), SCRIPT_METHOD(EnterAimView), SCRIPT_METHOD(LeaveAimView),
    SCRIPT_METHOD(SelectTurret), SCRIPT_METHOD(SelectTurretFromNetwork), SCRIPT_METHOD(SelectSpecial),
    SCRIPT_METHOD(SelectSpecialFromNetwork), SCRIPT_METHOD(ApplyThrottleFromSlider), SCRIPT_METHOD(Fire),
    SCRIPT_METHOD(SignalShip), SCRIPT_METHOD(ToggleOption), SCRIPT_METHOD(ToggleOptionAndFire),
    SCRIPT_METHOD(ClearSelection), SCRIPT_METHOD(SpecialCommandA), SCRIPT_METHOD(SpecialCommandAFromNetwork),
    SCRIPT_METHOD(SpecialCommandB), SCRIPT_METHOD(SpecialCommandBFromNetwork), SCRIPT_METHOD(SpecialCommandC),
    SCRIPT_METHOD(SpecialCommandCFromNetwork), SCRIPT_METHOD(OpenPowerUps), SCRIPT_METHOD(HidePowerUpInfo),
    SCRIPT_METHOD(ClosePowerUpList), SCRIPT_METHOD(ReapplyHeading), SCRIPT_METHOD(ReapplyElevation),
    SCRIPT_METHOD(EndTurn), SCRIPT_METHOD(CancelTimedAction), SCRIPT_METHOD(FocusSelected),
    SCRIPT_METHOD(ToggleUnitListSize), SCRIPT_METHOD(OpenRulesPanel), SCRIPT_METHOD(CloseRulesPanel),
    SCRIPT_METHOD(CloseTextPanel), SCRIPT_METHOD(LeaveToMenu), SCRIPT_METHOD(LeaveOrContinue),
    SCRIPT_METHOD(CommandStatus, SCRIPT_ATTR(ConsoleCommandAttribute, "status"_s, "the turn and the order"_s)),
    SCRIPT_METHOD(CommandUnits, SCRIPT_ATTR(ConsoleCommandAttribute, "units"_s, "every unit by index"_s)),
    SCRIPT_METHOD(CommandSelect, SCRIPT_ATTR(ConsoleCommandAttribute, "select"_s, "select unit i"_s)),
    SCRIPT_METHOD(CommandHelm, SCRIPT_ATTR(ConsoleCommandAttribute, "helm"_s, "the selected ship's helm"_s)),
    SCRIPT_METHOD(CommandHeading, SCRIPT_ATTR(ConsoleCommandAttribute, "heading"_s, "the order's heading"_s)),
    SCRIPT_METHOD(CommandPower, SCRIPT_ATTR(ConsoleCommandAttribute, "power"_s, "the throttle, 0 to 1"_s)),
    SCRIPT_METHOD(CommandTurret, SCRIPT_ATTR(ConsoleCommandAttribute, "turret"_s, "select turret i"_s)),
    SCRIPT_METHOD(CommandAim, SCRIPT_ATTR(ConsoleCommandAttribute, "aim"_s, "turret heading and range, 0 to 1"_s)),
    SCRIPT_METHOD(CommandFire, SCRIPT_ATTR(ConsoleCommandAttribute, "fire"_s, "fire the selected weapon"_s)),
    SCRIPT_METHOD(CommandEndTurn, SCRIPT_ATTR(ConsoleCommandAttribute, "endturn"_s, "end the turn"_s)),
    SCRIPT_METHOD(CommandConcede, SCRIPT_ATTR(ConsoleCommandAttribute, "concede"_s, "concede the battle"_s)),
    SCRIPT_METHOD(CommandScreenshot,
                  SCRIPT_ATTR(ConsoleCommandAttribute, "screenshot"_s, "a PNG in the persistent data folder"_s)),
    SCRIPT_METHOD(CommandQuit, SCRIPT_ATTR(ConsoleCommandAttribute, "quit"_s, "leave the battle for the menu"_s)));
