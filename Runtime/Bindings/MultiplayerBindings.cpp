// Internal calls of QuellinEngine.Networking.MultiplayerClient: the script facade's door to the
// engine's one room client (Kits/Multiplayer). Operations go out at once; Service pumps the
// connection and keeps the events it hands out until the next Service, read one field at a time
// by index. Values cross as managed objects: null, Boolean, Int32, Int64, Single, Double, String,
// String[], Int32[], Byte[], QuellinEngine.Vector3 and QuellinEngine.Quaternion; property tables as
// a String[] of keys beside an Object[] of values, and a table held as a value (nested, as deep as
// the protocol allows) as an Object[] of those two arrays, which the script package turns into its
// property table. A value of any other class refuses the whole operation with one warning. Main
// thread only, like the scripts that call them.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Multiplayer/Client.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/ICall.h"
#include "scriptrt/MemberLookup.h"
#include "scriptrt/String.h"

namespace
{
using scriptrt::Array;
using scriptrt::Ref;
using ObjectArray = Array<Ref<System::Object>>;
using StringArray = Array<Ref<System::String>>;

struct Session
{
    mp::Client client;
    std::vector<mp::Event> events; // the last Service's
};

Session& TheSession()
{
    static Session* session = new Session(); // lives as long as the process: peers see a clean close on Disconnect
    return *session;
}

const mp::Event* EventAt(int32_t index)
{
    const std::vector<mp::Event>& events = TheSession().events;
    return index >= 0 && size_t(index) < events.size() ? &events[size_t(index)] : nullptr;
}

const scriptrt::ClassInfo* Vector3Class()
{
    static const scriptrt::ClassInfo* klass = scriptrt::ClassFromSignatureName("QuellinEngine.Vector3");
    return klass;
}

const scriptrt::ClassInfo* QuaternionClass()
{
    static const scriptrt::ClassInfo* klass = scriptrt::ClassFromSignatureName("QuellinEngine.Quaternion");
    return klass;
}

std::string Utf8(System::String* text)
{
    return text ? text->ToUTF8() : std::string();
}

System::String* NewText(const std::string& text)
{
    return System::String::FromUTF8(text).get();
}

// ---- Values, managed to native ----
bool ToTable(StringArray* keys, ObjectArray* values, mp::Table* out, std::string* why, int depth);

// A table held as a value: an Object[] of a String[] of keys and an Object[] of values.
bool ToNestedTable(ObjectArray* pair, mp::Value* out, std::string* why, int depth)
{
    const scriptrt::CoreClasses& core = scriptrt::Core();
    System::Object* keys = pair->get_Length() == 2 ? (*pair)[0].get() : nullptr;
    System::Object* values = pair->get_Length() == 2 ? (*pair)[1].get() : nullptr;
    if (!keys || !values || keys->GetClassInfo() != scriptrt::ArrayClassGet(core.string, 1) ||
        values->GetClassInfo() != scriptrt::ArrayClassGet(core.object, 1))
    {
        *why = "an Object[] is sent only as a table: its keys (String[]) and its values (Object[])";
        return false;
    }
    // Checked here rather than left to the encoder, so that the sender hears why.
    if (depth + 1 > mp::Protocol::kMaxValueDepth)
    {
        *why = "tables nested deeper than " + std::to_string(mp::Protocol::kMaxValueDepth);
        return false;
    }
    mp::Table table;
    if (!ToTable(static_cast<StringArray*>(keys), static_cast<ObjectArray*>(values), &table, why, depth + 1))
        return false;
    *out = mp::Value(std::move(table));
    return true;
}

bool ToValue(System::Object* object, mp::Value* out, std::string* why, int depth = 0)
{
    if (!object)
    {
        *out = mp::Value();
        return true;
    }
    const scriptrt::ClassInfo* klass = object->GetClassInfo();
    const scriptrt::CoreClasses& core = scriptrt::Core();
    const void* raw = scriptrt::UnboxAddress(object);
    if (klass == core.boolean)
        *out = mp::Value(*static_cast<const bool*>(raw));
    else if (klass == core.int32)
        *out = mp::Value(*static_cast<const int32_t*>(raw));
    else if (klass == core.int64)
        *out = mp::Value(*static_cast<const int64_t*>(raw));
    else if (klass == core.single)
        *out = mp::Value(*static_cast<const float*>(raw));
    else if (klass == core.doubleClass)
        *out = mp::Value(*static_cast<const double*>(raw));
    else if (klass == core.string)
        *out = mp::Value(static_cast<System::String*>(object)->ToUTF8());
    else if (klass != nullptr && klass == Vector3Class())
    {
        const float* f = static_cast<const float*>(raw);
        *out = mp::Value(mp::Vector3{f[0], f[1], f[2]});
    }
    else if (klass != nullptr && klass == QuaternionClass())
    {
        const float* f = static_cast<const float*>(raw);
        *out = mp::Value(mp::Quaternion{f[0], f[1], f[2], f[3]});
    }
    else if (klass == scriptrt::ArrayClassGet(core.string, 1))
    {
        std::vector<std::string> texts;
        for (Ref<System::String>& text : *static_cast<StringArray*>(object))
            texts.push_back(Utf8(text.get()));
        *out = mp::Value(std::move(texts));
    }
    else if (klass == scriptrt::ArrayClassGet(core.int32, 1))
    {
        auto* array = static_cast<Array<int32_t>*>(object);
        *out = mp::Value(std::vector<int32_t>(array->begin(), array->end()));
    }
    else if (klass == scriptrt::ArrayClassGet(core.byte, 1))
    {
        auto* array = static_cast<Array<uint8_t>*>(object);
        *out = mp::Value(std::vector<uint8_t>(array->begin(), array->end()));
    }
    else if (klass == scriptrt::ArrayClassGet(core.object, 1))
        return ToNestedTable(static_cast<ObjectArray*>(object), out, why, depth);
    else
    {
        *why = std::string("a value of class ") + scriptrt::ClassGetFullName(klass) + " cannot be sent";
        return false;
    }
    return true;
}

bool ToValues(ObjectArray* objects, std::vector<mp::Value>* out, std::string* why)
{
    if (!objects)
        return true;
    for (Ref<System::Object>& object : *objects)
    {
        mp::Value value;
        if (!ToValue(object.get(), &value, why))
            return false;
        out->push_back(std::move(value));
    }
    return true;
}

// depth 0 is a change record, whose nulls remove keys on every peer; a table held as a value
// simply has no entry for a null.
bool ToTable(StringArray* keys, ObjectArray* values, mp::Table* out, std::string* why, int depth)
{
    const int32_t count = keys ? keys->get_Length() : 0;
    if ((values ? values->get_Length() : 0) != count)
    {
        *why = "a property table's keys and values differ in number";
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        mp::Value value;
        if ((*keys)[i] == nullptr)
        {
            *why = "a property key is null";
            return false;
        }
        if (!ToValue((*values)[i].get(), &value, why, depth))
            return false;
        if (depth == 0)
            out->SetKeepingNull((*keys)[i]->ToUTF8(), std::move(value));
        else
            out->Set((*keys)[i]->ToUTF8(), std::move(value));
    }
    return true;
}

void WarnRefused(const char* operation, const std::string& why)
{
    LogWarningMessage(std::string("Multiplayer: ") + operation + " not sent: " + why);
}

// ---- Values, native to managed ----
System::Object* TableKeys(const mp::Table& table);
System::Object* TableValues(const mp::Table& table);

System::Object* FromValue(const mp::Value& value)
{
    const scriptrt::CoreClasses& core = scriptrt::Core();
    switch (value.Kind())
    {
        case mp::ValueKind::kNull: return nullptr;
        case mp::ValueKind::kBool: return scriptrt::Box(*value.AsBool()).get();
        case mp::ValueKind::kInt32: return scriptrt::Box(*value.AsInt32()).get();
        case mp::ValueKind::kInt64: return scriptrt::Box(*value.AsInt64()).get();
        case mp::ValueKind::kFloat: return scriptrt::Box(*value.AsFloat()).get();
        case mp::ValueKind::kDouble: return scriptrt::Box(*value.AsDouble()).get();
        case mp::ValueKind::kText: return NewText(*value.AsText());
        case mp::ValueKind::kTextArray:
        {
            const std::vector<std::string>& texts = *value.AsTextArray();
            Ref<StringArray> array = StringArray::New(int64_t(texts.size()));
            for (size_t i = 0; i < texts.size(); ++i)
                (*array)[int64_t(i)] = System::String::FromUTF8(texts[i]);
            return array.get();
        }
        case mp::ValueKind::kIntArray:
        {
            const std::vector<int32_t>& numbers = *value.AsIntArray();
            Ref<Array<int32_t>> array = Array<int32_t>::New(int64_t(numbers.size()));
            std::copy(numbers.begin(), numbers.end(), array->begin());
            return array.get();
        }
        case mp::ValueKind::kByteArray:
        {
            const std::vector<uint8_t>& bytes = *value.AsByteArray();
            Ref<Array<uint8_t>> array = Array<uint8_t>::New(int64_t(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), array->begin());
            return array.get();
        }
        case mp::ValueKind::kVector3:
        {
            const mp::Vector3& v = *value.AsVector3();
            const float f[3] = {v.x, v.y, v.z};
            return Vector3Class() ? scriptrt::BoxValue(Vector3Class(), f) : nullptr;
        }
        case mp::ValueKind::kQuaternion:
        {
            const mp::Quaternion& q = *value.AsQuaternion();
            const float f[4] = {q.x, q.y, q.z, q.w};
            return QuaternionClass() ? scriptrt::BoxValue(QuaternionClass(), f) : nullptr;
        }
        case mp::ValueKind::kTable:
        {
            Ref<ObjectArray> pair = ObjectArray::New(2);
            (*pair)[0] = Ref<System::Object>(TableKeys(*value.AsTable()));
            (*pair)[1] = Ref<System::Object>(TableValues(*value.AsTable()));
            return pair.get();
        }
    }
    (void)core;
    return nullptr;
}

System::Object* TableKeys(const mp::Table& table)
{
    Ref<StringArray> keys = StringArray::New(int64_t(table.Size()));
    for (size_t i = 0; i < table.Size(); ++i)
        (*keys)[int64_t(i)] = System::String::FromUTF8(table.Entries()[i].first);
    return keys.get();
}

System::Object* TableValues(const mp::Table& table)
{
    Ref<ObjectArray> values = ObjectArray::New(int64_t(table.Size()));
    for (size_t i = 0; i < table.Size(); ++i)
        (*values)[int64_t(i)] = Ref<System::Object>(FromValue(table.Entries()[i].second));
    return values.get();
}

const mp::Table& NoTable()
{
    static const mp::Table empty;
    return empty;
}

const mp::Table& PlayerTable(int32_t actor)
{
    mp::Client& client = TheSession().client;
    if (!client.InRoom())
        return actor == 0 || actor == client.LocalActor() ? client.PlayerProperties() : NoTable();
    const mp::PlayerInfo* player = client.FindPlayer(actor);
    return player ? player->properties : NoTable();
}

const mp::Protocol::RoomListing* ListingAt(int32_t index)
{
    const std::vector<mp::Protocol::RoomListing>& list = TheSession().client.RoomList();
    return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

// ---- Connection ----
bool MultiplayerClient_Connect(System::String* host, int32_t port, System::String* applicationId,
                               System::String* gameVersion)
{
    if (port <= 0 || port > 65535)
    {
        LogWarningMessage("Multiplayer: cannot connect: port " + std::to_string(port) + " is out of range");
        return false;
    }
    std::string error;
    if (!TheSession().client.Connect(Utf8(host), uint16_t(port), Utf8(applicationId), Utf8(gameVersion), &error))
    {
        LogWarningMessage("Multiplayer: cannot connect: " + error);
        return false;
    }
    return true;
}

void MultiplayerClient_Disconnect()
{
    TheSession().client.Disconnect();
}

int32_t MultiplayerClient_Service()
{
    Session& session = TheSession();
    session.events = session.client.Service(0);
    return int32_t(session.events.size());
}

void MultiplayerClient_SetMessageQueueRunning(bool running)
{
    TheSession().client.SetMessageQueueRunning(running);
}

bool MultiplayerClient_GetMessageQueueRunning()
{
    return TheSession().client.MessageQueueRunning();
}

void MultiplayerClient_SetJoinLobbyOnConnect(bool join)
{
    TheSession().client.SetJoinLobbyOnConnect(join);
}

// ---- State ----
bool MultiplayerClient_get_connected()
{
    return TheSession().client.Connected();
}
bool MultiplayerClient_get_connecting()
{
    return TheSession().client.Connecting();
}
bool MultiplayerClient_get_connectedAndReady()
{
    return TheSession().client.ConnectedAndReady();
}
bool MultiplayerClient_get_inRoom()
{
    return TheSession().client.InRoom();
}
bool MultiplayerClient_get_insideLobby()
{
    return TheSession().client.InLobby();
}
bool MultiplayerClient_get_isMasterClient()
{
    return TheSession().client.IsMasterClient();
}
int32_t MultiplayerClient_GetLocalActor()
{
    return TheSession().client.LocalActor();
}
int32_t MultiplayerClient_GetMasterActor()
{
    return TheSession().client.MasterActor();
}

// ---- Players ----
System::Object* MultiplayerClient_GetPlayerActors()
{
    const std::vector<mp::PlayerInfo>& players = TheSession().client.Players();
    Ref<Array<int32_t>> actors = Array<int32_t>::New(int64_t(players.size()));
    for (size_t i = 0; i < players.size(); ++i)
        (*actors)[int64_t(i)] = players[i].actor;
    return actors.get();
}

System::String* MultiplayerClient_GetPlayerName(int32_t actor)
{
    mp::Client& client = TheSession().client;
    if (!client.InRoom() || actor == client.LocalActor())
        return NewText(client.PlayerName());
    const mp::PlayerInfo* player = client.FindPlayer(actor);
    return NewText(player ? player->name : std::string());
}

System::Object* MultiplayerClient_GetPlayerPropertyKeys(int32_t actor)
{
    return TableKeys(PlayerTable(actor));
}

System::Object* MultiplayerClient_GetPlayerPropertyValues(int32_t actor)
{
    return TableValues(PlayerTable(actor));
}

void MultiplayerClient_SetPlayerName(System::String* name)
{
    TheSession().client.SetPlayerName(Utf8(name));
}

bool MultiplayerClient_SetPlayerProperties(StringArray* keys, ObjectArray* values)
{
    mp::Table changes;
    std::string why;
    if (!ToTable(keys, values, &changes, &why, 0))
    {
        WarnRefused("player properties", why);
        return false;
    }
    return TheSession().client.SetPlayerProperties(changes);
}

// ---- The room ----
System::String* MultiplayerClient_GetRoomName()
{
    return NewText(TheSession().client.Room().name);
}
int32_t MultiplayerClient_GetRoomMaxPlayers()
{
    return TheSession().client.Room().maxPlayers;
}
bool MultiplayerClient_GetRoomOpen()
{
    return TheSession().client.Room().open;
}
bool MultiplayerClient_GetRoomVisible()
{
    return TheSession().client.Room().visible;
}
System::Object* MultiplayerClient_GetRoomPropertyKeys()
{
    return TableKeys(TheSession().client.Room().properties);
}
System::Object* MultiplayerClient_GetRoomPropertyValues()
{
    return TableValues(TheSession().client.Room().properties);
}

bool MultiplayerClient_SetRoomProperties(StringArray* keys, ObjectArray* values)
{
    mp::Table changes;
    std::string why;
    if (!ToTable(keys, values, &changes, &why, 0))
    {
        WarnRefused("room properties", why);
        return false;
    }
    return TheSession().client.SetRoomProperties(changes);
}

bool MultiplayerClient_SetRoomFlags(bool open, bool visible)
{
    return TheSession().client.SetRoomFlags(open, visible);
}

// ---- The lobby's list ----
int32_t MultiplayerClient_GetRoomListCount()
{
    return int32_t(TheSession().client.RoomList().size());
}
System::String* MultiplayerClient_GetListedRoomName(int32_t index)
{
    const mp::Protocol::RoomListing* listing = ListingAt(index);
    return NewText(listing ? listing->name : std::string());
}
int32_t MultiplayerClient_GetListedRoomPlayerCount(int32_t index)
{
    const mp::Protocol::RoomListing* listing = ListingAt(index);
    return listing ? listing->playerCount : 0;
}
int32_t MultiplayerClient_GetListedRoomMaxPlayers(int32_t index)
{
    const mp::Protocol::RoomListing* listing = ListingAt(index);
    return listing ? listing->maxPlayers : 0;
}
bool MultiplayerClient_GetListedRoomOpen(int32_t index)
{
    const mp::Protocol::RoomListing* listing = ListingAt(index);
    return listing && listing->open;
}
System::Object* MultiplayerClient_GetListedRoomPropertyKeys(int32_t index)
{
    const mp::Protocol::RoomListing* listing = ListingAt(index);
    return TableKeys(listing ? listing->listedProperties : NoTable());
}
System::Object* MultiplayerClient_GetListedRoomPropertyValues(int32_t index)
{
    const mp::Protocol::RoomListing* listing = ListingAt(index);
    return TableValues(listing ? listing->listedProperties : NoTable());
}

// ---- Room operations ----
bool MultiplayerClient_CreateRoom(System::String* name, bool visible, bool open, int32_t maxPlayers, StringArray* keys,
                                  ObjectArray* values, StringArray* listedKeys)
{
    mp::RoomOptions options;
    options.visible = visible;
    options.open = open;
    options.maxPlayers = uint8_t(maxPlayers < 0 ? 0 : maxPlayers > 255 ? 255 : maxPlayers);
    std::string why;
    if (!ToTable(keys, values, &options.properties, &why, 0))
    {
        WarnRefused("room creation", why);
        return false;
    }
    if (listedKeys)
        for (Ref<System::String>& key : *listedKeys)
            if (key != nullptr)
                options.listedKeys.push_back(key->ToUTF8());
    std::string text = Utf8(name);
    return TheSession().client.CreateRoom(name ? &text : nullptr, options);
}

bool MultiplayerClient_JoinRoom(System::String* name)
{
    return TheSession().client.JoinRoom(Utf8(name));
}
bool MultiplayerClient_JoinRandomRoom()
{
    return TheSession().client.JoinRandomRoom();
}
bool MultiplayerClient_LeaveRoom()
{
    return TheSession().client.LeaveRoom();
}
bool MultiplayerClient_JoinLobby()
{
    return TheSession().client.JoinLobby();
}
bool MultiplayerClient_LeaveLobby()
{
    return TheSession().client.LeaveLobby();
}

// ---- Remote calls ----
bool MultiplayerClient_SendRemoteCall(int32_t viewId, System::String* method, int32_t target, int32_t targetActor,
                                      ObjectArray* arguments)
{
    if (target < int32_t(mp::Protocol::Target::kAll) || target > int32_t(mp::Protocol::Target::kPlayer))
    {
        WarnRefused("remote call", "target " + std::to_string(target) + " is not one of 0-5");
        return false;
    }
    std::vector<mp::Value> values;
    std::string why;
    if (!ToValues(arguments, &values, &why))
    {
        WarnRefused("remote call", why);
        return false;
    }
    return TheSession().client.SendRemoteCall(viewId, Utf8(method), mp::Protocol::Target(target), targetActor, values);
}

bool MultiplayerClient_DropKeptCalls(int32_t viewId)
{
    return TheSession().client.DropKeptCalls(viewId);
}

System::String* MultiplayerClient_GetLastError()
{
    return NewText(TheSession().client.LastError());
}

// ---- The player switch -room-server HOST:PORT ----
// The host and port of the switch; false without it or when it does not read as HOST:PORT (the
// player refuses such a value before the engine starts).
bool RoomServerSwitch(std::string* host, int32_t* port)
{
    const std::string value = GetFirstValueForCommandLineArgument("room-server");
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
        return false;
    char* end = nullptr;
    const long number = std::strtol(value.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || number < 1 || number > 65535)
        return false;
    *host = value.substr(0, colon);
    *port = int32_t(number);
    return true;
}

System::String* MultiplayerClient_GetRoomServerSwitchHost()
{
    std::string host;
    int32_t port = 0;
    return NewText(RoomServerSwitch(&host, &port) ? host : std::string());
}

int32_t MultiplayerClient_GetRoomServerSwitchPort()
{
    std::string host;
    int32_t port = 0;
    return RoomServerSwitch(&host, &port) ? port : 0;
}

// ---- The last Service's events ----
int32_t MultiplayerClient_GetEventKind(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return event ? int32_t(event->kind) : -1;
}
int32_t MultiplayerClient_GetEventCode(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return event ? event->code : 0;
}
System::String* MultiplayerClient_GetEventMessage(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return NewText(event ? event->message : std::string());
}
int32_t MultiplayerClient_GetEventActor(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return event ? (event->kind == mp::EventKind::kRemoteCall ? event->call.senderActor : event->actor) : 0;
}
bool MultiplayerClient_GetEventCreated(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return event && event->created;
}
System::Object* MultiplayerClient_GetEventChangeKeys(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return TableKeys(event ? event->changes : NoTable());
}
System::Object* MultiplayerClient_GetEventChangeValues(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return TableValues(event ? event->changes : NoTable());
}
int32_t MultiplayerClient_GetEventViewId(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return event ? event->call.viewId : 0;
}
System::String* MultiplayerClient_GetEventMethod(int32_t index)
{
    const mp::Event* event = EventAt(index);
    return NewText(event ? event->call.method : std::string());
}
System::Object* MultiplayerClient_GetEventArguments(int32_t index)
{
    const mp::Event* event = EventAt(index);
    const size_t count = event ? event->call.arguments.size() : 0;
    Ref<ObjectArray> arguments = ObjectArray::New(int64_t(count));
    for (size_t i = 0; i < count; ++i)
        (*arguments)[int64_t(i)] = Ref<System::Object>(FromValue(event->call.arguments[i]));
    return arguments.get();
}

#define MP_CALL(name) \
    scriptrt::RegisterInternalCall("QuellinEngine.Networking.MultiplayerClient::" #name, &MultiplayerClient_##name)
} // namespace

void RegisterMultiplayerInternalCalls()
{
    MP_CALL(Connect);
    MP_CALL(Disconnect);
    MP_CALL(Service);
    MP_CALL(SetMessageQueueRunning);
    MP_CALL(GetMessageQueueRunning);
    MP_CALL(SetJoinLobbyOnConnect);
    MP_CALL(get_connected);
    MP_CALL(get_connecting);
    MP_CALL(get_connectedAndReady);
    MP_CALL(get_inRoom);
    MP_CALL(get_insideLobby);
    MP_CALL(get_isMasterClient);
    MP_CALL(GetLocalActor);
    MP_CALL(GetMasterActor);
    MP_CALL(GetPlayerActors);
    MP_CALL(GetPlayerName);
    MP_CALL(GetPlayerPropertyKeys);
    MP_CALL(GetPlayerPropertyValues);
    MP_CALL(SetPlayerName);
    MP_CALL(SetPlayerProperties);
    MP_CALL(GetRoomName);
    MP_CALL(GetRoomMaxPlayers);
    MP_CALL(GetRoomOpen);
    MP_CALL(GetRoomVisible);
    MP_CALL(GetRoomPropertyKeys);
    MP_CALL(GetRoomPropertyValues);
    MP_CALL(SetRoomProperties);
    MP_CALL(SetRoomFlags);
    MP_CALL(GetRoomListCount);
    MP_CALL(GetListedRoomName);
    MP_CALL(GetListedRoomPlayerCount);
    MP_CALL(GetListedRoomMaxPlayers);
    MP_CALL(GetListedRoomOpen);
    MP_CALL(GetListedRoomPropertyKeys);
    MP_CALL(GetListedRoomPropertyValues);
    MP_CALL(CreateRoom);
    MP_CALL(JoinRoom);
    MP_CALL(JoinRandomRoom);
    MP_CALL(LeaveRoom);
    MP_CALL(JoinLobby);
    MP_CALL(LeaveLobby);
    MP_CALL(SendRemoteCall);
    MP_CALL(DropKeptCalls);
    MP_CALL(GetLastError);
    MP_CALL(GetRoomServerSwitchHost);
    MP_CALL(GetRoomServerSwitchPort);
    MP_CALL(GetEventKind);
    MP_CALL(GetEventCode);
    MP_CALL(GetEventMessage);
    MP_CALL(GetEventActor);
    MP_CALL(GetEventCreated);
    MP_CALL(GetEventChangeKeys);
    MP_CALL(GetEventChangeValues);
    MP_CALL(GetEventViewId);
    MP_CALL(GetEventMethod);
    MP_CALL(GetEventArguments);
}
