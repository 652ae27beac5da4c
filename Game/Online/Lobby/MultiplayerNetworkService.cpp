#include "Game/Online/Lobby/MultiplayerNetworkService.h"

#include "Game/Online/Lobby/ChatFilterAdapter.h"

#include <string>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Game/Online/BackendClient.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Resources.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Guid.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using Multiplayer::CallTarget;
using Multiplayer::MultiplayerNetwork;
using Multiplayer::PropertyTable;
using QuellinEngine::Debug;
using System::String;

namespace
{
// The room this service asks for is the lobby's: the match manager, if one lives, leaves its
// room phase to the host menu.
void LeaveRoomToTheLobby()
{
    if (BackendClient::S().FastInstance() != nullptr)
        BackendClient::get_Instance()->RoomForMatch = false;
}

Ref<String> Number(int32_t value)
{
    return String::FromUTF8(std::to_string(value));
}

Ref<String> WithCause(const char* lead, int32_t cause)
{
    return String::FromUTF8(std::string(lead) + std::to_string(cause));
}

bool Connected()
{
    return MultiplayerNetwork::get_connected();
}
} // namespace

void MultiplayerNetworkService::ctor()
{
    MaxPlayers = 8;
    ReceiveGroups = scriptrt::Array<int32_t>::New(1);
    ConnectionFailureText = "The room could not be joined."_s;
    MasterServerFailureText = "Not connected to the room server."_s;
    HostFullText = "The server is full."_s;
    MaxUsersText = "Too many players are online. Try again later."_s;
    RoomResult = ServiceResult::New();
    MatchResult = ServiceResult::New();
    RoomListResult = ServiceResult::New();
    JoinedRoomNotice = LobbyFlagNotice::New();
    LeftRoomNotice = LeftRoomMessage::New();
    PlayerJoinedNotice = PlayerEnteredNotice::New();
    PlayerLeftNotice = LobbyPlayerNotice::New();
    MasterSwitchedNotice = LobbyPlayerStateNotice::New();
    TrackedPlayers = Players::New();
}

void MultiplayerNetworkService::Awake()
{
    // The match manager masks received chat lines with the menu scene's word filter.
    ChatFilterAdapter::Install();
    RegisterRelayType<LobbyPlayerUpdateMessage>();
    RegisterRelayType<LobbyPlayerRemovalMessage>();
    RegisterRelayType<LevelChangeRequest>();
    View = get_gameObject()->GetComponent<Multiplayer::MultiplayerView>();
    if (View == nullptr)
        View = get_gameObject()->AddComponent<Multiplayer::MultiplayerView>();
    if (View->get_viewID() == 0)
        View->set_viewID(kViewId);
    sceneLoaded = scriptrt::Bind<&MultiplayerNetworkService::OnSceneLoaded>(this);
    QuellinEngine::SceneManagement::SceneManager::add_sceneLoaded(sceneLoaded);
    BoundBehaviour::Awake();
}

void MultiplayerNetworkService::OnDestroy()
{
    if (sceneLoaded != nullptr)
        QuellinEngine::SceneManagement::SceneManager::remove_sceneLoaded(sceneLoaded);
    sceneLoaded = nullptr;
    BoundBehaviour::OnDestroy();
}

void MultiplayerNetworkService::Shutdown()
{
    if (get_InRoom())
        MultiplayerNetwork::Disconnect();
    CloseRoom();
}

// ---- Queries ----
bool MultiplayerNetworkService::get_IsAuthority()
{
    return MultiplayerNetwork::get_isMasterClient() || !Connected();
}

int32_t MultiplayerNetworkService::get_MasterClientId()
{
    Ref<Player> master = MultiplayerNetwork::get_masterClient();
    return master != nullptr ? master->get_ID() : get_LocalPlayerId();
}

int32_t MultiplayerNetworkService::get_LocalPlayerId()
{
    return MultiplayerNetwork::get_player()->get_ID();
}

Ref<scriptrt::Array<int32_t>> MultiplayerNetworkService::get_PlayerIds()
{
    auto ids = scriptrt::Array<int32_t>::New(TrackedPlayers->get_Count());
    for (int32_t i = 0; i < TrackedPlayers->get_Count(); ++i)
        (*ids)[i] = TrackedPlayers->get_Item(i)->get_ID();
    return ids;
}

bool MultiplayerNetworkService::get_InRoom()
{
    return Connected() && !MultiplayerNetwork::get_insideLobby() && MultiplayerNetwork::get_inRoom();
}

bool MultiplayerNetworkService::get_IsGuest()
{
    return get_InRoom() && !MultiplayerNetwork::get_isMasterClient();
}

bool MultiplayerNetworkService::get_IsRoomOwner()
{
    return get_InRoom() && MultiplayerNetwork::get_isMasterClient();
}

int32_t MultiplayerNetworkService::get_PlayerCount()
{
    Ref<Multiplayer::Room> room = MultiplayerNetwork::get_room();
    return room != nullptr ? room->get_playerCount() : 0;
}

Ref<MultiplayerNetworkService::Player> MultiplayerNetworkService::get_LocalPlayer()
{
    return MultiplayerNetwork::get_player();
}

Ref<MultiplayerNetworkService::Player> MultiplayerNetworkService::get_MasterClient()
{
    return MultiplayerNetwork::get_masterClient();
}

