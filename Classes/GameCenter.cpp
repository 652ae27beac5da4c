// The Game Center layer. Sections:
//   [state and delivery]   the service lookup, the delivery helpers, images
//   [players]              authentication, the local user, friends and users with photo batches
//   [achievements]         descriptions, achievements, the cache, progress, reset, the banner
//   [views]                the achievements and leaderboard views (recorded by the service)
//   [scores]               reporting, plain loads, leaderboard requests
#include "Classes/GameCenter.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <set>

#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"

using plat::gk::ErrorPtr;

namespace
{
const char* const kNotSupported = "GameCenter is not supported";

void ApplyFocusThroughTheSeam(bool focused)
{
    QuellinApplyFocus(focused);
}

int32_t WholeSeconds(double secondsSince1970)
{
    if (!std::isfinite(secondsSince1970))
        return 0;
    return static_cast<int32_t>(std::clamp(std::floor(secondsSince1970), -2147483648.0, 2147483647.0));
}
} // namespace

// ---- [state and delivery] ----------------------------------------------------------------------

GameCenterState& GameCenterState::Get()
{
    static GameCenterState state;
    return state;
}

void GameCenterState::SetDelivery(GameCenterDelivery* delivery)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Delivery = delivery;
}

void GameCenterState::SetFocusFunction(FocusFunction function)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Focus = function;
}

void GameCenterState::ResetForTests()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Looked = false;
    m_Available = false;
    m_UserImage = 0;
    m_ShowsCompletionBanner = false;
    m_AchievementCache.reset();
    m_Leaderboards.clear();
    m_ViewUp = false;
}

bool GameCenterState::GameKitAvailable()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The framework is looked for once per process, found or not.
    if (!m_Looked)
    {
        m_Looked = true;
        m_Available = plat::Frameworks::load("GameKit");
    }
    return m_Available;
}

std::shared_ptr<plat::gk::GameCenter> GameCenterState::Service()
{
    if (!GameKitAvailable())
        return nullptr;
    return plat::gk::GameCenter::current();
}

void GameCenterState::InvokeNow(const GameCenterCall& call)
{
    GameCenterDelivery* delivery;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        delivery = m_Delivery ? m_Delivery : GetGameCenterDelivery();
    }
    if (delivery)
        delivery->InvokeNow(call);
}

void GameCenterState::Queue(GameCenterCall call)
{
    GameCenterDelivery* delivery;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        delivery = m_Delivery ? m_Delivery : GetGameCenterDelivery();
    }
    if (delivery)
        delivery->QueueCallback(std::move(call));
}

void GameCenterState::RunOnMainThread(std::function<void()> task)
{
    GameCenterDelivery* delivery;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        delivery = m_Delivery ? m_Delivery : GetGameCenterDelivery();
    }
    if (delivery)
        delivery->RunOnMainThread(std::move(task));
}

void GameCenterState::Release(GameCenterCallbackHandle callback)
{
    GameCenterDelivery* delivery;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        delivery = m_Delivery ? m_Delivery : GetGameCenterDelivery();
    }
    if (delivery && callback != 0)
        delivery->ReleaseCallback(callback);
}

// Main thread. A photo becomes a texture of its size from its PNG bytes; without one, the
// 76 x 76 placeholder.
int32_t GameCenterState::MakeTexture(const std::optional<plat::gk::Image>& image)
{
    GameCenterDelivery* delivery;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        delivery = m_Delivery ? m_Delivery : GetGameCenterDelivery();
    }
    if (!delivery)
        return 0;
    if (image)
        return delivery->CreateTexture(image->width, image->height, &image->png);
    return delivery->CreateTexture(76, 76, nullptr);
}

GcAchievementRecord GameCenterState::ToRecord(const plat::gk::Achievement& a)
{
    return GcAchievementRecord{a.identifier, a.percentComplete, a.isCompleted() ? 1 : 0, a.hidden ? 1 : 0,
                               WholeSeconds(a.lastReportedDate)};
}

GcScoreRecord GameCenterState::ToRecord(const plat::gk::Score& s)
{
    return GcScoreRecord{s.leaderboardIdentifier, s.value, WholeSeconds(s.date), s.formattedValue, s.playerID, s.rank};
}

