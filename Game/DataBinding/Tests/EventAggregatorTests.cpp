// The event aggregator: type matching, exclusion, retention with and without replacement,
// SubscribeAll and its refusals, iterator handlers on behaviours and on the coroutine handler,
// and a throwing handler stopping the publish.
#include <gtest/gtest.h>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/Tests/DataBindingFixtures.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace DataBindingTest
{
class INotice : public scriptrt::Interface
{
    SCRIPT_INTERFACE(INotice);
};

class Notice : public System::Object, public INotice
{
    SCRIPT_CLASS(Notice, System::Object);

public:
    Ref<System::String> text;
    static Ref<Notice> Make(const char* t)
    {
        auto n = Notice::New();
        n->text = System::String::FromUTF8(t);
        return n;
    }
};

class LanguageChanged : public System::Object // [Retain(true)]
{
    SCRIPT_CLASS(LanguageChanged, System::Object);

public:
    Ref<System::String> text;
};

class Achievement : public System::Object // [Retain]
{
    SCRIPT_CLASS(Achievement, System::Object);

public:
    Ref<System::String> text;
};

std::string TextOf(Ref<System::Object> message)
{
    if (auto n = scriptrt::As<Notice>(message); n != nullptr)
        return n->text->ToUTF8();
    if (auto l = scriptrt::As<LanguageChanged>(message); l != nullptr)
        return l->text->ToUTF8();
    if (auto a = scriptrt::As<Achievement>(message); a != nullptr)
        return a->text->ToUTF8();
    return "?";
}

class Listener : public Game::ObservableBehaviour
{
    SCRIPT_CLASS(Listener, Game::ObservableBehaviour);

public:
    Ref<System::String> tag;
    bool refuse;
    void OnNotice(Ref<Notice> notice) // [Handler]
    {
        if (refuse)
            scriptrt::Throw(System::InvalidOperationException::New("refused"_s));
        Journal().push_back(tag->ToUTF8() + ":" + TextOf(notice));
    }
    void OnAny(Ref<INotice> notice) { Journal().push_back(tag->ToUTF8() + ":any " + TextOf(notice)); }
    void OnLanguage(Ref<LanguageChanged> change) { Journal().push_back(tag->ToUTF8() + ":" + TextOf(change)); }
    void OnAchievement(Ref<Achievement> a) { Journal().push_back(tag->ToUTF8() + ":" + TextOf(a)); }
    void TwoParameters(Ref<Notice>, int32_t) {}                      // [Handler], refused
    Ref<System::Collections::IEnumerator> Slowly(Ref<Notice> notice) // [Handler]
    {
        Journal().push_back(tag->ToUTF8() + ":slow start " + TextOf(notice));
        co_yield nullptr;
        Journal().push_back(tag->ToUTF8() + ":slow end " + TextOf(notice));
    }
};
} // namespace DataBindingTest

SCRIPT_REFLECT(DataBindingTest::INotice, "Game");
SCRIPT_REFLECT(DataBindingTest::Notice, "Game", SCRIPT_FIELD(text), SCRIPT_IMPLEMENTS(DataBindingTest::INotice));
SCRIPT_REFLECT(DataBindingTest::LanguageChanged, "Game", SCRIPT_FIELD(text), SCRIPT_ATTR(Game::RetainAttribute, true));
SCRIPT_REFLECT(DataBindingTest::Achievement, "Game", SCRIPT_FIELD(text), SCRIPT_ATTR(Game::RetainAttribute));
SCRIPT_REFLECT(DataBindingTest::Listener, "Game", SCRIPT_FIELD(tag), SCRIPT_FIELD(refuse),
               SCRIPT_METHOD(OnNotice, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_METHOD(OnAny),
               SCRIPT_METHOD(OnLanguage), SCRIPT_METHOD(OnAchievement),
               SCRIPT_METHOD(TwoParameters, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(Slowly, SCRIPT_ATTR(Game::HandlerAttribute)));

namespace
{
using namespace DataBindingTest;
using Game::EventAggregator;
using QuellinEngine::GameObject;
using Strings = std::vector<std::string>;

class EventAggregatorTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        Journal().clear();
    }
    void TearDown() override
    {
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
        FrameWorld::TearDown();
    }
    static Ref<Listener> Make(const char* tag)
    {
        Ref<Listener> l = GameObject::New(System::String::FromUTF8(tag))->AddComponent<Listener>();
        l->tag = System::String::FromUTF8(tag);
        return l;
    }
};
} // namespace

TEST_F(EventAggregatorTest, TypedSubscribersMatchTheTypeItsBasesAndInterfacesAndExclusionSkipsATarget)
{
    Ref<Listener> a = Make("a");
    Ref<Listener> b = Make("b");
    EventAggregator::Subscribe<Notice>(scriptrt::Bind<&Listener::OnNotice>(a));
    EventAggregator::Subscribe<INotice>(scriptrt::Bind<&Listener::OnAny>(b));
    EventAggregator::Subscribe<Notice>(scriptrt::Bind<&Listener::OnNotice>(b));
    EventAggregator::Publish(Notice::Make("one"));
    EventAggregator::Publish(Notice::Make("two"), Ref<System::Object>(b));
    EXPECT_EQ(Journal(), (Strings{"a:one", "b:any one", "b:one", "a:two"}));
    EXPECT_TRUE(EventAggregator::IsSubscribed<Notice>(scriptrt::Bind<&Listener::OnNotice>(a)));

    EventAggregator::Unsubscribe(
        Ref<System::Delegate>(Ref<System::Action1<Ref<Notice>>>(scriptrt::Bind<&Listener::OnNotice>(a))));
    EventAggregator::UnsubscribeAll(b);
    EXPECT_EQ(EventAggregator::SubscriptionCount(), 0);
}

