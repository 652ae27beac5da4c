#include "Game/Foundation/ProfileStore.h"

#include "Game/Foundation/GameTexts.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/SmallUtilities.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::JsonUtility;
using QuellinEngine::PlayerPrefs;
using System::String;

namespace
{
Ref<scriptrt::Array<int32_t>> Zeroes(int32_t count)
{
    return scriptrt::Array<int32_t>::New(count);
}

bool InMenuScene()
{
    Ref<PlatformModeHolder> holder = PlatformModeHolder::get_Instance();
    return holder != nullptr && holder->get_Mode() == PlatformMode::kMenu;
}

Ref<IProfileAchievements> Achievements()
{
    return ProfileServices::S().achievements;
}

void HideLoadingIndicator()
{
    if (Ref<ILoadingIndicator> loading = ProfileServices::S().loading)
        loading->Hide();
}

void OnDownloadFailed()
{
    Debug::LogError(GameTexts::StatisticsDownloadFailed());
}

// Parses a stored text into a record; raises what the JSON utility raises.
Ref<ProfileStatistics> ParseStored(Ref<String> storedText)
{
    Ref<StoredStatistics> wrapper = JsonUtility::FromJson<StoredStatistics>(storedText);
    Ref<ProfileStatistics> record = JsonUtility::FromJson<ProfileStatistics>(wrapper->Statistics);
    if (record.object() == nullptr)
        scriptrt::Throw(System::ArgumentException::New("The stored statistics hold no record."_s));
    return record;
}
} // namespace

Ref<ProfileStatistics> ProfileStatistics::CreateEmpty()
{
    Ref<ProfileStatistics> record = ProfileStatistics::New();
    record->CountsA = Zeroes(kShipTypeCount);
    record->CountsB = Zeroes(kEventKindCount);
    record->CountsC = Zeroes(kFactionCount);
    record->AchievementFlags = scriptrt::Array<AchievementFlag>::New(0);
    return record;
}

// ---- Identity, level and points ----

Ref<String> ProfileStore::get_PlayerId()
{
    if (String::IsNullOrEmpty(playerId))
    {
        playerId = PlayerPrefs::GetString(GameTexts::PlayerIdKey(), nullptr);
        if (String::IsNullOrEmpty(playerId))
            playerId = PlayerIdentity::GeneratePlayerId();
        PlayerPrefs::SetString(GameTexts::PlayerIdKey(), playerId);
    }
    return playerId;
}

void ProfileStore::set_PlayerId(Ref<String> value)
{
    playerId = value;
    PlayerPrefs::SetString(GameTexts::PlayerIdKey(), value);
    RefreshPanelInMenu();
}

void ProfileStore::set_Level(int32_t value)
{
    level = value;
    if (Ref<IProfileAchievements> achievements = Achievements())
        achievements->ReportAbsoluteProgress(kLevelAchievementKind, value);
    RefreshPanelInMenu();
}

void ProfileStore::set_Points(int32_t value)
{
    points = value;
    RefreshPanelInMenu();
}

Ref<String> ProfileStore::get_LevelTitle()
{
    Ref<IProfileAchievements> achievements = Achievements();
    return achievements != nullptr ? achievements->GetLevelTitle(level) : Ref<String>();
}

void ProfileStore::RefreshPanelInMenu()
{
    if (!InMenuScene())
        return;
    if (Ref<IProfilePanel> panel = ProfileServices::S().panel)
        panel->Refresh();
}

// ---- Statistics ----

Ref<ProfileStatistics> ProfileStore::get_Statistics()
{
    if (statistics.object() == nullptr)
        statistics = ProfileStatistics::CreateEmpty();
    return statistics;
}

void ProfileStore::SetAchievementFlag(int32_t index)
{
    if (index < 0)
        return;
    Ref<scriptrt::Array<AchievementFlag>> flags = get_Statistics()->AchievementFlags;
    if (flags.object() == nullptr || index >= flags->get_Length())
    {
        Debug::LogError(GameTexts::FlagIndexOutOfRange());
        return;
    }
    (*flags)[index].Unlocked = true;
}