bool InstallGameCenterFromArguments()
{
    SetGameCenterPlatformInterface(&GameCenterState::Get());
    if (!plat::ProcessInfo::hasArgument("gamecenter"))
        return true;
    const std::string value = plat::ProcessInfo::argumentValue("gamecenter");
    if (value != "fake" && value.rfind("fake:", 0) != 0)
    {
        plat::Log(plat::LogLevel::Error, "-gamecenter: unknown service \"%s\" (use fake or fake:FILE)", value.c_str());
        return false;
    }
    std::string path = value.size() > 5 ? value.substr(5) : std::string();
    if (path.empty())
        path = plat::AppendPath(plat::Container::libraryPath(), "gamecenter.json");
    else if (path[0] != '/')
        path = plat::AppendPath(plat::ProcessInfo::launchDirectory(), path);
    plat::gk::GameCenter::install(path);
    return true;
}

// ---- [players] ---------------------------------------------------------------------------------

// The friend and user steps. A batch is one list of players; each counts its own photos.
class PlayerWrapper
{
public:
    struct Batch
    {
        size_t size = 0;
        size_t finished = 0; // main thread only
        std::function<void()> completion;
    };

    static void loadFriends(GameCenterState& gc, std::shared_ptr<plat::gk::GameCenter> service,
                            GameCenterCallbackHandle callback)
    {
        service->loadFriendPlayers([&gc, callback](std::vector<plat::gk::Player> friends, ErrorPtr error) {
            // A failed load is reported as one, after the (empty) list.
            const int32_t result = error ? 0 : 1;
            gc.RunOnMainThread([&gc, friends = std::move(friends), callback, result] {
                processUsers(
                    gc, friends, true, [](const plat::gk::Player&) { return true; },
                    [&gc, callback, result] {
                        gc.Queue(GameCenterCall{"TriggerFriendsCallbackWrapper", callback, 0, {result}});
                    });
            });
        });
    }

    static void loadUserIds(GameCenterState& gc, std::shared_ptr<plat::gk::GameCenter> service,
                            std::vector<std::string> ids, GameCenterCallbackHandle callback)
    {
        auto complete = [&gc, callback] { gc.Queue(GameCenterCall{"TriggerUsersCallbackWrapper", callback, 0, {}}); };
        service->loadPlayersForIdentifiers(std::move(ids), [&gc, service, complete](
                                                               std::vector<plat::gk::Player> players, ErrorPtr error) {
            if (error || players.empty())
            {
                complete();
                return;
            }
            // Friendship comes from the friend list, not from the players themselves.
            service->loadFriendPlayers([&gc, players = std::move(players),
                                        complete](std::vector<plat::gk::Player> friends, ErrorPtr) {
                std::set<std::string> friendIDs;
                for (const plat::gk::Player& f : friends)
                    friendIDs.insert(f.playerID);
                gc.RunOnMainThread([&gc, players, friendIDs = std::move(friendIDs), complete] {
                    processUsers(
                        gc, players, false,
                        [&friendIDs](const plat::gk::Player& p) { return friendIDs.count(p.playerID) != 0; }, complete);
                });
            });
        });
    }

    // Main thread: the records with the placeholder image, then each photo.
    static void processUsers(GameCenterState& gc, const std::vector<plat::gk::Player>& players, bool friends,
                             const std::function<bool(const plat::gk::Player&)>& isFriend,
                             std::function<void()> completion)
    {
        const int32_t count = static_cast<int32_t>(players.size());
        gc.InvokeNow(GameCenterCall{friends ? "ClearFriends" : "ClearUsers", 0, 0, {count}});
        if (players.empty())
        {
            completion();
            return;
        }
        auto batch = std::make_shared<Batch>();
        batch->size = players.size();
        batch->completion = std::move(completion);
        auto service = gc.Service();
        for (int32_t i = 0; i < count; ++i)
        {
            const plat::gk::Player& p = players[i];
            GcUserProfileRecord record{p.alias, p.playerID, friends || isFriend(p) ? 1 : 0,
                                       gc.MakeTexture(std::nullopt)};
            gc.InvokeNow(GameCenterCall{friends ? "SetFriends" : "SetUser", 0, 0, {record, i}});
            loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(gc, service, p, friends, i, batch);
        }
    }