Ref<MultiplayerNetworkService::Player> MultiplayerNetworkService::FindPlayer(int32_t id)
{
    for (int32_t i = 0; i < TrackedPlayers->get_Count(); ++i)
        if (TrackedPlayers->get_Item(i)->get_ID() == id)
            return TrackedPlayers->get_Item(i);
    return nullptr;
}

// ---- Operations ----
void MultiplayerNetworkService::Disconnect()
{
    DisconnectRequested = true;
    CloseRoom();
    SelectedListing = nullptr;
    if (Connected() || MultiplayerNetwork::get_connecting())
        MultiplayerNetwork::Disconnect();
}

Ref<Multiplayer::ObjectArray> MultiplayerNetworkService::Arguments(Ref<System::Object> message)
{
    Ref<Multiplayer::ObjectArray> arguments = Multiplayer::ObjectArray::New(2);
    (*arguments)[0] = message->GetType()->get_FullName();
    (*arguments)[1] = JsonHelper::ToJson(message);
    return arguments;
}

void MultiplayerNetworkService::PublishLocally(Ref<System::Object> message)
{
    EventAggregator::Publish(message->GetType(), message, nullptr);
}

void MultiplayerNetworkService::Send(int32_t target, Ref<System::Object> message)
{
    if (message == nullptr)
        return;
    if (!Connected())
    {
        if (target == kAll || target == kAllKept ||
            (target == kMasterClient && MultiplayerNetwork::get_isMasterClient()))
            PublishLocally(message);
        return;
    }
    if (target == kMasterClient && MultiplayerNetwork::get_isMasterClient())
    {
        PublishLocally(message);
        return;
    }
    View->RPC("ReceiveMessage"_s, MapTarget(target), Arguments(message));
}

void MultiplayerNetworkService::SendTo(int32_t playerId, Ref<System::Object> message)
{
    if (message == nullptr)
        return;
    if (playerId == get_LocalPlayerId())
    {
        PublishLocally(message);
        return;
    }
    if (Ref<Player> player = FindPlayer(playerId))
        View->RPC("ReceiveMessage"_s, player, Arguments(message));
}

CallTarget MultiplayerNetworkService::MapTarget(int32_t target)
{
    switch (target)
    {
        case kAll: return CallTarget::All;
        case kAllKept: return CallTarget::AllKept;
        case kOthers: return CallTarget::Others;
        case kOthersKept: return CallTarget::OthersKept;
        default: return CallTarget::MasterClient;
    }
}

void MultiplayerNetworkService::ReceiveMessage(Ref<String> typeName, Ref<String> json)
{
    const int32_t sender = View != nullptr ? View->get_CallSender() : 0;
    if (get_InRoom() && sender > 0 && FindPlayer(sender) == nullptr)
    {
        Debug::LogWarning(String::Concat("[lobby] a relayed message from a player who is not in the room: dropped ("_s,
                                         Number(sender), ")"_s));
        return;
    }
    Ref<System::Type> type;
    if (typeName == nullptr || S().relayTypes == nullptr || !S().relayTypes->TryGetValue(typeName, type))
    {
        Debug::LogWarning(String::Concat("[lobby] a relayed message of a type the game does not relay: dropped ("_s,
                                         typeName == nullptr ? "null"_s : typeName, ")"_s));
        return;
    }
    if (json == nullptr || json->get_Length() > kMaxMessageLength)
    {
        Debug::LogWarning(
            String::Concat("[lobby] a relayed message over 64 KiB or without text: dropped ("_s, typeName, ")"_s));
        return;
    }
    Ref<System::Object> message;
    try
    {
        message = JsonHelper::FromJson(json, type);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        Debug::LogWarning(String::Concat("[lobby] a relayed message that is not readable JSON: dropped ("_s, typeName,
                                         "): "_s, e->get_Message()));
        return;
    }
    if (message == nullptr)
    {
        Debug::LogWarning(String::Concat("[lobby] a relayed message that is empty: dropped ("_s, typeName, ")"_s));
        return;
    }
    EventAggregator::Publish(type, message, nullptr);
}

void MultiplayerNetworkService::RegisterRelayType(Ref<System::Type> type)
{
    if (type == nullptr)
        return;
    Statics& s = S();
    if (s.relayTypes == nullptr)
        s.relayTypes = System::Collections::Generic::Dictionary<Ref<String>, Ref<System::Type>>::New();
    s.relayTypes->set_Item(type->get_FullName(), type);
}

bool MultiplayerNetworkService::IsRelayType(Ref<String> fullName)
{
    return fullName != nullptr && S().relayTypes != nullptr && S().relayTypes->ContainsKey(fullName);
}

void MultiplayerNetworkService::PauseMessages()
{
    Debug::Log("[lobby] network messages paused"_s);
    SetMessagesRunning(false);
}

void MultiplayerNetworkService::ResumeMessages()
{
    Debug::Log("[lobby] network messages resumed"_s);
    SetMessagesRunning(true);
}

void MultiplayerNetworkService::SetMessagesRunning(bool running)
{
    if (!MultiplayerNetwork::get_connectedAndReady())
        return;
    for (int32_t i = 0; i < ReceiveGroups->get_Length(); ++i)
        MultiplayerNetwork::ForwardToPeer2(running);
    MultiplayerNetwork::set_isMessageQueueRunning(running);
}

