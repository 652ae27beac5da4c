#include "Classes/GameCenter.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"
#include "Kits/SystemShell/GameKit/Tests/GameKitTestFiles.h"

namespace
{
// Records every call the layer makes of the engine, as the engine would see them; main-thread
// tasks wait until the test pumps them (the Game Center phase).
class RecordingDelivery : public GameCenterDelivery
{
public:
    struct Entry
    {
        std::string method;
        bool queued = false;
        GameCenterCallbackHandle callback = 0;
        GameCenterLeaderboardHandle leaderboard = 0;
        std::vector<GameCenterArgument> arguments;
    };

    void InvokeNow(const GameCenterCall& call) override { add(call, false); }
    void QueueCallback(GameCenterCall call) override { add(call, true); }
    void RunOnMainThread(std::function<void()> task) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Tasks.push_back(std::move(task));
    }
    int32_t CreateTexture(int32_t width, int32_t height, const std::vector<uint8_t>* png) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (std::this_thread::get_id() != m_MainThread)
            ++texturesOffMain;
        sizes.push_back({width, height, png != nullptr});
        return ++m_NextTexture;
    }
    void ReleaseCallback(GameCenterCallbackHandle callback) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        released.push_back(callback);
    }
    void ReleaseLeaderboard(GameCenterLeaderboardHandle) override {}

    // Runs main-thread tasks and waits for the service until both are quiet.
    void pump(plat::gk::GameCenter* service)
    {
        for (;;)
        {
            if (service)
                service->waitUntilIdle();
            std::deque<std::function<void()>> tasks;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                tasks.swap(m_Tasks);
            }
            if (tasks.empty())
                return;
            for (auto& task : tasks)
                task();
        }
    }

    std::vector<Entry> entries()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Entries;
    }
    std::vector<Entry> named(const std::string& method)
    {
        std::vector<Entry> result;
        for (const Entry& e : entries())
            if (e.method == method)
                result.push_back(e);
        return result;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Entries.clear();
        released.clear();
        sizes.clear();
    }

    struct Size
    {
        int32_t width, height;
        bool fromPng;
    };
    std::vector<Size> sizes;
    std::vector<GameCenterCallbackHandle> released;
    int texturesOffMain = 0;

private:
    void add(const GameCenterCall& call, bool queued)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Entries.push_back(Entry{call.method, queued, call.callback, call.leaderboard, call.arguments});
    }

    std::mutex m_Lock;
    std::vector<Entry> m_Entries;
    std::deque<std::function<void()>> m_Tasks;
    std::thread::id m_MainThread = std::this_thread::get_id();
    int32_t m_NextTexture = 100;
};

int32_t IntArg(const RecordingDelivery::Entry& e, size_t i)
{
    return std::get<int32_t>(e.arguments.at(i));
}
GameCenterText TextArg(const RecordingDelivery::Entry& e, size_t i)
{
    return std::get<GameCenterText>(e.arguments.at(i));
}

std::vector<bool> g_Focus;
void RecordFocus(bool focused)
{
    g_Focus.push_back(focused);
}

class GameCenterLayerTest : public plat_test::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::vector<uint8_t> png = plat_test::OnePixelPng();
        writeFile("ana.png", std::string(png.begin(), png.end()));
        writeFile("badge.png", std::string(png.begin(), png.end()));
        writeFile("gamecenter.json", plat_test::CompleteStateFile());
        gc().ResetForTests();
        gc().SetDelivery(&m_Delivery);
        gc().SetFocusFunction(&RecordFocus);
        g_Focus.clear();
    }
    void TearDown() override
    {
        plat::gk::GameCenter::uninstall();
        gc().SetDelivery(nullptr);
        gc().SetFocusFunction(nullptr);
        gc().ResetForTests();
        TempFolderTest::TearDown();
    }

    static GameCenterState& gc() { return GameCenterState::Get(); }
    void pump() { m_Delivery.pump(m_Service.get()); }

    void install() { m_Service = plat::gk::GameCenter::install(path("gamecenter.json")); }
    void signIn()
    {
        install();
        gc().Authenticate();
        pump();
        ASSERT_TRUE(gc().Authenticated());
        m_Delivery.clear();
    }

    plat_test::LogCapture m_Log;
    RecordingDelivery m_Delivery;
    std::shared_ptr<plat::gk::GameCenter> m_Service;
};

