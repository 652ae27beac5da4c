#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"

#include "Game/BattleUnits/ShipFactory.h"
#include "ScriptAPI/Random.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace CampaignTest
{
using Game::AppBootstrap;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Text;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

namespace
{
Ref<GameObject> Child(const Ref<GameObject>& parent, const char* name)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        o->get_transform()->SetParent(parent->get_transform(), false);
    return o;
}

Ref<Text> TextChild(const Ref<GameObject>& parent, const char* name)
{
    return Child(parent, name)->AddComponent<Text>();
}

Ref<GameObject> Window(const char* name, bool shown = false)
{
    Ref<GameObject> o = Child(nullptr, name);
    o->SetActive(shown);
    return o;
}
} // namespace

std::string FixtureTable()
{
    return "id,owner,income,transports,neighbours,port,slots0,slots1,slots2,defences,name,scene,second\n"
           "0,0,50,0,1;2,1,2;2;7,2;2;7;7,2;2;2;7;7;7;3;3;3,,Home Port,OpenSea,\n"
           "1,0,30,1,0;3,0,7,7,7,,North Cape,OpenSea,\n"
           "2,0,20,1,0;4,0,,,,,West Bay,OpenSea,\n"
           "3,1,40,1,1;5,0,,,,3,Iron Isle,OpenSea,\n"
           "4,1,30,2,2;5,0,2;7,2;7,2;7,5,Grey Reef,OpenSea,\n"
           "5,1,60,1,3;4,1,2;2;2;2;2;2;2;7,2;2;2;2;2;2;2;7,2;2;2;2;2;2;2;7,3;5,Enemy Port,OpenSea,convoy\n";
}

std::string CampaignScene::TextOf(const Ref<Text>& text)
{
    return text != nullptr && text->get_text() != nullptr ? text->get_text()->ToUTF8() : std::string();
}

void CampaignScene::SetUp()
{
    world.Start(false);
    state = AppBootstrap::get_Instance();
    savedPlayers = state->players;
    savedMatch = state->matchInfo;
    savedDifficulty = state->difficulty;
    savedMode = state->gameMode;
    savedMap = state->campaignMapIndex;
    savedSide = state->campaignSide;
    state->players = List<Ref<Game::PlayerRecord>>::New();
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<Game::PlayerRecord> p = Game::PlayerRecord::New();
        p->index = i;
        p->faction = i == 0 ? 1 : 3;
        p->side = i;
        p->kind = i == 0 ? Game::PlayerRecord::kHuman : Game::PlayerRecord::kComputer;
        p->money = 1000;
        p->colour = i == 0 ? QuellinEngine::Color(0.1f, 0.3f, 0.9f, 1) : QuellinEngine::Color(0.9f, 0.2f, 0.1f, 1);
        p->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        p->battleShips = List<Ref<Game::ShipData>>::New();
        p->shipTypeStats = Game::PlayerRecord::NewShipTypeStats();
        state->players->Add(p);
    }
    state->matchInfo = Game::MatchInfo::New();
    state->matchInfo->factions = scriptrt::Array<int32_t>::New(2);
    state->difficulty = 0;
    state->campaignMapIndex = 0;
    state->campaignSide = 1;
    state->territories = nullptr;
    state->attackSource = nullptr;
    state->selectedLevel = nullptr;
    state->currentSave = nullptr;
    state->gameSetup = nullptr;
    state->allShips = List<Ref<Game::ShipData>>::New();
    state->battleShips = List<Ref<Game::ShipData>>::New();
    state->currentPlayerIndex = 0;
    state->turnNumber = 0;
    state->battleWinnerIndex = 0;
    state->hintShown10 = state->hintShown11 = 1;
    state->firstBattleHintShown = true;
    state->maxShipsPerTerritory = 24;
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    factory->territoryTables = scriptrt::Array<Ref<String>>::New(4);
    for (int32_t m = 0; m < 4; ++m)
        (*factory->territoryTables)[m] = String::FromUTF8(FixtureTable());
    QuellinEngine::Random::set_seed(20261231);
}

