#include "Kits/Packages/Multiplayer/Multiplayer.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "Kits/Packages/Multiplayer/MultiplayerMessageNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/DefaultExecutionOrder.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Resources.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"

// The internal calls of the engine's room client (Runtime/Bindings/MultiplayerBindings.cpp).
#define MP_ICALL(signature, Sig) SCRIPT_ICALL("QuellinEngine.Networking.MultiplayerClient::" signature, Sig)

namespace Multiplayer
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using System::String;
using PlayerArray = Array<Ref<MultiplayerPlayer>>;

namespace
{
// The client's event kinds, in the order the client numbers them.
enum EventKind : int32_t
{
    kConnected,
    kReady,
    kConnectFailed,
    kConnectionLost,
    kDisconnected,
    kJoinedLobby,
    kLeftLobby,
    kRoomListUpdated,
    kJoinedRoom,
    kLeftRoom,
    kCreateRoomFailed,
    kJoinRoomFailed,
    kJoinRandomFailed,
    kOperationFailed,
    kPlayerEntered,
    kPlayerLeft,
    kMasterClientSwitched,
    kPlayerPropertiesChanged,
    kRoomPropertiesChanged,
    kRemoteCall,
};

const int32_t kOfflineActor = -1;

int32_t LocalActor()
{
    return MP_ICALL("GetLocalActor()", int32_t())();
}

bool InRoom()
{
    return MP_ICALL("get_inRoom()", bool())();
}

Ref<PropertyTable> OrEmpty(Ref<PropertyTable> table)
{
    return table != nullptr ? table : PropertyTable::New();
}

// Sends the engine message `name` to every active game object; `argument` may be null.
void SendToAll(const char* name, Ref<System::Object> argument)
{
    Ref<String> method = String::FromUTF8(name);
    Ref<Array<Ref<GameObject>>> objects = QuellinEngine::Object::FindObjectsOfType<GameObject>();
    for (Ref<GameObject>& object : *objects)
        if (object != nullptr && object->get_activeInHierarchy())
            object->SendMessage(method, argument, QuellinEngine::SendMessageOptions::DontRequireReceiver);
}

Ref<ObjectArray> CodeAndMessage(int32_t index)
{
    Ref<ObjectArray> pair = ObjectArray::New(2);
    (*pair)[0] = scriptrt::Box(MP_ICALL("GetEventCode(System.Int32)", int32_t(int32_t))(index));
    (*pair)[1] = Ref<String>(MP_ICALL("GetEventMessage(System.Int32)", String * (int32_t))(index));
    return pair;
}

Ref<PropertyTable> EventChanges(int32_t index)
{
    Ref<StringArray> keys(MP_ICALL("GetEventChangeKeys(System.Int32)", StringArray * (int32_t))(index));
    Ref<ObjectArray> values(MP_ICALL("GetEventChangeValues(System.Int32)", ObjectArray * (int32_t))(index));
    return PropertyTable::FromArrays(keys, values);
}

// ---- Tables held as values ----
Ref<ObjectArray> WireValues(const Ref<PropertyTable>& table, int depth);
Ref<ObjectArray> WireArray(Ref<ObjectArray> values, int depth);

// The client carries a table inside a value as an Object[] of its keys and its values; scripts
// see a PropertyTable.
// Converted one level past the deepest the client sends, so that the client refuses a table too
// deep (or one holding itself) by its depth instead of the conversion recursing for ever.
constexpr int kMaxTableDepth = 9;

Ref<System::Object> ToWire(Ref<System::Object> value, int depth)
{
    Ref<PropertyTable> table = scriptrt::As<PropertyTable>(value);
    if (table == nullptr || depth > kMaxTableDepth)
        return value;
    Ref<ObjectArray> pair = ObjectArray::New(2);
    (*pair)[0] = Ref<System::Object>(table->KeysToArray());
    (*pair)[1] = Ref<System::Object>(WireValues(table, depth));
    return pair;
}

Ref<System::Object> FromWire(Ref<System::Object> value)
{
    Ref<ObjectArray> pair = scriptrt::As<ObjectArray>(value);
    if (pair == nullptr || pair->get_Length() != 2)
        return value;
    Ref<StringArray> keys = scriptrt::As<StringArray>((*pair)[0]);
    Ref<ObjectArray> values = scriptrt::As<ObjectArray>((*pair)[1]);
    if (keys == nullptr || values == nullptr)
        return value;
    return PropertyTable::FromArrays(keys, values);
}

// The values with every table in them in the client's form; the same array when none is a table.
Ref<ObjectArray> WireArray(Ref<ObjectArray> values, int depth)
{
    const int32_t count = values == nullptr ? 0 : values->get_Length();
    Ref<ObjectArray> wire = values;
    for (int32_t i = 0; i < count; ++i)
        if (scriptrt::Is<PropertyTable>((*values)[i]))
        {
            if (wire.object() == values.object())
            {
                wire = ObjectArray::New(count);
                for (int32_t k = 0; k < count; ++k)
                    (*wire)[k] = (*values)[k];
            }
            (*wire)[i] = ToWire((*values)[i], depth + 1);
        }
    return wire;
}

Ref<ObjectArray> FromWireArray(Ref<ObjectArray> values)
{
    const int32_t count = values == nullptr ? 0 : values->get_Length();
    for (int32_t i = 0; i < count; ++i)
        (*values)[i] = FromWire((*values)[i]);
    return values;
}

// ---- Finding the receiver of a call ----
struct Lookup
{
    const scriptrt::MethodInfo* marked = nullptr; // public, with the mark
    bool unmarked = false;                        // a public method of the name without it
};

struct LookupKey
{
    const scriptrt::ClassInfo* klass;
    std::string name;
    bool operator==(const LookupKey&) const = default;
};

struct LookupKeyHash
{
    size_t operator()(const LookupKey& key) const
    {
        return std::hash<const void*>()(key.klass) ^ (std::hash<std::string>()(key.name) * 31);
    }
};

// Each class and name is searched once; classes never change once the runtime runs.
const Lookup& FindReceiver(const scriptrt::ClassInfo* klass, const std::string& name)
{
    static std::unordered_map<LookupKey, Lookup, LookupKeyHash> cache;
    auto [it, inserted] = cache.try_emplace(LookupKey{klass, name});
    if (!inserted)
        return it->second;
    for (const scriptrt::ClassInfo* k = klass; k != nullptr && it->second.marked == nullptr; k = k->parent)
        for (const scriptrt::MethodInfo& method : k->methods)
        {
            if (name != method.name || method.IsStatic() || (method.flags & 0x7) != scriptrt::kMethodPublic)
                continue;
            if (scriptrt::MethodHasAttribute(&method, RemoteCallAttribute::Class()))
            {
                it->second.marked = &method;
                break;
            }
            it->second.unmarked = true;
        }
    return it->second;
}

bool ParametersFit(const scriptrt::MethodInfo* method, ObjectArray* arguments)
{
    const int32_t count = arguments ? arguments->get_Length() : 0;
    if (int32_t(method->ParamCount()) != count)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const scriptrt::TypeInfo* type = method->parameters[uint32_t(i)];
        System::Object* argument = (*arguments)[i].object();
        if (type->byRef)
            return false;
        if (argument == nullptr)
        {
            if (type->klass->IsValueType())
                return false;
        }
        else if (!scriptrt::IsSubclassOf(argument->GetClassInfo(), type->klass))
            return false;
    }
    return true;
}
} // namespace

