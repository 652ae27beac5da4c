// The uploader against the loopback server, on the stepped clock: batches and their headers,
// formats, retries with back-off, client errors, the continuous-request pause, expiry, the
// writing block and the delete-failed report.
#include "Runtime/CloudServices/DataDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/CloudServices/Tests/CloudTestSupport.h"
#include "Runtime/Core/Files/FileUtilities.h"

using namespace QuellinEngine::CloudWebService;
using namespace cloudtest;

namespace
{
class DataDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch.UseAsRoot();
        handler = new CloudServiceHandler(nullptr, kCloudServiceAnalytics);
        ASSERT_TRUE(handler->Initialize("project", 0));
        config.format1Address = server.Url("/v1/events");
        config.format2Address = server.Url("/v2/events");
    }
    void TearDown() override { handler->Release(); }

    void Archive(const std::string& header, int count, uint32_t perBlock = 100, uint32_t kind = 0,
                 const std::string& address = "")
    {
        ASSERT_TRUE(handler->StartArchive(header, perBlock, 1000));
        for (int i = 0; i < count; ++i)
        {
            EventRecord* record = MakeRecord(EventText(i), 0, kind, address);
            ASSERT_TRUE(handler->QueueEvent(record));
            record->Release();
        }
        DrainScheduler(handler->GetScheduler());
        ASSERT_TRUE(handler->StopArchive());
    }
    void Start(const std::map<std::string, std::string>& extra = {})
    {
        ASSERT_TRUE(handler->StartDispatcher(config, extra));
    }
    // Frames until the path has seen n requests and the dispatcher settled.
    bool FramesUntil(const std::string& path, size_t n)
    {
        return PumpUntil([this] { handler->Update(); }, [&] { return server.Requests(path).size() >= n; });
    }
    bool FramesUntilIdle()
    {
        return PumpUntil(
            [this] {
                handler->Update();
                DrainScheduler(handler->GetScheduler());
            },
            [this] {
                return handler->GetDispatcher().IsReady() && !handler->GetClient().HasRequest() &&
                       !handler->GetDispatcher().IsWaiting();
            });
    }
    std::string Archived() const { return handler->GetArchiveFolder(); }

    SteppedClock clock;
    ScratchFolder scratch;
    EventServer server;
    CloudServiceHandler* handler = nullptr;
    DispatchConfig config;
};

TEST_F(DataDispatcherTest, OneEventPerRequestByDefaultWithEveryHeader)
{
    Archive("{\"session\":7}", 5);
    Start({{"X-Extra", "yes"}});
    ASSERT_TRUE(FramesUntil("/v1/events", 5));
    ASSERT_TRUE(FramesUntilIdle());
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests("/v1/events");
    ASSERT_EQ(requests.size(), 5u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const LoopbackHttpServer::Request& r = requests[i];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.body, "{\"header\":{\"session\":7},\"events\":[" + EventText(static_cast<int>(i)) + "]}");
        EXPECT_EQ(r.header("event_count"), "1");
        EXPECT_EQ(r.header("data_retry_count"), "1");
        EXPECT_EQ(r.header("continuous_request"), std::to_string(i + 1));
        EXPECT_EQ(r.header("expired_session_dropped"), "0");
        EXPECT_EQ(r.header("data_block_id").size(), 32u);
        EXPECT_EQ(r.header("Accept"), "*/*");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.header("X-Extra"), "yes");
    }
    EXPECT_NE(requests[0].header("data_block_id"), requests[1].header("data_block_id"));
    EXPECT_TRUE(Folders(Archived()).empty()) << "a delivered block's folder is deleted";
}

TEST_F(DataDispatcherTest, ModeTextChoosesFormatAndAddress)
{
    Archive("{\"s\":1}", 2, 100, kDispatchFormat2);
    Archive("{\"s\":1}", 2, 100, kDispatchOwnAddress, server.Url("/own"));
    config.maxEventsPerRequest = 0;
    Start();
    ASSERT_TRUE(FramesUntil("/own", 2));
    ASSERT_TRUE(FramesUntilIdle());
    const std::vector<LoopbackHttpServer::Request> format2 = server.Requests("/v2/events");
    ASSERT_EQ(format2.size(), 1u) << "format 2 although the configuration says 1";
    EXPECT_EQ(format2[0].body, "{\"common\":{\"s\":1}}\n" + EventText(0) + "\n" + EventText(1) + "\n");
    EXPECT_EQ(format2[0].header("event_count"), "2");
    const std::vector<LoopbackHttpServer::Request> own = server.Requests("/own");
    ASSERT_EQ(own.size(), 2u) << "one request per event";
    EXPECT_EQ(own[0].body, EventText(0));
    EXPECT_EQ(own[1].body, EventText(1));
    EXPECT_TRUE(server.Requests("/v1/events").empty());
}

