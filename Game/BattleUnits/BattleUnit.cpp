#include "Game/BattleUnits/BattleUnit.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/FogOfWar/FogOfWarHideable.h"
#include "Game/Cameras/FogOfWar/FogOfWarRevealer.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Toolkit/HashTween.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Physics.h"
#include "scriptrt/Box.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::SendMessageOptions;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;
using ViewList = System::Collections::Generic::List<Ref<IBattleView>>;

namespace
{
// Weapon kinds a unit may fire at depth 1, and the kind no unit may choose.
constexpr int32_t kShallowWeaponKindA = 4;
constexpr int32_t kShallowWeaponKindB = 7;
constexpr int32_t kRefusedWeaponKind = 5;
// Part kinds that are plain weapons (their records come from the weapon table).
constexpr int32_t kPartKindWeapon = 0;
constexpr int32_t kPartKindAircraft = 7;
// The achievement progress of a kill by a torpedo-like hit on the local turn.
constexpr int32_t kTorpedoKillProgress = 0;
constexpr int32_t kTwoPlayerMode = 2;
constexpr int32_t kSubmarineType = 6;

} // namespace

// ---- Set-up ----

void BattleUnit::ctor()
{
    awaitingTurn = true;
    innerRevealRadius = 2.0f;
    selection = ObjectSelectionPackage{};
}

void BattleUnit::Awake()
{
    cachedTransform = get_transform();
    isSelected = false;
    hasMoved = false;
    weaponsBlocked = false;
    state = kNormal;
    outOfActionTurns = 0;
    awaitingTurn = true;
    revealSource = GetComponentInChildren<FogOfWarRevealer>();
    unitTag = GetComponent<FogOfWarHideable>();
    hasUnitTag = unitTag != nullptr;
    tapCollider = GetComponent<QuellinEngine::CapsuleCollider>();
    if (tapCollider != nullptr)
        baseTapRadius = tapCollider->get_radius();
}

void BattleUnit::Update()
{
    if (!hasUnitTag || data == nullptr || unitTag == nullptr)
        return;
    Ref<PlatformModeHolder> mode = PlatformModeHolder::get_Instance();
    if (mode == nullptr || mode->get_Mode() != PlatformMode::kBattleRunning)
        return;
    if (data->isVisible != unitTag->get_IsVisible())
        UpdateVisibility(false);
}

void BattleUnit::OnEnable()
{
    BattleManager::add_RoundEnded(scriptrt::Bind<&BattleUnit::ResetTurn>(this));
    BattleManager::add_TeamChanged(scriptrt::Bind<&BattleUnit::OnTeamChanged>(this));
    BattleManager::add_AimingModeChanged(scriptrt::Bind<&BattleUnit::ShowAimIndicator>(this));
    BattleManager::add_OverviewModeChanged(scriptrt::Bind<&BattleUnit::SetStatusVisible>(this));
    CameraController::add_CameraEvent(scriptrt::Bind<&BattleUnit::OnCameraChanged>(this));
}

void BattleUnit::OnDisable()
{
    BattleManager::remove_RoundEnded(scriptrt::Bind<&BattleUnit::ResetTurn>(this));
    BattleManager::remove_TeamChanged(scriptrt::Bind<&BattleUnit::OnTeamChanged>(this));
    BattleManager::remove_AimingModeChanged(scriptrt::Bind<&BattleUnit::ShowAimIndicator>(this));
    BattleManager::remove_OverviewModeChanged(scriptrt::Bind<&BattleUnit::SetStatusVisible>(this));
    CameraController::remove_CameraEvent(scriptrt::Bind<&BattleUnit::OnCameraChanged>(this));
}

Ref<BattleManager> BattleUnit::Manager()
{
    return BattleManager::Existing();
}

Ref<ViewList> BattleUnit::Views()
{
    Ref<BattleManager> manager = Manager();
    return manager == nullptr ? nullptr : manager->views;
}

Ref<PlayerRecord> BattleUnit::Owner()
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    if (data == nullptr || central == nullptr || central->players == nullptr)
        return nullptr;
    if (data->owner < 0 || data->owner >= central->players->get_Count())
        return nullptr;
    return central->players->get_Item(data->owner);
}

