// The notice views: display times by text length, formats and sounds by kind, dismissal with its
// callback, warnings and errors of the log forwarded while the view lives only with the developer
// switch (and never again while a forwarded notice is delivered), and the network and player notices with their shared
// sound interval.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/DataBinding/NoticeViews.h"
#include "Game/DataBinding/Tests/SoundWorld.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Exception.h"

namespace
{
using DataBindingSound::SoundWorld;
using Game::Audio2D;
using Game::EventAggregator;
using Game::MnNetworkNotices;
using Game::MnNoticeView;
using Game::MnPlayerNotices;
using Game::NoticeMessage;
using Game::NoticePlayer;
using Game::PlayerJoinedEvent;
using Game::PlayerLeftEvent;
using QuellinEngine::AudioClip;
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

// What a subscriber heard: "kind:text" per notice.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

class NoticeFixture : public SoundWorld
{
protected:
    void SetUp() override
    {
        SoundWorld::SetUp();
        Heard().clear();
        Ref<GameObject> listener = GameObject::New("Listener"_s);
        listener->AddComponent<Audio2D>();
    }
    void TearDown() override
    {
        view = nullptr;
        listener = nullptr;
        for (Ref<AudioClip>& sound : sounds)
            sound = nullptr;
        SoundWorld::TearDown();
    }
    // A subscriber of its own (a handler without a target receives nothing).
    static void Listen()
    {
        listener = scriptrt::New<System::Object>();
        EventAggregator::Subscribe(
            Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object> m) {
                Ref<NoticeMessage> notice = scriptrt::Cast<NoticeMessage>(m);
                Heard().push_back(std::to_string(notice->kind) + ":" +
                                  (notice->text == nullptr ? "<null>" : notice->text->ToUTF8()));
            }))),
            scriptrt::typeof<NoticeMessage>(), listener);
    }
    static inline Ref<System::Object> listener;
    // A view with a sound for each of kinds 1-4 (index = kind).
    void MakeView()
    {
        view = GameObject::New("Notices"_s)->AddComponent<MnNoticeView>();
        for (int kind = 1; kind <= 4; ++kind)
            sounds[kind] = Tone("notice" + std::to_string(kind), 0.3);
        view->infoSound = sounds[1];
        view->warningSound = sounds[2];
        view->errorSound = sounds[3];
        view->successSound = sounds[4];
    }
    static inline Ref<MnNoticeView> view;
    static inline Ref<AudioClip> sounds[5];
};

class MnNoticeViewTest : public NoticeFixture
{
};

TEST_F(MnNoticeViewTest, EachNoticeStaysForItsTextsTimeAndPlaysItsKindsSound)
{
    MakeView();
    struct Case
    {
        int32_t kind;
        int length;     // characters
        double seconds; // shown this long
    };
    const Case cases[] = {
        {NoticeMessage::KindInfo, 100, 6.0},
        {NoticeMessage::KindInfo, 10, 3.0},
        {NoticeMessage::KindWarning, 10, 3.0},
        {NoticeMessage::KindError, 60, 3.6},
        {NoticeMessage::KindSuccess, 5, 3.0},
        {NoticeMessage::KindMessage, 10, 3.0},
        {7, 10, 3.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.length));
        const std::string text(c.length, 'x');
        NoticeMessage::Publish(c.kind, String::FromUTF8(text), nullptr);
        ASSERT_EQ(view->notices->get_Count(), 1);
        // Kinds 1-4 are formatted (over an empty prefix the text itself) and sound once.
        EXPECT_EQ(view->notices->get_Item(0)->text->ToUTF8(), text);
        Step();
        for (int kind = 1; kind <= 4; ++kind)
            EXPECT_EQ(Playing(sounds[kind]), kind == c.kind ? 1 : 0) << kind;
        Step(0.1, int((c.seconds - 0.1) / 0.1 - 0.5));
        EXPECT_EQ(view->notices->get_Count(), 1) << "still shown just before its time";
        Step(0.1, 2);
        EXPECT_EQ(view->notices->get_Count(), 0);
        Step(0.1, 4); // its sound ends
    }
}

TEST_F(MnNoticeViewTest, DismissRunsTheCallbackOnceAndTheTimerFindsNothingLater)
{
    MakeView();
    static int closed;
    closed = 0;
    NoticeMessage::Message("Tap to continue"_s, scriptrt::Lambda([] { ++closed; }));
    NoticeMessage::Info("Stays"_s);
    ASSERT_EQ(view->notices->get_Count(), 2);
    Ref<NoticeMessage> first = view->notices->get_Item(0);
    view->Dismiss(first);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(view->notices->get_Count(), 1);
    EXPECT_EQ(view->notices->get_Item(0)->text->ToUTF8(), "Stays");
    Step(0.1, 35); // both timers end
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(view->notices->get_Count(), 0);
}

