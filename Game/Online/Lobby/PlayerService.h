#pragma once
// PlayerService: the lobby's player list, the same on every device of a room. Each device owns
// some entries (at least its local entry, made at start), sends them to the others through the
// network service's relay, takes in theirs, and drops the entries of players who leave. It
// follows the room from the network service's notices and marks the entries of the room's master
// client (`IsAvailable`); on the master client the other entries are `IsSelected` (manageable).
//
//     Ref<PlayerService> list = ServiceContainer::Resolve<PlayerService>();
//     for (auto& entry : *list->GetPlayers()) ...            // by Level, descending by default
//     EventAggregator::Subscribe<LobbyPlayerAddedMessage>(...); // and LobbyPlayerRemovedMessage
//
// Main thread only: every handler runs during the event aggregator's delivery.
#include <cstdint>

#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/DataBinding/LevelService.h"
#include "Game/Online/Lobby/LobbyRecords.h"
#include "scriptrt/Collections.h"

namespace Game
{
class PlayerService : public BoundBehaviour
{
    SCRIPT_CLASS(PlayerService, BoundBehaviour);

public:
    using Entries = System::Collections::Generic::List<Ref<PlayerModel>>;
    using EntryArray = scriptrt::Array<Ref<PlayerModel>>;

    void ctor();

    Ref<System::String> DefaultName;
    bool SortDescending;
    bool InRoom;
    Ref<PlayerModel> LocalEntry;
    Ref<Entries> Players;
    Ref<INetworkService> Network; // [Inject]
    Ref<LobbyPlayerRemovedMessage> RemovedNotice;
    Ref<LobbyPlayerAddedMessage> AddedNotice;
    Ref<LobbyPlayerUpdateMessage> UpdateMessage;
    Ref<LobbyPlayerRemovalMessage> RemovalMessage;

    void Awake();
    void Initialize(Ref<LocalizationService> localization) override;

    Ref<EntryArray> GetPlayers();
    Ref<PlayerModel> FindPlayer(Ref<System::String> id);
    void AddPlayer(Ref<PlayerModel> entry);
    void RemovePlayer(Ref<PlayerModel> entry);
    void Add(Ref<PlayerModel> entry);
    void Remove(Ref<PlayerModel> entry);
    void Share(Ref<PlayerModel> entry);
    void ShareAgain(Ref<PlayerModel> entry) { Share(entry); }
    void ShareTo(Ref<PlayerModel> entry, int32_t playerNumber);
    void ShareRemoval(Ref<PlayerModel> entry);

    // [Handler]s, one parameter each.
    void ApplyAccount(Ref<AccountIdentity> account);
    void ApplyLevel(Ref<LevelSource> level);
    void ApplyMasterSwitch(Ref<LobbyPlayerStateNotice> notice);
    void ApplyJoinedRoom(Ref<LobbyFlagNotice> notice);
    void ApplyLeftRoom(Ref<LeftRoomMessage> notice);
    void ApplyPlayerJoined(Ref<PlayerEnteredNotice> notice);
    void ApplyPlayerLeft(Ref<LobbyPlayerNotice> notice);
    void ApplyEntryRemoval(Ref<LobbyPlayerRemovalMessage> message);
    void ApplyEntryUpdate(Ref<LobbyPlayerUpdateMessage> message);

    static Ref<System::String> DuplicateText();

private:
    bool Connected();
    bool IsHost();
    int32_t LocalNumber();
};
} // namespace Game