bool BattleUnit::OwnerIsComputer()
{
    Ref<PlayerRecord> owner = Owner();
    return owner != nullptr && (owner->kind == PlayerRecord::kComputer || data->owner == S().autoplayOwner);
}

bool BattleUnit::ManagerOver()
{
    Ref<BattleManager> manager = Manager();
    return manager != nullptr && manager->gameOver;
}

int32_t BattleUnit::Initiative() const
{
    if (data == nullptr || data->extra == nullptr)
        return 0;
    return data->extra->cost;
}

int32_t BattleUnit::WeaponCount() const
{
    return weapons == nullptr ? 0 : weapons->get_Length();
}

int32_t BattleUnit::AircraftLauncherCount() const
{
    return aircraftLaunchers == nullptr ? 0 : aircraftLaunchers->get_Length();
}

Ref<WeaponBase> BattleUnit::GetPart(int32_t index)
{
    if (partTransforms == nullptr || index < 0 || index >= partTransforms->get_Length())
        return nullptr;
    Ref<Transform> part = (*partTransforms)[index];
    return part == nullptr ? nullptr : part->GetComponent<WeaponBase>();
}

void BattleUnit::Init()
{
    if (revealSource != nullptr)
        revealSource->radii = QuellinEngine::Vector2{innerRevealRadius, data == nullptr ? 0.0f : data->revealRadius};
    weapons = GetComponentsInChildren<Turret>();
    aircraftLaunchers = GetComponentsInChildren<AircraftLauncher>();
    const int32_t roots = effectRoots == nullptr ? 0 : effectRoots->get_Length();
    effectSystems = scriptrt::Array<Ref<QuellinEngine::ParticleSystem>>::New(roots);
    for (int32_t i = 0; i < roots; ++i)
        if (Ref<Transform> root = (*effectRoots)[i])
            (*effectSystems)[i] = root->GetComponentInChildren<QuellinEngine::ParticleSystem>();
    RegisterParts();
    selection = ObjectSelectionPackage{};
    selection.isSelected = false;
    selection.selectedObject = get_gameObject();
    selection.unit = Ref<QuellinEngine::CodeBehaviour>(this);
    selection.orderKinds = System::Collections::Generic::List<int32_t>::New();
    weaponsBlocked = WeaponCount() == 0;
    // The display spawner, when the unit carries one, makes and binds the display.
    SendMessage(SpawnDisplayMessage(), nullptr, SendMessageOptions::DontRequireReceiver);
}

Ref<String> BattleUnit::SpawnDisplayMessage()
{
    return "SpawnStatusDisplay"_s;
}

void BattleUnit::AppendIdToLabel()
{
    if (statusDisplay && data)
        statusDisplay->AppendToName(String::Concat(" #"_s, Ref<String>(scriptrt::Box(data->unitId)->ToString())));
}

void BattleUnit::RegisterParts()
{
    Ref<scriptrt::Array<Ref<WeaponBase>>> parts = GetComponentsInChildren<WeaponBase>();
    partTransforms = scriptrt::Array<Ref<Transform>>::New(parts->get_Length());
    for (int32_t i = 0; i < parts->get_Length(); ++i)
    {
        Ref<WeaponBase> part = (*parts)[i];
        (*partTransforms)[i] = part->get_transform();
        if (part->data == nullptr || data == nullptr)
            continue;
        // Weapons (0) and launchers (7) keep their table records; other parts get fresh ones
        // sized by the unit's health.
        const int32_t kind = part->data->nameCode;
        if (kind != kPartKindWeapon && kind != kPartKindAircraft)
        {
            const int32_t mount = part->data->mountIndex;
            part->data = ShipFactory::CreatePartData(kind, data->maxHealth);
            part->data->mountIndex = mount;
        }
    }
}

void BattleUnit::SetupLinks()
{
    const int32_t count = data == nullptr || data->linkedObjectIds == nullptr ? 0 : data->linkedObjectIds->get_Length();
    linkedObjects = scriptrt::Array<Ref<BattleUnit>>::New(count);
    Ref<BattleManager> manager = Manager();
    if (manager != nullptr && manager->unitComponents != nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t id = (*data->linkedObjectIds)[i];
            for (int32_t u = 0; u < manager->unitComponents->get_Count(); ++u)
            {
                Ref<BattleUnit> other = manager->unitComponents->get_Item(u);
                if (other != nullptr && other->data != nullptr && other->data->linkId == id)
                    (*linkedObjects)[i] = other; // the last match wins
            }
        }
    }
    if (state == kCommandLost && statusDisplay)
        statusDisplay->SetStatusTerm("Status_CommandLost"_s);
    InitOwnership();
    UpdateVisibility(false);
}

