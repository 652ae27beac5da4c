#include "Game/Online/Tests/AchievementTestSupport.h"

#include <cstdio>

#include "Game/Foundation/ProfileStore.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace AchievementTest
{
using System::String;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void RecordingNotices::QueueAchievementNotice(int32_t index)
{
    Calls().push_back("notice " + std::to_string(index));
}

void RecordingPlatform::ReportToPlatform(Ref<String> platformId, double percent)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", percent);
    Calls().push_back("platform " + platformId->ToUTF8() + " " + text);
}

Ref<Game::AchievementManager::AchievementRows> Rows(const std::vector<RowSpec>& specs)
{
    auto rows = Game::AchievementManager::AchievementRows::New();
    int32_t position = 0;
    for (const RowSpec& spec : specs)
    {
        const std::string platform = spec.platformId == "*" ? "t" + std::to_string(spec.type) : spec.platformId;
        const std::string cells[14] = {std::to_string(position),
                                       std::to_string(spec.type),
                                       spec.goalText.empty() ? std::to_string(spec.goal) : spec.goalText,
                                       std::to_string(spec.category),
                                       "TITLE_" + std::to_string(position),
                                       std::to_string(spec.id != 0 ? spec.id : 2000 + position),
                                       "description",
                                       "detail",
                                       "",
                                       "0",
                                       "",
                                       platform,
                                       "",
                                       spec.enabled ? "True" : "False"};
        auto array = scriptrt::Array<Ref<String>>::New(14);
        for (int i = 0; i < 14; ++i)
            (*array)[i] = String::FromUTF8(cells[i]);
        rows->Add(Game::AchievementRow::New(array));
        ++position;
    }
    return rows;
}

void AchievementFixture::SetUp()
{
    FrameWorld::SetUp();
    prefs.Create();
    backend = ProfileFakes::RegisterFakes(true);
    manager = Game::AchievementManager::get_Instance();
    Game::ProfileServices::S().achievements = Ref<Game::IProfileAchievements>(manager);
    Game::AchievementServices::S().notices = RecordingNotices::New();
    Game::AchievementServices::S().platform = RecordingPlatform::New();
    Calls().clear();
}

void AchievementFixture::TearDown()
{
    for (const Ref<Game::ProfileStore>& store : *QuellinEngine::Object::FindObjectsOfType<Game::ProfileStore>())
        QuellinEngine::Object::DestroyImmediate(store->get_gameObject());
    for (const Ref<Game::AchievementManager>& m : *QuellinEngine::Object::FindObjectsOfType<Game::AchievementManager>())
        QuellinEngine::Object::DestroyImmediate(m->get_gameObject());
    Game::AchievementServices::S() = {};
    Game::AchievementManager::S() = {};
    ProfileFakes::UnregisterFakes();
    Calls().clear();
    prefs.Remove();
    FrameWorld::TearDown();
}

Ref<Game::AchievementManager> AchievementFixture::Load(const std::vector<RowSpec>& specs)
{
    manager->LoadDefinitionsFrom(Rows(specs));
    Calls().clear();
    ProfileFakes::TakeCalls();
    return manager;
}

std::vector<int32_t> AchievementFixture::ReportedTypes()
{
    std::vector<int32_t> types;
    for (const std::string& call : Calls())
        if (call.rfind("platform t", 0) == 0)
            types.push_back(std::stoi(call.substr(10)));
    Calls().clear();
    return types;
}

Ref<Game::ProfileStatistics> AchievementFixture::Statistics()
{
    return Game::ProfileStore::get_Instance()->get_Statistics();
}
} // namespace AchievementTest

SCRIPT_REFLECT(AchievementTest::RecordingNotices, "Game", SCRIPT_IMPLEMENTS(Game::IRewardNoticeQueue));
SCRIPT_REFLECT(AchievementTest::RecordingPlatform, "Game", SCRIPT_IMPLEMENTS(Game::IAchievementPlatform));
