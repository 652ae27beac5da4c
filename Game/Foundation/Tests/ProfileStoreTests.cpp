// The profile store with recording fakes of its services, over player preferences of the test's
// own: first start, merging, the panel refresh, uploads, the stored text, the migration, the reset
// and stored texts that cannot be read.
#include <gtest/gtest.h>

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Foundation/Tests/ProfileFakes.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using namespace ProfileFakes;
using FoundationTest::RaisedClass;
using QuellinEngine::GameObject;
using QuellinEngine::PlayerPrefs;
using Trace = std::vector<std::string>;

using IntArray = Ref<scriptrt::Array<int32_t>>;

std::vector<int32_t> Values(const IntArray& array)
{
    return std::vector<int32_t>(array->begin(), array->end());
}

Ref<scriptrt::Array<int32_t>> Ints(std::initializer_list<int32_t> values)
{
    auto array = scriptrt::Array<int32_t>::New(int64_t(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        (*array)[i++] = v;
    return array;
}

Ref<scriptrt::Array<AchievementFlag>> Flags(std::initializer_list<std::pair<const char*, bool>> values)
{
    auto array = scriptrt::Array<AchievementFlag>::New(int64_t(values.size()));
    int32_t i = 0;
    for (const auto& [key, unlocked] : values)
        (*array)[i++] = AchievementFlag{key ? System::String::FromUTF8(key) : Ref<System::String>(), unlocked};
    return array;
}

// The stored form of a record, as the backend sends it.
Ref<System::String> StoredFormOf(const Ref<ProfileStatistics>& record)
{
    Ref<StoredStatistics> wrapper = StoredStatistics::New();
    wrapper->Statistics = QuellinEngine::JsonUtility::ToJson(record);
    return QuellinEngine::JsonUtility::ToJson(wrapper);
}

class ProfileStoreTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        prefs.Create();
        backend = RegisterFakes(true);
    }
    void TearDown() override
    {
        DestroyStores();
        UnregisterFakes();
        prefs.Remove();
        FrameWorld::TearDown();
    }
    static void DestroyStores()
    {
        for (const Ref<ProfileStore>& store : *QuellinEngine::Object::FindObjectsOfType<ProfileStore>())
            QuellinEngine::Object::DestroyImmediate(store->get_gameObject());
    }
    // A store placed in a scene whose controller stored `mode`, after its start-up ran.
    Ref<ProfileStore> StartStore(int32_t mode)
    {
        PlatformModeHolder::get_Instance()->set_Mode(mode);
        Ref<ProfileStore> store = GameObject::New("Profile"_s)->AddComponent<ProfileStore>();
        Frame();
        return store;
    }

    PreferencesFolder prefs;
    Ref<FakeBackend> backend;
};
} // namespace

TEST_F(ProfileStoreTest, AFirstStartHasLevelOneZeroCountsAFreshIdentifierAndNoMigrationWindow)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kMenu);
    EXPECT_EQ(ProfileStore::get_Instance().object(), store.object());
    EXPECT_EQ(store->get_Level(), 1);
    EXPECT_EQ(store->get_Points(), 0);
    Ref<ProfileStatistics> statistics = store->get_Statistics();
    EXPECT_EQ(Values(statistics->CountsA), std::vector<int32_t>(7, 0));
    EXPECT_EQ(Values(statistics->CountsB), std::vector<int32_t>(7, 0));
    EXPECT_EQ(Values(statistics->CountsC), std::vector<int32_t>(4, 0));
    EXPECT_EQ(statistics->AchievementFlags->get_Length(), 0);
    EXPECT_EQ(TakeCalls(), (Trace{"Achievements.LoadDefinitions()", "Achievements.ReportAbsoluteProgress(19,1)",
                                  "Panel.Refresh()", "Panel.Refresh()", "Backend.Connect()"}));
    EXPECT_EQ(PlayerPrefs::GetInt("profile.migrated"_s), 1);

    const std::string id = store->get_PlayerId()->ToUTF8();
    ASSERT_EQ(id.size(), std::string("Captain").size() + 7) << id;
    EXPECT_EQ(id.rfind("Captain", 0), 0u);
    EXPECT_EQ(PlayerPrefs::GetString("profile.playerId"_s)->ToUTF8(), id);
    EXPECT_EQ(store->get_PlayerId()->ToUTF8(), id);

    // The connection's callbacks: the follow-ups and the indicator; a refusal only the indicator.
    backend->lastConnectSuccess->Invoke();
    backend->lastConnectFailure->Invoke();
    EXPECT_EQ(TakeCalls(), (Trace{"Backend.RequestFollowUps()", "Loading.Hide()", "Loading.Hide()"}));
}

