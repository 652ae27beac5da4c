#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include <gtest/gtest.h>

#include <string>

using netkit::BitStream;

namespace
{
std::string Bits(const BitStream& stream)
{
    std::string text;
    BitStream copy = stream;
    copy.ResetReadPointer();
    bool bit = false;
    while (copy.ReadBit(bit))
        text += bit ? '1' : '0';
    return text;
}
} // namespace

TEST(NetworkViewID, CompressedFormsHaveTheirGoldenBits)
{
    struct Case
    {
        NetworkViewID id;
        const char* bits;
    };
    const Case cases[] = {
        {NetworkViewID::Scene(1023, 15), "00"
                                         "1111"
                                         "1111111111"},
        {NetworkViewID::Scene(1024, 0), "100"
                                        "000000000000000"
                                        "00010000000000"},
        {NetworkViewID::Scene(5, 16), "100"
                                      "000000000010000"
                                      "00000000000101"},
        {NetworkViewID::Allocated(16383), "01"
                                          "11111111111111"},
        {NetworkViewID::Allocated(16384), "101"
                                          "00000000000000100000000000000"},
        {NetworkViewID::Allocated(536870911u), "101"
                                               "11111111111111111111111111111"},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        WriteCompressedViewID(c.id, s);
        EXPECT_EQ(Bits(s), c.bits) << c.id.ToString();
        NetworkViewID back;
        ASSERT_TRUE(ReadCompressedViewID(back, s)) << c.id.ToString();
        EXPECT_EQ(back, c.id);
        EXPECT_EQ(s.BitsLeft(), 0u);
    }
}

TEST(NetworkViewID, ReservedAndShortFormsReadAsTheZeroIdentifier)
{
    // The 64-bit form: only its prefix bits are consumed, and its type bit is kept.
    BitStream reserved;
    reserved.WriteBits(0x7, 3); // allocated
    reserved.WriteBits(0, 61);
    NetworkViewID id = NetworkViewID::Scene(3);
    ASSERT_TRUE(ReadCompressedViewID(id, reserved));
    EXPECT_EQ(id, NetworkViewID::Allocated(0));
    EXPECT_EQ(reserved.ReadBit(), 3u);

    // Identifiers beyond the compressed range write that form, and the stream goes on readable.
    BitStream beyond;
    WriteCompressedViewID(NetworkViewID::Allocated(0x40000000u), beyond);
    WriteCompressedViewID(NetworkViewID::Scene(7), beyond);
    beyond.WriteBits(0, 48);
    NetworkViewID a, b;
    ASSERT_TRUE(ReadCompressedViewID(a, beyond));
    ASSERT_TRUE(ReadCompressedViewID(b, beyond));
    EXPECT_EQ(a, NetworkViewID::Allocated(0));
    EXPECT_EQ(b, NetworkViewID::Scene(7));

    struct Short
    {
        const char* name;
        unsigned bits;
        uint64_t value;
    };
    const Short cases[] = {
        {"fewer than 16 bits", 15, 0},
        {"32-bit form cut", 31, 0x40000000u},
        {"64-bit form cut", 63, 0x3ull << 61},
    };
    for (const Short& c : cases)
    {
        BitStream s;
        s.WriteBits(c.value, c.bits);
        NetworkViewID out = NetworkViewID::Scene(9);
        EXPECT_FALSE(ReadCompressedViewID(out, s)) << c.name;
        EXPECT_TRUE(out.IsUnassigned()) << c.name;
    }
}

TEST(NetworkViewID, TextAndEquality)
{
    EXPECT_EQ(NetworkViewID::Scene(4, 2).ToString(), "SceneID: 4 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::Unassigned().ToString(), "AllocatedID: 0");
    EXPECT_EQ(NetworkViewID::Unassigned(), (NetworkViewID{0, 0, 0}));
    EXPECT_NE((NetworkViewID{1, 2, 3}), (NetworkViewID{3, 2, 1}));
}

TEST(NetworkViewIDAllocator, AnswersOwnersOnServerAndClient)
{
    NetworkViewIDAllocator server;
    server.Reset(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(0), 0u);
    EXPECT_EQ(server.AllocateBatch(1), 1u);
    EXPECT_EQ(server.AllocateBatch(2), 2u);
    struct Case
    {
        NetworkViewID id;
        int owner;
    };
    const Case serverCases[] = {
        {NetworkViewID::Scene(99), 0},      {NetworkViewID::Allocated(49), 0},   {NetworkViewID::Allocated(50), 1},
        {NetworkViewID::Allocated(149), 2}, {NetworkViewID::Allocated(150), -1},
    };
    for (const Case& c : serverCases)
        EXPECT_EQ(server.FindOwner(c.id), c.owner) << c.id.ToString();

    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 2);
    client.FeedAvailableBatch(2);
    const Case clientCases[] = {
        {NetworkViewID::Allocated(120), 2},
        {NetworkViewID::Allocated(60), 0}, // another client's batch: the server answers for it
        {NetworkViewID::Scene(120), 0},
    };
    for (const Case& c : clientCases)
        EXPECT_EQ(client.FindOwner(c.id), c.owner) << c.id.ToString();

    NetworkViewIDAllocator unsized;
    unsized.Reset(0, 100, 0, 5);
    unsized.FeedAvailableBatch(0);
    EXPECT_EQ(unsized.FindOwner(NetworkViewID::Allocated(123456)), 5) << "size 0 always looks at batch 0";
}

TEST(NetworkViewIDAllocator, HandsOutIdentifiersAndAsksForMoreBelowTheMinimum)
{
    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 1);
    client.FeedAvailableBatch(1);
    client.FeedAvailableBatch(4);
    EXPECT_FALSE(client.ShouldRequestBatch());
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(50));
    EXPECT_TRUE(client.ShouldRequestBatch()) << "99 left of a minimum of 100";
    client.AddOutstandingRequest();
    EXPECT_FALSE(client.ShouldRequestBatch());
    for (int i = 1; i < 50; ++i)
        client.AllocateViewID();
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(200));
    for (int i = 1; i < 50; ++i)
        client.AllocateViewID();
    EXPECT_TRUE(client.AllocateViewID().IsUnassigned());

    NetworkViewIDAllocator server;
    server.Reset(50, 100, 0, 0);
    server.AllocateBatch(3); // a player's
    EXPECT_EQ(server.AllocateViewID(), NetworkViewID::Allocated(50));
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(50)), 0);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(10)), 3);
    EXPECT_FALSE(server.ShouldRequestBatch());
}
