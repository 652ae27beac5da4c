// The battle manager. Sections, each under its banner:
//   [Events]                the message names, the four static events and their thread-safe add/remove
//   [Start-up and frames]   construction, Awake, the turn timer and the input lock's release, the views
//   [Selection]             what the player selected and the selection kinds
//   [Order values]          heading, power, elevation and target
//   [Orders]                firing the composed order
//   [Power-ups]             collecting, using and removing power-ups
//   [Damage and objectives] the damage relay, hiding submerged enemies, objectives
//   [Turns]                 NextTurn, the initiative choice, banners and the start of a turn
//   [Battle end]            the end by sides, surrender, defeat losses and the game-over accounting
//   [Leaving]               back to the menu or the campaign, the game-speed option
#include "Game/BattleFlow/BattleManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Game/BattleFlow/BattleSoundView.h"
#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/IBattleFog.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/AnalyticsManager.h"
#include "Game/Foundation/EventMessenger.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::SendMessageOptions;
using QuellinEngine::Vector2;
using scriptrt::Box;
using System::String;

namespace
{
constexpr SendMessageOptions kOptional = SendMessageOptions::DontRequireReceiver;
constexpr SendMessageOptions kRequired = SendMessageOptions::RequireReceiver;

Ref<String> BeginTurnName()
{
    return "BeginTurn"_s;
}
Ref<String> ObjectiveEventName()
{
    return "ObjectiveCountersChanged"_s;
}
Ref<String> FirstSelectionSound()
{
    return "UnitSelectFaction1"_s;
}
Ref<String> SecondSelectionSound()
{
    return "UnitSelectFaction3"_s;
}
Ref<String> PickUpSound()
{
    return "PowerUpPickUp"_s;
}
// The tag of objects whose damage stays on this device in an online battle.
Ref<String> LocalOnlyTag()
{
    return "LocalOnly"_s;
}

Ref<String> Text(Ref<String> a, int64_t n)
{
    return String::Concat(a, scriptrt::ToStringOf(n));
}

// Adds or removes `handler` on an event field with a compare-and-exchange loop, so handlers may be
// added from any thread. A field holding a delegate of another type raises the invalid-cast error.
template<class D, bool kAdd>
void ChangeHandlers(Ref<D>& field, const Ref<D>& handler)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* old = slot.load();
    for (;;)
    {
        Ref<D> current = scriptrt::Cast<D>(scriptrt::FromObject<System::Object>(old));
        Ref<D> next =
            kAdd ? System::Delegate::Combine<D>(current, handler) : System::Delegate::Remove<D>(current, handler);
        if (slot.compare_exchange_weak(old, next.object()))
            return;
    }
}

} // namespace

Ref<BattleManager> BattleManager::Existing()
{
    // The slot only ever holds an instance found or created as a battle manager.
    if (QuellinEngine::Object* living = SceneSingleton<BattleManager>::S().instance.Living())
        return scriptrt::FromObject<BattleManager>(living);
    // Found in the scene: the singleton's lookup caches it for the next call.
    if (QuellinEngine::Object::FindObjectOfType<BattleManager>() != nullptr)
        return BattleManager::get_Instance();
    return nullptr;
}

// ---- [Events] ----

Ref<String> BattleManager::Messages::Select()
{
    return "Select"_s;
}
Ref<String> BattleManager::Messages::ActiveMarker()
{
    return "ShowActiveMarker"_s;
}
Ref<String> BattleManager::Messages::OrderChanged()
{
    return "OnOrderChanged"_s;
}
Ref<String> BattleManager::Messages::PowerChanged()
{
    return "OnPowerChanged"_s;
}
Ref<String> BattleManager::Messages::AimChanged()
{
    return "OnAimChanged"_s;
}
Ref<String> BattleManager::Messages::ShipMoveMode()
{
    return "PrepareMoveOrder"_s;
}
Ref<String> BattleManager::Messages::TurretMode()
{
    return "ShowWeaponButtons"_s;
}
Ref<String> BattleManager::Messages::ExecuteOrder()
{
    return "ExecuteOrder"_s;
}
Ref<String> BattleManager::Messages::UnitCommand()
{
    return "OnUnitCommand"_s;
}
Ref<String> BattleManager::Messages::LauncherCancel()
{
    return "CancelLaunch"_s;
}
Ref<String> BattleManager::Messages::LauncherCommand(int32_t which)
{
    switch (which)
    {
        case 1: return "LauncherCommand1"_s;
        case 2: return "LauncherCommand2"_s;
        default: return "LauncherCommand3"_s;
    }
}
Ref<String> BattleManager::Messages::TakeDamage()
{
    return "TakeDamage"_s;
}
Ref<String> BattleManager::Messages::Hide()
{
    return "SetVisible"_s;
}
Ref<String> BattleManager::Messages::NewTurn()
{
    return "OnNewTurn"_s;
}
Ref<String> BattleManager::Messages::Fire()
{
    return "Fire"_s;
}
Ref<String> BattleManager::Messages::DistanceChanged()
{
    return "OnDistanceChanged"_s;
}
Ref<String> BattleManager::Messages::ShellLaunch()
{
    return "Launch"_s;
}
Ref<String> BattleManager::Messages::WeaponDone()
{
    return "OnWeaponDone"_s;
}

void BattleManager::add_OverviewModeChanged(Ref<BattleFlagHandler> handler)
{
    ChangeHandlers<BattleFlagHandler, true>(S().OverviewModeChanged, handler);
}
void BattleManager::remove_OverviewModeChanged(Ref<BattleFlagHandler> handler)
{
    ChangeHandlers<BattleFlagHandler, false>(S().OverviewModeChanged, handler);
}
void BattleManager::add_AimingModeChanged(Ref<BattleFlagHandler> handler)
{
    ChangeHandlers<BattleFlagHandler, true>(S().AimingModeChanged, handler);
}
void BattleManager::remove_AimingModeChanged(Ref<BattleFlagHandler> handler)
{
    ChangeHandlers<BattleFlagHandler, false>(S().AimingModeChanged, handler);
}
void BattleManager::add_RoundEnded(Ref<BattleFlagHandler> handler)
{
    ChangeHandlers<BattleFlagHandler, true>(S().RoundEnded, handler);
}
void BattleManager::remove_RoundEnded(Ref<BattleFlagHandler> handler)
{
    ChangeHandlers<BattleFlagHandler, false>(S().RoundEnded, handler);
}
void BattleManager::add_TeamChanged(Ref<BattleEventHandler> handler)
{
    ChangeHandlers<BattleEventHandler, true>(S().TeamChanged, handler);
}
void BattleManager::remove_TeamChanged(Ref<BattleEventHandler> handler)
{
    ChangeHandlers<BattleEventHandler, false>(S().TeamChanged, handler);
}

void BattleManager::Raise(Ref<BattleFlagHandler> handler, bool value)
{
    if (handler != nullptr)
        handler->Invoke(value);
}

// ---- [Start-up and frames] ----

void BattleManager::ctor()
{
    interactive = true;
    inputLockTimeout = 5.0f;
    contestedOwner = -1;
    views = List<Ref<IBattleView>>::New();
}

void BattleManager::UpdateShellsPerSalvo()
{
    // The state raises it at its own Start; a battle scene loaded first (the headless battle, the
    // tests) makes the state during this wake, before that Start, so the raise is asked here too.
    AppBootstrap::UpdateShellsPerSalvo();
}

void BattleManager::Awake()
{
    units = List<Ref<GameObject>>::New();
    unitList2 = List<Ref<GameObject>>::New();
    unitComponents = List<Ref<BattleUnit>>::New();
    unitsByPlayer = System::Collections::Generic::Dictionary<int32_t, Ref<List<Ref<GameObject>>>>::New();
    initiatives = List<int32_t>::New();
    battleObjects = List<Ref<System::Object>>::New();
    crates = List<Ref<GameObject>>::New();
    waypoints = List<Ref<GameObject>>::New();
    objectiveCounters = System::Collections::Generic::Dictionary<Ref<String>, int32_t>::New();
    gameOver = false;
    extendedRangeRings = false;
    turnTimerPaused = true;
    inputLocked = false;
    inputLockTimer = 0;
    UpdateShellsPerSalvo();
    const int32_t shells = AppBootstrap::get_Instance()->shellsPerSalvo;
    order = OrderPackage::Zeroed(shells);
    lastTurretOrder = OrderPackage::Zeroed(shells);
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kBattleRunning);
}