void CampaignScene::BuildScreen()
{
    prefabs = Child(nullptr, "Prefabs");
    prefabs->SetActive(false);
    Ref<GameObject> screenObject = Child(nullptr, "Screen");
    screenObject->SetActive(false);
    screen = screenObject->AddComponent<Game::MainSceneController>();
    Ref<GameObject> label = Child(prefabs, "Label");
    label->AddComponent<Game::UnitInfoPanel>();
    for (const char* name : {"Name", "Flag", "Id", "Ships"})
        TextChild(label, name);
    screen->territoryLabelPrefab = label;
    screen->labelRoot = Child(nullptr, "Labels")->get_transform();
    Ref<GameObject> row = Child(prefabs, "Row");
    row->AddComponent<Game::FleetRow>();
    for (const char* name : {"Name", "Type", "Health"})
        TextChild(row, name);
    screen->fleetRowPrefab = row;
    Ref<GameObject> entry = Child(prefabs, "Entry");
    entry->AddComponent<Game::MovementEntry>();
    entry->AddComponent<QuellinEngine::UI::Image>();
    Child(entry, "Highlight")->AddComponent<QuellinEngine::UI::Image>();
    TextChild(entry, "Name");
    screen->movementEntryPrefab = entry;
    screen->actionMenu = Window("ActionMenu");
    screen->moveButton = Window("Move");
    screen->actionButton2 = Window("Action2");
    screen->shipyardButton = Window("Shipyard");
    screen->scoutButton = Window("Scout");
    screen->actionButton5 = Window("Action5");
    screen->fleetManagerButton = Window("FleetManager");
    screen->scoutButtonText = TextChild(screen->scoutButton, "Caption");
    screen->fleetMenuPanel = Window("FleetMenu");
    screen->fleetMenuButton = Child(screen->fleetMenuPanel, "Button")->AddComponent<QuellinEngine::UI::Button>();
    screen->fleetListRoot = Child(screen->fleetMenuPanel, "List")->get_transform();
    screen->fleetModePanel = Window("FleetMode");
    screen->nextTurnWindow = Window("NextTurn");
    screen->nextTurnText = TextChild(screen->nextTurnWindow, "Text");
    screen->movementPanel = Window("Movement");
    screen->sourceListRoot = Child(screen->movementPanel, "Source");
    screen->targetListRoot = Child(screen->movementPanel, "Target");
    screen->shipDetailsPanel = Window("Details");
    screen->movementTitle = TextChild(screen->movementPanel, "Title");
    screen->targetCover = Child(screen->movementPanel, "Cover")->AddComponent<QuellinEngine::UI::Image>();
    screen->sourceNameText = TextChild(screen->movementPanel, "SourceName");
    screen->targetNameText = TextChild(screen->movementPanel, "TargetName");
    screen->targetTransportsText = TextChild(screen->movementPanel, "Transports");
    screen->shipNameText = TextChild(screen->shipDetailsPanel, "ShipName");
    screen->shipTypeText = TextChild(screen->shipDetailsPanel, "ShipType");
    screen->equipmentRoot = Child(screen->shipDetailsPanel, "Equipment")->get_transform();
    screen->commandPanel = Window("Commands", true);
    screen->mapOnlyPanel = Window("MapOnly", true);
    screen->topBar = Window("TopBar", true);
    screen->moneyText = TextChild(screen->topBar, "Money");
    screen->scoutPointsText = TextChild(screen->topBar, "Scouts");
    screen->computerActionWindow = Window("ComputerAction");
    screen->computerActionText = TextChild(screen->computerActionWindow, "Text");
    screen->optionsMenu = Window("Options");
    screen->confirmationWindow = Window("Confirmation");
    screen->confirmationText = TextChild(screen->confirmationWindow, "Text");
    screen->messageWindow = Window("Message");
    screen->messageText = TextChild(screen->messageWindow, "Text");
    screen->gameOverWindow = Window("GameOver");
    screen->gameOverTitle = TextChild(screen->gameOverWindow, "Title");
    screen->gameOverTurnText = TextChild(screen->gameOverWindow, "Turn");
    screen->helpWindow = Window("Help");
    screen->helpListRoot = Child(screen->helpWindow, "List");
    Ref<GameObject> help = Child(prefabs, "HelpEntry");
    TextChild(help, "Title");
    TextChild(help, "Body");
    Child(help, "Picture");
    screen->helpEntryPrefab = help;
    screen->helpIllustrations = scriptrt::Array<Ref<GameObject>>::New(2);
    (*screen->helpIllustrations)[0] = Child(prefabs, "PictureA");
    (*screen->helpIllustrations)[1] = Child(prefabs, "PictureB");
    screen->helpPageIllustration = scriptrt::Array<int32_t>::New(3);
    (*screen->helpPageIllustration)[1] = 1;
    screen->helpPageTerms = scriptrt::Array<Ref<String>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*screen->helpPageTerms)[i] = String::FromUTF8("campaign_help_page" + std::to_string(i));
    screen->territoryStatsPanel = Window("Stats");
    screen->territoryNameText = TextChild(screen->territoryStatsPanel, "Name");
    screen->territoryShipsText = TextChild(screen->territoryStatsPanel, "Ships");
    screen->defenceKind3Text = TextChild(screen->territoryStatsPanel, "Kind3");
    screen->defenceKind5Text = TextChild(screen->territoryStatsPanel, "Kind5");
    screen->portIcon = Window("Port");
    screenObject->SetActive(true); // Awake and OnEnable now, with the fields set
}

