// The battle controls' online operations: the peer's power-up objects and fire, concede's word
// to the peer, a player leaving the room, and the relay the match's receivers call.
#include "Game/BattleUnits/Online/BattleControlsNetwork.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/IBattleView.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

// ---- BattleControls' online operations ----

void BattleControls::RegisterNetworkControls(bool on)
{
    Ref<IBattleControls>& slot = OnlineBattle::S().controls;
    if (on)
    {
        Ref<BattleControlsNetwork> relay = BattleControlsNetwork::New();
        relay->controls = Ref<BattleControls>(this);
        slot = Ref<IBattleControls>(relay);
        return;
    }
    Ref<BattleControlsNetwork> current = scriptrt::As<BattleControlsNetwork>(Ref<System::Object>(slot));
    if (current != nullptr && current->controls.object() == this)
        slot = nullptr;
}

void BattleControls::SpawnNetworkObjects(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || records == nullptr)
        return;
    OnlineBattle::ApplyPickupLayout(records, networkObjectPrefab);
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    const int32_t current = manager->currentPlayer;
    Ref<PlayerRecord> player =
        players == nullptr || current < 0 || current >= players->get_Count() ? nullptr : players->get_Item(current);
    if (player == nullptr || player->powerUps == nullptr || player->powerUps->get_Count() == 0 ||
        manager->views == nullptr)
        return;
    Ref<scriptrt::Array<Ref<IBattleView>>> views = manager->views->ToArray();
    for (const Ref<IBattleView>& view : *views)
        if (view != nullptr)
            view->SetPowerUpButton(true);
}

void BattleControls::FireFromNetwork()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    // A power-up order fires from the overview's end: the selected ship takes its selection back
    // first, as leaving the overview does on the acting device.
    if (manager->order.kind == OrderPackage::kPowerUp && manager->selectedObject != nullptr)
        manager->selectedObject->SendMessage(BattleManager::Messages::Select(), scriptrt::Box(true),
                                             QuellinEngine::SendMessageOptions::DontRequireReceiver);
    manager->FireSelectedWeapon();
}

void BattleControls::OnPlayerLeft()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork;
    if (manager == nullptr || match == nullptr)
        return;
    if (match->get_RoomPlayerCount() < 2)
    {
        if (manager->gameOver)
            return;
        const int32_t side = match->get_ResultSide();
        if (side < 0)
        {
            QuellinEngine::Debug::LogWarning(
                "[online] the opponent left, but the match knows no local player; the battle goes on"_s);
            return;
        }
        manager->GameOver(side, false);
        return;
    }
    manager->Surrender();
}

// ---- The relay ----

void BattleControlsNetwork::Fire()
{
    if (controls != nullptr)
        controls->FireFromNetwork();
}
void BattleControlsNetwork::SelectTurret(int32_t index)
{
    if (controls != nullptr)
        controls->SelectTurretFromNetwork(index);
}
void BattleControlsNetwork::SelectSecondary(int32_t index)
{
    if (controls != nullptr)
        controls->SelectSpecialFromNetwork(index);
}
void BattleControlsNetwork::SelectionAction(int32_t which)
{
    if (controls == nullptr)
        return;
    switch (which)
    {
        case 1: controls->SpecialCommandAFromNetwork(); break;
        case 2: controls->SpecialCommandBFromNetwork(); break;
        case 3: controls->SpecialCommandCFromNetwork(); break;
        default:
            QuellinEngine::Debug::LogWarning(String::FromUTF8("[online] a selection action " + std::to_string(which) +
                                                              ", which the controls have not, was dropped"));
            break;
    }
}
void BattleControlsNetwork::SelectUnit(int32_t unitIndex)
{
    if (controls != nullptr)
        controls->SelectUnitFromNetwork(unitIndex);
}
void BattleControlsNetwork::Surrender()
{
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->Surrender();
}
void BattleControlsNetwork::SpawnNetworkObjects(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records)
{
    if (controls != nullptr)
        controls->SpawnNetworkObjects(records);
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleControlsNetwork, "Game", SCRIPT_IMPLEMENTS(Game::IBattleControls), SCRIPT_FIELD(controls));