void BattleManager::OnEnable()
{
    EventMessenger::AddListener(ObjectiveEventName(), scriptrt::Bind<&BattleManager::CheckObjectives>(this));
}

void BattleManager::OnDisable()
{
    EventMessenger::RemoveListener(ObjectiveEventName(), scriptrt::Bind<&BattleManager::CheckObjectives>(this));
}

void BattleManager::Update()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const float dt = QuellinEngine::Time::get_deltaTime();
    if (!gameOver && !turnTimerPaused && state->turnTimeLimit != 0 && (state->gameMode == 2 || state->gameMode == 3))
    {
        // While the peer is away neither the turn nor the lock may run out.
        if (state->gameMode == 3 && connectionInterrupted)
            return;
        if (!inputLocked)
        {
            turnTimer += dt;
            if (turnTimer >= state->turnTimeLimit && interactive)
                NextTurn();
        }
    }
    if (inputLocked)
    {
        inputLockTimer += dt;
        if (inputLockTimer >= inputLockTimeout)
        {
            inputLocked = false;
            inputLockTimer = 0;
        }
    }
}

void BattleManager::AddView(Ref<IBattleView> view)
{
    if (view != nullptr)
        views->Add(view);
}

void BattleManager::RemoveView(Ref<IBattleView> view)
{
    views->Remove(view);
}

template<class F>
void BattleManager::EachView(F&& call)
{
    ForEachView(views, call);
}

void BattleManager::ShowConnectionPanel(bool shown, Ref<String> title, Ref<String> text)
{
    EachView([&](const Ref<IBattleView>& v) { v->ShowConnectionPanel(shown, title, text); });
}

void BattleManager::ShowNotice(Ref<String> text)
{
    EachView([&](const Ref<IBattleView>& v) { v->ShowNotice(text); });
}

void BattleManager::ShowMessage(Ref<String> text, bool shown)
{
    EachView([&](const Ref<IBattleView>& v) { v->ShowMessage(text, shown); });
}

void BattleManager::RefreshPlayerList()
{
    EachView([](const Ref<IBattleView>& v) { v->RefreshPlayerList(); });
}

Ref<BattleUnit> BattleManager::UnitAt(int32_t index)
{
    Ref<GameObject> unit = units->get_Item(index);
    if (unit == nullptr)
        return nullptr;
    if (index < unitComponents->get_Count())
    {
        Ref<BattleUnit> component = unitComponents->get_Item(index);
        if (component != nullptr)
            return component;
    }
    return unit->GetComponent<BattleUnit>();
}

Ref<BattleUnit> BattleManager::UnitOf(const Ref<GameObject>& unit)
{
    if (unit == nullptr)
        return nullptr;
    if (chosenObject.object() == unit.object() && chosenUnit != nullptr)
        return chosenUnit;
    return unit->GetComponent<BattleUnit>();
}

Ref<PlayerRecord> BattleManager::Player(int32_t index)
{
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    if (players == nullptr || index < 0 || index >= players->get_Count())
        return nullptr;
    return players->get_Item(index);
}

Ref<IBattleRelay> BattleManager::OnlineRelay()
{
    if (S().relay == nullptr || !interactive || AppBootstrap::get_Instance()->gameMode != 3)
        return nullptr;
    return S().relay;
}

Ref<PlayerRecord> BattleManager::PlayerOfSide(int32_t side)
{
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    for (int32_t i = 0; players != nullptr && i < players->get_Count(); ++i)
        if (players->get_Item(i) != nullptr && players->get_Item(i)->side == side)
            return players->get_Item(i);
    return nullptr;
}

// ---- [Selection] ----

void BattleManager::SetSelectedObject(Ref<GameObject> value)
{
    selectedObject = value;
    selectedUnit = value == nullptr ? nullptr : value->GetComponent<BattleUnit>();
}

void BattleManager::SetInputLocked(bool value)
{
    inputLocked = value;
    if (!value)
        inputLockTimer = 0;
}

void BattleManager::SelectUnit(Ref<GameObject> unit)
{
    const int32_t kind = order.kind;
    if (kind == OrderPackage::kShipMove || kind == OrderPackage::kOverview || kind == OrderPackage::kLauncher)
        return;
    if (kind == OrderPackage::kTurretAim)
    {
        // Tapping a unit while aiming turns the turret towards it.
        if (selectedWeapon != nullptr && unit != nullptr)
            SetHeading(GetRelativeBearing(selectedWeapon->get_transform(), unit->get_transform()->get_position()));
        return;
    }
    if (unit == nullptr)
        return;
    if (unit->get_layer() != AppBootstrap::get_Instance()->layer2 || !interactive)
        return;
    const bool same = selectedObject != nullptr && selectedObject == unit;
    if (selectedObject != nullptr)
        selectedObject->SendMessage(Messages::Select(), false, kOptional);
    if (same)
        return;
    PlaySelectionFeedback(unit);
    unit->SendMessage(Messages::Select(), true, kOptional);
}

void BattleManager::PlaySelectionFeedback(Ref<GameObject> unit)
{
    if (unit == nullptr)
        return;
    Ref<BattleUnit> component = UnitOf(unit);
    if (component == nullptr || component->data == nullptr)
        return;
    if (component->data->owner != currentPlayer || !interactive)
        return;
    clickCount = lastClickedUnit != nullptr && lastClickedUnit == unit ? clickCount + 1 : 0;
    if (Ref<PlayerRecord> owner = Player(component->data->owner))
    {
        Ref<String> sound = owner->faction == 1   ? FirstSelectionSound()
                            : owner->faction == 3 ? SecondSelectionSound()
                                                  : Ref<String>();
        if (sound != nullptr)
            EachView([&](const Ref<IBattleView>& v) { v->PlaySound(sound); });
    }
    lastClickedUnit = unit;
}

void BattleManager::OnObjectSelected(ObjectSelectionPackage package)
{
    if (!package.isSelected)
    {
        SetSelectedObject(nullptr);
        order.kind = OrderPackage::kNothing;
        RefreshSelectionHud();
        return;
    }
    SetSelectedObject(package.selectedObject);
    if (order.kind == OrderPackage::kPowerUp && selectedPowerUp != nullptr)
        selectedPowerUp->OnSelection(package);
}

void BattleManager::EnterShipMoveMode()
{
    if (selectedObject == nullptr)
        return;
    selectedObject->SendMessage(Messages::ShipMoveMode(), nullptr, kRequired);
    Raise(S().AimingModeChanged, false);
    order.heading = 0;
    order.power = 0;
    order.kind = OrderPackage::kShipMove;
    EachView([](const Ref<IBattleView>& v) { v->ShowShipControls(); });
    EachView([](const Ref<IBattleView>& v) { v->ShowFocusView(); });
    SetElevation(0);
}

void BattleManager::EnterTurretMode()
{
    Raise(S().AimingModeChanged, false);
    selectedWeapon = nullptr;
    order.kind = OrderPackage::kTurretAim;
    if (selectedObject != nullptr)
        selectedObject->SendMessage(Messages::TurretMode(), nullptr, kRequired);
}

void BattleManager::SelectTurret(int32_t index)
{
    Ref<BattleUnit> unit = activeUnit == nullptr ? nullptr : activeUnit->GetComponent<BattleUnit>();
    if (unit != nullptr && (index < 0 || index >= unit->WeaponCount()))
    {
        Debug::LogWarning(Text("SelectTurret: the active unit has no turret "_s, index));
        return;
    }
    if (Ref<IBattleRelay> relay = OnlineRelay())
        relay->SendSelectTurret(index);
    order.kind = OrderPackage::kTurretAim;
    selectedWeapon = unit == nullptr ? nullptr : unit->SelectWeapon(index);
    if (selectedWeapon == nullptr)
        return;
    if (interactive && lastTurretOrder.kind == OrderPackage::kTurretAim)
        SetHeading(lastTurretOrder.heading);
    selectedWeapon->SendMessage(Messages::AimChanged(), nullptr, kRequired);
    if (interactive)
    {
        Ref<GameObject> turret = selectedWeapon;
        EachView([&](const Ref<IBattleView>& v) { v->ShowTurretPanel(turret); });
        EachView([](const Ref<IBattleView>& v) { v->ShowFocusView(); });
    }
}