TEST_F(DataDispatcherTest, AnEmptyHeaderLeavesOutTheHeaderMember)
{
    Archive("", 2);
    Archive("", 1, 100, kDispatchFormat2);
    config.maxEventsPerRequest = 0;
    Start();
    ASSERT_TRUE(FramesUntil("/v2/events", 1));
    ASSERT_TRUE(FramesUntilIdle());
    ASSERT_EQ(server.Requests("/v1/events").size(), 1u);
    EXPECT_EQ(server.Requests("/v1/events")[0].body, "{\"events\":[" + EventText(0) + "," + EventText(1) + "]}");
    EXPECT_EQ(server.Requests("/v2/events")[0].body, EventText(0) + "\n");
}

TEST_F(DataDispatcherTest, FailuresBackOffAndASuccessResetsTheIndex)
{
    Archive("{}", 1);
    config.retryIntervals = {10, 20, 40};
    server.Script({500, 500, 500, 200});
    Start();
    const uint32_t expectedWaits[] = {20, 40, 40};
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(PumpUntil([this] { handler->Update(); }, [this] { return handler->GetDispatcher().IsWaiting(); }));
        EXPECT_EQ(handler->GetDispatcher().GetWaitSeconds(), expectedWaits[i]) << "failure " << i + 1;
        SteppedClock::Advance(expectedWaits[i] - 1);
        handler->Update();
        EXPECT_TRUE(handler->GetDispatcher().IsWaiting()) << "not a second early";
        SteppedClock::Advance(1);
        ASSERT_TRUE(FramesUntil("/v1/events", i + 2));
    }
    ASSERT_TRUE(FramesUntilIdle());
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests("/v1/events");
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(requests[i].header("data_retry_count"), std::to_string(i + 1));
        EXPECT_EQ(requests[i].body, requests[0].body) << "the same body is sent again";
    }
    EXPECT_EQ(handler->GetDispatcher().GetRetryIndex(), 0u);
    EXPECT_TRUE(Folders(Archived()).empty());
}

TEST_F(DataDispatcherTest, AClientErrorDropsTheBatchAServerErrorKeepsIt)
{
    Archive("{}", 2);
    server.Script({404, 500, 200});
    Start();
    ASSERT_TRUE(FramesUntil("/v1/events", 2));
    ASSERT_TRUE(PumpUntil([this] { handler->Update(); }, [this] { return handler->GetDispatcher().IsWaiting(); }));
    EXPECT_EQ(handler->GetDispatcher().GetWaitSeconds(), 60u) << "no intervals: 60 seconds";
    SteppedClock::Advance(60);
    ASSERT_TRUE(FramesUntil("/v1/events", 3));
    ASSERT_TRUE(FramesUntilIdle());
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests("/v1/events");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].body, requests[1].body) << "the 404 batch is not sent again";
    EXPECT_EQ(requests[1].body, requests[2].body) << "the 500 batch is";
}

TEST_F(DataDispatcherTest, TheTwentyFirstRequestInARowWaitsForThePause)
{
    Archive("{}", 21);
    Start();
    ASSERT_TRUE(FramesUntil("/v1/events", 20));
    ASSERT_TRUE(PumpUntil([this] { handler->Update(); }, [this] { return handler->GetDispatcher().IsWaiting(); }));
    EXPECT_EQ(handler->GetDispatcher().GetWaitSeconds(), 60u);
    EXPECT_EQ(server.Requests("/v1/events").size(), 20u);
    SteppedClock::Advance(59);
    handler->Update();
    EXPECT_TRUE(handler->GetDispatcher().IsWaiting());
    SteppedClock::Advance(1);
    ASSERT_TRUE(FramesUntil("/v1/events", 21));
    EXPECT_EQ(server.Requests("/v1/events")[20].header("continuous_request"), "1");
    ASSERT_TRUE(FramesUntilIdle());
}

TEST_F(DataDispatcherTest, AnExpiredBlockIsDroppedAndCounted)
{
    const uint32_t old = kStartTime - 31 * 86400;
    const std::string name = std::to_string(uint64_t(old) * 100000 + 3) + ".00000000";
    ::mkdir((Archived() + "/" + name).c_str(), 0755);
    WriteText(Archived() + "/" + name + "/e", EventText(99) + "\n");
    WriteText(Archived() + "/" + name + "/s", "{}");
    Archive("{}", 1);
    Start();
    ASSERT_TRUE(FramesUntil("/v1/events", 1));
    ASSERT_TRUE(FramesUntilIdle());
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests("/v1/events");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "{\"header\":{},\"events\":[" + EventText(0) + "]}");
    EXPECT_EQ(requests[0].header("expired_session_dropped"), "1");
    EXPECT_TRUE(Folders(Archived()).empty());
}

