// Bound behaviours and menu views: the flag setters and their notifications, errors as notices,
// ShowAndWait, the one-time start and application state 4 stopping a running operation.
#include <gtest/gtest.h>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/MenuViewBase.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/DataBinding/Tests/DataBindingFixtures.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace MenuViewTest
{
using scriptrt::Ref;

// Counts its hooks; Operate runs a busy operation until it is stopped.
class FleetMenuFixture : public Game::MenuViewBase
{
    SCRIPT_CLASS(FleetMenuFixture, Game::MenuViewBase);

public:
    int32_t shows;
    int32_t showRoutines;
    int32_t hides;
    int32_t starts;
    int32_t startRoutines;
    int32_t operationSteps;
    void OnShow() override { ++shows; }
    void OnHide() override { ++hides; }
    void OnStart() override { ++starts; }
    Ref<System::Collections::IEnumerator> ShowRoutine() override
    {
        ++showRoutines;
        return OneFrame();
    }
    Ref<System::Collections::IEnumerator> StartRoutine() override
    {
        ++startRoutines;
        return OneFrame();
    }
    Ref<System::Collections::IEnumerator> Operate()
    {
        Ref<FleetMenuFixture> self(this);
        self->set_IsBusy(true);
        while (true)
        {
            ++self->operationSteps;
            co_yield nullptr;
        }
    }
};
} // namespace MenuViewTest

SCRIPT_REFLECT(MenuViewTest::FleetMenuFixture, "Game", SCRIPT_FIELD(shows), SCRIPT_FIELD(showRoutines),
               SCRIPT_FIELD(hides), SCRIPT_FIELD(starts), SCRIPT_FIELD(startRoutines), SCRIPT_FIELD(operationSteps),
               SCRIPT_METHOD(Operate));

namespace
{
using DataBindingTest::ChangeRecorder;
using DataBindingTest::Journal;
using Game::BoundBehaviour;
using Game::EventAggregator;
using Game::NoticeMessage;
using MenuViewTest::FleetMenuFixture;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using Strings = std::vector<std::string>;

class MenuViewBaseTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        Journal().clear();
        view = GameObject::New("Fleet"_s)->AddComponent<FleetMenuFixture>();
        recorder = ChangeRecorder::Make("v");
        view->add_PropertyChanged(scriptrt::Bind<&ChangeRecorder::OnChanged>(recorder));
    }
    void TearDown() override
    {
        view = nullptr;
        recorder = nullptr;
        FrameWorld::TearDown();
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
        BoundBehaviour::set_ApplicationState(0);
    }

    Ref<FleetMenuFixture> view;
    Ref<ChangeRecorder> recorder;
};

TEST_F(MenuViewBaseTest, AwakeJoinsTheServicesAndDestroyLeavesThem)
{
    EXPECT_TRUE(view->get_IsInitialized());
    EXPECT_TRUE(Game::ServiceContainer::Resolve<FleetMenuFixture>().object() == view.object());
    EXPECT_EQ(EventAggregator::SubscriptionCount(), 2); // the two application-state handlers
    QuellinEngine::Object::DestroyImmediate(view->get_gameObject());
    EXPECT_EQ(EventAggregator::SubscriptionCount(), 0);
    EXPECT_TRUE(Game::ServiceContainer::Resolve<FleetMenuFixture>() == nullptr);
}