void BattleManager::SelectLauncher(int32_t index)
{
    if (selectedUnit != nullptr && (index < 0 || index >= selectedUnit->AircraftLauncherCount()))
    {
        Debug::LogWarning(Text("SelectLauncher: the selected unit has no launcher "_s, index));
        return;
    }
    if (Ref<IBattleRelay> relay = OnlineRelay())
        relay->SendSelectSecondary(index);
    Raise(S().AimingModeChanged, true);
    order.kind = OrderPackage::kLauncher;
    order.extraFlag = false;
    order.heading = 0;
    selectedWeapon = selectedUnit == nullptr ? nullptr : selectedUnit->SelectAircraft(index);
    if (interactive && selectedWeapon != nullptr)
    {
        Ref<GameObject> launcher = selectedWeapon;
        EachView([&](const Ref<IBattleView>& v) { v->ShowLauncherPanel(launcher); });
    }
}

void BattleManager::LauncherCommand1()
{
    if (selectedWeapon == nullptr)
        return;
    if (Ref<IBattleRelay> relay = OnlineRelay())
        relay->SendSelectionAction(1);
    selectedWeapon->SendMessage(Messages::LauncherCommand(1), nullptr, kRequired);
    if (interactive)
        EachView([](const Ref<IBattleView>& v) { v->ShowLauncherDisplay(); });
}

void BattleManager::LauncherCommand2()
{
    if (selectedWeapon == nullptr)
        return;
    if (Ref<IBattleRelay> relay = OnlineRelay())
        relay->SendSelectionAction(2);
    selectedWeapon->SendMessage(Messages::LauncherCommand(2), nullptr, kRequired);
    if (!interactive)
        return;
    Ref<AircraftLauncher> launcher = selectedWeapon->GetComponent<AircraftLauncher>();
    const int32_t kind = launcher == nullptr || launcher->data == nullptr ? 0 : launcher->data->kind;
    if (kind == 4)
        EachView([](const Ref<IBattleView>& v) { v->ShowLauncherKind4Panel(); });
    else if (kind == 3)
        EachView([](const Ref<IBattleView>& v) { v->ShowLauncherSelector(0); });
    else if (kind == 1)
        EachView([](const Ref<IBattleView>& v) { v->ShowLauncherSelector(1); });
    EachView([](const Ref<IBattleView>& v) { v->ShowFocusView(); });
}

void BattleManager::LauncherCommand3()
{
    if (selectedWeapon == nullptr)
        return;
    if (Ref<IBattleRelay> relay = OnlineRelay())
        relay->SendSelectionAction(3);
    selectedWeapon->SendMessage(Messages::LauncherCommand(3), nullptr, kRequired);
    if (!interactive)
        return;
    EachView([](const Ref<IBattleView>& v) { v->ShowLauncherControls(0); });
    EachView([](const Ref<IBattleView>& v) { v->ShowFocusView(); });
}

void BattleManager::SetOverviewMode(bool on)
{
    Raise(S().OverviewModeChanged, on);
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    if (on)
    {
        order.kind = OrderPackage::kOverview;
        if (!vr)
            EachView([](const Ref<IBattleView>& v) { v->ShowOverview(); });
        return;
    }
    order.kind = OrderPackage::kUnitSelected;
    EachView([](const Ref<IBattleView>& v) { v->ResetOverviewControl(); });
    if (selectedObject != nullptr)
        selectedObject->SendMessage(Messages::Select(), true, kOptional);
    if (!vr)
        EachView([](const Ref<IBattleView>& v) { v->SetCameraMode(0); });
}

void BattleManager::ToggleAllTurrets()
{
    order.extraFlag = !order.extraFlag;
    const bool on = order.extraFlag;
    EachView([&](const Ref<IBattleView>& v) { v->ShowAllTurrets(on); });
}

void BattleManager::SendActiveUnitCommand()
{
    if (activeUnit != nullptr)
        activeUnit->SendMessage(Messages::UnitCommand(), nullptr, kRequired);
}

void BattleManager::ClearSelection()
{
    EachView([](const Ref<IBattleView>& v) { v->ResetOrderControls(); });
    EachView([](const Ref<IBattleView>& v) { v->SetCameraMode(0); });
    Raise(S().AimingModeChanged, true);
    if ((order.kind == OrderPackage::kTurretAim || order.kind == OrderPackage::kLauncher) && selectedWeapon != nullptr)
    {
        // Cancelling an aimed weapon goes back to choosing one.
        if (order.kind == OrderPackage::kLauncher)
            selectedWeapon->SendMessage(Messages::LauncherCancel(), nullptr, kOptional);
        EnterTurretMode();
        return;
    }
    if (order.kind == OrderPackage::kPowerUp)
    {
        order.kind = OrderPackage::kNothing;
        SelectUnit(activeUnit);
        return;
    }
    order.kind = OrderPackage::kUnitSelected;
    if (selectedObject != nullptr)
        selectedObject->SendMessage(Messages::Select(), true, kOptional);
}

void BattleManager::RefreshSelectionHud()
{
    order.heading = 0;
    order.power = 0;
    order.elevation = 0;
    EachView([](const Ref<IBattleView>& v) {
        v->SetPowerSlider(0);
        v->SetPowerDisplay(0);
        v->SetHeadingDisplay(0);
    });
}

void BattleManager::ResetOrderFlags()
{
    orderIssued = false;
    cameraDelayPending = false;
}

// ---- [Order values] ----

float BattleManager::GetRelativeBearing(Ref<Transform> from, Vector3 point)
{
    const QuellinEngine::Quaternion look =
        QuellinEngine::Quaternion::LookRotation(point - from->get_position(), from->get_up());
    const float d = look.get_eulerAngles().y - from->get_root()->get_localEulerAngles().y;
    return d < 0 ? d + 360.0f : d;
}

void BattleManager::AimAtHit(QuellinEngine::RaycastHit hit)
{
    if (selectedObject != nullptr)
        SetHeading(GetRelativeBearing(selectedObject->get_transform(), hit.get_point()));
}

void BattleManager::AimMarkerAtHit(QuellinEngine::RaycastHit hit)
{
    if (aimMarker != nullptr)
        SetHeading(GetRelativeBearing(aimMarker, hit.get_point()));
}

void BattleManager::SetHeading(float heading)
{
    order.heading = heading;
    switch (order.kind)
    {
        case OrderPackage::kShipMove:
            if (selectedObject != nullptr)
                selectedObject->SendMessage(Messages::OrderChanged(), Box(order), kRequired);
            break;
        case OrderPackage::kTurretAim:
        case OrderPackage::kLauncher:
            if (selectedWeapon != nullptr)
                selectedWeapon->SendMessage(Messages::OrderChanged(), Box(order), kRequired);
            break;
        case OrderPackage::kPowerUp:
            if (selectedPowerUp != nullptr)
                selectedPowerUp->SetOrder(order);
            break;
        default: break;
    }
}

void BattleManager::StepHeading(bool fast, float step)
{
    float a = order.heading + (fast ? 2 * step : step);
    if (a >= 360)
        a = 0;
    else if (a < 0)
        a = 359;
    SetHeading(a);
}

void BattleManager::RestoreTurretAim()
{
    SetElevation(lastTurretOrder.elevation);
    const float power = order.power;
    EachView([&](const Ref<IBattleView>& v) { v->SetPowerSlider(power); });
}

void BattleManager::SetPower(float value)
{
    if (selectedObject == nullptr)
        return;
    Ref<GameObject> target;
    if (order.kind == OrderPackage::kTurretAim || order.kind == OrderPackage::kLauncher)
    {
        target = selectedWeapon;
    }
    else
    {
        value = value >= 0.25f ? (value - 0.25f) / 0.75f : (0.25f - value) * 4 * -0.5f;
        target = selectedObject;
    }
    order.power = value;
    if (target != nullptr)
        target->SendMessage(Messages::PowerChanged(), nullptr, kRequired);
}

void BattleManager::SetElevation(float elevation)
{
    order.elevation = elevation;
    Ref<GameObject> target;
    if (order.kind == OrderPackage::kShipMove)
        target = selectedObject;
    else if (order.kind == OrderPackage::kTurretAim || order.kind == OrderPackage::kLauncher)
        target = selectedWeapon;
    if (target != nullptr)
        target->SendMessage(Messages::AimChanged(), nullptr, kOptional);
}

