#include "Game/Online/Lobby/LobbyRecords.h"

#include "Game/Foundation/JsonHelper.h"
#include "Kits/Packages/JsonMapper/JsonMapper.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

namespace
{
// Texts are the same when they read the same; null and empty are different values.
bool SameText(const Ref<String>& a, const Ref<String>& b)
{
    return String::op_Equality(a, b);
}
} // namespace

void PlayerModel::set_IsAvailable(bool value)
{
    if (isAvailable == value)
        return;
    isAvailable = value;
    OnPropertyChanged("IsAvailable"_s, scriptrt::Box(value));
}

void PlayerModel::set_Score(int32_t value)
{
    if (score == value)
        return;
    score = value;
    OnPropertyChanged("Score"_s, scriptrt::Box(value));
}

void PlayerModel::set_IsSelected(bool value)
{
    if (isSelected == value)
        return;
    isSelected = value;
    OnPropertyChanged("IsSelected"_s, scriptrt::Box(value));
}

void PlayerModel::set_Level(int32_t value)
{
    if (level == value)
        return;
    level = value;
    OnPropertyChanged("Level"_s, scriptrt::Box(value));
}

void PlayerModel::set_LevelIcon(Ref<QuellinEngine::Object> value)
{
    if (QuellinEngine::Object::op_Equality(levelIcon, value))
        return;
    levelIcon = value;
    OnPropertyChanged("LevelIcon"_s, value);
}

void PlayerModel::set_Title(Ref<String> value)
{
    if (SameText(title, value))
        return;
    title = value;
    OnPropertyChanged("Title"_s, value);
}

void PlayerModel::set_Subtitle(Ref<String> value)
{
    if (SameText(subtitle, value))
        return;
    subtitle = value;
    OnPropertyChanged("Subtitle"_s, value);
}

void PlayerModel::set_Badge(int32_t value)
{
    if (badge == value)
        return;
    badge = value;
    OnPropertyChanged("Badge"_s, scriptrt::Box(value));
}

void PlayerModel::set_IsReady(bool value)
{
    if (isReady == value)
        return;
    isReady = value;
    OnPropertyChanged("IsReady"_s, scriptrt::Box(value));
}

bool PlayerModel::HasSameId(Ref<PlayerModel> other)
{
    return other != nullptr && String::op_Equality(Id, other->Id);
}

Ref<String> PlayerModel::ToJson()
{
    Ref<PlayerEntryRecord> r = PlayerEntryRecord::New();
    r->Id = Id;
    r->PlayerNumber = PlayerNumber;
    r->IsExcluded = IsExcluded;
    r->Count = Count;
    r->Team = Team;
    r->IsAvailable = isAvailable;
    r->Score = score;
    r->IsSelected = isSelected;
    r->AccountId = AccountId != nullptr ? AccountId->ToString() : nullptr;
    r->DisplayName = DisplayName;
    r->IsPresent = IsPresent;
    r->Level = level;
    r->Rank = Rank;
    r->Title = title;
    r->Subtitle = subtitle;
    r->Badge = badge;
    r->IsReady = isReady;
    return JsonHelper::ToJson(r);
}

Ref<PlayerModel> PlayerModel::FromJson(Ref<String> json)
{
    Ref<PlayerEntryRecord> r = JsonHelper::FromJson<PlayerEntryRecord>(json);
    if (r == nullptr)
        return nullptr;
    Ref<PlayerModel> entry = PlayerModel::New();
    entry->Id = r->Id;
    entry->PlayerNumber = r->PlayerNumber;
    entry->IsExcluded = r->IsExcluded;
    entry->Count = r->Count;
    entry->Team = r->Team;
    entry->isAvailable = r->IsAvailable;
    entry->score = r->Score;
    entry->isSelected = r->IsSelected;
    entry->AccountId = r->AccountId;
    entry->DisplayName = r->DisplayName;
    entry->IsPresent = r->IsPresent;
    entry->level = r->Level;
    entry->Rank = r->Rank;
    entry->title = r->Title;
    entry->subtitle = r->Subtitle;
    entry->badge = r->Badge;
    entry->isReady = r->IsReady;
    return entry;
}