TEST_F(EventAggregatorTest, RetainedMessagesReachLaterSubscribersAtOnce)
{
    Ref<Listener> early = Make("early");
    EventAggregator::Subscribe<LanguageChanged>(scriptrt::Bind<&Listener::OnLanguage>(early));
    for (const char* language : {"en", "de", "fr"})
    {
        auto change = LanguageChanged::New();
        change->text = System::String::FromUTF8(language);
        EventAggregator::Publish(change);
    }
    EXPECT_EQ(EventAggregator::RetainedCount<LanguageChanged>(), 1); // replaced each time
    Journal().clear();
    Ref<Listener> late = Make("late");
    EventAggregator::Subscribe<LanguageChanged>(scriptrt::Bind<&Listener::OnLanguage>(late));
    EXPECT_EQ(Journal(), (Strings{"late:fr"}));

    // Without replacement: the same object once, different objects all, in publish order.
    auto first = Achievement::New();
    first->text = "first"_s;
    auto second = Achievement::New();
    second->text = "second"_s;
    EventAggregator::Publish(first);
    EventAggregator::Publish(first);
    EventAggregator::Publish(second);
    EXPECT_EQ(EventAggregator::RetainedCount<Achievement>(), 2);
    Journal().clear();
    EventAggregator::Subscribe<Achievement>(scriptrt::Bind<&Listener::OnAchievement>(late));
    EXPECT_EQ(Journal(), (Strings{"late:first", "late:second"}));

    // A null-target handler hears retained messages on subscription, nothing from a plain publish.
    Journal().clear();
    EventAggregator::Subscribe(Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda(
                                   [](Ref<System::Object> m) { Journal().push_back("static:" + TextOf(m)); }))),
                               scriptrt::typeof<Achievement>(), nullptr);
    EventAggregator::Publish(second);
    EXPECT_EQ(Journal(), (Strings{"static:first", "static:second", "late:second"}));
    EventAggregator::RemoveRetained(scriptrt::typeof<Achievement>());
    EXPECT_EQ(EventAggregator::RetainedCount<Achievement>(), 0);
}

TEST_F(EventAggregatorTest, SubscribeAllTakesOneParameterHandlersAndRunsIteratorsOnTheHandler)
{
    Ref<Listener> view = Make("view");
    LogRecorder log;
    EventAggregator::SubscribeAll(view);
    EXPECT_EQ(log.Count(kLogTypeError, "TwoParameters"), 1u);
    EXPECT_EQ(EventAggregator::SubscriptionCount(), 2); // OnNotice and Slowly
    EventAggregator::Publish(Notice::Make("n"));
    EXPECT_EQ(Journal(), (Strings{"view:n", "view:slow start n"}));
    // Its coroutine runs on the coroutine handler, so it survives the view.
    QuellinEngine::Object::DestroyImmediate(view->get_gameObject());
    Frame();
    EXPECT_EQ(Journal().back(), "view:slow end n");
}

TEST_F(EventAggregatorTest, IteratorHandlersOfADestroyedBehaviourRunOnTheCoroutineHandler)
{
    Ref<Listener> alive = Make("alive");
    Ref<Listener> gone = Make("gone");
    using Routine = System::Func2<Ref<Notice>, Ref<System::Collections::IEnumerator>>;
    EventAggregator::SubscribeRoutine<Notice>(Ref<Routine>(scriptrt::Bind<&Listener::Slowly>(alive)));
    EventAggregator::SubscribeRoutine<Notice>(Ref<Routine>(scriptrt::Bind<&Listener::Slowly>(gone)));
    QuellinEngine::Object::DestroyImmediate(gone->get_gameObject());
    EventAggregator::Publish(Notice::Make("x"));
    Frame();
    Strings journal = Journal();
    EXPECT_EQ(journal, (Strings{"alive:slow start x", "gone:slow start x", "alive:slow end x", "gone:slow end x"}));
}

TEST_F(EventAggregatorTest, AThrowingHandlerStopsThePublishAndTheRetention)
{
    Ref<Listener> first = Make("first");
    Ref<Listener> second = Make("second");
    first->refuse = true;
    EventAggregator::Subscribe<Notice>(scriptrt::Bind<&Listener::OnNotice>(first));
    EventAggregator::Subscribe<Notice>(scriptrt::Bind<&Listener::OnNotice>(second));
    EXPECT_EQ(FoundationTest::RaisedClass([] { EventAggregator::Publish(Notice::Make("n")); }),
              "System.InvalidOperationException");
    EXPECT_TRUE(Journal().empty());

    auto achievement = Achievement::New();
    achievement->text = "a"_s;
    EventAggregator::Subscribe(
        Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda(
            [](Ref<System::Object>) { scriptrt::Throw(System::InvalidOperationException::New("no"_s)); }))),
        scriptrt::typeof<Achievement>(), Ref<System::Object>(first));
    EXPECT_EQ(FoundationTest::RaisedClass([&] { EventAggregator::Publish(achievement); }),
              "System.InvalidOperationException");
    EXPECT_EQ(EventAggregator::RetainedCount<Achievement>(), 0);
}