TEST_F(MenuViewBaseTest, FlagSettersNotifyOnlyChangesAndIsReadyFollowsVisibleAndLoading)
{
    struct Step
    {
        const char* name;
        void (*act)(FleetMenuFixture*);
        Strings notified;
    };
    const Step steps[] = {
        {"load while hidden",
         [](FleetMenuFixture* v) { v->set_IsLoading(true); },
         {"v:IsLoading=True", "v:IsReady=False"}},
        {"show while loading",
         [](FleetMenuFixture* v) { v->set_IsVisible(true); },
         {"v:IsVisible=True", "v:IsReady=False"}},
        {"show again", [](FleetMenuFixture* v) { v->set_IsVisible(true); }, {}},
        {"loaded", [](FleetMenuFixture* v) { v->set_IsLoading(false); }, {"v:IsLoading=False", "v:IsReady=True"}},
        {"busy", [](FleetMenuFixture* v) { v->set_IsBusy(true); }, {"v:IsBusy=True"}},
        {"busy again", [](FleetMenuFixture* v) { v->set_IsBusy(true); }, {}},
        {"status", [](FleetMenuFixture* v) { v->set_StatusText("Docked"_s); }, {"v:StatusText=Docked"}},
        {"same status", [](FleetMenuFixture* v) { v->set_StatusText(System::String::FromUTF8("Docked")); }, {}},
        {"close", [](FleetMenuFixture* v) { v->Close(); }, {"v:IsVisible=False", "v:IsReady=False"}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        Journal().clear();
        s.act(view.get());
        EXPECT_EQ(Journal(), s.notified);
    }
    EXPECT_EQ(view->shows, 1);
    EXPECT_EQ(view->showRoutines, 1);
    EXPECT_EQ(view->hides, 1);
}

TEST_F(MenuViewBaseTest, EveryNonEmptyErrorIsANoticeAndAnEmptyOneClearsTheText)
{
    std::vector<std::string> notices;
    EventAggregator::Subscribe(Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(
                                   scriptrt::Lambda([&notices](Ref<System::Object> m) {
                                       auto n = scriptrt::Cast<NoticeMessage>(m);
                                       notices.push_back(std::to_string(n->kind) + ":" + n->text->ToUTF8());
                                   }))),
                               scriptrt::typeof<NoticeMessage>(), scriptrt::New<System::Object>());
    view->set_ErrorMessage("Reef ahead"_s);
    view->set_ErrorMessage("Reef ahead"_s);
    EXPECT_EQ(notices, (Strings{"3:Reef ahead", "3:Reef ahead"}));
    Journal().clear();
    view->set_ErrorMessage(System::String::Empty());
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(Journal(), (Strings{"v:ErrorMessage="}));
    EXPECT_EQ(view->get_ErrorMessage()->ToUTF8(), "");
}

TEST_F(MenuViewBaseTest, ShowAndWaitEndsAtTheStepAfterTheViewIsClosed)
{
    Ref<System::Collections::IEnumerator> wait = view->ShowAndWait();
    EXPECT_TRUE(wait->MoveNext());
    EXPECT_TRUE(view->get_IsVisible());
    EXPECT_TRUE(wait->MoveNext());
    view->Close();
    EXPECT_FALSE(wait->MoveNext());
}

TEST_F(MenuViewBaseTest, TheFirstStateOfOneOrMoreStartsTheViewOnce)
{
    struct Case
    {
        int32_t state;
        int32_t starts;
    };
    const Case cases[] = {{0, 0}, {-1, 0}, {1, 1}, {2, 1}, {1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        BoundBehaviour::SetApplicationState(c.state);
        EXPECT_EQ(BoundBehaviour::get_ApplicationState(), c.state);
        EXPECT_EQ(view->starts, c.starts);
        EXPECT_EQ(view->startRoutines, c.starts);
        EXPECT_EQ(view->get_IsStarted(), c.starts > 0);
    }
}

TEST_F(MenuViewBaseTest, StateFourStopsARunningOperationAndClearsTheFlags)
{
    view->Open();
    view->set_IsLoading(true);
    view->StartCoroutine(view->Operate());
    Frame();
    int32_t steps = view->operationSteps;
    ASSERT_GT(steps, 0);
    ASSERT_TRUE(view->get_IsBusy());
    BoundBehaviour::SetApplicationState(4);
    EXPECT_FALSE(view->get_IsVisible());
    EXPECT_FALSE(view->get_IsLoading());
    EXPECT_FALSE(view->get_IsBusy());
    Frame();
    Frame();
    EXPECT_EQ(view->operationSteps, steps);
}
} // namespace
