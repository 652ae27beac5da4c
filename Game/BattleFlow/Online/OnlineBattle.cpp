// The battle's online steps: the match as the battle sees it, the peer wait, and the host's
// pickup layout applied on the guest.
#include "Game/BattleFlow/Online/OnlineBattle.h"

#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

Ref<IMatchNetwork> OnlineBattle::Match()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    return state->gameMode == kOnlineMode ? state->matchNetwork : nullptr;
}

bool OnlineBattle::PeerConnected()
{
    Ref<IMatchNetwork> match = Match();
    return match != nullptr && match->get_ConnectedAndReady();
}

bool OnlineBattle::WaitingForPeer()
{
    Ref<IMatchNetwork> match = Match();
    return match != nullptr && match->get_WaitingForPeer();
}

void OnlineBattle::LogPeerWait()
{
    Debug::Log("[online] the battle waits for the opponent's device to set up"_s);
}

bool OnlineBattle::PlacesOwnPickups()
{
    Ref<IMatchNetwork> match = Match();
    return match == nullptr || match->get_IsHost();
}

bool OnlineBattle::IsValidRecord(const Ref<PickupLayoutRecord>& record, int32_t playerCount, std::string& why)
{
    if (record == nullptr)
        return why = "empty", false;
    if (record->kind < PowerUp::kNone || record->kind >= PowerUp::kKindCount)
        return why = "kind " + std::to_string(record->kind), false;
    if (record->owner < -1 || record->owner >= playerCount)
        return why = "owner " + std::to_string(record->owner), false;
    const QuellinEngine::Vector3 p = record->position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return why = "position", false;
    return true;
}

int32_t OnlineBattle::ApplyPickupLayout(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records, Ref<GameObject> prefab)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr || records == nullptr)
    {
        if (records != nullptr)
            Debug::LogWarning("[online] the opponent's pickup layout came without a battle; it is dropped"_s);
        return 0;
    }
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    const int32_t playerCount = players == nullptr ? 0 : players->get_Count();

    // This device's own crates give way to the host's, whose order the relays' indices follow.
    if (manager->crates == nullptr)
        manager->crates = List<Ref<GameObject>>::New();
    for (int32_t i = 0; i < manager->crates->get_Count(); ++i)
        if (Ref<GameObject> old = manager->crates->get_Item(i))
        {
            old->SetActive(false);
            QuellinEngine::Object::Destroy(old);
        }
    manager->crates->Clear();
    for (int32_t p = 0; p < playerCount; ++p)
        if (Ref<PlayerRecord> player = players->get_Item(p))
            player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();

    std::string refused;
    int32_t refusedCount = 0;
    int32_t placed = 0;
    for (int32_t i = 0; i < records->get_Length(); ++i)
    {
        Ref<PickupLayoutRecord> r = (*records)[i];
        std::string why;
        if (!IsValidRecord(r, playerCount, why))
        {
            refused += (refusedCount++ == 0 ? "" : ", ") + std::to_string(i) + " (" + why + ")";
            continue;
        }
        Ref<GameObject> object = prefab != nullptr ? QuellinEngine::Object::Instantiate<GameObject>(prefab)
                                                   : GameObject::New(String::FromUTF8("Pickup" + std::to_string(i)));
        object->get_transform()->set_position(r->position);
        Ref<PowerUp> powerUp = object->GetComponent<PowerUp>();
        if (powerUp == nullptr)
            powerUp = object->AddComponent<PowerUp>();
        // The host chose the kind; the prefab's own random choice must not draw another.
        powerUp->randomKind = false;
        powerUp->kind = r->kind;
        powerUp->collectedBy = r->owner;
        if (r->owner >= 0)
        {
            Ref<PlayerRecord> owner = players->get_Item(r->owner);
            if (owner != nullptr)
                owner->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(powerUp));
            object->SetActive(false);
        }
        else
        {
            object->SetActive(true);
        }
        manager->crates->Add(object);
        ++placed;
    }
    Debug::Log(String::FromUTF8("[online] the host's pickup layout: " + std::to_string(placed) + " crates placed"));
    if (refusedCount > 0)
        Debug::LogWarning(String::FromUTF8("[online] the opponent's pickup layout: " + std::to_string(refusedCount) +
                                           " record(s) refused: " + refused + "; " + std::to_string(placed) +
                                           " placed"));
    return placed;
}
bool PlayerTurnQuery::IsCurrentPlayerLocalHuman()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return false;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    const int32_t current = manager->currentPlayer;
    if (state->gameMode == OnlineBattle::kOnlineMode && current != manager->onlinePlayerIndex)
        return false;
    Ref<List<Ref<PlayerRecord>>> players = state->players;
    if (players == nullptr || current < 0 || current >= players->get_Count() || players->get_Item(current) == nullptr)
        return false;
    return players->get_Item(current)->kind == PlayerRecord::kHuman;
}
} // namespace Game

SCRIPT_REFLECT(Game::PlayerTurnQuery, "Game", SCRIPT_METHOD(IsCurrentPlayerLocalHuman));
SCRIPT_REFLECT(Game::PickupLayoutRecord, "Game", SCRIPT_FIELD(kind), SCRIPT_FIELD(position), SCRIPT_FIELD(owner),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::IBattleControls, "Game");
SCRIPT_REFLECT(Game::OnlineBattle, "Game", SCRIPT_STATIC_FIELD(controls), SCRIPT_METHOD(PeerConnected),
               SCRIPT_METHOD(WaitingForPeer), SCRIPT_METHOD(PlacesOwnPickups));
