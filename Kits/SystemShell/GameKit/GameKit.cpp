#include "Kits/SystemShell/GameKit/GameKit.h"
#include "Kits/Metal/Metal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/OperationQueue.h"

namespace plat
{
namespace
{
std::mutex g_InstalledLock;
std::shared_ptr<gk::GameCenter> g_Installed;

// Larger files are not a social-platform state; refusing them keeps a stray path harmless.
constexpr size_t kMaximumFileSize = 16u << 20;
constexpr size_t kMaximumImageSize = 16u << 20;
const char* const kNotSignedIn = "The local player has not been authenticated.";

// The folder relative image paths are taken from ("." for a bare file name).
std::string FolderOf(const std::string& path)
{
    std::string folder = DeleteLastPathComponent(path);
    return folder.empty() ? std::string(".") : folder;
}
} // namespace

bool Frameworks::load(const char* name)
{
    if (name == nullptr)
        return false;
    // The recording Metal kit stands in for the framework only while a test switched it on.
    if (std::strcmp(name, "Metal") == 0)
        return mtl::FrameworkInstalled();
    if (std::strcmp(name, "GameKit") != 0)
        return false;
    return gk::GameCenter::current() != nullptr;
}

namespace gk
{
struct GameCenter::State
{
    FileContents contents;
};

std::shared_ptr<GameCenter> GameCenter::install(const std::string& path)
{
    auto center = std::make_shared<GameCenter>(path);
    std::shared_ptr<GameCenter> previous;
    {
        std::lock_guard<std::mutex> lock(g_InstalledLock);
        previous = std::move(g_Installed);
        g_Installed = center;
    }
    return center;
}

std::shared_ptr<GameCenter> GameCenter::current()
{
    std::lock_guard<std::mutex> lock(g_InstalledLock);
    return g_Installed;
}

void GameCenter::uninstall()
{
    std::shared_ptr<GameCenter> previous;
    {
        std::lock_guard<std::mutex> lock(g_InstalledLock);
        previous = std::move(g_Installed);
    }
    if (previous)
        previous->waitUntilIdle();
}

GameCenter::GameCenter(std::string path)
    : m_Path(std::move(path))
    , m_State(std::make_unique<State>())
    , m_Worker(std::make_unique<OperationQueue>("GameKitWorker", 1))
{
    std::string error;
    if (!reload(&error))
        Log(LogLevel::Warning, "Game Center substitute: %s", error.c_str());
}

GameCenter::~GameCenter()
{
    // The queue waits for pending completions; they may still use this object.
    m_Worker.reset();
}

bool GameCenter::reload(std::string* error)
{
    std::string text, readError;
    const std::string fileName = LastPathComponent(m_Path);
    FileContents contents;
    bool ok = false;
    switch (ReadWholeFile(m_Path, text, kMaximumFileSize, &readError))
    {
        case ReadResult::Ok: ok = ReadGameCenterFile(text, fileName, FolderOf(m_Path), contents, &readError); break;
        case ReadResult::Missing: readError = fileName + ": file not found (" + m_Path + ")"; break;
        case ReadResult::TooLarge: readError = fileName + ": file larger than 16 MB"; break;
        default: readError = fileName + ": " + readError; break;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    if (ok)
    {
        m_State->contents = std::move(contents);
        m_LoadError.clear();
    }
    else
    {
        m_State->contents = FileContents();
        m_LoadError = readError;
        if (error)
            *error = readError;
    }
    m_Authenticated.store(false);
    return ok;
}

std::string GameCenter::loadError() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_LoadError;
}

std::string GameCenter::alias() const
{
    return localPlayer().alias;
}

std::string GameCenter::playerID() const
{
    return localPlayer().playerID;
}

bool GameCenter::isUnderage() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Authenticated.load() && m_State->contents.localPlayer.underage;
}

Player GameCenter::localPlayer() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Authenticated.load())
        return Player();
    return m_State->contents.localPlayer.player;
}

void GameCenter::setClock(std::function<double()> clock)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Clock = std::move(clock);
}

double GameCenter::now() const
{
    if (m_Clock)
        return m_Clock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void GameCenter::post(std::function<void()> work)
{
    m_Worker->addOperationWithBlock(std::move(work));
}

void GameCenter::waitUntilIdle()
{
    m_Worker->waitUntilAllOperationsAreFinished();
}

bool GameCenter::requireSignIn(ErrorPtr& error) const
{
    if (m_Authenticated.load())
        return true;
    error = Error{kNotSignedIn};
    return false;
}

bool GameCenter::saveLocked(std::string* error) const
{
    const std::string folder = FolderOf(m_Path);
    return WriteFileAtomically(m_Path, WriteGameCenterFile(m_State->contents, folder), error);
}

void GameCenter::authenticate(ErrorCompletion completion)
{
    post([this, completion = std::move(completion)] {
        ErrorPtr error;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            const LocalPlayer& lp = m_State->contents.localPlayer;
            if (!m_LoadError.empty())
                error = Error{m_LoadError};
            else if (!lp.signInSucceeds)
                error = Error{lp.signInError.empty() ? "The user canceled the sign-in." : lp.signInError};
            else
                m_Authenticated.store(true);
        }
        if (completion)
            completion(error);
    });
}

