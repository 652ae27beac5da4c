#pragma once
// plat::gk: the social-platform service the engine's Game Center layer talks to. The platform
// has none, so it is absent unless the player is started with "-gamecenter fake[:FILE]", which
// installs a substitute backed by a JSON file: the local player, the other players, the
// achievement descriptions, the player's achievements and the leaderboards with their scores.
//
//     plat::gk::GameCenter::install("/tmp/c/Library/gamecenter.json");  // "-gamecenter fake"
//     plat::Frameworks::load("GameKit");                                 // now true
//     auto gc = plat::gk::GameCenter::current();
//     gc->authenticate([](plat::gk::ErrorPtr error) { ... });             // on the worker
//
// Every completion runs on the service's own worker thread ("GameKitWorker"), in the order the
// requests were made, as the platform's run on threads of their own. Reported progress and
// scores (and a reset) are written back to the file atomically after the change. A file that is
// missing or wrong is not an error at install: authentication then fails with a text naming the
// file and the field ("gamecenter.json: players[1].playerID: duplicate id \"G:2\"").
//
// The file (every field optional unless said):
//     { "localPlayer": { "playerID": "G:1" (required), "alias": "Ana", "underage": false,
//                        "photo": "ana.png", "authenticated": true, "error": "text" },
//       "players": [ { "playerID" (required), "alias", "friend": true, "photo" } ],
//       "achievementDescriptions": [ { "identifier" (required), "title", "achievedDescription",
//                        "unachievedDescription", "hidden", "maximumPoints", "image" } ],
//       "achievements": [ { "identifier" (required), "percentComplete" (0..100), "hidden",
//                        "lastReportedDate" (seconds since 1970) } ],
//       "leaderboards": [ { "identifier" (required), "title",
//                        "scores": [ { "playerID" (required), "value", "date",
//                                      "formattedValue" } ] } ] }
// Photos and images are PNG files, relative paths taken from the file's folder. With
// "authenticated": false the sign-in fails with "error" (or "The user canceled the sign-in").
//
// The view controllers the platform would show are recorded (presentedViews), since there is
// nothing to show them on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{
class OperationQueue;

// System frameworks loaded at run time: "GameKit" while the substitute is installed, and "Metal"
// while a test has switched the recording Metal kit on (mtl::SetFrameworkInstalled).
class Frameworks
{
public:
    static bool load(const char* name);
};

namespace gk
{
struct Error
{
    std::string localizedDescription;
};
using ErrorPtr = std::optional<Error>;

// A decoded image's size in points and its PNG representation.
struct Image
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> png;
};

struct Player
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
    std::string photoPath{}; // absolute; empty: no photo
};

struct LocalPlayer
{
    Player player;
    bool underage = false;
    bool signInSucceeds = true;
    std::string signInError;
};

struct AchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
    std::string imagePath; // absolute; empty: no image
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    double lastReportedDate = 0.0; // seconds since 1970
    bool showsCompletionBanner = false;
    bool isCompleted() const { return percentComplete >= 100.0; }
};

struct Score
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
    double date = 0.0; // seconds since 1970
    std::string formattedValue{};
    std::string playerID{};
    int32_t rank = 0; // 1 = best; 0 until a leaderboard load ranks it
};

enum class TimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};

enum class PlayerScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};

// What a leaderboard load asks for: the scores ranked location .. location + length - 1
// (1-based) among those the scopes and the player list keep.
struct LeaderboardRequest
{
    std::string identifier;
    TimeScope timeScope = TimeScope::AllTime;
    PlayerScope playerScope = PlayerScope::Global;
    int64_t location = 1;
    int64_t length = 25;
    bool restrictToPlayers = false; // made with players: only their scores
    std::vector<std::string> playerIDs{};
};

struct LeaderboardResult
{
    std::vector<Score> scores;
    std::optional<Score> localPlayerScore;
    uint32_t maxRange = 0; // scores the scopes keep
    std::string title;
};

// A view controller the platform would present: "achievements" (view state 1) or
// "leaderboards" (view state 0, with the leaderboard and time scope when one was given).
struct ViewRecord
{
    int32_t viewState = 0;
    std::string leaderboardIdentifier{};
    int32_t timeScope = 2;
    bool dismissed = false;
};

