#include "Game/BattleFlow/Campaign/CampaignMapController.h"

#include <string>

#include "Game/BattleFlow/Campaign/CampaignSeams.h"
#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Cameras/CameraController.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/Texture2D.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Random;
using QuellinEngine::Transform;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
namespace Texts = CampaignTexts;

Ref<String> Number(int64_t value)
{
    return String::FromUTF8(std::to_string(value));
}

Ref<MainSceneController> Screen()
{
    return MainSceneController::get_Instance();
}

Ref<CameraController> Camera()
{
    return QuellinEngine::Object::FindObjectOfType<CameraController>();
}

void StoreHint(Ref<String> key)
{
    QuellinEngine::PlayerPrefs::SetInt(key, 1);
    QuellinEngine::PlayerPrefs::Save();
}

template<class T>
void ChangeHandlers(Ref<T>& field, const Ref<T>& handler, bool add)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* old = slot.load();
    for (;;)
    {
        Ref<T> current = scriptrt::Cast<T>(scriptrt::FromObject<System::Object>(old));
        Ref<T> next = add ? System::Delegate::Combine(current, handler) : System::Delegate::Remove(current, handler);
        if (slot.compare_exchange_weak(old, next.object()))
            return;
    }
}
} // namespace

// ---- Statics ----

void CampaignMapController::add_FleetViewChanged(Ref<FleetViewChangedHandler> handler)
{
    ChangeHandlers(S().fleetViewChanged, handler, true);
}

void CampaignMapController::remove_FleetViewChanged(Ref<FleetViewChangedHandler> handler)
{
    ChangeHandlers(S().fleetViewChanged, handler, false);
}

void CampaignMapController::RaiseFleetViewChanged(bool open)
{
    if (Ref<FleetViewChangedHandler> handler = S().fleetViewChanged)
        handler->Invoke(open);
}

bool CampaignMapController::IsCurrentPlayerHuman()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    return state->players->get_Item(state->currentPlayerIndex)->kind == PlayerRecord::kHuman;
}

void CampaignMapController::ApplyOwnerTint(Ref<Territory> territory)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    QuellinEngine::Color c = state->players->get_Item(territory->data->owner)->colour;
    territory->SetTint(c.r, c.g, c.b, c.a);
}

void CampaignMapController::RefreshLabel(Ref<Territory> territory)
{
    if (territory->labelObject == nullptr)
        return;
    if (Ref<UnitInfoPanel> panel = territory->labelObject->GetComponent<UnitInfoPanel>())
        panel->Bind(territory);
}

void CampaignMapController::Deselect(Ref<Territory> territory)
{
    territory->SetSelected(false);
}

int32_t CampaignMapController::TerritorySortKey(Ref<Territory> territory)
{
    return territory->data->id;
}

QuellinEngine::Vector3 CampaignMapController::GetCameraValue()
{
    Ref<CameraController> camera = Camera();
    if (camera == nullptr || camera->cameraTransform == nullptr)
        return QuellinEngine::Vector3{};
    camera->savedCameraLocalPosition = camera->cameraTransform->get_localPosition();
    camera->savedCameraLocalEuler = camera->cameraTransform->get_localEulerAngles();
    if (camera->pivotTransform != nullptr)
        camera->savedPivotLocalEuler = camera->pivotTransform->get_localEulerAngles();
    return camera->savedCameraLocalEuler;
}

Ref<String> CampaignMapController::FollowUpSceneName()
{
    return "Campaign2"_s;
}

void CampaignMapController::Log(Ref<String> text)
{
    Debug::Log(String::Concat("[campaign] "_s, text));
}

bool CampaignMapController::AreFriends(int32_t ownerA, int32_t ownerB)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    return state->players->get_Item(ownerA)->side == state->players->get_Item(ownerB)->side;
}

Ref<PlayerRecord> CampaignMapController::CurrentPlayer()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    return state->players->get_Item(state->currentPlayerIndex);
}

