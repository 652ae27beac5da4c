#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"
#include "Kits/SystemShell/GameKit/GameKit.h"
#include "Kits/SystemShell/GameKit/Tests/GameKitTestFiles.h"

using namespace plat::gk;

namespace
{
class GameCenterTest : public plat_test::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::vector<uint8_t> png = plat_test::OnePixelPng();
        writeFile("ana.png", std::string(png.begin(), png.end()));
        writeFile("badge.png", std::string(png.begin(), png.end()));
        writeFile("gamecenter.json", plat_test::CompleteStateFile());
    }
    void TearDown() override
    {
        GameCenter::uninstall();
        TempFolderTest::TearDown();
    }

    std::shared_ptr<GameCenter> installSignedIn()
    {
        auto gc = GameCenter::install(path("gamecenter.json"));
        gc->setClock([] { return 1000000.0; });
        ErrorPtr error = Error{"not called"};
        gc->authenticate([&](ErrorPtr e) { error = e; });
        gc->waitUntilIdle();
        EXPECT_FALSE(error.has_value()) << error->localizedDescription;
        return gc;
    }

    plat_test::LogCapture m_Log;
};

TEST_F(GameCenterTest, AbsentUntilInstalled)
{
    EXPECT_FALSE(plat::Frameworks::load("GameKit"));
    GameCenter::install(path("gamecenter.json"));
    EXPECT_TRUE(plat::Frameworks::load("GameKit"));
    EXPECT_FALSE(plat::Frameworks::load("StoreKit"));
    GameCenter::uninstall();
    EXPECT_FALSE(plat::Frameworks::load("GameKit"));
}

TEST_F(GameCenterTest, SignInGivesIdentityAndCompletesOnTheWorker)
{
    auto gc = GameCenter::install(path("gamecenter.json"));
    EXPECT_FALSE(gc->isAuthenticated());
    EXPECT_EQ(gc->alias(), "");
    std::thread::id completionThread;
    gc->authenticate([&](ErrorPtr) { completionThread = std::this_thread::get_id(); });
    gc->waitUntilIdle();
    EXPECT_NE(completionThread, std::this_thread::get_id());
    EXPECT_TRUE(gc->isAuthenticated());
    EXPECT_EQ(gc->alias(), "Ana");
    EXPECT_EQ(gc->playerID(), "G:1");
    EXPECT_TRUE(gc->isUnderage());
}

// Every bad file makes the sign-in fail with the file and field named; nothing crashes.
TEST_F(GameCenterTest, BadFilesFailTheSignInNamingFileAndField)
{
    struct Case
    {
        const char* content; // null: no file
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "gamecenter.json: file not found"},
        {"{ not json", "gamecenter.json: (document): not JSON"},
        {"[1, 2]", "gamecenter.json: (document): must be an object"},
        {"{}", "gamecenter.json: localPlayer: missing"},
        {R"({"localPlayer": {"playerID": 5}})", "gamecenter.json: localPlayer.playerID: must be a string"},
        {R"({"localPlayer": {"playerID": "G:1", "underage": "no"}})",
         "gamecenter.json: localPlayer.underage: must be true or false"},
        {R"({"localPlayer": {"playerID": "G:1"}, "players": {}})", "gamecenter.json: players: must be an array"},
        {R"({"localPlayer": {"playerID": "G:1"}, "players": [{"playerID": "G:2"}, {"playerID": "G:2"}]})",
         "gamecenter.json: players[1].playerID: duplicate id \"G:2\""},
        {R"({"localPlayer": {"playerID": "G:1"}, "players": [{"playerID": "G:1"}]})",
         "gamecenter.json: players[0].playerID: duplicate id \"G:1\""},
        {R"({"localPlayer": {"playerID": "G:1"}, "achievements": [{"identifier": "a", "percentComplete": -5}]})",
         "gamecenter.json: achievements[0].percentComplete: must be between 0 and 100"},
        {R"({"localPlayer": {"playerID": "G:1"}, "achievements": [{"identifier": "a"}, {"identifier": "a"}]})",
         "gamecenter.json: achievements[1].identifier: duplicate id \"a\""},
        {R"({"localPlayer": {"playerID": "G:1", "photo": "gone.png"}})",
         "gamecenter.json: localPlayer.photo: file \"gone.png\" does not exist"},
        {R"({"localPlayer": {"playerID": "G:1"}, "leaderboards": [{"identifier": "x", "scores": [{"playerID": "G:1", "value": 1.5}]}]})",
         "gamecenter.json: leaderboards[0].scores[0].value: must be a whole number"},
        {R"({"localPlayer": {"playerID": "G:1", "alias": "\ude00"}})",
         "gamecenter.json: localPlayer.alias: must be valid UTF-8 text"},
        {R"({"localPlayer": {"playerID": "G:1"}, "achievementDescriptions": [{"identifier": ""}]})",
         "gamecenter.json: achievementDescriptions[0].identifier: must not be empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        std::remove(path("gamecenter.json").c_str());
        if (c.content)
            writeFile("gamecenter.json", c.content);
        auto gc = GameCenter::install(path("gamecenter.json"));
        ErrorPtr error;
        gc->authenticate([&](ErrorPtr e) { error = e; });
        gc->waitUntilIdle();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->localizedDescription.rfind(c.expected, 0), 0u) << error->localizedDescription;
        EXPECT_FALSE(gc->isAuthenticated());
    }
}

