// A fleet sent to the other player: distinct start slots, the round trip through the JSON array,
// the second exchange without aircraft, and received texts that are damaged or hostile.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipTransfer.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using QuellinEngine::Random;
using scriptrt::Ref;
using IntVector = std::vector<int32_t>; // plain numbers only
using System::String;
using System::Collections::Generic::List;

std::string Utf8(Ref<String> s)
{
    return s == nullptr ? std::string("<null>") : s->ToUTF8();
}

IntVector Vec(Ref<scriptrt::Array<int32_t>> a)
{
    return a == nullptr ? std::vector<int32_t>{-99} : std::vector<int32_t>(a->begin(), a->end());
}

Ref<List<Ref<ShipData>>> SomeFleet(int32_t seed)
{
    Random::set_seed(seed);
    Ref<PlayerRecord> player = PlayerRecord::New();
    player->faction = 2;
    player->money = 900;
    Ref<List<int32_t>> types = List<int32_t>::New();
    for (int32_t t : {1, 2, 3, 4, 5, 6, 7})
        types->Add(t);
    auto fleet = ShipFactory::get_Instance()->CreateFleet(player, types, 200, 900);
    for (int32_t i = 0; i < fleet->get_Count(); ++i)
        fleet->get_Item(i)->extra->items->Add(i + 1);
    return fleet;
}

TEST(ShipTransfer, StartSlotsAreDistinctAndBelowTheLimit)
{
    const int32_t limit = AppBootstrap::get_Instance()->maxShipsPerTerritory;
    ASSERT_GT(limit, 0);
    for (int32_t seed = 0; seed < 20; ++seed)
    {
        auto fleet = SomeFleet(seed);
        ASSERT_LE(fleet->get_Count(), limit);
        ShipTransfer::AssignStartSlots(fleet, limit);
        std::set<int32_t> slots;
        for (int32_t i = 0; i < fleet->get_Count(); ++i)
        {
            const int32_t slot = fleet->get_Item(i)->startSlot;
            EXPECT_GE(slot, 0);
            EXPECT_LT(slot, limit);
            slots.insert(slot);
        }
        EXPECT_EQ(int32_t(slots.size()), fleet->get_Count());
    }
}

TEST(ShipTransfer, TheReceivedFleetEqualsTheSentOne)
{
    auto fleet = SomeFleet(5);
    ASSERT_GT(fleet->get_Count(), 1);
    ShipTransfer::AssignStartSlots(fleet, AppBootstrap::get_Instance()->maxShipsPerTerritory);
    for (bool withAircraft : {true, false})
    {
        Ref<String> text = ShipTransfer::WriteFleet(fleet, withAircraft);
        LogRecorder log;
        auto received = ShipTransfer::ReadFleet(text, 1, withAircraft);
        EXPECT_EQ(log.lines.size(), 0u);
        ASSERT_EQ(received->get_Count(), fleet->get_Count());
        for (int32_t i = 0; i < fleet->get_Count(); ++i)
        {
            Ref<ShipData> sent = fleet->get_Item(i), got = received->get_Item(i);
            SCOPED_TRACE(Utf8(sent->name));
            EXPECT_EQ(got->typeId, sent->typeId);
            EXPECT_EQ(Utf8(got->name), Utf8(sent->name));
            EXPECT_EQ(got->owner, 1);
            EXPECT_EQ(Vec(got->weaponTypes), Vec(sent->weaponTypes));
            EXPECT_EQ(Utf8(got->extra->name), Utf8(sent->extra->name));
            EXPECT_EQ(int32_t(got->extra->cost), int32_t(sent->extra->cost));
            ASSERT_EQ(got->extra->items->get_Count(), sent->extra->items->get_Count());
            EXPECT_EQ(got->extra->items->get_Item(0), sent->extra->items->get_Item(0));
            EXPECT_EQ(got->startSlot, sent->startSlot);
            if (sent->aircraftTypes != nullptr)
            {
                // The second exchange leaves the receiver's aircraft as its type gives them.
                Ref<ShipData> plain = ShipFactory::get_Instance()->CreateShipData(sent->typeId, false, 1);
                EXPECT_EQ(Vec(got->aircraftTypes), withAircraft ? Vec(sent->aircraftTypes) : Vec(plain->aircraftTypes));
            }
        }
    }
}

TEST(ShipTransfer, DamagedTextsLeaveOutOnlyTheBadShips)
{
    const std::string good = R"({"typeId":1,"name":"Keel","weaponTypes":[1,2],"aircraftTypes":[],)"
                             R"("captainName":"Ann","captainLevel":20,"captainPowerUps":[2],"startSlot":0})";
    auto good2 = [](int slot) {
        return std::string(R"({"typeId":2,"name":"Mast","weaponTypes":[2],"aircraftTypes":[2],)"
                           R"("captainName":"Bo","captainLevel":10,"captainPowerUps":[],"startSlot":)") +
               std::to_string(slot) + "}";
    };
    struct Case
    {
        const char* what;
        std::string text;
        int32_t kept;
        size_t errors;
        const char* named;
    } cases[] = {
        {"not json", "hello", 0, 1, "no JSON array"},
        {"an object", good, 0, 1, "no JSON array"},
        {"truncated", "[" + good + "," + good2(1).substr(0, 20), 1, 1, "ends early"},
        {"wrong member kind", "[" + good + R"(,{"typeId":"two","name":"Bad"}])", 1, 1, "Received ship 1"},
        {"type 0", "[" + good + R"(,{"typeId":0,"name":"Zero","startSlot":3}])", 1, 1, "\"Zero\""},
        {"type 99", R"([{"typeId":99,"name":"Far","startSlot":3},)" + good + "]", 1, 1, "\"Far\""},
        {"too many weapons", "[" + good + R"(,{"typeId":1,"name":"Many","weaponTypes":[1,1,1,1,1,1,1],"startSlot":4}])",
         1, 1, "\"Many\""},
        {"too many aircraft", "[" + good + R"(,{"typeId":1,"name":"Wings","aircraftTypes":[1],"startSlot":4}])", 1, 1,
         "\"Wings\""},
        {"negative slot", "[" + good + "," + good2(-1) + "]", 1, 1, "\"Mast\""},
        {"repeated slot", "[" + good + "," + good2(0) + "]", 1, 1, "\"Mast\""},
        {"both good", "[" + good + "," + good2(1) + "]", 2, 0, ""},
        {"empty array", "[]", 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        auto fleet = ShipTransfer::ReadFleet(String::FromUTF8(c.text.c_str()), 1, true);
        EXPECT_EQ(fleet->get_Count(), c.kept);
        EXPECT_EQ(log.Count(kLogTypeError, ""), c.errors);
        if (c.errors > 0)
        {
            EXPECT_EQ(log.Count(kLogTypeError, c.named), 1u);
        }
        if (c.kept > 0)
        {
            EXPECT_EQ(Utf8(fleet->get_Item(0)->name), "Keel");
        }
    }
    LogRecorder log;
    EXPECT_EQ(ShipTransfer::ReadFleet(nullptr, 1, true)->get_Count(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 1u);
}
} // namespace