// ---- PropertyTable ----
void PropertyTable::ctor()
{
    keys = System::Collections::Generic::List<Ref<String>>::New();
    values = System::Collections::Generic::List<Ref<System::Object>>::New();
}

int32_t PropertyTable::IndexOf(Ref<String> key)
{
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        if (String::Equals(keys->get_Item(i), key))
            return i;
    return -1;
}

Ref<System::Object> PropertyTable::get_Item(Ref<String> key)
{
    const int32_t i = IndexOf(key);
    return i < 0 ? nullptr : values->get_Item(i);
}

void PropertyTable::set_Item(Ref<String> key, Ref<System::Object> value)
{
    if (key == nullptr)
        scriptrt::RaiseArgumentNull("key");
    const int32_t i = IndexOf(key);
    if (i >= 0)
        values->set_Item(i, value);
    else
    {
        keys->Add(key);
        values->Add(value);
    }
}

bool PropertyTable::ContainsKey(Ref<String> key)
{
    return IndexOf(key) >= 0;
}

bool PropertyTable::Remove(Ref<String> key)
{
    const int32_t i = IndexOf(key);
    if (i < 0)
        return false;
    keys->RemoveAt(i);
    values->RemoveAt(i);
    return true;
}

int32_t PropertyTable::get_Count()
{
    return keys->get_Count();
}

Ref<StringArray> PropertyTable::KeysToArray()
{
    return keys->ToArray();
}

Ref<ObjectArray> PropertyTable::ValuesToArray()
{
    return values->ToArray();
}

namespace
{
Ref<ObjectArray> WireValues(const Ref<PropertyTable>& table, int depth)
{
    return WireArray(table->ValuesToArray(), depth);
}
} // namespace

Ref<PropertyTable> PropertyTable::FromArrays(Ref<StringArray> keys, Ref<ObjectArray> values)
{
    Ref<PropertyTable> table = PropertyTable::New();
    const int32_t count = keys != nullptr && values != nullptr ? keys->get_Length() : 0;
    for (int32_t i = 0; i < count && i < values->get_Length(); ++i)
        table->set_Item((*keys)[i], FromWire((*values)[i]));
    return table;
}

