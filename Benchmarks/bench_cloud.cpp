// Cloud services, with the remote configuration's default grouping (300 events per block, 30
// per request). Archiving 10,000 events through the handler's QueueEvent until every block
// is on disk, against serialising the same events with the JSON writer and appending each line
// to one file from a one-worker job queue, one job per event (goal: time <= 1.5x). Uploading
// 10,000 archived events in batches of 30 to a loopback server, against posting the same bodies
// with WWW directly, one after the other, with the same request headers (goal: time <= 1.3x).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <system_error>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/CloudServices/CloudServiceEvent.h"
#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Strings/SpookyHash.h"
#include "Runtime/Core/Utilities/BytesToHexString.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Tests/Support/LoopbackHttpServer.h"

using namespace QuellinEngine::CloudWebService;

namespace
{
constexpr int kEvents = 10000;
// The remote configuration's defaults: 300 events per archive block, 30 per upload request.
constexpr uint32_t kEventsPerBlock = 300;

struct BenchEvent : CloudServiceEvent
{
    explicit BenchEvent(int index) : CloudServiceEvent("custom", 0), m_Index(index) { SetTimeStamp(1800000000000ull); }
    void Transfer(JsonWriteTransfer& transfer) override
    {
        CloudServiceEvent::Transfer(transfer);
        transfer.Transfer(m_Index, "index");
        transfer.Transfer(m_Name, "name");
    }
    int m_Index;
    std::string m_Name = "ship_sunk";
};

std::string BlockId(const std::string& body)
{
    uint64_t hash[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &hash[0], &hash[1]);
    uint8_t bytes[16];
    std::memcpy(bytes, hash, sizeof(bytes));
    return BytesToHexString(bytes).c_str();
}

std::string s_Root;
std::string Root()
{
    return s_Root;
}

void Setup()
{
    static bool s_Done = [] {
        CreateFileSystem();
        SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
        char pattern[] = "/tmp/quellin-bench-cloud-XXXXXX";
        s_Root = mkdtemp(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_Root, ignored);
        });
        SetCloudServiceFolderFunctions(&Root, &Root);
        return true;
    }();
    (void)s_Done;
}

LoopbackHttpServer& Server()
{
    static LoopbackHttpServer* s_Server = [] {
        auto* server = new LoopbackHttpServer();
        server->setRoute("/v1/events", 200, {}, "");
        return server;
    }();
    return *s_Server;
}

void ArchiveEvents(benchmark::State& state)
{
    Setup();
    for (auto _ : state)
    {
        state.PauseTiming();
        DeletePathIfExists(s_Root + "/Quellin", true); // the last round's blocks
        state.ResumeTiming();
        CloudServiceHandler* handler = new CloudServiceHandler(nullptr, kCloudServiceAnalytics);
        handler->Initialize("bench", 0);
        handler->StartArchive("{\"appid\":\"bench\"}", kEventsPerBlock, 1000);
        for (int i = 0; i < kEvents; ++i)
        {
            BenchEvent event(i);
            EventRecord* record = EventRecord::Create();
            SerializeCloudServiceEvent(event, *record, 0, nullptr);
            handler->QueueEvent(record);
            record->Release();
        }
        handler->StopArchive();
        handler->Release(); // drains the worker: every block is on disk
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(ArchiveEvents)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

struct AppendJob
{
    FILE* file;
    std::string line;
};

void AppendLine(void* data)
{
    AppendJob* job = static_cast<AppendJob*>(data);
    std::fwrite(job->line.data(), 1, job->line.size(), job->file);
    delete job;
}

void ArchiveEventsReference(benchmark::State& state)
{
    Setup();
    const std::string path = s_Root + "/reference-events";
    for (auto _ : state)
    {
        JobQueue* queue = new JobQueue(1, 0x8000, -1, 2, "Reference", "Reference Worker");
        FILE* file = std::fopen(path.c_str(), "wb");
        for (int i = 0; i < kEvents; ++i)
        {
            BenchEvent event(i);
            JsonWriteTransfer transfer;
            std::string type = event.GetName();
            transfer.Transfer(type, "type");
            event.Transfer(transfer);
            AppendJob* job = new AppendJob{file, std::string()};
            transfer.OutputToString(job->line, false);
            job->line += '\n';
            queue->ScheduleSingleJob(&AppendLine, job, queue->GetSentinelGroup(), queue->GetSentinelVersion(),
                                     JobQueue::kKindWorkers);
        }
        queue->Shutdown(JobQueue::kShutdownWhenIdle);
        delete queue;
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(ArchiveEventsReference)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fills the archive with blocks of 300 events (34 blocks).
void FillArchive()
{
    CloudServiceHandler* handler = new CloudServiceHandler(nullptr, kCloudServiceAnalytics);
    handler->Initialize("bench", CloudServiceHandler::kClearArchive);
    handler->StartArchive("{\"appid\":\"bench\"}", kEventsPerBlock, 1000);
    for (int i = 0; i < kEvents; ++i)
    {
        BenchEvent event(i);
        EventRecord* record = EventRecord::Create();
        SerializeCloudServiceEvent(event, *record, 0, nullptr);
        handler->QueueEvent(record);
        record->Release();
    }
    handler->StopArchive();
    handler->Release();
}

void UploadArchivedEvents(benchmark::State& state)
{
    Setup();
    DispatchConfig config;
    config.format1Address = Server().url("/v1/events");
    config.maxEventsPerRequest = 30;
    config.continuousRequestLimit = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        FillArchive();
        const int before = Server().requestCount("/v1/events");
        state.ResumeTiming();
        CloudServiceHandler* handler = new CloudServiceHandler(nullptr, kCloudServiceAnalytics);
        handler->Initialize("bench", 0);
        handler->StartDispatcher(config, {});
        const int expected = before + (kEvents / 300) * 10 + (kEvents % 300 + 29) / 30;
        // Frames back to back; the server's count is read only once the uploader looks idle.
        for (;;)
        {
            handler->Update();
            if (handler->GetDispatcher().IsReady() && !handler->GetClient().HasRequest() &&
                Server().requestCount("/v1/events") >= expected)
                break;
            std::this_thread::yield();
        }
        handler->Release();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(UploadArchivedEvents)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void UploadReference(benchmark::State& state)
{
    Setup();
    const std::string url = Server().url("/v1/events");
    // The same bodies the uploader builds: 30 events under the header.
    std::vector<std::string> bodies;
    for (int first = 0; first < kEvents; first += 30)
    {
        std::string body = "{\"header\":{\"appid\":\"bench\"},\"events\":[";
        for (int i = first; i < std::min(first + 30, kEvents); ++i)
        {
            BenchEvent event(i);
            EventRecord record;
            SerializeCloudServiceEvent(event, record, 0, nullptr);
            body += (i == first ? "" : ",") + record.text;
        }
        bodies.push_back(body + "]}");
    }
    // The same request headers the uploader sends.
    std::vector<HeaderMap> headers;
    for (const std::string& body : bodies)
    {
        HeaderMap h;
        h["Accept"] = "*/*";
        h["Content-Type"] = "application/json";
        h["event_count"] = "30";
        h["data_block_id"] = BlockId(body);
        h["expired_session_dropped"] = "0";
        h["data_retry_count"] = "1";
        h["continuous_request"] = "1";
        headers.push_back(h);
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            WWW* www = WWW::Create(url.c_str(), bodies[i].data(), static_cast<int64_t>(bodies[i].size()), headers[i],
                                   false, Hash128(), 0);
            www->BlockUntilDone();
            www->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(UploadReference)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