void MultiplayerNetworkService::RemoveBufferedCalls()
{
    Debug::Log("[lobby] dropping the room's kept calls"_s);
    MultiplayerNetwork::PlayerOperation(View);
}

void MultiplayerNetworkService::OnApplicationStateChanged(Ref<ApplicationStateMessage> message)
{
    OnAppStateChanged(message == nullptr ? 0 : message->State);
}

void MultiplayerNetworkService::OnAppStateChanged(int32_t state)
{
    Ref<ApplicationStateMessage> message = ApplicationStateMessage::New();
    message->State = state;
    BoundBehaviour::OnApplicationStateChanged(message);
    // Offline (the menus' usual state) there is no room to open or close: nothing to say either.
    if (!Connected() && !MultiplayerNetwork::get_connecting())
    {
        MatchUnderWay = false;
        return;
    }
    if (state == 2)
    {
        // Back at the menus any match of the room is over.
        MatchUnderWay = false;
        OpenRoomLater();
    }
    else if (MatchUnderWay && get_InRoom())
    {
        // The room's players went into their battle together: the match keeps the room. Only its
        // listing goes; closing it would shut out a player who drops and comes back.
        if (!CanChangeRoom())
            return;
        Debug::Log("[lobby] room hidden from the lists: its match goes on in it"_s);
        MultiplayerNetwork::get_room()->set_visible(false);
    }
    else
    {
        CloseRoom();
    }
}

bool MultiplayerNetworkService::CanChangeRoom()
{
    if (!MultiplayerNetwork::get_isMasterClient())
        return false;
    if (!MultiplayerNetwork::get_connectedAndReady())
    {
        Debug::LogWarning("[lobby] the room cannot change: the client is not connected"_s);
        return false;
    }
    if (MultiplayerNetwork::get_insideLobby() || MultiplayerNetwork::get_room() == nullptr)
    {
        Debug::LogWarning("[lobby] the room cannot change: the client is in the lobby, not in a room"_s);
        return false;
    }
    return true;
}

void MultiplayerNetworkService::CloseRoom()
{
    if (!CanChangeRoom())
        return;
    Debug::Log("[lobby] room closed to joiners"_s);
    Ref<Multiplayer::Room> room = MultiplayerNetwork::get_room();
    room->set_visible(false);
    room->set_open(false);
}

void MultiplayerNetworkService::OpenRoomLater()
{
    StartCoroutine(OpenRoomRoutine());
}

MultiplayerNetworkService::IEnumerator MultiplayerNetworkService::OpenRoomRoutine()
{
    for (int32_t i = 0; i < 4; ++i)
        co_yield nullptr;
    if (!CanChangeRoom())
        co_return;
    Debug::Log("[lobby] room opened to joiners"_s);
    const bool shown = PlatformModeHolder::get_Instance()->get_Mode() == PlatformMode::kMenu;
    Ref<Multiplayer::Room> room = MultiplayerNetwork::get_room();
    room->set_visible(shown);
    room->set_open(shown);
    room->SetCustomProperties(BuildRoomProperties());
}

void MultiplayerNetworkService::SetLevelPrefix(int32_t prefix)
{
    if (MultiplayerNetwork::get_connectedAndReady())
        MultiplayerNetwork::SetPeerInt(prefix);
}

void MultiplayerNetworkService::UseCloudRegion(int32_t region)
{
    Ref<QuellinEngine::GameObject> resource =
        QuellinEngine::Resources::Load<QuellinEngine::GameObject>("MultiplayerServerSettings"_s);
    Ref<Multiplayer::MultiplayerServerSettings> settings =
        resource != nullptr ? resource->GetComponent<Multiplayer::MultiplayerServerSettings>() : nullptr;
    if (settings == nullptr)
        scriptrt::Throw(System::InvalidCastException::New(
            "The multiplayer server settings resource is not a MultiplayerServerSettings"_s));
    settings->hostingMode = Multiplayer::MultiplayerServerSettings::kCloud;
    settings->region = Number(region);
}

Ref<String> MultiplayerNetworkService::GetGameVersion()
{
    return BackendClient::get_GameVersion();
}

Ref<String> MultiplayerNetworkService::GetDisconnectText(int32_t cause)
{
    switch (cause)
    {
        case 1040: return "The connection timed out."_s;
        case 1041: return "The server ended the connection."_s;
        case 1042: return HostFullText;
        case 1043: return "The server's logic ended the connection."_s;
        case 1022: return "The connection was refused for security reasons."_s;
        case 32756: return "The server region is not valid."_s;
        case 32757: return MaxUsersText;
        case 32767: return "The sign-in to the server was refused."_s;
        default: return "The connection to the server failed."_s;
    }
}

Ref<String> MultiplayerNetworkService::NoRoomSelectedText()
{
    return "No room is selected."_s;
}
Ref<String> MultiplayerNetworkService::CreateFailedText()
{
    return "The room could not be created."_s;
}
Ref<String> MultiplayerNetworkService::JoinFailedText()
{
    return "The room could not be joined: it is full, closed or gone."_s;
}
Ref<String> MultiplayerNetworkService::RandomJoinFailedText()
{
    return "No open room was found."_s;
}

// ---- Room listings and matchmaking ----
void MultiplayerNetworkService::Connect(bool joinLobby)
{
    if (Connected())
        return;
    MultiplayerNetwork::SetHandlerInt(1, joinLobby ? 1 : 0);
    MultiplayerNetwork::ConnectUsingSettings(GetGameVersion());
}

