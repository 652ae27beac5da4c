// Game Center from the script side: the script classes, the internal calls and the delivery, with
// the shell's layer over the platform kit's file-backed service (or none), frame by frame through
// the Game Center phase.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Classes/GameCenter.h"
#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/GameKit/Tests/GameKitTestFiles.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/GameCenterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptAPI/SocialPlatforms/GameCenter/GameCenterPlatform.h"
#include "ScriptAPI/SocialPlatforms/Social.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
namespace SP = QuellinEngine::SocialPlatforms;
namespace GC = QuellinEngine::SocialPlatforms::GameCenter;
using scriptrt::Ref;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

// What the callbacks saw (plain statics: the closures are copied into collected memory).
struct Seen
{
    int calls = 0;
    bool flag = false;
    std::string text;
    int length = -1;
    bool nullArray = false;
};
Seen s_First, s_Second, s_Any;

void Reset()
{
    s_First = Seen();
    s_Second = Seen();
    s_Any = Seen();
}

std::string Utf8(Ref<System::String> text)
{
    return text ? text->ToUTF8() : std::string("(null)");
}

Ref<SP::SuccessCallback> Flag(Seen* seen)
{
    return scriptrt::Lambda([seen](bool ok) {
        ++seen->calls;
        seen->flag = ok;
    });
}

template<class T>
Ref<System::Action1<Ref<scriptrt::Array<Ref<T>>>>> List(Seen* seen)
{
    return scriptrt::Lambda([seen](Ref<scriptrt::Array<Ref<T>>> list) {
        ++seen->calls;
        seen->nullArray = !list;
        seen->length = list ? list->get_Length() : -1;
    });
}

class GameCenterScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Reset();
        m_Folder = std::filesystem::temp_directory_path() / ("quellin-gc-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const std::vector<uint8_t> png = plat_test::OnePixelPng();
        Write("ana.png", std::string(png.begin(), png.end()));
        Write("badge.png", std::string(png.begin(), png.end()));
        Write("gamecenter.json", plat_test::CompleteStateFile());
        GameCenterState::Get().ResetForTests();
        GameCenterState::Get().SetFocusFunction(&IgnoreFocus);
        SetGameCenterPlatformInterface(&GameCenterState::Get());
        // The platform's statics outlive a test: start each from a fresh local user.
        GC::GameCenterPlatform::S().m_LocalUser = nullptr;
        GC::GameCenterPlatform::S().s_AuthenticateCallback = nullptr;
        m_Platform = GC::GameCenterPlatform::New();
    }
    void TearDown() override
    {
        Frames();
        plat::gk::GameCenter::uninstall();
        GameCenterState::Get().ResetForTests();
        GameCenterState::Get().SetFocusFunction(nullptr);
        SetGameCenterPlatformInterface(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    static void IgnoreFocus(bool) {}

    void Write(const std::string& name, const std::string& content)
    {
        FILE* f = std::fopen((m_Folder / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    void Install() { m_Service = plat::gk::GameCenter::install((m_Folder / "gamecenter.json").string()); }

    // Runs Game Center phases until the service and the queue are quiet.
    void Frames(int atMost = 64)
    {
        for (int i = 0; i < atMost; ++i)
        {
            if (m_Service)
                m_Service->waitUntilIdle();
            DeliverQueuedGameCenterCallback();
            if (GetQueuedGameCenterCallbackCount() == 0 && (!m_Service || i > 2))
                break;
        }
    }

    Ref<SP::ISocialLocalUser> SignIn()
    {
        Install();
        Ref<SP::ISocialLocalUser> user = m_Platform->get_localUser();
        m_Platform->Authenticate(user, Flag(&s_Any));
        Frames();
        EXPECT_EQ(s_Any.calls, 1);
        EXPECT_TRUE(s_Any.flag);
        Reset();
        return user;
    }

    std::filesystem::path m_Folder;
    std::shared_ptr<plat::gk::GameCenter> m_Service;
    // Static: the fixture itself lives on the heap, where the collector does not look.
    static inline Ref<GC::GameCenterPlatform> m_Platform;
};

TEST_F(GameCenterScriptTest, WithoutTheServiceSignInFailsAtOnce)
{
    Ref<System::String> error;
    Seen* seen = &s_First;
    Ref<SP::AuthenticateCallback> callback = scriptrt::Lambda([seen](bool ok, Ref<System::String> text) {
        ++seen->calls;
        seen->flag = ok;
        seen->text = Utf8(text);
    });
    m_Platform->Authenticate(m_Platform->get_localUser(), callback);
    EXPECT_EQ(s_First.calls, 1); // at once, no frame needed
    EXPECT_FALSE(s_First.flag);
    EXPECT_EQ(s_First.text, "GameCenter is not supported");
    EXPECT_FALSE(m_Platform->get_localUser()->get_authenticated());
}

TEST_F(GameCenterScriptTest, BeforeSignInRequestsAnswerAtOnce)
{
    LogRecorder log;
    m_Platform->ReportProgress("first"_s, 50.0, Flag(&s_First));
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_FALSE(s_First.flag);
    const size_t afterOne = log.Count("");
    EXPECT_EQ(afterOne, 1u);
    m_Platform->ReportProgress("first"_s, 50.0, nullptr); // only the message
    EXPECT_EQ(log.Count(""), afterOne + 1);
    m_Platform->LoadAchievements(List<SP::SocialAchievement>(&s_Second));
    EXPECT_EQ(s_Second.calls, 1);
    EXPECT_FALSE(s_Second.nullArray);
    EXPECT_EQ(s_Second.length, 0);
}

TEST_F(GameCenterScriptTest, EverySignInCallbackHearsTheAnswerOnce)
{
    Install();
    Ref<SP::ISocialLocalUser> user = m_Platform->get_localUser();
    m_Platform->Authenticate(user, Flag(&s_First));
    m_Platform->Authenticate(user, Flag(&s_Second));
    m_Platform->Authenticate(user, Ref<SP::AuthenticateCallback>()); // joins without a callback
    Frames();
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_TRUE(s_First.flag);
    EXPECT_EQ(s_Second.calls, 1);
    EXPECT_TRUE(s_Second.flag);

    // The answer filled the local user from the native side.
    Ref<SP::SocialLocalUser> local = scriptrt::Cast<SP::SocialLocalUser>(Ref<System::Object>(user));
    EXPECT_TRUE(local->get_authenticated());
    EXPECT_EQ(Utf8(local->get_userName()), "Ana");
    EXPECT_EQ(Utf8(local->get_id()), "G:1");
    EXPECT_TRUE(local->get_underage());
    ASSERT_TRUE(local->get_image());
    EXPECT_EQ(local->get_image()->get_width(), 1); // the photo, not the placeholder
}

TEST_F(GameCenterScriptTest, ProgressScoresAndTheAchievementsViewReachTheFile)
{
    SignIn();
    m_Platform->ReportProgress("second"_s, 100.0, Flag(&s_First));
    m_Platform->ReportScore(4242, "hi"_s, Flag(&s_Second));
    Frames();
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_TRUE(s_First.flag);
    EXPECT_EQ(s_Second.calls, 1);
    EXPECT_TRUE(s_Second.flag);
    // 50 over a cached 60 is refused.
    m_Platform->ReportProgress("first"_s, 50.0, Flag(&s_Any));
    Frames();
    EXPECT_EQ(s_Any.calls, 1);
    EXPECT_FALSE(s_Any.flag);

    m_Platform->ShowAchievementsUI();
    const auto views = m_Service->presentedViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].viewState, 1);

    std::string file;
    ASSERT_EQ(plat::ReadWholeFile((m_Folder / "gamecenter.json").string(), file, 1 << 20, nullptr),
              plat::ReadResult::Ok);
    EXPECT_NE(file.find("\"identifier\": \"second\",\n            \"percentComplete\": 100.0"), std::string::npos)
        << file;
    EXPECT_NE(file.find("\"value\": 4242"), std::string::npos);

    Reset();
    m_Platform->LoadAchievements(List<SP::SocialAchievement>(&s_First));
    Frames();
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_EQ(s_First.length, 2);
}

TEST_F(GameCenterScriptTest, FriendsUsersAndDescriptions)
{
    SignIn();
    m_Platform->LoadFriends(m_Platform->get_localUser(), Flag(&s_First));
    Ref<scriptrt::Array<Ref<System::String>>> ids = scriptrt::Array<Ref<System::String>>::New(2);
    (*ids)[0] = "G:3"_s;
    (*ids)[1] = "G:2"_s;
    m_Platform->LoadUsers(ids, List<SP::SocialUserProfile>(&s_Second));
    m_Platform->LoadAchievementDescriptions(List<SP::SocialAchievementDescription>(&s_Any));
    Frames();
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_TRUE(s_First.flag);
    Ref<SP::SocialLocalUser> local = GC::GameCenterPlatform::S().m_LocalUser;
    ASSERT_EQ(local->get_friends()->get_Length(), 1);
    EXPECT_EQ(Utf8((*local->get_friends())[0]->get_userName()), "Ben");
    EXPECT_EQ(s_Second.length, 2);
    Ref<scriptrt::Array<Ref<SP::SocialUserProfile>>> users = GC::GameCenterPlatform::S().s_users;
    EXPECT_FALSE((*users)[0]->get_isFriend());
    EXPECT_TRUE((*users)[1]->get_isFriend());
    EXPECT_EQ(s_Any.length, 2);
    Ref<scriptrt::Array<Ref<SP::SocialAchievementDescription>>> cache = GC::GameCenterPlatform::S().s_adCache;
    EXPECT_TRUE((*cache)[0]->get_image()); // "badge.png"
    EXPECT_EQ((*cache)[1]->get_points(), 20);

    // An image index equal to the cache length is logged and ignored.
    LogRecorder log;
    GC::GameCenterPlatform::SetAchievementDescriptionImage(nullptr, 2);
    EXPECT_EQ(log.Count(""), 1u);
    EXPECT_TRUE((*cache)[0]->get_image());
}

TEST_F(GameCenterScriptTest, LeaderboardsLoadedTwiceMakeTwoWrappers)
{
    SignIn();
    Ref<SP::SocialLeaderboard> board = m_Platform->CreateLeaderboard();
    board->set_id("hi"_s);
    const int before = GC::GameCenterPlatform::S().m_GcBoards->get_Count();
    m_Platform->LoadScores(Ref<SP::ISocialLeaderboard>(board), Flag(&s_First));
    m_Platform->LoadScores(Ref<SP::ISocialLeaderboard>(board), Flag(&s_Second));
    EXPECT_EQ(GC::GameCenterPlatform::S().m_GcBoards->get_Count(), before + 2);
    Frames();
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_TRUE(s_First.flag);
    EXPECT_EQ(s_Second.calls, 1);
    EXPECT_FALSE(m_Platform->GetLoading(Ref<SP::ISocialLeaderboard>(board)));
    ASSERT_EQ(board->get_scores()->get_Length(), 3);
    EXPECT_EQ((*board->get_scores())[0]->get_value(), 700);
    EXPECT_EQ(board->get_maxRange(), 3u);
    EXPECT_EQ(Utf8(board->get_title()), "High scores");
    EXPECT_EQ(Utf8(board->get_localUserScore()->get_userID()), "G:1");

    // A plain load by id, and a failed one, both answer.
    m_Platform->LoadScores("hi"_s, List<SP::SocialScore>(&s_Any));
    Frames();
    EXPECT_EQ(s_Any.length, 1);
    Reset();
    m_Platform->LoadScores("nope"_s, List<SP::SocialScore>(&s_Any));
    Frames();
    EXPECT_EQ(s_Any.calls, 1);
    EXPECT_EQ(s_Any.length, 0);
}

TEST_F(GameCenterScriptTest, DisposingAnUnloadedLeaderboardOnlyClearsTheField)
{
    Ref<GC::GcLeaderboard> wrapper = GC::GcLeaderboard::New(SP::SocialLeaderboard::New());
    wrapper->Dispose();
    EXPECT_FALSE(wrapper->Loading());
}

TEST_F(GameCenterScriptTest, RecordConversions)
{
    GC::GcScoreData score{};
    score.m_Category = "hi"_s;
    score.m_ValueLow = -1;
    score.m_ValueHigh = 0;
    score.m_Date = 86400;
    EXPECT_EQ(score.ToScore()->get_value(), 4294967295);
    EXPECT_EQ(score.ToScore()->get_date().get_Day(), 2);

    GC::GcAchievementData achievement{};
    achievement.m_Identifier = "a"_s;
    achievement.m_LastReportedDate = 86400;
    const System::DateTime date = achievement.ToAchievement()->get_lastReportedDate();
    EXPECT_EQ(date.get_Year(), 1970);
    EXPECT_EQ(date.get_Month(), 1);
    EXPECT_EQ(date.get_Day(), 2);
    EXPECT_EQ(date.get_Hour(), 0);

    GC::GcUserProfileData profile{};
    profile.userName = "x"_s;
    profile.isFriend = 2;
    EXPECT_FALSE(profile.ToUserProfile()->get_isFriend());
    profile.isFriend = 1;
    EXPECT_TRUE(profile.ToUserProfile()->get_isFriend());

    Ref<SP::SocialLeaderboard> board = SP::SocialLeaderboard::New();
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(board->get_userScope(), SP::SocialUserScope::Global);
    EXPECT_EQ(board->get_timeScope(), SP::SocialTimeScope::AllTime);
    EXPECT_EQ(board->get_scores()->get_Length(), 0);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 0);
    EXPECT_EQ(board->get_localUserScore()->get_rank(), -1);

    Ref<SP::SocialLocalUser> user = SP::SocialLocalUser::New();
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_FALSE(user->get_underage());
    EXPECT_EQ(user->get_friends()->get_Length(), 0);
    EXPECT_EQ(Utf8(user->get_id()), Utf8(SP::PlaceholderUserID()));

    // Friends result 2 is not success.
    GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(Ref<System::Object>(Flag(&s_First)), 2);
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_FALSE(s_First.flag);
}
} // namespace