void BattleManager::StepElevation(bool fast, float step)
{
    SetElevation(order.elevation + (fast ? 3 * step : step));
}

void BattleManager::SetTargetPosition(Vector3 point)
{
    if (aimMarker != nullptr)
        aimMarker->set_position(point);
    order.targetPosition = point;
}

void BattleManager::SetDistance(float distance)
{
    order.distance = distance;
    if ((order.kind == OrderPackage::kTurretAim || order.kind == OrderPackage::kLauncher) && selectedWeapon != nullptr)
        selectedWeapon->SendMessage(Messages::DistanceChanged(), nullptr, kOptional);
}

// ---- [Orders] ----

float BattleManager::SalvoSpread(int32_t calibre, int32_t weaponKind, float distance)
{
    float s = 0;
    if (calibre > 2)
        s = std::max(40.0f, distance / 30);
    else if (calibre == 2)
        s = std::max(20.0f, distance / 50);
    else if (calibre == 1)
        s = std::max(10.0f, distance / 80);
    if (weaponKind == 9)
        s = std::max(50.0f, distance / 20);
    return s;
}

bool BattleManager::AimMarkerFallback(Vector3& position)
{
    if (aimMarker == nullptr)
        return false;
    position = aimMarker->get_position();
    return true;
}

void BattleManager::FireSelectedWeapon()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (gameOver)
    {
        // An order still on its way when the battle ended (a computer's step, a peer's relay).
        Debug::LogWarning("FireSelectedWeapon: the battle is over; the order was refused"_s);
        return;
    }
    if (order.kind == OrderPackage::kTurretAim && selectedWeapon == nullptr)
    {
        if (interactive)
            EachView([](const Ref<IBattleView>& v) { v->ShowChooseTurretMessage(); });
        else
            Debug::LogWarning("FireSelectedWeapon: a turret order without a chosen turret was refused"_s);
        return;
    }
    if (order.power == 0 && order.kind != OrderPackage::kPowerUp && order.kind != OrderPackage::kLauncher)
    {
        if (interactive)
            EachView([](const Ref<IBattleView>& v) { v->ShowSetPowerMessage(); });
        return;
    }
    Raise(S().AimingModeChanged, true);
    if (interactive)
    {
        EachView([](const Ref<IBattleView>& v) { v->SetCameraMode(3); });
        // Flat, the camera rig's point at sea level; without a rig, the aim marker's point. In VR
        // always the aim marker's: the point the controller's ray picked (the HUD's marker icon
        // floats over it), since the flat camera's rig is off and would move the marker away
        // from what the player aimed at.
        const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
        Vector3 point{};
        bool found = false;
        if (!vr)
        {
            Ref<scriptrt::Array<Ref<IBattleView>>> snapshot = views->ToArray();
            for (const Ref<IBattleView>& view : *snapshot)
                if ((found = view->TryGetCameraRigPosition(point)))
                    break;
        }
        if (!found)
            found = AimMarkerFallback(point);
        if (found)
            SetTargetPosition(vr ? point : Vector3{point.x, 0, point.z});
        EachView([](const Ref<IBattleView>& v) { v->HideOrderControls(); });
        if (found)
            order.viewPosition = point;
    }
    if (order.kind == OrderPackage::kTurretAim)
    {
        lastTurretOrder = order;
        if (state->gameMode == 3 && !interactive)
        {
            // The peer computed the aim and the offsets.
            if (shotOrigin != nullptr)
                shotOrigin->set_position(order.aimPoint);
        }
        else
        {
            Ref<Turret> turret = selectedWeapon->GetComponent<Turret>();
            Ref<WeaponData> data = turret == nullptr ? nullptr : turret->data;
            const float distance = order.power * (data == nullptr ? 0.0f : data->range);
            Ref<Transform> weapon = selectedWeapon->get_transform();
            if (shotOrigin != nullptr)
            {
                shotOrigin->set_position(weapon->get_position());
                shotOrigin->set_rotation(weapon->get_rotation());
                shotOrigin->Translate(Vector3{0, 0, distance});
                order.aimPoint = shotOrigin->get_position();
            }
            else
            {
                order.aimPoint = weapon->get_position() + weapon->get_forward() * distance;
            }
            const float s = data == nullptr ? 0.0f : SalvoSpread(data->sizeClass, data->kind, distance);
            const int32_t shells =
                std::min(state->shellsPerSalvo, order.shellOffsets == nullptr ? 0 : order.shellOffsets->get_Length());
            for (int32_t i = 0; i < shells; ++i)
            {
                const float x = QuellinEngine::Random::Range(-s, s);
                const float y = QuellinEngine::Random::Range(-s, s);
                (*order.shellOffsets)[i] = Vector2{x, y};
            }
        }
    }
    const OrderPackage issued = order;
    if (order.kind == OrderPackage::kShipMove || order.kind == OrderPackage::kTurretAim ||
        order.kind == OrderPackage::kLauncher || order.kind == OrderPackage::kPowerUp)
    {
        if (Ref<IBattleRelay> relay = OnlineRelay())
            relay->SendShot(issued);
    }
    switch (order.kind)
    {
        case OrderPackage::kShipMove:
        case OrderPackage::kTurretAim:
        case OrderPackage::kLauncher:
            if (activeUnit != nullptr)
                activeUnit->SendMessage(Messages::ExecuteOrder(), Box(issued), kRequired);
            break;
        case OrderPackage::kPowerUp:
            if (selectedPowerUp != nullptr)
                selectedPowerUp->Execute(issued);
            break;
        default: return;
    }
    AnalyticsManager::LogEvent(AnalyticsEvents::OrderGiven(), issued.kind);
    EachView([&](const Ref<IBattleView>& v) { v->OrderIssued(issued); });
}

// ---- [Power-ups] ----

void BattleManager::SetSpecialObject(Ref<PowerUp> powerUp)
{
    selectedPowerUp = powerUp;
    order.kind = OrderPackage::kPowerUp;
}

void BattleManager::UsePowerUp(int32_t index)
{
    Ref<PlayerRecord> player = Player(currentPlayer);
    if (player == nullptr || player->powerUps == nullptr || index < 0 || index >= player->powerUps->get_Count())
    {
        Debug::LogWarning(Text("UsePowerUp: the current player holds no power-up "_s, index));
        return;
    }
    if (Ref<IBattleRelay> relay = OnlineRelay())
        relay->SendSelectPowerUp(index);
    order.kind = OrderPackage::kPowerUp;
    if (Ref<PowerUp> powerUp = scriptrt::As<PowerUp>(player->powerUps->get_Item(index)))
        powerUp->Activate();
    if (interactive)
        EachView([](const Ref<IBattleView>& v) { v->ShowPowerUpPanel(); });
}

void BattleManager::RemovePowerUp(Ref<PowerUp> powerUp)
{
    Ref<PlayerRecord> player = Player(currentPlayer);
    if (player != nullptr && player->powerUps != nullptr)
    {
        player->powerUps->Remove(Ref<QuellinEngine::CodeBehaviour>(powerUp));
        if (player->powerUps->get_Count() == 0)
            EachView([](const Ref<IBattleView>& v) { v->SetPowerUpButton(false); });
    }
    order.kind = OrderPackage::kNothing;
    if (selectedObject == nullptr || selectedObject != activeUnit)
        SelectUnit(activeUnit);
}

void BattleManager::PickUpCrate(int32_t index)
{
    if (index < 0 || index >= crates->get_Count() || crates->get_Item(index) == nullptr ||
        crates->get_Item(index)->GetComponent<PowerUp>() == nullptr)
    {
        Debug::LogWarning(Text("PickUpCrate: there is no crate "_s, index));
        return;
    }
    EachView([](const Ref<IBattleView>& v) { v->PlaySound(PickUpSound()); });
    Ref<PowerUp> powerUp = crates->get_Item(index)->GetComponent<PowerUp>();
    powerUp->collectedBy = currentPlayer;
    if (Ref<PlayerRecord> player = Player(currentPlayer))
    {
        if (player->powerUps == nullptr)
            player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        player->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(powerUp));
    }
    const int32_t kind = powerUp->kind;
    EachView([&](const Ref<IBattleView>& v) { v->ShowPickUpNotice(kind); });
    crates->get_Item(index)->SetActive(false);
}

