#include "Kits/Multiplayer/Protocol.h"

#include <cstring>
#include <type_traits>

namespace mp
{
namespace Protocol
{
namespace
{
// Both directions share one description of each message (Transfer below): the writer appends,
// the reader fills and stops at the first fault, after which every read is a no-op.
class Writer
{
public:
    static constexpr bool kReading = false;

    explicit Writer(std::vector<uint8_t>& out) : m_Out(out) {}

    void Bytes(const void* data, size_t size)
    {
        if (size == 0)
            return;
        const size_t at = m_Out.size();
        m_Out.resize(at + size);
        std::memcpy(m_Out.data() + at, data, size);
    }
    template<class T>
    void Number(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T)); // the engine's targets are little-endian
        Bytes(raw, sizeof(T));
    }
    void Flag(bool& value)
    {
        uint8_t byte = value ? 1 : 0;
        Number(byte);
    }
    void Text(std::string& text, size_t limit)
    {
        if (text.size() > limit)
            return Fail("a text of " + std::to_string(text.size()) + " bytes passes its limit of " +
                        std::to_string(limit));
        uint16_t size = static_cast<uint16_t>(text.size());
        Number(size);
        Bytes(text.data(), text.size());
    }
    bool Count(size_t& count, size_t limit, size_t)
    {
        if (count > limit)
        {
            Fail("a count of " + std::to_string(count) + " passes its limit of " + std::to_string(limit));
            return false;
        }
        uint16_t raw = static_cast<uint16_t>(count);
        Number(raw);
        return true;
    }
    void Fail(std::string reason)
    {
        if (m_Error.empty())
            m_Error = std::move(reason);
    }
    bool Ok() const { return m_Error.empty(); }

    std::vector<uint8_t>& m_Out;
    std::string m_Error;
};

class Reader
{
public:
    static constexpr bool kReading = true;

    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool Take(void* out, size_t size)
    {
        if (!Ok())
            return false;
        if (m_Size - m_Offset < size)
        {
            Fail("truncated message");
            return false;
        }
        std::memcpy(out, m_Data + m_Offset, size);
        m_Offset += size;
        return true;
    }
    template<class T>
    void Number(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if (!Take(&value, sizeof(T)))
            value = T();
    }
    void Flag(bool& value)
    {
        uint8_t byte = 0;
        Number(byte);
        if (byte > 1)
            Fail("a flag of value " + std::to_string(byte));
        value = byte == 1;
    }
    void Text(std::string& text, size_t limit)
    {
        uint16_t size = 0;
        Number(size);
        if (!Ok())
            return;
        if (size > limit)
            return Fail("a text of " + std::to_string(size) + " bytes passes its limit of " + std::to_string(limit));
        if (m_Size - m_Offset < size)
            return Fail("truncated message");
        text.assign(reinterpret_cast<const char*>(m_Data + m_Offset), size);
        m_Offset += size;
    }
    // A stored count, refused when it passes the limit or when that many elements of at least
    // minimumBytes each could not fit in what remains.
    bool Count(size_t& count, size_t limit, size_t minimumBytes)
    {
        uint16_t raw = 0;
        Number(raw);
        if (!Ok())
            return false;
        if (raw > limit)
        {
            Fail("a count of " + std::to_string(raw) + " passes its limit of " + std::to_string(limit));
            return false;
        }
        if (size_t(raw) * minimumBytes > m_Size - m_Offset)
        {
            Fail("a count of " + std::to_string(raw) + " beyond the bytes left");
            return false;
        }
        count = raw;
        return true;
    }
    void Fail(std::string reason)
    {
        if (m_Error.empty())
            m_Error = std::move(reason);
    }
    bool Ok() const { return m_Error.empty(); }
    bool AtEnd() const { return m_Offset == m_Size; }

