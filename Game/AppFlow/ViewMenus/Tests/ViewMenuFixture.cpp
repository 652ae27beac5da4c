#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"

#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Delegate.h"

namespace ViewMenuTest
{
using Game::EventAggregator;
using QuellinEngine::GameObject;

namespace
{
std::vector<std::string>& Notices()
{
    static std::vector<std::string> notices;
    return notices;
}
} // namespace

Ref<Game::LevelInfoBase> ViewMenuScene::AddLevel(const char* name, const char* scene, int32_t number, bool flag,
                                                 bool menuLevel)
{
    Ref<GameObject> holder = GameObject::New(System::String::FromUTF8(name));
    holder->SetActive(false);
    Ref<Game::LevelInfoBase> level = holder->AddComponent<Game::LevelInfoBase>();
    level->levelName = System::String::FromUTF8(name);
    level->sceneName = System::String::FromUTF8(scene);
    level->levelNumber = number;
    level->flag = flag;
    level->isMenuLevel = menuLevel;
    holder->SetActive(true);
    return level;
}

void ViewMenuScene::SetUp()
{
    FleetScene::SetUp();
    Notices().clear();
    savedDivisor2 = state->fleetSizeDivisor;
    savedTurnTime = state->turnTimeLimit;
    listener = scriptrt::New<System::Object>();
    EventAggregator::Subscribe(
        Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object> m) {
            auto n = scriptrt::Cast<Game::NoticeMessage>(m);
            Notices().push_back(std::to_string(n->kind) + ":" + (n->text != nullptr ? n->text->ToUTF8() : ""));
        }))),
        scriptrt::typeof<Game::NoticeMessage>(), listener);

    AddLevel("menu", "Menu", 0, true, true);
    AddLevel("narrows", "Narrows", 2, true, false);
    AddLevel("harbour", "Harbour", 1, true, false);
    AddLevel("hidden", "Hidden", 0, false, false);
    Ref<GameObject> services = GameObject::New("Services"_s);
    levelService = services->AddComponent<Game::LevelService>();
    levelMenu = GameObject::New("LevelMenu"_s)->AddComponent<Game::MnLevelMenu>();
    slotMenu = GameObject::New("SlotMenu"_s)->AddComponent<Game::SaveSlotMenu>();

    // The editor prefab: a fleet menu controller that makes its builder from the scene's prefab.
    editorPrefab = Named("FleetEditor", templates);
    Ref<Game::FleetMenuController> controller = editorPrefab->AddComponent<Game::FleetMenuController>();
    controller->root = Named("EditorRoot", editorPrefab);
    controller->builderPrefab = builderPrefab;
    Ref<GameObject> fleetObject = GameObject::New("FleetMenu"_s);
    fleetObject->SetActive(false);
    fleetMenu = fleetObject->AddComponent<Game::MnFleetMenu>();
    fleetMenu->EditorPrefab = editorPrefab;
    fleetObject->SetActive(true);

    Ref<GameObject> menuObject = GameObject::New("MainMenu"_s);
    menuObject->SetActive(false);
    menu = menuObject->AddComponent<Game::MnMainMenu>();
    menu->mainPanel = GameObject::New("MainPanel"_s);
    loader = GameObject::New("Loader"_s)->AddComponent<Game::SceneLoader>();
    menu->sceneLoader = loader;
    menu->campaignScenePrefix = "Campaign"_s;
    menu->continueSceneName = "CampaignMap"_s;
    menuObject->SetActive(true);
    Frame(); // the level service starts
    Frame(); // and collects the levels a frame later
}

void ViewMenuScene::TearDown()
{
    state->fleetSizeDivisor = savedDivisor2;
    state->turnTimeLimit = savedTurnTime;
    menu = nullptr;
    loader = nullptr;
    levelService = nullptr;
    levelMenu = nullptr;
    slotMenu = nullptr;
    fleetMenu = nullptr;
    editorPrefab = nullptr;
    listener = nullptr;
    FleetScene::TearDown();
    EventAggregator::ClearSubscriptions();
    EventAggregator::ClearRetained();
    Game::BoundBehaviour::set_ApplicationState(0);
}

std::vector<std::string> ViewMenuScene::TakeNotices()
{
    std::vector<std::string> taken;
    taken.swap(Notices());
    return taken;
}
} // namespace ViewMenuTest
