#pragma once
// Multiplayer: the script facade of the engine's room client. Two programs meet through a room
// server (`quellin-roomserver`): they list the lobby's rooms, create, join and leave them, keep
// room and player properties, and call methods by name on each other's objects.
//
//     MultiplayerNetwork::ConnectUsingSettings("1.0"_s);   // host and port from the server settings
//     ...                                                 // OnJoinedLobby, OnReceivedRoomListUpdate
//     MultiplayerNetwork::JoinRandomRoom();                // OnJoinedRoom or OnRandomJoinFailed
//     view->RPC("Fire"_s, CallTarget::Others, args);       // [RemoteCall] void Fire(int, Vector3)
//
// A hidden persistent MultiplayerDispatcher, made on first use, services the client once a frame
// before the other script updates and turns what arrived into engine messages sent to every
// active game object, by the fixed names of MultiplayerMessageNames.h. A remote call goes to the
// MultiplayerView with its identifier: the first component of the view's game object that has a
// public method of that name with the RemoteCall mark and parameters fitting the arguments gets
// them in order. Not connected, the facade answers as an offline master client of no room, with
// empty lists. Main thread only.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace Multiplayer
{
using scriptrt::Ref;
template<class T>
using Array = scriptrt::Array<T>;
using ObjectArray = scriptrt::Array<Ref<System::Object>>;
using StringArray = scriptrt::Array<Ref<System::String>>;

// The mark a method needs to be called remotely.
class RemoteCallAttribute : public System::Attribute
{
    SCRIPT_CLASS(RemoteCallAttribute, System::Attribute);

public:
    void ctor() {}
};

// Who runs a call: everyone (the sender's copy at once), the others, the master client; the two
// kept forms are delivered again to every later joiner, in order, until the view's kept calls are
// dropped.
enum class CallTarget : int32_t
{
    All = 0,
    Others = 1,
    MasterClient = 2,
    AllKept = 3,
    OthersKept = 4,
};
SCRIPT_ENUM(CallTarget, "Multiplayer", All, Others, MasterClient, AllKept, OthersKept);

// Properties of a room or a player: text keys in the order first set, values of the kinds the
// room protocol carries (bool, int, long, float, double, text, text array, int array, byte array,
// Vector3, Quaternion). A null value in a change removes the key on every peer.
class PropertyTable : public System::Object
{
    SCRIPT_CLASS(PropertyTable, System::Object);

public:
    void ctor();
    // Null when absent.
    Ref<System::Object> get_Item(Ref<System::String> key);
    void set_Item(Ref<System::String> key, Ref<System::Object> value);
    bool ContainsKey(Ref<System::String> key);
    bool Remove(Ref<System::String> key);
    int32_t get_Count();
    Ref<StringArray> KeysToArray();
    Ref<ObjectArray> ValuesToArray();

    // The table of two parallel arrays (as the client hands them out).
    static Ref<PropertyTable> FromArrays(Ref<StringArray> keys, Ref<ObjectArray> values);

private:
    int32_t IndexOf(Ref<System::String> key);

    Ref<System::Collections::Generic::List<Ref<System::String>>> keys;
    Ref<System::Collections::Generic::List<Ref<System::Object>>> values;
};

// One player of the room (or the local player out of one), by actor number.
class MultiplayerPlayer : public System::Object
{
    SCRIPT_CLASS(MultiplayerPlayer, System::Object);

public:
    // Actor number: from 1 in join order in a room; the local player out of a room has -1.
    int32_t get_ID() { return actor; }
    Ref<System::String> get_name();
    void set_NickName(Ref<System::String> name);
    bool get_isLocal();
    bool get_IsMasterClient();
    Ref<PropertyTable> get_customProperties();
    // Only the local player's properties can be set.
    void SetCustomProperties(Ref<PropertyTable> changes);

    // The one object of that actor while the room lasts.
    static Ref<MultiplayerPlayer> ForActor(int32_t actor);

    int32_t actor;
};

// What the lobby lists of a room: its name, counts and listed properties.
class RoomInfo : public System::Object
{
    SCRIPT_CLASS(RoomInfo, System::Object);

public:
    Ref<System::String> get_name() { return name; }
    int32_t get_playerCount() { return playerCount; }
    int32_t get_maxPlayers() { return maxPlayers; }
    bool get_open() { return open; }
    bool get_visible() { return visible; }
    Ref<PropertyTable> get_customProperties() { return customProperties; }

    Ref<System::String> name;
    int32_t playerCount;
    int32_t maxPlayers;
    bool open;
    bool visible;
    Ref<PropertyTable> customProperties;
};

// The room the local player is in; its getters read the client's current state.
class Room : public RoomInfo
{
    SCRIPT_CLASS(Room, RoomInfo);

public:
    Ref<System::String> get_name();
    int32_t get_playerCount();
    int32_t get_maxPlayers();
    bool get_open();
    bool get_visible();
    void set_open(bool open);
    void set_visible(bool visible);
    Ref<PropertyTable> get_customProperties();
    // As the master client: changes the room's properties for everyone.
    void SetCustomProperties(Ref<PropertyTable> changes);
};

class RoomOptions : public System::Object
{
    SCRIPT_CLASS(RoomOptions, System::Object);

public:
    void ctor()
    {
        isVisible = true;
        isOpen = true;
    }
    bool isVisible;
    bool isOpen;
    int32_t maxPlayers; // 0: the server's most
    Ref<PropertyTable> customRoomProperties;
    Ref<StringArray> customRoomPropertiesForLobby; // the keys the lobby's list shows
};

// Where ConnectUsingSettings connects: authored once as the resource "MultiplayerServerSettings"
// (Content/resources), a game object with this component. Hosting mode 0 is a room server of our
// own at host:port; 1 asks for a cloud service in `region`, which this engine has none of: it warns
// and connects to host:port. The player switch -room-server HOST:PORT overrides host and port.
class MultiplayerServerSettings : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MultiplayerServerSettings, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kSelfHosted = 0;
    static constexpr int32_t kCloud = 1;
    static constexpr int32_t kDefaultPort = 5155;

    void ctor()
    {
        host = "127.0.0.1"_s;
        port = kDefaultPort;
        applicationId = "Quellin"_s;
        region = ""_s;
    }

    Ref<System::String> host;
    int32_t port;
    Ref<System::String> applicationId;
    int32_t hostingMode;
    Ref<System::String> region;
};

