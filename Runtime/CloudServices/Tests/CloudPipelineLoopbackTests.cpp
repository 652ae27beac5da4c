// End to end: events archived by one handler survive its stop and are uploaded by the next one
// against the loopback server, on the stepped clock. Bounded: well under 20 seconds (each wait
// for the server is bounded by PumpUntil's 5 seconds; a normal run takes a fraction of one).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/CloudServices/Tests/CloudTestSupport.h"
#include "Runtime/Core/Strings/SpookyHash.h"
#include "Runtime/Core/Utilities/BytesToHexString.h"

using namespace QuellinEngine::CloudWebService;
using namespace cloudtest;

namespace
{
constexpr int kEventCount = 250;
const std::string kHeader = "{\"appid\":\"proj\",\"sessionid\":42}";

std::string BlockId(const std::string& body)
{
    uint64_t hash[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &hash[0], &hash[1]);
    uint8_t bytes[16];
    std::memcpy(bytes, hash, sizeof(bytes));
    return BytesToHexString(bytes).c_str();
}

// The event texts of a format-1 body, in order.
std::vector<std::string> EventsOf(const std::string& body)
{
    std::vector<std::string> events;
    const std::string prefix = "{\"header\":" + kHeader + ",\"events\":[";
    if (body.compare(0, prefix.size(), prefix) != 0)
        return events;
    size_t position = prefix.size();
    while (position < body.size() && body[position] == '{')
    {
        const size_t end = body.find('}', position);
        events.push_back(body.substr(position, end + 1 - position));
        position = end + 2; // past "}," or "}]"
    }
    return events;
}

TEST(CloudPipelineLoopback, ArchivedEventsAreUploadedOnceInOrderAfterARestart)
{
    const auto started = std::chrono::steady_clock::now();
    SteppedClock clock;
    ScratchFolder scratch;
    scratch.UseAsRoot();

    // The first run: no address, so the archive is the event log.
    CloudServiceHandler* first = new CloudServiceHandler(nullptr, kCloudServiceAnalytics);
    ASSERT_TRUE(first->Initialize("proj", 0));
    ASSERT_TRUE(first->StartArchive(kHeader, 20, 2));
    for (int i = 0; i < kEventCount; ++i)
    {
        EventRecord* record = MakeRecord(EventText(i));
        ASSERT_TRUE(first->QueueEvent(record));
        record->Release();
        if (i % 50 == 0)
            first->Update();
    }
    DrainScheduler(first->GetScheduler());
    // The last ten events close with the flush timer: two seconds after a frame saw them.
    first->Update();
    SteppedClock::Advance(2);
    first->Update();
    DrainScheduler(first->GetScheduler());
    const std::string archive = first->GetArchiveFolder();
    first->Release(); // the process stops before any upload
    std::vector<std::string> blocks = Folders(archive);
    ASSERT_EQ(blocks.size(), 13u);
    size_t lines = 0;
    for (const std::string& block : blocks)
    {
        const std::string events = ReadText(archive + "/" + block + "/e");
        lines += static_cast<size_t>(std::count(events.begin(), events.end(), '\n'));
        EXPECT_EQ(ReadText(archive + "/" + block + "/s"), kHeader);
    }
    EXPECT_EQ(lines, static_cast<size_t>(kEventCount));

    // One block folder cannot be deleted once posted.
    FrozenFolder frozen(archive + "/" + blocks[4]);

    // The next run, with an address.
    EventServer server;
    // Second batch: 500 then accepted; fourth: 404, dropped.
    server.Script({200, 500, 200, 200, 404});
    CloudServiceHandler* second = new CloudServiceHandler(nullptr, kCloudServiceAnalytics);
    ASSERT_TRUE(second->Initialize("proj", 0));
    DispatchConfig config;
    config.format1Address = server.Url("/v1/events");
    config.maxEventsPerRequest = 30;
    config.retryIntervals = {1, 3};
    ASSERT_TRUE(second->StartDispatcher(config, {}));
    const size_t expectedRequests = 13 + 1 + (frozen.IsFrozen() ? 1 : 0);
    ASSERT_TRUE(PumpUntil(
        [&] {
            second->Update();
            if (second->GetDispatcher().IsWaiting())
                SteppedClock::Advance(1);
        },
        [&] {
            return server.Requests("/v1/events").size() >= expectedRequests && second->GetDispatcher().IsReady() &&
                   !second->GetClient().HasRequest();
        },
        std::chrono::milliseconds(10000)));

    const std::vector<LoopbackHttpServer::Request> requests = server.Requests("/v1/events");
    ASSERT_EQ(requests.size(), expectedRequests);
    std::vector<std::string> delivered;
    int reports = 0;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const LoopbackHttpServer::Request& r = requests[i];
        EXPECT_EQ(r.header("Accept"), "*/*");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.header("data_block_id"), BlockId(r.body)) << i;
        EXPECT_EQ(r.header("expired_session_dropped"), "0");
        if (r.body.find("\"delete_failed\"") != std::string::npos)
        {
            ++reports;
            EXPECT_NE(r.body.find("\"folder\":\"" + blocks[4] + "\""), std::string::npos);
            EXPECT_NE(r.body.find("{\"name\":\"e\",\"result\":0,\"locked\":0}"), std::string::npos) << r.body;
            EXPECT_EQ(r.header("event_count"), "1");
            continue;
        }
        const std::vector<std::string> events = EventsOf(r.body);
        EXPECT_EQ(r.header("event_count"), std::to_string(events.size()));
        if (i == 1)
        {
            EXPECT_EQ(r.header("data_retry_count"), "1");
            EXPECT_EQ(requests[2].body, r.body) << "the 500 batch is sent again";
            EXPECT_EQ(requests[2].header("data_retry_count"), "2");
            continue; // its resend counts
        }
        if (r.header("data_retry_count") == "1")
        {
            EXPECT_EQ(r.header("continuous_request"), std::to_string(delivered.size() / 20 + 1));
        }
        delivered.insert(delivered.end(), events.begin(), events.end());
    }
    EXPECT_EQ(reports, frozen.IsFrozen() ? 1 : 0);
    ASSERT_EQ(delivered.size(), static_cast<size_t>(kEventCount));
    for (int i = 0; i < kEventCount; ++i)
        EXPECT_EQ(delivered[i], EventText(i)) << "every event once, in order";

    second->Release();
    const std::vector<std::string> left = Folders(archive);
    if (frozen.IsFrozen())
        EXPECT_EQ(left, std::vector<std::string>{blocks[4]});
    else
        EXPECT_TRUE(left.empty());
    frozen.Thaw();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 20.0);
    std::printf("[ time     ] CloudPipelineLoopback: %.2f s\n", seconds);
}
} // namespace