void BattleManager::CollectPowerUp(Ref<PowerUp> powerUp)
{
    if (powerUp == nullptr)
        return;
    EachView([](const Ref<IBattleView>& v) { v->PlaySound(PickUpSound()); });
    const int32_t kind = powerUp->kind;
    EachView([&](const Ref<IBattleView>& v) {
        v->ShowPickUpNotice(kind);
        v->SetPowerUpButton(true);
    });
    if (Ref<PlayerRecord> player = Player(currentPlayer))
    {
        if (player->powerUps == nullptr)
            player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        player->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(powerUp));
    }
    powerUp->collectedBy = currentPlayer;
    if (Ref<IBattleRelay> relay = OnlineRelay())
    {
        const int32_t crate = crates == nullptr ? -1 : crates->IndexOf(powerUp->get_gameObject());
        if (crate >= 0)
            relay->SendPickUp(crate);
        else
            Debug::LogWarning("CollectPowerUp: the collected power-up is not among the crates; the peer is not told"_s);
    }
}

void BattleManager::ShowPowerUps()
{
    ClearSelection();
    Ref<PlayerRecord> player = Player(currentPlayer);
    auto held = player == nullptr ? nullptr : player->powerUps;
    EachView([&](const Ref<IBattleView>& v) { v->ShowPowerUpList(held); });
}

// ---- [Damage and objectives] ----

void BattleManager::ApplyDamage(DamagePackage package)
{
    Ref<BattleManager> manager = Existing();
    // An online device that is not playing the turn applies no damage: the peer's packages arrive.
    if (AppBootstrap::get_Instance()->gameMode == 3 && (manager == nullptr || !manager->interactive))
        return;
    if (package.damageObject == nullptr)
        return;
    package.damageObject->SendMessage(Messages::TakeDamage(), package, kOptional);
    if (manager != nullptr)
        manager->EachView([&](const Ref<IBattleView>& v) { v->DamageRelayed(package); });
    // The peer applies what this device applied, except what stays here by its tag. (The tag is
    // read rather than compared: a scene whose tag list lacks it would raise.)
    if (Ref<IBattleRelay> relay = manager == nullptr ? nullptr : manager->OnlineRelay())
    {
        if (!String::Equals(package.damageObject->get_tag(), LocalOnlyTag()))
            relay->SendDamage(package);
    }
}

void BattleManager::ApplyRelayedDamage(DamagePackage package)
{
    if (package.damageObject == nullptr)
        return;
    package.damageObject->SendMessage(Messages::TakeDamage(), package, kOptional);
    EachView([&](const Ref<IBattleView>& v) { v->DamageRelayed(package); });
}

void BattleManager::HideEnemyUnits()
{
    for (int32_t i = 0; i < unitComponents->get_Count(); ++i)
    {
        Ref<BattleUnit> u = unitComponents->get_Item(i);
        if (u == nullptr || u->IsOutOfPlay() || u->data == nullptr || !u->data->canDive)
            continue;
        Ref<PlayerRecord> owner = Player(u->data->owner);
        if (owner != nullptr && owner->side == currentSide)
            continue;
        u->SendMessage(Messages::Hide(), false, kOptional);
    }
}

void BattleManager::CheckObjectives()
{
    Ref<MatchInfo> match = AppBootstrap::get_Instance()->matchInfo;
    if (match == nullptr || match->objectives == nullptr)
        return;
    for (int32_t i = 0; i < match->objectives->get_Count(); ++i)
    {
        Ref<MatchObjective> objective = match->objectives->get_Item(i);
        if (objective == nullptr || objective->done || objective->key == nullptr)
            continue;
        int32_t count = 0;
        if (objectiveCounters->TryGetValue(objective->key, count) && count >= objective->required)
            objective->done = true;
    }
}

// ---- [Turns] ----

void BattleManager::NextTurnFromPeer()
{
    peerHandOver = true;
    NextTurn();
    peerHandOver = false;
}

void BattleManager::NextTurn()
{
    if (gameOver)
        return;
    if (AppBootstrap::get_Instance()->gameMode == 3 && S().relay != nullptr && !interactive && !peerHandOver)
    {
        Debug::Log("[online] the peer's turn goes on until its hand-over"_s);
        return;
    }
    // The hand-over: the peer makes its state equal to this one before it changes the turn too.
    if (Ref<IBattleRelay> relay = OnlineRelay())
    {
        relay->SendBattleState();
        relay->SendNextTurn();
    }
    inputLocked = false;
    inputLockTimer = 0;
    AnalyticsManager::LogEvent(AnalyticsEvents::TurnEnded(), nullptr);
    EachView([](const Ref<IBattleView>& v) { v->ResetOrderControls(); });
    turnTimerPaused = true;
    if (selectedObject != nullptr)
        selectedObject->SendMessage(Messages::Select(), false, kOptional);
    if (activeUnit != nullptr)
        activeUnit->SendMessage(Messages::ActiveMarker(), false, kOptional);
    Vector3 focus{};
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (!state->turnsByUnit)
    {
        PlayerByPlayer(focus);
        if (gameOver)
            return;
    }
    else if (!UnitByUnit(focus))
    {
        return;
    }
    ShowTurnBanner();
    Ref<PlayerRecord> player = Player(currentPlayer);
    const bool local = interactive;
    const bool powerUps =
        local && player != nullptr && player->powerUps != nullptr && player->powerUps->get_Count() > 0;
    EachView([&](const Ref<IBattleView>& v) {
        v->ShowCommandPanel(local);
        v->RefreshPlayerList();
        v->RefreshTurnDisplay();
        v->SetPowerUpButton(powerUps);
    });
    EachView([&](const Ref<IBattleView>& v) { v->MoveCameraTo(focus); });
    if (returnToMenuPending && (state->gameMode == 0 || state->gameMode == 1))
    {
        ReturnToMenu();
        returnToMenuPending = false;
    }
}

void BattleManager::PlayerByPlayer(Vector3& focus)
{
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    const int32_t n = players == nullptr ? 0 : players->get_Count();
    bool found = false;
    for (int32_t step = 0; step < n && !found; ++step)
    {
        currentPlayer = currentPlayer + 1 >= n ? 0 : currentPlayer + 1;
        found = players->get_Item(currentPlayer) != nullptr && players->get_Item(currentPlayer)->inBattle;
    }
    if (!found)
    {
        // Nobody is left to play: end the battle rather than search for ever.
        Debug::LogError("NextTurn: no player is in the battle; the battle ends as a draw"_s);
        GameOver(-1, false);
        return;
    }
    Ref<PlayerRecord> player = players->get_Item(currentPlayer);
    currentFaction = player->faction;
    currentSide = player->side;

    Ref<GameObject> focusObject;
    if (focusUnitIndex != nullptr && currentPlayer < focusUnitIndex->get_Length())
    {
        const int32_t index = (*focusUnitIndex)[currentPlayer];
        if (index >= 0 && index < units->get_Count())
            focusObject = units->get_Item(index);
    }
    Ref<List<Ref<GameObject>>> own;
    if (focusObject == nullptr && unitsByPlayer->TryGetValue(currentPlayer, own) && own != nullptr)
    {
        for (int32_t i = 0; i < own->get_Count() && focusObject == nullptr; ++i)
            if (own->get_Item(i) != nullptr)
                focusObject = own->get_Item(i);
    }
    if (focusObject != nullptr && views != nullptr && views->get_Count() > 0)
        focus = focusObject->get_transform()->get_position();
    for (int32_t i = 0; i < units->get_Count(); ++i)
        if (Ref<GameObject> unit = units->get_Item(i); unit != nullptr)
            unit->BroadcastMessage(Messages::NewTurn(), nullptr, kOptional);
    UpdateInteractive();
}