Ref<Territory> CampaignMapController::TerritoryById(int32_t id)
{
    if (mapTerritories == nullptr || id < 0 || id >= mapTerritories->get_Count())
        return nullptr;
    Ref<Territory> t = mapTerritories->get_Item(id);
    return t != nullptr && t->data != nullptr && t->data->id == id ? t : nullptr;
}

void CampaignMapController::ResetPlanner()
{
    if (Ref<ITurnPlanner> planner = AiTurnPlannerHolder::get_Current())
        planner->ResetCampaign();
}

void CampaignMapController::SaveCampaign()
{
    Ref<SaveGameRecord> save = SaveGameHelper::CurrentSave();
    if (save == nullptr)
        return;
    save->FillFromGame();
    SaveGameHelper::InvokeSaveService();
}

// ---- Start-up ----

void CampaignMapController::ctor()
{
    mapIndex = -1;
}

void CampaignMapController::Awake()
{
    S().instance = this;
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kBattleScene);
    quitAfterTurn = false;
    if (SoundGroups::MusicPlayer::PlayerCount() > 0)
        SoundGroups::MusicPlayer::SwitchPlaylist(Texts::MapPlaylist());
}

void CampaignMapController::Start()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    if (Ref<MainSceneController> screen = Screen(); vr && screen != nullptr)
        screen->TakeVrWidgets();
    // 1. Side and factions of a campaign not loaded from a slot.
    if (state->currentSave == nullptr && mapIndex >= 0)
        state->campaignMapIndex = mapIndex;
    if (state->currentSave == nullptr)
    {
        const int32_t map = state->campaignMapIndex;
        if (map == 2 || map == 3 || map == 0 || map == 1)
        {
            const bool second = map >= 2;
            state->campaignSide = second ? 2 : 1;
            state->matchInfo->factions = scriptrt::Array<int32_t>::New(2);
            (*state->matchInfo->factions)[0] = second ? 2 : 1;
            (*state->matchInfo->factions)[1] = second ? 4 : 3;
            state->players->get_Item(0)->faction = second ? 2 : 1;
            state->players->get_Item(1)->faction = second ? 4 : 3;
        }
    }
    // 2. The map of the side.
    const bool side2 = state->campaignSide == 2;
    Ref<GameObject> mapPrefab =
        QuellinEngine::Resources::Load<GameObject>(side2 ? Texts::MapPrefab2() : Texts::MapPrefab1());
    if (mapPrefab != nullptr)
    {
        mapObject = QuellinEngine::Object::Instantiate<GameObject>(mapPrefab);
        if (Ref<Transform> surface = mapObject->get_transform()->Find(Texts::MapSurfaceName()))
            if (Ref<QuellinEngine::Renderer> renderer = surface->GetComponent<QuellinEngine::Renderer>())
                renderer->get_material()->set_mainTexture(QuellinEngine::Resources::Load<QuellinEngine::Texture2D>(
                    side2 ? Texts::MapTexture2() : Texts::MapTexture1()));
        if (Ref<Transform> overlay = mapObject->get_transform()->Find(Texts::MapOverlayName()))
        {
            mapOverlay = overlay->get_gameObject();
            if (Ref<Transform> detail = overlay->Find(Texts::MapOverlayDetailName()))
                mapOverlayDetail = detail->get_gameObject();
        }
        if (vr && mapOverlay != nullptr)
            mapOverlay->SetActive(false);
    }
    else
        Debug::LogError(String::Concat("The campaign map prefab is missing: "_s,
                                       side2 ? Texts::MapPrefab2() : Texts::MapPrefab1()));
    // 3. No order.
    orderMode = 0;
    sourceTerritory = targetTerritory = nullptr;
    sourceObject = targetObject = nullptr;
    selectedShips = ShipList::New();
    // 4. The territory layout of the map.
    Ref<scriptrt::Array<Ref<QuellinEngine::Component>>> found;
    if (territoryLayouts != nullptr && state->campaignMapIndex >= 0 &&
        state->campaignMapIndex < territoryLayouts->get_Length() &&
        (*territoryLayouts)[state->campaignMapIndex] != nullptr)
    {
        Ref<GameObject> layout =
            QuellinEngine::Object::Instantiate<GameObject>((*territoryLayouts)[state->campaignMapIndex]);
        found = layout->get_transform()->GetComponentsInChildren(QuellinEngine::TypeObjectOf<Territory>(), true);
    }
    else
    {
        Debug::LogError(
            String::Concat("The campaign scene has no territory layout for map "_s, Number(state->campaignMapIndex)));
        found = scriptrt::Array<Ref<QuellinEngine::Component>>::New(0);
    }
    // 5. New or resumed.
    const bool isNew = state->territories == nullptr;
    if (isNew)
    {
        ResetPlanner();
        state->territories = scriptrt::Array<Ref<TerritoryData>>::New(found->get_Length());
        state->currentPlayerIndex = 0;
        state->turnNumber = 0;
        state->stepCounter = 0;
        state->savedCameraPosition = QuellinEngine::Vector3{};
        if (state->difficulty == 0)
            state->computerBonus = -10;
        else if (state->difficulty == 2)
            state->computerBonus = Random::Range(15, 25);
        if (state->hintShown11 < 1)
        {
            state->hintShown11 = 1;
            if (Screen() != nullptr)
                Screen()->ShowMessage(true, Texts::Localize(Texts::FirstCampaignHint()));
            StoreHint(Texts::FirstCampaignHintKey());
        }
        Log(String::Concat("new campaign on map "_s, Number(state->campaignMapIndex), ", difficulty "_s,
                           Number(state->difficulty)));
    }
    else
    {
        scoutPointsMax = CurrentPlayer()->scoutPoints;
        Log(String::Concat("campaign resumed on map "_s, Number(state->campaignMapIndex), ", turn "_s,
                           Number(state->turnNumber)));
    }
    // 6.
    currentFaction = CurrentPlayer()->faction;
    currentSide = CurrentPlayer()->side;
    state->gameMode = 0;
    if (state->allShips == nullptr)
        state->allShips = ShipList::New();
    // 7. Every territory.
    mapTerritories = TerritoryList::New();
    for (int32_t i = 0; i < found->get_Length(); ++i)
        if (Ref<Territory> territory = scriptrt::Cast<Territory>((*found)[i]))
            SetUpTerritory(territory, isNew);
    // 8. By id, stable.
    for (int32_t i = 1; i < mapTerritories->get_Count(); ++i)
    {
        Ref<Territory> moving = mapTerritories->get_Item(i);
        int32_t j = i - 1;
        while (j >= 0 && TerritorySortKey(mapTerritories->get_Item(j)) > TerritorySortKey(moving))
        {
            mapTerritories->set_Item(j + 1, mapTerritories->get_Item(j));
            --j;
        }
        mapTerritories->set_Item(j + 1, moving);
    }
    // A resumed ship stationed where no territory is stays in allShips and in no list.
    if (!isNew)
        for (int32_t i = 0; i < state->allShips->get_Count(); ++i)
            if (Ref<ShipData> ship = state->allShips->get_Item(i);
                ship != nullptr && TerritoryById(ship->location) == nullptr)
                Debug::LogWarning(
                    String::Concat(String::Concat("Campaign ship "_s, ship->name, " is stationed at territory "_s),
                                   Number(ship->location), ", which this map does not have"_s));
    // 9.
    if (vr)
        for (int32_t i = 0; i < mapTerritories->get_Count(); ++i)
            mapTerritories->get_Item(i)->SetHighlighted(false);
    // 10.
    if (state->selectedLevel != nullptr)
        MergeBattleResult();
    // 11.
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
    {
        Ref<PlayerRecord> player = state->players->get_Item(p);
        player->inBattle = false;
        player->attacker = false;
        if (player->battleShips == nullptr)
            player->battleShips = ShipList::New();
        else
            player->battleShips->Clear();
    }
    state->sceneCounter = 0;
    // 12.
    if (isNew)
        StartOfTurn();
    else
    {
        if (Screen() != nullptr)
            Screen()->UpdateTopBar();
        CheckCampaignEnd();
    }
    Log(String::Concat("territories: "_s, ConsoleTerritories()));
    // 13.
    if (Ref<CameraController> camera = Camera())
        camera->MoveTo(state->savedCameraPosition);
    Invoke("StoreCameraHome"_s, 2.1f);
    // 14.
    if (Ref<SaveGameRecord> save = SaveGameHelper::CurrentSave())
    {
        save->FillFromGame();
        SaveGameHelper::InvokeSaveService();
        if (Ref<GameSetupModel> setup = GameSetupModel::Current())
        {
            if (Ref<IBattleSaveService> saves = ServiceContainer::Resolve<IBattleSaveService>())
                saves->DeleteCampaignSlot(setup->SlotIndex);
            setup->IsFinished = true;
        }
    }
    // 15.
    CommandConsole::Console::Register(Ref<System::Object>(this));
}