TEST_F(DataDispatcherTest, TheBlockStillBeingWrittenEndsTheSearch)
{
    Archive("{}", 1);
    ASSERT_TRUE(handler->StartArchive("{}", 100, 1000));
    EventRecord* record = MakeRecord(EventText(5), kCloudEventWriteBlock);
    ASSERT_TRUE(handler->QueueEvent(record));
    record->Release();
    DrainScheduler(handler->GetScheduler());
    ASSERT_EQ(Folders(Archived()).size(), 2u);
    // The block being written has the newer name, so the older one is found first.
    Start();
    ASSERT_TRUE(FramesUntil("/v1/events", 1));
    ASSERT_TRUE(FramesUntilIdle());
    EXPECT_EQ(server.Requests("/v1/events").size(), 1u);
    EXPECT_EQ(Folders(Archived()).size(), 1u) << "the block still being written stays";
    // Closing it hands it over.
    ASSERT_TRUE(handler->Flush());
    ASSERT_TRUE(FramesUntil("/v1/events", 2));
    ASSERT_TRUE(FramesUntilIdle());
    EXPECT_EQ(server.Requests("/v1/events")[1].body, "{\"header\":{},\"events\":[" + EventText(5) + "]}");
}

TEST_F(DataDispatcherTest, AFolderThatCannotBeDeletedIsReportedOnce)
{
    Archive("{\"s\":1}", 1);
    const std::string name = Folders(Archived()).at(0);
    FrozenFolder frozen(Archived());
    if (!frozen.IsFrozen())
        GTEST_SKIP() << "no way to make a folder undeletable here";
    Start();
    ASSERT_TRUE(FramesUntil("/v1/events", 2));
    ASSERT_TRUE(FramesUntilIdle());
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests("/v1/events");
    ASSERT_EQ(requests.size(), 2u) << "the batch, then one report";
    EXPECT_EQ(requests[1].body,
              "{\"header\":{\"s\":1},\"events\":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{"
              "\"path\":\"" +
                  Archived() + "\",\"folder\":\"" + name +
                  "\",\"files\":["
                  "{\"name\":\"e\",\"result\":1,\"locked\":0},{\"name\":\"s\",\"result\":1,\"locked\":0}]}}]}");
    EXPECT_EQ(requests[1].header("event_count"), "1");
    EXPECT_EQ(requests[1].header("data_retry_count"), "1");
    const std::map<std::string, uint32_t> failed = handler->GetDispatcher().GetFailedDeletions();
    ASSERT_EQ(failed.count(name), 1u);
    EXPECT_GE(failed.at(name), 2u) << "later searches try again and count";

    frozen.Thaw();
    ASSERT_TRUE(handler->Flush());
    ASSERT_TRUE(FramesUntilIdle());
    EXPECT_TRUE(Folders(Archived()).empty());
    EXPECT_TRUE(handler->GetDispatcher().GetFailedDeletions().empty());
    EXPECT_EQ(server.Requests("/v1/events").size(), 2u) << "a marked folder is deleted without upload";
}

TEST_F(DataDispatcherTest, AStopDuringAPostWritesTheRestOfTheBlockBack)
{
    std::atomic<bool> release{false};
    server.server.setHandler("/slow-events", [&release](const LoopbackHttpServer::Request&) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!release.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    config.format1Address = server.Url("/slow-events");
    Archive("{}", 3);
    const std::string name = Folders(Archived()).at(0);
    Start();
    ASSERT_TRUE(PumpUntil([this] { handler->Update(); }, [this] { return !server.Requests("/slow-events").empty(); }))
        << "the first post is in flight";
    ASSERT_TRUE(handler->StopDispatcher());
    release.store(true);
    ASSERT_TRUE(FramesUntilIdle());
    EXPECT_EQ(server.Requests("/slow-events").size(), 1u) << "nothing more after the stop";
    EXPECT_EQ(ReadText(Archived() + "/" + name + "/e"), EventText(1) + "\n" + EventText(2) + "\n")
        << "the delivered event leaves the block on disk";
}

TEST_F(DataDispatcherTest, NothingIsPostedWithoutAnAddress)
{
    Archive("{}", 2);
    config.format1Address.clear();
    Start();
    for (int i = 0; i < 20; ++i)
    {
        handler->Update();
        DrainScheduler(handler->GetScheduler());
    }
    EXPECT_TRUE(server.Requests("/v1/events").empty());
    EXPECT_EQ(Folders(Archived()).size(), 1u) << "the block stays archived";
    config.format1Address = server.Url("/v1/events");
    Start();
    ASSERT_TRUE(FramesUntil("/v1/events", 2));
    ASSERT_TRUE(FramesUntilIdle());
    EXPECT_TRUE(Folders(Archived()).empty());
}
} // namespace