    static void loadUserPhotoAsyncAndTriggerCallbackWhenNeeded(GameCenterState& gc,
                                                               std::shared_ptr<plat::gk::GameCenter> service,
                                                               const plat::gk::Player& player, bool friends,
                                                               int32_t index, std::shared_ptr<Batch> batch)
    {
        auto done = [&gc, friends, index, batch](std::optional<plat::gk::Image> image) {
            gc.RunOnMainThread([&gc, friends, index, batch, image = std::move(image)] {
                const int32_t texture = gc.MakeTexture(image);
                gc.InvokeNow(GameCenterCall{
                    friends ? "SetFriendImage" : "SetUserImage", 0, 0, {GameCenterTexture{texture}, index}});
                if (++batch->finished == batch->size)
                    batch->completion();
            });
        };
        if (!service)
        {
            done(std::nullopt);
            return;
        }
        service->loadPhoto(player, [done](std::optional<plat::gk::Image> image, ErrorPtr) { done(std::move(image)); });
    }
};

void GameCenterState::Authenticate()
{
    auto service = Service();
    if (!service)
    {
        InvokeNow(GameCenterCall{"AuthenticateCallbackWrapper", 0, 0, {0, GameCenterText(kNotSupported)}});
        return;
    }
    if (service->isAuthenticated())
    {
        InvokeNow(GameCenterCall{"AuthenticateCallbackWrapper", 0, 0, {1, GameCenterText()}});
        return;
    }
    std::weak_ptr<plat::gk::GameCenter> weak = service;
    service->authenticate([this, weak](ErrorPtr error) {
        auto player = weak.lock();
        if (!player || !player->isAuthenticated())
        {
            Queue(GameCenterCall{
                "AuthenticateCallbackWrapper",
                0,
                0,
                {0, GameCenterText(error ? error->localizedDescription : std::string("unknown error"))}});
            return;
        }
        player->loadPhoto(player->localPlayer(), [this](std::optional<plat::gk::Image> image, ErrorPtr) {
            RunOnMainThread([this, image = std::move(image)] {
                const int32_t texture = MakeTexture(image);
                {
                    std::lock_guard<std::mutex> lock(m_Lock);
                    m_UserImage = texture;
                }
                Queue(GameCenterCall{"AuthenticateCallbackWrapper", 0, 0, {1, GameCenterText()}});
            });
        });
    });
}

bool GameCenterState::Authenticated()
{
    auto service = Service();
    return service && service->isAuthenticated();
}

std::string GameCenterState::UserName()
{
    auto service = Service();
    return service ? service->alias() : std::string();
}

std::string GameCenterState::UserID()
{
    auto service = Service();
    return service ? service->playerID() : std::string();
}

bool GameCenterState::Underage()
{
    auto service = Service();
    return service && service->isUnderage();
}

int32_t GameCenterState::UserImage()
{
    const bool authenticated = Authenticated();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_UserImage != 0 && authenticated)
            return m_UserImage;
    }
    const int32_t placeholder = MakeTexture(std::nullopt);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_UserImage = placeholder;
    return placeholder;
}

void GameCenterState::LoadFriends(GameCenterCallbackHandle callback)
{
    auto service = Service();
    if (!service)
    {
        InvokeNow(GameCenterCall{"ClearFriends", 0, 0, {0}});
        Queue(GameCenterCall{"TriggerFriendsCallbackWrapper", callback, 0, {0}});
        return;
    }
    PlayerWrapper::loadFriends(*this, service, callback);
}

void GameCenterState::LoadUsers(std::optional<std::vector<std::string>> userIDs, GameCenterCallbackHandle callback)
{
    auto service = Service();
    if (!service || !userIDs || userIDs->empty())
    {
        Queue(GameCenterCall{"TriggerUsersCallbackWrapper", callback, 0, {}});
        return;
    }
    PlayerWrapper::loadUserIds(*this, service, std::move(*userIDs), callback);
}

// ---- [achievements] ----------------------------------------------------------------------------

class AchievementWrapper
{
public:
    struct ImageLoad
    {
        size_t size = 0;
        size_t finished = 0; // main thread only
    };