void CampaignMapController::SetUpTerritory(Ref<Territory> territory, bool isNew)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    territory->SetUp();
    territory->ships->Clear();
    territory->defences->Clear();
    if (isNew)
    {
        Ref<TerritoryData> data = factory->CreateTerritoryData(territory->id, state->campaignMapIndex);
        if (state->campaignMapIndex == 1 && territory->id == 26)
            data->hasPort = false;
        const int32_t faction0 = state->players->get_Item(0)->faction;
        if ((state->campaignSide == 1 && faction0 == 3) || (state->campaignSide == 2 && faction0 == 4))
            data->owner = data->owner == 0 ? 1 : 0;
        territory->data = data;
        if (data->id >= 0 && data->id < state->territories->get_Length())
            (*state->territories)[data->id] = data;
        if (state->campaignMapIndex == 0 || state->campaignMapIndex == 2)
            PlaceStartingShips(territory);
    }
    else
    {
        Ref<TerritoryData> data;
        if (territory->id >= 0 && territory->id < state->territories->get_Length())
            data = (*state->territories)[territory->id];
        if (data == nullptr)
        {
            // A slot written by an older map: the territory comes back as the table has it.
            data = factory->CreateTerritoryData(territory->id, state->campaignMapIndex);
            if (territory->id >= 0 && territory->id < state->territories->get_Length())
                (*state->territories)[territory->id] = data;
        }
        if (data->side == 0)
            data->side = state->campaignSide;
        territory->data = data;
        for (int32_t i = 0; i < state->allShips->get_Count(); ++i)
        {
            Ref<ShipData> ship = state->allShips->get_Item(i);
            if (ship != nullptr && ship->location == data->id)
            {
                territory->ships->Add(ship);
                if (factory->usedNames != nullptr && ship->name != nullptr)
                    factory->usedNames->Add(ship->name);
            }
        }
    }
    Ref<TerritoryData> data = territory->data;
    if (data->defenceKinds != nullptr)
        for (int32_t k = 0; k < data->defenceKinds->get_Length(); ++k)
        {
            const int32_t kind = (*data->defenceKinds)[k];
            Ref<ShipData> defence = kind == TerritoryData::kCoastalBattery ? ShipFactory::CreateKind3Unit(false)
                                    : kind == TerritoryData::kMinefield    ? ShipFactory::CreateKind5Unit()
                                                                           : ShipData::New();
            defence->owner = data->owner;
            defence->location = data->id;
            territory->defences->Add(defence);
        }
    mapTerritories->Add(territory);
    ApplyOwnerTint(territory);
    if (Ref<MainSceneController> screen = Screen())
        territory->labelObject = screen->CreateTerritoryLabel(territory);
}

