#include "Game/BattleUnits/Hud/HudControlsRelay.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
template<typename Action>
void WithControls(Action action)
{
    if (Ref<BattleControls> controls = BattleControls::get_Instance())
        action(*controls);
}
} // namespace

void HudControlsRelay::Awake()
{
    if (QuellinEngine::EventSystems::EventSystem::get_current() != nullptr)
        return;
    Ref<QuellinEngine::GameObject> events = QuellinEngine::GameObject::New("EventSystem"_s);
    events->AddComponent<QuellinEngine::EventSystems::EventSystem>();
    events->AddComponent<QuellinEngine::EventSystems::StandaloneInputModule>()->set_forceModuleActive(true);
}

namespace
{
// The order buttons act on this device's own turn only, and not while an order runs (input is
// blocked until it ends): a second press would give the running order again.
Ref<BattleManager> OrderManager()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    return manager != nullptr && manager->interactive && !manager->IsInputBlocked() ? manager : nullptr;
}
} // namespace

// The hints ask for the set heading and power "then press Move" (or the aimed turret "then press
// Fire"): the same button that chose the order carries it out once it stands.
void HudControlsRelay::MoveOrder()
{
    Ref<BattleManager> manager = OrderManager();
    if (manager == nullptr)
        return;
    const bool atTheHelm = manager->order.kind == OrderPackage::kShipMove;
    WithControls([&](BattleControls& c) { atTheHelm ? c.Fire() : c.SelectHelm(); });
}

void HudControlsRelay::FireOrder()
{
    Ref<BattleManager> manager = OrderManager();
    if (manager == nullptr)
        return;
    const bool aimed = manager->order.kind == OrderPackage::kTurretAim && manager->selectedWeapon != nullptr;
    WithControls([&](BattleControls& c) { aimed ? c.Fire() : c.DeselectTurret(); });
}

void HudControlsRelay::Fire()
{
    if (OrderManager() == nullptr)
        return;
    WithControls([](BattleControls& c) { c.Fire(); });
}

void HudControlsRelay::EndTurn()
{
    WithControls([](BattleControls& c) { c.EndTurn(); });
}

void HudControlsRelay::ApplyThrottle()
{
    WithControls([](BattleControls& c) { c.ApplyThrottleFromSlider(); });
}

void HudControlsRelay::BeginHeadingDrag()
{
    Ref<QuellinEngine::Transform> origin = headingOrigin;
    WithControls([&](BattleControls& c) { c.SetDragOrigin(origin); });
}

void HudControlsRelay::SetHeadingFromDial(Ref<QuellinEngine::GameObject> dial)
{
    WithControls([&](BattleControls& c) { c.SetHeadingFromPointer(dial); });
}

void HudControlsRelay::OpenPowerUps()
{
    WithControls([](BattleControls& c) { c.OpenPowerUps(); });
}

void HudControlsRelay::ToggleOptions()
{
    WithControls([](BattleControls& c) { c.ToggleOptions(); });
}

void HudControlsRelay::ToggleOption()
{
    WithControls([](BattleControls& c) { c.ToggleOption(); });
}

void HudControlsRelay::SetMusicVolume(Ref<QuellinEngine::UI::Slider> slider)
{
    WithControls([&](BattleControls& c) { c.SetMusicVolume(slider); });
}

void HudControlsRelay::ApplyOptionToggle(Ref<QuellinEngine::UI::Toggle> toggle)
{
    WithControls([&](BattleControls& c) { c.ApplyOptionToggle(toggle); });
}

void HudControlsRelay::FocusSelected()
{
    WithControls([](BattleControls& c) { c.FocusSelected(); });
}

void HudControlsRelay::OpenRulesPanel()
{
    WithControls([](BattleControls& c) { c.OpenRulesPanel(); });
}

void HudControlsRelay::CloseRulesPanel()
{
    WithControls([](BattleControls& c) { c.CloseRulesPanel(); });
}

void HudControlsRelay::ExitBattle()
{
    WithControls([](BattleControls& c) { c.ExitBattle(); });
}