TEST_F(GameCenterLayerTest, WithoutTheServiceEverythingAnswersEmpty)
{
    gc().Authenticate();
    gc().LoadFriends(7);
    gc().LoadAchievements(8);
    gc().ReportProgress("first", 10, 9);
    gc().ShowAchievementsUI();
    pump();
    auto auth = m_Delivery.named("AuthenticateCallbackWrapper");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_FALSE(auth[0].queued);
    EXPECT_EQ(IntArg(auth[0], 0), 0);
    EXPECT_EQ(TextArg(auth[0], 1), GameCenterText("GameCenter is not supported"));
    EXPECT_FALSE(gc().Authenticated());
    EXPECT_EQ(gc().UserName(), "");
    EXPECT_FALSE(gc().Underage());
    EXPECT_NE(gc().UserImage(), 0); // the placeholder
    EXPECT_EQ(m_Delivery.sizes.back().width, 76);
    auto achievements = m_Delivery.named("AchievementCallbackWrapper");
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_TRUE(std::get<std::vector<GcAchievementRecord>>(achievements[0].arguments[0]).empty());
    EXPECT_EQ(IntArg(m_Delivery.named("ProgressCallbackWrapper").at(0), 0), 0);
    EXPECT_TRUE(g_Focus.empty());
    // The lookup is made once: a service installed later is not seen.
    install();
    EXPECT_FALSE(gc().GameKitAvailable());
}

TEST_F(GameCenterLayerTest, SignInStoresThePhotoAndQueuesSuccess)
{
    install();
    gc().Authenticate();
    pump();
    auto auth = m_Delivery.named("AuthenticateCallbackWrapper");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_TRUE(auth[0].queued);
    EXPECT_EQ(IntArg(auth[0], 0), 1);
    EXPECT_FALSE(TextArg(auth[0], 1).has_value());
    EXPECT_EQ(gc().UserName(), "Ana");
    EXPECT_EQ(gc().UserID(), "G:1");
    EXPECT_TRUE(gc().Underage());
    ASSERT_EQ(m_Delivery.sizes.size(), 1u);
    EXPECT_TRUE(m_Delivery.sizes[0].fromPng);
    EXPECT_EQ(gc().UserImage(), 101); // the stored photo, no new texture
    EXPECT_EQ(m_Delivery.sizes.size(), 1u);

    // Authenticating again answers at once.
    m_Delivery.clear();
    gc().Authenticate();
    auth = m_Delivery.named("AuthenticateCallbackWrapper");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_FALSE(auth[0].queued);
    EXPECT_EQ(IntArg(auth[0], 0), 1);
    EXPECT_EQ(m_Delivery.texturesOffMain, 0);
}

TEST_F(GameCenterLayerTest, ABadFileFailsTheSignInWithItsText)
{
    writeFile("gamecenter.json", R"({"localPlayer": {"playerID": "G:1"}, "players": [{"playerID": "G:1"}]})");
    install();
    gc().Authenticate();
    pump();
    auto auth = m_Delivery.named("AuthenticateCallbackWrapper");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_TRUE(auth[0].queued);
    EXPECT_EQ(IntArg(auth[0], 0), 0);
    EXPECT_EQ(TextArg(auth[0], 1), GameCenterText("gamecenter.json: players[0].playerID: duplicate id \"G:1\""));
}