namespace
{
std::vector<int> s_Order;

GameCenterCall Numbered(int id)
{
    Ref<SP::SuccessCallback> callback = scriptrt::Lambda([id](bool) { s_Order.push_back(id); });
    const auto handle = static_cast<GameCenterCallbackHandle>(
                            ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(callback.object()))) +
                        1;
    return GameCenterCall{"ProgressCallbackWrapper", handle, 0, {1}};
}
} // namespace

// The phase delivers one record at a time in queue order, whether a record was queued before
// the batch it joins was taken, while it is delivered, or by a main-thread task of the same phase;
// uninstalling drops the records still waiting.
TEST_F(GameCenterScriptTest, QueuedRecordsArriveOnePerPhaseInQueueOrder)
{
    GameCenterDelivery& delivery = GetGameCenterScriptDelivery();
    s_Order.clear();
    for (int id = 1; id <= 3; ++id)
        delivery.QueueCallback(Numbered(id));
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 3u);
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order, (std::vector<int>{1}));
    delivery.QueueCallback(Numbered(4));
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 3u);
    DeliverQueuedGameCenterCallback();
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order, (std::vector<int>{1, 2, 3}));
    // A task runs before the phase's record; what it queues waits behind the earlier ones.
    delivery.RunOnMainThread([&delivery] { delivery.QueueCallback(Numbered(5)); });
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order, (std::vector<int>{1, 2, 3, 4}));
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order, (std::vector<int>{1, 2, 3, 4, 5}));
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order.size(), 5u);
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0u);

    // Slots reused after delivery carry the new records, not the old ones. Taken into the batch,
    // the records give their handles back at once; their callbacks survive a collection until
    // delivered, and uninstalling drops the rest.
    const uint32_t handlesBefore = scriptrt::GCHandleCount();
    for (int id = 6; id <= 9; ++id)
        delivery.QueueCallback(Numbered(id));
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order.back(), 6);
    EXPECT_EQ(scriptrt::GCHandleCount(), handlesBefore);
    scriptrt::GCCollect();
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order.back(), 7);
    UninstallGameCenterDelivery();
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0u);
    InstallGameCenterDelivery();
    // Records queued after uninstalling wait for no earlier ones.
    delivery.QueueCallback(Numbered(10));
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 1u);
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_Order.back(), 10);
    EXPECT_EQ(s_Order.size(), 8u);
    EXPECT_EQ(scriptrt::GCHandleCount(), handlesBefore);
}

