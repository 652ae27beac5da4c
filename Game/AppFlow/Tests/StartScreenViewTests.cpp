// The start screen: the return-to-menu request outside the menu scene, tips from a localization
// table (an empty table leaves the tip), the splash's timing and the state it sets; the menu
// scene starter's object lists and account views; the account view opener.
#include <gtest/gtest.h>

#include "Game/AppFlow/SceneLoader.h"
#include "Game/AppFlow/StartScreenView.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/DataBinding/LocalizationService.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ScriptableObject.h"

namespace
{
using namespace MenuTest;
using Game::BoundBehaviour;
using Game::LocalizationService;
using Game::StartScreenView;
using QuellinEngine::GameObject;
using System::String;
using StartScreenViewTest = MenuScene;
using MenuSceneStarterTest = MenuScene;

Ref<StartScreenView> MakeView()
{
    Ref<GameObject> object = GameObject::New("StartScreen"_s);
    object->SetActive(false);
    Ref<StartScreenView> view = object->AddComponent<StartScreenView>();
    view->sceneLoader = object->AddComponent<Game::SceneLoader>();
    object->SetActive(true);
    return view;
}

TEST_F(StartScreenViewTest, AReturnRequestOutsideTheMenuSceneStillShowsTheSplashAndIsCleared)
{
    StartScreenView::RequestReturnToMenu();
    Ref<StartScreenView> view = MakeView();
    EXPECT_FALSE(StartScreenView::IsMenuSceneLoaded());
    EXPECT_TRUE(view->get_IsSplashVisible());
    EXPECT_FALSE(view->get_IsSplashSkipped());
    EXPECT_FALSE(StartScreenView::Flags().returnToMenu);
}

TEST_F(StartScreenViewTest, TipsComeFromTheirTableAndAnEmptyTableLeavesTheTip)
{
    Ref<StartScreenView> view = MakeView();
    Ref<LocalizationService> localization = QuellinEngine::ScriptableObject::CreateInstance<LocalizationService>();
    localization->set_Tables(LocalizationService::TableMap::New());
    Ref<LocalizationService::Table> tips = LocalizationService::Table::New();
    tips->Add("tip1"_s, "Torpedoes run straight"_s);
    localization->get_Tables()->Add("tips"_s, tips);
    view->LoadTips(localization);
    EXPECT_EQ(Utf8(view->get_TipText()), "Torpedoes run straight");

    localization->get_Tables()->set_Item("tips"_s, LocalizationService::Table::New());
    view->LoadTips(localization);
    EXPECT_EQ(Utf8(view->get_TipText()), "Torpedoes run straight");
    QuellinEngine::Object::DestroyImmediate(localization);
}

TEST_F(StartScreenViewTest, TheSplashStaysItsTimeThenSetsTheGameSceneState)
{
    const int32_t saved = BoundBehaviour::get_ApplicationState();
    BoundBehaviour::set_ApplicationState(0);
    Ref<StartScreenView> view = MakeView();
    view->set_IsSplashVisible(false);
    BoundBehaviour::SetApplicationState(1); // the first start runs the splash
    Frame();
    EXPECT_TRUE(view->get_IsSplashVisible());
    Run(0.85);
    EXPECT_TRUE(view->get_IsSplashVisible());
    Run(0.2);
    EXPECT_FALSE(view->get_IsSplashVisible());
    EXPECT_EQ(BoundBehaviour::get_ApplicationState(), 3) << "not the menu scene";
    BoundBehaviour::set_ApplicationState(saved);
}

// A view that wakes once the game has started (the menu loaded again after a battle) hears no new
// state: it runs its splash by itself, once, and a view woken before the start waits for it.
TEST_F(StartScreenViewTest, AViewWokenAfterTheStartRunsItsSplashByItself)
{
    const int32_t saved = BoundBehaviour::get_ApplicationState();
    for (const int32_t stateAtWake : {0, 4})
    {
        SCOPED_TRACE("state " + std::to_string(stateAtWake));
        BoundBehaviour::set_ApplicationState(stateAtWake);
        Ref<StartScreenView> view = MakeView();
        EXPECT_EQ(view->get_IsStarted(), stateAtWake > 0);
        Run(1.1);
        EXPECT_EQ(view->get_IsSplashVisible(), stateAtWake == 0) << "the splash ends after its time";
        EXPECT_EQ(BoundBehaviour::get_ApplicationState(), stateAtWake > 0 ? 3 : 0);
        QuellinEngine::Object::DestroyImmediate(view->get_gameObject());
    }
    BoundBehaviour::set_ApplicationState(saved);
}

TEST_F(MenuSceneStarterTest, StartModeZeroOnlyTogglesItsObjects)
{
    struct Case
    {
        int32_t startMode;
        int32_t screen;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 9}})
    {
        SCOPED_TRACE(c.startMode);
        navigator->ShowScreen(0, false);
        Ref<GameObject> object = GameObject::New("Starter"_s);
        object->SetActive(false);
        Ref<Game::MenuSceneStarter> starter = object->AddComponent<Game::MenuSceneStarter>();
        starter->startMode = c.startMode;
        starter->objectsToShow = System::Collections::Generic::List<Ref<GameObject>>::New();
        starter->objectsToHide = System::Collections::Generic::List<Ref<GameObject>>::New();
        Ref<GameObject> shown = GameObject::New("Shown"_s);
        shown->SetActive(false);
        Ref<GameObject> hidden = GameObject::New("Hidden"_s);
        starter->objectsToShow->Add(shown);
        starter->objectsToHide->Add(hidden);
        object->SetActive(true);
        Frame();
        EXPECT_FALSE(shown->get_activeSelf()) << "not before 0.05 s";
        Run(0.1);
        EXPECT_TRUE(shown->get_activeSelf());
        EXPECT_FALSE(hidden->get_activeSelf());
        EXPECT_EQ(navigator->currentScreen, c.screen);
    }
}

TEST_F(MenuSceneStarterTest, TheAccountViewOpenerOpensAtOnceOnlyWhenAsked)
{
    Ref<Game::AccountViewOpener> opener = GameObject::New("Opener"_s)->AddComponent<Game::AccountViewOpener>();
    opener->accountViews = GameObject::New("Accounts"_s);
    opener->accountViews->SetActive(false);
    opener->Open();
    EXPECT_FALSE(opener->accountViews->get_activeSelf());
    opener->openAtOnce = true;
    opener->Open();
    EXPECT_TRUE(opener->accountViews->get_activeSelf());
    EXPECT_EQ(navigator->currentScreen, 9);
    EXPECT_EQ(ShownPanels(), std::vector<int32_t>{0}) << "set without the navigator's show";
    navigator->ShowScreen(7, true);
    opener->StartCoroutine(opener->OpenLater());
    Run(0.05);
    EXPECT_EQ(navigator->currentScreen, 7);
    Run(0.1);
    EXPECT_EQ(navigator->currentScreen, 9);
    EXPECT_EQ(History(), std::vector<int32_t>{}) << "shown without history";
    EXPECT_EQ(ShownPanels(), std::vector<int32_t>{0}) << "level set-up hidden; home was never hidden";
}
} // namespace