void GameCenter::loadFriendPlayers(PlayersCompletion completion)
{
    post([this, completion = std::move(completion)] {
        std::vector<Player> friends;
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            for (const Player& p : m_State->contents.players)
                if (p.isFriend)
                    friends.push_back(p);
        }
        completion(std::move(friends), error);
    });
}

void GameCenter::loadPlayersForIdentifiers(std::vector<std::string> identifiers, PlayersCompletion completion)
{
    post([this, identifiers = std::move(identifiers), completion = std::move(completion)] {
        std::vector<Player> found;
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            const FileContents& c = m_State->contents;
            for (const std::string& id : identifiers)
            {
                if (id == c.localPlayer.player.playerID)
                    found.push_back(c.localPlayer.player);
                for (const Player& p : c.players)
                    if (p.playerID == id)
                        found.push_back(p);
            }
            if (found.empty())
                error = Error{"None of the requested players exists."};
        }
        completion(std::move(found), error);
    });
}

namespace
{
void LoadImageFile(const std::string& path, const char* what, std::optional<Image>& image, ErrorPtr& error)
{
    if (path.empty())
    {
        error = Error{std::string("There is no ") + what + "."};
        return;
    }
    std::string bytes, readError;
    if (ReadWholeFile(path, bytes, kMaximumImageSize, &readError) != ReadResult::Ok)
    {
        error = Error{std::string("The ") + what + " \"" + path + "\" could not be read."};
        return;
    }
    Image result;
    result.png.assign(bytes.begin(), bytes.end());
    if (!ReadPngSize(result.png, result.width, result.height))
    {
        error = Error{std::string("The ") + what + " \"" + path + "\" is not a PNG image."};
        return;
    }
    image = std::move(result);
}
} // namespace

void GameCenter::loadPhoto(Player player, ImageCompletion completion)
{
    post([player = std::move(player), completion = std::move(completion)] {
        std::optional<Image> image;
        ErrorPtr error;
        LoadImageFile(player.photoPath, "photo", image, error);
        completion(std::move(image), error);
    });
}

void GameCenter::loadAchievementDescriptions(DescriptionsCompletion completion)
{
    post([this, completion = std::move(completion)] {
        std::vector<AchievementDescription> list;
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            list = m_State->contents.descriptions;
        }
        completion(std::move(list), error);
    });
}

void GameCenter::loadImage(AchievementDescription description, ImageCompletion completion)
{
    post([description = std::move(description), completion = std::move(completion)] {
        std::optional<Image> image;
        ErrorPtr error;
        LoadImageFile(description.imagePath, "achievement image", image, error);
        completion(std::move(image), error);
    });
}

void GameCenter::loadAchievements(AchievementsCompletion completion)
{
    post([this, completion = std::move(completion)] {
        std::vector<Achievement> list;
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            list = m_State->contents.achievements;
        }
        completion(std::move(list), error);
    });
}

void GameCenter::reportAchievements(std::vector<Achievement> achievements, ErrorCompletion completion)
{
    post([this, achievements = std::move(achievements), completion = std::move(completion)] {
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            std::vector<Achievement>& stored = m_State->contents.achievements;
            const double date = now();
            for (const Achievement& reported : achievements)
            {
                // Progress never goes back; NaN and out-of-range values are held to 0..100.
                const double percent =
                    std::isnan(reported.percentComplete) ? 0.0 : std::clamp(reported.percentComplete, 0.0, 100.0);
                auto it = std::find_if(stored.begin(), stored.end(),
                                       [&](const Achievement& a) { return a.identifier == reported.identifier; });
                if (it == stored.end())
                {
                    Achievement a = reported;
                    a.percentComplete = percent;
                    a.lastReportedDate = date;
                    stored.push_back(a);
                }
                else if (percent > it->percentComplete)
                {
                    it->percentComplete = percent;
                    it->lastReportedDate = date;
                }
            }
            std::string writeError;
            if (!saveLocked(&writeError))
                error = Error{"The progress could not be stored: " + writeError};
        }
        if (completion)
            completion(error);
    });
}

void GameCenter::resetAchievements(ErrorCompletion completion)
{
    post([this, completion = std::move(completion)] {
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_State->contents.achievements.clear();
            std::string writeError;
            if (!saveLocked(&writeError))
                error = Error{"The achievements could not be reset: " + writeError};
        }
        if (completion)
            completion(error);
    });
}

