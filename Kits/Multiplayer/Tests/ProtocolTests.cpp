#include "Kits/Multiplayer/Protocol.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mp;
using namespace mp::Protocol;

namespace
{
Table EveryKind()
{
    Table nested;
    nested.Set("inner", Value(int32_t(-7)));
    Table t;
    t.Set("bool", Value(true));
    t.Set("int", Value(int32_t(-123456)));
    t.Set("long", Value(int64_t(1) << 40));
    t.Set("float", Value(1.5f));
    t.Set("double", Value(-2.25));
    t.Set("text", Value("Hafenmeister"));
    t.Set("texts", Value(std::vector<std::string>{"a", "", "ccc"}));
    t.Set("ints", Value(std::vector<int32_t>{1, -2, 3}));
    t.Set("bytes", Value(std::vector<uint8_t>{0, 255, 7}));
    t.Set("vector", Value(Vector3{1, 2, 3}));
    t.Set("rotation", Value(Quaternion{0, 0.5f, 0, 0.5f}));
    t.Set("table", Value(nested));
    return t;
}

std::vector<uint8_t> MustEncode(const Message& m)
{
    std::string error;
    std::vector<uint8_t> bytes = Encode(m, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}
} // namespace

TEST(Table, NullRemovesMergeAppliesInOrderAndOnlyKeepsListedKeys)
{
    Table t;
    t.Set("level", Value(int32_t(3)));
    t.Set("points", Value(int32_t(10)));
    t.Set("level", Value(int32_t(4)));
    ASSERT_EQ(t.Size(), 2u);
    EXPECT_EQ(t.Entries()[0].first, "level");
    EXPECT_EQ(*t.Find("level")->AsInt32(), 4);

    Table changes;
    changes.SetKeepingNull("points", Value());
    changes.Set("map", Value("OpenSea"));
    t.Merge(changes);
    EXPECT_EQ(t.Find("points"), nullptr);
    EXPECT_EQ(*t.Find("map")->AsText(), "OpenSea");

    const Table listed = t.Only({"map", "absent"});
    ASSERT_EQ(listed.Size(), 1u);
    EXPECT_EQ(listed.Entries()[0].first, "map");
}

TEST(Protocol, EveryMessageReadsBackAsItWasWritten)
{
    RemoteCall call;
    call.viewId = 1;
    call.method = "FireAt";
    call.target = Target::kPlayer;
    call.targetActor = 3;
    const Table every = EveryKind();
    for (const Table::Entry& e : every.Entries())
        call.arguments.push_back(e.second);
    call.arguments.push_back(Value());
    JoinedRoom joined;
    joined.name = "harbour";
    joined.created = true;
    joined.localActor = 2;
    joined.masterActor = 1;
    joined.open = false;
    joined.maxPlayers = 4;
    joined.properties = EveryKind();
    joined.listedKeys = {"map"};
    joined.players = {PlayerRecord{1, "one", Table()}, PlayerRecord{2, "two", EveryKind()}};
    CreateRoom create;
    create.named = true;
    create.name = "bay";
    create.visible = false;
    create.maxPlayers = 2;
    create.properties = EveryKind();
    create.listedKeys = {"text", "int"};
    RoomList list;
    list.rooms = {RoomListing{"a", 1, 2, true, Table()}, RoomListing{"b", 2, 2, false, EveryKind()}};

    const std::vector<Message> messages = {
        Hello{kVersion, "Quellin", "1.0", "Kapitän"},
        JoinLobby{},
        LeaveLobby{},
        create,
        JoinRoom{"bay"},
        JoinRandomRoom{},
        LeaveRoom{},
        SetRoomProperties{EveryKind()},
        SetRoomFlags{false, true},
        SetPlayerProperties{EveryKind()},
        SetPlayerName{"Ada"},
        call,
        DropKeptCalls{9},
        Welcome{},
        Failure{Op::kJoinRoom, kRoomFull, "room \"bay\" is full"},
        LobbyJoined{},
        LobbyLeft{},
        list,
        joined,
        LeftRoom{},
        PlayerEntered{PlayerRecord{3, "three", EveryKind()}},
        PlayerLeft{2},
        MasterClientSwitched{3},
        RoomPropertiesChanged{EveryKind()},
        PlayerPropertiesChanged{2, "two", EveryKind()},
        RoomFlagsChanged{true, false},
        RemoteCallReceived{2, 1, "FireAt", call.arguments},
    };
    ASSERT_EQ(messages.size(), std::variant_size_v<Message>);
    for (const Message& m : messages)
    {
        const std::vector<uint8_t> bytes = MustEncode(m);
        std::string error;
        std::optional<Message> back = Decode(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(back.has_value()) << OpName(OpOf(m)) << ": " << error;
        EXPECT_EQ(back->index(), m.index()) << OpName(OpOf(m));
        EXPECT_EQ(Encode(*back), bytes) << OpName(OpOf(m));
    }
    // Values compare equal kind by kind after the trip.
    const std::vector<uint8_t> bytes = MustEncode(call);
    const RemoteCall back = std::get<RemoteCall>(*Decode(bytes.data(), bytes.size()));
    ASSERT_EQ(back.arguments.size(), call.arguments.size());
    for (size_t i = 0; i < call.arguments.size(); ++i)
        EXPECT_TRUE(back.arguments[i] == call.arguments[i]) << "argument " << i;
}

TEST(Protocol, EveryShorterPrefixOfAMessageIsRefused)
{
    const std::vector<uint8_t> bytes = MustEncode(RemoteCallReceived{2, 1, "FireAt", {Value(EveryKind())}});
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(Decode(bytes.data(), size).has_value()) << "prefix of " << size << " bytes";
}

TEST(Protocol, DamagedMessagesAreRefusedWithTheirReason)
{
    auto bytesOf = [](const Message& m) { return Encode(m); };
    auto withByte = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b.at(at) = v;
        return b;
    };
    std::vector<uint8_t> trailing = bytesOf(JoinRoom{"bay"});
    trailing.push_back(0);
    // op, name length 0x0100 (little-endian: 00 01), no bytes
    const std::vector<uint8_t> longName = {uint8_t(Op::kJoinRoom), 0x81, 0x00};
    std::vector<uint8_t> oversized(kMaxMessageBytes + 1, 0);
    oversized[0] = uint8_t(Op::kJoinLobby);
    // set player properties with a count of 2000 entries and nothing after it
    const std::vector<uint8_t> manyEntries = {uint8_t(Op::kSetPlayerProperties), 0xD0, 0x07};
    // a room list claiming 60,000 listings in 3 bytes
    const std::vector<uint8_t> manyRooms = {uint8_t(Op::kRoomList), 0x60, 0xEA, 0, 0, 0};
    // a table value nested ten deep
    std::vector<uint8_t> deep = {uint8_t(Op::kSetPlayerProperties), 1, 0};
    for (int i = 0; i < 10; ++i)
    {
        const uint8_t entry[] = {1, 0, 'k', uint8_t(ValueKind::kTable), 1, 0};
        deep.insert(deep.end(), entry, entry + sizeof(entry));
    }
    Table twice;
    twice.Set("a", Value(true));
    twice.Set("b", Value(true));
    std::vector<uint8_t> duplicate = bytesOf(SetPlayerProperties{twice});
    duplicate[duplicate.size() - 3] = 'a'; // the second key spelled as the first

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "an empty message"},
        {"unknown operation", {200}, "an unknown operation 200"},
        {"operation zero", {0}, "an unknown operation 0"},
        {"bytes after the end", trailing, "bytes left after the message"},
        {"name over its limit", longName, "passes its limit of 128"},
        {"oversized", oversized, "passes the limit of 65536"},
        {"more entries than the limit", manyEntries, "passes its limit of 64"},
        {"count beyond the bytes left", manyRooms, "beyond the bytes left"},
        {"nested too deep", deep, "nested deeper than 8"},
        {"unknown value kind", withByte(bytesOf(RemoteCallReceived{1, 1, "m", {Value(true)}}), 14, 99),
         "an unknown value kind 99"},
        {"flag of value 2", withByte(bytesOf(SetRoomFlags{true, true}), 1, 2), "a flag of value 2"},
        {"unknown call target", withByte(bytesOf(RemoteCall{1, "m", Target::kAll, 0, {}}), 8, 9),
         "an unknown call target 9"},
        {"key twice", duplicate, "twice in one table"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size(), &error).has_value()) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Protocol, ASenderPutsNothingOnTheWireAReceiverWouldRefuse)
{
    Table many;
    for (int i = 0; i < 65; ++i)
        many.Set("k" + std::to_string(i), Value(int32_t(i)));
    std::vector<Value> arguments(33, Value(true));
    struct Case
    {
        const char* what;
        Message message;
        const char* says;
    } cases[] = {
        {"name of 129 bytes", JoinRoom{std::string(129, 'x')}, "passes its limit of 128"},
        {"65 properties", SetRoomProperties{many}, "passes its limit of 64"},
        {"33 arguments", RemoteCall{1, "m", Target::kAll, 0, arguments}, "passes its limit of 32"},
        {"a message over 64 KiB",
         RemoteCall{1, "m", Target::kAll, 0, {Value(std::string(65000, 'x')), Value(std::string(1000, 'y'))}},
         "passes the limit of 65536"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_TRUE(Encode(c.message, &error).empty()) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}
