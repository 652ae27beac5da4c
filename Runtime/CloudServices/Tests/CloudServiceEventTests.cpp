// Events as their JSON lines.
#include "Runtime/CloudServices/CloudServiceEvent.h"

#include <gtest/gtest.h>

#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

using namespace QuellinEngine::CloudWebService;

namespace
{
struct ShipSunk : CloudServiceEvent
{
    ShipSunk() : CloudServiceEvent("shipSunk", kCloudEventWriteBlock) { SetTimeStamp(1800000000123ull); }
    void Transfer(JsonWriteTransfer& transfer) override
    {
        CloudServiceEvent::Transfer(transfer);
        transfer.Transfer(ship, "ship");
        transfer.Transfer(turn, "turn");
    }
    std::string ship = "Bel \"Ami\"";
    int32_t turn = 12;
};

TEST(SerializeCloudServiceEvent, VersionedAndPlainForms)
{
    struct Case
    {
        uint32_t version;
        const char* prefix;
        std::string line;
    } cases[] = {
        {1, "game",
         "{\"type\":\"game.shipSunk.v1\",\"msg\":{\"ts\":1800000000123,\"ship\":\"Bel \\\"Ami\\\"\",\"turn\":12}}"},
        {3, nullptr,
         "{\"type\":\"shipSunk.v3\",\"msg\":{\"ts\":1800000000123,\"ship\":\"Bel \\\"Ami\\\"\",\"turn\":12}}"},
        {2, "", "{\"type\":\"shipSunk.v2\",\"msg\":{\"ts\":1800000000123,\"ship\":\"Bel \\\"Ami\\\"\",\"turn\":12}}"},
        {0, "game", "{\"type\":\"shipSunk\",\"ts\":1800000000123,\"ship\":\"Bel \\\"Ami\\\"\",\"turn\":12}"},
    };
    for (const Case& c : cases)
    {
        ShipSunk event;
        EventRecord* record = EventRecord::Create();
        SerializeCloudServiceEvent(event, *record, c.version, c.prefix);
        EXPECT_EQ(record->text, c.line) << c.version;
        EXPECT_EQ(record->priority, uint32_t(kCloudEventWriteBlock));
        EXPECT_EQ(record->text.find('\n'), std::string::npos);
        record->Release();
    }
}
} // namespace
