// The battle set-up. Sections: [Names] [Awake and the routine] [Checks and reset] [Fleet placement]
// [Registers] [Camera and first turn] [Spawning] [Pickups] [Delayed calls].
#include "Game/BattleFlow/BattleSetup.h"

#include <algorithm>

#include "Game/BattleFlow/BattleSoundView.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/ExtraUnitMarker.h"
#include "Game/BattleFlow/FleetGroupMarker.h"
#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/Online/OnlineBattle.h"
#include "Game/BattleFlow/UnitPlaceholder.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/AI/NavMesh.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/RenderSettings.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Terrain.h"
#include "scriptrt/Box.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Random;
using QuellinEngine::SendMessageOptions;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using scriptrt::Box;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
namespace Names = GameNames::State::Scene;

// ---- [Names] ----

namespace
{
Ref<String> Text16(std::u16string_view text)
{
    return String::FromUTF16(text);
}
Ref<String> Number(int64_t n)
{
    return scriptrt::ToStringOf(n);
}
Ref<BattleManager> Manager()
{
    return BattleManager::Existing();
}
Ref<CameraController> Camera()
{
    return QuellinEngine::Object::FindObjectOfType<CameraController>();
}
int32_t InitiativeOf(const Ref<ShipData>& data)
{
    return data == nullptr || data->extra == nullptr ? 0 : int32_t(data->extra->cost);
}
bool SlotFlag(const Ref<scriptrt::Array<bool>>& flags, int32_t slot)
{
    return flags != nullptr && slot >= 0 && slot < flags->get_Length() && (*flags)[slot];
}
Ref<String> SlotText(const Ref<scriptrt::Array<Ref<String>>>& texts, int32_t slot)
{
    return texts == nullptr || slot < 0 || slot >= texts->get_Length() ? nullptr : (*texts)[slot];
}
bool Empty(const Ref<String>& s)
{
    return s == nullptr || s->get_Length() == 0;
}
} // namespace

Ref<String> BattleSetup::FleetPrefabFolder()
{
    return "fleets/"_s;
}
Ref<String> BattleSetup::UnitsReadyMessage()
{
    return "OnUnitsReady"_s;
}

// ---- [Awake and the routine] ----

void BattleSetup::Awake()
{
    // Whatever the previous scene left unreferenced goes before the battle's objects come.
    QuellinEngine::Resources::UnloadUnusedAssets();
    if (PlatformFlags::get_Instance()->IsVrBuild())
        MakeVrForm();
    if (alwaysSpawnedPrefab != nullptr)
        QuellinEngine::Object::Instantiate(alwaysSpawnedPrefab);
    if (fallbackScenePrefab != nullptr && GameObject::Find(Text16(Names::Objects::FallbackSuppressor)) == nullptr)
        QuellinEngine::Object::Instantiate(fallbackScenePrefab);
    // The battle's music, from its first clip, when the boot scene brought a music player.
    BattleSoundView::SwitchMusic(BattleSoundView::BattlePlaylist());
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->gameMode == 3 && state->speedPresets != nullptr && state->speedPresets->get_Length() > 1)
        state->speedFactor = (*state->speedPresets)[1];
}

void BattleSetup::MakeVrForm()
{
    if (vrSkybox != nullptr)
        QuellinEngine::RenderSettings::set_skybox(vrSkybox);
    if (Ref<QuellinEngine::Camera> main = QuellinEngine::Camera::get_main())
        mainCameraObject = main->get_gameObject();
    if (mainCameraObject != nullptr)
        mainCameraObject->SetActive(false);
    for (int32_t i = 0; vrPrefabs != nullptr && i < vrPrefabs->get_Length(); ++i)
        if (Ref<GameObject> prefab = (*vrPrefabs)[i])
            QuellinEngine::Object::Instantiate(prefab);
}

Ref<System::Collections::IEnumerator> BattleSetup::Start()
{
    routine = BattleSetupRoutine::New();
    routine->owner = Ref<BattleSetup>(this);
    return routine->Run();
}

Ref<System::Collections::IEnumerator> BattleSetupRoutine::Run()
{
    BattleSetup::S().battleStartTime = System::DateTime::get_UtcNow();
    // An authoring error stops the set-up here; no exception leaves the routine.
    try
    {
        if (!CheckScene())
            co_return;
        BattleSoundView::Attach(Manager());
        TuneTerrain();
        if (owner->vrRigPrefab != nullptr && PlatformFlags::get_Instance()->IsVrBuild())
            QuellinEngine::Object::Instantiate(owner->vrRigPrefab);
        SetFogQuality();
        ResetManager();
        PlaceFleets();
        RegisterByPlayer();
        RegisterInitiatives();
        Ref<AppBootstrap> state = AppBootstrap::get_Instance();
        // Online, the pickups wait for the peer's word that its battle stands, a frame at a time;
        // without a connected peer there are none.
        if (state->gameMode != OnlineBattle::kOnlineMode)
        {
            owner->PlacePowerUpPickups();
        }
        else if (!OnlineReady())
        {
            Debug::Log("[online] the battle set-up finds no connected opponent: no pickups"_s);
        }
        else
        {
            OnlineBattle::Match()->StartBattleSync();
            while (OnlineBattle::WaitingForPeer())
            {
                OnlineBattle::LogPeerWait();
                co_yield nullptr;
            }
            owner->PlacePowerUpPickups();
        }
        // A resumed battle takes its turn, units, crate owners, held power-ups, scores and drop
        // positions back now that its fleets stand; the rest when the units are ready.
        if (state->resumeFromSetup)
            if (Ref<GameSetupModel> saved = GameSetupModel::Current())
                saved->RestoreBattleState();
        if ((state->gameMode == 2 || state->gameMode == 3) && state->turnTimeLimit != 0)
            ForEachView(Manager()->views, [](const Ref<IBattleView>& v) { v->SetTurnTimerVisible(true); });
        FocusCamera();
        ScheduleFirstTurn();
        SortFleets();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogError(String::Concat("Battle set-up stopped: "_s, e->get_Message()));
    }
    co_return;
}