TEST_F(GameCenterTest, RefusedSignInPassesTheFilesErrorText)
{
    writeFile("gamecenter.json",
              R"({"localPlayer": {"playerID": "G:1", "authenticated": false, "error": "No network"}})");
    auto gc = GameCenter::install(path("gamecenter.json"));
    ErrorPtr error;
    gc->authenticate([&](ErrorPtr e) { error = e; });
    gc->waitUntilIdle();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription, "No network");
}

TEST_F(GameCenterTest, QueriesBeforeSignInFail)
{
    auto gc = GameCenter::install(path("gamecenter.json"));
    ErrorPtr a, b;
    gc->loadAchievements([&](std::vector<Achievement> list, ErrorPtr e) {
        a = e;
        EXPECT_TRUE(list.empty());
    });
    gc->reportScores({Score{"hi", 5}}, [&](ErrorPtr e) { b = e; });
    gc->waitUntilIdle();
    EXPECT_TRUE(a.has_value());
    EXPECT_TRUE(b.has_value());
}

TEST_F(GameCenterTest, PlayersFriendsAndPhotos)
{
    auto gc = installSignedIn();
    std::vector<Player> friends, users;
    ErrorPtr usersError, unknownError;
    gc->loadFriendPlayers([&](std::vector<Player> p, ErrorPtr) { friends = p; });
    gc->loadPlayersForIdentifiers({"G:3", "nobody", "G:2"}, [&](std::vector<Player> p, ErrorPtr e) {
        users = p;
        usersError = e;
    });
    gc->loadPlayersForIdentifiers({"nobody"}, [&](std::vector<Player>, ErrorPtr e) { unknownError = e; });
    std::optional<Image> photo, missing;
    ErrorPtr missingError;
    gc->loadPhoto(gc->localPlayer(), [&](std::optional<Image> i, ErrorPtr) { photo = i; });
    gc->loadPhoto(Player{"G:3", "Cy"}, [&](std::optional<Image> i, ErrorPtr e) {
        missing = i;
        missingError = e;
    });
    gc->waitUntilIdle();
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].alias, "Ben");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].playerID, "G:3");
    EXPECT_FALSE(users[0].isFriend);
    EXPECT_TRUE(users[1].isFriend);
    EXPECT_FALSE(usersError.has_value());
    EXPECT_TRUE(unknownError.has_value());
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->width, 1);
    EXPECT_EQ(photo->png, plat_test::OnePixelPng());
    EXPECT_FALSE(missing.has_value());
    EXPECT_TRUE(missingError.has_value());
}

TEST_F(GameCenterTest, ReportedProgressNeverGoesBackAndIsWrittenBack)
{
    auto gc = installSignedIn();
    ErrorPtr error = Error{"unset"};
    gc->reportAchievements({Achievement{"first", 40.0}, Achievement{"second", 100.0}}, [&](ErrorPtr e) { error = e; });
    gc->waitUntilIdle();
    EXPECT_FALSE(error.has_value());
    std::vector<Achievement> list;
    gc->loadAchievements([&](std::vector<Achievement> l, ErrorPtr) { list = l; });
    gc->waitUntilIdle();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].percentComplete, 60.0); // 40 does not lower 60
    EXPECT_EQ(list[0].lastReportedDate, 86400.0);
    EXPECT_EQ(list[1].identifier, "second");
    EXPECT_TRUE(list[1].isCompleted());
    EXPECT_EQ(list[1].lastReportedDate, 1000000.0);

    // A fresh substitute on the same file sees the report; photos stay relative.
    const std::string written = readFile("gamecenter.json");
    EXPECT_NE(written.find("\"photo\": \"ana.png\""), std::string::npos);
    auto again = GameCenter::install(path("gamecenter.json"));
    EXPECT_EQ(again->loadError(), "");
    again->authenticate(nullptr);
    again->loadAchievements([&](std::vector<Achievement> l, ErrorPtr) { list = l; });
    again->waitUntilIdle();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].percentComplete, 100.0);

    again->resetAchievements(nullptr);
    again->loadAchievements([&](std::vector<Achievement> l, ErrorPtr) { list = l; });
    again->waitUntilIdle();
    EXPECT_TRUE(list.empty());
}