TEST_F(ProfileStoreTest, OutsideTheMenuSceneStartUpStopsBeforeMigrationAndConnection)
{
    PlayerPrefs::SetInt("playerLevel"_s, 3); // an earlier version's marker
    Ref<ProfileStore> store = StartStore(PlatformMode::kBattleRunning);
    EXPECT_EQ(TakeCalls(), (Trace{"Achievements.LoadDefinitions()", "Achievements.ReportAbsoluteProgress(19,1)"}));
    EXPECT_FALSE(PlayerPrefs::HasKey("profile.migrated"_s));
    store->set_Points(40); // no panel outside the menu
    store->set_Level(3);
    EXPECT_EQ(TakeCalls(), (Trace{"Achievements.ReportAbsoluteProgress(19,3)"}));
    PlatformModeHolder::get_Instance()->set_Mode(PlatformMode::kMenu);
    store->set_Points(41);
    store->set_PlayerId("Captain1234567"_s);
    EXPECT_EQ(TakeCalls(), (Trace{"Panel.Refresh()", "Panel.Refresh()"}));
}

TEST_F(ProfileStoreTest, MergingTakesTheLargerCountsAndOrsTheFlags)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    Ref<ProfileStatistics> mine = store->get_Statistics();
    mine->CountsA = Ints({5, 5, 5, 5, 5, 5, 5});
    mine->Total1 = 10;
    mine->Total2 = 4;
    mine->Total3 = 10;
    mine->AchievementFlags = Flags({{"first", true}, {"second", false}, {"third", false}, {"mine-only", true}});
    TakeCalls();

    Ref<ProfileStatistics> theirs = ProfileStatistics::CreateEmpty();
    theirs->CountsA = Ints({1, 9, 5, 0, 6, 2, 5, 8}); // longer: grows
    theirs->CountsB = Ints({1, 2, 3});                // shorter than ours: refused
    theirs->Total1 = 3;
    theirs->Total2 = 99;
    theirs->Total3 = 12;
    theirs->Total8 = 7;
    theirs->AchievementFlags = Flags({{"first", false}, {"second", true}, {"renamed", false}});
    LogRecorder log;
    store->MergeStatisticsJson(StoredFormOf(theirs));

    EXPECT_EQ(Values(mine->CountsA), (std::vector<int32_t>{5, 9, 5, 5, 6, 5, 5, 8}));
    EXPECT_EQ(Values(mine->CountsB), std::vector<int32_t>(7, 0));
    EXPECT_EQ(log.Count(kLogTypeError, "Stored counts are fewer"), 1u);
    EXPECT_EQ(Values(mine->CountsC), std::vector<int32_t>(4, 0));
    EXPECT_EQ(mine->Total1, 10); // lower: unchanged
    EXPECT_EQ(mine->Total2, 4);  // never merged
    EXPECT_EQ(mine->Total3, 12); // higher: replaced
    EXPECT_EQ(mine->Total8, 7);
    ASSERT_EQ(mine->AchievementFlags->get_Length(), 4);
    const char* keys[] = {"first", "second", "third", "mine-only"};
    const bool unlocked[] = {true, true, false, true};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ((*mine->AchievementFlags)[i].Key->ToUTF8(), keys[i]) << i;
        EXPECT_EQ((*mine->AchievementFlags)[i].Unlocked, unlocked[i]) << i;
    }
    EXPECT_EQ(log.Count(kLogTypeWarning, "keeping third over renamed"), 1u);
    EXPECT_EQ(TakeCalls(), (Trace{"Achievements.ReapplyUnlocked()"}));

    // Empty local flags take the downloaded keys and states.
    Ref<ProfileStatistics> more = ProfileStatistics::CreateEmpty();
    more->AchievementFlags =
        Flags({{"first", true}, {"second", true}, {"third", true}, {"mine-only", false}, {"fifth", true}});
    store->MergeStatisticsJson(StoredFormOf(more));
    EXPECT_EQ((*mine->AchievementFlags)[4].Key->ToUTF8(), "fifth");
    EXPECT_TRUE((*mine->AchievementFlags)[4].Unlocked);
    EXPECT_TRUE((*mine->AchievementFlags)[2].Unlocked);
}