// The log is the developer's: a view made without the developer switch shows none of it, not
// even its errors; one made with it turns warnings and errors into notices while it lives.
TEST_F(MnNoticeViewTest, WarningsAndErrorsOfTheLogBecomeNoticesOnlyWithTheDeveloperSwitch)
{
    Listen();
    QuellinEngine::PlayerPrefs::DeleteKey(MnNoticeView::LogNoticesKey());
    MakeView();
    {
        LogRecorder log;
        Debug::LogWarning("Low ammunition"_s);
        Debug::LogError("Failed getting triangles. Submesh 2 has no indices."_s);
        EXPECT_TRUE(Heard().empty());
    }
    QuellinEngine::Object::DestroyImmediate(view->get_gameObject());
    // As the command line gives it (text), and as a script stores it (a number).
    QuellinEngine::PlayerPrefs::SetInt(MnNoticeView::LogNoticesKey(), 1);
    EXPECT_TRUE(MnNoticeView::LogNoticesRequested());
    QuellinEngine::PlayerPrefs::SetString(MnNoticeView::LogNoticesKey(), "1"_s);
    MakeView();
    struct Case
    {
        const char* name;
        void (*log)();
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"warning", [] { Debug::LogWarning("Low ammunition"_s); }, {"2:Low ammunition"}},
        {"error", [] { Debug::LogError("Turret jammed"_s); }, {"3:Turret jammed"}},
        {"message", [] { Debug::Log("Turn 4"_s); }, {}},
        {"exception", [] { Debug::LogException(scriptrt::New<System::InvalidOperationException>()); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Heard().clear();
        LogRecorder log;
        c.log();
        EXPECT_EQ(Heard(), c.heard);
    }
    QuellinEngine::Object::DestroyImmediate(view->get_gameObject());
    Heard().clear();
    LogRecorder log;
    Debug::LogWarning("After the view"_s);
    EXPECT_TRUE(Heard().empty());
    QuellinEngine::PlayerPrefs::DeleteKey(MnNoticeView::LogNoticesKey());
}

// A subscriber that itself reports an error for every notice (a failing notice path): the notice
// is delivered once, the error raised inside its delivery is not forwarded (which would go on until
// the stack ran out).
int brokenCalls;
TEST_F(MnNoticeViewTest, WhatIsLoggedWhileAForwardedNoticeIsDeliveredIsNotForwardedAgain)
{
    brokenCalls = 0;
    QuellinEngine::PlayerPrefs::SetString(MnNoticeView::LogNoticesKey(), "1"_s);
    MakeView();
    QuellinEngine::PlayerPrefs::DeleteKey(MnNoticeView::LogNoticesKey());
    Listen();
    EventAggregator::Subscribe(
        Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object>) {
            ++brokenCalls;
            // What the engine's log would hand the view for an error
            // logged here (the engine itself drops a line logged
            // inside its own log callback; another path may not).
            MnNoticeView::ForwardLogMessage("The notice list is broken"_s, ""_s, QuellinEngine::LogType::Error);
        }))),
        scriptrt::typeof<NoticeMessage>(), scriptrt::New<System::Object>());
    LogRecorder log;
    Debug::LogWarning("Harbour full"_s);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"2:Harbour full"}));
    EXPECT_EQ(brokenCalls, 1);
    // The guard is down again once the delivery ended.
    Heard().clear();
    Debug::LogError("Second"_s);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"3:Second"}));
}

TEST_F(MnNoticeViewTest, TheTestNoticesPublishFiveOfTheKindsInRange)
{
    Listen();
    MnNoticeView::PublishTestNotices();
    ASSERT_EQ(Heard().size(), 5u);
    for (const std::string& notice : Heard())
    {
        EXPECT_GE(notice[0], '0');
        EXPECT_LE(notice[0], '4');
        EXPECT_EQ(notice.find(":Test notice at "), 1u) << notice;
    }
}

