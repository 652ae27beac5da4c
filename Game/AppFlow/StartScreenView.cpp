#include "Game/AppFlow/StartScreenView.h"

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/SceneLoader.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/Scene.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::SceneManagement::SceneManager;
using System::String;

void StartScreenView::ctor()
{
    skipDelay = 0.5f;
    splashSeconds = 1.0f;
    menuSceneName = AppBootstrap::PlatformText(false);
    tipTableName = String::FromUTF16(GameNames::State::Menu::TipTable);
}

bool StartScreenView::IsMenuSceneLoaded()
{
    return String::Equals(SceneManager::GetActiveScene().get_name(), AppBootstrap::GetPlatformText());
}

void StartScreenView::Awake()
{
    BoundBehaviour::Awake();
    const bool back = IsMenuSceneLoaded() && Flags().returnToMenu;
    set_IsSplashVisible(!back);
    set_IsSplashSkipped(back);
    Flags().returnToMenu = false;
    // A later load of the menu hears no new application state (the one that started the game
    // was published before it woke): its splash starts here.
    if (BoundBehaviour::get_ApplicationState() > 0 && !get_IsStarted())
    {
        set_IsStarted(true);
        OnStart();
        StartCoroutine(StartRoutine());
    }
}

void StartScreenView::OnDestroy()
{
    CheckState();
    BoundBehaviour::OnDestroy();
}

void StartScreenView::set_TipText(Ref<String> value)
{
    if (String::Equals(tipText, value))
        return;
    tipText = value;
    OnPropertyChanged("TipText"_s, value);
}

void StartScreenView::set_IsSplashVisible(bool value)
{
    if (isSplashVisible == value)
        return;
    isSplashVisible = value;
    OnPropertyChanged("IsSplashVisible"_s, scriptrt::Box(value));
}

void StartScreenView::set_IsSplashSkipped(bool value)
{
    if (isSplashSkipped == value)
        return;
    isSplashSkipped = value;
    OnPropertyChanged("IsSplashSkipped"_s, scriptrt::Box(value));
}

void StartScreenView::Initialize(Ref<LocalizationService> localization)
{
    BoundBehaviour::Initialize(localization);
    LoadTips(localization);
}

void StartScreenView::LoadTips(Ref<LocalizationService> localization)
{
    Ref<LocalizationService::Table> table;
    if (localization == nullptr || localization->get_Tables() == nullptr ||
        !localization->get_Tables()->TryGetValue(tipTableName, table) || table == nullptr)
    {
        QuellinEngine::Debug::LogError(String::Concat("The start screen has no tip table "_s, tipTableName));
        return;
    }
    tips = scriptrt::Array<Ref<String>>::New(table->get_Count());
    table->get_Values()->CopyTo(tips, 0);
    ChooseRandomTip();
}

void StartScreenView::ChooseRandomTip()
{
    if (tips == nullptr || tips->get_Length() == 0)
        return;
    set_TipText((*tips)[QuellinEngine::Random::Range(0, tips->get_Length())]);
}

void StartScreenView::CheckState()
{
    // A view destroyed while the application runs on is a scene change: the menu resets.
    if (!get_IsQuitting())
        BoundBehaviour::SetApplicationState(4);
}

Ref<System::Collections::IEnumerator> StartScreenView::RunSplash()
{
    ChooseRandomTip();
    if (get_IsSplashSkipped())
        co_yield QuellinEngine::WaitForSeconds::New(skipDelay);
    set_IsSplashVisible(true);
    set_IsSplashSkipped(false);
    co_yield QuellinEngine::WaitForSeconds::New(splashSeconds);
    while (sceneLoader != nullptr && sceneLoader->IsLoading())
        co_yield nullptr;
    set_IsSplashVisible(false);
    const int32_t state = IsMenuSceneLoaded() ? 2 : 3;
    MenuLine("splash done: state " + std::to_string(state));
    BoundBehaviour::SetApplicationState(state);
}