bool BattleSetupRoutine::OnlineReady()
{
    return OnlineBattle::PeerConnected();
}

// ---- [Checks and reset] ----

bool BattleSetupRoutine::CheckScene()
{
    Ref<String> missing;
    auto lacks = [&](Ref<String> what) { missing = missing == nullptr ? what : String::Concat(missing, ", "_s, what); };
    if (Manager() == nullptr)
        lacks("the battle manager"_s);
    if (GameObject::Find(Text16(Names::Objects::Marker)) == nullptr)
        lacks(String::Concat("the \""_s, Text16(Names::Objects::Marker), "\" object"_s));
    if (GameObject::Find(Text16(Names::Objects::Shot)) == nullptr)
        lacks(String::Concat("the \""_s, Text16(Names::Objects::Shot), "\" object"_s));
    Ref<CameraController> camera = Camera();
    if (camera == nullptr || camera->rigRoot == nullptr)
        lacks("the camera rig"_s);
    if (ShipModelBuilder::S().instance == nullptr)
        lacks("the ship model builder"_s);
    if (missing == nullptr)
        return true;
    Debug::LogError(String::Concat("Battle set-up: the scene lacks "_s, missing, "; the battle does not start"_s));
    return false;
}

void BattleSetupRoutine::SetFogQuality()
{
    // The fog's smoothing: two blur passes above quality level 3, one below (the worker may be
    // computing already, hence the atomic store).
    if (Ref<FogOfWar> fog = FogOfWar::S().Instance)
        fog->BlurPassesRef().store(AppBootstrap::get_Instance()->qualityLevel > 3 ? 2 : 1, std::memory_order_relaxed);
}

float BattleSetupRoutine::PixelErrorFor(bool vrBuild, int32_t qualityTier)
{
    if (vrBuild)
        return 5;
    if (qualityTier > 3)
        return 2;
    if (qualityTier == 3)
        return 4;
    if (qualityTier == 2)
        return 8;
    return 10;
}

void BattleSetupRoutine::TuneTerrain()
{
    if (QuellinEngine::Terrain::get_activeTerrain() == nullptr)
        return;
    Ref<Game::PlatformFlags> flags = Game::PlatformFlags::get_Instance();
    const float error =
        PixelErrorFor(flags != nullptr && flags->IsVrBuild(), AppBootstrap::get_Instance()->qualityLevel);
    Ref<scriptrt::Array<Ref<QuellinEngine::Terrain>>> all = QuellinEngine::Terrain::get_activeTerrains();
    for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
        if (Ref<QuellinEngine::Terrain> land = (*all)[i])
            land->set_heightmapPixelError(error);
}

void BattleSetupRoutine::ResetManager()
{
    Ref<BattleManager> manager = Manager();
    manager->unitComponents->Clear();
    manager->unitsByPlayer->Clear();
    manager->units->Clear();
    manager->unitList2->Clear();
    manager->battleObjects->Clear();
    manager->initiatives->Clear();
    manager->crates->Clear();
    manager->objectiveCounters->Clear();
    manager->gameOver = false;
    manager->turnTimerPaused = true;
    manager->selectedObject = nullptr;
    manager->aimMarker = GameObject::Find(Text16(Names::Objects::Marker))->get_transform();
    manager->shotOrigin = GameObject::Find(Text16(Names::Objects::Shot))->get_transform();
    Ref<List<Ref<PlayerRecord>>> all = AppBootstrap::get_Instance()->players;
    const int32_t n = all == nullptr ? 0 : all->get_Count();
    manager->scores = scriptrt::Array<int32_t>::New(n);
    manager->damageTaken = scriptrt::Array<int32_t>::New(n);
    manager->focusUnitIndex = scriptrt::Array<int32_t>::New(n);
    for (int32_t i = 0; i < n; ++i)
        (*manager->focusUnitIndex)[i] = -1;
}

// ---- [Fleet placement] ----