Ref<ShipData> CampaignMapController::NewStartingShip(Ref<Territory> territory, int32_t type, int32_t captainLevelEnd)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t owner = territory->data->owner;
    const int32_t faction = state->players->get_Item(owner)->faction;
    Ref<ShipData> ship = ShipFactory::get_Instance()->CreateShipData(type, false, faction);
    ship->extra = ShipFactory::NewCampaignCaptain(faction, Random::Range(1, captainLevelEnd));
    ship->hasExtraData = true;
    ship->location = territory->data->id;
    ship->owner = owner;
    territory->ships->Add(ship);
    state->allShips->Add(ship);
    return ship;
}

void CampaignMapController::PlaceStartingShips(Ref<Territory> territory)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<TerritoryData> data = territory->data;
    const int32_t difficulty = state->difficulty;
    int32_t count = data->SlotShipCount(difficulty);
    if (state->players->get_Item(data->owner)->kind == PlayerRecord::kHuman)
    {
        const int32_t e = difficulty != 0 && count > 7 ? 2 : 1;
        const int32_t k = Random::Range(-1, difficulty + e);
        count = std::max(0, count - std::max(0, k));
    }
    else if (count < 7)
    {
        const int32_t extra = std::max(0, std::clamp(Random::Range(0, 3) + count, 0, 11) - count);
        for (int32_t n = 0; n < extra; ++n)
        {
            int32_t type = 7;
            if (difficulty == 2)
            {
                const int32_t r = Random::Range(0, 10);
                type = r < 4 ? 7 : r < 6 ? 6 : r < 9 ? 2 : 3;
            }
            NewStartingShip(territory, type, 20);
        }
    }
    if (count >= 1)
        for (int32_t j = 0; j < count && j < data->SlotWidth(); ++j)
            if (const int32_t type = data->SlotAt(difficulty, j); type != 0)
                NewStartingShip(territory, type, 30);
}