Ref<PropertyTable> MultiplayerNetworkService::BuildRoomProperties()
{
    Ref<PropertyTable> table = PropertyTable::New();
    Ref<String> host = PlayerProfiles != nullptr ? PlayerProfiles->get_DisplayName() : nullptr;
    Ref<String> level = RoomSettings != nullptr ? RoomSettings->get_SelectedLevelName() : nullptr;
    table->set_Item(HostNameKey(), host != nullptr ? host : String::Empty());
    table->set_Item(LevelNameKey(), level != nullptr ? level : String::Empty());
    table->set_Item(IsOpenForJoinKey(), scriptrt::Box(BoundBehaviour::get_ApplicationState() == 2));
    table->set_Item(MatchSettingKey(), Number(RoomSettings != nullptr ? RoomSettings->get_MatchSetting() : 0));
    return table;
}

Ref<RoomEntryModel> MultiplayerNetworkService::CreateListing(Ref<Multiplayer::RoomInfo> room)
{
    Ref<RoomEntryModel> listing = RoomEntryModel::New();
    listing->room = room;
    listing->playerCount = room->get_playerCount();
    listing->maxPlayers = room->get_maxPlayers();
    listing->occupancyText = String::Concat(Number(listing->playerCount), "/"_s, Number(listing->maxPlayers));
    // One look-up per key: an absent key reads as null.
    Ref<PropertyTable> properties = room->get_customProperties();
    Ref<System::Object> host = properties != nullptr ? properties->get_Item(HostNameKey()) : nullptr;
    Ref<System::Object> open = properties != nullptr ? properties->get_Item(IsOpenForJoinKey()) : nullptr;
    Ref<System::Object> level = properties != nullptr ? properties->get_Item(LevelNameKey()) : nullptr;
    Ref<System::Object> setting = properties != nullptr ? properties->get_Item(MatchSettingKey()) : nullptr;
    listing->set_hostText(host != nullptr ? scriptrt::Cast<String>(host) : String::Empty());
    if (open != nullptr)
        listing->set_isOpenFlag(scriptrt::Unbox<bool>(open));
    listing->set_titleText(level != nullptr ? scriptrt::Cast<String>(level) : FallbackLevelName());
    listing->set_subtitleText(setting != nullptr ? scriptrt::Cast<String>(setting) : String::Empty());
    return listing;
}

Ref<String> MultiplayerNetworkService::FallbackLevelName()
{
    // A room without its level shows the first level that is not flagged.
    if (LevelCatalog != nullptr)
    {
        Ref<LevelService::Levels> levels = LevelCatalog->get_Levels();
        for (int32_t i = 0; levels != nullptr && i < levels->get_Count(); ++i)
            if (!levels->get_Item(i)->get_Flag())
                return levels->get_Item(i)->get_LevelName();
    }
    return String::Empty();
}

Ref<ServiceResult> MultiplayerNetworkService::RefreshRoomList()
{
    RoomListResult->Clear();
    RoomListResult->set_Pending(true);
    StartCoroutine(RefreshRoutine());
    return RoomListResult;
}

MultiplayerNetworkService::IEnumerator MultiplayerNetworkService::RefreshRoutine()
{
    co_yield nullptr;
    if (!Connected())
    {
        Connect(true);
        co_return;
    }
    // Connected, the server's welcome may still be on its way: the list comes after it.
    while (Connected() && !MultiplayerNetwork::get_connectedAndReady() && RoomListResult->get_Pending())
        co_yield nullptr;
    if (!RoomListResult->get_Pending() || !Connected())
        co_return;
    // Connected outside the lobby (after a room, or connected for a room of its own) the list is
    // not kept up to date: the lobby is joined and its list completes the refresh.
    if (!MultiplayerNetwork::get_insideLobby() && !MultiplayerNetwork::get_inRoom())
    {
        if (!MultiplayerNetwork::S().joinLobbyOnConnect)
            MultiplayerNetwork::JoinLobby();
        co_return;
    }
    HandleRoomListUpdated();
}

void MultiplayerNetworkService::HandleRoomListUpdated()
{
    if (!RoomListResult->get_Pending())
        return;
    RoomListResult->Complete(ListingsOf(MultiplayerNetwork::GetRoomList()));
}

Ref<MultiplayerNetworkService::Listings> MultiplayerNetworkService::ListingsOf(
    Ref<scriptrt::Array<Ref<Multiplayer::RoomInfo>>> rooms)
{
    int32_t shown = 0;
    for (Ref<Multiplayer::RoomInfo>& room : *rooms)
        shown += room->get_visible() ? 1 : 0;
    Ref<Listings> listings = Listings::New(shown);
    int32_t at = 0;
    for (Ref<Multiplayer::RoomInfo>& room : *rooms)
        if (room->get_visible())
            (*listings)[at++] = CreateListing(room);
    return listings;
}

Ref<ServiceResult> MultiplayerNetworkService::CreateRoom()
{
    RoomRequested = false;
    RoomResult->Clear();
    RoomResult->set_Pending(true);
    StartCoroutine(CreateRoutine());
    return RoomResult;
}