// ---- MultiplayerPlayer ----
Ref<MultiplayerPlayer> MultiplayerPlayer::ForActor(int32_t actor)
{
    MultiplayerNetwork::Statics& s = MultiplayerNetwork::S();
    if (s.players == nullptr)
        s.players = System::Collections::Generic::Dictionary<int32_t, Ref<MultiplayerPlayer>>::New();
    Ref<MultiplayerPlayer> player;
    if (!s.players->TryGetValue(actor, player))
    {
        player = MultiplayerPlayer::New();
        player->actor = actor;
        s.players->set_Item(actor, player);
    }
    return player;
}

bool MultiplayerPlayer::get_isLocal()
{
    return InRoom() ? actor == LocalActor() : actor == kOfflineActor;
}

Ref<String> MultiplayerPlayer::get_name()
{
    return Ref<String>(
        MP_ICALL("GetPlayerName(System.Int32)", String * (int32_t))(get_isLocal() ? LocalActor() : actor));
}

void MultiplayerPlayer::set_NickName(Ref<String> name)
{
    if (!get_isLocal())
    {
        Debug::LogWarning("Multiplayer: only the local player's name can be set"_s);
        return;
    }
    MultiplayerNetwork::set_playerName(name);
}

bool MultiplayerPlayer::get_IsMasterClient()
{
    return InRoom() ? actor == MP_ICALL("GetMasterActor()", int32_t())() : get_isLocal();
}

Ref<PropertyTable> MultiplayerPlayer::get_customProperties()
{
    const int32_t who = get_isLocal() ? LocalActor() : actor;
    Ref<StringArray> keys(MP_ICALL("GetPlayerPropertyKeys(System.Int32)", StringArray * (int32_t))(who));
    Ref<ObjectArray> values(MP_ICALL("GetPlayerPropertyValues(System.Int32)", ObjectArray * (int32_t))(who));
    return PropertyTable::FromArrays(keys, values);
}

void MultiplayerPlayer::SetCustomProperties(Ref<PropertyTable> changes)
{
    if (!get_isLocal())
    {
        Debug::LogWarning("Multiplayer: only the local player's properties can be set"_s);
        return;
    }
    MultiplayerNetwork::SetPlayerCustomProperties(changes);
}

// ---- Room ----
Ref<String> Room::get_name()
{
    return Ref<String>(MP_ICALL("GetRoomName()", String * ())());
}
int32_t Room::get_playerCount()
{
    return MP_ICALL("GetPlayerActors()", Array<int32_t> * ())()->get_Length();
}
int32_t Room::get_maxPlayers()
{
    return MP_ICALL("GetRoomMaxPlayers()", int32_t())();
}
bool Room::get_open()
{
    return MP_ICALL("GetRoomOpen()", bool())();
}
bool Room::get_visible()
{
    return MP_ICALL("GetRoomVisible()", bool())();
}
void Room::set_open(bool value)
{
    MP_ICALL("SetRoomFlags(System.Boolean,System.Boolean)", bool(bool, bool))(value, get_visible());
}
void Room::set_visible(bool value)
{
    MP_ICALL("SetRoomFlags(System.Boolean,System.Boolean)", bool(bool, bool))(get_open(), value);
}
Ref<PropertyTable> Room::get_customProperties()
{
    Ref<StringArray> keys(MP_ICALL("GetRoomPropertyKeys()", StringArray * ())());
    Ref<ObjectArray> values(MP_ICALL("GetRoomPropertyValues()", ObjectArray * ())());
    return PropertyTable::FromArrays(keys, values);
}
void Room::SetCustomProperties(Ref<PropertyTable> changes)
{
    Ref<PropertyTable> table = OrEmpty(changes);
    MP_ICALL("SetRoomProperties(System.String[],System.Object[])", bool(StringArray*, ObjectArray*))
    (table->KeysToArray().get(), WireValues(table, 0).get());
}

// ---- MultiplayerNetwork: state ----
bool MultiplayerNetwork::get_connected()
{
    return MP_ICALL("get_connected()", bool())();
}
bool MultiplayerNetwork::get_connecting()
{
    return MP_ICALL("get_connecting()", bool())();
}
bool MultiplayerNetwork::get_connectedAndReady()
{
    return MP_ICALL("get_connectedAndReady()", bool())();
}
bool MultiplayerNetwork::get_inRoom()
{
    return InRoom();
}
bool MultiplayerNetwork::get_insideLobby()
{
    return MP_ICALL("get_insideLobby()", bool())();
}
bool MultiplayerNetwork::get_isMasterClient()
{
    return MP_ICALL("get_isMasterClient()", bool())();
}

// ---- Players ----
Ref<MultiplayerPlayer> MultiplayerNetwork::get_player()
{
    return MultiplayerPlayer::ForActor(InRoom() ? LocalActor() : kOfflineActor);
}

Ref<MultiplayerPlayer> MultiplayerNetwork::get_masterClient()
{
    if (!InRoom())
        return nullptr;
    return MultiplayerPlayer::ForActor(MP_ICALL("GetMasterActor()", int32_t())());
}