TEST_F(GameCenterLayerTest, FriendsAreListedWithPhotosThenTriggered)
{
    signIn();
    gc().LoadFriends(5);
    pump();
    const auto entries = m_Delivery.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].method, "ClearFriends");
    EXPECT_EQ(IntArg(entries[0], 0), 1);
    EXPECT_EQ(entries[1].method, "SetFriends");
    const auto& record = std::get<GcUserProfileRecord>(entries[1].arguments[0]);
    EXPECT_EQ(record.userName, "Ben");
    EXPECT_EQ(record.isFriend, 1);
    EXPECT_NE(record.image, 0);
    EXPECT_EQ(entries[2].method, "SetFriendImage");
    EXPECT_EQ(entries[3].method, "TriggerFriendsCallbackWrapper");
    EXPECT_TRUE(entries[3].queued);
    EXPECT_EQ(entries[3].callback, 5u);
    EXPECT_EQ(IntArg(entries[3], 0), 1);
    EXPECT_EQ(m_Delivery.texturesOffMain, 0);
}

TEST_F(GameCenterLayerTest, ZeroFriendsClearThenCompleteAtOnce)
{
    writeFile("gamecenter.json", R"({"localPlayer": {"playerID": "G:1"}, "players": [{"playerID": "G:2"}]})");
    signIn();
    gc().LoadFriends(5);
    pump();
    const auto entries = m_Delivery.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].method, "ClearFriends");
    EXPECT_EQ(IntArg(entries[0], 0), 0);
    EXPECT_EQ(entries[1].method, "TriggerFriendsCallbackWrapper");
}

TEST_F(GameCenterLayerTest, EmptyOrNullUserListsOnlyTrigger)
{
    signIn();
    gc().LoadUsers(std::nullopt, 3);
    gc().LoadUsers(std::vector<std::string>{}, 4);
    pump();
    const auto entries = m_Delivery.entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& e : entries)
    {
        EXPECT_EQ(e.method, "TriggerUsersCallbackWrapper");
        EXPECT_TRUE(e.queued);
    }
    EXPECT_TRUE(m_Delivery.named("ClearUsers").empty());
}

TEST_F(GameCenterLayerTest, UsersTakeFriendshipFromTheFriendList)
{
    signIn();
    gc().LoadUsers(std::vector<std::string>{"G:3", "G:2"}, 3);
    pump();
    auto users = m_Delivery.named("SetUser");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(std::get<GcUserProfileRecord>(users[0].arguments[0]).isFriend, 0);
    EXPECT_EQ(std::get<GcUserProfileRecord>(users[1].arguments[0]).isFriend, 1);
    EXPECT_EQ(IntArg(users[1], 1), 1);
    // Cy has no photo: the placeholder is set for him.
    EXPECT_EQ(m_Delivery.named("SetUserImage").size(), 2u);
    EXPECT_EQ(m_Delivery.named("TriggerUsersCallbackWrapper").size(), 1u);
}

// Two overlapping user loads: each batch counts its own photos and completes once.
TEST_F(GameCenterLayerTest, OverlappingPhotoBatchesCompleteOnceEach)
{
    signIn();
    gc().LoadUsers(std::vector<std::string>{"G:2", "G:3"}, 11);
    gc().LoadUsers(std::vector<std::string>{"G:1"}, 12);
    pump();
    auto triggers = m_Delivery.named("TriggerUsersCallbackWrapper");
    ASSERT_EQ(triggers.size(), 2u);
    std::vector<GameCenterCallbackHandle> handles{triggers[0].callback, triggers[1].callback};
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(handles, (std::vector<GameCenterCallbackHandle>{11, 12}));
    // Every image of a batch arrives before its trigger.
    const auto entries = m_Delivery.entries();
    size_t imagesBefore11 = 0;
    for (const auto& e : entries)
    {
        if (e.method == "TriggerUsersCallbackWrapper" && e.callback == 11)
            break;
        imagesBefore11 += e.method == "SetUserImage";
    }
    EXPECT_GE(imagesBefore11, 2u);
    EXPECT_EQ(m_Delivery.texturesOffMain, 0);
}