    std::string m_Error;

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

constexpr size_t kMaxTextValueBytes = 0xFFFF; // a text's length is stored in 16 bits
constexpr size_t kMaxArrayElements = kMaxMessageBytes;

template<class IO>
void TransferTable(IO& io, Table& table, int depth);

template<class IO, class T>
void TransferArray(IO& io, std::vector<T>& values)
{
    size_t count = values.size();
    if (!io.Count(count, kMaxArrayElements, sizeof(T)))
        return;
    // Numbers go as one block of little-endian elements.
    if constexpr (IO::kReading)
    {
        values.resize(count);
        if (count != 0 && !io.Take(values.data(), count * sizeof(T)))
            values.clear();
    }
    else if (count != 0)
        io.Bytes(values.data(), count * sizeof(T));
}

// A value of kind T: the writer reads it where it is stored (no copy of a text, an array or a
// whole table per message); the reader builds it and stores it.
template<class T, class IO, class Fn>
void InPlace(IO&, Value& value, const T* stored, Fn&& transfer)
{
    if constexpr (IO::kReading)
    {
        T v{};
        transfer(v);
        value = Value(std::move(v));
    }
    else
        transfer(const_cast<T&>(*stored)); // the writer only reads what it is handed
}

template<class IO>
void TransferValue(IO& io, Value& value, int depth)
{
    if (depth > kMaxValueDepth)
        return io.Fail("values nested deeper than " + std::to_string(kMaxValueDepth));
    uint8_t tag = static_cast<uint8_t>(value.Kind());
    io.Number(tag);
    if (!io.Ok())
        return;
    switch (static_cast<ValueKind>(tag))
    {
        case ValueKind::kNull:
            if constexpr (IO::kReading)
                value = Value();
            break;
        case ValueKind::kBool:
        {
            bool v = IO::kReading ? false : *value.AsBool();
            io.Flag(v);
            if constexpr (IO::kReading)
                value = Value(v);
            break;
        }
#define QUELLIN_MP_NUMBER(kind, type, getter)             \
    case ValueKind::kind:                                 \
    {                                                     \
        type v = IO::kReading ? type() : *value.getter(); \
        io.Number(v);                                     \
        if constexpr (IO::kReading)                       \
            value = Value(v);                             \
        break;                                            \
    }
            QUELLIN_MP_NUMBER(kInt32, int32_t, AsInt32)
            QUELLIN_MP_NUMBER(kInt64, int64_t, AsInt64)
            QUELLIN_MP_NUMBER(kFloat, float, AsFloat)
            QUELLIN_MP_NUMBER(kDouble, double, AsDouble)
#undef QUELLIN_MP_NUMBER
        case ValueKind::kText:
            InPlace<std::string>(io, value, value.AsText(), [&](std::string& v) { io.Text(v, kMaxTextValueBytes); });
            break;
        case ValueKind::kTextArray:
            InPlace<std::vector<std::string>>(io, value, value.AsTextArray(), [&](std::vector<std::string>& v) {
                size_t count = v.size();
                if (!io.Count(count, kMaxArrayElements, 2))
                    return;
                if constexpr (IO::kReading)
                    v.resize(count);
                for (std::string& text : v)
                    io.Text(text, kMaxTextValueBytes);
            });
            break;
        case ValueKind::kIntArray:
            InPlace<std::vector<int32_t>>(io, value, value.AsIntArray(),
                                          [&](std::vector<int32_t>& v) { TransferArray(io, v); });
            break;
        case ValueKind::kByteArray:
            InPlace<std::vector<uint8_t>>(io, value, value.AsByteArray(),
                                          [&](std::vector<uint8_t>& v) { TransferArray(io, v); });
            break;
        case ValueKind::kVector3:
            InPlace<Vector3>(io, value, value.AsVector3(), [&](Vector3& v) {
                io.Number(v.x);
                io.Number(v.y);
                io.Number(v.z);
            });
            break;
        case ValueKind::kQuaternion:
            InPlace<Quaternion>(io, value, value.AsQuaternion(), [&](Quaternion& v) {
                io.Number(v.x);
                io.Number(v.y);
                io.Number(v.z);
                io.Number(v.w);
            });
            break;
        case ValueKind::kTable:
            InPlace<Table>(io, value, value.AsTable(), [&](Table& v) { TransferTable(io, v, depth + 1); });
            break;
        default: io.Fail("an unknown value kind " + std::to_string(tag));
    }
}

template<class IO>
void TransferTable(IO& io, Table& table, int depth)
{
    if (depth > kMaxValueDepth)
        return io.Fail("values nested deeper than " + std::to_string(kMaxValueDepth));
    size_t count = table.Size();
    // A key is at least its two length bytes, a value its tag.
    if (!io.Count(count, kMaxProperties, 3))
        return;
    if constexpr (IO::kReading)
    {
        for (size_t i = 0; i < count && io.Ok(); ++i)
        {
            std::string key;
            Value value;
            io.Text(key, kMaxNameBytes);
            TransferValue(io, value, depth);
            if (io.Ok() && table.Find(key) != nullptr)
                io.Fail("a key \"" + key + "\" twice in one table");
            table.SetKeepingNull(key, std::move(value));
        }
    }
    else
    {
        for (const Table::Entry& entry : table.Entries())
        {
            io.Text(const_cast<std::string&>(entry.first), kMaxNameBytes);
            TransferValue(io, const_cast<Value&>(entry.second), depth);
        }
    }
}

template<class IO>
void TransferValues(IO& io, std::vector<Value>& values)
{
    size_t count = values.size();
    if (!io.Count(count, kMaxArguments, 1))
        return;
    if constexpr (IO::kReading)
        values.resize(count);
    for (Value& v : values)
        TransferValue(io, v, 0);
}

template<class IO>
void TransferNames(IO& io, std::vector<std::string>& names)
{
    size_t count = names.size();
    if (!io.Count(count, kMaxProperties, 2))
        return;
    if constexpr (IO::kReading)
        names.resize(count);
    for (std::string& name : names)
        io.Text(name, kMaxNameBytes);
}

template<class IO>
void TransferPlayer(IO& io, PlayerRecord& p)
{
    io.Number(p.actor);
    io.Text(p.name, kMaxNameBytes);
    TransferTable(io, p.properties, 0);
}

template<class IO>
void Transfer(IO&, JoinLobby&)
{
}
template<class IO>
void Transfer(IO&, LeaveLobby&)
{
}
template<class IO>
void Transfer(IO&, JoinRandomRoom&)
{
}
template<class IO>
void Transfer(IO&, LeaveRoom&)
{
}
template<class IO>
void Transfer(IO&, Welcome&)
{
}
template<class IO>
void Transfer(IO&, LobbyJoined&)
{
}
template<class IO>
void Transfer(IO&, LobbyLeft&)
{
}
template<class IO>
void Transfer(IO&, LeftRoom&)
{
}

template<class IO>
void Transfer(IO& io, Hello& m)
{
    io.Number(m.version);
    io.Text(m.applicationId, kMaxNameBytes);
    io.Text(m.gameVersion, kMaxNameBytes);
    io.Text(m.playerName, kMaxNameBytes);
}
template<class IO>
void Transfer(IO& io, CreateRoom& m)
{
    io.Flag(m.named);
    io.Text(m.name, kMaxNameBytes);
    io.Flag(m.visible);
    io.Flag(m.open);
    io.Number(m.maxPlayers);
    TransferTable(io, m.properties, 0);
    TransferNames(io, m.listedKeys);
}
template<class IO>
void Transfer(IO& io, JoinRoom& m)
{
    io.Text(m.name, kMaxNameBytes);
}
template<class IO>
void Transfer(IO& io, SetRoomProperties& m)
{
    TransferTable(io, m.changes, 0);
}
template<class IO>
void Transfer(IO& io, SetRoomFlags& m)
{
    io.Flag(m.open);
    io.Flag(m.visible);
}
template<class IO>
void Transfer(IO& io, SetPlayerProperties& m)
{
    TransferTable(io, m.changes, 0);
}
template<class IO>
void Transfer(IO& io, SetPlayerName& m)
{
    io.Text(m.name, kMaxNameBytes);
}
template<class IO>
void Transfer(IO& io, RemoteCall& m)
{
    io.Number(m.viewId);
    io.Text(m.method, kMaxNameBytes);
    uint8_t target = static_cast<uint8_t>(m.target);
    io.Number(target);
    if (target > static_cast<uint8_t>(Target::kPlayer))
        io.Fail("an unknown call target " + std::to_string(target));
    if constexpr (IO::kReading)
        m.target = static_cast<Target>(target);
    io.Number(m.targetActor);
    TransferValues(io, m.arguments);
}
template<class IO>
void Transfer(IO& io, DropKeptCalls& m)
{
    io.Number(m.viewId);
}
template<class IO>
void Transfer(IO& io, Failure& m)
{
    uint8_t op = static_cast<uint8_t>(m.operation);
    io.Number(op);
    if constexpr (IO::kReading)
        m.operation = static_cast<Op>(op);
    io.Number(m.code);
    io.Text(m.message, 1024);
}
template<class IO>
void Transfer(IO& io, RoomList& m)
{
    size_t count = m.rooms.size();
    // A listing is at least its name's length, three bytes and an empty table's count.
    if (!io.Count(count, kMaxMessageBytes, 7))
        return;
    if constexpr (IO::kReading)
        m.rooms.resize(count);
    for (RoomListing& room : m.rooms)
    {
        io.Text(room.name, kMaxNameBytes);
        io.Number(room.playerCount);
        io.Number(room.maxPlayers);
        io.Flag(room.open);
        TransferTable(io, room.listedProperties, 0);
    }
}
template<class IO>
void Transfer(IO& io, JoinedRoom& m)
{
    io.Text(m.name, kMaxNameBytes);
    io.Flag(m.created);
    io.Number(m.localActor);
    io.Number(m.masterActor);
    io.Flag(m.open);
    io.Flag(m.visible);
    io.Number(m.maxPlayers);
    TransferTable(io, m.properties, 0);
    TransferNames(io, m.listedKeys);
    size_t count = m.players.size();
    if (!io.Count(count, kMaxPlayersPerRoom, 8))
        return;
    if constexpr (IO::kReading)
        m.players.resize(count);
    for (PlayerRecord& p : m.players)
        TransferPlayer(io, p);
}
template<class IO>
void Transfer(IO& io, PlayerEntered& m)
{
    TransferPlayer(io, m.player);
}
template<class IO>
void Transfer(IO& io, PlayerLeft& m)
{
    io.Number(m.actor);
}
template<class IO>
void Transfer(IO& io, MasterClientSwitched& m)
{
    io.Number(m.actor);
}
template<class IO>
void Transfer(IO& io, RoomPropertiesChanged& m)
{
    TransferTable(io, m.changes, 0);
}
template<class IO>
void Transfer(IO& io, PlayerPropertiesChanged& m)
{
    io.Number(m.actor);
    io.Text(m.name, kMaxNameBytes);
    TransferTable(io, m.changes, 0);
}
template<class IO>
void Transfer(IO& io, RoomFlagsChanged& m)
{
    io.Flag(m.open);
    io.Flag(m.visible);
}
template<class IO>
void Transfer(IO& io, RemoteCallReceived& m)
{
    io.Number(m.senderActor);
    io.Number(m.viewId);
    io.Text(m.method, kMaxNameBytes);
    TransferValues(io, m.arguments);
}

template<size_t I = 0>
std::optional<Message> DecodeAs(Op op, Reader& reader)
{
    if constexpr (I < std::variant_size_v<Message>)
    {
        using T = std::variant_alternative_t<I, Message>;
        if (T::kOp == op)
        {
            T message;
            Transfer(reader, message);
            if (!reader.Ok())
                return std::nullopt;
            return Message(std::move(message));
        }
        return DecodeAs<I + 1>(op, reader);
    }
    else
    {
        reader.Fail("an unknown operation " + std::to_string(static_cast<int>(op)));
        return std::nullopt;
    }
}
} // namespace

bool EncodeInto(const Message& message, std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    Writer writer(out);
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            uint8_t op = static_cast<uint8_t>(T::kOp);
            writer.Number(op);
            // The writer only reads the fields it is handed.
            Transfer(writer, const_cast<T&>(m));
        },
        message);
    if (writer.Ok() && out.size() > kMaxMessageBytes)
        writer.Fail("a message of " + std::to_string(out.size()) + " bytes passes the limit of " +
                    std::to_string(kMaxMessageBytes));
    if (!writer.Ok())
    {
        if (error != nullptr)
            *error = writer.m_Error;
        out.clear();
        return false;
    }
    return true;
}