namespace
{
GameCenterCall FlagCall(Seen* seen, std::vector<GameCenterArgument> arguments)
{
    const auto handle = static_cast<GameCenterCallbackHandle>(
                            ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(Flag(seen).object()))) +
                        1;
    return GameCenterCall{"ProgressCallbackWrapper", handle, 0, std::move(arguments)};
}
} // namespace

// Records passing only result codes (plain or boxed) are delivered without their argument list
// being read again; each must reach the script as the same record called at once does.
TEST_F(GameCenterScriptTest, ResultCodeRecordsArriveAsTheyDoWhenCalledAtOnce)
{
    GameCenterDelivery& delivery = GetGameCenterScriptDelivery();
    const std::vector<std::vector<GameCenterArgument>> cases = {
        {1},
        {0},
        {GameCenterBoxedUInt{1}},
        {GameCenterBoxedUInt{0}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        Reset();
        const GameCenterCall now = FlagCall(&s_First, cases[i]);
        delivery.InvokeNow(now);
        delivery.ReleaseCallback(now.callback);
        delivery.QueueCallback(FlagCall(&s_Second, cases[i]));
        DeliverQueuedGameCenterCallback();
        EXPECT_EQ(s_First.calls, 1);
        EXPECT_EQ(s_Second.calls, 1);
        EXPECT_EQ(s_Second.flag, s_First.flag);
    }
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0u);

    // Slots change hands between records of both kinds: a list of scores, then result codes, then
    // a list again; each delivers its own values.
    Reset();
    auto scores = [](Seen* seen, size_t count) {
        const auto handle = static_cast<GameCenterCallbackHandle>(ScriptingGCHandleNew(
                                reinterpret_cast<ScriptingObjectPtr>(List<SP::SocialScore>(seen).object()))) +
                            1;
        return GameCenterCall{"ScoreLoaderCallbackWrapper",
                              handle,
                              0,
                              {std::vector<GcScoreRecord>(count, GcScoreRecord{"hi", 7, 86400, "7", "G:1", 1})}};
    };
    delivery.QueueCallback(scores(&s_First, 2));
    DeliverQueuedGameCenterCallback();
    delivery.QueueCallback(FlagCall(&s_Second, {1}));
    DeliverQueuedGameCenterCallback();
    delivery.QueueCallback(scores(&s_Any, 3));
    DeliverQueuedGameCenterCallback();
    EXPECT_EQ(s_First.length, 2);
    EXPECT_EQ(s_Second.calls, 1);
    EXPECT_TRUE(s_Second.flag);
    EXPECT_EQ(s_Any.calls, 1);
    EXPECT_EQ(s_Any.length, 3);
}