    static void loadAchievementDescriptions(GameCenterState& gc, std::shared_ptr<plat::gk::GameCenter> service,
                                            GameCenterCallbackHandle callback)
    {
        service->loadAchievementDescriptions(
            [&gc, service, callback](std::vector<plat::gk::AchievementDescription> list, ErrorPtr error) {
                if (error)
                {
                    plat::Log(plat::LogLevel::Info, "Failed to load achievement descriptions %s\n",
                              error->localizedDescription.c_str());
                    gc.Queue(GameCenterCall{"ClearAchievementDescriptions", 0, 0, {0}});
                    gc.Queue(GameCenterCall{"TriggerAchievementDescriptionCallback", callback, 0, {}});
                    return;
                }
                const int32_t count = static_cast<int32_t>(list.size());
                gc.InvokeNow(GameCenterCall{"ClearAchievementDescriptions", 0, 0, {count}});
                if (count == 0)
                {
                    gc.Queue(GameCenterCall{"TriggerAchievementDescriptionCallback", callback, 0, {}});
                    return;
                }
                auto load = std::make_shared<ImageLoad>();
                load->size = list.size();
                for (int32_t i = 0; i < count; ++i)
                {
                    const plat::gk::AchievementDescription& d = list[i];
                    GcAchievementDescriptionRecord record{
                        d.identifier,     d.title,        0, d.achievedDescription, d.unachievedDescription,
                        d.hidden ? 1 : 0, d.maximumPoints};
                    gc.InvokeNow(GameCenterCall{"SetAchievementDescription", 0, 0, {record, i}});
                    service->loadImage(d, [&gc, load, i, callback](std::optional<plat::gk::Image> image, ErrorPtr) {
                        gc.RunOnMainThread([&gc, load, i, callback, image = std::move(image)] {
                            if (image)
                            {
                                const int32_t texture = gc.MakeTexture(image);
                                gc.InvokeNow(GameCenterCall{
                                    "SetAchievementDescriptionImage", 0, 0, {GameCenterTexture{texture}, i}});
                            }
                            if (++load->finished == load->size)
                                gc.Queue(GameCenterCall{"TriggerAchievementDescriptionCallback", callback, 0, {}});
                        });
                    });
                }
            });
    }

    static void loadAchievements(GameCenterState& gc, std::shared_ptr<plat::gk::GameCenter> service,
                                 GameCenterCallbackHandle callback)
    {
        service->loadAchievements([&gc, callback](std::vector<plat::gk::Achievement> list, ErrorPtr error) {
            std::vector<GcAchievementRecord> records;
            if (error)
                plat::Log(plat::LogLevel::Info, "Failed to load achievements %s\n",
                          error->localizedDescription.c_str());
            else
            {
                std::map<std::string, plat::gk::Achievement> cache;
                for (size_t i = 0; i < list.size(); ++i)
                {
                    const plat::gk::Achievement& a = list[i];
                    plat::Log(plat::LogLevel::Info, "Nr %d: %s - %d - %d\n", static_cast<int>(i), a.identifier.c_str(),
                              a.isCompleted() ? 1 : 0, WholeSeconds(a.lastReportedDate));
                    cache[a.identifier] = a;
                    records.push_back(GameCenterState::ToRecord(a));
                }
                std::lock_guard<std::mutex> lock(gc.m_Lock);
                gc.m_AchievementCache = std::move(cache);
            }
            gc.InvokeNow(GameCenterCall{"AchievementCallbackWrapper", callback, 0, {std::move(records)}});
            gc.Release(callback);
        });
    }
};

void GameCenterState::LoadAchievementDescriptions(GameCenterCallbackHandle callback)
{
    auto service = Service();
    if (!service)
    {
        InvokeNow(GameCenterCall{"ClearAchievementDescriptions", 0, 0, {0}});
        Queue(GameCenterCall{"TriggerAchievementDescriptionCallback", callback, 0, {}});
        return;
    }
    AchievementWrapper::loadAchievementDescriptions(*this, service, callback);
}

void GameCenterState::LoadAchievements(GameCenterCallbackHandle callback)
{
    auto service = Service();
    if (!service)
    {
        InvokeNow(GameCenterCall{"AchievementCallbackWrapper", callback, 0, {std::vector<GcAchievementRecord>()}});
        Release(callback);
        return;
    }
    AchievementWrapper::loadAchievements(*this, service, callback);
}

void GameCenterState::ReportProgress(const std::string& identifier, double percent, GameCenterCallbackHandle callback)
{
    auto completion = [this, callback](bool success) {
        Queue(GameCenterCall{"ProgressCallbackWrapper", callback, 0, {success ? 1 : 0}});
    };
    auto service = Service();
    if (!service)
    {
        completion(false);
        return;
    }
    bool cached;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        cached = m_AchievementCache.has_value();
    }
    if (cached)
    {
        ReportWithCache(identifier, percent, completion);
        return;
    }
    // No cache yet: fetch what the service holds first, so a lower report cannot go out.
    service->loadAchievements(
        [this, identifier, percent, completion](std::vector<plat::gk::Achievement> list, ErrorPtr error) {
            if (error)
            {
                completion(false);
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                if (!m_AchievementCache)
                {
                    m_AchievementCache.emplace();
                    for (const plat::gk::Achievement& a : list)
                        (*m_AchievementCache)[a.identifier] = a;
                }
            }
            ReportWithCache(identifier, percent, completion);
        });
}