MultiplayerNetworkService::IEnumerator MultiplayerNetworkService::CreateRoutine()
{
    co_yield nullptr;
    if (!RoomResult->get_Pending())
        co_return;
    if (Connected())
    {
        SelectedListing = nullptr;
        // Not ready yet, the server's welcome creates the room (OnConnectedToMaster).
        if (MultiplayerNetwork::get_connectedAndReady())
            CreatePendingRoom();
    }
    else
    {
        Connect(false);
    }
}

void MultiplayerNetworkService::ApplyNickName()
{
    Ref<String> name = PlayerProfiles != nullptr ? PlayerProfiles->get_DisplayName() : nullptr;
    if (name != nullptr)
        MultiplayerNetwork::get_player()->set_NickName(name);
}

void MultiplayerNetworkService::CreatePendingRoom()
{
    ApplyNickName();
    // One room per create: a second welcome or a second start does not ask again.
    if (!RoomResult->get_Pending() || RoomRequested)
        return;
    Ref<Multiplayer::RoomOptions> options = Multiplayer::RoomOptions::New();
    const bool shown = PlatformModeHolder::get_Instance()->get_Mode() == PlatformMode::kMenu;
    options->isVisible = shown;
    options->isOpen = shown;
    options->maxPlayers = MaxPlayers;
    options->customRoomProperties = BuildRoomProperties();
    Ref<Multiplayer::StringArray> listed = Multiplayer::StringArray::New(4);
    (*listed)[0] = LevelNameKey();
    (*listed)[1] = IsOpenForJoinKey();
    (*listed)[2] = MatchSettingKey();
    (*listed)[3] = HostNameKey();
    options->customRoomPropertiesForLobby = listed;
    LeaveRoomToTheLobby();
    RoomRequested = MultiplayerNetwork::CreateRoom(System::Guid::NewGuid().ToString(), options);
    if (!RoomRequested)
        RoomResult->Fail(CreateFailedText());
}

Ref<ServiceResult> MultiplayerNetworkService::JoinRoom(Ref<RoomEntryModel> listing)
{
    RoomRequested = false;
    RoomResult->Clear();
    RoomResult->set_Pending(true);
    if (!Connected())
    {
        RoomResult->Fail(MasterServerFailureText);
        return RoomResult;
    }
    StartCoroutine(JoinRoutine(listing));
    return RoomResult;
}

Ref<ServiceResult> MultiplayerNetworkService::JoinRoom(Ref<System::Object> listing)
{
    return JoinRoom(scriptrt::As<RoomEntryModel>(listing));
}

MultiplayerNetworkService::IEnumerator MultiplayerNetworkService::JoinRoutine(Ref<RoomEntryModel> listing)
{
    co_yield nullptr;
    // A failure of the connection in the meantime has ended the join already.
    if (!RoomResult->get_Pending())
        co_return;
    if (listing == nullptr || listing->room == nullptr)
    {
        RoomResult->Fail(ConnectionFailureText);
        co_return;
    }
    SelectedListing = listing;
    LeaveRoomToTheLobby();
    if (!MultiplayerNetwork::JoinRoom(listing->room->get_name()))
        RoomResult->Fail(JoinFailedText());
}

Ref<ServiceResult> MultiplayerNetworkService::QuickMatch()
{
    MatchResult->Clear();
    MatchResult->set_Pending(true);
    StartCoroutine(QuickMatchRoutine());
    return MatchResult;
}

MultiplayerNetworkService::IEnumerator MultiplayerNetworkService::QuickMatchRoutine()
{
    if (!Connected())
        Connect(false);
    Ref<ServiceResult> list = RefreshRoomList();
    while (list->get_Pending())
        co_yield nullptr;
    if (list->get_Failed())
    {
        MatchResult->Fail(list->get_Message());
        co_return;
    }
    Ref<RoomEntryModel> open;
    if (Ref<Listings> listings = scriptrt::As<Listings>(list->get_Data()))
        for (Ref<RoomEntryModel>& listing : *listings)
            if (listing->playerCount < listing->maxPlayers && listing->get_isOpenFlag())
            {
                open = listing;
                break;
            }
    if (open != nullptr)
    {
        Ref<ServiceResult> joined = JoinRoom(open);
        while (joined->get_Pending())
            co_yield nullptr;
        if (joined->get_Failed())
            MatchResult->Fail(joined->get_Message());
        else
            MatchResult->Complete();
        co_return;
    }
    Ref<ServiceResult> created = CreateRoom();
    while (created->get_Pending())
        co_yield nullptr;
    if (created->get_Failed())
    {
        MatchResult->Fail(created->get_Message());
        co_return;
    }
    co_yield nullptr;
    co_yield nullptr;
    MatchResult->Complete();
}

Ref<ServiceResult> MultiplayerNetworkService::JoinSelectedRoom()
{
    MatchResult->Clear();
    MatchResult->set_Pending(true);
    StartCoroutine(JoinSelectedRoutine());
    return MatchResult;
}

MultiplayerNetworkService::IEnumerator MultiplayerNetworkService::JoinSelectedRoutine()
{
    if (!Connected())
        Connect(false);
    if (SelectedListing == nullptr)
    {
        MatchResult->Fail(NoRoomSelectedText());
        co_return;
    }
    Ref<ServiceResult> joined = JoinRoom(SelectedListing);
    while (joined->get_Pending())
        co_yield nullptr;
    if (joined->get_Failed())
        MatchResult->Fail(joined->get_Message());
    else
        MatchResult->Complete();
}