void BattleUnit::OnUnitsReady()
{
    SetupLinks();
}

bool BattleUnit::OwnerOnTurn()
{
    Ref<BattleManager> manager = Manager();
    Ref<PlayerRecord> owner = Owner();
    return manager != nullptr && owner != nullptr && owner->side == manager->currentSide;
}

void BattleUnit::InitOwnership()
{
    // Every unit runs this at each change of side: the owner and manager lookups are made only
    // for a unit with something that shows whose turn it is.
    ownershipReady = true;
    if (revealSource == nullptr && unitTag == nullptr)
        return;
    const bool onTurn = OwnerOnTurn();
    if (revealSource != nullptr)
    {
        revealSource->revealing = onTurn;
        revealSource->RefreshSight();
    }
    if (unitTag == nullptr)
        return;
    unitTag->alwaysHidden = (depth == 1 || depth == 2) && !onTurn && !IsDetected();
    if (data != nullptr && unitTag->alwaysHidden)
        data->isVisible = false;
}

void BattleUnit::EnableRangeGrid()
{
    if (data != nullptr)
        data->rangeGrid = true;
}

// ---- Selection and orders ----

void BattleUnit::Select(bool select)
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || manager->gameOver || data == nullptr)
        return;
    if (select)
    {
        const int32_t owner = std::max(data->owner, 0);
        if (manager->lastSelectedUnitIds == nullptr || manager->lastSelectedUnitIds->get_Length() <= owner)
        {
            Ref<scriptrt::Array<int32_t>> grown = scriptrt::Array<int32_t>::New(owner + 1);
            for (int32_t i = 0;
                 manager->lastSelectedUnitIds != nullptr && i < manager->lastSelectedUnitIds->get_Length(); ++i)
                (*grown)[i] = (*manager->lastSelectedUnitIds)[i];
            manager->lastSelectedUnitIds = grown;
        }
        (*manager->lastSelectedUnitIds)[owner] = data->unitId;
        manager->rangeGridShown = data->rangeGrid;
        manager->requestedDepth = depth;
    }
    selection.isSelected = select;
    isSelected = select;
    ShowPartStatus(false);
    manager->order.heading = savedHeading;
    manager->order.power = savedPower;
    manager->order.speed = savedSpeed;
    manager->OnObjectSelected(selection);
    Ref<ViewList> views = manager->views;
    const bool computer = OwnerIsComputer();
    Vector3 marker = cachedTransform->get_position();
    if (data->kind != 4)
        marker.y = 0;
    ForEachView(views, [&](const Ref<IBattleView>& v) {
        v->ShowSelection(selection);
        v->ShowOrderValues(savedHeading, savedSpeed);
        v->ShowSelectionMarker(marker, computer);
    });
    if (computer && selection.isSelected && S().opponent != nullptr)
        S().opponent->BeginUnitTurn(selection);
}

void BattleUnit::ShowPartStatus(bool show)
{
    Ref<ViewList> views = Views();
    if (!show || !selection.isSelected)
    {
        ForEachView(views, [](const Ref<IBattleView>& v) { v->HidePartLabels(); });
        if (statusDisplay)
        {
            if (!show && data != nullptr && data->isVisible)
                statusDisplay->SetShown(true);
            if (!show)
                statusDisplay->ShowDetails(false, data);
            else
                statusDisplay->SetShown(false);
        }
        return;
    }
    Ref<GameObject> self = get_gameObject();
    ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowPartLabels(self); });
    if (statusDisplay)
        statusDisplay->ShowDetails(true, data);
    for (int32_t i = 0; partTransforms != nullptr && i < partTransforms->get_Length(); ++i)
    {
        Ref<WeaponBase> part = GetPart(i);
        if (part == nullptr || part->data == nullptr || part->data->nameCode == kPartKindWeapon ||
            part->data->nameCode == kPartKindAircraft)
            continue;
        Ref<GameObject> object = part->get_gameObject();
        ForEachView(views, [&](const Ref<IBattleView>& v) {
            v->ShowPartLabel(object, part->data->nameCode, part->data->health, part->data->maxHealth);
        });
    }
}

