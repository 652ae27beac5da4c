#pragma once
// The lobby's records: the notices the network service publishes about the room and its players,
// the player list's messages, the view model of one listed room, one player list entry, one room
// player as the menus read it, and what the lobby reads of the player's profile and the online
// flow's chosen room settings.
//
//     EventAggregator::Subscribe<PlayerEnteredNotice>(...);   // published once per arriving player
//     Ref<RoomEntryModel> room = ...;                          // titleText, hostText, FreePlaces ...
//
// Notices exist once per publisher and are overwritten for every event: subscribers read them
// during delivery and keep no reference.
#include <cstdint>

#include "Game/DataBinding/ObservableObject.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// A player entered the room (every player already there, too, when this device joins).
class PlayerEnteredNotice : public System::Object
{
    SCRIPT_CLASS(PlayerEnteredNotice, System::Object);

public:
    bool get_isLocal() { return isLocal; }
    void set_isLocal(bool value) { isLocal = value; }
    bool get_isMasterClient() { return isMasterClient; }
    void set_isMasterClient(bool value) { isMasterClient = value; }
    int32_t get_playerId() { return playerId; }
    void set_playerId(int32_t value) { playerId = value; }

    bool isLocal;
    bool isMasterClient;
    int32_t playerId;
};

// A player left the room (every player, the local one last among them, when this device leaves).
class LobbyPlayerNotice : public System::Object
{
    SCRIPT_CLASS(LobbyPlayerNotice, System::Object);

public:
    bool get_isLocal() { return isLocal; }
    void set_isLocal(bool value) { isLocal = value; }
    int32_t get_playerId() { return playerId; }
    void set_playerId(int32_t value) { playerId = value; }

    bool isLocal;
    int32_t playerId;
};

// The room's master client changed: `playerId` is the new one, `flag` whether it is this device.
class LobbyPlayerStateNotice : public System::Object
{
    SCRIPT_CLASS(LobbyPlayerStateNotice, System::Object);

public:
    bool get_flag() { return flag; }
    void set_flag(bool value) { flag = value; }
    int32_t get_playerId() { return playerId; }
    void set_playerId(int32_t value) { playerId = value; }

    bool flag;
    int32_t playerId;
};

// This device joined a room: `flag` whether it is the room's master client.
class LobbyFlagNotice : public System::Object
{
    SCRIPT_CLASS(LobbyFlagNotice, System::Object);

public:
    bool get_flag() { return flag; }
    void set_flag(bool value) { flag = value; }

    bool flag;
};

// This device left its room; `Unexpected` when the game did not ask for it.
class LeftRoomMessage : public System::Object
{
    SCRIPT_CLASS(LeftRoomMessage, System::Object);

public:
    bool Unexpected;
};

// One entry of the lobby's player list, the same on every device of a room. `IsLocal` belongs to
// the device that made the entry and does not travel: a received entry has it false.
class PlayerModel : public ObservableObject
{
    SCRIPT_CLASS(PlayerModel, ObservableObject);

public:
    Ref<System::String> Id;
    int32_t PlayerNumber; // the owning device's player; -1 until it is in a room
    bool IsExcluded;      // never marked as the host's entry
    int32_t Count;
    bool IsLocal; // [JsonIgnore]
    int32_t Team;
    bool get_IsAvailable() { return isAvailable; }
    void set_IsAvailable(bool value);
    int32_t get_Score() { return score; }
    void set_Score(int32_t value);
    bool get_IsSelected() { return isSelected; }
    void set_IsSelected(bool value);
    Ref<System::Object> AccountId;
    Ref<System::String> DisplayName;
    bool IsPresent;
    int32_t get_Level() { return level; }
    void set_Level(int32_t value);
    int32_t Rank;
    Ref<System::Object> Tag; // [JsonIgnore]: a local object of the menus
    Ref<QuellinEngine::Object> get_LevelIcon() { return levelIcon; }
    void set_LevelIcon(Ref<QuellinEngine::Object> value);
    Ref<System::String> get_Title() { return title; }
    void set_Title(Ref<System::String> value);
    Ref<System::String> get_Subtitle() { return subtitle; }
    void set_Subtitle(Ref<System::String> value);
    int32_t get_Badge() { return badge; }
    void set_Badge(int32_t value);
    bool get_IsReady() { return isReady; }
    void set_IsReady(bool value);

