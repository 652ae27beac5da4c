#include "Game/BattleUnits/Hud/BattleControls.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/Cameras/CameraController.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Debug.h"
#include "ScriptUI/Controls/Slider.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::GameObject;

void BattleControls::Awake()
{
    S().instance = Ref<BattleControls>(this);
}

Ref<BattleManager> BattleControls::LocalManager()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    return manager != nullptr && manager->interactive ? manager : nullptr;
}

namespace
{
Ref<GameObject> UnitAt(const Ref<BattleManager>& manager, int32_t index)
{
    if (manager->units == nullptr || index < 0 || index >= manager->units->get_Count())
        return nullptr;
    return (*manager->units)[index];
}

void FocusCameraOn(const Ref<GameObject>& unit)
{
    // Looked for, not required: a scene without the battle camera selects without moving one.
    if (Ref<CameraController> camera = QuellinEngine::Object::FindObjectOfType<CameraController>())
        camera->MoveTo(unit->get_transform()->get_position());
}
} // namespace

void BattleControls::SelectUnitAt(int32_t index)
{
    Ref<BattleManager> manager = LocalManager();
    if (manager == nullptr || manager->gameOver || manager->IsInputBlocked())
        return;
    Ref<GameObject> unit = UnitAt(manager, index);
    if (unit == nullptr)
        return;
    FocusCameraOn(unit);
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
    manager->ClearSelection();
    Ref<GameObject> unit = UnitAt(manager, index);
    if (unit == nullptr || !unit->get_activeSelf())
        return;
    FocusCameraOn(unit);
    if (manager->selectedObject.object() != unit.object())
        manager->SelectUnit(unit);
}
void BattleControls::UsePowerUpNamed(Ref<GameObject> button)
{
    int64_t index = 0;
    if (button == nullptr ||
        scriptrt::ParseInteger(button->get_name()->View(), System::Globalization::NumberStyles::Integer, true, 4,
                               &index, nullptr) != scriptrt::ParseResult::Ok)
    {
        QuellinEngine::Debug::LogError("BattleControls: a power-up button without an index for its name"_s);
        return;
    }
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->UsePowerUp(int32_t(index));
}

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
Ref<CameraController> Camera()
{
    return QuellinEngine::Object::FindObjectOfType<CameraController>();
}
Ref<BattleHudController> Hud()
{
    return BattleHudController::get_Instance();
}
} // namespace

void BattleControls::ZoomIn()
{
    if (Ref<CameraController> camera = Camera())
        camera->Zoom(500);
}
void BattleControls::ZoomOut()
{
    if (Ref<CameraController> camera = Camera())
        camera->Zoom(-500);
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
void BattleControls::Fire()
{
    if (Ref<BattleManager> m = AnyManager())
        m->FireSelectedWeapon();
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
    if (Ref<BattleManager> m = AnyManager())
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
void BattleControls::FocusSelected()
{
    Ref<BattleManager> m = AnyManager();
    if (m && m->get_SelectedObject())
        FocusCameraOn(m->get_SelectedObject());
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
    if (Ref<CameraController> camera = Camera())
        camera->set_InputEnabled(true);
    if (Ref<BattleHudController> hud = Hud())
        hud->ShowRulesPanel(false);
}
void BattleControls::CloseTextPanel()
{
    if (Ref<BattleHudController> hud = Hud())
        hud->ShowTextPanel(false, ""_s);
    if (Ref<CameraController> camera = Camera())
        camera->set_InputEnabled(true);
}
void BattleControls::LeaveToMenu()
{
    BattleManager::ReturnToMenu();
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleControls, "Game", SCRIPT_METHOD(Awake), SCRIPT_METHOD(SelectUnitAt),
               SCRIPT_METHOD(SelectUnitIfActive), SCRIPT_METHOD(UsePowerUpNamed), SCRIPT_METHOD(ZoomIn),
               SCRIPT_METHOD(ZoomOut), SCRIPT_METHOD(TurnRight), SCRIPT_METHOD(TurnLeft), SCRIPT_METHOD(RaiseElevation),
               SCRIPT_METHOD(LowerElevation), SCRIPT_METHOD(SelectHelm), SCRIPT_METHOD(DeselectTurret),
               SCRIPT_METHOD(EnterAimView), SCRIPT_METHOD(LeaveAimView), SCRIPT_METHOD(SelectTurret),
               SCRIPT_METHOD(SelectTurretFromNetwork), SCRIPT_METHOD(SelectSpecial),
               SCRIPT_METHOD(SelectSpecialFromNetwork), SCRIPT_METHOD(ApplyThrottleFromSlider), SCRIPT_METHOD(Fire),
               SCRIPT_METHOD(ToggleOption), SCRIPT_METHOD(ToggleOptionAndFire), SCRIPT_METHOD(ClearSelection),
               SCRIPT_METHOD(SpecialCommandA), SCRIPT_METHOD(SpecialCommandAFromNetwork),
               SCRIPT_METHOD(SpecialCommandB), SCRIPT_METHOD(SpecialCommandBFromNetwork),
               SCRIPT_METHOD(SpecialCommandC), SCRIPT_METHOD(SpecialCommandCFromNetwork), SCRIPT_METHOD(OpenPowerUps),
               SCRIPT_METHOD(HidePowerUpInfo), SCRIPT_METHOD(ClosePowerUpList), SCRIPT_METHOD(ReapplyHeading),
               SCRIPT_METHOD(ReapplyElevation), SCRIPT_METHOD(EndTurn), SCRIPT_METHOD(FocusSelected),
               SCRIPT_METHOD(ToggleUnitListSize), SCRIPT_METHOD(OpenRulesPanel), SCRIPT_METHOD(CloseRulesPanel),
               SCRIPT_METHOD(CloseTextPanel), SCRIPT_METHOD(LeaveToMenu));