TEST_F(GameCenterLayerTest, DescriptionsWithImagesThenOneTrigger)
{
    signIn();
    gc().LoadAchievementDescriptions(21);
    pump();
    auto clear = m_Delivery.named("ClearAchievementDescriptions");
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(IntArg(clear[0], 0), 2);
    auto set = m_Delivery.named("SetAchievementDescription");
    ASSERT_EQ(set.size(), 2u);
    const auto& second = std::get<GcAchievementDescriptionRecord>(set[1].arguments[0]);
    EXPECT_EQ(second.identifier, "second");
    EXPECT_EQ(second.hidden, 1);
    EXPECT_EQ(second.points, 20);
    EXPECT_EQ(second.image, 0);
    // Only "first" has an image.
    auto images = m_Delivery.named("SetAchievementDescriptionImage");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(IntArg(images[0], 1), 0);
    auto trigger = m_Delivery.named("TriggerAchievementDescriptionCallback");
    ASSERT_EQ(trigger.size(), 1u);
    EXPECT_EQ(trigger[0].callback, 21u);
}

TEST_F(GameCenterLayerTest, AchievementsAnswerAtOnceAndFillTheCache)
{
    signIn();
    gc().LoadAchievements(31);
    pump();
    auto answer = m_Delivery.named("AchievementCallbackWrapper");
    ASSERT_EQ(answer.size(), 1u);
    const auto& list = std::get<std::vector<GcAchievementRecord>>(answer[0].arguments[0]);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].identifier, "first");
    EXPECT_EQ(list[0].percentCompleted, 60.0);
    EXPECT_EQ(list[0].completed, 0);
    EXPECT_EQ(list[0].lastReportedDate, 86400);
    EXPECT_EQ(m_Delivery.released, (std::vector<GameCenterCallbackHandle>{31}));
    EXPECT_TRUE(m_Log.contains("Nr 0: first - 0 - 86400"));
}

TEST_F(GameCenterLayerTest, ProgressGoesThroughTheCache)
{
    struct Case
    {
        const char* name;
        double cached; // below 0: not in the file
        double reported;
        int32_t success;
        double stored; // in the file afterwards
    };
    const Case cases[] = {
        {"50 over a cached 60 sends nothing", 60, 50, 0, 60},      {"60 over a cached 60 sends nothing", 60, 60, 0, 60},
        {"100 over a cached 100 sends nothing", 100, 100, 0, 100}, {"70 over 60 is sent", 60, 70, 1, 70},
        {"an uncached identifier is sent", -1, 25, 1, 25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string file = R"({"localPlayer": {"playerID": "G:1"}, "achievements": [)";
        if (c.cached >= 0)
            file += R"({"identifier": "a", "percentComplete": )" + std::to_string(c.cached) + "}";
        file += "]}";
        writeFile("gamecenter.json", file);
        gc().ResetForTests();
        signIn();
        // The first report fetches the achievements before deciding.
        gc().ReportProgress("a", c.reported, 41);
        pump();
        auto answer = m_Delivery.named("ProgressCallbackWrapper");
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_TRUE(answer[0].queued);
        EXPECT_EQ(answer[0].callback, 41u);
        EXPECT_EQ(IntArg(answer[0], 0), c.success);
        std::vector<plat::gk::Achievement> stored;
        m_Service->loadAchievements([&](std::vector<plat::gk::Achievement> l, plat::gk::ErrorPtr) { stored = l; });
        m_Service->waitUntilIdle();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].percentComplete, c.stored);
    }
}

TEST_F(GameCenterLayerTest, ResetEmptiesTheCacheSoReportsGoOutAgain)
{
    signIn();
    gc().ReportProgress("first", 100, 1);
    pump();
    gc().ResetAllAchievements();
    pump();
    auto reset = m_Delivery.named("TriggerResetAchievementCallback");
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(IntArg(reset[0], 0), 1);
    gc().ReportProgress("first", 100, 2);
    pump();
    auto answers = m_Delivery.named("ProgressCallbackWrapper");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(IntArg(answers[1], 0), 1);
}

TEST_F(GameCenterLayerTest, ViewsAreRecordedAndTakeFocus)
{
    signIn();
    gc().ShowAchievementsUI();
    EXPECT_TRUE(gc().IsShowingView());
    gc().GameCenterViewControllerDidFinish();
    gc().ShowSpecificLeaderboardUI("hi", 1);
    const auto views = m_Service->presentedViews();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].viewState, 1);
    EXPECT_TRUE(views[0].dismissed);
    EXPECT_EQ(views[1].viewState, 0);
    EXPECT_EQ(views[1].leaderboardIdentifier, "hi");
    EXPECT_EQ(views[1].timeScope, 1);
    EXPECT_EQ(g_Focus, (std::vector<bool>{false, true, false}));
}