    // Entries are the same entry when their identifiers are (ordinal).
    bool HasSameId(Ref<PlayerModel> other);
    // The entry as it travels (PlayerEntryRecord's JSON: the members above but the local flag, the
    // menus' tag and the icon), and back; a text that is no entry raises the mapper's error.
    Ref<System::String> ToJson();
    static Ref<PlayerModel> FromJson(Ref<System::String> json);
    // Every travelling member of `other`, through the setters (changed ones notify).
    void CopyFrom(Ref<PlayerModel> other);

private:
    bool isAvailable;
    int32_t score;
    bool isSelected;
    int32_t level;
    Ref<QuellinEngine::Object> levelIcon;
    Ref<System::String> title;
    Ref<System::String> subtitle;
    int32_t badge;
    bool isReady;
};

// What travels of a PlayerModel: the observable model's own plumbing (its handlers and adapter)
// stays home.
class PlayerEntryRecord : public System::Object
{
    SCRIPT_CLASS(PlayerEntryRecord, System::Object);

public:
    Ref<System::String> Id;
    int32_t PlayerNumber;
    bool IsExcluded;
    int32_t Count;
    int32_t Team;
    bool IsAvailable;
    int32_t Score;
    bool IsSelected;
    Ref<System::String> AccountId;
    Ref<System::String> DisplayName;
    bool IsPresent;
    int32_t Level;
    int32_t Rank;
    Ref<System::String> Title;
    Ref<System::String> Subtitle;
    int32_t Badge;
    bool IsReady;
};

// The player list's local notices and its two messages between devices.
class LobbyPlayerAddedMessage : public System::Object
{
    SCRIPT_CLASS(LobbyPlayerAddedMessage, System::Object);

public:
    Ref<PlayerModel> Entry;
};
class LobbyPlayerRemovedMessage : public System::Object
{
    SCRIPT_CLASS(LobbyPlayerRemovedMessage, System::Object);

public:
    Ref<PlayerModel> Entry;
};
class LobbyPlayerUpdateMessage : public System::Object
{
    SCRIPT_CLASS(LobbyPlayerUpdateMessage, System::Object);

public:
    Ref<System::String> Json; // one entry
};
class LobbyPlayerRemovalMessage : public System::Object
{
    SCRIPT_CLASS(LobbyPlayerRemovalMessage, System::Object);

public:
    Ref<System::String> EntryId;
};

// One listed room as the room list shows it: its counts and the four room properties.
class RoomEntryModel : public ObservableObject
{
    SCRIPT_CLASS(RoomEntryModel, ObservableObject);

public:
    Ref<Multiplayer::RoomInfo> room;
    int32_t playerCount;
    int32_t maxPlayers;
    Ref<System::String> occupancyText;
    bool get_isOpenFlag() { return isOpenFlag; }
    void set_isOpenFlag(bool value);
    Ref<System::String> get_titleText() { return titleText; }
    void set_titleText(Ref<System::String> value);
    Ref<System::String> get_subtitleText() { return subtitleText; }
    void set_subtitleText(Ref<System::String> value);
    Ref<System::String> get_hostText() { return hostText; }
    void set_hostText(Ref<System::String> value);

    int32_t get_FreePlaces() { return maxPlayers - playerCount; }
    bool get_IsFull() { return playerCount >= maxPlayers; }

private:
    bool isOpenFlag;
    Ref<System::String> titleText;
    Ref<System::String> subtitleText;
    Ref<System::String> hostText;
};

// One player of the current room, as the room view lists it.
class RoomPlayer : public System::Object
{
    SCRIPT_CLASS(RoomPlayer, System::Object);

public:
    Ref<System::String> Name;
    int32_t Number;
    bool IsMasterClient;
    int32_t PlayerIndex; // in the room's player list
    Ref<System::String> DisplayName;
    bool IsLocal;
};

// What the lobby reads of the current player profile.
class ILobbyProfile : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILobbyProfile);

public:
    // The player's name in rooms and on the lobby's listings.
    virtual Ref<System::String> get_DisplayName() = 0;
};

// The online flow's room settings a hosted room lists: the chosen level and the match setting.
class ILobbyRoomSettings : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILobbyRoomSettings);

public:
    virtual Ref<System::String> get_SelectedLevelName() = 0;
    virtual int32_t get_MatchSetting() = 0;
};

// The player's account, as the player list takes it: an identifier and a display name.
class AccountIdentity : public System::Object
{
    SCRIPT_CLASS(AccountIdentity, System::Object);

public:
    Ref<System::Object> Id;
    Ref<System::String> DisplayName;
};

// The player's level as the player list sorts by it: ready once the profile is loaded.
class LevelSource : public System::Object
{
    SCRIPT_CLASS(LevelSource, System::Object);

public:
    bool IsReady;
    int32_t Level;
    Ref<QuellinEngine::Object> Icon;
};
} // namespace Game
