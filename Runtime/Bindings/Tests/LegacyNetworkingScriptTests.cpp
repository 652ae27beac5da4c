// The legacy networking's script classes over their internal calls: the bit stream a script
// serialises through, the view identifier's comparisons and text, the player's equality and
// the host record's flags.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Networking/StatePacker.h"
#include "ScriptAPI/LegacyNetworking.h"
#include "scriptrt/Object.h"

namespace
{
using QuellinEngine::BitStream;
using QuellinEngine::NetworkPlayer;
using QuellinEngine::NetworkViewID;
using scriptrt::Ref;

TEST(LegacyNetworkingBitStream, PacksThroughTheNativePackerAndRaisesWithoutOne)
{
    netkit::BitStream bits;
    StatePacker writer(bits, nullptr, nullptr, 0, false);
    Ref<BitStream> stream = BitStream::New();
    stream->m_Ptr = reinterpret_cast<intptr_t>(&writer);
    EXPECT_TRUE(stream->get_isWriting());
    int32_t five = 5;
    stream->Serialize(five); // an int: 32 bits
    bool flag = true;
    stream->Serialize(flag);
    Ref<System::String> text = System::String::FromUTF8("ahoy");
    stream->Serialize(text);
    NetworkViewID id{0, 77, 0};
    stream->Serialize(id);

    StatePacker reader(bits, nullptr, nullptr, 0, true);
    stream->m_Ptr = reinterpret_cast<intptr_t>(&reader);
    EXPECT_TRUE(stream->get_isReading());
    int32_t i = 0;
    bool b = false;
    Ref<System::String> t;
    NetworkViewID back{9, 9, 9};
    stream->Serialize(i);
    stream->Serialize(b);
    stream->Serialize(t);
    stream->Serialize(back);
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ToUTF8(), "ahoy");
    EXPECT_EQ(back.m_ID, 77);

    stream->m_Ptr = 0;
    const std::string raised = "System.NullReferenceException: CHECK_PTR";
    EXPECT_EQ(RaisedBy([&] { stream->get_isReading(); }), raised);
    EXPECT_EQ(RaisedBy([&] { stream->get_isWriting(); }), raised);
    EXPECT_EQ(RaisedBy([&] { stream->Serialize(i); }), raised);
    EXPECT_EQ(RaisedBy([&] { stream->Serialize(t); }), raised);
}

TEST(LegacyNetworkingBitStream, SerializebTurnsAnyNonZeroIntoOne)
{
    netkit::BitStream bits;
    StatePacker writer(bits, nullptr, nullptr, 0, false);
    Ref<BitStream> stream = BitStream::New();
    stream->m_Ptr = reinterpret_cast<intptr_t>(&writer);
    bool five = true;
    stream->Serialize(five);
    EXPECT_EQ(bits.BitCount(), 1u);
    int32_t raw = 5;
    // Through the internal call itself: the int comes back as 1.
    SCRIPT_ICALL("QuellinEngine.BitStream::Serializeb(System.Int32&)", void(BitStream*, int32_t*))(stream.get(), &raw);
    EXPECT_EQ(raw, 1);
    stream->m_Ptr = 0;
}

TEST(LegacyNetworkingValues, IdentifiersAndPlayersCompareAsTheyShould)
{
    const NetworkViewID unassigned = NetworkViewID::get_unassigned();
    EXPECT_TRUE(NetworkViewID::op_Equality(unassigned, NetworkViewID{0, 0, 0}));
    EXPECT_EQ(unassigned.ToString()->ToUTF8(), "AllocatedID: 0");
    EXPECT_EQ((NetworkViewID{2, 5, 1}).ToString()->ToUTF8(), "SceneID: 5 Level Prefix: 2");
    const NetworkViewID a{1, 2, 3}, b{3, 2, 1};
    EXPECT_TRUE(NetworkViewID::op_Inequality(a, b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());

    const NetworkPlayer nobody = NetworkPlayer::get_unassigned();
    EXPECT_EQ(nobody.index, -1);
    EXPECT_TRUE(NetworkPlayer::op_Equality(nobody, NetworkPlayer{-1}));
    EXPECT_EQ(nobody.ToString()->ToUTF8(), "-1");
    const NetworkPlayer seven{7};
    EXPECT_FALSE(seven.Equals(scriptrt::Box(int32_t(7)))) << "a boxed int is not a player";
    EXPECT_TRUE(seven.Equals(scriptrt::Box(NetworkPlayer{7})));

    Ref<QuellinEngine::HostData> host = QuellinEngine::HostData::New();
    EXPECT_FALSE(host->get_useNat());
    host->set_useNat(true);
    EXPECT_TRUE(host->get_useNat());
    EXPECT_EQ(host->m_Nat, 1);
    EXPECT_EQ(host->get_gameName(), nullptr);
}
} // namespace
