#pragma once
// The room protocol: our own versioned messages, one ENet packet each, on one reliable ordered
// channel. A message is its operation byte and its fields, little-endian. Every read checks
// lengths and counts against the bytes that remain, so a peer's bytes never size an allocation
// beyond the packet they came in.

#include "Kits/Multiplayer/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mp
{
namespace Protocol
{
constexpr uint16_t kVersion = 1;
constexpr size_t kMaxMessageBytes = 64 * 1024;
constexpr size_t kMaxNameBytes = 128;
constexpr size_t kMaxProperties = 64;
constexpr size_t kMaxPlayersPerRoom = 16;
constexpr size_t kMaxArguments = 32;
constexpr int kMaxValueDepth = 8;

enum class Op : uint8_t
{
    // Client to server.
    kHello = 1,
    kJoinLobby = 2,
    kLeaveLobby = 3,
    kCreateRoom = 4,
    kJoinRoom = 5,
    kJoinRandomRoom = 6,
    kLeaveRoom = 7,
    kSetRoomProperties = 8,
    kSetRoomFlags = 9,
    kSetPlayerProperties = 10,
    kSetPlayerName = 11,
    kRemoteCall = 12,
    kDropKeptCalls = 13,
    // Server to client.
    kWelcome = 64,
    kFailure = 65,
    kLobbyJoined = 66,
    kLobbyLeft = 67,
    kRoomList = 68,
    kJoinedRoom = 69,
    kLeftRoom = 70,
    kPlayerEntered = 71,
    kPlayerLeft = 72,
    kMasterClientSwitched = 73,
    kRoomPropertiesChanged = 74,
    kPlayerPropertiesChanged = 75,
    kRoomFlagsChanged = 76,
    kRemoteCallReceived = 77,
};

// Who a remote call reaches. The numbers are the script API's targets; kPlayer names one actor.
enum class Target : uint8_t
{
    kAll = 0,
    kOthers = 1,
    kMasterClient = 2,
    kAllKept = 3,
    kOthersKept = 4,
    kPlayer = 5,
};

// Failure codes of room operations and disconnect causes, as the client reports them.
enum FailureCode : int32_t
{
    kNotInRoom = -3,
    kNotAllowed = -2,
    kInvalidOperation = -1,
    kRoomNameTaken = 32766,
    kRoomFull = 32765,
    kRoomClosed = 32764,
    kNoRandomMatch = 32760,
    kRoomAbsent = 32758,
};
enum DisconnectCause : uint32_t
{
    kCauseNone = 0,
    kCauseTimeout = 1040,
    kCauseServerDisconnected = 1041,
    kCauseServerFull = 1042,
    kCauseRefusedMessage = 1043,
    kCauseWrongApplication = 32767,
};

struct PlayerRecord
{
    int32_t actor = 0;
    std::string name;
    Table properties;
    bool operator==(const PlayerRecord&) const = default;
};

struct RoomListing
{
    std::string name;
    uint8_t playerCount = 0;
    uint8_t maxPlayers = 0;
    bool open = true;
    Table listedProperties;
    bool operator==(const RoomListing&) const = default;
};

struct Hello
{
    static constexpr Op kOp = Op::kHello;
    uint16_t version = kVersion;
    std::string applicationId;
    std::string gameVersion;
    std::string playerName;
};
struct JoinLobby
{
    static constexpr Op kOp = Op::kJoinLobby;
};
struct LeaveLobby
{
    static constexpr Op kOp = Op::kLeaveLobby;
};
struct CreateRoom
{
    static constexpr Op kOp = Op::kCreateRoom;
    bool named = false;
    std::string name;
    bool visible = true;
    bool open = true;
    uint8_t maxPlayers = 0; // 0: the server's most
    Table properties;
    std::vector<std::string> listedKeys;
};
struct JoinRoom
{
    static constexpr Op kOp = Op::kJoinRoom;
    std::string name;
};
struct JoinRandomRoom
{
    static constexpr Op kOp = Op::kJoinRandomRoom;
};
struct LeaveRoom
{
    static constexpr Op kOp = Op::kLeaveRoom;
};
struct SetRoomProperties
{
    static constexpr Op kOp = Op::kSetRoomProperties;
    Table changes; // null values remove
};
struct SetRoomFlags
{
    static constexpr Op kOp = Op::kSetRoomFlags;
    bool open = true;
    bool visible = true;
};
struct SetPlayerProperties
{
    static constexpr Op kOp = Op::kSetPlayerProperties;
    Table changes;
};
struct SetPlayerName
{
    static constexpr Op kOp = Op::kSetPlayerName;
    std::string name;
};
struct RemoteCall
{
    static constexpr Op kOp = Op::kRemoteCall;
    int32_t viewId = 0;
    std::string method;
    Target target = Target::kAll;
    int32_t targetActor = 0; // with Target::kPlayer
    std::vector<Value> arguments;
};
struct DropKeptCalls
{
    static constexpr Op kOp = Op::kDropKeptCalls;
    int32_t viewId = 0;
};

struct Welcome
{
    static constexpr Op kOp = Op::kWelcome;
};
struct Failure
{
    static constexpr Op kOp = Op::kFailure;
    Op operation = Op::kHello;
    int32_t code = 0;
    std::string message;
};
struct LobbyJoined
{
    static constexpr Op kOp = Op::kLobbyJoined;
};
struct LobbyLeft
{
    static constexpr Op kOp = Op::kLobbyLeft;
};
struct RoomList
{
    static constexpr Op kOp = Op::kRoomList;
    std::vector<RoomListing> rooms;
};
struct JoinedRoom
{
    static constexpr Op kOp = Op::kJoinedRoom;
    std::string name;
    bool created = false;
    int32_t localActor = 0;
    int32_t masterActor = 0;
    bool open = true;
    bool visible = true;
    uint8_t maxPlayers = 0;
    Table properties;
    std::vector<std::string> listedKeys;
    std::vector<PlayerRecord> players; // in join order, the joiner last
};
struct LeftRoom
{
    static constexpr Op kOp = Op::kLeftRoom;
};
struct PlayerEntered
{
    static constexpr Op kOp = Op::kPlayerEntered;
    PlayerRecord player;
};
struct PlayerLeft
{
    static constexpr Op kOp = Op::kPlayerLeft;
    int32_t actor = 0;
};
struct MasterClientSwitched
{
    static constexpr Op kOp = Op::kMasterClientSwitched;
    int32_t actor = 0;
};
struct RoomPropertiesChanged
{
    static constexpr Op kOp = Op::kRoomPropertiesChanged;
    Table changes;
};
struct PlayerPropertiesChanged
{
    static constexpr Op kOp = Op::kPlayerPropertiesChanged;
    int32_t actor = 0;
    std::string name; // the player's name after the change
    Table changes;
};
struct RoomFlagsChanged
{
    static constexpr Op kOp = Op::kRoomFlagsChanged;
    bool open = true;
    bool visible = true;
};
struct RemoteCallReceived
{
    static constexpr Op kOp = Op::kRemoteCallReceived;
    int32_t senderActor = 0;
    int32_t viewId = 0;
    std::string method;
    std::vector<Value> arguments;
};

using Message = std::variant<Hello, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinRandomRoom, LeaveRoom,
                             SetRoomProperties, SetRoomFlags, SetPlayerProperties, SetPlayerName, RemoteCall,
                             DropKeptCalls, Welcome, Failure, LobbyJoined, LobbyLeft, RoomList, JoinedRoom, LeftRoom,
                             PlayerEntered, PlayerLeft, MasterClientSwitched, RoomPropertiesChanged,
                             PlayerPropertiesChanged, RoomFlagsChanged, RemoteCallReceived>;

// The bytes of a message. Fails (empty result, reason in error) when a field passes a limit:
// a sender never puts on the wire what a receiver would refuse.
std::vector<uint8_t> Encode(const Message& message, std::string* error = nullptr);
// The same bytes written into out (cleared first, its capacity kept), for senders that encode
// many messages: false, out empty and the reason in error on failure.
bool EncodeInto(const Message& message, std::vector<uint8_t>& out, std::string* error = nullptr);
// The message in the bytes, or nothing with the reason: truncated, oversized, an unknown
// operation or kind, a count beyond what remains, a name over its limit, bytes left over.
std::optional<Message> Decode(const uint8_t* data, size_t size, std::string* error = nullptr);

Op OpOf(const Message& message);
const char* OpName(Op op);
} // namespace Protocol
} // namespace mp