void BattleUnit::PrepareMoveOrder()
{
    if (Ref<BattleManager> manager = Manager())
    {
        manager->arcWidth = data == nullptr ? 0.0f : float(data->turningArc);
        manager->arcCentre = 0;
    }
}

Ref<GameObject> BattleUnit::SelectWeapon(int32_t index)
{
    if (index < 0 || index >= WeaponCount() || (*weapons)[index] == nullptr)
        return nullptr;
    Ref<Turret> weapon = (*weapons)[index];
    const int32_t kind = weapon->data == nullptr ? 0 : weapon->data->kind;
    Ref<ViewList> views = Views();
    if (depth == 1 && kind != kShallowWeaponKindA && kind != kShallowWeaponKindB)
    {
        ForEachView(views, [](const Ref<IBattleView>& v) { v->ShowUnitMessage("WeaponNotAtDepth"_s); });
        return nullptr;
    }
    if (kind == kRefusedWeaponKind)
    {
        ForEachView(views, [](const Ref<IBattleView>& v) { v->ShowUnitMessage("WeaponRefused"_s); });
        return nullptr;
    }
    if (Ref<BattleManager> manager = Manager())
    {
        manager->order.heading = weapon->get_transform()->get_localEulerAngles().y;
        if (weapon->data != nullptr)
        {
            manager->arcWidth = weapon->data->firingArc;
            manager->arcCentre = float(weapon->data->mountAngle);
        }
    }
    return weapon->get_gameObject();
}

Ref<GameObject> BattleUnit::SelectAircraft(int32_t index)
{
    if (index < 0 || index >= AircraftLauncherCount() || (*aircraftLaunchers)[index] == nullptr)
        return nullptr;
    selectedAircraft = (*aircraftLaunchers)[index];
    return selectedAircraft->get_gameObject();
}

void BattleUnit::ShowWeaponButtons()
{
    if (ManagerOver())
        return;
    if (statusDisplay)
        statusDisplay->SetShown(false);
    Ref<GameObject> self = get_gameObject();
    Ref<ViewList> views = Views();
    ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowWeaponButtons(self); });
    if (AircraftLauncherCount() > 0)
    {
        const bool enabled = aircraftLaunches < (data == nullptr ? 0 : data->maxAircraftLaunches) &&
                             (launchPart == nullptr || launchPart->IsIntact());
        ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowAircraftButtons(self, enabled); });
    }
}

void BattleUnit::ExecuteWeaponOrder(OrderPackage order)
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr)
        return;
    Ref<PlayerRecord> owner = Owner();
    if (owner != nullptr && owner->kind == PlayerRecord::kHuman)
        manager->humanShot = true;
    OrderPackage fire{};
    fire.kind = order.kind;
    fire.heading = order.heading;
    fire.power = order.power;
    Ref<String> message = BattleManager::Messages::Fire();
    if (order.extraFlag)
    {
        for (int32_t i = 0; i < WeaponCount(); ++i)
            if (Ref<Turret> weapon = (*weapons)[i])
                weapon->SendMessage(message, scriptrt::Box(fire), SendMessageOptions::DontRequireReceiver);
    }
    else if (manager->selectedWeapon != nullptr)
        manager->selectedWeapon->SendMessage(message, scriptrt::Box(fire), SendMessageOptions::DontRequireReceiver);
}

void BattleUnit::ExecuteOrder(OrderPackage order)
{
    if (order.kind == OrderPackage::kLauncher)
        ExecuteAircraftOrder(order);
    else if (order.kind == OrderPackage::kTurretAim)
        ExecuteWeaponOrder(order);
}