void GameCenterState::ReportWithCache(const std::string& identifier, double percent,
                                      std::function<void(bool)> completion)
{
    auto service = Service();
    plat::gk::Achievement report;
    bool send = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (service && m_AchievementCache)
        {
            auto it = m_AchievementCache->find(identifier);
            if (it == m_AchievementCache->end())
            {
                report.identifier = identifier;
                report.percentComplete = percent;
                report.showsCompletionBanner = m_ShowsCompletionBanner;
                (*m_AchievementCache)[identifier] = report;
                send = true;
            }
            else if (it->second.percentComplete < 100.0 && it->second.percentComplete < percent)
            {
                // Only real progress goes out; a completed or higher cached value refuses it.
                it->second.showsCompletionBanner = m_ShowsCompletionBanner;
                it->second.percentComplete = percent;
                report = it->second;
                send = true;
            }
        }
    }
    if (!send)
    {
        completion(false);
        return;
    }
    service->reportAchievements({report}, [completion](ErrorPtr error) { completion(!error); });
}

void GameCenterState::ResetAllAchievements()
{
    auto service = Service();
    if (!service)
    {
        Queue(GameCenterCall{"TriggerResetAchievementCallback", 0, 0, {0}});
        return;
    }
    service->resetAchievements([this](ErrorPtr error) {
        if (!error)
        {
            // The cached progress is gone too; the next report fetches afresh.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_AchievementCache.reset();
        }
        Queue(GameCenterCall{"TriggerResetAchievementCallback", 0, 0, {error ? 0 : 1}});
    });
}

void GameCenterState::ShowDefaultAchievementBanner(bool show)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ShowsCompletionBanner = show;
}

// ---- [views] -----------------------------------------------------------------------------------

void GameCenterState::PresentView(plat::gk::ViewRecord view)
{
    auto service = Service();
    if (!service)
        return;
    service->presentView(std::move(view));
    FocusFunction focus;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ViewUp = true;
        focus = m_Focus ? m_Focus : &ApplyFocusThroughTheSeam;
    }
    focus(false);
}

void GameCenterState::ShowAchievementsUI()
{
    PresentView(plat::gk::ViewRecord{1});
}

void GameCenterState::ShowLeaderboardUI()
{
    PresentView(plat::gk::ViewRecord{0, std::string(), 2});
}

void GameCenterState::ShowSpecificLeaderboardUI(const std::string& leaderboardID, int32_t timeScope)
{
    PresentView(plat::gk::ViewRecord{0, leaderboardID, timeScope});
}

void GameCenterState::GameCenterViewControllerDidFinish()
{
    auto service = Service();
    FocusFunction focus;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_ViewUp)
            return;
        m_ViewUp = false;
        focus = m_Focus ? m_Focus : &ApplyFocusThroughTheSeam;
    }
    if (service)
        service->dismissTopView();
    focus(true);
}

bool GameCenterState::IsShowingView() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ViewUp;
}

// ---- [scores] ----------------------------------------------------------------------------------

struct GameCenterState::LeaderboardRequest
{
    std::atomic<bool> loading{true};
};

void GameCenterState::ReportScore(int64_t score, const std::string& leaderboardID, GameCenterCallbackHandle callback)
{
    auto service = Service();
    if (!service)
    {
        Queue(GameCenterCall{"ScoreCallbackWrapper", callback, 0, {0}});
        return;
    }
    plat::gk::Score report;
    report.leaderboardIdentifier = leaderboardID;
    report.value = score;
    service->reportScores({report}, [this, callback](ErrorPtr error) {
        Queue(GameCenterCall{"ScoreCallbackWrapper", callback, 0, {error ? 0 : 1}});
    });
}

namespace
{
std::vector<GcScoreRecord> ConvertScores(const std::vector<plat::gk::Score>& scores)
{
    std::vector<GcScoreRecord> records;
    records.reserve(scores.size());
    for (size_t i = 0; i < scores.size(); ++i)
    {
        const plat::gk::Score& s = scores[i];
        plat::Log(plat::LogLevel::Info, "Nr %d: %s - %s - %d\n", static_cast<int>(i), s.playerID.c_str(),
                  s.formattedValue.c_str(), WholeSeconds(s.date));
        records.push_back(GameCenterState::ToRecord(s));
    }
    return records;
}
} // namespace