// ---- Player tracking ----
void MultiplayerNetworkService::HandleJoinedRoom()
{
    RoomActor = get_LocalPlayerId();
    JoinedRoomNotice->flag = MultiplayerNetwork::get_isMasterClient();
    EventAggregator::Publish(JoinedRoomNotice);
    Ref<scriptrt::Array<Ref<Player>>> players = MultiplayerNetwork::get_playerList();
    for (Ref<Player>& player : *players)
        HandlePlayerJoined(player);
    RoomResult->Complete();
}

void MultiplayerNetworkService::HandlePlayerJoined(Ref<Player> player)
{
    if (player == nullptr)
        return;
    Debug::Log(String::Concat("[lobby] player "_s, Number(player->get_ID()), " joined: "_s, player->get_name()));
    TrackedPlayers->Add(player);
    PlayerJoinedNotice->playerId = player->get_ID();
    PlayerJoinedNotice->isLocal = player->get_isLocal();
    PlayerJoinedNotice->isMasterClient = player->get_IsMasterClient();
    EventAggregator::Publish(PlayerJoinedNotice);
}

void MultiplayerNetworkService::HandlePlayerLeft(Ref<Player> player)
{
    if (player == nullptr)
        return;
    Debug::Log(String::Concat("[lobby] player "_s, Number(player->get_ID()), " left"_s));
    PlayerLeftNotice->playerId = player->get_ID();
    PlayerLeftNotice->isLocal = player->get_isLocal() || player->get_ID() == RoomActor;
    EventAggregator::Publish(PlayerLeftNotice);
    for (int32_t i = 0; i < TrackedPlayers->get_Count(); ++i)
        if (TrackedPlayers->get_Item(i)->get_ID() == player->get_ID())
        {
            TrackedPlayers->RemoveAt(i);
            break;
        }
}

void MultiplayerNetworkService::HandleLeftRoom()
{
    LeftRoomNotice->Unexpected = !DisconnectRequested;
    EventAggregator::Publish(LeftRoomNotice);
    Ref<scriptrt::Array<Ref<Player>>> copy = TrackedPlayers->ToArray();
    for (Ref<Player>& player : *copy)
        HandlePlayerLeft(player);
    RoomActor = 0;
    MatchUnderWay = false;
}

void MultiplayerNetworkService::HandleMasterClientSwitched(Ref<Player> player)
{
    if (player == nullptr)
        return;
    MasterSwitchedNotice->playerId = player->get_ID();
    MasterSwitchedNotice->flag = player->get_isLocal();
    EventAggregator::Publish(MasterSwitchedNotice);
}

// ---- The client's events ----
void MultiplayerNetworkService::OnConnectedToRoomServer()
{
    DisconnectRequested = false;
}

void MultiplayerNetworkService::OnConnectedToMaster()
{
    CreatePendingRoom();
}

void MultiplayerNetworkService::OnJoinedLobby()
{
    ApplyNickName();
}

void MultiplayerNetworkService::FailConnectionResults(Ref<String> text)
{
    // Only what runs can fail: a finished result keeps its outcome.
    if (RoomListResult->get_Pending())
        RoomListResult->Fail(text);
    if (RoomResult->get_Pending())
        RoomResult->Fail(text);
}

void MultiplayerNetworkService::OnFailedToConnectToRoomServer(int32_t cause)
{
    Debug::LogWarning(WithCause("[lobby] could not connect to the room server, cause ", cause));
    FailConnectionResults(GetDisconnectText(cause));
}

void MultiplayerNetworkService::OnConnectionFail(int32_t cause)
{
    Debug::LogWarning(WithCause("[lobby] the connection to the room server was lost, cause ", cause));
    if (TrackedPlayers->get_Count() > 0)
        HandleLeftRoom();
    FailConnectionResults(GetDisconnectText(cause));
}

void MultiplayerNetworkService::OnDisconnectedFromRoomServer()
{
    if (DisconnectRequested)
        Debug::Log("[lobby] disconnected from the room server"_s);
    else
        Debug::LogWarning("[lobby] disconnected from the room server without asking"_s);
    // A room the connection took with it is left: the lists learn it as from leaving.
    if (TrackedPlayers->get_Count() > 0)
        HandleLeftRoom();
    if (Ref<AppBootstrap> app = AppBootstrap::get_Instance())
        if (app->matchNetwork != nullptr)
            app->matchNetwork->LeaveToLobby();
    FailConnectionResults(GetDisconnectText(1041));
}

void MultiplayerNetworkService::OnReceivedRoomListUpdate()
{
    HandleRoomListUpdated();
}

void MultiplayerNetworkService::OnLeftRoom()
{
    HandleLeftRoom();
}

void MultiplayerNetworkService::OnMasterClientSwitched(Ref<Player> player)
{
    HandleMasterClientSwitched(player);
}

void MultiplayerNetworkService::OnCreateRoomFailed(Ref<Multiplayer::ObjectArray>)
{
    RoomResult->Fail(CreateFailedText());
}

void MultiplayerNetworkService::OnJoinRoomFailed(Ref<Multiplayer::ObjectArray>)
{
    RoomResult->Fail(JoinFailedText());
}

void MultiplayerNetworkService::OnRandomJoinFailed(Ref<Multiplayer::ObjectArray>)
{
    Debug::LogWarning("[lobby] no room to join at random"_s);
    RoomResult->Fail(RandomJoinFailedText());
}

