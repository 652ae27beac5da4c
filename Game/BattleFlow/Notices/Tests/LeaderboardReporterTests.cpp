// The leaderboard reporter over a recording social service: it signs in once at start unless
// already signed in, reports only after a successful sign-in, and drops a score that comes before
// the sign-in's answer or after a failed one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/BattleFlow/Notices/LeaderboardReporter.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/SocialPlatforms/ISocialService.h"
#include "ScriptAPI/SocialPlatforms/Social.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace LeaderboardTest
{
using namespace QuellinEngine::SocialPlatforms;
using scriptrt::Ref;

struct Record
{
    int signIns = 0;
    std::vector<std::pair<int64_t, std::string>> scores;
};
Record& Seen()
{
    static Record r;
    return r;
}

class RecordingUser : public System::Object, public ISocialLocalUser
{
    SCRIPT_CLASS(RecordingUser, System::Object);

public:
    bool signedIn;
    Ref<System::Action1<bool>> pending;
    void Authenticate(Ref<System::Action1<bool>> callback) override
    {
        ++Seen().signIns;
        pending = callback;
    }
    bool get_authenticated() override { return signedIn; }
};

class RecordingService : public System::Object, public ISocialService
{
    SCRIPT_CLASS(RecordingService, System::Object);

public:
    Ref<RecordingUser> user;
    Ref<ISocialLocalUser> get_localUser() override { return user; }
    void ReportProgress(Ref<System::String>, double, Ref<SuccessCallback>) override {}
    void ReportScore(int64_t score, Ref<System::String> board, Ref<SuccessCallback> callback) override
    {
        Seen().scores.emplace_back(score, board->ToUTF8());
        if (callback)
            callback->Invoke(true);
    }
    void ShowAchievementsUI() override {}
    void ShowLeaderboardUI() override {}
    void Authenticate(Ref<ISocialLocalUser>, Ref<SuccessCallback>) override {}
    void Authenticate(Ref<ISocialLocalUser>, Ref<AuthenticateCallback>) override {}
    void LoadFriends(Ref<ISocialLocalUser>, Ref<SuccessCallback>) override {}
    void LoadAchievementDescriptions(Ref<DescriptionsCallback>) override {}
    void LoadAchievements(Ref<AchievementsCallback>) override {}
    Ref<SocialAchievement> CreateAchievement() override { return nullptr; }
    void LoadScores(Ref<System::String>, Ref<ScoresCallback>) override {}
    void LoadScores(Ref<ISocialLeaderboard>, Ref<SuccessCallback>) override {}
    bool GetLoading(Ref<ISocialLeaderboard>) override { return false; }
    Ref<SocialLeaderboard> CreateLeaderboard() override { return nullptr; }
    void LoadUsers(Ref<scriptrt::Array<Ref<System::String>>>, Ref<ProfilesCallback>) override {}
};

class LeaderboardReporterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(false);
        Seen() = Record{};
        saved = CurrentSocialPlatform::S().s_Instance;
        service = RecordingService::New();
        service->user = RecordingUser::New();
        CurrentSocialPlatform::S().s_Instance = service;
    }
    void TearDown() override
    {
        CurrentSocialPlatform::S().s_Instance = saved;
        saved = nullptr;
        service = nullptr;
        ReplaceSceneAsSingleLoad();
        world.Stop();
    }
    Ref<Game::LeaderboardReporter> NewReporter()
    {
        Ref<Game::LeaderboardReporter> reporter =
            QuellinEngine::GameObject::New("Leaderboard"_s)->AddComponent<Game::LeaderboardReporter>();
        world.Frame(); // Start
        return reporter;
    }
    void Answer(bool success)
    {
        ASSERT_TRUE(bool(service->user->pending));
        service->user->pending->Invoke(success);
    }

    VirtualFrameWorld world;
    static inline Ref<ISocialService> saved;
    static inline Ref<RecordingService> service;
};

TEST_F(LeaderboardReporterTest, ASuccessfulSignInLetsScoresReachTheLeaderboard)
{
    Ref<Game::LeaderboardReporter> reporter = NewReporter();
    EXPECT_EQ(Seen().signIns, 1);
    reporter->ReportScore(1200);
    EXPECT_TRUE(Seen().scores.empty()) << "before the answer: dropped, not queued";
    Answer(true);
    EXPECT_TRUE(Seen().scores.empty());
    reporter->ReportScore(1500);
    ASSERT_EQ(Seen().scores.size(), 1u);
    EXPECT_EQ(Seen().scores[0].first, 1500);
    EXPECT_EQ(Seen().scores[0].second, Game::LeaderboardReporter::DefaultLeaderboardId()->ToUTF8());
}

TEST_F(LeaderboardReporterTest, AFailedSignInDropsLaterScores)
{
    Ref<Game::LeaderboardReporter> reporter = NewReporter();
    Answer(false);
    EXPECT_FALSE(reporter->authenticated);
    reporter->ReportScore(10);
    reporter->ReportScore(20);
    EXPECT_TRUE(Seen().scores.empty());
}

TEST_F(LeaderboardReporterTest, AnAlreadySignedInUserIsNotAskedAgain)
{
    service->user->signedIn = true;
    NewReporter();
    EXPECT_EQ(Seen().signIns, 0);
}
} // namespace LeaderboardTest

SCRIPT_REFLECT(LeaderboardTest::RecordingUser, "Tests", SCRIPT_FIELD(signedIn), SCRIPT_FIELD(pending),
               SCRIPT_IMPLEMENTS(QuellinEngine::SocialPlatforms::ISocialLocalUser));
SCRIPT_REFLECT(LeaderboardTest::RecordingService, "Tests", SCRIPT_FIELD(user),
               SCRIPT_IMPLEMENTS(QuellinEngine::SocialPlatforms::ISocialService));