void BattleUnit::OnWeaponDone()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr)
        return;
    savedHeading = manager->order.heading;
    savedPower = manager->order.power;
    savedSpeed = manager->order.speed;
    manager->order.extraFlag = false;
    weaponsBlocked = true;
    for (int32_t i = 0; i < WeaponCount(); ++i)
    {
        Ref<Turret> weapon = (*weapons)[i];
        if (weapon != nullptr && !weapon->outOfAmmunition && weapon->IsIntact())
        {
            weaponsBlocked = false;
            break;
        }
    }
    if (manager->interactive)
    {
        if (weaponsBlocked && aircraftLaunches >= (data == nullptr ? 0 : data->maxAircraftLaunches))
            Select(true);
        else
            manager->ClearTurret();
    }
    if (OwnerIsComputer() && S().opponent != nullptr)
        S().opponent->ResumeFiring();
    manager->SetInputLocked(false);
}

void BattleUnit::OnAircraftOrderDone()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr)
        return;
    manager->ClearTurret();
    if (manager->order.kind == OrderPackage::kLauncher && manager->interactive)
    {
        if (weaponsBlocked && aircraftLaunches >= (data == nullptr ? 0 : data->maxAircraftLaunches))
            Select(true);
        else
            manager->order.kind = OrderPackage::kTurretAim;
    }
    if (OwnerIsComputer() && S().opponent != nullptr)
        S().opponent->EndUnitActions();
    manager->SetInputLocked(false);
}

// ---- Hits and their end ----

void BattleUnit::TakeDamage(DamagePackage hit)
{
    if (state == kDestroyed || data == nullptr)
        return;
    // The depth shields the unit from some kinds of hit altogether.
    if ((hit.damageKind == int32_t(DamageKind::HalfShallowNoneDeep) && depth >= 2) ||
        (hit.damageKind == int32_t(DamageKind::DepthOnly) && depth == 0))
        return;
    const int32_t damage = hit.DamageAtDepth(depth);
    Ref<GameObject> self = get_gameObject();
    Ref<BattleManager> manager = Manager();
    Ref<ViewList> views = manager == nullptr ? nullptr : manager->views;
    if (hit.showDamageText)
        ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowDamageText(self, damage); });
    if (damage >= 1)
    {
        data->health -= damage;
        const float fraction = data->maxHealth == 0 ? 0.0f : float(data->health) / float(data->maxHealth);
        ForEachView(views, [&](const Ref<IBattleView>& v) { v->SetUnitHealth(data->unitId, fraction); });
        if (statusDisplay)
            statusDisplay->SetHealthFraction(fraction);
        if (manager != nullptr && manager->damageTaken != nullptr && data->owner >= 0 &&
            data->owner < manager->damageTaken->get_Length())
            (*manager->damageTaken)[data->owner] += damage;
    }
    if (CheckDestroyed())
    {
        Ref<AppBootstrap> central = AppBootstrap::get_Instance();
        if (hit.damageKind == int32_t(DamageKind::Torpedo) && manager != nullptr && manager->interactive &&
            central != nullptr && central->gameMode != kTwoPlayerMode)
        {
            if (Ref<AchievementManager> achievements = AchievementManager::get_Instance())
                achievements->ReportProgress(kTorpedoKillProgress, 1, true);
        }
        return;
    }
    OnDamaged(damage, hit.hitPoint);
}

void BattleUnit::Repair(int32_t amount)
{
    if (state == kDestroyed || data == nullptr)
        return;
    data->health = std::min(data->health + amount, data->maxHealth);
    const float fraction = data->GetHealthFraction();
    ForEachView(Views(), [&](const Ref<IBattleView>& v) { v->SetUnitHealth(data->unitId, fraction); });
    if (statusDisplay)
        statusDisplay->SetHealthFraction(fraction);
}

void BattleUnit::Disable()
{
    if (state == kDestroyed)
        return;
    state = kOutOfAction;
    ++outOfActionTurns;
    if (statusDisplay)
        statusDisplay->SetStatusTerm("Status_OutOfAction"_s);
}