class GameCenter
{
public:
    // Installs the substitute (replacing an earlier one) and reads FILE. Never fails: a bad file
    // is reported by authentication.
    static std::shared_ptr<GameCenter> install(const std::string& path);
    // The installed substitute, or null: the platform has no social service.
    static std::shared_ptr<GameCenter> current();
    // Tests: back to "absent" (waits for the worker).
    static void uninstall();

    explicit GameCenter(std::string path);
    ~GameCenter();
    GameCenter(const GameCenter&) = delete;
    GameCenter& operator=(const GameCenter&) = delete;

    const std::string& path() const { return m_Path; }
    // Reads the file again; false with `error` naming the file and field.
    bool reload(std::string* error);
    // The load error ("" when the file was read).
    std::string loadError() const;

    // The local player. Identity answers empty until the sign-in succeeded.
    bool isAuthenticated() const { return m_Authenticated.load(); }
    std::string alias() const;
    std::string playerID() const;
    bool isUnderage() const;
    Player localPlayer() const;

    using ErrorCompletion = std::function<void(ErrorPtr)>;
    using PlayersCompletion = std::function<void(std::vector<Player>, ErrorPtr)>;
    using ImageCompletion = std::function<void(std::optional<Image>, ErrorPtr)>;
    using DescriptionsCompletion = std::function<void(std::vector<AchievementDescription>, ErrorPtr)>;
    using AchievementsCompletion = std::function<void(std::vector<Achievement>, ErrorPtr)>;
    using LeaderboardCompletion = std::function<void(LeaderboardResult, ErrorPtr)>;

    void authenticate(ErrorCompletion completion);
    void loadFriendPlayers(PlayersCompletion completion);
    // Players in the order asked; unknown identifiers are left out (an error when none is known).
    void loadPlayersForIdentifiers(std::vector<std::string> identifiers, PlayersCompletion completion);
    void loadPhoto(Player player, ImageCompletion completion);
    void loadAchievementDescriptions(DescriptionsCompletion completion);
    void loadImage(AchievementDescription description, ImageCompletion completion);
    void loadAchievements(AchievementsCompletion completion);
    // Stores each achievement's progress (the date becomes now) and writes the file.
    void reportAchievements(std::vector<Achievement> achievements, ErrorCompletion completion);
    void resetAchievements(ErrorCompletion completion);
    // Keeps each player's best score per leaderboard and writes the file.
    void reportScores(std::vector<Score> scores, ErrorCompletion completion);
    void loadScores(LeaderboardRequest request, LeaderboardCompletion completion);

    // Views: recorded, not shown.
    void presentView(ViewRecord view);
    void dismissTopView();
    std::vector<ViewRecord> presentedViews() const;

    // Tests and benchmarks: blocks until every completion asked for so far has run.
    void waitUntilIdle();
    // The clock the substitute dates reports with and scopes leaderboards by (seconds since
    // 1970); the system clock unless set.
    void setClock(std::function<double()> clock);

private:
    struct State;
    void post(std::function<void()> work);
    bool requireSignIn(ErrorPtr& error) const;
    bool saveLocked(std::string* error) const;
    double now() const;

    const std::string m_Path;
    mutable std::mutex m_Lock;
    std::unique_ptr<State> m_State;
    std::string m_LoadError;
    std::atomic<bool> m_Authenticated{false};
    std::vector<ViewRecord> m_Views;
    std::function<double()> m_Clock;
    std::unique_ptr<OperationQueue> m_Worker;
};

// The substitute's file format: reads `text` into a state (`folder` resolves relative image
// paths); false with `error` naming `fileName` and the field. Exposed for the fuzz target.
struct FileContents
{
    LocalPlayer localPlayer;
    std::vector<Player> players;
    std::vector<AchievementDescription> descriptions;
    std::vector<Achievement> achievements;
    struct Board
    {
        std::string identifier;
        std::string title;
        std::vector<Score> scores;
    };
    std::vector<Board> leaderboards;
};
bool ReadGameCenterFile(std::string_view text, const std::string& fileName, const std::string& folder,
                        FileContents& out, std::string* error);
std::string WriteGameCenterFile(const FileContents& contents, const std::string& folder);
// Width and height from a PNG's header; false when the bytes are not a PNG.
bool ReadPngSize(const std::vector<uint8_t>& png, int32_t& width, int32_t& height);
} // namespace gk
} // namespace plat