void CampaignScene::Build(int32_t mapIndex)
{
    BuildScreen();
    layout = Child(nullptr, "Layout");
    for (int32_t id = 0; id < 6; ++id)
    {
        Ref<GameObject> o = Child(layout, ("Territory" + std::to_string(id)).c_str());
        Child(o, "Selection");
        Child(o, "Highlight");
        o->AddComponent<Game::Territory>()->id = id;
    }
    layout->get_transform()->SetParent(prefabs->get_transform(), false);
    Ref<GameObject> mapHolder = Child(nullptr, "Map");
    mapHolder->SetActive(false);
    map = mapHolder->AddComponent<Game::CampaignMapController>();
    map->mapIndex = mapIndex;
    map->territoryLayouts = scriptrt::Array<Ref<GameObject>>::New(4);
    for (int32_t m = 0; m < 4; ++m)
        (*map->territoryLayouts)[m] = layout;
    mapHolder->SetActive(true);
    Frame();
}

Ref<Game::ShipData> CampaignScene::Station(int32_t at, int32_t owner, int32_t type, const char* name)
{
    Ref<Game::ShipData> ship = Game::ShipData::New();
    ship->kind = Game::ShipData::kShip;
    ship->typeId = type;
    ship->owner = owner;
    ship->name = String::FromUTF8(name);
    ship->health = ship->maxHealth = 100;
    ship->location = at;
    if (map != nullptr && map->mapTerritories != nullptr && at >= 0 && at < map->mapTerritories->get_Count())
        T(at)->ships->Add(ship);
    state->allShips->Add(ship);
    return ship;
}

void CampaignScene::ClearShips()
{
    for (int32_t i = 0; i < map->mapTerritories->get_Count(); ++i)
        T(i)->ships->Clear();
    state->allShips->Clear();
}

void CampaignScene::TearDown()
{
    map = nullptr;
    screen = nullptr;
    layout = nullptr;
    prefabs = nullptr;
    ReplaceSceneAsSingleLoad();
    Game::AiTurnPlannerHolder::set_Current(nullptr);
    Game::CampaignPlayerHolder::set_Current(nullptr);
    Game::FleetEditing::S().screens = nullptr;
    Game::ShipFactory::get_Instance()->territoryTables = nullptr;
    state->players = savedPlayers;
    state->matchInfo = savedMatch;
    state->difficulty = savedDifficulty;
    state->gameMode = savedMode;
    state->campaignMapIndex = savedMap;
    state->campaignSide = savedSide;
    state->territories = nullptr;
    state->selectedLevel = nullptr;
    state->attackSource = nullptr;
    state->allShips = List<Ref<Game::ShipData>>::New();
    world.Stop();
}
} // namespace CampaignTest