bool BattleUnit::CheckDestroyed()
{
    if (data == nullptr || data->health > 0)
        return false;
    Ref<BattleManager> manager = Manager();
    Ref<GameObject> self = get_gameObject();
    Ref<ViewList> views = manager == nullptr ? nullptr : manager->views;
    if (manager != nullptr)
    {
        manager->cameraDelayPending = true;
        if (manager->selectedObject != nullptr && manager->selectedObject == self)
        {
            ObjectSelectionPackage empty{};
            manager->OnObjectSelected(empty);
            ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowSelection(empty); });
        }
    }
    data->health = 0;
    state = kDestroyed;
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    if (manager != nullptr && data->owner != manager->currentPlayer)
    {
        const int32_t scorer = manager->currentPlayer;
        if (manager->scores != nullptr && scorer >= 0 && scorer < manager->scores->get_Length())
        {
            (*manager->scores)[scorer] += data->scoreValue / std::max(S().scoreDivisor, 1);
            const int32_t score = (*manager->scores)[scorer];
            ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowCurrentScore(scorer, score); });
        }
        if (data->kind == ShipData::kShip && manager->interactive)
        {
            if (central != nullptr && central->gameMode == 0 && central->players != nullptr && scorer >= 0 &&
                scorer < central->players->get_Count())
            {
                Ref<PlayerRecord> player = central->players->get_Item(scorer);
                if (player->shipTypeStats != nullptr && data->typeId >= 1 &&
                    data->typeId <= player->shipTypeStats->get_Length())
                    ++(*player->shipTypeStats)[data->typeId - 1];
            }
            if (Ref<AchievementManager> achievements = AchievementManager::get_Instance())
            {
                scriptrt::Ref<scriptrt::Array<int32_t>> sunk = achievements->get_SunkCounts();
                if (sunk != nullptr && data->typeId >= 1 && data->typeId <= sunk->get_Length())
                    ++(*sunk)[data->typeId - 1];
            }
        }
    }
    HashTween::Stop(self);
    Ref<String> term = destroyedTerm == nullptr ? "UnitDestroyed"_s : destroyedTerm;
    ForEachView(views, [&](const Ref<IBattleView>& v) { v->ShowUnitText(self, term); });
    BroadcastMessage("OnUnitDestroyed"_s, nullptr, SendMessageOptions::DontRequireReceiver);
    CheckBattleEnd();
    Invoke("Sink"_s, data->kind == ShipData::kShip ? kShipSinkDelay : kOtherSinkDelay);
    if (manager != nullptr)
        manager->SetInputLocked(false);
    return true;
}

void BattleUnit::CheckBattleEnd()
{
    if (Ref<BattleManager> manager = Manager())
        manager->CheckBattleEnd();
}

void BattleUnit::Remove()
{
    Ref<BattleManager> manager = Manager();
    ForEachView(Views(), [](const Ref<IBattleView>& v) { v->RefreshUnitList(); });
    if (manager != nullptr && !manager->gameOver && manager->activeUnit != nullptr &&
        manager->activeUnit == get_gameObject())
        manager->NextTurn();
    if (statusDisplay)
        statusDisplay->ClearTarget();
    get_gameObject()->SetActive(false);
}

void BattleUnit::ResetForBattle()
{
    ForEachView(Views(), [](const Ref<IBattleView>& v) { v->RefreshUnitList(); });
    if (statusDisplay)
        statusDisplay->Deactivate();
    RegisterParts();
    get_gameObject()->SetActive(false);
}

void BattleUnit::Deactivate()
{
    ForEachView(Views(), [](const Ref<IBattleView>& v) { v->RefreshUnitList(); });
    get_gameObject()->SetActive(false);
}

// ---- Turns ----

void BattleUnit::ResetTurn(bool)
{
    hasMoved = false;
    weaponsBlocked = WeaponCount() == 0;
    aircraftLaunches = 0;
    awaitingTurn = true;
    revealed = false;
    if (outOfActionTurns == 0 && statusDisplay)
        statusDisplay->SetStatusText(""_s);
}

void BattleUnit::TurnTick()
{
    if (outOfActionTurns > 0 && --outOfActionTurns == 0)
        state = kNormal;
}

// ---- Visibility ----

void BattleUnit::UpdateVisibility(bool force)
{
    if (data == nullptr)
        return;
    data->isVisible = hasUnitTag && unitTag != nullptr ? unitTag->get_IsVisible() : true;
    if (force || revealed)
    {
        revealed = true;
        data->isVisible = true;
        if (unitTag != nullptr)
        {
            unitTag->alwaysHidden = false;
            unitTag->RequestRefresh();
        }
    }
    else if (unitTag != nullptr)
    {
        if ((depth == 1 || depth == 2) && !OwnerOnTurn() && !IsDetected())
        {
            data->isVisible = false;
            unitTag->alwaysHidden = true;
            unitTag->RequestRefresh();
        }
        else
            unitTag->alwaysHidden = false;
    }
    if (Ref<AppBootstrap> central = AppBootstrap::get_Instance())
        get_gameObject()->set_layer(data->isVisible ? central->layer2 : central->layer3);
    if (statusDisplay)
    {
        statusDisplay->SetShown(data->isVisible);
        statusDisplay->SetSuppressed(!data->isVisible);
    }
}

