#pragma once
// The records the backend client stores as JSON (member names are the field names, which the
// searches address) and the records of a match's players.
//
//     Ref<MatchEntry> entry = JsonUtility::FromJson<MatchEntry>(item->Text);
//     if (entry->Open && !entry->Direct) ...
#include <cstdint>

#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// The public card other players find by player id or gamer id.
class PlayerCard : public System::Object
{
    SCRIPT_CLASS(PlayerCard, System::Object);

public:
    void ctor()
    {
        ExtraValue = -1;
        Level = 1;
    }
    Ref<System::String> SafePlayerId;
    Ref<System::String> GamerId;
    int32_t ExtraValue;
    int32_t Level;
    int32_t Points;
};

// A friend or recent-player record: the other gamer's id.
class IdRecord : public System::Object
{
    SCRIPT_CLASS(IdRecord, System::Object);

public:
    Ref<System::String> GamerId;
};

// One entry of the friend or recent-player list, completed from the gamer's card.
class FriendEntry : public System::Object
{
    SCRIPT_CLASS(FriendEntry, System::Object);

public:
    void ctor() { Level = 1; }
    static Ref<FriendEntry> For(Ref<System::String> gamerId);
    Ref<System::String> GamerId;
    Ref<System::String> SafePlayerId;
    int64_t Time;
    int32_t Level;
    int32_t Points;
};

// One found record while old recent-player records are sorted.
class KeyTimePair : public System::Object
{
    SCRIPT_CLASS(KeyTimePair, System::Object);

public:
    Ref<System::String> Key;
    int64_t Time;
};

// A gamer's published game or challenge.
class MatchEntry : public System::Object
{
    SCRIPT_CLASS(MatchEntry, System::Object);

public:
    void ctor();
    int64_t Time;
    bool Open;
    bool OwnerInRoom;
    Ref<System::String> OwnerPlayerId;
    Ref<System::String> OwnerGamerId;
    Ref<System::String> Room;
    bool Direct;
    Ref<System::String> Target;
    Ref<System::String> Version;
};

// One player of a multiplayer match.
class OnlinePlayerInfo : public System::Object
{
    SCRIPT_CLASS(OnlinePlayerInfo, System::Object);

public:
    void ctor();
    bool get_HasActor() { return ActorNumber >= 0; }
    // Takes the other record's remote data; the local identity (nickname, actor, flags, index) stays.
    void CopyRemoteData(Ref<OnlinePlayerInfo> other);

    Ref<System::String> Nickname;
    int32_t ActorNumber;
    bool IsLocal;
    bool IsMaster;
    int32_t Index;
    Ref<System::String> GamerId;
    int32_t Side;
    int32_t Points;
    int64_t RemoteValue;
    int32_t Level;
};
// The remote settings object; its member names are the names contract's pollIntervalMember and
// listTextMember.
class RemoteSettingsRecord : public System::Object
{
    SCRIPT_CLASS(RemoteSettingsRecord, System::Object);

public:
    float PollInterval;
};

class RemoteListRecord : public System::Object
{
    SCRIPT_CLASS(RemoteListRecord, System::Object);

public:
    Ref<System::String> Lines;
};
} // namespace Game
