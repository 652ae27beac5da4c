// The fleet screens' two busiest steps, each against the plain work it stands for:
// - FleetBuilder.AddShip (the ship's data, its model in the slot, the slot card, the selection
//   with its slot info), against ShipFactory.CreateShipData, ShipModelBuilder.BuildUnit and
//   instantiating and filling the slot card prefab called directly;
// - FleetBuilderPanel.ShowShipCatalog of seven ship types, against instantiating the card
//   prefab seven times and setting the same texts and pictures plainly.
// Removing what an iteration made is outside the timing on both sides. Plain log lines are
// filtered out (composed, not printed).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Fleet/FleetBuilder.h"
#include "Game/BattleUnits/Fleet/FleetBuilderPanel.h"
#include "Game/BattleUnits/Fleet/FleetCatalogCards.h"
#include "Game/BattleUnits/Hud/FleetCards.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Box.h"

namespace
{
using Game::FleetBuilder;
using Game::ShipData;
using QuellinEngine::GameObject;
using QuellinEngine::Object;
using QuellinEngine::Transform;
using QuellinEngine::UI::Text;
using scriptrt::Ref;
using System::String;

struct Scene
{
    static inline Ref<Game::ShipModelBuilder> models;
    static inline Ref<Game::FleetBuilderPanel> panel;
    static inline Ref<FleetBuilder> builder;
    static inline Ref<GameObject> templates;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<GameObject> Named(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

Ref<Text> TextUnder(const char* name, const Ref<GameObject>& parent)
{
    return Named(name, parent)->AddComponent<Text>();
}

void SetUpScene()
{
    if (Scene::world != nullptr)
        return;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "QuellinEngine.UI.dll",
                                "Assembly-CSharp.dll"};
    StartBenchEngine(options);
    UseBenchPreferencesFolder("quellin-bench-fleetscreens");
    Scene::world = new VirtualFrameWorld();
    Scene::world->Start(true);
    // The scene's tags the builder uses (its slot models carry the slot tag).
    auto* tags = static_cast<TagManager*>(GetGlobalManager(ManagerContext::kTagManager));
    tags->RegisterDefaultTag(TagManager::kFirstUserTag, "CameraPath");
    tags->RegisterDefaultTag(TagManager::kFirstUserTag + 1, "FleetStage");
    tags->RegisterDefaultTag(TagManager::kFirstUserTag + 2, "FleetSlot");
    QuellinEngine::Debug::get_logger()->set_filterLogType(QuellinEngine::LogType::Warning);
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    Game::AppBootstrap::get_Instance()->hintShown8 = 1;

    Scene::templates = Named("Templates", nullptr);
    Scene::templates->SetActive(false);
    Scene::models = Named("Models", nullptr)->AddComponent<Game::ShipModelBuilder>();
    Scene::models->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(8);
    for (int32_t type = 1; type <= 7; ++type)
    {
        Ref<ShipData> data = Game::ShipFactory::get_Instance()->CreateShipData(type, false, 1);
        Ref<GameObject> model = Named("Model", Scene::templates);
        Ref<Game::BattleUnit> unit = model->AddComponent<Game::BattleUnit>();
        const int32_t mounts = data->weaponTypes->get_Length();
        unit->turretMounts = scriptrt::Array<Ref<Transform>>::New(mounts);
        for (int32_t i = 0; i < mounts; ++i)
            (*unit->turretMounts)[i] = Named("Mount", model)->get_transform();
        Named("Decoration", model);
        (*Scene::models->shipPrefabs)[type] = model;
    }
    Scene::models->weaponPrefabs = scriptrt::Array<Ref<GameObject>>::New(16);
    for (int32_t t = 1; t < 16; ++t)
    {
        Ref<GameObject> weapon = Named("Weapon", Scene::templates);
        weapon->AddComponent<Game::Turret>();
        (*Scene::models->weaponPrefabs)[t] = weapon;
    }
    Game::ShipModelBuilder::S().instance = Scene::models;

    Ref<GameObject> panelObject = Named("Panel", nullptr);
    Scene::panel = panelObject->AddComponent<Game::FleetBuilderPanel>();
    Scene::panel->cardPanel = Named("Cards", panelObject);
    Scene::panel->cardContent = Scene::panel->cardPanel->get_transform();
    Ref<GameObject> shipCard = Named("ShipCard", Scene::templates);
    Ref<Game::ShipInfoCard> info = shipCard->AddComponent<Game::ShipInfoCard>();
    info->nameText = TextUnder("Name", shipCard);
    info->costText = TextUnder("Cost", shipCard);
    info->speedText = TextUnder("Speed", shipCard);
    info->healthText = TextUnder("Health", shipCard);
    info->turningText = TextUnder("Turning", shipCard);
    info->mountsText = TextUnder("Mounts", shipCard);
    info->descriptionText = TextUnder("Description", shipCard);
    info->picture = Named("Picture", shipCard)->AddComponent<QuellinEngine::UI::RawImage>();
    info->lockOverlay = Named("Lock", shipCard);
    Scene::panel->shipCardPrefab = shipCard;
    Scene::panel->slotInfo = Named("SlotInfo", panelObject)->AddComponent<Game::ScreenMarker>();
    Scene::panel->slotRow = Named("SlotRow", panelObject);
    Scene::panel->slotCardParent = Scene::panel->slotRow->get_transform();
    Ref<GameObject> slotCard = Named("SlotCard", Scene::templates);
    Ref<Game::FleetSlotCard> card = slotCard->AddComponent<Game::FleetSlotCard>();
    card->nameText = TextUnder("Name", slotCard);
    card->typeText = TextUnder("Type", slotCard);
    Scene::panel->slotCardPrefab = slotCard;
    Scene::panel->pointsPanel = Named("Points", panelObject);
    Scene::panel->pointsText = TextUnder("PointsText", Scene::panel->pointsPanel);

    Ref<GameObject> builderObject = Named("Builder", nullptr);
    Scene::builder = builderObject->AddComponent<FleetBuilder>();
    Scene::builder->slotPositions = scriptrt::Array<Ref<Transform>>::New(10);
    for (int32_t i = 0; i < 10; ++i)
        (*Scene::builder->slotPositions)[i] = Named("Slot", builderObject)->get_transform();
    Scene::builder->Start();
    Scene::builder->Begin(1 << 30, 1, FleetBuilder::kReinforcementMode); // seven catalog types
    Scene::panel->ShowShipCatalog(false, nullptr);
    Scene::world->Frame();
}

// Everything an iteration left in the scene goes, with a frame for the deferred destroys.
void Clear(std::vector<Ref<GameObject>>& made)
{
    for (Ref<GameObject>& object : made)
        Object::DestroyImmediate(object);
    made.clear();
}

void BM_AddShip(benchmark::State& state)
{
    SetUpScene();
    Ref<FleetBuilder> builder = Scene::builder;
    for (auto _ : state)
    {
        builder->AddShip(1);
        state.PauseTiming();
        builder->RemoveSelectedShip();
        Scene::world->Frame(0.0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddShip);

void BM_PlainShipModelAndCard(benchmark::State& state)
{
    SetUpScene();
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    Ref<Transform> slot = (*Scene::builder->slotPositions)[0];
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        Ref<ShipData> ship = factory->CreateShipData(2, false, 1);
        Ref<GameObject> model = Scene::models->BuildUnit(2, ship, slot, 0);
        Ref<GameObject> card = Object::Instantiate(Scene::panel->slotCardPrefab);
        card->get_transform()->SetParent(Scene::panel->slotCardParent, false);
        card->SetActive(true);
        card->GetComponent<Game::FleetSlotCard>()->Setup(ship, 0);
        state.PauseTiming();
        made.push_back(model);
        made.push_back(card);
        Clear(made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainShipModelAndCard);

void BM_ShowShipCatalog(benchmark::State& state)
{
    SetUpScene();
    Ref<Game::FleetBuilderPanel> panel = Scene::panel;
    Ref<scriptrt::Array<Ref<ShipData>>> catalog = Scene::builder->shipCatalog;
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        panel->ShowShipCatalog(true, catalog);
        state.PauseTiming();
        for (int32_t i = 0; i < panel->shipCards->get_Count(); ++i)
            made.push_back(panel->shipCards->get_Item(i));
        panel->shipCards->Clear();
        Clear(made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowShipCatalog);

Ref<String> Line(const char* term, int32_t value)
{
    return String::Concat(Game::MenuTerms::Translate(String::FromUTF8(term)), ": "_s, scriptrt::Box(value)->ToString());
}

void BM_PlainCatalogCards(benchmark::State& state)
{
    SetUpScene();
    Ref<scriptrt::Array<Ref<ShipData>>> catalog = Scene::builder->shipCatalog;
    Ref<Transform> content = Scene::panel->cardContent;
    std::vector<Ref<GameObject>> made;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < catalog->get_Length(); ++i)
        {
            Ref<ShipData> ship = (*catalog)[i];
            Ref<GameObject> object = Object::Instantiate(Scene::panel->shipCardPrefab);
            object->get_transform()->SetParent(content, false);
            object->SetActive(true);
            Ref<Game::ShipInfoCard> card = object->GetComponent<Game::ShipInfoCard>();
            Ref<String> name = Game::ShipTypeCard::TypeName(ship->typeId);
            card->nameText->set_text(Game::MenuTerms::Translate(String::Concat("ShipType_"_s, name)));
            card->costText->set_text(scriptrt::Box(ship->scoreValue)->ToString());
            card->speedText->set_text(Line("card_speed", ship->maxSpeed));
            card->healthText->set_text(Line("card_health", ship->maxHealth));
            card->turningText->set_text(Line("card_turning", ship->turningArc));
            card->mountsText->set_text(Line("card_mounts", ship->weaponTypes->get_Length()));
            card->picture->set_texture(
                QuellinEngine::Resources::Load<QuellinEngine::Texture>(String::Concat("ships/"_s, name)));
            card->descriptionText->set_text(Game::MenuTerms::Translate(String::Concat("ShipInfo_"_s, name)));
            card->lockOverlay->SetActive(ship->typeId >= 4 && ship->typeId <= 6 &&
                                         !Game::ShipFactory::IsUnlocked(706 - ship->typeId));
            made.push_back(object);
        }
        state.PauseTiming();
        Clear(made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCatalogCards);
} // namespace
