#include "Game/BattleFlow/Notices/LeaderboardReporter.h"

#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/SocialPlatforms/Social.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Social;

Ref<System::String> LeaderboardReporter::DefaultLeaderboardId()
{
    return "quellin.points"_s;
}

void LeaderboardReporter::ctor()
{
    leaderboardId = DefaultLeaderboardId();
}

void LeaderboardReporter::Awake()
{
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
}

void LeaderboardReporter::Start()
{
    if (!PlatformFlags::get_Instance()->IsMobileBuild())
        return;
    Ref<QuellinEngine::SocialPlatforms::ISocialLocalUser> user = Social::get_localUser();
    if (user->get_authenticated())
        return;
    user->Authenticate(scriptrt::Bind<&LeaderboardReporter::OnAuthenticated>(this));
}

void LeaderboardReporter::ReportScore(int32_t score)
{
    if (PlatformFlags::get_Instance()->IsMobileBuild())
        SendScore(score);
}

void LeaderboardReporter::SendScore(int32_t score)
{
    if (authenticated)
        Social::ReportScore(score, leaderboardId, scriptrt::Bind<&LeaderboardReporter::OnScoreReported>(this));
}

void LeaderboardReporter::OnAuthenticated(bool success)
{
    authenticated = success;
    if (!success)
        QuellinEngine::Debug::LogWarning("Leaderboard: the sign-in to the social service failed"_s);
}

void LeaderboardReporter::OnScoreReported(bool success)
{
    QuellinEngine::Debug::LogWarning(success ? "Leaderboard: score reported"_s
                                             : "Leaderboard: the score report failed"_s);
}
} // namespace Game

SCRIPT_REFLECT(Game::LeaderboardReporter, "Game", SCRIPT_FIELD(authenticated), SCRIPT_FIELD(leaderboardId),
               SCRIPT_METHOD(ReportScore), SCRIPT_METHOD(SendScore), SCRIPT_METHOD(OnAuthenticated),
               SCRIPT_METHOD(OnScoreReported));
