#include "Game/Foundation/Tests/ProfileFakes.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Game/Foundation/ProfileStore.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "Tests/Support/PreferencesFolder.h"
#include "scriptrt/Reflect.h"

namespace ProfileFakes
{
namespace
{
std::string Text(const Ref<System::String>& s)
{
    return s.object() ? s->ToUTF8() : "<null>";
}
void Note(const std::string& call)
{
    Calls().push_back(call);
}
} // namespace

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> taken;
    taken.swap(Calls());
    return taken;
}

void FakeAchievements::LoadDefinitions()
{
    Note("Achievements.LoadDefinitions()");
}
void FakeAchievements::ReapplyUnlocked()
{
    Note("Achievements.ReapplyUnlocked()");
}
void FakeAchievements::ReportAbsoluteProgress(int32_t kind, int32_t value)
{
    Note("Achievements.ReportAbsoluteProgress(" + std::to_string(kind) + "," + std::to_string(value) + ")");
}
Ref<System::String> FakeAchievements::GetLevelTitle(int32_t level)
{
    return System::String::FromUTF8("Rank " + std::to_string(level));
}
bool FakeAchievements::IsUnlocked(int32_t achievement)
{
    return achievement == 4 && achievement4Unlocked;
}
void FakeAchievements::OnProfileReset()
{
    Note("Achievements.OnProfileReset()");
}

void FakeBackend::Connect(Ref<Game::ProfileCallback> onSuccess, Ref<Game::ProfileCallback> onFailure)
{
    lastConnectSuccess = onSuccess;
    lastConnectFailure = onFailure;
    Note("Backend.Connect()");
}
void FakeBackend::RequestFollowUps()
{
    Note("Backend.RequestFollowUps()");
}
void FakeBackend::UploadPlayerRecord(Ref<Game::ProfilePlayerRecord> record)
{
    Note("Backend.UploadPlayerRecord(" + Text(record->PlayerId) + "," + std::to_string(record->Level) + "," +
         std::to_string(record->Points) + ")");
}
void FakeBackend::UploadStatistics(Ref<System::String> storedText)
{
    lastUploadedText = storedText;
    Note("Backend.UploadStatistics()");
}
void FakeBackend::DownloadStatistics(Ref<Game::ProfileCallback> onSuccess, Ref<Game::ProfileCallback> onFailure)
{
    Note("Backend.DownloadStatistics()");
    if (downloadText.object() == nullptr)
    {
        onFailure->Invoke();
        return;
    }
    Game::ProfileStore::get_Instance()->MergeStatisticsJson(downloadText);
    onSuccess->Invoke();
}
void FakeBackend::DownloadPlayerRecord(Ref<Game::ProfileCallback> onFailure)
{
    Note("Backend.DownloadPlayerRecord()");
    if (downloadRecord.object() != nullptr)
        Game::ProfileStore::get_Instance()->MergeLevelAndPoints(downloadRecord);
}
void FakeBackend::StartPeriodicRequests()
{
    Note("Backend.StartPeriodicRequests()");
}
void FakeBackend::ClearPeriodicRequests()
{
    Note("Backend.ClearPeriodicRequests()");
}
void FakePanel::Refresh()
{
    Note("Panel.Refresh()");
}
void FakeConfirmation::ShowNotice(Ref<System::String> title, Ref<System::String> message)
{
    Note("Confirmation.ShowNotice(" + Text(title) + ")");
}
void FakeLoading::Hide()
{
    Note("Loading.Hide()");
}

Ref<FakeBackend> RegisterFakes(bool withBackend)
{
    auto& services = Game::ProfileServices::S();
    services.achievements = FakeAchievements::New();
    services.panel = FakePanel::New();
    services.confirmation = FakeConfirmation::New();
    services.loading = FakeLoading::New();
    Ref<FakeBackend> backend = withBackend ? FakeBackend::New() : Ref<FakeBackend>();
    services.backend = backend;
    Calls().clear();
    return backend;
}

void UnregisterFakes()
{
    Game::ProfileServices::S() = {};
    Calls().clear();
}

void PreferencesFolder::Create()
{
    root = CreatePreferencesFolder("profile", "com.quellin.profile");
    ASSERT_FALSE(root.empty());
    Attach(root);
}

void PreferencesFolder::Attach(const std::string& folder)
{
    root = folder;
    EnterPreferencesFolder(root, "player");
}

void PreferencesFolder::Remove()
{
    LeavePreferencesFolder(root);
}

void PreferencesFolder::Restart()
{
    QuellinEngine::PlayerPrefs::Save();
    plat::UserDefaults::resetStandardUserDefaults();
}

int PreferencesFolder::RunInFreshProcess(const char* variable, const char* program, const char* test) const
{
    const std::string filter = std::string("--gtest_filter=") + test;
    const pid_t child = fork();
    if (child == 0)
    {
        setenv(variable, root.c_str(), 1);
        execl("/proc/self/exe", program, filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}
} // namespace ProfileFakes

SCRIPT_REFLECT(ProfileFakes::FakeAchievements, "Game", SCRIPT_FIELD(achievement4Unlocked),
               SCRIPT_IMPLEMENTS(Game::IProfileAchievements));
SCRIPT_REFLECT(ProfileFakes::FakeBackend, "Game", SCRIPT_FIELD(downloadText), SCRIPT_FIELD(downloadRecord),
               SCRIPT_FIELD(lastConnectSuccess), SCRIPT_FIELD(lastConnectFailure), SCRIPT_FIELD(lastUploadedText),
               SCRIPT_IMPLEMENTS(Game::IProfileBackend));
SCRIPT_REFLECT(ProfileFakes::FakePanel, "Game", SCRIPT_IMPLEMENTS(Game::IProfilePanel));
SCRIPT_REFLECT(ProfileFakes::FakeConfirmation, "Game", SCRIPT_IMPLEMENTS(Game::IConfirmationWindow));
SCRIPT_REFLECT(ProfileFakes::FakeLoading, "Game", SCRIPT_IMPLEMENTS(Game::ILoadingIndicator));