Ref<PlayerArray> MultiplayerNetwork::get_playerList()
{
    Ref<Array<int32_t>> actors(MP_ICALL("GetPlayerActors()", Array<int32_t> * ())());
    Ref<PlayerArray> players = PlayerArray::New(actors->get_Length());
    for (int32_t i = 0; i < actors->get_Length(); ++i)
        (*players)[i] = MultiplayerPlayer::ForActor((*actors)[i]);
    return players;
}

Ref<PlayerArray> MultiplayerNetwork::get_otherPlayers()
{
    Ref<Array<int32_t>> actors(MP_ICALL("GetPlayerActors()", Array<int32_t> * ())());
    const int32_t local = LocalActor();
    int32_t others = 0;
    for (int32_t actor : *actors)
        others += actor != local;
    Ref<PlayerArray> players = PlayerArray::New(others);
    int32_t n = 0;
    for (int32_t i = 0; i < actors->get_Length(); ++i)
        if ((*actors)[i] != local)
            (*players)[n++] = MultiplayerPlayer::ForActor((*actors)[i]);
    return players;
}

Ref<String> MultiplayerNetwork::get_playerName()
{
    return Ref<String>(MP_ICALL("GetPlayerName(System.Int32)", String * (int32_t))(LocalActor()));
}

void MultiplayerNetwork::set_playerName(Ref<String> name)
{
    MP_ICALL("SetPlayerName(System.String)", void(String*))(name.get());
}

void MultiplayerNetwork::SetPlayerCustomProperties(Ref<PropertyTable> changes)
{
    Ref<PropertyTable> table = OrEmpty(changes);
    MP_ICALL("SetPlayerProperties(System.String[],System.Object[])", bool(StringArray*, ObjectArray*))
    (table->KeysToArray().get(), WireValues(table, 0).get());
}

// ---- Connection ----
void MultiplayerNetwork::SetServerAddress(Ref<String> host, int32_t port, Ref<String> applicationId)
{
    S().host = host;
    S().port = port;
    S().applicationId = applicationId;
}

bool MultiplayerNetwork::ConnectUsingSettings(Ref<String> gameVersion)
{
    Statics& s = S();
    if (get_connected() || get_connecting())
    {
        Debug::LogWarning("Multiplayer: ConnectUsingSettings() was called while connected or connecting: "
                          "the call is ignored; call Disconnect() first"_s);
        return false;
    }
    Ref<String> host = s.host;
    int32_t port = s.port;
    Ref<String> application = s.applicationId;
    if (String::IsNullOrEmpty(host))
    {
        // The authored settings, else their defaults.
        Ref<MultiplayerServerSettings> settings;
        Ref<GameObject> resource = QuellinEngine::Resources::Load<GameObject>("MultiplayerServerSettings"_s);
        if (resource != nullptr)
            settings = resource->GetComponent<MultiplayerServerSettings>();
        if (settings != nullptr)
        {
            if (settings->hostingMode == MultiplayerServerSettings::kCloud)
                Debug::LogWarning(String::Concat("Multiplayer: there is no cloud service (region \""_s,
                                                 settings->region,
                                                 "\"): connecting to the room server of the settings"_s));
            host = settings->host;
            port = settings->port;
            application = settings->applicationId;
        }
        else
        {
            host = "127.0.0.1"_s;
            port = MultiplayerServerSettings::kDefaultPort;
        }
    }
    Ref<String> switchHost(MP_ICALL("GetRoomServerSwitchHost()", String * ())());
    if (!String::IsNullOrEmpty(switchHost))
    {
        host = switchHost;
        port = MP_ICALL("GetRoomServerSwitchPort()", int32_t())();
    }
    if (String::IsNullOrEmpty(application))
        application = "Quellin"_s;
    EnsureDispatcher();
    s.gameVersion = gameVersion;
    s.connectCalled = true;
    MP_ICALL("SetJoinLobbyOnConnect(System.Boolean)", void(bool))(s.joinLobbyOnConnect);
    return MP_ICALL("Connect(System.String,System.Int32,System.String,System.String)",
                    bool(String*, int32_t, String*, String*))(host.get(), port, application.get(), gameVersion.get());
}

void MultiplayerNetwork::SetHandlerInt(int32_t handler, int32_t value)
{
    // Handler 1 is the join-lobby-on-connect switch; the client has no other handler.
    if (handler != 1)
        return;
    S().joinLobbyOnConnect = value != 0;
    MP_ICALL("SetJoinLobbyOnConnect(System.Boolean)", void(bool))(value != 0);
}

void MultiplayerNetwork::SetPeerInt(int32_t value)
{
    S().peerSetting = int32_t(uint16_t(value));
}

void MultiplayerNetwork::Disconnect()
{
    MP_ICALL("Disconnect()", void())();
}