void PlayerModel::CopyFrom(Ref<PlayerModel> other)
{
    if (other == nullptr)
        return;
    Id = other->Id;
    PlayerNumber = other->PlayerNumber;
    IsExcluded = other->IsExcluded;
    Count = other->Count;
    Team = other->Team;
    set_IsAvailable(other->isAvailable);
    set_Score(other->score);
    set_IsSelected(other->isSelected);
    AccountId = other->AccountId;
    DisplayName = other->DisplayName;
    IsPresent = other->IsPresent;
    set_Level(other->level);
    Rank = other->Rank;
    set_Title(other->title);
    set_Subtitle(other->subtitle);
    set_Badge(other->badge);
    set_IsReady(other->isReady);
}

void RoomEntryModel::set_isOpenFlag(bool value)
{
    if (isOpenFlag == value)
        return;
    isOpenFlag = value;
    OnPropertyChanged("isOpenFlag"_s, scriptrt::Box(value));
}

void RoomEntryModel::set_titleText(Ref<String> value)
{
    if (SameText(titleText, value))
        return;
    titleText = value;
    OnPropertyChanged("titleText"_s, value);
}

void RoomEntryModel::set_subtitleText(Ref<String> value)
{
    if (SameText(subtitleText, value))
        return;
    subtitleText = value;
    OnPropertyChanged("subtitleText"_s, value);
}

void RoomEntryModel::set_hostText(Ref<String> value)
{
    if (SameText(hostText, value))
        return;
    hostText = value;
    OnPropertyChanged("hostText"_s, value);
}
} // namespace Game

SCRIPT_REFLECT(Game::PlayerEnteredNotice, "Game", SCRIPT_FIELD(isLocal), SCRIPT_FIELD(isMasterClient),
               SCRIPT_FIELD(playerId), SCRIPT_PROPERTY(isLocal), SCRIPT_PROPERTY(isMasterClient),
               SCRIPT_PROPERTY(playerId));
SCRIPT_REFLECT(Game::LobbyPlayerNotice, "Game", SCRIPT_FIELD(isLocal), SCRIPT_FIELD(playerId), SCRIPT_PROPERTY(isLocal),
               SCRIPT_PROPERTY(playerId));
SCRIPT_REFLECT(Game::LobbyPlayerStateNotice, "Game", SCRIPT_FIELD(flag), SCRIPT_FIELD(playerId), SCRIPT_PROPERTY(flag),
               SCRIPT_PROPERTY(playerId));
SCRIPT_REFLECT(Game::LobbyFlagNotice, "Game", SCRIPT_FIELD(flag), SCRIPT_PROPERTY(flag));
SCRIPT_REFLECT(Game::LeftRoomMessage, "Game", SCRIPT_FIELD(Unexpected));
SCRIPT_REFLECT(Game::PlayerModel, "Game", SCRIPT_FIELD(Id), SCRIPT_FIELD(PlayerNumber), SCRIPT_FIELD(IsExcluded),
               SCRIPT_FIELD(Count), SCRIPT_FIELD(IsLocal, SCRIPT_ATTR(JsonMapping::JsonIgnoreAttribute)),
               SCRIPT_FIELD(Team), SCRIPT_PROPERTY(IsAvailable), SCRIPT_PROPERTY(Score), SCRIPT_PROPERTY(IsSelected),
               SCRIPT_FIELD(AccountId), SCRIPT_FIELD(DisplayName), SCRIPT_FIELD(IsPresent), SCRIPT_PROPERTY(Level),
               SCRIPT_FIELD(Rank), SCRIPT_FIELD(Tag, SCRIPT_ATTR(JsonMapping::JsonIgnoreAttribute)),
               SCRIPT_PROPERTY(LevelIcon), SCRIPT_PROPERTY(Title), SCRIPT_PROPERTY(Subtitle), SCRIPT_PROPERTY(Badge),
               SCRIPT_PROPERTY(IsReady), SCRIPT_PRIVATE_FIELD(isAvailable), SCRIPT_PRIVATE_FIELD(score),
               SCRIPT_PRIVATE_FIELD(isSelected), SCRIPT_PRIVATE_FIELD(level), SCRIPT_PRIVATE_FIELD(levelIcon),
               SCRIPT_PRIVATE_FIELD(title), SCRIPT_PRIVATE_FIELD(subtitle), SCRIPT_PRIVATE_FIELD(badge),
               SCRIPT_PRIVATE_FIELD(isReady), SCRIPT_METHOD(HasSameId), SCRIPT_METHOD(ToJson), SCRIPT_METHOD(FromJson),
               SCRIPT_METHOD(CopyFrom));
