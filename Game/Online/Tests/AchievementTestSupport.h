#pragma once
// The achievements' test fixture: a world that runs frames, player preferences of the test's own,
// a recording backend, a recording notice queue and platform reporting, and small achievement
// tables built from cell texts. Every achievement of a fixture table may carry a platform
// identifier "t<type>", so the platform fake's calls spell out which progress types a recording
// operation reported, in order.
#include <string>
#include <vector>

#include "Game/Foundation/Tests/ProfileFakes.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/AchievementServices.h"

namespace AchievementTest
{
using scriptrt::Ref;

class RecordingNotices : public System::Object, public Game::IRewardNoticeQueue
{
    SCRIPT_CLASS(RecordingNotices, System::Object);

public:
    void QueueAchievementNotice(int32_t index) override;
};

class RecordingPlatform : public System::Object, public Game::IAchievementPlatform
{
    SCRIPT_CLASS(RecordingPlatform, System::Object);

public:
    void ReportToPlatform(Ref<System::String> platformId, double percent) override;
};

// "notice <index>" and "platform <id> <percent>" in order.
std::vector<std::string>& Calls();

struct RowSpec
{
    RowSpec(int32_t t, int32_t g, int32_t c = 1, int32_t i = 0, bool e = true, std::string p = "*", std::string gt = "")
        : type(t), goal(g), category(c), id(i), enabled(e), platformId(std::move(p)), goalText(std::move(gt))
    {
    }
    int32_t type;
    int32_t goal;
    int32_t category;
    int32_t id; // 0: 2000 + position
    bool enabled;
    std::string platformId; // "*": "t<type>"
    std::string goalText;   // replaces the goal's cell when not empty
};

Ref<Game::AchievementManager::AchievementRows> Rows(const std::vector<RowSpec>& specs);

class AchievementFixture : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The manager with the given table loaded.
    Ref<Game::AchievementManager> Load(const std::vector<RowSpec>& specs);
    // The progress types reported to the platform fake since the last call.
    std::vector<int32_t> ReportedTypes();
    Ref<Game::ProfileStatistics> Statistics();

    ProfileFakes::PreferencesFolder prefs;
    Ref<ProfileFakes::FakeBackend> backend;
    Ref<Game::AchievementManager> manager;
};
} // namespace AchievementTest