void GameCenterState::LoadScores(const std::string& leaderboardID, GameCenterCallbackHandle callback)
{
    auto service = Service();
    if (!service)
    {
        InvokeNow(GameCenterCall{"ScoreLoaderCallbackWrapper", callback, 0, {std::vector<GcScoreRecord>()}});
        Release(callback);
        return;
    }
    plat::gk::LeaderboardRequest query;
    query.identifier = leaderboardID;
    query.timeScope = plat::gk::TimeScope::AllTime;
    query.location = 1;
    query.length = 1;
    service->loadScores(query, [this, callback](plat::gk::LeaderboardResult result, ErrorPtr error) {
        std::vector<GcScoreRecord> records;
        if (error)
            plat::Log(plat::LogLevel::Info, "Failed to load scores %s\n", error->localizedDescription.c_str());
        else
            records = ConvertScores(result.scores);
        InvokeNow(GameCenterCall{"ScoreLoaderCallbackWrapper", callback, 0, {std::move(records)}});
        Release(callback);
    });
}

void GameCenterState::LeaderboardLoadScores(GameCenterLeaderboardHandle leaderboard, const std::string& leaderboardID,
                                            int32_t from, int32_t count,
                                            std::optional<std::vector<std::string>> userIDs, int32_t playerScope,
                                            int32_t timeScope, GameCenterCallbackHandle callback)
{
    auto request = std::make_shared<LeaderboardRequest>();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Leaderboards[leaderboard] = request; // the previous request is released
    }
    auto service = Service();
    if (!service)
    {
        request->loading.store(false);
        Queue(GameCenterCall{"LeaderboardCallbackWrapper", callback, 0, {0}});
        return;
    }
    plat::gk::LeaderboardRequest query;
    query.identifier = leaderboardID;
    query.timeScope = static_cast<plat::gk::TimeScope>(std::clamp(timeScope, 0, 2));
    query.playerScope = static_cast<plat::gk::PlayerScope>(std::clamp(playerScope, 0, 1));
    query.location = from;
    query.length = count;
    if (!userIDs)
    {
        LoadLeaderboard(request, std::move(query), leaderboard, callback);
        return;
    }
    service->loadPlayersForIdentifiers(*userIDs, [this, request, query, leaderboard, callback](
                                                     std::vector<plat::gk::Player> players, ErrorPtr error) mutable {
        if (error)
            plat::Log(plat::LogLevel::Info, "Failed to init leaderboard with player ids %s\n",
                      error->localizedDescription.c_str());
        else
        {
            query.restrictToPlayers = !players.empty();
            for (const plat::gk::Player& p : players)
                query.playerIDs.push_back(p.playerID);
        }
        LoadLeaderboard(request, std::move(query), leaderboard, callback);
    });
}

void GameCenterState::LoadLeaderboard(std::shared_ptr<LeaderboardRequest> request, plat::gk::LeaderboardRequest query,
                                      GameCenterLeaderboardHandle leaderboard, GameCenterCallbackHandle callback)
{
    auto service = Service();
    if (!service)
        return;
    service->loadScores(
        std::move(query), [this, request, leaderboard, callback](plat::gk::LeaderboardResult result, ErrorPtr error) {
            request->loading.store(false);
            if (error)
            {
                plat::Log(plat::LogLevel::Info, "Failed to load scores %s\n", error->localizedDescription.c_str());
                Queue(GameCenterCall{"LeaderboardCallbackWrapper", callback, 0, {0}});
                return;
            }
            InvokeNow(GameCenterCall{"SetScores", 0, leaderboard, {ConvertScores(result.scores)}});
            if (result.localPlayerScore)
                InvokeNow(GameCenterCall{"SetLocalScore", 0, leaderboard, {ToRecord(*result.localPlayerScore)}});
            InvokeNow(GameCenterCall{"SetMaxRange", 0, leaderboard, {GameCenterBoxedUInt{result.maxRange}}});
            InvokeNow(GameCenterCall{"SetTitle", 0, leaderboard, {GameCenterText(result.title)}});
            Queue(GameCenterCall{"LeaderboardCallbackWrapper", callback, 0, {1}});
        });
}

bool GameCenterState::LeaderboardLoading(GameCenterLeaderboardHandle leaderboard)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_Leaderboards.find(leaderboard);
    return it != m_Leaderboards.end() && it->second->loading.load();
}

void GameCenterState::LeaderboardDispose(GameCenterLeaderboardHandle leaderboard)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Leaderboards.erase(leaderboard);
}
