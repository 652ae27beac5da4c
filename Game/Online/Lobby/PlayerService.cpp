#include "Game/Online/Lobby/PlayerService.h"

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Guid.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;

namespace
{
constexpr int32_t kOthers = 2;
}

void PlayerService::ctor()
{
    DefaultName = "Player"_s;
    SortDescending = true;
    Players = Entries::New();
    RemovedNotice = LobbyPlayerRemovedMessage::New();
    AddedNotice = LobbyPlayerAddedMessage::New();
    UpdateMessage = LobbyPlayerUpdateMessage::New();
    RemovalMessage = LobbyPlayerRemovalMessage::New();
}

Ref<String> PlayerService::DuplicateText()
{
    return "[lobby] a player entry with this identifier is in the list already"_s;
}

void PlayerService::Awake()
{
    LocalEntry = PlayerModel::New();
    LocalEntry->Id = System::Guid::NewGuid().ToString();
    LocalEntry->PlayerNumber = -1;
    LocalEntry->Count = 1;
    LocalEntry->IsLocal = true;
    LocalEntry->IsPresent = true;
    LocalEntry->DisplayName = DefaultName;
    LocalEntry->set_IsAvailable(true);
    LocalEntry->set_IsSelected(false);
    BoundBehaviour::Awake();
}

void PlayerService::Initialize(Ref<LocalizationService> localization)
{
    BoundBehaviour::Initialize(localization);
    Add(LocalEntry);
    Share(LocalEntry);
}

bool PlayerService::Connected()
{
    return Network != nullptr && Network->get_InRoom();
}

bool PlayerService::IsHost()
{
    return Network == nullptr || Network->get_IsHost();
}

int32_t PlayerService::LocalNumber()
{
    return Network != nullptr ? Network->get_LocalPlayerNumber() : -1;
}

Ref<PlayerService::EntryArray> PlayerService::GetPlayers()
{
    Ref<EntryArray> sorted = Players->ToArray();
    // A stable insertion sort: equal levels keep the list's order.
    for (int32_t i = 1; i < sorted->get_Length(); ++i)
    {
        Ref<PlayerModel> entry = (*sorted)[i];
        int32_t j = i - 1;
        auto before = [&](const Ref<PlayerModel>& a, const Ref<PlayerModel>& b) {
            return SortDescending ? a->get_Level() > b->get_Level() : a->get_Level() < b->get_Level();
        };
        while (j >= 0 && before(entry, (*sorted)[j]))
        {
            (*sorted)[j + 1] = (*sorted)[j];
            --j;
        }
        (*sorted)[j + 1] = entry;
    }
    return sorted;
}

Ref<PlayerModel> PlayerService::FindPlayer(Ref<String> id)
{
    for (int32_t i = 0; i < Players->get_Count(); ++i)
        if (String::op_Equality(Players->get_Item(i)->Id, id))
            return Players->get_Item(i);
    return nullptr;
}

void PlayerService::AddPlayer(Ref<PlayerModel> entry)
{
    Add(entry);
    Share(entry);
}

void PlayerService::RemovePlayer(Ref<PlayerModel> entry)
{
    Remove(entry);
    ShareRemoval(entry);
}

void PlayerService::Add(Ref<PlayerModel> entry)
{
    if (entry == nullptr)
        return;
    for (int32_t i = 0; i < Players->get_Count(); ++i)
        if (Players->get_Item(i)->HasSameId(entry))
        {
            Debug::LogError(DuplicateText());
            return;
        }
    Players->Add(entry);
    EventAggregator::Publish(entry);
    AddedNotice->Entry = entry;
    EventAggregator::Publish(AddedNotice);
}

void PlayerService::Remove(Ref<PlayerModel> entry)
{
    if (entry == nullptr)
        return;
    Players->Remove(entry);
    Ref<System::Object> object(entry);
    EventAggregator::UnsubscribeAll(object);
    ServiceContainer::Release(object);
    RemovedNotice->Entry = entry;
    EventAggregator::Publish(RemovedNotice);
}

void PlayerService::Share(Ref<PlayerModel> entry)
{
    if (entry == nullptr || !Connected())
        return;
    UpdateMessage->Json = entry->ToJson();
    Network->Send(kOthers, UpdateMessage);
}

void PlayerService::ShareTo(Ref<PlayerModel> entry, int32_t playerNumber)
{
    if (entry == nullptr || !Connected() || playerNumber == LocalNumber())
        return;
    UpdateMessage->Json = entry->ToJson();
    Network->SendTo(playerNumber, UpdateMessage);
}

void PlayerService::ShareRemoval(Ref<PlayerModel> entry)
{
    if (entry == nullptr || !Connected())
        return;
    RemovalMessage->EntryId = entry->Id;
    Network->Send(kOthers, RemovalMessage);
}

void PlayerService::ApplyAccount(Ref<AccountIdentity> account)
{
    if (account == nullptr)
        return;
    LocalEntry->AccountId = account->Id;
    LocalEntry->DisplayName = account->DisplayName;
    if (Network != nullptr)
        LocalEntry->PlayerNumber = LocalNumber();
}