void GameCenter::reportScores(std::vector<Score> scores, ErrorCompletion completion)
{
    post([this, scores = std::move(scores), completion = std::move(completion)] {
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            FileContents& c = m_State->contents;
            // All or nothing: every leaderboard must exist before anything is stored.
            for (const Score& s : scores)
            {
                const bool known =
                    std::any_of(c.leaderboards.begin(), c.leaderboards.end(),
                                [&](const FileContents::Board& b) { return b.identifier == s.leaderboardIdentifier; });
                if (!known)
                {
                    error = Error{"The leaderboard \"" + s.leaderboardIdentifier + "\" does not exist."};
                    break;
                }
            }
            if (!error)
            {
                const double date = now();
                for (const Score& s : scores)
                {
                    auto board =
                        std::find_if(c.leaderboards.begin(), c.leaderboards.end(), [&](const FileContents::Board& b) {
                            return b.identifier == s.leaderboardIdentifier;
                        });
                    const std::string& player = s.playerID.empty() ? c.localPlayer.player.playerID : s.playerID;
                    auto it = std::find_if(board->scores.begin(), board->scores.end(),
                                           [&](const Score& x) { return x.playerID == player; });
                    if (it != board->scores.end() && it->value >= s.value)
                        continue; // the best score stays
                    Score stored = s;
                    stored.playerID = player;
                    stored.date = date;
                    stored.rank = 0;
                    if (stored.formattedValue.empty())
                        stored.formattedValue = std::to_string(stored.value);
                    if (it == board->scores.end())
                        board->scores.push_back(std::move(stored));
                    else
                        *it = std::move(stored);
                }
                std::string writeError;
                if (!saveLocked(&writeError))
                    error = Error{"The score could not be stored: " + writeError};
            }
        }
        if (completion)
            completion(error);
    });
}

void GameCenter::loadScores(LeaderboardRequest request, LeaderboardCompletion completion)
{
    post([this, request = std::move(request), completion = std::move(completion)] {
        LeaderboardResult result;
        ErrorPtr error;
        if (requireSignIn(error))
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            const FileContents& c = m_State->contents;
            auto board = std::find_if(c.leaderboards.begin(), c.leaderboards.end(),
                                      [&](const FileContents::Board& b) { return b.identifier == request.identifier; });
            if (board == c.leaderboards.end())
                error = Error{"The leaderboard \"" + request.identifier + "\" does not exist."};
            else if (request.location < 1 || request.length < 1)
                error = Error{"The requested range is not valid."};
            else
            {
                result.title = board->title;
                std::set<std::string> allowed;
                if (request.playerScope == PlayerScope::FriendsOnly)
                {
                    allowed.insert(c.localPlayer.player.playerID);
                    for (const Player& p : c.players)
                        if (p.isFriend)
                            allowed.insert(p.playerID);
                }
                const double current = now();
                const double since = request.timeScope == TimeScope::Today  ? current - 86400.0
                                     : request.timeScope == TimeScope::Week ? current - 7 * 86400.0
                                                                            : -1e300;
                std::vector<Score> kept;
                for (const Score& s : board->scores)
                {
                    if (s.date < since)
                        continue;
                    if (request.playerScope == PlayerScope::FriendsOnly && !allowed.count(s.playerID))
                        continue;
                    if (request.restrictToPlayers && std::find(request.playerIDs.begin(), request.playerIDs.end(),
                                                               s.playerID) == request.playerIDs.end())
                        continue;
                    kept.push_back(s);
                }
                std::stable_sort(kept.begin(), kept.end(), [](const Score& a, const Score& b) {
                    if (a.value != b.value)
                        return a.value > b.value;
                    if (a.date != b.date)
                        return a.date < b.date;
                    return a.playerID < b.playerID;
                });
                for (size_t i = 0; i < kept.size(); ++i)
                {
                    kept[i].rank = static_cast<int32_t>(i + 1);
                    if (kept[i].playerID == c.localPlayer.player.playerID)
                        result.localPlayerScore = kept[i];
                }
                result.maxRange = static_cast<uint32_t>(kept.size());
                const uint64_t first = static_cast<uint64_t>(request.location - 1);
                for (uint64_t i = first; i < kept.size() && i - first < static_cast<uint64_t>(request.length); ++i)
                    result.scores.push_back(kept[i]);
            }
        }
        completion(std::move(result), error);
    });
}

void GameCenter::presentView(ViewRecord view)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Views.push_back(std::move(view));
}

void GameCenter::dismissTopView()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Views.rbegin(); it != m_Views.rend(); ++it)
        if (!it->dismissed)
        {
            it->dismissed = true;
            return;
        }
}

std::vector<ViewRecord> GameCenter::presentedViews() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Views;
}
} // namespace gk
} // namespace plat