bool MultiplayerNetwork::get_isMessageQueueRunning()
{
    return MP_ICALL("GetMessageQueueRunning()", bool())();
}

void MultiplayerNetwork::set_isMessageQueueRunning(bool running)
{
    MP_ICALL("SetMessageQueueRunning(System.Boolean)", void(bool))(running);
}

void MultiplayerNetwork::ForwardToPeer2(bool on)
{
    S().interestGroupsOn = on;
}

// ---- Rooms ----
Ref<Array<Ref<RoomInfo>>> MultiplayerNetwork::GetRoomList()
{
    const int32_t count = MP_ICALL("GetRoomListCount()", int32_t())();
    Ref<Array<Ref<RoomInfo>>> rooms = Array<Ref<RoomInfo>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RoomInfo> info = RoomInfo::New();
        info->name = Ref<String>(MP_ICALL("GetListedRoomName(System.Int32)", String * (int32_t))(i));
        info->playerCount = MP_ICALL("GetListedRoomPlayerCount(System.Int32)", int32_t(int32_t))(i);
        info->maxPlayers = MP_ICALL("GetListedRoomMaxPlayers(System.Int32)", int32_t(int32_t))(i);
        info->open = MP_ICALL("GetListedRoomOpen(System.Int32)", bool(int32_t))(i);
        info->visible = true; // the lobby lists visible rooms only
        Ref<StringArray> keys(MP_ICALL("GetListedRoomPropertyKeys(System.Int32)", StringArray * (int32_t))(i));
        Ref<ObjectArray> values(MP_ICALL("GetListedRoomPropertyValues(System.Int32)", ObjectArray * (int32_t))(i));
        info->customProperties = PropertyTable::FromArrays(keys, values);
        (*rooms)[i] = info;
    }
    return rooms;
}

bool MultiplayerNetwork::CreateRoom(Ref<String> name, Ref<RoomOptions> options)
{
    if (options == nullptr)
        options = RoomOptions::New();
    Ref<PropertyTable> properties = OrEmpty(options->customRoomProperties);
    return MP_ICALL("CreateRoom(System.String,System.Boolean,System.Boolean,System.Int32,System.String[],"
                    "System.Object[],System.String[])",
                    bool(String*, bool, bool, int32_t, StringArray*, ObjectArray*, StringArray*))(
        name.get(), options->isVisible, options->isOpen, options->maxPlayers, properties->KeysToArray().get(),
        WireValues(properties, 0).get(), options->customRoomPropertiesForLobby.get());
}

bool MultiplayerNetwork::JoinRoom(Ref<String> name)
{
    return MP_ICALL("JoinRoom(System.String)", bool(String*))(name.get());
}

bool MultiplayerNetwork::JoinRandomRoom()
{
    return MP_ICALL("JoinRandomRoom()", bool())();
}

bool MultiplayerNetwork::LeaveRoom()
{
    return MP_ICALL("LeaveRoom()", bool())();
}

bool MultiplayerNetwork::JoinLobby()
{
    return MP_ICALL("JoinLobby()", bool())();
}

bool MultiplayerNetwork::LeaveLobby()
{
    return MP_ICALL("LeaveLobby()", bool())();
}

Ref<System::String> MultiplayerNetwork::GetLastError()
{
    return Ref<System::String>(MP_ICALL("GetLastError()", System::String * ())());
}

Ref<Room> MultiplayerNetwork::get_room()
{
    if (!InRoom())
        return nullptr;
    if (S().room == nullptr)
        S().room = Room::New();
    return S().room;
}

void MultiplayerNetwork::PlayerOperation(Ref<MultiplayerView> view)
{
    if (view == nullptr)
        return;
    MP_ICALL("DropKeptCalls(System.Int32)", bool(int32_t))(view->viewID);
}

// ---- The frame ----
void MultiplayerNetwork::EnsureDispatcher()
{
    // A dispatcher destroyed with its object compares equal to null and is made again.
    if (S().dispatcher != nullptr)
        return;
    Ref<GameObject> holder = GameObject::New("[MultiplayerDispatcher]"_s);
    QuellinEngine::Object::DontDestroyOnLoad(holder);
    S().dispatcher = holder->AddComponent<MultiplayerDispatcher>();
}

Ref<MultiplayerView> MultiplayerNetwork::FindView(int32_t viewId)
{
    Ref<MultiplayerView> view;
    if (S().views == nullptr || !S().views->TryGetValue(viewId, view))
        return nullptr;
    return view;
}

void MultiplayerNetwork::Service()
{
    const int32_t count = MP_ICALL("Service()", int32_t())();
    for (int32_t i = 0; i < count; ++i)
        Deliver(i);
}