void BattleSetupRoutine::PlaceFleets()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    players = state->players == nullptr ? List<Ref<PlayerRecord>>::New() : state->players;
    FindGroups();
    ChooseGroups();
    for (int32_t row = 0; row < takingPartCount; ++row)
        PlaceRow(row);
    PlaceNonShipUnits();
}

void BattleSetupRoutine::FindGroups()
{
    Ref<scriptrt::Array<Ref<GameObject>>> found = GameObject::FindGameObjectsWithTag(Text16(Names::Tags::FleetGroup));
    // By name, in the default string order; equal names keep the engine's order.
    std::vector<int32_t> order(size_t(found->get_Length()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return String::Compare((*found)[a]->get_name(), (*found)[b]->get_name()) < 0;
    });
    fleetGroups = scriptrt::Array<Ref<GameObject>>::New(found->get_Length());
    for (size_t i = 0; i < order.size(); ++i)
        (*fleetGroups)[int32_t(i)] = (*found)[order[i]];
    extraMarkers = GameObject::FindGameObjectsWithTag(Text16(Names::Tags::ExtraUnit));
    FindWaypoints();
}

void BattleSetupRoutine::FindWaypoints()
{
    // The computer's ships steer for these; by name, like the fleet groups.
    Ref<BattleManager> manager = BattleManager::get_Instance();
    if (manager == nullptr || manager->waypoints == nullptr)
        return;
    Ref<scriptrt::Array<Ref<GameObject>>> found = GameObject::FindGameObjectsWithTag(Text16(Names::Tags::Waypoint));
    std::vector<int32_t> order(size_t(found->get_Length()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return String::Compare((*found)[a]->get_name(), (*found)[b]->get_name()) < 0;
    });
    manager->waypoints->Clear();
    for (int32_t i : order)
        manager->waypoints->Add((*found)[i]);
}

void BattleSetupRoutine::ChooseGroups()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<MatchInfo> match = state->matchInfo;
    takingPartCount = 0;
    for (int32_t p = 0; p < players->get_Count(); ++p)
        if (players->get_Item(p) != nullptr && players->get_Item(p)->inBattle)
            ++takingPartCount;
    markedGroupIndex = 0;
    unmarkedGroupIndex = 1;
    markedGroupFound = false;
    const int32_t groups = fleetGroups->get_Length();
    for (int32_t l = 0; l < groups; ++l)
    {
        Ref<FleetGroupMarker> marker = (*fleetGroups)[l]->GetComponent<FleetGroupMarker>();
        if (marker != nullptr && marker->preferred)
        {
            markedGroupFound = true;
            markedGroupIndex = l;
        }
        else
        {
            unmarkedGroupIndex = l;
        }
    }
    assignmentTable = scriptrt::Array2<int32_t>::New(takingPartCount, 2);
    for (int32_t p = 0, row = 0; p < players->get_Count(); ++p)
        if (players->get_Item(p) != nullptr && players->get_Item(p)->inBattle)
        {
            assignmentTable->at(row, 0) = p;
            assignmentTable->at(row, 1) = kNoGroup;
            ++row;
        }

    if (state->gameMode == 0 && markedGroupFound)
    {
        // Rows addressed by player index: the special player takes the preferred group.
        Ref<LevelRecord> level = state->get_SelectedLevel();
        const int32_t special = level == nullptr ? -1 : level->specialPlayerIndex;
        for (int32_t l = 0; l < players->get_Count() && l < takingPartCount; ++l)
            assignmentTable->at(l, 1) = l == special ? markedGroupIndex : unmarkedGroupIndex;
        return;
    }
    Ref<List<int32_t>> used = List<int32_t>::New();
    for (int32_t r = 0; r < takingPartCount; ++r)
    {
        if (SlotFlag(match->sidesEnabled, r) && !Empty(SlotText(match->sideTexts, r)))
        {
            assignmentTable->at(r, 1) = PrefabGroupIndex;
            continue;
        }
        if (used->get_Count() >= groups)
        {
            // Every scene group is taken: drawing again would never end.
            const int32_t p = assignmentTable->at(r, 0);
            Debug::LogError(String::Concat("Battle set-up: no fleet group is left for player "_s, Number(p),
                                           "; that fleet stays out of the battle"_s));
            continue;
        }
        int32_t candidate;
        do
            candidate = state->gameMode == 3 ? r : Random::Range(0, groups);
        while (used->Contains(candidate) && state->gameMode != 3);
        if (used->Contains(candidate) || candidate >= groups)
        {
            const int32_t p = assignmentTable->at(r, 0);
            Debug::LogError(String::Concat("Battle set-up: no fleet group is left for player "_s, Number(p),
                                           "; that fleet stays out of the battle"_s));
            continue;
        }
        used->Add(candidate);
        assignmentTable->at(r, 1) = candidate;
    }
}