void ProfileStore::MergeCounts(Ref<scriptrt::Array<int32_t>>& current, const Ref<scriptrt::Array<int32_t>>& incoming)
{
    if (incoming.object() == nullptr || incoming->get_Length() == 0)
        return;
    const int32_t currentLength = current.object() != nullptr ? current->get_Length() : 0;
    if (incoming->get_Length() < currentLength)
    {
        Debug::LogError(GameTexts::ShorterCounts());
        return;
    }
    auto merged = scriptrt::Array<int32_t>::New(incoming->get_Length());
    for (int32_t i = 0; i < incoming->get_Length(); ++i)
    {
        const int32_t theirs = (*incoming)[i];
        (*merged)[i] = i < currentLength && (*current)[i] > theirs ? (*current)[i] : theirs;
    }
    current = merged;
}

void ProfileStore::Merge(Ref<ProfileStatistics> incoming)
{
    Ref<ProfileStatistics> current = get_Statistics();
    MergeCounts(current->CountsA, incoming->CountsA);
    MergeCounts(current->CountsB, incoming->CountsB);
    MergeCounts(current->CountsC, incoming->CountsC);
    auto larger = [](int32_t a, int32_t b) { return a > b ? a : b; };
    current->Total1 = larger(current->Total1, incoming->Total1);
    current->Total3 = larger(current->Total3, incoming->Total3);
    current->Total4 = larger(current->Total4, incoming->Total4);
    current->Total5 = larger(current->Total5, incoming->Total5);
    current->Total6 = larger(current->Total6, incoming->Total6);
    current->Total7 = larger(current->Total7, incoming->Total7);
    current->Total8 = larger(current->Total8, incoming->Total8);

    Ref<scriptrt::Array<AchievementFlag>> theirs = incoming->AchievementFlags;
    if (theirs.object() != nullptr)
    {
        Ref<scriptrt::Array<AchievementFlag>> ours = current->AchievementFlags;
        const int32_t ourLength = ours.object() != nullptr ? ours->get_Length() : 0;
        if (ourLength < theirs->get_Length())
        {
            auto grown = scriptrt::Array<AchievementFlag>::New(theirs->get_Length());
            for (int32_t i = 0; i < ourLength; ++i)
                (*grown)[i] = (*ours)[i];
            current->AchievementFlags = ours = grown;
        }
        for (int32_t i = 0; i < theirs->get_Length(); ++i)
        {
            AchievementFlag& mine = (*ours)[i];
            const AchievementFlag& other = (*theirs)[i];
            if (String::IsNullOrEmpty(mine.Key))
            {
                mine.Key = other.Key;
                mine.Unlocked = other.Unlocked;
                continue;
            }
            if (!(mine.Key == other.Key))
                Debug::LogWarning(String::Concat(String::Concat(GameTexts::FlagKeyMismatchLead(), mine.Key),
                                                 GameTexts::FlagKeyMismatchMiddle(), other.Key));
            mine.Unlocked = mine.Unlocked || other.Unlocked;
        }
    }
    if (Ref<IProfileAchievements> achievements = Achievements())
        achievements->ReapplyUnlocked();
}

void ProfileStore::MergeStatisticsJson(Ref<String> storedText)
{
    Merge(ParseStored(storedText));
}

void ProfileStore::MergeLevelAndPoints(Ref<ProfilePlayerRecord> record)
{
    if (record->Level > level)
        set_Level(record->Level);
    if (record->Points > points)
        set_Points(record->Points);
    Save();
}

// ---- Preferences ----

Ref<String> ProfileStore::StoredText()
{
    Ref<StoredStatistics> wrapper = StoredStatistics::New();
    wrapper->Statistics = JsonUtility::ToJson(get_Statistics());
    return JsonUtility::ToJson(wrapper);
}

void ProfileStore::Load()
{
    Ref<String> stored = PlayerPrefs::GetString(GameTexts::StatisticsKey(), String::Empty());
    if (!String::IsNullOrEmpty(stored))
    {
        // Progress that cannot be read is kept aside rather than overwritten by the next save.
        try
        {
            Merge(ParseStored(stored));
        }
        catch (scriptrt::Catch<System::ArgumentException> e)
        {
            Debug::LogError(String::Concat(GameTexts::UnreadableStatistics(), e->get_Message()));
            PlayerPrefs::SetString(GameTexts::StatisticsBackupKey(), stored);
            statistics = nullptr;
        }
    }
    set_Level(PlayerPrefs::GetInt(GameTexts::LevelKey(), 1));
    set_Points(PlayerPrefs::GetInt(GameTexts::PointsKey(), 0));
}