namespace
{
// A record, made afresh for each way it is sent (the queue takes over its callback handle).
struct RecordCase
{
    const char* name;
    int calls;       // of the callback, either way
    size_t logLines; // either way
    std::function<GameCenterCall(Seen*)> make;
};

GameCenterCall HeldCall(const char* method, Ref<System::Object> callback, std::vector<GameCenterArgument> arguments)
{
    const auto handle = static_cast<GameCenterCallbackHandle>(
                            ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(callback.get()))) +
                        1;
    return GameCenterCall{method, handle, 0, std::move(arguments)};
}

struct Outcome
{
    Seen seen;
    std::vector<std::string> messages;
    std::vector<LogType> types;
    int friends = -1;
};
} // namespace

// A queued record of result codes reaches the script as the same record called at once does: the
// same values, the same callback (or none), and the same log when the callback throws or the
// method is missing.
TEST_F(GameCenterScriptTest, QueuedResultCodesAndTheirFailuresMatchTheCallMadeAtOnce)
{
    GameCenterDelivery& delivery = GetGameCenterScriptDelivery();
    const std::vector<RecordCase> cases = {
        {"success", 1, 0, [](Seen* seen) { return FlagCall(seen, {1}); }},
        {"failure boxed", 1, 0, [](Seen* seen) { return FlagCall(seen, {GameCenterBoxedUInt{0}}); }},
        {"friends result 2", 1, 0,
         [](Seen* seen) { return HeldCall("TriggerFriendsCallbackWrapper", Flag(seen), {2}); }},
        {"a callback that throws", 1, 1,
         [](Seen* seen) {
             Ref<SP::SuccessCallback> thrower = scriptrt::Lambda([seen](bool ok) {
                 ++seen->calls;
                 seen->flag = ok;
                 scriptrt::Throw(System::InvalidOperationException::New("the callback broke"_s));
             });
             return HeldCall("ProgressCallbackWrapper", thrower, {1});
         }},
        {"a callback of another type", 0, 1,
         [](Seen* seen) { return HeldCall("ProgressCallbackWrapper", List<SP::SocialScore>(seen), {1}); }},
        {"a method the class lacks", 0, 1,
         [](Seen* seen) {
             GameCenterCall call = FlagCall(seen, {1});
             call.method = "NoSuchWrapper";
             return call;
         }},
        {"the reset callback", 1, 0,
         [](Seen* seen) {
             GC::GameCenterPlatform::S().s_ResetAchievements = Flag(seen);
             return GameCenterCall{"TriggerResetAchievementCallback", 0, 0, {1}};
         }},
        {"no callback, one code", 0, 0,
         [](Seen*) {
             return GameCenterCall{"ClearFriends", 0, 0, {3}};
         }},
    };
    auto outcome = [](const LogRecorder& log, const Seen& seen) {
        Outcome o;
        o.seen = seen;
        for (const LogRecorder::Line& line : log.lines)
        {
            o.messages.push_back(line.message);
            o.types.push_back(line.type);
        }
        Ref<scriptrt::Array<Ref<SP::SocialUserProfile>>> friends = GC::GameCenterPlatform::S().s_friends;
        o.friends = friends ? friends->get_Length() : -1;
        return o;
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        GC::GameCenterPlatform::S().s_friends = nullptr;
        Outcome now;
        {
            LogRecorder log;
            const GameCenterCall call = c.make(&s_First);
            delivery.InvokeNow(call);
            delivery.ReleaseCallback(call.callback);
            now = outcome(log, s_First);
        }
        GC::GameCenterPlatform::S().s_friends = nullptr;
        Outcome queued;
        {
            LogRecorder log;
            delivery.QueueCallback(c.make(&s_Second));
            DeliverQueuedGameCenterCallback();
            queued = outcome(log, s_Second);
        }
        EXPECT_EQ(now.seen.calls, c.calls);
        EXPECT_EQ(now.messages.size(), c.logLines) << testing::PrintToString(now.messages);
        EXPECT_EQ(queued.seen.calls, now.seen.calls);
        EXPECT_EQ(queued.seen.flag, now.seen.flag);
        EXPECT_EQ(queued.seen.length, now.seen.length);
        EXPECT_EQ(queued.messages, now.messages);
        EXPECT_EQ(queued.types, now.types);
        EXPECT_EQ(queued.friends, now.friends);
    }
    // The last case's code reached the script both ways.
    ASSERT_TRUE(GC::GameCenterPlatform::S().s_friends);
    EXPECT_EQ(GC::GameCenterPlatform::S().s_friends->get_Length(), 3);
    GC::GameCenterPlatform::S().s_ResetAchievements = nullptr;
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0u);
}

// A request made without a callback is answered all the same: the wrapper is passed no callback
// (null), not its first value in the callback's place.
TEST_F(GameCenterScriptTest, RequestsWithoutACallbackAreAnsweredQuietly)
{
    SignIn();
    LogRecorder log;
    m_Platform->ReportProgress("second"_s, 100.0, nullptr);
    m_Platform->ReportScore(4242, "hi"_s, nullptr);
    // Lists pass the general way.
    m_Platform->LoadAchievements(nullptr);
    m_Platform->LoadScores("hi"_s, nullptr);
    Frames();
    // The lists' wrappers print what they received; nothing fails.
    for (const LogRecorder::Line& line : log.lines)
        EXPECT_EQ(line.type, kLogTypeLog) << line.message;
    EXPECT_EQ(log.Count(kLogTypeLog, "G:1 - 4242"), 1u);
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0u);
    // The requests were made: the next reports with callbacks hear of them.
    m_Platform->ReportScore(4243, "hi"_s, Flag(&s_First));
    Frames();
    EXPECT_EQ(s_First.calls, 1);
    EXPECT_TRUE(s_First.flag);
}