bool BattleManager::UnitByUnit(Vector3& focus)
{
    if (activeUnit != nullptr)
    {
        if (Ref<BattleUnit> unit = UnitOf(activeUnit))
            unit->awaitingTurn = false;
    }
    activeUnit = nullptr;
    const int32_t previousSide = currentSide;
    const int32_t roundLimit = AppBootstrap::get_Instance()->roundLimit;
    Ref<BattleUnit> active;
    while (ChooseNextUnit(active) == nullptr)
    {
        // Every unit has had its turn: the round is over.
        Raise(S().RoundEnded, true);
        ++roundNumber;
        if (roundNumber >= roundLimit)
        {
            EndOnPoints();
            return false;
        }
        initiativeCeiling = 1000;
    }
    initiativeCeiling = active == nullptr ? 0 : active->Initiative();
    UpdateInteractive();
    if (currentSide != previousSide && S().TeamChanged != nullptr)
        S().TeamChanged->Invoke();
    activeUnit->SendMessage(Messages::Select(), true, kOptional);
    clickCount = 0;
    PlaySelectionFeedback(activeUnit);
    activeUnit->SendMessage(Messages::ActiveMarker(), true, kOptional);
    // Only views move the camera to the unit: unseen, its position is not needed.
    if (views != nullptr && views->get_Count() > 0)
        focus = activeUnit->get_transform()->get_position();
    return true;
}

void BattleManager::EndOnPoints()
{
    int32_t best = 0;
    int32_t bestScore = 0;
    bool tie = false;
    for (int32_t i = 0; scores != nullptr && i < scores->get_Length(); ++i)
    {
        if ((*scores)[i] > bestScore)
        {
            best = i;
            bestScore = (*scores)[i];
            tie = false;
        }
        else
        {
            tie = tie || (*scores)[i] == bestScore;
        }
    }
    Ref<PlayerRecord> winner = Player(best);
    if (tie || winner == nullptr)
        GameOver(-1, false);
    else
        GameOver(winner->side, false);
}

Ref<QuellinEngine::GameObject> BattleManager::ChooseNextActiveUnit()
{
    Ref<BattleUnit> chosen;
    return ChooseNextUnit(chosen);
}

Ref<QuellinEngine::GameObject> BattleManager::ChooseNextUnit(Ref<BattleUnit>& chosen)
{
    for (;;)
    {
        int32_t best = -1000;
        chosen = nullptr;
        // Read once per search: nothing in the loop changes the lists, and the initiative test
        // turns most units away before their component is looked at.
        List<int32_t>& order = *initiatives;
        const int32_t count = std::min(units->get_Count(), order.get_Count());
        const int32_t* const values = count > 0 ? &order[0] : nullptr;
        const int32_t ceiling = initiativeCeiling;
        int32_t chosenIndex = -1;
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t initiative = values[i];
            if (initiative > ceiling || initiative <= best)
                continue;
            Ref<BattleUnit> unit = UnitAt(i);
            if (unit == nullptr || unit->IsOutOfPlay() || !unit->awaitingTurn)
                continue;
            best = initiative;
            chosen = unit;
            chosenIndex = i;
        }
        if (chosenIndex >= 0)
        {
            activeUnit = units->get_Item(chosenIndex);
            chosenObject = activeUnit;
            chosenUnit = chosen;
        }
        if (chosen == nullptr)
            return nullptr;
        if (chosen->data != nullptr)
        {
            currentPlayer = chosen->data->owner;
            if (Ref<PlayerRecord> player = Player(currentPlayer))
            {
                currentFaction = player->faction;
                currentSide = player->side;
            }
        }
        if (!chosen->PassesTurn())
            return activeUnit;
        // A unit out of action passes: its turn is used up and the choice starts again.
        chosen->awaitingTurn = false;
        chosen->TurnTick();
        activeUnit = nullptr;
    }
}

void BattleManager::UpdateInteractive()
{
    if (AppBootstrap::get_Instance()->gameMode == 3 && onlinePlayerIndex != currentPlayer)
    {
        interactive = false;
        return;
    }
    Ref<PlayerRecord> player = Player(currentPlayer);
    interactive = player != nullptr && player->kind == PlayerRecord::kHuman;
}

void BattleManager::ShowTurnBanner()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    // Player by player there is no active unit: the banner names the player's focus unit.
    Ref<GameObject> named = activeUnit;
    if (named == nullptr && focusUnitIndex != nullptr && currentPlayer >= 0 &&
        currentPlayer < focusUnitIndex->get_Length())
    {
        const int32_t index = (*focusUnitIndex)[currentPlayer];
        if (index >= 0 && index < units->get_Count())
            named = units->get_Item(index);
    }
    Ref<BattleUnit> unit = UnitOf(named);
    Ref<String> unitName = unit == nullptr || unit->data == nullptr ? ""_s : unit->data->name;
    Ref<PlayerRecord> player = Player(currentPlayer);
    const int32_t faction = player == nullptr ? 0 : player->faction;
    const int32_t playerNumber = currentPlayer + 1;
    const int32_t round = roundNumber + 1;
    const int32_t limit = state->roundLimit;
    EachView([&](const Ref<IBattleView>& v) { v->ShowTurnBanner(playerNumber, unitName, round, limit, faction); });
    CancelInvoke(BeginTurnName());
    Invoke(BeginTurnName(), PlatformFlags::get_Instance()->IsVrBuild() ? kVrBannerDelay : kBannerDelay);
}

void BattleManager::BeginTurn()
{
    CancelInvoke(BeginTurnName());
    // After the game over no turn begins: the paused turn keeps every side from acting.
    if (gameOver)
        return;
    turnTimerPaused = false;
    EachView([](const Ref<IBattleView>& v) { v->HideTurnBanner(); });
    turnTimer = 0;
    SaveBattleRecord();
}

void BattleManager::SaveBattleRecord()
{
    Ref<GameSetupModel> record = GameSetupModel::Current();
    if (record == nullptr)
        return;
    // Game over emptied the slot; leaving the ended battle must not store it again as running.
    if (Ref<BattleManager> manager = Existing(); manager != nullptr && manager->gameOver)
        return;
    record->CaptureFromGame();
    GameSetupModel::SaveAll();
}

void BattleManager::CancelTimedAction()
{
    BeginTurn();
    EachView([](const Ref<IBattleView>& v) { v->RefreshTurnDisplay(); });
}

// ---- [Battle end] ----

void BattleManager::CheckBattleEnd()
{
    if (gameOver)
        return;
    Ref<MatchInfo> match = AppBootstrap::get_Instance()->matchInfo;
    Ref<scriptrt::Array<int32_t>> sides = match == nullptr ? nullptr : match->sides;
    if (sides == nullptr || sides->get_Length() < 2)
    {
        Debug::LogError("CheckBattleEnd: the match has fewer than two sides; the battle goes on"_s);
        return;
    }
    const int32_t n = sides->get_Length();
    Ref<scriptrt::Array<int32_t>> alive = scriptrt::Array<int32_t>::New(n);
    for (int32_t i = 0; i < units->get_Count(); ++i)
    {
        Ref<BattleUnit> unit = UnitAt(i);
        if (unit == nullptr || unit->IsOutOfPlay() || unit->data == nullptr)
            continue;
        Ref<PlayerRecord> owner = Player(unit->data->owner);
        if (owner == nullptr)
            continue;
        for (int32_t j = 0; j < n; ++j)
        {
            if ((*sides)[j] != owner->side)
                continue;
            if ((*sides)[j] < 0 || (*sides)[j] >= n)
            {
                Debug::LogError(Text("CheckBattleEnd: a unit's side is outside the match's sides: "_s, (*sides)[j]));
                continue;
            }
            (*alive)[(*sides)[j]] += 1;
        }
    }
    if ((*alive)[0] == 0)
    {
        gameOver = true;
        GameOver(1, false);
    }
    else if ((*alive)[1] == 0)
    {
        gameOver = true;
        GameOver(0, false);
    }
}

void BattleManager::Surrender()
{
    const int32_t mode = AppBootstrap::get_Instance()->gameMode;
    int32_t winner = 0;
    switch (mode)
    {
        case 0:
        case 1: winner = 1; break;
        case 2: winner = currentPlayer == 0 ? 1 : 0; break;
        case 3: winner = onlinePlayerIndex == 0 ? 1 : 0; break;
        default: winner = 0; break;
    }
    EndBattle(winner);
}

void BattleManager::EndBattle(int32_t winnerSide)
{
    if (gameOver)
        return;
    const int32_t mode = AppBootstrap::get_Instance()->gameMode;
    const bool withoutReward = mode == 0 || mode == 1 ? interactive : true;
    if (mode == 0)
        ApplyDefeatLosses(winnerSide == 0 ? 1 : 0);
    gameOver = true;
    GameOver(winnerSide, withoutReward);
}