Ref<GameObject> BattleSetupRoutine::GroupObject(int32_t row, int32_t group)
{
    Ref<String> prefabName = SlotText(AppBootstrap::get_Instance()->matchInfo->sideTexts, row);
    if (Empty(prefabName))
        return group >= 0 && group < fleetGroups->get_Length() ? (*fleetGroups)[group] : nullptr;
    Ref<String> path = String::Concat(BattleSetup::FleetPrefabFolder(), prefabName);
    Ref<GameObject> prefab = scriptrt::As<GameObject>(QuellinEngine::Resources::Load(path));
    if (prefab == nullptr)
    {
        Debug::LogError(String::Concat("Battle set-up: the fleet group prefab \""_s, path,
                                       "\" is not a game object in the resources; that fleet is not placed"_s));
        return nullptr;
    }
    return QuellinEngine::Object::Instantiate<GameObject>(prefab);
}

void BattleSetupRoutine::PlaceRow(int32_t row)
{
    const int32_t p = assignmentTable->at(row, 0);
    const int32_t g = assignmentTable->at(row, 1);
    Ref<MatchInfo> match = AppBootstrap::get_Instance()->matchInfo;
    const bool prefabGroup = !Empty(SlotText(match->sideTexts, row));
    Ref<GameObject> group = GroupObject(row, g);
    if (group == nullptr)
        return;
    if (SlotFlag(match->sidesEnabled, row))
        PlaceScenarioFleet(p, group);
    else
        PlacePlayerFleet(p, group, prefabGroup);
}

void BattleSetupRoutine::PlaceScenarioFleet(int32_t p, Ref<GameObject> group)
{
    Ref<PlayerRecord> player = players->get_Item(p);
    if (player->battleShips == nullptr)
        player->battleShips = List<Ref<ShipData>>::New();
    player->battleShips->Clear();
    Ref<BattleManager> manager = Manager();
    Ref<scriptrt::Array<Ref<UnitPlaceholder>>> placeholders = group->GetComponentsInChildren<UnitPlaceholder>();
    for (const Ref<UnitPlaceholder>& c : *placeholders)
    {
        if (!c->enabled)
            continue;
        Ref<ShipData> data;
        if (c->useGivenData && c->data != nullptr)
        {
            data = c->data;
            if (BattleSetup::SpawnUnit(c->kind, data, c->get_transform(), manager->units->get_Count()) == nullptr)
                continue;
            player->battleShips->Add(data);
            if (!Empty(data->routeObjectName) && c->kind == 2)
            {
                Ref<ShipHull> hull =
                    scriptrt::As<ShipHull>(manager->unitComponents->get_Item(manager->unitComponents->get_Count() - 1));
                if (hull != nullptr)
                {
                    hull->linkMode = 2;
                    Ref<GameObject> linked = GameObject::Find(data->routeObjectName);
                    if (linked != nullptr)
                        hull->linkedObject = linked->get_transform();
                    else
                        Debug::LogWarning(String::Concat("Battle set-up: no linked object for "_s, data->name));
                }
            }
            continue;
        }
        const int32_t owner = c->ownerIndex;
        const int32_t variant = owner >= 0 && owner < players->get_Count() && players->get_Item(owner) != nullptr
                                    ? players->get_Item(owner)->faction
                                    : 0;
        if (c->kind == 2)
            data = ShipFactory::get_Instance()->CreateShipData(c->typeId, true, variant);
        else if (c->kind == 4)
            data = ShipFactory::CreateKind4Unit(1, true, variant);
        if (data == nullptr)
            data = ShipData::New();
        data->owner = owner;
        data->hasExtraData = true;
        if (data->extra == nullptr)
            data->extra = ShipExtraData::New();
        data->extra->cost = Random::Range(10, 100);
        data->extra->items = List<int32_t>::New();
        if (BattleSetup::SpawnUnit(c->kind, data, c->get_transform(), manager->units->get_Count()) != nullptr)
            player->battleShips->Add(data);
    }
}