TEST_F(ProfileStoreTest, LevelAndPointsMergeUpwardsAndAreSaved)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    store->set_Level(4);
    store->set_Points(300);
    EXPECT_EQ(store->MaxLevel(3), 4);
    EXPECT_EQ(store->MaxPoints(301), 301);
    EXPECT_EQ(store->get_LevelTitle()->ToUTF8(), "Rank 4");
    TakeCalls();
    Ref<ProfilePlayerRecord> record = ProfilePlayerRecord::New();
    record->Level = 6;
    record->Points = 100;
    store->MergeLevelAndPoints(record);
    EXPECT_EQ(store->get_Level(), 6);
    EXPECT_EQ(store->get_Points(), 300);
    EXPECT_EQ(TakeCalls(), (Trace{"Achievements.ReportAbsoluteProgress(19,6)"}));
    EXPECT_EQ(PlayerPrefs::GetInt("profile.level"_s), 6);
    EXPECT_EQ(PlayerPrefs::GetInt("profile.points"_s), 300);
}

TEST_F(ProfileStoreTest, SaveAndSyncUploadsThePlayerRecordAndTheStoredText)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    store->set_PlayerId("Captain7654321"_s);
    store->set_Level(2);
    store->set_Points(55);
    store->get_Statistics()->Total3 = 1;
    TakeCalls();
    store->SaveAndSync();
    EXPECT_EQ(TakeCalls(), (Trace{"Backend.UploadPlayerRecord(Captain7654321,2,55)", "Backend.UploadStatistics()"}));
    EXPECT_EQ(backend->lastUploadedText->ToUTF8(), PlayerPrefs::GetString("profile.statistics"_s)->ToUTF8());
}

TEST_F(ProfileStoreTest, TheStoredTextIsTheWrapperAroundTheRecordsJson)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    Ref<ProfileStatistics> statistics = store->get_Statistics();
    (*statistics->CountsA)[1] = 3;
    statistics->Total2 = -1;
    statistics->Total8 = 2147483647;
    statistics->AchievementFlags = Flags({{"ace", true}, {"sub \"hunter\"", false}});
    store->Save();
    const std::string expected =
        R"({"Statistics":"{\"CountsA\":[0,3,0,0,0,0,0],\"CountsB\":[0,0,0,0,0,0,0],\"CountsC\":[0,0,0,0],)"
        R"(\"Total1\":0,\"Total2\":-1,\"Total3\":0,\"Total4\":0,\"Total5\":0,\"Total6\":0,\"Total7\":0,)"
        R"(\"Total8\":2147483647,\"AchievementFlags\":[{\"Key\":\"ace\",\"Unlocked\":true},)"
        R"({\"Key\":\"sub \\\"hunter\\\"\",\"Unlocked\":false}]}"})";
    EXPECT_EQ(PlayerPrefs::GetString("profile.statistics"_s)->ToUTF8(), expected);
}

TEST_F(ProfileStoreTest, TheMigrationRunsOnceAndShowsItsWindow)
{
    PlayerPrefs::SetInt("playerLevel"_s, 7);
    PlayerPrefs::SetString("playerStats"_s, "old"_s);
    PlayerPrefs::SetString("profile.playerId"_s, "Captain1111111"_s);
    Ref<ProfileStore> store = StartStore(PlatformMode::kMenu);
    const Trace calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Confirmation.ShowNotice(Progress updated)"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("playerStats"_s));
    EXPECT_EQ(PlayerPrefs::GetInt("profile.migrated"_s), 1);
    const std::string id = store->get_PlayerId()->ToUTF8();
    EXPECT_NE(id, "Captain1111111");
    EXPECT_EQ(PlayerPrefs::GetString("profile.playerId"_s)->ToUTF8(), id);

    DestroyStores();
    Ref<ProfileStore> again = StartStore(PlatformMode::kMenu);
    const Trace later = TakeCalls();
    EXPECT_EQ(std::count(later.begin(), later.end(), "Confirmation.ShowNotice(Progress updated)"), 0);
    EXPECT_EQ(again->get_PlayerId()->ToUTF8(), id);
}

TEST_F(ProfileStoreTest, ResetKeepsTheStoredIdentifierAndStartsAFreshRecord)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    const std::string id = store->get_PlayerId()->ToUTF8();
    store->set_Level(5);
    store->set_Points(80);
    store->get_Statistics()->Total6 = 9;
    store->Save();
    TakeCalls();
    store->ResetProfile();
    EXPECT_EQ(TakeCalls(), (Trace{"Achievements.OnProfileReset()"})); // the level is set without side effects
    EXPECT_EQ(store->get_Level(), 1);
    EXPECT_EQ(store->get_Points(), 0);
    EXPECT_TRUE(store->get_HasNoStatistics());
    EXPECT_EQ(store->get_Statistics()->Total6, 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("profile.level"_s));
    EXPECT_FALSE(PlayerPrefs::HasKey("profile.points"_s));
    EXPECT_FALSE(PlayerPrefs::HasKey("profile.statistics"_s));
    EXPECT_EQ(store->get_PlayerId()->ToUTF8(), id);
}