float BattleUnit::DetectionRadius(int32_t depth)
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<scriptrt::Array<float>> radii = central == nullptr ? nullptr : central->battleFactors2;
    if (radii == nullptr || depth < 0 || depth >= radii->get_Length())
        return 0.0f;
    return (*radii)[depth];
}

int32_t BattleUnit::UnitLayerMask()
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    if (central == nullptr)
        return 1 << 8;
    const auto bit = [](int32_t layer) { return 1 << (((layer % 32) + 32) % 32); };
    return bit(central->layer1) | bit(central->layer2);
}

bool BattleUnit::IsDetected()
{
    if (data == nullptr)
        return false;
    const float radius = DetectionRadius(depth);
    const int32_t mask = UnitLayerMask();
    Ref<PlayerRecord> owner = Owner();
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> near =
        QuellinEngine::Physics::OverlapSphere(cachedTransform->get_position(), radius, mask);
    for (int32_t i = 0; near != nullptr && i < near->get_Length(); ++i)
    {
        Ref<QuellinEngine::Collider> collider = (*near)[i];
        if (collider == nullptr || !collider->get_gameObject()->CompareTag("Unit"_s))
            continue;
        Ref<Transform> root = collider->get_transform()->get_root();
        if (root == cachedTransform)
            continue;
        Ref<BattleUnit> other = root->GetComponent<BattleUnit>();
        if (other == nullptr || other->data == nullptr || other->IsOutOfPlay())
            continue;
        Ref<PlayerRecord> otherOwner = other->Owner();
        if (owner != nullptr && otherOwner != nullptr && owner->side == otherOwner->side)
            continue;
        if (other->data->detectsDeep || depth < 2)
        {
            if (statusDisplay)
                statusDisplay->SetMarkerEnabled(true);
            return true;
        }
    }
    if (statusDisplay)
        statusDisplay->SetMarkerEnabled(false);
    return false;
}

// ---- Event handlers ----

void BattleUnit::ShowAimIndicator(bool on)
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || manager->activeUnit != get_gameObject())
        on = false;
    else if (!manager->interactive)
        return;
    if (statusDisplay)
        statusDisplay->SetPulse(on);
}

void BattleUnit::SetStatusVisible(bool shown)
{
    if (statusDisplay && data != nullptr && data->isVisible)
        statusDisplay->SetShown(shown);
}