class MultiplayerView;

// The client's facade: connection, state, players, rooms.
class MultiplayerNetwork : public System::Object
{
    SCRIPT_CLASS(MultiplayerNetwork, System::Object);

public:
    struct Statics
    {
        Ref<System::String> host;
        int32_t port;
        Ref<System::String> applicationId;
        Ref<System::String> gameVersion;
        bool connectCalled;
        bool joinLobbyOnConnect;
        int32_t peerSetting;
        bool interestGroupsOn;
        Ref<System::Collections::Generic::Dictionary<int32_t, Ref<MultiplayerPlayer>>> players;
        Ref<System::Collections::Generic::Dictionary<int32_t, Ref<MultiplayerView>>> views;
        Ref<Room> room;
        Ref<QuellinEngine::CodeBehaviour> dispatcher;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // ---- State ----
    static bool get_connected();
    static bool get_connectedAndReady();
    static bool get_connecting();
    static bool get_inRoom();
    static bool get_insideLobby();
    // True offline: the local player is then the master client of its own game.
    static bool get_isMasterClient();

    // ---- Players ----
    static Ref<MultiplayerPlayer> get_player();
    static Ref<MultiplayerPlayer> get_masterClient(); // null out of a room
    static Ref<Array<Ref<MultiplayerPlayer>>> get_playerList();
    static Ref<Array<Ref<MultiplayerPlayer>>> get_otherPlayers();
    static Ref<System::String> get_playerName();
    static void set_playerName(Ref<System::String> name);
    static void SetPlayerCustomProperties(Ref<PropertyTable> changes);

    // ---- Connection ----
    // Connects to the server the settings name (or the address given by -room-server); a second
    // call while connected or connecting only warns.
    static bool ConnectUsingSettings(Ref<System::String> gameVersion);
    // Where ConnectUsingSettings connects in place of the settings resource (the player switch
    // still overrides it).
    static void SetServerAddress(Ref<System::String> host, int32_t port, Ref<System::String> applicationId);
    // Handler setting 1: join the lobby on connecting (value non-zero). Other handlers are kept only.
    static void SetHandlerInt(int32_t handler, int32_t value);
    // The client's 16-bit setting; kept for the game to read back, the room protocol needs none.
    static void SetPeerInt(int32_t value);
    static void Disconnect();
    static bool get_isMessageQueueRunning();
    static void set_isMessageQueueRunning(bool running);
    // Interest groups on or off: every peer of a room is in one group, so it changes no delivery.
    static void ForwardToPeer2(bool on);

    // ---- Rooms ----
    static Ref<Array<Ref<RoomInfo>>> GetRoomList();
    // A null name lets the server name the room.
    static bool CreateRoom(Ref<System::String> name, Ref<RoomOptions> options);
    static bool JoinRoom(Ref<System::String> name);
    static bool JoinRandomRoom();
    static bool LeaveRoom();
    static bool JoinLobby();
    static bool LeaveLobby();
    static Ref<Room> get_room(); // null out of a room
    // The text of the client's last refused or failed operation ("" when none failed).
    static Ref<System::String> GetLastError();
    // Drops the kept calls of the view.
    static void PlayerOperation(Ref<MultiplayerView> view);

    // The dispatcher's frame: services the client and delivers what arrived. Public for tests
    // that run without a player loop.
    static void Service();

    static Ref<MultiplayerView> FindView(int32_t viewId);
    static void EnsureDispatcher();

private:
    static void Deliver(int32_t index);
};

// Makes the facade's frame happen: one hidden persistent object, serviced before script updates.
class MultiplayerDispatcher : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MultiplayerDispatcher, QuellinEngine::CodeBehaviour);

public:
    void Update() { MultiplayerNetwork::Service(); }
    void OnDestroy();
};

// The networked identity of a game object: calls sent to its identifier run on its components.
class MultiplayerView : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MultiplayerView, QuellinEngine::CodeBehaviour);

public:
    int32_t get_viewID() { return viewID; }
    void set_viewID(int32_t id);

    // Calls `methodName` on this view's object on the targets, with `parameters` in order. The
    // sender's own copy of All and AllKept runs before RPC returns.
    void RPC(Ref<System::String> methodName, CallTarget target, Ref<ObjectArray> parameters);
    // The same on one player only.
    void RPC(Ref<System::String> methodName, Ref<MultiplayerPlayer> player, Ref<ObjectArray> parameters);

    // Runs the call here: the first component with a public marked method of that name whose
    // parameters fit; one warning and nothing run when none does. True when a method ran.
    bool Receive(Ref<System::String> methodName, Ref<ObjectArray> parameters, int32_t senderActor);
    // The actor number of the player whose call is running on this view (the server's word, not the
    // sender's); 0 outside a call.
    int32_t get_CallSender() { return callSender; }

    void OnEnable();
    void OnDestroy();

    int32_t viewID;
    int32_t callSender;
};
} // namespace Multiplayer