void MultiplayerNetworkService::OnJoinedRoom()
{
    HandleJoinedRoom();
}

void MultiplayerNetworkService::OnPlayerEnteredRoom(Ref<Player> player)
{
    HandlePlayerJoined(player);
}

void MultiplayerNetworkService::OnPlayerLeftRoom(Ref<Player> player)
{
    HandlePlayerLeft(player);
}

void MultiplayerNetworkService::OnPlayerPropertiesChanged(Ref<Multiplayer::ObjectArray> playerAndChanges)
{
    Ref<Player> player = playerAndChanges != nullptr && playerAndChanges->get_Length() > 0
                             ? scriptrt::As<Player>((*playerAndChanges)[0])
                             : nullptr;
    if (player != nullptr)
        Debug::Log(String::Concat("[lobby] the properties of player "_s, Number(player->get_ID()), " changed"_s));
}

// ---- The level service's side ----
bool MultiplayerNetworkService::get_IsConnected()
{
    return Connected();
}

void MultiplayerNetworkService::SetMessageQueueRunning(bool running)
{
    if (running)
        ResumeMessages();
    else
        PauseMessages();
}

void MultiplayerNetworkService::PrepareLevelChange()
{
    if (!MultiplayerNetwork::get_isMasterClient())
        return;
    RemoveBufferedCalls();
    SetLevelPrefix(++S().levelPrefix);
}

void MultiplayerNetworkService::RequestLevelChange(Ref<LevelChangeRequest> request, bool)
{
    Send(kAll, request);
}

void MultiplayerNetworkService::ApplyLevelChange(Ref<LevelChangeRequest> request)
{
    if (request == nullptr)
        return;
    Ref<ILevelInfo> level = LevelCatalog != nullptr ? LevelCatalog->GetLevel(request->LevelName) : nullptr;
    MatchUnderWay = get_InRoom() && (level == nullptr || !level->get_IsMenuLevel());
    PauseMessages();
    MessagesAwaitLevel = true;
    if (LevelCatalog != nullptr)
        LevelCatalog->StartCoroutine(LevelCatalog->LocalChangeRoutine(request));
}

void MultiplayerNetworkService::PrepareLocalLevelChange()
{
    PauseMessages();
    MessagesAwaitLevel = true;
}

void MultiplayerNetworkService::LevelLoaded()
{
    MessagesAwaitLevel = false;
    ResumeMessages();
}

void MultiplayerNetworkService::OnSceneLoaded(QuellinEngine::SceneManagement::Scene,
                                              QuellinEngine::SceneManagement::LoadSceneMode)
{
    OnLevelSceneLoaded();
}

void MultiplayerNetworkService::OnLevelSceneLoaded()
{
    if (MessagesAwaitLevel)
        StartCoroutine(ResumeAfterLoadRoutine());
}

MultiplayerNetworkService::IEnumerator MultiplayerNetworkService::ResumeAfterLoadRoutine()
{
    // The level service of the new scene, if it has one, says so itself a frame after the load.
    co_yield nullptr;
    co_yield nullptr;
    if (!MessagesAwaitLevel)
        co_return;
    Debug::Log("[lobby] the level loaded without its level service: messages run again"_s);
    LevelLoaded();
}

void MultiplayerNetworkService::LeaveRoom()
{
    if (MultiplayerNetwork::get_inRoom())
        MultiplayerNetwork::LeaveRoom();
}
} // namespace Game

