// The main menu's view model: page commands with and without the alternative layout, the main
// panel by page, notifications of unchanged values, the faction couplings of the campaign map and
// side, Play on a page without a game, and the start-up flow over fake steps.
#include <gtest/gtest.h>

#include "Game/AppFlow/ViewMenus/StartupSteps.h"
#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace ViewMenuTest
{
std::vector<std::string>& StepCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A start-up step that records its calls; its result fails with `failure` when that is set, and
// stays pending for `frames` frames first.
class FakeStep : public System::Object, public Game::IStartupStep
{
    SCRIPT_CLASS(FakeStep, System::Object);

public:
    Ref<System::String> name;
    bool done;
    Ref<System::String> failure;
    int32_t frames;
    Ref<Game::ServiceResult> result;

    bool get_IsDone() override { return done; }
    Ref<Game::ServiceResult> Run() override
    {
        StepCalls().push_back("run " + name->ToUTF8());
        result = Game::ServiceResult::New();
        result->set_Pending(true);
        if (frames == 0)
            Finish();
        return result;
    }
    void Skip() override { StepCalls().push_back("skip " + name->ToUTF8()); }
    void Finish()
    {
        StepCalls().push_back("end " + name->ToUTF8());
        if (failure != nullptr)
            result->Fail(failure);
        result->set_Pending(false);
    }
};

class FakeChecker : public System::Object, public Game::IStartupChecker
{
    SCRIPT_CLASS(FakeChecker, System::Object);

public:
    bool answer;
    bool ShouldRunSteps() override
    {
        StepCalls().push_back(answer ? "check yes" : "check no");
        return answer;
    }
};
// The start-up's opening and final views, found by their service names.
class OpeningView : public Game::MenuViewBase
{
    SCRIPT_CLASS(OpeningView, Game::MenuViewBase);
};
class FinalView : public Game::MenuViewBase
{
    SCRIPT_CLASS(FinalView, Game::MenuViewBase);
};
// A readiness source that always answers yes.
class ReadySource : public QuellinEngine::CodeBehaviour, public Game::IStartupChecker
{
    SCRIPT_CLASS(ReadySource, QuellinEngine::CodeBehaviour);

public:
    bool ShouldRunSteps() override { return true; }
};
} // namespace ViewMenuTest

SCRIPT_REFLECT(ViewMenuTest::OpeningView, "Game", SCRIPT_ATTR(Game::ServiceAttribute, "OpeningView"_s));
SCRIPT_REFLECT(ViewMenuTest::FinalView, "Game", SCRIPT_ATTR(Game::ServiceAttribute, "FinalView"_s));
SCRIPT_REFLECT(ViewMenuTest::ReadySource, "Game", SCRIPT_IMPLEMENTS(Game::IStartupChecker));
SCRIPT_REFLECT(ViewMenuTest::FakeStep, "Game", SCRIPT_FIELD(name), SCRIPT_FIELD(done), SCRIPT_FIELD(failure),
               SCRIPT_FIELD(frames), SCRIPT_FIELD(result), SCRIPT_IMPLEMENTS(Game::IStartupStep));
SCRIPT_REFLECT(ViewMenuTest::FakeChecker, "Game", SCRIPT_FIELD(answer), SCRIPT_IMPLEMENTS(Game::IStartupChecker));

namespace
{
using Game::ServiceContainer;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using Strings = std::vector<std::string>;
using ViewMenuTest::FakeChecker;
using ViewMenuTest::FakeStep;
using ViewMenuTest::StepCalls;

class MnMainMenuTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        StepCalls().clear();
        Names().clear();
        menu->add_PropertyChanged(scriptrt::Lambda(
            [](Ref<Game::PropertyChangedArgs> args) { Names().push_back(args->PropertyName->ToUTF8()); }));
    }
    void TearDown() override
    {
        for (int32_t i = 0; registered != nullptr && i < registered->get_Count(); ++i)
            ServiceContainer::Unregister(registered->get_Item(i));
        registered = nullptr;
        ViewMenuScene::TearDown();
    }
    static Ref<FakeStep> Step(const char* name, bool done, const char* failure = nullptr, int32_t frames = 0)
    {
        Ref<FakeStep> step = FakeStep::New();
        step->name = System::String::FromUTF8(name);
        step->done = done;
        step->failure = failure != nullptr ? System::String::FromUTF8(failure) : nullptr;
        step->frames = frames;
        Register(step);
        return step;
    }
    static void Register(Ref<System::Object> service)
    {
        if (registered == nullptr)
            registered = System::Collections::Generic::List<Ref<System::Object>>::New();
        registered->Add(service);
        ServiceContainer::Register(service);
    }

    static Strings& Names()
    {
        static Strings names;
        return names;
    }
    static inline Ref<System::Collections::Generic::List<Ref<System::Object>>> registered;
};