std::vector<uint8_t> Encode(const Message& message, std::string* error)
{
    std::vector<uint8_t> out;
    out.reserve(128);
    EncodeInto(message, out, error);
    return out;
}

std::optional<Message> Decode(const uint8_t* data, size_t size, std::string* error)
{
    auto fail = [&](std::string reason) -> std::optional<Message> {
        if (error != nullptr)
            *error = std::move(reason);
        return std::nullopt;
    };
    if (size == 0)
        return fail("an empty message");
    if (size > kMaxMessageBytes)
        return fail("a message of " + std::to_string(size) + " bytes passes the limit of " +
                    std::to_string(kMaxMessageBytes));
    Reader reader(data + 1, size - 1);
    std::optional<Message> message = DecodeAs(static_cast<Op>(data[0]), reader);
    if (message && !reader.AtEnd())
        reader.Fail("bytes left after the message");
    if (!reader.Ok())
        return fail(reader.m_Error);
    return message;
}

Op OpOf(const Message& message)
{
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kOp; }, message);
}

const char* OpName(Op op)
{
    switch (op)
    {
        case Op::kHello: return "hello";
        case Op::kJoinLobby: return "join lobby";
        case Op::kLeaveLobby: return "leave lobby";
        case Op::kCreateRoom: return "create room";
        case Op::kJoinRoom: return "join room";
        case Op::kJoinRandomRoom: return "join random room";
        case Op::kLeaveRoom: return "leave room";
        case Op::kSetRoomProperties: return "set room properties";
        case Op::kSetRoomFlags: return "set room flags";
        case Op::kSetPlayerProperties: return "set player properties";
        case Op::kSetPlayerName: return "set player name";
        case Op::kRemoteCall: return "remote call";
        case Op::kDropKeptCalls: return "drop kept calls";
        case Op::kWelcome: return "welcome";
        case Op::kFailure: return "failure";
        case Op::kLobbyJoined: return "lobby joined";
        case Op::kLobbyLeft: return "lobby left";
        case Op::kRoomList: return "room list";
        case Op::kJoinedRoom: return "joined room";
        case Op::kLeftRoom: return "left room";
        case Op::kPlayerEntered: return "player entered";
        case Op::kPlayerLeft: return "player left";
        case Op::kMasterClientSwitched: return "master client switched";
        case Op::kRoomPropertiesChanged: return "room properties changed";
        case Op::kPlayerPropertiesChanged: return "player properties changed";
        case Op::kRoomFlagsChanged: return "room flags changed";
        case Op::kRemoteCallReceived: return "remote call received";
    }
    return "unknown";
}
} // namespace Protocol
} // namespace mp