void PlayerService::ApplyLevel(Ref<LevelSource> level)
{
    if (level == nullptr || !level->IsReady)
        return;
    LocalEntry->set_Level(level->Level);
    LocalEntry->set_LevelIcon(level->Icon);
    EventAggregator::Publish(LocalEntry);
}

void PlayerService::ApplyMasterSwitch(Ref<LobbyPlayerStateNotice> notice)
{
    if (notice == nullptr)
        return;
    for (int32_t i = 0; i < Players->get_Count(); ++i)
    {
        Ref<PlayerModel> entry = Players->get_Item(i);
        entry->set_IsAvailable(entry->PlayerNumber == notice->playerId && !entry->IsExcluded);
        entry->set_IsSelected(entry->get_IsAvailable() ? false : IsHost());
    }
}

void PlayerService::ApplyJoinedRoom(Ref<LobbyFlagNotice> notice)
{
    const bool master = notice != nullptr && notice->flag;
    InRoom = true;
    LocalEntry->set_IsAvailable(master);
    LocalEntry->set_IsSelected(master ? false : IsHost());
    Ref<EntryArray> entries = GetPlayers();
    for (Ref<PlayerModel>& entry : *entries)
        if (entry->IsLocal)
        {
            entry->PlayerNumber = LocalNumber();
            Share(entry);
        }
}

void PlayerService::ApplyLeftRoom(Ref<LeftRoomMessage>)
{
    InRoom = false;
    LocalEntry->set_IsAvailable(true);
    LocalEntry->set_IsSelected(false);
    Ref<EntryArray> entries = GetPlayers();
    for (Ref<PlayerModel>& entry : *entries)
    {
        if (!entry->IsLocal)
        {
            Remove(entry);
            continue;
        }
        entry->PlayerNumber = LocalNumber();
        EventAggregator::Publish(entry);
    }
}

void PlayerService::ApplyPlayerJoined(Ref<PlayerEnteredNotice> notice)
{
    if (notice == nullptr || notice->isLocal)
        return;
    Ref<EntryArray> entries = GetPlayers();
    for (Ref<PlayerModel>& entry : *entries)
        if (entry->IsLocal)
            ShareTo(entry, notice->playerId);
}

void PlayerService::ApplyPlayerLeft(Ref<LobbyPlayerNotice> notice)
{
    if (notice == nullptr || notice->isLocal)
        return;
    Ref<EntryArray> entries = GetPlayers();
    for (Ref<PlayerModel>& entry : *entries)
        if (entry->PlayerNumber == notice->playerId)
            Remove(entry);
}

void PlayerService::ApplyEntryRemoval(Ref<LobbyPlayerRemovalMessage> message)
{
    if (message == nullptr)
        return;
    if (Ref<PlayerModel> found = FindPlayer(message->EntryId))
        Remove(found);
}

void PlayerService::ApplyEntryUpdate(Ref<LobbyPlayerUpdateMessage> message)
{
    if (message == nullptr || message->Json == nullptr)
        return;
    Ref<PlayerModel> received;
    try
    {
        received = PlayerModel::FromJson(message->Json);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogWarning(String::Concat("[lobby] a player entry that is not readable: dropped: "_s, e->get_Message()));
        return;
    }
    if (received == nullptr || received->Id == nullptr)
    {
        Debug::LogWarning("[lobby] a player entry without an identifier: dropped"_s);
        return;
    }
    received->set_IsSelected(IsHost() ? !received->get_IsAvailable() : false);
    if (Ref<PlayerModel> existing = FindPlayer(received->Id))
    {
        existing->CopyFrom(received);
        EventAggregator::Publish(existing);
        return;
    }
    Add(received);
}
} // namespace Game

SCRIPT_REFLECT(Game::PlayerService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Services/PlayerService"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(DefaultName), SCRIPT_FIELD(SortDescending), SCRIPT_FIELD(InRoom),
               SCRIPT_FIELD(LocalEntry), SCRIPT_FIELD(Players),
               SCRIPT_FIELD(Network, SCRIPT_ATTR(Game::InjectAttribute)), SCRIPT_FIELD(RemovedNotice),
               SCRIPT_FIELD(AddedNotice), SCRIPT_FIELD(UpdateMessage), SCRIPT_FIELD(RemovalMessage),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Initialize), SCRIPT_METHOD(GetPlayers), SCRIPT_METHOD(FindPlayer),
               SCRIPT_METHOD(AddPlayer), SCRIPT_METHOD(RemovePlayer), SCRIPT_METHOD(Add), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(Share), SCRIPT_METHOD(ShareAgain), SCRIPT_METHOD(ShareTo), SCRIPT_METHOD(ShareRemoval),
               SCRIPT_METHOD(ApplyAccount, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyLevel, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyMasterSwitch, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyJoinedRoom, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyLeftRoom, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyPlayerJoined, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyPlayerLeft, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyEntryRemoval, SCRIPT_ATTR(Game::HandlerAttribute)),
               SCRIPT_METHOD(ApplyEntryUpdate, SCRIPT_ATTR(Game::HandlerAttribute)));