TEST_F(MnMainMenuTest, PageCommandsFollowTheLayoutAndTheMainPanelShowsOnItsPagesOnly)
{
    struct Case
    {
        const char* name;
        bool altLayout;
        int32_t from;
        void (*command)(Game::MnMainMenu*);
        int32_t page;
    };
    const Case cases[] = {
        {"main", false, 0, [](Game::MnMainMenu* m) { m->ShowMain(); }, 1},
        {"main, alternative", true, 0, [](Game::MnMainMenu* m) { m->ShowMain(); }, 2},
        {"play", false, 1, [](Game::MnMainMenu* m) { m->ShowPlay(); }, 3},
        {"play, alternative", true, 2, [](Game::MnMainMenu* m) { m->ShowPlay(); }, 4},
        {"options", false, 1, [](Game::MnMainMenu* m) { m->ShowPage5(); }, 5},
        {"campaign", false, 3, [](Game::MnMainMenu* m) { m->ShowCampaign(); }, 6},
        {"quick battle", false, 3, [](Game::MnMainMenu* m) { m->ShowQuickBattle(); }, 7},
        {"custom battle", false, 3, [](Game::MnMainMenu* m) { m->ShowCustomBattle(); }, 8},
        {"two players", false, 3, [](Game::MnMainMenu* m) { m->ShowHotSeat(); }, 9},
        {"back from two players", false, 9, [](Game::MnMainMenu* m) { m->Back(); }, 3},
        {"back from two players, alternative", true, 9, [](Game::MnMainMenu* m) { m->Back(); }, 4},
        {"back from the quick battle", false, 7, [](Game::MnMainMenu* m) { m->Back(); }, 1},
        {"back from the quick battle, alternative", true, 7, [](Game::MnMainMenu* m) { m->Back(); }, 2},
        {"back from the campaign", false, 6, [](Game::MnMainMenu* m) { m->Back(); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        menu->set_altLayout(c.altLayout);
        menu->set_page(c.from);
        menu->set_IsLoading(true);
        c.command(menu.get());
        EXPECT_EQ(menu->get_page(), c.page);
        EXPECT_EQ(menu->mainPanel->get_activeSelf(), c.page == 0 || c.page == 1 || c.page == 3);
        EXPECT_EQ(menu->get_isMainPage(), c.page < 5);
        EXPECT_EQ(menu->get_isBattlePage(), c.page == 7 || c.page == 8);
        EXPECT_EQ(menu->get_isPlayPage(), c.page == 3 || c.page == 4);
        EXPECT_EQ(menu->get_isQuickBattlePage(), c.page == 7);
        EXPECT_EQ(menu->get_isCustomBattlePage(), c.page == 8);
        if (c.command == cases[9].command)
        {
            EXPECT_FALSE(menu->get_IsLoading()); // Back ends a modal step's overlay
        }
    }
}

TEST_F(MnMainMenuTest, APageChangeNotifiesThePageAndItsDerivedFlagsAndTheSamePageNothing)
{
    Names().clear();
    menu->set_page(7);
    EXPECT_EQ(Names(), (Strings{"page", "isBattlePage", "isPage5", "isCampaignPage", "isHotSeatPage", "isMainPage",
                                "isPlayPage", "isQuickBattlePage", "isCustomBattlePage"}));
    Names().clear();
    menu->set_page(7);
    menu->set_difficulty(menu->get_difficulty());
    menu->set_fleetBudget(400);
    EXPECT_EQ(Names(), Strings{});
}

TEST_F(MnMainMenuTest, WithoutAMainPanelTheNavigatorsCanvasIsShownAndHiddenByThePage)
{
    // The menu scene's navigator canvas is made at run time: the content cannot name it.
    Ref<QuellinEngine::GameObject> canvas = navigator->get_gameObject();
    menu->mainPanel = nullptr;
    menu->ShowQuickBattle();
    EXPECT_FALSE(canvas->get_activeSelf());
    EXPECT_TRUE(menu->mainPanel.object() == canvas.object());
    menu->Back();
    EXPECT_TRUE(canvas->get_activeSelf());
}

TEST_F(MnMainMenuTest, TheCampaignMapAndTheSideSetTheFactionThroughFirstFaction)
{
    menu->set_side(1);
    ASSERT_TRUE(menu->get_firstFaction());
    ASSERT_EQ(menu->get_faction(), 1);

    menu->ChooseCampaignMap(3);
    EXPECT_EQ(state->campaignSide, 2);
    EXPECT_EQ(state->campaignMapIndex, 3);
    EXPECT_FALSE(menu->get_firstFaction());
    EXPECT_EQ(menu->get_faction(), 2);
    EXPECT_EQ(menu->get_page(), 6);

    // A faction chosen by hand stays while firstFaction does not change.
    menu->ChooseCampaignMap(0);
    menu->ChooseFaction(3);
    Names().clear();
    menu->ChooseCampaignMap(1);
    EXPECT_EQ(menu->get_faction(), 3);
    EXPECT_EQ(state->campaignSide, 1);
    EXPECT_EQ(Names(), Strings{"campaignMap"}); // the map always notifies, even unchanged couplings

    menu->set_side(2);
    EXPECT_EQ(menu->get_faction(), 2);
    Names().clear();
    menu->set_side(2);
    EXPECT_EQ(Names(), Strings{"side"});
}

TEST_F(MnMainMenuTest, TheTurnTimeTextKeepsItsDigitsAsTheLimit)
{
    const std::pair<const char*, float> cases[] = {{"90 s", 90.0f}, {"1m20", 120.0f}, {"none", 0.0f}};
    for (const auto& [text, limit] : cases)
    {
        SCOPED_TRACE(text);
        menu->set_turnTimeText(System::String::FromUTF8(text));
        EXPECT_EQ(state->turnTimeLimit, limit);
    }
}

TEST_F(MnMainMenuTest, PlayOnAPageWithoutAGamePublishesAnErrorAndStartsNothing)
{
    const int32_t mode = state->gameMode;
    Ref<System::Collections::Generic::List<Ref<Game::PlayerRecord>>> players = state->players;
    TakeNotices();
    for (int32_t page : {0, 3, 5})
    {
        SCOPED_TRACE(page);
        menu->set_page(page);
        menu->Play();
        EXPECT_EQ(TakeNotices(), Strings{"3:viewmenu_play_unavailable"});
        EXPECT_EQ(state->gameMode, mode);
        EXPECT_TRUE(state->players.object() == players.object());
        EXPECT_FALSE(menu->get_isStartingGame());
    }
}

TEST_F(MnMainMenuTest, TheStartUpFlowSkipsDoneStepsRunsTheOthersInOrderAndStopsAtAFailure)
{
    struct Case
    {
        const char* name;
        int checker; // -1 none, 0 no, 1 yes
        bool secondDone;
        const char* secondFailure;
        Strings calls;
        Strings notices;
    };
    const Case cases[] = {
        {"all run", -1, false, nullptr, {"run a", "end a", "run b", "end b", "run c", "end c"}, {}},
        {"a done step is skipped at once and passed over",
         1,
         true,
         nullptr,
         {"skip b", "check yes", "run a", "end a", "run c", "end c"},
         {}},
        {"the checker answers no", 0, true, nullptr, {"skip b", "check no"}, {}},
        {"a failing step ends the flow",
         -1,
         false,
         "The profile could not be read",
         {"run a", "end a", "run b", "end b"},
         {"3:The profile could not be read"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepCalls().clear();
        TakeNotices();
        Step("a", false, nullptr, 2);
        Step("b", c.secondDone, c.secondFailure);
        Step("c", false);
        if (c.checker >= 0)
        {
            Ref<FakeChecker> checker = FakeChecker::New();
            checker->answer = c.checker == 1;
            Register(checker);
        }
        menu->mainPanel->SetActive(true);
        menu->StartCoroutine(menu->MainMenuFlow());
        EXPECT_FALSE(menu->mainPanel->get_activeSelf());
        EXPECT_TRUE(menu->get_IsBusy());
        EXPECT_EQ(menu->get_StatusText()->ToUTF8(), "viewmenu_startup_status");
        for (int i = 0; i < 4; ++i)
            Frame();
        // Step a is still pending: nothing after it has run.
        if (c.checker != 0)
        {
            EXPECT_EQ(StepCalls().back(), "run a");
            EXPECT_TRUE(menu->get_IsBusy());
            for (int32_t i = 0; i < registered->get_Count(); ++i)
                if (auto step = scriptrt::As<FakeStep>(registered->get_Item(i)))
                    if (step->name->ToUTF8() == "a")
                        step->Finish();
        }
        for (int i = 0; i < 6; ++i)
            Frame();
        EXPECT_EQ(StepCalls(), c.calls);
        EXPECT_EQ(TakeNotices(), c.notices);
        EXPECT_FALSE(menu->get_IsBusy());
        EXPECT_FALSE(menu->get_IsLoading());
        EXPECT_TRUE(menu->mainPanel->get_activeSelf()); // page 0: shown again wherever the flow ended
        for (int32_t i = 0; i < registered->get_Count(); ++i)
            ServiceContainer::Unregister(registered->get_Item(i));
        registered = nullptr;
    }
}

TEST_F(MnMainMenuTest, TheStartUpFlowRunsTheOpeningAndFinalViewsWithTheLoadingOverlay)
{
    Step("a", false);
    Ref<ViewMenuTest::OpeningView> opening = GameObject::New("Opening"_s)->AddComponent<ViewMenuTest::OpeningView>();
    Ref<ViewMenuTest::FinalView> final = GameObject::New("Final"_s)->AddComponent<ViewMenuTest::FinalView>();
    menu->StartCoroutine(menu->MainMenuFlow());
    Frame();
    Frame();
    // The opening view is up and the steps wait for it.
    EXPECT_TRUE(opening->get_IsVisible());
    EXPECT_TRUE(menu->get_IsLoading());
    EXPECT_EQ(StepCalls(), Strings{});
    opening->Close();
    Frame();
    Frame();
    EXPECT_EQ(StepCalls(), (Strings{"run a", "end a"}));
    EXPECT_TRUE(final->get_IsVisible());
    EXPECT_TRUE(menu->get_IsLoading());
    EXPECT_TRUE(menu->get_IsBusy());
    final->Close();
    Frame();
    Frame();
    EXPECT_FALSE(menu->get_IsLoading());
    EXPECT_FALSE(menu->get_IsBusy());

    // RunFollowUp shows the final view again only when the readiness source answers yes.
    menu->set_isStartingGame(true);
    menu->RunFollowUp();
    EXPECT_FALSE(menu->get_isStartingGame());
    Frame();
    EXPECT_FALSE(final->get_IsVisible());
    Ref<ViewMenuTest::ReadySource> ready = GameObject::New("Ready"_s)->AddComponent<ViewMenuTest::ReadySource>();
    menu->readinessSource = ready;
    menu->RunFollowUp();
    Frame();
    EXPECT_TRUE(final->get_IsVisible());
    EXPECT_TRUE(menu->get_IsLoading());
}

TEST_F(MnMainMenuTest, TheViewIsVisibleExactlyInTheMenuState)
{
    for (int32_t s : {1, 2, 3, 2, 4})
    {
        SCOPED_TRACE(s);
        Game::BoundBehaviour::SetApplicationState(s);
        EXPECT_EQ(menu->get_IsVisible(), s == 2);
    }
}

TEST_F(MnMainMenuTest, AwakeTakesTheCampaignMapOfTheStateWithItsCouplings)
{
    state->campaignMapIndex = 1;
    state->campaignSide = 2;
    Ref<GameObject> object = GameObject::New("SecondMenu"_s);
    object->SetActive(false);
    Ref<Game::MnMainMenu> second = object->AddComponent<Game::MnMainMenu>();
    object->SetActive(true);
    EXPECT_EQ(second->get_campaignMap(), 1);
    EXPECT_EQ(state->campaignSide, 1);
    EXPECT_TRUE(second->get_firstFaction());
    EXPECT_EQ(second->get_faction(), 1);
    EXPECT_TRUE(second->get_isMobileBuild());
    EXPECT_EQ(second->get_page(), 0);
    EXPECT_EQ(second->get_fleetBudget(), 400);
    EXPECT_EQ(second->get_difficulty(), 1);
    EXPECT_FALSE(second->get_versionText() == nullptr);
    second->ChooseCampaignMap(2);
    EXPECT_EQ(second->get_faction(), 2);
}
} // namespace