void BattleSetupRoutine::PlacePlayerFleet(int32_t p, Ref<GameObject> group, bool prefabGroup)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlayerRecord> player = players->get_Item(p);
    Ref<BattleManager> manager = Manager();
    Ref<scriptrt::Array<Ref<Transform>>> onlineSlots;
    if (!prefabGroup)
        if (Ref<FleetGroupMarker> marker = group->GetComponent<FleetGroupMarker>())
            onlineSlots = marker->onlineSlots;
    Ref<scriptrt::Array<Ref<UnitPlaceholder>>> placeholders = group->GetComponentsInChildren<UnitPlaceholder>();
    const int32_t n = placeholders->get_Length();
    if (state->gameMode != 3)
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t j = Random::Range(i, n);
            std::swap((*placeholders)[i], (*placeholders)[j]);
        }
    Ref<List<Ref<ShipData>>> fleet = player->battleShips;
    if (fleet == nullptr)
        return;
    if (state->resumeFromSetup)
    {
        for (int32_t j = 0; j < fleet->get_Count() && j < n; ++j)
            if (Ref<ShipData> d = fleet->get_Item(j); d != nullptr && d->kind == ShipData::kShip)
                BattleSetup::SpawnUnit(2, d, (*placeholders)[j]->get_transform(), d->unitId);
        return;
    }
    Ref<List<Ref<UnitPlaceholder>>> used = List<Ref<UnitPlaceholder>>::New();
    Ref<List<Ref<ShipData>>> placed = List<Ref<ShipData>>::New();
    int32_t placedCount = 0;
    auto noSlot = [&] {
        Debug::LogError(String::Concat("Battle set-up: no free unit position for a ship of player "_s, Number(p)));
    };
    for (int32_t pass = 1; pass <= 2; ++pass)
    {
        for (int32_t k = 0; k < fleet->get_Count(); ++k)
        {
            Ref<ShipData> d = fleet->get_Item(k);
            if (d == nullptr || d->kind != ShipData::kShip || placed->Contains(d) ||
                d->prefersMarkedSlot != (pass == 1))
                continue;
            if (placedCount >= state->maxShipsPerTerritory)
            {
                Debug::LogWarning(
                    String::Concat(String::Concat("Battle set-up: player "_s, Number(p)),
                                   String::Concat(" brings more than "_s, Number(state->maxShipsPerTerritory)),
                                   " ships; the rest stay out"_s));
                break;
            }
            d->owner = p;
            if (state->gameMode == 3)
            {
                const int32_t slot = d->startSlot;
                if (onlineSlots != nullptr && slot >= 0 && slot < onlineSlots->get_Length() &&
                    (*onlineSlots)[slot] != nullptr)
                {
                    if (BattleSetup::SpawnUnit(2, d, (*onlineSlots)[slot], manager->units->get_Count()) != nullptr)
                        placed->Add(d);
                }
                else
                {
                    Debug::LogError(String::Concat(
                        "Battle set-up: the fleet group has no online position for a ship of player "_s, Number(p)));
                }
                ++placedCount;
                continue;
            }
            Ref<UnitPlaceholder> ph;
            if (pass == 1)
            {
                for (int32_t i = 0; i < n && ph == nullptr; ++i)
                    if ((*placeholders)[i] != nullptr && (*placeholders)[i]->preferredSlot &&
                        !used->Contains((*placeholders)[i]))
                        ph = (*placeholders)[i];
                if (ph == nullptr)
                {
                    Debug::LogWarning(String::Concat(
                        "Battle set-up: no preferred unit position is left; the next free one is used for player "_s,
                        Number(p)));
                    for (int32_t i = 0; i < n && ph == nullptr; ++i)
                        if ((*placeholders)[i] != nullptr && !used->Contains((*placeholders)[i]))
                            ph = (*placeholders)[i];
                }
            }
            else
            {
                for (int32_t i = 0; i < n && ph == nullptr; ++i)
                    if (!used->Contains((*placeholders)[i]))
                        ph = (*placeholders)[i];
            }
            if (ph == nullptr)
            {
                noSlot();
                continue;
            }
            used->Add(ph);
            if (BattleSetup::SpawnUnit(2, d, ph->get_transform(), manager->units->get_Count()) == nullptr)
                continue;
            placed->Add(d);
            ++placedCount;
        }
    }
}

void BattleSetupRoutine::PlaceNonShipUnits()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<BattleManager> manager = Manager();
    nonShipUnits = List<Ref<ShipData>>::New();
    const bool carried = state->gameMode != 3 || OnlineReady();
    for (int32_t p = 0; p < players->get_Count(); ++p)
    {
        Ref<PlayerRecord> player = players->get_Item(p);
        if (player == nullptr)
            continue;
        player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        if (player->battleShips == nullptr)
            continue;
        for (int32_t k = 0; k < player->battleShips->get_Count(); ++k)
        {
            Ref<ShipData> d = player->battleShips->get_Item(k);
            if (d == nullptr)
                continue;
            if (d->kind != 0 && d->kind != ShipData::kShip)
                nonShipUnits->Add(d);
            if (!carried || d->extra == nullptr || d->extra->items == nullptr || owner->powerUpPrefab == nullptr)
                continue;
            for (int32_t i = 0; i < d->extra->items->get_Count(); ++i)
            {
                const int32_t v = d->extra->items->get_Item(i);
                if (v == 0)
                    continue;
                Ref<GameObject> object = QuellinEngine::Object::Instantiate<GameObject>(owner->powerUpPrefab);
                Ref<PowerUp> powerUp = object->GetComponent<PowerUp>();
                if (powerUp == nullptr)
                    powerUp = object->AddComponent<PowerUp>();
                powerUp->randomKind = false;
                powerUp->kind = v;
                powerUp->collectedBy = p;
                player->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(powerUp));
                manager->crates->Add(object);
                object->SetActive(false);
            }
        }
    }
    Ref<MatchInfo> match = state->matchInfo;
    if (nonShipUnits->get_Count() == 0 && extraMarkers->get_Length() > 0)
        for (const Ref<GameObject>& object : *extraMarkers)
        {
            Ref<ExtraUnitMarker> marker = object->GetComponent<ExtraUnitMarker>();
            if (marker == nullptr || !marker->enabled)
                continue;
            if (marker->everyBattle)
            {
                const int32_t o = marker->ownerIndex;
                if (o < 0 || o >= players->get_Count() || players->get_Item(o) == nullptr ||
                    !players->get_Item(o)->inBattle)
                    continue;
            }
            else if (!SlotFlag(match->sidesEnabled, marker->ownerIndex))
                continue;
            Ref<ShipData> d;
            if (marker->kind == 5)
                d = ShipFactory::CreateKind5Unit();
            else if (marker->kind == 3)
                d = ShipFactory::CreateKind3Unit(false);
            else if (marker->kind == 4)
                d = ShipFactory::CreateKind4Unit(1, true, 0); // a ground unit ashore (the Coast's batteries)
            if (d == nullptr)
                continue;
            d->owner = marker->ownerIndex;
            nonShipUnits->Add(d);
        }
    Ref<List<Ref<GameObject>>> usedMarkers = List<Ref<GameObject>>::New();
    for (int32_t k = 0; k < nonShipUnits->get_Count(); ++k)
    {
        Ref<ShipData> d = nonShipUnits->get_Item(k);
        for (const Ref<GameObject>& object : *extraMarkers)
        {
            Ref<ExtraUnitMarker> marker = object->GetComponent<ExtraUnitMarker>();
            if (marker == nullptr || marker->kind != d->kind || usedMarkers->Contains(object))
                continue;
            usedMarkers->Add(object);
            BattleSetup::SpawnUnit(d->kind, d, object->get_transform(), manager->units->get_Count());
            break;
        }
    }
}

