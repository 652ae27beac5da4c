#include "Game/BattleUnits/Fleet/Tests/FleetFixture.h"

#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Fleet/FleetCatalogCards.h"
#include "Game/BattleUnits/Hud/FleetCards.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Records/AppBootstrap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace FleetTest
{
using Game::AppBootstrap;
using Game::BattleUnit;
using Game::FleetBuilder;
using Game::ShipData;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::UI::Text;
using QuellinEngine::UI::Toggle;

std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

void RecordingSide::ShowMessage(Ref<System::String> text)
{
    Messages().push_back(text != nullptr ? text->ToUTF8() : "<null>");
}

Ref<GameObject> FleetScene::Named(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

namespace
{
Ref<Transform> MountUnder(const Ref<GameObject>& model, const char* name)
{
    Ref<GameObject> mount = GameObject::New(System::String::FromUTF8(name));
    mount->get_transform()->SetParent(model->get_transform(), false);
    return mount->get_transform();
}

Ref<Text> TextUnder(const Ref<GameObject>& parent, const char* name)
{
    return MenuTest::MenuScene::NewText(name, parent);
}
} // namespace

void FleetScene::SetUp()
{
    MenuScene::SetUp();
    // The scene's tags the builder looks for.
    if (!GetGlobalManager(ManagerContext::kTagManager))
    {
        tags =
            static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, tags);
        tags->RegisterDefaultTag(TagManager::kFirstUserTag, "CameraPath");
        tags->RegisterDefaultTag(TagManager::kFirstUserTag + 1, "FleetStage");
        tags->RegisterDefaultTag(TagManager::kFirstUserTag + 2, "FleetSlot");
    }
    Messages().clear();
    savedHint8 = state->hintShown8;
    savedHint9 = state->hintShown9;
    savedDivisor = state->fleetDivisor;
    savedTraining = state->trainingDivisor;
    savedCap = state->reinforcementCap;
    savedMax = state->maxShipsPerTerritory;
    savedPool = state->captainPool;
    // Hints already seen, so the pop-ups the tests read are the refusals alone.
    state->hintShown8 = 1;
    state->hintShown9 = 1;

    templates = Named("Templates", nullptr);
    templates->SetActive(false);

    // Models: one turret mount per weapon of the type, the carrier's aircraft mounts, the
    // decoration child the builder looks for.
    models = Named("Models", nullptr)->AddComponent<Game::ShipModelBuilder>();
    models->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(8);
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    for (int32_t type = 1; type <= 7; ++type)
    {
        Ref<ShipData> data = factory->CreateShipData(type, false, 1);
        Ref<GameObject> model = Named("Model", templates);
        Ref<BattleUnit> unit = model->AddComponent<BattleUnit>();
        const int32_t mounts = data->weaponTypes != nullptr ? data->weaponTypes->get_Length() : 0;
        unit->turretMounts = scriptrt::Array<Ref<Transform>>::New(mounts);
        for (int32_t i = 0; i < mounts; ++i)
            (*unit->turretMounts)[i] = MountUnder(model, "Mount");
        const int32_t hangars = data->aircraftTypes != nullptr ? data->aircraftTypes->get_Length() : 0;
        unit->aircraftMounts = scriptrt::Array<Ref<Transform>>::New(hangars);
        for (int32_t i = 0; i < hangars; ++i)
            (*unit->aircraftMounts)[i] = MountUnder(model, "Hangar");
        Named("Decoration", model);
        (*models->shipPrefabs)[type] = model;
    }
    models->weaponPrefabs = scriptrt::Array<Ref<GameObject>>::New(16);
    for (int32_t t = 1; t < 16; ++t)
    {
        Ref<GameObject> weapon = Named("Weapon", templates);
        weapon->AddComponent<Game::Turret>();
        (*models->weaponPrefabs)[t] = weapon;
    }
    models->aircraftPrefabs = scriptrt::Array<Ref<GameObject>>::New(5);
    for (int32_t t = 1; t < 5; ++t)
    {
        Ref<GameObject> launcher = Named("Launcher", templates);
        launcher->AddComponent<Game::AircraftLauncher>();
        (*models->aircraftPrefabs)[t] = launcher;
    }
    Game::ShipModelBuilder::S().instance = models;

    // The panel with its card and icon prefabs.
    Ref<GameObject> panelObject = Named("Panel", nullptr);
    panel = panelObject->AddComponent<Game::FleetBuilderPanel>();
    panel->root = panelObject;
    panel->cardPanel = Named("Cards", panelObject);
    panel->cardContent = panel->cardPanel->get_transform();
    Ref<GameObject> shipCard = Named("ShipCard", templates);
    Ref<Game::ShipInfoCard> shipInfo = shipCard->AddComponent<Game::ShipInfoCard>();
    shipInfo->nameText = TextUnder(shipCard, "Name");
    shipInfo->lockOverlay = Named("Lock", shipCard);
    panel->shipCardPrefab = shipCard;
    Ref<GameObject> weaponCard = Named("WeaponCard", templates);
    Ref<Game::WeaponInfoCard> weaponInfo = weaponCard->AddComponent<Game::WeaponInfoCard>();
    weaponInfo->nameText = TextUnder(weaponCard, "Name");
    weaponInfo->selectionToggle = weaponCard->AddComponent<Toggle>();
    weaponInfo->lockOverlay = Named("Lock", weaponCard);
    panel->weaponCardPrefab = weaponCard;
    Ref<GameObject> aircraftCard = Named("AircraftCard", templates);
    Ref<Game::AircraftInfoCard> aircraftInfo = aircraftCard->AddComponent<Game::AircraftInfoCard>();
    aircraftInfo->selectionToggle = aircraftCard->AddComponent<Toggle>();
    panel->aircraftCardPrefab = aircraftCard;
    Ref<GameObject> mountIcon = Named("MountIcon", templates);
    Ref<Game::TurretSlotIcon> slotIcon = mountIcon->AddComponent<Game::TurretSlotIcon>();
    slotIcon->iconImage = Named("Image", mountIcon)->AddComponent<QuellinEngine::UI::Image>();
    mountIcon->AddComponent<QuellinEngine::UI::Button>();
    panel->mountIconPrefab = mountIcon;
    Ref<GameObject> aircraftIcon = Named("AircraftIcon", templates);
    aircraftIcon->AddComponent<Game::UnitIcon>();
    aircraftIcon->AddComponent<QuellinEngine::UI::Button>();
    panel->aircraftIconPrefab = aircraftIcon;
    panel->iconPanel = Named("Icons", panelObject)->AddComponent<Game::ScreenMarker>();
    panel->slotInfo = Named("SlotInfo", panelObject)->AddComponent<Game::ScreenMarker>();
    panel->sellButton = Named("Sell", panel->slotInfo->get_gameObject())->get_transform();
    panel->captainPanel = Named("Captains", panelObject);
    panel->captainContent = panel->captainPanel->get_transform();
    Ref<GameObject> captainCard = Named("CaptainCard", templates);
    Ref<Game::ShipExtraListEntry> entry = captainCard->AddComponent<Game::ShipExtraListEntry>();
    entry->nameText = TextUnder(captainCard, "Name");
    captainCard->AddComponent<Toggle>();
    panel->captainCardPrefab = captainCard;
    panel->trainingPanel = Named("Training", panelObject);
    panel->trainingPanel->SetActive(false);
    panel->trainingHiddenObject = Named("TrainingHidden", panelObject);
    panel->trainingCostText = TextUnder(panel->trainingPanel, "Cost");
    panel->trainingLevelText = TextUnder(panel->trainingPanel, "Level");
    panel->powerUpToggles = scriptrt::Array<Ref<GameObject>>::New(6);
    for (int32_t kind = 1; kind <= 6; ++kind)
    {
        Ref<GameObject> button = Named(std::to_string(kind).c_str(), panel->trainingPanel);
        button->AddComponent<Toggle>();
        (*panel->powerUpToggles)[kind - 1] = button;
    }
    panel->slotRow = Named("SlotRow", panelObject);
    panel->slotCardParent = panel->slotRow->get_transform();
    Ref<GameObject> slotCard = Named("SlotCard", templates);
    Ref<Game::FleetSlotCard> card = slotCard->AddComponent<Game::FleetSlotCard>();
    card->nameText = TextUnder(slotCard, "Name");
    panel->slotCardPrefab = slotCard;
    panel->pointsPanel = Named("Points", panelObject);
    panel->pointsText = TextUnder(panel->pointsPanel, "PointsText");
    panel->captainPointsPanel = Named("CaptainPoints", panelObject);
    panel->captainPointsText = TextUnder(panel->captainPointsPanel, "CaptainPointsText");

    // The builder prefab: the builder with its root and ten slot positions.
    builderPrefab = Named("BuilderPrefab", templates);
    Ref<FleetBuilder> prefabBuilder = builderPrefab->AddComponent<FleetBuilder>();
    prefabBuilder->builderRoot = Named("Stage", builderPrefab);
    prefabBuilder->slotPositions = scriptrt::Array<Ref<Transform>>::New(10);
    for (int32_t i = 0; i < 10; ++i)
        (*prefabBuilder->slotPositions)[i] = Named("Slot", prefabBuilder->builderRoot)->get_transform();

    side = RecordingSide::New();
    side->ships = System::Collections::Generic::List<Ref<ShipData>>::New();
    Frame();
    logRead = log.lines.size();
}

void FleetScene::TearDown()
{
    Game::FleetEditing::S().battleSide = nullptr;
    Game::FleetEditing::S().editor = nullptr;
    Game::FleetEditing::S().screens = nullptr;
    Game::ShipModelBuilder::S().instance = nullptr;
    FleetBuilder::S().instance = nullptr;
    state->hintShown8 = savedHint8;
    state->hintShown9 = savedHint9;
    state->fleetDivisor = savedDivisor;
    state->trainingDivisor = savedTraining;
    state->reinforcementCap = savedCap;
    state->maxShipsPerTerritory = savedMax;
    state->captainPool = savedPool;
    savedPool = nullptr;
    models = nullptr;
    panel = nullptr;
    builderPrefab = nullptr;
    templates = nullptr;
    builder = nullptr;
    side = nullptr;
    MenuScene::TearDown();
    if (tags)
    {
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        ::Object::Destroy(tags);
        tags = nullptr;
    }
}

Ref<FleetBuilder> FleetScene::MakeBuilder()
{
    Ref<GameObject> object = QuellinEngine::Object::Instantiate(builderPrefab);
    builder = object->GetComponent<FleetBuilder>();
    builder->Start();
    return builder;
}

std::vector<std::string> FleetScene::TakePopups()
{
    std::vector<std::string> popups;
    const std::string marker = "popup: ";
    for (; logRead < log.lines.size(); ++logRead)
    {
        const std::string& line = log.lines[logRead].message;
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            popups.push_back(line.substr(at + marker.size()));
    }
    return popups;
}

int32_t FleetScene::CatalogIndex(int32_t type)
{
    for (int32_t i = 0; i < builder->shipCatalog->get_Length(); ++i)
        if ((*builder->shipCatalog)[i] != nullptr && (*builder->shipCatalog)[i]->typeId == type)
            return i;
    return -1;
}
} // namespace FleetTest

SCRIPT_REFLECT(FleetTest::RecordingSide, "FleetTest", SCRIPT_FIELD(ships), SCRIPT_FIELD(added),
               SCRIPT_IMPLEMENTS(Game::IFleetBuilderSide));