void ProfileStore::Save()
{
    PlayerPrefs::SetString(GameTexts::StatisticsKey(), StoredText());
    PlayerPrefs::SetInt(GameTexts::LevelKey(), level);
    PlayerPrefs::SetInt(GameTexts::PointsKey(), points);
    PlayerPrefs::Save();
}

void ProfileStore::SaveAndSync()
{
    Save();
    Ref<IProfileBackend> backend = Backend();
    if (backend == nullptr)
        return;
    Ref<ProfilePlayerRecord> record = ProfilePlayerRecord::New();
    record->PlayerId = get_PlayerId();
    record->Level = level;
    record->Points = points;
    backend->UploadPlayerRecord(record);
    backend->UploadStatistics(StoredText());
}

void ProfileStore::ResetProfile()
{
    playerId = nullptr;
    level = 1;
    set_Points(0);
    statistics = nullptr;
    PlayerPrefs::DeleteKey(GameTexts::PointsKey());
    PlayerPrefs::DeleteKey(GameTexts::LevelKey());
    PlayerPrefs::DeleteKey(GameTexts::StatisticsKey());
    if (Ref<IProfileAchievements> achievements = Achievements())
        achievements->OnProfileReset();
}

// ---- Backend ----

Ref<IProfileBackend> ProfileStore::Backend()
{
    Ref<IProfileBackend> backend = ProfileServices::S().backend;
    if (backend == nullptr && !S().offlineLogged)
    {
        S().offlineLogged = true;
        Debug::Log(GameTexts::OfflineProfile());
    }
    return backend;
}

void ProfileStore::RequestStatisticsDownload()
{
    Debug::Log(GameTexts::StatisticsDownloadRequested());
    downloadSuccess = scriptrt::Bind<&ProfileStore::OnStatisticsDownloaded>(this);
    if (S().downloadFailure.object() == nullptr)
        S().downloadFailure = scriptrt::Bind<&OnDownloadFailed>();
    downloadFailure = S().downloadFailure;
    if (Ref<IProfileBackend> backend = Backend())
        backend->DownloadStatistics(downloadSuccess, downloadFailure);
}

void ProfileStore::OnStatisticsDownloaded()
{
    Ref<IProfileBackend> backend = Backend();
    if (backend == nullptr)
        return;
    backend->DownloadPlayerRecord(S().downloadFailure);
    Ref<IProfileAchievements> achievements = Achievements();
    if (achievements != nullptr && achievements->IsUnlocked(kPeriodicRequestsAchievement))
        backend->StartPeriodicRequests();
    else
        backend->ClearPeriodicRequests();
}

void ProfileStore::Connect()
{
    Ref<IProfileBackend> backend = Backend();
    if (backend == nullptr)
        return;
    if (S().connectSuccess.object() == nullptr)
    {
        S().connectSuccess = scriptrt::Lambda([] {
            if (Ref<IProfileBackend> client = ProfileServices::S().backend)
                client->RequestFollowUps();
            HideLoadingIndicator();
        });
        S().connectFailure = scriptrt::Lambda([] { HideLoadingIndicator(); });
    }
    connectSuccess = S().connectSuccess;
    connectFailure = S().connectFailure;
    backend->Connect(connectSuccess, connectFailure);
}

// ---- Start-up ----