SCRIPT_REFLECT(
    Game::MultiplayerNetworkService, "Game",
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Services/MultiplayerNetworkService"_s),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<Multiplayer::MultiplayerView>()),
    SCRIPT_IMPLEMENTS(Game::INetworkService), SCRIPT_METHOD(ctor), SCRIPT_FIELD(MaxPlayers),
    SCRIPT_FIELD(ReceiveGroups),
    SCRIPT_FIELD(ConnectionFailureText, SCRIPT_ATTR(Game::LocalizedAttribute, "Services_ConnectionFailure"_s)),
    SCRIPT_FIELD(MasterServerFailureText, SCRIPT_ATTR(Game::LocalizedAttribute, "Services_MasterServerFailure"_s)),
    SCRIPT_FIELD(HostFullText, SCRIPT_ATTR(Game::LocalizedAttribute, "Services_HostFull"_s)),
    SCRIPT_FIELD(MaxUsersText, SCRIPT_ATTR(Game::LocalizedAttribute, "Services_MaxCcuError"_s)),
    SCRIPT_FIELD(DisconnectRequested), SCRIPT_FIELD(RoomResult), SCRIPT_FIELD(MatchResult),
    SCRIPT_FIELD(RoomListResult), SCRIPT_FIELD(JoinedRoomNotice), SCRIPT_FIELD(LeftRoomNotice),
    SCRIPT_FIELD(PlayerJoinedNotice), SCRIPT_FIELD(PlayerLeftNotice), SCRIPT_FIELD(MasterSwitchedNotice),
    SCRIPT_FIELD(TrackedPlayers), SCRIPT_FIELD(LevelCatalog, SCRIPT_ATTR(Game::InjectAttribute)),
    SCRIPT_FIELD(PlayerProfiles, SCRIPT_ATTR(Game::InjectAttribute)),
    SCRIPT_FIELD(RoomSettings, SCRIPT_ATTR(Game::InjectAttribute)), SCRIPT_FIELD(SelectedListing), SCRIPT_FIELD(View),
    SCRIPT_FIELD(RoomRequested), SCRIPT_FIELD(RoomActor), SCRIPT_FIELD(MatchUnderWay), SCRIPT_FIELD(MessagesAwaitLevel),
    SCRIPT_PRIVATE_FIELD(sceneLoaded, SCRIPT_NONSERIALIZED), SCRIPT_STATIC_FIELD(relayTypes),
    SCRIPT_STATIC_FIELD(levelPrefix), SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnApplicationQuit),
    SCRIPT_METHOD(Shutdown), SCRIPT_PROPERTY(IsAuthority), SCRIPT_PROPERTY(MasterClientId),
    SCRIPT_PROPERTY(LocalPlayerId), SCRIPT_PROPERTY(PlayerIds), SCRIPT_PROPERTY(InRoom), SCRIPT_PROPERTY(IsGuest),
    SCRIPT_PROPERTY(LocalPlayer), SCRIPT_PROPERTY(MasterClient), SCRIPT_METHOD(FindPlayer), SCRIPT_METHOD(Disconnect),
    SCRIPT_METHOD(Send), SCRIPT_METHOD(SendTo), SCRIPT_METHOD(MapTarget),
    SCRIPT_METHOD(ReceiveMessage, SCRIPT_ATTR(Multiplayer::RemoteCallAttribute)), SCRIPT_METHOD(PauseMessages),
    SCRIPT_METHOD(ResumeMessages), SCRIPT_METHOD(RemoveBufferedCalls), SCRIPT_METHOD(OnAppStateChanged),
    SCRIPT_METHOD(OnApplicationStateChanged, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_METHOD(CloseRoom),
    SCRIPT_METHOD(OpenRoomLater), SCRIPT_METHOD(OpenRoomRoutine), SCRIPT_METHOD(SetLevelPrefix),
    SCRIPT_METHOD(UseCloudRegion), SCRIPT_METHOD(GetGameVersion), SCRIPT_METHOD(GetDisconnectText),
    SCRIPT_METHOD(RefreshRoomList), SCRIPT_METHOD(CreateRoom),
    SCRIPT_METHOD_SIG(JoinRoom, scriptrt::Ref<Game::ServiceResult>(scriptrt::Ref<Game::RoomEntryModel>)),
    SCRIPT_METHOD(QuickMatch), SCRIPT_METHOD(JoinSelectedRoom), SCRIPT_METHOD(BuildRoomProperties),
    SCRIPT_METHOD(CreatePendingRoom), SCRIPT_METHOD(HandleRoomListUpdated), SCRIPT_METHOD(ListingsOf),
    SCRIPT_METHOD(CreateListing), SCRIPT_METHOD(FallbackLevelName), SCRIPT_METHOD(RefreshRoutine),
    SCRIPT_METHOD(CreateRoutine), SCRIPT_METHOD(JoinRoutine), SCRIPT_METHOD(QuickMatchRoutine),
    SCRIPT_METHOD(JoinSelectedRoutine), SCRIPT_METHOD(HandleJoinedRoom), SCRIPT_METHOD(HandlePlayerJoined),
    SCRIPT_METHOD(HandlePlayerLeft), SCRIPT_METHOD(HandleLeftRoom), SCRIPT_METHOD(HandleMasterClientSwitched),
    SCRIPT_METHOD(ApplyNickName), SCRIPT_METHOD(OnConnectedToRoomServer), SCRIPT_METHOD(OnConnectedToMaster),
    SCRIPT_METHOD(OnJoinedLobby), SCRIPT_METHOD(OnFailedToConnectToRoomServer), SCRIPT_METHOD(OnConnectionFail),
    SCRIPT_METHOD(OnDisconnectedFromRoomServer), SCRIPT_METHOD(OnReceivedRoomListUpdate), SCRIPT_METHOD(OnLeftRoom),
    SCRIPT_METHOD(OnMasterClientSwitched), SCRIPT_METHOD(OnCreateRoomFailed), SCRIPT_METHOD(OnJoinRoomFailed),
    SCRIPT_METHOD(OnRandomJoinFailed), SCRIPT_METHOD(OnJoinedRoom), SCRIPT_METHOD(OnPlayerEnteredRoom),
    SCRIPT_METHOD(OnPlayerLeftRoom), SCRIPT_METHOD(OnPlayerPropertiesChanged), SCRIPT_PROPERTY(IsConnected),
    SCRIPT_METHOD(SetMessageQueueRunning), SCRIPT_METHOD(PrepareLevelChange), SCRIPT_METHOD(RequestLevelChange),
    SCRIPT_METHOD(PrepareLocalLevelChange), SCRIPT_METHOD(LevelLoaded), SCRIPT_METHOD(OnLevelSceneLoaded),
    SCRIPT_METHOD(ResumeAfterLoadRoutine), SCRIPT_METHOD(ApplyLevelChange, SCRIPT_ATTR(Game::HandlerAttribute)),
    SCRIPT_PROPERTY(IsHost), SCRIPT_PROPERTY(LocalPlayerNumber), SCRIPT_PROPERTY(IsRoomOwner),
    SCRIPT_PROPERTY(PlayerCount), SCRIPT_METHOD(LeaveRoom), SCRIPT_METHOD(SetRegion));