void MultiplayerNetwork::Deliver(int32_t index)
{
    const int32_t kind = MP_ICALL("GetEventKind(System.Int32)", int32_t(int32_t))(index);
    const int32_t actor = MP_ICALL("GetEventActor(System.Int32)", int32_t(int32_t))(index);
    Ref<System::Object> cause = scriptrt::Box(MP_ICALL("GetEventCode(System.Int32)", int32_t(int32_t))(index));
    switch (kind)
    {
        case kConnected: SendToAll(MessageNames::kConnected, nullptr); break;
        case kReady: SendToAll(MessageNames::kReady, nullptr); break;
        case kConnectFailed: SendToAll(MessageNames::kConnectFailed, cause); break;
        case kConnectionLost:
            S().players = nullptr;
            SendToAll(MessageNames::kConnectionLost, cause);
            break;
        case kDisconnected:
            S().players = nullptr;
            SendToAll(MessageNames::kDisconnected, nullptr);
            break;
        case kJoinedLobby: SendToAll(MessageNames::kJoinedLobby, nullptr); break;
        case kLeftLobby: SendToAll(MessageNames::kLeftLobby, nullptr); break;
        case kRoomListUpdated: SendToAll(MessageNames::kRoomListUpdated, nullptr); break;
        case kJoinedRoom:
            // Players of an earlier room are other people: their objects start afresh.
            S().players = nullptr;
            if (MP_ICALL("GetEventCreated(System.Int32)", bool(int32_t))(index))
                SendToAll(MessageNames::kCreatedRoom, nullptr);
            SendToAll(MessageNames::kJoinedRoom, nullptr);
            break;
        case kLeftRoom:
            S().players = nullptr;
            SendToAll(MessageNames::kLeftRoom, nullptr);
            break;
        case kCreateRoomFailed: SendToAll(MessageNames::kCreateRoomFailed, CodeAndMessage(index)); break;
        case kJoinRoomFailed: SendToAll(MessageNames::kJoinRoomFailed, CodeAndMessage(index)); break;
        case kJoinRandomFailed: SendToAll(MessageNames::kJoinRandomFailed, CodeAndMessage(index)); break;
        case kOperationFailed: SendToAll(MessageNames::kOperationFailed, CodeAndMessage(index)); break;
        case kPlayerEntered: SendToAll(MessageNames::kPlayerEntered, MultiplayerPlayer::ForActor(actor)); break;
        case kPlayerLeft:
        {
            Ref<MultiplayerPlayer> player = MultiplayerPlayer::ForActor(actor);
            S().players->Remove(actor);
            SendToAll(MessageNames::kPlayerLeft, player);
            break;
        }
        case kMasterClientSwitched:
            SendToAll(MessageNames::kMasterClientSwitched, MultiplayerPlayer::ForActor(actor));
            break;
        case kPlayerPropertiesChanged:
        {
            Ref<ObjectArray> pair = ObjectArray::New(2);
            (*pair)[0] = MultiplayerPlayer::ForActor(actor);
            (*pair)[1] = EventChanges(index);
            SendToAll(MessageNames::kPlayerPropertiesChanged, pair);
            break;
        }
        case kRoomPropertiesChanged: SendToAll(MessageNames::kRoomPropertiesChanged, EventChanges(index)); break;
        case kRemoteCall:
        {
            const int32_t viewId = MP_ICALL("GetEventViewId(System.Int32)", int32_t(int32_t))(index);
            Ref<String> method(MP_ICALL("GetEventMethod(System.Int32)", String * (int32_t))(index));
            Ref<ObjectArray> arguments = FromWireArray(
                Ref<ObjectArray>(MP_ICALL("GetEventArguments(System.Int32)", ObjectArray * (int32_t))(index)));
            Ref<MultiplayerView> view = FindView(viewId);
            if (view == nullptr)
            {
                Debug::LogWarning(String::Concat("Multiplayer: remote call "_s, method, " for view "_s,
                                                 String::FromUTF8(std::to_string(viewId) + ", which is not here")));
                break;
            }
            view->Receive(method, arguments, actor);
            break;
        }
        default: break;
    }
}

void MultiplayerDispatcher::OnDestroy()
{
    if (MultiplayerNetwork::S().dispatcher.object() == this)
        MultiplayerNetwork::S().dispatcher = nullptr;
}

// ---- MultiplayerView ----
void MultiplayerView::set_viewID(int32_t id)
{
    MultiplayerNetwork::Statics& s = MultiplayerNetwork::S();
    if (s.views == nullptr)
        s.views = System::Collections::Generic::Dictionary<int32_t, Ref<MultiplayerView>>::New();
    Ref<MultiplayerView> holder;
    if (s.views->TryGetValue(viewID, holder) && holder.object() == this)
        s.views->Remove(viewID);
    viewID = id;
    if (id != 0)
        s.views->set_Item(id, Ref<MultiplayerView>(this));
}

void MultiplayerView::OnEnable()
{
    if (viewID != 0 && MultiplayerNetwork::FindView(viewID) == nullptr)
        set_viewID(viewID);
}

