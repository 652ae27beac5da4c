#pragma once
// Recording fakes of the services the profile store reaches, and a fixture that gives the player
// preferences a fresh folder of the test's own (nothing of the user's preferences is touched).
#include <string>
#include <vector>

#include "Game/Foundation/ProfileServices.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"

namespace ProfileFakes
{
using scriptrt::Ref;

// Every call the fakes received, as "Service.Call(arguments)", in order.
std::vector<std::string>& Calls();
std::vector<std::string> TakeCalls();

class FakeAchievements : public System::Object, public Game::IProfileAchievements
{
    SCRIPT_CLASS(FakeAchievements, System::Object);

public:
    bool achievement4Unlocked;
    void LoadDefinitions() override;
    void ReapplyUnlocked() override;
    void ReportAbsoluteProgress(int32_t kind, int32_t value) override;
    Ref<System::String> GetLevelTitle(int32_t level) override;
    bool IsUnlocked(int32_t achievement) override;
    void OnProfileReset() override;
};

// Answers a download with the text and record it holds (what the service would have sent).
class FakeBackend : public System::Object, public Game::IProfileBackend
{
    SCRIPT_CLASS(FakeBackend, System::Object);

public:
    Ref<System::String> downloadText;
    Ref<Game::ProfilePlayerRecord> downloadRecord;
    Ref<Game::ProfileCallback> lastConnectSuccess;
    Ref<Game::ProfileCallback> lastConnectFailure;
    Ref<System::String> lastUploadedText;
    void Connect(Ref<Game::ProfileCallback> onSuccess, Ref<Game::ProfileCallback> onFailure) override;
    void RequestFollowUps() override;
    void UploadPlayerRecord(Ref<Game::ProfilePlayerRecord> record) override;
    void UploadStatistics(Ref<System::String> storedText) override;
    void DownloadStatistics(Ref<Game::ProfileCallback> onSuccess, Ref<Game::ProfileCallback> onFailure) override;
    void DownloadPlayerRecord(Ref<Game::ProfileCallback> onFailure) override;
    void StartPeriodicRequests() override;
    void ClearPeriodicRequests() override;
};

class FakePanel : public System::Object, public Game::IProfilePanel
{
    SCRIPT_CLASS(FakePanel, System::Object);

public:
    void Refresh() override;
};

class FakeConfirmation : public System::Object, public Game::IConfirmationWindow
{
    SCRIPT_CLASS(FakeConfirmation, System::Object);

public:
    void ShowNotice(Ref<System::String> title, Ref<System::String> message) override;
};

class FakeLoading : public System::Object, public Game::ILoadingIndicator
{
    SCRIPT_CLASS(FakeLoading, System::Object);

public:
    void Hide() override;
};

// Registers a fresh fake of each service (the backend only when `withBackend`).
Ref<FakeBackend> RegisterFakes(bool withBackend);
void UnregisterFakes();

// Player preferences in a fresh folder; `Restart` saves them and lets a fresh store read the file,
// as the next run of the game would.
class PreferencesFolder
{
public:
    void Create();
    // Uses the preferences already in `folder` (made by Create in another process).
    void Attach(const std::string& folder);
    void Remove();
    void Restart();
    // Runs `test` (a GoogleTest filter) of this test program, named `program`, in a fresh process
    // whose environment `variable` names this folder; gives the child's wait status (-1 if none).
    int RunInFreshProcess(const char* variable, const char* program, const char* test) const;
    std::string root;
};
} // namespace ProfileFakes