void StartScreenView::LoadMenuScene()
{
    if (BoundBehaviour::get_ApplicationState() > 0 || String::IsNullOrEmpty(menuSceneName) ||
        String::Equals(SceneManager::GetActiveScene().get_name(), menuSceneName))
        return;
    SceneManager::LoadScene(menuSceneName, QuellinEngine::SceneManagement::LoadSceneMode::Additive);
}

Ref<System::Collections::IEnumerator> StartScreenView::StartRoutine()
{
    return RunSplash();
}

void MenuSceneStarter::ctor()
{
    startMode = 1;
}

void MenuSceneStarter::Start()
{
    if (startMode == 1)
        StartCoroutine(OpenAccountsLater());
    StartCoroutine(ToggleLater());
}

Ref<System::Collections::IEnumerator> MenuSceneStarter::OpenAccountsLater()
{
    co_yield QuellinEngine::WaitForSeconds::New(kDelay);
    MenuNavigator::get_Instance()->ShowScreen(9, false);
}

Ref<System::Collections::IEnumerator> MenuSceneStarter::ToggleLater()
{
    co_yield QuellinEngine::WaitForSeconds::New(kDelay);
    if (objectsToShow != nullptr)
        for (int32_t i = 0; i < objectsToShow->get_Count(); ++i)
            if (objectsToShow->get_Item(i) != nullptr)
                objectsToShow->get_Item(i)->SetActive(true);
    if (objectsToHide != nullptr)
        for (int32_t i = 0; i < objectsToHide->get_Count(); ++i)
            if (objectsToHide->get_Item(i) != nullptr)
                objectsToHide->get_Item(i)->SetActive(false);
}

void AccountViewOpener::Open()
{
    if (!openAtOnce)
        return;
    if (accountViews != nullptr)
        accountViews->SetActive(true);
    MenuNavigator::get_Instance()->currentScreen = 9;
}

Ref<System::Collections::IEnumerator> AccountViewOpener::OpenLater()
{
    co_yield QuellinEngine::WaitForSeconds::New(0.1f);
    MenuNavigator::get_Instance()->ShowScreen(9, false);
}
} // namespace Game

SCRIPT_REFLECT(Game::StartScreenView, "Game", SCRIPT_FIELD(skipDelay), SCRIPT_FIELD(splashSeconds),
               SCRIPT_FIELD(menuSceneName), SCRIPT_FIELD(tipTableName), SCRIPT_FIELD(sceneLoader), SCRIPT_FIELD(tips),
               SCRIPT_PRIVATE_FIELD(tipText), SCRIPT_PRIVATE_FIELD(isSplashVisible),
               SCRIPT_PRIVATE_FIELD(isSplashSkipped), SCRIPT_PROPERTY(TipText), SCRIPT_PROPERTY(IsSplashVisible),
               SCRIPT_PROPERTY(IsSplashSkipped), SCRIPT_METHOD(IsMenuSceneLoaded), SCRIPT_METHOD(RequestReturnToMenu),
               SCRIPT_METHOD(LoadTips), SCRIPT_METHOD(ChooseRandomTip), SCRIPT_METHOD(CheckState),
               SCRIPT_METHOD(RunSplash), SCRIPT_METHOD(LoadMenuScene));
SCRIPT_REFLECT(Game::MenuSceneStarter, "Game", SCRIPT_FIELD(startMode), SCRIPT_FIELD(objectsToShow),
               SCRIPT_FIELD(objectsToHide), SCRIPT_METHOD(OpenAccountsLater), SCRIPT_METHOD(ToggleLater));
SCRIPT_REFLECT(Game::AccountViewOpener, "Game", SCRIPT_FIELD(accountViews), SCRIPT_FIELD(openAtOnce),
               SCRIPT_METHOD(Open), SCRIPT_METHOD(OpenLater));
