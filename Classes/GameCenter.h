#pragma once
// The application shell's Game Center layer: the platform's social service (plat::gk) on one
// side, the engine's delivery of managed callbacks (GameCenterDelivery) on the other. It signs
// the local player in, loads friends and other players with their photos, achievement
// descriptions with their images, the player's achievements (kept in a cache that reports go
// through), reports progress and scores, loads scores, and records the platform's own
// achievement and leaderboard views.
//
//     GameCenterState& gc = GameCenterState::Get();
//     gc.SetDelivery(GetGameCenterDelivery());          // the engine's, after start-up
//     SetGameCenterPlatformInterface(&gc);              // the internal calls now reach it
//
// The service is looked for once, on first use (plat::Frameworks::load("GameKit")); without it
// authentication answers "GameCenter is not supported" and every query answers empty, false or
// the placeholder image.
//
// Threads: the service's completions arrive on its worker. Anything that makes an engine object
// (a player photo, an achievement image, the placeholder in a player record) is handed to the
// main thread through the delivery; everything else is delivered from the worker as it comes.
// Each photo batch and each description load counts its own images, so overlapping loads each
// complete once, with their own results.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Kits/SystemShell/GameKit/GameKit.h"
#include "Runtime/Player/GameCenterInterface.h"

// Makes the layer the one the internal calls reach and, with "-gamecenter fake[:FILE]", installs
// the platform kit's file-backed service (FILE defaults to <container>/Library/gamecenter.json;
// a relative FILE is taken from the launch folder). False (and a log line) for another value.
bool InstallGameCenterFromArguments();

class GameCenterState final : public GameCenterPlatformInterface
{
public:
    static GameCenterState& Get();

    // The engine's delivery; null drops every answer (nothing can receive it).
    void SetDelivery(GameCenterDelivery* delivery);
    // Tests: forget the service lookup, the cache, the views and the stored image.
    void ResetForTests();
    // How focus changes reach the engine (QuellinApplyFocus by default).
    using FocusFunction = void (*)(bool focused);
    void SetFocusFunction(FocusFunction function);

    bool GameKitAvailable();

    // GameCenterPlatformInterface
    void Authenticate() override;
    bool Authenticated() override;
    std::string UserName() override;
    std::string UserID() override;
    bool Underage() override;
    int32_t UserImage() override;
    void LoadFriends(GameCenterCallbackHandle callback) override;
    void LoadUsers(std::optional<std::vector<std::string>> userIDs, GameCenterCallbackHandle callback) override;
    void LoadAchievementDescriptions(GameCenterCallbackHandle callback) override;
    void LoadAchievements(GameCenterCallbackHandle callback) override;
    void ReportProgress(const std::string& identifier, double percent, GameCenterCallbackHandle callback) override;
    void ResetAllAchievements() override;
    void ShowDefaultAchievementBanner(bool show) override;
    void ShowAchievementsUI() override;
    void ReportScore(int64_t score, const std::string& leaderboardID, GameCenterCallbackHandle callback) override;
    void LoadScores(const std::string& leaderboardID, GameCenterCallbackHandle callback) override;
    void ShowLeaderboardUI() override;
    void ShowSpecificLeaderboardUI(const std::string& leaderboardID, int32_t timeScope) override;
    void LeaderboardLoadScores(GameCenterLeaderboardHandle leaderboard, const std::string& leaderboardID, int32_t from,
                               int32_t count, std::optional<std::vector<std::string>> userIDs, int32_t playerScope,
                               int32_t timeScope, GameCenterCallbackHandle callback) override;
    bool LeaderboardLoading(GameCenterLeaderboardHandle leaderboard) override;
    void LeaderboardDispose(GameCenterLeaderboardHandle leaderboard) override;

    // The platform's view reports that the player closed it: dismissed, focus regained, the
    // wrapper dropped.
    void GameCenterViewControllerDidFinish();
    // Whether a view of ours is up (achievements or leaderboards).
    bool IsShowingView() const;

    // Conversions into the records handed to managed code.
    static GcAchievementRecord ToRecord(const plat::gk::Achievement& achievement);
    static GcScoreRecord ToRecord(const plat::gk::Score& score);

private:
    struct LeaderboardRequest;
    friend class PlayerWrapper;
    friend class AchievementWrapper;

    std::shared_ptr<plat::gk::GameCenter> Service();
    void InvokeNow(const GameCenterCall& call);
    void Queue(GameCenterCall call);
    void RunOnMainThread(std::function<void()> task);
    int32_t MakeTexture(const std::optional<plat::gk::Image>& image);
    void Release(GameCenterCallbackHandle callback);
    void ReportWithCache(const std::string& identifier, double percent, std::function<void(bool)> completion);
    void PresentView(plat::gk::ViewRecord view);
    void LoadLeaderboard(std::shared_ptr<LeaderboardRequest> request, plat::gk::LeaderboardRequest query,
                         GameCenterLeaderboardHandle leaderboard, GameCenterCallbackHandle callback);

    mutable std::mutex m_Lock;
    GameCenterDelivery* m_Delivery = nullptr;
    FocusFunction m_Focus = nullptr;
    bool m_Looked = false;
    bool m_Available = false;
    int32_t m_UserImage = 0;
    bool m_ShowsCompletionBanner = false;
    std::optional<std::map<std::string, plat::gk::Achievement>> m_AchievementCache;
    std::map<GameCenterLeaderboardHandle, std::shared_ptr<LeaderboardRequest>> m_Leaderboards;
    bool m_ViewUp = false;
};