void BattleUnit::OnCameraChanged(float zoom, float distance)
{
    if (tapCollider != nullptr)
        tapCollider->set_radius(std::max(baseTapRadius, zoom * 0.5f * baseTapRadius));
    if (std::fabs(distance) >= kFrameDistance)
        frameShown = true;
    else if (!(data != nullptr && data->kind == ShipData::kShip && data->typeId == kSubmarineType &&
               (statusDisplay ? !statusDisplay->get_IsShown() : !data->isVisible)))
        frameShown = false;
    else
        return; // a hidden submarine keeps its frame as it was
    if (statusDisplay)
        statusDisplay->SetFrameEnabled(frameShown);
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleUnit, "Game", SCRIPT_FIELD(cachedTransform), SCRIPT_FIELD(selection), SCRIPT_FIELD(state),
               SCRIPT_FIELD(outOfActionTurns), SCRIPT_FIELD(hasMoved), SCRIPT_FIELD(weaponsBlocked),
               SCRIPT_FIELD(aircraftLaunches), SCRIPT_FIELD(selectedAircraft), SCRIPT_FIELD(awaitingTurn),
               SCRIPT_FIELD(weapons), SCRIPT_FIELD(aircraftLaunchers), SCRIPT_FIELD(linkedObjects),
               SCRIPT_FIELD(effectSystems), SCRIPT_FIELD(data), SCRIPT_FIELD(modelTransform), SCRIPT_FIELD(isSelected),
               SCRIPT_FIELD(destroyedTerm), SCRIPT_FIELD(explosionPrefab), SCRIPT_FIELD(maxExplosions),
               SCRIPT_FIELD(partTransforms), SCRIPT_FIELD(turretMounts), SCRIPT_FIELD(aircraftMounts),
               SCRIPT_FIELD(effectRoots), SCRIPT_FIELD(launchPart), SCRIPT_FIELD(depth), SCRIPT_FIELD(markFlag),
               SCRIPT_FIELD(tapCollider), SCRIPT_FIELD(baseTapRadius), SCRIPT_FIELD(ownershipReady),
               SCRIPT_FIELD(revealed), SCRIPT_FIELD(savedHeading), SCRIPT_FIELD(savedPower), SCRIPT_FIELD(savedSpeed),
               SCRIPT_FIELD(innerRevealRadius), SCRIPT_FIELD(lastTarget), SCRIPT_FIELD(frameShown),
               SCRIPT_FIELD(statusDisplay), SCRIPT_FIELD(revealSource), SCRIPT_FIELD(unitTag), SCRIPT_FIELD(hasUnitTag),
               SCRIPT_METHOD(Update), SCRIPT_STATIC_FIELD(opponent), SCRIPT_STATIC_FIELD(autoplayOwner),
               SCRIPT_METHOD(Initiative), SCRIPT_METHOD(Init), SCRIPT_METHOD(Start), SCRIPT_METHOD(SetupLinks),
               SCRIPT_METHOD(Select), SCRIPT_METHOD(PrepareMoveOrder), SCRIPT_METHOD(SelectWeapon),
               SCRIPT_METHOD(SelectAircraft), SCRIPT_METHOD(OnOrderCancelled), SCRIPT_METHOD(ShowWeaponButtons),
               SCRIPT_METHOD(ExecuteWeaponOrder), SCRIPT_METHOD(ExecuteAircraftOrder), SCRIPT_METHOD(ExecuteOrder),
               SCRIPT_METHOD(OnWeaponDone), SCRIPT_METHOD(OnAircraftOrderDone), SCRIPT_METHOD(TakeDamage),
               SCRIPT_METHOD(Repair), SCRIPT_METHOD(Disable), SCRIPT_METHOD(CheckDestroyed), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(Sink), SCRIPT_METHOD(ResetForBattle), SCRIPT_METHOD(Deactivate), SCRIPT_METHOD(ResetTurn),
               SCRIPT_METHOD(TurnTick), SCRIPT_METHOD(CountAircraftLaunch), SCRIPT_METHOD(EnableRangeGrid),
               SCRIPT_METHOD(ClearReady), SCRIPT_METHOD(OnCameraChanged), SCRIPT_METHOD(GetPart),
               SCRIPT_METHOD(OnUnitsReady), SCRIPT_METHOD(UpdateVisibility), SCRIPT_METHOD(AppendIdToLabel),
               SCRIPT_METHOD(SetStatusVisible), SCRIPT_METHOD(SpawnDisplayMessage));
SCRIPT_REFLECT(Game::IUnitOpponent, "Game", SCRIPT_METHOD(BeginUnitTurn), SCRIPT_METHOD(ResumeAfterDelay),
               SCRIPT_METHOD(ResumeFiring), SCRIPT_METHOD(EndUnitActions), SCRIPT_PROPERTY(lastShotHit),
               SCRIPT_PROPERTY(shotCount));
SCRIPT_REFLECT(Game::IUnitStatusDisplay, "Game", SCRIPT_METHOD(SetShown), SCRIPT_METHOD(get_IsShown),
               SCRIPT_METHOD(SetSuppressed), SCRIPT_METHOD(SetFrameEnabled), SCRIPT_METHOD(SetMarkerEnabled),
               SCRIPT_METHOD(SetHealthFraction), SCRIPT_METHOD(SetPulse), SCRIPT_METHOD(SetStatusText),
               SCRIPT_METHOD(SetStatusTerm), SCRIPT_METHOD(ShowDetails), SCRIPT_METHOD(AppendToName),
               SCRIPT_METHOD(ClearTarget), SCRIPT_METHOD(Deactivate));