void BattleManager::ApplyDefeatLosses(int32_t side)
{
    Ref<List<Ref<BattleUnit>>> survivors = List<Ref<BattleUnit>>::New();
    for (int32_t i = 0; i < units->get_Count(); ++i)
    {
        Ref<BattleUnit> unit = UnitAt(i);
        if (unit != nullptr && unit->data != nullptr && unit->data->kind == ShipData::kShip && !unit->IsOutOfPlay() &&
            unit->data->owner == side)
            survivors->Add(unit);
    }
    const int32_t n = survivors->get_Count();
    if (n < 2)
        return;
    for (int32_t i = 0; i < n / 2; ++i)
    {
        survivors->get_Item(i)->data->health = 0;
        survivors->get_Item(i)->state = BattleUnit::kDestroyed;
    }
}

int32_t BattleManager::LocalScoreIndex()
{
    return AppBootstrap::get_Instance()->gameMode == 3 ? onlinePlayerIndex : 0;
}

void BattleManager::GameOver(int32_t winnerSide, bool withoutReward)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t mode = state->gameMode;
    gameOver = true;
    // A turn still behind its banner (a concede during the banner) never begins.
    if (IsInvoking(BeginTurnName()))
    {
        CancelInvoke(BeginTurnName());
        EachView([](const Ref<IBattleView>& v) { v->HideTurnBanner(); });
    }
    AnalyticsManager::LogEvent(AnalyticsEvents::GameOver(), winnerSide);
    EachView([](const Ref<IBattleView>& v) { v->SetCameraMode(0); });
    Ref<scriptrt::Array<int32_t>> scoresAtEnd =
        scriptrt::Array<int32_t>::New(scores == nullptr ? 0 : scores->get_Length());
    for (int32_t i = 0; i < scoresAtEnd->get_Length(); ++i)
        (*scoresAtEnd)[i] = (*scores)[i];

    // Scores: the win bonus, then the difficulty's (or the online) factor.
    int32_t winnerIndex = 0;
    Ref<List<Ref<PlayerRecord>>> players = state->players;
    const int32_t playerCount = players == nullptr ? 0 : players->get_Count();
    const int32_t scored = std::min(playerCount, scores == nullptr ? 0 : scores->get_Length());
    for (int32_t j = 0; j < scored; ++j)
    {
        Ref<PlayerRecord> player = players->get_Item(j);
        if (player != nullptr && player->side == winnerSide)
        {
            (*scores)[j] += state->winBonus;
            winnerIndex = j;
        }
        if (mode != 2)
        {
            float factor = 1.0f;
            if (mode == 3)
                factor = state->onlineScoreFactor;
            else if (state->scoreFactors != nullptr && state->difficulty >= 0 &&
                     state->difficulty < state->scoreFactors->get_Length())
                factor = (*state->scoreFactors)[state->difficulty];
            (*scores)[j] = int32_t(std::trunc(float((*scores)[j]) * factor));
        }
        if (mode == 0 && player != nullptr)
            player->campaignScore += (*scores)[j];
    }
    const bool flawless = winnerSide != -1 && damageTaken != nullptr && winnerIndex < damageTaken->get_Length() &&
                          (*damageTaken)[winnerIndex] == 0;
    Ref<AchievementManager> achievements = AchievementManager::get_Instance();
    if (flawless && mode != 2 && mode != 3 && winnerIndex == 0)
        achievements->ReportProgress(kFlawlessVictoryProgress, 1, true);

    bool localWon = false;
    bool online = false;
    if (mode == 3)
    {
        localWon = winnerSide != -1 && onlinePlayerIndex == winnerIndex;
        online = true;
        // An online battle that ends before its third round earns nothing.
        if (state->minRoundsForScore >= roundNumber && scores != nullptr)
            for (int32_t& s : *scores)
                s = 0;
    }
    else
    {
        localWon = winnerIndex == 0;
    }

    Ref<ProfileStore> profile = ProfileStore::get_Instance();
    Debug::Log(Text("Profile points: "_s, profile->get_Points()));
    const int32_t local = LocalScoreIndex();
    const bool hasLocalScore = scores != nullptr && local >= 0 && local < scores->get_Length();
    if (mode != 2 && !withoutReward)
    {
        if (hasLocalScore)
            profile->set_Points(profile->get_Points() + (*scores)[local]);
        Debug::Log(Text("Profile points after the battle: "_s, profile->get_Points()));
        if (winnerSide != -1)
        {
            // The winner's entry is found by its side: list order need not follow side numbers.
            Ref<PlayerRecord> winner = PlayerOfSide(winnerSide);
            achievements->RecordGameOver(winner == nullptr ? 0 : winner->faction, localWon, online);
        }
        const int32_t level = AchievementManager::GetLevelForPoints(profile->get_Points());
        const int32_t oldLevel = profile->get_Level();
        if (oldLevel < level)
        {
            EachView([&](const Ref<IBattleView>& v) { v->ShowLevelUp(oldLevel, level); });
            profile->set_Level(level);
        }
    }
    if (withoutReward && hasLocalScore)
        (*scores)[local] = 0;
    if (mode == 3 && !PlatformFlags::get_Instance()->IsFlag2() && flawless && onlinePlayerIndex == winnerIndex)
        achievements->ReportProgress(kFlawlessVictoryProgress, 1, true);

    if (mode == 0)
    {
        // The campaign: on a draw the territory stays with its owner; surviving ships gain experience.
        if (winnerSide == -1 && contestedOwner >= 0)
            winnerIndex = contestedOwner;
        state->battleWinnerIndex = winnerIndex;
        for (int32_t i = 0; i < units->get_Count(); ++i)
        {
            Ref<BattleUnit> unit = UnitAt(i);
            if (unit == nullptr || unit->data == nullptr || unit->data->kind != ShipData::kShip ||
                unit->IsOutOfPlay() || unit->data->extra == nullptr)
                continue;
            const int32_t gain = unit->data->owner == winnerIndex ? 10 : 5;
            unit->data->extra->cost = std::min(100, int32_t(unit->data->extra->cost) + gain);
        }
    }
    BattleSoundView::SwitchMusic(BattleSoundView::MenuPlaylist());
    EachView([&](const Ref<IBattleView>& v) { v->ShowGameOver(winnerSide, scoresAtEnd); });
    if (Ref<GameSetupModel> record = GameSetupModel::Current())
    {
        // An ended battle cannot be resumed: its slot is emptied.
        record->IsFinished = true;
        if (Ref<IBattleSaveService> saves = ServiceContainer::Resolve<IBattleSaveService>())
        {
            if (mode == 1)
                saves->DeleteVersusSlot(record->SlotIndex);
            else
                saves->DeleteCampaignSlot(record->SlotIndex);
        }
    }
    profile->SaveAndSync();
    EachView([](const Ref<IBattleView>& v) { v->AdvanceLevelUp(); });
}

// ---- [Leaving] ----

void BattleManager::ReturnToMenu()
{
    BattleSoundView::SwitchMusic(BattleSoundView::MenuPlaylist());
    SaveBattleRecord();
    AppBootstrap::get_Instance()->set_SelectedLevel(nullptr);
    if (Ref<BattleManager> manager = Existing())
        manager->EachView([](const Ref<IBattleView>& v) { v->ShowLoadingIndicator(); });
    QuellinEngine::SceneManagement::SceneManager::LoadScene(AppBootstrap::GetPlatformText());
}

void BattleManager::LeaveBattle()
{
    if (Ref<BattleManager> manager = Existing())
        manager->EachView([](const Ref<IBattleView>& v) { v->ShowLoadingIndicator(); });
    QuellinEngine::SceneManagement::SceneManager::LoadScene(AppBootstrap::get_Instance()->gameMode == 0
                                                                ? AppBootstrap::GetPlatformText2()
                                                                : AppBootstrap::GetPlatformText());
}

Ref<String> BattleManager::SpeedOptionText(int32_t preset)
{
    switch (preset)
    {
        case 0: return "Slow"_s;
        case 1: return "Normal"_s;
        default: return "Fast"_s;
    }
}

Ref<String> BattleManager::SpeedPreferenceKey()
{
    return "GameSpeed"_s;
}

