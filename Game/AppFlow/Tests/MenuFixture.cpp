#include "Game/AppFlow/Tests/MenuFixture.h"

#include "Game/Online/AchievementManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace MenuTest
{
using QuellinEngine::GameObject;
using QuellinEngine::UI::Text;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

std::vector<std::string> TakeTrace()
{
    std::vector<std::string> taken;
    taken.swap(Trace());
    return taken;
}

void RecordingPanel::SetVisible(bool visible, int32_t code)
{
    std::string line = std::string(visible ? "show " : "hide ") + std::to_string(screenCode);
    if (code != screenCode)
        line += " (" + std::to_string(code) + ")";
    Trace().push_back(line);
    MenuScreenPanel::SetVisible(visible, code);
}

std::string Utf8(const Ref<System::String>& text)
{
    return text != nullptr ? text->ToUTF8() : std::string("<null>");
}

std::string TextOf(const Ref<Text>& text)
{
    return text != nullptr ? Utf8(text->get_text()) : std::string("<no text>");
}

Ref<Text> MenuScene::NewText(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object->AddComponent<Text>();
}

void MenuScene::SetUp()
{
    world.Start(false);
    state = Game::AppBootstrap::get_Instance();
    savedPlayers = state->players;
    savedMatch = state->matchInfo;
    savedMode = state->gameMode;
    savedDifficulty = state->difficulty;
    savedMap = state->campaignMapIndex;
    savedSide = state->campaignSide;
    savedOnline = state->onlineFlag;
    savedRounds = state->roundLimit;
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    Game::ShipFactory::get_Instance();

    Ref<GameObject> menu = GameObject::New("Menu"_s);
    navigator = menu->AddComponent<Game::MenuNavigator>();
    const int32_t codes[] = {0, 1, 3, 4, 6, 7};
    navigator->panels = scriptrt::Array<Ref<Game::MenuScreenPanel>>::New(int32_t(std::size(codes)));
    for (size_t i = 0; i < std::size(codes); ++i)
    {
        Ref<GameObject> object = GameObject::New(System::String::FromUTF8("Screen" + std::to_string(codes[i])));
        Ref<RecordingPanel> panel = object->AddComponent<RecordingPanel>();
        panel->screenCode = codes[i];
        Ref<GameObject> root = GameObject::New(System::String::FromUTF8("Root" + std::to_string(codes[i])));
        root->get_transform()->SetParent(object->get_transform(), false);
        root->SetActive(codes[i] == 0);
        panel->root = root;
        (*navigator->panels)[int32_t(i)] = panel;
    }

    Ref<GameObject> confirmObject = GameObject::New("Confirm"_s);
    confirm = confirmObject->AddComponent<Game::ConfirmationWindow>();
    confirm->windowRoot = GameObject::New("ConfirmRoot"_s);
    confirm->windowRoot->SetActive(false);
    confirm->cancelButtonObject = GameObject::New("CancelButton"_s);
    confirm->titleText = NewText("Title", confirm->windowRoot);
    confirm->messageText = NewText("Message", confirm->windowRoot);
    confirm->confirmLabelText = NewText("ConfirmLabel", confirm->windowRoot);
    confirm->cancelLabelText = NewText("CancelLabel", confirm->cancelButtonObject);

    Ref<GameObject> popupObject = GameObject::New("Popup"_s);
    popup = popupObject->AddComponent<Game::PopupPanel>();
    popup->panelObject = GameObject::New("PopupRoot"_s);
    popup->panelObject->SetActive(false);
    popup->entryParent = popup->panelObject->get_transform();
    Ref<GameObject> entry = GameObject::New("Entry"_s);
    Ref<Game::PopupEntry> entryScript = entry->AddComponent<Game::PopupEntry>();
    entryScript->label = entry->AddComponent<Text>();
    entry->SetActive(false);
    popup->entryPrefab = entry;

    Ref<GameObject> loadingObject = GameObject::New("Loading"_s);
    loading = loadingObject->AddComponent<Game::LoadingIndicator>();
    loading->indicator = GameObject::New("Indicator"_s);
    loading->indicator->SetActive(false);
    loading->blocker = GameObject::New("Blocker"_s);
    loading->blocker->SetActive(false);

    // Woken with its options object set: the test scene has no tags to find it by.
    Ref<GameObject> flowObject = GameObject::New("Flow"_s);
    flowObject->SetActive(false);
    flow = flowObject->AddComponent<Game::OnlineFlowController>();
    flow->optionsObject = GameObject::New("Options"_s);
    flowObject->SetActive(true);
    Frame(); // the start messages
    TakeTrace();
}

void MenuScene::TearDown()
{
    navigator = nullptr;
    confirm = nullptr;
    popup = nullptr;
    loading = nullptr;
    flow = nullptr;
    state->players = savedPlayers;
    state->matchInfo = savedMatch;
    state->gameMode = savedMode;
    state->difficulty = savedDifficulty;
    state->campaignMapIndex = savedMap;
    state->campaignSide = savedSide;
    state->onlineFlag = savedOnline;
    state->roundLimit = savedRounds;
    savedPlayers = nullptr;
    savedMatch = nullptr;
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    ReplaceSceneAsSingleLoad();
    world.Stop();
    Trace().clear();
}

std::vector<int32_t> MenuScene::ShownPanels()
{
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < navigator->panels->get_Length(); ++i)
        if ((*navigator->panels)[i]->IsShown())
            shown.push_back((*navigator->panels)[i]->screenCode);
    return shown;
}

void MenuScene::Install(const Ref<Game::MenuScreenPanel>& panel)
{
    for (int32_t i = 0; i < navigator->panels->get_Length(); ++i)
        if ((*navigator->panels)[i]->screenCode == panel->screenCode)
            (*navigator->panels)[i] = panel;
}

void MenuScene::SetUnlocked(int32_t id, bool unlocked)
{
    Game::AchievementManager::get_Instance()->GetAchievement(Game::AchievementId(id))->Unlocked = unlocked;
}

std::vector<int32_t> MenuScene::History()
{
    // Top first: popped and pushed back in the same order.
    std::vector<int32_t> codes;
    while (navigator->history->get_Count() > 0)
        codes.push_back(navigator->history->Pop());
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        navigator->history->Push(*it);
    return codes;
}
} // namespace MenuTest

SCRIPT_REFLECT(MenuTest::RecordingPanel, "MenuTest", SCRIPT_METHOD(SetVisible));