// ---- [Registers] ----

void BattleSetupRoutine::RegisterByPlayer()
{
    Ref<BattleManager> manager = Manager();
    for (int32_t p = 0; p < players->get_Count(); ++p)
    {
        if (players->get_Item(p) == nullptr || !players->get_Item(p)->inBattle)
            continue;
        Ref<List<Ref<GameObject>>> own = List<Ref<GameObject>>::New();
        for (int32_t k = 0; k < manager->unitComponents->get_Count(); ++k)
        {
            Ref<BattleUnit> unit = manager->unitComponents->get_Item(k);
            if (unit != nullptr && unit->data != nullptr && unit->data->owner == p)
                own->Add(manager->units->get_Item(k));
        }
        manager->unitsByPlayer->set_Item(p, own);
    }
}

void BattleSetupRoutine::RegisterInitiatives()
{
    Ref<BattleManager> manager = Manager();
    highestInitiative = -1;
    for (int32_t k = 0; k < manager->units->get_Count(); ++k)
    {
        Ref<BattleUnit> unit = manager->unitComponents->get_Item(k);
        Ref<ShipData> data = unit == nullptr ? nullptr : unit->data;
        const int32_t initiative = InitiativeOf(data);
        int32_t value = initiative;
        while (manager->initiatives->Contains(value))
            --value;
        manager->initiatives->Add(value);
        if (initiative > highestInitiative && data != nullptr)
        {
            highestInitiative = initiative;
            manager->initiativeCeiling = initiative;
            manager->activeUnit = manager->units->get_Item(k);
            manager->currentPlayer = data->owner;
            if (data->owner >= 0 && data->owner < players->get_Count() && players->get_Item(data->owner) != nullptr)
                manager->currentSide = players->get_Item(data->owner)->side;
        }
    }
}

// ---- [Camera and first turn] ----

void BattleSetupRoutine::FocusCamera()
{
    Ref<BattleManager> manager = Manager();
    focusPosition = Vector3{};
    Ref<GameObject> focus;
    if (AppBootstrap::get_Instance()->turnsByUnit)
    {
        focus = manager->activeUnit;
    }
    else
    {
        for (int32_t p = 0; p < players->get_Count(); ++p)
            if (players->get_Item(p) != nullptr && players->get_Item(p)->inBattle)
                manager->currentPlayer = p;
        Ref<List<Ref<GameObject>>> own;
        if (manager->unitsByPlayer->TryGetValue(manager->currentPlayer, own) && own != nullptr && own->get_Count() > 0)
            focus = own->get_Item(0);
    }
    if (focus != nullptr)
        focusPosition = focus->get_transform()->get_position();
    cameraPathObject = GameObject::FindGameObjectWithTag(Text16(Names::Tags::CameraPath));
    if (cameraPathObject == nullptr)
        Camera()->MoveTo(focusPosition);
}

void BattleSetupRoutine::ScheduleFirstTurn()
{
    Ref<BattleManager> manager = Manager();
    manager->UpdateInteractive();
    const bool local = manager->interactive;
    float halfX = 0, halfZ = 0;
    BattleSetup::PickupArea(halfX, halfZ);
    ForEachView(manager->views, [&](const Ref<IBattleView>& v) {
        v->BuildUnitList();
        v->ShowBattleArea(QuellinEngine::Vector2{halfX, halfZ});
        v->ShowCommandPanel(local);
        v->RefreshUnitList();
    });
    if (cameraPathObject == nullptr)
    {
        owner->Invoke("BeginFirstTurn"_s, BattleSetup::kFirstTurnDelay);
        owner->Invoke("OnUnitsReady"_s, BattleSetup::kFirstTurnDelay);
    }
    else
    {
        owner->Invoke("OnUnitsReady"_s, BattleSetup::kCameraPathDelay);
    }
    started = true;
    Debug::Log(String::Format("Battle set-up: {0} units of {1} players placed, {2} power-ups registered"_s,
                              Box(manager->units->get_Count()), Box(takingPartCount),
                              Box(manager->crates->get_Count())));
}