TEST_F(ProfileStoreTest, AnUnreadableStoredTextIsKeptAsideAndADownloadedOneRaises)
{
    for (const char* garbage : {"{not json", R"({"Statistics":"[1,2"})", R"({"Statistics":""})", "42"})
    {
        SCOPED_TRACE(garbage);
        PlayerPrefs::SetString("profile.statistics"_s, System::String::FromUTF8(garbage));
        PlayerPrefs::SetInt("profile.level"_s, 3);
        LogRecorder log;
        Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
        EXPECT_EQ(log.Count(kLogTypeError, "could not be read"), 1u);
        EXPECT_EQ(PlayerPrefs::GetString("profile.statistics.unreadable"_s)->ToUTF8(), garbage);
        EXPECT_EQ(store->get_Level(), 3); // start-up went on
        EXPECT_EQ(Values(store->get_Statistics()->CountsA), std::vector<int32_t>(7, 0));
        EXPECT_EQ(RaisedClass([&] { store->MergeStatisticsJson(System::String::FromUTF8(garbage)); }),
                  "System.ArgumentException");
        DestroyStores();
    }
}

TEST_F(ProfileStoreTest, PreferencesOfAnotherKindReadAsTheirDefaults)
{
    PlayerPrefs::SetString("profile.level"_s, "nine"_s);
    PlayerPrefs::SetFloat("profile.points"_s, 12.5f);
    PlayerPrefs::SetInt("profile.statistics"_s, 4);
    PlayerPrefs::SetInt("profile.playerId"_s, 4);
    LogRecorder log;
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    EXPECT_EQ(store->get_Level(), 1);
    EXPECT_EQ(store->get_Points(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(store->get_PlayerId()->ToUTF8().rfind("Captain", 0), 0u);
}

TEST_F(ProfileStoreTest, TheStatisticsDownloadMergesAndDecidesThePeriodicRequests)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    Ref<ProfileStatistics> theirs = ProfileStatistics::CreateEmpty();
    theirs->Total6 = 12;
    backend->downloadText = StoredFormOf(theirs);
    Ref<ProfilePlayerRecord> record = ProfilePlayerRecord::New();
    record->Level = 9;
    record->Points = 900;
    backend->downloadRecord = record;
    TakeCalls();
    store->RequestStatisticsDownload();
    EXPECT_EQ(store->get_Statistics()->Total6, 12);
    EXPECT_EQ(store->get_Level(), 9);
    EXPECT_EQ(TakeCalls(),
              (Trace{"Backend.DownloadStatistics()", "Achievements.ReapplyUnlocked()", "Backend.DownloadPlayerRecord()",
                     "Achievements.ReportAbsoluteProgress(19,9)", "Backend.ClearPeriodicRequests()"}));

    scriptrt::Cast<FakeAchievements>(Ref<System::Object>(ProfileServices::S().achievements))->achievement4Unlocked =
        true;
    backend->downloadRecord = nullptr;
    store->RequestStatisticsDownload();
    EXPECT_EQ(TakeCalls().back(), "Backend.StartPeriodicRequests()");

    backend->downloadText = nullptr; // a failed download logs an error
    LogRecorder log;
    store->RequestStatisticsDownload();
    EXPECT_EQ(log.Count(kLogTypeError, "statistics download failed"), 1u);
}

TEST_F(ProfileStoreTest, WithoutABackendTheStoreIsOfflineAndSaysSoOnce)
{
    ProfileServices::S().backend = nullptr;
    ProfileStore::S().offlineLogged = false;
    LogRecorder log;
    Ref<ProfileStore> store = StartStore(PlatformMode::kMenu);
    store->SaveAndSync();
    store->SaveAndSync();
    store->RequestStatisticsDownload();
    const Trace calls = TakeCalls();
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Backend", 0) == 0; }), 0);
    EXPECT_EQ(log.Count(kLogTypeLog, "No backend client"), 1u);
    EXPECT_TRUE(PlayerPrefs::HasKey("profile.statistics"_s));
}

TEST_F(ProfileStoreTest, AchievementFlagIndicesOutOfRange)
{
    Ref<ProfileStore> store = StartStore(PlatformMode::kNone);
    store->get_Statistics()->AchievementFlags = Flags({{"a", false}, {"b", false}});
    LogRecorder log;
    store->SetAchievementFlag(1);
    store->SetAchievementFlag(-1);
    store->SetAchievementFlag(2);
    EXPECT_TRUE((*store->get_Statistics()->AchievementFlags)[1].Unlocked);
    EXPECT_FALSE((*store->get_Statistics()->AchievementFlags)[0].Unlocked);
    EXPECT_EQ(log.Count(kLogTypeError, "past the end"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}
