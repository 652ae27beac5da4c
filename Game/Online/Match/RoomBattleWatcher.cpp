#include "Game/Online/Match/RoomBattleWatcher.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Online/Match/OnlineQuickMatch.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;

void RoomBattleWatcher::Follow()
{
    if (watching)
        return;
    watching = true;
    autoplay = QuellinEngine::PlayerPrefs::GetInt(OnlineQuickMatch::AutoplayKey(), 0) != 0;
    if (!autoplay && QuellinEngine::PlayerPrefs::HasKey(OnlineQuickMatch::AutoplayKey()))
        if (Ref<String> text = QuellinEngine::PlayerPrefs::GetString(OnlineQuickMatch::AutoplayKey(), nullptr))
            autoplay = text->ToUTF8() == "1";
    StartCoroutine(Watch());
}

Ref<System::Collections::IEnumerator> RoomBattleWatcher::Watch()
{
    Ref<RoomBattleWatcher> self(this);
    Ref<BattleManager> manager;
    const float until = QuellinEngine::Time::get_realtimeSinceStartup() + kLoadLimit;
    while ((manager = BattleManager::Existing()) == nullptr)
    {
        if (!Multiplayer::MultiplayerNetwork::get_inRoom() || QuellinEngine::Time::get_realtimeSinceStartup() > until)
        {
            Debug::Log("[online] the room's battle did not load; its watch ends"_s);
            self->watching = false;
            co_return;
        }
        co_yield nullptr;
    }
    self->log = BattleLog::New();
    self->log->Attach(manager);
    Ref<MatchNetworkManager> match = MatchNetworkManager::get_Instance();
    if (self->autoplay)
    {
        while (manager != nullptr && !manager->gameOver && !match->BattleSyncDone)
            co_yield nullptr;
        if (manager != nullptr && !manager->gameOver)
            OnlineQuickMatch::StartAutoplay();
    }
    while (manager != nullptr && !manager->gameOver)
        co_yield nullptr;
    BattleUnit::S().autoplayOwner = -1;
    if (self->autoplay && manager != nullptr)
    {
        co_yield QuellinEngine::WaitForSeconds::New(kMenuDelay);
        if (BattleManager::Existing() != nullptr)
            BattleManager::ReturnToMenu();
    }
    while (BattleManager::Existing() != nullptr)
        co_yield nullptr;
    self->log->Detach();
    self->log = nullptr;
    self->watching = false;
}

void RoomBattleWatcher::OnDestroy()
{
    if (log != nullptr)
        log->Detach();
    log = nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::RoomBattleWatcher, "Game", SCRIPT_FIELD(log), SCRIPT_FIELD(autoplay), SCRIPT_FIELD(watching),
               SCRIPT_METHOD(Follow), SCRIPT_METHOD(Watch), SCRIPT_METHOD(OnDestroy));