void BattleSetupRoutine::SortFleets()
{
    for (int32_t p = 0; p < players->get_Count(); ++p)
    {
        Ref<PlayerRecord> player = players->get_Item(p);
        if (player == nullptr || player->battleShips == nullptr)
            continue;
        scriptrt::vector<Ref<ShipData>> sorted;
        for (int32_t k = 0; k < player->battleShips->get_Count(); ++k)
            sorted.push_back(player->battleShips->get_Item(k));
        std::stable_sort(sorted.begin(), sorted.end(), [](const Ref<ShipData>& a, const Ref<ShipData>& b) {
            return (a == nullptr ? 0 : a->unitId) < (b == nullptr ? 0 : b->unitId);
        });
        Ref<List<Ref<ShipData>>> fresh = List<Ref<ShipData>>::New();
        for (const Ref<ShipData>& d : sorted)
            fresh->Add(d);
        player->battleShips = fresh;
    }
}

// ---- [Spawning] ----

Ref<GameObject> BattleSetup::SpawnUnit(int32_t kind, Ref<ShipData> data, Ref<Transform> at, int32_t unitId)
{
    Ref<ShipModelBuilder> builder = ShipModelBuilder::S().instance;
    Ref<BattleManager> manager = Manager();
    if (builder == nullptr || manager == nullptr || data == nullptr)
    {
        Debug::LogError(
            "Battle set-up: a unit cannot be built without the ship model builder, the manager and its data"_s);
        return nullptr;
    }
    Ref<GameObject> object = builder->BuildUnit(kind, data, at, unitId);
    if (object == nullptr)
        return nullptr;
    if (kind == 2 || kind == 4)
        manager->unitList2->Add(object);
    manager->units->Add(object);
    manager->unitComponents->Add(object->GetComponent<BattleUnit>());
    if (manager->focusUnitIndex != nullptr && data->owner >= 0 && data->owner < manager->focusUnitIndex->get_Length())
        (*manager->focusUnitIndex)[data->owner] = data->unitId;
    return object;
}

// ---- [Pickups] ----

bool BattleSetup::PickupArea(float& halfX, float& halfZ)
{
    Ref<CameraController> camera = Camera();
    if (camera == nullptr)
        return false;
    halfX = camera->freeBoundsX;
    halfZ = camera->freeBoundsZ;
    return true;
}

bool BattleSetup::PickupPlaceIsSea(Vector3 at)
{
    if (QuellinEngine::Terrain::get_activeTerrain() == nullptr)
        return true;
    Ref<scriptrt::Array<Ref<QuellinEngine::Terrain>>> all = QuellinEngine::Terrain::get_activeTerrains();
    for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
        if (Ref<QuellinEngine::Terrain> land = (*all)[i])
            if (land->get_transform()->get_position().y + land->SampleHeight(at) >= kSeaFloorLimit)
                return false;
    return true;
}

bool BattleSetup::PickupPlaceIsFree(Vector3 at, const std::vector<Vector3>& units, const std::vector<Vector3>& pickups)
{
    for (const Vector3& u : units)
        if (Vector3::SqrMagnitude(at - u) < kMinPickupDistanceSquared)
            return false;
    for (const Vector3& p : pickups)
        if (Vector3::SqrMagnitude(at - p) < kMinPickupDistanceSquared)
            return false;
    return true;
}