void CampaignMapController::MergeBattleResult()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<TerritoryData> data = scriptrt::Cast<TerritoryData>(state->selectedLevel);
    Ref<Territory> attacked = data != nullptr ? TerritoryById(data->id) : nullptr;
    if (attacked == nullptr)
    {
        Debug::LogError("The battle's territory is not on this campaign map; its result is dropped"_s);
        state->set_SelectedLevel(nullptr);
        return;
    }
    const int32_t winner = state->battleWinnerIndex;
    // 1.
    attacked->data = data;
    // 2.
    bool settled = data->transportsNeeded < 1;
    if (!settled)
    {
        int32_t count = 0;
        if (state->battleShips != nullptr)
            for (int32_t i = 0; i < state->battleShips->get_Count(); ++i)
                if (Ref<ShipData> u = state->battleShips->get_Item(i); u != nullptr && u->typeId == 7)
                    ++count;
        for (int32_t p = 0; p < state->players->get_Count(); ++p)
        {
            Ref<PlayerRecord> player = state->players->get_Item(p);
            if (!player->attacker || player->battleShips == nullptr)
                continue;
            for (int32_t i = 0; i < player->battleShips->get_Count(); ++i)
                if (Ref<ShipData> u = player->battleShips->get_Item(i);
                    u != nullptr && u->health >= 1 && u->kind == ShipData::kShip && u->typeId == 7)
                    ++count;
        }
        settled = count >= data->transportsNeeded;
    }
    // 3.
    if (settled)
    {
        data->owner = winner;
        for (int32_t i = 0; i < attacked->defences->get_Count(); ++i)
            attacked->defences->get_Item(i)->owner = winner;
    }
    Log(String::Concat(
        String::Concat("battle for territory "_s, Number(data->id), ": winner player "_s, Number(winner)),
        settled ? ", settled"_s : ", not settled"_s));
    // 4. and 5.
    auto firstFriendlyNeighbour = [&](int32_t owner) -> Ref<Territory> {
        if (data->neighbours == nullptr)
            return nullptr;
        for (int32_t n = 0; n < data->neighbours->get_Length(); ++n)
            if (Ref<Territory> t = TerritoryById((*data->neighbours)[n]); t != nullptr && t->data->owner == owner)
                return t;
        return nullptr;
    };
    auto station = [&](Ref<ShipData> u, Ref<Territory> t) {
        u->location = t->data->id;
        t->ships->Add(u);
        state->allShips->Add(u);
    };
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
    {
        Ref<PlayerRecord> player = state->players->get_Item(p);
        Ref<Territory> retreatTo;
        Ref<String> message = String::Empty();
        int32_t stayed = 0, retreated = 0, lost = 0;
        auto retreatMessage = [&](Ref<Territory> to) {
            Ref<String> prefix = state->campaignSide == 1   ? Texts::RetreatPrefix1()
                                 : state->campaignSide == 2 ? Texts::RetreatPrefix2()
                                                            : nullptr;
            if (prefix == nullptr)
                return;
            Ref<String> first = settled || p != winner ? Texts::RetreatText() : Texts::RetreatHeldText();
            message = String::Concat(Texts::Localize(first), " "_s,
                                     Texts::Localize(String::Concat(prefix, Number(to->data->id))));
        };
        if (player->inBattle && player->battleShips != nullptr)
            for (int32_t i = 0; i < player->battleShips->get_Count(); ++i)
            {
                Ref<ShipData> u = player->battleShips->get_Item(i);
                if (u == nullptr || u->health < 1 || u->kind != ShipData::kShip)
                {
                    ++lost;
                    continue;
                }
                u->maxSpeed = u->initialMaxSpeed;
                u->turningArc = u->initialTurningArc;
                if (u->owner == winner && (!player->attacker || settled))
                {
                    station(u, attacked);
                    ++stayed;
                    continue;
                }
                if (retreatTo == nullptr)
                    retreatTo = firstFriendlyNeighbour(u->owner);
                if (retreatTo != nullptr)
                {
                    u->movedThisTurn = true;
                    station(u, retreatTo);
                    RefreshLabel(retreatTo);
                    retreatMessage(retreatTo);
                    ++retreated;
                }
                else
                    ++lost;
            }
        if (player->attacker && state->battleShips != nullptr && state->battleShips->get_Count() > 0)
        {
            for (int32_t i = 0; i < state->battleShips->get_Count(); ++i)
            {
                Ref<ShipData> u = state->battleShips->get_Item(i);
                if (u == nullptr)
                    continue;
                u->movedThisTurn = true;
                if (u->owner == winner && settled)
                {
                    station(u, attacked);
                    ++stayed;
                }
                else if (retreatTo != nullptr)
                {
                    station(u, retreatTo);
                    RefreshLabel(retreatTo);
                    ++retreated;
                }
                else
                    ++lost;
            }
            state->battleShips->Clear();
        }
        if (player->inBattle)
            Log(String::Concat(String::Concat("player "_s, Number(p), ": "_s, Number(stayed)),
                               String::Concat(" stay, "_s, Number(retreated), " retreat, "_s),
                               String::Concat(Number(lost), " lost"_s)));
        if (message->get_Length() > 0 && Screen() != nullptr)
            Screen()->ShowMessage(true, message);
    }
    // 6.
    (*state->territories)[data->id] = data;
    ApplyOwnerTint(attacked);
    RefreshLabel(attacked);
    state->set_SelectedLevel(nullptr);
    // 7.
    if (!state->firstBattleHintShown)
    {
        state->firstBattleHintShown = true;
        StoreHint(Texts::FirstBattleHintKey());
        if (Screen() != nullptr)
            Screen()->ShowMessage(true, Texts::Localize(Texts::FirstBattleHint()));
    }
}