void ProfileStore::RunMigrationOnce()
{
    if (PlayerPrefs::GetInt(GameTexts::MigrationMarkerKey(), 0) != 0)
        return;
    if (PlayerPrefs::HasKey(GameTexts::EarlierVersionMarkerKey()))
    {
        if (Ref<IConfirmationWindow> window = ProfileServices::S().confirmation)
            window->ShowNotice(GameTexts::MigrationTitle(), GameTexts::MigrationMessage());
        if (Ref<IProfileAchievements> achievements = Achievements())
            achievements->ReapplyUnlocked();
        Save();
        if (PlayerPrefs::HasKey(GameTexts::EarlierVersionEntryKey()))
            PlayerPrefs::DeleteKey(GameTexts::EarlierVersionEntryKey());
        if (PlayerPrefs::HasKey(GameTexts::PlayerIdKey()))
            PlayerPrefs::DeleteKey(GameTexts::PlayerIdKey());
        set_PlayerId(PlayerIdentity::GeneratePlayerId());
    }
    PlayerPrefs::SetInt(GameTexts::MigrationMarkerKey(), 1);
    PlayerPrefs::Save();
}

void ProfileStore::Start()
{
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
    if (Ref<IProfileAchievements> achievements = Achievements())
        achievements->LoadDefinitions();
    Load();
    get_Statistics();
    if (!InMenuScene())
        return;
    RunMigrationOnce();
    Connect();
}
} // namespace Game

SCRIPT_REFLECT(Game::ProfilePlayerRecord, "Game", SCRIPT_FIELD(PlayerId), SCRIPT_FIELD(Level), SCRIPT_FIELD(Points),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::IProfileAchievements, "Game");
SCRIPT_REFLECT(Game::IProfileBackend, "Game");
SCRIPT_REFLECT(Game::IBackendRequests, "Game");
SCRIPT_REFLECT(Game::IProfilePanel, "Game");
SCRIPT_REFLECT(Game::IConfirmationWindow, "Game");
SCRIPT_REFLECT(Game::ILoadingIndicator, "Game");
SCRIPT_REFLECT(Game::ProfileServices, "Game", SCRIPT_STATIC_FIELD(achievements), SCRIPT_STATIC_FIELD(backend),
               SCRIPT_STATIC_FIELD(panel), SCRIPT_STATIC_FIELD(confirmation), SCRIPT_STATIC_FIELD(loading),
               SCRIPT_STATIC_FIELD(requests));
SCRIPT_REFLECT(Game::AchievementFlag, "Game", SCRIPT_FIELD(Key), SCRIPT_FIELD(Unlocked), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::ProfileStatistics, "Game", SCRIPT_FIELD(CountsA), SCRIPT_FIELD(CountsB), SCRIPT_FIELD(CountsC),
               SCRIPT_FIELD(Total1), SCRIPT_FIELD(Total2), SCRIPT_FIELD(Total3), SCRIPT_FIELD(Total4),
               SCRIPT_FIELD(Total5), SCRIPT_FIELD(Total6), SCRIPT_FIELD(Total7), SCRIPT_FIELD(Total8),
               SCRIPT_FIELD(AchievementFlags), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::StoredStatistics, "Game", SCRIPT_FIELD(Statistics), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::ProfileStore, "Game", SCRIPT_PRIVATE_FIELD(playerId, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(statistics, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(connectSuccess, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(connectFailure, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(downloadSuccess, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(downloadFailure, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(points, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(level, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_STATIC_FIELD(connectSuccess), SCRIPT_PRIVATE_STATIC_FIELD(connectFailure),
               SCRIPT_PRIVATE_STATIC_FIELD(downloadFailure), SCRIPT_PRIVATE_STATIC_FIELD(offlineLogged),
               SCRIPT_PROPERTY(PlayerId), SCRIPT_PROPERTY(Level), SCRIPT_PROPERTY(Points), SCRIPT_PROPERTY(LevelTitle),
               SCRIPT_PROPERTY(Statistics), SCRIPT_PROPERTY(HasNoStatistics), SCRIPT_METHOD(MaxLevel),
               SCRIPT_METHOD(MaxPoints), SCRIPT_METHOD(EnsureCreated), SCRIPT_METHOD(SetAchievementFlag),
               SCRIPT_METHOD(Load), SCRIPT_METHOD(Save), SCRIPT_METHOD(SaveAndSync), SCRIPT_METHOD(MergeStatisticsJson),
               SCRIPT_METHOD(MergeLevelAndPoints), SCRIPT_METHOD(RequestStatisticsDownload),
               SCRIPT_METHOD(ResetProfile));