void BattleManager::SetSpeedOption(Ref<String> option)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->gameMode == 3)
    {
        if (Ref<BattleManager> manager = Existing())
            manager->EachView([](const Ref<IBattleView>& v) { v->ShowSpeedLocked(); });
        return;
    }
    if (option != nullptr && state->speedPresets != nullptr)
    {
        for (int32_t i = 0; i < 3 && i < state->speedPresets->get_Length(); ++i)
        {
            if (String::Equals(option, SpeedOptionText(i)))
            {
                state->speedFactor = (*state->speedPresets)[i];
                break;
            }
        }
    }
    QuellinEngine::PlayerPrefs::SetFloat(SpeedPreferenceKey(), state->speedFactor);
    QuellinEngine::PlayerPrefs::Save();
}
} // namespace Game

SCRIPT_REFLECT(
    Game::BattleManager, "Game", SCRIPT_FIELD(gameOver), SCRIPT_FIELD(roundNumber), SCRIPT_FIELD(currentPlayer),
    SCRIPT_FIELD(initiativeCeiling), SCRIPT_FIELD(interactive), SCRIPT_FIELD(currentFaction), SCRIPT_FIELD(currentSide),
    SCRIPT_FIELD(activeUnit), SCRIPT_FIELD(chosenObject, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(chosenUnit, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(selectedObject), SCRIPT_FIELD(selectedUnit),
    SCRIPT_FIELD(selectedWeapon), SCRIPT_FIELD(shotOrigin), SCRIPT_FIELD(aimMarker), SCRIPT_FIELD(selectedPowerUp),
    SCRIPT_FIELD(orderIssued), SCRIPT_FIELD(cameraDelayPending), SCRIPT_FIELD(extendedRangeRings),
    SCRIPT_FIELD(turnTimerPaused), SCRIPT_FIELD(inputLocked), SCRIPT_FIELD(concedeBlocked), SCRIPT_FIELD(order),
    SCRIPT_FIELD(lastTurretOrder), SCRIPT_FIELD(turnTimer), SCRIPT_FIELD(units), SCRIPT_FIELD(unitList2),
    SCRIPT_FIELD(unitComponents), SCRIPT_FIELD(unitsByPlayer), SCRIPT_FIELD(initiatives), SCRIPT_FIELD(battleObjects),
    SCRIPT_FIELD(crates), SCRIPT_FIELD(waypoints), SCRIPT_FIELD(objectiveCounters), SCRIPT_FIELD(focusUnitIndex),
    SCRIPT_FIELD(scores), SCRIPT_FIELD(lastSelectedUnitIds), SCRIPT_FIELD(humanShot), SCRIPT_FIELD(arcWidth),
    SCRIPT_FIELD(arcCentre), SCRIPT_FIELD(requestedDepth), SCRIPT_FIELD(rangeGridShown), SCRIPT_FIELD(damageTaken),
    SCRIPT_FIELD(lastClickedUnit), SCRIPT_FIELD(clickCount), SCRIPT_FIELD(inputLockTimer),
    SCRIPT_FIELD(inputLockTimeout), SCRIPT_FIELD(returnToMenuPending), SCRIPT_FIELD(onlinePlayerIndex),
    SCRIPT_FIELD(peerHandOver), SCRIPT_FIELD(connectionInterrupted), SCRIPT_FIELD(contestedOwner), SCRIPT_FIELD(views),
    SCRIPT_PRIVATE_STATIC_FIELD(OverviewModeChanged), SCRIPT_PRIVATE_STATIC_FIELD(AimingModeChanged),
    SCRIPT_PRIVATE_STATIC_FIELD(RoundEnded), SCRIPT_PRIVATE_STATIC_FIELD(TeamChanged),
    SCRIPT_PRIVATE_STATIC_FIELD(relay), SCRIPT_METHOD(get_SelectedObject), SCRIPT_METHOD(SetSelectedObject),
    SCRIPT_METHOD(IsInputBlocked), SCRIPT_METHOD(SetInputLocked), SCRIPT_METHOD(SelectUnit),
    SCRIPT_METHOD(OnObjectSelected), SCRIPT_METHOD(SetHeading), SCRIPT_METHOD(StepHeading), SCRIPT_METHOD(SetPower),
    SCRIPT_METHOD(SetElevation), SCRIPT_METHOD(StepElevation), SCRIPT_METHOD(SetTargetPosition),
    SCRIPT_METHOD(EnterShipMoveMode), SCRIPT_METHOD(EnterTurretMode), SCRIPT_METHOD(ClearTurret),
    SCRIPT_METHOD(SelectTurret), SCRIPT_METHOD(SelectLauncher), SCRIPT_METHOD(SetOverviewMode),
    SCRIPT_METHOD(ClearSelection), SCRIPT_METHOD(FireSelectedWeapon), SCRIPT_METHOD(ResetOrderFlags),
    SCRIPT_METHOD(NextTurn), SCRIPT_METHOD(BeginTurn), SCRIPT_METHOD(CancelTimedAction), SCRIPT_METHOD(CheckBattleEnd),
    SCRIPT_METHOD(CheckObjectives), SCRIPT_METHOD(Surrender), SCRIPT_METHOD(EndBattle), SCRIPT_METHOD(GameOver),
    SCRIPT_METHOD(ApplyDamage), SCRIPT_METHOD(ReturnToMenu), SCRIPT_METHOD(LeaveBattle), SCRIPT_METHOD(SetSpeedOption),
    SCRIPT_METHOD(add_OverviewModeChanged), SCRIPT_METHOD(remove_OverviewModeChanged),
    SCRIPT_METHOD(add_AimingModeChanged), SCRIPT_METHOD(remove_AimingModeChanged), SCRIPT_METHOD(add_RoundEnded),
    SCRIPT_METHOD(remove_RoundEnded), SCRIPT_METHOD(add_TeamChanged), SCRIPT_METHOD(remove_TeamChanged),
    SCRIPT_METHOD(UpdateShellsPerSalvo), SCRIPT_METHOD(AddView), SCRIPT_METHOD(RemoveView),
    SCRIPT_METHOD(PlaySelectionFeedback), SCRIPT_METHOD(LauncherCommand1), SCRIPT_METHOD(LauncherCommand2),
    SCRIPT_METHOD(LauncherCommand3), SCRIPT_METHOD(ToggleAllTurrets), SCRIPT_METHOD(SendActiveUnitCommand),
    SCRIPT_METHOD(RefreshSelectionHud), SCRIPT_METHOD(GetRelativeBearing), SCRIPT_METHOD(AimAtHit),
    SCRIPT_METHOD(AimMarkerAtHit), SCRIPT_METHOD(SetHeadingTowards), SCRIPT_METHOD(SetHeadingFromMarker),
    SCRIPT_METHOD(RestoreTurretHeading), SCRIPT_METHOD(RestoreTurretAim), SCRIPT_METHOD(SalvoSpread),
    SCRIPT_METHOD(SetSpecialObject), SCRIPT_METHOD(UsePowerUp), SCRIPT_METHOD(RemovePowerUp),
    SCRIPT_METHOD(PickUpCrate), SCRIPT_METHOD(CollectPowerUp), SCRIPT_METHOD(ShowPowerUps),
    SCRIPT_METHOD(HideEnemyUnits), SCRIPT_METHOD(ChooseNextActiveUnit), SCRIPT_METHOD(UpdateInteractive),
    SCRIPT_METHOD(ShowTurnBanner), SCRIPT_METHOD(ApplyDefeatLosses), SCRIPT_METHOD(SpeedOptionText),
    SCRIPT_METHOD(SpeedPreferenceKey), SCRIPT_METHOD(SetDistance), SCRIPT_METHOD(IsLocalTurn),
    SCRIPT_METHOD(NextTurnFromPeer), SCRIPT_METHOD(ApplyRelayedDamage), SCRIPT_METHOD(ShowConnectionPanel),
    SCRIPT_METHOD(ShowNotice), SCRIPT_METHOD(ShowMessage), SCRIPT_METHOD(RefreshPlayerList),
    SCRIPT_METHOD(SaveBattleRecord));
SCRIPT_REFLECT(Game::IBattleView, "Game");
SCRIPT_REFLECT(Game::IBattleRelay, "Game");
SCRIPT_REFLECT(Game::IBattleFog, "Game", SCRIPT_STATIC_FIELD(fog), SCRIPT_METHOD(IsPositionVisible),
               SCRIPT_METHOD(IsIdle), SCRIPT_METHOD(IsUnitVisible));
