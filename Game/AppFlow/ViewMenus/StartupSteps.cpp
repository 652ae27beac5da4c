#include "Game/AppFlow/ViewMenus/StartupSteps.h"

#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "scriptrt/Reflect.h"

namespace Game
{
Ref<ServiceResult> ProfileLoadStep::Run()
{
    Ref<ServiceResult> result = ServiceResult::New();
    ProfileStore::get_Instance()->Load();
    S().done = true;
    result->Complete();
    return result;
}

bool AchievementDefinitionsStep::get_IsDone()
{
    Ref<AchievementManager> manager = AchievementManager::get_Instance();
    return manager->Achievements != nullptr && manager->Achievements->get_Count() > 0;
}

Ref<ServiceResult> AchievementDefinitionsStep::Run()
{
    Ref<ServiceResult> result = ServiceResult::New();
    AchievementManager::get_Instance()->LoadDefinitions();
    if (get_IsDone())
        result->Complete();
    else
        result->Fail(ViewMenuTexts::Text(ViewMenuTexts::NoAchievements));
    return result;
}
} // namespace Game

SCRIPT_REFLECT(Game::IStartupStep, "Game");
SCRIPT_REFLECT(Game::IStartupChecker, "Game");
SCRIPT_REFLECT(Game::ProfileLoadStep, "Game", SCRIPT_IMPLEMENTS(Game::IStartupStep), SCRIPT_PROPERTY(IsDone),
               SCRIPT_METHOD(Run), SCRIPT_METHOD(Skip));
SCRIPT_REFLECT(Game::AchievementDefinitionsStep, "Game", SCRIPT_IMPLEMENTS(Game::IStartupStep), SCRIPT_PROPERTY(IsDone),
               SCRIPT_METHOD(Run), SCRIPT_METHOD(Skip));