void HudControlsRelay::AskConcede()
{
    WithControls([](BattleControls& c) { c.AskConcede(); });
}

void HudControlsRelay::ConfirmConcede()
{
    WithControls([](BattleControls& c) { c.ConfirmConcede(); });
}

void HudControlsRelay::OnPlayerLeft()
{
    WithControls([](BattleControls& c) { c.OnPlayerLeft(); });
}

void HudControlsRelay::CloseTextPanel()
{
    WithControls([](BattleControls& c) { c.CloseTextPanel(); });
}

void HudControlsRelay::RequestDepth(int32_t level)
{
    Ref<BattleManager> manager = OrderManager();
    if (manager == nullptr || manager->get_SelectedObject() == nullptr)
        return;
    Ref<ShipHull> ship = manager->get_SelectedObject()->GetComponent<ShipHull>();
    if (ship == nullptr || ship->data == nullptr || !ship->data->canDive)
        return;
    const int32_t before = manager->requestedDepth;
    // Three steps visit every request the ship's depth allows.
    for (int32_t step = 0; step < 3 && manager->requestedDepth != level; ++step)
        ship->CycleDepthRequest();
    if (manager->requestedDepth != level)
        manager->requestedDepth = before;
    if (Ref<BattleHudController> hud = BattleHudController::get_Instance())
        hud->ShowDepthButtons();
}

void HudControlsRelay::SpecialCommandA()
{
    if (OrderManager() != nullptr)
        WithControls([](BattleControls& c) { c.SpecialCommandA(); });
}

void HudControlsRelay::SpecialCommandB()
{
    if (OrderManager() != nullptr)
        WithControls([](BattleControls& c) { c.SpecialCommandB(); });
}

void HudControlsRelay::SpecialCommandC()
{
    if (OrderManager() != nullptr)
        WithControls([](BattleControls& c) { c.SpecialCommandC(); });
}

void HudControlsRelay::MarkTarget()
{
    if (OrderManager() != nullptr)
        WithControls([](BattleControls& c) { c.ConfirmTarget(); });
}

void HudControlsRelay::CancelOrder()
{
    if (OrderManager() != nullptr)
        WithControls([](BattleControls& c) { c.ClearSelection(); });
}

void HudControlsRelay::SetBattleOption(bool on)
{
    Ref<BattleManager> manager = OrderManager();
    if (manager != nullptr && manager->order.extraFlag != on)
        WithControls([](BattleControls& c) { c.ToggleOption(); });
}
} // namespace Game

SCRIPT_REFLECT(Game::HudControlsRelay, "Game", SCRIPT_FIELD(headingOrigin), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(MoveOrder), SCRIPT_METHOD(FireOrder), SCRIPT_METHOD(Fire), SCRIPT_METHOD(EndTurn),
               SCRIPT_METHOD(ApplyThrottle), SCRIPT_METHOD(BeginHeadingDrag), SCRIPT_METHOD(SetHeadingFromDial),
               SCRIPT_METHOD(OpenPowerUps), SCRIPT_METHOD(ToggleOptions), SCRIPT_METHOD(ToggleOption),
               SCRIPT_METHOD(SetMusicVolume), SCRIPT_METHOD(ApplyOptionToggle), SCRIPT_METHOD(FocusSelected),
               SCRIPT_METHOD(OpenRulesPanel), SCRIPT_METHOD(CloseRulesPanel), SCRIPT_METHOD(ExitBattle),
               SCRIPT_METHOD(AskConcede), SCRIPT_METHOD(ConfirmConcede), SCRIPT_METHOD(OnPlayerLeft),
               SCRIPT_METHOD(CloseTextPanel), SCRIPT_METHOD(RequestDepth), SCRIPT_METHOD(SpecialCommandA),
               SCRIPT_METHOD(SpecialCommandB), SCRIPT_METHOD(SpecialCommandC), SCRIPT_METHOD(MarkTarget),
               SCRIPT_METHOD(CancelOrder), SCRIPT_METHOD(SetBattleOption));