void MultiplayerView::OnDestroy()
{
    Ref<MultiplayerView> holder;
    MultiplayerNetwork::Statics& s = MultiplayerNetwork::S();
    if (s.views != nullptr && s.views->TryGetValue(viewID, holder) && holder.object() == this)
        s.views->Remove(viewID);
}

void MultiplayerView::RPC(Ref<String> methodName, CallTarget target, Ref<ObjectArray> parameters)
{
    MultiplayerNetwork::EnsureDispatcher();
    const bool runsHere = target == CallTarget::All || target == CallTarget::AllKept;
    if (InRoom())
    {
        if (!MP_ICALL("SendRemoteCall(System.Int32,System.String,System.Int32,System.Int32,System.Object[])",
                      bool(int32_t, String*, int32_t, int32_t, ObjectArray*))(viewID, methodName.get(), int32_t(target),
                                                                              0, WireArray(parameters, 0).get()))
            return;
        // The server sends everyone else theirs (a master client's call to the master client
        // included); the sender's own copy of an all-clients call runs now.
        if (runsHere)
            Receive(methodName, parameters, LocalActor());
        return;
    }
    // Offline the local player is every client and the master client: the others are nobody.
    if (runsHere || target == CallTarget::MasterClient)
        Receive(methodName, parameters, kOfflineActor);
}

void MultiplayerView::RPC(Ref<String> methodName, Ref<MultiplayerPlayer> player, Ref<ObjectArray> parameters)
{
    if (player == nullptr)
    {
        Debug::LogWarning(String::Concat("Multiplayer: remote call "_s, methodName, " to no player: not sent"_s));
        return;
    }
    if (!InRoom())
    {
        if (player->get_isLocal())
            Receive(methodName, parameters, kOfflineActor);
        return;
    }
    MultiplayerNetwork::EnsureDispatcher();
    MP_ICALL("SendRemoteCall(System.Int32,System.String,System.Int32,System.Int32,System.Object[])",
             bool(int32_t, String*, int32_t, int32_t, ObjectArray*))
    (viewID, methodName.get(), 5, player->actor, WireArray(parameters, 0).get());
}

bool MultiplayerView::Receive(Ref<String> methodName, Ref<ObjectArray> parameters, int32_t senderActor)
{
    Ref<GameObject> object = get_gameObject();
    const std::string name = methodName != nullptr ? methodName->ToUTF8() : std::string();
    bool unmarked = false;
    bool unfit = false;
    Ref<Array<Ref<QuellinEngine::Component>>> components = object->GetComponents<QuellinEngine::Component>();
    for (Ref<QuellinEngine::Component>& component : *components)
    {
        if (component == nullptr)
            continue;
        const Lookup& found = FindReceiver(component.object()->GetClassInfo(), name);
        unmarked = unmarked || found.unmarked;
        if (found.marked == nullptr)
            continue;
        if (!ParametersFit(found.marked, parameters.get()))
        {
            unfit = true;
            continue;
        }
        const int32_t count = parameters != nullptr ? parameters->get_Length() : 0;
        System::Object* exception = nullptr;
        const int32_t outerSender = callSender;
        callSender = senderActor;
        scriptrt::RuntimeInvokeBoxed(found.marked, component.object(),
                                     count > 0 ? reinterpret_cast<System::Object**>(parameters->data()) : nullptr,
                                     &exception);
        callSender = outerSender;
        return true;
    }
    const char* why = unfit      ? " has parameters that do not fit the call's arguments"
                      : unmarked ? " lacks the RemoteCall mark"
                                 : " is not a public method of any component";
    Debug::LogWarning(String::Concat("Multiplayer: remote call not run: "_s, methodName,
                                     String::FromUTF8(std::string(why) + " on "), object->get_name()));
    return false;
}
} // namespace Multiplayer

SCRIPT_REFLECT(Multiplayer::RemoteCallAttribute, "Multiplayer");
SCRIPT_REFLECT(Multiplayer::PropertyTable, "Multiplayer", SCRIPT_PRIVATE_FIELD(keys), SCRIPT_PRIVATE_FIELD(values),
               SCRIPT_METHOD(get_Item), SCRIPT_METHOD(set_Item), SCRIPT_METHOD(ContainsKey), SCRIPT_METHOD(Remove),
               SCRIPT_METHOD(get_Count), SCRIPT_METHOD(KeysToArray), SCRIPT_METHOD(ValuesToArray),
               SCRIPT_METHOD(FromArrays));
SCRIPT_REFLECT(Multiplayer::MultiplayerPlayer, "Multiplayer", SCRIPT_FIELD(actor), SCRIPT_METHOD(get_ID),
               SCRIPT_METHOD(get_name), SCRIPT_METHOD(set_NickName), SCRIPT_METHOD(get_isLocal),
               SCRIPT_METHOD(get_IsMasterClient), SCRIPT_METHOD(get_customProperties),
               SCRIPT_METHOD(SetCustomProperties), SCRIPT_METHOD(ForActor));