TEST_F(MnNoticeViewTest, TheConsolesNoticeCommandsLastAsLongAsTheView)
{
    using CommandConsole::Console;
    MakeView();
    Listen();
    struct Case
    {
        const char* line;
        const char* answer;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"notice 3 \"The harbour is full\"", "ok", {"3:The harbour is full"}},
        {"notice 0 plain", "ok", {"0:plain"}},
        {"notice 5 beyond", nullptr, {}},
        {"notice -1 below", nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        Heard().clear();
        const std::string answer = Console::Execute(String::FromUTF8(c.line))->ToUTF8();
        if (c.answer != nullptr)
            EXPECT_EQ(answer, c.answer);
        else
            EXPECT_EQ(answer.rfind("failed: ", 0), 0u) << answer; // a kind outside 0-4
        EXPECT_EQ(Heard(), c.heard);
    }
    Heard().clear();
    EXPECT_EQ(Console::Execute("testnotices"_s)->ToUTF8(), "ok");
    EXPECT_EQ(Heard().size(), 5u);
    // Gone with the view: the commands are unknown again.
    GameObject::DestroyImmediate(view->get_gameObject());
    EXPECT_FALSE(Console::HasCommand("notice"_s));
    EXPECT_FALSE(Console::HasCommand("testnotice"_s));
}

class MnNetworkNoticesTest : public NoticeFixture
{
};

TEST_F(MnNetworkNoticesTest, EachEventPublishesItsTextAndPlaysItsSound)
{
    Listen();
    Ref<MnNetworkNotices> network = GameObject::New("Network"_s)->AddComponent<MnNetworkNotices>();
    sounds[1] = Tone("eventA", 0.3);
    sounds[2] = Tone("eventB", 0.3);
    network->eventSoundA = sounds[1];
    network->eventSoundB = sounds[2];
    struct Case
    {
        const char* name;
        bool show;
        bool play;
        void (*raise)(MnNetworkNotices*);
        std::vector<std::string> heard;
        int soundA, soundB;
    };
    const Case cases[] = {
        {"A", true, true, [](MnNetworkNotices* n) { n->OnEventA(); }, {"0:Connected to the room server."}, 1, 0},
        {"B lost",
         true,
         true,
         [](MnNetworkNotices* n) { n->OnEventB(true); },
         {"0:The connection to the room server was lost."},
         0,
         1},
        {"B closed",
         true,
         false,
         [](MnNetworkNotices* n) { n->OnEventB(false); },
         {"0:Disconnected from the room server."},
         0,
         0},
        {"quiet", false, true, [](MnNetworkNotices* n) { n->OnConnectedToMaster(); }, {}, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Heard().clear();
        network->showNotices = c.show;
        network->playSounds = c.play;
        c.raise(network.get());
        Step();
        EXPECT_EQ(Heard(), c.heard);
        EXPECT_EQ(Playing(sounds[1]), c.soundA);
        EXPECT_EQ(Playing(sounds[2]), c.soundB);
        Step(0.1, 5);
    }
}

class MnPlayerNoticesTest : public NoticeFixture
{
};

TEST_F(MnPlayerNoticesTest, OtherPlayersJoiningAndLeavingAreNoticedAndShareOneSoundInterval)
{
    Listen();
    Ref<MnPlayerNotices> players = GameObject::New("Players"_s)->AddComponent<MnPlayerNotices>();
    sounds[1] = Tone("join", 1.5);
    sounds[2] = Tone("leave", 1.5);
    players->joinSound = sounds[1];
    players->leaveSound = sounds[2];
    Step(0.1, 12); // past the first interval after start-up
    auto player = [](const char* name, bool local) {
        Ref<NoticePlayer> entry = NoticePlayer::New();
        entry->Name = String::FromUTF8(name);
        entry->IsLocal = local;
        return entry;
    };
    auto join = [&](Ref<NoticePlayer> entry) {
        Ref<PlayerJoinedEvent> event = PlayerJoinedEvent::New();
        event->Player = entry;
        EventAggregator::Publish(event);
    };
    auto leave = [&](Ref<NoticePlayer> entry) {
        Ref<PlayerLeftEvent> event = PlayerLeftEvent::New();
        event->Player = entry;
        EventAggregator::Publish(event);
    };
    join(player("Astrid", false));
    Step(0.1, 3);
    join(player("Bjorn", false)); // 0.3 s later: heard, not sounded
    leave(player("Astrid", false));
    join(player("Me", true)); // the local player: ignored
    join(nullptr);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"0:Astrid joined the game.", "0:Bjorn joined the game.",
                                                 "0:Astrid left the game."}));
    Step();
    EXPECT_EQ(Playing(sounds[1]), 1);
    EXPECT_EQ(Playing(sounds[2]), 0);
    Step(0.1, 8); // the interval has passed
    leave(player("Bjorn", false));
    Step();
    EXPECT_EQ(Playing(sounds[2]), 1);
}
} // namespace
