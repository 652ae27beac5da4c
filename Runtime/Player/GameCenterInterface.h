#pragma once
// The two halves of Game Center. The application shell's layer (Classes/GameCenter.h) talks to
// the platform's social service and implements GameCenterPlatformInterface; the engine's bindings
// (Runtime/Player/GameCenterBindings.h) implement GameCenterDelivery, which turns the layer's
// plain records into managed values and calls the static methods of the script class
// `GameCenterPlatform` by name, at once or from the queue the player loop drains (one record per
// frame, phase 95).
//
//     // shell, at launch:
//     SetGameCenterPlatformInterface(&GameCenterState::Get());
//     // bindings, on Internal_Authenticate:
//     GetGameCenterPlatformInterface()->Authenticate();
//     // layer, when the platform answers (any thread):
//     delivery.QueueCallback({"AuthenticateCallbackWrapper", 0, 0, {int32_t(1), GameCenterText()}});
//
// Engine objects (textures) are made only on the main thread: the layer hands image work to
// RunOnMainThread, whose tasks run in the player loop's Game Center phase before the queued
// record. Header only, so the shell's unit tests compile it without the engine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A managed callback object held by the bindings (a GC handle); 0 is none.
using GameCenterCallbackHandle = uint32_t;
// The managed GcLeaderboard that receives a request's results (a GC handle); 0 is none.
using GameCenterLeaderboardHandle = uint32_t;

// A managed string argument; no value passes null.
using GameCenterText = std::optional<std::string>;

struct GcUserProfileRecord
{
    std::string userName;
    std::string userID;
    int32_t isFriend = 0;
    int32_t image = 0; // texture instance identifier; 0 passes null
};

struct GcAchievementDescriptionRecord
{
    std::string identifier;
    std::string title;
    int32_t image = 0; // always sent without an image
    std::string achievedDescription;
    std::string unachievedDescription;
    int32_t hidden = 0;
    int32_t points = 0;
};

struct GcAchievementRecord
{
    std::string identifier;
    double percentCompleted = 0.0;
    int32_t completed = 0;
    int32_t hidden = 0;
    int32_t lastReportedDate = 0; // whole seconds since 1970
};

struct GcScoreRecord
{
    std::string leaderboardID;
    int64_t value = 0;
    int32_t date = 0; // whole seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;
};

// A texture argument (instance identifier; 0 passes null).
struct GameCenterTexture
{
    int32_t instanceID = 0;
};
// An unsigned integer passed boxed ("SetMaxRange").
struct GameCenterBoxedUInt
{
    uint32_t value = 0;
};

using GameCenterArgument = std::variant<int32_t, GameCenterText, GameCenterBoxedUInt, GameCenterTexture,
                                        GcUserProfileRecord, GcAchievementDescriptionRecord,
                                        std::vector<GcAchievementRecord>, std::vector<GcScoreRecord>, GcScoreRecord>;

// One call of a managed method: a static of `GameCenterPlatform`, or with a leaderboard an
// instance method of that GcLeaderboard. With a callback, the callback object is passed first.
struct GameCenterCall
{
    const char* method = nullptr; // a constant text
    GameCenterCallbackHandle callback = 0;
    GameCenterLeaderboardHandle leaderboard = 0;
    std::vector<GameCenterArgument> arguments;
};

class GameCenterDelivery
{
public:
    virtual ~GameCenterDelivery() = default;
    // Calls at once on the calling thread (another thread is attached to the script runtime
    // for the call). A callback handle is kept: the same callback may be queued later.
    virtual void InvokeNow(const GameCenterCall& call) = 0;
    // Appends to the queue the Game Center phase delivers from; the queue takes over the
    // callback handle (it keeps the object alive until delivered). Any thread.
    virtual void QueueCallback(GameCenterCall call) = 0;
    // Runs `task` on the main thread in the next Game Center phase, before its queued record.
    virtual void RunOnMainThread(std::function<void()> task) = 0;
    // Main thread: a new texture of the image's size decoded from PNG bytes, or without bytes the
    // 76 x 76 placeholder; its instance identifier.
    virtual int32_t CreateTexture(int32_t width, int32_t height, const std::vector<uint8_t>* png) = 0;
    // A held callback that will not be delivered after all.
    virtual void ReleaseCallback(GameCenterCallbackHandle callback) = 0;
    virtual void ReleaseLeaderboard(GameCenterLeaderboardHandle leaderboard) = 0;
};

// What the internal calls reach. Main thread.
class GameCenterPlatformInterface
{
public:
    virtual ~GameCenterPlatformInterface() = default;
    virtual void Authenticate() = 0;
    virtual bool Authenticated() = 0;
    virtual std::string UserName() = 0;
    virtual std::string UserID() = 0;
    virtual bool Underage() = 0;
    virtual int32_t UserImage() = 0; // texture instance identifier
    virtual void LoadFriends(GameCenterCallbackHandle callback) = 0;
    // No value: a null array.
    virtual void LoadUsers(std::optional<std::vector<std::string>> userIDs, GameCenterCallbackHandle callback) = 0;
    virtual void LoadAchievementDescriptions(GameCenterCallbackHandle callback) = 0;
    virtual void LoadAchievements(GameCenterCallbackHandle callback) = 0;
    virtual void ReportProgress(const std::string& identifier, double percent, GameCenterCallbackHandle callback) = 0;
    virtual void ResetAllAchievements() = 0;
    virtual void ShowDefaultAchievementBanner(bool show) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardID, GameCenterCallbackHandle callback) = 0;
    virtual void LoadScores(const std::string& leaderboardID, GameCenterCallbackHandle callback) = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowSpecificLeaderboardUI(const std::string& leaderboardID, int32_t timeScope) = 0;
    // The native request of one managed GcLeaderboard is named by the leaderboard handle.
    virtual void LeaderboardLoadScores(GameCenterLeaderboardHandle leaderboard, const std::string& leaderboardID,
                                       int32_t from, int32_t count, std::optional<std::vector<std::string>> userIDs,
                                       int32_t playerScope, int32_t timeScope, GameCenterCallbackHandle callback) = 0;
    virtual bool LeaderboardLoading(GameCenterLeaderboardHandle leaderboard) = 0;
    virtual void LeaderboardDispose(GameCenterLeaderboardHandle leaderboard) = 0;
};

// The installed halves (null uninstalls). The engine start-up installs the delivery; the shell
// installs the platform layer at launch. Without a platform layer the internal calls answer as a
// platform without Game Center. Set before the first frame, read on the main thread.
inline GameCenterPlatformInterface*& GameCenterPlatformInterfaceSlot()
{
    static GameCenterPlatformInterface* platform = nullptr;
    return platform;
}
inline void SetGameCenterPlatformInterface(GameCenterPlatformInterface* platform)
{
    GameCenterPlatformInterfaceSlot() = platform;
}
inline GameCenterPlatformInterface* GetGameCenterPlatformInterface()
{
    return GameCenterPlatformInterfaceSlot();
}
inline GameCenterDelivery*& GameCenterDeliverySlot()
{
    static GameCenterDelivery* delivery = nullptr;
    return delivery;
}
inline void SetGameCenterDelivery(GameCenterDelivery* delivery)
{
    GameCenterDeliverySlot() = delivery;
}
inline GameCenterDelivery* GetGameCenterDelivery()
{
    return GameCenterDeliverySlot();
}