SCRIPT_REFLECT(Multiplayer::RoomInfo, "Multiplayer", SCRIPT_FIELD(name), SCRIPT_FIELD(playerCount),
               SCRIPT_FIELD(maxPlayers), SCRIPT_FIELD(open), SCRIPT_FIELD(visible), SCRIPT_FIELD(customProperties),
               SCRIPT_METHOD(get_name), SCRIPT_METHOD(get_playerCount), SCRIPT_METHOD(get_maxPlayers),
               SCRIPT_METHOD(get_open), SCRIPT_METHOD(get_visible), SCRIPT_METHOD(get_customProperties));
SCRIPT_REFLECT(Multiplayer::Room, "Multiplayer", SCRIPT_METHOD(get_name), SCRIPT_METHOD(get_playerCount),
               SCRIPT_METHOD(get_maxPlayers), SCRIPT_METHOD(get_open), SCRIPT_METHOD(get_visible),
               SCRIPT_METHOD(set_open), SCRIPT_METHOD(set_visible), SCRIPT_METHOD(get_customProperties),
               SCRIPT_METHOD(SetCustomProperties));
SCRIPT_REFLECT(Multiplayer::RoomOptions, "Multiplayer", SCRIPT_FIELD(isVisible), SCRIPT_FIELD(isOpen),
               SCRIPT_FIELD(maxPlayers), SCRIPT_FIELD(customRoomProperties),
               SCRIPT_FIELD(customRoomPropertiesForLobby));
SCRIPT_REFLECT(Multiplayer::MultiplayerServerSettings, "Multiplayer", SCRIPT_FIELD(host), SCRIPT_FIELD(port),
               SCRIPT_FIELD(applicationId), SCRIPT_FIELD(hostingMode), SCRIPT_FIELD(region));
SCRIPT_REFLECT(Multiplayer::MultiplayerNetwork, "Multiplayer", SCRIPT_STATIC_FIELD(host), SCRIPT_STATIC_FIELD(port),
               SCRIPT_STATIC_FIELD(applicationId), SCRIPT_STATIC_FIELD(gameVersion), SCRIPT_STATIC_FIELD(connectCalled),
               SCRIPT_STATIC_FIELD(joinLobbyOnConnect), SCRIPT_STATIC_FIELD(peerSetting),
               SCRIPT_STATIC_FIELD(interestGroupsOn), SCRIPT_STATIC_FIELD(players), SCRIPT_STATIC_FIELD(views),
               SCRIPT_STATIC_FIELD(room), SCRIPT_STATIC_FIELD(dispatcher), SCRIPT_METHOD(get_connected),
               SCRIPT_METHOD(get_connectedAndReady), SCRIPT_METHOD(get_inRoom), SCRIPT_METHOD(get_insideLobby),
               SCRIPT_METHOD(get_isMasterClient), SCRIPT_METHOD(get_player), SCRIPT_METHOD(get_masterClient),
               SCRIPT_METHOD(get_playerList), SCRIPT_METHOD(get_otherPlayers), SCRIPT_METHOD(set_playerName),
               SCRIPT_METHOD(SetPlayerCustomProperties), SCRIPT_METHOD(ConnectUsingSettings),
               SCRIPT_METHOD(SetHandlerInt), SCRIPT_METHOD(SetPeerInt), SCRIPT_METHOD(Disconnect),
               SCRIPT_METHOD(set_isMessageQueueRunning), SCRIPT_METHOD(ForwardToPeer2), SCRIPT_METHOD(GetRoomList),
               SCRIPT_METHOD(CreateRoom), SCRIPT_METHOD(JoinRoom), SCRIPT_METHOD(JoinRandomRoom),
               SCRIPT_METHOD(LeaveRoom), SCRIPT_METHOD(JoinLobby), SCRIPT_METHOD(LeaveLobby),
               SCRIPT_METHOD(GetLastError), SCRIPT_METHOD(get_room), SCRIPT_METHOD(PlayerOperation));
SCRIPT_REFLECT(Multiplayer::MultiplayerDispatcher, "Multiplayer",
               SCRIPT_ATTR(QuellinEngine::DefaultExecutionOrder, -32000));
SCRIPT_REFLECT(Multiplayer::MultiplayerView, "Multiplayer", SCRIPT_FIELD(viewID), SCRIPT_FIELD(callSender),
               SCRIPT_METHOD(get_CallSender), SCRIPT_METHOD(get_viewID), SCRIPT_METHOD(set_viewID),
               SCRIPT_METHOD_SIG(RPC, void(scriptrt::Ref<System::String>, Multiplayer::CallTarget,
                                           scriptrt::Ref<Multiplayer::ObjectArray>)),
               SCRIPT_METHOD_SIG(RPC, void(scriptrt::Ref<System::String>, scriptrt::Ref<Multiplayer::MultiplayerPlayer>,
                                           scriptrt::Ref<Multiplayer::ObjectArray>)),
               SCRIPT_METHOD(Receive));