TEST_F(GameCenterTest, ScoresKeepTheBestAndRank)
{
    auto gc = installSignedIn();
    ErrorPtr unknown;
    gc->reportScores({Score{"hi", 900}}, nullptr);
    gc->reportScores({Score{"hi", 100}}, nullptr); // lower: the 900 stays
    gc->reportScores({Score{"nope", 1}}, [&](ErrorPtr e) { unknown = e; });
    LeaderboardResult all, friends, range, players;
    LeaderboardRequest request;
    request.identifier = "hi";
    gc->loadScores(request, [&](LeaderboardResult r, ErrorPtr) { all = r; });
    request.playerScope = PlayerScope::FriendsOnly;
    gc->loadScores(request, [&](LeaderboardResult r, ErrorPtr) { friends = r; });
    request.playerScope = PlayerScope::Global;
    request.location = 2;
    request.length = 1;
    gc->loadScores(request, [&](LeaderboardResult r, ErrorPtr) { range = r; });
    request = LeaderboardRequest{"hi"};
    request.restrictToPlayers = true;
    request.playerIDs = {"G:3"};
    gc->loadScores(request, [&](LeaderboardResult r, ErrorPtr) { players = r; });
    gc->waitUntilIdle();

    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->localizedDescription, "The leaderboard \"nope\" does not exist.");
    ASSERT_EQ(all.scores.size(), 3u);
    EXPECT_EQ(all.title, "High scores");
    EXPECT_EQ(all.maxRange, 3u);
    EXPECT_EQ(all.scores[0].playerID, "G:1");
    EXPECT_EQ(all.scores[0].value, 900);
    EXPECT_EQ(all.scores[0].formattedValue, "900");
    EXPECT_EQ(all.scores[1].formattedValue, "700 pts");
    EXPECT_EQ(all.scores[2].rank, 3);
    ASSERT_TRUE(all.localPlayerScore.has_value());
    EXPECT_EQ(all.localPlayerScore->rank, 1);
    EXPECT_EQ(friends.maxRange, 2u); // Ana and Ben
    ASSERT_EQ(range.scores.size(), 1u);
    EXPECT_EQ(range.scores[0].playerID, "G:2");
    EXPECT_EQ(range.scores[0].rank, 2);
    ASSERT_EQ(players.scores.size(), 1u);
    EXPECT_EQ(players.scores[0].playerID, "G:3");
    EXPECT_FALSE(players.localPlayerScore.has_value());
    EXPECT_NE(readFile("gamecenter.json").find("\"value\": 900"), std::string::npos);
}

TEST_F(GameCenterTest, TimeScopesFollowTheClock)
{
    auto gc = installSignedIn(); // now = 1,000,000 s
    LeaderboardResult today, week;
    LeaderboardRequest request{"hi", TimeScope::Today};
    gc->loadScores(request, [&](LeaderboardResult r, ErrorPtr) { today = r; });
    request.timeScope = TimeScope::Week;
    gc->loadScores(request, [&](LeaderboardResult r, ErrorPtr) { week = r; });
    gc->waitUntilIdle();
    EXPECT_EQ(today.maxRange, 1u); // only Ana's at 999,000
    EXPECT_EQ(week.maxRange, 1u);  // the others are from the first hour of 1970
}

TEST_F(GameCenterTest, ViewsAreRecorded)
{
    auto gc = installSignedIn();
    gc->presentView(ViewRecord{1});
    gc->presentView(ViewRecord{0, "hi", 1});
    gc->dismissTopView();
    const auto views = gc->presentedViews();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].viewState, 1);
    EXPECT_FALSE(views[0].dismissed);
    EXPECT_EQ(views[1].leaderboardIdentifier, "hi");
    EXPECT_TRUE(views[1].dismissed);
}

// Numbers read with full precision: a zero written with a huge exponent is zero.
TEST_F(GameCenterTest, AZeroWithAHugeExponentReadsAsZero)
{
    std::string text = plat_test::CompleteStateFile();
    const std::string written = "\"percentComplete\": 60";
    text.replace(text.find(written), written.size(), "\"percentComplete\": 0e308");
    FileContents contents;
    std::string error;
    ASSERT_TRUE(ReadGameCenterFile(text, "f.json", m_Root, contents, &error)) << error;
    ASSERT_EQ(contents.achievements.size(), 1u);
    EXPECT_EQ(contents.achievements[0].percentComplete, 0.0);
}

TEST_F(GameCenterTest, WrittenFileReadsBackTheSame)
{
    FileContents first, second;
    std::string error;
    ASSERT_TRUE(ReadGameCenterFile(plat_test::CompleteStateFile(), "f.json", m_Root, first, &error)) << error;
    const std::string text = WriteGameCenterFile(first, m_Root);
    ASSERT_TRUE(ReadGameCenterFile(text, "f.json", m_Root, second, &error)) << error;
    EXPECT_EQ(WriteGameCenterFile(second, m_Root), text);
}
} // namespace