TEST_F(GameCenterLayerTest, ScoresReportAndPlainLoads)
{
    signIn();
    gc().ReportScore(1234, "hi", 51);
    gc().ReportScore(1, "nope", 52);
    gc().LoadScores("hi", 53);
    gc().LoadScores("nope", 54);
    pump();
    auto reported = m_Delivery.named("ScoreCallbackWrapper");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(IntArg(reported[0], 0), 1);
    EXPECT_EQ(IntArg(reported[1], 0), 0);
    auto loads = m_Delivery.named("ScoreLoaderCallbackWrapper");
    ASSERT_EQ(loads.size(), 2u);
    const auto& best = std::get<std::vector<GcScoreRecord>>(loads[0].arguments[0]);
    ASSERT_EQ(best.size(), 1u); // range (1, 1)
    EXPECT_EQ(best[0].value, 1234);
    EXPECT_EQ(best[0].playerID, "G:1");
    EXPECT_EQ(best[0].rank, 1);
    // A failed plain load still answers, with an empty array.
    EXPECT_TRUE(std::get<std::vector<GcScoreRecord>>(loads[1].arguments[0]).empty());
    EXPECT_TRUE(m_Log.contains("Failed to load scores"));
}

TEST_F(GameCenterLayerTest, LeaderboardRequests)
{
    signIn();
    // Without user identifiers: the global list with the scopes and range given.
    gc().LeaderboardLoadScores(61, "hi", 2, 2, std::nullopt, 0, 2, 62);
    pump();
    EXPECT_FALSE(gc().LeaderboardLoading(61));
    auto entries = m_Delivery.entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].method, "SetScores");
    EXPECT_EQ(entries[0].leaderboard, 61u);
    const auto& scores = std::get<std::vector<GcScoreRecord>>(entries[0].arguments[0]);
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0].rank, 2);
    EXPECT_EQ(entries[1].method, "SetLocalScore");
    EXPECT_EQ(std::get<GcScoreRecord>(entries[1].arguments[0]).playerID, "G:1");
    EXPECT_EQ(entries[2].method, "SetMaxRange");
    EXPECT_EQ(std::get<GameCenterBoxedUInt>(entries[2].arguments[0]).value, 3u);
    EXPECT_EQ(entries[3].method, "SetTitle");
    EXPECT_EQ(TextArg(entries[3], 0), GameCenterText("High scores"));
    EXPECT_EQ(entries[4].method, "LeaderboardCallbackWrapper");
    EXPECT_TRUE(entries[4].queued);
    EXPECT_EQ(IntArg(entries[4], 0), 1);

    // With user identifiers only their scores; unknown ones are logged and the list is global.
    m_Delivery.clear();
    gc().LeaderboardLoadScores(61, "hi", 1, 10, std::vector<std::string>{"G:3"}, 0, 2, 63);
    gc().LeaderboardLoadScores(64, "hi", 1, 10, std::vector<std::string>{"nobody"}, 0, 2, 65);
    gc().LeaderboardLoadScores(66, "gone", 1, 10, std::nullopt, 0, 2, 67);
    pump();
    auto set = m_Delivery.named("SetScores");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(std::get<std::vector<GcScoreRecord>>(set[0].arguments[0]).size(), 1u);
    EXPECT_EQ(std::get<std::vector<GcScoreRecord>>(set[1].arguments[0]).size(), 3u);
    EXPECT_TRUE(m_Log.contains("Failed to init leaderboard with player ids"));
    auto done = m_Delivery.named("LeaderboardCallbackWrapper");
    ASSERT_EQ(done.size(), 3u);
    for (const auto& e : done)
        EXPECT_EQ(IntArg(e, 0), e.callback == 67u ? 0 : 1) << e.callback;

    gc().LeaderboardDispose(61);
    EXPECT_FALSE(gc().LeaderboardLoading(61));
}
} // namespace