void CampaignMapController::StoreCameraHome()
{
    GetCameraValue();
}

Ref<System::Collections::IEnumerator> CampaignMapController::LoadSceneRoutine(Ref<String> sceneName)
{
    Ref<QuellinEngine::AsyncOperation> load = QuellinEngine::SceneManagement::SceneManager::LoadSceneAsync(sceneName);
    co_yield load;
    Log(String::Concat("loaded scene "_s, sceneName));
}

void CampaignMapController::OnDestroy()
{
    CommandConsole::Console::Unregister(Ref<System::Object>(this));
}

// ---- Console ----

Ref<String> CampaignMapController::ConsoleTerritories()
{
    std::string text;
    if (mapTerritories != nullptr)
        for (int32_t i = 0; i < mapTerritories->get_Count(); ++i)
        {
            Ref<Territory> t = mapTerritories->get_Item(i);
            text += (i == 0 ? "" : "; ") + std::to_string(t->data->id) + ": owner " + std::to_string(t->data->owner) +
                    ", ships " + std::to_string(t->ships->get_Count()) + ", defences " +
                    std::to_string(t->defences->get_Count());
        }
    return String::FromUTF8(text);
}

Ref<String> CampaignMapController::ConsoleEndTurn()
{
    EndTurn();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    return String::Concat("player "_s, Number(state->currentPlayerIndex), ", turn "_s, Number(state->turnNumber));
}
} // namespace Game