SCRIPT_REFLECT(Game::PlayerEntryRecord, "Game", SCRIPT_FIELD(Id), SCRIPT_FIELD(PlayerNumber), SCRIPT_FIELD(IsExcluded),
               SCRIPT_FIELD(Count), SCRIPT_FIELD(Team), SCRIPT_FIELD(IsAvailable), SCRIPT_FIELD(Score),
               SCRIPT_FIELD(IsSelected), SCRIPT_FIELD(AccountId), SCRIPT_FIELD(DisplayName), SCRIPT_FIELD(IsPresent),
               SCRIPT_FIELD(Level), SCRIPT_FIELD(Rank), SCRIPT_FIELD(Title), SCRIPT_FIELD(Subtitle),
               SCRIPT_FIELD(Badge), SCRIPT_FIELD(IsReady));
SCRIPT_REFLECT(Game::LobbyPlayerAddedMessage, "Game", SCRIPT_FIELD(Entry));
SCRIPT_REFLECT(Game::LobbyPlayerRemovedMessage, "Game", SCRIPT_FIELD(Entry));
SCRIPT_REFLECT(Game::LobbyPlayerUpdateMessage, "Game", SCRIPT_FIELD(Json));
SCRIPT_REFLECT(Game::LobbyPlayerRemovalMessage, "Game", SCRIPT_FIELD(EntryId));
SCRIPT_REFLECT(Game::RoomEntryModel, "Game", SCRIPT_FIELD(room), SCRIPT_FIELD(playerCount), SCRIPT_FIELD(maxPlayers),
               SCRIPT_FIELD(occupancyText), SCRIPT_PROPERTY(isOpenFlag), SCRIPT_PROPERTY(titleText),
               SCRIPT_PROPERTY(subtitleText), SCRIPT_PROPERTY(hostText), SCRIPT_PROPERTY(FreePlaces),
               SCRIPT_PROPERTY(IsFull), SCRIPT_PRIVATE_FIELD(isOpenFlag), SCRIPT_PRIVATE_FIELD(titleText),
               SCRIPT_PRIVATE_FIELD(subtitleText), SCRIPT_PRIVATE_FIELD(hostText));
SCRIPT_REFLECT(Game::RoomPlayer, "Game", SCRIPT_FIELD(Name), SCRIPT_FIELD(Number), SCRIPT_FIELD(IsMasterClient),
               SCRIPT_FIELD(PlayerIndex), SCRIPT_FIELD(DisplayName), SCRIPT_FIELD(IsLocal));
SCRIPT_REFLECT(Game::ILobbyProfile, "Game");
SCRIPT_REFLECT(Game::ILobbyRoomSettings, "Game");
SCRIPT_REFLECT(Game::AccountIdentity, "Game", SCRIPT_FIELD(Id), SCRIPT_FIELD(DisplayName));
SCRIPT_REFLECT(Game::LevelSource, "Game", SCRIPT_FIELD(IsReady), SCRIPT_FIELD(Level), SCRIPT_FIELD(Icon));