void BattleSetup::PlacePowerUpPickups()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<BattleManager> manager = Manager();
    float halfX = 0, halfZ = 0;
    Ref<GameSetupModel> saved = state->resumeFromSetup ? GameSetupModel::Current() : nullptr;
    if (saved != nullptr && powerUpPrefab != nullptr)
    {
        // The crates of the saved battle, in their saved order: the other parts name them by index.
        if (saved->BattleState4 != nullptr)
            for (int32_t i = 0; i < saved->BattleState4->get_Count(); ++i)
            {
                Ref<PowerUpSnapshot> crate = saved->BattleState4->get_Item(i);
                if (crate == nullptr)
                    continue;
                Ref<GameObject> pickup = QuellinEngine::Object::Instantiate<GameObject>(powerUpPrefab);
                pickup->SetActive(true);
                pickup->get_transform()->set_position(crate->position);
                if (Ref<PowerUp> power = pickup->GetComponent<PowerUp>())
                {
                    power->kind = crate->kind;
                    power->collectedBy = crate->collectedBy;
                    power->randomKind = false;
                }
                // Registered here, in the saved order: the tag search below returns the newest
                // objects first, so registering through it would reverse the indices the crate
                // owners and held power-ups are stored under, and their restore would pick up
                // the wrong crates.
                manager->crates->Add(pickup);
            }
    }
    else if (state->matchInfo->flagA && !state->resumeFromSetup && powerUpPrefab != nullptr &&
             OnlineBattle::PlacesOwnPickups() && PickupArea(halfX, halfZ))
    {
        std::vector<Vector3> unitPositions;
        for (int32_t k = 0; k < manager->units->get_Count(); ++k)
            if (Ref<GameObject> unit = manager->units->get_Item(k); unit != nullptr)
                unitPositions.push_back(unit->get_transform()->get_position());
        const int32_t n = Random::Range(3, 7);
        std::vector<Vector3> placed;
        for (int32_t i = 0; i <= n; ++i)
        {
            Ref<GameObject> pickup = QuellinEngine::Object::Instantiate<GameObject>(powerUpPrefab);
            pickup->SetActive(true);
            int32_t tries = 0;
            Vector3 position{};
            for (;;)
            {
                position = Vector3{Random::Range(-halfX, halfX), 0, Random::Range(-halfZ, halfZ)};
                if (tries >= kPickupTries)
                {
                    Debug::LogWarning(String::Concat("Battle set-up: a power-up found no free place in "_s,
                                                     Number(kPickupTries), " tries and lies at its last one"_s));
                    break;
                }
                ++tries;
                QuellinEngine::AI::NavMeshHit hit{};
                if (!QuellinEngine::AI::NavMesh::SamplePosition(position, hit, kNavigationReach,
                                                                QuellinEngine::AI::NavMesh::kAllAreas))
                    continue;
                if (!PickupPlaceIsSea(position))
                    continue;
                const bool free = PickupPlaceIsFree(position, unitPositions, placed);
                if (free)
                    break;
            }
            pickup->get_transform()->set_position(position);
            placed.push_back(position);
        }
    }
    Ref<scriptrt::Array<Ref<GameObject>>> tagged = GameObject::FindGameObjectsWithTag(Text16(Names::Tags::PowerUp));
    for (const Ref<GameObject>& object : *tagged)
        if (!manager->crates->Contains(object))
            manager->crates->Add(object);
    // The guest takes the host's crates as they come (OnlineBattle::ApplyPickupLayout).
    if (Ref<IMatchNetwork> match = OnlineBattle::Match())
        match->SendPickupLayout();
}

// ---- [Delayed calls] ----

void BattleSetup::BeginFirstTurn()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr)
        return;
    manager->ShowTurnBanner();
    if (manager->activeUnit == nullptr)
        return;
    manager->activeUnit->SendMessage(BattleManager::Messages::Select(), Box(true),
                                     SendMessageOptions::DontRequireReceiver);
    manager->activeUnit->SendMessage(BattleManager::Messages::ActiveMarker(), Box(true),
                                     SendMessageOptions::DontRequireReceiver);
}

void BattleSetup::OnUnitsReady()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->resumeFromSetup)
    {
        Ref<PlayerRecord> current = state->players == nullptr || manager->currentPlayer < 0 ||
                                            manager->currentPlayer >= state->players->get_Count()
                                        ? nullptr
                                        : state->players->get_Item(manager->currentPlayer);
        if (Ref<GameSetupModel> saved = GameSetupModel::Current())
            saved->RestoreBattleStateLate();
        if (current != nullptr && current->powerUps != nullptr && current->powerUps->get_Count() > 0)
            ForEachView(manager->views, [](const Ref<IBattleView>& v) { v->SetPowerUpButton(true); });
        state->resumeFromSetup = false;
    }
    Ref<scriptrt::Array<Ref<GameObject>>> units = manager->units->ToArray();
    for (const Ref<GameObject>& unit : *units)
        if (unit != nullptr)
            unit->SendMessage(UnitsReadyMessage(), nullptr, SendMessageOptions::DontRequireReceiver);
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleSetupRoutine, "Game", SCRIPT_FIELD(owner), SCRIPT_FIELD(fleetGroups),
               SCRIPT_FIELD(extraMarkers), SCRIPT_FIELD(takingPartCount), SCRIPT_FIELD(markedGroupIndex),
               SCRIPT_FIELD(unmarkedGroupIndex), SCRIPT_FIELD(markedGroupFound), SCRIPT_FIELD(assignmentTable),
               SCRIPT_FIELD(nonShipUnits), SCRIPT_FIELD(players), SCRIPT_FIELD(highestInitiative),
               SCRIPT_FIELD(focusPosition), SCRIPT_FIELD(cameraPathObject), SCRIPT_FIELD(started));
SCRIPT_REFLECT(Game::BattleSetup, "Game", SCRIPT_FIELD(alwaysSpawnedPrefab), SCRIPT_FIELD(powerUpPrefab),
               SCRIPT_FIELD(fallbackScenePrefab), SCRIPT_FIELD(vrRigPrefab), SCRIPT_FIELD(vrSkybox),
               SCRIPT_FIELD(mainCameraObject), SCRIPT_FIELD(vrPrefabs), SCRIPT_FIELD(routine),
               SCRIPT_METHOD(MakeVrForm), SCRIPT_METHOD(BeginFirstTurn), SCRIPT_METHOD(OnUnitsReady));