SCRIPT_REFLECT(Game::CampaignMapController, "Game", SCRIPT_FIELD(fleetViewPrefab), SCRIPT_FIELD(vrFleetViewPrefab),
               SCRIPT_FIELD(mapObject), SCRIPT_FIELD(mapExtraObject), SCRIPT_FIELD(mapOverlay),
               SCRIPT_FIELD(mapOverlayDetail), SCRIPT_FIELD(territoryLayouts), SCRIPT_FIELD(mapIndex),
               SCRIPT_FIELD(sourceTerritory), SCRIPT_FIELD(targetTerritory), SCRIPT_FIELD(sourceObject),
               SCRIPT_FIELD(targetObject), SCRIPT_FIELD(currentFaction), SCRIPT_FIELD(currentSide),
               SCRIPT_FIELD(isGameOver), SCRIPT_FIELD(isTurnTransition), SCRIPT_FIELD(orderMode),
               SCRIPT_FIELD(selectedShips), SCRIPT_FIELD(scoutPointsMax), SCRIPT_FIELD(turnIncome),
               SCRIPT_FIELD(mapTerritories), SCRIPT_FIELD(savedCameraZoom), SCRIPT_FIELD(quitAfterTurn),
               SCRIPT_PRIVATE_FIELD(loading), SCRIPT_METHOD(ctor), SCRIPT_METHOD(StoreCameraHome),
               SCRIPT_METHOD(MergeBattleResult), SCRIPT_METHOD(LoadSceneRoutine), SCRIPT_METHOD(OnTerritoryClicked),
               SCRIPT_METHOD(BeginMove), SCRIPT_METHOD(ConfirmOrder), SCRIPT_METHOD(CancelOrder),
               SCRIPT_METHOD(ToggleShipSelection), SCRIPT_METHOD(ToggleAllShips), SCRIPT_METHOD(ExecuteMove),
               SCRIPT_METHOD(HasEnoughTransports), SCRIPT_METHOD(MoveSelectedShips), SCRIPT_METHOD(Attack),
               SCRIPT_METHOD(Scout), SCRIPT_METHOD(OpenShipyard), SCRIPT_METHOD(OpenFleetManager),
               SCRIPT_METHOD(CloseFleetView), SCRIPT_METHOD(RestoreMapView), SCRIPT_METHOD(ClearSelection),
               SCRIPT_METHOD(RepairShips), SCRIPT_METHOD(EndTurn), SCRIPT_METHOD(StartOfTurn),
               SCRIPT_METHOD(CloseNextTurnWindow), SCRIPT_METHOD(CheckCampaignEnd), SCRIPT_METHOD(LoadScene),
               SCRIPT_METHOD(ContinueAfterVictory), SCRIPT_METHOD(QuitToMenu), SCRIPT_METHOD(SaveAndQuit),
               SCRIPT_METHOD(IsCurrentPlayerHuman), SCRIPT_METHOD(GetCameraValue),
               SCRIPT_METHOD(ConsoleTerritories, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "territories"_s,
                                                             "owner, ships and defences of every territory"_s)),
               SCRIPT_METHOD(ConsoleEndTurn,
                             SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "endturn"_s, "ends the turn"_s)));
