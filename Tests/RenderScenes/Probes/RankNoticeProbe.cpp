#include "Tests/RenderScenes/Probes/RankNoticeProbe.h"

#include "Game/BattleFlow/Notices/ProgressNotices.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
void RankNoticeProbe::Start()
{
    const int32_t lo = Game::AchievementManager::GetPointsForLevel(rank);
    const int32_t hi = Game::AchievementManager::GetPointsForLevel(rank + 1);
    Game::ProfileStore::get_Instance()->set_Points(lo + (hi - lo) / 2);
    scriptrt::Ref<Game::ProgressNoticeQueue> queue = Game::ProgressNoticeQueue::get_Instance();
    queue->EnqueueRankUp(rank);
    queue->ShowCurrent();
}
} // namespace Probes

SCRIPT_REFLECT(Probes::RankNoticeProbe, "Probes", SCRIPT_FIELD(rank));
